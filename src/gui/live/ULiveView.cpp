/*
 * A resizable dialog that watches an access table's requests live, with a table of request states,
 * a byte map of the predicted input area, a trend chart of chosen rows and an optional CSV
 * recording. watch only stores the table, settings and diagnosis list. FormShow builds the monitor
 * plan from them, asks before contacting any slave, compiles an image for the byte map, and starts
 * a probe::Monitor and the refresh timer. Each result also reaches log_result through the
 * monitor's callback, which writes the CSV under log_mutex_. refresh takes a snapshot only when
 * the monitor's generation has changed and feeds the table, map, trend and request rate;
 * stop_watching ends the timer, monitor and recording on show, hide, done and destruction.
 */
#include "gui/live/ULiveView.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "core/image/compiler.h"
#include "core/image/converter_model.h"
#include "core/shell/app_state.h"
#include "core/strings/slots.h"
#include "core/tables/byte_map.h"
#include "core/tables/configuration.h"
#include "gui/live/live_byte_map.h"
#include "gui/live/live_table_model.h"
#include "gui/live/trend_view.h"
#include "gui/tables/request_test.h"
#include "gui/tables/table_dialog_support.h"
#include "gui/widgets/look.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "probe/monitor_image.h"
#include "probe/prober.h"

namespace qx::gui {

namespace {

namespace lv = slot::live_view;

// The client size the dialog opens at; the width also places the close button at the right edge.
constexpr int kClientWidth = 1280;
constexpr int kClientHeight = 760;
constexpr int kWideButtonWidth = 140;
// The requests per second are counted over about this long.
constexpr qint64 kRateWindowMs = 2000;
// The trend's spans, in seconds, in the order of the list.
constexpr int kSpans[] = {60, 600, 3600};

} // namespace

TFLiveView::TFLiveView(ShellContext& context, QWidget* parent)
    : StyledDialog(Sizing::Resizable, kClientWidth, kClientHeight, parent), ctx_(context) {
    FormCreate();
}

// Stops the timer, the monitor and any recording before the members are destroyed.
TFLiveView::~TFLiveView() {
    stop_watching();
}

// Builds the widgets once: the table and byte map side by side in Splitter_Top, that above the
// trend in Splitter_Main, then the status line and buttons. The timer is only configured here;
// FormShow starts it.
void TFLiveView::FormCreate() {
    setObjectName(QStringLiteral("FLiveView"));
    set_table_window_flags(this, true);
    title_panel()->set_code(qs(ctx_.state.SW_Code));

    Splitter_Main = new QSplitter(Qt::Vertical);
    Splitter_Main->setObjectName(QStringLiteral("Splitter_Main"));
    Splitter_Main->setChildrenCollapsible(false);
    Splitter_Top = new QSplitter(Qt::Horizontal);
    Splitter_Top->setObjectName(QStringLiteral("Splitter_Top"));
    Splitter_Top->setChildrenCollapsible(false);
    create_table();
    Splitter_Top->addWidget(Grid_Live);

    Map_Live = new LiveByteMap;
    Map_Live->setObjectName(QStringLiteral("Map_Live"));
    Scroll_Map = new QScrollArea;
    Scroll_Map->setObjectName(QStringLiteral("Scroll_Map"));
    Scroll_Map->setWidget(Map_Live);
    // The map keeps its own size and scrolls instead of stretching, and the scroll area's minimum
    // width is the map's width plus 20 pixels.
    Scroll_Map->setWidgetResizable(false);
    Scroll_Map->setMinimumWidth(Map_Live->sizeHint().width() + 20);
    Splitter_Top->addWidget(Scroll_Map);
    // Only the table grows when the dialog gets wider.
    Splitter_Top->setStretchFactor(0, 1);
    Splitter_Top->setStretchFactor(1, 0);
    Splitter_Main->addWidget(Splitter_Top);

    auto* trend_box = new QWidget;
    trend_box->setObjectName(QStringLiteral("P_Trend"));
    create_trend(trend_box);
    Splitter_Main->addWidget(trend_box);
    // Extra height is shared 3 to 2 between the table row and the trend.
    Splitter_Main->setStretchFactor(0, 3);
    Splitter_Main->setStretchFactor(1, 2);
    body_layout()->addWidget(Splitter_Main, 1);

    L_Status = new QLabel;
    L_Status->setObjectName(QStringLiteral("L_Status"));
    body_layout()->addWidget(L_Status);

    Btn_Pause = new StyledButton(Glyph::Pause, button_panel());
    Btn_Pause->setObjectName(QStringLiteral("Btn_Pause"));
    Btn_Record = new StyledButton(Glyph::Record, button_panel());
    Btn_Record->setObjectName(QStringLiteral("Btn_Record"));
    Btn_Close = new StyledButton(Glyph::Cancel, button_panel());
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    button_panel()->place(Btn_Pause, 16, 6, kWideButtonWidth, look::kButtonHeight);
    button_panel()->place(Btn_Record, 16 + kWideButtonWidth + 8, 6, kWideButtonWidth, look::kButtonHeight);
    button_panel()->place(Btn_Close, kClientWidth - 16 - look::kButtonWidth, 6, look::kButtonWidth,
                          look::kButtonHeight, true);
    connect(Btn_Pause, &QAbstractButton::clicked, this, &TFLiveView::Btn_PauseClick);
    connect(Btn_Record, &QAbstractButton::clicked, this, &TFLiveView::Btn_RecordClick);
    // reject reaches the overridden done, so closing also stops watching.
    connect(Btn_Close, &QAbstractButton::clicked, this, &QDialog::reject);

    Timer_Refresh.setObjectName(QStringLiteral("Timer_Refresh"));
    Timer_Refresh.setInterval(kRefreshMs);
    connect(&Timer_Refresh, &QTimer::timeout, this, &TFLiveView::refresh);

    set_client_size(kClientWidth, kClientHeight);
    // The initial split gives the map its minimum width and the table the rest; in height the top
    // gets 390 pixels and the trend 220.
    Splitter_Top->setSizes({kClientWidth - Scroll_Map->minimumWidth(), Scroll_Map->minimumWidth()});
    Splitter_Main->setSizes({390, 220});
    // Set_Lang fills every text and then sizes the columns, which depend on the header texts.
    Set_Lang();
}

void TFLiveView::create_table() {
    // The model's trace signals, connected below, are what drive the trend chart.
    model_ = new LiveTableModel(ctx_.state.strings, this);
    model_->setObjectName(QStringLiteral("Model_Live"));
    Grid_Live = new QTableView;
    Grid_Live->setObjectName(QStringLiteral("Grid_Live"));
    Grid_Live->setModel(model_);
    Grid_Live->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grid_Live->setSelectionMode(QAbstractItemView::SingleSelection);
    Grid_Live->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grid_Live->setWordWrap(false);
    Grid_Live->verticalHeader()->hide();
    Grid_Live->verticalHeader()->setDefaultSectionSize(20);
    Grid_Live->horizontalHeader()->setHighlightSections(false);
    Grid_Live->horizontalHeader()->setStretchLastSection(true);
    Grid_Live->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Grid_Live, &QWidget::customContextMenuRequested, this, &TFLiveView::table_menu);
    connect(model_, &LiveTableModel::trace_changed, this, &TFLiveView::trace_changed);
    // The model refused another traced row; the note stays in the status line until the next trace
    // change or showing clears it.
    connect(model_, &LiveTableModel::trace_refused, this, [this] {
        trend_note_ = text_of(ctx_.state.strings, lv::kTrendFull);
        show_status();
    });
}

