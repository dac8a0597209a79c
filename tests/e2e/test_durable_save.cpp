// A save survives a crash right after it: watched from outside with strace, qxcfg compile puts the
// new file's bytes on the disk before the rename, and the folder's new entry after it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "testkit/e2e_support.h"

namespace {

namespace fs = std::filesystem;

#ifdef __linux__
TEST(DurableSave, TheFolderIsSyncedAfterTheRename) {
    if (std::system("strace -qq -e trace=none true >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no strace here, or this system lets no program trace another";
    qx::test::TempDir scratch;
    const fs::path conf = qx::test::copy_test_configuration(scratch.path() / "sample");
    const fs::path log = scratch.path() / "trace";
    // The leak checker of a sanitizer build cannot work under a tracer; the traced run goes without it.
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    const qx::test::RunResult r =
        qx::test::run_program("env", {"ASAN_OPTIONS=" + options, "strace", "-f", "-qq", "-e",
                                      "trace=openat,rename,renameat,renameat2,fsync,fdatasync", "-o",
                                      log.string(), QXCFG_PATH, "compile", conf.string()});
    ASSERT_EQ(r.status, 0) << r.err;

    // The calls in order, each with the descriptor or names it concerns.
    std::ifstream in(log);
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);)
        calls.push_back(line);
    const std::string bin = (conf / "bin").string();
    int temporary_fd = -1, folder_fd = -1;
    std::size_t synced_file = 0, renamed = 0, synced_folder = 0;
    const std::regex open_temporary("openat\\(.*\"" + bin +
                                    "/bank\\.bin\\.tmp[0-9]+\".*O_CREAT.*\\) = ([0-9]+)");
    const std::regex open_folder("openat\\(.*\"" + bin + "\".*O_DIRECTORY.*\\) = ([0-9]+)");
    const std::regex rename_call("rename(at2?)?\\(.*bank\\.bin\\.tmp[0-9]+\".*\"" + bin +
                                 "/bank\\.bin\".*= 0");
    for (std::size_t i = 0; i < calls.size(); ++i) {
        std::smatch m;
        if (std::regex_search(calls[i], m, open_temporary))
            temporary_fd = std::stoi(m[1]);
        else if (renamed && std::regex_search(calls[i], m, open_folder))
            folder_fd = std::stoi(m[1]);
        else if (std::regex_search(calls[i], rename_call))
            renamed = i + 1;
        else if (calls[i].find("fsync(" + std::to_string(temporary_fd) + ")") != std::string::npos &&
                 !renamed)
            synced_file = i + 1;
        else if (folder_fd >= 0 &&
                 calls[i].find("fsync(" + std::to_string(folder_fd) + ")") != std::string::npos)
            synced_folder = i + 1;
    }
    std::string trace;
    for (const std::string& c : calls)
        trace += c + "\n";
    ASSERT_GE(temporary_fd, 0) << trace;
    EXPECT_GT(synced_file, 0u) << "the new file's bytes were not synced before the rename\n" << trace;
    EXPECT_GT(renamed, synced_file) << trace;
    EXPECT_GT(synced_folder, renamed) << "the folder was not synced after the rename\n" << trace;
}
#endif

} // namespace
