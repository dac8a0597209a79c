// The grid of the table dialogs without a window: the model over the core's rows (also under
// QAbstractItemModelTester), the three editor kinds, and the spreadsheet keys (copy, paste, Delete,
// undo, redo) driven by keys and mouse.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStringListModel>
#include <QTest>

#include "core/tables/access_table.h"
#include "gui/tables/grid_delegate.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/row_table_model.h"
#include "gui_test_support.h"

using namespace qx;
using namespace qx::gui;

namespace {

// QTest sends a key given no widget to the one with the focus, as a keyboard does.
QWidget* const kFocus = nullptr;

// The read grid of the access table over its own rows, shown.
struct Grid {
    AccessTable table;
    QStringListModel positions{[] {
        QStringList items;
        for (int i = 0; i < kAccessDataAreaSize; ++i)
            items.append(QString::number(i));
        return items;
    }()};
    GridView view{access_grid_layout(AccessList::Read), &positions};

    Grid() {
        view.grid_model()->set_table(&table.read);
        view.resize(1100, 400);
        view.show();
        // Active too: keys reach a widget of the active window only (on Windows the window system's
        // activation comes after the exposure).
        view.activateWindow();
        if (!QTest::qWaitForWindowActive(&view))
            qWarning("grid not active");
    }
    // Table numbering: row 1.., column 1..
    QString cell(int row, int column) const {
        return QString::fromStdString(std::string(table.read.cell(row, column)));
    }
    QModelIndex index(int row, int column) const { return view.grid_model()->index(row - 1, column - 1); }
    QPoint centre(int row, int column) {
        view.scrollTo(index(row, column));
        return view.visualRect(index(row, column)).center();
    }
    void click(int row, int column, Qt::KeyboardModifiers mods = {}) {
        QTest::mouseClick(view.viewport(), Qt::LeftButton, mods, centre(row, column));
    }
    void type(int row, int column, const QString& text) { test::type_into_cell(&view, row, column, text); }
    // An editor is open on the grid (a closed one is hidden before it goes).
    bool editing() const {
        for (const QWidget* w : view.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible())
                return true;
        return false;
    }
    void key(int key, Qt::KeyboardModifiers mods = Qt::ControlModifier) { QTest::keyClick(&view, key, mods); }
};

} // namespace

