#pragma once
// Reading whole files and the one save routine through which every file the program writes goes.
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace qx {

// A path as UTF-8 text for messages.
std::string path_text(const std::filesystem::path& path);

// A path from UTF-8 text (a name as the user typed it or a file stored it).
inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Opens a file for binary reading (wide names on Windows); null on failure, with errno set.
std::FILE* open_for_reading(const std::filesystem::path& path);

// Reads the whole file into `bytes`. The error names the file and the system's reason.
Status read_file(const std::filesystem::path& path, std::string& bytes);

// Writes `bytes` to a temporary file in the same folder, flushes it to disk and renames it over
// `path`. On failure the previous file is left whole and the error names the file and the reason.
Status save_file_atomic(const std::filesystem::path& path, std::string_view bytes);

} // namespace qx
