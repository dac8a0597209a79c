#pragma once
// Configurations: named folders directly under PROJECTS. Creating one, listing them, making one the
// active configuration.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shell/app_state.h"

namespace qx {

// Why a name cannot name a configuration folder directly under PROJECTS.
enum class NameFault {
    None,
    Empty,
    Character, // a path separator (either kind), NUL; on Windows also <>:"|?* or a control character
    Reserved,  // "." or ".."; a copy's work folder; on Windows a device name (CON, PRN, AUX, NUL, COM1-9,
               // LPT1-9)
    EndsBlankOrDot, // Windows drops such an end, so the folder would differ from the name kept
    TooLong,        // more than kMaxConfigurationName characters (new names only)
};

struct NameCheck {
    NameFault fault = NameFault::None;
    std::string detail; // the character at fault, shown as typed or as U+XXXX; the reserved name
};

// Characters a new configuration's name may hold: with the copy's work name, a report's file name and
// the files inside, it stays within every file system's and Windows' limits.
inline constexpr int kMaxConfigurationName = 60;

// The first fault of `name` as a configuration folder's name; `new_name` also checks the length.
NameCheck check_configuration_name(std::string_view name, bool new_name);

// True when `name` makes a folder directly under PROJECTS: check_configuration_name finds no fault
// other than the length.
bool is_plain_configuration_name(std::string_view name);

// The New configuration step for the UTF-8 `name` as typed: checks it, creates the folder (one level)
// and its "bin" subfolder, makes it the active configuration and runs Set_Files. A refusal gives the
// string table's text of slot::new_project::kName* that says why (nothing is created then).
Status create_configuration(AppState& state, const std::string& name);

// The folders directly under `projects_folder`, in the order the file system lists them; nothing when
// the folder is missing.
std::vector<std::string> list_configurations(const std::filesystem::path& projects_folder);

// A configuration and when it was last changed: the latest time of its three files, or of its folder
// while it holds none.
struct ConfigurationEntry {
    std::string name;
    std::filesystem::file_time_type changed;
};

// The configurations, the most recently changed first (equal times keep the file system's order).
std::vector<ConfigurationEntry>
list_configurations_newest_first(const std::filesystem::path& projects_folder);

// Save As: copies the active configuration's folder, with everything in it, to a new configuration
// `name` (checked as a new name is) and makes the copy the active one. A copy that fails leaves
// nothing under the new name and the active configuration as it was.
Status copy_configuration(AppState& state, const std::string& name);

// Whether `name` may name a new configuration, as create_configuration checks it; a refusal gives the
// string table's text that says why.
Status check_new_configuration_name(const AppState& state, const std::string& name);

// Makes a new configuration `name` (checked as a new name is) from what `write` puts into a folder
// that does not exist yet. It is written under a name no configuration can have and renamed when
// whole, so that a failure leaves nothing under PROJECTS. The active configuration is not changed.
Status create_configuration_from(const AppState& state, const std::string& name,
                                 const std::function<Status(const std::filesystem::path&)>& write);

// Renames the active configuration's folder to `name` (checked as a new name is; another spelling of
// its own name is allowed) and keeps it active under the new name.
Status rename_configuration(AppState& state, const std::string& name);

// The Open step's result: `name` becomes the active configuration, or none when empty; then Set_Files.
void open_configuration(AppState& state, const std::string& name);

// True when `folder` holds ParGen.xml, ModbusTCPM_SetAccess.xml, Diagnosis.xml or a "bin" folder: what
// a configuration folder holds, so that a tool pointed at PROJECTS (or anywhere else) by mistake can
// refuse it rather than create "bin" there.
bool is_configuration_folder(const std::filesystem::path& folder);

// The active configuration's folder name (empty when none is active).
std::string active_configuration_folder_name(const AppState& state);

// Index of the first entry equal to `name` when both are upper-cased, or -1.
int search_configuration(const std::vector<std::string>& names, const std::string& name);

} // namespace qx
