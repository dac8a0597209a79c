#include "core/tables/row_table.h"

#include <algorithm>
#include <utility>

#include "core/common/text.h"

namespace qx {

RowTable::RowTable(int rows, int value_columns)
    : rows_(rows), columns_(value_columns),
      cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(value_columns + 1)) {}

void RowTable::set_cell(int row, int column, std::string_view text) {
    std::string& cell = cells_[index(row, column)];
    if (column > 0 && !text.empty())
        last_row_used_ = std::max(last_row_used_, row);
    if (text.data() >= cell.data() && text.data() <= cell.data() + cell.size())
        cell = std::string(text); // a part of the cell itself
    else
        cell.assign(text);
}

void RowTable::clear_values() {
    for (int r = 1; r <= rows_; ++r)
        clear_row_values(r);
    last_row_used_ = 0;
}

void RowTable::clear_row_values(int row) {
    for (int c = 1; c <= columns_; ++c)
        cells_[index(row, c)].clear();
}

void RowTable::swap_row_values(int row_a, int row_b) {
    // Two rows past the last used one are both empty and stay so.
    if (std::min(row_a, row_b) <= last_row_used_)
        last_row_used_ = std::max({last_row_used_, row_a, row_b});
    for (int c = 1; c <= columns_; ++c)
        cells_[index(row_a, c)].swap(cells_[index(row_b, c)]);
}

int RowTable::list_end() const {
    int r = 1;
    while (r <= rows_ && !trim(cell(r, 1)).empty())
        ++r;
    return r - 1;
}

int RowTable::rows_after_end_with_data() const {
    return static_cast<int>(rows_after_end_holding_data().size());
}

std::vector<int> RowTable::rows_after_end_holding_data() const {
    std::vector<int> rows;
    for (int r = list_end() + 1; r <= last_row_used_; ++r) {
        for (int c = 1; c <= columns_; ++c) {
            // Most cells after the end are empty: skip them without a call.
            const std::string& text = cells_[index(r, c)];
            if (!text.empty() && !trim(text).empty()) {
                rows.push_back(r);
                break;
            }
        }
    }
    return rows;
}

void Insert_Row(int a, RowTable& grid) {
    const int n = grid.row_count();
    if (a < 1 || a > n)
        return;
    // Swapping upwards from the bottom shifts rows a..N-1 down by one and brings row N's values to
    // row a, where they are dropped.
    for (int r = n - 1; r >= a; --r)
        grid.swap_row_values(r, r + 1);
    grid.clear_row_values(a);
}

void Delete_Row(int Num_Row, RowTable& grid) {
    const int n = grid.row_count();
    if (Num_Row < 1 || Num_Row > n)
        return;
    // Swapping downwards shifts rows Num_Row+1..N up by one and carries the deleted values to row N.
    for (int r = Num_Row; r <= n - 1; ++r)
        grid.swap_row_values(r, r + 1);
    grid.clear_row_values(n);
}

std::string row_error_message(std::string_view error_row_text, int row, std::string_view check_text,
                              std::optional<long long> appended) {
    std::string message(error_row_text);
    message += std::to_string(row);
    message += check_text;
    if (appended)
        message += std::to_string(*appended);
    return message;
}

} // namespace qx
