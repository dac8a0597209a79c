// qxcfg strings as a whole program: the table, a language file applied, the template and usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using qx::test::run_qxcfg;
using qx::test::RunResult;
using qx::test::TempDir;
using qx::test::write_all;

// Splits at '\n' and drops the newlines. A last line without a newline is kept, a trailing newline
// adds no empty line, "" gives no lines, and "a\n\nb" gives an empty middle line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// The table has 1600 slots, 0..1599. Each is printed as its number, a tab and its text, with
// leading and trailing blanks kept.
TEST(CliStrings, PrintsEverySlot) {
    const RunResult r = run_qxcfg({"strings"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 1600u);
    EXPECT_EQ(r.out.back(), '\n');
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].substr(0, lines[i].find('\t')), std::to_string(i));
    EXPECT_EQ(lines[0], "0\tBegin");
    EXPECT_EQ(lines[9], "9\tNone Configuration Opened ");
    EXPECT_EQ(lines[142], "142\t ");
    EXPECT_EQ(lines[1200], "1200\t DeviceNet Slave ");
    EXPECT_EQ(lines[1459], "1459\t!! [Modbus Write] Slave ID must be between 0 and 255");
    EXPECT_EQ(lines[1599], "1599\t ");
}

TEST(CliStrings, AppliesALanguageFile) {
    TempDir dir;
    const fs::path file = dir.path() / "Italiano.lng";
    // Windows-1252 bytes with CR LF, as a file made on Windows.
    write_all(
        file,
        "STR0009 = \xB6Nessuna configurazione \xB6\r\nSTR0012=Informazioni\r\nSTR0013 = Opzioni /#/ x\r\n"
        "STR1600 = X\r\nSTR0014 = Caf\xE9\r\n");
    const RunResult r = run_qxcfg({"strings", "--language", file.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 1600u);
    EXPECT_EQ(lines[1], "1\tInformazioni");
    EXPECT_EQ(lines[9], "9\tNessuna configurazione ");
    EXPECT_EQ(lines[12], "12\tInformation");
    EXPECT_EQ(lines[13], "13\tOpzioni");
    EXPECT_EQ(lines[14], "14\tCaf\xC3\xA9");
    EXPECT_EQ(lines[15], "15\tNew Configuration");
}

TEST(CliStrings, TemplateReadsBackToTheSameTable) {
    TempDir dir;
    // The built-in table, compared against below.
    const RunResult plain = run_qxcfg({"strings"});
    const RunResult tmpl = run_qxcfg({"strings", "--template"});
    ASSERT_EQ(tmpl.status, 0) << tmpl.err;
    const std::vector<std::string> lines = lines_of(tmpl.out);
    ASSERT_FALSE(lines.empty());
    // The template starts with a UTF-8 byte order mark, writes each id with four digits, and wraps
    // each text in ¶ (UTF-8 C2 B6) so blanks at its ends survive.
    EXPECT_EQ(lines[0], "\xEF\xBB\xBFSTR0000 = \xC2\xB6"
                        "Begin\xC2\xB6");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "STR0009 = \xC2\xB6None Configuration Opened \xC2\xB6"),
              lines.end());
    for (const std::string& line : lines) {
        EXPECT_NE(line.find("STR"), std::string::npos) << line;
        // Slots whose text is a single blank, such as 142, are left out of the template.
        EXPECT_EQ(line.find("STR0142"), std::string::npos); // single blanks are left out
    }

    // Read back over the built-in texts it gives the built-in table.
    const fs::path file = dir.path() / "Template.lng";
    write_all(file, tmpl.out);
    const RunResult again = run_qxcfg({"strings", "--language", file.string()});
    ASSERT_EQ(again.status, 0) << again.err;
    // Reading the template back over the built-in texts reproduces the built-in table exactly.
    EXPECT_EQ(again.out, plain.out);

    // A translated table: its template applied to the built-in table gives the translated table.
    const fs::path italian = dir.path() / "Italiano.lng";
    // LF line ends and UTF-8 ¶ marks this time. STR0046 has no marks, and STR0013's ¶¶ is an empty
    // text.
    write_all(italian, "STR0009 = \xC2\xB6 Nessuna \xC2\xB6\nSTR0046 = Nuovo\nSTR0013 = \xC2\xB6\xC2\xB6\n");
    const RunResult translated = run_qxcfg({"strings", "--language", italian.string()});
    const RunResult translated_template =
        run_qxcfg({"strings", "--template", "--language", italian.string()});
    ASSERT_EQ(translated_template.status, 0) << translated_template.err;
    write_all(file, translated_template.out);
    const RunResult round = run_qxcfg({"strings", "--language", file.string()});
    EXPECT_EQ(round.out, translated.out);
    // The translated table differs from the built-in one, so the equality above does not hold by
    // default.
    EXPECT_NE(round.out, plain.out);
}

