#pragma once
// The string table: 1600 numbered texts through which every caption, hint and message is shown.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

class StringTable {
public:
    static constexpr int kSlotCount = 1600;

    // A new table holds the built-in English texts.
    StringTable();

    // The text of slot n (0 <= n < kSlotCount); any other n gives a single blank.
    const std::string& operator[](int slot) const;
    const std::string& text(int slot) const { return (*this)[slot]; }
    void set(int slot, std::string text);
    int count() const { return static_cast<int>(texts_.size()); }

    // Empties the table (used by Fill_Default_Strings before it appends the built-in texts).
    void clear() {
        texts_.clear();
        builtin_ = false;
    }
    void append(std::string text) {
        texts_.push_back(std::move(text));
        builtin_ = false;
    }
    // True while the table holds the built-in texts untouched since Fill_Default_Strings.
    bool holds_builtin_texts() const { return builtin_; }

private:
    friend void Fill_Default_Strings(StringTable& table);
    std::vector<std::string> texts_;
    bool builtin_ = false;
};

// The built-in English text of one slot; a single blank for a slot without a text of its own and for
// any number outside 0..kSlotCount-1.
std::string_view builtin_text(int slot);

// Empties the table, then appends the 1600 built-in texts in slot order; a table that holds them
// untouched is left as it is.
void Fill_Default_Strings(StringTable& table);

// The bytes of a language file as UTF-8 text. A byte-order mark selects UTF-8, UTF-16 LE or UTF-16 BE
// (the mark itself is dropped). Without one, Windows reads the ANSI code page; other systems read UTF-8
// when the bytes are valid UTF-8 and Windows-1252 otherwise, so files made on Windows keep their "¶"
// and accents. Sequences that do not decode become U+FFFD.
std::string decode_language_bytes(std::string_view bytes);

// Applies one line of a language file (UTF-8, without its line end) to the table.
void apply_language_line(StringTable& table, std::string_view line);

// Decodes the bytes of a whole language file and applies its lines in file order; lines end with
// CR LF, LF or CR.
void apply_language_text(StringTable& table, std::string_view bytes);

// The language-file line that sets `slot` to `text` with every blank kept, e.g.
// "STR0009 = ¶None Configuration Opened ¶". Texts holding a line break, "¶" or "/#/" cannot be
// written so that they read back the same; no text read from a language file holds one.
std::string language_file_line(int slot, std::string_view text);

// Applies one language file to the table. False when the file could not be read (the table is then
// left as it was).
bool Load_Language_File(StringTable& table, const std::filesystem::path& File_Name);

// Fill_Default_Strings, then the file Language_Folder/Language_Name.lng, falling back to English
// (Language_Name becomes "English" when its file is missing).
void Select_Language(StringTable& table, const std::filesystem::path& Language_Folder,
                     std::string& Language_Name);

} // namespace qx
