// The Live View against Modbus TCP slaves on loopback (Debian's pymodbus, modbus_slave.py: unit 1 on
// 127.0.0.40:15040 and 127.0.0.41:15040 with objects 0..15; nothing listens on 127.0.0.42; a silent
// slave of the test's own on 127.0.0.43 takes connections and never answers): values in the table
// and the byte map, a slave that is down, Pause, Record, closing, the trend's picks, and the buttons
// of Set Access and the main window that open it.
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>

#include "core/image/converter_model.h"
#include "core/settings/par_gen.h"
#include "core/strings/slots.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"
#include "gui/live/ULiveView.h"
#include "gui/live/live_byte_map.h"
#include "gui/live/live_table_model.h"
#include "gui/live/trend_view.h"
#include "gui/shell/UVururivadueFirmWare.h"
#include "gui/tables/USetAccessTCP.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/request_test.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"
#include "probe/monitor_image.h"
#include "probe/monitor_log.h"
#include "testkit/probe_test_support.h"

using namespace qx;
using namespace qx::gui;
using Kind = qx::test::ScriptedMessages::Kind;
using Column = LiveTableModel::Column;
using F = AccessField;

namespace {

constexpr const char* kSlaveA = "127.0.0.40";
constexpr const char* kSlaveB = "127.0.0.41";
constexpr const char* kNobody = "127.0.0.42";
constexpr const char* kSilent = "127.0.0.43";
constexpr int kPort = 15040;
constexpr int kSilentPort = 15043;
constexpr int kTimeoutMs = 300;

struct Request {
    std::string ip;
    int port;
    std::string type, address, npoint, position;
    std::string mnemonic = {};
    std::string bit = "0";
};

void put(AccessTable& t, AccessList list, int row, const Request& r) {
    const std::pair<F, std::string> values[] = {
        {F::IP_Address, r.ip},   {F::Port, std::to_string(r.port)},
        {F::Slave_ID, "1"},      {F::Type, r.type},
        {F::Address, r.address}, {F::NPoint, r.npoint},
        {F::PollTime, "50"},     {F::OnChange, "N"},
        {F::MaxError, "1"},      {F::Position, r.position},
        {F::Bit, r.bit},         {F::Float_Conv, "N"},
        {F::Endian, "Little"},   {F::Operation, "None"},
        {F::Signed, "N"},        {F::Swap_W, "N"},
        {F::Swap, "N"},          {F::Mnemonic, r.mnemonic},
    };
    for (const auto& [field, value] : values)
        if (const int c = access_column(list, field))
            t.list(list).set_cell(row, c, value);
}

// The settings: a short input area, the error report on, the time-out short.
ParGenRecord settings() {
    ParGenRecord s;
    s[ParGenField::TCP_TimeOut] = std::to_string(kTimeoutMs);
    s[ParGenField::DNet_NB_IN] = "24";
    s[ParGenField::DNet_En_Mod_Error] = "1";
    s[ParGenField::DNet_Start_Add] = "16";
    return s;
}

// Read 1 and 2 and write 1 on slave A, read 3 on slave B; the diagnosis list names both slaves.
AccessTable two_slaves() {
    AccessTable t;
    put(t, AccessList::Read, 1, {kSlaveA, kPort, "Holding Register", "0", "2", "0", "Tank level"});
    put(t, AccessList::Read, 2, {kSlaveA, kPort, "Coil Status", "0", "4", "4", "Valves"});
    put(t, AccessList::Read, 3, {kSlaveB, kPort, "Input Register", "3", "1", "6", "Flow"});
    put(t, AccessList::Write, 1, {kSlaveA, kPort, "Holding Register", "5", "1", "0", "Set point"});
    return t;
}

DiagnosisList entries(std::initializer_list<const char*> addresses) {
    DiagnosisList d;
    int row = 1;
    for (const char* a : addresses)
        d.rows.set_cell(row++, kDiagnosisIPColumn, a);
    return d;
}

struct Fixture : test::DialogFixture<TFLiveView> {
    explicit Fixture(const AccessTable& table, const DiagnosisList& diagnosis = {}) {
        if (!write_pargen(shell.state.ParGen_File, settings()) ||
            !Write_Access_Table(shell.state.ModbusTCPM_SetAccess_File, table) ||
            !Write_Diagnosis_List(shell.state.Diagnosis_File, diagnosis))
            qFatal("cannot write the configuration");
        dialog->watch(table, settings(), diagnosis);
    }
    // Shows the window, answering Yes to the question before any slave is contacted.
    bool start() {
        shell.messages.answer({true});
        return show();
    }
    LiveTableModel* model() { return named<LiveTableModel>("Model_Live"); }
    LiveByteMap* map() { return named<LiveByteMap>("Map_Live"); }
    TrendView* trend() { return named<TrendView>("Trend_Live"); }
    QString cell(int row, int column) { return model()->index(row, column).data().toString(); }
    QString tip(int row, int column) { return model()->index(row, column).data(Qt::ToolTipRole).toString(); }
    // The row's mark; invalid for none.
    QColor colour(int row) {
        const QVariant v = model()->index(row, Column::Result).data(Qt::BackgroundRole);
        return v.isValid() ? v.value<QBrush>().color() : QColor();
    }
    QString status() { return named<QLabel>("L_Status")->text(); }
    // The input area the monitor's state predicts now.
    std::vector<std::uint8_t> predicted() {
        const probe::Monitor* m = dialog->monitor();
        return model::predicted_input_area(
            *dialog->image(),
            probe::live_state(*dialog->image(), m->requests(), m->snapshot(), entries({kSlaveA, kNobody})));
    }
};

// Writes one holding register of a pymodbus slave, as another master on the plant would.
bool write_register(const char* address, int port, int reg, int value) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address, &a.sin_addr);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    const unsigned char frame[] = {0,
                                   1,
                                   0,
                                   0,
                                   0,
                                   6,
                                   1,
                                   6,
                                   static_cast<unsigned char>(reg >> 8),
                                   static_cast<unsigned char>(reg),
                                   static_cast<unsigned char>(value >> 8),
                                   static_cast<unsigned char>(value)};
    ok = ok && ::send(fd, frame, sizeof frame, 0) == static_cast<ssize_t>(sizeof frame);
    unsigned char answer[12];
    pollfd p{fd, POLLIN, 0};
    ok = ok && poll(&p, 1, 2000) > 0 && ::recv(fd, answer, sizeof answer, 0) == 12 && answer[7] == 6;
    ::close(fd);
    return ok;
}

