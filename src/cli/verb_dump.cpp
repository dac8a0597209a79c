// qxcfg dump FILE [--json]: a bank.bin decoded for a person or a script.
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/image/config_image.h"
#include "core/image/image_report.h"

namespace {

constexpr const char* kUsage =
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
            return usage_error(kUsage);
        }
    }
    if (file.empty())
        return usage_error(kUsage);
    // At most one byte more than an image is read: a file of the wrong size is reported by its size
    // alone, so any file, however large, is safe.
    std::string bytes;
    std::uintmax_t size = 0;
    if (const qx::Status s = qx::read_file_head(qx::path_from_utf8(file), bytes, qx::kImageSize + 1, size);
        !s) {
        std::cerr << "qxcfg dump: " << s.error << "\n";
        if (json)
            std::cout << qx::image_report_json_error(file, s.error);
        return kExitFailure;
    }
    // Up to an image's size the bytes read are the whole file; past it the system's size says more.
    const std::uint64_t file_size =
        bytes.size() <= qx::kImageSize ? bytes.size() : std::max<std::uintmax_t>(size, bytes.size());
    if (bytes.size() != qx::kImageSize)
        bytes.clear();
    const qx::ImageReport report =
        json ? qx::image_report_json(file, bytes, file_size) : qx::image_report_text(file, bytes, file_size);
    std::cout << report.text;
    return report.valid ? kExitOk : kExitFailure;
}

const qx::cli::VerbRegistration kRegistration{{"dump", kUsage, &run}};

} // namespace
