/*
 * Runs a list of probe requests on a worker thread and hands each result back to the GUI thread
 * through queued calls. Each queued call is tagged with a run number, so results of a run that was
 * stopped are dropped. TestStatusLine drives one ProbeRun under a grid: start disables the Test
 * button and shows progress, each result_ready advances the bar, and finished shows the caller's
 * summary and enables the button again. stop, also called when the parent is hidden by the
 * program, joins the worker. The free functions turn outcomes into row colours, tool tips, summary
 * words, the pre-test question and connection lines from the window's string table.
 */
#include "gui/tables/request_test.h"

#include <QAbstractItemModel>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <algorithm>

#include "core/settings/par_gen.h"
#include "core/strings/slots.h"
#include "gui/tables/row_table_model.h"
#include "gui/tables/table_dialog_support.h"
#include "gui/widgets/look.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"

namespace qx::gui {

namespace {

using probe::Outcome;
using probe::ProbeRequest;
using probe::ProbeResult;
namespace s = slot::request_test;

// Values shown in a tool tip before the rest is cut.
constexpr std::size_t kValuesShown = 32;

// One decimal place: 3.04 gives "3.0 ms".
QString ms_text(double ms) {
    return QString::number(ms, 'f', 1) + QStringLiteral(" ms");
}

// A word of the summary starting a tool tip line.
QString capitalised(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

int exception_slot(int code) {
    // Codes 1..8 map onto consecutive slots from kExceptionName1, so those slots must stay
    // contiguous; code 3 gives kExceptionName1 + 2. Code 9, 0 and anything above 11 give the
    // unknown-exception text.
    if (code >= 1 && code <= 8)
        return s::kExceptionName1 + code - 1;
    if (code == 10)
        return s::kExceptionName10;
    if (code == 11)
        return s::kExceptionName11;
    return s::kUnknownException;
}

QString slave_text(const ProbeRequest& request) {
    return qs(request.address) + QStringLiteral(":") + QString::number(request.port);
}

} // namespace

// ---- ProbeRun ------------------------------------------------------------------------------------

ProbeRun::ProbeRun(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("ProbeRun"));
}

ProbeRun::~ProbeRun() {
    stop();
}

bool ProbeRun::start(std::vector<probe::ProbeRequest> plan, probe::ProbeOptions options) {
    // The worker stays joinable until the queued finish call joins it, so a second start before
    // finished() is refused.
    if (running())
        return false;
    plan_ = std::move(plan);
    // One default result per request, overwritten by index as results arrive.
    results_.assign(plan_.size(), {});
    done_ = 0;
    timeout_ms_ = options.timeout_ms;
    cancel_ = false;
    // Queued calls compare their captured number with run_. stop() bumps run_, so if run 4 is
    // stopped, run_ becomes 5 and anything run 4 still posts returns early.
    const unsigned run = ++run_;
    // The prober reads this member flag, so the ProbeRun must outlive the worker; the destructor's
    // stop() guarantees that by joining.
    options.cancel = &cancel_;
    // Called from the prober's threads, one call at a time: each result goes over to this object's
    // thread. Results of a run that was stopped meanwhile are dropped there.
    options.progress = [this, run](std::size_t index, const ProbeResult& result) {
        QMetaObject::invokeMethod(
            this,
            [this, run, index, result] {
                if (run != run_)
                    return;
                // The index comes from the prober and must lie within the plan that results_ was
                // sized to.
                results_[index] = result;
                ++done_;
                emit result_ready(static_cast<int>(index));
            },
            Qt::QueuedConnection);
    };
    // The worker has its own copy of the plan: nothing it reads changes under it.
    worker_ = std::thread([this, run, plan = plan_, options = std::move(options)] {
        (void)probe::probe_requests(plan, options);
        QMetaObject::invokeMethod(
            this,
            [this, run] {
                if (run != run_)
                    return;
                if (worker_.joinable())
                    worker_.join();
                emit finished();
            },
            Qt::QueuedConnection);
    });
    return true;
}

void ProbeRun::cancel() {
    // Only raises the flag: the worker runs on and finished() still follows, unlike stop().
    cancel_ = true;
}

void ProbeRun::stop() {
    if (!worker_.joinable())
        return;
    cancel_ = true;
    // Bumped before the join, so any call the worker queues while winding down is already stale.
    ++run_; // whatever the worker posted is dropped
    worker_.join();
}

// ---- TestStatusLine ------------------------------------------------------------------------------

TestStatusLine::TestStatusLine(QAbstractButton* test_button, std::function<QString(const ProbeRun&)> summary,
                               QWidget* parent)
    : QWidget(parent), run_(new ProbeRun(this)), test_button_(test_button),
      summary_text_(std::move(summary)) {
    setObjectName(QStringLiteral("TestStatusLine"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->setSpacing(8);
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("L_TestSummary"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("PB_Test"));
    progress_->setFormat(QStringLiteral("%v / %m"));
    progress_->setMinimumWidth(240);
    cancel_ = new StyledButton(Glyph::Cancel, this);
    cancel_->setObjectName(QStringLiteral("Btn_TestCancel"));
    cancel_->setFixedSize(look::kButtonWidth, look::kButtonHeight - 4);
    layout->addWidget(summary_, 1);
    layout->addWidget(progress_);
    layout->addWidget(cancel_);
    setFixedHeight(look::kButtonHeight + 2);
    show_progress(false);
    // Under the grid from the first test on; until then the grid has the room.
    setVisible(false);
    // Watching the parent lets a hide of the window stop the run (see eventFilter).
    if (parent)
        parent->installEventFilter(this);

    connect(cancel_, &QAbstractButton::clicked, run_, &ProbeRun::cancel);
    // Shows the count received rather than the index, since results from parallel probes can
    // arrive in any order.
    connect(run_, &ProbeRun::result_ready, this, [this] { progress_->setValue(run_->done()); });
    connect(run_, &ProbeRun::finished, this, [this] {
        show_progress(false);
        summary_->setText(summary_text_(*run_));
        test_button_->setEnabled(true);
    });
}

void TestStatusLine::start(std::vector<probe::ProbeRequest> plan, probe::ProbeOptions options) {
    if (run_->running())
        return;
    setVisible(true);
    summary_->clear();
    // At least 1 as the maximum, because a 0..0 range would turn QProgressBar into a busy
    // indicator for an empty plan.
    progress_->setRange(0, std::max<int>(static_cast<int>(plan.size()), 1));
    progress_->setValue(0);
    show_progress(true);
    test_button_->setEnabled(false);
    // Cannot be refused here, because a running run returned early above.
    run_->start(std::move(plan), std::move(options));
}

void TestStatusLine::stop() {
    run_->stop();
    show_progress(false);
    summary_->clear();
    setVisible(false);
    test_button_->setEnabled(true);
}

void TestStatusLine::show_progress(bool shown) {
    progress_->setVisible(shown);
    cancel_->setVisible(shown);
}

bool TestStatusLine::eventFilter(QObject* watched, QEvent* event) {
    // Only non-spontaneous hides count: the window system's hides, such as minimising, are
    // spontaneous and leave the run going.
    if (event->type() == QEvent::Hide && !event->spontaneous())
        stop();
    return QWidget::eventFilter(watched, event);
}

void TestStatusLine::set_cancel_text(const QString& text) {
    cancel_->setText(text);
}

void TestStatusLine::watch(const QAbstractItemModel* rows) {
    // Hides the line only when a summary is showing and no run is under way.
    const auto changed = [this] {
        // While a run goes on there is no summary yet: it comes at the end, for the rows tested.
        if (run_->running() || summary_->text().isEmpty())
            return;
        summary_->clear();
        setVisible(false);
    };
    // Marks and greying change no row's values: only the texts count.
    connect(rows, &QAbstractItemModel::dataChanged, this,
            [changed](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                // An empty roles list means every role may have changed, so it counts as a text
                // change.
                if (roles.isEmpty() || roles.contains(Qt::EditRole) || roles.contains(Qt::DisplayRole))
                    changed();
            });
    connect(rows, &QAbstractItemModel::modelReset, this, changed);
}

// ---- texts and marks -----------------------------------------------------------------------------

probe::ProbeOptions test_options(const std::filesystem::path& pargen_file) {
    // When the file cannot be read, the default-constructed record supplies the time-out.
    ParGenRecord settings;
    (void)read_pargen(pargen_file, settings); // a file that cannot be read gives the defaults
    probe::ProbeOptions options;
    options.timeout_ms = probe::configured_timeout_ms(settings);
    // Parallelism always comes from the prober's default, never from the settings file.
    options.parallel = probe::kDefaultParallel;
    return options;
}

QColor result_colour(Outcome outcome) {
    switch (outcome) {
    case Outcome::Ok:
        return QColor(198, 239, 206);
    case Outcome::Exception:
        return QColor(255, 222, 150);
    case Outcome::Timeout:
    case Outcome::Refused:
    case Outcome::Unreachable:
    case Outcome::Failed:
        return QColor(255, 190, 190);
    case Outcome::Invalid:
        return QColor(214, 214, 214);
    // These fall through to an invalid QColor, which mark_request takes as "leave the row
    // unmarked".
    case Outcome::NotRun:
    case Outcome::Cancelled:
        break;
    }
    return {};
}

QString result_tool_tip(const StringTable& strings, const ProbeRequest& request, const ProbeResult& result,
                        int timeout_ms) {
    const auto word = [&](int slot) { return capitalised(text_of(strings, slot)); };
    const QString round_trip = QStringLiteral("\n") + text_of(strings, s::kRoundTrip) + ms_text(result.ms);
    switch (result.outcome) {
    case Outcome::Ok: {
        QString values;
        // At most 32 values are listed: with 40 values the first 32 appear, followed by " …".
        const std::size_t shown = std::min(result.values.size(), kValuesShown);
        for (std::size_t i = 0; i < shown; ++i)
            values += (i == 0 ? QString() : QStringLiteral(" ")) + QString::number(result.values[i]);
        if (shown < result.values.size())
            values += QStringLiteral(" \u2026");
        return text_of(strings, s::kValues) + values + round_trip;
    }
    case Outcome::Exception:
        return text_of(strings, s::kException) + QString::number(result.exception) + QStringLiteral(": ") +
               text_of(strings, exception_slot(result.exception)) + round_trip;
    case Outcome::Timeout:
        // Uses the run's configured time-out and adds no round trip.
        return text_of(strings, s::kNoAnswerWithin) + QString::number(timeout_ms) + QStringLiteral(" ms");
    case Outcome::Refused:
        return word(s::kRefused) + QStringLiteral(": ") + slave_text(request);
    case Outcome::Unreachable:
        return word(s::kUnreachable) + QStringLiteral(": ") + slave_text(request) +
               (result.detail.empty() ? QString()
                                      : QStringLiteral(" (") + qs(result.detail) + QStringLiteral(")"));
    case Outcome::Failed:
        return word(s::kFailed) + QStringLiteral(": ") + qs(result.detail) + round_trip;
    case Outcome::Invalid:
        return word(s::kNotTried) + QStringLiteral(": ") + qs(result.detail);
    case Outcome::Cancelled:
    case Outcome::NotRun:
        break;
    }
    // Cancelled and NotRun end here, as does any value outside the switch.
    return word(s::kCancelled);
}

QString rows_after_end_note(const StringTable& strings, int rows) {
    // Returns empty for zero or negative counts; exactly 1 picks the singular text.
    if (rows <= 0)
        return {};
    return QStringLiteral(". ") + QString::number(rows) +
           text_of(strings, rows == 1 ? s::kRowsAfterEndOne : s::kRowsAfterEndMany);
}

probe::SummaryWords summary_words(const StringTable& strings, int of_slot, int answered_slot) {
    probe::SummaryWords words;
    words.of = strings[of_slot];
    words.answered = strings[answered_slot];
    // The singular form reuses the plural text.
    words.answered_one = words.answered; // the table's text serves every count
    words.timeout = strings[s::kTimeout];
    words.refused = strings[s::kRefused];
    words.unreachable = strings[s::kUnreachable];
    words.failed = strings[s::kFailed];
    words.not_tried = strings[s::kNotTried];
    words.cancelled = strings[s::kCancelled];
    // Captures `strings` by reference, so the returned words must not outlive the string table.
    words.exception_name = [&strings](int code) { return strings[exception_slot(code)]; };
    return words;
}

QString contact_question(const StringTable& strings, const std::vector<probe::SlaveGroup>& slaves,
                         std::size_t shown) {
    QString text = text_of(strings, s::kContactQuestion);
    // Clamped to the list's size: with 13 slaves and shown 10, ten address lines follow, then the
    // "more" text with 3.
    const std::size_t listed = std::min(shown, slaves.size());
    for (std::size_t i = 0; i < listed; ++i)
        text += QStringLiteral("\n") + qs(probe::dotted(slaves[i].ip)) + QStringLiteral(":") +
                QString::number(slaves[i].port);
    if (listed < slaves.size())
        text +=
            QStringLiteral("\n") + text_of(strings, s::kMoreSlaves) + QString::number(slaves.size() - listed);
    return text;
}

void mark_request(RowTableModel* model, int model_row, const StringTable& strings,
                  const ProbeRequest& request, const ProbeResult& result, int timeout_ms) {
    const QColor colour = result_colour(result.outcome);
    // An invalid colour leaves the row's existing mark untouched.
    if (colour.isValid())
        model->set_row_mark(model_row, colour, result_tool_tip(strings, request, result, timeout_ms));
}

QString connection_line(const StringTable& strings, const ProbeRequest& request, const ProbeResult& result,
                        int timeout_ms) {
    namespace d = slot::diagnosis;
    // Failed, Exception and Invalid break out of the switch and reuse the request tool tip below.
    const QString p = QString::number(request.port);
    switch (result.outcome) {
    case Outcome::Ok:
        return text_of(strings, d::kAccepts) + p + QStringLiteral(" (") + ms_text(result.ms) +
               QStringLiteral(")");
    case Outcome::Refused:
        return text_of(strings, d::kRefusedOnPort) + p;
    case Outcome::Timeout:
        return text_of(strings, d::kNoAnswerOnPort) + p + text_of(strings, d::kWithin) +
               QString::number(timeout_ms) + QStringLiteral(" ms");
    case Outcome::Cancelled:
    case Outcome::NotRun:
        return capitalised(text_of(strings, s::kCancelled));
    case Outcome::Unreachable:
        return text_of(strings, d::kNoRouteToPort) + p +
               (result.detail.empty() ? QString()
                                      : QStringLiteral(" (") + qs(result.detail) + QStringLiteral(")"));
    case Outcome::Failed:
    case Outcome::Exception:
    case Outcome::Invalid:
        break;
    }
    // The prober's own account, as a request's tool tip gives it.
    return result_tool_tip(strings, request, result, timeout_ms);
}

} // namespace qx::gui
