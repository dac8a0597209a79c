#pragma once
// A bank.bin decoded for a person (text) or for a script (JSON). The bytes are treated as hostile:
// any size, any counts, any flags; the report says what is wrong and never reads out of bounds.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qx {

struct ImageReport {
    std::string text;
    bool valid = false; // right size, checksum matches, counts and section addresses as the firmware expects
};

// `file_label` is only shown (the file's name or path). `file_size` is the size of the file; a
// caller that did not read a file of the wrong size passes its size with empty `bytes`.
ImageReport image_report_text(std::string_view file_label, std::string_view bytes, std::uint64_t file_size);

// One JSON object. Keys: file, size, expected_size, valid, problems[], and for a file of the right
// size parameters{...}, requests[...] (records in use), ip_list[...] (entries in use).
ImageReport image_report_json(std::string_view file_label, std::string_view bytes, std::uint64_t file_size);

// The JSON object of a file that could not be read: file, valid (false) and error.
std::string image_report_json_error(std::string_view file_label, std::string_view message);

// The problems both reports list for `bytes` taken as a whole file; empty for a valid image.
std::vector<std::string> image_problems(std::string_view bytes);

// Names used by both reports.
const char* function_code_name(unsigned code);
const char* operation_code_name(unsigned code);

} // namespace qx
