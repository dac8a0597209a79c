#pragma once
// The string table: 1600 numbered texts through which every caption, hint and message is shown.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class StringTable {
public:
    static constexpr int Slot_Count = 1600;

    // A new table holds the built-in English texts.
    StringTable();

    // The text of slot n (0 <= n < Slot_Count); any other n gives a single blank.
    const std::string& operator[](int slot) const;
    const std::string& text(int slot) const { return (*this)[slot]; }
    void set(int slot, std::string text);
    int count() const { return static_cast<int>(texts_.size()); }

    // Empties the table (used by Fill_Default_Strings before it appends the built-in texts).
    void clear() { texts_.clear(); }
    void append(std::string text) { texts_.push_back(std::move(text)); }

private:
    std::vector<std::string> texts_;
};

// The built-in English text of one slot; a single blank for a slot without a text of its own and for
// any number outside 0..Slot_Count-1.
std::string_view Builtin_Text(int slot);

// Empties the table, then appends the 1600 built-in texts in slot order.
void Fill_Default_Strings(StringTable& table);

// Applies one language file to the table. False when the file could not be read (the table is then
// left as it was).
bool Load_Language_File(StringTable& table, const std::filesystem::path& File_Name);

// Fill_Default_Strings, then the file Language_Folder/Language_Name.lng, falling back to English
// (Language_Name becomes "English" when its file is missing).
void Select_Language(StringTable& table, const std::filesystem::path& Language_Folder, std::string& Language_Name);

} // namespace qx