class TstTableGrid : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qx::test::install_look(); }

    void model_passes_the_tester_and_shows_the_rows_in_place() {
        AccessTable table;
        table.read.set_cell(1, 1, "10.0.0.1");
        table.read.set_cell(3, 17, "pump \"A\"\tß");
        RowTableModel model;
        model.set_layout(access_grid_layout(AccessList::Read));
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.set_table(&table.read);
        QCOMPARE(model.rowCount(), 2000);
        QCOMPARE(model.columnCount(), 17);
        QCOMPARE(model.index(2, 16).data().toString(), QStringLiteral("pump \"A\"\tß"));
        QCOMPARE(model.headerData(1999, Qt::Vertical).toString(), QStringLiteral("2000"));
        // No copy: a change in the table shows through the model, and an edit lands in the table.
        table.read.set_cell(2, 2, "502");
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("502"));
        QVERIFY(model.setData(model.index(0, 2), QStringLiteral(" 7 ")));
        QCOMPARE(table.read.cell(1, 3), std::string_view(" 7 "));
        // Rows after the list end are greyed; the list row keeps its column's tint.
        QCOMPARE(model.index(0, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(224, 250, 254));
        // Rows after the list end are greyed, except the row where the list goes on.
        QCOMPARE(model.index(1, 0).data(Qt::BackgroundRole).value<QBrush>().color(), QColor(224, 250, 254));
        QVERIFY(model.index(2, 0).data(Qt::BackgroundRole).value<QBrush>().color() != QColor(224, 250, 254));
        QVERIFY(model.index(2, 0).data(Qt::ForegroundRole).isValid());
        QVERIFY(!model.index(1, 0).data(Qt::ForegroundRole).isValid());
        QVERIFY(!(model.flags(model.index(0, 10)) & Qt::ItemIsEditable)); // check box: no editor
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
        model.set_table(nullptr);
        QCOMPARE(model.rowCount(), 0);
    }

    void label_column_is_a_fixed_header_and_rows_are_22_high() {
        Grid g;
        g.view.set_headers({"N", "Slave IP Address"});
        QCOMPARE(g.view.verticalHeader()->width(), 40);
        QCOMPARE(g.view.rowHeight(0), 22);
        QCOMPARE(g.view.columnWidth(0), 105);
        QCOMPARE(g.view.columnWidth(16), 113);
        // Scrolled fully sideways, the row numbers are still in view.
        g.view.horizontalScrollBar()->setValue(g.view.horizontalScrollBar()->maximum());
        QVERIFY(g.view.verticalHeader()->isVisible());
        QCOMPARE(g.view.verticalHeader()->geometry().left(), g.view.frameWidth());
    }

    void check_box_ticks_Y_unticks_N_and_empty_shows_unticked() {
        Grid g;
        const int float_conv = 11;
        QCOMPARE(g.cell(1, float_conv), QString());
        // A click beside the box selects without toggling.
        const QRect r = g.view.visualRect(g.index(1, float_conv));
        QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {}, QPoint(r.left() + 2, r.center().y()));
        QCOMPARE(g.cell(1, float_conv), QString());
        g.click(1, float_conv);
        QCOMPARE(g.cell(1, float_conv), QStringLiteral("Y"));
        g.click(1, float_conv);
        QCOMPARE(g.cell(1, float_conv), QStringLiteral("N"));
        QTest::keyClick(&g.view, Qt::Key_Space);
        QCOMPARE(g.cell(1, float_conv), QStringLiteral("Y"));
        // Clicking the box of another row makes that cell current as well.
        g.click(2, float_conv);
        QCOMPARE(g.cell(2, float_conv), QStringLiteral("Y"));
        QCOMPARE(g.view.currentIndex(), g.index(2, float_conv));
        QVERIFY(GridDelegate::ticked("y"));
        QVERIFY(!GridDelegate::ticked(""));
        QVERIFY(!GridDelegate::ticked("YES"));
        QVERIFY(qobject_cast<GridDelegate*>(g.view.itemDelegateForColumn(float_conv - 1))
                    ->createEditor(&g.view, {}, g.index(1, float_conv)) == nullptr);
    }

    void flag_columns_take_flags_from_keys_and_paste_and_refuse_the_rest() {
        Grid g;
        QSignalSpy refused(g.view.grid_model(), &RowTableModel::flag_refused);
        // Read grid: Float Conv 11, Endian 12, Operation 13, Signed 14, Swap W 15, Swap 16.
        struct Key {
            Qt::Key key;
            const char* stored; // nullptr: refused, the cell as it was
        };
        const Key keys[] = {
            {Qt::Key_Y, "Y"}, {Qt::Key_N, "N"},     {Qt::Key_1, "Y"},     {Qt::Key_0, "N"},
            {Qt::Key_X, "Y"}, {Qt::Key_A, nullptr}, {Qt::Key_2, nullptr},
        };
        g.view.select_cell(1, 14); // a click would tick the box
        QString expected;
        for (const Key& k : keys) {
            const int before = static_cast<int>(refused.count());
            QTest::keyClick(&g.view, k.key);
            if (k.stored)
                expected = QString::fromLatin1(k.stored);
            QCOMPARE(g.cell(1, 14), expected);
            QCOMPARE(refused.count(), before + (k.stored ? 0 : 1));
        }
        QCOMPARE(refused.last().value(0).toInt(), 1);
        QCOMPARE(refused.last().value(1).toInt(), 14);
        QCOMPARE(refused.last().value(2).toString(), QStringLiteral("2"));

        // Paste: spellings stored as Y and N, other columns as pasted; one refused cell refuses all.
        struct Paste {
            QString text;
            QStringList stored; // columns 11 to 16 after the paste at column 11 of row 2
        };
        const QStringList untouched{"", "", "", "", "", ""};
        const Paste pastes[] = {
            {"TRUE\tBig\tx 10\tyes\t0\tFalse", {"Y", "Big", "x 10", "Y", "N", "N"}},
            {"y\tbig\t\tno\tX\t n ", {"Y", "big", "", "N", "Y", "N"}},
            {"n\tLittle\tNone\t\t1\t", {"N", "Little", "None", "", "Y", ""}},
            {"Y\tBig\tNone\tY\tja\tY", untouched},
            {"on", untouched},
            {"Y\nY\n2", untouched},
        };
        for (const Paste& p : pastes) {
            Grid h;
            QSignalSpy spy(h.view.grid_model(), &RowTableModel::flag_refused);
            h.view.select_cell(2, 11);
            h.view.paste_text(p.text);
            QStringList stored;
            for (int column = 11; column <= 16; ++column)
                stored.append(h.cell(2, column));
            QCOMPARE(stored, p.stored);
            QCOMPARE(spy.count(), p.stored == untouched ? 1 : 0);
            QCOMPARE(h.view.undo_stack()->count(), p.stored == untouched ? 0 : 1);
        }
        // What a file edited by hand holds is shown as it is, not as an unticked box.
        for (const char* box : {"", "Y", "y", "N", "n"})
            QVERIFY(GridDelegate::check_box_state(QString::fromLatin1(box)));
        for (const char* text : {"1", "yes", " Y", "x", "YY"})
            QVERIFY(!GridDelegate::check_box_state(QString::fromLatin1(text)));
    }

    void drop_downs_of_fixed_choices_take_a_choice_or_nothing_from_paste_and_typing() {
        // Read grid: Type 4, Bit 10, Endian 12, Operation 13; a paste at row 2.
        struct Paste {
            int column;
            QString text;
            bool taken;
        };
        const Paste pastes[] = {
            {4, "coil status", true},
            {4, "INPUT REGISTER", true},
            {4, "Holding Registers", false},
            {4, "Coil Status ", false},
            {4, "Coil\tStatus", false},
            {12, "little", true},
            {12, "Little Endian", false},
            {13, ": 1000", true},
            {13, ":1000", false},
            {12, "Big\t \tN", false}, // a blank Operation is no choice and not empty
            {12, "Big\t\tN", true},   // an empty cell stays what a drop-down never chosen holds
            {10, "9", true},          // Bit goes to the image as the number it holds
        };
        for (const Paste& p : pastes) {
            Grid g;
            QSignalSpy spy(g.view.grid_model(), &RowTableModel::choice_refused);
            QSignalSpy flags(g.view.grid_model(), &RowTableModel::flag_refused);
            g.view.select_cell(2, p.column);
            g.view.paste_text(p.text);
            QCOMPARE(spy.count(), p.taken ? 0 : 1);
            QCOMPARE(flags.count(), 0);
            QCOMPARE(g.view.undo_stack()->count(), p.taken ? 1 : 0);
            QCOMPARE(g.cell(2, p.column), p.taken ? p.text.split(u'\t').first() : QString());
            if (!p.taken) {
                QCOMPARE(spy.first().value(0).toInt(), 2);
                QVERIFY(spy.first().value(1).toInt() >= p.column);
            }
        }
        Grid g;
        QSignalSpy spy(g.view.grid_model(), &RowTableModel::choice_refused);
        RowTableModel* model = g.view.grid_model();
        QVERIFY(!model->setData(g.index(3, 4), QStringLiteral("Input Registers")));
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().value(0).toInt(), 3);
        QCOMPARE(spy.first().value(1).toInt(), 4);
        QCOMPARE(spy.first().value(2).toString(), QStringLiteral("Input Registers"));
        QVERIFY(model->setData(g.index(3, 4), QStringLiteral("Input Register")));
        QVERIFY(model->setData(g.index(3, 4), QString()));
        QCOMPARE(g.cell(3, 4), QString());
        QCOMPARE(spy.count(), 1);
    }

    void list_offers_its_choices_and_nothing_else() {
        Grid g;
        struct Case {
            int column;
            QStringList first;
            int count;
        };
        const Case cases[] = {
            {4, {"Coil Status", "Input Status", "Holding Register", "Input Register"}, 4},
            {9, {"0", "1", "2"}, 455},
            {10, {"0", "1"}, 8},
            {12, {"Little", "Big"}, 2},
            {13, {"None", ": 10", ": 100"}, 9},
        };
        for (const Case& c : cases) {
            g.click(1, c.column);
            QTest::keyClick(&g.view, Qt::Key_F2);
            auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
            QVERIFY2(combo, qPrintable(QString::number(c.column)));
            QVERIFY(!combo->isEditable());
            QCOMPARE(combo->count(), c.count);
            for (int i = 0; i < c.first.size(); ++i)
                QCOMPARE(combo->itemText(i), c.first[i]);
            QTest::keyClicks(combo, "zz"); // not a choice: nothing typed
            QTest::keyClick(combo, Qt::Key_Down);
            QTest::keyClick(combo, Qt::Key_Return);
            QCoreApplication::processEvents();
            QCOMPARE(g.cell(1, c.column), c.first[0]);
        }
        // Every Position editor shows the one shared model.
        g.click(2, 9);
        QTest::keyClick(&g.view, Qt::Key_F2);
        auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
        QVERIFY(combo);
        QCOMPARE(combo->model(), static_cast<QAbstractItemModel*>(&g.positions));
        QTest::keyClick(combo, Qt::Key_Escape);
    }

    void a_typed_value_replaces_the_cell_whole_in_every_column() {
        // Keys go where a keyboard sends them: to the widget with the focus, the grid first.
        struct Case {
            int column;
            const char* before;
            const char* typed;
            const char* after;
        };
        const Case cases[] = {
            {9, "76", "12", "12"},  // Position: not the 120 the drop-down's type-ahead finds from 76
            {9, "76", "3", "3"},    //
            {10, "5", "3", "3"},    // Start Bit
            {10, "6", "0", "0"},    //
            {2, "502", "15", "15"}, // Port, Slave ID, Address, NPoint, Poll Time, Max Error: text
            {3, "17", "4", "4"},
            {5, "100", "7", "7"},
            {6, "10", "2", "2"},
            {7, "1000", "50", "50"},
            {8, "3", "1", "1"},
            {4, "Coil Status", "holding register", "Holding Register"}, // a list item in either case
            {12, "Little", " big", "Big"},
            {13, "None", ": 10", ": 10"},
        };
        for (const Case& c : cases) {
            Grid g;
            g.table.read.set_cell(1, c.column, c.before);
            g.click(1, c.column);
            g.view.setFocus();
            QTest::keyClicks(kFocus, QString::fromLatin1(c.typed));
            QTest::keyClick(kFocus, Qt::Key_Return);
            QCoreApplication::processEvents();
            QVERIFY2(!g.editing(), c.typed);
            QCOMPARE(g.cell(1, c.column), QString::fromLatin1(c.after));
            // One undo step gives the value back.
            g.key(Qt::Key_Z);
            QCOMPARE(g.cell(1, c.column), QString::fromLatin1(c.before));
        }
    }

    void a_typed_entry_that_is_no_list_item_is_not_stored() {
        for (const int column : {9, 10, 4}) {
            Grid g;
            const QString before = column == 4 ? QStringLiteral("Input Status") : QStringLiteral("7");
            g.table.read.set_cell(1, column, before.toStdString());
            g.click(1, column);
            g.view.setFocus();
            QTest::keyClicks(kFocus, QStringLiteral("999"));
            QTest::keyClick(kFocus, Qt::Key_Return);
            QCoreApplication::processEvents();
            // Enter leaves the entry in its editor, red; the cell keeps its value.
            auto* entry = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            QVERIFY2(entry && g.editing(), qPrintable(before));
            QCOMPARE(entry->text(), QStringLiteral("999"));
            QCOMPARE(entry->palette().color(QPalette::Text), QColor(Qt::red));
            QTest::keyClick(entry, Qt::Key_Tab);
            QCoreApplication::processEvents();
            QVERIFY(g.editing());
            QCOMPARE(g.cell(1, column), before);
            // Escape gives the cell back as it was.
            QTest::keyClick(entry, Qt::Key_Escape);
            QCoreApplication::processEvents();
            QVERIFY(!g.editing());
            QCOMPARE(g.cell(1, column), before);
            QVERIFY(!g.view.undo_stack()->canUndo());
        }
        // Emptied, a list entry empties the cell, as Delete does.
        Grid g;
        g.table.read.set_cell(1, 9, "40");
        g.click(1, 9);
        g.view.setFocus();
        QTest::keyClick(kFocus, Qt::Key_4);
        QTest::keyClick(kFocus, Qt::Key_Backspace);
        QTest::keyClick(kFocus, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(g.cell(1, 9), QString());
    }

    void the_mouse_still_opens_the_drop_down_list() {
        for (const int column : {9, 10, 4, 12}) {
            Grid g;
            g.table.read.set_cell(1, column, column == 4 ? "Input Status" : column == 12 ? "Big" : "5");
            // A double click comes after the click that selects the cell.
            g.click(1, column);
            QTest::mouseDClick(g.view.viewport(), Qt::LeftButton, {}, g.centre(1, column));
            auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
            QVERIFY2(combo, qPrintable(QString::number(column)));
            QVERIFY(!combo->isEditable());
            QCOMPARE(combo->currentText(), g.cell(1, column));
            QTest::keyClick(combo, Qt::Key_Escape);
        }
    }

    void typed_text_is_stored_as_typed_and_column_0_takes_nothing() {
        Grid g;
        g.type(1, 1, QStringLiteral(" 192.168.1.1 "));
        QCOMPARE(g.cell(1, 1), QStringLiteral(" 192.168.1.1 "));
        QCOMPARE(g.table.read.cell(1, 0), std::string_view("1"));
        QCOMPARE(g.view.grid_model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    }

    void copy_paste_round_trip_of_awkward_cells_through_the_clipboard() {
        Grid g;
        const QString awkward[][3] = {
            {"a\tb", "line1\nline2", "say \"hi\""},
            {"ünï €", "", "\"quoted\"\r\nx"},
        };
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                g.table.read.set_cell(r + 1, c + 1, awkward[r][c].toStdString());
        g.view.grid_model()->set_table(&g.table.read);
        g.click(1, 1);
        g.click(2, 3, Qt::ShiftModifier);
        g.key(Qt::Key_C);
        const QString copied = QApplication::clipboard()->text();
        QVERIFY(copied.contains(QStringLiteral("\"say \"\"hi\"\"\"")));
        g.click(5, 5);
        g.key(Qt::Key_V);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(g.cell(r + 5, c + 5), awkward[r][c]);
        // One paste is one undo step.
        g.key(Qt::Key_Z);
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                QCOMPARE(g.cell(r + 5, c + 5), QString());
        g.key(Qt::Key_Y);
        QCOMPARE(g.cell(6, 7), awkward[1][2]);
    }

    void paste_from_a_spreadsheet_is_cut_at_the_edges_and_reports_it() {
        Grid g;
        QSignalSpy cut(&g.view, &GridView::paste_cut_off);
        QApplication::clipboard()->setText(QStringLiteral("x\ty\tz\r\n1\t2\t3\r\n"));
        g.view.select_cell(1999, 16);
        g.key(Qt::Key_V);
        // Column 16 (Swap) is a flag: "x" and "1" are stored as "Y".
        QCOMPARE(g.cell(1999, 16), QStringLiteral("Y"));
        QCOMPARE(g.cell(2000, 16), QStringLiteral("Y"));
        QCOMPARE(g.cell(1999, 17), QStringLiteral("y"));
        QCOMPARE(g.cell(2000, 17), QStringLiteral("2"));
        QCOMPARE(cut.count(), 1);
        QCOMPARE(cut.at(0).at(0).toInt(), 2);
    }

    void delete_empties_the_selection_and_each_change_is_one_undo_step() {
        Grid g;
        g.type(1, 1, "10.0.0.1");
        g.type(1, 2, "502");
        g.type(2, 1, "10.0.0.2");
        // Delete of a block: one step.
        g.click(1, 1);
        g.click(2, 2, Qt::ShiftModifier);
        QTest::keyClick(&g.view, Qt::Key_Delete);
        QCOMPARE(g.cell(1, 1), QString());
        QCOMPARE(g.cell(2, 1), QString());
        g.key(Qt::Key_Z);
        QCOMPARE(g.cell(1, 1), QStringLiteral("10.0.0.1"));
        QCOMPARE(g.cell(2, 1), QStringLiteral("10.0.0.2"));
        // Insert and delete of rows, with the lost last row given back.
        g.table.read.set_cell(2000, 1, "10.9.9.9");
        g.view.insert_row(1);
        QCOMPARE(g.cell(1, 1), QString());
        QCOMPARE(g.cell(2, 1), QStringLiteral("10.0.0.1"));
        QCOMPARE(g.cell(2000, 1), QString());
        g.key(Qt::Key_Z);
        QCOMPARE(g.cell(1, 1), QStringLiteral("10.0.0.1"));
        QCOMPARE(g.cell(2000, 1), QStringLiteral("10.9.9.9"));
        g.view.delete_row(1);
        QCOMPARE(g.cell(1, 1), QStringLiteral("10.0.0.2"));
        g.key(Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(g.cell(1, 1), QStringLiteral("10.0.0.1"));
        QCOMPARE(g.cell(2, 1), QStringLiteral("10.0.0.2"));
        g.key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(g.cell(1, 1), QStringLiteral("10.0.0.2"));
        // The edits themselves, step by step back to empty.
        while (g.view.undo_stack()->canUndo())
            g.key(Qt::Key_Z);
        QCOMPARE(g.cell(1, 1), QString());
        QCOMPARE(g.cell(1, 2), QString());
        // Three edits and the last row deletion: each new step dropped the steps undone before it.
        QCOMPARE(g.view.undo_stack()->count(), 4);
    }

    void context_menu_offers_the_keys_and_can_be_extended() {
        Grid g;
        QObject::connect(&g.view, &GridView::context_menu_building,
                         [](QMenu* menu) { menu->addAction(QStringLiteral("Export CSV")); });
        g.click(1, 1);
        std::unique_ptr<QMenu> menu = g.view.build_context_menu();
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator())
                texts.append(a->text());
        QCOMPARE(texts, (QStringList{"Copy", "Paste", "Delete", "Undo", "Redo", "Export CSV"}));
        QApplication::clipboard()->setText(QStringLiteral("10.1.1.1"));
        menu->actions().at(1)->trigger();
        QCOMPARE(g.cell(1, 1), QStringLiteral("10.1.1.1"));
    }
};

QTEST_MAIN(TstTableGrid)
#include "tst_table_grid.moc"
