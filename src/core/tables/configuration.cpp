/*
 * Reads the three files of a configuration folder into a Configuration, trying each reader
 * whatever the others return, and collects each failing reader's status with its file.
 * read_configuration reduces that list to one status.
 */
#include "core/tables/configuration.h"

#include "core/image/compiler.h"

namespace qx {

std::vector<UnreadableFile> read_configuration_files(const std::filesystem::path& folder, Configuration& c) {
    const CompileSources files = CompileSources::in_folder(folder);
    std::vector<UnreadableFile> unreadable;
    // Only failures are kept; a file read without fault leaves no entry.
    const auto note = [&unreadable](const std::filesystem::path& file, Status read) {
        if (!read)
            unreadable.push_back({file, std::move(read)});
    };
    note(files.ParGen_File, read_pargen(files.ParGen_File, c.settings));
    note(files.ModbusTCPM_SetAccess_File, Read_Access_Table(files.ModbusTCPM_SetAccess_File, *c.table));
    note(files.Diagnosis_File, Read_Diagnosis_List(files.Diagnosis_File, c.diagnosis));
    return unreadable;
}

Status read_configuration(const std::filesystem::path& folder, Configuration& c) {
    std::vector<UnreadableFile> unreadable = read_configuration_files(folder, c);
    // The first entry follows the read order: settings, then access table, then diagnosis list.
    return unreadable.empty() ? Status::success() : std::move(unreadable.front().status);
}

} // namespace qx
