#include "tables/row_table.h"

#include <algorithm>
#include <utility>

#include "common/text.h"

namespace qx {

RowTable::RowTable(int rows, int value_columns)
    : rows_(rows), columns_(value_columns), labels_(static_cast<std::size_t>(rows)),
      texts_(static_cast<std::size_t>(rows)),
      ends_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(value_columns)) {
    for (int r = 1; r <= rows_; ++r)
        clear_row_values(r);
}

void RowTable::set_cell(int row, int column, std::string_view text) {
    if (column == 0) {
        labels_[static_cast<std::size_t>(row - 1)].assign(text);
        return;
    }
    std::uint32_t* e = ends(row);
    const std::uint32_t start = column == 1 ? 0 : e[column - 2] + 1;
    const std::uint32_t old_size = e[column - 1] - start;
    // replace() copes with a text taken from this same row.
    texts_[static_cast<std::size_t>(row - 1)].replace(start, old_size, text);
    const std::uint32_t new_size = static_cast<std::uint32_t>(text.size());
    for (int c = column - 1; c < columns_; ++c)
        e[c] = e[c] - old_size + new_size;
}

void RowTable::set_row_values(int row, const char* const* values) {
    std::string& text = texts_[static_cast<std::size_t>(row - 1)];
    std::uint32_t* e = ends(row);
    text.clear(); // keeps the buffer: a reload allocates nothing
    for (int c = 0; c < columns_; ++c) {
        const char* value = values[c];
        std::size_t size = 0;
        while (value[size] != '\0') // short texts: cheaper than a call
            ++size;
        text.append(value, size + 1); // with its terminating zero
        e[c] = static_cast<std::uint32_t>(text.size() - 1);
    }
}

void RowTable::set_row_text(int row, std::string_view joined, const std::uint32_t* ends) {
    texts_[static_cast<std::size_t>(row - 1)].assign(joined);
    std::copy(ends, ends + columns_, this->ends(row));
}

void RowTable::clear_values() {
    for (int r = 1; r <= rows_; ++r)
        clear_row_values(r);
}

void RowTable::clear_row_values(int row) {
    texts_[static_cast<std::size_t>(row - 1)].assign(static_cast<std::size_t>(columns_), '\0');
    std::uint32_t* e = ends(row);
    for (int c = 0; c < columns_; ++c)
        e[c] = static_cast<std::uint32_t>(c);
}

void RowTable::swap_row_values(int row_a, int row_b) {
    texts_[static_cast<std::size_t>(row_a - 1)].swap(texts_[static_cast<std::size_t>(row_b - 1)]);
    std::swap_ranges(ends(row_a), ends(row_a) + columns_, ends(row_b));
}

int RowTable::list_end() const {
    int r = 1;
    while (r <= rows_ && !trim(cell(r, 1)).empty())
        ++r;
    return r - 1;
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
