// The update step: the main window's compile and hand-over, the Update Device dialog (layout, pre-fill,
// typing, ping, remembered choices), the job file it writes and the updater it runs.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "core/common/addresses.h"
#include "core/common/file_io.h"
#include "gui_test_support.h"
#include "testkit/expected_job.h"
#ifndef _WIN32
#include "platform/ping_linux.h"
#endif
#include "app/startup.h"
#include "core/settings/par_gen.h"
#include "core/update/job_file.h"
#include "gui/shell/UVururivadueFirmWare.h"
#include "gui/tables/review_question.h"
#include "gui/update/UBoot.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"

using qx::test::named;
using namespace qx::gui;
using qx::platform::PingOutcome;
using qx::test::ScriptedMessages;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The whole program in a temporary executable folder, with the Update Device dialog at hand.
struct Program : qx::test::Program {
    // The dialog under test, looked up once in the constructor after the whole program has been
    // created; every helper below goes through it.
    TFBoot* boot = nullptr;

    // Hands the optional runner and pinger to the base Program. Tests that need a real process or
    // real ICMP echo pass the system ones. The rest pass nothing and then script and inspect
    // shell.platform.process and shell.platform.pinger.
    explicit Program(qx::platform::ProcessRunner* process = nullptr, qx::platform::Pinger* pinger = nullptr)
        : qx::test::Program(process, pinger) {
        // The windows must exist before the Update Device dialog can be looked up by its WindowId
        // on the next line.
        create();
        boot = window<TFBoot>(WindowId::UpdateDevice);
    }
    // A control of the dialog by its object name.
    template <class T> T* control(const char* name) const { return named<T>(*boot, name); }
    // A click on Execute.
    void execute() const { qx::test::click(control<StyledButton>("Btn_Update")); }
    // The dialog as the update step shows it, without the modal loop.
    void show_dialog() {
        // Form type 1 is the value the main window's update step sets before showing the dialog,
        // as update_step_compiles_then_shows_the_dialog checks, so the dialog behaves as in that
        // step.
        boot->set_Form_Type(1);
        boot->show(); // runs FormShow first
    }
    // Sets the four address fields directly, with no key events. This bypasses the dot handling
    // and focus moves that typing triggers, which typing_dots_moves_along_the_fields covers on its
    // own.
    void type_address(const QString& a, const QString& b, const QString& c, const QString& d) {
        control<QLineEdit>("E_IP1")->setText(a);
        control<QLineEdit>("E_IP2")->setText(b);
        control<QLineEdit>("E_IP3")->setText(c);
        control<QLineEdit>("E_IP4")->setText(d);
    }
    // The four field texts in field order, so one comparison against a QStringList checks the
    // whole address at once.
    QStringList fields() const {
        return {control<QLineEdit>("E_IP1")->text(), control<QLineEdit>("E_IP2")->text(),
                control<QLineEdit>("E_IP3")->text(), control<QLineEdit>("E_IP4")->text()};
    }
    // The program path that the scripted runner's call must name, and where the tests that use
    // real processes write their script.
    fs::path updater() const { return shell.state.Exe_Folder / qx::kUpdaterProgramName; }
    // Opens the configuration `name`, its communication settings giving the device `address`, with
    // the firmware image in MASTER: ready for every update option.
    void ready(const std::string& name, const std::string& address) {
        // The configuration is opened first so that the address written next goes into that
        // configuration's settings file.
        shell.open_configuration(name);
        set_configuration_address(address);
        // Only the file's presence matters to the update options.
        // a_missing_firmware_is_refused_with_its_name deletes this exact file to get the refusal.
        shell.folder.write("MASTER/QXGW01K.sim", std::string(4096, 'F'));
    }
    // ready() with the device on loopback, and the dialog showing with that address typed in.
    void show_ready_on_loopback() {
        ready("Plant 1", "127.0.0.1");
        show_dialog();
        type_address("127", "0", "0", "1");
    }
    void set_configuration_address(const std::string& address) {
        qx::ParGenRecord settings;
        const auto parts = qx::split_address_for_compile(address);
        settings[qx::ParGenField::TCP_IP_1] = parts[0];
        settings[qx::ParGenField::TCP_IP_2] = parts[1];
        settings[qx::ParGenField::TCP_IP_3] = parts[2];
        settings[qx::ParGenField::TCP_IP_4] = parts[3];
        // QVERIFY returns only from this helper on failure; the failure is still recorded for the
        // running test.
        QVERIFY(qx::write_pargen(shell.state.ParGen_File, settings));
    }
};

// Two read requests on the same bytes of the input area: an error of the review.
const char* const kOverlappingReads =
    "<ModbusTCPM_SetAccess><Modbus_Read>"
    "<row IP_Address=\"127.0.0.20\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"0\" "
    "NPoint=\"4\" PollTime=\"100\" MaxError=\"3\" Position=\"0\" Bit=\"0\" Float_Conv=\"N\" "
    "Endian=\"Little\" "
    "Operation=\"None\" Signed=\"N\" Swap_W=\"N\" Swap=\"N\" Mnemonic=\"A\"/>"
    "<row IP_Address=\"127.0.0.20\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"50\" "
    "NPoint=\"4\" PollTime=\"100\" MaxError=\"3\" Position=\"2\" Bit=\"0\" Float_Conv=\"N\" "
    "Endian=\"Little\" "
    "Operation=\"None\" Signed=\"N\" Swap_W=\"N\" Swap=\"N\" Mnemonic=\"B\"/>"
    "</Modbus_Read><Modbus_Write/></ModbusTCPM_SetAccess>";

#ifndef _WIN32
// Writes a shell script with a shebang and makes it executable with mode 0755. The temporary
// ofstream is closed at the end of its full expression, so the body is on disk before chmod and
// before any run.
void write_script(const fs::path& file, const std::string& body) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "#!/bin/sh\n" << body;
    ::chmod(file.c_str(), 0755);
}
#endif

} // namespace

// Each private slot is one QTest case, run in declaration order. Each slot ending in _data
// supplies the rows for the slot of the same name without that suffix.
class Tst_Update_Device : public QObject {
    Q_OBJECT
private slots:
    // Installs the program's look once, before every case, so that sizes and geometry compare
    // against fixed numbers.
    void initTestCase() { qx::test::install_look(); }

    // Clicking Btn_CreateBin must compile the bank first and only then show the Update Device
    // dialog as a modal with form type 1.
    void update_step_compiles_then_shows_the_dialog() {
        Program p;
        p.main->show();
        p.shell.open_configuration("Plant 1");
        int form_type = 0;
        QWidget* shown = nullptr;
        bool bank_written_before = false;
        // Starting at 0 makes the later check of 1 prove that the update step itself set the form
        // type.
        p.boot->set_Form_Type(0);
        // Runs as soon as the dialog goes modal. It records what was shown, the form type and
        // whether the bank file already exists at that moment. The reject ends the modal loop so
        // the mouse click below returns.
        qx::test::on_next_modal([&](QWidget* modal) {
            shown = modal;
            form_type = p.boot->form_type();
            // Checked inside the modal callback, so a true value proves the compile wrote the bank
            // before the dialog appeared.
            bank_written_before = p.shell.folder.exists("PROJECTS/Plant 1/bin/bank.bin");
            static_cast<QDialog*>(modal)->reject();
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_CreateBin"), Qt::LeftButton);
        QCOMPARE(shown, static_cast<QWidget*>(p.boot));
        QCOMPARE(form_type, 1);
        QVERIFY(bank_written_before);
        // The compiled image has a fixed size for this configuration; the test pins it exactly.
        QCOMPARE(p.shell.folder.read("PROJECTS/Plant 1/bin/bank.bin").size(), std::size_t(35072));
        QVERIFY(p.messages().shown().empty());
    }

    // A failed compile must leave the previous bank untouched and must not open the dialog.
    void update_step_that_cannot_compile_keeps_the_old_image() {
        Program p;
        p.main->show();
        p.shell.open_configuration("Broken");
        p.shell.folder.write("PROJECTS/Broken/bin/bank.bin", "old image");
        // An IP_Address with only three dotted parts makes the compile fail on that field.
        p.shell.folder.write(
            "PROJECTS/Broken/ModbusTCPM_SetAccess.xml",
            "<ModbusTCPM_SetAccess><Modbus_Read><row IP_Address=\"192.168.1\"/></Modbus_Read>"
            "<Modbus_Write/></ModbusTCPM_SetAccess>");
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_CreateBin"), Qt::LeftButton);
        // Neither a visible dialog nor any modal window is allowed after a failed compile.
        QVERIFY(!p.boot->isVisible());
        QVERIFY(!qx::test::modal_open());
        // Exactly one error is shown, and its text names the bad field.
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Error).size(), 1);
        QVERIFY(p.messages().texts().front().contains("IP_Address"));
        // The old image survives byte for byte, proving the compile wrote nothing on failure.
        QCOMPARE(p.shell.folder.read("PROJECTS/Broken/bin/bank.bin"), std::string("old image"));
    }