// Each column gets the wider of two widths: its header text plus 18 pixels, or its kWidest sample
// plus 12 pixels (plus 22 more for the List column's check box). kWidest holds one sample per
// column, in column order.
void TFLiveView::fit_columns() {
    // Room for the header, or for the longest text a column usually holds.
    static const char* const kWidest[LiveTableModel::kColumnCount] = {
        "Diagnosis",   "100",   "Tank 1 level", "10.10.10.10:502 / 1",
        "3",           "65535", "125",          "-32768 -32768",
        "exception 2", "99999", "99999",        "100.0"};
    const QFontMetrics header(Grid_Live->horizontalHeader()->font());
    const QFontMetrics cell(Grid_Live->font());
    for (int c = 0; c < LiveTableModel::kColumnCount; ++c) {
        const int check_box = c == LiveTableModel::List ? 22 : 0;
        // A header that is empty in the current language takes no width.
        const int text = model_->headerData(c, Qt::Horizontal).toString().size() > 0
                             ? header.horizontalAdvance(model_->headerData(c, Qt::Horizontal).toString())
                             : 0;
        Grid_Live->setColumnWidth(
            c, std::max(text + 18, cell.horizontalAdvance(QString::fromLatin1(kWidest[c])) + 12 + check_box));
    }
}

