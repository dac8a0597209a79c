// The Set Access dialog driven as a user would: the file loaded on showing, cells typed and clicked,
// OK through the real checks (message, failing cell selected), Insert and Delete Row, the rows after a
// list's end, unreadable and unwritable files; then what the message service showed and the file.
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "core/strings/slots.h"
#include "core/tables/access_table.h"
#include "gui/tables/USetAccessTCP.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/row_table_model.h"
#include "gui/widgets/look.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"

using namespace qx;
using namespace qx::gui;
using Kind = qx::test::ScriptedMessages::Kind;
using qx::test::click;

namespace {

// The access file the fixture reads and writes. Tests compare its text before and after OK to see
// whether anything was written.
constexpr const char* Conf_File = "PROJECTS/Conf/ModbusTCPM_SetAccess.xml";
using F = AccessField;

// A request that passes every check; tests change one field at a time.
void put_request(AccessTable& t, AccessList list, int row, const std::string& ip = "192.168.1.10") {
    // Values for every field but the IP address, each valid alone. The IP goes straight to column
    // 1 below.
    const std::pair<F, const char*> values[] = {
        {F::Port, "502"},       {F::Slave_ID, "1"},   {F::Type, "Holding Register"},
        {F::Address, "0"},      {F::NPoint, "10"},    {F::PollTime, "100"},
        {F::OnChange, "N"},     {F::MaxError, "3"},   {F::Position, "0"},
        {F::Bit, ""},           {F::Float_Conv, "N"}, {F::Endian, "Little"},
        {F::Operation, "None"}, {F::Signed, "N"},     {F::Swap_W, "N"},
        {F::Swap, "N"},         {F::Mnemonic, "m"},
    };
    RowTable& rows = t.list(list);
    rows.set_cell(row, 1, ip);
    for (const auto& [field, value] : values)
        if (const int c = access_column(list, field); c > 0)
            rows.set_cell(row, c, value);
}

// Changes one cell found by its field; tests use it to break one check at a time.
void set(AccessTable& t, AccessList list, int row, F field, const std::string& value) {
    t.list(list).set_cell(row, access_column(list, field), value);
}

// The constructor writes no file. Each test writes its own table, or none, before show().
struct Fixture : test::DialogFixture<TFSetAccessTCP> {
    Fixture() : DialogFixture(Conf_File) {}
    // Writes the table in the XML form the dialog reads on showing.
    void write_table(const AccessTable& t) const { write_file(access_table_xml(t)); }
    GridView* grid(AccessList list) const { return dialog->grid(list); }
    QTabWidget* pages() const { return named<QTabWidget>("PageControl1"); }
    QWidget* page(const char* name) const { return named<QWidget>(name); }
    StyledButton* button(const char* name) const { return named<StyledButton>(name); }
    void click_cell(AccessList list, int row, int column) const { test::click_cell(grid(list), row, column); }
    void type(AccessList list, int row, int column, const QString& value) const {
        test::type_into_cell(grid(list), row, column, value);
    }
    // Reads the dialog's table rather than the grid model, so it shows what OK would save. Row and
    // column are 1-based, and an empty cell gives an empty QString.
    QString cell(AccessList list, int row, int column) const {
        return qs(std::string(dialog->table()->list(list).cell(row, column)));
    }
};

} // namespace

