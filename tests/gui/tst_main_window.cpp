// The main window: start-up, step dispatch, language change, settings on close, the version-check
// timer, the links, a program started and waited for.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include "app/startup.h"
#include "core/image/config_image.h"
#include "core/shell/version.h"
#include "core/strings/slots.h"
#include "gui/live/live_view.h"
#include "gui/shell/UAbout.h"
#include "gui/shell/UNew_Project.h"
#include "gui/shell/UOpenConf.h"
#include "gui/widgets/program_wait.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/shapes.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"

using qx::test::named;
using namespace qx::gui;
using qx::test::ScriptedMessages;

namespace {

const char* const kSettingsAllOn = "<Conf_Settings><lastproj><projectname>Alpha</projectname></"
                                   "lastproj><lastipadd><ipaddress>10.0.0.7</ipaddress>"
                                   "</lastipadd><lastlang><language>English</language></"
                                   "lastlang><lastinternet><enable_internet>1</enable_internet>"
                                   "<enable_update>1</enable_update><enable_jump_field_tables>0</"
                                   "enable_jump_field_tables><Double_Click_Auto_Size>1"
                                   "</Double_Click_Auto_Size></lastinternet></Conf_Settings>";

// A step dialog stand-in: counts showings and, for the update step, takes the kind of update.
class ProbeDialog final : public QDialog, public LanguageWindow, public UpdateWindow {
public:
    // The log and the name are both optional. With a null log, Set_Lang records nothing, so only
    // probes built with a log can appear in the language-change checks.
    explicit ProbeDialog(std::vector<QString>* log = nullptr, QString name = {})
        : log_(log), name_(std::move(name)) {}
    // Counts the calls to exec, so a test can assert which step opened which dialog and how many
    // times.
    int shown = 0;
    // Holds the last value passed to set_Form_Type. It stays 0 if the main window never set it.
    int form_type = 0;
    // Runs inside exec after the count goes up and before the result is returned. This lets a test
    // change program state as if the user had acted in the dialog.
    std::function<void()> on_show;
    // Never blocks or shows anything. It returns result_ at once, so a click on a step comes back
    // straight to the test.
    int exec() override {
        ++shown;
        if (on_show)
            on_show();
        return result_;
    }
    // Changes what every later exec returns, for example Accepted to act as the dialog's OK.
    void set_result(int r) { result_ = r; }
    // Appends this probe's name to the shared log. A language change that reaches this window
    // therefore leaves one entry per call.
    void Set_Lang() override {
        if (log_)
            log_->push_back(name_);
    }
    void set_Form_Type(int type) override { form_type = type; }

private:
    std::vector<QString>* log_;
    QString name_;
    // Starts as Rejected, so each showing acts as Cancel until a test calls set_result.
    int result_ = QDialog::Rejected;
};

// The whole program's windows in a temporary executable folder.
using qx::test::Program;

// Fires the main window's update timer now, as the end of its interval would.
void fire_update_timer(QObject& main) {
    // Emitting timeout through a direct connection runs the main window's slot before invokeMethod
    // returns. The request, the label change and the new interval can then be checked on the next
    // line. QVERIFY fails the test if the call cannot be made.
    QVERIFY(QMetaObject::invokeMethod(named<QTimer>(main, "Timer_Update"), "timeout", Qt::DirectConnection));
}

} // namespace