// Each list entry carries its span in seconds as item data, and the chart starts at the first
// span, 60 seconds.
void TFLiveView::create_trend(QWidget* parent) {
    auto* layout = new QVBoxLayout(parent);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    auto* header = new QHBoxLayout;
    L_Trend = new QLabel;
    L_Trend->setObjectName(QStringLiteral("L_Trend"));
    L_Trend->setFont(look::bold_font());
    CB_Span = new QComboBox;
    CB_Span->setObjectName(QStringLiteral("CB_Span"));
    for (std::size_t i = 0; i < std::size(kSpans); ++i)
        CB_Span->addItem(QString(), kSpans[i]);
    header->addWidget(L_Trend);
    header->addStretch(1);
    header->addWidget(CB_Span);
    layout->addLayout(header);
    Trend_Live = new TrendView;
    Trend_Live->setObjectName(QStringLiteral("Trend_Live"));
    Trend_Live->set_span(kSpans[0]);
    layout->addWidget(Trend_Live, 1);
    // A span change reads the seconds back from the item data, so the item texts can be translated
    // freely.
    connect(CB_Span, &QComboBox::currentIndexChanged, this,
            [this](int index) { Trend_Live->set_span(CB_Span->itemData(index).toInt()); });
}

void TFLiveView::Set_Lang() {
    const StringTable& t = ctx_.state.strings;
    setWindowTitle(text_of(t, lv::kCaption));
    set_title_texts(qs(ctx_.state.SW_Code), text_of(t, lv::kDescription));
    // Texts that depend on state (paused, recording) are chosen here too, so a language change
    // keeps them right.
    Btn_Pause->setText(text_of(t, paused_ ? lv::kResume : lv::kPause));
    Btn_Pause->set_hint(text_of(t, lv::kPauseHint));
    Btn_Record->setText(text_of(t, recording() ? lv::kStopRecording : lv::kRecord));
    Btn_Record->set_hint(text_of(t, lv::kRecordHint));
    Btn_Close->setText(text_of(t, lv::kClose));
    Btn_Close->set_hint(text_of(t, lv::kCloseHint));
    L_Trend->setText(text_of(t, lv::kTrendTitle));
    // The span texts are consecutive string slots starting at kSpanMinute, one for each kSpans
    // entry.
    for (int i = 0; i < CB_Span->count(); ++i)
        CB_Span->setItemText(i, text_of(t, lv::kSpanMinute + i));
    Trend_Live->set_texts(text_of(t, lv::kTrendEmpty), text_of(t, lv::kSeconds));
    model_->set_texts();
    fit_columns();
    LiveByteMap::Texts map;
    map.title = text_of(t, lv::kMapTitle);
    map.byte = text_of(t, lv::kByte);
    map.error_report = text_of(t, lv::kErrorReport);
    map.unused = text_of(t, lv::kUnused);
    Map_Live->set_texts(map);
    show_status();
}

