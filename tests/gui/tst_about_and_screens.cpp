// The About box, and every window of step 1 shown for real: sizes, centring, the shared look. With
// QX_SCREENSHOT_DIR set (scripts/test runs this under Xvfb) each window is also saved as a picture.
#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "app/startup.h"
#include "core/settings/par_gen.h"
#include "core/shell/version.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"
#include "gui/settings/UParGen.h"
#include "gui/shell/UAbout.h"
#include "gui/shell/UNew_Project.h"
#include "gui/shell/UOpenConf.h"
#include "gui/shell/USoftOptions.h"
#include "gui/tables/UDiagnosisModbusTCPMaster.h"
#include "gui/tables/USetAccessTCP.h"
#include "gui/tables/access_map.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/row_table_model.h"
#include "gui/update/UBoot.h"
#include "gui/update/read_device.h"
#include "gui/widgets/look.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/shapes.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"

using qx::test::named;
using namespace qx::gui;

namespace {

using qx::test::Program;

// The window's centre lies on the screen's centre (within a few pixels of frame rounding).
bool centred(QWidget* window) {
    // availableGeometry leaves out the desktop's panels, and frameGeometry includes the title bar,
    // so the whole window is judged. A delta of (1, -2) passes; (3, 0) fails.
    const QRect screen = window->screen()->availableGeometry();
    const QPoint delta = window->frameGeometry().center() - screen.center();
    return qAbs(delta.x()) <= 2 && qAbs(delta.y()) <= 2;
}

} // namespace

class TstAboutAndScreens : public QObject {
    Q_OBJECT
private slots:
    // Installed once for all tests, so the fonts and colours checked below come from the shared
    // look.
    void initTestCase() { qx::test::install_look(); }

    void about_shows_fixed_texts_and_the_running_version() {
        Program p;
        // The language file is written before start, so that the switch below has a language to
        // load.
        p.shell.folder.write("LANGUAGE/Deutsch.lng", "STR0012 = Info\r\n");
        p.start();
        p.shell.state.Language_Name = "Deutsch";
        qx::Select_Language(p.shell.state.strings, p.shell.state.Language_Folder,
                            p.shell.state.Language_Name);
        // The new strings are pushed into every registered window, so the About texts are checked
        // after a language change.
        p.shell.windows.set_lang_all();

        auto* about = p.shell.windows.find_as<TFAbout>(WindowId::About);
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QCOMPARE(about->windowTitle(), QStringLiteral("About..."));
        QCOMPARE(about->size(), QSize(425, 148));
        // Each label's text is compared, and its rectangle must fit inside the box; the expected
        // text names the label in the failure message.
        const std::pair<QLabel*, QString> texts[] = {
            {named<QLabel>(*about, "Label1"), "Software Vururivadu "},
            {named<QLabel>(*about, "Label2"), "DeviceNet Slave / Modbus TCP Master - Converter"},
            {named<QLabel>(*about, "Label6"), "Software Code : "},
            {named<QLabel>(*about, "Label9"), "QX-CFG1"},
            {named<QLabel>(*about, "Label3"), "Version :"},
            {named<QLabel>(*about, "Label10"), QString::fromLatin1(qx::kRunningVersion)},
            {named<QLabel>(*about, "Label8"), "Document Code :"},
            {named<QLabel>(*about, "Label12"), "QX-MAN1"},
            {named<QLabel>(*about, "Label4"), QString::fromLatin1(qx::kMakerHost)},
        };
        for (const auto& [label, text] : texts) {
            QCOMPARE(label->text(), text);
            QVERIFY2(QRect(QPoint(), about->size()).contains(label->geometry()), qPrintable(text));
        }
        // Comparing with the literal as well ties the running version constant to this value.
        QCOMPARE(named<QLabel>(*about, "Label10")->text(), QStringLiteral("2.001"));
        QCOMPARE(named<QLabel>(*about, "Label1")->font().pixelSize(), 13);
        QVERIFY(named<QLabel>(*about, "Label1")->font().bold());
        QCOMPARE(named<QLabel>(*about, "Label1")->pos(), QPoint(128, 24));
        QCOMPARE(named<QLabel>(*about, "Label10")->pos(), QPoint(240, 77));
        QCOMPARE(named<QLabel>(*about, "Image2")->geometry(), QRect(32, 24, 81, 81));
        QCOMPARE(named<StyledButton>(*about, "LbButton1")->geometry(), QRect(32, 115, 81, 22));
        QVERIFY(named<QLabel>(*about, "Label4")->font().underline());
        QVERIFY(centred(about));

        // Both the underlined label and the image open the home page; the fake url service records
        // each one in order, giving two equal entries.
        QTest::mouseClick(named<QLabel>(*about, "Label4"), Qt::LeftButton);
        QTest::mouseClick(named<QLabel>(*about, "Image2"), Qt::LeftButton);
        const std::string home = "http://" + std::string(qx::kMakerHost) + "/HOME/default.asp?frompg=QX-CFG1";
        QCOMPARE(p.shell.platform.url.opened, (std::vector<std::string>{home, home}));
        QTest::mouseClick(named<StyledButton>(*about, "LbButton1"), Qt::LeftButton);
        QVERIFY(!about->isVisible());
        QCOMPARE(about->result(), int(QDialog::Accepted));

        // Enter is OK too, wherever the focus is.
        about->setResult(QDialog::Rejected);
        about->show();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        QTest::keyClick(about, Qt::Key_Return);
        QVERIFY(!about->isVisible());
        QCOMPARE(about->result(), int(QDialog::Accepted));
    }

