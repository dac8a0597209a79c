// qxcfg compile DIR: what "Update Device UDP" does before its dialog opens.
#include <iostream>
#include <memory>

#include "cli/verbs.h"
#include "core/common/text.h"
#include "core/image/compiler.h"

namespace {

constexpr const char* kUsage = "qxcfg compile DIR  compile DIR's configuration files into DIR/bin/bank.bin";

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    ArgumentParser arguments(kUsage);
    arguments.operands({"DIR"});
    if (!arguments.parse(args))
        return kExitUsage;
    const FolderArgument argument = folder_argument(arguments.operand(0), "compile");
    if (argument.exit_code != kExitOk)
        return argument.exit_code;
    const std::filesystem::path& folder = argument.folder;
    // compile_configuration fills the image in place. When it fails, only its error reaches
    // standard error, with exit 1, and nothing goes to standard output.
    auto image = std::make_unique<qx::ConfigImage>();
    if (const qx::Status s = qx::compile_configuration(*image, folder); !s) {
        std::cerr << "qxcfg compile: " << s.error << "\n";
        return kExitFailure;
    }
    // On success there is one summary line: the bank.bin path, the image length, the request
    // count, the IP list entry count and the checksum. The entry count passes its plural form
    // explicitly.
    std::cout << qx::path_text(qx::bank_bin_path(folder)) << ": " << qx::counted(image->length(), "byte")
              << ", " << qx::counted(image->param.request_count, "request") << ", "
              << qx::counted(image->param.ip_list_count, "IP list entry", "IP list entries") << ", checksum "
              << image->param.checksum << "\n";
    return kExitOk;
}

const qx::cli::VerbRegistration kRegistration{{"compile", kUsage, &run}};

} // namespace
