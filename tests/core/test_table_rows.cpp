#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/tables/row_table.h"

namespace {

// A 5-row, 2-value-column table whose rows are given as key texts; column 2 holds "v" + key, column 0
// the row number.
qx::RowTable make(const std::vector<std::string>& keys) {
    qx::RowTable t(5, 2);
    for (int r = 1; r <= 5; ++r) {
        t.set_cell(r, 0, std::to_string(r));
        const std::string key =
            r <= static_cast<int>(keys.size()) ? keys[static_cast<std::size_t>(r - 1)] : "";
        t.set_cell(r, 1, key);
        t.set_cell(r, 2, key.empty() ? "" : "v" + key);
    }
    return t;
}

std::vector<std::string> keys(const qx::RowTable& t) {
    std::vector<std::string> out;
    for (int r = 1; r <= t.row_count(); ++r) {
        EXPECT_EQ(t.cell(r, 0), std::to_string(r)) << "labels never move";
        EXPECT_EQ(t.cell(r, 2), t.cell(r, 1).empty() ? "" : "v" + std::string(t.cell(r, 1)))
            << "a row moves whole";
        out.emplace_back(t.cell(r, 1));
    }
    return out;
}

TEST(TableRows, ListEndRule) {
    struct Case {
        std::vector<std::string> keys;
        int end;
    };
    const std::vector<Case> cases{
        {{}, 0},
        {{"", "b", "c"}, 0},
        {{"a", "b", "c"}, 3},
        {{"a", "  ", "c"}, 1},
        {{"a", "b", "\t"}, 2},
        {{" a ", "b", "c", "d", "e"}, 5},
        {{"a", "b", "c", "d", " "}, 4},
    };
    for (const Case& c : cases)
        EXPECT_EQ(make(c.keys).list_end(), c.end) << (c.keys.empty() ? "" : c.keys[0]);
    // A key cell counts, not the other columns.
    qx::RowTable t(3, 2);
    t.set_cell(1, 2, "data");
    EXPECT_EQ(t.list_end(), 0);
}

TEST(TableRows, RowsAfterTheEndWithData) {
    // Rows after the end count once each when any cell holds more than blanks; labels never count.
    EXPECT_EQ(make({"a", "b"}).rows_after_end_with_data(), 0);
    EXPECT_EQ(make({"a", "", "c", "", "e"}).rows_after_end_with_data(), 2);
    EXPECT_EQ(make({"", "b"}).rows_after_end_with_data(), 1);
    qx::RowTable t = make({"a"});
    t.set_cell(3, 2, " \t ");
    EXPECT_EQ(t.rows_after_end_with_data(), 0);
    t.set_cell(4, 2, "x"); // a value without a key
    EXPECT_EQ(t.rows_after_end_with_data(), 1);
}

TEST(TableRows, InsertRow) {
    struct Case {
        std::vector<std::string> before;
        int at;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases{
        {{"a", "b", "c"}, 2, {"a", "", "b", "c", ""}},
        {{"a", "b", "c"}, 1, {"", "a", "b", "c", ""}},
        {{"a", "b", "c", "d", "e"}, 2, {"a", "", "b", "c", "d"}}, // row 5's data is lost
        {{"a", "b", "c", "d", "e"}, 5, {"a", "b", "c", "d", ""}}, // at N only row N empties
        {{"a", "b", "c"}, 0, {"a", "b", "c", "", ""}},            // outside the grid: nothing
        {{"a", "b", "c"}, 6, {"a", "b", "c", "", ""}},
    };
    for (const Case& c : cases) {
        qx::RowTable t = make(c.before);
        qx::Insert_Row(c.at, t);
        EXPECT_EQ(keys(t), c.after) << "insert at " << c.at;
    }
    // The inserted empty row ends the list until it is filled.
    qx::RowTable t = make({"a", "b", "c"});
    qx::Insert_Row(2, t);
    EXPECT_EQ(t.list_end(), 1);
}

TEST(TableRows, DeleteRow) {
    struct Case {
        std::vector<std::string> before;
        int at;
        std::vector<std::string> after;
    };
    const std::vector<Case> cases{
        {{"a", "b", "c"}, 2, {"a", "c", "", "", ""}},
        {{"a", "b", "c"}, 1, {"b", "c", "", "", ""}},
        {{"a", "b", "c", "d", "e"}, 5, {"a", "b", "c", "d", ""}}, // deleting row N empties it
        {{"a", "b", "c", "d", "e"}, 1, {"b", "c", "d", "e", ""}},
        {{"a", "", "c", "d"}, 2, {"a", "c", "d", "", ""}}, // closing a gap
        {{"a", "b"}, 0, {"a", "b", "", "", ""}},
        {{"a", "b"}, 6, {"a", "b", "", "", ""}},
    };
    for (const Case& c : cases) {
        qx::RowTable t = make(c.before);
        qx::Delete_Row(c.at, t);
        EXPECT_EQ(keys(t), c.after) << "delete at " << c.at;
    }
    qx::RowTable t = make({"a", "", "c", "d"});
    EXPECT_EQ(t.list_end(), 1);
    qx::Delete_Row(2, t);
    EXPECT_EQ(t.list_end(), 3); // rows after the gap belong to the list again
}

TEST(TableRows, ClearValuesKeepsLabels) {
    qx::RowTable t = make({"a", "b"});
    t.clear_values();
    EXPECT_EQ(keys(t), std::vector<std::string>(5, ""));
}

TEST(TableRows, RowErrorMessage) {
    EXPECT_EQ(qx::row_error_message("Error row ", 4, "!! [Modbus Read] NPoint must be between 1 and ", 125),
              "Error row 4!! [Modbus Read] NPoint must be between 1 and 125");
    EXPECT_EQ(qx::row_error_message("Error row ", 2000, "!! x"), "Error row 2000!! x");
    EXPECT_EQ(qx::row_error_message("Riga ", 1, " errata: ", -1), "Riga 1 errata: -1");
}

} // namespace

namespace {

// Cells keep their texts whatever is written around them, including a text taken from the same row.
TEST(TableRows, CellsKeepTheirTexts) {
    qx::RowTable t(2, 3);
    t.set_cell(1, 1, "alpha");
    t.set_cell(1, 2, "");
    t.set_cell(1, 3, "gamma");
    t.set_cell(1, 2, t.cell(1, 3)); // from the same row
    t.set_cell(1, 1, t.cell(1, 1).substr(1));
    EXPECT_EQ(t.cell(1, 1), "lpha");
    EXPECT_EQ(t.cell(1, 2), "gamma");
    EXPECT_EQ(t.cell(1, 3), "gamma");
    EXPECT_STREQ(t.cell_c_str(1, 2), "gamma");
    t.set_cell(1, 2, std::string("a\0b", 3)); // a zero byte inside a cell is kept
    EXPECT_EQ(t.cell(1, 2), std::string_view("a\0b", 3));
    EXPECT_EQ(t.cell(1, 3), "gamma");

    t.set_cell(2, 1, "x");
    t.set_cell(2, 2, "");
    t.set_cell(2, 3, "zz");
    EXPECT_EQ(t.cell(2, 1), "x");
    EXPECT_EQ(t.cell(2, 2), "");
    EXPECT_EQ(t.cell(2, 3), "zz");
    t.swap_row_values(1, 2);
    EXPECT_EQ(t.cell(1, 3), "zz");
    EXPECT_EQ(t.cell(2, 1), "lpha");
    // Equal cells make equal tables, however they were written.
    qx::RowTable u(2, 3);
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 3; ++c)
            u.set_cell(r, c, t.cell(r, c));
    EXPECT_EQ(u, t);
    t.clear_row_values(1);
    EXPECT_EQ(t.cell(1, 1), "");
    EXPECT_EQ(t.cell(1, 3), "");
    EXPECT_EQ(t.list_end(), 0);
}

} // namespace
