// qxcfg's usage as a whole program: a wrong option or value named by itself, each verb's --help, and
// the verb lists of --help, the README and the manual page kept the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/e2e_support.h"

namespace fs = std::filesystem;

namespace {

using qx::test::read_all;
using qx::test::run_qxcfg;
using qx::test::RunResult;

// The verbs `qxcfg --help` lists: its lines "  qxcfg NAME ...", NAME not an option nor VERB.
std::set<std::string> help_verbs() {
    const RunResult r = run_qxcfg({"--help"});
    std::set<std::string> verbs;
    std::istringstream lines(r.out);
    const std::regex line(R"(^  qxcfg ([a-z][a-z-]*)( .*)?$)");
    std::smatch m;
    for (std::string l; std::getline(lines, l);)
        if (std::regex_match(l, m, line))
            verbs.insert(m[1]);
    return verbs;
}

bool built(const std::string& verb) {
    return help_verbs().contains(verb);
}

TEST(CliUsage, AWrongOptionOrValueIsNamedByItself) {
    struct Case {
        std::vector<std::string> args;
        const char* says; // the first line after "qxcfg VERB: "
    };
    const Case cases[] = {
        {{"probe", "d", "--timeout-ms", "0"}, "--timeout-ms 0: must be 1..600000"},
        {{"probe", "d", "--timeout-ms", "600001"}, "--timeout-ms 600001: must be 1..600000"},
        {{"probe", "d", "--parallel", "300"}, "--parallel 300: must be 1..256"},
        {{"probe", "d", "--list", "all"}, "--list all: must be read, write or both"},
        {{"probe", "d", "--timeout-ms"}, "--timeout-ms needs a value"},
        {{"probe", "d", "--x"}, "unknown option --x"},
        {{"check", "--x"}, "unknown option --x"},
        {{"check"}, "DIR missing"},
        {{"check", "a", "b"}, "one argument too many: \"b\""},
        {{"compile", "-v", "d"}, "unknown option -v"},
        {{"dump"}, "FILE missing"},
        {{"dump", "f", "--xml"}, "unknown option --xml"},
        {{"decompile", "f"}, "DIR missing"},
        {{"diff", "a"}, "B missing"},
        {{"lint", "d", "--yaml"}, "unknown option --yaml"},
        {{"map", "d"}, "--svg FILE missing"},
        {{"map", "d", "--svg"}, "--svg needs a FILE"},
        {{"report", "d", "--pdf", "a.pdf", "--pdf", "b.pdf"}, "--pdf given twice"},
        {{"report", "d", "--pdf", "a.pdf", "--landscape"}, "unknown option --landscape"},
        {{"export", "d", "reads"}, "\"reads\": the list is read, write or diagnosis"},
        {{"import", "d", "read"}, "FILE missing"},
        {{"discover"}, "RANGE missing"},
        {{"discover", "127.0.60.0/24", "127.0.61.0/24"}, "one argument too many: \"127.0.61.0/24\""},
        {{"discover", "127.0.60.0/19"},
         "\"127.0.60.0/19\" holds 8192 addresses; at most 4096 are asked at once"},
        {{"discover", "127.0.0.0-127.0.16.0"},
         "\"127.0.0.0-127.0.16.0\" holds 4097 addresses; at most 4096 are asked at once"},
        {{"discover", "127.0.60"},
         "\"127.0.60\": \"127.0.60\" is not an IPv4 address (four numbers 0..255 joined by dots)"},
        {{"discover", "127.0.60.9-127.0.60.1"},
         "\"127.0.60.9-127.0.60.1\": the range runs backwards (its last address comes before its first)"},
        {{"discover", "127.0.60.0/40"}, "\"127.0.60.0/40\": the prefix length \"40\" is not a number 0..32"},
        {{"discover", "127.0.60.0/24", "--timeout-ms", "0"}, "--timeout-ms 0: must be 1..600000"},
        {{"discover", "127.0.60.0/24", "--timeout-ms"}, "--timeout-ms needs a value"},
        {{"discover", "127.0.60.0/24", "--yaml"}, "unknown option --yaml"},
        {{"job", "d", "--ip", "10.1.2.3", "--option", "3"}, "--option 3: must be 0, 1 or 2"},
        {{"job", "d"}, "--ip A.B.C.D missing"},
        {{"job", "d", "--ip", "10.1.2.3", "--verbose"}, "unknown option --verbose"},
        {{"job", "d", "--ip"}, "--ip needs a value"},
        {{"strings", "--x"}, "unknown option --x"},
        {{"version-check", "--x"}, "unknown option --x"},
        {{"version-check", "--url"}, "--url needs a URL"},
    };
    for (const Case& c : cases) {
        const std::string& verb = c.args[0];
        SCOPED_TRACE(c.says);
        if (!built(verb))
            continue;
        const RunResult r = run_qxcfg(c.args);
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "qxcfg " + verb + ": " + c.says) << r.err;
        // The verb's synopsis and where its whole usage is, never the usage of every verb.
        EXPECT_NE(r.err.find("\nusage: qxcfg " + verb + " "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("\"qxcfg " + verb + " --help\""), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("qxcfg VERB"), std::string::npos) << r.err;
        EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 4) << r.err;
    }
}

