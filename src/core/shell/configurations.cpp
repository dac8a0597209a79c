#include "core/shell/configurations.h"

#include <algorithm>
#include <cstdio>
#include <system_error>

#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/shell/configurations_os.h"
#include "core/strings/slots.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// A copy (or a configuration written from elsewhere) is made under ".<name>.copying" and renamed when
// whole; one left by a crash is no configuration, and no configuration may take such a name.
constexpr std::string_view kCopyingSuffix = ".copying";
std::string partial_copy_name(const std::string& name) {
    return "." + name + std::string(kCopyingSuffix);
}
// In any case of letters: where names are told apart without it (Windows), ".Plant.COPYING" is the
// work folder of a copy named "Plant".
bool is_partial_copy_name(std::string_view name) {
    return name.size() > kCopyingSuffix.size() + 1 && name.front() == '.' &&
           to_upper_ascii(name.substr(name.size() - kCopyingSuffix.size())) == to_upper_ascii(kCopyingSuffix);
}

// A character as a refusal names it: printable ones as typed, in quotes; others as U+XXXX.
std::string shown_character(char32_t c, std::string_view typed) {
    if (c >= 32 && c != 127)
        return "\"" + std::string(typed) + "\"";
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
    return code;
}

// Whether `c` may stand in a folder name: no separator of either kind, no NUL, nothing the system
// refuses.
bool allowed_character(char32_t c) {
    return c != '/' && c != '\\' && c != 0 && !system_refuses_character(c);
}

} // namespace

NameCheck check_configuration_name(std::string_view name, bool new_name) {
    if (name.empty())
        return {NameFault::Empty, {}};
    int characters = 0;
    for (std::size_t i = 0; i < name.size(); ++characters) {
        // One character of the UTF-8 text; a byte that starts none counts as a character of its own.
        const auto lead = static_cast<unsigned char>(name[i]);
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        const std::string_view typed = name.substr(i, std::min(length, name.size() - i));
        char32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < typed.size(); ++k)
            c = c << 6 | (static_cast<unsigned char>(typed[k]) & 0x3Fu);
        if (!allowed_character(c))
            return {NameFault::Character, shown_character(c, typed)};
        i += typed.size();
    }
    if (name == "." || name == ".." || is_partial_copy_name(name))
        return {NameFault::Reserved, std::string(name)};
    if (is_device_name(name))
        return {NameFault::Reserved, std::string(name)};
    // Windows would drop such an end, so the folder would differ from the name kept; refused on
    // every system, so that a configuration made here can be taken there.
    if (name.back() == ' ' || name.back() == '.')
        return {NameFault::EndsBlankOrDot, {}};
    if (new_name && characters > kMaxConfigurationName)
        return {NameFault::TooLong, std::to_string(kMaxConfigurationName)};
    return {};
}

bool is_plain_configuration_name(std::string_view name) {
    return check_configuration_name(name, false).fault == NameFault::None;
}

namespace {

// Whether `name` may name a new configuration folder; the refusal is the string table's text, with
// the character or the name at fault or the limit. `renamed` is the folder being renamed, which may
// take another spelling of its own name.
Status check_new_name(const AppState& state, const std::string& name, const fs::path& renamed = {}) {
    namespace np = slot::new_project;
    const StringTable& t = state.strings;
    // A name with a separator, "." or ".." would create a folder elsewhere than directly under PROJECTS
    // (or none at all), so it is refused before anything is created.
    const NameCheck check = check_configuration_name(name, true);
    switch (check.fault) {
    case NameFault::None:
        break;
    case NameFault::Empty:
        return Status::failure(t[np::kNameEmpty]);
    case NameFault::Character:
        return Status::failure(t[np::kNameCharacter] + check.detail);
    case NameFault::Reserved:
        return Status::failure(t[np::kNameReserved] + "\"" + check.detail + "\"");
    case NameFault::EndsBlankOrDot:
        return Status::failure(t[np::kNameEnd]);
    case NameFault::TooLong:
        return Status::failure(t[np::kNameTooLong] + check.detail + t[np::kNameTooLongEnd]);
    }
    const fs::path target = state.Projects_Folder / path_from_utf8(name);
    std::error_code ec;
    if (fs::is_directory(target, ec) && !(!renamed.empty() && fs::equivalent(target, renamed, ec)))
        return Status::failure(t[np::kNameExists]);
    return Status::success();
}

} // namespace

Status create_configuration(AppState& state, const std::string& name) {
    if (const Status s = check_new_name(state, name); !s)
        return s;
    const fs::path folder = state.Projects_Folder / path_from_utf8(name);
    std::error_code ec;
    if (!fs::create_directory(folder, ec) || ec)
        return Status::failure(state.strings[slot::new_project::kNameRefused]);
    // A bin folder that cannot be made is found missing by the update step when it writes there.
    fs::create_directories(folder / "bin", ec);
    // The new folders' names on the disk, so that a crash now does not lose the configuration.
    if (const Status s = sync_folder(folder); !s)
        return s;
    if (const Status s = sync_folder(state.Projects_Folder); !s)
        return s;
    state.Active_Conf_Name = name;
    state.Active_Conf_Folder = folder;
    Set_Files(state);
    return Status::success();
}