// Every usage fault exits 2, with nothing on stdout and a message naming "qxcfg strings". A
// repeated --template or --language counts as a fault.
TEST(CliStrings, UsageErrorsExitWithTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"strings", "--bogus"},
        {"strings", "--language"},
        {"strings", "extra"},
        {"strings", "--template", "--template"},
        {"strings", "--language", "a", "--language", "b"},
    };
    for (const auto& args : cases) {
        const RunResult r = run_qxcfg(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
        EXPECT_NE(r.err.find("qxcfg strings"), std::string::npos) << r.err;
    }
}

// An unreadable language file is a run failure, exit 1 rather than 2, and the message names the
// file.
TEST(CliStrings, UnreadableLanguageFileFails) {
    TempDir dir;
    const RunResult r = run_qxcfg({"strings", "--language", (dir.path() / "missing.lng").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("missing.lng"), std::string::npos) << r.err;
}

TEST(CliStrings, HelpListsTheVerb) {
    const RunResult r = run_qxcfg({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("qxcfg strings [--language FILE]"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("qxcfg strings --template"), std::string::npos) << r.out;
}

TEST(CliHelp, DescriptionsStartInOneColumn) {
    const RunResult r = run_qxcfg({"--help"});
    ASSERT_EQ(r.status, 0);
    // Every line after the heading: two blanks, then either "qxcfg ..." with its description after a
    // gap of at least two blanks, or a continued description; all descriptions start in one column.
    std::vector<std::string> lines;
    // The heading is everything up to the first empty line, and the lines are read from just after
    // it.
    for (std::size_t start = r.out.find("\n\n") + 2; start < r.out.size();) {
        const std::size_t end = r.out.find('\n', start);
        lines.push_back(r.out.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_GE(lines.size(), 6u) << r.out;
    std::size_t column = std::string::npos;
    for (const std::string& line : lines) {
        ASSERT_EQ(line.substr(0, 2), "  ") << line;
        std::size_t text = 0;
        // On a verb line the description starts after the first double blank from column 2. On any
        // other line it is a continuation starting at the first non-blank.
        if (line.compare(2, 6, "qxcfg ") == 0) {
            const std::size_t gap = line.find("  ", 2);
            ASSERT_NE(gap, std::string::npos) << line;
            text = line.find_first_not_of(' ', gap);
        } else {
            text = line.find_first_not_of(' ');
        }
        // The first line sets the column every later line must match.
        if (column == std::string::npos)
            column = text;
        EXPECT_EQ(text, column) << r.out;
    }
    // Verbs listed on a line with their arguments must appear somewhere in the help.
    for (const char* verb : {"--version", "check DIR", "compile DIR", "dump FILE"})
        EXPECT_NE(r.out.find(verb), std::string::npos) << verb;
}

TEST(CliHelp, Version) {
    const RunResult r = run_qxcfg({"--version"});
    EXPECT_EQ(r.status, 0);
    // The whole version line is fixed, newline included.
    EXPECT_EQ(r.out, "qxcfg QX-CFG1 2.001\n");
}

} // namespace
