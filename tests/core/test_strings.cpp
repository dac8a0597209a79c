// String table: built-in texts, language-file lines, encodings, line ends and language selection.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "strings/string_table.h"
#include "test_support.h"

namespace {

using qx::StringTable;

struct Slot_Text {
    int slot;
    const char* text;
};

// A sample of every block, with the blanks that windows rely on.
const Slot_Text Builtin_Sample[] = {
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
    {1473, "Error! The Modbus Read and Modbus Write lists together may hold at most 1024 requests; they hold "},
    {1500, "Errors / Diagnosis"},
    {1504, "Index / Bit Mapping"},
    {1509, "Error row "},
    {1510, "!! Slave IP Address must be a valid TCP IP Address (Ex. 192.168.1.125)"},
};

// Every slot that holds a text of its own; all others must be a single blank.
std::set<int> slots_with_text() {
    std::set<int> s;
    auto range = [&](int a, int b) {
        for (int i = a; i <= b; ++i)
            s.insert(i);
    };
    range(0, 45);
    range(100, 110);
    range(200, 207);
    range(300, 321);
    for (int i : {400, 401, 402, 403, 418, 419, 448, 486, 487})
        s.insert(i);
    for (int i : {1002, 1003, 1006})
        s.insert(i);
    range(1014, 1024);
    range(1032, 1037);
    range(1200, 1204);
    range(1208, 1228);
    s.insert(1230);
    range(1232, 1246);
    range(1248, 1250);
    range(1400, 1473);
    range(1500, 1510);
    return s;
}

TEST(BuiltinTexts, SampleOfEveryBlockIsExact) {
    const StringTable table;
    ASSERT_EQ(table.count(), StringTable::Slot_Count);
    for (const Slot_Text& c : Builtin_Sample)
        EXPECT_EQ(table[c.slot], c.text) << "slot " << c.slot;
}

TEST(BuiltinTexts, OnlyListedSlotsHaveTexts) {
    const StringTable table;
    const std::set<int> listed = slots_with_text();
    for (int i = 0; i < StringTable::Slot_Count; ++i) {
        if (listed.count(i)) {
            EXPECT_NE(table[i], " ") << "slot " << i;
            EXPECT_FALSE(table[i].empty()) << "slot " << i;
        } else {
            EXPECT_EQ(table[i], " ") << "slot " << i;
        }
        EXPECT_EQ(table[i].find('\n'), std::string::npos) << "slot " << i;
    }
}

TEST(BuiltinTexts, OutsideTheTableIsABlank) {
    const StringTable table;
    for (int slot : {-1, 1600, 100000})
        EXPECT_EQ(table[slot], " ");
    EXPECT_EQ(qx::Builtin_Text(-5), " ");
    EXPECT_EQ(qx::Builtin_Text(1600), " ");
}

TEST(BuiltinTexts, FillDefaultStringsRestoresEverySlot) {
    StringTable table;
    for (int i = 0; i < StringTable::Slot_Count; ++i)
        table.set(i, "x");
    qx::Fill_Default_Strings(table);
    const StringTable fresh;
    ASSERT_EQ(table.count(), StringTable::Slot_Count);
    for (int i = 0; i < StringTable::Slot_Count; ++i)
        EXPECT_EQ(table[i], fresh[i]);
}

} // namespace
