// Read from Device: the main window's step, the dialog's address and choice, the updater it runs to
// read the configuration, and what becomes of the image read: a new configuration or the differences
// against the open one; every way the reading can fail.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/common/addresses.h"
#include "core/common/file_io.h"
#include "core/settings/par_gen.h"
#include "core/strings/slots.h"
#include "core/update/job_file.h"
#include "gui/shell/UNew_Project.h"
#include "gui/shell/UVururivadueFirmWare.h"
#include "gui/update/read_device.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"

using qx::test::named;
using namespace qx::gui;
using qx::platform::PingOutcome;
using qx::platform::ProgramExit;
using qx::test::ScriptedMessages;
namespace fs = std::filesystem;
namespace rd = qx::slot::read_device;

namespace {

// One read request of a Modbus slave on loopback.
const char* const kOneRead =
    "<ModbusTCPM_SetAccess><Modbus_Read>"
    "<row IP_Address=\"127.0.0.20\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" Address=\"7\" "
    "NPoint=\"4\" PollTime=\"100\" MaxError=\"3\" Position=\"0\" Bit=\"0\" Float_Conv=\"N\" "
    "Endian=\"Little\" Operation=\"None\" Signed=\"N\" Swap_W=\"N\" Swap=\"N\" Mnemonic=\"\"/>"
    "</Modbus_Read><Modbus_Write/></ModbusTCPM_SetAccess>";

// Writes a ParGen.xml holding only the address and device id: the four address parts go into
// TCP_IP_1 and the three fields after it in enum order. Fields not set keep their defaults, and
// qFatal stops the whole run if the file cannot be written.
void write_settings(const fs::path& folder, const std::string& address, const std::string& device_id) {
    qx::ParGenRecord settings;
    const auto parts = qx::split_address_for_compile(address);
    for (int i = 0; i < 4; ++i)
        settings[static_cast<qx::ParGenField>(static_cast<int>(qx::ParGenField::TCP_IP_1) + i)] = parts[i];
    settings[qx::ParGenField::DNet_ID] = device_id;
    fs::create_directories(folder);
    if (!qx::write_pargen(folder / "ParGen.xml", settings))
        qFatal("ParGen.xml not written");
}

// Runs `action` on the first modal window of type T to show (others are left alone).
template <class T> void on_modal(std::function<void(T*)> action) {
    // The predicate already checked the type with qobject_cast, so the plain static_cast in the
    // action relies on that match.
    qx::test::on_modal_where([](QWidget* w) { return qobject_cast<T*>(w) != nullptr; },
                             [action = std::move(action)](QWidget* w) { action(static_cast<T*>(w)); });
}

// The program with the dialog at hand and an updater that writes `device` into the file it is told.
struct Reader : qx::test::Program {
    // The Read from Device dialog, taken from the program's window list once create() has built
    // it.
    TFReadDevice* read = nullptr;
    std::string device;    // the image the fake updater "reads"
    bool writes = true;    // whether it writes the file at all
    QStringList arguments; // of the last run, as the updater splits them
    std::string job;       // the job file it was told, while it ran
    fs::path job_file;     // that file
    fs::path file;         // the file it was told to write
    std::string state;     // the state file it writes where QX_UPDATE_STATE_FILE says; empty: none

