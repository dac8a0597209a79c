/*
 * Keeps the communication settings as text, reads and writes them as an XML file, and checks them
 * before saving. kFieldInfos gives each field its element name and default, indexed by
 * ParGenField, so its order must follow the enum. The record's constructor, the reader and the
 * writer all walk it in that order. kRangeChecks lists the save checks, some gated by a flag
 * field, and Controllo_Dati stops at the first one that fails.
 */
#include "core/settings/par_gen.h"

#include <pugixml.hpp>

#include "core/common/text.h"
#include "core/common/xml.h"
#include "core/strings/slots.h"

namespace qx {

namespace {

struct FieldInfo {
    const char* key;
    const char* default_text;
};

// Indexed by the numeric value of ParGenField. Because the size comes from kParGenFieldCount, a
// missing entry would be value-initialised to null pointers instead of failing to compile.
constexpr std::array<FieldInfo, kParGenFieldCount> kFieldInfos{{
    {"TCP_IP_1", "192"},     {"TCP_IP_2", "168"},     {"TCP_IP_3", "0"},      {"TCP_IP_4", "10"},
    {"TCP_SM_1", "255"},     {"TCP_SM_2", "255"},     {"TCP_SM_3", "255"},    {"TCP_SM_4", "0"},
    {"TCP_EN_GAT", "0"},     {"TCP_GA_1", "192"},     {"TCP_GA_2", "168"},    {"TCP_GA_3", "0"},
    {"TCP_GA_4", "1"},       {"TCP_TimeOut", "1000"}, {"TCP_CyclicT", "100"}, {"DNet_ID", "1"},
    {"DNet_Baud", "2"},      {"DNet_NB_IN", "455"},   {"DNet_NB_OUT", "455"}, {"DNet_En_Mod_Error", "0"},
    {"DNet_Start_Add", "3"},
}};

const FieldInfo& info(ParGenField f) {
    return kFieldInfos[static_cast<std::size_t>(f)];
}

// One save check: the field, its inclusive range, the message slot and, when not null, the flag
// that must be "1" for the check to run.
struct RangeCheck {
    ParGenField field;
    std::int32_t low;
    std::int32_t high;
    int slot;
    const ParGenField* only_when;
};

constexpr ParGenField kGatewayFlag = ParGenField::TCP_EN_GAT;
constexpr ParGenField kErrorReportFlag = ParGenField::DNet_En_Mod_Error;

namespace sc = slot::set_communication;
// The octet checks add 0 to 3 to the first octet's slot, so each address's message slots are taken
// as consecutive. The gated entries point at namespace constants, which live as long as the table
// does.
constexpr std::array<RangeCheck, 18> kRangeChecks{{
    {ParGenField::TCP_IP_1, 0, 255, sc::kErrorIpAddress1, nullptr},
    {ParGenField::TCP_IP_2, 0, 255, sc::kErrorIpAddress1 + 1, nullptr},
    {ParGenField::TCP_IP_3, 0, 255, sc::kErrorIpAddress1 + 2, nullptr},
    {ParGenField::TCP_IP_4, 0, 255, sc::kErrorIpAddress1 + 3, nullptr},
    {ParGenField::TCP_SM_1, 0, 255, sc::kErrorSubnetMask1, nullptr},
    {ParGenField::TCP_SM_2, 0, 255, sc::kErrorSubnetMask1 + 1, nullptr},
    {ParGenField::TCP_SM_3, 0, 255, sc::kErrorSubnetMask1 + 2, nullptr},
    {ParGenField::TCP_SM_4, 0, 255, sc::kErrorSubnetMask1 + 3, nullptr},
    {ParGenField::TCP_GA_1, 0, 255, sc::kErrorGateway1, &kGatewayFlag},
    {ParGenField::TCP_GA_2, 0, 255, sc::kErrorGateway1 + 1, &kGatewayFlag},
    {ParGenField::TCP_GA_3, 0, 255, sc::kErrorGateway1 + 2, &kGatewayFlag},
    {ParGenField::TCP_GA_4, 0, 255, sc::kErrorGateway1 + 3, &kGatewayFlag},
    {ParGenField::TCP_TimeOut, 0, 100000, sc::kErrorTimeOut, nullptr},
    {ParGenField::TCP_CyclicT, 0, 10000, sc::kErrorCyclicDelay, nullptr},
    {ParGenField::DNet_ID, 0, 63, sc::kErrorIdDevice, nullptr},
    {ParGenField::DNet_NB_IN, 0, 455, sc::kErrorNumberByteIn, nullptr},
    {ParGenField::DNet_NB_OUT, 0, 455, sc::kErrorNumberByteOut, nullptr},
    {ParGenField::DNet_Start_Add, 1, 445, sc::kErrorStartAddress, &kErrorReportFlag},
}};

} // namespace

const char* pargen_key(ParGenField field) {
    return info(field).key;
}
const char* pargen_default(ParGenField field) {
    return info(field).default_text;
}

// Every field starts at its default text, so the reader only has to overwrite the fields it finds.
ParGenRecord::ParGenRecord() {
    for (std::size_t i = 0; i < kParGenFieldCount; ++i)
        values[i] = kFieldInfos[i].default_text;
}

int pargen_baud_index(const ParGenRecord& record) {
    return parse_int_or(record[ParGenField::DNet_Baud], 2);
}

Status read_pargen(const std::filesystem::path& path, ParGenRecord& record) {
    // The record is reset first, so a failed or missing file leaves the defaults in place.
    record = ParGenRecord();
    pugi::xml_document doc;
    const Result<pugi::xml_node> root = load_root_if_present(path, doc);
    // Returns the load status both on failure and when no root node was loaded. In the second case
    // the status is a success and the defaults stand.
    if (!root || !*root)
        return root.status();
    for (std::size_t i = 0; i < kParGenFieldCount; ++i) {
        if (std::optional<std::string> text = child_text(*root, kFieldInfos[i].key))
            record.values[i] = std::move(*text);
    }
    return Status::success();
}

std::string pargen_xml(const ParGenRecord& record) {
    pugi::xml_document doc;
    pugi::xml_node root = append_versioned_root(doc, "Par_Gen");
    for (std::size_t i = 0; i < kParGenFieldCount; ++i) {
        pugi::xml_node element = root.append_child(kFieldInfos[i].key);
        // An empty value writes an empty element, which read_pargen turns back into the default on
        // the next load.
        if (!record.values[i].empty())
            element.append_child(pugi::node_pcdata).set_value(record.values[i].c_str());
    }
    return xml_to_string(doc);
}

Status write_pargen(const std::filesystem::path& path, const ParGenRecord& record) {
    return save_file_atomic(path, pargen_xml(record));
}

CheckResult Controllo_Dati(const ParGenRecord& record, const StringTable& strings) {
    for (const RangeCheck& check : kRangeChecks) {
        // Gated checks are skipped unless their flag field reads exactly "1", so the gateway
        // octets go unchecked while the gateway is off.
        if (check.only_when != nullptr && !pargen_flag_set(record[*check.only_when]))
            continue;
        // The first value out of range ends the loop, and its slot text and field index go into
        // the failure.
        if (!in_range(record[check.field], check.low, check.high))
            return CheckResult::failure(strings[check.slot], 0, 0, static_cast<int>(check.field));
    }
    return {};
}

} // namespace qx
