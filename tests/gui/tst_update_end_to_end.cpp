// The whole road as a user takes it, with the real updater beside the program and the device
// simulator on 127.0.0.1: a new configuration, its three steps filled through their windows, then
// "Update Device UDP", the address typed and Execute. The simulator must end up holding the very
// bank.bin the step compiled, and the dialog must say how the update went: also with lost packets,
// with a device that stops answering halfway and with a device that refuses the protection code.
// With QX_SCREENSHOT_DIR set (the screenshot run under Xvfb) the dialog's result lines are saved.
// Then the way back: "Read from Device" reads the loaded configuration and saves it as a new one.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "app/startup.h"
#include "core/update/device_map.h"
#include "core/update/job_file.h"
#include "gui/settings/UParGen.h"
#include "gui/shell/UNew_Project.h"
#include "gui/shell/UVururivadueFirmWare.h"
#include "gui/tables/UDiagnosisModbusTCPMaster.h"
#include "gui/tables/USetAccessTCP.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/row_table_model.h"
#include "gui/update/UBoot.h"
#include "gui/update/read_device.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"
#include "testkit/image_test_support.h"
#include "testkit/update_e2e_support.h"

using qx::test::named;
using namespace qx::gui;
using qx::test::ScriptedMessages;
namespace fs = std::filesystem;

namespace {

// The program with the system's own process runner and pinger, and the real updater beside it.
struct Program : qx::test::Program {
    Program()
        : qx::test::Program(&qx::platform::system_platform().process,
                            &qx::platform::system_platform().pinger) {
        create();
        fs::copy_file(QX_UPDATER_PATH, shell.folder.path() / qx::kUpdaterProgramName);
        main->show();
    }
    fs::path bank() const { return shell.state.Active_Conf_Folder / "bin" / "bank.bin"; }