    // Builds the program with one configuration, Plant, and installs a hook that the fake process
    // runner calls while the updater "runs". The hook plays the updater's part: it writes the
    // state file, parses the last call's parameters the way the updater would, captures the job
    // file before the program removes it, and writes the device image.
    Reader() {
        shell.folder.make_configuration("Plant");
        create();
        read = window<TFReadDevice>(WindowId::ReadDevice);
        shell.platform.process.while_running = [this] {
            if (!state.empty())
                (void)qx::save_file_atomic(qx::path_from_utf8(qgetenv("QX_UPDATE_STATE_FILE").toStdString()),
                                           state);
            // Splitting with QProcess::splitCommand checks that the parameter string survives
            // quoting exactly as the updater would receive it.
            arguments = QProcess::splitCommand(qs(shell.platform.process.calls.back().parameters));
            // The bound check keeps a trailing --job with no path from reading past the list.
            if (const qsizetype j = arguments.indexOf(QStringLiteral("--job"));
                j >= 0 && j + 1 < arguments.size()) {
                job_file = to_path(arguments[j + 1]);
                // Cleared first so a job that cannot be read shows up as empty rather than as an
                // earlier run's text.
                job.clear();
                (void)qx::read_file(job_file, job);
            }
            const qsizetype at = arguments.indexOf(QString::fromLatin1(qx::kReadConfigurationSwitch));
            // Without the read switch and a path after it, nothing is written and file stays
            // empty; the failure tests allow for that.
            if (at < 0 || at + 1 >= arguments.size())
                return;
            file = to_path(arguments[at + 1]);
            // With writes false, the updater "succeeds" but leaves no file, as a broken updater
            // would.
            if (writes)
                std::ofstream(file, std::ios::binary) << device;
        };
    }
    // The open configuration "Plant" whose settings give the device 127.0.0.1, and the device holding
    // a configuration of one read request with the device id `device_id`.
    void ready(const std::string& device_id) {
        shell.state.Last_IP_Address.clear(); // the dialog proposes the configuration's address
        shell.open_configuration("Plant");
        write_settings(shell.state.Active_Conf_Folder, "127.0.0.1", "5");
        // A second folder, outside the configuration list the tests check, compiled into the image
        // that the fake updater hands back.
        const fs::path other = shell.folder.path() / "device";
        write_settings(other, "127.0.0.1", device_id);
        std::ofstream(other / "ModbusTCPM_SetAccess.xml") << kOneRead;
        device = qx::test::compiled_image(other);
    }
    void show() {
        read->show(); // runs FormShow first
        QVERIFY(QTest::qWaitForWindowExposed(read));
    }
    // The dialog's one-line verdict, which most tests compare against string-table texts.
    QString result() const { return named<QLabel>(*read, "result_line")->text(); }
    // The configurations under PROJECTS.
    QStringList configurations() const {
        QStringList names;
        for (const auto& entry : fs::directory_iterator(shell.folder.projects()))
            names.append(path_qs(entry.path().filename()));
        // Sorted so the result can be compared with fixed lists, whatever order the directory is
        // read in.
        names.sort();
        return names;
    }
};

} // namespace

// Each test builds a fresh Reader, so no state carries over between cases or loop rounds.
class Tst_Read_Device : public QObject {
    Q_OBJECT
private slots:
    // window_difference_text labels each field the way the editing window does and puts the source
    // file in brackets. As the rows show, DNet_Baud 0 and 2 appear as 125K and 500K, a changed
    // value containing a space is quoted, added and removed entries show their text bare, and
    // Bytes entries name no file.
    void a_difference_names_its_field_as_the_windows_do() {
        using qx::DifferenceKind;
        using qx::DifferencePlace;
        const qx::StringTable strings;
        struct Case {
            qx::ImageDifference difference;
            const char* shown;
        };
        const Case cases[] = {
            {{DifferencePlace::Setting, DifferenceKind::Changed, 0, "DNet_ID", "1", "2"},
             "ID Device (ParGen.xml): 1 -> 2"},
            {{DifferencePlace::Setting, DifferenceKind::Changed, 0, "DNet_Baud", "0", "2"},
             "Baudrate (ParGen.xml): 125K -> 500K"},
            {{DifferencePlace::Setting, DifferenceKind::Changed, 0, "TCP_IP_3", "2", "3"},
             "IP ADDRESS 3 (ParGen.xml): 2 -> 3"},
            {{DifferencePlace::Setting, DifferenceKind::Changed, 0, "TCP_EN_GAT", "0", "1"},
             "GATEWAY (ParGen.xml): 0 -> 1"},
            {{DifferencePlace::Setting, DifferenceKind::Changed, 0, "DNet_Start_Add", "1", "9"},
             "Start Address DeviceNet (ParGen.xml): 1 -> 9"},
            // A field no window shows keeps its name.
            {{DifferencePlace::Setting, DifferenceKind::Changed, 0, "IP list address", "1", "2"},
             "IP list address (ParGen.xml): 1 -> 2"},
            {{DifferencePlace::Read, DifferenceKind::Changed, 3, "Slave_ID", "1", "7"},
             "Modbus Read 3, Slave ID (ModbusTCPM_SetAccess.xml): 1 -> 7"},
            {{DifferencePlace::Write, DifferenceKind::Changed, 2, "Type", "Coil Status", "Holding Register"},
             "Modbus Write 2, Type (ModbusTCPM_SetAccess.xml): \"Coil Status\" -> \"Holding Register\""},
            {{DifferencePlace::Write, DifferenceKind::Changed, 2, "byte count", "2", "4"},
             "Modbus Write 2, byte count (ModbusTCPM_SetAccess.xml): 2 -> 4"},
            {{DifferencePlace::Read, DifferenceKind::Added, 4, "", "", "(10.0.0.1 port 502)"},
             "Modbus Read 4 (ModbusTCPM_SetAccess.xml): added (10.0.0.1 port 502)"},
            {{DifferencePlace::Diagnosis, DifferenceKind::Changed, 5, "IP_Address", "10.0.0.5", "10.0.0.6"},
             "Errors / Diagnosis 5, Slave IP Address (Diagnosis.xml): 10.0.0.5 -> 10.0.0.6"},
            {{DifferencePlace::Diagnosis, DifferenceKind::Removed, 6, "", "(10.0.0.9)", ""},
             "Errors / Diagnosis 6 (Diagnosis.xml): removed (10.0.0.9)"},
            {{DifferencePlace::Bytes, DifferenceKind::Changed, 0, "file offset 0x8010", "0x00", "0x07"},
             "bytes: file offset 0x8010 0x00 -> 0x07"},
        };
        for (const Case& c : cases)
            QCOMPARE(window_difference_text(c.difference, strings), QString::fromUtf8(c.shown));
    }

