// qxcfg decompile FILE DIR: a bank.bin turned back into the files of a new configuration folder.
#include <iostream>

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/image/decompiler.h"

namespace {

// The same text is given to the parser, which shows it on a usage error, and to the registration
// at the bottom.
constexpr const char* kUsage =
    "qxcfg decompile FILE DIR  a bank.bin turned back into the files of a new configuration folder DIR";

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    ArgumentParser arguments(kUsage);
    arguments.operands({"FILE", "DIR"});
    if (!arguments.parse(args))
        return kExitUsage;
    const std::string& file = arguments.operand(0);
    // Any size but an image's is refused by the size alone.
    const std::filesystem::path bank = qx::path_from_utf8(file);
    ImageFile image;
    if (const qx::Status s = read_image_file(bank, image); !s) {
        std::cerr << "qxcfg decompile: " << s.error << "\n";
        return kExitFailure;
    }
    if (image.size != qx::kImageSize) {
        std::cerr << "qxcfg decompile: " << wrong_image_size(bank, image.size) << "\n";
        return kExitFailure;
    }
    const qx::Result<qx::ConfigurationFiles> files = qx::decompile_image(image.bytes);
    if (!files) {
        std::cerr << "qxcfg decompile: \"" << qx::shown_text(file) << "\": " << files.error() << "\n";
        return kExitFailure;
    }
    const std::filesystem::path folder = qx::path_from_utf8(arguments.operand(1));
    if (const qx::Status s = qx::write_configuration_folder(folder, *files); !s) {
        std::cerr << "qxcfg decompile: " << s.error << "\n";
        return kExitFailure;
    }
    // Each count is the list_end() of the read list, the write list and the diagnosis rows. The
    // last call names its plural explicitly.
    std::cout << qx::shown_path(folder) << ": " << qx::counted(files->table->read.list_end(), "read request")
              << ", " << qx::counted(files->table->write.list_end(), "write request") << ", "
              << qx::counted(files->diagnosis.rows.list_end(), "diagnosis entry", "diagnosis entries")
              << "\n";
    return kExitOk;
}

// This namespace-scope object is constructed at static initialisation with the verb's name, usage
// and entry point.
const qx::cli::VerbRegistration kRegistration{{"decompile", kUsage, &run}};

} // namespace
