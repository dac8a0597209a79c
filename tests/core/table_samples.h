#pragma once
// An access table whose cells hold what spreadsheets and CSV find awkward (quotes, commas, line
// breaks, tabs, non-ASCII, a formula-like text) and that passes the save checks.
#include <memory>

#include "tables/access_table.h"

namespace qx::test {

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
    table->read.set_row_values(1, read1);
    table->read.set_row_values(2, read2);
    table->write.set_row_values(1, write1);
    return table;
}

} // namespace qx::test
