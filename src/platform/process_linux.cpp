// Starting a program and waiting for it, POSIX: posix_spawn, then polling its state every 10 ms on
// the calling thread, as the updater hand-over expects (no events processed while waiting); a program
// still running at the time-out is ended.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <QProcess>
#include <QString>

#include "core/common/file_io.h"
#include "platform/system_services.h"

extern char** environ;

namespace qx::platform {
namespace {

// How long a program still running at the time-out has to end after being asked to.
constexpr std::chrono::milliseconds kTerminateGrace{1000};

class PosixProcessRunner final : public ProcessRunner {
public:
    RunResult run_and_wait(const std::filesystem::path& program, const std::string& parameters,
                           bool /*hidden*/, std::chrono::milliseconds timeout) override {
        // There is no window state to hand to an X11 or Wayland program, so `hidden` has no effect here.
        const std::string file = program.string();
        std::vector<std::string> args{file};
        for (const QString& a : QProcess::splitCommand(QString::fromStdString(parameters)))
            args.push_back(a.toStdString());
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv.data(), environ);
        if (rc != 0)
            return Status::failure("Cannot start \"" + path_text(program) + "\": " + std::strerror(rc));
        ProgramExit result;

        const auto start = std::chrono::steady_clock::now();
        for (;;) {
            int status = 0;
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid) {
                result.finished = true;
                result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                return result;
            }
            if (done < 0 && errno != EINTR) {
                result.finished = true;
                return result;
            }
            if (std::chrono::steady_clock::now() - start >= timeout)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Still running at the time-out: it is ended, so that no window of it is left behind waiting for
        // a user the caller no longer waits for. Asked to terminate first, killed when it does not within
        // a second; reaped either way.
        ::kill(pid, SIGTERM);
        const auto asked = std::chrono::steady_clock::now();
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(pid, &status, WNOHANG);
            if (done == pid || (done < 0 && errno != EINTR))
                return result;
            if (std::chrono::steady_clock::now() - asked >= kTerminateGrace)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::kill(pid, SIGKILL);
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return result;
    }
};

} // namespace

std::unique_ptr<ProcessRunner> detail::make_process_runner() {
    return std::make_unique<PosixProcessRunner>();
}

} // namespace qx::platform