// A slave that takes connections and never answers; it keeps them, to tell when each one ends.
class SilentSlave {
public:
    SilentSlave() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(kSilentPort);
        inet_pton(AF_INET, kSilent, &a.sin_addr);
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(fd_, 8) == 0;
    }
    ~SilentSlave() {
        for (const int c : clients_)
            ::close(c);
        ::close(fd_);
    }
    bool bound() const { return bound_; }
    // Connections taken so far.
    int take() {
        for (pollfd p{fd_, POLLIN, 0}; poll(&p, 1, 0) > 0;)
            clients_.push_back(accept(fd_, nullptr, nullptr));
        return static_cast<int>(clients_.size());
    }
    // Connections the master has closed: what it sent (the requests never answered) read away, the
    // end of the stream follows.
    int closed() {
        int n = 0;
        for (const int c : clients_) {
            char buffer[256];
            ssize_t got = 0;
            while ((got = ::recv(c, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
            }
            n += got == 0;
        }
        return n;
    }

private:
    int fd_;
    bool bound_ = false;
    std::vector<int> clients_;
};

// Clicks `button`, which opens the Live View (Yes to its question), and gives the value of the
// table's first row once it came; the window is closed then. Empty when no Live View opened.
QString first_value_through(test::TestShell& shell, QWidget* button) {
    shell.messages.answer({true});
    QString value;
    test::on_next_modal([&](QWidget* w) {
        auto* view = qobject_cast<TFLiveView*>(w);
        if (!view) {
            w->close();
            return;
        }
        auto* m = test::named<LiveTableModel>(*view, "Model_Live");
        (void)QTest::qWaitFor([m] { return !m->index(0, Column::Value).data().toString().isEmpty(); }, 5000);
        value = m->index(0, Column::Value).data().toString();
        view->reject();
    });
    test::click(button);
    return value;
}

std::string read_text(const QString& file) {
    std::ifstream in(to_path(file), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

class TstLiveView : public QObject {
    Q_OBJECT
    pid_t slave_a_ = 0;
    pid_t slave_b_ = 0;
    QTemporaryDir dir_;

    std::string log(const char* address) const {
        return dir_.filePath(QString::fromLatin1(address) + QStringLiteral(".log")).toStdString();
    }

private slots:
    void initTestCase() {
        qx::test::install_look();
        slave_a_ = probe::test::start_modbus_slave(QX_MODBUS_SLAVE, kSlaveA, kPort, log(kSlaveA));
        slave_b_ = probe::test::start_modbus_slave(QX_MODBUS_SLAVE, kSlaveB, kPort, log(kSlaveB));
        QVERIFY2(probe::test::listening(kSlaveA, kPort) && probe::test::listening(kSlaveB, kPort),
                 "the pymodbus slaves did not start");
    }
    void cleanupTestCase() {
        probe::test::stop_modbus_slave(slave_a_);
        probe::test::stop_modbus_slave(slave_b_);
    }

    // The question names the slaves and offers No first; No contacts nobody and the window stays
    // closed.
    void no_to_the_question_contacts_nobody() {
        SilentSlave silent;
        QVERIFY(silent.bound());
        AccessTable t;
        put(t, AccessList::Read, 1, {kSilent, kSilentPort, "Holding Register", "0", "1", "0"});
        Fixture f(t);
        f.shell.messages.answer({false});
        QVERIFY(!f.show());
        QVERIFY(!f.d().isVisible());
        const auto& shown = f.shell.messages.shown();
        QCOMPARE(shown.size(), std::size_t{1});
        QCOMPARE(shown[0].kind, Kind::Question);
        QCOMPARE(shown[0].default_answer, DefaultAnswer::No);
        QVERIFY2(shown[0].text.endsWith(QStringLiteral("127.0.0.43:15043")), qPrintable(shown[0].text));
        QVERIFY(f.d().monitor() == nullptr);
        QTest::qWait(200);
        QCOMPARE(silent.take(), 0);
    }

    // The values of every request reach the table, decoded, with their raw values on hover; the
    // map holds the bytes the converter model predicts from them; nothing is written to a slave.
    void live_values_reach_the_table_and_the_map() {
        Fixture f(two_slaves(), entries({kSlaveA, kNobody}));
        QVERIFY(f.start());
        QVERIFY(f.d().image() != nullptr);
        LiveTableModel* m = f.model();
        // The four requests, then the connection check of diagnosis entry 2, which no request reads.
        QCOMPARE(m->rowCount(), 5);
        QSignalSpy resets(m, &QAbstractItemModel::modelReset);
        QSignalSpy changes(m, &QAbstractItemModel::dataChanged);
        QTRY_VERIFY_WITH_TIMEOUT(f.cell(0, Column::Value) == QStringLiteral("1000 1001") &&
                                     f.cell(1, Column::Value) == QStringLiteral("1 0 0 1") &&
                                     f.cell(2, Column::Value) == QStringLiteral("2003") &&
                                     f.cell(3, Column::Value) == QStringLiteral("1005"),
                                 5000);
        struct Fixed {
            int row;
            const char* list;
            const char* mnemonic;
            const char* slave;
            const char* function;
            const char* start;
            const char* count;
        } fixed[] = {
            {0, "Read", "Tank level", "127.0.0.40:15040 / 1", "3", "0", "2"},
            {1, "Read", "Valves", "127.0.0.40:15040 / 1", "1", "0", "4"},
            {2, "Read", "Flow", "127.0.0.41:15040 / 1", "4", "3", "1"},
            {3, "Write", "Set point", "127.0.0.40:15040 / 1", "3", "5", "1"}, // read, never written
        };
        for (const Fixed& x : fixed) {
            QCOMPARE(f.cell(x.row, Column::List), QString::fromLatin1(x.list));
            QCOMPARE(f.cell(x.row, Column::Mnemonic), QString::fromLatin1(x.mnemonic));
            QCOMPARE(f.cell(x.row, Column::Slave), QString::fromLatin1(x.slave));
            QCOMPARE(f.cell(x.row, Column::Function), QString::fromLatin1(x.function));
            QCOMPARE(f.cell(x.row, Column::Start), QString::fromLatin1(x.start));
            QCOMPARE(f.cell(x.row, Column::Count), QString::fromLatin1(x.count));
            QCOMPARE(f.cell(x.row, Column::Result), QStringLiteral("ok"));
            QVERIFY(f.cell(x.row, Column::Replies).toInt() > 0);
            QCOMPARE(f.cell(x.row, Column::Failures), QStringLiteral("0"));
            QVERIFY(f.cell(x.row, Column::LastMs).toDouble() > 0);
            QVERIFY(!f.colour(x.row).isValid());
        }
        QTRY_COMPARE_WITH_TIMEOUT(f.cell(4, Column::Result), QStringLiteral("refused"), 5000);
        QCOMPARE(f.cell(4, Column::List), QStringLiteral("Diagnosis"));
        QCOMPARE(f.cell(4, Column::Row), QStringLiteral("2"));
        QCOMPARE(f.cell(4, Column::Slave), QStringLiteral("127.0.0.42:502"));
        QCOMPARE(f.cell(4, Column::Value), QString());
        QCOMPARE(f.tip(4, Column::Slave), QStringLiteral("connection refused on port 502"));
        QCOMPARE(f.colour(4), result_colour(probe::Outcome::Refused));
        QVERIFY(!f.model()->traceable(4));
        QCOMPARE(f.tip(0, Column::Value), QStringLiteral("Raw values: 1000 1001"));
        QCOMPARE(f.tip(0, Column::Mnemonic), QString());
        // Only cells change: the model is never reset while it runs.
        QCOMPARE(resets.count(), 0);
        QVERIFY(changes.count() > 0);

        // The map: 1000 and 1001 low byte first, coils 1 0 0 1 at byte 4, 2003 at byte 6; the
        // error report at 16 holds entry 2 (nobody there: it fails its connection checks).
        const std::vector<std::uint8_t> expected = {0xE8, 0x03, 0xE9, 0x03, 0x09, 0, 0xD3, 0x07, 0, 0, 0, 0,
                                                    0,    0,    0,    0,    0x02, 0, 0,    0,    0, 0, 0, 0};
        QTRY_COMPARE_WITH_TIMEOUT(f.map()->bytes(), expected, 5000);
        QCOMPARE(f.map()->bytes(), f.predicted());
        const QString tip = f.map()->tooltip_at(f.map()->byte_rect(0).center());
        QCOMPARE(tip, QStringLiteral("Byte 0 = 0xE8 (232)\nRead 1: Tank level"));
        QCOMPARE(f.map()->tooltip_at(f.map()->byte_rect(16).center()),
                 QStringLiteral("Byte 16 = 0x02 (2)\nModbus error report"));
        QCOMPARE(f.map()->tooltip_at(f.map()->byte_rect(9).center()),
                 QStringLiteral("Byte 9 = 0x00 (0)\nfilled by no request"));
        // Diagnosis entry 2 is no request's: its connection check is a row of its own.
        QTRY_VERIFY_WITH_TIMEOUT(f.status().startsWith(QStringLiteral("Slaves answering: 2 of 3")), 5000);
        QVERIFY(f.status().contains(QStringLiteral("Requests per second: ")));

        // Another master changes a register: the byte lights, the table follows.
        // The first values lit their bytes too; they fade.
        QTRY_VERIFY_WITH_TIMEOUT(!f.map()->lit(0) && !f.map()->lit(2), 3000);
        QVERIFY(write_register(kSlaveA, kPort, 1, 0x1234));
        QTRY_VERIFY_WITH_TIMEOUT(f.cell(0, Column::Value) == QStringLiteral("1000 4660"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(f.map()->bytes()[2] == 0x34, 2000);
        QVERIFY(f.map()->lit(2) && f.map()->lit(3));
        QVERIFY(!f.map()->lit(0));
        QTRY_VERIFY_WITH_TIMEOUT(!f.map()->lit(2), 3000);
        QVERIFY(write_register(kSlaveA, kPort, 1, 1001));
        f.d().reject();
        // The only writes the slaves saw are the test's own.
        QCOMPARE(QString::fromStdString(read_text(QString::fromStdString(log(kSlaveA)))),
                 QStringLiteral("6 1 1\n6 1 1\n"));
        QCOMPARE(QString::fromStdString(read_text(QString::fromStdString(log(kSlaveB)))), QString());
    }

    // A slave that is down marks its rows, and their tool tips say why; a row not tried shows its
    // reason; the others go on.
    void a_slave_that_is_down_marks_its_rows() {
        AccessTable t;
        put(t, AccessList::Read, 1, {kSlaveA, kPort, "Holding Register", "0", "1", "0"});
        put(t, AccessList::Read, 2, {kNobody, kPort, "Holding Register", "0", "1", "2"});
        put(t, AccessList::Read, 3, {kSlaveA, kPort, "Holding Register", "20", "1", "4"}); // past the data
        put(t, AccessList::Read, 4, {"10.0.0.x", kPort, "Holding Register", "0", "1", "6"});
        Fixture f(t);
        QVERIFY(f.start());
        QTRY_VERIFY_WITH_TIMEOUT(f.cell(1, Column::Result) == QStringLiteral("refused") &&
                                     f.cell(2, Column::Result) == QStringLiteral("exception 2"),
                                 5000);
        QVERIFY(!f.colour(0).isValid());
        QCOMPARE(f.colour(1), result_colour(probe::Outcome::Refused));
        QCOMPARE(f.tip(1, Column::Mnemonic), QStringLiteral("Refused: 127.0.0.42:15040"));
        QCOMPARE(f.colour(2), result_colour(probe::Outcome::Exception));
        QVERIFY2(f.tip(2, Column::Row).startsWith(QStringLiteral("Exception 2: illegal data address")),
                 qPrintable(f.tip(2, Column::Row)));
        QVERIFY(f.cell(1, Column::Failures).toInt() > 0);
        QCOMPARE(f.cell(1, Column::Replies), QStringLiteral("0"));
        QCOMPARE(f.cell(1, Column::LastMs), QString());
        // Not tried: grey, the reason in the value column and the tool tip.
        QCOMPARE(f.colour(3), result_colour(probe::Outcome::Invalid));
        QCOMPARE(f.cell(3, Column::Result), QStringLiteral("not tried"));
        QVERIFY(f.cell(3, Column::Value).contains(QStringLiteral("10.0.0.x")));
        QVERIFY(f.tip(3, Column::List).startsWith(QStringLiteral("Not tried: ")));
        QVERIFY(!f.model()->traceable(3));
        QVERIFY(f.cell(0, Column::Replies).toInt() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(f.status().startsWith(QStringLiteral("Slaves answering: 1 of 2")), 5000);
    }

    // Pause holds the view while the monitor goes on reading; Resume shows what came meanwhile.
    void pause_stops_updates() {
        AccessTable t;
        put(t, AccessList::Read, 1, {kSlaveA, kPort, "Holding Register", "0", "1", "0"});
        Fixture f(t);
        QVERIFY(f.start());
        QVERIFY(f.model()->set_traced(0, true));
        QTRY_VERIFY_WITH_TIMEOUT(f.cell(0, Column::Replies).toInt() > 0, 5000);
        test::click(f.named<StyledButton>("Btn_Pause"));
        QVERIFY(f.d().paused());
        QCOMPARE(f.named<StyledButton>("Btn_Pause")->text(), QStringLiteral("Resume"));
        QVERIFY(f.status().endsWith(QStringLiteral("Paused")));
        const QString held = f.cell(0, Column::Replies);
        const std::size_t points = f.trend()->buffer(0)->size();
        const std::uint64_t polled = f.d().monitor()->state(0).counters.replies;
        QTest::qWait(600);
        QCOMPARE(f.cell(0, Column::Replies), held);
        QCOMPARE(f.trend()->buffer(0)->size(), points);
        QVERIFY(f.d().monitor()->running());
        QVERIFY(f.d().monitor()->state(0).counters.replies > polled + 3);
        test::click(f.named<StyledButton>("Btn_Pause"));
        QVERIFY(!f.d().paused());
        QVERIFY(f.cell(0, Column::Replies).toULongLong() > polled + 3);
        QTRY_VERIFY_WITH_TIMEOUT(f.trend()->buffer(0)->size() > points, 2000);
    }

    // Record asks for a file and logs every reply to it; an existing file is kept unless the user
    // agrees to add to it.
    void record_writes_the_csv_lines() {
        AccessTable t;
        put(t, AccessList::Read, 1, {kSlaveA, kPort, "Holding Register", "0", "2", "0", "Tank level"});
        put(t, AccessList::Read, 2, {kNobody, kPort, "Holding Register", "0", "1", "4", "Pump"});
        Fixture f(t);
        test::ScriptedFiles files;
        f.d().set_file_chooser(&files);
        QVERIFY(f.start());
        const QString file = f.shell.folder.qpath() + QStringLiteral("/live.csv");
        files.file = file;
        test::click(f.named<StyledButton>("Btn_Record"));
        QVERIFY(f.d().recording());
        QCOMPARE(files.caption, QStringLiteral("Record Every Reply"));
        QVERIFY2(files.proposed.endsWith(QStringLiteral("/Conf - Live View.csv")),
                 qPrintable(files.proposed));
        QCOMPARE(f.named<StyledButton>("Btn_Record")->text(), QStringLiteral("Stop Recording"));
        QVERIFY(f.status().contains(QStringLiteral("Recording to ") + file));
        QTest::qWait(500);
        test::click(f.named<StyledButton>("Btn_Record"));
        QVERIFY(!f.d().recording());
        const std::string first = read_text(file);
        const QStringList lines =
            QString::fromStdString(first).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(lines.size() > 4);
        QCOMPARE(lines[0], QString::fromLatin1(probe::kMonitorCsvHeader));
        int ok = 0;
        int refused = 0;
        for (const QString& line : lines.mid(1)) {
            ok += line.contains(QStringLiteral(",read,1,Tank level,127.0.0.40,15040,1,3,0,2,ok,")) &&
                  line.endsWith(QStringLiteral(",1000 1001"));
            refused += line.contains(QStringLiteral(",read,2,Pump,127.0.0.42,15040,1,3,0,1,refused,"));
        }
        QVERIFY2(ok + refused == static_cast<int>(lines.size()) - 1,
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY(ok > 0 && refused > 0);
        // Nothing more once stopped.
        QTest::qWait(200);
        QCOMPARE(read_text(file), first);

        // The file exists: No keeps it as it is and records nothing; Yes adds to its end.
        f.shell.messages.answer({false});
        test::click(f.named<StyledButton>("Btn_Record"));
        QVERIFY(!f.d().recording());
        QCOMPARE(f.shell.messages.shown().back().kind, Kind::Question);
        QCOMPARE(f.shell.messages.shown().back().default_answer, DefaultAnswer::No);
        QCOMPARE(f.shell.messages.shown().back().text,
                 QStringLiteral("\"") + file + QStringLiteral("\" exists. Add the new lines to its end?"));
        QTest::qWait(200);
        QCOMPARE(read_text(file), first);
        f.shell.messages.answer({true});
        test::click(f.named<StyledButton>("Btn_Record"));
        QVERIFY(f.d().recording());
        QTest::qWait(300);
        // Closing ends the recording too.
        f.d().reject();
        QVERIFY(!f.d().recording());
        const std::string appended = read_text(file);
        QVERIFY(appended.size() > first.size());
        QCOMPARE(appended.substr(0, first.size()), first);
        QVERIFY(appended.find(probe::kMonitorCsvHeader, first.size()) == std::string::npos);
        QTest::qWait(200);
        QCOMPARE(read_text(file), appended);
    }

    // Every way of closing ends every connection at once, an answer still awaited included.
    void closing_stops_the_monitor_data() {
        QTest::addColumn<int>("way");
        QTest::newRow("Close") << 0;
        QTest::newRow("Escape") << 1;
        QTest::newRow("close box") << 2;
        QTest::newRow("hidden") << 3;
    }
    void closing_stops_the_monitor() {
        QFETCH(int, way);
        SilentSlave silent;
        QVERIFY(silent.bound());
        AccessTable t;
        put(t, AccessList::Read, 1, {kSlaveA, kPort, "Holding Register", "0", "1", "0"});
        put(t, AccessList::Read, 2, {kSilent, kSilentPort, "Holding Register", "0", "1", "2"});
        Fixture f(t);
        ParGenRecord slow = settings();
        slow[ParGenField::TCP_TimeOut] = "20000"; // the silent slave's answer is awaited long
        f.d().watch(t, slow, {});
        QVERIFY(f.start());
        QTRY_VERIFY_WITH_TIMEOUT(silent.take() == 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(f.cell(0, Column::Replies).toInt() > 0, 5000);
        QVERIFY(f.d().monitor()->running());
        QCOMPARE(silent.closed(), 0);
        const auto start = std::chrono::steady_clock::now();
        switch (way) {
        case 0:
            test::click(f.named<StyledButton>("Btn_Close"));
            break;
        case 1:
            QTest::keyClick(f.dialog.get(), Qt::Key_Escape);
            break;
        case 2:
            f.d().close();
            break;
        default:
            f.d().hide();
            break;
        }
        const auto took = std::chrono::steady_clock::now() - start;
        QVERIFY(!f.d().isVisible());
        QVERIFY(!f.d().monitor()->running());
        QVERIFY(took < std::chrono::seconds(2));
        QTRY_COMPARE_WITH_TIMEOUT(silent.closed(), 1, 1000);
        QCOMPARE(silent.take(), 1);
        // Nothing more is read once closed.
        const std::uint64_t tries = f.d().monitor()->state(0).counters.tries;
        QTest::qWait(300);
        QCOMPARE(f.d().monitor()->state(0).counters.tries, tries);
    }

    // The trend draws up to eight requests, picked by their check boxes; a ninth is refused with a
    // note; taking one away frees its place.
    void the_trend_takes_up_to_eight_requests() {
        AccessTable t;
        for (int row = 1; row <= 9; ++row)
            put(t, AccessList::Read, row,
                {row % 3 ? kSlaveA : kSlaveB, kPort, row % 3 ? "Holding Register" : "Input Register",
                 std::to_string(row), "1", std::to_string(2 * row - 2),
                 "Tank " + std::to_string(row) + " level"});
        // Rows that fail, for the picture: nobody there, an address past the slave's data.
        put(t, AccessList::Read, 10, {kNobody, kPort, "Holding Register", "0", "1", "20", "Pump 10"});
        put(t, AccessList::Read, 11, {kSlaveA, kPort, "Holding Register", "30", "1", "22", "Valve 11"});
        put(t, AccessList::Write, 1, {kSlaveA, kPort, "Coil Status", "0", "8", "0", "Outputs"});
        Fixture f(t, entries({kSlaveA, kSlaveB, kNobody}));
        QVERIFY(f.start());
        LiveTableModel* m = f.model();
        for (int row = 0; row < 8; ++row)
            QVERIFY(m->setData(m->index(row, Column::List), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(f.trend()->series_count(), 8);
        QVERIFY(!m->setData(m->index(8, Column::List), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(m->index(8, Column::List).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QVERIFY(f.status().endsWith(QStringLiteral("The trend draws at most 8 requests")));
        QVERIFY(m->setData(m->index(3, Column::List), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(m->setData(m->index(8, Column::List), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(f.trend()->has_series(8) && !f.trend()->has_series(3));
        QVERIFY(!f.status().contains(QStringLiteral("at most")));
        // Each series gets its request's values, one point per reply taken.
        QTRY_VERIFY_WITH_TIMEOUT(f.trend()->buffer(8)->size() >= 3, 5000);
        QCOMPARE(f.trend()->buffer(8)->newest().v, 2009.0);
        QCOMPARE(f.trend()->buffer(0)->newest().v, 1001.0);
        // The span follows the list below the table.
        f.named<QComboBox>("CB_Span")->setCurrentIndex(2);
        QCOMPARE(f.trend()->span(), 3600.0);
        f.named<QComboBox>("CB_Span")->setCurrentIndex(0);
        QTRY_VERIFY_WITH_TIMEOUT(f.trend()->buffer(0)->size() >= 20, 5000);
        qx::test::save_screenshot_if_asked(f.dialog.get(), QStringLiteral("live_view"));
    }

    // Set Access's button watches the rows as the grids show them, unsaved edits included.
    void set_access_opens_it_with_the_rows_not_saved() {
        test::Program p;
        p.shell.folder.make_configuration("Conf");
        p.start();
        p.shell.open_configuration("Conf");
        AccessTable t;
        put(t, AccessList::Read, 1, {kSlaveA, kPort, "Holding Register", "0", "1", "0"});
        QVERIFY(Write_Access_Table(p.shell.state.ModbusTCPM_SetAccess_File, t));
        QVERIFY(write_pargen(p.shell.state.ParGen_File, settings()));
        auto* access = p.window<TFSetAccessTCP>(WindowId::SetAccess);
        QVERIFY(test::show_window(access));
        auto* button = test::named<StyledButton>(*access, "Btn_LiveView");
        QVERIFY(button->isEnabled());
        QCOMPARE(button->text(), QStringLiteral("Live View"));
        QVERIFY(!test::geometry_in_window(button).intersects(
            test::geometry_in_window(test::named<StyledButton>(*access, "Btn_Test"))));
        test::type_into_cell(access->grid(AccessList::Read), 1, access_column(AccessList::Read, F::Address),
                             QStringLiteral("7"));
        QCOMPARE(first_value_through(p.shell, button), QStringLiteral("1007"));
        access->hide();
    }

    // The main window's button watches the open configuration as saved (where it sits and when it
    // is enabled: tst_main_window).
    void main_window_button_watches_the_saved_configuration() {
        test::Program p;
        p.shell.folder.make_configuration("Conf");
        p.start();
        p.shell.open_configuration("Conf");
        p.main->Set_Lang();
        auto* button = test::named<StyledButton>(*p.main, "Btn_LiveView");
        AccessTable t;
        put(t, AccessList::Read, 1, {kSlaveB, kPort, "Input Register", "4", "1", "0"});
        QVERIFY(Write_Access_Table(p.shell.state.ModbusTCPM_SetAccess_File, t));
        QCOMPARE(first_value_through(p.shell, button), QStringLiteral("2004"));
    }
};

QTEST_MAIN(TstLiveView)
#include "tst_live_view.moc"