// `args` refused as a usage error whose first line is "qxcfg VERB: `says`", followed by the verb's
// synopsis; nothing checked where the build leaves the verb out.
void expect_usage_error(const std::vector<std::string>& args, const std::string& says) {
    SCOPED_TRACE(says);
    if (!built(args[0]))
        return;
    const RunResult r = run_qxcfg(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string first_line = r.err.substr(0, r.err.find('\n'));
    EXPECT_EQ(first_line, "qxcfg " + args[0] + ": " + says) << r.err;
    EXPECT_NE(r.err.find("\nusage: qxcfg " + args[0] + " "), std::string::npos) << r.err;
}

// Each kind of fault the verbs' arguments can have, in the verbs that have it: a value missing or
// refused, an option given twice, an operand missing, too many, no name or not one of a list.
TEST(CliUsage, EachKindOfArgumentFaultIsNamed) {
    const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
        {{"dump", "f", "--json", "--json"}, "--json given twice"},
        {{"export", "d"}, "read|write|diagnosis missing"},
        {{"export", "d", "read", "f", "x"}, "one argument too many: \"x\""},
        {{"import", "d", "reads", "f"}, "\"reads\": the list is read, write or diagnosis"},
        {{"check", ""}, "DIR \"\" is not a name"},
        {{"decompile", "-", "d"}, "FILE \"-\" is not a name"},
        {{"diff", "a", "b", "c"}, "one argument too many: \"c\""},
        {{"lint"}, "DIR missing"},
        {{"map", "d", "--svg", ""}, "--svg needs a FILE"},
        {{"report", "d", "--pdf", "--landscape"}, "--pdf needs a FILE"},
        {{"monitor", "d", "--csv", ""}, "--csv needs a file"},
        {{"monitor", "d", "--image"}, "--image needs a value"},
        {{"monitor", "d", "--seconds", "x"}, "--seconds x: must be 1..604800"},
        {{"probe", "d", "--list", "--json"}, "--list --json: must be read, write or both"},
        {{"job", "d", "--ip", "10.1.2.3", "--option"}, "--option needs a value"},
        {{"job", "d", "--ip", "10.1.2.3", "--option", ""}, "--option \"\": must be 0, 1 or 2"},
        {{"job", "--ip", "10.1.2.3"}, "DIR missing"},
        {{"strings", "x"}, "unexpected argument \"x\""},
        {{"strings", "--language"}, "--language needs a FILE"},
        {{"version-check", "x"}, "unexpected argument \"x\""},
        {{"version-check", "--url", ""}, "--url needs a URL"},
    };
    for (const auto& [args, says] : cases)
        expect_usage_error(args, says);
}

// Arguments are read in order, and the first fault met is the one told: an unknown option before a
// value refused or an option repeated after it, before a required option found missing at the end.
TEST(CliUsage, TheFirstFaultAsWrittenIsTold) {
    const std::vector<std::pair<std::vector<std::string>, const char*>> cases = {
        {{"dump", "--x", "f", "--json", "--json"}, "unknown option --x"},
        {{"dump", "f", "--json", "--json", "--x"}, "--json given twice"},
        {{"map", "--svgg", "a.svg", "d"}, "unknown option --svgg"},
        {{"report", "d", "--x", "--pdf"}, "unknown option --x"},
        {{"export", "d", "--x", "reads"}, "unknown option --x"},
        {{"probe", "d", "--x", "--timeout-ms", "0"}, "unknown option --x"},
        {{"probe", "d", "--timeout-ms", "0", "--x"}, "--timeout-ms 0: must be 1..600000"},
        {{"strings", "--template", "--template"}, "--template given twice"},
        {{"strings", "--language", "a.lng", "--language", "b.lng"}, "--language given twice"},
        {{"strings", "-"}, "unexpected argument \"-\""},
        {{"version-check", "--url", "u", "x"}, "unexpected argument \"x\""},
        {{"version-check", "--url", "u", "--url", "v"}, "--url given twice"},
        {{"version-check", "--url", "u", "--x"}, "unknown option --x"},
        // The arguments' own faults come before what the verb checks in them.
        {{"job", "--ip", "10.1.2"}, "DIR missing"},
    };
    for (const auto& [args, says] : cases)
        expect_usage_error(args, says);
}

