// Fuzz target: any bytes as Diagnosis.xml. Besides not crashing, a file that reads is written back
// and reads again to the same entries up to the list's end, and the save check takes any list.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/strings/string_table.h"
#include "core/tables/diagnosis_list.h"
#include "fuzz_file_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qx::fuzz::check;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = qx::fuzz::scratch_file("Diagnosis.xml", bytes);
    qx::DiagnosisList list;
    int left_out = 0;
    const qx::Status read = qx::Read_Diagnosis_List(file, list, &left_out);
    if (!read) {
        check(!read.error.empty());
        return 0;
    }
    check(left_out >= 0);
    static const qx::StringTable strings;
    (void)qx::Controllo_dati(list, strings);

    for (int r = list.rows.list_end() + 1; r <= list.rows.row_count(); ++r)
        list.rows.clear_row_values(r);
    const auto again_file = qx::fuzz::scratch_file("Diagnosis_again.xml", qx::diagnosis_list_xml(list));
    qx::DiagnosisList again;
    check(qx::Read_Diagnosis_List(again_file, again).ok);
    check(again == list);
    return 0;
}
