// qxcfg: the configurator's core from the command line.
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr const char* usage =
    "usage: qxcfg VERB [ARGS]\n"
    "verbs:\n"
    "  --help                         this text\n";

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.size() == 1 && args[0] == "--help") {
        std::cout << usage;
        return 0;
    }
    std::cerr << usage;
    return 2;
}
