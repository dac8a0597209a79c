#pragma once
// The program-wide state: folders, the active configuration and its file paths, the user's options,
// the remembered device address and the string table. One object for the whole run, handed to whoever
// needs it.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/common/file_io.h"
#include "core/shell/version.h"
#include "core/strings/string_table.h"

namespace qx {

inline constexpr const char* kDefaultIPAddress = "192.168.2.205";
inline constexpr const char* kSettingsFileName = "Vururivadu.xml";

struct AppState {
    std::filesystem::path Exe_Folder;
    std::filesystem::path Master_Folder;
    std::filesystem::path Projects_Folder;
    std::filesystem::path Language_Folder;

    std::string Active_Conf_Name;             // empty: no configuration active
    std::filesystem::path Active_Conf_Folder; // empty: no configuration active

    std::string SW_Code = kSoftwareCode;
    std::string SW_Desc = "DeviceNet Slave / Modbus TCP Master - Converter";

    std::string Last_IP_Address = kDefaultIPAddress;
    std::string Language_Name = "English";
    bool Enable_Internet = false;
    bool Enable_Update = false;
    bool Enable_Jump_Field_Tables = false;
    bool Double_Click_Auto_Size = false;

    // The Update Device dialog's choices, remembered in the settings file like the address.
    int Update_Option_Index = 0;
    bool Update_Read_Back = true;

    // Paths of the active configuration's files (Set_Files).
    std::filesystem::path ParGen_File;
    std::filesystem::path ModbusTCPM_SetAccess_File;
    std::filesystem::path Diagnosis_File;
    std::filesystem::path DNET_Net_File;
    std::filesystem::path DefReg_File;
    std::filesystem::path SDO_Server_CANopen_File;
    std::filesystem::path SDO_Client_CANopen_File;
    std::filesystem::path PDO_CANopen_File;
    std::filesystem::path Sdo_File;

    StringTable strings;

    bool has_active_configuration() const { return !Active_Conf_Folder.empty(); }
    std::filesystem::path settings_file() const { return Exe_Folder / kSettingsFileName; }
};

// Sets the four folders from `exe_folder` and creates MASTER, PROJECTS and LANGUAGE where missing
// (one level, outcome ignored).
void init_folders(AppState& state, const std::filesystem::path& exe_folder);

// Reads Vururivadu.xml into the state, group by group with a default per value. A missing file, a
// file that is not well-formed or whose first node is not an element gives all defaults. Returns the
// reader's error for a file that exists but could not be read (the state then holds the defaults).
Status load_setting(AppState& state);

// load_setting on the bytes of a settings file (the error names settings_file()).
Status load_setting_bytes(AppState& state, std::string_view bytes);

// The bytes Save_Setting writes: Conf_Settings with its five groups, raw, no declaration. The fifth,
// lastupdate, holds the Update Device dialog's choices; a file without it (written before) gives
// their defaults.
std::string setting_text(const AppState& state);

// Writes Vururivadu.xml from the state through the atomic save. A failure is returned for the caller
// to report; the state is unchanged either way.
Status Save_Setting(const AppState& state);

// Recomputes the nine configuration file paths from Active_Conf_Folder (all empty while no
// configuration is active).
void Set_Files(AppState& state);

// Start-up of the state, in its order: folders, settings, language, the active configuration (taken
// only when it names an existing folder directly under PROJECTS), then Set_Files. Returns the error of
// a settings file that could not be read, for a window to mention; start-up has gone on with the
// defaults all the same.
Status start_up(AppState& state, const std::filesystem::path& exe_folder);

} // namespace qx
