// Step 1: the New and Open configuration dialogs and what the main window does with their results.
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include "app/startup.h"
#include "core/common/file_io.h"
#include "core/shell/configurations.h"
#include "core/strings/slots.h"
#include "gui/shell/UNew_Project.h"
#include "gui/shell/UOpenConf.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"

using qx::test::named;
using namespace qx::gui;
using qx::test::ScriptedMessages;
namespace fs = std::filesystem;

namespace {

// Extends the shared test program with the two dialogs. Both pointers stay null until start() has
// run.
struct Program : qx::test::Program {
    TFNew_Project* new_dialog = nullptr;
    TFOpenConf* open_dialog = nullptr;
    void start() {
        qx::test::Program::start();
        // The dialogs are fetched only after the base start(), which is where the windows are
        // created.
        new_dialog = window<TFNew_Project>(WindowId::NewProject);
        open_dialog = window<TFOpenConf>(WindowId::OpenConf);
    }
    // Lists every entry in PROJECTS, files included, and sorts the names so that a comparison does
    // not depend on directory order.
    std::vector<std::string> projects_entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(shell.folder.projects()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
};

// A read request of ten holding registers at Position 0; two of them overlap and repeat each other.
const std::string kStatusRow =
    R"(<row IP_Address="10.0.0.5" Port="502" Slave_ID="1" Type="Holding Register" )"
    R"(Address="0" NPoint="10" PollTime="100" MaxError="3" Position="0" Bit="0" )"
    R"(Float_Conv="N" Endian="Little" Operation="None" Signed="N" Swap_W="N" Swap="N" )"
    R"(Mnemonic=""/>)";

} // namespace

class TstConfigurations : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qx::test::install_look(); }

    // Checks the size, title, labels, tooltips and button geometry of the New dialog without
    // opening it.
    void new_dialog_layout() {
        Program p;
        p.start();
        auto* d = p.new_dialog;
        QCOMPARE(d->size(), QSize(331, 162));
        QCOMPARE(d->windowTitle(), QStringLiteral("Create New Configuration"));
        QCOMPARE(qx::test::named<QLabel>(*d->title_panel(), "L_SW_Code")->text(), QStringLiteral("QX-CFG1"));
        QCOMPARE(qx::test::named<QLabel>(*d->title_panel(), "L_SW_Desc")->text(),
                 QStringLiteral("Create New Configuration"));
        QCOMPARE(named<QLabel>(*d, "Label1")->text(), QStringLiteral("Name of the new Configuration"));
        QCOMPARE(named<QLineEdit>(*d, "E_New_Proj")->geometry(), QRect(16, 94, 297, 21));
        QCOMPARE(named<QLineEdit>(*d, "E_New_Proj")->toolTip(),
                 QStringLiteral("Insert here the name of new configuration"));
        QCOMPARE(named<StyledButton>(*d, "Btn_OK")->geometry(), QRect(85, 6, 110, 28));
        QCOMPARE(named<StyledButton>(*d, "Btn_OK")->text(), QStringLiteral("OK"));
        QCOMPARE(named<StyledButton>(*d, "Btn_OK")->toolTip(),
                 QStringLiteral("Confirm the Name of new Configuration"));
        QCOMPARE(named<StyledButton>(*d, "Btn_Cancel")->geometry(), QRect(203, 6, 110, 28));
        QCOMPARE(named<StyledButton>(*d, "Btn_Cancel")->toolTip(),
                 QStringLiteral("Cancel the New Configuration"));
    }

    // Each row pairs a typed name with the exact error message that the dialog must show for it.
    void new_refuses_bad_names_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        // Each refusal says why: the character, the name the system keeps, the end, the length.
        const QString character =
            QStringLiteral("Error! Name project is not valid: it may not hold the character ");
        const QString reserved =
            QStringLiteral("Error! Name project is not valid: the system keeps this name for itself: ");
        const QString end =
            QStringLiteral("Error! Name project is not valid: it may not end in a blank or a dot");
        const QString too_long = QStringLiteral(
            "Error! Name project is not valid: it is too long; at most 60 characters are allowed");
        // An empty name has a message of its own, different from the four built above.
        QTest::newRow("empty") << QString() << "Error! Name Project is not valid";
        QTest::newRow("existing") << "Alpha"
                                  << "Error! Name project is not valid because directory already exists";
        // 300 characters go far beyond the 60 that the message allows.
        QTest::newRow("too long for the file system") << QString(300, QLatin1Char('n')) << too_long;
        QTest::newRow("slash") << "x/y" << character + "\"/\"";
        QTest::newRow("backslash") << "x\\y" << character + "\"\\\"";
        // The name is refused for its slash even though "Alpha" exists, so nothing can be created
        // inside an existing configuration.
        QTest::newRow("into the existing one") << "Alpha/inner" << character + "\"/\"";
        QTest::newRow("dot") << "." << reserved + "\".\"";
        QTest::newRow("dot dot") << ".." << reserved + "\"..\"";
        QTest::newRow("outside") << "../outside" << character + "\"/\"";
        // A name of the form ".<name>.copying" is refused as one the system keeps for itself.
        QTest::newRow("a copy's work name") << ".Alpha.copying" << reserved + "\".Alpha.copying\"";
        // Windows would drop such an end: refused on every system.
        QTest::newRow("blank at the end") << "Line 2 " << end;
        QTest::newRow("dot at the end") << "Line 2." << end;
