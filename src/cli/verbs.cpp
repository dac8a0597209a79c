#include "cli/verbs.h"

#include <algorithm>
#include <iostream>
#include <system_error>

#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/image/config_image.h"
#include "core/shell/configurations.h"
#include "core/tables/configuration.h"

namespace qx::cli {

namespace {

// "check" of "qxcfg check DIR  ...".
std::string verb_of(const std::string& usage) {
    const std::size_t start = usage.find(' ') + 1;
    return usage.substr(start, usage.find_first_of(" \n", start) - start);
}

} // namespace

int usage_error(const char* usage, const std::string& why) {
    const std::string verb = verb_of(usage);
    std::cerr << "qxcfg " << verb << ": " << why << "\n";
    for (const std::string& synopsis : usage_synopses(usage))
        std::cerr << "usage: " << synopsis << "\n";
    std::cerr << "(\"qxcfg " << verb << " --help\" says more)\n";
    return kExitUsage;
}

std::string unknown_option(const std::string& argument) {
    return "unknown option " + shown_text(argument);
}

std::optional<int> option_number(const std::string& text, int low, int high) {
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 9)
        return std::nullopt;
    const int value = std::stoi(text);
    if (value < low || value > high)
        return std::nullopt;
    return value;
}

std::string operands_fault(const std::vector<std::string>& args, const std::vector<const char*>& names) {
    for (const std::string& a : args)
        if (a.size() > 1 && a[0] == '-')
            return unknown_option(a);
    if (args.size() < names.size())
        return std::string(names[args.size()]) + " missing";
    if (args.size() > names.size())
        return "one argument too many: \"" + shown_text(args[names.size()]) + "\"";
    for (std::size_t i = 0; i < args.size(); ++i)
        if (args[i].empty() || args[i] == "-")
            return std::string(names[i]) + " \"" + args[i] + "\" is not a name";
    return {};
}

void file_option(ArgumentParser& arguments, const char* name, std::filesystem::path& file) {
    arguments.path(name, file).needs("FILE").not_empty().not_an_option().once().required("FILE");
}

Status read_image_file(const std::filesystem::path& path, ImageFile& file) {
    std::uintmax_t system_size = 0;
    if (Status s = read_file_head(path, file.bytes, kImageSize + 1, system_size); !s)
        return s;
    file.size = file.bytes.size() <= kImageSize ? file.bytes.size()
                                                : std::max<std::uint64_t>(system_size, file.bytes.size());
    return Status::success();
}

std::string wrong_image_size(const std::filesystem::path& path, std::uint64_t size) {
    return "\"" + shown_path(path) + "\" is not a configuration image: " + counted(size, "byte") +
           ", an image has " + counted(kImageSize, "byte");
}

FolderArgument folder_argument(const std::string& dir, const char* verb) {
    FolderArgument result;
    result.folder = path_from_utf8(dir);
    std::error_code ec;
    if (!std::filesystem::is_directory(result.folder, ec)) {
        std::cerr << "qxcfg " << verb << ": \"" << shown_path(result.folder) << "\" is not a folder\n";
        result.exit_code = kExitFailure;
    } else if (!is_configuration_folder(result.folder)) {
        std::cerr << "qxcfg " << verb << ": \"" << shown_path(result.folder)
                  << "\" is not a configuration folder (it holds none of ParGen.xml, "
                     "ModbusTCPM_SetAccess.xml, Diagnosis.xml and no bin folder)\n";
        result.exit_code = kExitFailure;
    }
    return result;
}

FolderArgument folder_argument(const std::vector<std::string>& args, const char* verb, const char* usage) {
    if (const std::string fault = operands_fault(args, {"DIR"}); !fault.empty()) {
        FolderArgument result;
        result.exit_code = usage_error(usage, fault);
        return result;
    }
    return folder_argument(args[0], verb);
}

FolderArgument load_configuration(const std::string& dir, const char* verb, Configuration& c) {
    FolderArgument argument = folder_argument(dir, verb);
    if (argument.exit_code != kExitOk)
        return argument;
    if (const Status s = read_configuration(argument.folder, c); !s) {
        std::cerr << "qxcfg " << verb << ": " << s.error << "\n";
        argument.exit_code = kExitFailure;
    }
    return argument;
}

FolderArgument load_configuration(const std::vector<std::string>& args, const char* verb, const char* usage,
                                  Configuration& c) {
    if (const std::string fault = operands_fault(args, {"DIR"}); !fault.empty()) {
        FolderArgument result;
        result.exit_code = usage_error(usage, fault);
        return result;
    }
    return load_configuration(args[0], verb, c);
}

} // namespace qx::cli