    // QtTest runs initTestCase before every other slot, whatever the declaration order, so the
    // look is installed before any window is built.
    void initTestCase() { qx::test::install_look(); }

    void layout_texts_and_prefill() {
        Reader p;
        p.show();
        // The address row is Update Device's: "." moves on.
        QVERIFY(QTest::qWaitForWindowActive(p.read));
        auto* first = qx::test::named<QLineEdit>(*p.read, "E_IP1");
        first->setFocus();
        first->selectAll();
        // Typing the dot does not enter the box: it moves focus to the second part, as in the
        // Update Device address row.
        QTest::keyClicks(first, QStringLiteral("12."));
        QCOMPARE(first->text(), QStringLiteral("12"));
        QCOMPARE(QApplication::focusWidget(),
                 static_cast<QWidget*>(qx::test::named<QLineEdit>(*p.read, "E_IP2")));
        p.read->hide();
        // Hiding and showing again has to refill the address, which overwrites the 12 typed above.
        p.show(); // filled afresh
        QCOMPARE(p.read->objectName(), QStringLiteral("FReadDevice"));
        QCOMPARE(p.read->windowTitle(), p.text(rd::kCaption));
        QCOMPARE(named<QLabel>(*p.read, "L_Exchange_Stops")->text(),
                 QStringLiteral("While its configuration is read, the device stops its data exchange with "
                                "the DeviceNet master and the Modbus slaves."));
        QVERIFY(named<QLabel>(*p.read, "L_Exchange_Stops")->isVisible());
        QCOMPARE(named<StyledButton>(*p.read, "Btn_Read")->text(), QStringLiteral("Read"));
        QCOMPARE(named<StyledButton>(*p.read, "Btn_Cancel")->text(), QStringLiteral("Cancel"));
        // Every control inside the window, the note whole.
        for (QWidget* child : p.read->findChildren<QWidget*>())
            if (child->isVisibleTo(p.read))
                QVERIFY2(p.read->rect().contains(qx::test::geometry_in_window(child)),
                         qPrintable(child->objectName()));
        // heightForWidth at the label's current width is the height its wrapped text needs, so the
        // note is shown in full rather than clipped.
        QVERIFY(named<QLabel>(*p.read, "L_Exchange_Stops")
                    ->heightForWidth(named<QLabel>(*p.read, "L_Exchange_Stops")->width()) <=
                named<QLabel>(*p.read, "L_Exchange_Stops")->height());
        // Joins the four address boxes with dots, for example 10, 1, 2, 3 becoming 10.1.2.3.
        const auto fields = [&p] {
            QStringList f;
            for (const char* name : {"E_IP1", "E_IP2", "E_IP3", "E_IP4"})
                f.append(qx::test::named<QLineEdit>(*p.read, name)->text());
            return f.join(QLatin1Char('.'));
        };
        // No configuration open: nothing to compare with; the address last used.
        QVERIFY(!named<QRadioButton>(*p.read, "RB_Compare")->isEnabled());
        QVERIFY(named<QRadioButton>(*p.read, "RB_Save")->isChecked());
        QCOMPARE(fields(), qs(p.shell.state.Last_IP_Address));
        p.read->hide();

        // Without a last address, the open configuration's.
        p.ready("6");
        // Rewriting the settings with an address other than loopback shows that the prefill comes
        // from the configuration.
        write_settings(p.shell.state.Active_Conf_Folder, "10.1.2.3", "5");
        p.show();
        QVERIFY(named<QRadioButton>(*p.read, "RB_Compare")->isEnabled());
        QCOMPARE(fields(), QStringLiteral("10.1.2.3"));
        p.read->hide();
        // Once a last address exists, it wins over the configuration's address.
        p.shell.state.Last_IP_Address = "127.0.0.9";
        p.show();
        QCOMPARE(fields(), QStringLiteral("127.0.0.9"));
    }

