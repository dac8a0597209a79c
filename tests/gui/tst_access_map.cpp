// The Map tab of the Set Access window: it follows the grids' edits without a save, shows an overlap
// in red and loses it again on undo, and a click on a span or on a finding selects the right rows.
#include <QListWidget>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>

#include "core/settings/par_gen.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"
#include "gui/tables/USetAccessTCP.h"
#include "gui/tables/access_map.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/row_table_model.h"
#include "gui_test_support.h"

using namespace qx;
using namespace qx::gui;
using F = AccessField;

namespace {

// A request that passes every check at `position`.
void put_request(AccessTable& t, AccessList list, int row, const char* type, const char* npoint,
                 const char* position, const char* bit = "0") {
    const std::pair<F, std::string> values[] = {
        {F::IP_Address, "192.168.1." + std::to_string(row)},
        {F::Port, "502"},
        {F::Slave_ID, "1"},
        {F::Type, type},
        {F::Address, std::to_string(100 * row)},
        {F::NPoint, npoint},
        {F::PollTime, "100"},
        {F::OnChange, "N"},
        {F::MaxError, "3"},
        {F::Position, position},
        {F::Bit, bit},
        {F::Float_Conv, "N"},
        {F::Endian, "Little"},
        {F::Operation, "None"},
    };
    // access_column gives 0 for a field that the list has no column for, and such a field is
    // skipped, so the same table of values fills both the Read list and the Write list.
    for (const auto& [field, value] : values)
        if (const int c = access_column(list, field))
            t.list(list).set_cell(row, c, value);
}

// Whether the bit's cell shows `colour` (inside its frame; the error report's hatching covers some
// of its pixels).
bool shows(ByteMapView* view, AccessList list, int byte, int bit, const QColor& colour) {
    // Only the rectangle of `byte` is searched, so a colour that appears elsewhere on the map
    // cannot satisfy the check.
    const QRect r = view->byte_rect(list, byte);
    // The whole view is grabbed on each call, so the check sees the view as it is painted at that
    // moment and the QTRY_ macros can poll it.
    const QImage image = view->grab().toImage();
    // Each bit has a slot 4 pixels wide, and only the two inner columns are tested, as are the
    // rows that lie inside the top and bottom edge. For bit 3 that gives x from left+13 to
    // left+14. One matching pixel is enough.
    for (int x = r.left() + bit * 4 + 1; x < r.left() + bit * 4 + 3; ++x)
        for (int y = r.top() + 1; y < r.bottom() - 1; ++y)
            if (image.pixelColor(x, y) == colour)
                return true;
    return false;
}

// This is the colour that the tests expect wherever the map reports a conflict on a bit.
const QColor kRed(220, 40, 40);

QColor row_colour(int row) {
    // span_colour gives the colour of each row as an Rgb. It is turned into a QColor so that it
    // compares equal to a grabbed pixel.
    const Rgb c = span_colour(row);
    return QColor(c.red, c.green, c.blue);
}

// The Set Access dialog of a configuration holding `table` and `settings`.
struct Fixture : test::DialogFixture<TFSetAccessTCP> {
    // The files are written before the dialog opens, so the dialog loads this table and these
    // settings. If either write fails, qFatal stops the whole test run instead of letting the
    // tests run on an empty configuration.
    explicit Fixture(const AccessTable& table, const ParGenRecord& settings = {}) {
        if (!Write_Access_Table(shell.state.ModbusTCPM_SetAccess_File, table) ||
            !write_pargen(shell.state.ParGen_File, settings))
            qFatal("cannot write the configuration");
    }
    QTabWidget* pages() const { return named<QTabWidget>("PageControl1"); }
    QWidget* page(const char* name) const { return named<QWidget>(name); }
    // The map page, its tab and the grid pages are found by object name.
    AccessMapPage* map() const { return named<AccessMapPage>("TS_Map"); }
    ByteMapView* view() const { return map()->map_view(); }
    void show_map() const { pages()->setCurrentWidget(map()); }
    // Sets a cell through the grid's model, as an editor commits it: one undoable step.
    void edit(AccessList list, int row, F field, const char* value) {
        // Rows and columns here count from 1 but the model counts from 0. Setting Position on Read
        // row 2 therefore writes index(1, access_column(Read, Position) - 1).
        RowTableModel* m = dialog->grid(list)->grid_model();
        QVERIFY(m->setData(m->index(row - 1, access_column(list, field) - 1), QString::fromLatin1(value)));
    }
    // Findings keep the order of the report and only those of Error severity are counted, so a
    // warning never changes the compared vector.
    std::vector<LintKind> error_kinds() {
        std::vector<LintKind> kinds;
        for (const LintFinding& f : map()->report().findings)
            if (f.severity == LintSeverity::Error)
                kinds.push_back(f.kind);
        return kinds;
    }
};

} // namespace

