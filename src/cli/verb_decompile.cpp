// qxcfg decompile FILE DIR: a bank.bin turned back into the files of a new configuration folder.
#include <iostream>

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/image/decompiler.h"

namespace {

constexpr const char* kUsage =
    "qxcfg decompile FILE DIR  a bank.bin turned back into the files of a new configuration folder DIR";

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    if (args.size() != 2 || args[0].empty() || args[0][0] == '-' || args[1].empty() || args[1][0] == '-')
        return usage_error(kUsage);
    // At most one byte more than an image is read: any other size is refused by its size alone.
    std::string bytes;
    std::uintmax_t size = 0;
    if (const qx::Status s = qx::read_file_head(qx::path_from_utf8(args[0]), bytes, qx::kImageSize + 1, size);
        !s) {
        std::cerr << "qxcfg decompile: " << s.error << "\n";
        return kExitFailure;
    }
    const qx::Result<qx::ConfigurationFiles> files = qx::decompile_image(bytes);
    if (!files) {
        std::cerr << "qxcfg decompile: \"" << qx::shown_text(args[0]) << "\": " << files.error() << "\n";
        return kExitFailure;
    }
    const std::filesystem::path folder = qx::path_from_utf8(args[1]);
    if (const qx::Status s = qx::write_configuration_folder(folder, *files); !s) {
        std::cerr << "qxcfg decompile: " << s.error << "\n";
        return kExitFailure;
    }
    std::cout << qx::shown_path(folder) << ": " << files->table->read.list_end() << " read requests, "
              << files->table->write.list_end() << " write requests, " << files->diagnosis.rows.list_end()
              << " diagnosis entries\n";
    return kExitOk;
}

const qx::cli::VerbRegistration kRegistration{{"decompile", kUsage, &run}};

} // namespace