    void the_updater_is_told_to_read_into_a_file_of_its_own() {
        Reader p;
        p.ready("6");
        // The device now holds exactly the open configuration, so comparing finds nothing.
        p.device = qx::test::compiled_image(p.shell.state.Active_Conf_Folder);
        p.show();
        named<QRadioButton>(*p.read, "RB_Compare")->setChecked(true);
        QTest::mouseClick(named<StyledButton>(*p.read, "Btn_Read"), Qt::LeftButton);
        QCOMPARE(p.result(), p.text(rd::kSame));
        // The typed address is pinged before the updater starts.
        QCOMPARE(p.shell.platform.pinger.addresses.front(), std::string("127.0.0.1"));
        QCOMPARE(p.shell.platform.process.calls.size(), std::size_t(1));
        const auto& call = p.shell.platform.process.calls.front();
        QCOMPARE(path_qs(call.program), path_qs(qx::updater_program_path(p.shell.state.Exe_Folder)));
        QVERIFY(!call.hidden);
        // A job of its own beside the file, for the configuration at the typed address, naming no
        // file to load: an updater that knows no reading stops there instead of loading the open
        // configuration. The job Update Device writes is left alone.
        const fs::path nowhere = p.file.parent_path() / "nothing to load";
        // The job names a load path inside the read file's folder that holds nothing, and the job
        // that Update Device uses in Exe_Folder is never written.
        QCOMPARE(QString::fromStdString(p.job),
                 QString::fromStdString(qx::job_file_text(qx::reading_job("127.0.0.1", nowhere))));
        QVERIFY(p.job.find(qx::path_text(nowhere / "bin" / "bank.bin")) != std::string::npos);
        QCOMPARE(p.job_file.parent_path(), p.file.parent_path());
        QVERIFY(!fs::exists(p.shell.state.Exe_Folder / qx::kJobFileName));
        QCOMPARE(p.arguments.mid(0, 3), (QStringList{"--close-after-seconds", "3", "--job"}));
        QCOMPARE(p.arguments[4], QString::fromLatin1(qx::kReadConfigurationSwitch));
        QCOMPARE(p.arguments.size(), 6);
        // A fresh file, read and removed with its folder and the job.
        QVERIFY(!p.file.empty());
        // The read file and its folder are gone once the dialog has used them.
        QVERIFY(!fs::exists(p.file));
        QVERIFY(!fs::exists(p.file.parent_path()));
        // A successful read stores the address it used.
        QCOMPARE(p.shell.state.Last_IP_Address, std::string("127.0.0.1"));
    }

