#pragma once
// Runs qxcfg as a process, the way a script would, and captures what it says.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "core/common/file_io.h"
#include "testkit/test_support.h"

namespace qx::test {

struct RunResult {
    int status = -1; // the exit status; -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// One argument for the shell, whatever it holds: blanks, quotes, $, backslashes.
inline std::string shell_quoted(const std::string& s) {
#ifdef _WIN32
    // cmd.exe: a file name cannot hold a double quote.
    return "\"" + s + "\"";
#else
    std::string out = "'";
    for (const char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
#endif
}

// Runs `program` with `args` to its end, without standard input; stdout and stderr go to files in a
// folder of their own, so nothing lands in a folder under test. `limits`, when given, is a shell
// prefix run before the program (POSIX: "ulimit -v ...; exec timeout ...").
inline RunResult run_program(const std::string& program, const std::vector<std::string>& args,
                             const std::string& limits = {}) {
    const TempDir capture;
    const std::filesystem::path out = capture.path() / "stdout";
    const std::filesystem::path err = capture.path() / "stderr";
    std::string command = limits + shell_quoted(program);
    for (const std::string& a : args)
        command += " " + shell_quoted(a);
    command += " >" + shell_quoted(path_text(out)) + " 2>" + shell_quoted(path_text(err));
    RunResult r;
#ifdef _WIN32
    // cmd.exe strips one outer pair of quotes; the wide call keeps names outside the ANSI code page.
    command = "\"" + command + " <NUL\"";
    r.status = ::_wsystem(path_from_utf8(command).c_str());
#else
    command += " </dev/null";
    const int raw = std::system(command.c_str());
    r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
    r.out = read_all(out);
    r.err = read_all(err);
    return r;
}

#ifdef QXCFG_PATH
inline RunResult run_qxcfg(const std::vector<std::string>& args, const std::string& limits = {}) {
    return run_program(QXCFG_PATH, args, limits);
}
#endif

#ifdef QX_TEST_DATA
// The test configuration `name` (a folder of tests/data/compile) copied into the folder `conf`,
// made when missing; `conf`.
inline std::filesystem::path copy_test_configuration(const std::filesystem::path& conf,
                                                     const char* name = "sample") {
    std::filesystem::create_directories(conf);
    std::filesystem::copy(std::filesystem::path(QX_TEST_DATA) / "compile" / name, conf,
                          std::filesystem::copy_options::recursive);
    return conf;
}
#endif

} // namespace qx::test
