// The request tests of the table windows, built where the prober is (request_test_stub.cpp
// stands in elsewhere).
#include <QMenu>
#include <QVBoxLayout>

#include "core/settings/par_gen.h"
#include "core/shell/app_state.h"
#include "core/strings/slots.h"
#include "core/tables/access_table.h"
#include "gui/tables/UDiagnosisModbusTCPMaster.h"
#include "gui/tables/USetAccessTCP.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/request_test.h"
#include "gui/tables/row_table_model.h"
#include "gui/tables/table_dialog_support.h"
#include "gui/widgets/look.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "probe/prober.h"

namespace qx::gui {

namespace {

constexpr int kTestButtonWidth = 150;

} // namespace

// Set Access.

void TFSetAccessTCP::set_test_texts(const StringTable& t) {
    // The cancel text comes from the Set Access slots, while the button's text and hint come from
    // the request test slots.
    Btn_Test->setText(text_of(t, slot::request_test::kTest));
    Btn_Test->set_hint(text_of(t, slot::request_test::kTestHint));
    TestStatus->set_cancel_text(text_of(t, slot::set_access::kCancel));
}

void TFSetAccessTCP::stop_test() {
    // The null check lets this run before create_test_controls has built the status line.
    if (TestStatus)
        TestStatus->stop();
}

void TFSetAccessTCP::create_test_controls() {
    Btn_Test = new StyledButton(Glyph::Execute, button_panel());
    Btn_Test->setObjectName(QStringLiteral("Btn_Test"));
    // Placed right of four 118-pixel slots from an offset of 16, that is at x = 16 + 472 = 488,
    // with a wider button than the Diagnosis window's.
    button_panel()->place(Btn_Test, 16 + 4 * 118, 6, kTestButtonWidth, look::kButtonHeight);
    connect(Btn_Test, &QAbstractButton::clicked, this, &TFSetAccessTCP::Btn_TestClick);
    // The lambda builds the status line's summary from the run's results; it reads the strings at
    // each call, so it follows a change of language.
    TestStatus = new TestStatusLine(
        Btn_Test,
        [this](const ProbeRun& run) {
            namespace r = slot::request_test;
            const StringTable& t = ctx_.state.strings;
            // Rows after a list's end are no part of the configuration: not tested, but told.
            const int after_end =
                table_ ? table_->read.rows_after_end_with_data() + table_->write.rows_after_end_with_data()
                       : 0;
            // Rows after the end of the read and write lists that still hold data are only counted
            // in the note; with no table loaded the count is 0.
            return qs(probe::summary_line(run.results(), summary_words(t, r::kOf, r::kAnswered))) +
                   rows_after_end_note(t, after_end);
        },
        this);
    body_layout()->addWidget(TestStatus);
    for (GridView* g : {ACG_Modbus_Read, ACG_Modbus_Write})
        TestStatus->watch(g->grid_model());
    ProbeRun* run = TestStatus->run();
    // Each result marks its row as it arrives, in the grid of the request's own list; plan rows
    // count from 1 and model rows from 0, hence q.row - 1.
    connect(run, &ProbeRun::result_ready, this, [this, run](int index) {
        const probe::ProbeRequest& q = run->plan()[static_cast<std::size_t>(index)];
        mark_request(grid(q.list)->grid_model(), q.row - 1, ctx_.state.strings, q,
                     run->results()[static_cast<std::size_t>(index)], run->timeout_ms());
    });
    for (GridView* g : {ACG_Modbus_Read, ACG_Modbus_Write})
        connect(g, &GridView::context_menu_building, this, [this](QMenu* menu) {
            menu->addSeparator();
            QAction* test = menu->addAction(Btn_Test->text(), this, &TFSetAccessTCP::Btn_TestClick);
            test->setObjectName(QStringLiteral("Act_TestRequests"));
            test->setEnabled(Btn_Test->isEnabled());
        });
}

void TFSetAccessTCP::Btn_TestClick() {
    // Without a loaded table, or while a run is still going, a click does nothing, so two runs
    // never overlap.
    if (!table_ || TestStatus->run()->running())
        return;
    std::vector<probe::ProbeRequest> plan = probe::plan_requests(*table_, probe::Lists::Both);
    // The question names the grouped slaves; when there are no groups nobody is asked and the run
    // starts at once.
    const std::vector<probe::SlaveGroup> slaves = probe::group_by_slave(plan);
    // No, offered first, contacts nobody.
    if (!slaves.empty() &&
        !ctx_.messages.question(this, contact_question(ctx_.state.strings, slaves), DefaultAnswer::No))
        return;
    // A new round of marks on both grids, so results of this run land only on rows not edited
    // after this point.
    for (GridView* g : {ACG_Modbus_Read, ACG_Modbus_Write})
        g->grid_model()->start_marks();
    TestStatus->start(std::move(plan), test_options(ctx_.state.ParGen_File));
}

// Diagnosis.

void TFDiagnosisModbusTCPMaster::set_test_texts(const StringTable& t) {
    Btn_Test->setText(text_of(t, slot::diagnosis::kTest));
    Btn_Test->set_hint(text_of(t, slot::diagnosis::kTestHint));
    TestStatus->set_cancel_text(text_of(t, slot::diagnosis::kCancel));
}

void TFDiagnosisModbusTCPMaster::stop_test() {
    if (TestStatus)
        TestStatus->stop();
}

void TFDiagnosisModbusTCPMaster::create_test_controls() {
    Btn_Test = new StyledButton(Glyph::Execute, button_panel());
    Btn_Test->setObjectName(QStringLiteral("Btn_Test"));
    // Fixed at x = 252 with the standard button width.
    button_panel()->place(Btn_Test, 252, 6, look::kButtonWidth, look::kButtonHeight);
    connect(Btn_Test, &QAbstractButton::clicked, this, &TFDiagnosisModbusTCPMaster::Btn_TestClick);
    TestStatus = new TestStatusLine(
        Btn_Test,
        [this](const ProbeRun& run) {
            namespace d = slot::diagnosis;
            return qs(
                probe::summary_line(run.results(), summary_words(ctx_.state.strings, d::kOf, d::kAccepted)));
        },
        this);
    body_layout()->addWidget(TestStatus);
    TestStatus->watch(ACG->grid_model());
    ProbeRun* run = TestStatus->run();
    // One diagnosis entry can have several planned connections, so every result re-marks its whole
    // entry from all results so far.
    connect(run, &ProbeRun::result_ready, this,
            [this, run](int index) { mark_entry(run->plan()[static_cast<std::size_t>(index)].row - 1); });
}

// Scans the whole plan for the requests of table row row + 1 and gathers one line per finished
// result; an Invalid one ends the scan with its own tool tip instead. Example: two ports, one Ok
// and one timed out, gives the Refused colour and a two-line tool tip.
void TFDiagnosisModbusTCPMaster::mark_entry(int row) {
    const ProbeRun& run = *TestStatus->run();
    QStringList lines;
    probe::Outcome worst = probe::Outcome::Ok; // green only when every port accepts
    for (std::size_t i = 0; i < run.plan().size(); ++i) {
        const probe::ProbeRequest& q = run.plan()[i];
        const probe::ProbeResult& r = run.results()[i];
        // Requests not yet run or cancelled leave no line, so a partial run shows only what is
        // known.
        if (q.row != row + 1 || r.outcome == probe::Outcome::NotRun || r.outcome == probe::Outcome::Cancelled)
            continue;
        if (r.outcome == probe::Outcome::Invalid) {
            // An address that is none: not tried, as in the request test.
            ACG->grid_model()->set_row_mark(row, result_colour(r.outcome),
                                            result_tool_tip(ctx_.state.strings, q, r, run.timeout_ms()));
            return;
        }
        lines.append(connection_line(ctx_.state.strings, q, r, run.timeout_ms()));
        // Any outcome other than Ok paints the entry as Refused, whatever the kind of failure.
        if (r.outcome != probe::Outcome::Ok)
            worst = probe::Outcome::Refused;
    }
    // Until a first result of the entry is in, the row keeps whatever it showed before.
    if (!lines.isEmpty())
        ACG->grid_model()->set_row_mark(row, result_colour(worst), lines.join(QLatin1Char('\n')));
}

void TFDiagnosisModbusTCPMaster::Btn_TestClick() {
    if (!list_ || TestStatus->run()->running())
        return;
    // The ports as saved: Set Access is closed while this window is open.
    auto table = std::make_unique<AccessTable>();
    (void)Read_Access_Table(ctx_.state.ModbusTCPM_SetAccess_File, *table);
    probe::ProbeOptions options = test_options(ctx_.state.ParGen_File);
    // The options are the request test's own, with connect_only set; unlike the Set Access test,
    // no contact question is asked before starting.
    options.connect_only = true;
    ACG->grid_model()->start_marks();
    TestStatus->start(probe::plan_connections(*list_, *table), std::move(options));
}

} // namespace qx::gui
