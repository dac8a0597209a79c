#pragma once
// Whole-program runs of Ethernet_Update against qx-device-sim on a loopback address of their own.
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include "testkit/e2e_support.h"

namespace qx::test {

// qx-device-sim in the background on a random 127.x.y.z, so that tests running side by side
// never share the job's fixed ports on one address. Under Wine a socket bound to a loopback address
// other than 127.0.0.1 sends from 127.0.0.1, whose answers the updater rightly passes over as
// foreign: there the simulator takes 127.0.0.1, and the tests that start one run one at a time.
class DeviceSim {
public:
    DeviceSim(const std::filesystem::path& flash, std::vector<std::string> extra) {
#ifdef _WIN32
        address_ = "127.0.0.1";
        start(flash, extra);
#else
        std::random_device seed;
        for (int attempt = 0; attempt < 10 && !running_; ++attempt) {
            address_ = "127." + std::to_string(1 + seed() % 254) + "." + std::to_string(seed() % 256) + "." +
                       std::to_string(1 + seed() % 254);
            start(flash, extra);
        }
#endif
    }
    // On `address` only: a run that has to use a given address (another program listening there
    // makes running() false).
    DeviceSim(const std::filesystem::path& flash, const std::vector<std::string>& extra, std::string address)
        : address_(std::move(address)) {
        start(flash, extra);
    }
    // A line of `devices` on `first` and the addresses after it, their flashes in `flash_dir`.
    DeviceSim(std::size_t devices, std::string first, const std::filesystem::path& flash_dir,
              std::vector<std::string> extra)
        : address_(std::move(first)) {
        std::vector<std::string> options{"--devices", std::to_string(devices), "--flash-dir",
                                         path_text(flash_dir)};
        options.insert(options.end(), extra.begin(), extra.end());
        launch(options);
    }
    ~DeviceSim() {
        stop();
    }
    DeviceSim(const DeviceSim&) = delete;
    DeviceSim& operator=(const DeviceSim&) = delete;

    bool running() const {
        return running_;
    }
    const std::string& address() const {
        return address_;
    }

    // Stops it (POSIX: SIGTERM) and gives everything it printed.
    std::string stop() {
        if (running_)
            end(false);
        return read_all(out_);
    }
    std::string output() const {
        return read_all(out_);
    }

private:
    void start(const std::filesystem::path& flash, const std::vector<std::string>& extra) {
        std::vector<std::string> options{"--flash", path_text(flash)};
        options.insert(options.end(), extra.begin(), extra.end());
        launch(options);
    }
    // Starts it on address_ with `options`; it is ready once it says where it listens (a line says so
    // once every device listens).
    void launch(const std::vector<std::string>& options) {
        out_ = dir_.path() / ("sim_" + address_ + ".log");
        std::vector<std::string> args{QX_DEVICESIM_PATH, "--address", address_};
        args.insert(args.end(), options.begin(), options.end());
        if (!spawn(args))
            return;
        // Ready once it says where it listens; an address taken makes it exit, and another is tried.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            if (read_all(out_).find("listening on") != std::string::npos) {
                running_ = true;
                return;
            }
            if (exited())
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        end(true);
    }

#ifdef _WIN32
    // Its output into out_, through an inheritable handle that lets the test read along.
    bool spawn(const std::vector<std::string>& args) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE log =
            ::CreateFileW(out_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (log == INVALID_HANDLE_VALUE)
            return false;
        std::string line;
        for (const std::string& a : args)
            line += (line.empty() ? "\"" : " \"") + a + "\""; // a Windows file name holds no quote
        std::wstring command = path_from_utf8(line).wstring();
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = nullptr;
        startup.hStdOutput = log;
        startup.hStdError = log;
        PROCESS_INFORMATION info{};
        const BOOL ok = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                                         nullptr, nullptr, &startup, &info);
        ::CloseHandle(log);
        if (!ok)
            return false;
        ::CloseHandle(info.hThread);
        process_ = info.hProcess;
        return true;
    }
    bool exited() {
        if (::WaitForSingleObject(process_, 0) != WAIT_OBJECT_0)
            return false;
        ::CloseHandle(process_);
        process_ = nullptr;
        return true;
    }
    // Windows has no SIGTERM for a console program without a console: the simulator writes what it
    // received as it goes, so ending it at once loses nothing the tests read.
    void end(bool /*kill*/) {
        if (!process_)
            return;
        ::TerminateProcess(process_, 0);
        ::WaitForSingleObject(process_, INFINITE);
        ::CloseHandle(process_);
        process_ = nullptr;
        running_ = false;
    }
    HANDLE process_ = nullptr;
#else
    bool spawn(std::vector<std::string> args) {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int rc = posix_spawn(&pid_, QX_DEVICESIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0;
    }
    bool exited() {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) != pid_)
            return false;
        pid_ = -1;
        return true;
    }
    void end(bool kill) {
        if (pid_ <= 0)
            return;
        ::kill(pid_, kill ? SIGKILL : SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        running_ = false;
    }
    pid_t pid_ = -1;
#endif

    TempDir dir_;
    std::filesystem::path out_;
    std::string address_;
    bool running_ = false;
};

} // namespace qx::test