    // Pins the dialog's fixed geometry, texts, hints, option list and first focus, then checks
    // that a new showing rebuilds the list from the current language and restores the remembered
    // choices.
    void layout_and_texts() {
        Program p;
        // Written now but used only after Select_Language further down. STR1015 shows as the first
        // option and STR1020 as the Execute caption.
        p.shell.folder.write("LANGUAGE/Deutsch.lng", "STR1015 = Alles\r\nSTR1020 = Ausfuehren\r\n");
        p.show_dialog();
        // The four panels stack without gaps: 69 + 49 + 72 + 40 = 230, which is the dialog height.
        QCOMPARE(p.boot->size(), QSize(449, 230));
        QCOMPARE(p.boot->title_panel()->geometry(), QRect(0, 0, 449, 69));
        QCOMPARE(p.control<QWidget>("P_IP_Address")->geometry(), QRect(0, 69, 449, 49));
        QCOMPARE(p.control<QWidget>("P_Options")->geometry(), QRect(0, 118, 449, 72));
        QCOMPARE(p.boot->button_panel()->geometry(), QRect(0, 190, 449, 40));
        QVERIFY(p.control<QWidget>("P_IP_Address")->isVisible() &&
                p.control<QWidget>("P_Options")->isVisible());
        QCOMPARE(p.boot->windowTitle(), QStringLiteral("Update Device by Ethernet (UDP)"));
        QCOMPARE(qx::test::named<QLabel>(*p.boot->title_panel(), "L_SW_Code")->text(),
                 QStringLiteral("QX-CFG1"));
        QCOMPARE(qx::test::named<QLabel>(*p.boot->title_panel(), "L_SW_Desc")->text(),
                 QStringLiteral("Update Device Using the Ethernet Port"));
        QCOMPARE(p.control<QLabel>("L_IP_Address")->text(),
                 QStringLiteral("Insert the IP Address of Device"));
        QCOMPARE(p.control<QLabel>("L_Update_Option")->text(), QStringLiteral("Select Update Options"));
        QCOMPARE(p.control<QCheckBox>("CB_Update_Option_Read_Back")->text(), QStringLiteral("Read Back"));
        QVERIFY(p.control<QCheckBox>("CB_Update_Option_Read_Back")->isChecked());
        QCOMPARE(p.control<StyledButton>("Btn_Cancel")->text(), QStringLiteral("Cancel"));
        QCOMPARE(p.control<StyledButton>("Btn_Update")->text(), QStringLiteral("Execute Update Firmware"));
        QCOMPARE(p.control<QLineEdit>("E_IP3")->toolTip(), QStringLiteral("Insert third byte of IP Address"));
        QCOMPARE(p.control<StyledButton>("Btn_Update")->toolTip(),
                 QStringLiteral("Start the update of Device"));
        QVERIFY(!p.control<QComboBox>("CB_Update_Options")->isEditable());
        QCOMPARE(p.control<QComboBox>("CB_Update_Options")->count(), 3);
        QCOMPARE(p.control<QComboBox>("CB_Update_Options")->itemText(2), QStringLiteral("Configuration"));
        // The first address field has the focus when the dialog shows.
        QCOMPARE(p.boot->focusWidget(), static_cast<QWidget*>(p.control<QLineEdit>("E_IP1")));
        // Every child stays inside its panel, and the panels inside the window.
        for (QWidget* panel : {p.control<QWidget>("P_IP_Address"), p.control<QWidget>("P_Options")})
            for (QWidget* child : panel->findChildren<QWidget*>())
                QVERIFY2(QRect(QPoint(), panel->size()).contains(child->geometry()),
                         qPrintable(child->objectName()));
        // Hidden so that the next show_dialog runs the show path again with the new language and
        // remembered values.
        p.boot->hide();

        // The list is rebuilt from the string table on every show, with the remembered choice selected.
        p.shell.state.Language_Name = "Deutsch";
        // Reloads the string table from the German file written above, so the next showing must
        // take its texts from it.
        qx::Select_Language(p.shell.state.strings, p.shell.state.Language_Folder,
                            p.shell.state.Language_Name);
        // Remembered option 1 and an unchecked Read Back must be applied on show, replacing the
        // defaults seen in the first showing.
        p.shell.state.Update_Option_Index = 1;
        p.shell.state.Update_Read_Back = false;
        p.show_dialog();
        QCOMPARE(p.control<QComboBox>("CB_Update_Options")->itemText(0), QStringLiteral("Alles"));
        QCOMPARE(p.control<QComboBox>("CB_Update_Options")->count(), 3);
        QCOMPARE(p.control<QComboBox>("CB_Update_Options")->currentIndex(), 1);
        QVERIFY(!p.control<QCheckBox>("CB_Update_Option_Read_Back")->isChecked());
        QCOMPARE(p.control<StyledButton>("Btn_Update")->text(), QStringLiteral("Ausfuehren"));
    }

    // Rows for the pre-fill. Only an address with exactly four numeric parts from 0 to 255, blanks
    // allowed around them, replaces the fields. Every other text leaves the fields as they were.
    void prefill_from_the_remembered_address_data() {
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<QStringList>("fields");
        // What the fields already hold before showing, so a refused address shows up as unchanged
        // fields.
        const QStringList kept{"7", "7", "7", "7"};
        QTest::newRow("four parts") << "10.1.2.3" << QStringList{"10", "1", "2", "3"};
        // Blanks around each part are dropped, so "  10 . 1 .2 . 3 " still fills 10, 1, 2 and 3.
        QTest::newRow("blanks around parts") << "  10 . 1 .2 . 3 " << QStringList{"10", "1", "2", "3"};
        QTest::newRow("limits") << "0.0.255.255" << QStringList{"0", "0", "255", "255"};
        // Three parts, a part above 255, letters, five parts, empty and blanks only are all
        // refused and keep the 7s.
        QTest::newRow("three parts") << "10.1.2" << kept;
        QTest::newRow("part above 255") << "10.1.2.300" << kept;
        QTest::newRow("letters") << "10.1.2.x" << kept;
        QTest::newRow("five parts") << "10.1.2.3.4" << kept;
        QTest::newRow("empty") << "" << kept;
        QTest::newRow("blanks only") << "   " << kept;
    }
    void prefill_from_the_remembered_address() {
        QFETCH(QString, remembered);
        QFETCH(QStringList, fields);
        Program p;
        // The fields are filled before the dialog shows, so only the show's pre-fill can change
        // them.
        p.type_address("7", "7", "7", "7");
        // Last_IP_Address is a UTF-8 std::string, so the QString row value is converted.
        p.shell.state.Last_IP_Address = utf8(remembered);
        p.show_dialog();
        QCOMPARE(p.fields(), fields);
    }

