#include "strings/string_table.h"

namespace qx {

StringTable::StringTable() {
    Fill_Default_Strings(*this);
}

const std::string& StringTable::operator[](int slot) const {
    static const std::string blank = " ";
    if (slot < 0 || slot >= static_cast<int>(texts_.size()))
        return blank;
    return texts_[static_cast<std::size_t>(slot)];
}

void StringTable::set(int slot, std::string text) {
    if (slot >= 0 && slot < static_cast<int>(texts_.size()))
        texts_[static_cast<std::size_t>(slot)] = std::move(text);
}

void Fill_Default_Strings(StringTable& table) {
    table.clear();
    for (int i = 0; i < StringTable::kSlotCount; ++i)
        table.append(std::string(builtin_text(i)));
}

} // namespace qx
