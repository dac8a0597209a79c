/*
 * Keeps the numbered texts in a vector that the constructor fills from builtin_text. builtin_
 * marks them as untouched, so Fill_Default_Strings can skip a second fill.
 */
#include "core/strings/string_table.h"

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
    if (slot >= 0 && slot < static_cast<int>(texts_.size())) {
        texts_[static_cast<std::size_t>(slot)] = std::move(text);
        // Changing a valid slot clears the mark, so the next Fill_Default_Strings restores every
        // built-in text. An out-of-range slot changes nothing.
        builtin_ = false;
    }
}

void Fill_Default_Strings(StringTable& table) {
    // A new table holds them already; start-up's language selection then need not build them twice.
    if (table.holds_builtin_texts())
        return;
    table.clear();
    table.texts_.reserve(StringTable::kSlotCount);
    for (int i = 0; i < StringTable::kSlotCount; ++i)
        table.append(std::string(builtin_text(i)));
    table.builtin_ = true;
}

} // namespace qx
