// qxcfg against special, huge and hostile files: every verb ends with exit 1 and a message that
// names the file and the reason, quickly and within bounded memory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "testkit/e2e_support.h"
#include "testkit/json_checker.h"

namespace {

namespace fs = std::filesystem;
using qx::test::read_all;
using qx::test::run_qxcfg;
using qx::test::RunResult;
using qx::test::TempDir;
using qx::test::write_all;

#ifndef _WIN32
// Ten seconds and 512 MiB of address space: a run that blocks or grows is ended and shows up as a
// status other than 1. (Under the sanitizers, time only: they reserve terabytes of address space.)
#ifdef QX_SANITIZED
const std::string kLimits = "exec timeout -s KILL 30 ";
#else
// Prefixed to the shell command that runs qxcfg. ulimit -v counts KiB, so 524288 is 512 MiB.
const std::string kLimits = "ulimit -v 524288; exec timeout -s KILL 10 ";
#endif

// Kinds of non-regular or oversized entry placed where qxcfg expects a file.
enum class Special { DevZero, Fifo, Folder, SparseHuge };

struct SpecialCase {
    Special kind;
    const char* name;
    const char* reason; // in the message
};

// Each reason is the text expected in the message. 1610612736 is the size make_special gives the
// sparse file.
const SpecialCase kSpecials[] = {
    {Special::DevZero, "a link to /dev/zero", "it is a device, not a regular file"},
    {Special::Fifo, "a FIFO", "it is a named pipe, not a regular file"},
    {Special::Folder, "a folder", "it is a folder, not a file"},
    {Special::SparseHuge, "a sparse file past the limit",
     "it holds 1610612736 bytes, more than the 67108864 bytes this program reads from one file"},
};

void make_special(Special kind, const fs::path& at) {
    switch (kind) {
    case Special::DevZero:
        // A symbolic link, so the path looks like a file name but reads from the zero device
        // without end.
        fs::create_symlink("/dev/zero", at);
        break;
    case Special::Fifo:
        // With no writer ever attached, a plain open of this FIFO for reading would block, so
        // qxcfg must refuse it without reading.
        ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0);
        break;
    case Special::Folder:
        fs::create_directory(at);
        break;
    case Special::SparseHuge:
        write_all(at, "<Par_Gen>");
        // 3 << 29 is 1610612736, above the 67108864-byte limit in the expected reason. resize_file
        // extends the file without writing data, so it takes little disk.
        fs::resize_file(at, (std::uintmax_t{3} << 29)); // 1.5 GiB, nearly all of it a hole
        break;
    }
}
#endif

} // namespace

// Each special kind is placed in turn as each of the three configuration files. Then it is passed
// directly to strings and to dump.
TEST(CliHostile, SpecialFilesEndEveryVerbWithAMessage) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs, /dev/zero and sparse files are POSIX cases";
#else
    for (const SpecialCase& c : kSpecials) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"ParGen.xml", "ModbusTCPM_SetAccess.xml", "Diagnosis.xml"}) {
            SCOPED_TRACE(file);
            TempDir scratch;
            const fs::path conf = scratch.path() / "conf";
            fs::create_directories(conf / "bin");
            // The folder holds only bin and this special entry.
            make_special(c.kind, conf / file);

            // check reports on standard output: the file name first, then the path in quotes and
            // the reason.
            const RunResult check = run_qxcfg({"check", conf.string()}, kLimits);
            EXPECT_EQ(check.status, 1) << check.out << check.err;
            EXPECT_NE(check.out.find(std::string(file) + ": Cannot read the file \"" +
                                     (conf / file).string() + "\": " + c.reason),
                      std::string::npos)
                << check.out;

            const RunResult compile = run_qxcfg({"compile", conf.string()}, kLimits);
            EXPECT_EQ(compile.status, 1) << compile.out << compile.err;
            EXPECT_NE(compile.err.find(c.reason), std::string::npos) << compile.err;
            // A failed compile must leave no bank.bin behind.
            EXPECT_FALSE(fs::exists(conf / "bin" / "bank.bin"));
        }

        TempDir scratch;
        const fs::path special = scratch.path() / "special";
        make_special(c.kind, special);
        // strings fails on the special path before printing anything, so standard output stays
        // empty.
        const RunResult strings = run_qxcfg({"strings", "--language", special.string()}, kLimits);
        EXPECT_EQ(strings.status, 1) << strings.err;
        EXPECT_NE(strings.err.find(c.reason), std::string::npos) << strings.err;
        EXPECT_TRUE(strings.out.empty());

        const RunResult dump = run_qxcfg({"dump", special.string()}, kLimits);
        EXPECT_EQ(dump.status, 1) << dump.out << dump.err;
        if (c.kind == Special::SparseHuge) // any regular file is reported by its size
            EXPECT_NE(dump.out.find("Problem: wrong size: 1610612736 bytes"), std::string::npos) << dump.out;
        else
            EXPECT_NE(dump.err.find(c.reason), std::string::npos) << dump.err;

        // For a script, the failure is a JSON object as well.
        const RunResult json = run_qxcfg({"dump", special.string(), "--json"}, kLimits);
        EXPECT_EQ(json.status, 1) << json.out << json.err;
        if (c.kind == Special::SparseHuge) {
            EXPECT_NE(json.out.find(R"("size":1610612736,"expected_size":35072,"valid":false)"),
                      std::string::npos)
                << json.out;
        } else {
            // A non-regular file gives exactly one JSON object: the file, valid false and the
            // error. The quotes around the path inside the error are escaped.
            EXPECT_EQ(json.out, R"({"file":")" + special.string() +
                                    R"(","valid":false,"error":"Cannot read the file \")" + special.string() +
                                    "\\\": " + c.reason + "\"}\n");
            EXPECT_NE(json.err.find(c.reason), std::string::npos) << json.err;
        }
    }
