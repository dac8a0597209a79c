// qxcfg: the configurator's core from the command line.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
// after windows.h, which it needs
#include <fcntl.h>
#include <io.h>
#endif

#include "cli/verbs.h"
#include "core/common/arguments.h"
#include "core/common/text.h"
#include "core/shell/version.h"

namespace qx::cli {

std::vector<Verb>& registry() {
    static std::vector<Verb> verbs;
    return verbs;
}

namespace {

struct UsageLine {
    std::string synopsis;    // "qxcfg check DIR"; empty for a continued description
    std::string description; // may be empty
};

// Splits a verb's usage into lines of synopsis and description (see usage_text).
void split_usage(const std::string& usage, std::vector<UsageLine>& lines) {
    std::size_t start = 0;
    while (start < usage.size()) {
        std::size_t end = usage.find('\n', start);
        if (end == std::string::npos)
            end = usage.size();
        const std::string line = usage.substr(start, end - start);
        start = end + 1;
        if (line.empty())
            continue;
        if (line.front() == ' ') {
            const std::size_t text = line.find_first_not_of(' ');
            lines.push_back({"", text == std::string::npos ? "" : line.substr(text)});
            continue;
        }
        const std::size_t gap = line.find("  ");
        if (gap == std::string::npos) {
            lines.push_back({line, ""});
            continue;
        }
        const std::size_t text = line.find_first_not_of(' ', gap);
        lines.push_back({line.substr(0, gap), text == std::string::npos ? "" : line.substr(text)});
    }
}

} // namespace

namespace {

// The lines laid out with their descriptions in one column, one after the longest synopsis that has
// one beside it.
std::string usage_lines_text(const std::vector<UsageLine>& lines) {
    std::size_t column = 0;
    for (const UsageLine& l : lines)
        if (!l.description.empty())
            column = std::max(column, l.synopsis.size());
    std::string text;
    for (const UsageLine& l : lines) {
        std::string line = "  " + l.synopsis;
        if (!l.description.empty())
            line += std::string(column - l.synopsis.size() + 2, ' ') + l.description;
        text += line + "\n";
    }
    return text;
}

std::vector<Verb> sorted_verbs() {
    std::vector<Verb> verbs = registry();
    std::sort(verbs.begin(), verbs.end(), [](const Verb& a, const Verb& b) { return a.name < b.name; });
    return verbs;
}

} // namespace

std::string usage_text() {
    std::vector<UsageLine> lines{{"qxcfg --help", "this text"},
                                 {"qxcfg --version", "the version"},
                                 {"qxcfg VERB --help", "the usage of one verb"}};
    for (const Verb& v : sorted_verbs())
        split_usage(v.usage, lines);
    return "usage: qxcfg VERB [ARGS]\n\n" + usage_lines_text(lines);
}

std::string verb_usage_text(const std::string& usage) {
    std::vector<UsageLine> lines;
    split_usage(usage, lines);
    return "usage:\n" + usage_lines_text(lines);
}

std::vector<std::string> usage_synopses(const std::string& usage) {
    std::vector<UsageLine> lines;
    split_usage(usage, lines);
    std::vector<std::string> synopses;
    for (const UsageLine& l : lines)
        if (!l.synopsis.empty())
            synopses.push_back(l.synopsis);
    return synopses;
}

std::vector<std::string> verb_names() {
    std::vector<std::string> names;
    for (const Verb& v : sorted_verbs())
        names.push_back(v.name);
    return names;
}

} // namespace qx::cli

namespace {

// The arguments as UTF-8, and on Windows the same bytes out as on every system: LF line ends,
// UTF-8 as it is.
std::vector<std::string> utf8_arguments(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    return qx::utf8_arguments(argc, argv);
}

int run_verb(const std::vector<std::string>& args) {
    using namespace qx::cli;
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h" || args[0] == "help")) {
        std::cout << usage_text();
        return kExitOk;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::cout << "qxcfg " << qx::kSoftwareCode << " " << qx::kRunningVersion << "\n";
        return kExitOk;
    }
    if (args.empty()) {
        std::cerr << usage_text();
        return kExitUsage;
    }
    for (const Verb& v : registry()) {
        if (v.name != args[0])
            continue;
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (std::find_if(rest.begin(), rest.end(),
                         [](const std::string& a) { return a == "--help" || a == "-h"; }) != rest.end()) {
            std::cout << verb_usage_text(v.usage);
            return kExitOk;
        }
        return v.run(rest);
    }
    std::string verbs;
    for (const std::string& name : verb_names())
        verbs += (verbs.empty() ? "" : ", ") + name;
    std::cerr << "qxcfg: " << (args[0].starts_with("-") ? "unknown option " : "unknown verb ")
              << qx::shown_text(args[0]) << "; the verbs: " << verbs << " (\"qxcfg --help\" says more)\n";
    return kExitUsage;
}

// Standard output through stdio, keeping the reason of the first write that failed: the buffer is
// gone after a failed write, and errno with it, long before the end of the run.
class RecordingOutput final : public std::streambuf {
public:
    bool failed = false;
    int error = 0;

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        const std::size_t written = std::fwrite(s, 1, static_cast<std::size_t>(n), stdout);
        if (written != static_cast<std::size_t>(n))
            note();
        return static_cast<std::streamsize>(written);
    }
    int_type overflow(int_type c) override {
        if (traits_type::eq_int_type(c, traits_type::eof()))
            return traits_type::not_eof(c);
        if (std::fputc(traits_type::to_char_type(c), stdout) == EOF) {
            note();
            return traits_type::eof();
        }
        return c;
    }
    int sync() override {
        if (std::fflush(stdout) == 0)
            return 0;
        note();
        return -1;
    }

private:
    void note() {
        if (!failed) {
            failed = true;
            error = errno;
        }
    }
};

// A report that did not reach standard output (a full disk, a closed pipe) is a failure, whatever
// the verb found.
bool output_written(const RecordingOutput& output) {
    std::cout.flush();
    if (!output.failed && std::cout.good() && std::ferror(stdout) == 0)
        return true;
    std::cerr << "qxcfg: cannot write to standard output"
              << (output.error != 0 ? ": " + std::generic_category().message(output.error) : std::string())
              << "\n";
    return false;
}

} // namespace

int main(int argc, char** argv) {
    using namespace qx::cli;
    RecordingOutput output;
    struct Restore {
        std::streambuf* old;
        ~Restore() { std::cout.rdbuf(old); }
    } restore{std::cout.rdbuf(&output)};
    int code = kExitFailure;
    // Exhausted memory or any other exception ends the run with a message, never with terminate().
    try {
        code = run_verb(utf8_arguments(argc, argv));
    } catch (const std::bad_alloc&) {
        std::cerr << "qxcfg: out of memory\n";
        return kExitFailure;
    } catch (const std::exception& e) {
        std::cerr << "qxcfg: unexpected error: " << e.what() << "\n";
        return kExitFailure;
    } catch (...) {
        std::cerr << "qxcfg: unexpected error\n";
        return kExitFailure;
    }
    if (!output_written(output))
        return kExitFailure;
    return code;
}
