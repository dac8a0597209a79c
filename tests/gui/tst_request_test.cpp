// Testing requests from the table windows against a Modbus TCP slave on loopback (Debian's pymodbus
// server, modbus_slave.py: unit 1 on 127.0.0.21:15021 with objects 0..15; nothing listens on
// 127.0.0.22): the question naming the slaves, the marks and tool tips per row, the summary line,
// Cancel and closing while a test runs, edits taking marks away; Error / Diagnosis's connection test.
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextStream>
#include <chrono>
#include <functional>
#include <memory>

#include "core/settings/par_gen.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"
#include "gui/tables/UDiagnosisModbusTCPMaster.h"
#include "gui/tables/USetAccessTCP.h"
#include "gui/tables/grid_csv.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/request_test.h"
#include "gui/tables/row_table_model.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"
#include "testkit/probe_test_support.h"

using namespace qx;
using namespace qx::gui;
using Kind = qx::test::ScriptedMessages::Kind;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kSlave = "127.0.0.21";
constexpr const char* kNobody = "127.0.0.22";
constexpr int kPort = 15021;
// The configuration's TCP time-out, also used to bound the waits. A cancel or close must end
// within kTimeoutMs + 400 = 700 ms. The ten time-outs of slow_table take about 10 × 300 = 3000 ms.
constexpr int kTimeoutMs = 300;
using F = AccessField;

using probe::test::Listener;
using probe::test::listening;

// One row of a request list. Every field but the port is kept as the text a grid cell would hold,
// so invalid values such as "nowhere" can be written as they are.
struct Request {
    std::string ip;
    int port;
    std::string unit, type, address, npoint;
};

// Fills six cells of one 1-based row and leaves the row's other cells as they were, which is empty
// in a fresh table.
void put(AccessTable& t, AccessList list, int row, const Request& r) {
    RowTable& rows = t.list(list);
    // Each value is placed through access_column, so one Request lands in the right columns of the
    // read list and of the write list alike.
    const std::pair<F, std::string> values[] = {
        {F::IP_Address, r.ip}, {F::Port, std::to_string(r.port)}, {F::Slave_ID, r.unit},
        {F::Type, r.type},     {F::Address, r.address},           {F::NPoint, r.npoint},
    };
    for (const auto& [field, value] : values)
        rows.set_cell(row, access_column(list, field), value);
}

// Writes the settings (the time-out) and the access table of the configuration "Conf".
void write_configuration(test::TestShell& shell, const AccessTable& table) {
    // Only the time-out is set. qFatal ends the whole test program, since no test means anything
    // once its configuration was not written.
    ParGenRecord settings;
    settings[ParGenField::TCP_TimeOut] = std::to_string(kTimeoutMs);
    if (!write_pargen(shell.state.ParGen_File, settings) ||
        !Write_Access_Table(shell.state.ModbusTCPM_SetAccess_File, table))
        qFatal("cannot write the configuration");
}

// The configuration is written in the constructor, before any test calls show(), because the
// dialog reads its files when shown. The helpers find the dialog's children by object name.
struct Fixture : test::DialogFixture<TFSetAccessTCP> {
    explicit Fixture(const AccessTable& table) { write_configuration(shell, table); }
    ProbeRun* run() { return named<ProbeRun>("ProbeRun"); }
    QString summary() { return named<QLabel>("L_TestSummary")->text(); }
    // Clicks Test Requests with `yes` as the answer to the question.
    void test(bool yes) {
        // The answer is queued before the click because the question is asked from inside the
        // click.
        shell.messages.answer({yes});
        test::click(named<StyledButton>("Btn_Test"));
    }
    // Returns true at once when no run is going, otherwise waits up to ms for finished. The spy
    // exists before running() is read, so a run that ends between the two is still caught.
    bool wait_finished(int ms = 10000) {
        QSignalSpy finished(run(), &ProbeRun::finished);
        return !run()->running() || finished.wait(ms);
    }
    RowTableModel* model(AccessList list) { return dialog->grid(list)->grid_model(); }
    // Rows are given 1-based as in the table and turned into 0-based model rows. For example,
    // colour(Read, 1) reads the background of index (0, 3), and tip(Read, 1) reads the tool tip of
    // (0, 0).
    QColor colour(AccessList list, int row) {
        return model(list)->index(row - 1, 3).data(Qt::BackgroundRole).value<QBrush>().color();
    }
    QString tip(AccessList list, int row) {
        return model(list)->index(row - 1, 0).data(Qt::ToolTipRole).toString();
    }
};