    void saved_as_a_new_configuration_that_becomes_the_open_one() {
        Reader p;
        p.ready("6");
        // start() runs the main window, so the read dialog below opens modally from its button,
        // not through show().
        p.start();
        QString proposed_name = QStringLiteral("not shown");
        on_modal<TFReadDevice>([&](TFReadDevice* dialog) {
            // Registered inside the read dialog's handler, so it waits for the name dialog that
            // the Read click opens.
            on_modal<TFNew_Project>([&](TFNew_Project* names) {
                proposed_name = named<QLineEdit>(*names, "E_New_Proj")->text();
                QCOMPARE(names->windowTitle(), p.text(qx::slot::configurations::kFromDeviceDescription));
                named<QLineEdit>(*names, "E_New_Proj")->setText(QStringLiteral("From device"));
                QTest::mouseClick(named<StyledButton>(*names, "Btn_OK"), Qt::LeftButton);
            });
            QTest::mouseClick(named<StyledButton>(*dialog, "Btn_Read"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_ReadDevice"), Qt::LeftButton);
        QVERIFY(!p.read->isVisible());
        QVERIFY2(p.messages().shown().empty(), qPrintable(p.messages().texts().join('\n')));
        // The name box starts empty instead of proposing a name.
        QCOMPARE(proposed_name, QString());
        QCOMPARE(p.shell.state.Active_Conf_Name, std::string("From device"));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf_L2")->text(), QStringLiteral("From device"));
        // Its files compile to the very image the device holds.
        const std::string saved = qx::test::compiled_image(p.shell.folder.projects() / "From device");
        // The new configuration's files compile to the same bytes the device returned, so saving
        // loses nothing.
        QVERIFY(saved == p.device);
        QCOMPARE(p.configurations(), (QStringList{"From device", "Plant"}));
        // The name dialog is back to its ordinary purpose.
        QCOMPARE(p.window<TFNew_Project>(WindowId::NewProject)->purpose(), NamePurpose::New);
    }

    void an_existing_name_is_refused_and_nothing_is_written() {
        Reader p;
        p.ready("6");
        p.show();
        int asked = 0;
        // Answers the name dialog once: the taken name Plant is refused with an error box, and the
        // dialog stays open until Cancel.
        std::function<void(TFNew_Project*)> answer = [&](TFNew_Project* names) {
            ++asked;
            named<QLineEdit>(*names, "E_New_Proj")->setText(QStringLiteral("Plant"));
            QTest::mouseClick(named<StyledButton>(*names, "Btn_OK"), Qt::LeftButton);
            // Refused, the dialog stays: give up.
            QVERIFY(names->isVisible());
            QTest::mouseClick(named<StyledButton>(*names, "Btn_Cancel"), Qt::LeftButton);
        };
        on_modal<TFNew_Project>(answer);
        QTest::mouseClick(named<StyledButton>(*p.read, "Btn_Read"), Qt::LeftButton);
        QCOMPARE(asked, 1);
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Error),
                 QStringList{p.text(qx::slot::new_project::kNameExists)});
        QCOMPARE(p.result(), p.text(rd::kNameCancelled));
        // Cancelling the name leaves no saved configuration, and Plant stays open.
        QVERIFY(p.read->saved_configuration().empty());
        QCOMPARE(p.configurations(), QStringList{"Plant"});
        QCOMPARE(p.shell.state.Active_Conf_Name, std::string("Plant"));
    }

    void an_image_that_cannot_become_files_is_refused_before_the_name() {
        Reader p;
        p.ready("6");
        // XOR with 0x5A changes bits in one byte, so the image no longer matches its checksum.
        p.device[p.device.size() / 2] ^= 0x5A; // the checksum no longer fits
        p.show();
        QTest::mouseClick(named<StyledButton>(*p.read, "Btn_Read"), Qt::LeftButton);
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Error).size(), 1);
        QVERIFY(p.messages().texts().front().startsWith(p.text(rd::kNotOpenable)));
        // The image is rejected before any name is asked for.
        QVERIFY(!p.window<TFNew_Project>(WindowId::NewProject)->isVisible());
        QCOMPARE(p.configurations(), QStringList{"Plant"});
    }

    void compared_with_the_open_configuration() {
        // With id 5 the only difference is the added read request; with id 6 the id change comes
        // first.
        for (const char* device_id : {"5", "6"}) {
            Reader p;
            p.ready(device_id);
            p.show();
            named<QRadioButton>(*p.read, "RB_Compare")->setChecked(true);
            QStringList shown;
            on_modal<TFReadDifferences>([&](TFReadDifferences* window) {
                shown =
                    named<QPlainTextEdit>(*window, "M_Differences")->toPlainText().split(QLatin1Char('\n'));
                QVERIFY(named<QPlainTextEdit>(*window, "M_Differences")->isReadOnly());
                qx::test::save_screenshot_if_asked(window, QStringLiteral("read_differences"));
                // Copy puts all lines, joined by newlines, on the clipboard, which is checked once
                // the window closes.
                QTest::mouseClick(named<StyledButton>(*window, "Btn_Copy"), Qt::LeftButton);
                QTest::mouseClick(named<StyledButton>(*window, "Btn_Close"), Qt::LeftButton);
            });
            QTest::mouseClick(named<StyledButton>(*p.read, "Btn_Read"), Qt::LeftButton);
            QVERIFY(p.messages().shown().empty());
            // The open configuration has no request and device id 5; the device one request and its id.
            // Each field by the label of the window that edits it, the file in brackets.
            const QString added = QStringLiteral("Modbus Read 1 (ModbusTCPM_SetAccess.xml): added");
            QStringList expected;
            if (std::string(device_id) != "5")
                expected.append(QStringLiteral("ID Device (ParGen.xml): 5 -> ") + device_id);
            QVERIFY2(!shown.isEmpty() &&
                         shown.front().startsWith(expected.isEmpty() ? added : expected.front()),
                     qPrintable(shown.join('\n')));
            // The one request on the device appears as exactly one added line.
            QVERIFY(shown.filter(added).size() == 1);
            QCOMPARE(QGuiApplication::clipboard()->text(), shown.join(QLatin1Char('\n')));
            // The verdict ends with the number of difference lines shown.
            QCOMPARE(p.result(), p.text(rd::kDifferences) + QString::number(shown.size()));
            // Comparing keeps the dialog open, and no configuration is written.
            QVERIFY(p.read->isVisible());
            QCOMPARE(p.configurations(), QStringList{"Plant"});
        }
    }

