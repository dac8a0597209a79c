#pragma once
// Trying requests from a window: the prober (probe/prober.h) on a worker thread, its results handed
// to the window's thread one by one; the status line under a window's grid (progress, Cancel, the
// summary); the marks, tool tips, summary and question of a test in the window's language.
//
// Built only where the prober is; without it the windows offer no test (request_test_stub.cpp).
#include <QColor>
#include <QObject>
#include <QString>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "core/strings/string_table.h"
#include "probe/prober.h"

class QAbstractButton;
class QAbstractItemModel;
class QLabel;
class QProgressBar;

namespace qx::gui {

class RowTableModel;
class StyledButton;

// One run of the prober at a time, off the window's thread.
class ProbeRun final : public QObject {
    Q_OBJECT
public:
    explicit ProbeRun(QObject* parent = nullptr);
    // Stops a run under way and waits for it.
    ~ProbeRun() override;

    // Starts trying `plan` (the run's own cancel flag and progress replace those of `options`);
    // false, and nothing started, while a run is under way.
    bool start(std::vector<probe::ProbeRequest> plan, probe::ProbeOptions options);
    bool running() const { return worker_.joinable(); }
    // Asks the run to stop: the requests not reached end Cancelled and finished() follows within
    // about one time-out.
    void cancel();
    // Cancels and waits for the worker (about one time-out at most); no signal of this run follows.
    void stop();

    const std::vector<probe::ProbeRequest>& plan() const { return plan_; }
    // The results so far; Outcome::NotRun for those still to come.
    const std::vector<probe::ProbeResult>& results() const { return results_; }
    int done() const { return done_; }
    int timeout_ms() const { return timeout_ms_; }

signals:
    // On the window's thread: results()[index] has come.
    void result_ready(int index);
    // On the window's thread: every request has its result and the worker has ended.
    void finished();

private:
    std::vector<probe::ProbeRequest> plan_;
    std::vector<probe::ProbeResult> results_;
    int done_ = 0;
    int timeout_ms_ = 0;
    unsigned run_ = 0; // the run that results posted from the worker belong to
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

// The line under a window's grid, shown from a test's start until the window closes: while its run
// goes on a progress bar and Cancel, then the run's summary. The window's Test button is disabled
// while the run goes on. Closing the window (`parent`; minimising is no closing) stops the run. A
// summary tells of the rows as they were tested: a change of the rows after it (edit, paste, insert,
// delete, import, undo) takes it away and hides the line.
class TestStatusLine final : public QWidget {
    Q_OBJECT
public:
    // `summary` gives the line's text when the run has ended.
    TestStatusLine(QAbstractButton* test_button, std::function<QString(const ProbeRun&)> summary,
                   QWidget* parent = nullptr);

    // Starts the run (see ProbeRun::start).
    void start(std::vector<probe::ProbeRequest> plan, probe::ProbeOptions options);
    // Stops a run under way (waiting for it) and hides the line.
    void stop();
    void set_cancel_text(const QString& text);
    // The grid models whose changes take the summary away.
    void watch(const QAbstractItemModel* rows);

    ProbeRun* run() const { return run_; }
    QLabel* summary() const { return summary_; }
    QProgressBar* progress() const { return progress_; }
    StyledButton* cancel_button() const { return cancel_; }

private:
    // Progress and Cancel shown, or the summary text alone.
    void show_progress(bool shown);
    bool eventFilter(QObject* watched, QEvent* event) override;

    ProbeRun* run_;
    QAbstractButton* test_button_;
    std::function<QString(const ProbeRun&)> summary_text_;
    QLabel* summary_;
    QProgressBar* progress_;
    StyledButton* cancel_;
};

// The options of a window's test: the time-out the saved settings give the device (TCP_TimeOut),
// 16 slaves at once.
probe::ProbeOptions test_options(const std::filesystem::path& pargen_file);

// The background of a marked row: green answered, amber exception, red no answer, grey not tried;
// invalid (no mark) for a request cancelled or not run.
QColor result_colour(probe::Outcome outcome);

// A row's tool tip: the values read and the round trip, the exception's code and name, or the fault.
QString result_tool_tip(const StringTable& strings, const probe::ProbeRequest& request,
                        const probe::ProbeResult& result, int timeout_ms);

// What follows a summary when `rows` rows after the end of a list hold data (they were not tested):
// ". 3 rows after the end of a list hold data; ..."; empty for none.
QString rows_after_end_note(const StringTable& strings, int rows);

// The window's words for the summary line; `of` and `answered` from the given slots.
probe::SummaryWords summary_words(const StringTable& strings, int of_slot, int answered_slot);

// The question before a test: the slaves it contacts, one a line, the first `shown` of them, then
// how many more.
QString contact_question(const StringTable& strings, const std::vector<probe::SlaveGroup>& slaves,
                         std::size_t shown = 10);

// Marks a request's row with its result (nothing for a request cancelled or not run).
void mark_request(RowTableModel* model, int model_row, const StringTable& strings,
                  const probe::ProbeRequest& request, const probe::ProbeResult& result, int timeout_ms);

// One line of a connection check's tool tip (Error / Diagnosis): "accepts connections on port 502
// (3.0 ms)", "connection refused on port 502", "no answer on port 502 within 300 ms", "no route to port
// 502 (Network is unreachable)"; any other fault as the request test tells it ("Failed: ...").
QString connection_line(const StringTable& strings, const probe::ProbeRequest& request,
                        const probe::ProbeResult& result, int timeout_ms);

} // namespace qx::gui
