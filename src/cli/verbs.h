#pragma once
// The verbs of qxcfg. Each verb lives in its own file and registers itself with a static
// VerbRegistration, so that main() needs no change when a verb is added.
#include <filesystem>
#include <string>
#include <vector>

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

// Prints "usage: " and the verb's usage to stderr; returns kExitUsage.
int usage_error(const char* usage);

// The DIR argument of a verb that works on a configuration folder. Anything but exactly one argument,
// not starting with '-', is a usage error; a DIR that is not a folder, or a folder that holds none of
// the three configuration files and no bin folder, is a failure. On either the message is already
// printed and the verb returns `exit_code`.
struct FolderArgument {
    std::filesystem::path folder;
    int exit_code = kExitOk;
};
FolderArgument folder_argument(const std::vector<std::string>& args, const char* verb, const char* usage);

// The DIR argument as folder_argument takes it, then its configuration read into `c`; a file that
// cannot be read is reported and fails the verb.
FolderArgument load_configuration(const std::vector<std::string>& args, const char* verb, const char* usage,
                                  Configuration& c);

} // namespace qx::cli