    void the_same_configuration_is_said_so() {
        Reader p;
        p.ready("5");
        p.device = qx::test::compiled_image(p.shell.state.Active_Conf_Folder);
        p.show();
        named<QRadioButton>(*p.read, "RB_Compare")->setChecked(true);
        QTest::mouseClick(named<StyledButton>(*p.read, "Btn_Read"), Qt::LeftButton);
        QVERIFY(p.messages().shown().empty());
        QCOMPARE(p.result(), QStringLiteral("The device holds the same configuration as the open one."));
        // No differences means no differences window is created.
        QVERIFY(p.read->differences_window() == nullptr);
    }

    void each_failure_is_told_and_writes_nothing() {
        struct Case {
            const char* name;
            qx::platform::RunResult run;
            bool writes;
            QString line;
        };
        // Each updater exit code maps to its own line. ProgramExit gives whether it finished and
        // its code; code 77 writes a file and still fails, and the last case never starts.
        const Case cases[] = {
            {"no answer", ProgramExit{true, 3}, false, "The device did not answer."},
            {"refused", ProgramExit{true, 4}, false, "The device refused the reading."},
            {"no configuration", ProgramExit{true, 8}, false, "The device holds no valid configuration."},
            {"cancelled", ProgramExit{true, 6}, false, "The reading was cancelled."},
            {"PC-side failure", ProgramExit{true, 1}, false, "The reading failed, code 1"},
            {"bad job", ProgramExit{true, 2}, false, "The reading failed, code 2"},
            {"an updater that knows no reading", ProgramExit{true, 7}, false,
             "The updater in use cannot read a configuration back; nothing was sent to the device."},
            {"an unknown code, file or not", ProgramExit{true, 77}, true, "The reading failed, code 77"},
            {"timed out", ProgramExit{false, -1}, false, "The updater did not finish in time."},
            {"not started", qx::Status::failure("no such program"), false,
             "The updater could not be started: no such program"},
        };
        for (const Case& c : cases) {
            // Each failure has to read the same whether the image was meant to be saved or
            // compared.
            for (const bool compare : {false, true}) {
                Reader p;
                p.ready("6");
                p.shell.platform.process.result = c.run;
                p.writes = c.writes;
                p.show();
                (compare ? named<QRadioButton>(*p.read, "RB_Compare")
                         : named<QRadioButton>(*p.read, "RB_Save"))
                    ->setChecked(true);
                QTest::mouseClick(named<StyledButton>(*p.read, "Btn_Read"), Qt::LeftButton);
                QVERIFY2(p.result() == c.line, c.name);
                // Only a start that failed has a box of its own.
                QCOMPARE(p.messages().texts(), c.run ? QStringList() : QStringList{"no such program"});
                QVERIFY2(p.configurations() == QStringList{"Plant"}, c.name);
                QVERIFY(p.read->differences_window() == nullptr);
                QVERIFY(p.read->isVisible());
                QVERIFY(named<StyledButton>(*p.read, "Btn_Read")->isEnabled());
                // Either the updater was never told a file, or the file it wrote has been removed.
                QVERIFY(p.file.empty() || !fs::exists(p.file));
            }
        }
        // Read, yet no file: a failure too.
        {
            Reader p;
            p.ready("6");
            // A normal exit with no file written still counts as unreadable.
            p.writes = false;
            p.show();
            QTest::mouseClick(named<StyledButton>(*p.read, "Btn_Read"), Qt::LeftButton);
            QVERIFY2(p.result().startsWith(p.text(rd::kNotReadable)), qPrintable(p.result()));
            QCOMPARE(p.configurations(), QStringList{"Plant"});
        }
    }