#endif
}

// /dev/full accepts the open but fails every write with ENOSPC. So each verb that writes to
// standard output hits a write error.
TEST(CliHostile, AFailedWriteToStandardOutputFailsEveryVerb) {
#ifdef _WIN32
    GTEST_SKIP() << "/dev/full is a Linux device";
#else
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    TempDir scratch;
    const fs::path conf = qx::test::copy_test_configuration(scratch.path() / "conf");
    ASSERT_EQ(run_qxcfg({"compile", conf.string()}).status, 0);
    const std::string bank = (conf / "bin" / "bank.bin").string();
    const std::vector<std::vector<std::string>> runs = {
        {"--help"},
        {"--version"},
        {"strings"},
        {"strings", "--template"},
        {"check", conf.string()},
        {"compile", conf.string()},
        {"dump", bank},
        {"dump", bank, "--json"},
    };
    for (const std::vector<std::string>& args : runs) {
        // Labels the run by its first and last argument, e.g. "dump --json", or just "--help" for
        // a single argument.
        SCOPED_TRACE(args.front() + (args.size() > 1 ? " " + args.back() : ""));
        // Each works with a normal standard output ...
        EXPECT_EQ(run_qxcfg(args).status, 0);
        // ... and fails, saying so, when it cannot write there.
        const TempDir capture;
        // Built by hand so that standard output can go to /dev/full and standard error to a file
        // that is read back.
        std::string command = qx::test::shell_quoted(QXCFG_PATH);
        for (const std::string& a : args)
            command += " " + qx::test::shell_quoted(a);
        const fs::path err = capture.path() / "stderr";
        command += " >/dev/full 2>" + qx::test::shell_quoted(err.string());
        // std::system returns a wait status here. WIFEXITED rules out a death by signal before
        // WEXITSTATUS reads the exit code.
        const int raw = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(raw));
        EXPECT_EQ(WEXITSTATUS(raw), 1);
        EXPECT_NE(read_all(err).find("cannot write to standard output: No space left on device"),
                  std::string::npos)
            << read_all(err);
    }
#endif
}

TEST(CliHostile, DumpOfAwkwardFileNames) {
#ifdef _WIN32
    GTEST_SKIP() << "these names are not allowed on Windows";
#else
    TempDir scratch;
    const fs::path conf = qx::test::copy_test_configuration(scratch.path() / "conf");
    ASSERT_EQ(run_qxcfg({"compile", conf.string()}).status, 0);
    const std::string bank = read_all(conf / "bin" / "bank.bin");
    for (const std::string name :
         {"line\nFile: forged\n\"quoted\".bin", "latin-1 caf\xE9.bin", "escape \x1B[2J and tab\t.bin"}) {
        SCOPED_TRACE(name);
        const fs::path file = scratch.path() / name;
        write_all(file, bank);
        const RunResult json = run_qxcfg({"dump", file.string(), "--json"});
        EXPECT_EQ(json.status, 0) << json.err;
        EXPECT_TRUE(qx::test::JsonChecker(json.out).valid()) << json.out;

        const RunResult text = run_qxcfg({"dump", file.string()});
        EXPECT_EQ(text.status, 0) << text.err;
        // The newline in the name must not reach the text output raw, or "File: forged" would
        // start a line of its own.
        EXPECT_EQ(text.out.find("\nFile: forged"), std::string::npos) << text.out;
        const std::string first_line = text.out.substr(0, text.out.find('\n'));
        // No byte of the first line may be a control character below 0x20; bytes from 0x80 up pass
        // this check.
        for (const char c : first_line)
            EXPECT_GE(static_cast<unsigned char>(c), 0x20u) << first_line;

        // A name that cannot be read gives a valid JSON error object as well.
        const fs::path missing = scratch.path() / (name + ".missing");
        const RunResult failed = run_qxcfg({"dump", missing.string(), "--json"});
        EXPECT_EQ(failed.status, 1);
        EXPECT_TRUE(qx::test::JsonChecker(failed.out).valid()) << failed.out;
        EXPECT_NE(failed.out.find(R"("valid":false,"error":"Cannot read the file)"), std::string::npos)
            << failed.out;
        EXPECT_NE(failed.err.find("No such file or directory"), std::string::npos) << failed.err;
    }
#endif
}