// Only stores copies, the table into a new AccessTable; nothing is probed until FormShow.
void TFLiveView::watch(const AccessTable& table, const ParGenRecord& settings,
                       const DiagnosisList& diagnosis) {
    table_ = std::make_unique<AccessTable>(table);
    settings_ = settings;
    diagnosis_ = diagnosis;
}

// Returns whether watching started: false when the plan is empty or the user declines to contact
// the slaves.
bool TFLiveView::FormShow() {
    const StringTable& t = ctx_.state.strings;
    // Any earlier monitor or recording is ended before a new plan is built.
    stop_watching();
    if (!table_) {
        // Shown without rows to watch: the open configuration as saved.
        Configuration saved;
        (void)read_configuration_files(ctx_.state.Active_Conf_Folder, saved);
        watch(*saved.table, saved.settings, saved.diagnosis);
    }
    // The plan holds both access lists' requests, followed by the connection checks for the
    // diagnosis rows, each check named by its diagnosis mnemonic. Plan indexes then serve as table
    // rows, trend series keys and trended_ slots.
    std::vector<probe::MonitorRequest> plan = probe::monitor_plan(*table_, probe::Lists::Both);
    std::vector<probe::MonitorRequest> checks = probe::monitor_connection_checks(diagnosis_, plan);
    for (probe::MonitorRequest& m : checks)
        m.mnemonic = std::string(diagnosis_.rows.cell(m.request.row, kDiagnosisMnemonicColumn));
    plan.insert(plan.end(), checks.begin(), checks.end());
    if (plan.empty()) {
        ctx_.messages.info(message_parent(), text_of(t, lv::kNothingToWatch));
        return false;
    }
    std::vector<probe::ProbeRequest> requests;
    requests.reserve(plan.size());
    for (const probe::MonitorRequest& m : plan)
        requests.push_back(m.request);
    // The requests are grouped by slave only for the question; when there is no slave to contact,
    // no question is asked.
    const std::vector<probe::SlaveGroup> slaves = probe::group_by_slave(requests);
    // No, offered first, contacts nobody.
    if (!slaves.empty() &&
        !ctx_.messages.question(message_parent(), contact_question(t, slaves), DefaultAnswer::No))
        return false;

    // From here on the dialog is committed, and the state of any earlier showing is replaced.
    plan_ = std::move(plan);
    image_ = std::make_unique<ConfigImage>();
    const Status compiled = compile_records(*image_, settings_, *table_, diagnosis_,
                                            CompileSources::in_folder(ctx_.state.Active_Conf_Folder));
    // A failed compile does not stop watching; the map then shows the compile error and never gets
    // any bytes.
    image_ok_ = compiled.ok;
    const int timeout_ms = probe::configured_timeout_ms(settings_);
    model_->set_plan(plan_, image(), timeout_ms);
    Grid_Live->scrollToTop();

    // The map: the read list's rows by name, the area as it stands before any answer.
    std::vector<QString> names;
    // The map names only read-list requests that have a function and a row of 1 or more. names is
    // indexed by table row and grows as needed, leaving gaps empty: read rows 2 and 5 give a
    // vector of 6 with entries 2 and 5 set.
    for (std::size_t i = 0; i < plan_.size(); ++i) {
        const probe::ProbeRequest& q = plan_[i].request;
        if (q.function == 0 || q.list != AccessList::Read || q.row < 1)
            continue;
        if (names.size() <= static_cast<std::size_t>(q.row))
            names.resize(static_cast<std::size_t>(q.row) + 1);
        names[static_cast<std::size_t>(q.row)] = model_->request_name(static_cast<int>(i));
    }
    LiveByteMap::Texts map;
    map.title = text_of(t, lv::kMapTitle);
    map.byte = text_of(t, lv::kByte);
    map.error_report = text_of(t, lv::kErrorReport);
    map.unused = text_of(t, lv::kUnused);
    if (!image_ok_)
        map.note = text_of(t, lv::kNoImage) + qs(compiled.error);
    Map_Live->set_texts(map);
    Map_Live->set_layout(layout_configuration(*table_, settings_).input, std::move(names));
    if (image_ok_)
        Map_Live->set_bytes(model::predicted_input_area(*image_, model::LiveState{}));
    Map_Live->resize(Map_Live->sizeHint());

    Trend_Live->clear_series(); // the rows of an earlier showing are gone
    // One value time per plan entry; the default, the clock's epoch, means no point has been
    // plotted yet.
    trended_.assign(plan_.size(), {});
    trend_note_.clear();
    paused_ = false;
    rate_samples_.clear();
    rate_ = 0;
    // With 0, refresh takes the first snapshot whose generation is not 0.
    seen_generation_ = 0;

    probe::MonitorOptions options;
    options.timeout_ms = timeout_ms;
    // Called for every result, possibly away from the window's thread; only the CSV log is touched
    // there, under log_mutex_.
    options.on_result = [this](std::size_t index, const probe::ProbeResult& result,
                               std::chrono::system_clock::time_point when) {
        log_result(index, result, when);
    };
    monitor_ = std::make_unique<probe::Monitor>(plan_, options);
    // start_ is the wall-clock origin of the trend's x axis, and clock_ gives the milliseconds for
    // the request rate.
    start_ = std::chrono::system_clock::now();
    clock_.start();
    monitor_->start();
    Timer_Refresh.start();
    Trend_Live->set_now(0);
    Set_Lang();
    return true;
}