class TstAccessMap : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qx::test::install_look(); }

    // Row 1, five holding registers at 0, covers bytes 0..9, and row 2 covers 20..23. Moving row 2
    // to Position 8 makes it 8..11, so bytes 8..9 overlap while byte 10 belongs to row 2 alone.
    void overlap_after_an_edit_and_gone_after_undo() {
        AccessTable t;
        put_request(t, AccessList::Read, 1, "Holding Register", "5", "0"); // bytes 0..9
        put_request(t, AccessList::Read, 2, "Holding Register", "2", "20");
        Fixture f(t);
        QVERIFY(f.show());
        QCOMPARE(f.pages()->count(), 3);
        QCOMPARE(f.pages()->tabText(2), QStringLiteral("Map"));
        f.show_map();
        QVERIFY(f.error_kinds().empty());
        QVERIFY(shows(f.view(), AccessList::Read, 8, 0, row_colour(1)));
        QVERIFY(shows(f.view(), AccessList::Read, 20, 0, row_colour(2)));

        // Edited while the map is on screen: it redraws by itself, no save.
        f.edit(AccessList::Read, 2, F::Position, "8");
        // QTRY_VERIFY polls until the map has been repainted after the model change, because the
        // redraw need not come before setData returns.
        QTRY_VERIFY(shows(f.view(), AccessList::Read, 8, 0, kRed));
        QVERIFY(shows(f.view(), AccessList::Read, 10, 0, row_colour(2)));
        QCOMPARE(f.error_kinds(), std::vector<LintKind>{LintKind::Overlap});
        QCOMPARE(f.view()->tooltip_at(f.view()->byte_rect(AccessList::Read, 9).center()),
                 QStringLiteral("Byte 9: Modbus Read 1, 2"));
        QCOMPARE(f.map()->findings()->item(0)->text(),
                 QStringLiteral(
                     "Modbus Read rows 1 and 2 overlap in the input area (bytes 8 to 9): each overwrites "
                     "the other's data."));

        // Undoing the single step puts Position 20 back, so the red and the finding must both
        // disappear.
        f.dialog->grid(AccessList::Read)->undo_stack()->undo();
        QTRY_VERIFY(shows(f.view(), AccessList::Read, 8, 0, row_colour(1)));
        QVERIFY(shows(f.view(), AccessList::Read, 20, 0, row_colour(2)));
        QVERIFY(f.error_kinds().empty());

        // An edit made on the grid's tab is on the map when it comes back into view.
        f.pages()->setCurrentWidget(f.page("TS_Modbus_Read"));
        f.edit(AccessList::Read, 1, F::NPoint, "11"); // bytes 0..21
        f.show_map();
        QTRY_VERIFY(shows(f.view(), AccessList::Read, 20, 0, kRed));
    }

    // Two coil requests of 4 bits share byte 0 as bits 0..3 and 4..7 without overlapping. The
    // Write request covers bytes 8..11 while NB_OUT allows 10, so byte 9 keeps its row colour and
    // byte 10 turns red.
    void bits_past_the_limit_and_the_error_report() {
        AccessTable t;
        put_request(t, AccessList::Read, 1, "Coil Status", "4", "0", "0");
        put_request(t, AccessList::Read, 2, "Coil Status", "4", "0", "4");  // neighbours: no overlap
        put_request(t, AccessList::Write, 1, "Holding Register", "2", "8"); // 8..11, past 10
        ParGenRecord settings;
        settings[ParGenField::DNet_NB_OUT] = "10";
        settings[ParGenField::DNet_En_Mod_Error] = "1";
        settings[ParGenField::DNet_Start_Add] = "40";
        Fixture f(t, settings);
        QVERIFY(f.show());
        f.show_map();
        QCOMPARE(f.error_kinds(), std::vector<LintKind>{LintKind::PastLimit});
        QVERIFY(shows(f.view(), AccessList::Read, 0, 3, row_colour(1)));
        QVERIFY(shows(f.view(), AccessList::Read, 0, 4, row_colour(2)));
        QVERIFY(shows(f.view(), AccessList::Write, 9, 0, row_colour(1)));
        QVERIFY(shows(f.view(), AccessList::Write, 10, 0, kRed));
        // Byte 12 is past the Write request, so it is expected in that grey rather than in a row
        // colour or red.
        QVERIFY(shows(f.view(), AccessList::Write, 12, 0, QColor(208, 208, 208)));

        // Row 2 moved onto the error report (bytes 40..47).
        f.edit(AccessList::Read, 2, F::Position, "47");
        QTRY_VERIFY(shows(f.view(), AccessList::Read, 47, 4, kRed));
        // The vector is in report order, so the earlier PastLimit finding comes before the new
        // OverErrorReport one.
        QCOMPARE(f.error_kinds(), (std::vector<LintKind>{LintKind::PastLimit, LintKind::OverErrorReport}));
        QCOMPARE(
            f.view()->tooltip_at(f.view()->byte_rect(AccessList::Read, 47).center()),
            QStringLiteral("Byte 47: Modbus Read 2\nModbus error report (the 64-bit error map, 8 bytes from "
                           "Start Address DeviceNet)"));
        QCOMPARE(f.view()->tooltip_at(f.view()->byte_rect(AccessList::Write, 10).center()),
                 QStringLiteral(
                     "Byte 10: Modbus Write 1\nPast Number Byte IN / Out: the DeviceNet master does not "
                     "see this byte"));
        // The refresh time is only printed to the log and is not asserted.
        qInfo("map redrawn %lld ms after an edit", static_cast<long long>(f.map()->last_refresh_ms()));
    }

    // Read row 2 covers 10..17 and row 3 covers 16..23, so byte 20 belongs to row 3 alone. Write
    // row 2 is three coils from bit 2 of byte 5, which makes bits 2..4.
    void clicks_select_rows() {
        AccessTable t;
        put_request(t, AccessList::Read, 1, "Holding Register", "2", "0");
        put_request(t, AccessList::Read, 2, "Holding Register", "4", "10"); // 10..17
        put_request(t, AccessList::Read, 3, "Holding Register", "4", "16"); // 16..23: over row 2
        put_request(t, AccessList::Write, 1, "Holding Register", "1", "0");
        put_request(t, AccessList::Write, 2, "Coil Status", "3", "5", "2");
        Fixture f(t);
        QVERIFY(f.show());
        f.show_map();
        ByteMapView* view = f.view();
        // The view is scrolled to its top so that the clicked byte rectangles lie inside the
        // visible area.
        f.map()->findChild<QScrollArea*>()->ensureVisible(0, 0);

        QTest::mouseClick(view, Qt::LeftButton, {}, view->byte_rect(AccessList::Read, 20).center());
        QCOMPARE(f.pages()->currentWidget(), f.page("TS_Modbus_Read"));
        QCOMPARE(f.dialog->grid(AccessList::Read)->current_row(), 3);

        f.show_map();
        const QRect coil = view->byte_rect(AccessList::Write, 5);
        // x = left + 3*4 + 1 falls inside bit 3, which row 2's coils cover, and selecting that row
        // switches to the Write tab.
        QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(coil.left() + 3 * 4 + 1, coil.center().y()));
        QCOMPARE(f.pages()->currentWidget(), f.page("TS_Modbus_Write"));
        QCOMPARE(f.dialog->grid(AccessList::Write)->current_row(), 2);

        // A free byte selects nothing.
        f.show_map();
        QTest::mouseClick(view, Qt::LeftButton, {}, view->byte_rect(AccessList::Read, 100).center());
        // Byte 100 is in no span, so the click leaves the Map tab current.
        QCOMPARE(f.pages()->currentWidget(), f.map());

        // The overlap finding selects both of its rows.
        QListWidget* list = f.map()->findings();
        // The overlap of rows 2 and 3 is the only finding in this table that the test relies on,
        // and it is expected first.
        QListWidgetItem* overlap = list->item(0);
        QVERIFY(overlap->text().startsWith(QStringLiteral("Modbus Read rows 2 and 3 overlap")));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(overlap).center());
        QCOMPARE(f.pages()->currentWidget(), f.page("TS_Modbus_Read"));
        GridView* grid = f.dialog->grid(AccessList::Read);
        // current_row counts from 1 but the selection model counts from 0. Rows 2 and 3 of the
        // finding are therefore model rows 1 and 2, and row 1 (model row 0) must stay unselected.
        QCOMPARE(grid->current_row(), 2);
        QVERIFY(grid->selectionModel()->isRowSelected(1, {}));
        QVERIFY(grid->selectionModel()->isRowSelected(2, {}));
        QVERIFY(!grid->selectionModel()->isRowSelected(0, {}));
    }
};

QTEST_MAIN(TstAccessMap)
#include "tst_access_map.moc"
