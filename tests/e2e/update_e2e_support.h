#pragma once
// Whole-program runs of Ethernet_Update against qx-device-sim on a loopback address of their own.
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

#include "e2e_support.h"

extern char** environ;

namespace qx::test {

// Runs a program to its end, capturing what it says (as run_qxcfg does).
inline RunResult run_program(const std::string& program, const std::vector<std::string>& args) {
    const TempDir capture;
    const std::filesystem::path out = capture.path() / "stdout";
    const std::filesystem::path err = capture.path() / "stderr";
    std::string command = shell_quoted(program);
    for (const std::string& a : args)
        command += " " + shell_quoted(a);
    command += " >" + shell_quoted(out.string()) + " 2>" + shell_quoted(err.string()) + " </dev/null";
    RunResult r;
    const int raw = std::system(command.c_str());
    r.status = raw != -1 && WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = read_all(out);
    r.err = read_all(err);
    return r;
}

// qx-device-sim in the background on a random 127.x.y.z, so that tests running side by side
// never share the job's fixed ports on one address.
class DeviceSim {
public:
    DeviceSim(const std::filesystem::path& flash, std::vector<std::string> extra) {
        std::random_device seed;
        for (int attempt = 0; attempt < 10 && pid_ <= 0; ++attempt) {
            address_ = "127." + std::to_string(1 + seed() % 254) + "." + std::to_string(seed() % 256) + "." +
                       std::to_string(1 + seed() % 254);
            start(flash, extra);
        }
    }
    // On `address` only: a run that has to use a given address (another program listening there
    // makes running() false).
    DeviceSim(const std::filesystem::path& flash, const std::vector<std::string>& extra, std::string address)
        : address_(std::move(address)) {
        start(flash, extra);
    }
    ~DeviceSim() { stop(); }
    DeviceSim(const DeviceSim&) = delete;
    DeviceSim& operator=(const DeviceSim&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& address() const { return address_; }

    // Stops it (SIGTERM) and gives everything it printed.
    std::string stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            pid_ = -1;
        }
        return read_all(out_);
    }
    std::string output() const { return read_all(out_); }

private:
    void start(const std::filesystem::path& flash, const std::vector<std::string>& extra) {
        out_ = dir_.path() / ("sim_" + address_ + ".log");
        std::vector<std::string> args{QX_DEVICESIM_PATH, "--address", address_, "--flash", flash.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        pid_t pid = -1;
        const int rc = posix_spawn(&pid, QX_DEVICESIM_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return;
        // Ready once it says where it listens; an address taken makes it exit, and another is tried.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < until) {
            if (read_all(out_).find("listening on") != std::string::npos) {
                pid_ = pid;
                return;
            }
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }

    TempDir dir_;
    std::filesystem::path out_;
    std::string address_;
    pid_t pid_ = -1;
};

} // namespace qx::test