class TstSetAccess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qx::test::install_look(); }

    void layout_texts_and_language_change() {
        Fixture f;
        AccessTable t;
        put_request(t, AccessList::Write, 1);
        f.write_table(t);
        QVERIFY(f.show());
        QCOMPARE(f.d().windowTitle(), QStringLiteral("Set Access"));
        // The window opens at 1180 by 337, and the four buttons sit 118 pixels apart, starting at
        // x 16.
        QCOMPARE(f.d().size(), QSize(1180, 337));
        QCOMPARE(qx::test::named<QLabel>(*f.d().title_panel(), "L_SW_Desc")->text(),
                 QStringLiteral("Set Access Modbus TCP Master"));
        QCOMPARE(f.pages()->tabText(0), QStringLiteral("Modbus Read"));
        QCOMPARE(f.pages()->tabText(1), QStringLiteral("Modbus Write"));
        QCOMPARE(f.pages()->currentWidget(), f.page("TS_Modbus_Read"));
        const std::pair<StyledButton*, QRect> buttons[] = {
            {f.button("Btn_OK"), {16, 6, 110, 28}},
            {f.button("Btn_Cancel"), {134, 6, 110, 28}},
            {f.button("Btn_DelRow"), {252, 6, 110, 28}},
            {f.button("Btn_InsRow"), {370, 6, 110, 28}},
        };
        for (const auto& [b, r] : buttons)
            QCOMPARE(b->geometry(), r);
        QCOMPARE(f.button("Btn_DelRow")->text(), QStringLiteral("Delete Row"));
        GridView* w = f.grid(AccessList::Write);
        // Each grid has 2000 rows whatever the file holds; the write grid has 18 columns.
        QCOMPARE(w->grid_model()->columnCount(), 18);
        QCOMPARE(w->grid_model()->rowCount(), 2000);
        QCOMPARE(w->grid_model()->headerData(7, Qt::Horizontal).toString(), QStringLiteral("On Change"));
        QCOMPARE(w->grid_model()->headerData(16, Qt::Horizontal).toString(), QStringLiteral("Swap"));
        QCOMPARE(w->columnWidth(17), 68);
        // The cell at model (0, 7), under the On Change header, has its own background colour,
        // pinned here.
        QCOMPARE(w->grid_model()->index(0, 7).data(Qt::BackgroundRole).value<QBrush>().color(),
                 QColor(168, 255, 168));
        // The pages start 69 pixels down and leave 40 at the bottom, so they are 337 − 69 − 40 =
        // 228 high.
        QCOMPARE(test::geometry_in_window(f.pages()), QRect(0, 69, 1180, 337 - 69 - 40));
        // Resizable: the grids grow with the window.
        f.d().resize(1300, 500);
        QTest::qWait(20);
        // After the resize to 1300 by 500 they are 500 − 109 = 391 high. The short wait before
        // lets the layout settle.
        QCOMPARE(test::geometry_in_window(f.pages()), QRect(0, 69, 1300, 500 - 69 - 40));
        // Strings 1406 and 1409 are replaced, and Set_Lang must carry them to the first tab and
        // the read grid's first header without showing the window again.
        f.shell.state.strings.set(1406, "Lesen");
        f.shell.state.strings.set(1409, "Adresse");
        f.d().Set_Lang();
        QCOMPARE(f.pages()->tabText(0), QStringLiteral("Lesen"));
        QCOMPARE(f.grid(AccessList::Read)->grid_model()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Adresse"));
    }

    void check_failures_through_the_window() {
        using L = AccessList;
        struct Case {
            const char* name;
            std::function<void(AccessTable&)> change;
            QString message;
            L list;
            int row;
            int column;
        };
        // Error messages start with the row, then the list's page in this form.
        const QString r = QStringLiteral("!! [Modbus Read] ");
        const QString w = QStringLiteral("!! [Modbus Write] ");
        // Each case breaks one field of otherwise valid rows. The message is the first failure
        // found, and the row and column give the cell that OK must select.
        const Case cases[] = {
            {"read ip", [](AccessTable& t) { set(t, L::Read, 2, F::IP_Address, "192.168.1"); },
             "Error row 2" + r + "Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)",
             L::Read, 2, 1},
            {"read npoint register", [](AccessTable& t) { set(t, L::Read, 1, F::NPoint, "126"); },
             "Error row 1" + r + "NPoint must be between 1 and 125", L::Read, 1, 6},
            {"read poll 0", [](AccessTable& t) { set(t, L::Read, 2, F::PollTime, "0"); },
             "Error row 2" + r + "Poll Time must be between 1 and 100000000", L::Read, 2, 7},
            {"read bit type without bit", [](AccessTable& t) { set(t, L::Read, 1, F::Type, "Coil Status"); },
             "Error row 1" + r + "Bit must be between 0 and 7", L::Read, 1, 10},
            {"read float without endian",
             [](AccessTable& t) {
                 set(t, L::Read, 2, F::Float_Conv, "y");
                 set(t, L::Read, 2, F::Endian, " ");
             },
             "Error row 2" + r + "Endian must be Little or Big", L::Read, 2, 12},
            {"write coil npoint",
             [](AccessTable& t) {
                 set(t, L::Write, 2, F::Type, "Coil Status");
                 set(t, L::Write, 2, F::Bit, "0");
                 set(t, L::Write, 2, F::NPoint, "1969");
             },
             "Error row 2" + w + "NPoint must be between 1 and 1968", L::Write, 2, 6},
            {"write register npoint", [](AccessTable& t) { set(t, L::Write, 1, F::NPoint, "124"); },
             "Error row 1" + w + "NPoint must be between 1 and 123", L::Write, 1, 6},
            {"write position", [](AccessTable& t) { set(t, L::Write, 1, F::Position, "455"); },
             "Error row 1" + w + "Position must be between 0 and 454", L::Write, 1, 10},
            {"write slave id", [](AccessTable& t) { set(t, L::Write, 2, F::Slave_ID, "256"); },
             "Error row 2" + w + "Slave ID must be between 0 and 255", L::Write, 2, 3},
            {"read type none of the list's",
             [](AccessTable& t) { set(t, L::Read, 2, F::Type, "Holding Registers"); },
             "Error row 2" + r +
                 "Type must be Coil Status or Input Status or Holding Register or Input Register",
             L::Read, 2, 4},
            {"write type of the read list only",
             [](AccessTable& t) { set(t, L::Write, 1, F::Type, "Input Register"); },
             "Error row 1" + w + "Type must be Coil Status or Holding Register", L::Write, 1, 4},
            {"read before write",
             [](AccessTable& t) {
                 set(t, L::Write, 1, F::Port, "70000");
                 set(t, L::Read, 2, F::MaxError, "-1");
             },
             "Error row 2" + r + "Max Error must be between 0 and 100000000", L::Read, 2, 8},
        };
        // Both lists hold rows 1 and 2 before the change. In "read before write" both lists are
        // broken, yet only the read list's error is expected, so the read list is checked first
        // and checking stops at the first error.
        for (const Case& c : cases) {
            Fixture f;
            AccessTable t;
            for (int row : {1, 2}) {
                put_request(t, L::Read, row);
                put_request(t, L::Write, row);
            }
            c.change(t);
            f.write_table(t);
            // The file's text before OK, to show that a failed OK writes nothing.
            const std::string before = f.file();
            QVERIFY(f.show());
            click(f.button("Btn_OK"));
            // Exactly one error per OK.
            QCOMPARE(f.shell.messages.texts(Kind::Error), QStringList{c.message});
            QVERIFY2(f.d().isVisible(), c.name);
            QCOMPARE(f.file(), before);
            // OK switches to the failing list's page and selects the cell. The grid's 0-based
            // current index is compared with the 1-based case values.
            const QWidget* tab = c.list == L::Read ? f.page("TS_Modbus_Read") : f.page("TS_Modbus_Write");
            QVERIFY2(f.pages()->currentWidget() == tab, c.name);
            const QModelIndex current = f.grid(c.list)->currentIndex();
            QCOMPARE(current.row() + 1, c.row);
            QCOMPARE(current.column() + 1, c.column);
        }
    }

    void edge_values_pass_and_the_file_is_written_whole() {
        Fixture f;
        AccessTable t;
        put_request(t, AccessList::Read, 1);
        set(t, AccessList::Read, 1, F::Type, "Coil Status");
        set(t, AccessList::Read, 1, F::Bit, "0");
        set(t, AccessList::Read, 1, F::NPoint, "2000");
        set(t, AccessList::Read, 1, F::Position, "200"); // clear of the row typed below
        put_request(t, AccessList::Write, 1);
        set(t, AccessList::Write, 1, F::PollTime, "0");
        f.write_table(t);
        QVERIFY(f.show());
        // Typed by the user: a second read request with an awkward mnemonic; Float Conv ticked.
        f.type(AccessList::Read, 2, 1, QStringLiteral("10.0.0.2"));
        // Read list columns as in the expected XML: 2 Port, 3 Slave_ID, 5 Address, 6 NPoint, 7
        // PollTime, 8 MaxError, 17 Mnemonic.
        for (auto [column, value] : {std::pair{2, "502"},
                                     {3, "7"},
                                     {5, "1"},
                                     {6, "2"},
                                     {7, "50"},
                                     {8, "0"},
                                     {17, "Pump <1> & \"ä\""}})
            f.type(AccessList::Read, 2, column, QString::fromUtf8(value));
        // Row 2's Type is set through its editor: F2 opens it, and three Downs and Return store
        // "Holding Register", as checked below.
        f.click_cell(AccessList::Read, 2, 4);
        QTest::keyClick(f.grid(AccessList::Read), Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(f.cell(AccessList::Read, 2, 4), QStringLiteral("Holding Register"));
        // Column 9 is Position; one Down and Return store "0".
        f.click_cell(AccessList::Read, 2, 9);
        QTest::keyClick(f.grid(AccessList::Read), Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(f.cell(AccessList::Read, 2, 9), QStringLiteral("0"));
        // With every row valid, OK shows no message, closes and accepts.
        click(f.button("Btn_OK"));
        QCOMPARE(f.shell.messages.texts(), QStringList{});
        QVERIFY(!f.d().isVisible());
        QCOMPARE(f.d().result(), int(QDialog::Accepted));
        // Cells never typed are written as empty attributes. In the mnemonic, <, & and " are
        // escaped while > is not, and the ä stays as its two UTF-8 bytes.
        const std::string expected =
            "<BACnet_to_Modbus><Modbus_Read>"
            "<row IP_Address=\"192.168.1.10\" Port=\"502\" Slave_ID=\"1\" Type=\"Coil Status\" Address=\"0\" "
            "NPoint=\"2000\" PollTime=\"100\" MaxError=\"3\" Position=\"200\" Bit=\"0\" Float_Conv=\"N\" "
            "Endian=\"Little\" Operation=\"None\" Signed=\"N\" Swap_W=\"N\" Swap=\"N\" Mnemonic=\"m\"/>"
            "<row IP_Address=\"10.0.0.2\" Port=\"502\" Slave_ID=\"7\" Type=\"Holding Register\" "
            "Address=\"1\" "
            "NPoint=\"2\" PollTime=\"50\" MaxError=\"0\" Position=\"0\" Bit=\"\" Float_Conv=\"\" Endian=\"\" "
            "Operation=\"\" Signed=\"\" Swap_W=\"\" Swap=\"\" Mnemonic=\"Pump &lt;1> &amp; "
            "&quot;\xC3\xA4&quot;\"/>"
            "</Modbus_Read><Modbus_Write>"
            "<row IP_Address=\"192.168.1.10\" Port=\"502\" Slave_ID=\"1\" Type=\"Holding Register\" "
            "Address=\"0\" "
            "NPoint=\"10\" PollTime=\"0\" OnChange=\"N\" MaxError=\"3\" Position=\"0\" Bit=\"\" "
            "Float_Conv=\"N\" "
            "Endian=\"Little\" Operation=\"None\" Signed=\"N\" Swap_W=\"N\" Swap=\"N\" Mnemonic=\"m\"/>"
            "</Modbus_Write></BACnet_to_Modbus><!--SW_VERSION = 2.001-->";
        // On a mismatch the whole file goes to the log, so it can be compared with expected in
        // full.
        if (f.file() != expected)
            qWarning("%s", f.file().c_str());
        QCOMPARE(QString::fromStdString(f.file()), QString::fromStdString(expected));
    }

    // 1000 read rows and 25 write rows, each valid alone. The error comes after every row check:
    // text 1473 followed by the total, 1000 + 25 = 1025.
    void capacity_is_checked_after_the_rows() {
        Fixture f;
        AccessTable t;
        for (int row = 1; row <= 1000; ++row)
            put_request(t, AccessList::Read, row);
        for (int row = 1; row <= 25; ++row)
            put_request(t, AccessList::Write, row);
        f.write_table(t);
        QVERIFY(f.show());
        click(f.button("Btn_OK"));
        QCOMPARE(f.shell.messages.texts(Kind::Error), QStringList{f.text(1473) + "1025"});
        QVERIFY(f.d().isVisible());
    }

    void insert_and_delete_rows_at_the_edges() {
        Fixture f;
        AccessTable t;
        for (int row = 1; row <= 3; ++row)
            put_request(t, AccessList::Write, row, "10.0.0." + std::to_string(row));
        put_request(t, AccessList::Read, 1, "10.1.0.1");
        f.write_table(t);
        QVERIFY(f.show());
        // Row 2000, the last of the write grid, typed far after the list's end to watch it move.
        f.type(AccessList::Write, 2000, 1, "10.0.9.9");
        // The click on tab 1 shows the write page, so the row buttons act on the write grid.
        QTest::mouseClick(f.pages()->tabBar(), Qt::LeftButton, {}, f.pages()->tabBar()->tabRect(1).center());
        QCOMPARE(f.pages()->currentWidget(), f.page("TS_Modbus_Write"));
        // Delete of row 1 answered No, then Yes; the read grid stays as it was.
        f.click_cell(AccessList::Write, 1, 3);
        // Two answers for two clicks: No leaves row 1, Yes deletes it, and both questions name row
        // 1.
        f.shell.messages.answer({false, true});
        click(f.button("Btn_DelRow"));
        QCOMPARE(f.cell(AccessList::Write, 1, 1), QStringLiteral("10.0.0.1"));
        click(f.button("Btn_DelRow"));
        QCOMPARE(f.shell.messages.texts(Kind::Question),
                 (QStringList{"Are you sure to delete the Row number 1",
                              "Are you sure to delete the Row number 1"}));
        QCOMPARE(f.cell(AccessList::Write, 1, 1), QStringLiteral("10.0.0.2"));
        QCOMPARE(f.cell(AccessList::Write, 1999, 1), QStringLiteral("10.0.9.9"));
        QCOMPARE(f.cell(AccessList::Write, 2000, 1), QString());
        QCOMPARE(f.cell(AccessList::Read, 1, 1), QStringLiteral("10.1.0.1"));
        // Delete of row 2000 empties it.
        f.click_cell(AccessList::Write, 1999, 1);
        f.shell.messages.answer({true});
        click(f.button("Btn_DelRow"));
        QCOMPARE(f.cell(AccessList::Write, 1999, 1), QString());
        // Insert at row 1: an empty row that ends the list; the last row's values are lost.
        f.type(AccessList::Write, 2000, 1, "10.0.8.8");
        f.click_cell(AccessList::Write, 1, 1);
        click(f.button("Btn_InsRow"));
        QCOMPARE(f.cell(AccessList::Write, 1, 1), QString());
        QCOMPARE(f.cell(AccessList::Write, 2, 1), QStringLiteral("10.0.0.2"));
        QCOMPARE(f.cell(AccessList::Write, 2000, 1), QString());
        QCOMPARE(f.grid(AccessList::Write)->grid_model()->list_end(), 0);
        // Undo gives the lost row back; insert at row 2000 empties only it.
        QTest::keyClick(f.grid(AccessList::Write), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.cell(AccessList::Write, 2000, 1), QStringLiteral("10.0.8.8"));
        QCOMPARE(f.cell(AccessList::Write, 1, 1), QStringLiteral("10.0.0.2"));
        // At row 2000 no row moves, so insert only empties it.
        f.click_cell(AccessList::Write, 2000, 2);
        click(f.button("Btn_InsRow"));
        QCOMPARE(f.cell(AccessList::Write, 2000, 1), QString());
        QCOMPARE(f.cell(AccessList::Write, 1, 1), QStringLiteral("10.0.0.2"));
    }

    void rows_after_the_end_are_greyed_and_asked_about_before_saving() {
        Fixture f;
        AccessTable t;
        put_request(t, AccessList::Read, 1, "10.0.0.1");
        f.write_table(t);
        QVERIFY(f.show());
        // A file never holds rows after the end; the user types them below an empty row.
        f.type(AccessList::Read, 3, 1, "10.0.0.3");
        f.type(AccessList::Read, 4, 17, "tank");
        RowTableModel* m = f.grid(AccessList::Read)->grid_model();
        QCOMPARE(m->list_end(), 1);
        const QColor live = m->index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color();
        // Rows after the end get a background other than the list's rows.
        QVERIFY(m->index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color() != live);
        // Answered No: nothing written, still open.
        f.shell.messages.answer({false});
        click(f.button("Btn_OK"));
        // The question counts the rows after the end that hold data: rows 3 and 4, so 2.
        const QString question =
            QStringLiteral("Modbus Read: the list ends before row 2, whose Slave IP Address is "
                           "empty. Rows after it that hold data are not saved: 2\n\nSave anyway?");
        QCOMPARE(f.shell.messages.texts(), QStringList{question});
        QVERIFY(f.d().isVisible());
        // No .tmp file beside the configuration: nothing was written.
        QVERIFY(!f.shell.folder.exists(Conf_File + std::string(".tmp")));
        // Filling the gap joins the rows to the list and ungreys them.
        f.type(AccessList::Read, 2, 1, "10.0.0.2");
        QCOMPARE(m->list_end(), 3);
        QCOMPARE(m->index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color(), live);
        // Ctrl+Z empties row 2 again, so OK asks once more, and Yes saves the list as it stands,
        // ending after row 1.
        QTest::keyClick(f.grid(AccessList::Read), Qt::Key_Z, Qt::ControlModifier);
        f.shell.messages.clear();
        f.shell.messages.answer({true});
        click(f.button("Btn_OK"));
        QCOMPARE(f.shell.messages.texts(Kind::Question).size(), 1);
        QVERIFY(!f.d().isVisible());
        AccessTable saved;
        QVERIFY(Read_Access_Table(f.shell.state.ModbusTCPM_SetAccess_File, saved));
        // Rows after the end are not saved: the saved list ends at 1.
        QCOMPARE(saved.read.list_end(), 1);
    }

    void unreadable_file_asks_and_No_leaves_it_closed_and_untouched() {
        // Three files the dialog will not read: one cut off inside a row, one whose read list
        // stands alone, and one whose second row holds only a port.
        const char* bad_files[] = {
            "<BACnet_to_Modbus><Modbus_Read><row IP_Address=\"10.0.0.1\"",
            "<BACnet_to_Modbus><Modbus_Read/></BACnet_to_Modbus>",
            "<BACnet_to_Modbus><Modbus_Read><row IP_Address=\"10.0.0.1\" Slave_ID=\"1\" Type=\"Coil Status\" "
            "Address=\"0\" NPoint=\"1\" PollTime=\"1\" MaxError=\"0\" Position=\"0\" Bit=\"0\" "
            "Mnemonic=\"\"/>"
            "<row Port=\"502\"/></Modbus_Read><Modbus_Write/></BACnet_to_Modbus>",
        };
        for (const char* bad : bad_files) {
            Fixture f;
            f.write_file(bad);
            f.shell.messages.answer({false});
            // exec() runs the dialog modally. The question about the file comes when it is shown,
            // and No ends it as Rejected.
            QCOMPARE(f.d().exec(), int(QDialog::Rejected));
            QCOMPARE(f.shell.messages.texts(Kind::Question).size(), 1);
            const QString q = f.shell.messages.texts(Kind::Question).first();
            QVERIFY2(q.contains(QStringLiteral("ModbusTCPM_SetAccess.xml")), qPrintable(q));
            // The question names the file and ends with text 1474; the file stays byte for byte as
            // it was.
            QVERIFY(q.endsWith(f.text(1474)));
            QCOMPARE(f.file(), std::string(bad));
        }
        // Yes: the rows read before the fault are shown, and OK replaces the file with them.
        Fixture f;
        f.write_file(bad_files[2]);
        f.shell.messages.answer({true});
        QVERIFY(f.show());
        QCOMPARE(f.cell(AccessList::Read, 1, 1), QStringLiteral("10.0.0.1"));
        QCOMPARE(f.cell(AccessList::Read, 1, 2), QStringLiteral("502"));
        click(f.button("Btn_OK"));
        QVERIFY(!f.d().isVisible());
        AccessTable saved;
        QVERIFY(Read_Access_Table(f.shell.state.ModbusTCPM_SetAccess_File, saved));
        QCOMPARE(saved.read.list_end(), 1);
    }

    // 2003 rows for a grid of 2000. The warning after text 1475 counts the 3 rows left out, per
    // list, and row 2000 still holds a row.
    void too_many_rows_are_announced_on_showing() {
        Fixture f;
        std::string xml = "<BACnet_to_Modbus><Modbus_Read>";
        for (int i = 0; i < 2003; ++i)
            xml +=
                "<row IP_Address=\"10.0.0.1\" Slave_ID=\"1\" Type=\"Coil Status\" Address=\"0\" NPoint=\"1\" "
                "PollTime=\"1\" MaxError=\"0\" Position=\"0\" Bit=\"0\" Mnemonic=\"\"/>";
        xml += "</Modbus_Read><Modbus_Write/></BACnet_to_Modbus>";
        f.write_file(xml);
        QVERIFY(f.show());
        QCOMPARE(f.shell.messages.texts(Kind::Warning), QStringList{f.text(1475) + "\nModbus Read: 3"});
        QCOMPARE(f.cell(AccessList::Read, 2000, 1), QStringLiteral("10.0.0.1"));
    }

    void unwritable_file_is_reported_and_every_cell_kept() {
        Fixture f;
        AccessTable t;
        put_request(t, AccessList::Read, 1, "10.0.0.1");
        f.write_table(t);
        QVERIFY(f.show());
        f.type(AccessList::Read, 1, 17, "kept");
        // The configuration folder is gone: the save has nowhere to write.
        const std::filesystem::path folder = f.shell.folder.path() / "PROJECTS" / "Conf";
        // The folder is removed after the window has read the file.
        std::filesystem::remove_all(folder);
        // The file is gone since the window read it: asked, Yes writes it again, twice.
        f.shell.messages.answer({true, true});
        click(f.button("Btn_OK"));
        // The first write fails with one error naming the file; the window stays open and the
        // typed cell is kept.
        const QStringList errors = f.shell.messages.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("ModbusTCPM_SetAccess.xml")), qPrintable(errors[0]));
        QVERIFY(f.d().isVisible());
        QCOMPARE(f.cell(AccessList::Read, 1, 17), QStringLiteral("kept"));
        // With the folder back, the second OK asks again and writes, two questions in all.
        std::filesystem::create_directories(folder);
        click(f.button("Btn_OK"));
        QCOMPARE(f.shell.messages.texts(Kind::Question).size(), 2);
        QVERIFY(!f.d().isVisible());
        AccessTable saved;
        QVERIFY(Read_Access_Table(f.shell.state.ModbusTCPM_SetAccess_File, saved));
        QCOMPARE(saved.read.cell(1, 17), std::string_view("kept"));
    }

    // OK rewrites the file only when it still holds what the window read, or when the user, asked (No
    // first), chooses to overwrite what another program put there; No keeps every cell as typed.
    void ok_asks_before_overwriting_a_file_changed_on_disk_data() { test::add_disk_change_rows(); }
    void ok_asks_before_overwriting_a_file_changed_on_disk() {
        // Each data row gives how the file changes on disk, the scripted answer, and whether a
        // question and a write are expected.
        const auto [how, answer, asked, written] = test::disk_change_row();
        Fixture f;
        AccessTable t;
        put_request(t, AccessList::Read, 1, "10.0.0.1");
        const std::string before = access_table_xml(t);
        set(t, AccessList::Read, 1, F::Mnemonic, "theirs");
        const std::string other = access_table_xml(t);
        // For Created there is no file when the window opens; the file appears only after the
        // edit.
        if (how != test::DiskChange::Created)
            f.write_file(before);
        QVERIFY(f.show());
        if (how == test::DiskChange::Created) { // nothing was read: the request is entered
            AccessTable typed;
            put_request(typed, AccessList::Read, 1, "10.0.0.1");
            RowTableModel* m = f.grid(AccessList::Read)->grid_model();
            // Model columns are 0-based and table cells 1-based, hence c + 1.
            for (int c = 0; c < m->columnCount(); ++c)
                QVERIFY(m->setData(m->index(0, c), qs(std::string(typed.read.cell(1, c + 1)))));
        }
        // "mine" goes into row 1's Mnemonic before the disk change, while the other program's text
        // holds "theirs".
        f.type(AccessList::Read, 1, 17, "mine");
        test::change_on_disk(f.shell.folder, Conf_File, how, before, other);

        f.shell.messages.answer({answer});
        click(f.button("Btn_OK"));
        // check_overwrite checks the question, its text slot, and what the file holds afterwards.
        test::check_overwrite(f, how, asked, written, other, slot::set_access::kChangedOnDisk);
        if (written) {
            AccessTable saved;
            QVERIFY(Read_Access_Table(f.shell.state.ModbusTCPM_SetAccess_File, saved));
            QCOMPARE(saved.read.cell(1, 17), std::string_view("mine"));
        } else {
            QCOMPARE(f.cell(AccessList::Read, 1, 17), QStringLiteral("mine"));
        }
    }

    void showing_again_reloads_and_starts_a_new_history() {
        Fixture f;
        AccessTable t;
        put_request(t, AccessList::Read, 1, "10.0.0.1");
        f.write_table(t);
        QVERIFY(f.show());
        // An edit that can be undone and a switch to the write page, both made before closing
        // without saving.
        f.type(AccessList::Read, 1, 17, "changed");
        QVERIFY(f.grid(AccessList::Read)->undo_stack()->canUndo());
        QTest::mouseClick(f.pages()->tabBar(), Qt::LeftButton, {}, f.pages()->tabBar()->tabRect(1).center());
        f.shell.messages.answer({true}); // close without saving
        click(f.button("Btn_Cancel"));
        QVERIFY(!f.d().isVisible());
        // Showing again reloads the file: the mnemonic is back to put_request's "m", the undo
        // history is empty, and the read page is current.
        QVERIFY(f.show());
        QCOMPARE(f.cell(AccessList::Read, 1, 17), QStringLiteral("m"));
        QVERIFY(!f.grid(AccessList::Read)->undo_stack()->canUndo());
        QCOMPARE(f.pages()->currentWidget(), f.page("TS_Modbus_Read"));
        // A row can be pointed at from elsewhere.
        f.d().select_request(AccessList::Write, 7);
        QCOMPARE(f.pages()->currentWidget(), f.page("TS_Modbus_Write"));
        QCOMPARE(f.grid(AccessList::Write)->currentIndex().row(), 6);
        QVERIFY(f.grid(AccessList::Write)->selectionModel()->isRowSelected(6, {}));
    }

    void csv_export_and_import_through_the_context_menu() {
        Fixture f;
        AccessTable t;
        put_request(t, AccessList::Read, 1, "10.0.0.1");
        put_request(t, AccessList::Read, 2, "10.0.0.2");
        set(t, AccessList::Read, 2, F::Mnemonic, "a,\"b\"\tc\nd \xC3\xA4");
        set(t, AccessList::Read, 2, F::Position, "20");
        put_request(t, AccessList::Write, 1, "10.0.0.3");
        f.write_table(t);
        QVERIFY(f.show());
        GridView* read = f.grid(AccessList::Read);
        test::ScriptedFiles chooser;
        // The scripted chooser replaces the file dialog. It records the caption and proposed path
        // and returns chooser.file.
        read->findChild<GridCsv*>(QStringLiteral("grid_csv"))->set_file_chooser(&chooser);

        // Export: the header names the file's attributes, awkward cells are quoted, UTF-8 as typed.
        const std::filesystem::path csv = f.shell.folder.path() / "read list.csv";
        chooser.file = path_qs(csv);
        QVERIFY(test::trigger_menu_entry(read, "export_csv"));
        QCOMPARE(chooser.caption, QStringLiteral("Export CSV..."));
        // Proposed: the configuration's name and the list's, in the configuration's folder.
        const std::filesystem::path conf = f.shell.folder.path() / "PROJECTS" / "Conf";
        QCOMPARE(chooser.proposed, path_qs(conf / "Conf - Modbus Read.csv"));
        const std::string exported = f.shell.folder.read("read list.csv");
        // The header names the XML attributes in column order.
        QVERIFY(exported.starts_with("IP_Address,Port,Slave_ID,Type,Address,NPoint,PollTime,MaxError,"));
        // The cell is quoted whole, with each " doubled.
        QVERIFY(exported.find("\"a,\"\"b\"\"\tc\nd \xC3\xA4\"") != std::string::npos);
        QCOMPARE(std::count(exported.begin(), exported.end(), '\n'), 4); // header, 2 rows, 1 in a cell

        // Edits, then the import puts the exported rows back as one undo step.
        f.type(AccessList::Read, 1, 17, "changed");
        // Edits made after the export, row 1 changed and row 3 added; the import must undo both.
        f.type(AccessList::Read, 3, 1, "10.0.0.9");
        QVERIFY(test::trigger_menu_entry(read, "import_csv"));
        QCOMPARE(chooser.caption, QStringLiteral("Import CSV..."));
        QCOMPARE(f.cell(AccessList::Read, 1, 17), QStringLiteral("m"));
        QCOMPARE(f.cell(AccessList::Read, 3, 1), QString());
        // The import is a single undo step named Import CSV. Undo brings back both edits, and redo
        // brings back the imported rows.
        QCOMPARE(read->undo_stack()->undoText(), QStringLiteral("Import CSV"));
        read->undo_stack()->undo();
        QCOMPARE(f.cell(AccessList::Read, 1, 17), QStringLiteral("changed"));
        QCOMPARE(f.cell(AccessList::Read, 3, 1), QStringLiteral("10.0.0.9"));
        read->undo_stack()->redo();

        // Refused files: the message names the file and the line; the grid keeps its rows.
        const std::string header = exported.substr(0, exported.find("\r\n"));
        const std::string one_row = exported.substr(0, exported.find("\r\n", header.size() + 2) + 2);
        const struct {
            std::string text;
            const char* fault;
        } refused[] = {
            {header + ",Colour\r\n", "line 1: unknown column \"Colour\""},
            {"IP_Address,Mnemonic\r\n1.2.3.4,x\r\n", "line 1: the required column"},
            {one_row + "1.2.3.4,502\r\n", "line 3: "},
            {one_row.substr(0, one_row.size() - 2) + ",extra\r\n", "line 2: "},
            {header + "\r\n10.0.0.1,502,1,Holding Registers,0,1,100,3,0,0,N,Little,None,N,N,N,m\r\n",
             "line 2: row 1, column Type: \"Holding Registers\" is not one of Coil Status, Input Status, "
             "Holding Register, Input Register"},
        };
        for (const auto& r : refused) {
            f.shell.folder.write("bad.csv", r.text);
            chooser.file = path_qs(f.shell.folder.path() / "bad.csv");
            f.shell.messages.clear();
            // The undo count and row 2 are compared after each refused import: a refused file
            // changes nothing.
            const int steps = read->undo_stack()->count();
            QVERIFY(test::trigger_menu_entry(read, "import_csv"));
            const QStringList errors = f.shell.messages.texts(Kind::Error);
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].contains(QStringLiteral("bad.csv: ") + QString::fromUtf8(r.fault)),
                     qPrintable(errors[0]));
            QCOMPARE(read->undo_stack()->count(), steps);
            QCOMPARE(f.cell(AccessList::Read, 2, 1), QStringLiteral("10.0.0.2"));
        }
        // Cancelled dialogs do nothing.
        chooser.file.clear();
        f.shell.messages.clear();
        QVERIFY(test::trigger_menu_entry(read, "import_csv"));
        QVERIFY(test::trigger_menu_entry(read, "export_csv"));
        QCOMPARE(f.shell.messages.texts(), QStringList{});
        GridView* write = f.grid(AccessList::Write);
        // The write grid gets the chooser too; its proposed name uses the write list's name.
        write->findChild<GridCsv*>(QStringLiteral("grid_csv"))->set_file_chooser(&chooser);
        QVERIFY(test::trigger_menu_entry(write, "export_csv"));
        QCOMPARE(chooser.proposed, path_qs(conf / "Conf - Modbus Write.csv"));

        // A spreadsheet's semicolon file, flags spelled its way: read like the comma file.
        std::string semicolons = exported;
        // Every comma becomes a semicolon. Two spots are then set back or changed: the comma
        // inside the quoted mnemonic, and row 1's Float_Conv "N", which becomes "no".
        std::replace(semicolons.begin(), semicolons.end(), ',', ';');
        semicolons.replace(semicolons.find("\"a;"), 3, "\"a,");
        semicolons.replace(semicolons.find(";N;Little"), 9, ";no;Little");
        f.shell.folder.write("semicolons.csv", semicolons);
        chooser.file = path_qs(f.shell.folder.path() / "semicolons.csv");
        QVERIFY(test::trigger_menu_entry(read, "import_csv"));
        // Nothing but the confirmation, naming the file read in full.
        QCOMPARE(f.shell.messages.texts(), QStringList{"Import CSV: " + chooser.file});
        // Success shows only an Info message naming the file.
        QCOMPARE(f.shell.messages.shown().front().kind, Kind::Info);
        f.shell.messages.clear();
        // The quoted cell comes back exactly, with its comma, quotes, tab and newline.
        QCOMPARE(f.cell(AccessList::Read, 2, 17), QString::fromUtf8("a,\"b\"\tc\nd \xC3\xA4"));

        // A list exported and imported again is saved by OK as it was read.
        const std::string before = f.file();
        click(f.button("Btn_OK"));
        QCOMPARE(f.shell.messages.texts(), QStringList{});
        QCOMPARE(QString::fromStdString(f.file()), QString::fromStdString(before));
    }

    void closing_with_changes_not_saved_asks_first() {
        // Each case from close_cases says whether to edit, whether to undo the edit, the answers
        // to script and the way of closing.
        for (const test::CloseCase& c : test::close_cases()) {
            Fixture f;
            AccessTable t;
            put_request(t, AccessList::Write, 1, "10.0.0.1");
            f.write_table(t);
            const std::string before = f.file();
            QVERIFY(f.show());
            if (c.edit) {
                // Column 18 of the write list is its Mnemonic.
                f.type(AccessList::Write, 1, 18, "changed");
                if (c.undo)
                    QTest::keyClick(f.grid(AccessList::Write), Qt::Key_Z, Qt::ControlModifier);
            }
            for (const bool answer : c.answers)
                f.shell.messages.answer({answer});
            test::close_dialog(&f.d(), c.way, f.button("Btn_Cancel"), f.grid(AccessList::Read));
            QVERIFY2(f.d().isVisible() == !c.closes, c.name);
            const auto& shown = f.shell.messages.shown();
            // One message per scripted answer, and no question beyond the script.
            QCOMPARE(shown.size(), c.answers.size());
            if (!shown.empty()) {
                QCOMPARE(shown[0].text, f.text(1479));
                QVERIFY2(shown[0].default_answer == DefaultAnswer::No, c.name);
            }
            QCOMPARE(f.shell.messages.unscripted_questions(), 0);
            // Closing leaves the file as it was in every case.
            QCOMPARE(f.file(), before);
            if (!c.closes)
                QCOMPARE(f.cell(AccessList::Write, 1, 18), QStringLiteral("changed"));
            else
                QCOMPARE(f.d().result(), int(QDialog::Rejected));
        }
    }

    void delete_row_leaves_the_keys_with_the_grid() {
        Fixture f;
        AccessTable t;
        for (int row = 1; row <= 2; ++row)
            put_request(t, AccessList::Read, row, "10.0.0." + std::to_string(row));
        f.write_table(t);
        QVERIFY(f.show());
        f.click_cell(AccessList::Read, 1, 2);
        f.shell.messages.answer({true});
        click(f.button("Btn_DelRow"));
        QCOMPARE(f.cell(AccessList::Read, 1, 1), QStringLiteral("10.0.0.2"));
        // After the delete the focus is back on the grid, so Ctrl+Z reaches its undo stack and
        // restores row 1, with row 2 below it.
        QCOMPARE(f.d().focusWidget(), static_cast<QWidget*>(f.grid(AccessList::Read)));
        QTest::keyClick(f.d().focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f.cell(AccessList::Read, 1, 1), QStringLiteral("10.0.0.1"));
        QCOMPARE(f.cell(AccessList::Read, 2, 1), QStringLiteral("10.0.0.2"));
    }

    void rows_after_the_end_question_defaults_to_going_back() {
        Fixture f;
        QVERIFY(f.show());
        // Only row 2 is typed. The empty row 1 ends the list at once, so OK asks about the row
        // after the end.
        f.type(AccessList::Write, 2, 1, "10.0.0.2");
        f.shell.messages.answer({false});
        click(f.button("Btn_OK"));
        QCOMPARE(f.shell.messages.texts(Kind::Question).size(), 1);
        // The default answer is No, which goes back to the grid.
        QVERIFY(f.shell.messages.shown()[0].default_answer == DefaultAnswer::No);
        QVERIFY(f.d().isVisible());
    }

    void a_flag_cell_refuses_what_is_no_flag_with_row_and_column() {
        Fixture f;
        AccessTable t;
        put_request(t, AccessList::Write, 1);
        f.write_table(t);
        QVERIFY(f.show());
        GridView* g = f.grid(AccessList::Write);
        // Swap W of the write grid is column 16; a paste from column 15 reaches it.
        g->select_cell(1, 15); // a click would tick the box
        // Three cells from column 15: Signed, Swap W and Swap. "maybe" in Swap W refuses the whole
        // paste.
        g->paste_text(QStringLiteral("1\tmaybe\tyes"));
        // The error names the row and the column's header, then text 1498 and the refused value in
        // quotes.
        QCOMPARE(f.shell.messages.texts(Kind::Error),
                 QStringList{"Error row 1 [Swap W]" + f.text(1498) + "\"maybe\""});
        // All three cells keep N, and no undo step is made.
        for (int column : {15, 16, 17})
            QCOMPARE(f.cell(AccessList::Write, 1, column), QStringLiteral("N"));
        QVERIFY(!g->undo_stack()->canUndo());
        f.shell.messages.clear();
        // Here "1" is stored as Y, "No" as N and "x" as Y, and the paste goes through without a
        // message.
        g->paste_text(QStringLiteral("1\tNo\tx"));
        QCOMPARE(f.shell.messages.texts(), QStringList{});
        QCOMPARE(f.cell(AccessList::Write, 1, 15), QStringLiteral("Y"));
        QCOMPARE(f.cell(AccessList::Write, 1, 16), QStringLiteral("N"));
        QCOMPARE(f.cell(AccessList::Write, 1, 17), QStringLiteral("Y"));
        // A key typed on On Change (column 8).
        g->select_cell(1, 8);
        // A key typed on the selected flag cell is taken as its value: Q is refused like a paste,
        // and Y is stored.
        QTest::keyClick(g, Qt::Key_Q);
        QCOMPARE(f.shell.messages.texts(Kind::Error),
                 QStringList{"Error row 1 [On Change]" + f.text(1498) + "\"q\""});
        QCOMPARE(f.cell(AccessList::Write, 1, 8), QStringLiteral("N"));
        QTest::keyClick(g, Qt::Key_Y);
        QCOMPARE(f.cell(AccessList::Write, 1, 8), QStringLiteral("Y"));
    }

    void a_drop_down_cell_refuses_what_is_none_of_its_choices_with_row_and_column() {
        Fixture f;
        AccessTable t;
        put_request(t, AccessList::Read, 1);
        put_request(t, AccessList::Write, 1);
        f.write_table(t);
        QVERIFY(f.show());
        struct Case {
            AccessList list;
            int column;    // where the paste starts, row 1
            QString text;  // pasted
            QString error; // empty: taken
            int changed_column;
            QString stored; // the cell of changed_column afterwards
        };
        const QString read_types =
            QStringLiteral("\nCoil Status, Input Status, Holding Register, Input Register");
        const QString refused = f.text(1499);
        // A refused case leaves the cell and the undo count as they were; an accepted paste adds
        // one step.
        const Case cases[] = {
            {AccessList::Read, 4, "Holding Registers",
             "Error row 1 [Type]" + refused + "\"Holding Registers\"" + read_types, 4, "Holding Register"},
            {AccessList::Read, 4, " Coil Status",
             "Error row 1 [Type]" + refused + "\" Coil Status\"" + read_types, 4, "Holding Register"},
            // One refused cell refuses the whole paste.
            {AccessList::Read, 3, "7\tInput Registers",
             "Error row 1 [Type]" + refused + "\"Input Registers\"" + read_types, 3, "1"},
            {AccessList::Write, 4, "Input Register",
             "Error row 1 [Type]" + refused + "\"Input Register\"\nCoil Status, Holding Register", 4,
             "Holding Register"},
            {AccessList::Read, 12, "LE", "Error row 1 [Endian]" + refused + "\"LE\"\nLittle, Big", 12,
             "Little"},
            {AccessList::Write, 14, "/10",
             "Error row 1 [Operation]" + refused +
                 "\"/10\"\nNone, : 10, : 100, : 1000, : 10000, x 10, x 100, x 1000, x 10000",
             14, "None"},
            // Any case of a choice is taken, as the compiler reads it.
            {AccessList::Read, 3, "7\tinput register", {}, 4, "input register"},
            {AccessList::Write, 13, "BIG\tX 100", {}, 14, "X 100"},
        };
        // One fixture serves every case, so each case sees the cells left by the one before. The
        // "input register" of an accepted case is what the setData check below finds.
        for (const Case& c : cases) {
            f.shell.messages.clear();
            GridView* g = f.grid(c.list);
            const int steps = g->undo_stack()->count();
            g->select_cell(1, c.column);
            g->paste_text(c.text);
            QCOMPARE(f.shell.messages.texts(Kind::Error),
                     c.error.isEmpty() ? QStringList{} : QStringList{c.error});
            QCOMPARE(f.cell(c.list, 1, c.changed_column), c.stored);
            // One undo step for an accepted paste, none for a refused one.
            QCOMPARE(g->undo_stack()->count(), steps + (c.error.isEmpty() ? 1 : 0));
        }
        // Typed through the model as an editor would give it: refused the same way.
        f.shell.messages.clear();
        GridView* read = f.grid(AccessList::Read);
        // setData returns false for a value that is none of the choices. It shows the error and
        // leaves "input register" in place.
        QVERIFY(!read->grid_model()->setData(read->grid_model()->index(0, 3), QStringLiteral("Coil")));
        QCOMPARE(f.shell.messages.texts(Kind::Error).size(), 1);
        QCOMPARE(f.cell(AccessList::Read, 1, 4), QStringLiteral("input register"));
    }

    void ok_reviews_the_whole_configuration_as_the_grids_stand() {
        struct Case {
            const char* name;
            bool overlap; // row 2 moved onto row 1's bytes in the grid
            std::initializer_list<bool> answers;
            bool saved;
        };
        const Case cases[] = {
            {"no error: no question", false, {}, true},
            {"error, No goes back", true, {false}, false},
            {"error, Yes saves", true, {true}, true},
        };
        // Each case holds two read rows with the same request, row 2 at Position 20 with Mnemonic
        // "twin", and then an edit made through the model after loading.
        for (const Case& c : cases) {
            Fixture f;
            AccessTable t;
            put_request(t, AccessList::Read, 1, "10.0.0.1");
            put_request(t, AccessList::Read, 2, "10.0.0.1");
            set(t, AccessList::Read, 2, F::Position, "20");
            // The same request twice: a warning of the review, which stops nothing.
            set(t, AccessList::Read, 2, F::Mnemonic, "twin");
            f.write_table(t);
            const std::string before = f.file();
            QVERIFY(f.show());
            RowTableModel* m = f.grid(AccessList::Read)->grid_model();
            // Model (1, 16) is row 2, column 17, the Mnemonic; finding "edited" in the saved file
            // shows whether OK wrote.
            QVERIFY(m->setData(m->index(1, 16), QStringLiteral("edited")));
            if (c.overlap)
                QVERIFY(m->setData(m->index(1, 8), QStringLiteral("4")));
            f.shell.messages.answer(c.answers);
            click(f.button("Btn_OK"));
            // One box: the question with the errors and this file's warnings, or the warnings alone.
            const auto& shown = f.shell.messages.shown();
            QCOMPARE(shown.size(), std::size_t(1));
            QCOMPARE(f.shell.messages.texts(Kind::Question).size(), qsizetype(c.answers.size()));
            // The repeated request is reported in every case, as a warning.
            const QString twice = QStringLiteral("Modbus Read row 2 repeats row 1");
            QVERIFY2(shown[0].text.contains(twice), qPrintable(shown[0].text));
            // With errors, a question starts with text 50, names the overlap and the warnings, and
            // defaults to No. Without errors, a Warning box starts with the warnings text.
            if (c.answers.size() > 0) {
                QVERIFY2(shown[0].text.startsWith(f.text(50)), qPrintable(shown[0].text));
                QVERIFY2(shown[0].text.contains(QStringLiteral("rows 1 and 2 overlap")),
                         qPrintable(shown[0].text));
                QVERIFY2(shown[0].text.contains(f.text(slot::review::kWarningsFound)),
                         qPrintable(shown[0].text));
                QVERIFY(shown[0].default_answer == DefaultAnswer::No);
            } else {
                QCOMPARE(shown[0].kind, Kind::Warning);
                QVERIFY2(shown[0].text.startsWith(f.text(slot::review::kWarningsFound)),
                         qPrintable(shown[0].text));
            }
            QCOMPARE(f.shell.messages.unscripted_questions(), 0);
            // Saved cases close the window and write "edited"; No keeps the window open and the
            // file as it was.
            QVERIFY2(f.d().isVisible() == !c.saved, c.name);
            if (c.saved)
                QVERIFY2(f.file().find("edited") != std::string::npos, c.name);
            else
                QCOMPARE(f.file(), before);
        }
    }
};

QTEST_MAIN(TstSetAccess)
#include "tst_set_access.moc"
