#pragma once
// The "Map" tab of the Set Access window: both DeviceNet areas drawn byte by byte with the bits each
// request uses, and the review of the whole configuration listed under it. It follows the grids'
// edits (every change of either grid's model) without a save, recomputing once per burst of changes
// and only while it is on screen.
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <vector>

#include "core/strings/string_table.h"
#include "core/tables/lint.h"

class QListWidget;
class QListWidgetItem;
class QScrollArea;
class QLabel;

namespace qx::gui {

class RowTableModel;

// The texts of the map, from the window's string table.
struct MapTexts {
    QString byte = QStringLiteral("Byte ");
    QString read_list = QStringLiteral("Modbus Read");
    QString write_list = QStringLiteral("Modbus Write");
    QString error_report = QStringLiteral("Modbus error report");
    QString past_limit = QStringLiteral("past Number Byte IN / Out");
    QString input_title = QStringLiteral("DeviceNet input area, Number Byte IN ");
    QString output_title = QStringLiteral("DeviceNet output area, Number Byte Out ");
    QString legend;
    QString no_findings = QStringLiteral("No findings");
};

// Paints a layout (report::paint_byte_map): both areas side by side, 16 bytes a line, bit 0 at the
// left of each byte.
class ByteMapView final : public QWidget {
    Q_OBJECT
public:
    explicit ByteMapView(QWidget* parent = nullptr);

    void set_layout(const ConfigurationLayout* layout); // not owned; null draws empty areas
    void set_texts(const MapTexts* texts) { texts_ = texts; }
    QSize sizeHint() const override;

    // Where a byte of an area is drawn, in widget coordinates.
    QRect byte_rect(AccessList list, int byte) const;
    // The request whose bit lies at `pos` (the one that starts first where several share it), or any
    // request on that byte when the bit is free; false when there is none.
    bool request_at(const QPoint& pos, AccessList& list, int& row) const;
    // The tooltip of the byte at `pos`: its number, the rows on it, the error report, past the limit.
    QString tooltip_at(const QPoint& pos) const;

signals:
    void request_clicked(qx::AccessList list, int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    const ConfigurationLayout* layout_ = nullptr;
    const MapTexts* texts_ = nullptr;
    AreaMap input_map_;
    AreaMap output_map_;
};

class AccessMapPage final : public QWidget {
    Q_OBJECT
public:
    explicit AccessMapPage(QWidget* parent = nullptr);

    // The grids' models to follow, and the configuration they show. `table` is not owned.
    void follow(RowTableModel* read, RowTableModel* write);
    void set_configuration(const AccessTable* table, const ParGenRecord& settings,
                           const DiagnosisList& diagnosis);
    void set_texts(const StringTable& strings);

    // Recomputes the layout and the findings now and redraws.
    void refresh();
    // The review as drawn; brought up to date first when the grids changed since.
    const LintReport& report();
    // Milliseconds the last refresh took, from the change to the recomputed map and list.
    qint64 last_refresh_ms() const { return last_refresh_ms_; }

    ByteMapView* map_view() {
        build();
        return view_;
    }
    QListWidget* findings() {
        build();
        return findings_;
    }

signals:
    // A request was clicked on the map, or a finding naming these rows of one list.
    void requests_selected(qx::AccessList list, const std::vector<int>& rows);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The page's widgets come into being on the first showing of the window, not at start-up.
    void build();
    void changed();
    void fill_findings();
    void finding_clicked(QListWidgetItem* item);

    const AccessTable* table_ = nullptr;
    ParGenRecord settings_;
    DiagnosisList diagnosis_;
    LintReport report_;
    bool dirty_ = true;
    MapTexts texts_;
    QTimer pending_;
    qint64 last_refresh_ms_ = 0;
    QLabel* legend_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    ByteMapView* view_ = nullptr;
    QListWidget* findings_ = nullptr;
};

} // namespace qx::gui