#ifdef _WIN32
        // Names Windows refuses as folder names.
        QTest::newRow("colon") << "C:x" << character + "\":\"";
        QTest::newRow("question mark") << "Line?" << character + "\"?\"";
        QTest::newRow("control character") << QStringLiteral("Line\t2") << character + "U+0009";
        QTest::newRow("device name") << "con" << reserved + "\"con\"";
        QTest::newRow("device name with extension") << "COM1.xml" << reserved + "\"COM1.xml\"";
#endif
    }
    // Alpha is made before start, so it is known when the program starts. "Alpha/keep" is added
    // afterwards so that any change to Alpha's content could be seen.
    void new_refuses_bad_names() {
        QFETCH(QString, name);
        QFETCH(QString, message);
        Program p;
        p.shell.folder.make_configuration("Alpha");
        p.start();
        p.shell.folder.make_configuration("Alpha/keep"); // "Alpha" must stay as it is
        bool still_open = false;
        QString left_in_box;
        // The lambda is set up before Btn_New is clicked and works on the New dialog that the
        // click opens. It reads the state right after OK and then rejects, so the click on the
        // main window returns.
        qx::test::on_next_modal([&](QWidget*) {
            QTest::keyClicks(named<QLineEdit>(*p.new_dialog, "E_New_Proj"), name);
            QTest::mouseClick(named<StyledButton>(*p.new_dialog, "Btn_OK"), Qt::LeftButton);
            still_open = p.new_dialog->isVisible();
            left_in_box = named<QLineEdit>(*p.new_dialog, "E_New_Proj")->text();
            p.new_dialog->reject();
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_New"), Qt::LeftButton);
        // A refusal keeps the dialog open with the typed text intact, shows exactly one error,
        // activates nothing and creates nothing, whether in PROJECTS, beside it, or inside Alpha.
        QVERIFY(still_open);
        QCOMPARE(left_in_box, name);
        QCOMPARE(p.shell.messages.texts(ScriptedMessages::Kind::Error), QStringList{message});
        QVERIFY(!p.shell.state.has_active_configuration());
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf")->text(), QStringLiteral("None Configuration Opened "));
        QCOMPARE(p.projects_entries(), std::vector<std::string>{"Alpha"});
        QVERIFY(!fs::exists(p.shell.folder.path() / "outside"));
        QVERIFY(!fs::exists(p.shell.folder.projects() / "Alpha" / "inner"));
    }

    void new_creates_and_activates() {
        Program p;
        p.start();
        // A blank at the end is refused on every system (Windows would drop it); one at the start is kept.
        const QString name = QString::fromUtf8(" Linea 2 \xC3\xA8");
        qx::test::on_next_modal([&](QWidget*) {
            named<QLineEdit>(*p.new_dialog, "E_New_Proj")
                ->setText(name); // typed keys cannot carry the accent
            QTest::mouseClick(named<StyledButton>(*p.new_dialog, "Btn_OK"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_New"), Qt::LeftButton);
        QVERIFY(!p.new_dialog->isVisible());
        QVERIFY(p.shell.messages.shown().empty());
        // The folder name is the typed name converted by to_path, so the blanks stay in it.
        const fs::path folder = p.shell.folder.projects() / to_path(name); // kept as typed, blanks included
        QVERIFY(fs::is_directory(folder / "bin"));
        // Creating a configuration also makes it the active one, and the state paths point into
        // its folder.
        QCOMPARE(qs(p.shell.state.Active_Conf_Name), name);
        QCOMPARE(path_qs(p.shell.state.Diagnosis_File), path_qs(folder / "Diagnosis.xml"));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf")->text(),
                 QStringLiteral("Opened Configuration of the Converter : "));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf_L2")->text(), name);
        // Nothing but the folder and bin is created; the settings file is written only on close.
        QCOMPARE(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        QVERIFY(!p.shell.folder.exists("Vururivadu.xml"));
    }

    // Enter in the name box acts as OK. A second New must start with an empty, focused box, and
    // Escape cancels without touching the active configuration.
    void new_takes_enter_as_ok_and_starts_empty_again() {
        Program p;
        p.start();
        qx::test::on_next_modal([&](QWidget*) {
            QTest::keyClicks(named<QLineEdit>(*p.new_dialog, "E_New_Proj"), QStringLiteral("Gamma"));
            QTest::keyClick(named<QLineEdit>(*p.new_dialog, "E_New_Proj"), Qt::Key_Return);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_New"), Qt::LeftButton);
        QCOMPARE(p.shell.state.Active_Conf_Name, std::string("Gamma"));

        // The starting text is not empty, so the later comparison with an empty string also proves
        // that the lambda ran.
        QString box_on_reopen = QStringLiteral("not read");
        bool focused = false;
        qx::test::on_next_modal([&](QWidget*) {
            box_on_reopen = named<QLineEdit>(*p.new_dialog, "E_New_Proj")->text();
            focused = p.new_dialog->focusWidget() == named<QLineEdit>(*p.new_dialog, "E_New_Proj");
            QTest::keyClick(p.new_dialog, Qt::Key_Escape); // Cancel
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_New"), Qt::LeftButton);
        QCOMPARE(box_on_reopen, QString());
        QVERIFY(focused);
        QCOMPARE(p.shell.state.Active_Conf_Name, std::string("Gamma"));
    }

    // The Open dialog is resized by 100 pixels each way. The list widens from 335 to 435 and
    // Cancel moves from x 241 to 341, so the buttons keep their distance from the right edge.
    // QTRY_COMPARE waits for the layout to follow the resize.
    void open_dialog_layout_follows_resizing() {
        Program p;
        p.start();
        auto* d = p.open_dialog;
        d->show();
        QCOMPARE(d->size(), QSize(377, 351));
        QCOMPARE(d->windowTitle(), QStringLiteral("Open Configuration"));
        QCOMPARE(qx::test::named<QLabel>(*d->title_panel(), "L_SW_Desc")->text(),
                 QStringLiteral("Open an Existing Configuration"));
        QCOMPARE(named<QLabel>(*d, "Label1")->text(), QStringLiteral("List of Avaliable Configurations"));
        QCOMPARE(qx::test::geometry_in_window(named<QListWidget>(*d, "ListBox1")).topLeft(), QPoint(16, 94));
        QCOMPARE(named<QListWidget>(*d, "ListBox1")->width(), 335);
        QCOMPARE(named<StyledButton>(*d, "Btn_OK")->geometry(), QRect(123, 6, 110, 28));
        QCOMPARE(named<StyledButton>(*d, "Btn_Cancel")->geometry(), QRect(241, 6, 110, 28));
        d->resize(477, 451);
        QTRY_COMPARE(named<QListWidget>(*d, "ListBox1")->width(), 435);
        QCOMPARE(named<StyledButton>(*d, "Btn_Cancel")->geometry(), QRect(341, 6, 110, 28));
        QVERIFY(qx::test::geometry_in_window(named<QListWidget>(*d, "ListBox1")).bottom() <
                d->button_panel()->geometry().top());
        d->hide();
    }

    // A plain file in PROJECTS must not be listed, so only the three folders appear. The list is
    // sorted here because its order is not what this test checks.
    void open_preselects_the_active_configuration() {
        Program p;
        for (const char* name : {"One", "Two", "Three"})
            p.shell.folder.make_configuration(name);
        p.shell.folder.write("PROJECTS/not-a-folder.txt", "x");
        p.start();
        // With "Two" active, the dialog opens with "Two" already current, and OK reopens it.
        p.shell.open_configuration("Two");
        QStringList listed;
        QString selected;
        qx::test::on_next_modal([&](QWidget*) {
            for (int i = 0; i < named<QListWidget>(*p.open_dialog, "ListBox1")->count(); ++i)
                listed << named<QListWidget>(*p.open_dialog, "ListBox1")->item(i)->text();
            selected = named<QListWidget>(*p.open_dialog, "ListBox1")->currentItem()->text();
            QTest::mouseClick(named<StyledButton>(*p.open_dialog, "Btn_OK"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Open"), Qt::LeftButton);
        listed.sort();
        QCOMPARE(listed, QStringList({"One", "Three", "Two"}));
        QCOMPARE(selected, QStringLiteral("Two"));
        QCOMPARE(p.open_dialog->chosen_name(), QStringLiteral("Two"));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf_L2")->text(), QStringLiteral("Two"));
    }

    // Focus starts in the list. Down moves to the second name, and Return in the list accepts the
    // dialog with that name.
    void enter_in_the_list_opens_the_selected_configuration() {
        Program p;
        for (const char* name : {"One", "Two"})
            p.shell.folder.make_configuration(name);
        p.start();
        QString chosen;
        qx::test::on_next_modal([&](QWidget*) {
            QCOMPARE(p.open_dialog->focusWidget(),
                     static_cast<QWidget*>(named<QListWidget>(*p.open_dialog, "ListBox1")));
            QTest::keyClick(named<QListWidget>(*p.open_dialog, "ListBox1"), Qt::Key_Down);
            chosen = p.open_dialog->chosen_name();
            QTest::keyClick(named<QListWidget>(*p.open_dialog, "ListBox1"), Qt::Key_Return);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Open"), Qt::LeftButton);
        QVERIFY(!chosen.isEmpty());
        QCOMPARE(p.open_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(qs(p.shell.state.Active_Conf_Name), chosen);
    }

    void a_double_click_on_a_name_opens_it() {
        Program p;
        for (const char* name : {"One", "Two"})
            p.shell.folder.make_configuration(name);
        p.start();
        QString clicked;
        qx::test::on_next_modal([&](QWidget*) {
            QListWidget* list = named<QListWidget>(*p.open_dialog, "ListBox1");
            // The row that is not current is used, so a successful double click also proves that
            // the choice changed.
            const int row = list->currentRow() == 0 ? 1 : 0;
            clicked = list->item(row)->text();
            const QPoint at = list->visualItemRect(list->item(row)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
            // If the double click did not accept, rejecting still ends the dialog and the result
            // check below fails instead of hanging.
            if (p.open_dialog->isVisible())
                p.open_dialog->reject(); // the double click did not open it
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Open"), Qt::LeftButton);
        QCOMPARE(p.open_dialog->result(), int(QDialog::Accepted));
        QCOMPARE(qs(p.shell.state.Active_Conf_Name), clicked);
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf_L2")->text(), clicked);
    }

    // With no configuration active, the first row is current and chosen. Down picks the other one,
    // and OK points the state's folder and ParGen file at it.
    void open_takes_first_item_and_the_chosen_one() {
        Program p;
        for (const char* name : {"One", "Two"})
            p.shell.folder.make_configuration(name);
        p.start();
        QString first;
        QString chosen;
        qx::test::on_next_modal([&](QWidget*) {
            first = p.open_dialog->chosen_name();
            QCOMPARE(named<QListWidget>(*p.open_dialog, "ListBox1")->currentRow(), 0);
            QCOMPARE(named<QListWidget>(*p.open_dialog, "ListBox1")->currentItem()->text(), first);
            // Moving the selection by keyboard picks the other one.
            QTest::keyClick(named<QListWidget>(*p.open_dialog, "ListBox1"), Qt::Key_Down);
            chosen = p.open_dialog->chosen_name();
            QTest::mouseClick(named<StyledButton>(*p.open_dialog, "Btn_OK"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Open"), Qt::LeftButton);
        QVERIFY(!first.isEmpty());
        QVERIFY(chosen != first);
        QCOMPARE(qs(p.shell.state.Active_Conf_Name), chosen);
        QCOMPARE(path_qs(p.shell.state.Active_Conf_Folder),
                 path_qs(p.shell.folder.projects() / to_path(chosen)));
        QCOMPARE(path_qs(p.shell.state.ParGen_File),
                 path_qs(p.shell.folder.projects() / to_path(chosen) / "ParGen.xml"));
    }

    // "Old" is opened and its folder deleted, so the list is empty. OK with no choice must leave
    // no configuration active and clear ParGen_File, and Btn_Diagnosis then shows the error.
    void open_with_empty_projects_then_ok_leaves_none_active() {
        Program p;
        p.start();
        p.shell.open_configuration("Old");
        fs::remove_all(p.shell.folder.projects() / "Old");
        bool nothing_selected = false;
        qx::test::on_next_modal([&](QWidget*) {
            nothing_selected = named<QListWidget>(*p.open_dialog, "ListBox1")->count() == 0 &&
                               p.open_dialog->chosen_name().isEmpty();
            QTest::mouseClick(named<StyledButton>(*p.open_dialog, "Btn_OK"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Open"), Qt::LeftButton);
        QVERIFY(nothing_selected);
        QVERIFY(!p.shell.state.has_active_configuration());
        QVERIFY(p.shell.state.ParGen_File.empty());
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf")->text(), QStringLiteral("None Configuration Opened "));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf_L2")->text(),
                 QStringLiteral("Use Step1 to open or create new configuration"));
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Diagnosis"), Qt::LeftButton);
        QCOMPARE(p.shell.messages.texts(), QStringList{"Error! Project not Valid"});
    }

    // Set_Lang is called after the shell opens a configuration directly, so the main window's
    // labels show it before the dialog runs. The selection moves to "Two", but Cancel must keep
    // "One" active.
    void open_cancel_changes_nothing() {
        Program p;
        for (const char* name : {"One", "Two"})
            p.shell.folder.make_configuration(name);
        p.start();
        p.shell.open_configuration("One");
        p.main->Set_Lang();
        qx::test::on_next_modal([&](QWidget*) {
            QTest::keyClick(named<QListWidget>(*p.open_dialog, "ListBox1"),
                            named<QListWidget>(*p.open_dialog, "ListBox1")->currentRow() == 0 ? Qt::Key_Down
                                                                                              : Qt::Key_Up);
            QCOMPARE(p.open_dialog->chosen_name(), QStringLiteral("Two"));
            QTest::mouseClick(named<StyledButton>(*p.open_dialog, "Btn_Cancel"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Open"), Qt::LeftButton);
        QCOMPARE(p.shell.state.Active_Conf_Name, std::string("One"));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf_L2")->text(), QStringLiteral("One"));
    }

    // Save As and Rename ask in the New configuration dialog, filled with the open name, and go on
    // with the configuration under its new name; a refused name keeps the dialog open.
    void save_as_and_rename_through_the_name_dialog() {
        // Diagnosis.xml is put in Plant so the Save As copy can be checked for it. "Line" exists
        // so that the first name tried is refused.
        Program p;
        p.shell.folder.make_configuration("Plant");
        p.shell.folder.write("PROJECTS/Plant/Diagnosis.xml", "<Diagnosis/>");
        p.shell.folder.make_configuration("Line");
        p.start();
        p.shell.open_configuration("Plant");
        p.main->Set_Lang();

        QString offered, title;
        qx::test::on_next_modal([&](QWidget*) {
            offered = named<QLineEdit>(*p.new_dialog, "E_New_Proj")->text();
            title = p.new_dialog->windowTitle();
            named<QLineEdit>(*p.new_dialog, "E_New_Proj")->setText(QStringLiteral("Line"));
            QTest::mouseClick(named<StyledButton>(*p.new_dialog, "Btn_OK"), Qt::LeftButton);
            // A name taken by another configuration keeps the dialog open with the "name exists"
            // error, and a second name can then be tried in the same dialog.
            QVERIFY(p.new_dialog->isVisible()); // refused: the name is taken
            named<QLineEdit>(*p.new_dialog, "E_New_Proj")->setText(QStringLiteral("Plant 2"));
            QTest::mouseClick(named<StyledButton>(*p.new_dialog, "Btn_OK"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_SaveAs"), Qt::LeftButton);
        QCOMPARE(offered, QStringLiteral("Plant"));
        QCOMPARE(title, p.text(qx::slot::configurations::kSaveAsDescription));
        QCOMPARE(p.shell.messages.texts(ScriptedMessages::Kind::Error),
                 QStringList{p.text(qx::slot::new_project::kNameExists)});
        QCOMPARE(p.shell.state.Active_Conf_Name, std::string("Plant 2"));
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf_L2")->text(), QStringLiteral("Plant 2"));
        // Save As copies: the new folder has Diagnosis.xml and the old folder still has it too.
        QVERIFY(fs::exists(p.shell.folder.projects() / "Plant 2" / "Diagnosis.xml"));
        QVERIFY(fs::exists(p.shell.folder.projects() / "Plant" / "Diagnosis.xml"));

        qx::test::on_next_modal([&](QWidget*) {
            title = p.new_dialog->windowTitle();
            named<QLineEdit>(*p.new_dialog, "E_New_Proj")->setText(QStringLiteral("Plant North"));
            QTest::mouseClick(named<StyledButton>(*p.new_dialog, "Btn_OK"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Rename"), Qt::LeftButton);
        QCOMPARE(title, p.text(qx::slot::configurations::kRenameDescription));
        QCOMPARE(p.shell.state.Active_Conf_Name, std::string("Plant North"));
        // Rename moves the folder, so "Plant 2" is gone from PROJECTS while "Plant" and "Line"
        // remain.
        QCOMPARE(p.projects_entries(), (std::vector<std::string>{"Line", "Plant", "Plant North"}));

        // New is New again afterwards: an empty box.
        qx::test::on_next_modal([&](QWidget*) {
            offered = named<QLineEdit>(*p.new_dialog, "E_New_Proj")->text();
            title = p.new_dialog->windowTitle();
            QTest::mouseClick(named<StyledButton>(*p.new_dialog, "Btn_Cancel"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_New"), Qt::LeftButton);
        QVERIFY(offered.isEmpty());
        // After Save As and Rename, New shows its own caption and an empty box again. Cancel keeps
        // the renamed configuration active.
        QCOMPARE(title, p.text(qx::slot::new_project::kCaption));
        QCOMPARE(p.shell.state.Active_Conf_Name, std::string("Plant North"));
    }

    // Delete names the configuration and offers No first; it goes to the trash, or, where there is
    // none, only after a second question; a refusal at either question keeps it.
    void delete_asks_and_uses_the_trash_first() {
        Program p;
        for (const char* name : {"Plant", "Line"})
            p.shell.folder.make_configuration(name);
        p.start();
        std::vector<fs::path> trashed;
        bool trash_exists = true;
        const std::string reason = "Cannot find the trash of this volume";
        // Replaces the trash with a hook that records and removes the folder. While trash_exists
        // is false it fails with `reason`.
        p.main->set_move_to_trash([&](const fs::path& folder) {
            if (!trash_exists)
                return qx::Status::failure(reason);
            trashed.push_back(folder);
            std::error_code ec;
            fs::remove_all(folder, ec);
            return qx::Status::success();
        });
        // Opens a configuration, refreshes the labels and clears the messages, so each step counts
        // only its own questions.
        const auto open = [&](const char* name) {
            p.shell.open_configuration(name);
            p.main->Set_Lang();
            p.shell.messages.clear();
        };

        open("Plant");
        // The first answer is No. Only one question is asked, its default is No, and the folder is
        // neither trashed nor removed.
        p.shell.messages.answer({false});
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Delete"), Qt::LeftButton);
        QCOMPARE(p.shell.messages.shown().size(), std::size_t(1));
        QVERIFY(p.shell.messages.shown()[0].text.contains(QStringLiteral("\"Plant\"")));
        QCOMPARE(p.shell.messages.shown()[0].default_answer, DefaultAnswer::No);
        QVERIFY(trashed.empty());
        QVERIFY(fs::is_directory(p.shell.folder.projects() / "Plant"));

        p.shell.messages.clear();
        // Yes sends the folder to the trash and leaves no configuration active.
        p.shell.messages.answer({true});
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Delete"), Qt::LeftButton);
        QCOMPARE(trashed, (std::vector<fs::path>{p.shell.folder.projects() / "Plant"}));
        QVERIFY(p.shell.state.Active_Conf_Name.empty());
        QCOMPARE(named<QLabel>(*p.main, "L_Name_Conf")->text(),
                 p.text(qx::slot::main_window::kNoConfiguration));

        trash_exists = false;
        open("Line");
        // The trash fails. Yes to the first question and No to deleting for good keep the folder
        // and keep "Line" active.
        p.shell.messages.answer({true, false});
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Delete"), Qt::LeftButton);
        // Why the trash refused it comes first, then the offer to delete it for good.
        QCOMPARE(p.shell.messages.texts().value(1), p.text(qx::slot::configurations::kTrashFailed) +
                                                        qs(reason) + QStringLiteral("\n\n") +
                                                        p.text(qx::slot::configurations::kDeleteForGood));
        QCOMPARE(p.shell.messages.shown()[1].default_answer, DefaultAnswer::No);
        QVERIFY(fs::is_directory(p.shell.folder.projects() / "Line"));
        QCOMPARE(p.shell.state.Active_Conf_Name, std::string("Line"));

        open("Line");
        // With Yes to both questions the folder is removed without the trash and nothing stays
        // active.
        p.shell.messages.answer({true, true});
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Delete"), Qt::LeftButton);
        QVERIFY(!fs::exists(p.shell.folder.projects() / "Line"));
        QVERIFY(p.shell.state.Active_Conf_Name.empty());

        // Without an open configuration there is nothing to delete.
        p.shell.messages.clear();
        // With nothing open, Delete only shows the "project not valid" error.
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Delete"), Qt::LeftButton);
        QCOMPARE(p.shell.messages.texts(ScriptedMessages::Kind::Error),
                 QStringList{p.text(qx::slot::main_window::kProjectNotValid)});
    }

    // The line under the steps counts the saved requests and entries and the review's errors, and
    // follows a step's save.
    void status_line_of_the_open_configuration() {
        Program p;
        p.shell.folder.make_configuration("Plant");
        // Two copies of the same row: the status line counts two reads, one error and one warning
        // of the review. Diagnosis holds one IP address entry.
        const std::string row =
            R"(<row IP_Address="10.0.0.5" Port="502" Slave_ID="1" Type="Holding Register" )"
            R"(Address="0" NPoint="10" PollTime="100" MaxError="3" Position="0" Bit="0" )"
            R"(Float_Conv="N" Endian="Little" Operation="None" Signed="N" Swap_W="N" Swap="N" )"
            R"(Mnemonic=""/>)";
        // Two reads on the same bytes: one overlap, an error of the review.
        p.shell.folder.write("PROJECTS/Plant/ModbusTCPM_SetAccess.xml",
                             "<BACnet_to_Modbus><Modbus_Read>" + row + row +
                                 "</Modbus_Read><Modbus_Write/></BACnet_to_Modbus>");
        p.shell.folder.write(
            "PROJECTS/Plant/Diagnosis.xml",
            R"(<Diagnosis><IP_Address_List><row IP_Address="10.0.0.5" Mnemonic=""/></IP_Address_List></Diagnosis>)");
        p.start();
        p.shell.open_configuration("Plant");
        p.main->Set_Lang();
        const QString text = named<QLabel>(*p.main, "L_Status")->text();
        QVERIFY2(text.contains(QStringLiteral("Modbus Read: 2")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Modbus Write: 0")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Diagnosis: 1")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("Review: 1 error, 1 warning")), qPrintable(text));
        QVERIFY(!text.contains(p.text(qx::slot::configurations::kStatusUnreadable)));

        // A Diagnosis file that cannot be parsed makes the status line name it after the
        // "unreadable" text.
        p.shell.folder.write("PROJECTS/Plant/Diagnosis.xml", "<Diagnosis><broken");
        p.main->Set_Lang();
        QVERIFY2(named<QLabel>(*p.main, "L_Status")
                     ->text()
                     .contains(p.text(qx::slot::configurations::kStatusUnreadable) +
                               QStringLiteral("Diagnosis.xml")),
                 qPrintable(named<QLabel>(*p.main, "L_Status")->text()));

        // Opening an empty name leaves nothing active, and the status line is then empty.
        qx::open_configuration(p.shell.state, "");
        p.main->Set_Lang();
        QVERIFY(named<QLabel>(*p.main, "L_Status")->text().isEmpty());
    }

    // The review's count on the status line: errors and warnings, one or more of each.
    void status_line_counts_errors_and_warnings_data() {
        // The expected counts per number of copies are 1: 0 errors and 0 warnings, 2: 1 and 1, 3:
        // 3 and 2. Singular and plural forms follow the count.
        QTest::addColumn<int>("copies"); // of one read request: n copies, n - 1 overlaps, n - 1 repeats
        QTest::addColumn<QString>("counts");
        QTest::newRow("none") << 1 << "Review: 0 errors, 0 warnings";
        QTest::newRow("one of each") << 2 << "Review: 1 error, 1 warning";
        QTest::newRow("several") << 3 << "Review: 3 errors, 2 warnings";
    }
    void status_line_counts_errors_and_warnings() {
        QFETCH(int, copies);
        QFETCH(QString, counts);
        Program p;
        p.shell.folder.make_configuration("Plant");
        std::string rows;
        for (int i = 0; i < copies; ++i)
            rows += kStatusRow;
        p.shell.folder.write("PROJECTS/Plant/ModbusTCPM_SetAccess.xml",
                             "<BACnet_to_Modbus><Modbus_Read>" + rows +
                                 "</Modbus_Read><Modbus_Write/></BACnet_to_Modbus>");
        p.start();
        p.shell.open_configuration("Plant");
        p.main->Set_Lang();
        const QString text = named<QLabel>(*p.main, "L_Status")->text();
        // The review counts end the status line, so endsWith checks them without depending on what
        // comes before.
        QVERIFY2(text.endsWith(counts), qPrintable(text));
    }

    // The status line follows what another program writes into the open configuration: a file
    // replaced by renaming, as every save here does, then another change to the same file, then a
    // file that was not there when the configuration opened.
    void status_line_follows_changes_made_by_another_program() {
        Program p;
        p.shell.folder.make_configuration("Plant");
        p.shell.folder.write("PROJECTS/Plant/ModbusTCPM_SetAccess.xml",
                             "<BACnet_to_Modbus><Modbus_Read/><Modbus_Write/></BACnet_to_Modbus>");
        p.start();
        p.shell.open_configuration("Plant");
        p.main->Set_Lang();
        auto* status = named<QLabel>(*p.main, "L_Status");
        QVERIFY2(status->text().contains(QStringLiteral("Modbus Read: 0")), qPrintable(status->text()));
        // The access file is replaced while the configuration is open, with no Set_Lang call, so
        // only the main window's own watching can update the status line.
        const fs::path access = p.shell.folder.projects() / "Plant" / "ModbusTCPM_SetAccess.xml";
        const auto table = [](int copies) {
            std::string rows;
            for (int i = 0; i < copies; ++i)
                rows += kStatusRow;
            return "<BACnet_to_Modbus><Modbus_Read>" + rows +
                   "</Modbus_Read><Modbus_Write/></BACnet_to_Modbus>";
        };
        // save_file_atomic replaces the file, and QTRY_VERIFY2 waits until the status line reads
        // the new count.
        QVERIFY(qx::save_file_atomic(access, table(1)));
        QTRY_VERIFY2(status->text().contains(QStringLiteral("Modbus Read: 1")), qPrintable(status->text()));
        // A second replacement of the same file must be followed too, not only the first one.
        QVERIFY(qx::save_file_atomic(access, table(2)));
        QTRY_VERIFY2(status->text().contains(QStringLiteral("Modbus Read: 2")), qPrintable(status->text()));
        QVERIFY2(status->text().endsWith(QStringLiteral("Review: 1 error, 1 warning")),
                 qPrintable(status->text()));
        // Diagnosis.xml did not exist when the configuration opened. Its appearance must still
        // update the count.
        p.shell.folder.write(
            "PROJECTS/Plant/Diagnosis.xml",
            R"(<Diagnosis><IP_Address_List><row IP_Address="10.0.0.5" Mnemonic=""/></IP_Address_List></Diagnosis>)");
        QTRY_VERIFY2(status->text().contains(QStringLiteral("Diagnosis: 1")), qPrintable(status->text()));
    }

    // The Open list puts the most recently changed configuration first, with its date.
    void open_lists_newest_first_with_dates() {
        Program p;
        // The files get ages of 30, 120 and 480 minutes, since `minutes` is multiplied by 4 after
        // each one. "Newest" is therefore the youngest.
        const auto now = fs::file_time_type::clock::now();
        int minutes = 30;
        for (const char* name : {"Newest", "Middle", "Oldest"}) {
            p.shell.folder.make_configuration(name);
            p.shell.folder.write(std::string("PROJECTS/") + name + "/ParGen.xml", "<ParGen/>");
            fs::last_write_time(p.shell.folder.projects() / name / "ParGen.xml",
                                now - std::chrono::minutes(minutes));
            minutes *= 4;
        }
        p.start();
        QStringList names, dates;
        qx::test::on_next_modal([&](QWidget*) {
            for (int i = 0; i < named<QListWidget>(*p.open_dialog, "ListBox1")->count(); ++i) {
                names.append(named<QListWidget>(*p.open_dialog, "ListBox1")->item(i)->text());
                // The date of each row is read from item data under Qt::UserRole + 1, as a string
                // formatted to the minute.
                dates.append(named<QListWidget>(*p.open_dialog, "ListBox1")
                                 ->item(i)
                                 ->data(Qt::UserRole + 1)
                                 .toString());
            }
            QTest::mouseClick(named<StyledButton>(*p.open_dialog, "Btn_Cancel"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Open"), Qt::LeftButton);
        QCOMPARE(names, (QStringList{"Newest", "Middle", "Oldest"}));
        // The expected date is now minus the 30 minutes given to Newest's ParGen.xml, in the same
        // minute-precise format.
        const QDateTime newest = QDateTime::currentDateTime().addSecs(-30 * 60);
        QCOMPARE(dates.value(0), newest.toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        QCOMPARE(dates.size(), 3);
    }
};

QTEST_MAIN(TstConfigurations)
#include "tst_configurations.moc"
