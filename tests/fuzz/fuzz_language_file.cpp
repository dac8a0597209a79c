// Fuzz target: any bytes as a language file. Besides not crashing, the table keeps all its slots,
// every text set is well-formed UTF-8 without a line break, and writing the changed slots as a
// language file and reading it back gives the same texts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/strings/string_table.h"

namespace {

bool well_formed_utf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t len = b < 0x80                 ? 1
                          : b >= 0xC2 && b <= 0xDF ? 2
                          : b >= 0xE0 && b <= 0xEF ? 3
                          : b >= 0xF0 && b <= 0xF4 ? 4
                                                   : 0;
        if (len == 0 || s.size() - i < len)
            return false;
        for (std::size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        i += len;
    }
    return true;
}

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const qx::StringTable builtin;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qx::StringTable table;
    qx::apply_language_text(table, bytes);
    check(table.count() == qx::StringTable::kSlotCount);

    // The slots the file changed, written as a language file over placeholders, must read back.
    std::vector<std::pair<int, std::string>> changed;
    std::string file;
    for (int i = 0; i < table.count(); ++i) {
        const std::string& text = table[i];
        if (text == builtin[i])
            continue;
        check(text.find_first_of("\r\n") == std::string::npos);
        check(well_formed_utf8(text));
        file += qx::language_file_line(i, text) + "\r\n";
        changed.emplace_back(i, text);
        table.set(i, "placeholder");
    }
    qx::apply_language_text(table, file);
    for (const auto& [slot, text] : changed)
        check(table[slot] == text);
    return 0;
}
