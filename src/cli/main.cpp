// qxcfg: the configurator's core from the command line.
#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "verbs.h"

namespace qx::cli {

std::vector<Verb>& registry() {
    static std::vector<Verb> verbs;
    return verbs;
}

std::string usage_text() {
    std::vector<Verb> verbs = registry();
    std::sort(verbs.begin(), verbs.end(), [](const Verb& a, const Verb& b) { return a.name < b.name; });
    std::string text = "usage: qxcfg VERB [ARGS]\n\n  qxcfg --help\n";
    for (const Verb& v : verbs) {
        std::string usage = v.usage;
        if (!usage.empty() && usage.back() != '\n')
            usage += '\n';
        std::size_t start = 0;
        while (start < usage.size()) {
            const std::size_t end = usage.find('\n', start);
            text += "  " + usage.substr(start, end - start) + "\n";
            start = end + 1;
        }
    }
    return text;
}

} // namespace qx::cli

int main(int argc, char** argv) {
    using namespace qx::cli;
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::cout << usage_text();
        return kExitOk;
    }
    if (!args.empty()) {
        for (const Verb& v : registry()) {
            if (v.name == args[0])
                return v.run(std::vector<std::string>(args.begin() + 1, args.end()));
        }
        std::cerr << "qxcfg: unknown verb \"" << args[0] << "\"\n";
    }
    std::cerr << usage_text();
    return kExitUsage;
}
