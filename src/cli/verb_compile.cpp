// qxcfg compile DIR: what "Update Device UDP" does before its dialog opens.
#include <iostream>
#include <memory>

#include "image/compiler.h"
#include "verbs.h"

namespace {

constexpr const char* usage = "qxcfg compile DIR  compile DIR's configuration files into DIR/bin/bank.bin";

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    const Folder_Argument argument = folder_argument(args, "compile", usage);
    if (argument.exit_code != Exit_Ok)
        return argument.exit_code;
    const std::filesystem::path& folder = argument.folder;
    auto image = std::make_unique<qx::Config_Image>();
    if (const qx::Status s = qx::Compile_Configuration(*image, folder); !s) {
        std::cerr << "qxcfg compile: " << s.error << "\n";
        return Exit_Failure;
    }
    std::cout << qx::path_text(qx::Bank_Bin_Path(folder)) << ": " << image->Length() << " bytes, "
              << image->Param.Request_Count << " requests, " << static_cast<unsigned>(image->Param.IP_List_Count)
              << " IP list entries, checksum " << image->Param.Checksum << "\n";
    return Exit_Ok;
}

const qx::cli::Verb_Registration registration{{"compile", usage, &run}};

} // namespace
