// qxcfg report as a process: a PDF from a configuration folder, and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testkit/e2e_support.h"

namespace fs = std::filesystem;

namespace {

using qx::test::read_all;
using qx::test::run_qxcfg;
using qx::test::RunResult;
using qx::test::TempDir;

// The sample folder; both tests only read it.
const fs::path kSample = fs::path(QX_TEST_DATA) / "compile" / "sample";

// The PDF name holds a blank. On success report prints nothing, and the file must start with the
// PDF header and contain the end-of-file marker.
TEST(CliReport, WritesAPdf) {
    TempDir out;
    const fs::path pdf = out.path() / "sample report.pdf";
    const RunResult r = run_qxcfg({"report", kSample.string(), "--pdf", pdf.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "");
    const std::string bytes = read_all(pdf);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_NE(bytes.rfind("%%EOF"), std::string::npos);
}

TEST(CliReport, RefusesWhatItCannotUse) {
    TempDir out;
    const fs::path pdf = out.path() / "r.pdf";
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    // A missing folder and a target in a missing folder exit 1; no --pdf, or --pdf with no file,
    // exits 2. Each case's stderr must contain its expected text.
    const Case cases[] = {
        {"missing folder",
         {"report", (out.path() / "nowhere").string(), "--pdf", pdf.string()},
         1,
         "is not a folder"},
        {"no --pdf", {"report", kSample.string()}, 2, "usage: qxcfg report"},
        {"--pdf without file", {"report", kSample.string(), "--pdf"}, 2, "usage: qxcfg report"},
        {"file in a missing folder",
         {"report", kSample.string(), "--pdf", (out.path() / "no" / "r.pdf").string()},
         1,
         "r.pdf"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_qxcfg(c.args);
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    }
    // After all four cases r.pdf still does not exist, so no refusal wrote it.
    EXPECT_FALSE(fs::exists(pdf));
}

} // namespace
