/*
 * Loads, saves and starts up the program-wide settings kept in an XML file beside the executable.
 * Loading always resets every setting to its default first, then overwrites only the values found
 * in the parsed document, so a missing, malformed or partial file leaves defaults. Saving builds
 * the same group and value layout, and writes only when the bytes differ from the file on disk.
 * start_up runs in this order: folders, settings, language, then a check of the remembered
 * configuration name against PROJECTS, and finally Set_Files, which derives the nine file paths
 * from Active_Conf_Folder.
 */
#include "core/shell/app_state.h"

#include <system_error>

#include <pugixml.hpp>

#include "core/common/xml.h"
#include "core/shell/configurations.h"

namespace qx {

namespace {

namespace fs = std::filesystem;

// Resets every value the loader can read, so a value absent from the file never keeps what the
// state held before; folders, file paths and strings are left alone.
void set_setting_defaults(AppState& state) {
    state.Active_Conf_Name.clear();
    state.Active_Conf_Folder.clear();
    state.Last_IP_Address = kDefaultIPAddress;
    state.Language_Name = "English";
    state.Enable_Internet = false;
    state.Enable_Update = false;
    state.Enable_Jump_Field_Tables = false;
    state.Double_Click_Auto_Size = false;
    state.Update_Option_Index = 0;
    state.Update_Read_Back = true;
}

// Each value on its own: a missing group or value element gives that value's default only.
void read_text(const pugi::xml_node& settings, const char* group, const char* value, std::string& target,
               const char* fallback) {
    target = child_text(settings.child(group), value).value_or(fallback);
}

// Only the exact text "1" is true; any other text and a missing element both give false.
bool read_flag(const pugi::xml_node& group, const char* value) {
    const std::optional<std::string> text = child_text(group, value);
    return text && *text == "1";
}

void read_settings_document(AppState& state, const pugi::xml_document& doc) {
    const pugi::xml_node settings = doc.first_child();
    // The settings element is whatever comes first; a declaration or comment there means no settings.
    if (settings.type() != pugi::node_element)
        return;
    read_text(settings, "lastproj", "projectname", state.Active_Conf_Name, "");
    read_text(settings, "lastipadd", "ipaddress", state.Last_IP_Address, kDefaultIPAddress);
    read_text(settings, "lastlang", "language", state.Language_Name, "English");
    const pugi::xml_node internet = settings.child("lastinternet");
    state.Enable_Internet = read_flag(internet, "enable_internet");
    state.Enable_Update = read_flag(internet, "enable_update");
    state.Enable_Jump_Field_Tables = read_flag(internet, "enable_jump_field_tables");
    state.Double_Click_Auto_Size = read_flag(internet, "Double_Click_Auto_Size");
    // The update choices: an option other than "0", "1" or "2" is the first; Read Back is ticked unless
    // the file says otherwise.
    const pugi::xml_node update = settings.child("lastupdate");
    const std::optional<std::string> option = child_text(update, "option");
    // Only a single digit "0", "1" or "2" is taken: "2" gives index 2, while "3", "10" or "" keep
    // the 0 set by set_setting_defaults.
    if (option && option->size() == 1 && (*option)[0] >= '0' && (*option)[0] <= '2')
        state.Update_Option_Index = (*option)[0] - '0';
    // Only a readback element that is present overrides the default true; read_flag alone would
    // turn a missing one into false.
    if (child_text(update, "readback"))
        state.Update_Read_Back = read_flag(update, "readback");
}

// Each call appends a new group element, so the order of the calls is the order written; the
// reader looks groups up by name, so that order does not matter when loading.
void add_value(pugi::xml_node parent, const char* group, const char* value, const std::string& text) {
    parent.append_child(group).append_child(value).text().set(text.c_str());
}

} // namespace

// Example: "/opt/app/" has no filename, so its parent "/opt/app" is used, giving
// "/opt/app/MASTER". A root such as "/" has no relative path and is kept as it is.
void init_folders(AppState& state, const fs::path& exe_folder) {
    fs::path folder = exe_folder;
    if (!folder.has_filename() && folder.has_relative_path())
        folder = folder.parent_path(); // no trailing separator
    state.Exe_Folder = folder;
    state.Master_Folder = folder / "MASTER";
    state.Projects_Folder = folder / "PROJECTS";
    state.Language_Folder = folder / "LANGUAGE";
    for (const fs::path* sub : {&state.Master_Folder, &state.Projects_Folder, &state.Language_Folder}) {
        // One level only; a folder that cannot be made is found missing later by whoever needs it.
        std::error_code ec;
        // Errors are deliberately dropped here; a failed check simply leads to a creation attempt
        // whose error is ignored too.
        if (!fs::is_directory(*sub, ec))
            fs::create_directory(*sub, ec);
    }
}

Status load_setting_bytes(AppState& state, std::string_view bytes) {
    // Defaults are set before parsing, so a parse error returns with the state wholly at defaults.
    set_setting_defaults(state);
    pugi::xml_document doc;
    if (Status s = parse_xml(state.settings_file(), bytes, doc); !s)
        return s;
    read_settings_document(state, doc);
    return Status::success();
}

Status load_setting(AppState& state) {
    set_setting_defaults(state);
    const fs::path file = state.settings_file();
    std::error_code ec;
    // A failed existence check counts as a missing file and gives defaults with success.
    if (!fs::exists(file, ec))
        return Status::success(); // the next save writes a complete file
    std::string bytes;
    if (Status s = read_file(file, bytes); !s)
        return s;
    return load_setting_bytes(state, bytes);
}

std::string setting_text(const AppState& state) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("Conf_Settings");
    add_value(root, "lastproj", "projectname", state.Active_Conf_Name);
    add_value(root, "lastipadd", "ipaddress", state.Last_IP_Address);
    add_value(root, "lastlang", "language", state.Language_Name);
    pugi::xml_node internet = root.append_child("lastinternet");
    const auto flag = [&](const char* name, bool on) {
        internet.append_child(name).text().set(on ? "1" : "0");
    };
    flag("enable_internet", state.Enable_Internet);
    flag("enable_update", state.Enable_Update);
    flag("enable_jump_field_tables", state.Enable_Jump_Field_Tables);
    flag("Double_Click_Auto_Size", state.Double_Click_Auto_Size);
    pugi::xml_node update = root.append_child("lastupdate");
    update.append_child("option").text().set(std::to_string(state.Update_Option_Index).c_str());
    update.append_child("readback").text().set(state.Update_Read_Back ? "1" : "0");
    return xml_to_string(doc);
}

