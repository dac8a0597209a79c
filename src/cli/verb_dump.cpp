// qxcfg dump FILE [--json]: a bank.bin decoded for a person or a script.
#include <filesystem>
#include <iostream>

#include "common/file_io.h"
#include "image/config_image.h"
#include "image/image_report.h"
#include "verbs.h"

namespace {

constexpr const char* usage =
    "qxcfg dump FILE [--json]  decode a bank.bin; exit 1 when it is not a valid image";

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    std::string file;
    bool json = false;
    for (const std::string& arg : args) {
        if (arg == "--json" && !json) {
            json = true;
        } else if (file.empty() && !arg.empty() && arg[0] != '-') {
            file = arg;
        } else {
            return usage_error(usage);
        }
    }
    if (file.empty())
        return usage_error(usage);
    // A file of the wrong size is reported by its size alone, so any file, however large, is safe.
    const std::filesystem::path path = qx::path_from_utf8(file);
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(path, ec);
    std::string bytes;
    if (ec || size == qx::Image_Size) {
        if (const qx::Status s = qx::read_file(path, bytes); !s) {
            std::cerr << "qxcfg dump: " << s.error << "\n";
            return Exit_Failure;
        }
    }
    const std::uint64_t file_size = (ec || size == qx::Image_Size) ? bytes.size() : size;
    const qx::Image_Report report =
        json ? qx::Image_Report_Json(file, bytes, file_size) : qx::Image_Report_Text(file, bytes, file_size);
    std::cout << report.text;
    return report.valid ? Exit_Ok : Exit_Failure;
}

const qx::cli::Verb_Registration registration{{"dump", usage, &run}};

} // namespace
