#pragma once
// The Live View: every request of a configuration read again and again at its poll time, reading
// only (probe/monitor.h), shown three ways: a table of the requests with their last values, results
// and counters; the DeviceNet input area those values make, byte by byte; and a trend of up to eight
// requests. Pause holds the view while the slaves are still read; Record writes every reply to a CSV
// file. Closing the window ends every connection at once.
//
// The view takes the monitor's snapshot at most ten times a second, and only when something new came;
// only the cells and bytes that changed are repainted.
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/image/config_image.h"
#include "core/settings/par_gen.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/widgets/file_chooser.h"
#include "gui/widgets/styled_dialog.h"
#include "probe/monitor.h"
#include "probe/monitor_log.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QSplitter;
class QTableView;

namespace qx::gui {

class LiveByteMap;
class LiveTableModel;
class StyledButton;
class TrendView;

class TFLiveView final : public StyledDialog, public LanguageWindow {
    Q_OBJECT
public:
    // The view's refresh: at most this often, and only when the monitor has something new.
    static constexpr int kRefreshMs = 100;

    explicit TFLiveView(ShellContext& context, QWidget* parent = nullptr);
    ~TFLiveView() override;

    // What the next showing watches: a copy of the records (a window's rows, saved or not).
    void watch(const AccessTable& table, const ParGenRecord& settings, const DiagnosisList& diagnosis);

    // Plans the requests, asks before contacting the slaves (No offered first) and starts watching;
    // false, and the window stays closed, when there is nothing to watch or the answer is No.
    bool FormShow() override;
    void Set_Lang() override;
    // Every way of closing ends here: the monitor stops (every connection ends) and a recording ends.
    void done(int result) override;

    // Not owned; null goes back to the file dialogs.
    void set_file_chooser(FileChooser* chooser) { chooser_ = chooser ? chooser : &dialogs_; }

    // Pause and Resume, Record and its end.
    void Btn_PauseClick();
    void Btn_RecordClick();
    bool paused() const { return paused_; }
    bool recording() const;

    // The monitor of the last showing (stopped once the window closed); null before the first.
    const probe::Monitor* monitor() const { return monitor_.get(); }
    // The image the rows make; null when they make none (the map then stays empty).
    const ConfigImage* image() const { return image_ok_ ? image_.get() : nullptr; }
    // Takes the monitor's snapshot now, as the timer does.
    void refresh();

protected:
    // Hidden by any other way than minimising: watching ends as on closing.
    void hideEvent(QHideEvent* event) override;

private:
    void FormCreate();
    void create_table();
    void create_trend(QWidget* parent);
    // Column widths for the headers and the texts the columns hold, in the window's font.
    void fit_columns();
    void stop_watching();
    // Stops the recording, telling why when `reason` is not empty.
    void stop_recording(const QString& reason);
    void show_status();
    void trace_changed(int row, bool on);
    void table_menu(const QPoint& pos);
    // From a slave thread: one try's result for the recording.
    void log_result(std::size_t index, const probe::ProbeResult& result,
                    std::chrono::system_clock::time_point when);
    double seconds_since_start(std::chrono::system_clock::time_point when) const;

    ShellContext& ctx_;
    DialogFileChooser dialogs_;
    FileChooser* chooser_ = &dialogs_;

    // What is watched.
    std::unique_ptr<AccessTable> table_;
    ParGenRecord settings_;
    DiagnosisList diagnosis_;
    std::unique_ptr<ConfigImage> image_;
    bool image_ok_ = false;
    std::vector<probe::MonitorRequest> plan_;
    std::unique_ptr<probe::Monitor> monitor_;
    std::uint64_t seen_generation_ = 0;
    std::chrono::system_clock::time_point start_;
    std::vector<std::chrono::system_clock::time_point> trended_; // by row: the reply last trended
    bool paused_ = false;
    // Tries counted at recent refreshes, for the requests per second.
    std::deque<std::pair<qint64, std::uint64_t>> rate_samples_;
    QElapsedTimer clock_;
    double rate_ = 0;
    QString trend_note_;

    // The recording, written from the slave threads.
    mutable std::mutex log_mutex_;
    std::unique_ptr<probe::MonitorCsvLog> log_;
    QString log_file_;

    // Controls, named where they are made.
    QSplitter* Splitter_Main;
    QSplitter* Splitter_Top;
    QTableView* Grid_Live;
    LiveTableModel* model_;
    QScrollArea* Scroll_Map;
    LiveByteMap* Map_Live;
    QLabel* L_Trend;
    QComboBox* CB_Span;
    TrendView* Trend_Live;
    QLabel* L_Status;
    StyledButton* Btn_Pause;
    StyledButton* Btn_Record;
    StyledButton* Btn_Close;
    QTimer Timer_Refresh{this};
};

} // namespace qx::gui