// The reference colours come from result_colour itself, so the checks follow its palette rather
// than fixed RGB values.
const QColor kGreen = result_colour(probe::Outcome::Ok);
const QColor kAmber = result_colour(probe::Outcome::Exception);
const QColor kRed = result_colour(probe::Outcome::Refused);
const QColor kGrey = result_colour(probe::Outcome::Invalid);

// Ten reads of a unit the slave never answers: ten time-outs one after the other, unless cancelled.
AccessTable slow_table() {
    // All ten rows name one slave. With kTimeoutMs at 300 the full run lasts about 3 s, which
    // leaves the cancel and close tests time to act while it runs.
    AccessTable t;
    for (int row = 1; row <= 10; ++row)
        put(t, AccessList::Read, row, {kSlave, kPort, "2", "Holding Register", "0", "1"});
    return t;
}

} // namespace

// One slave process serves every test of the class. slave_ holds its process id for
// cleanupTestCase, and dir_ keeps the folder of the slave's write log for as long as the object
// lives.
class TstRequestTest : public QObject {
    Q_OBJECT
    pid_t slave_ = 0;
    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        qx::test::install_look();
        const std::string log = dir_.filePath(QStringLiteral("writes.txt")).toStdString();
        slave_ = probe::test::start_modbus_slave(QX_MODBUS_SLAVE, kSlave, kPort, log);
        // Every test below needs the slave, so the class stops here if it is not listening.
        QVERIFY2(listening(kSlave, kPort), "the pymodbus slave did not start");
    }
    void cleanupTestCase() { probe::test::stop_modbus_slave(slave_); }

    void question_names_the_slaves_and_no_contacts_nobody() {
        // The listener counts the connections it receives, which shows whether No left the slaves
        // alone and Yes reached them.
        Listener slave(true);
        AccessTable t;
        put(t, AccessList::Read, 1, {"127.0.0.23", slave.port(), "1", "Holding Register", "0", "1"});
        put(t, AccessList::Read, 2, {kNobody, kPort, "1", "Holding Register", "0", "1"});
        put(t, AccessList::Write, 1, {"127.0.0.23", slave.port(), "1", "Coil Status", "0", "1"});
        Fixture f(t);
        QVERIFY(f.show());
        // The run is declined; the question must be the only message, with No as its default.
        f.test(false);
        const auto& shown = f.shell.messages.shown();
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].kind, Kind::Question);
        QCOMPARE(shown[0].default_answer, DefaultAnswer::No);
        const QString slaves = QStringLiteral("127.0.0.23:%1\n127.0.0.22:15021").arg(slave.port());
        QVERIFY2(shown[0].text.endsWith(QStringLiteral(":\n") + slaves), qPrintable(shown[0].text));
        QVERIFY(!f.run()->running());
        // Waits one time-out so that any connection started despite the No would be counted before
        // the check for zero.
        QTest::qWait(kTimeoutMs);
        QCOMPARE(slave.connections(), 0);
        QVERIFY(!f.model(AccessList::Read)->marked(0));

        // Yes contacts it; the grid's menu offers the same test.
        f.shell.messages.answer({true});
        // A second question, answered Yes, this time asked from the write grid's context menu.
        QVERIFY(test::trigger_menu_entry(f.d().grid(AccessList::Write), "Act_TestRequests"));
        QCOMPARE(f.shell.messages.shown().size(), std::size_t{2});
        QVERIFY(f.run()->running());
        QVERIFY(!test::trigger_menu_entry(f.d().grid(AccessList::Read), "Act_TestRequests")); // one at a time
        QVERIFY(f.wait_finished());
        QVERIFY(slave.connections() > 0);
    }

    // Thirteen distinct slaves on ports 1001 to 1013. The question lists ten and counts the rest:
    // 13 − 10 = 3.
    void long_slave_lists_are_cut_with_a_count() {
        AccessTable t;
        for (int row = 1; row <= 13; ++row)
            put(t, AccessList::Read, row, {"127.0.0.23", 1000 + row, "1", "Holding Register", "0", "1"});
        Fixture f(t);
        QVERIFY(f.show());
        f.test(false);
        // value(0) gives an empty string if nothing was shown, so a missing question fails the
        // size check instead of reading out of range.
        const QStringList lines = f.shell.messages.texts().value(0).split(QLatin1Char('\n'));
        // One line of question text, ten slave lines and one count line.
        QCOMPARE(lines.size(), 1 + 10 + 1);
        QCOMPARE(lines[1], QStringLiteral("127.0.0.23:1001"));
        QCOMPARE(lines[10], QStringLiteral("127.0.0.23:1010"));
        QCOMPARE(lines[11], QStringLiteral("Further slaves: 3"));
    }

    void each_row_is_marked_with_its_result_and_the_summary_counts_them() {
        AccessTable t;
        put(t, AccessList::Read, 1, {kSlave, kPort, "1", "Holding Register", "0", "8"});
        // Address 14 with four points asks for objects 14 to 17, past the slave's objects 0..15,
        // so the slave answers with exception 2.
        put(t, AccessList::Read, 2, {kSlave, kPort, "1", "Holding Register", "14", "4"}); // past the data
        put(t, AccessList::Read, 3, {kNobody, kPort, "1", "Holding Register", "0", "1"});
        // Not an IPv4 address: the row is marked grey as not tried, without a connection.
        put(t, AccessList::Read, 4, {"nowhere", kPort, "1", "Holding Register", "0", "1"});
        // Five coils from address 0; the expected tool tip lists their values as "1 0 0 1 0".
        put(t, AccessList::Write, 1, {kSlave, kPort, "1", "Coil Status", "0", "5"});
        Fixture f(t);
        QVERIFY(f.show());
        // An edit not saved is tested as it stands: four registers instead of eight.
        test::type_into_cell(f.d().grid(AccessList::Read), 1, access_column(AccessList::Read, F::NPoint),
                             QStringLiteral("4"));
        f.test(true);
        // While the run goes, the Test button is disabled and the progress bar is shown; both are
        // reversed once it finishes.
        QVERIFY(f.run()->running());
        QVERIFY(!f.named<StyledButton>("Btn_Test")->isEnabled());
        QVERIFY(f.named<QProgressBar>("PB_Test")->isVisible());
        QVERIFY(f.wait_finished());
        QVERIFY(f.named<StyledButton>("Btn_Test")->isEnabled());
        QVERIFY(!f.named<QProgressBar>("PB_Test")->isVisible());

        using R = AccessList;
        const QString round_trip = QStringLiteral("\nRound trip: ");
        QCOMPARE(f.colour(R::Read, 1), kGreen);
        // The tool tip puts the values, then the round trip time on a second line. Only four
        // values appear because the typed NPoint of 4 is tested, not the file's 8.
        QVERIFY2(f.tip(R::Read, 1).startsWith(QStringLiteral("Values: 1000 1001 1002 1003") + round_trip),
                 qPrintable(f.tip(R::Read, 1)));
        QVERIFY(f.tip(R::Read, 1).endsWith(QStringLiteral(" ms")));
        QCOMPARE(f.colour(R::Read, 2), kAmber);
        QVERIFY(
            f.tip(R::Read, 2).startsWith(QStringLiteral("Exception 2: illegal data address") + round_trip));
        QCOMPARE(f.colour(R::Read, 3), kRed);
        QCOMPARE(f.tip(R::Read, 3), QStringLiteral("Refused: 127.0.0.22:15021"));
        QCOMPARE(f.colour(R::Read, 4), kGrey);
        QCOMPARE(f.tip(R::Read, 4),
                 QStringLiteral("Not tried: IP_Address \"nowhere\" is not an IPv4 address"));
        QCOMPARE(f.colour(R::Write, 1), kGreen);
        QVERIFY(f.tip(R::Write, 1).startsWith(QStringLiteral("Values: 1 0 0 1 0") + round_trip));
        // Rows after the list's end were not tested.
        QVERIFY(!f.model(R::Read)->marked(4));
        // Five requests in both lists, two answered (read row 1 and write row 1); each of the
        // other three is counted under its outcome.
        QCOMPARE(f.summary(),
                 QStringLiteral("2 of 5 requests answered; 1 illegal data address, 1 refused, 1 not tried"));
        test::save_screenshot_if_asked(f.dialog.get(), QStringLiteral("request_test"));

        // An edited row loses its mark, the others keep theirs.
        test::type_into_cell(f.d().grid(R::Read), 2, access_column(R::Read, F::Address), QStringLiteral("0"));
        QVERIFY(!f.model(R::Read)->marked(1));
        QCOMPARE(f.tip(R::Read, 2), QString());
        QVERIFY(f.model(R::Read)->marked(0));
        // Inserting a row moves the rows below: their marks go too.
        f.d().grid(R::Read)->insert_row(3);
        QVERIFY(f.model(R::Read)->marked(0));
        QVERIFY(!f.model(R::Read)->marked(2));
        QVERIFY(!f.model(R::Read)->marked(3));
        // A new test starts without the old marks.
        f.test(true);
        // Marks are cleared as soon as the new run starts, so they are checked before it finishes.
        QVERIFY(!f.model(R::Read)->marked(0));
        QVERIFY(!f.model(R::Write)->marked(0));
        QVERIFY(f.wait_finished());
        QCOMPARE(f.colour(R::Read, 2), kGreen); // the edited row, now in the data
    }

    void the_summary_tells_of_rows_after_the_end_of_a_list() {
        struct Case {
            std::vector<std::pair<AccessList, int>> after_end; // rows given an address; row 2 stays empty
            QString note;
        };
        // The note is singular for one row and plural for three. It counts rows after the end of
        // both lists together.
        const Case cases[] = {
            {{{AccessList::Read, 3}},
             ". 1 row after the end of a list holds data; it is not part of the configuration and was not "
             "tested."},
            {{{AccessList::Read, 3}, {AccessList::Read, 4}, {AccessList::Write, 3}},
             ". 3 rows after the end of a list hold data; they are not part of the configuration and were "
             "not tested."},
        };
        for (const Case& c : cases) {
            AccessTable t;
            put(t, AccessList::Read, 1, {kSlave, kPort, "1", "Holding Register", "0", "1"});
            put(t, AccessList::Write, 1, {kSlave, kPort, "1", "Coil Status", "0", "1"});
            Fixture f(t);
            QVERIFY(f.show());
            // A file holds no rows after a list's end: they come from the grid.
            for (const auto& [list, row] : c.after_end)
                test::type_into_cell(f.d().grid(list), row, access_column(list, F::IP_Address),
                                     QString::fromLatin1(kSlave));
            f.test(true);
            QVERIFY(f.wait_finished());
            // Two of two: the rows after the end are left out of both counts.
            QCOMPARE(f.summary(), QStringLiteral("2 of 2 requests answered") + c.note);
            QVERIFY(!f.model(AccessList::Read)->marked(2)); // not tested
        }
    }

    void a_change_of_the_rows_takes_the_summary_away() {
        using R = AccessList;
        struct Case {
            const char* name;
            std::function<void(Fixture&)> change;
            int marked_left; // rows of the read list (from 1) still marked after the change
        };
        const auto read_grid = [](Fixture& f) { return f.d().grid(R::Read); };
        // Every change touches the read list after a run that marked both rows. marked_left counts
        // the leading rows still marked: deleting row 1 moves row 2 up, so neither is marked,
        // while each other change leaves row 1 marked.
        const Case cases[] = {
            {"edit",
             [&](Fixture& f) {
                 test::type_into_cell(read_grid(f), 2, access_column(R::Read, F::Address),
                                      QStringLiteral("2"));
             },
             1},
            {"paste",
             [&](Fixture& f) {
                 // A paste into row 2's Mnemonic; it leaves the request's address and type alone
                 // yet still counts as a change.
                 read_grid(f)->select_cell(2, access_column(R::Read, F::Mnemonic));
                 read_grid(f)->paste_text(QStringLiteral("valve"));
             },
             1},
            {"insert", [&](Fixture& f) { read_grid(f)->insert_row(2); }, 1},
            {"delete", [&](Fixture& f) { read_grid(f)->delete_row(1); }, 0},
            {"undo", [&](Fixture& f) { read_grid(f)->undo_stack()->undo(); }, 1},
        };
        for (const Case& c : cases) {
            AccessTable t;
            put(t, R::Read, 1, {kSlave, kPort, "1", "Holding Register", "0", "1"});
            put(t, R::Read, 2, {kSlave, kPort, "1", "Holding Register", "1", "1"});
            // Each case has its own fixture, so every change starts from a finished run with both
            // rows marked.
            Fixture f(t);
            QVERIFY(f.show());
            // An edit before the test, for the undo after it.
            test::type_into_cell(f.d().grid(R::Read), 2, access_column(R::Read, F::Mnemonic),
                                 QStringLiteral("pump"));
            f.test(true);
            QVERIFY(f.wait_finished());
            QCOMPARE(f.summary(), QStringLiteral("2 of 2 requests answered"));
            c.change(f);
            // Any change clears the summary and hides the status line.
            QVERIFY2(f.summary().isEmpty(), c.name);
            QVERIFY2(!f.named<TestStatusLine>("TestStatusLine")->isVisible(), c.name);
            for (int row = 1; row <= 2; ++row)
                QVERIFY2(f.model(R::Read)->marked(row - 1) == (row <= c.marked_left), c.name);
        }
        // A new test shows its summary again.
        AccessTable t;
        put(t, R::Read, 1, {kSlave, kPort, "1", "Holding Register", "0", "1"});
        Fixture f(t);
        QVERIFY(f.show());
        f.test(true);
        QVERIFY(f.wait_finished());
        // A change of NPoint after the run clears the summary; the second run shows it, and the
        // status line, again.
        test::type_into_cell(f.d().grid(R::Read), 1, access_column(R::Read, F::NPoint), QStringLiteral("2"));
        QCOMPARE(f.summary(), QString());
        f.test(true);
        QVERIFY(f.wait_finished());
        QCOMPARE(f.summary(), QStringLiteral("1 of 1 requests answered"));
        QVERIFY(f.named<TestStatusLine>("TestStatusLine")->isVisible());
    }

    // connection_line builds the text for one result. The port comes from q (502 here), round
    // trips print with one decimal, and failures and exceptions give their text with the round
    // trip on a second line.
    void a_connection_line_says_why_a_connection_failed() {
        const StringTable strings;
        probe::ProbeRequest q;
        q.address = kNobody;
        q.port = 502;
        using O = probe::Outcome;
        struct Case {
            probe::ProbeResult result;
            QString line;
        };
        const Case cases[] = {
            {{O::Ok, 0, {}, 3, {}}, "accepts connections on port 502 (3.0 ms)"},
            {{O::Refused, 0, {}, 1, {}}, "connection refused on port 502"},
            {{O::Timeout, 0, {}, 300, {}}, "no answer on port 502 within 300 ms"},
            {{O::Unreachable, 0, {}, 1, "No route to host"}, "no route to port 502 (No route to host)"},
            {{O::Failed, 0, {}, 2, "Connection reset by peer"},
             "Failed: Connection reset by peer\nRound trip: 2.0 ms"},
            {{O::Exception, 11, {}, 2, {}},
             "Exception 11: gateway target device failed to respond\nRound trip: 2.0 ms"},
        };
        for (const Case& c : cases)
            QCOMPARE(connection_line(strings, q, c.result, kTimeoutMs), c.line);
    }

    // Marks at model level. start_marks opens a run, and a row edited after it refuses the mark
    // meant for it, so a run's result never lands on a row changed while it ran.
    void a_row_edited_while_its_request_runs_takes_no_mark() {
        RowTableModel model;
        RowTable rows(3, 2);
        model.set_table(&rows);
        model.start_marks();
        // Row 1 is edited after start_marks, so its mark below is refused while row 0 takes its
        // own.
        model.setData(model.index(1, 0), QStringLiteral("x"));
        model.set_row_mark(0, Qt::green, QStringLiteral("a"));
        model.set_row_mark(1, Qt::green, QStringLiteral("b"));
        QVERIFY(model.marked(0));
        QVERIFY(!model.marked(1));
        // A marked row's tool tip is returned for column 1 as well as column 0.
        QCOMPARE(model.index(0, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("a"));
        // A new start_marks clears the old marks and lets the edited row be marked again.
        model.start_marks();
        QVERIFY(!model.marked(0));
        model.set_row_mark(1, Qt::green, QStringLiteral("b"));
        QVERIFY(model.marked(1));
    }

    void cancel_stops_within_about_one_time_out_and_the_window_stays_usable() {
        Fixture f(slow_table());
        QVERIFY(f.show());
        f.test(true);
        // One and a half time-outs: the first request has timed out and the second is waiting when
        // Cancel is clicked.
        QTest::qWait(kTimeoutMs + kTimeoutMs / 2);
        QVERIFY(f.run()->running());
        test::save_screenshot_if_asked(f.dialog.get(), QStringLiteral("request_test_running"));
        const Clock::time_point cancelled = Clock::now();
        test::click(f.named<StyledButton>("Btn_TestCancel"));
        QVERIFY(f.wait_finished(5000));
        // Cancel must end the run within one time-out plus 400 ms, 700 ms in all.
        QVERIFY(Clock::now() - cancelled < std::chrono::milliseconds(kTimeoutMs + 400));
        // Row 1 finished before the cancel and keeps its mark.
        QCOMPARE(f.colour(AccessList::Read, 1), kRed);
        QVERIFY(!f.model(AccessList::Read)->marked(9)); // cancelled: no mark
        QVERIFY2(f.summary().startsWith(QStringLiteral("0 of 10 requests answered; ")),
                 qPrintable(f.summary()));
        QVERIFY(f.summary().contains(QStringLiteral(" cancelled")));
        QVERIFY(f.d().isVisible());
        QVERIFY(f.named<StyledButton>("Btn_Test")->isEnabled());
        // After the cancel the window still takes edits, and they reach the dialog's table.
        test::type_into_cell(f.d().grid(AccessList::Read), 1, access_column(AccessList::Read, F::NPoint),
                             QStringLiteral("2"));
        QCOMPARE(std::string(f.d().table()->read.cell(1, access_column(AccessList::Read, F::NPoint))), "2");
    }

    void closing_or_destroying_the_window_while_a_test_runs_stops_it() {
        {
            Fixture f(slow_table());
            QVERIFY(f.show());
            f.test(true);
            QVERIFY(f.run()->running());
            const Clock::time_point start = Clock::now();
            test::click(f.named<StyledButton>("Btn_Cancel")); // no changes: closes at once
            QVERIFY(!f.d().isVisible());
            // Closing ends the run at once rather than leaving it to go on in the background.
            QVERIFY(!f.run()->running());
            QVERIFY(Clock::now() - start < std::chrono::milliseconds(kTimeoutMs + 400));
            QTest::qWait(50); // nothing of the stopped run arrives later
            QVERIFY(!f.model(AccessList::Read)->marked(9));
        }
        {
            Fixture f(slow_table());
            QVERIFY(f.show());
            f.test(true);
            QTest::qWait(20);
            const Clock::time_point start = Clock::now();
            // Destroying the dialog while its run goes must also return within 700 ms.
            f.dialog.reset();
            QVERIFY(Clock::now() - start < std::chrono::milliseconds(kTimeoutMs + 400));
            QTest::qWait(kTimeoutMs); // events posted before the end find nothing to touch
        }
    }

    void diagnosis_test_marks_who_accepts_connections() {
        Listener polled(true);
        AccessTable t;
        // The access table polls 127.0.0.23 on the listener's port; 127.0.0.22 it does not poll.
        put(t, AccessList::Read, 1, {"127.0.0.23", polled.port(), "1", "Holding Register", "0", "1"});
        test::DialogFixture<TFDiagnosisModbusTCPMaster> f;
        write_configuration(f.shell, t);
        auto list = std::make_unique<DiagnosisList>();
        list->rows.set_cell(1, kDiagnosisIPColumn, "127.0.0.023");
        // Not polled by the access table; the expected tool tip shows it tested on port 502.
        list->rows.set_cell(2, kDiagnosisIPColumn, kNobody);
        list->rows.set_cell(3, kDiagnosisIPColumn, "not an address");
        QVERIFY(Write_Diagnosis_List(f.shell.state.Diagnosis_File, *list));
        QVERIFY(f.show());
        test::click(f.named<StyledButton>("Btn_Test"));
        auto* run = f.named<ProbeRun>("ProbeRun");
        QSignalSpy finished(run, &ProbeRun::finished);
        // The spy is made before the check, so a run that ends in between is still seen.
        QVERIFY(!run->running() || finished.wait(5000));
        QCOMPARE(polled.connections(), 1);
        RowTableModel* m = f.named<GridView>("ACG")->grid_model();
        const auto colour = [&](int row) {
            return m->index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        };
        const QString accepted = m->index(0, 1).data(Qt::ToolTipRole).toString();
        QVERIFY2(accepted.startsWith(QStringLiteral("accepts connections on port %1 (").arg(polled.port())),
                 qPrintable(accepted));
        QVERIFY(accepted.endsWith(QStringLiteral(" ms)")));
        QCOMPARE(colour(0), kGreen);
        QCOMPARE(m->index(1, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("connection refused on port 502"));
        QCOMPARE(colour(1), kRed);
        QCOMPARE(colour(2), kGrey);
        QCOMPARE(m->index(2, 0).data(Qt::ToolTipRole).toString(),
                 QStringLiteral("Not tried: IP_Address \"not an address\" is not an IPv4 address"));
        QCOMPARE(f.named<QLabel>("L_TestSummary")->text(),
                 QStringLiteral("1 of 3 connections accepted; 1 refused, 1 not tried"));
        // This dialog asks nothing before its test.
        QVERIFY(f.shell.messages.shown().empty());
        test::save_screenshot_if_asked(f.dialog.get(), QStringLiteral("diagnosis_test"));

        // A change of the entries after the test takes its summary away: an edit, then (after another
        // test) an import.
        auto* grid = f.named<GridView>("ACG");
        // Editing entry 2 clears the summary and that entry's mark; entry 1 keeps its mark.
        test::type_into_cell(grid, 2, kDiagnosisIPColumn, QStringLiteral("127.0.0.24"));
        QCOMPARE(f.named<QLabel>("L_TestSummary")->text(), QString());
        QVERIFY(m->marked(0));
        QVERIFY(!m->marked(1));
        test::click(f.named<StyledButton>("Btn_Test"));
        QVERIFY(!run->running() || finished.wait(5000));
        QVERIFY(!f.named<QLabel>("L_TestSummary")->text().isEmpty());
        // The scripted chooser replaces the file dialog, so the import reads chooser.file without
        // asking.
        test::ScriptedFiles chooser;
        grid->findChild<GridCsv*>(QStringLiteral("grid_csv"))->set_file_chooser(&chooser);
        f.shell.folder.write("entries.csv", "IP_Address,Mnemonic\r\n127.0.0.023,pump\r\n");
        chooser.file = path_qs(f.shell.folder.path() / "entries.csv");
        QVERIFY(test::trigger_menu_entry(grid, "import_csv"));
        // The import shows only its confirmation naming the file, and it takes the summary away
        // again.
        QCOMPARE(f.shell.messages.texts(), QStringList{"Import CSV: " + chooser.file});
        QCOMPARE(f.named<QLabel>("L_TestSummary")->text(), QString());
    }
};

QTEST_MAIN(TstRequestTest)
#include "tst_request_test.moc"
