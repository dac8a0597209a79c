/*
 * Helpers shared by the verbs: usage errors built from a verb's usage text, a required file
 * option, bounded reading of a file as a configuration image, and a DIR operand turned into a
 * checked folder and then a loaded Configuration. The folder helpers print their own message to
 * stderr and hand back an exit code, so a verb only returns it. load_configuration runs
 * folder_argument first and reads the configuration only when that passed, so the caller checks
 * one exit_code.
 */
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
    // The verb is the word after the first blank, up to the next blank or newline: "qxcfg check
    // DIR" gives start 6, end 11, "check".
    const std::size_t start = usage.find(' ') + 1;
    return usage.substr(start, usage.find_first_of(" \n", start) - start);
}

} // namespace

// Prints the reason, every synopsis of the verb, then the --help hint. It always returns
// kExitUsage, so a verb can return its result directly.
int usage_error(const char* usage, const std::string& why) {
    const std::string verb = verb_of(usage);
    std::cerr << "qxcfg " << verb << ": " << why << "\n";
    for (const std::string& synopsis : usage_synopses(usage))
        std::cerr << "usage: " << synopsis << "\n";
    std::cerr << "(\"qxcfg " << verb << " --help\" says more)\n";
    return kExitUsage;
}

void file_option(ArgumentParser& arguments, const char* name, std::filesystem::path& file) {
    // The chained rules refuse an empty FILE, one starting with "--" or a repeated option, and
    // make the option required.
    arguments.path(name, file).needs("FILE").not_empty().not_an_option().once().required("FILE");
}

Status read_image_file(const std::filesystem::path& path, ImageFile& file) {
    std::uintmax_t system_size = 0;
    // Reading one byte past an image's size is enough to tell an oversized file without reading
    // all of it.
    if (Status s = read_file_head(path, file.bytes, kImageSize + 1, system_size); !s)
        return s;
    // Up to kImageSize bytes read, that count is the size. Beyond it, the larger of the system's
    // size and the count keeps the size above kImageSize even when the system reports less.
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
    // The error_code overload makes a missing or unreachable path count as "not a folder" instead
    // of throwing.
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

FolderArgument load_configuration(const std::string& dir, const char* verb, Configuration& c) {
    FolderArgument argument = folder_argument(dir, verb);
    if (argument.exit_code != kExitOk)
        return argument;
    // A read failure still returns the folder, but with kExitFailure set.
    if (const Status s = read_configuration(argument.folder, c); !s) {
        std::cerr << "qxcfg " << verb << ": " << s.error << "\n";
        argument.exit_code = kExitFailure;
    }
    return argument;
}

} // namespace qx::cli
