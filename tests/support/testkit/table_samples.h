#pragma once
// An access table whose cells hold what spreadsheets and CSV find awkward (quotes, commas, line
// breaks, tabs, non-ASCII, a formula-like text) and that passes the save checks.
#include <cstddef>
#include <memory>

#include "core/tables/access_table.h"

namespace qx::test {

// Sets columns 1.. of a row from `values`, in column order.
template <std::size_t N> void set_row(RowTable& rows, int row, const char* const (&values)[N]) {
    for (std::size_t c = 0; c < N; ++c)
        rows.set_cell(row, static_cast<int>(c) + 1, values[c]);
}

inline std::unique_ptr<AccessTable> awkward_access_table() {
    auto table = std::make_unique<AccessTable>();
    const char* read1[] = {"192.168.1.10",
                           "502",
                           "1",
                           "Holding Register",
                           "0",
                           "10",
                           "1000",
                           "3",
                           "0",
                           "",
                           "Y",
                           "Little",
                           "x 10",
                           "N",
                           "N",
                           "",
                           "Pump, \"main\"\r\nline 2"};
    const char* read2[] = {
        " 10.0.0.2", "502", "2", "Coil Status",       "$10", "8", "500", "0", "4", "7", "", "", "",
        "",          "",    "",  "Förderband\tΩ 泵 😀"};
    const char* write1[] = {"10.0.0.3", "503", "3", "Coil Status", "7",    "16", "0", "Y", "1",
                            "2",        "0",   "N", "Big",         "None", "N",  "Y", "N", "=1+2,\n\""};
    set_row(table->read, 1, read1);
    set_row(table->read, 2, read2);
    set_row(table->write, 1, write1);
    return table;
}

} // namespace qx::test