Status Save_Setting(const AppState& state) {
    const std::string text = setting_text(state);
    // The settings are saved at every close: a file that already holds them is left as it is
    // rather than rewritten and flushed to disk again.
    std::string current;
    // A failed read or any difference in the bytes falls through to the atomic save.
    if (read_file(state.settings_file(), current, text.size()).ok && current == text)
        return Status::success();
    return save_file_atomic(state.settings_file(), text);
}

void Set_Files(AppState& state) {
    struct Entry {
        // A pointer to member lets one loop fill each of the nine path fields in turn.
        fs::path AppState::*path;
        const char* name;
    };
    static constexpr Entry files[] = {
        {&AppState::ParGen_File, "ParGen.xml"},
        {&AppState::ModbusTCPM_SetAccess_File, "ModbusTCPM_SetAccess.xml"},
        {&AppState::Diagnosis_File, "Diagnosis.xml"},
        {&AppState::DNET_Net_File, "DNET_Net.xml"},
        {&AppState::DefReg_File, "DefReg.xml"},
        {&AppState::SDO_Server_CANopen_File, "SDO_Server_CANopen.xml"},
        {&AppState::SDO_Client_CANopen_File, "SDO_Client_CANopen.xml"},
        {&AppState::PDO_CANopen_File, "PDO_CANopen.xml"},
        {&AppState::Sdo_File, "sdo.xml"},
    };
    for (const Entry& e : files) {
        // Without a configuration the paths stay empty rather than naming files in the working folder.
        state.*e.path = state.Active_Conf_Folder.empty() ? fs::path() : state.Active_Conf_Folder / e.name;
    }
}

Status start_up(AppState& state, const fs::path& exe_folder) {
    init_folders(state, exe_folder);
    state.Active_Conf_Name.clear();
    state.Active_Conf_Folder.clear();
    Status settings = load_setting(state);
    state.SW_Code = kSoftwareCode;
    state.SW_Desc = "DeviceNet Slave / Modbus TCP Master - Converter";
    // This runs after load_setting, so Language_Name is the one read from the file, or "English".
    Select_Language(state.strings, state.Language_Folder, state.Language_Name);

    // The folder is derived only here, from the name. A name that is empty, not plain (such as
    // "a/b" or ".."), or not an existing folder under PROJECTS leaves no configuration active.
    state.Active_Conf_Folder.clear();
    if (is_plain_configuration_name(state.Active_Conf_Name)) {
        const fs::path folder = state.Projects_Folder / path_from_utf8(state.Active_Conf_Name);
        std::error_code ec;
        if (fs::is_directory(folder, ec))
            state.Active_Conf_Folder = folder;
    }
    // Name and folder are kept either both set or both empty.
    if (state.Active_Conf_Folder.empty())
        state.Active_Conf_Name.clear();
    Set_Files(state);
    // The settings error is returned only after start-up has fully completed with defaults.
    return settings;
}

} // namespace qx
