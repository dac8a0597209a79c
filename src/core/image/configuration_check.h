#pragma once
// The save checks of the three editing dialogs over a configuration folder's files, each file first
// read as the image compiler reads it, so that whatever the compiler refuses fails here in its words.
// `qxcfg check` prints them; a fleet plan refuses a configuration that does not pass them.
#include <array>
#include <filesystem>

#include "core/common/result.h"
#include "core/strings/string_table.h"

namespace qx {

struct FileCheck {
    const char* file = "";             // "ParGen.xml", "ModbusTCPM_SetAccess.xml", "Diagnosis.xml"
    bool present = true;               // false: missing, and its defaults were checked
    Status status = Status::success(); // the first fault found in the file
};

// The three files in that order, each checked whatever becomes of the others.
std::array<FileCheck, 3> check_configuration_files(const std::filesystem::path& folder,
                                                   const StringTable& strings);

// Success when every file passes; else the first fault as "FILE: MESSAGE".
Status check_configuration_folder(const std::filesystem::path& folder, const StringTable& strings);

} // namespace qx