void TFLiveView::done(int result) {
    stop_watching();
    StyledDialog::done(result);
}

void TFLiveView::hideEvent(QHideEvent* event) {
    // Only hides the program makes itself stop watching; a spontaneous hide from the window
    // system, such as minimizing, keeps the monitor running.
    if (!event->spontaneous())
        stop_watching();
    StyledDialog::hideEvent(event);
}

// Called on every show, hide, done and destruction; stopping the recording with an empty reason
// shows no error.
void TFLiveView::stop_watching() {
    Timer_Refresh.stop();
    if (monitor_)
        monitor_->stop();
    stop_recording({});
}

double TFLiveView::seconds_since_start(std::chrono::system_clock::time_point when) const {
    return std::chrono::duration<double>(when - start_).count();
}

void TFLiveView::refresh() {
    // While paused, the screen keeps what it shows, but the monitor keeps probing and log_result
    // keeps recording.
    if (!monitor_ || paused_)
        return;
    const std::uint64_t generation = monitor_->generation();
    // An unchanged generation means no new result since the last snapshot, so the copy and repaint
    // are skipped.
    if (generation == seen_generation_)
        return;
    seen_generation_ = generation;
    std::vector<probe::RequestState> states = monitor_->snapshot();

    // The rate is the number of tries added across all requests per second, over a sliding window
    // of snapshots.
    std::uint64_t tries = 0;
    for (const probe::RequestState& s : states)
        tries += s.counters.tries;
    const qint64 now_ms = clock_.elapsed();
    rate_samples_.emplace_back(now_ms, tries);
    // The oldest sample is dropped while the second oldest is itself at least 2 s old, so at least
    // two samples stay. Example: with samples at 0 and 1500 ms and 2600 and 4200 ms after them,
    // 4200 − 1500 ≥ 2000 drops the sample at 0, and 4200 − 2600 < 2000 stops, leaving a 2700 ms
    // window.
    while (rate_samples_.size() > 2 && now_ms - rate_samples_[1].first >= kRateWindowMs)
        rate_samples_.pop_front();
    const auto& [first_ms, first_tries] = rate_samples_.front();
    // With a single sample, or no time elapsed, the rate is 0; 54 more tries over 2700 ms give
    // 20.0.
    rate_ = now_ms > first_ms
                ? 1000.0 * static_cast<double>(tries - first_tries) / static_cast<double>(now_ms - first_ms)
                : 0;

    if (image_ok_)
        Map_Live->set_bytes(
            model::predicted_input_area(*image_, probe::live_state(*image_, plan_, states, diagnosis_)));
    // states is moved into the table model, and rows are read back from it through model_->state.
    model_->take(std::move(states));
    for (const int row : model_->traced_rows()) {
        const probe::RequestState& s = model_->state(row);
        const std::optional<double> value = model_->trend_value(row);
        // A point is added only when a new value time arrives, so the same reading is never
        // plotted twice.
        auto& last = trended_[static_cast<std::size_t>(row)];
        if (!value || s.values_time == last)
            continue;
        last = s.values_time;
        Trend_Live->add_point(row, seconds_since_start(s.values_time), *value);
    }
    Trend_Live->set_now(seconds_since_start(std::chrono::system_clock::now()));
    show_status();
}