    // Typed dots move the focus to the next field. Extra dots in the last field change nothing,
    // and Execute pings exactly the four fields joined with dots.
    void typing_dots_moves_along_the_fields() {
        Program p;
        p.ready("Plant 1", "192.168.1.5");
        p.show_dialog();
        // Key clicks go to the focus widget, so the dialog must be the active window before
        // typing.
        QVERIFY(QTest::qWaitForWindowActive(p.boot));
        // Clears the pre-filled address so that only the typed keys end up in the fields.
        p.type_address("", "", "", "");
        p.control<QLineEdit>("E_IP1")->setFocus();
        for (const QChar c : QStringLiteral("192.168.1.5..")) {
            // The focus widget is read again before each key because every dot can move the focus
            // to another field.
            QWidget* focused = QApplication::focusWidget();
            QVERIFY(focused);
            QTest::keyClick(focused, c.toLatin1());
        }
        // The trailing dots left the fourth field at "5", and the focus stayed on E_IP4 after
        // them.
        QCOMPARE(p.fields(), (QStringList{"192", "168", "1", "5"}));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.control<QLineEdit>("E_IP4")));
        // Execute pings exactly the address typed (a refused address stops it there).
        p.shell.platform.pinger.result = {PingOutcome::BadAddress, {}, {}};
        p.execute();
        QCOMPARE(p.shell.platform.pinger.addresses, std::vector<std::string>{"192.168.1.5"});
    }

    // Pasting a dotted address into the first field spreads its four parts over the four fields
    // and leaves the focus on the last one.
    void a_pasted_address_fills_the_fields() {
        Program p;
        p.show_dialog();
        QVERIFY(QTest::qWaitForWindowActive(p.boot));
        // The clipboard is set before the keys so Ctrl+V pastes this text.
        QGuiApplication::clipboard()->setText(QStringLiteral("10.20.30.40"));
        p.control<QLineEdit>("E_IP1")->setFocus();
        // Ctrl+A selects the field's content first, so the paste replaces it instead of inserting
        // into it.
        QTest::keyClick(p.control<QLineEdit>("E_IP1"), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(p.control<QLineEdit>("E_IP1"), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(p.fields(), (QStringList{"10", "20", "30", "40"}));
        // After the paste, the focus ends on the fourth field.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(p.control<QLineEdit>("E_IP4")));
    }

    // Pings loopback through the system's own pinger, then runs Execute with that pinger and the
    // scripted runner.
    void ping_of_loopback_through_the_system() {
        qx::platform::Pinger& pinger = qx::platform::system_platform().pinger;
        const qx::platform::PingResult probe = pinger.ping("127.0.0.1", 2000ms);
        // A system that allows no ICMP echo at all skips the case instead of failing it, and names
        // the reason.
        if (probe.outcome == PingOutcome::Unavailable)
            QSKIP(("this system allows no ICMP echo: " + probe.status.error).c_str());
#ifdef _WIN32
        qInfo("ICMP echo by %s", probe.method.c_str());
#else
        qInfo("ICMP echo by %s as uid %u", probe.method.c_str(), static_cast<unsigned>(::getuid()));
#endif
        // The real pinger with the scripted runner: a started updater proves the ping counted as a
        // reply.
        Program p(nullptr, &pinger);
        p.show_ready_on_loopback();
        // The device answered when Execute goes on to start the updater (the fake runner's call).
        const auto start = std::chrono::steady_clock::now();
        p.execute();
        QVERIFY(std::chrono::steady_clock::now() - start < 3s);
        // One runner call means Execute passed the ping and went on to start the updater.
        QCOMPARE(p.shell.platform.process.calls.size(), std::size_t(1));
        QVERIFY(p.messages().shown().empty());
    }

    // Checks the Linux pinger's last way, the system ping program: the exact arguments it gets,
    // how exit codes and output map to outcomes, and that text other than a dotted address never
    // reaches it.
    void ping_ways_of_the_linux_layer() {
#ifdef _WIN32
        QSKIP("the Linux ICMP layer; Windows' own is tested by qx_platform_win_tests");
#else
        // The system's ping program is the last way; it only ever gets the checked address, as one
        // argument after "--". A stand-in records its arguments and answers like the real one.
        qx::test::TempExeFolder folder;
        // The script writes its arguments here, one per line, so each call can be compared
        // afterwards.
        const fs::path log = folder.path() / "args";
        const fs::path program = folder.path() / "ping";
        // The expected arguments are -n -q -c 1 -W <seconds> -- <address>, which puts the address
        // eighth, hence "$8". Exit 0 means a reply and exit 1 none. Exit 2 with "Operation not
        // permitted" must read as Unavailable, and any other exit 2 as Failed.
        write_script(program, "printf '%s\\n' \"$@\" > '" + log.string() +
                                  "'\ncase \"$8\" in 127.0.0.1) exit 0;; 127.0.0.2) exit 1;; "
                                  "127.0.0.3) echo 'ping: socket: Operation not permitted'; exit 2;; esac\n"
                                  "echo 'connect: Network is unreachable'; exit 2\n");
        // Both flags are false, and the program list starts with a path that does not exist. The
        // only way that can answer is the script, which is second in the list.
        qx::platform::IcmpMethods only_program{false, false, {folder.path() / "absent", program}};
        const auto pinger = qx::platform::make_linux_pinger(only_program);
        // The 400 ms timeout is passed to the program as "-W 0.400", in seconds with three
        // decimals.
        QCOMPARE(static_cast<int>(pinger->ping("127.0.0.1", 400ms).outcome),
                 static_cast<int>(PingOutcome::Reply));
        QCOMPARE(QString::fromStdString(folder.read("args")),
                 QStringLiteral("-n\n-q\n-c\n1\n-W\n0.400\n--\n127.0.0.1\n"));
        QCOMPARE(static_cast<int>(pinger->ping("127.0.0.2", 1500ms).outcome),
                 static_cast<int>(PingOutcome::NoReply));
        // 1500 ms becomes "1.500", checked in the argument log of the second call.
        QVERIFY(folder.read("args").find("-W\n1.500\n") != std::string::npos);
        // The script's "Operation not permitted" output must come back in the error text.
        const qx::platform::PingResult refused = pinger->ping("127.0.0.3", 400ms);
        QCOMPARE(static_cast<int>(refused.outcome), static_cast<int>(PingOutcome::Unavailable));
        QVERIFY2(refused.status.error.find("Operation not permitted") != std::string::npos,
                 refused.status.error.c_str());
        // Any other failure of the program is Failed, with the program's message kept in the
        // error.
        const qx::platform::PingResult unreachable = pinger->ping("127.0.0.4", 400ms);
        QCOMPARE(static_cast<int>(unreachable.outcome), static_cast<int>(PingOutcome::Failed));
        QVERIFY(unreachable.status.error.find("Network is unreachable") != std::string::npos);
        // Text that is not a dotted address never reaches the program.
        std::filesystem::remove(log);
        // An option smuggled in, a shell command, a host name and a three-part address are all
        // BadAddress. The log was removed just before, so its absence afterwards proves the script
        // never ran.
        for (const char* bad : {"-c 1000 127.0.0.1", "127.0.0.1; reboot", "localhost", "1.2.3"})
            QCOMPARE(static_cast<int>(pinger->ping(bad, 400ms).outcome),
                     static_cast<int>(PingOutcome::BadAddress));
        QVERIFY(!fs::exists(log));

        // No way at all: the reason names every refusal.
        const auto none = qx::platform::make_linux_pinger({false, false, {folder.path() / "absent"}});
        const qx::platform::PingResult r = none->ping("127.0.0.1", 400ms);
        QCOMPARE(static_cast<int>(r.outcome), static_cast<int>(PingOutcome::Unavailable));
        // With no ping program, the reason names exactly that refusal.
        QCOMPARE(r.status.error, std::string("no ping program"));
#endif
    }

    // On NoReply, Execute keeps the dialog served while it waits, disables Execute meanwhile, and
    // then warns "Device Not Found!". It remembers nothing, writes no job and starts no updater.
    void a_device_that_never_answers() {
        Program p;
        p.ready("Plant 1", "127.0.0.9");
        // A different remembered address, so an overwrite by the typed one would show.
        p.shell.state.Last_IP_Address = "10.9.9.9";
        p.show_dialog();
        p.type_address("127", "0", "0", "9");
        // The scripted pinger reports no reply for the typed address.
        p.shell.platform.pinger.result = {PingOutcome::NoReply, {}, {}};
        // Execute is off, and the dialog is served, while the ping runs.
        int served = 0;
        // Starts true and becomes false as soon as any timer tick finds Execute disabled.
        bool execute_enabled = true;
        // The timer only fires if the dialog's event loop runs during the click, so its ticks
        // count how often the dialog was served.
        QTimer probe;
        connect(&probe, &QTimer::timeout, [&] {
            ++served;
            execute_enabled = execute_enabled && p.control<StyledButton>("Btn_Update")->isEnabled();
        });
        // Ticks every 100 ms, about 50 over a 5 s wait; the case asks for at least 20.
        probe.start(100);
        const auto start = std::chrono::steady_clock::now();
        // A real mouse click, so the button's own click path runs while the timer measures.
        QTest::mouseClick(p.control<StyledButton>("Btn_Update"), Qt::LeftButton);
        const auto took = std::chrono::steady_clock::now() - start;
        probe.stop();
        // The click itself must last at least 5 s and less than 7 s.
        QVERIFY(took >= 5s && took < 7s);
        // At least 20 ticks prove the dialog kept handling events through the wait.
        QVERIFY(served >= 20);
        QVERIFY(!execute_enabled);
        // Execute is enabled again once the wait is over.
        QVERIFY(p.control<StyledButton>("Btn_Update")->isEnabled());
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Warning), QStringList{"Device Not Found!"});
        QCOMPARE(p.messages().shown().size(), std::size_t(1));
        QCOMPARE(p.shell.platform.pinger.addresses.front(), std::string("127.0.0.9"));
        // The remembered address stays at its earlier value because the device never answered.
        QCOMPARE(p.shell.state.Last_IP_Address, std::string("10.9.9.9"));
        // No job file and no runner call: nothing after the ping ran.
        QVERIFY(!p.shell.folder.exists("Ethernet_Update.xml"));
        QVERIFY(p.shell.platform.process.calls.empty());
        QVERIFY(p.boot->isVisible());
    }

    // Rows for the ping outcomes other than a reply. BadAddress and Failed show the same address
    // error. Unavailable shows its reason after a fixed lead-in.
    void a_target_that_cannot_be_pinged_data() {
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("message");
        // BadAddress carries no reason, and the message does not need one.
        QTest::newRow("not an address") << int(PingOutcome::BadAddress) << ""
                                        << "Error!!! Check the Ip Address";
        QTest::newRow("send error") << int(PingOutcome::Failed)
                                    << "Cannot send the echo request: Network is unreachable"
                                    << "Error!!! Check the Ip Address";
        // The Unavailable reason is quoted whole after the lead-in, so the user sees every
        // refusal.
        QTest::newRow("no ICMP at all")
            << int(PingOutcome::Unavailable) << "raw ICMP socket: Operation not permitted; no ping program"
            << "No ICMP echo can be sent from this computer: raw ICMP socket: Operation not permitted; no "
               "ping program";
    }
    void a_target_that_cannot_be_pinged() {
        QFETCH(int, outcome);
        QFETCH(QString, reason);
        QFETCH(QString, message);
        Program p;
        p.shell.open_configuration("Plant 1");
        // Option 0 is remembered before the run and option 2 is chosen in the dialog, so the
        // remembered index only changes if a failed ping wrongly saved it.
        p.shell.state.Update_Option_Index = 0;
        p.show_dialog();
        // A letter in the second field is not rejected before the ping; the pinger receives
        // "10.x.2.3" as typed.
        p.type_address("10", "x", "2", "3");
        p.control<QComboBox>("CB_Update_Options")->setCurrentIndex(2);
        // The scripted outcome and reason for this row.
        p.shell.platform.pinger.result = {
            static_cast<PingOutcome>(outcome), qx::Status::failure(utf8(reason)), {}};
        // The configuration's own address differs from the typed one, so the address question
        // comes first; this answer lets Execute reach the ping.
        p.messages().answer({true}); // load it at an address other than its own: yes
        p.execute();
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Error), QStringList{message});
        // Exactly one ping, with the four fields joined by dots.
        QCOMPARE(p.shell.platform.pinger.addresses, std::vector<std::string>{"10.x.2.3"});
        // The remembered address keeps the value the fresh Program started with.
        QCOMPARE(p.shell.state.Last_IP_Address, std::string("192.168.2.205"));
        // Neither the option nor Read Back is remembered after a failed ping.
        QCOMPARE(p.shell.state.Update_Option_Index, 0);
        QVERIFY(p.shell.state.Update_Read_Back);
        QVERIFY(!p.shell.folder.exists("Ethernet_Update.xml"));
        QVERIFY(p.shell.platform.process.calls.empty());
    }

    // One row per update option, with Read Back on or off, for the successful path.
    void success_remembers_writes_the_job_and_runs_the_updater_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("read_back");
        QTest::newRow("firmware + configuration") << 0 << true;
        QTest::newRow("firmware, no read back") << 1 << false;
        QTest::newRow("configuration") << 2 << true;
    }
    // After two replies, the job file is on disk when the updater starts. Execute is disabled with
    // a wait cursor and "Update running..." during the run. The choices and address are
    // remembered, and everything is restored after the run while the dialog stays open.
    void success_remembers_writes_the_job_and_runs_the_updater() {
        QFETCH(int, option);
        QFETCH(bool, read_back);
        Program p;
        p.show_ready_on_loopback();
        p.control<QComboBox>("CB_Update_Options")->setCurrentIndex(option);
        p.control<QCheckBox>("CB_Update_Option_Read_Back")->setChecked(read_back);
        // The scripted runner. Its calls are inspected afterwards, and its while_running hook runs
        // during the call.
        auto& runner = p.shell.platform.process;
        std::string job_at_start;
        bool execute_enabled = true;
        Qt::CursorShape cursor = Qt::ArrowCursor;
        QString line_while_running;
        // Runs inside the runner's call, so it sees the dialog and the job file exactly as they
        // are during the run.
        runner.while_running = [&] {
            // Reads the job file at the moment the updater starts. A job written later, or removed
            // before the start, would fail the comparison below.
            job_at_start = p.shell.folder.read("Ethernet_Update.xml");
            execute_enabled = p.control<StyledButton>("Btn_Update")->isEnabled();
            // Qt keeps a stack of override cursors; an empty stack reads as the normal arrow.
            cursor =
                QApplication::overrideCursor() ? QApplication::overrideCursor()->shape() : Qt::ArrowCursor;
            line_while_running = p.control<QLabel>("result_line")->text();
            // A click on Cancel that the window system holds back during the wait must not act
            // afterwards (Execute itself is disabled then anyway).
            QWidget* cancel = p.control<StyledButton>("Btn_Cancel");
            // Press and release at Cancel's centre, queued during the run. They are only delivered
            // by the processEvents after Execute returns, and must not close the dialog then.
            const QPoint centre = cancel->rect().center();
            QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonPress, centre,
                                                                cancel->mapToGlobal(centre), Qt::LeftButton,
                                                                Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(cancel, new QMouseEvent(QEvent::MouseButtonRelease, centre,
                                                                cancel->mapToGlobal(centre), Qt::LeftButton,
                                                                Qt::NoButton, Qt::NoModifier));
        };
        // The Cancel clicks queued in the hook are still undelivered when this returns.
        p.execute();
        // Delivers the queued Cancel clicks. The visible dialog checked at the end proves they had
        // no effect.
        QCoreApplication::processEvents();

        // A successful run shows no message of any kind.
        QVERIFY(p.messages().shown().empty());
        // Execute stops pinging after the second reply.
        QCOMPARE(p.shell.platform.pinger.addresses.size(), std::size_t(2)); // stops after the second reply
        // The typed address, the chosen option and Read Back are remembered only after the run
        // succeeded.
        QCOMPARE(p.shell.state.Last_IP_Address, std::string("127.0.0.1"));
        QCOMPARE(p.shell.state.Update_Option_Index, option);
        QCOMPARE(p.shell.state.Update_Read_Back, read_back);

        using qx::test::configuration_operation;
        using qx::test::firmware_operation;
        // The same firmware and bank paths the dialog should write into the job.
        const std::string firmware = qx::path_text(p.shell.state.Master_Folder / "QXGW01K.sim");
        const std::string bank = qx::path_text(p.shell.state.Active_Conf_Folder / "bin" / "bank.bin");
        const char* rb = read_back ? "1" : "0";
        // Indexed by option. Option 0 combines firmware and configuration with "0" as the firmware
        // operation's third argument. Option 1 loads the firmware alone with "1". Option 2 loads
        // only the configuration. All of them carry the Read Back flag.
        const std::string operations[] = {
            firmware_operation(firmware, rb, "0") + configuration_operation(bank, rb),
            firmware_operation(firmware, rb, "1"),
            configuration_operation(bank, rb),
        };
        // The whole job text must match, device address included.
        QCOMPARE(job_at_start, qx::test::job("127.0.0.1", operations[option]));

        // Exactly one updater start, with the following program, arguments, visibility and
        // timeout.
        QCOMPARE(runner.calls.size(), std::size_t(1));
        QCOMPARE(runner.calls[0].program, p.updater());
        // The updater is told to close by itself three seconds after it ends.
        QCOMPARE(runner.calls[0].parameters, std::string("--close-after-seconds 3"));
        QVERIFY(!runner.calls[0].hidden);
        // 150000 ms, that is 150 seconds, the limit named in the timeout message of
        // updater_outcomes_in_the_result_line.
        QCOMPARE(runner.calls[0].timeout, std::chrono::milliseconds(150000));
        QVERIFY(!execute_enabled);
        // Recorded during the run: Execute disabled and a wait cursor.
        QCOMPARE(cursor, Qt::WaitCursor);
        QCOMPARE(line_while_running, QStringLiteral("Update running..."));
        // After the run, no override cursor is left on the stack.
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(p.control<StyledButton>("Btn_Update")->isEnabled());
        QCOMPARE(p.control<QLabel>("result_line")->text(), QStringLiteral("Update finished"));
        // Neither a success nor the late Cancel clicks close the dialog.
        QVERIFY(p.boot->isVisible()); // the dialog stays open
    }

    // Maps each updater result to the text of the result line, on one dialog across all cases.
    // Only a failure to start is also shown as an error message.
    void updater_outcomes_in_the_result_line() {
        Program p;
        p.show_ready_on_loopback();
        auto& runner = p.shell.platform.process;
        using qx::platform::ProgramExit;
        // One runner result, the expected line and the errors expected for it.
        struct Case {
            qx::platform::RunResult result;
            QString line;
            QStringList errors;
        };
        // Exit codes 1, 2, 8 and 137 have no text of their own and show the generic "exit code N".
        // {false, -1} means the program was stopped at the time limit. A Status failure is shown
        // both in the line and as an error.
        const Case cases[] = {
            {ProgramExit{true, 0}, "Update finished", {}},
            {ProgramExit{true, 1}, "Update failed, exit code 1", {}},
            {ProgramExit{true, 2}, "Update failed, exit code 2", {}},
            {ProgramExit{true, 3}, "Update failed: the device did not answer", {}},
            {ProgramExit{true, 4}, "Update failed: the device refused the update", {}},
            {ProgramExit{true, 5}, "Update failed: the read back differs from the file", {}},
            {ProgramExit{true, 6}, "Update cancelled", {}},
            {ProgramExit{true, 7}, "Update failed: a file of the update is missing", {}},
            {ProgramExit{true, 8}, "Update failed, exit code 8", {}},
            {ProgramExit{true, 10},
             "Update failed: the device refused the configuration and now holds no valid configuration",
             {}},
            {ProgramExit{true, 137}, "Update failed, exit code 137", {}},
            {ProgramExit{false, -1},
             "The update program has not ended within 150 seconds and was stopped",
             {}},
            {qx::Status::failure("Cannot start \"/x/Ethernet_Update\": Permission denied"),
             "Cannot start \"/x/Ethernet_Update\": Permission denied",
             {"Cannot start \"/x/Ethernet_Update\": Permission denied"}},
        };
        // Execute runs again on the same showing for each case, so each line must replace the
        // previous one.
        for (const Case& c : cases) {
            // Cleared each round so that the errors compare per case, not summed over the cases.
            p.messages().clear();
            runner.result = c.result;
            p.execute();
            // The line read after this case's run.
            QCOMPARE(p.control<QLabel>("result_line")->text(), c.line);
            // Only the start failure adds an error.
            QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Error), c.errors);
        }
        // A new showing starts without an earlier outcome.
        p.boot->hide();
        // A fresh showing must blank the line left by the last case.
        p.show_dialog();
        QVERIFY(p.control<QLabel>("result_line")->text().isEmpty());
    }

    // What the run left the device in follows the outcome, from the state file the updater writes where
    // QX_UPDATE_STATE_FILE says; the dialog grows to show the whole line.
    void the_result_line_tells_what_the_run_left_the_device_in() {
        // The updater learns the state file's path from QX_UPDATE_STATE_FILE, which is set only
        // during the run. The line adds what the file says about the device, in a fixed order, and
        // the dialog grows to fit the longer text.
        Program p;
        p.show_ready_on_loopback();
        auto& runner = p.shell.platform.process;
        using qx::platform::ProgramExit;
        // The sentence added whenever the state file reports the device in its boot loader.
        const QString boot_loader = "The device stays in its boot loader: its data exchange is stopped.";
        // A runner result, the state text the updater writes, and the expected line.
        struct Case {
            qx::platform::RunResult result;
            std::string state; // what the updater wrote; empty: nothing
            QString line;
        };
        // The result line takes the exit code's text, then the boot loader sentence, then one
        // sentence for each firmware and configuration state, then what to load again.
        // device=unknown adds nothing. A missing file, or a header other than "state 1", leaves
        // the exit code's text alone.
        const Case cases[] = {
            {ProgramExit{true, 6},
             "Ethernet_Update state "
             "1\ndevice=boot_loader\nfirmware=unchanged\nconfiguration=erased\nresult=6\n",
             "Update cancelled. " + boot_loader +
                 " Its configuration is erased. Load the configuration again."},
            {ProgramExit{true, 6},
             "Ethernet_Update state "
             "1\ndevice=boot_loader\nfirmware=unchanged\nconfiguration=unchanged\nresult=6\n",
             "Update cancelled. " + boot_loader +
                 " Its configuration is unchanged. Restart the device to start its data exchange again."},
            {ProgramExit{true, 6},
             "Ethernet_Update state "
             "1\ndevice=unknown\nfirmware=unchanged\nconfiguration=unchanged\nresult=6\n",
             "Update cancelled"},
            {ProgramExit{true, 3},
             "Ethernet_Update state "
             "1\ndevice=boot_loader\nfirmware=half_written\nconfiguration=unchanged\nresult=3\n",
             "Update failed: the device did not answer. " + boot_loader +
                 " Its firmware is only half written: it cannot start. Its configuration is unchanged. Load "
                 "the firmware again."},
            {ProgramExit{true, 5},
             "Ethernet_Update state "
             "1\ndevice=boot_loader\nfirmware=valid\nconfiguration=half_written\nresult=5\n",
             "Update failed: the read back differs from the file. " + boot_loader +
                 " Its configuration is only half written. Load the configuration again."},
            {ProgramExit{true, 10},
             "Ethernet_Update state "
             "1\ndevice=boot_loader\nfirmware=valid\nconfiguration=refused\nresult=10\n",
             "Update failed: the device refused the configuration and now holds no valid configuration. " +
                 boot_loader},
            {ProgramExit{true, 4},
             "Ethernet_Update state 1\ndevice=boot_loader\nfirmware=erased\nconfiguration=erased\nresult=4\n",
             "Update failed: the device refused the update. " + boot_loader +
                 " Its firmware is erased: it cannot start. Its configuration is erased. Load the firmware "
                 "again. Load the configuration again."},
            // Ended after 150 s: the last state it wrote, without a result.
            {ProgramExit{false, -1},
             "Ethernet_Update state 1\ndevice=boot_loader\nfirmware=unchanged\nconfiguration=half_written\n",
             "The update program has not ended within 150 seconds and was stopped. " + boot_loader +
                 " Its configuration is only half written. Load the configuration again."},
            // An older updater writes nothing, or a file this program does not know: the exit code alone.
            {ProgramExit{true, 6}, "", "Update cancelled"},
            {ProgramExit{true, 6}, "Ethernet_Update state 9\ndevice=boot_loader\n", "Update cancelled"},
            {ProgramExit{true, 0},
             "Ethernet_Update state 1\ndevice=application\nfirmware=valid\nconfiguration=valid\nresult=0\n",
             "Update finished"},
        };
        // The size with a one-line result, taken before any run, so growth can be compared against
        // it.
        const QSize one_line = p.boot->size();
        // Outside a run the variable must be unset, or the check after each run would prove
        // nothing.
        QVERIFY(!qEnvironmentVariableIsSet("QX_UPDATE_STATE_FILE"));
        // Every case runs on the same showing, so the dialog must shrink or grow with each new
        // line.
        for (const Case& c : cases) {
            runner.result = c.result;
            std::string named;
            // Runs during the run. It records the path offered in the variable and writes the
            // case's state there atomically, as the updater would.
            runner.while_running = [&] {
                // Read from the environment during the run, since that is the only time it is set.
                named = qgetenv("QX_UPDATE_STATE_FILE").toStdString();
                // An empty state stands for an updater that writes nothing, so no file is created.
                if (!c.state.empty())
                    QVERIFY(qx::save_file_atomic(qx::path_from_utf8(named), c.state));
            };
            // The line then comes from the exit code and whatever state file the hook wrote.
            p.execute();
            QLabel* line = p.control<QLabel>("result_line");
            QCOMPARE(line->text(), c.line);
            // A path was always offered, even when no state was written.
            QVERIFY(!named.empty());
            // The state file's folder is removed once the run ends, file included.
            QVERIFY(!fs::exists(qx::path_from_utf8(named))); // the folder goes with the run
            // The variable is unset again after each run.
            QVERIFY(!qEnvironmentVariableIsSet("QX_UPDATE_STATE_FILE"));
            // The whole text shows: the line and the dialog grow with it, and nothing overlaps.
            QVERIFY2(line->height() >= line->heightForWidth(line->width()), qPrintable(c.line));
            // The line stays inside the options panel, so nothing overlaps.
            QVERIFY(QRect(QPoint(), p.control<QWidget>("P_Options")->size()).contains(line->geometry()));
            // The button panel starts right under the options panel. QRect::bottom() is top +
            // height - 1, hence the + 1.
            QCOMPARE(p.boot->button_panel()->geometry().top(),
                     p.control<QWidget>("P_Options")->geometry().bottom() + 1);
            // The dialog is taller than its own size exactly when the line is taller than one text
            // line of 17 pixels.
            QCOMPARE(p.boot->height() > one_line.height(), line->height() > 17);
        }
        // A new showing starts at its own size again.
        p.boot->hide();
        // A new showing returns to the one-line size, whatever the last line was.
        p.show_dialog();
        QCOMPARE(p.boot->size(), one_line);
    }

    // Execute's caption follows the chosen option and is shown whole. In a language that
    // translates only some option captions, an untranslated one falls back to the translated
    // generic caption.
    void execute_names_what_the_option_loads() {
        Program p;
        p.show_ready_on_loopback();
        auto* options = p.control<QComboBox>("CB_Update_Options");
        auto* execute = p.control<StyledButton>("Btn_Update");
        // The captions for options 0, 1 and 2.
        const QString texts[] = {"Execute Update Firmware", "Update Firmware Only", "Update Configuration"};
        // Moves from 2 down to 0 and back to 2, so every change of option updates the caption,
        // whichever way it goes.
        for (const int option : {2, 1, 0, 2}) {
            options->setCurrentIndex(option);
            QCOMPARE(execute->text(), texts[option]);
            // shown_caption equals the full text, so the button is wide enough for every caption.
            QCOMPARE(execute->shown_caption(), execute->text()); // whole, not cut
        }
        // A language that translates the dialog's text but not the others keeps Execute in its language.
        p.boot->hide();
        // STR1020 and STR1025 are translated, but not option 1's own caption. Options 0 and 1
        // therefore both show the translated generic caption, and option 2 shows its own.
        p.shell.folder.write("LANGUAGE/Deutsch.lng",
                             "STR1020 = Ausfuehren\r\nSTR1025 = Konfiguration laden\r\n");
        // The language takes effect on the next showing, once its string table has been loaded.
        p.shell.state.Language_Name = "Deutsch";
        qx::Select_Language(p.shell.state.strings, p.shell.state.Language_Folder,
                            p.shell.state.Language_Name);
        p.show_dialog();
        // The expected captions for options 0, 1 and 2 in this language.
        const QString german[] = {"Ausfuehren", "Ausfuehren", "Konfiguration laden"};
        for (const int option : {0, 1, 2}) {
            options->setCurrentIndex(option);
            // The caption changes with each option in the new language too.
            QCOMPARE(execute->text(), german[option]);
        }
    }

    // A directory where the job file goes makes saving fail. The error must name the file, and the
    // updater must not start.
    void a_job_file_that_cannot_be_saved_stops_before_the_updater() {
        Program p;
        p.ready("Plant 1", "127.0.0.1");
        // Creating a folder inside it makes Ethernet_Update.xml a non-empty directory, so the file
        // cannot be written there.
        fs::create_directories(p.shell.state.Exe_Folder / "Ethernet_Update.xml" / "in the way");
        p.show_dialog();
        p.type_address("127", "0", "0", "1");
        // The ping, with the scripted default, succeeds before the save is tried.
        p.execute();
        const QStringList errors = p.messages().texts(ScriptedMessages::Kind::Error);
        QCOMPARE(errors.size(), 1);
        // The single error names the job file.
        QVERIFY2(errors[0].contains("Ethernet_Update.xml"), qPrintable(errors[0]));
        QVERIFY(p.shell.platform.process.calls.empty());
        // The address is remembered once the ping succeeds, before the job is saved, so it stays
        // remembered after the failed save.
        QCOMPARE(p.shell.state.Last_IP_Address, std::string("127.0.0.1")); // the ping had succeeded
    }

    // Runs a real shell script at the updater's path through the system runner. The exit code
    // proves Execute waited for the program and that the job file was beside it.
    void stand_in_updater_is_run_and_awaited() {
#ifdef _WIN32
        QSKIP("shell scripts stand in for the updater; on Windows tst_update_end_to_end runs the real one");
#else
        // The system runner really starts the program and waits for it.
        qx::platform::ProcessRunner& system_runner = qx::platform::system_platform().process;
        Program p(&system_runner);
        p.show_ready_on_loopback();
        // Ends with 3 when it finds its job file beside itself, with 9 when not.
        write_script(p.updater(),
                     "sleep 0.2\ncd \"$(dirname \"$0\")\" && grep -q '<IP_Address_Dev>127.0.0.1<' "
                     "Ethernet_Update.xml && exit 3\nexit 9\n");
        // Timed from the click: the script's 0.2 s sleep must be inside Execute.
        const auto start = std::chrono::steady_clock::now();
        p.execute();
        // At least 200 ms: Execute waited for the script to end.
        QVERIFY(std::chrono::steady_clock::now() - start >= 200ms);
        // Exit 3 is only reached if the script found the job with the typed address beside itself,
        // and it maps to "the device did not answer".
        QCOMPARE(p.control<QLabel>("result_line")->text(),
                 QStringLiteral("Update failed: the device did not answer"));
        QVERIFY(p.messages().shown().empty());

        // Replacing the script changes the next run's result, and exit 0 shows as finished.
        write_script(p.updater(), "exit 0\n");
        p.execute();
        QCOMPARE(p.control<QLabel>("result_line")->text(), QStringLiteral("Update finished"));
#endif
    }

    // With the system runner and no program at the updater's path, the start fails. The single
    // error names the path with the system's reason, and the result line shows the same text.
    void missing_updater_is_reported_with_path_and_reason() {
        qx::platform::ProcessRunner& system_runner = qx::platform::system_platform().process;
        Program p(&system_runner);
        // The folder never gets an updater program, so the start must fail.
        p.show_ready_on_loopback();
        // The ping and the job save succeed before the start is tried.
        p.execute();
        const QStringList errors = p.messages().texts(ScriptedMessages::Kind::Error);
        QCOMPARE(errors.size(), 1);
        // The error contains the full updater path.
        QVERIFY2(errors[0].contains(path_qs(p.updater())), qPrintable(errors[0]));
#ifdef _WIN32
        // On Windows the reason's wording is not fixed, so the test only requires text well beyond
        // the bare path.
        QVERIFY2(errors[0].size() > path_qs(p.updater()).size() + 20,
                 qPrintable(errors[0])); // with the reason
#else
        // The POSIX reason for a missing file.
        QVERIFY2(errors[0].contains("No such file or directory"), qPrintable(errors[0]));
#endif
        // The result line and the error show the same text.
        QCOMPARE(p.control<QLabel>("result_line")->text(), errors[0]);
        // The job file was written before the failed start and is not removed after it.
        QVERIFY(p.shell.folder.exists("Ethernet_Update.xml"));
    }

    // The dialog names the open configuration and its device address, fits them in the address
    // panel, and elides a long name with the whole text as its tooltip.
    void the_dialog_names_the_configuration_it_loads() {
        Program p;
        p.ready("Plant 1", "10.1.2.3");
        p.show_dialog();
        QCOMPARE(p.control<QLabel>("L_Configuration_Caption")->text(),
                 QStringLiteral("Configuration to load:"));
        // The format is the configuration name followed by its address in parentheses.
        QCOMPARE(p.control<QLabel>("L_Configuration")->text(), QStringLiteral("Plant 1 (10.1.2.3)"));
        QVERIFY(p.control<QLabel>("L_Configuration")->isVisible());
        // Both labels fit inside the address panel.
        for (QLabel* label :
             {p.control<QLabel>("L_Configuration_Caption"), p.control<QLabel>("L_Configuration")})
            QVERIFY(QRect(QPoint(), p.control<QWidget>("P_IP_Address")->size()).contains(label->geometry()));
        // The name label must not cover the fourth address field.
        QVERIFY(!p.control<QLabel>("L_Configuration")
                     ->geometry()
                     .intersects(p.control<QLineEdit>("E_IP4")->geometry()));
        // Hidden so that the next showing reads the other configuration.
        p.boot->hide();
        // Another configuration, another name; a long one is cut with the whole name as its hint.
        const std::string long_name(60, 'L');
        p.ready(long_name, "10.1.2.4");
        p.show_dialog();
        // U+2026 is the horizontal ellipsis that ends an elided text.
        QVERIFY(p.control<QLabel>("L_Configuration")->text().endsWith(QChar(0x2026)));
        // The tooltip carries the whole name and the address, without eliding.
        QCOMPARE(p.control<QLabel>("L_Configuration")->toolTip(),
                 QString::fromStdString(long_name) + " (10.1.2.4)");
        // The elided label still ends inside the panel.
        QVERIFY(p.control<QLabel>("L_Configuration")->geometry().right() <
                p.control<QWidget>("P_IP_Address")->width());
    }

    // Rows for the address question. It is asked only when the configuration is loaded and its
    // device address differs from the typed one, compared as numbers. The answer decides whether
    // anything runs.
    void address_question_before_loading_data() {
        QTest::addColumn<QString>("own");   // the configuration's device address
        QTest::addColumn<QString>("typed"); // the address in the four fields
        QTest::addColumn<int>("option");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("runs");
        // The same address asks nothing, and the run goes on.
        QTest::newRow("same address") << "127.0.0.1"
                                      << "127.0.0.1" << 0 << QList<bool>{} << false << true;
        QTest::newRow("same numbers, other text") << "127.000.0.01"
                                                  << "127.0.0.1" << 2 << QList<bool>{} << false << true;
        // A different address with No: asked, and nothing runs.
        QTest::newRow("other device, No") << "192.168.0.10"
                                          << "127.0.0.1" << 0 << QList<bool>{false} << true << false;
        // A different address with Yes: asked, and the run goes on.
        QTest::newRow("other device, Yes") << "192.168.0.10"
                                           << "127.0.0.1" << 2 << QList<bool>{true} << true << true;
        // The firmware alone loads nothing of the configuration.
        QTest::newRow("firmware only") << "192.168.0.10"
                                       << "127.0.0.1" << 1 << QList<bool>{} << false << true;
    }
    // Answers are queued before Execute. No question may go unscripted and no answer may be left
    // over, so the questions asked match the row exactly.
    void address_question_before_loading() {
        QFETCH(QString, own);
        QFETCH(QString, typed);
        QFETCH(int, option);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, asked);
        QFETCH(bool, runs);
        Program p;
        p.ready("Plant 1", utf8(own));
        p.shell.state.Last_IP_Address = "10.9.9.9";
        p.show_dialog();
        // Each row's typed address has four dotted parts, so indexes 0 to 3 exist.
        const QStringList parts = typed.split(QLatin1Char('.'));
        // The typed address must differ from the configuration's own only where the row says so.
        p.type_address(parts[0], parts[1], parts[2], parts[3]);
        p.control<QComboBox>("CB_Update_Options")->setCurrentIndex(option);
        // One queued answer per expected question, in order.
        for (const bool a : answers)
            p.messages().answer({a});
        p.execute();
        // No question went unscripted, and every queued answer was used.
        QCOMPARE(p.messages().unscripted_questions(), 0);
        QCOMPARE(p.messages().answers_left(), 0);
        const QStringList questions = p.messages().texts(ScriptedMessages::Kind::Question);
        // One question when the row expects it, none otherwise.
        QCOMPARE(questions.size(), asked ? 1 : 0);
        if (asked) {
            // The question quotes the configuration's address as written and the typed one.
            QCOMPARE(questions[0], "The configuration sets the device's address to " + own +
                                       "\nThe address typed is " + typed +
                                       "\n\nLoad the configuration into the device at the address typed?");
            // No is the default answer, so a dismissed question loads nothing.
            QCOMPARE(p.messages().shown()[0].default_answer, DefaultAnswer::No);
        }
        // No goes back before anything happens: no ping, nothing remembered, no job, no updater.
        QCOMPARE(p.shell.platform.pinger.addresses.empty(), !runs);
        // A runner call, a job file and a changed remembered address only happen when the run goes
        // on.
        QCOMPARE(p.shell.platform.process.calls.size(), std::size_t(runs ? 1 : 0));
        QCOMPARE(p.shell.folder.exists("Ethernet_Update.xml"), runs);
        // On No, the remembered address keeps its earlier value.
        QCOMPARE(p.shell.state.Last_IP_Address, runs ? utf8(typed) : std::string("10.9.9.9"));
        // Execute is enabled again whatever the answer was.
        QVERIFY(p.control<StyledButton>("Btn_Update")->isEnabled());
    }

    // Rows for the review. A configuration with errors asks whether to go on, unless only the
    // firmware is loaded. After an address question, the review question comes second.
    void review_before_loading_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("runs");
        // Errors and No: one question, and nothing runs.
        QTest::newRow("errors, go back") << 0 << QList<bool>{false} << 1 << false;
        // Errors and Yes: one question, and the run goes on.
        QTest::newRow("errors, go on") << 2 << QList<bool>{true} << 1 << true;
        // The firmware alone loads nothing of the configuration, so the review is not asked.
        QTest::newRow("firmware only") << 1 << QList<bool>{} << 0 << true;
        // After the address question: the device first, then the data.
        QTest::newRow("other device, then errors") << 2 << QList<bool>{true, false} << 2 << false;
    }
    // The overlapping reads give the review an error. Only the two-answer row uses a configuration
    // address different from the typed one, so that the address question comes first.
    void review_before_loading() {
        QFETCH(int, option);
        QFETCH(QList<bool>, answers);
        QFETCH(int, questions);
        QFETCH(bool, runs);
        Program p;
        // Two answers means the address question is expected too, so the configuration gets an
        // address other than the typed 127.0.0.1.
        p.ready("Plant 1", answers.size() == 2 ? "10.0.0.1" : "127.0.0.1");
        // Replaces the configuration's read table with the two overlapping rows.
        p.shell.folder.write("PROJECTS/Plant 1/ModbusTCPM_SetAccess.xml", kOverlappingReads);
        p.show_dialog();
        p.type_address("127", "0", "0", "1");
        p.control<QComboBox>("CB_Update_Options")->setCurrentIndex(option);
        // Queued in the order the questions come: the address question first, then the review.
        for (const bool a : answers)
            p.messages().answer({a});
        p.execute();
        // No question went unscripted, and every queued answer was used.
        QCOMPARE(p.messages().unscripted_questions(), 0);
        QCOMPARE(p.messages().answers_left(), 0);
        const QStringList asked = p.messages().texts(ScriptedMessages::Kind::Question);
        QCOMPARE(asked.size(), questions);
        if (questions > 0) {
            // The review is always the last question asked.
            const QString review = asked.back();
            QVERIFY2(review.startsWith("The review of the whole configuration found errors"),
                     qPrintable(review));
            // The review names the overlapping rows.
            QVERIFY2(review.contains("Modbus Read rows 1 and 2 overlap"), qPrintable(review));
            // No is the default, as for the address question.
            QCOMPARE(p.messages().shown().back().default_answer, DefaultAnswer::No);
        }
        // With two questions, the first is the address question quoting 10.0.0.1.
        if (questions == 2)
            QVERIFY(asked.front().contains("10.0.0.1"));
        // A ping and a runner call only when the run goes on.
        QCOMPARE(p.shell.platform.pinger.addresses.empty(), !runs);
        QCOMPARE(p.shell.platform.process.calls.size(), std::size_t(runs ? 1 : 0));
    }

    // Review findings without errors do not stop the update: no question is shown and the updater
    // starts.
    void review_warnings_stop_nothing() {
        Program p;
        p.ready("Plant 1", "127.0.0.1");
        // A polled slave missing from the diagnosis list: a warning or a hint, no error.
        std::string one_read = kOverlappingReads;
        // Erases from the second "<row" up to "</Modbus_Read>", leaving only the first row. The
        // second row is found by searching for "<row" again from one character past the first.
        one_read.erase(one_read.find("<row", one_read.find("<row") + 1),
                       one_read.find("</Modbus_Read>") - one_read.find("<row", one_read.find("<row") + 1));
        // Writes the table with a single read row.
        p.shell.folder.write("PROJECTS/Plant 1/ModbusTCPM_SetAccess.xml", one_read);
        // No errors, but at least one finding, is the case this test needs.
        QVERIFY(!qx::gui::review_configuration(p.shell.state).has_errors());
        QVERIFY(!qx::gui::review_configuration(p.shell.state).findings.empty());
        p.show_dialog();
        p.type_address("127", "0", "0", "1");
        // With only warnings, Execute runs straight through.
        p.execute();
        // Warnings show no message at all.
        QVERIFY(p.messages().shown().empty());
        QCOMPARE(p.shell.platform.process.calls.size(), std::size_t(1));
    }

    // Rows for a missing firmware file. Only options that load firmware, 0 and 1, are refused;
    // loading only the configuration ignores it.
    void a_missing_firmware_is_refused_with_its_name_data() {
        QTest::addColumn<int>("option");
        QTest::addColumn<bool>("refused");
        QTest::newRow("firmware + configuration") << 0 << true;
        QTest::newRow("firmware") << 1 << true;
        QTest::newRow("configuration") << 2 << false;
    }
    // A refused option shows an error naming the missing firmware file, before any ping or job;
    // the configuration-only option runs normally.
    void a_missing_firmware_is_refused_with_its_name() {
        QFETCH(int, option);
        QFETCH(bool, refused);
        Program p;
        p.ready("Plant 1", "127.0.0.1");
        // Removes the image that ready() wrote, leaving the rest of the setup intact.
        fs::remove(p.shell.state.Master_Folder / "QXGW01K.sim");
        p.show_dialog();
        p.type_address("127", "0", "0", "1");
        p.control<QComboBox>("CB_Update_Options")->setCurrentIndex(option);
        // Clicks Execute with the firmware image gone.
        p.execute();
        const QStringList errors = p.messages().texts(ScriptedMessages::Kind::Error);
        // Refused options are checked for the error and that nothing happened afterwards; the
        // other option must show no error.
        if (refused) {
            QCOMPARE(errors, QStringList{"The firmware file is missing: " +
                                         path_qs(p.shell.state.Master_Folder / "QXGW01K.sim")});
            // The check comes before the ping, so no address was pinged and no job was written.
            QVERIFY(p.shell.platform.pinger.addresses.empty());
            QVERIFY(!p.shell.folder.exists("Ethernet_Update.xml"));
        } else {
            QVERIFY(errors.isEmpty());
        }
        QCOMPARE(p.shell.platform.process.calls.size(), std::size_t(refused ? 0 : 1));
    }

    // While the updater runs, Execute stays disabled and the dialog handles no events. Clicks
    // queued from another thread are delivered afterwards without starting a second run, and
    // Execute works again after the run.
    void one_updater_at_a_time() {
#ifdef _WIN32
        QSKIP("a shell script stands in for the updater");
#else
        // A stand-in updater that notes each start and takes its time; meanwhile clicks on Execute
        // arrive from outside (the window system queues them while the dialog waits).
        qx::platform::ProcessRunner& system_runner = qx::platform::system_platform().process;
        // The system runner, so the script really runs and Execute waits for it.
        Program p(&system_runner);
        p.show_ready_on_loopback();
        // The script appends one line per start here, so the number of lines counts the updater's
        // starts.
        const fs::path log = p.shell.folder.path() / "starts";
        // Each start appends its arguments and then takes 0.6 s, long enough for all the clicks to
        // arrive during the run.
        write_script(p.updater(), "echo \"$@\" >> '" + log.string() + "'\nsleep 0.6\nexit 0\n");
        // The button the thread posts clicks to.
        QPointer<StyledButton> execute = p.control<StyledButton>("Btn_Update");
        // Atomic, since it is declared for use while another thread is running; it is written by
        // the timer callback.
        std::atomic<bool> enabled_meanwhile{false};
        // Posts three press and release pairs, 50 ms apart and starting 150 ms in, while Execute
        // is still waiting for the 0.6 s script. postEvent may be called from any thread.
        std::thread clicker([&] {
            std::this_thread::sleep_for(150ms);
            for (int i = 0; i < 3; ++i) {
                const QPoint centre(20, 10);
                // Press and release at a fixed point inside the button.
                QCoreApplication::postEvent(
                    execute, new QMouseEvent(QEvent::MouseButtonPress, centre, execute->mapToGlobal(centre),
                                             Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
                QCoreApplication::postEvent(
                    execute, new QMouseEvent(QEvent::MouseButtonRelease, centre, execute->mapToGlobal(centre),
                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
                // Spaces the three clicks 50 ms apart.
                std::this_thread::sleep_for(50ms);
            }
        });
        // Ticks every 20 ms if the event loop runs during the run. A tick that finds Execute
        // enabled records it.
        QTimer probe; // would fire only if the dialog served events during the run
        connect(&probe, &QTimer::timeout,
                [&] { enabled_meanwhile = enabled_meanwhile || execute->isEnabled(); });
        probe.start(20);
        // Execute blocks here for the script's 0.6 s while the thread posts its clicks.
        p.execute();
        // Joining after Execute returns makes sure all the clicks have been posted before they are
        // delivered.
        clicker.join();
        probe.stop();
        // Several rounds deliver every queued press and release, so any late click would have
        // started a second run.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        // Execute was never found enabled during the run.
        QVERIFY(!enabled_meanwhile);
        // One start, with the close-after argument.
        QCOMPARE(QString::fromStdString(p.shell.folder.read("starts")),
                 QStringLiteral("--close-after-seconds 3\n"));              // once, told to close by itself
        // Two pings for the single run, so no late click started another.
        QCOMPARE(p.shell.platform.pinger.addresses.size(), std::size_t(2)); // one ping, not another
        QCOMPARE(p.control<QLabel>("result_line")->text(), QStringLiteral("Update finished"));
        QVERIFY(p.control<StyledButton>("Btn_Update")->isEnabled());
        // Execute works again afterwards.
        p.execute();
        // The deliberate second Execute appends a second start line.
        QCOMPARE(QString::fromStdString(p.shell.folder.read("starts")).count('\n'), 2);
#endif
    }
};

// Creates the QApplication that the widgets need and runs every slot of Tst_Update_Device.
QTEST_MAIN(Tst_Update_Device)
#include "tst_update_device.moc"
