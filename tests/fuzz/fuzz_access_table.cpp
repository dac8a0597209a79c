// Fuzz target: any bytes as ModbusTCPM_SetAccess.xml. Besides not crashing, a file that reads is
// written back and reads again to the same rows up to each list's end (the writer stops there), and
// the save check takes any table.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/strings/string_table.h"
#include "core/tables/access_table.h"
#include "fuzz_file_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qx::fuzz::check;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = qx::fuzz::scratch_file("ModbusTCPM_SetAccess.xml", bytes);
    static auto table = std::make_unique<qx::AccessTable>();
    const qx::Status read = qx::Read_Access_Table(file, *table);
    if (!read) {
        check(!read.error.empty());
        return 0;
    }
    static const qx::StringTable strings;
    (void)qx::Controllo_dati(*table, strings);

    // What a save keeps: the rows before each list's end.
    for (const qx::AccessList which : {qx::AccessList::Read, qx::AccessList::Write}) {
        qx::RowTable& rows = table->list(which);
        for (int r = rows.list_end() + 1; r <= rows.row_count(); ++r)
            rows.clear_row_values(r);
    }
    const auto again_file =
        qx::fuzz::scratch_file("ModbusTCPM_SetAccess_again.xml", qx::access_table_xml(*table));
    static auto again = std::make_unique<qx::AccessTable>();
    check(qx::Read_Access_Table(again_file, *again).ok);
    check(*again == *table);
    return 0;
}