    // A read that failed and could not send the device back says that it stays in its boot loader; one
    // that sent it back says nothing more.
    void a_failed_read_that_left_the_device_in_its_boot_loader_says_so() {
        struct Case {
            qx::platform::RunResult run;
            const char* device;
            QString line;
        };
        const QString stays =
            " The device stays in its boot loader: its data exchange is stopped. Its "
            "configuration is unchanged. Restart the device to start its data exchange again.";
        const Case cases[] = {
            {ProgramExit{true, 3}, "boot_loader", "The device did not answer." + stays},
            {ProgramExit{true, 6}, "boot_loader", "The reading was cancelled." + stays},
            {ProgramExit{false, -1}, "boot_loader", "The updater did not finish in time." + stays},
            {ProgramExit{true, 3}, "application", "The device did not answer."},
            {ProgramExit{true, 8}, "application", "The device holds no valid configuration."},
        };
        for (const Case& c : cases) {
            Reader p;
            p.ready("6");
            p.shell.platform.process.result = c.run;
            p.writes = false;
            // The state file says where the device ended up: boot_loader adds the stays sentence
            // to the failure line, while application adds nothing.
            p.state = std::string("Ethernet_Update state 1\ndevice=") + c.device +
                      "\nfirmware=unchanged\nconfiguration=unchanged\n";
            p.show();
            QTest::mouseClick(named<StyledButton>(*p.read, "Btn_Read"), Qt::LeftButton);
            QCOMPARE(p.result(), c.line);
            // The result label grows to fit the longer wrapped line.
            QVERIFY(named<QLabel>(*p.read, "result_line")->height() >=
                    named<QLabel>(*p.read, "result_line")
                        ->heightForWidth(named<QLabel>(*p.read, "result_line")->width()));
            // bottom() is the last pixel row, so the button panel sits directly under the choice
            // panel with no gap.
            QCOMPARE(p.read->button_panel()->geometry().top(),
                     named<QWidget>(*p.read, "P_Choice")->geometry().bottom() + 1);
        }
    }

    void read_whole_but_the_device_stays_stopped_is_compared_and_said() {
        Reader p;
        p.ready("6");
        p.device = qx::test::compiled_image(p.shell.state.Active_Conf_Folder);
        // Exit code 9 reports a complete read after which the device stays stopped: a warning is
        // shown, and the comparison still goes ahead.
        p.shell.platform.process.result = ProgramExit{true, 9};
        p.show();
        named<QRadioButton>(*p.read, "RB_Compare")->setChecked(true);
        QTest::mouseClick(named<StyledButton>(*p.read, "Btn_Read"), Qt::LeftButton);
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Warning), QStringList{p.text(rd::kStaysStopped)});
        QCOMPARE(p.result(), p.text(rd::kSame));
    }

    void a_device_that_does_not_answer_the_ping_is_not_read() {
        struct Case {
            PingOutcome outcome;
            ScriptedMessages::Kind kind;
            int slot;
        };
        namespace ud = qx::slot::update_device;
        for (const Case& c :
             {Case{PingOutcome::NoReply, ScriptedMessages::Kind::Warning, ud::kDeviceNotFound},
              Case{PingOutcome::BadAddress, ScriptedMessages::Kind::Error, ud::kCheckIpAddress}}) {
            Reader p;
            p.ready("6");
            // Only the outcome is scripted; the other two parts are left empty.
            p.shell.platform.pinger.result = {c.outcome, {}, {}};
            p.show();
            p.shell.state.Last_IP_Address = "127.0.0.9";
            QTest::mouseClick(named<StyledButton>(*p.read, "Btn_Read"), Qt::LeftButton);
            QCOMPARE(p.messages().shown().size(), std::size_t(1));
            QCOMPARE(p.messages().shown().front().kind, c.kind);
            QCOMPARE(p.messages().shown().front().text, p.text(c.slot));
            // Without a ping answer the updater is never started.
            QVERIFY(p.shell.platform.process.calls.empty());
            QCOMPARE(p.shell.state.Last_IP_Address, std::string("127.0.0.9"));
        }
    }
};

QTEST_MAIN(Tst_Read_Device)
#include "tst_read_device.moc"
