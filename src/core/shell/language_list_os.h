#pragma once
// What makes a file of the LANGUAGE folder a language the options offer, by system
// (language_list_win.cpp, language_list_posix.cpp; CMake builds one of them).
#include <filesystem>
#include <string>

namespace qx {

// A name with the language extension: ".lng" in any letter case on Windows, as the system's own
// pattern matching takes it; elsewhere exactly ".lng", the only names the selection opens again.
bool has_language_extension(const std::string& name);

// A regular file the user may change: on Windows no attribute beyond hidden, system, archive,
// normal, sparse and not-content-indexed; elsewhere one its owner may write.
bool language_file_offered(const std::filesystem::directory_entry& entry);

} // namespace qx
