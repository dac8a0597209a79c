#pragma once
// The parts of file_io.cpp that differ by system (file_io_win.cpp, file_io_posix.cpp; CMake builds
// one of them), and what they share with it.
#include "core/common/file_io.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace qx {

// The system's text for an errno value.
std::string system_reason(int error_number);

// "Cannot read the file "PATH": REASON".
std::string cannot_read(const std::filesystem::path& path, const std::string& reason);

// The errno value the test seam wants this step of a save to fail with; 0 to go on.
int injected_save_fault(SaveStep step, int index = 0);

// How writing a new file went: `created` false when the file could not be created at all (nothing
// to remove then); `ok` false when a later step failed; `error` the errno value of the first failure.
struct NewFileWrite {
    bool created = false;
    bool ok = false;
    int error = 0;
};

// Creates `temporary`, which must not exist yet, writes `bytes` to it in chunks of kSaveChunk, has
// the system put it on the disk and closes it. On POSIX the new file takes the permission bits of
// `path` when that is a regular file. A file left after a failure is the caller's to remove.
NewFileWrite write_new_file(const std::filesystem::path& path, const std::filesystem::path& temporary,
                            std::string_view bytes);

// Renames `temporary` over `path`, on Windows written through to the disk before it returns.
std::error_code rename_over(const std::filesystem::path& temporary, const std::filesystem::path& path);

// Syncs one folder's entries (POSIX; nothing on Windows); the errno value of a failure, 0 when done.
int sync_folder_entries(const std::filesystem::path& folder);
// After a save's rename: its folder's entries synced (the SyncFolder step), where folders are synced
// on their own; the errno value of a failure, 0 when done.
int sync_after_rename(const std::filesystem::path& folder);
// Appends `text` to `path` (made when missing; `created` tells) and syncs it; the errno value of a
// failure, 0 when done.
int append_and_sync(const std::filesystem::path& path, std::string_view text, bool& created);
// Syncs one file's bytes; the errno value of a failure, 0 when done.
int sync_file_bytes(const std::filesystem::path& file);

} // namespace qx
