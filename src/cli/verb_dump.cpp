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
    bool json = false;
    ArgumentParser arguments(kUsage);
    arguments.flag("--json", json).once();
    arguments.operands({"FILE"});
    if (!arguments.parse(args))
        return kExitUsage;
    const std::string& file = arguments.operand(0);
    // A file of the wrong size is reported by its size alone.
    ImageFile image;
    if (const qx::Status s = read_image_file(qx::path_from_utf8(file), image); !s) {
        std::cerr << "qxcfg dump: " << s.error << "\n";
        // With --json a JSON error report is also written to stdout, so a script gets a document
        // even when the file cannot be read.
        if (json)
            std::cout << qx::image_report_json_error(file, s.error);
        return kExitFailure;
    }
    // The real size is taken before the bytes may be cleared, because the report still needs it.
    const std::uint64_t file_size = image.size;
    std::string& bytes = image.bytes;
    // A buffer of the wrong size is emptied, so the report functions receive either a whole image
    // or nothing, with the true size passed separately.
    if (bytes.size() != qx::kImageSize)
        bytes.clear();
    const qx::ImageReport report =
        json ? qx::image_report_json(file, bytes, file_size) : qx::image_report_text(file, bytes, file_size);
    std::cout << report.text;
    // The exit depends only on the report's own verdict, not on whether JSON or text was written.
    return report.valid ? kExitOk : kExitFailure;
}

const qx::cli::VerbRegistration kRegistration{{"dump", kUsage, &run}};

} // namespace
