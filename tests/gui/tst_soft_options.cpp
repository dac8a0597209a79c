// The Software options dialog: the language pages and their pictures, the language change with its
// question, the check boxes, OK and Cancel, the version check on demand, the main window's options
// button and timer.
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include "app/startup.h"
#include "core/shell/version.h"
#include "gui/shell/USoftOptions.h"
#include "gui/widgets/shapes.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"

using namespace qx::gui;
using qx::test::named;
using qx::test::ScriptedMessages;

namespace {

// Language-file text in the "KEY = text" form with CRLF line ends. The tests read STR0000 back as
// strings[0] ("Anfang"), and check the dialog title, the Cancel text, the selected-language label
// and the page label against the other entries after a switch to this language.
const char* const kGerman = "STR0000 = Anfang\r\nSTR0300 = Software-Optionen\r\nSTR0304 = "
                            "\xC2\xB6Gew\xC3\xA4hlte Sprache : \xC2\xB6\r\n"
                            "STR0305 = \xC2\xB6Seite \xC2\xB6\r\nSTR0313 = Abbrechen\r\n";

// The whole program with its Software options dialog at hand.
struct Program : qx::test::Program {
    // Null until start() has run, so control(), show_options() and shown_places() are only usable
    // after start().
    TFSoftOptions* options = nullptr;

    // The base start brings the program up first, and only then can the dialog be looked up by its
    // window id.
    void start() {
        qx::test::Program::start();
        options = window<TFSoftOptions>(WindowId::SoftOptions);
    }
    // Finds a child of the dialog by object name, so the tests reach controls the same way whether
    // or not the dialog is on screen.
    template <class T> T* control(const char* name) const { return qx::test::named<T>(*options, name); }
    // Writes NAME.lng under LANGUAGE in the test folder. The default text is a one-entry file,
    // enough for a language that is only listed and never read for its texts.
    void language(const QString& name, const std::string& text = "STR0000 = x\r\n") {
        shell.folder.write("LANGUAGE/" + name.toStdString() + ".lng", text);
    }
    // Saves a solid-colour BMP into shell.state.Language_Folder. The tests call it after start(),
    // once that folder is known.
    void picture(const std::string& file, QSize size, QColor colour) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        image.save(QString::fromStdString((shell.state.Language_Folder / file).string()), "BMP");
    }
    // The dialog shown without blocking, as FormShow prepares it.
    void show_options() { QVERIFY(qx::test::show_window(options)); }
    // Names shown by the visible places, in place order.
    QStringList shown_places() const {
        // The visibility is taken relative to the dialog, so a place counts as shown even when the
        // dialog window itself is hidden. Hidden places are skipped, so the list length is the
        // number of languages on the current page.
        QStringList names;
        for (const char* place : {"L_L1", "L_L2", "L_L3", "L_L4", "L_L5", "L_L6"})
            if (auto* label = control<ClickLabel>(place); label->isVisibleTo(options))
                names << label->text();
        return names;
    }
};

// `count` languages in their offered order: English, which is always offered, and Lang01 on.
QStringList numbered(int count) {
    // Example: numbered(3) gives English, Lang01, Lang02. The two-digit zero padding keeps Lang10
    // after Lang09 in text order, which numbered(13) relies on.
    QStringList names{QStringLiteral("English")};
    for (int i = 1; i < count; ++i)
        names << QStringLiteral("Lang%1").arg(i, 2, 10, QLatin1Char('0'));
    return names;
}

} // namespace

// Each slot builds its own Program, so no state carries over between tests.
class TstSoftOptions : public QObject {
    Q_OBJECT
private slots:
    // Runs once before all slots, so every dialog is built with the same look and the pixel
    // geometry below holds.
    void initTestCase() { qx::test::install_look(); }

