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

} // namespace qx