void TFLiveView::show_status() {
    const StringTable& t = ctx_.state.strings;
    const QString gap = QStringLiteral("     ");
    QString text;
    // Without a monitor, before any showing, the status holds only the flag texts.
    if (monitor_) {
        // A slave answers when the last try that ended on it was answered (values or an exception).
        std::map<std::pair<std::uint32_t, std::uint16_t>,
                 std::pair<std::chrono::system_clock::time_point, bool>>
            slaves;
        // Slaves are keyed by IP and port, and each keeps the time and outcome of its latest try
        // across all of its rows. Example: row 3 answered at t1 and row 7 timed out at a later t2
        // on the same slave, so the slave counts as not answering.
        for (int row = 0; row < model_->rowCount(); ++row) {
            const probe::ProbeRequest& q = model_->plan()[static_cast<std::size_t>(row)].request;
            if (!q.probed())
                continue;
            const probe::RequestState& s = model_->state(row);
            auto& [when, answering] = slaves[{q.ip, q.port}];
            if (s.counters.tries > 0 && s.last_time >= when) {
                when = s.last_time;
                answering =
                    s.last.outcome == probe::Outcome::Ok || s.last.outcome == probe::Outcome::Exception;
            }
        }
        // A slave with no tries yet counts in the total but not as answering.
        const auto answering =
            std::count_if(slaves.begin(), slaves.end(), [](const auto& s) { return s.second.second; });
        text = text_of(t, lv::kSlavesAnswering) + QString::number(answering) + text_of(t, lv::kOf) +
               QString::number(slaves.size()) + gap + text_of(t, lv::kRequestsPerSecond) +
               QString::number(rate_, 'f', 1);
    }
    if (paused_)
        text += gap + text_of(t, lv::kPaused);
    if (recording())
        text += gap + text_of(t, lv::kRecordingTo) + log_file_;
    if (!trend_note_.isEmpty())
        text += gap + trend_note_;
    L_Status->setText(text);
}

void TFLiveView::Btn_PauseClick() {
    paused_ = !paused_;
    Btn_Pause->setText(text_of(ctx_.state.strings, paused_ ? lv::kResume : lv::kPause));
    Btn_Pause->set_glyph(paused_ ? Glyph::Next : Glyph::Pause);
    if (!paused_) {
        seen_generation_ = 0; // whatever came meanwhile is shown at once
        refresh();
    }
    show_status();
}

bool TFLiveView::recording() const {
    // Locked because log_result can reset log_ while running away from the window's thread.
    const std::lock_guard<std::mutex> lock(log_mutex_);
    return log_ != nullptr;
}