    // Pins the dialog's size, tab order, first tab and control placement as shown by FormShow.
    void layout_and_texts() {
        Program p;
        p.start();
        p.show_options();
        TFSoftOptions* d = p.options;
        QCOMPARE(d->size(), QSize(509, 373));
        QCOMPARE(d->windowTitle(), QStringLiteral("Software Options"));
        QCOMPARE(named<QTabWidget>(*d, "PC_Options")->count(), 3);
        QCOMPARE(named<QTabWidget>(*d, "PC_Options")->tabText(0), QStringLiteral("Language"));
        QCOMPARE(named<QTabWidget>(*d, "PC_Options")->tabText(1), QStringLiteral("Connection Options"));
        QCOMPARE(named<QTabWidget>(*d, "PC_Options")->tabText(2), QStringLiteral("Software Settings"));
        QCOMPARE(named<QTabWidget>(*d, "PC_Options")->currentWidget(), named<QWidget>(*d, "TS_Language"));
        QCOMPARE(named<ClickLabel>(*d, "I_L2")->geometry(), QRect(26, 94, 48, 48));
        QCOMPARE(named<ClickLabel>(*d, "L_L6")->pos(), QPoint(310, 164));
        QCOMPARE(named<StyledButton>(*d, "Btn_Next")->geometry(), QRect(379, 205, 110, 28));
        QCOMPARE(named<StyledButton>(*d, "Btn_Check_Update")->geometry(), QRect(36, 78, 204, 28));
        QCOMPARE(named<QCheckBox>(*d, "CB_DoubleClick_Auto_Size")->text(),
                 QStringLiteral("Enable Auto Size of Table Columns by Double Click"));
        QCOMPARE(named<StyledButton>(*d, "Btn_OK")->text(), QStringLiteral("OK"));
        // Cancel's top-left in dialog coordinates. With a 373-high dialog, 373 - 40 + 6 = 339,
        // which is 6 pixels below the top of a 40-high strip at the bottom.
        QCOMPARE(named<StyledButton>(*d, "Btn_Cancel")->mapTo(d, QPoint()), QPoint(134, 373 - 40 + 6));
        // The update result label stays hidden until a version check has run.
        QVERIFY(named<QLabel>(*d, "LL_Check_Update")->isHidden());
    }

