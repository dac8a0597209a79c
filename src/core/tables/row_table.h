#pragma once
// The rows of a table dialog's grid, held once in the core: the grids show this storage directly and
// the readers, writers and checks work on it.
//
// Numbering follows the dialogs and their messages: data rows are 1..row_count() (the header row is
// not stored), columns are 0..column_count(), where column 0 is the fixed label column (row number
// or index text) and columns 1..column_count() hold the values. Column 1 is the key column.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class RowTable {
public:
    // `rows` data rows of `value_columns` value columns plus the label column, every cell empty.
    RowTable(int rows, int value_columns);

    int row_count() const { return rows_; }
    int column_count() const { return columns_; }

    // 1 <= row <= row_count(), 0 <= column <= column_count(); anything else is a programming error.
    // The view stays valid until the cell changes.
    std::string_view cell(int row, int column) const { return cells_[index(row, column)]; }
    // The same text as a C string.
    const char* cell_c_str(int row, int column) const { return cells_[index(row, column)].c_str(); }
    void set_cell(int row, int column, std::string_view text);

    // Empties columns 1..column_count() of every row; labels stay.
    void clear_values();
    // Empties columns 1..column_count() of one row.
    void clear_row_values(int row);
    // Exchanges the values (columns 1..column_count()) of two rows; labels stay.
    void swap_row_values(int row_a, int row_b);

    // The list end rule: the number of rows of the list, that is rows 1.. up to, not including, the
    // first row whose key cell (column 1), trimmed, is empty.
    int list_end() const;
    // Rows after the list end with at least one cell holding more than blanks: neither checked nor
    // saved, so they are never dropped without asking.
    int rows_after_end_with_data() const;
    // The same rows, in order.
    std::vector<int> rows_after_end_holding_data() const;

    // Equal cells; how the rows came to be filled does not count.
    bool operator==(const RowTable& other) const {
        return rows_ == other.rows_ && columns_ == other.columns_ && cells_ == other.cells_;
    }

private:
    std::size_t index(int row, int column) const {
        return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns_ + 1) +
               static_cast<std::size_t>(column);
    }

    int rows_;
    int columns_;
    std::vector<std::string> cells_; // row by row, columns 0..columns_
    // No row after this one holds a value: the scan for rows after the list end stops here instead of
    // reading every cell of a 2000-row list (a fifth of the whole review of a full configuration).
    int last_row_used_ = 0;
};

// Moves the values of rows a..N-1 one row down and empties row a (columns 1 and up); the values of
// row N are lost. Labels stay. A row outside 1..N changes nothing.
void Insert_Row(int a, RowTable& grid);

// Moves the values of rows Num_Row+1..N one row up and empties row N (columns 1 and up). Labels stay.
// A row outside 1..N changes nothing.
void Delete_Row(int Num_Row, RowTable& grid);

// The row error message: `error_row_text` ("Error row "), the row number in decimal, the check's text
// and, when given, the appended number, with no separator added.
std::string row_error_message(std::string_view error_row_text, int row, std::string_view check_text,
                              std::optional<long long> appended = std::nullopt);

} // namespace qx
