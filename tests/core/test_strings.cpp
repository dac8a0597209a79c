// String table: built-in texts, language-file lines, encodings, line ends and language selection.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/strings/string_table.h"
#include "testkit/test_support.h"

namespace {

using qx::StringTable;

// Pairs a slot index with the exact built-in text expected there, so the sample can be compared
// slot by slot.
struct SlotText {
    int slot;
    const char* text;
};

// A sample of every block, with the blanks that windows rely on.
const SlotText kBuiltinSample[] = {
    {0, "Begin"},
    {9, "None Configuration Opened "},
    {10, "Use Step1 to open or create new configuration"},
    {11, "Opened Configuration of the Converter : "},
    {12, "Information"},
    {18, "Error! Project not Valid"},
    {29, "Open an exists configuration"},
    {45, "Set the Rules for the Error / Diagnosis"},
    {100, "Create New Configuration"},
    {106, "Error! Name project is not valid because directory already exists"},
    {107, "Error! Name Project is not valid"},
    {110, "Cancel the New Configuration"},
    {119, "Delete the configuration "},
    {200, "Open Configuration"},
    {202, "List of Avaliable Configurations"},
    {207, "Cancel open of Configuration"},
    {300, "Software Options"},
    {304, "Selected Language : "},
    {305, "Page "},
    {306, " / "},
    {316, "Do you want to change the Language from "},
    {317, " to "},
    {318, "?"},
    {321, "Enable Auto Size of Table Columns by Double Click"},
    {400, "Set Communication"},
    {401, "Set Communication Setting"},
    {418, "Collapse"},
    {419, "Expand"},
    {448, "Do you want to exit without saving changes?"},
    {486, "Confirm and Save the current configuration"},
    {487, "Exit and Discard the current configuration"},
    {600, "Live View"},
    {634, " exists. Add the new lines to its end?"},
    {1002, "Update Device by Ethernet (UDP)"},
    {1015, "Firmware + Configuration"},
    {1024, "Insert fourth byte of IP Address"},
    {1033, "Enable or disable the possibility to read back the Firmware/Configuration"},
    {1036, "Device Not Found!"},
    {1037, "Error!!! Check the Ip Address"},
    {1200, " DeviceNet Slave "},
    {1208, " Modbus TCP Master "},
    {1213, "Insert fourth byte of IP Address"},
    {1218, "Insert fourth byte of SubNet Mask"},
    {1224, "Insert fourth byte of Default Gateway"},
    {1230, "Start Address DeviceNet"},
    {1232, "Error Modbus TCP Master!! IP Address 1 must be between 0 and 255"},
    {1248, "Error DeviceNet Slave!! Start Address DeviceNet must be between 1 and 445"},
    {1249, "Error Modbus TCP Master!! TimeOut must be between 0 and 100000ms"},
    {1250, "Error Modbus TCP Master!! Cyclic Delay must be between 0 and 10000ms"},
    {1400, "Set Access"},
    {1408, "N"},
    {1424, "Mnemonic"},
    {1433, "On Change"},
    {1443, "Error row "},
    {1444, "!! [Modbus Read] Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
    {1449, "!! [Modbus Read] NPoint must be between 1 and "},
    {1452, "!! [Modbus Read] Position must be between 0 and "},
    {1459, "!! [Modbus Write] Slave ID must be between 0 and 255"},
    {1462, "!! [Modbus Write] NPoint must be between 1 and "},
    {1467, "!! [Modbus Write] Too many bytes to read starting from the Position indicate"},
    {1470, "Are you sure to delete the Row number "},
    {1471, "Swap"},
    {1472, "Swap"},
    {1473,
     "Error! The Modbus Read and Modbus Write lists together may hold at most 1024 requests; they hold "},
    {1500, "Errors / Diagnosis"},
    {1504, "Index / Bit Mapping"},
    {1509, "Error row "},
    {1510, "!! Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
    {1055, "Read from Device"},
    {1059, "While its configuration is read, the device stops its data exchange with the DeviceNet master "
           "and the Modbus slaves."},
    {1070, "Saved as the configuration "},
    {1075, "The reading failed, code "},
};

// Every slot that holds a text of its own; all others must be a single blank.
std::set<int> slots_with_text() {
    // The set is filled in any order: std::set drops duplicates and keeps the slots sorted, so
    // ranges can be listed by topic.
    std::set<int> s;
    // Inserts every slot from a to b inclusive; for example, range(1032, 1037) adds six slots,
    // 1032 through 1036 and 1037.
    auto range = [&](int a, int b) {
        for (int i = a; i <= b; ++i)
            s.insert(i);
    };
    range(0, 45);
    range(46, 47);   // the review's warnings at saving
    range(48, 49);   // after a request test's summary: rows after a list's end
    range(50, 52);   // the review of the whole configuration
    range(53, 79);   // testing requests
    range(80, 99);   // the printed report
    range(100, 131); // then Save As, Rename, Delete, the status line, a configuration read
    range(132, 141); // why a name is refused, why the trash refused, the review's counts
    range(200, 207);
    range(300, 322);
    for (int i : {400, 401, 402, 403, 404, 418, 419, 448, 486, 487})
        s.insert(i);
    range(600, 652); // the Live View
    for (int i : {1002, 1003, 1006})
        s.insert(i);
    range(1014, 1024);
    range(1032, 1037);
    range(1040, 1054); // the outcome of the updater, the ICMP refusal, the checks before loading
    range(1055, 1092); // reading the device's configuration
    range(1025, 1029); // Execute per option, what to do after a run that left the device without its load
    range(1093, 1099); // the device's refusal of an image, what a run left the device in
    range(1200, 1204);
    range(1208, 1228);
    s.insert(1230);
    range(1232, 1246);
    range(1248, 1250);
    range(1400, 1499);
    s.insert(1300); // Set Access's second block
    range(1500, 1540);
    return s;
}

// Asserts the count first, so a table of the wrong size stops the test before any sampled slot is
// read. Each sampled text, trailing and leading blanks included, must then match exactly.
TEST(BuiltinTexts, SampleOfEveryBlockIsExact) {
    const StringTable table;
    ASSERT_EQ(table.count(), StringTable::kSlotCount);
    for (const SlotText& c : kBuiltinSample)
        EXPECT_EQ(table[c.slot], c.text) << "slot " << c.slot;
}

TEST(BuiltinTexts, OnlyListedSlotsHaveTexts) {
    const StringTable table;
    const std::set<int> listed = slots_with_text();
    // Walks every slot from 0 to kSlotCount - 1. A listed slot must hold something other than the
    // one-space blank and must not be empty; every other slot must be exactly one space.
    for (int i = 0; i < StringTable::kSlotCount; ++i) {
        if (listed.count(i)) {
            EXPECT_NE(table[i], " ") << "slot " << i;
            EXPECT_FALSE(table[i].empty()) << "slot " << i;
        } else {
            EXPECT_EQ(table[i], " ") << "slot " << i;
        }
        // No built-in text may hold a newline, because language-file lines are joined with "\n"
        // and a newline inside a text would split it into two lines.
        EXPECT_EQ(table[i].find('\n'), std::string::npos) << "slot " << i;
    }
}

// Reading outside 0..kSlotCount-1 returns the one-space blank, whether the index is negative,
// exactly kSlotCount or far beyond. This holds for both the table and builtin_text.
TEST(BuiltinTexts, OutsideTheTableIsABlank) {
    const StringTable table;
    for (int slot : {-1, StringTable::kSlotCount, 100000})
        EXPECT_EQ(table[slot], " ");
    EXPECT_EQ(qx::builtin_text(-5), " ");
    EXPECT_EQ(qx::builtin_text(StringTable::kSlotCount), " ");
}

// Every slot is overwritten first, so the comparison proves that Fill_Default_Strings rewrites
// each slot and that it gives the same texts as a freshly built table.
TEST(BuiltinTexts, FillDefaultStringsRestoresEverySlot) {
    StringTable table;
    for (int i = 0; i < StringTable::kSlotCount; ++i)
        table.set(i, "x");
    qx::Fill_Default_Strings(table);
    const StringTable fresh;
    ASSERT_EQ(table.count(), StringTable::kSlotCount);
    for (int i = 0; i < StringTable::kSlotCount; ++i)
        EXPECT_EQ(table[i], fresh[i]);
}

// Refilling a table that holds the built-in texts keeps it; any change is undone by the next fill.
TEST(BuiltinTexts, FillDefaultStringsAfterEachKindOfChange) {
    // A fresh table counts as holding the built-in texts; a single changed slot clears that state
    // until the next fill.
    StringTable table;
    EXPECT_TRUE(table.holds_builtin_texts());
    table.set(9, "Keine Konfiguration ");
    EXPECT_FALSE(table.holds_builtin_texts());
    qx::Fill_Default_Strings(table);
    EXPECT_EQ(table[9], "None Configuration Opened ");
    EXPECT_TRUE(table.holds_builtin_texts());

    // An index equal to kSlotCount is outside the table, so set leaves it unchanged and the table
    // still holds the built-in texts.
    table.set(StringTable::kSlotCount, "outside"); // changes nothing
    EXPECT_TRUE(table.holds_builtin_texts());
    // append grows the table past kSlotCount. The following fill brings the count back to
    // kSlotCount, and after clear the next fill brings it back up to kSlotCount.
    table.append("one too many");
    qx::Fill_Default_Strings(table);
    EXPECT_EQ(table.count(), StringTable::kSlotCount);
    table.clear();
    qx::Fill_Default_Strings(table);
    EXPECT_EQ(table.count(), StringTable::kSlotCount);
    EXPECT_EQ(table[9], "None Configuration Opened ");
}

// ---- Language files ----

// The slots whose texts differ from the built-in ones.
std::map<int, std::string> changes(const StringTable& table) {
    // Compares against a freshly built table, so a language line that sets a slot to its built-in
    // text produces no entry. The map lists only the slots a file really changed.
    const StringTable builtin;
    std::map<int, std::string> diff;
    for (int i = 0; i < StringTable::kSlotCount; ++i)
        if (table[i] != builtin[i])
            diff[i] = table[i];
    return diff;
}

// Runs the whole-file parser on a fresh table, so each result starts from the built-in texts.
std::map<int, std::string> apply_text(const std::string& bytes) {
    StringTable table;
    qx::apply_language_text(table, bytes);
    return changes(table);
}

using Changes = std::map<int, std::string>;

struct LineCase {
    const char* line;
    Changes expected;
};

TEST(LanguageFile, SingleLines) {
    // The cases show the parsing rules. Only uppercase "STR" starts a line. The one character just
    // before "=" is dropped as the separator, and the rest must be a decimal number from 0 to
    // 1599. For example, "STR0012 = X" loses the space and gives 12, while "STR0012=X" loses the
    // "2" and gives 1. The text is trimmed and cut at "/#/". Text between two "¶" keeps its
    // blanks. A text left empty changes nothing unless a "¶" marked it.
    const LineCase cases[] = {
        {"STR0009 = \u00B6Nessuna configurazione \u00B6", {{9, "Nessuna configurazione "}}},
        {"STR0009 = \u00B6None Configuration Opened \u00B6", {}}, // same as built in
        {"STR0012 = Informazioni /#/ hint of the info button", {{12, "Informazioni"}}},
        {"STR0012=Informazioni", {{1, "Informazioni"}}}, // the last digit is the separator
        {"STR12 = X", {{12, "X"}}},
        {"STR 12 = X", {{12, "X"}}},
        {"   STR12 = X   ", {{12, "X"}}},
        {"\t STR12 = X\t", {{12, "X"}}},
        {"STR+12 = X", {{12, "X"}}},
        {"STR0000 = Zero", {{0, "Zero"}}},
        {"STR1599 = Last", {{1599, "Last"}}},
        {"STR0500 = Other product", {{500, "Other product"}}},
        {"STR1600 = X", {}},
        {"STR-1 = X", {}},
        {"STRx = X", {}},
        {"STR$C = X", {}}, // decimal only
        {"STR 1 2 = X", {}},
        {"STR99999999999999999999 = X", {}},
        {"STR0012 =", {}},
        {"STR0012 =    ", {}},
        {"str0012 = X", {}},
        {"Str0012 = X", {}},
        {"REM STR0012 = X", {}},
        {"STR0012 X", {}},               // no "="
        {"STR=X", {}},                   // "=" right after STR
        {"STR5=X", {}},                  // the only character before "=" is the separator
        {"STR12X= Y", {{12, "Y"}}},      // any character can be the separator
        {"STR12\u00B6= Y", {{12, "Y"}}}, // also one that takes two bytes
        {"STR12\U0001F600= Y", {}},      // half of a surrogate pair is left in the number
        {"STR0012 = /#/ note", {}},      // nothing left before the remark: the slot keeps its text
        {"STR0012 = \u00B6\u00B6", {{12, ""}}},
        {"STR0012 = \u00B6", {{12, ""}}},
        {"STR0012 = \u00B6 a \u00B6 b", {{12, " a "}}},
        {"STR0012 = a\u00B6b", {{12, "a"}}},
        {"STR0012 = a /#/ b \u00B6c", {{12, "a"}}},
        {"STR0012 = \u00B6 x /#/ y", {{12, " x"}}},
        {"STR0012 = \u00B6 x \u00B6 /#/ y", {{12, " x "}}},
        {"STR0012 = a = b", {{12, "a = b"}}},
        {"STR0012 = x\x01", {{12, "x"}}},
        {"STR0012 = Caf\u00E9 \u20AC", {{12, "Caf\u00E9 \u20AC"}}},
        {"", {}},
        {"   ", {}},
        {"/#/ STR0012 = X", {}},
    };
    // Each case gets its own fresh table, so a slot changed by one line cannot affect the next
    // case.
    for (const LineCase& c : cases) {
        StringTable table;
        qx::apply_language_line(table, c.line);
        EXPECT_EQ(changes(table), c.expected) << "line: " << c.line;
        // The same line as a whole file gives the same result.
        EXPECT_EQ(apply_text(c.line), c.expected) << "file: " << c.line;
    }
}

TEST(LanguageFile, LaterLineWinsAndOthersKeepTheirTexts) {
    // Slot 12 is named two ways, "STR0012" and "STR12"; the later line replaces the earlier one.
    // Remarks, blank lines and section headers match no slot and change nothing.
    EXPECT_EQ(apply_text("STR0012 = First\nSTR0013 = Opzioni\nSTR12 = Second\n"),
              (Changes{{12, "Second"}, {13, "Opzioni"}}));
    EXPECT_EQ(apply_text("; a remark\n\n[section]\n"), Changes{});
    EXPECT_EQ(apply_text(""), Changes{});
}

// UTF-16 bytes of a text, with or without a byte-order mark.
std::string utf16_bytes(const std::u16string& text, bool big_endian) {
    // The output always starts with a byte-order mark, FE FF for big-endian and FF FE for
    // little-endian. Each UTF-16 unit is then split into its high and low bytes in that order; for
    // example, 'S' (0x0053) becomes 53 00 in little-endian.
    std::string out = big_endian ? std::string("\xFE\xFF") : std::string("\xFF\xFE");
    for (char16_t u : text) {
        const char hi = static_cast<char>(u >> 8);
        const char lo = static_cast<char>(u & 0xFF);
        out += big_endian ? hi : lo;
        out += big_endian ? lo : hi;
    }
    return out;
}

TEST(LanguageFile, Encodings) {
    // The expected texts are the same for every encoding. The blanks around "Café €" survive only
    // because "¶" marks them in each source.
    const Changes accents = {{12, " Caf\u00E9 \u20AC "}, {13, "\u00DCbersicht"}};
    struct Case {
        const char* name;
        std::string bytes;
        Changes expected;
    };
    // Bytes the decoder cannot read become U+FFFD, both a lone surrogate 0xD800 in UTF-16 and 0xFF
    // after a UTF-8 mark. A single leftover byte at the end of UTF-16 adds nothing. A file holding
    // only the mark changes nothing.
    const Case cases[] = {
        {"UTF-8 with BOM",
         "\xEF\xBB\xBFSTR0012 = \xC2\xB6 Caf\xC3\xA9 \xE2\x82\xAC \xC2\xB6\r\nSTR0013 = \xC3\x9C"
         "bersicht\r\n",
         accents},
        {"UTF-8 without BOM",
         "STR0012 = \xC2\xB6 Caf\xC3\xA9 \xE2\x82\xAC \xC2\xB6\nSTR0013 = \xC3\x9C"
         "bersicht\n",
         accents},
        {"UTF-16 LE",
         utf16_bytes(u"STR0012 = \u00B6 Caf\u00E9 \u20AC \u00B6\r\nSTR0013 = \u00DCbersicht\r\n", false),
         accents},
        {"UTF-16 BE",
         utf16_bytes(u"STR0012 = \u00B6 Caf\u00E9 \u20AC \u00B6\r\nSTR0013 = \u00DCbersicht\r\n", true),
         accents},
        {"UTF-16 LE, character outside the BMP",
         utf16_bytes(u"STR0012 = \U0001F600", false),
         {{12, "\U0001F600"}}},
        {"UTF-16 LE, lone surrogate and odd last byte",
         utf16_bytes(u"STR0012 = a\xD800z", false) + "x",
         {{12, "a\uFFFDz"}}},
        {"UTF-8 BOM, invalid byte", "\xEF\xBB\xBFSTR0012 = a\xFFz", {{12, "a\uFFFDz"}}},
        {"UTF-16 BOM only", "\xFF\xFE", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(apply_text(c.bytes), c.expected) << c.name;

    // Made on Windows in its ANSI code page: "¶" is the single byte 0xB6. Elsewhere such a file is
    // read as Windows-1252; on Windows in the system's code page, which must be 1252 for these rows.
    if (!qx::test::ansi_code_page_is_1252())
        GTEST_SKIP() << "the system's ANSI code page is not Windows-1252";
    // With no UTF-8 mark and invalid UTF-8, bytes map through Windows-1252, where 0x80 gives "€".
    // Byte 0x81, which has no character in that code page, gives U+0081. The overlong pair C0 AF
    // is not accepted as UTF-8, so it reads as two Windows-1252 characters.
    const Case windows_1252[] = {
        {"Windows-1252",
         "STR0012 = \xB6 Caf\xE9 \x80 \xB6\r\nSTR0013 = \xDC"
         "bersicht\r\n",
         accents},
        {"Windows-1252, undefined byte", "STR0012 = a\x81z \xE9", {{12, "a\u0081z \u00E9"}}},
        {"overlong UTF-8 is not UTF-8", "STR0012 = \xC0\xAF", {{12, "\u00C0\u00AF"}}},
    };
    for (const Case& c : windows_1252)
        EXPECT_EQ(apply_text(c.bytes), c.expected) << c.name;
}

TEST(LanguageFile, LineEnds) {
    // All five files must give the same three slots. CRLF, LF, a lone CR, a mix of them, and runs
    // of empty lines each end a line and add nothing.
    const Changes abc = {{1, "A"}, {2, "B"}, {3, "C"}};
    const char* files[] = {
        "STR0001 = A\r\nSTR0002 = B\r\nSTR0003 = C\r\n",
        "STR0001 = A\nSTR0002 = B\nSTR0003 = C\n",
        "STR0001 = A\rSTR0002 = B\rSTR0003 = C\r",
        "STR0001 = A\r\nSTR0002 = B\rSTR0003 = C",
        "\r\n\r\rSTR0001 = A\n\n\nSTR0002 = B\r\r\nSTR0003 = C",
    };
    for (const char* f : files)
        EXPECT_EQ(apply_text(f), abc) << f;
    // A CR never stays in a text.
    EXPECT_EQ(apply_text("STR0001 = \xC2\xB6 A \xC2\xB6\r\nSTR0002 = \xC2\xB6 B \r\n"),
              (Changes{{1, " A "}, {2, " B"}}));
}

TEST(LanguageFile, TemplateLinesReadBackTheSame) {
    // Template lines use a four-digit slot number and wrap the text in "¶", so leading and
    // trailing blanks survive a read-back.
    EXPECT_EQ(qx::language_file_line(9, "None Configuration Opened "),
              "STR0009 = \u00B6None Configuration Opened \u00B6");
    EXPECT_EQ(qx::language_file_line(1473, "x"), "STR1473 = \u00B6x\u00B6");
    const StringTable builtin;
    std::string file;
    // Odd slots get a text with a leading blank, and even slots get an empty text that only "¶¶"
    // can set. Reading the file back must reproduce every slot from 0 to 1599 exactly.
    for (int i = 0; i < StringTable::kSlotCount; ++i)
        file += qx::language_file_line(i, i % 2 ? " odd " + builtin[i] : std::string()) + "\n";
    StringTable table;
    qx::apply_language_text(table, file);
    for (int i = 0; i < StringTable::kSlotCount; ++i)
        EXPECT_EQ(table[i], i % 2 ? " odd " + builtin[i] : std::string()) << i;
}

// A readable file returns true and applies its lines on top of the built-in texts.
TEST(LanguageFile, LoadFromDisk) {
    qx::test::TempDir dir;
    const auto file = dir.path() / "Italiano.lng";
    qx::test::write_all(file, "STR0013 = Opzioni\r\n");
    StringTable table;
    EXPECT_TRUE(qx::Load_Language_File(table, file));
    EXPECT_EQ(changes(table), (Changes{{13, "Opzioni"}}));

    // A missing file and a folder both return false and leave the table as it was. Slot 5 keeps
    // its text, so a failed load does not refill the table.
    StringTable untouched;
    untouched.set(5, "kept");
    EXPECT_FALSE(qx::Load_Language_File(untouched, dir.path() / "Missing.lng"));
    EXPECT_FALSE(qx::Load_Language_File(untouched, dir.path())); // a folder
    EXPECT_EQ(changes(untouched), (Changes{{5, "kept"}}));
}

// Select_Language takes the language name in and out. The name becomes "English" when the chosen
// file is missing, is a folder or the name is empty. It stays unchanged when the chosen file
// loads, even if no line of that file matches a slot.
TEST(SelectLanguage, FallsBackToEnglishThenToBuiltIn) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files; // name, content
        std::vector<std::string> folders;
        std::string language;
        std::string expected_language;
        Changes expected;
    };
    const Case cases[] = {
        {"chosen file exists",
         {{"Italiano.lng", "STR0013 = Opzioni"}, {"English.lng", "STR0013 = E"}},
         {},
         "Italiano",
         "Italiano",
         {{13, "Opzioni"}}},
        {"chosen missing, English file exists",
         {{"English.lng", "STR0013 = Choices"}},
         {},
         "Deutsch",
         "English",
         {{13, "Choices"}}},
        {"chosen and English missing", {}, {}, "Deutsch", "English", {}},
        {"English chosen, no file", {}, {}, "English", "English", {}},
        {"chosen name is a folder",
         {{"English.lng", "STR0013 = Choices"}},
         {"Italiano.lng"},
         "Italiano",
         "English",
         {{13, "Choices"}}},
        {"empty name", {}, {}, "", "English", {}},
        {"file setting no slot", {{"Italiano.lng", "nothing here\n"}}, {}, "Italiano", "Italiano", {}},
        {"accented name",
         {{"Fran\u00E7ais.lng", "STR0013 = Options FR"}},
         {},
         "Fran\u00E7ais",
         "Fran\u00E7ais",
         {{13, "Options FR"}}},
    };
    for (const Case& c : cases) {
        qx::test::TempDir dir;
        for (const auto& [name, content] : c.files)
            qx::test::write_all(dir.path() / std::filesystem::u8path(name), content);
        for (const auto& name : c.folders)
            std::filesystem::create_directory(dir.path() / name);
        StringTable table;
        // No case expects slot 20 among its changes, so Select_Language must restore the built-in
        // texts before applying any file.
        table.set(20, "left over from an earlier language");
        std::string language = c.language;
        qx::Select_Language(table, dir.path(), language);
        EXPECT_EQ(language, c.expected_language) << c.name;
        EXPECT_EQ(changes(table), c.expected) << c.name;
    }
}

TEST(SelectLanguage, UnreadableFileLeavesBuiltInTexts) {
    // Skips where the helper reports that permission bits do not stop a read, since the file below
    // would then stay readable.
    if (const char* why = qx::test::permission_bits_ignored())
        GTEST_SKIP() << why;
    qx::test::TempDir dir;
    const auto file = dir.path() / "Italiano.lng";
    qx::test::write_all(file, "STR0013 = Opzioni");
    std::filesystem::permissions(file, std::filesystem::perms::none);
    // Slot 13 is changed beforehand and must come back to its built-in text. The language name
    // stays "Italiano" with no fallback to English, because the file exists but cannot be read.
    StringTable table;
    table.set(13, "x");
    std::string language = "Italiano";
    qx::Select_Language(table, dir.path(), language);
    EXPECT_EQ(changes(table), Changes{});
    EXPECT_EQ(language, "Italiano");
}

} // namespace