    // Six languages fit on a page, so the page count is the file count divided by six, rounded up.
    // Seven files give 2 pages; thirteen give 3, and after one Next page 2 shows Lang06 to Lang11.
    void language_pages_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("nexts"); // presses of Next after opening
        QTest::addColumn<QStringList>("places");
        QTest::addColumn<QString>("page_label");
        QTest::addColumn<bool>("previous");
        QTest::addColumn<bool>("next");
        const QStringList seven = numbered(7);
        QTest::newRow("seven, page 1") << 7 << 0 << seven.mid(0, 6) << "Page 1 / 2" << false << true;
        QTest::newRow("seven, page 2") << 7 << 1 << seven.mid(6) << "Page 2 / 2" << true << false;
        // Three presses with only two pages must stop at the last page instead of wrapping or
        // overrunning.
        QTest::newRow("seven, Next at the end stays")
            << 7 << 3 << seven.mid(6) << "Page 2 / 2" << true << false;
        QTest::newRow("exactly six") << 6 << 0 << numbered(6) << "Page 1 / 1" << false << false;
        QTest::newRow("six, Next does nothing") << 6 << 1 << numbered(6) << "Page 1 / 1" << false << false;
        QTest::newRow("one") << 1 << 0 << numbered(1) << "Page 1 / 1" << false << false;
        QTest::newRow("thirteen, middle page")
            << 13 << 1 << numbered(13).mid(6, 6) << "Page 2 / 3" << true << true;
    }
    // Every row also checks that Previous returns to the first page and that the no-languages
    // notice stays hidden while files exist.
    void language_pages() {
        QFETCH(int, files);
        QFETCH(int, nexts);
        QFETCH(QStringList, places);
        QFETCH(QString, page_label);
        QFETCH(bool, previous);
        QFETCH(bool, next);
        Program p;
        for (const QString& name : numbered(files))
            p.language(name);
        p.start();
        p.show_options();
        for (int i = 0; i < nexts; ++i)
            p.options->Btn_NextClick(p.control<StyledButton>("Btn_Next"));
        QCOMPARE(p.shown_places(), places);
        QCOMPARE(p.control<QLabel>("L_Page_Lang")->text(), page_label);
        QCOMPARE(p.control<StyledButton>("Btn_Prev")->isVisibleTo(p.options), previous);
        QCOMPARE(p.control<StyledButton>("Btn_Next")->isVisibleTo(p.options), next);
        // The notice belongs only to the case with no language files.
        QVERIFY(p.options->no_languages_label()->isHidden());

        // Previous goes back to page 1 and no further.
        for (int i = 0; i < nexts + 1; ++i)
            QTest::mouseClick(p.control<StyledButton>("Btn_Prev"), Qt::LeftButton);
        // One handler serves both buttons. Called with Prev as sender, it must step back, which is
        // a no-op on page 1, and not forward as Next would.
        p.options->Btn_NextClick(p.control<StyledButton>("Btn_Prev"));
        QCOMPARE(p.options->shown_page(), 1);
        QCOMPARE(p.shown_places(), numbered(files).mid(0, 6));
    }

    // Only writable regular files ending in .lng are listed. Here Deutsch.lng is made read-only,
    // notes.txt has another extension and Folder.lng is a directory.
    void read_only_files_and_folders_are_not_offered() {
        Program p;
        for (const char* name : {"Italiano", "English", "Deutsch"})
            p.language(name);
        p.shell.folder.write("LANGUAGE/notes.txt", "");
        p.start();
        // The permissions change after start() but before showing, because the list is built when
        // the dialog is shown.
        std::filesystem::permissions(p.shell.state.Language_Folder / "Deutsch.lng",
                                     std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
        std::filesystem::create_directory(p.shell.state.Language_Folder / "Folder.lng");
        p.show_options();
        // languages() keeps the file extension, while the places show the bare names.
        QCOMPARE(p.options->languages(), (QStringList{"English.lng", "Italiano.lng"}));
        QCOMPARE(p.shown_places(), (QStringList{"English", "Italiano"}));
        QCOMPARE(p.control<QLabel>("L_Page_Lang")->text(), QStringLiteral("Page 1 / 1"));
    }

    // I_L1 to I_L3 are the picture labels of the first three places.
    void pictures_and_their_fallbacks() {
        Program p;
        for (const char* name : {"Aaa", "Bbb", "Ccc"})
            p.language(name);
        p.start();
        // Aaa has its own picture, Bbb has none, and Ccc's file is not a bitmap. Both of the last
        // two fall back to DefaultFlag.bmp.
        p.picture("Aaa.bmp", {20, 10}, Qt::red);
        p.picture("DefaultFlag.bmp", {30, 15}, Qt::blue);
        p.shell.folder.write("LANGUAGE/Ccc.bmp", "not a bitmap");
        p.show_options();
        const auto picture_size = [&](ClickLabel* picture) {
            return picture->isVisibleTo(p.options) ? picture->pixmap().size() : QSize();
        };
        QCOMPARE(picture_size(p.control<ClickLabel>("I_L1")), QSize(20, 10)); // its own picture
        QCOMPARE(picture_size(p.control<ClickLabel>("I_L2")), QSize(30, 15)); // none of its own: the default
        QCOMPARE(picture_size(p.control<ClickLabel>("I_L3")),
                 QSize(30, 15)); // its own cannot be read: the default

        // Without a readable default the places show their labels alone.
        p.shell.folder.write("LANGUAGE/DefaultFlag.bmp", "broken");
        // Rebuilds the list and reloads the pictures without showing the dialog again, so the
        // broken default takes effect.
        p.options->Create_Lang_List();
        QCOMPARE(picture_size(p.control<ClickLabel>("I_L1")), QSize(20, 10));
        QVERIFY(p.control<ClickLabel>("I_L2")->isHidden());
        QVERIFY(p.control<ClickLabel>("I_L3")->isHidden());
        // A missing default gives the same result as an unreadable one: places without a picture
        // of their own lose their picture label.
        std::filesystem::remove(p.shell.state.Language_Folder / "DefaultFlag.bmp");
        p.options->Create_Lang_List();
        QVERIFY(p.control<ClickLabel>("I_L2")->isHidden());
        // English is listed after Aaa, Bbb and Ccc although no English.lng was written.
        QCOMPARE(p.shown_places(), (QStringList{"Aaa", "Bbb", "Ccc", "English"}));

        // A click on a picture chooses its language like one on the label.
        p.messages().answer({false});
        QTest::mouseClick(p.control<ClickLabel>("I_L1"), Qt::LeftButton);
        QCOMPARE(p.messages().texts(ScriptedMessages::Kind::Question),
                 QStringList{"Do you want to change the Language from English to Aaa?"});
    }

    // With an empty language folder, the notice must name that folder and sit clear of the first
    // place.
    void no_language_files() {
        Program p;
        p.start();
        p.show_options();
        // English, the built-in texts, is offered alone, with a word on where no file was found.
        QCOMPARE(p.shown_places(), QStringList{"English"});
        QCOMPARE(p.options->languages(), QStringList{"English.lng"});
        QCOMPARE(p.control<QLabel>("L_Page_Lang")->text(), QStringLiteral("Page 1 / 1"));
        QVERIFY(!p.control<StyledButton>("Btn_Prev")->isVisibleTo(p.options));
        QVERIFY(!p.control<StyledButton>("Btn_Next")->isVisibleTo(p.options));
        QLabel* notice = p.options->no_languages_label();
        QVERIFY(notice->isVisibleTo(p.options));
        QVERIFY2(notice->text().contains(QString::fromStdString(p.shell.state.Language_Folder.string())),
                 qPrintable(notice->text()));
        QVERIFY(!notice->geometry().intersects(p.control<ClickLabel>("L_L1")->geometry()));
        // Next is hidden here; a direct call must still leave the single page in place.
        p.options->Btn_NextClick(p.control<StyledButton>("Btn_Next"));
        QCOMPARE(p.options->shown_page(), 1);

        // A language file appearing later is offered at the next showing, beside English.
        p.options->hide();
        // The file is written while the dialog is hidden. The list is read again on each showing,
        // so it appears and the notice goes.
        p.language("Deutsch");
        p.show_options();
        QCOMPARE(p.shown_places(), (QStringList{"Deutsch", "English"}));
        QVERIFY(p.options->no_languages_label()->isHidden());
    }

    // Switching to another language and back relies on English being listed without a file.
    void english_is_always_there_to_switch_back_to() {
        Program p;
        p.language("Deutsch", kGerman); // no English.lng in the folder
        p.start();
        p.show_options();
        QCOMPARE(p.shown_places(), (QStringList{"Deutsch", "English"}));
        // A yes answer loads the texts at once (strings[0] becomes "Anfang"), but Language_Name
        // changes only when OK is pressed.
        p.messages().answer({true});
        QTest::mouseClick(p.control<ClickLabel>("L_L1"), Qt::LeftButton);
        QCOMPARE(p.shell.state.strings[0], std::string("Anfang"));
        QTest::mouseClick(p.control<StyledButton>("Btn_OK"), Qt::LeftButton);
        QCOMPARE(p.shell.state.Language_Name, std::string("Deutsch"));

        p.show_options();
        QCOMPARE(p.shown_places(), (QStringList{"Deutsch", "English"}));
        p.messages().answer({true});
        // L_L2 is English because Deutsch comes first in the list.
        QTest::mouseClick(p.control<ClickLabel>("L_L2"), Qt::LeftButton);
        QCOMPARE(p.options->language_in_use(), QStringLiteral("English"));
        // Going back to English restores the built-in texts even though no English.lng exists to
        // read them from.
        QCOMPARE(p.shell.state.strings[0], std::string("Begin")); // the built-in texts again
        QTest::mouseClick(p.control<StyledButton>("Btn_OK"), Qt::LeftButton);
        QCOMPARE(p.shell.state.Language_Name, std::string("English"));
        // Every question the dialog asked had a scripted answer.
        QCOMPARE(p.messages().unscripted_questions(), 0);
    }

    // A no answer must leave the texts of the main window, the dialog and the shell state all
    // unchanged.
    void answering_no_changes_nothing() {
        Program p;
        p.language("Deutsch", kGerman);
        // An empty English.lng is still listed as English.
        p.language("English", "");
        p.start();
        p.show_options();
        p.messages().answer({false});
        QTest::mouseClick(p.control<ClickLabel>("L_L1"), Qt::LeftButton);
        QCOMPARE(p.messages().texts(),
                 QStringList{"Do you want to change the Language from English to Deutsch?"});
        QCOMPARE(p.messages().unscripted_questions(), 0);
        QCOMPARE(p.options->language_in_use(), QStringLiteral("English"));
        QCOMPARE(p.control<QLabel>("L_Sel_Lang")->text(), QStringLiteral("Selected Language : English"));
        QCOMPARE(named<QLabel>(*p.main, "L_Begin")->text(), QStringLiteral("Begin"));
        QCOMPARE(p.options->windowTitle(), QStringLiteral("Software Options"));
        QCOMPARE(p.shell.state.strings[0], std::string("Begin"));
    }

    // Cancel after a yes keeps the texts already loaded but leaves the stored language alone.
    void yes_then_cancel_keeps_new_texts_and_old_setting() {
        Program p;
        p.language("Deutsch", kGerman);
        p.language("English");
        p.start();
        // Runs while the dialog is modal, that is, inside the Btn_Opz click below, which returns
        // only after the dialog closes.
        qx::test::on_next_modal([&](QWidget*) {
            p.messages().answer({true});
            QTest::mouseClick(p.control<ClickLabel>("L_L1"), Qt::LeftButton);
            // Every window shows the new texts at once, this dialog included.
            QCOMPARE(named<QLabel>(*p.main, "L_Begin")->text(), QStringLiteral("Anfang"));
            QCOMPARE(p.options->windowTitle(), QStringLiteral("Software-Optionen"));
            QCOMPARE(p.control<StyledButton>("Btn_Cancel")->text(), QStringLiteral("Abbrechen"));
            QCOMPARE(p.control<QLabel>("L_Sel_Lang")->text(),
                     QString::fromUtf8("Gew\xC3\xA4hlte Sprache : Deutsch"));
            QCOMPARE(p.control<QLabel>("L_Page_Lang")->text(), QStringLiteral("Seite 1 / 1"));
            // Still the old name: only OK stores the choice.
            QCOMPARE(p.shell.state.Language_Name, std::string("English"));
            QTest::mouseClick(p.control<StyledButton>("Btn_Cancel"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Opz"), Qt::LeftButton);
        QVERIFY(!p.options->isVisible());
        QCOMPARE(p.options->result(), int(QDialog::Rejected));
        QCOMPARE(named<QLabel>(*p.main, "L_Begin")->text(), QStringLiteral("Anfang"));
        QCOMPARE(p.shell.state.Language_Name, std::string("English"));
        // Cancel writes no settings file.
        QVERIFY(!p.shell.folder.exists("Vururivadu.xml")); // Cancel saves nothing

        // The next showing starts from the kept language again.
        p.show_options();
        // The selection starts from the stored language, not from the texts now in use.
        QCOMPARE(p.options->language_in_use(), QStringLiteral("English"));
        p.options->hide();

        // Closing the main window writes the settings, and they hold English. The German texts
        // stay loaded for the rest of the session.
        p.main->close();
        QVERIFY(QString::fromStdString(p.shell.folder.read("Vururivadu.xml"))
                    .contains("<lastlang><language>English</language></lastlang>"));
        QCOMPARE(named<QLabel>(*p.main, "L_Begin")->text(), QStringLiteral("Anfang"));
    }

    // A yes followed by OK stores the language and writes it to the settings file at once.
    void yes_then_ok_saves_the_language() {
        Program p;
        p.language("Deutsch", kGerman);
        p.start();
        qx::test::on_next_modal([&](QWidget*) {
            p.messages().answer({true});
            QTest::mouseClick(p.control<ClickLabel>("L_L1"), Qt::LeftButton);
            QTest::mouseClick(p.control<StyledButton>("Btn_OK"), Qt::LeftButton);
        });
        QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Opz"), Qt::LeftButton);
        QCOMPARE(p.options->result(), int(QDialog::Accepted));
        QCOMPARE(p.shell.state.Language_Name, std::string("Deutsch"));
        QVERIFY(QString::fromStdString(p.shell.folder.read("Vururivadu.xml"))
                    .contains("<lastlang><language>Deutsch</language></lastlang>"));
    }

    // CB_Update is enabled only while internet is ticked, and the check button only while both are
    // ticked. A disabled Update box keeps its tick.
    void check_box_rules_data() {
        QTest::addColumn<bool>("internet");
        QTest::addColumn<bool>("update");
        QTest::addColumn<bool>("update_enabled");
        QTest::addColumn<bool>("check_enabled");
        QTest::newRow("both on") << true << true << true << true;
        QTest::newRow("internet only") << true << false << true << false;
        QTest::newRow("update only: kept ticked, greyed out") << false << true << false << false;
        QTest::newRow("both off") << false << false << false << false;
    }
    void check_box_rules() {
        QFETCH(bool, internet);
        QFETCH(bool, update);
        QFETCH(bool, update_enabled);
        QFETCH(bool, check_enabled);
        Program p;
        p.start();
        // Opened with the opposite state, then clicked to the row's state: the handlers follow each tick.
        p.shell.state.Enable_Internet = !internet;
        p.shell.state.Enable_Update = !update;
        p.shell.state.Enable_Jump_Field_Tables = true;
        p.shell.state.Double_Click_Auto_Size = false;
        p.show_options();
        QCOMPARE(p.control<QCheckBox>("CB_En_Con")->isChecked(), !internet);
        QCOMPARE(p.control<QCheckBox>("CB_Update")->isChecked(), !update);
        QVERIFY(p.control<QCheckBox>("CB_Soft_Set_Jump_Table")->isChecked());
        QVERIFY(!p.control<QCheckBox>("CB_DoubleClick_Auto_Size")->isChecked());
        p.control<QTabWidget>("PC_Options")->setCurrentWidget(p.control<QWidget>("TS_Con_Options"));
        // Update first, while it can still be clicked, then internet.
        if (!p.control<QCheckBox>("CB_Update")->isEnabled())
            QTest::mouseClick(p.control<QCheckBox>("CB_En_Con"), Qt::LeftButton);
        if (p.control<QCheckBox>("CB_Update")->isChecked() != update)
            QTest::mouseClick(p.control<QCheckBox>("CB_Update"), Qt::LeftButton);
        if (p.control<QCheckBox>("CB_En_Con")->isChecked() != internet)
            QTest::mouseClick(p.control<QCheckBox>("CB_En_Con"), Qt::LeftButton);
        QCOMPARE(p.control<QCheckBox>("CB_Update")->isChecked(), update);
        QCOMPARE(p.control<QCheckBox>("CB_Update")->isEnabled(), update_enabled);
        QCOMPARE(p.control<StyledButton>("Btn_Check_Update")->isEnabled(), check_enabled);

        p.control<QTabWidget>("PC_Options")->setCurrentWidget(p.control<QWidget>("TS_Soft_Settings"));
        QTest::mouseClick(p.control<QCheckBox>("CB_Soft_Set_Jump_Table"), Qt::LeftButton);
        QTest::mouseClick(p.control<QCheckBox>("CB_DoubleClick_Auto_Size"), Qt::LeftButton);
        QTest::mouseClick(p.control<StyledButton>("Btn_OK"), Qt::LeftButton);
        QCOMPARE(p.options->result(), int(QDialog::Accepted));
        QCOMPARE(p.shell.state.Enable_Internet, internet);
        // The stored value comes from the box even while the box is disabled.
        QCOMPARE(p.shell.state.Enable_Update, update); // also while greyed out
        QVERIFY(!p.shell.state.Enable_Jump_Field_Tables);
        QVERIFY(p.shell.state.Double_Click_Auto_Size);
        // The update timer runs only when both options are on.
        QCOMPARE(named<QTimer>(*p.main, "Timer_Update")->isActive(), internet && update);
    }

    // Btn_Opz runs the dialog modally. Only OK stores the options, writes Vururivadu.xml and
    // re-arms Timer_Update.
    void options_button_saves_and_arms_the_timer() {
        Program p;
        p.start();
        QVERIFY(!named<QTimer>(*p.main, "Timer_Update")->isActive());
        // Scripts the next modal dialog to set both boxes and close it with OK or Cancel, then
        // opens the dialog through Btn_Opz.
        const auto run_options = [&](bool internet, bool update, bool ok) {
            qx::test::on_next_modal([&, internet, update, ok](QWidget*) {
                p.control<QCheckBox>("CB_En_Con")->setChecked(internet);
                p.control<QCheckBox>("CB_Update")->setChecked(update);
                QTest::mouseClick(ok ? p.control<StyledButton>("Btn_OK")
                                     : p.control<StyledButton>("Btn_Cancel"),
                                  Qt::LeftButton);
            });
            QTest::mouseClick(named<StyledButton>(*p.main, "Btn_Opz"), Qt::LeftButton);
        };
        run_options(true, true, false); // Cancel: nothing stored, nothing saved
        QVERIFY(!named<QTimer>(*p.main, "Timer_Update")->isActive());
        QVERIFY(!p.shell.state.Enable_Internet);
        QVERIFY(!p.shell.folder.exists("Vururivadu.xml"));

        run_options(true, true, true);
        QVERIFY(named<QTimer>(*p.main, "Timer_Update")->isActive());
        // 60000 ms is a one-minute period.
        QCOMPARE(named<QTimer>(*p.main, "Timer_Update")->interval(), 60000);
        QVERIFY(QString::fromStdString(p.shell.folder.read("Vururivadu.xml"))
                    .contains("<enable_internet>1</enable_internet><enable_update>1</enable_update>"));

        // With internet off and update on, the timer stops, but both values are still written.
        run_options(false, true, true);
        QVERIFY(!named<QTimer>(*p.main, "Timer_Update")->isActive());
        QVERIFY(QString::fromStdString(p.shell.folder.read("Vururivadu.xml"))
                    .contains("<enable_internet>0</enable_internet><enable_update>1</enable_update>"));
        // None of these runs shows a message box.
        QVERIFY(p.messages().shown().empty());
    }

    // The version check is made through the platform's HTTP double. The reply is scripted, and
    // each request's URL and headers are recorded for comparison.
    void check_available_update() {
        Program p;
        p.start();
        p.shell.context.version_query.url =
            "http://127.0.0.1:9/home/download/GetversionSW.asp?nomesw=QX-CFG1";
        p.shell.state.Enable_Internet = true;
        p.shell.state.Enable_Update = true;
        p.show_options();
        p.control<QTabWidget>("PC_Options")->setCurrentWidget(p.control<QWidget>("TS_Con_Options"));
        QVERIFY(p.control<StyledButton>("Btn_Check_Update")->isEnabled());
        auto& http = p.shell.platform.http;
        // "VER. 2.002" counts as newer, while 2.001 and 0.000 in the cases below do not, so the
        // link is shown.
        http.response = qx::platform::HttpReply{200, "VER. 2.002\r\n"};
        QTest::mouseClick(p.control<StyledButton>("Btn_Check_Update"), Qt::LeftButton);
        QVERIFY(p.control<QLabel>("LL_Check_Update")->isVisibleTo(p.options));
        const QString link =
            QStringLiteral("http://") + qx::kMakerHost + "/Home/download/download.asp#QX-GW01";
        QCOMPARE(p.control<QLabel>("LL_Check_Update")->text(),
                 "<a href=\"" + link + "\">New Version Available. Click Here for more Details</a>");
        // One click makes exactly one request, to the configured query URL.
        QCOMPARE(http.requests.size(), std::size_t(1));
        QCOMPARE(http.requests[0].url, p.shell.context.version_query.url);
        QCOMPARE(http.requests[0].accept,
                 std::string("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
        QCOMPARE(http.requests[0].user_agent, std::string("Mozilla/3.0 (compatible; Indy Library)"));
        // A 10 second timeout, given as 10000 ms.
        QCOMPARE(http.requests[0].timeout, std::chrono::milliseconds(10000));
        // The link handler passes the URL to the platform's opener, which records it.
        p.options->LL_Check_UpdateLinkClick(link);
        QCOMPARE(p.shell.platform.url.opened, std::vector<std::string>{link.toStdString()});

        // The server's answer of no newer version, or of none it knows: "No Update Available". An error
        // status, no answer at all, a page that is no answer: said as a failure, the reason as the tip.
        using Reply = qx::platform::HttpReply;
        // Each case is either a reply or a failed status, together with the label text and tooltip
        // it must produce.
        struct Negative {
            qx::platform::HttpResponse response;
            QString text;
            QString tip;
        };
        const QString not_newer = QStringLiteral("No Update Available");
        const QString not_asked = QStringLiteral("Could not ask the update server; try again later");
        const Negative negative[] = {
            {Reply{200, "VER. 2.001"}, not_newer, {}},
            {Reply{200, "VER. 0.000"}, not_newer, {}},
            {qx::Status::failure("HTTP status 500"), not_asked, QStringLiteral("HTTP status 500")},
            {qx::Status::failure("refused"), not_asked, QStringLiteral("refused")},
            {Reply{200, "<html>Sign in</html>"}, not_asked,
             QStringLiteral("the answer holds no version: \"<html>Sign in</html>\"")},
        };
        for (const Negative& n : negative) {
            http.response = n.response;
            QTest::mouseClick(p.control<StyledButton>("Btn_Check_Update"), Qt::LeftButton);
            QCOMPARE(p.control<QLabel>("LL_Check_Update")->text(), n.text);
            QCOMPARE(p.control<QLabel>("LL_Check_Update")->toolTip(), n.tip);
            // After the rich-text link of the first check, the label must go back to plain text
            // for every negative result.
            QCOMPARE(p.control<QLabel>("LL_Check_Update")->textFormat(), Qt::PlainText);
        }
        QVERIFY(p.messages().shown().empty());

        // Each showing hides the link again.
        p.options->hide();
        // Showing the dialog again hides the last result.
        p.show_options();
        QVERIFY(p.control<QLabel>("LL_Check_Update")->isHidden());
    }
};

// QTEST_MAIN creates the application and runs the slots. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstSoftOptions)
#include "tst_soft_options.moc"
