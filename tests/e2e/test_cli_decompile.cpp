// qxcfg decompile and qxcfg diff as whole programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/e2e_support.h"

namespace {

namespace fs = std::filesystem;
using qx::test::read_all;
using qx::test::run_qxcfg;
using qx::test::RunResult;
using qx::test::TempDir;
using qx::test::write_all;

// The sample configuration copied and compiled; its bank.bin.
fs::path compiled_sample(const TempDir& scratch, const char* name) {
    // Copies into its own folder under scratch, so each test compiles and changes a private copy
    // of the sample.
    const fs::path conf = qx::test::copy_test_configuration(scratch.path() / name);
    // EXPECT rather than ASSERT, because a gtest ASSERT returns from the enclosing function and so
    // only fits one that returns void.
    EXPECT_EQ(run_qxcfg({"compile", conf.string()}).status, 0);
    return conf / "bin" / "bank.bin";
}

// Counts only the direct entries of a folder, without descending into subfolders. Used to show
// that a refused run left a folder's contents alone.
int entries(const fs::path& folder) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(folder))
        ++n;
    return n;
}

TEST(CliDecompile, WritesANewFolderThatCompilesToTheSameImage) {
    TempDir scratch;
    const fs::path bank = compiled_sample(scratch, "sample");
    const fs::path out = scratch.path() / "back";
    const RunResult r = run_qxcfg({"decompile", bank.string(), out.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    // The summary counts are those of the sample configuration: two read requests, one write
    // request and two diagnosis entries.
    EXPECT_NE(r.out.find("2 read requests, 1 write request, 2 diagnosis entries"), std::string::npos)
        << r.out;
    ASSERT_EQ(run_qxcfg({"compile", out.string()}).status, 0);
    EXPECT_EQ(read_all(out / "bin" / "bank.bin"), read_all(bank));

    // Here diff takes an image and a folder, and the folder is compiled for the comparison. Status
    // 0 with "the same" means both yield equal contents.
    const RunResult same = run_qxcfg({"diff", bank.string(), out.string()});
    EXPECT_EQ(same.status, 0) << same.err;
    EXPECT_EQ(same.out, "the same\n");
}

TEST(CliDecompile, RefusesAndWritesNothing) {
    TempDir scratch;
    const fs::path bank = compiled_sample(scratch, "sample");
    std::string spoiled = read_all(bank);
    // Flipping the lowest bit of one byte keeps the file at the image size. So the case below
    // expects the checksum refusal, not the size message.
    spoiled[0x87FC] ^= 1;
    write_all(scratch.path() / "spoiled.bin", spoiled);
    fs::create_directories(scratch.path() / "full");
    write_all(scratch.path() / "full" / "keep", "x");
    write_all(scratch.path() / "one.bin", "x");
    // 35072 image bytes plus 64965 zero bytes give the 100037 bytes named in that case's expected
    // message.
    write_all(scratch.path() / "long.bin", read_all(bank) + std::string(64965, '\0'));

    // Each case gives the arguments, the exit status, a text that standard error must contain, and
    // a folder the run must not create. That folder is empty when the target already exists or no
    // target is given.
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* message;
        fs::path not_created;
    };
    const Case cases[] = {
        {{"decompile", (scratch.path() / "spoiled.bin").string(), (scratch.path() / "a").string()},
         1,
         "checksum mismatch",
         scratch.path() / "a"},
        {{"decompile", (scratch.path() / "missing.bin").string(), (scratch.path() / "b").string()},
         1,
         "missing.bin",
         scratch.path() / "b"},
        {{"decompile", bank.string(), (scratch.path() / "full").string()}, 1, "already holds files", {}},
        // A file of the wrong size is named with its whole size and an image's.
        {{"decompile", (scratch.path() / "one.bin").string(), (scratch.path() / "c").string()},
         1,
         "one.bin\" is not a configuration image: 1 byte, an image has 35072 bytes",
         scratch.path() / "c"},
        {{"decompile", (scratch.path() / "long.bin").string(), (scratch.path() / "d").string()},
         1,
         "long.bin\" is not a configuration image: 100037 bytes, an image has 35072 bytes",
         scratch.path() / "d"},
        {{"decompile", bank.string()}, 2, "usage: qxcfg decompile", {}},
        {{"decompile", bank.string(), "-x"}, 2, "usage: qxcfg decompile", {}},
    };
    // Every refusal, usage errors included, must print nothing on standard output.
    for (const Case& c : cases) {
        const RunResult r = run_qxcfg(c.args);
        EXPECT_EQ(r.status, c.status) << c.message << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
        if (!c.not_created.empty()) {
            EXPECT_FALSE(fs::exists(c.not_created)) << c.message;
        }
    }
    EXPECT_EQ(entries(scratch.path() / "full"), 1);
}

// diff exits 0 when equal and 1, with one line per changed field, when different. It exits 2 on a
// bad argument, an unreadable image or a folder that does not compile.
TEST(CliDiff, ExitStatusAndLines) {
    TempDir scratch;
    const fs::path bank = compiled_sample(scratch, "sample");
    const fs::path other = scratch.path() / "sample"; // changed below, compiled in memory by diff
    std::string access = read_all(other / "ModbusTCPM_SetAccess.xml");
    // 13 is the length of Address="100", so exactly that attribute is replaced. This one address
    // change shows up as read 2 in the diff.
    access.replace(access.find("Address=\"100\""), 13, "Address=\"101\"");
    write_all(other / "ModbusTCPM_SetAccess.xml", access);
    write_all(scratch.path() / "short.bin", "short");

    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        const char* err;
    };
    const Case cases[] = {
        {{"diff", bank.string(), bank.string()}, 0, "the same\n", ""},
        {{"diff", bank.string(), other.string()}, 1, "read 2: Address 100 -> 101\n", ""},
        {{"diff", other.string(), bank.string()}, 1, "read 2: Address 101 -> 100\n", ""},
        {{"diff", bank.string(), (scratch.path() / "short.bin").string()},
         2,
         "",
         "not a configuration image"},
        {{"diff", bank.string(), (scratch.path() / "none").string()}, 2, "", "none"},
        {{"diff", bank.string(), (fs::path(QX_TEST_DATA) / "compile" / "bad_row").string()},
         2,
         "",
         "Slave_ID"},
        {{"diff", bank.string()}, 2, "", "usage: qxcfg diff"},
    };
    for (const Case& c : cases) {
        const RunResult r = run_qxcfg(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Comparing never writes: the changed folder's bank.bin is still the sample's.
    EXPECT_EQ(read_all(bank), read_all(scratch.path() / "sample" / "bin" / "bank.bin"));
}

} // namespace
