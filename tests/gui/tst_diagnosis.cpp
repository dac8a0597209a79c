// The Error / Diagnosis dialog driven as a user would: the index texts, typing addresses, OK through
// the real check, the rows after the list's end, unreadable, oversized and unwritable files.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "core/settings/par_gen.h"
#include "core/strings/slots.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"
#include "gui/tables/UDiagnosisModbusTCPMaster.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/row_table_model.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"

using namespace qx;
using namespace qx::gui;
using Kind = qx::test::ScriptedMessages::Kind;
using qx::test::click;

namespace {

// Path of the dialog's list file, relative to the scratch folder. The fixture opens the dialog on
// it, and the tests check, read or write it through the same string.
constexpr const char* Conf_File = "PROJECTS/Conf/Diagnosis.xml";

// Every test builds its own Fixture, so each one starts from a new dialog over Conf_File. The
// helpers look widgets up by object name each time they are called rather than keeping pointers.
struct Fixture : test::DialogFixture<TFDiagnosisModbusTCPMaster> {
    Fixture() : DialogFixture(Conf_File) {}
    GridView* grid() const { return named<GridView>("ACG"); }
    StyledButton* button(const char* name) const { return named<StyledButton>(name); }
    // Rows and columns here count from 1, while the grid model counts from 0: type(1, 2, "mine")
    // is later read back as grid_model()->text(0, 1). The list's own cells use the same 1-based
    // numbers as type, as in rows.cell(1, 1).
    void type(int row, int column, const QString& value) const {
        test::type_into_cell(grid(), row, column, value);
    }
};

} // namespace

class TstDiagnosis : public QObject {
    Q_OBJECT
private slots:
    // QTest runs initTestCase once, before the first test slot, so the look is installed before
    // any dialog is built.
    void initTestCase() { qx::test::install_look(); }

