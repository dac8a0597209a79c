// Fuzz target: any bytes as ParGen.xml. Besides not crashing, a file that reads is written back and
// reads again to exactly the same 21 texts, and the save check and the compiler take any of them.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "core/image/compiler.h"
#include "core/settings/par_gen.h"
#include "core/strings/string_table.h"
#include "fuzz_file_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qx::fuzz::check;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto file = qx::fuzz::scratch_file("ParGen.xml", bytes);
    qx::ParGenRecord record;
    const qx::Status read = qx::read_pargen(file, record);

    // The compiler reads the same file by the same rules: it refuses exactly what the reader refuses.
    static auto image = std::make_unique<qx::ConfigImage>();
    check(qx::compile_settings(*image, file).ok == read.ok);
    if (!read) {
        check(!read.error.empty());
        return 0;
    }
    static const qx::StringTable strings;
    (void)qx::Controllo_Dati(record, strings);

    const auto again_file = qx::fuzz::scratch_file("ParGen_again.xml", qx::pargen_xml(record));
    qx::ParGenRecord again;
    check(qx::read_pargen(again_file, again).ok);
    check(again == record);
    return 0;
}
