#pragma once
// The communication settings record, its file ParGen.xml and the checks the Set Communication
// dialog runs before saving (Controllo_Dati).
#include <array>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "core/common/file_io.h"
#include "core/strings/string_table.h"

namespace qx {

// The 21 fields in file order. The enumerator names are the element names of ParGen.xml.
enum class ParGenField : int {
    TCP_IP_1,
    TCP_IP_2,
    TCP_IP_3,
    TCP_IP_4,
    TCP_SM_1,
    TCP_SM_2,
    TCP_SM_3,
    TCP_SM_4,
    TCP_EN_GAT,
    TCP_GA_1,
    TCP_GA_2,
    TCP_GA_3,
    TCP_GA_4,
    TCP_TimeOut,
    TCP_CyclicT,
    DNet_ID,
    DNet_Baud,
    DNet_NB_IN,
    DNet_NB_OUT,
    DNet_En_Mod_Error,
    DNet_Start_Add,
};

inline constexpr std::size_t kParGenFieldCount = 21;

// The element name of a field ("TCP_IP_1" ...).
const char* pargen_key(ParGenField field);
// The text a reader uses when the file or the field's element is missing.
const char* pargen_default(ParGenField field);

// Every field is kept as the text the user typed or picked: flags "1"/"0", the baud rate as the
// index of "125K", "250K", "500K" in decimal. Numbers are only interpreted by the checks and the
// image compiler.
struct ParGenRecord {
    std::array<std::string, kParGenFieldCount> values;

    // A record holding the defaults.
    ParGenRecord();

    std::string& operator[](ParGenField f) { return values[static_cast<std::size_t>(f)]; }
    const std::string& operator[](ParGenField f) const { return values[static_cast<std::size_t>(f)]; }

    bool operator==(const ParGenRecord&) const = default;
};

// A flag field is set only when its text is exactly "1".
inline bool pargen_flag_set(std::string_view text) {
    return text == "1";
}

// The baud rates DNet_Baud indexes, as the dialog offers them.
inline constexpr std::array<const char*, 3> kPargenBaudRates{"125K", "250K", "500K"};

// DNet_Baud as the dialog reads it: the integer conversion, 2 (500K) when the text does not convert.
// The value may lie outside 0..2; the dialog then selects no entry.
int pargen_baud_index(const ParGenRecord& record);

// Reads ParGen.xml into `record`. A missing file gives the defaults and success. The document's first
// node is the root whatever its name; each field is its first child element of that exact name, and
// an element that is missing or holds anything but one text node gives the default. A file that
// cannot be read, is not well-formed or begins with anything but its root element (a declaration, a
// comment) fails with the reader's error, as the compiler refuses it too; `record` then holds the
// defaults.
Status read_pargen(const std::filesystem::path& path, ParGenRecord& record);

// The document as written: root Par_Gen with the 21 elements in order, then the comment
// "SW_VERSION = 2.001"; no declaration, no indentation, UTF-8.
std::string pargen_xml(const ParGenRecord& record);

// Replaces the file through the atomic save.
Status write_pargen(const std::filesystem::path& path, const ParGenRecord& record);

// The 18 save checks in their order; the first failure gives its string-table text. The gateway
// octets are checked only while TCP_EN_GAT is "1", the start address only while DNet_En_Mod_Error
// is "1".
CheckResult Controllo_Dati(const ParGenRecord& record, const StringTable& strings);

} // namespace qx