// Each test slot builds its own Program, so windows, the executable folder and the scripted
// services start fresh every time. Only the look set in initTestCase carries over between slots.
class TstMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs once before any test slot, so every window built later in any test gets the same look.
    void initTestCase() { qx::test::install_look(); }

    void start_up_without_settings_file() {
        Program p;
        // start builds the windows but reports nothing. Start-up problems reach the message sink
        // only when report_start_up is called later.
        p.start();
        const auto& state = p.shell.state;
        QCOMPARE(p.main->windowTitle(),
                 QStringLiteral("Quonix - Configurator QX-CFG1 - DeviceNet Slave / Modbus TCP Master "));
        QCOMPARE(p.main->size(), QSize(694, 440));
        // Equal minimum and maximum sizes mean the main window cannot be resized.
        QCOMPARE(p.main->minimumSize(), p.main->maximumSize());
        for (const char* sub : {"MASTER", "PROJECTS", "LANGUAGE"})
            QVERIFY2(p.shell.folder.exists(sub), sub);
        QVERIFY(!state.has_active_configuration());
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf")->text(), QStringLiteral("None Configuration Opened "));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf_L2")->text(),
                 QStringLiteral("Use Step1 to open or create new configuration"));
        QCOMPARE(named<QLabel>(*p.main, "L_SW_Code")->text(), QStringLiteral("QX-CFG1"));
        QCOMPARE(named<QLabel>(*p.main, "L_SW_Desc")->text(),
                 QStringLiteral("DeviceNet Slave / Modbus TCP Master - Converter"));
        // With no settings file, the update timer is not running. Its interval is still set to
        // 60000 ms, one minute, ready for the first check.
        QVERIFY(!named<QTimer>(*p.main, "Timer_Update")->isActive());
        QCOMPARE(named<QTimer>(*p.main, "Timer_Update")->interval(), 60000);
        QVERIFY(named<QLabel>(*p.main, "LL_Update")->isHidden());
        // A missing settings file is not reported: after report_start_up the message list is still
        // empty.
        p.main->report_start_up();
        QVERIFY(p.messages().shown().empty());
        // The window registry holds every window once, in start-up order.
        QCOMPARE(p.shell.windows.ids(),
                 (std::vector<WindowId>{WindowId::Main, WindowId::NewProject, WindowId::OpenConf,
                                        WindowId::About, WindowId::SoftOptions, WindowId::SetCommunication,
                                        WindowId::UpdateDevice, WindowId::SetAccess, WindowId::Diagnosis,
                                        WindowId::ReadDevice, WindowId::LiveView}));
    }

    void controls_have_their_places_and_texts() {
        Program p;
        p.start();
        struct Row {
            QWidget* widget;
            QRect geometry; // empty size: only the position is fixed
            QString text;
            QString hint;
        };
        auto* m = p.main.get();
        // Expected layout of the main window. The y values of the step labels (128, 172 and so on)
        // put each label level with its row of buttons.
        const Row rows[] = {
            {named<QLabel>(*m, "L_SW_Code"), {16, 8, 0, 0}, "QX-CFG1", {}},
            {named<QLabel>(*m, "L_SW_Desc"),
             {16, 42, 0, 0},
             "DeviceNet Slave / Modbus TCP Master - Converter",
             {}},
            {named<QLabel>(*m, "LL_Update"), {208, 19, 294, 17}, {}, {}},
            {named<StyledButton>(*m, "Btn_Info"), {516, 8, 50, 50}, {}, "Information"},
            {named<StyledButton>(*m, "Btn_Opz"), {574, 8, 50, 50}, {}, "Options"},
            {named<StyledButton>(*m, "Btn_Close"), {632, 8, 50, 50}, {}, "Close Configurator"},
            {named<QLabel>(*m, "L_Begin"), {16, 84, 0, 0}, "Begin", {}},
            {named<Shape>(*m, "Shape2"), {80, 70, 348, 36}, {}, {}},
            {named<QLabel>(*m, "L_Name_Conf"), {87, 75, 0, 0}, "None Configuration Opened ", {}},
            {named<QLabel>(*m, "L_Name_Conf_L2"),
             {87, 88, 0, 0},
             "Use Step1 to open or create new configuration",
             {}},
            {named<QLabel>(*m, "L_Step_1"), {16, 128, 0, 0}, "Step 1", {}},
            {named<StyledButton>(*m, "Btn_New"),
             {80, 112, 170, 36},
             "New Configuration",
             "Create a new configuration for the device"},
            {named<StyledButton>(*m, "Btn_Open"),
             {258, 112, 170, 36},
             "Open Configuration",
             "Open an exists configuration"},
            {named<QLabel>(*m, "L_Step_2"), {16, 172, 0, 0}, "Step 2", {}},
            {named<StyledButton>(*m, "Btn_Prm_Gen"),
             {80, 156, 170, 36},
             "Set Communication",
             "Set the main parameters of Protocols"},
            {named<QLabel>(*m, "L_Step_3"), {16, 216, 0, 0}, "Step 3", {}},
            {named<StyledButton>(*m, "Btn_Set_Access"), {80, 200, 170, 36}, "Set Access", {}},
            {named<QLabel>(*m, "L_Step_4"), {16, 260, 0, 0}, "Step 4", {}},
            {named<StyledButton>(*m, "Btn_Diagnosis"),
             {80, 244, 170, 36},
             "Error / Diagnosis",
             "Set the Rules for the Error / Diagnosis"},
            {named<QLabel>(*m, "L_Step_5"), {16, 304, 0, 0}, "Step 5", {}},
            {named<StyledButton>(*m, "Btn_CreateBin"),
             {80, 288, 170, 36},
             "Update Device UDP",
             "Update the actual Firmware and/or Configuration in the device"},
            {named<StyledButton>(*m, "Btn_ReadDevice"),
             {258, 288, 170, 36},
             "Read from Device",
             "Read the configuration of a device: save it as a new configuration or compare it with the open "
             "one"},
            {named<StyledButton>(*m, "Btn_Report"),
             {436, 70, 170, 36},
             "Print Report",
             "Write a report of the configuration as a PDF file"},
            {named<Shape>(*m, "Shape1"), {10, 339, 674, 1}, {}, {}},
        };
        for (const Row& r : rows) {
            // Labels each failure with the class name and the expected text, for example "QLabel:
            // Step 1", so a failed row can be found in the log.
            const QString name = r.widget->metaObject()->className() + (": " + r.text);
            // The position is always checked. The size is checked only for rows with a non-empty
            // size; labels sized by their content are instead checked for showing their whole
            // text.
            QVERIFY2(r.widget->pos() == r.geometry.topLeft(), qPrintable(name));
            if (!r.geometry.size().isEmpty())
                QVERIFY2(r.widget->size() == r.geometry.size(), qPrintable(name));
            if (!r.text.isEmpty()) {
                const auto* label = qobject_cast<QLabel*>(r.widget);
                const auto* button = qobject_cast<QAbstractButton*>(r.widget);
                // Every row that has a text is a label or a button, and its text is compared
                // through the matching accessor.
                QCOMPARE(label ? label->text() : button->text(), r.text);
                // The whole text is visible.
                if (label)
                    QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(name));
            }
            // A row with no hint expects an empty tool tip, so an extra tool tip also fails the
            // test.
            QCOMPARE(r.widget->toolTip(), r.hint);
            // Every control must lie wholly inside the window's rectangle, so nothing is cut off
            // at the fixed size.
            QVERIFY2(m->rect().contains(r.widget->geometry()), qPrintable(name));
        }
        // The web address sits level with "Step 5", at 565 unless the host name needs more room.
        QCOMPARE(named<ClickLabel>(*m, "L_Quonix")->text(), QString::fromLatin1(qx::kMakerHost));
        QCOMPARE(named<ClickLabel>(*m, "L_Quonix")->y(), 304);
        // The link's x may move left of 565 to fit a long host name but never further right.
        // Together with the containment and width checks below, the whole host name stays visible.
        QVERIFY(named<ClickLabel>(*m, "L_Quonix")->x() <= 565);
        QVERIFY(m->rect().contains(named<ClickLabel>(*m, "L_Quonix")->geometry()));
        QVERIFY(named<ClickLabel>(*m, "L_Quonix")->width() >=
                named<ClickLabel>(*m, "L_Quonix")->sizeHint().width());
        // Btn_ReadDevice spans x 258 to 428 at y 288 to 324. The link at y 304 must not overlap
        // it, however far left it moves.
        QVERIFY(!named<ClickLabel>(*m, "L_Quonix")
                     ->geometry()
                     .intersects(named<StyledButton>(*m, "Btn_ReadDevice")->geometry()));
        for (QLabel* bold_grey : std::initializer_list<QLabel*>{
                 named<QLabel>(*m, "L_SW_Desc"), named<QLabel>(*m, "L_Begin"), named<QLabel>(*m, "L_Step_1"),
                 named<QLabel>(*m, "L_Step_5"), named<ClickLabel>(*m, "L_Quonix")})
            QVERIFY(bold_grey->font().bold());
        // QFont::pixelSize returns -1 when a size was set in points, so this also checks that the
        // code font is sized in pixels.
        QCOMPARE(named<QLabel>(*m, "L_SW_Code")->font().pixelSize(), 32);
    }

    // The Live View's button beside Set Access: where the build has the Live View it works while a
    // configuration is open; elsewhere it stays disabled and its tool tip says why.
    void live_view_button_follows_the_build_and_the_open_configuration() {
        Program p;
        // The folder Alpha exists, but with no settings file nothing is opened at start-up, so the
        // button must begin disabled.
        p.shell.folder.make_configuration("Alpha");
        p.start();
        auto* button = named<StyledButton>(*p.main, "Btn_LiveView");
        QCOMPARE(button->geometry(), QRect(258, 200, 170, 36));
        QCOMPARE(button->text(), p.text(qx::slot::live_view::kCaption));
        // The expected hint depends on live_view_built(), so the same test holds in builds with
        // and without the Live View.
        const int hint_slot = live_view_built() ? qx::slot::live_view::kHint : qx::slot::live_view::kNotBuilt;
        const QString hint = p.text(hint_slot);
        QCOMPARE(button->toolTip(), hint);
        QVERIFY(!button->isEnabled());
        p.shell.open_configuration("Alpha");
        // Set_Lang is called after opening so the main window refreshes its controls from the new
        // state. The enabled state is then compared with the build, and the hint must not change.
        p.main->Set_Lang();
        QCOMPARE(button->isEnabled(), live_view_built());
        QCOMPARE(button->toolTip(), hint);
        // Nothing of it is built at start-up.
        QVERIFY(!p.shell.windows.built(WindowId::LiveView));
    }

    void start_up_with_settings_file() {
        Program p;
        // The configuration folder must exist before start, because a remembered name whose folder
        // is missing is dropped (see start_up_with_deleted_configuration).
        p.shell.folder.make_configuration("Alpha");
        p.shell.folder.write("Vururivadu.xml", kSettingsAllOn);
        p.start();
        const auto& state = p.shell.state;
        QCOMPARE(state.Active_Conf_Name, std::string("Alpha"));
        // Paths are compared through path_qs, so both sides are formatted the same way before
        // comparison.
        QCOMPARE(path_qs(state.Active_Conf_Folder), path_qs(p.shell.folder.projects() / "Alpha"));
        QCOMPARE(path_qs(state.ParGen_File), path_qs(p.shell.folder.projects() / "Alpha" / "ParGen.xml"));
        QCOMPARE(state.Last_IP_Address, std::string("10.0.0.7"));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf")->text(),
                 QStringLiteral("Opened Configuration of the Converter : "));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf_L2")->text(), QStringLiteral("Alpha"));
        // Both flags are 1 in kSettingsAllOn, so the timer runs from start-up with the one-minute
        // interval.
        QVERIFY(named<QTimer>(*p.main, "Timer_Update")->isActive());
        QCOMPARE(named<QTimer>(*p.main, "Timer_Update")->interval(), 60000);
    }

    void start_up_with_deleted_configuration() {
        Program p;
        p.shell.folder.write("Vururivadu.xml", kSettingsAllOn); // names Alpha, which does not exist
        p.start();
        QVERIFY(!p.shell.state.has_active_configuration());
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf")->text(), QStringLiteral("None Configuration Opened "));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf_L2")->text(),
                 QStringLiteral("Use Step1 to open or create new configuration"));
        // Step 2 refuses without an active configuration, just as it does when no name was
        // remembered.
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Prm_Gen"), Qt::LeftButton);
        QCOMPARE(p.messages().texts(), QStringList{"Error! Project not Valid"});
        p.main->close();
        // Closing rewrites the settings with an empty projectname, so the name of the deleted
        // configuration is not kept for the next start.
        QVERIFY(QString::fromStdString(p.shell.folder.read("Vururivadu.xml"))
                    .startsWith("<Conf_Settings><lastproj><projectname></projectname></lastproj>"));
    }

    void remembered_name_must_be_a_folder_directly_under_projects() {
        // The four names are a parent escape, a nested path, the current directory and the parent
        // directory. Each must be refused. Each gets its own Program, so one case cannot affect
        // the next.
        for (const std::string name : {"../outside", "Alpha/inner", ".", ".."}) {
            Program p;
            // Both targets exist on disk, so a refusal proves the name's form was rejected, not
            // that a folder was missing.
            p.shell.folder.make_configuration("Alpha/inner");
            p.shell.folder.write("outside/keep", "");
            p.shell.folder.write("Vururivadu.xml", "<Conf_Settings><lastproj><projectname>" + name +
                                                       "</projectname></lastproj></Conf_Settings>");
            p.start();
            QVERIFY2(!p.shell.state.has_active_configuration(), name.c_str());
            QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf")->text(),
                     QStringLiteral("None Configuration Opened "));
        }
    }

    void unreadable_settings_file_is_reported_after_show() {
        Program p;
        // The XML is cut off, so the file cannot be read.
        p.shell.folder.write("Vururivadu.xml", "<Conf_Settings><lastproj>");
        p.start();
        // After a failed read the state keeps its default address, 192.168.2.205.
        QCOMPARE(p.shell.state.Last_IP_Address, std::string("192.168.2.205"));
        QVERIFY(p.messages().shown().empty());
        // The warning is held back until report_start_up and then shown once, naming the file.
        p.main->report_start_up();
        QCOMPARE(p.messages().shown().size(), std::size_t(1));
        QCOMPARE(p.messages().shown()[0].kind, ScriptedMessages::Kind::Warning);
        QVERIFY(p.messages().shown()[0].text.contains("Vururivadu.xml"));
    }

    // Data rows for the next test. Each row's integer is an index into its buttons and dialogs
    // arrays, so the order of rows, buttons and dialogs must match.
    void later_steps_refuse_without_configuration_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("Set Communication") << 0;
        QTest::newRow("Set Access") << 1;
        QTest::newRow("Error / Diagnosis") << 2;
        QTest::newRow("Update Device UDP") << 3;
    }
    void later_steps_refuse_without_configuration() {
        // Reads the current row's index. The test function then runs once per data row.
        QFETCH(int, button);
        Program p;
        p.start();
        ProbeDialog comm, access, diagnosis, update;
        // Registering the probes under the step ids makes the main window's buttons show them
        // instead of the real dialogs.
        p.shell.windows.add(WindowId::SetCommunication, &comm);
        p.shell.windows.add(WindowId::SetAccess, &access);
        p.shell.windows.add(WindowId::Diagnosis, &diagnosis);
        p.shell.windows.add(WindowId::UpdateDevice, &update);
        StyledButton* const buttons[] = {
            named<StyledButton>(*p.main, "Btn_Prm_Gen"), named<StyledButton>(*p.main, "Btn_Set_Access"),
            named<StyledButton>(*p.main, "Btn_Diagnosis"), named<StyledButton>(*p.main, "Btn_CreateBin")};
        ProbeDialog* const dialogs[] = {&comm, &access, &diagnosis, &update};

        // Without a configuration, the click must give one error, show no dialog and write no
        // image.
        QTest::mouseClick(buttons[button], Qt::LeftButton);
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Error), QStringList{"Error! Project not Valid"});
        for (ProbeDialog* d : dialogs)
            QCOMPARE(d->shown, 0);
        QVERIFY(!p.shell.folder.exists("PROJECTS/bin"));

        // With a configuration open the same button opens its own dialog and nothing else.
        p.messages().clear();
        p.shell.open_configuration("Beta");
        QTest::mouseClick(buttons[button], Qt::LeftButton);
        QVERIFY(p.messages().shown().empty());
        // Exactly one probe is shown, the one at the row's index. No other step's dialog opens.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(dialogs[i]->shown, i == button ? 1 : 0);
        // Row 3, the update step, sets form type 1 before showing its dialog. It has already
        // written bank.bin under the configuration's bin folder, sized exactly qx::kImageSize
        // bytes.
        if (button == 3) {
            QCOMPARE(update.form_type, 1);
            QCOMPARE(std::filesystem::file_size(p.shell.folder.projects() / "Beta" / "bin" / "bank.bin"),
                     std::uintmax_t(qx::kImageSize));
        }
    }

    // Steps 3 and 4 open the real table dialogs created at start-up, filled from the configuration.
    void table_steps_open_their_dialogs() {
        Program p;
        p.start();
        p.shell.open_configuration("Delta");
        // Diagnosis.xml is written after the configuration is opened, so the dialog must read it
        // when its step opens it.
        p.shell.folder.write("PROJECTS/Delta/Diagnosis.xml",
                             "<Diagnosis><IP_Address_List><row IP_Address=\"10.0.0.7\" Mnemonic=\"x\"/>"
                             "</IP_Address_List></Diagnosis>");
        const std::pair<StyledButton*, const char*> steps[] = {
            {named<StyledButton>(*p.main, "Btn_Set_Access"), "qx::gui::TFSetAccessTCP"},
            {named<StyledButton>(*p.main, "Btn_Diagnosis"), "qx::gui::TFDiagnosisModbusTCPMaster"}};
        for (const auto& [button, class_name] : steps) {
            QString shown_class;
            QString first_cell;
            // The callback records the class and, where there is a table, the first cell. It then
            // rejects the dialog so the modal loop ends and the click returns.
            qx::test::on_next_modal([&](QWidget* w) {
                shown_class = QString::fromLatin1(w->metaObject()->className());
                if (auto* view = w->findChild<QTableView*>())
                    first_cell = view->model()->index(0, 0).data().toString();
                static_cast<QDialog*>(w)->reject();
            });
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(shown_class, QString::fromLatin1(class_name));
            // Only the diagnosis step has a known first row to check. The button is picked out by
            // pointer identity.
            if (button == named<StyledButton>(*p.main, "Btn_Diagnosis"))
                QCOMPARE(first_cell, QStringLiteral("10.0.0.7"));
        }
        QVERIFY(p.messages().shown().empty());
    }

    // The real Set Communication dialog is created at start-up and opened by its step, showing the
    // active configuration's settings.
    void set_communication_step_opens_its_dialog() {
        Program p;
        p.start();
        p.shell.open_configuration("Gamma");
        // ParGen.xml is written after the configuration is opened, so the dialog must read it when
        // it is shown. The value of TCP_IP_1 must appear in the first octet field.
        p.shell.folder.write("PROJECTS/Gamma/ParGen.xml", "<Par_Gen><TCP_IP_1>10</TCP_IP_1></Par_Gen>");
        QString shown_class;
        QString first_octet;
        qx::test::on_next_modal([&](QWidget* w) {
            shown_class = QString::fromLatin1(w->metaObject()->className());
            if (auto* e = w->findChild<QLineEdit*>("E_Modbus_TCP_Master_IP1"))
                first_octet = e->text();
            static_cast<QDialog*>(w)->reject();
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Prm_Gen"), Qt::LeftButton);
        QVERIFY(p.messages().shown().empty());
        QCOMPARE(shown_class, QStringLiteral("qx::gui::TFParGen"));
        QCOMPARE(first_octet, QStringLiteral("10"));
    }

    void update_step_stops_on_a_file_it_cannot_compile() {
        struct Case {
            const char* file;
            const char* text;
            const char* shown; // a part of the message
        };
        // The first case is XML that cannot be parsed. The second is well-formed XML whose Type
        // value is rejected. The message must name both the file and the problem.
        const Case cases[] = {
            {"ParGen.xml", "<ParGen><unclosed>", "ParGen.xml"},
            // A request whose Type gives no Modbus function never reaches the device.
            {"ModbusTCPM_SetAccess.xml",
             "<BACnet_to_Modbus><Modbus_Read><row IP_Address=\"10.0.0.1\" Port=\"502\" Slave_ID=\"1\" "
             "Type=\"Holding Registers\" Address=\"0\" NPoint=\"1\" PollTime=\"100\" MaxError=\"3\" "
             "Position=\"0\" Bit=\"0\"/></Modbus_Read><Modbus_Write/></BACnet_to_Modbus>",
             "Modbus_Read row 1, attribute \"Type\": the value \"Holding Registers\" is not one of"},
        };
        // Each case gets a fresh Program, so the message count and the bin folder start empty.
        for (const Case& c : cases) {
            Program p;
            p.start();
            ProbeDialog update;
            p.shell.windows.add(WindowId::UpdateDevice, &update);
            p.shell.open_configuration("Broken");
            p.shell.folder.write(std::string("PROJECTS/Broken/") + c.file, c.text);
            QTest::mouseClick(named<StyledButton>(*p.main, "Btn_CreateBin"), Qt::LeftButton);
            // The update dialog is not shown, only one message appears, and no partial image is
            // left behind.
            QCOMPARE(update.shown, 0);
            QCOMPARE(p.messages().shown().size(), std::size_t(1));
            QVERIFY2(p.messages().shown()[0].text.contains(c.file), qPrintable(p.messages().shown()[0].text));
            QVERIFY2(p.messages().shown()[0].text.contains(c.shown),
                     qPrintable(p.messages().shown()[0].text));
            QVERIFY(!p.shell.folder.exists("PROJECTS/Broken/bin/bank.bin"));
        }
    }

    void tool_buttons_work_without_configuration() {
        Program p;
        p.start();
        bool about_seen = false;
        // The About box must be the modal shown by Btn_Info. Closing it lets the click return.
        qx::test::on_next_modal([&](QWidget* modal) {
            about_seen = qobject_cast<TFAbout*>(modal) != nullptr;
            modal->close();
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Info"), Qt::LeftButton);
        QVERIFY(about_seen);

        // New and Open are both cancelled. Neither may show a message when no configuration is
        // open.
        qx::test::on_next_modal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_New"), Qt::LeftButton);
        qx::test::on_next_modal([](QWidget* modal) { qobject_cast<QDialog*>(modal)->reject(); });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Open"), Qt::LeftButton);
        QVERIFY(p.messages().shown().empty());

        // Close hides the main window and writes the settings file even though no configuration
        // was ever opened.
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Close"), Qt::LeftButton);
        QVERIFY(!p.main->isVisible());
        QVERIFY(p.shell.folder.exists("Vururivadu.xml"));
    }

    void options_ok_saves_and_rearms_the_timer() {
        Program p;
        p.start();
        ProbeDialog options;
        p.shell.windows.add(WindowId::SoftOptions, &options);

        // Cancel: nothing saved, the timer stays off.
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Opz"), Qt::LeftButton);
        QCOMPARE(options.shown, 1);
        // No settings file exists after a cancel, so nothing was saved.
        QVERIFY(!p.shell.folder.exists("Vururivadu.xml"));

        options.set_result(QDialog::Accepted);
        // As the options dialog's OK does: the choices stored, then announced.
        options.on_show = [&] {
            p.shell.state.Enable_Internet = true;
            p.shell.state.Enable_Update = true;
            emit p.shell.context.version_service.update_check_changed();
        };
        // With both flags on after OK, the timer runs and both flags are saved as 1.
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Opz"), Qt::LeftButton);
        QVERIFY(named<QTimer>(*p.main, "Timer_Update")->isActive());
        QVERIFY(QString::fromStdString(p.shell.folder.read("Vururivadu.xml"))
                    .contains("<enable_internet>1</enable_internet><enable_update>1</enable_update>"));

        // Only one flag on: the timer stops; the link keeps its state.
        options.on_show = [&] {
            // Only Enable_Update changes, so Enable_Internet stays true from the previous round.
            p.shell.state.Enable_Update = false;
            emit p.shell.context.version_service.update_check_changed();
        };
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Opz"), Qt::LeftButton);
        // One flag alone stops the timer, and no message is shown.
        QVERIFY(!named<QTimer>(*p.main, "Timer_Update")->isActive());
        QVERIFY(p.messages().shown().empty());
    }

    void timer_checks_and_rearms_for_two_hours() {
        Program p;
        p.shell.folder.make_configuration("Alpha");
        p.shell.folder.write("Vururivadu.xml", kSettingsAllOn);
        p.start();
        // Starts true, so the later check also fails if on_get is never called.
        bool active_during_check = true;
        p.shell.platform.http.on_get = [&] {
            active_during_check = named<QTimer>(*p.main, "Timer_Update")->isActive();
        };
        // A reply of 2.002 shows the link, while 2.001 (below) hides it, so 2.001 is not taken as
        // a new version.
        p.shell.platform.http.response = qx::platform::HttpReply{200, "VER. 2.002\r\n"};
        fire_update_timer(*p.main);
        QCOMPARE(p.shell.platform.http.requests.size(), std::size_t(1));
        // The main window stops the timer while the request runs, then starts it again afterwards.
        QVERIFY(!active_during_check); // disabled while the check runs
        QVERIFY(named<QLabel>(*p.main, "LL_Update")->isVisibleTo(p.main.get()));
        QCOMPARE(named<QLabel>(*p.main, "LL_Update")->text(),
                 QStringLiteral("<a href=\"http://") + qx::kMakerHost +
                     "/Home/download/download.asp#QX-GW01\">New Version Available. "
                     "Click Here for more Details</a>");
        QVERIFY(named<QTimer>(*p.main, "Timer_Update")->isActive());
        // After a check the interval becomes 7200000 ms, two hours, in place of the first
        // one-minute wait.
        QCOMPARE(named<QTimer>(*p.main, "Timer_Update")->interval(), 7200000);

        p.shell.platform.http.response = qx::platform::HttpReply{200, "VER. 2.001\r\n"};
        fire_update_timer(*p.main);
        QCOMPARE(p.shell.platform.http.requests.size(), std::size_t(2));
        QVERIFY(named<QLabel>(*p.main, "LL_Update")->isHidden());
        // The two-hour interval holds whether or not a new version was found.
        QCOMPARE(named<QTimer>(*p.main, "Timer_Update")->interval(), 7200000);
    }

    void links_open_with_the_desktop() {
        Program p;
        p.start();
        // A click on the host label opens the maker's page with the software code as the frompg
        // query value.
        QTest::mouseClick(named<ClickLabel>(*p.main, "L_Quonix"), Qt::LeftButton);
        QCOMPARE(p.shell.platform.url.opened,
                 std::vector<std::string>{"http://" + std::string(qx::kMakerHost) +
                                          "/HOME/default.asp?frompg=QX-CFG1"});
        // The update label's link is sent to the desktop opener unchanged, whatever the URL, and
        // appended to the opened list.
        Q_EMIT named<QLabel>(*p.main, "LL_Update")->linkActivated(QStringLiteral("http://example.invalid/x"));
        QCOMPARE(p.shell.platform.url.opened.back(), std::string("http://example.invalid/x"));
    }

    void start_program_waits_and_reports_a_failed_start() {
        Program p;
        p.start();
        auto& runner = p.shell.platform.process;
        // Wraps run_program_and_wait with the scripted runner, the message sink and the main
        // window, so each call below differs only in program, parameters and hidden flag.
        const auto start_program = [&](const std::filesystem::path& program, const std::string& parameters,
                                       bool hidden) {
            return run_program_and_wait(runner, p.messages(), p.main.get(), program, parameters, hidden);
        };
        start_program("/opt/updater/Ethernet_Update", "", false);
        // The parameter string is passed through as one string, quotes included.
        start_program("/opt/tool", "--quiet \"a b\"", true);
        QCOMPARE(runner.calls.size(), std::size_t(2));
        QCOMPARE(runner.calls[0].program, std::filesystem::path("/opt/updater/Ethernet_Update"));
        QVERIFY(!runner.calls[0].hidden);
        QVERIFY(runner.calls[1].hidden);
        QCOMPARE(runner.calls[1].parameters, std::string("--quiet \"a b\""));
        // Each start waits at most 150000 ms, two and a half minutes.
        QCOMPARE(runner.calls[0].timeout, std::chrono::milliseconds(150000));
        QVERIFY(p.messages().shown().empty());

        // A time-out is not reported; a start that fails is.
        runner.result = qx::platform::ProgramExit{false, -1};
        start_program("/opt/tool", "", false);
        QVERIFY(p.messages().shown().empty());
        runner.result = qx::Status::failure("Cannot start \"/opt/tool\": No such file or directory");
        start_program("/opt/tool", "", false);
        // The failure text appears as an error, word for word.
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Error),
                 QStringList{"Cannot start \"/opt/tool\": No such file or directory"});
    }

    void dialogs_are_built_on_first_use_and_follow_language_changes() {
        Program p;
        // A German file with one entry, the New Project title. Every other text falls back to
        // English.
        p.shell.folder.write("LANGUAGE/Deutsch.lng", "STR0100 = Neue Konfiguration anlegen\r\n");
        p.start();
        // None of these dialogs exists right after start-up.
        for (const WindowId id : {WindowId::NewProject, WindowId::SetAccess, WindowId::UpdateDevice})
            QVERIFY(!p.shell.windows.built(id));
        // find_as builds the dialog on its first lookup and marks it as built.
        auto* dialog = p.shell.windows.find_as<TFNew_Project>(WindowId::NewProject);
        QVERIFY(dialog);
        QVERIFY(p.shell.windows.built(WindowId::NewProject));
        QCOMPARE(p.shell.windows.find_as<TFNew_Project>(WindowId::NewProject), dialog); // built once
        // The dialog is parented to the main window.
        QCOMPARE(dialog->parentWidget(), static_cast<QWidget*>(p.main.get()));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Create New Configuration"));

        p.shell.state.Language_Name = "Deutsch";
        // Loads the strings for the new language before any window is told, so set_lang_all reads
        // the new texts.
        qx::Select_Language(p.shell.state.strings, p.shell.state.Language_Folder,
                            p.shell.state.Language_Name);
        p.shell.windows.set_lang_all();
        // A window built earlier picks up the new language on set_lang_all.
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Neue Konfiguration anlegen"));
        QVERIFY(!p.shell.windows.built(WindowId::SetAccess)); // a language change builds nothing
    }

    void language_change_reaches_every_window() {
        Program p;
        // The STR0009 entry carries extra marker bytes around its text. The expected label text
        // shows that the main window drops them.
        p.shell.folder.write("LANGUAGE/Deutsch.lng",
                             "STR0000 = Anfang\r\nSTR0015 = Neue Konfiguration\r\n"
                             "STR0009 = \xC2\xB6Keine Konfiguration \xC2\xB6\r\n"
                             "STR0100 = Neue Konfiguration anlegen\r\nSTR0102 = Name\r\n"
                             "STR0200 = Konfiguration \xC3\xB6"
                             "ffnen\r\nSTR0203 = Los\r\n");
        p.start();
        std::vector<QString> log;
        ProbeDialog options(&log, "options");
        // The probe is registered under SoftOptions, so set_lang_all reaches it and it logs its
        // name.
        p.shell.windows.add(WindowId::SoftOptions, &options);

        p.shell.state.Language_Name = "Deutsch";
        qx::Select_Language(p.shell.state.strings, p.shell.state.Language_Folder,
                            p.shell.state.Language_Name);
        p.shell.windows.set_lang_all();

        QCOMPARE(named<QLabel>(*p.main, "L_Begin")->text(), QStringLiteral("Anfang"));
        QCOMPARE(named<StyledButton>(*p.main, "Btn_New")->text(), QStringLiteral("Neue Konfiguration"));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf")->text(), QStringLiteral("Keine Konfiguration "));
        // The file has no entry for this button's text, so it keeps the English text.
        QCOMPARE(named<StyledButton>(*p.main, "Btn_Set_Access")->text(), QStringLiteral("Set Access"));
        auto* new_dialog = p.shell.windows.find_as<TFNew_Project>(WindowId::NewProject);
        QCOMPARE(new_dialog->windowTitle(), QStringLiteral("Neue Konfiguration anlegen"));
        QCOMPARE(named<QLabel>(*new_dialog, "Label1")->text(), QStringLiteral("Name"));
        auto* open_dialog = p.shell.windows.find_as<TFOpenConf>(WindowId::OpenConf);
        // The literal is split after the escape because a following "f" would otherwise be read as
        // part of the hex escape.
        QCOMPARE(open_dialog->windowTitle(), QString::fromUtf8("Konfiguration \xC3\xB6"
                                                               "ffnen"));
        QCOMPARE(named<StyledButton>(*open_dialog, "Btn_OK")->text(), QStringLiteral("Los"));
        // The options window got exactly one Set_Lang call.
        QCOMPARE(log, std::vector<QString>{"options"});
        // The About box keeps its English texts.
        auto* about = p.shell.windows.find_as<TFAbout>(WindowId::About);
        QCOMPARE(named<QLabel>(*about, "Label6")->text(), QStringLiteral("Software Code : "));
    }

    void closing_writes_the_settings_file() {
        Program p;
        p.start();
        // State changed after start is saved on close.
        p.shell.state.Last_IP_Address = "10.1.2.3";
        p.main->close();
        // Every field is written on close, defaults included: empty project name, English, all
        // four flags 0, and a lastupdate section with option 0 and readback 1.
        QCOMPARE(QString::fromStdString(p.shell.folder.read("Vururivadu.xml")),
                 QStringLiteral(
                     "<Conf_Settings><lastproj><projectname></projectname></lastproj><lastipadd><ipaddress>"
                     "10.1.2.3</ipaddress></lastipadd><lastlang><language>English</language></lastlang>"
                     "<lastinternet><enable_internet>0</enable_internet><enable_update>0</enable_update>"
                     "<enable_jump_field_tables>0</enable_jump_field_tables><Double_Click_Auto_Size>0"
                     "</Double_Click_Auto_Size></lastinternet><lastupdate><option>0</option><readback>1"
                     "</readback></lastupdate></Conf_Settings>"));
        QVERIFY(p.messages().shown().empty());
    }

    void closing_reports_a_failed_save_and_still_closes() {
        Program p;
        p.start();
        std::filesystem::create_directory(p.shell.folder.path() / "Vururivadu.xml"); // cannot be replaced
        // close returns true even though the save fails, so a failed save never keeps the window
        // open.
        QVERIFY(p.main->close());
        QVERIFY(!p.main->isVisible());
        // Exactly one error is shown, and it names the settings file.
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Error).size(), 1);
        QVERIFY(p.messages().shown()[0].text.contains("Vururivadu.xml"));
    }
};

// QTEST_MAIN builds the application object and runs every private slot in order. The moc include
// is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstMainWindow)
#include "tst_main_window.moc"