    void layout_and_index_texts() {
        Fixture f;
        QVERIFY(f.show());
        QCOMPARE(f.d().windowTitle(), QStringLiteral("Errors / Diagnosis"));
        QCOMPARE(f.d().size(), QSize(630, 337));
        QCOMPARE(qx::test::named<QLabel>(*f.d().title_panel(), "L_SW_Desc")->text(),
                 QStringLiteral("Errors / Diagnosis for each IP Address"));
        QCOMPARE(f.button("Btn_OK")->geometry(), QRect(16, 6, 110, 28));
        QCOMPARE(f.button("Btn_Cancel")->geometry(), QRect(134, 6, 110, 28));
        RowTableModel* m = f.grid()->grid_model();
        QCOMPARE(m->rowCount(), 64);
        // The three samples fit 0-based row r showing r + 1, byte r / 8 and bit r % 8. For r = 8
        // that gives "9 / Byte : 1, Bit : 0", and for r = 63 it gives "64 / Byte : 7, Bit : 7".
        QCOMPARE(m->headerData(0, Qt::Vertical).toString(), QStringLiteral("1 / Byte : 0, Bit : 0"));
        QCOMPARE(m->headerData(8, Qt::Vertical).toString(), QStringLiteral("9 / Byte : 1, Bit : 0"));
        QCOMPARE(m->headerData(63, Qt::Vertical).toString(), QStringLiteral("64 / Byte : 7, Bit : 7"));
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Slave IP Address"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Mnemonic"));
        QCOMPARE(f.grid()->verticalHeader()->width(), 150);
        QCOMPARE(f.grid()->columnWidth(0), 150);
        QCOMPARE(f.grid()->columnWidth(1), 300);
        QCOMPARE(f.grid()->rowHeight(5), 22);
        QCOMPARE(m->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(224, 250, 254));
        // The grid starts 69 px down and leaves 40 px free at the bottom of the 337 px window, so
        // its height is 337 - 69 - 40 = 228.
        QCOMPARE(test::geometry_in_window(f.grid()), QRect(0, 69, 630, 337 - 69 - 40));
    }

    void check_failure_selects_the_cell_and_a_good_list_is_written_whole() {
        Fixture f;
        QVERIFY(f.show());
        // A leading space and zero-padded octets pass the check, and the text is written exactly
        // as typed, as the expected file below shows.
        f.type(1, 1, QStringLiteral(" 192.168.001.010"));
        f.type(1, 2, QStringLiteral("Pump & \"1\""));
        f.type(2, 1, QStringLiteral("10.0.0.2"));
        // The trailing space is what fails. The message names row 3 in the user's 1-based count.
        f.type(3, 1, QStringLiteral("10.0.0.3 "));
        click(f.button("Btn_OK"));
        QCOMPARE(
            f.shell.messages.texts(Kind::Error),
            QStringList{"Error row 3!! Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"});
        QVERIFY(f.d().isVisible());
        // The 0-based index row 2 is the user's row 3. Column 0 is the address column, which
        // type() calls column 1.
        QCOMPARE(f.grid()->currentIndex().row(), 2);
        QCOMPARE(f.grid()->currentIndex().column(), 0);
        // While the check fails, nothing is written, not even an empty file.
        QVERIFY(!f.shell.folder.exists(Conf_File));
        f.type(3, 1, QStringLiteral("10.0.0.3"));
        click(f.button("Btn_OK"));
        QVERIFY(!f.d().isVisible());
        // The file holds all three rows in order. The mnemonic is escaped, with & as &amp; and "
        // as &quot;, and a version comment follows the root element.
        QCOMPARE(f.file(),
                 std::string("<Diagnosis><IP_Address_List>"
                             "<row IP_Address=\" 192.168.001.010\" Mnemonic=\"Pump &amp; &quot;1&quot;\"/>"
                             "<row IP_Address=\"10.0.0.2\" Mnemonic=\"\"/>"
                             "<row IP_Address=\"10.0.0.3\" Mnemonic=\"\"/>"
                             "</IP_Address_List></Diagnosis><!--SW_VERSION = 2.001-->"));
    }

    // OK rewrites the file only when it still holds what the window read, or when the user, asked (No
    // first), chooses to overwrite what another program put there; No keeps every cell as typed.
    void ok_asks_before_overwriting_a_file_changed_on_disk_data() { test::add_disk_change_rows(); }
    void ok_asks_before_overwriting_a_file_changed_on_disk() {
        // Each data row gives how the disk changes, the scripted answer, and whether a question
        // and a write are expected.
        const auto [how, answer, asked, written] = test::disk_change_row();
        Fixture f;
        const std::string before = R"(<Diagnosis><IP_Address_List><row IP_Address="10.0.0.1" Mnemonic="a"/>)"
                                   R"(</IP_Address_List></Diagnosis>)";
        const std::string other = R"(<Diagnosis><IP_Address_List><row IP_Address="10.0.0.1" Mnemonic="b"/>)"
                                  R"(</IP_Address_List></Diagnosis>)";
        // In the Created case no file exists when the window opens, so the window has read nothing
        // to compare against.
        if (how != test::DiskChange::Created)
            f.write_file(before);
        QVERIFY(f.show());
        f.type(1, 1, QStringLiteral("10.0.0.1"));
        f.type(1, 2, QStringLiteral("mine"));
        test::change_on_disk(f.shell.folder, Conf_File, how, before, other);

        // The answer is queued before the click because the question, if any, is raised during the
        // click.
        f.shell.messages.answer({answer});
        click(f.button("Btn_OK"));
        test::check_overwrite(f, how, asked, written, other, slot::diagnosis::kChangedOnDisk);
        if (written)
            QVERIFY2(f.file().find(R"(Mnemonic="mine")") != std::string::npos, f.file().c_str());
        else
            QCOMPARE(f.grid()->grid_model()->text(0, 1), std::string_view("mine"));
    }

    // The review's warnings about the list (one slave named twice) are shown once at OK, and the list
    // is saved; those about other files are left to their windows.
    void ok_shows_the_warnings_about_the_list_and_saves() {
        Fixture f;
        // A mask with gaps in the settings: Set Communication's warning, not this window's.
        ParGenRecord settings;
        // These two fields give the mask the existing comment describes. The first OK below must
        // show no message at all, so that warning is not this window's.
        settings[ParGenField::TCP_SM_3] = "0";
        settings[ParGenField::TCP_SM_4] = "255";
        f.shell.folder.write("PROJECTS/Conf/ParGen.xml", pargen_xml(settings));
        QVERIFY(f.show());
        f.type(1, 1, QStringLiteral("10.0.0.1"));
        f.type(2, 1, QStringLiteral("10.0.0.2"));
        click(f.button("Btn_OK"));
        QVERIFY(!f.d().isVisible());
        QVERIFY(f.shell.messages.shown().empty());

        // The second opening reads the list saved by the first OK. Rows 1 and 2 are therefore
        // already filled, and row 3 is the one typed here.
        QVERIFY(f.show());
        f.type(3, 1, QStringLiteral("10.0.0.01"));
        click(f.button("Btn_OK"));
        QVERIFY(!f.d().isVisible());
        QVERIFY(f.file().find("10.0.0.01") != std::string::npos);
        const QStringList warnings = f.shell.messages.texts(Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(f.text(slot::review::kWarningsFound)), qPrintable(warnings[0]));
        QVERIFY2(warnings[0].contains(QStringLiteral("rows 1 and 3 both name 10.0.0.1")),
                 qPrintable(warnings[0]));
        // Across both OKs exactly one message was shown: the list warning.
        QCOMPARE(f.shell.messages.shown().size(), std::size_t(1));
    }

    void blank_address_ends_the_list_and_rows_after_it_are_asked_about() {
        Fixture f;
        f.shell.folder.write(Conf_File,
                             "<Diagnosis><IP_Address_List><row IP_Address=\"10.0.0.1\" Mnemonic=\"a\"/>"
                             "<row IP_Address=\"  \" Mnemonic=\"b\"/><row IP_Address=\"bad\" Mnemonic=\"\"/>"
                             "</IP_Address_List></Diagnosis>");
        QVERIFY(f.show());
        // Row 2's address is only spaces, so it counts as empty. The list ends after row 1, and
        // row 3's "bad" address is never checked.
        QCOMPARE(f.grid()->grid_model()->list_end(), 1);
        // The first OK consumes the No and the dialog stays open. The second OK consumes the Yes
        // and saves.
        f.shell.messages.answer({false, true});
        click(f.button("Btn_OK"));
        const QString q =
            QStringLiteral("The list ends before row 2, whose Slave IP Address is empty. Rows after it "
                           "that hold data are not saved: 2\n\nSave anyway?");
        QCOMPARE(f.shell.messages.texts(), QStringList{q});
        // The answer offered first keeps the rows: No goes back.
        QVERIFY(f.shell.messages.shown()[0].default_answer == DefaultAnswer::No);
        QVERIFY(f.d().isVisible());
        click(f.button("Btn_OK"));
        QVERIFY(!f.d().isVisible());
        // Only the row before the list's end is saved. The rows holding "b" and "bad" are dropped.
        QCOMPARE(f.file(),
                 std::string("<Diagnosis><IP_Address_List><row IP_Address=\"10.0.0.1\" Mnemonic=\"a\"/>"
                             "</IP_Address_List></Diagnosis><!--SW_VERSION = 2.001-->"));
    }

    void unreadable_oversized_and_unwritable_files() {
        {
            Fixture f;
            const std::string bad =
                "<Diagnosis><IP_Address_List><row IP_Address=\"10.0.0.1\"/></IP_Address_List></Diagnosis>";
            // This row lacks its Mnemonic attribute, and the file is treated as unreadable.
            f.write_file(bad);
            f.shell.messages.answer({false});
            // exec() is used because the question comes while the dialog opens. Answering No ends
            // it as Rejected, and the bad file is left byte for byte.
            QCOMPARE(f.d().exec(), int(QDialog::Rejected));
            const QString q = f.shell.messages.texts(Kind::Question).value(0);
            QVERIFY2(q.contains(QStringLiteral("Diagnosis.xml")) && q.endsWith(f.text(1511)), qPrintable(q));
            QCOMPARE(f.file(), bad);
        }
        {
            Fixture f;
            std::string xml = "<Diagnosis><IP_Address_List>";
            // The loop writes 66 rows. The 2 appended to text 1512 below matches 66 less the
            // grid's 64 rows.
            for (int i = 0; i < 66; ++i)
                xml += "<row IP_Address=\"10.0.0.1\" Mnemonic=\"\"/>";
            f.write_file(xml + "</IP_Address_List></Diagnosis>");
            QVERIFY(f.show());
            QCOMPARE(f.shell.messages.texts(Kind::Warning), QStringList{f.text(1512) + "2"});
        }
        {
            Fixture f;
            QVERIFY(f.show());
            f.type(1, 1, QStringLiteral("10.0.0.1"));
            // The folder is removed after the dialog has read it, so the save at OK fails. The
            // window stays open and the typed cell survives in the list.
            std::filesystem::remove_all(f.shell.folder.path() / "PROJECTS" / "Conf");
            click(f.button("Btn_OK"));
            QCOMPARE(f.shell.messages.texts(Kind::Error).size(), 1);
            QVERIFY(f.shell.messages.texts(Kind::Error)[0].contains(QStringLiteral("Diagnosis.xml")));
            QVERIFY(f.d().isVisible());
            QCOMPARE(f.d().list()->rows.cell(1, 1), std::string_view("10.0.0.1"));
        }
    }

    void csv_export_and_import_through_the_context_menu() {
        Fixture f;
        DiagnosisList list;
        list.rows.set_cell(1, kDiagnosisIPColumn, "10.0.0.1");
        list.rows.set_cell(1, kDiagnosisMnemonicColumn, "Pump, \"north\"");
        list.rows.set_cell(2, kDiagnosisIPColumn, "10.0.0.2");
        // The file is built by diagnosis_list_xml rather than by hand. The last check compares
        // what OK writes against this same text.
        f.write_file(diagnosis_list_xml(list));
        QVERIFY(f.show());
        const std::string before = f.file();
        test::ScriptedFiles chooser;
        // The chooser is given to the grid's "grid_csv" child, so no real file dialog opens. It
        // returns chooser.file and records the name the grid proposes.
        f.grid()->findChild<GridCsv*>(QStringLiteral("grid_csv"))->set_file_chooser(&chooser);
        chooser.file = path_qs(f.shell.folder.path() / "diagnosis.csv");
        QVERIFY(test::trigger_menu_entry(f.grid(), "export_csv"));
        QCOMPARE(QString::fromStdString(f.shell.folder.read("diagnosis.csv")),
                 QStringLiteral("IP_Address,Mnemonic\r\n10.0.0.1,\"Pump, \"\"north\"\"\"\r\n10.0.0.2,\r\n"));
        QCOMPARE(chooser.proposed,
                 path_qs(f.shell.folder.path() / "PROJECTS" / "Conf" / "Conf - Diagnosis.csv"));
        // A spreadsheet's semicolon file.
        f.shell.folder.write("semicolons.csv", "IP_Address;Mnemonic\r\n10.0.0.7;\"a;b\"\r\n10.0.0.8;c,d\r\n");
        chooser.file = path_qs(f.shell.folder.path() / "semicolons.csv");
        // The file's separator is taken to be the semicolon. The quoted "a;b" keeps its semicolon,
        // and "c,d" needs no quotes because the comma is plain data there.
        QVERIFY(test::trigger_menu_entry(f.grid(), "import_csv"));
        // Nothing but the confirmation, naming the file read in full.
        QCOMPARE(f.shell.messages.texts(), QStringList{"Import CSV: " + chooser.file});
        QCOMPARE(f.shell.messages.shown().front().kind, Kind::Info);
        f.shell.messages.clear();
        QCOMPARE(f.grid()->grid_model()->text(0, 0), std::string_view("10.0.0.7"));
        QCOMPARE(f.grid()->grid_model()->text(0, 1), std::string_view("a;b"));
        QCOMPARE(f.grid()->grid_model()->text(1, 1), std::string_view("c,d"));
        f.grid()->undo_stack()->undo();
        chooser.file = path_qs(f.shell.folder.path() / "diagnosis.csv");
        f.type(2, 1, QStringLiteral("10.0.0.3"));
        QVERIFY(test::trigger_menu_entry(f.grid(), "import_csv"));
        QCOMPARE(f.grid()->grid_model()->text(1, 0), std::string_view("10.0.0.2"));
        // Wider than 64 entries: refused with the line, the grid as it was.
        std::string long_csv = "IP_Address,Mnemonic\r\n";
        for (int i = 0; i < 65; ++i)
            long_csv += "10.0.1." + std::to_string(i) + ",m\r\n";
        f.shell.folder.write("long.csv", long_csv);
        chooser.file = path_qs(f.shell.folder.path() / "long.csv");
        QVERIFY(test::trigger_menu_entry(f.grid(), "import_csv"));
        QCOMPARE(f.shell.messages.texts(Kind::Error).size(), 1);
        QVERIFY2(f.shell.messages.texts(Kind::Error)[0].contains(QStringLiteral("long.csv: line 66: ")),
                 qPrintable(f.shell.messages.texts(Kind::Error)[0]));
        QCOMPARE(f.grid()->grid_model()->text(1, 0), std::string_view("10.0.0.2"));
        f.shell.messages.clear();
        click(f.button("Btn_OK"));
        QCOMPARE(f.shell.messages.texts(), QStringList{});
        // After the imports and the refused file, the grid again holds the original two rows. OK
        // passes with no message and writes text identical to the first file.
        QCOMPARE(QString::fromStdString(f.file()), QString::fromStdString(before));
    }

    void add_polled_slaves_appends_those_not_listed() {
        Fixture f;
        // Requests to three slaves, one of them twice and once written with a leading zero, one already
        // listed; a row after the read list's end does not count.
        auto table = std::make_unique<AccessTable>();
        // The helper fills the address column of the given list in the table shared by the calls
        // below.
        const auto ip = [&](AccessList list, int row, const char* address) {
            table->list(list).set_cell(row, access_column(list, AccessField::IP_Address), address);
        };
        ip(AccessList::Read, 1, "10.0.0.5");
        ip(AccessList::Read, 2, "10.0.0.7");
        ip(AccessList::Read, 3, "10.0.0.05");
        ip(AccessList::Read, 5, "10.0.0.99");
        ip(AccessList::Write, 1, "10.0.0.8");
        // The button reads the access table from the file that the shell state names, so the table
        // is written there first.
        QVERIFY(Write_Access_Table(f.shell.state.ModbusTCPM_SetAccess_File, *table));
        f.write_file("<Diagnosis><IP_Address_List><row IP_Address=\"10.0.0.7\" "
                     "Mnemonic=\"Pump\"/></IP_Address_List></Diagnosis>");
        QVERIFY(f.show());
        QCOMPARE(f.button("Btn_AddPolled")->text(), QStringLiteral("Add Polled Slaves"));
        click(f.button("Btn_AddPolled"));
        RowTableModel* m = f.grid()->grid_model();
        QCOMPARE(m->list_end(), 3);
        QCOMPARE(QString::fromStdString(std::string(m->text(1, 0))), QStringLiteral("10.0.0.5"));
        QCOMPARE(QString::fromStdString(std::string(m->text(2, 0))), QStringLiteral("10.0.0.8"));
        QVERIFY(f.shell.messages.shown().empty());
        QVERIFY(f.d().has_unsaved_changes());
        // One undo step takes them all back; a second click finds nothing new.
        QTest::keyClick(f.grid(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m->list_end(), 1);
        QTest::keyClick(f.grid(), Qt::Key_Y, Qt::ControlModifier);
        click(f.button("Btn_AddPolled"));
        QCOMPARE(f.shell.messages.texts(Kind::Warning),
                 QStringList{"Every slave that the access table polls is in the list already."});
    }

    void add_polled_slaves_stops_at_64_entries() {
        Fixture f;
        auto table = std::make_unique<AccessTable>();
        for (int r = 1; r <= 70; ++r)
            table->read.set_cell(r, access_column(AccessList::Read, AccessField::IP_Address),
                                 ("10.0.1." + std::to_string(r)).c_str());
        QVERIFY(Write_Access_Table(f.shell.state.ModbusTCPM_SetAccess_File, *table));
        QVERIFY(f.show());
        click(f.button("Btn_AddPolled"));
        QCOMPARE(f.grid()->grid_model()->list_end(), 64);
        QCOMPARE(f.shell.messages.texts(Kind::Warning),
                 QStringList{"The list has no room for these polled slaves: 10.0.1.65, 10.0.1.66, 10.0.1.67, "
                             "10.0.1.68, 10.0.1.69, 10.0.1.70"});
    }

    void closing_with_changes_not_saved_asks_first() {
        // Each case starts a new dialog over the same one-row file. A case edits, may undo,
        // scripts its answers, then closes by its own way.
        for (const test::CloseCase& c : test::close_cases()) {
            Fixture f;
            const std::string xml =
                "<Diagnosis><IP_Address_List><row IP_Address=\"10.0.0.1\" Mnemonic=\"a\"/></IP_Address_List>"
                "</Diagnosis>";
            f.write_file(xml);
            QVERIFY(f.show());
            if (c.edit) {
                f.type(1, 2, QStringLiteral("changed"));
                if (c.undo)
                    QTest::keyClick(f.grid(), Qt::Key_Z, Qt::ControlModifier);
            }
            for (const bool answer : c.answers)
                f.shell.messages.answer({answer});
            test::close_dialog(&f.d(), c.way, f.button("Btn_Cancel"), f.grid());
            QVERIFY2(f.d().isVisible() == !c.closes, c.name);
            const auto& shown = f.shell.messages.shown();
            // The count of questions shown must equal the count of scripted answers, and no
            // unscripted question may appear.
            QCOMPARE(shown.size(), c.answers.size());
            if (!shown.empty()) {
                QCOMPARE(shown[0].text, f.text(1526));
                QVERIFY2(shown[0].default_answer == DefaultAnswer::No, c.name);
            }
            QCOMPARE(f.shell.messages.unscripted_questions(), 0);
            // The file is unchanged in every case, so closing never saves. When the dialog stays
            // open, the edit is still in the list.
            QCOMPARE(f.file(), xml);
            if (!c.closes)
                QCOMPARE(f.d().list()->rows.cell(1, 2), std::string_view("changed"));
        }
    }
};

// QTEST_MAIN builds the application and runs the private slots in declaration order. The moc
// include is needed because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TstDiagnosis)
#include "tst_diagnosis.moc"