    void every_window_shown_centred_with_the_shared_look() {
        Program p;
        for (const char* name : {"Plant A", "Plant B", "Line 3"})
            p.shell.folder.make_configuration(name);
        p.start();
        p.shell.open_configuration("Plant B");
        // Called after the configuration is open, so the main window's texts are refreshed with
        // it.
        p.main->Set_Lang();
        QVERIFY(QTest::qWaitForWindowExposed(p.main.get()));
        QVERIFY(centred(p.main.get()));
        QCOMPARE(p.main->palette().color(QPalette::Window), QColor(248, 247, 237));
        QCOMPARE(p.main->font().pixelSize(), 11);
        qx::test::save_screenshot_if_asked(p.main.get(), QStringLiteral("main_window"));

        // The button faces: yellow under the mouse, orange while pressed.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(named<StyledButton>(*p.main, "Btn_New"), &enter);
        // A press without a release keeps Btn_Open in its pressed face while the window is
        // grabbed.
        QTest::mousePress(named<StyledButton>(*p.main, "Btn_Open"), Qt::LeftButton);
        QCOMPARE(named<StyledButton>(*p.main, "Btn_New")->face(), StyledButton::Face::Hover);
        QCOMPARE(named<StyledButton>(*p.main, "Btn_Open")->face(), StyledButton::Face::Pressed);
        const QImage faces = p.main->grab().toImage();
        QCOMPARE(
            faces.pixelColor(named<StyledButton>(*p.main, "Btn_Open")->geometry().center() + QPoint(0, 10)),
            QColor(255, 128, 0));
        // Hover is checked by colour range rather than one exact colour.
        const QColor hover =
            faces.pixelColor(named<StyledButton>(*p.main, "Btn_New")->geometry().center() + QPoint(40, 10));
        QVERIFY2(hover.red() > 240 && hover.green() > 200 && hover.blue() < 160, qPrintable(hover.name()));
        qx::test::save_screenshot_if_asked(p.main.get(), QStringLiteral("main_window_button_faces"));
        // Both faces are undone so the later pictures show plain buttons.
        named<StyledButton>(*p.main, "Btn_Open")->setDown(false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(named<StyledButton>(*p.main, "Btn_New"), &leave);

        // dialogs and names must stay in the same order: names labels failures and gives the
        // screenshot files their names.
        QWidget* const dialogs[] = {
            p.shell.windows.find(WindowId::NewProject),   p.shell.windows.find(WindowId::OpenConf),
            p.shell.windows.find(WindowId::About),        p.shell.windows.find(WindowId::SetCommunication),
            p.shell.windows.find(WindowId::UpdateDevice), p.shell.windows.find(WindowId::ReadDevice)};
        const char* const names[] = {"new_configuration", "open_configuration", "about",
                                     "set_communication", "update_device",      "read_device"};
        for (std::size_t i = 0; i < std::size(dialogs); ++i) {
            QWidget* dialog = dialogs[i];
            QVERIFY2(dialog != nullptr, names[i]);
            // Showing loads each window (Set Communication its defaults, as no configuration is open;
            // Update Device the remembered address, as the update step shows it).
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            // The result lines are filled with the finished texts so that the pictures show a
            // result.
            if (auto* update = dynamic_cast<TFBoot*>(dialog))
                named<QLabel>(*update, "result_line")
                    ->setText(qs(p.shell.state.strings[qx::slot::update_device::kUpdateFinished]));
            if (auto* read = dynamic_cast<TFReadDevice*>(dialog))
                named<QLabel>(*read, "result_line")
                    ->setText(qs(p.shell.state.strings[qx::slot::read_device::kSame]));
            QVERIFY2(centred(dialog), names[i]);
            QCOMPARE(dialog->palette().color(QPalette::Window), QColor(248, 247, 237));
            // Index 0 is the New Project dialog; a name is typed before the layout check and the
            // picture.
            if (i == 0)
                named<QLineEdit>(*static_cast<TFNew_Project*>(dialog), "E_New_Proj")
                    ->setText(QStringLiteral("Plant C"));
            // Every child stays inside its window.
            for (QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisibleTo(dialog))
                    QVERIFY2(QRect(QPoint(), dialog->size()).contains(child->geometry()),
                             qPrintable(QString::fromLatin1(names[i]) + ": " + child->objectName()));
            qx::test::save_screenshot_if_asked(dialog, QString::fromLatin1(names[i]));
            dialog->hide();
        }
    }

    // The Software options dialog's three pages, with language files and flags made here (one
    // language without a flag of its own shows the default flag).
    void software_options_pages() {
        Program p;
        const std::pair<const char*, std::vector<QColor>> flags[] = {
            {"Deutsch", {Qt::black, Qt::red, QColor(255, 204, 0)}},
            {"English", {}},
            {"Francais", {Qt::blue, Qt::white, Qt::red}},
            {"Italiano", {QColor(0, 146, 70), Qt::white, QColor(206, 43, 55)}},
            {"Nederlands", {QColor(174, 28, 40), Qt::white, QColor(33, 70, 139)}},
            {"Polski", {Qt::white, QColor(220, 20, 60)}},
            {"Svenska", {QColor(0, 106, 167), QColor(254, 204, 0)}},
        };
        const auto save_flag = [&](const std::string& file, const std::vector<QColor>& stripes) {
            // Stripes are of equal height: top i*22/n, height 22/n+1 to cover rounding. With three
            // stripes the tops are 0, 7 and 14, each 8 rows high, covering all 22 rows; with two
            // they are 0 and 11, each 12 high, and the last row is clipped.
            QImage image(32, 22, QImage::Format_RGB32);
            image.fill(QColor(200, 200, 200));
            QPainter painter(&image);
            for (std::size_t i = 0; i < stripes.size(); ++i)
                painter.fillRect(
                    QRect(0, int(i) * 22 / int(stripes.size()), 32, 22 / int(stripes.size()) + 1),
                    stripes[i]);
            painter.setPen(Qt::darkGray);
            // A 1-pixel rectangle from (0,0) to (31,21) traces the outer edge of the 32×22 image.
            painter.drawRect(0, 0, 31, 21);
            painter.end();
            QVERIFY(image.save(QString::fromStdString((p.shell.folder.path() / "LANGUAGE" / file).string()),
                               "BMP"));
        };
        for (const auto& [name, stripes] : flags) {
            // Every language gets a file with a single string; English gets no .bmp of its own, so
            // it shows the default flag.
            p.shell.folder.write(std::string("LANGUAGE/") + name + ".lng", "STR0000 = x\r\n");
            if (!stripes.empty())
                save_flag(std::string(name) + ".bmp", stripes);
        }
        // Written before start, together with the other flags, so that the options dialog finds
        // them when it is first shown.
        save_flag("DefaultFlag.bmp", {QColor(230, 230, 230)});
        p.start();
        auto* options = p.window<TFSoftOptions>(WindowId::SoftOptions);
        QVERIFY(options != nullptr);
        options->show();
        QVERIFY(QTest::qWaitForWindowExposed(options));
        auto* pages_control = qx::test::named<QTabWidget>(*options, "PC_Options");
        QVERIFY(centred(options));
        const char* const pages[] = {"software_options_language", "software_options_connection",
                                     "software_options_settings"};
        for (int i = 0; i < 3; ++i) {
            pages_control->setCurrentIndex(i);
            // Each page's visible direct children must lie inside the page's own rectangle.
            for (QWidget* child :
                 pages_control->currentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                if (child->isVisibleTo(options))
                    QVERIFY2(pages_control->currentWidget()->rect().contains(child->geometry()),
                             qPrintable(QString::fromLatin1(pages[i]) + ": " + child->objectName()));
            qx::test::save_screenshot_if_asked(options, QString::fromLatin1(pages[i]));
        }
        pages_control->setCurrentIndex(0);
        // Called directly, with the Next button as its sender, to reach the language list's second
        // page for its picture.
        options->Btn_NextClick(qx::test::named<StyledButton>(*options, "Btn_Next"));
        qx::test::save_screenshot_if_asked(options, QStringLiteral("software_options_language_page_2"));
        options->hide();
    }

    void table_windows_filled_with_sample_rows() {
        Program p;
        p.shell.folder.make_configuration("Plant A");
        p.start();
        p.shell.open_configuration("Plant A");
        qx::AccessTable table;
        const char* types[] = {"Coil Status", "Input Status", "Holding Register", "Input Register"};
        // Twelve rows are filled for each list; put skips any field for which access_column
        // returns no column in that list.
        for (int r = 1; r <= 12; ++r) {
            for (qx::AccessList list : {qx::AccessList::Read, qx::AccessList::Write}) {
                qx::RowTable& rows = table.list(list);
                const auto put = [&](qx::AccessField field, const std::string& value) {
                    if (const int c = qx::access_column(list, field); c > 0)
                        rows.set_cell(r, c, value);
                };
                using F = qx::AccessField;
                // Bit rows are those with r%4 of 0 or 1, in the read list only, except r%4 == 0,
                // which counts in both. For r = 4, both lists get 16 points and bit 0. For r = 5,
                // only the read row gets bits ("Input Status"), and the write row is a Holding
                // Register of 4 points.
                const bool bits = r % 4 < 2 && (list == qx::AccessList::Read || r % 4 == 0);
                put(F::IP_Address, "192.168.1." + std::to_string(10 + r));
                put(F::Port, "502");
                put(F::Slave_ID, std::to_string(r));
                put(F::Type, list == qx::AccessList::Read ? types[r % 4]
                                                          : (bits ? "Coil Status" : "Holding Register"));
                put(F::Address, std::to_string(100 * r));
                put(F::NPoint, bits ? "16" : "4");
                put(F::PollTime, "100");
                put(F::OnChange, r % 2 ? "Y" : "N");
                put(F::MaxError, "3");
                // Positions step by 8 per row, putting row 2 at 8 and row 3 at 16.
                put(F::Position, std::to_string(8 * (r - 1)));
                put(F::Bit, bits ? "0" : "");
                put(F::Float_Conv, r % 3 == 0 ? "Y" : "N");
                put(F::Endian, r % 3 == 0 ? "Big" : "Little");
                put(F::Operation, r % 3 == 0 ? ": 100" : "None");
                put(F::Signed, r % 2 ? "Y" : "N");
                put(F::Swap_W, "N");
                put(F::Swap, r == 5 ? "" : "N");
                put(F::Mnemonic, "Tank " + std::to_string(r) + " level");
            }
        }
        // One row after a gap shows the greyed rows after the list end.
        table.read.set_cell(14, 1, "192.168.1.99");
        // Written to the file the state names, so the window loads these rows when it is shown.
        QVERIFY(qx::Write_Access_Table(p.shell.state.ModbusTCPM_SetAccess_File, table));
        qx::DiagnosisList list;
        for (int r = 1; r <= 10; ++r) {
            list.rows.set_cell(r, 1, "192.168.1." + std::to_string(10 + r));
            list.rows.set_cell(r, 2, "Slave " + std::to_string(r));
        }
        QVERIFY(qx::Write_Diagnosis_List(p.shell.state.Diagnosis_File, list));
        // The error report on, within a shortened input area, for the map.
        qx::ParGenRecord settings;
        settings[qx::ParGenField::DNet_NB_IN] = "120";
        settings[qx::ParGenField::DNet_En_Mod_Error] = "1";
        settings[qx::ParGenField::DNet_Start_Add] = "100";
        QVERIFY(qx::write_pargen(p.shell.state.ParGen_File, settings));

        auto* access = p.window<TFSetAccessTCP>(WindowId::SetAccess);
        auto* diagnosis = p.window<TFDiagnosisModbusTCPMaster>(WindowId::Diagnosis);
        QVERIFY(access && diagnosis);
        access->show();
        QVERIFY(access->isVisible() && QTest::qWaitForWindowExposed(access));
        QVERIFY(centred(access));
        access->grid(qx::AccessList::Read)->select_cell(3, 4);
        qx::test::save_screenshot_if_asked(access, QStringLiteral("set_access_read"));
        access->select_request(qx::AccessList::Write, 2);
        qx::test::save_screenshot_if_asked(access, QStringLiteral("set_access_write"));
        // The map after an edit that puts read row 3 over row 2's bytes.
        qx::gui::RowTableModel* model = access->grid(qx::AccessList::Read)->grid_model();
        // Model rows are 0-based, so index row 2 is table row 3, whose Position goes from 16 to 12
        // while row 2 starts at 8.
        QVERIFY(model->setData(
            model->index(2, qx::access_column(qx::AccessList::Read, qx::AccessField::Position) - 1),
            QStringLiteral("12")));
        access->resize(1180, 720); // room for the whole input area
        auto* map = qx::test::named<qx::gui::AccessMapPage>(*access, "TS_Map");
        qx::test::named<QTabWidget>(*access, "PageControl1")->setCurrentWidget(map);
        // The map must report errors before the picture is taken, so the screenshot shows them.
        QVERIFY(map->report().has_errors());
        qx::test::save_screenshot_if_asked(access, QStringLiteral("set_access_map"));
        access->hide();
        diagnosis->show();
        QVERIFY(diagnosis->isVisible() && QTest::qWaitForWindowExposed(diagnosis));
        QVERIFY(centred(diagnosis));
        qx::test::save_screenshot_if_asked(diagnosis, QStringLiteral("diagnosis"));
        diagnosis->hide();
    }
};

QTEST_MAIN(TstAboutAndScreens)
#include "tst_about_and_screens.moc"
