#pragma once
// The Live View's table: one row per watched request (the read list, the write list, then the
// connection checks of the diagnosis entries no request reads), its fixed columns from the plan and
// its live columns from the monitor's last snapshot. A new snapshot changes only the cells that
// differ (dataChanged over runs of rows), never the whole model.
#include <QAbstractTableModel>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/image/config_image.h"
#include "core/strings/string_table.h"
#include "probe/monitor.h"

namespace qx::gui {

class LiveTableModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        List, // with the check box that puts the request in the trend
        Row,
        Mnemonic,
        Slave,
        Function,
        Start,
        Count,
        Value, // decoded as the converter does; the raw values in the tool tip
        Result,
        Replies,
        Failures,
        LastMs,
        kColumnCount
    };
    // Requests in the trend at most.
    static constexpr int kMaxTraced = 8;

    explicit LiveTableModel(const StringTable& strings, QObject* parent = nullptr);

    // The requests watched, the image whose records decode their values (null: the raw values are
    // shown) and the time-out their failures are told with. Resets the model.
    void set_plan(std::vector<probe::MonitorRequest> plan, const ConfigImage* image, int timeout_ms);
    // Texts from the string table (headers, list names); repaints the headers and rows.
    void set_texts();

    // Takes the monitor's snapshot (plan order): the cells that differ from the last one are
    // announced. Returns the number of rows that changed.
    int take(std::vector<probe::RequestState> states);

    const std::vector<probe::MonitorRequest>& plan() const { return plan_; }
    const probe::RequestState& state(int row) const { return states_[static_cast<std::size_t>(row)]; }
    // A row failed its last try or is not tried.
    bool marked(int row) const;

    // The trend's picks. Refused (trace_refused) past kMaxTraced, and for a row that reads nothing.
    bool traced(int row) const;
    bool set_traced(int row, bool on);
    bool traceable(int row) const;
    std::vector<int> traced_rows() const;
    // The value the trend draws for a row: its first value, decoded; nothing before any reply.
    std::optional<double> trend_value(int row) const;
    // "Read 3: Tank level": the row as the trend's legend and the map's hover name it.
    QString request_name(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

signals:
    void trace_changed(int row, bool on);
    void trace_refused();

private:
    // The decoded values of a row's last reply, as shown and as trended.
    void decode(std::size_t row);
    QString tool_tip(int row, int column) const;

    const StringTable& strings_;
    std::vector<probe::MonitorRequest> plan_;
    std::vector<std::optional<RequestRecord>> records_;
    int timeout_ms_ = 0;
    std::vector<probe::RequestState> states_;
    std::vector<QString> value_texts_;
    std::vector<std::optional<double>> first_values_;
    std::vector<char> traced_;
    QStringList headers_;
    QString list_names_[3];
};

} // namespace qx::gui
