#include "settings/par_gen.h"

#include <pugixml.hpp>

#include "common/text.h"
#include "common/xml.h"

namespace qx {

namespace {

struct Field_Info {
    const char* key;
    const char* default_text;
};

constexpr std::array<Field_Info, ParGen_Field_Count> field_infos{{
    {"TCP_IP_1", "192"},     {"TCP_IP_2", "168"},     {"TCP_IP_3", "0"},      {"TCP_IP_4", "10"},
    {"TCP_SM_1", "255"},     {"TCP_SM_2", "255"},     {"TCP_SM_3", "255"},    {"TCP_SM_4", "0"},
    {"TCP_EN_GAT", "0"},     {"TCP_GA_1", "192"},     {"TCP_GA_2", "168"},    {"TCP_GA_3", "0"},
    {"TCP_GA_4", "1"},       {"TCP_TimeOut", "1000"}, {"TCP_CyclicT", "100"}, {"DNet_ID", "1"},
    {"DNet_Baud", "2"},      {"DNet_NB_IN", "455"},   {"DNet_NB_OUT", "455"}, {"DNet_En_Mod_Error", "0"},
    {"DNet_Start_Add", "3"},
}};

const Field_Info& info(ParGen_Field f) {
    return field_infos[static_cast<std::size_t>(f)];
}

// One save check: the field, its inclusive range, the message slot and, when not null, the flag
// that must be "1" for the check to run.
struct Range_Check {
    ParGen_Field field;
    std::int32_t low;
    std::int32_t high;
    int slot;
    const ParGen_Field* only_when;
};

constexpr ParGen_Field gateway_flag = ParGen_Field::TCP_EN_GAT;
constexpr ParGen_Field error_report_flag = ParGen_Field::DNet_En_Mod_Error;

constexpr std::array<Range_Check, 18> range_checks{{
    {ParGen_Field::TCP_IP_1, 0, 255, 1232, nullptr},
    {ParGen_Field::TCP_IP_2, 0, 255, 1233, nullptr},
    {ParGen_Field::TCP_IP_3, 0, 255, 1234, nullptr},
    {ParGen_Field::TCP_IP_4, 0, 255, 1235, nullptr},
    {ParGen_Field::TCP_SM_1, 0, 255, 1236, nullptr},
    {ParGen_Field::TCP_SM_2, 0, 255, 1237, nullptr},
    {ParGen_Field::TCP_SM_3, 0, 255, 1238, nullptr},
    {ParGen_Field::TCP_SM_4, 0, 255, 1239, nullptr},
    {ParGen_Field::TCP_GA_1, 0, 255, 1240, &gateway_flag},
    {ParGen_Field::TCP_GA_2, 0, 255, 1241, &gateway_flag},
    {ParGen_Field::TCP_GA_3, 0, 255, 1242, &gateway_flag},
    {ParGen_Field::TCP_GA_4, 0, 255, 1243, &gateway_flag},
    {ParGen_Field::TCP_TimeOut, 0, 100000, 1249, nullptr},
    {ParGen_Field::TCP_CyclicT, 0, 10000, 1250, nullptr},
    {ParGen_Field::DNet_ID, 0, 63, 1244, nullptr},
    {ParGen_Field::DNet_NB_IN, 0, 455, 1245, nullptr},
    {ParGen_Field::DNet_NB_OUT, 0, 455, 1246, nullptr},
    {ParGen_Field::DNet_Start_Add, 1, 445, 1248, &error_report_flag},
}};

} // namespace

const char* ParGen_Key(ParGen_Field field) {
    return info(field).key;
}
const char* ParGen_Default(ParGen_Field field) {
    return info(field).default_text;
}

ParGen_Record::ParGen_Record() {
    for (std::size_t i = 0; i < ParGen_Field_Count; ++i)
        values[i] = field_infos[i].default_text;
}

int ParGen_Baud_Index(const ParGen_Record& record) {
    return parse_int_or(record[ParGen_Field::DNet_Baud], 2);
}

Status Read_ParGen(const std::filesystem::path& path, ParGen_Record& record) {
    record = ParGen_Record();
    pugi::xml_document doc;
    bool present = false;
    if (Status s = load_xml_file_if_present(path, doc, present); !s || !present)
        return s;
    const pugi::xml_node root = doc.first_child();
    for (std::size_t i = 0; i < ParGen_Field_Count; ++i) {
        if (std::optional<std::string> text = child_text(root, field_infos[i].key))
            record.values[i] = std::move(*text);
    }
    return Status::success();
}

std::string ParGen_Xml(const ParGen_Record& record) {
    pugi::xml_document doc;
    pugi::xml_node root = append_versioned_root(doc, "Par_Gen");
    for (std::size_t i = 0; i < ParGen_Field_Count; ++i) {
        pugi::xml_node element = root.append_child(field_infos[i].key);
        if (!record.values[i].empty())
            element.append_child(pugi::node_pcdata).set_value(record.values[i].c_str());
    }
    return xml_to_string(doc);
}

Status Write_ParGen(const std::filesystem::path& path, const ParGen_Record& record) {
    return save_file_atomic(path, ParGen_Xml(record));
}

ParGen_Check_Result Controllo_Dati(const ParGen_Record& record, const StringTable& strings) {
    for (const Range_Check& check : range_checks) {
        if (check.only_when != nullptr && !ParGen_Flag_Set(record[*check.only_when]))
            continue;
        if (!in_range(record[check.field], check.low, check.high))
            return {false, strings[check.slot], check.field};
    }
    return {};
}

} // namespace qx