TEST(CliUsage, AnUnknownVerbOrOptionNamesItselfAndTheVerbs) {
    struct Case {
        const char* argument;
        const char* says;
    };
    const Case cases[] = {{"frobnicate", "qxcfg: unknown verb frobnicate; the verbs: check, "},
                          {"--frob", "qxcfg: unknown option --frob; the verbs: check, "}};
    for (const Case& c : cases) {
        const RunResult r = run_qxcfg({c.argument});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind(c.says, 0), 0u) << r.err;
        EXPECT_NE(r.err.find("\"qxcfg --help\""), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

TEST(CliUsage, EachVerbPrintsItsOwnUsage) {
    const RunResult all = run_qxcfg({"--help"});
    const std::set<std::string> verbs = help_verbs();
    ASSERT_GE(verbs.size(), 10u) << all.out;
    for (const std::string& verb : verbs) {
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(verb + " " + help);
            const RunResult r = run_qxcfg({verb, help});
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(r.err, "");
            EXPECT_EQ(r.out.rfind("usage:\n  qxcfg " + verb + " ", 0), 0u) << r.out;
            // Only this verb's lines, each one as the whole usage shows it.
            std::istringstream lines(r.out.substr(r.out.find('\n') + 1));
            for (std::string l; std::getline(lines, l);) {
                const std::size_t verb_at = l.find("qxcfg ");
                if (verb_at != std::string::npos && verb_at == l.find_first_not_of(' ')) {
                    EXPECT_EQ(l.compare(verb_at, 7 + verb.size(), "qxcfg " + verb + " "), 0) << l;
                }
                const std::size_t text = l.find_first_not_of(' ');
                EXPECT_NE(all.out.find(l.substr(text, l.find("  ", text) - text)), std::string::npos) << l;
            }
        }
    }
    // Given after other arguments too, and nothing else runs.
    const RunResult r = run_qxcfg({"compile", "no-such-folder", "--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("usage:\n  qxcfg compile DIR", 0), 0u) << r.out;
}

// The verbs a text lists: each match of `pattern`'s first group in the lines from `from` to `to`.
std::set<std::string> listed_verbs(const std::string& text, const std::string& from, const std::string& to,
                                   const std::regex& pattern) {
    const std::size_t start = text.find(from);
    EXPECT_NE(start, std::string::npos) << from;
    const std::size_t end = text.find(to, start + from.size());
    std::istringstream lines(text.substr(start, end - start));
    std::set<std::string> verbs;
    std::smatch m;
    for (std::string l; std::getline(lines, l);)
        if (std::regex_search(l, m, pattern))
            verbs.insert(m[1]);
    return verbs;
}

const fs::path kSource = fs::path(QX_TEST_DATA) / ".." / "..";

TEST(CliUsage, ReadmeAndManualPageListTheVerbsOfHelp) {
    const std::set<std::string> help = help_verbs();
    // The lists name every verb, also those a build without Qt or libmodbus leaves out.
    std::set<std::string> every = help;
    every.insert({"probe", "report", "version-check"});

    const std::string readme = read_all(kSource / "README.md");
    const std::set<std::string> in_readme =
        listed_verbs(readme, "## Command-line tool", "\n## ", std::regex(R"(^    qxcfg ([a-z][a-z-]*)\b)"));
    EXPECT_EQ(in_readme, every);

    // Each entry of the manual's VERBS section: the line after ".TP" starts with the verb in bold.
    const std::string manual = read_all(kSource / "packaging" / "linux" / "qxcfg.1");
    const std::string verbs_section = manual.substr(
        manual.find(".SH VERBS"), manual.find(".SH \"EXIT STATUS\"") - manual.find(".SH VERBS"));
    const std::regex entry(R"(^(?:\.BI? "?|\\fB)([a-z](?:[a-z]|\\-)*))");
    std::set<std::string> in_manual;
    std::vector<std::string> entries;
    for (std::size_t at = verbs_section.find(".TP\n"); at != std::string::npos;) {
        const std::size_t next = verbs_section.find(".TP\n", at + 4);
        entries.push_back(verbs_section.substr(at + 4, next == std::string::npos ? next : next - at - 4));
        at = next;
    }
    for (const std::string& e : entries) {
        std::smatch m;
        const std::string first = e.substr(0, e.find('\n'));
        if (!std::regex_search(first, m, entry))
            continue; // --version, --help, VERB --help
        std::string name = m[1];
        for (std::size_t dash; (dash = name.find("\\-")) != std::string::npos;)
            name.replace(dash, 2, "-");
        in_manual.insert(name);
        // Every verb says what its exit statuses mean.
        EXPECT_NE(e.find("Exit status: 0 "), std::string::npos) << name;
    }
    EXPECT_EQ(in_manual, every);
}

} // namespace