    // A step button of the main window, by its object name, whose modal window `fill` works in and
    // closes.
    template <class Window> void step(const char* button, WindowId id, std::function<void(Window*)> fill) {
        bool seen = false;
        qx::test::on_next_modal([&](QWidget*) {
            seen = true;
            fill(window<Window>(id));
        });
        QTest::mouseClick(qx::test::named<StyledButton>(*main, button), Qt::LeftButton);
        QVERIFY2(seen, "the step's window did not open");
        QVERIFY(!window<Window>(id)->isVisible());
    }
};

// One full read request and one write request, as a spreadsheet would hold them.
const QString kReadRow = QStringLiteral(
    "127.0.0.20\t502\t1\tHolding Register\t0\t10\t100\t3\t0\t0\tN\tLittle\tNone\tN\tN\tN\tTank level");
const QString kWriteRow = QStringLiteral(
    "127.0.0.20\t502\t1\tHolding Register\t100\t4\t100\tN\t3\t0\t0\tN\tLittle\tNone\tN\tN\tN\tSet points");

// New, Set Communication, Set Access and Error / Diagnosis through their windows.
void fill_configuration(Program& p) {
    p.step<TFNew_Project>("Btn_New", WindowId::NewProject, [](TFNew_Project* d) {
        QTest::keyClicks(named<QLineEdit>(*d, "E_New_Proj"), QStringLiteral("Plant E2E"));
        QTest::keyClick(named<QLineEdit>(*d, "E_New_Proj"), Qt::Key_Return);
    });
    QCOMPARE(p.shell.state.Active_Conf_Name, std::string("Plant E2E"));
    p.step<TFParGen>("Btn_Prm_Gen", WindowId::SetCommunication, [](TFParGen* d) {
        // The converter's own address: the one the update is sent to, so no question about it.
        const char* const octets[] = {"127", "0", "0", "1"};
        for (int i = 0; i < 4; ++i) {
            auto* field = d->findChild<QLineEdit*>(QStringLiteral("E_Modbus_TCP_Master_IP%1").arg(i + 1));
            QVERIFY(field);
            field->setText(QString::fromLatin1(octets[i]));
        }
        QTest::mouseClick(d->findChild<QAbstractButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
    });
    p.step<TFSetAccessTCP>("Btn_Set_Access", WindowId::SetAccess, [](TFSetAccessTCP* d) {
        for (auto [list, row] :
             {std::pair{qx::AccessList::Read, kReadRow}, {qx::AccessList::Write, kWriteRow}}) {
            d->select_request(list, 1);
            GridView* grid = d->grid(list);
            grid->setCurrentIndex(grid->grid_model()->index(0, 0));
            QApplication::clipboard()->setText(row);
            QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
        }
        QTest::mouseClick(qx::test::named<StyledButton>(*d, "Btn_OK"), Qt::LeftButton);
    });
    p.step<TFDiagnosisModbusTCPMaster>(
        "Btn_Diagnosis", WindowId::Diagnosis, [](TFDiagnosisModbusTCPMaster* d) {
            auto* grid = qx::test::named<GridView>(*d, "ACG");
            grid->setCurrentIndex(grid->grid_model()->index(0, 0));
            QApplication::clipboard()->setText(QStringLiteral("127.0.0.20\tPump station"));
            QTest::keyClick(grid, Qt::Key_V, Qt::ControlModifier);
            QTest::mouseClick(qx::test::named<StyledButton>(*d, "Btn_OK"), Qt::LeftButton);
        });
    QVERIFY2(p.shell.messages.shown().empty(), qPrintable(p.shell.messages.texts().join(QLatin1Char('\n'))));
    for (const char* file : {"ParGen.xml", "ModbusTCPM_SetAccess.xml", "Diagnosis.xml"})
        QVERIFY2(fs::exists(p.shell.state.Active_Conf_Folder / file), file);
}

// "Update Device UDP": the image is compiled, then in the dialog the address is typed, the
// configuration chosen with read back, and Execute pressed. Gives the dialog's result line.
// `before_execute` runs just before the click, once the image was compiled.
QString update_device(Program& p, const QString& screenshot,
                      const std::function<void()>& before_execute = {}) {
    QString line;
    qx::test::on_next_modal([&](QWidget*) {
        TFBoot* boot = p.window<TFBoot>(WindowId::UpdateDevice);
        named<QLineEdit>(*boot, "E_IP1")->clear();
        named<QLineEdit>(*boot, "E_IP2")->clear();
        named<QLineEdit>(*boot, "E_IP3")->clear();
        named<QLineEdit>(*boot, "E_IP4")->clear();
        QVERIFY(QTest::qWaitForWindowActive(boot));
        // Typed into each field itself: the keys go nowhere else even while the window system is
        // still moving the focus (the dot's move to the next field has tests of its own).
        const char* parts[] = {"127", "0", "0", "1"};
        for (int k = 0; k < 4; ++k)
            QTest::keyClicks(named<QLineEdit>(*boot, ("E_IP" + std::to_string(k + 1)).c_str()),
                             QString::fromLatin1(parts[k]));
        named<QComboBox>(*boot, "CB_Update_Options")->setCurrentIndex(2); // Configuration
        named<QCheckBox>(*boot, "CB_Update_Option_Read_Back")->setChecked(true);
        if (before_execute)
            before_execute();
        // Returns once the updater has ended.
        QTest::mouseClick(named<StyledButton>(*boot, "Btn_Update"), Qt::LeftButton);
        line = named<QLabel>(*boot, "result_line")->text();
        qx::test::save_screenshot_if_asked(boot, screenshot);
        QTest::mouseClick(named<StyledButton>(*boot, "Btn_Cancel"), Qt::LeftButton);
    });
    QTest::mouseClick(named<StyledButton>(*p.main, "Btn_CreateBin"), Qt::LeftButton);
    return line;
}

// Runs `action` once `window` is the modal window on the screen (another modal one is left alone).
void when_modal(QWidget* window, std::function<void()> action) {
    qx::test::on_modal_where([window](QWidget* w) { return w == window; },
                             [action = std::move(action)](QWidget*) { action(); });
}

} // namespace

class TstUpdateEndToEnd : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        qx::test::install_look();
        // A failed run's window would wait for someone to close it.
        qputenv("QX_UPDATE_CLOSE_AFTER_MS", "300");
    }

    void configuration_arrives_and_the_dialog_reports_each_outcome_data() {
        QTest::addColumn<QStringList>("device");
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("arrives");
        QTest::addColumn<bool>("flash_untouched");
        QTest::addColumn<bool>("image_refused"); // a request's function code 0 slipped into the image
        const QString boot_loader = " The device stays in its boot loader: its data exchange is stopped.";
        QTest::newRow("clean") << QStringList{} << "Update finished" << true << false << false;
        QTest::newRow("every 5th packet lost")
            << QStringList{"--drop-every", "5"} << "Update finished" << true << false << false;
        QTest::newRow("stops answering halfway")
            << QStringList{"--stop-after", "20"}
            << "Update failed: the device did not answer." + boot_loader +
                   " Its configuration is only half written. Load the configuration again."
            << false << false << false;
        QTest::newRow("refuses the protection code")
            << QStringList{"--refuse-protection"}
            << "Update failed: the device refused the update." + boot_loader +
                   " Its configuration is unchanged. Restart the device to start its data exchange again."
            << false << true << false;
        QTest::newRow("refuses the configuration image")
            << QStringList{}
            << "Update failed: the device refused the configuration and now holds no valid configuration." +
                   boot_loader
            << false << false << true;
    }

    void configuration_arrives_and_the_dialog_reports_each_outcome() {
        QFETCH(QStringList, device);
        QFETCH(QString, line);
        QFETCH(bool, arrives);
        QFETCH(bool, flash_untouched);
        QFETCH(bool, image_refused);
        Program p;
        fill_configuration(p);
        if (QTest::currentTestFailed())
            return;

        const fs::path flash = p.shell.folder.path() / "device" / "flash.bin";
        fs::create_directories(flash.parent_path());
        std::vector<std::string> options;
        for (const QString& o : device)
            options.push_back(o.toStdString());
        qx::test::DeviceSim sim(flash, options, "127.0.0.1");
        QVERIFY2(sim.running(), "the simulator cannot listen on 127.0.0.1");

        const QString shown = update_device(
            p,
            QStringLiteral("update_result_") +
                QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')),
            [&] {
                if (image_refused)
                    qx::test::write_all(p.bank(),
                                        qx::test::with_function_code(qx::test::read_all(p.bank()), 0, 0));
            });
        const std::string said = sim.stop();
        QVERIFY2(p.shell.messages.shown().empty(),
                 qPrintable(p.shell.messages.texts().join(QLatin1Char('\n'))));
        QCOMPARE(shown, line);
        const fs::path received = flash.parent_path() / "bank.bin";
        if (arrives) {
            QVERIFY(fs::exists(p.bank()));
            QVERIFY2(fs::exists(received), said.c_str());
            QVERIFY(qx::test::read_all(received) == qx::test::read_all(p.bank()));
        } else {
            QVERIFY2(!fs::exists(received), said.c_str());
        }
        if (flash_untouched) {
            const auto area = qx::update::kConfigurationArea;
            QVERIFY(qx::test::read_all(flash).substr(area.start, area.size) ==
                    std::string(area.size, '\xFF'));
        }
    }

    // Loaded, then read back through the dialog and saved: the new configuration, now the open one,
    // compiles to the very image that was loaded; compared, the device holds the same.
    void configuration_read_back_is_saved_and_compared() {
        Program p;
        fill_configuration(p);
        if (QTest::currentTestFailed())
            return;
        const fs::path flash = p.shell.folder.path() / "device" / "flash.bin";
        fs::create_directories(flash.parent_path());
        qx::test::DeviceSim sim(flash, {}, "127.0.0.1");
        QVERIFY2(sim.running(), "the simulator cannot listen on 127.0.0.1");
        QCOMPARE(update_device(p, QStringLiteral("update_result_before_reading")),
                 QStringLiteral("Update finished"));
        const std::string loaded = qx::test::read_all(p.bank());

        auto* read = p.window<TFReadDevice>(WindowId::ReadDevice);
        QString compared;
        qx::test::on_next_modal([&](QWidget*) {
            named<QRadioButton>(*read, "RB_Compare")->setChecked(true);
            QTest::mouseClick(named<StyledButton>(*read, "Btn_Read"),
                              Qt::LeftButton); // returns once the updater has ended
            compared = named<QLabel>(*read, "result_line")->text();
            qx::test::save_screenshot_if_asked(read, QStringLiteral("read_result_same"));
            QTest::mouseClick(named<StyledButton>(*read, "Btn_Cancel"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_ReadDevice"), Qt::LeftButton);
        QVERIFY2(p.shell.messages.shown().empty(),
                 qPrintable(p.shell.messages.texts().join(QLatin1Char('\n'))));
        QCOMPARE(compared, QStringLiteral("The device holds the same configuration as the open one."));

        qx::test::on_next_modal([&](QWidget*) {
            named<QRadioButton>(*read, "RB_Save")->setChecked(true);
            auto* names = p.window<TFNew_Project>(WindowId::NewProject);
            when_modal(names, [names] {
                QTest::keyClicks(named<QLineEdit>(*names, "E_New_Proj"), QStringLiteral("Plant read back"));
                QTest::keyClick(named<QLineEdit>(*names, "E_New_Proj"), Qt::Key_Return);
            });
            QTest::mouseClick(named<StyledButton>(*read, "Btn_Read"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_ReadDevice"), Qt::LeftButton);
        const std::string said = sim.stop();
        QVERIFY2(p.shell.messages.shown().empty(),
                 qPrintable(p.shell.messages.texts().join(QLatin1Char('\n'))));
        QVERIFY(!read->isVisible());
        QCOMPARE(p.shell.state.Active_Conf_Name, std::string("Plant read back"));
        QVERIFY2(qx::test::compiled_image(p.shell.state.Active_Conf_Folder) == loaded, said.c_str());
    }
};

QTEST_MAIN(TstUpdateEndToEnd)
#include "tst_update_end_to_end.moc"