void TFLiveView::Btn_RecordClick() {
    const StringTable& t = ctx_.state.strings;
    if (recording()) {
        stop_recording({});
        return;
    }
    // The proposed name is the configuration name plus the dialog caption, in the configuration
    // folder.
    const std::filesystem::path proposed =
        ctx_.state.Active_Conf_Folder /
        path_from_utf8(ctx_.state.Active_Conf_Name + " - " + t[lv::kCaption] + ".csv");
    const QString file = chooser_->save_file_name(this, text_of(t, lv::kRecordCaption), path_qs(proposed),
                                                  QStringLiteral("CSV (*.csv)"));
    if (file.isEmpty())
        return;
    const std::filesystem::path path = to_path(file);
    std::error_code ec;
    // An error from exists counts as the file not existing, so no append question is asked.
    const bool exists = std::filesystem::exists(path, ec);
    // An existing file is never replaced: its lines are kept, the new ones follow only if asked for.
    if (exists && !ctx_.messages.question(this,
                                          QStringLiteral("\"") + file + QStringLiteral("\"") +
                                              text_of(t, lv::kAppendQuestion),
                                          DefaultAnswer::No))
        return;
    Result<std::unique_ptr<probe::MonitorCsvLog>> opened = probe::MonitorCsvLog::open(path, exists);
    if (!opened) {
        ctx_.messages.error(this, text_of(t, lv::kRecordNotOpened) + qs(opened.error()));
        return;
    }
    {
        // log_ is set under the lock, so log_result sees either no log or a fully opened one.
        const std::lock_guard<std::mutex> lock(log_mutex_);
        log_ = std::move(*opened);
    }
    log_file_ = file;
    Btn_Record->setText(text_of(t, lv::kStopRecording));
    show_status();
}

void TFLiveView::log_result(std::size_t index, const probe::ProbeResult& result,
                            std::chrono::system_clock::time_point when) {
    const std::lock_guard<std::mutex> lock(log_mutex_);
    // Results whose index lies outside the current plan are not written.
    if (!log_ || index >= plan_.size())
        return;
    if (const Status s = log_->write(plan_[index], result, when); !s) {
        // The log is reset at once, under the lock, so no further result is written after a failed
        // write; the user hears of it later through the queued call.
        log_.reset();
        // Told on the window's thread; nothing is told once the window is gone.
        QMetaObject::invokeMethod(
            this, [this, why = qs(s.error)] { stop_recording(why); }, Qt::QueuedConnection);
    }
}

// Resets log_ under the lock and clears the file name and button text; only a non-empty reason
// also shows an error.
void TFLiveView::stop_recording(const QString& reason) {
    {
        const std::lock_guard<std::mutex> lock(log_mutex_);
        log_.reset();
    }
    log_file_.clear();
    Btn_Record->setText(text_of(ctx_.state.strings, lv::kRecord));
    show_status();
    if (!reason.isEmpty())
        ctx_.messages.error(this, text_of(ctx_.state.strings, lv::kRecordStopped) + reason);
}

// Turning a row on starts a new series and resets its last value time, so refresh adds only values
// that come later.
void TFLiveView::trace_changed(int row, bool on) {
    trend_note_.clear();
    if (on) {
        Trend_Live->add_series(row, model_->request_name(row));
        trended_[static_cast<std::size_t>(row)] = {};
        // The last value that came is the series' first point.
        if (const std::optional<double> value = model_->trend_value(row)) {
            const probe::RequestState& s = model_->state(row);
            trended_[static_cast<std::size_t>(row)] = s.values_time;
            Trend_Live->add_point(row, seconds_since_start(s.values_time), *value);
        }
    } else {
        Trend_Live->remove_series(row);
    }
    show_status();
}

// The menu covers the clicked row only. The action is disabled when the model says the row cannot
// be traced, and toggling goes through the model, whose trace signals are connected in
// create_table.
void TFLiveView::table_menu(const QPoint& pos) {
    const QModelIndex index = Grid_Live->indexAt(pos);
    if (!index.isValid())
        return;
    const int row = index.row();
    const StringTable& t = ctx_.state.strings;
    QMenu menu(this);
    const bool traced = model_->traced(row);
    QAction* action = menu.addAction(text_of(t, traced ? lv::kRemoveFromTrend : lv::kAddToTrend));
    action->setObjectName(traced ? QStringLiteral("Act_RemoveFromTrend") : QStringLiteral("Act_AddToTrend"));
    action->setEnabled(model_->traceable(row));
    connect(action, &QAction::triggered, this, [this, row, traced] { model_->set_traced(row, !traced); });
    // exec returns once the menu closes; the action belongs to the menu on the stack.
    menu.exec(Grid_Live->viewport()->mapToGlobal(pos));
}

} // namespace qx::gui