std::vector<std::string> list_configurations(const fs::path& projects_folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(projects_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        std::string name = path_text(it->path().filename());
        if (it->is_directory(type_ec) && !is_partial_copy_name(name))
            names.push_back(std::move(name));
    }
    return names;
}

std::vector<ConfigurationEntry> list_configurations_newest_first(const fs::path& projects_folder) {
    std::vector<ConfigurationEntry> entries;
    for (std::string& name : list_configurations(projects_folder)) {
        const fs::path folder = projects_folder / path_from_utf8(name);
        // The latest of its files; a configuration with none yet counts from its folder's making.
        fs::file_time_type changed = fs::file_time_type::min();
        std::error_code ec;
        for (const char* file : {"ParGen.xml", "ModbusTCPM_SetAccess.xml", "Diagnosis.xml"}) {
            const fs::file_time_type t = fs::last_write_time(folder / file, ec);
            if (!ec && t > changed)
                changed = t;
        }
        if (changed == fs::file_time_type::min()) {
            changed = fs::last_write_time(folder, ec);
            if (ec)
                changed = fs::file_time_type::min();
        }
        entries.push_back({std::move(name), changed});
    }
    std::stable_sort(
        entries.begin(), entries.end(),
        [](const ConfigurationEntry& a, const ConfigurationEntry& b) { return a.changed > b.changed; });
    return entries;
}

Status check_new_configuration_name(const AppState& state, const std::string& name) {
    return check_new_name(state, name);
}

Status create_configuration_from(const AppState& state, const std::string& name,
                                 const std::function<Status(const fs::path&)>& write) {
    if (const Status s = check_new_name(state, name); !s)
        return s;
    // Made under a name no configuration can have and renamed when whole, so that one that fails
    // half-way never shows up as a configuration.
    const fs::path target = state.Projects_Folder / path_from_utf8(name);
    const fs::path partial = state.Projects_Folder / path_from_utf8(partial_copy_name(name));
    std::error_code ec;
    fs::remove_all(partial, ec);
    Status s = write(partial);
    // Whole on the disk before it takes its name, and its name on the disk before it counts as made.
    if (s)
        s = sync_tree(partial);
    if (s) {
        fs::rename(partial, target, ec);
        if (ec)
            s = Status::failure("Could not rename \"" + path_text(partial) + "\" to \"" + path_text(target) +
                                "\": " + ec.message());
        else
            s = sync_folder(state.Projects_Folder);
    }
    if (!s) {
        std::error_code ignored;
        fs::remove_all(partial, ignored);
    }
    return s;
}

Status copy_configuration(AppState& state, const std::string& name) {
    if (state.Active_Conf_Folder.empty())
        return Status::failure(state.strings[slot::main_window::kProjectNotValid]);
    const fs::path source = state.Active_Conf_Folder;
    const fs::path target = state.Projects_Folder / path_from_utf8(name);
    const Status s = create_configuration_from(state, name, [&source, &target](const fs::path& partial) {
        std::error_code ec;
        fs::copy(source, partial, fs::copy_options::recursive, ec);
        if (ec)
            return Status::failure("Could not copy \"" + path_text(source) + "\" to \"" + path_text(target) +
                                   "\": " + ec.message());
        return Status::success();
    });
    if (!s)
        return s;
    open_configuration(state, name);
    return Status::success();
}

Status rename_configuration(AppState& state, const std::string& name) {
    if (state.Active_Conf_Folder.empty())
        return Status::failure(state.strings[slot::main_window::kProjectNotValid]);
    if (const Status s = check_new_name(state, name, state.Active_Conf_Folder); !s)
        return s;
    const fs::path target = state.Projects_Folder / path_from_utf8(name);
    std::error_code ec;
    fs::rename(state.Active_Conf_Folder, target, ec);
    if (ec)
        return Status::failure("Could not rename \"" + path_text(state.Active_Conf_Folder) + "\" to \"" +
                               path_text(target) + "\": " + ec.message());
    open_configuration(state, name);
    if (const Status s = sync_folder(state.Projects_Folder); !s)
        return s;
    return Status::success();
}

void open_configuration(AppState& state, const std::string& name) {
    state.Active_Conf_Name = name;
    if (name.empty())
        state.Active_Conf_Folder.clear();
    else
        state.Active_Conf_Folder = state.Projects_Folder / path_from_utf8(name);
    Set_Files(state);
}

std::string active_configuration_folder_name(const AppState& state) {
    if (state.Active_Conf_Folder.empty())
        return {};
    return path_text(state.Active_Conf_Folder.filename());
}

int search_configuration(const std::vector<std::string>& names, const std::string& name) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (equals_upper(names[i], name))
            return static_cast<int>(i);
    return -1;
}

bool is_configuration_folder(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const char* file : {"ParGen.xml", "ModbusTCPM_SetAccess.xml", "Diagnosis.xml"})
        if (std::filesystem::exists(folder / file, ec))
            return true;
    return std::filesystem::is_directory(folder / "bin", ec);
}

} // namespace qx
