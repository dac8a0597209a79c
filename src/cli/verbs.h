#pragma once
// The verbs of qxcfg. Each verb lives in its own file and registers itself with a static
// VerbRegistration, so that main() needs no change when a verb is added.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/argument_parser.h"
#include "core/common/result.h"

namespace qx {
struct Configuration;
}

namespace qx::cli {

// Exit codes shared by every verb.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

struct Verb {
    std::string name;                                 // e.g. "strings"
    std::string usage;                                // one or more lines, each "qxcfg NAME ..."
    int (*run)(const std::vector<std::string>& args); // args after the verb; returns the exit code
};

std::vector<Verb>& registry();

struct VerbRegistration {
    explicit VerbRegistration(Verb verb) { registry().push_back(std::move(verb)); }
};

// The full usage text, every verb sorted by name, descriptions in one column.
// A verb's usage lines read "qxcfg NAME ARGS  description" (two blanks before the description); a line
// starting with a blank continues the description above it.
std::string usage_text();

// One verb's usage as `qxcfg VERB --help` prints it, laid out as in usage_text.
std::string verb_usage_text(const std::string& usage);

// The synopses of a verb's usage ("qxcfg check DIR"), without their descriptions.
std::vector<std::string> usage_synopses(const std::string& usage);

// The verbs' names, sorted.
std::vector<std::string> verb_names();

// A usage error: "qxcfg VERB: WHY", the verb's synopsis and where its whole usage is, to stderr;
// returns kExitUsage. `usage` is the verb's usage text, which starts "qxcfg VERB ".
int usage_error(const char* usage, const std::string& why);

// The one required option `name` FILE declared in `arguments`, into `file`: given once, with a FILE that
// is neither empty nor starts with "--" ("--svg needs a FILE", "--svg given twice", "--svg FILE missing").
void file_option(ArgumentParser& arguments, const char* name, std::filesystem::path& file);

// A file read as an image: at most one byte past an image's size, so a file of any size is safe, and
// the file's size (the bytes read up to an image's size, else the size the system gives).
struct ImageFile {
    std::string bytes;
    std::uint64_t size = 0;
};
Status read_image_file(const std::filesystem::path& path, ImageFile& file);

// "\"FILE\" is not a configuration image: 12 bytes, an image has 35072 bytes".
std::string wrong_image_size(const std::filesystem::path& path, std::uint64_t size);

// The DIR operand of a verb that works on a configuration folder, as its parser took it. A DIR that is
// not a folder, or a folder that holds none of the three configuration files and no bin folder, is a
// failure: the message is already printed and the verb returns `exit_code`.
struct FolderArgument {
    std::filesystem::path folder;
    int exit_code = kExitOk;
};
FolderArgument folder_argument(const std::string& dir, const char* verb);

// The DIR operand as folder_argument takes it, then its configuration read into `c`; a file that cannot
// be read is reported and fails the verb.
FolderArgument load_configuration(const std::string& dir, const char* verb, Configuration& c);

} // namespace qx::cli
