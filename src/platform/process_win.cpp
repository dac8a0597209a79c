// Starting a program and waiting for it, Windows: the shell's execute service (default verb, no
// working folder, so the program inherits ours), then the process's exit code read every 10 ms until
// it is no longer STILL_ACTIVE or the time-out passes, when it is ended. No window messages are
// processed meanwhile.
// shellapi.h needs windows.h first.
#include <windows.h>

#include <shellapi.h>

#include <thread>

#include "core/common/file_io.h"
#include "core/common/system_message_win.h"
#include "platform/system_services.h"

namespace qx::platform {
namespace {

std::wstring wide(const std::string& utf8) {
    if (utf8.empty())
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring result(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), result.data(), size);
    return result;
}

class ShellProcessRunner final : public ProcessRunner {
public:
    RunResult run_and_wait(const std::filesystem::path& program, const std::string& parameters, bool hidden,
                           std::chrono::milliseconds timeout) override {
        const std::wstring file = program.wstring();
        const std::wstring args = wide(parameters);
        SHELLEXECUTEINFOW info{};
        info.cbSize = sizeof info;
        // The shell's own error box stays off: the caller reports a failed start itself.
        info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
        info.lpFile = file.c_str();
        info.lpParameters = args.empty() ? nullptr : args.c_str();
        info.nShow = hidden ? SW_HIDE : SW_SHOWNORMAL;
        if (!ShellExecuteExW(&info) || !info.hProcess)
            return Status::failure("Cannot start \"" + path_text(program) +
                                   "\": " + system_message(GetLastError()));
        ProgramExit result;
        const ULONGLONG start = GetTickCount64();
        for (;;) {
            DWORD code = STILL_ACTIVE;
            if (!GetExitCodeProcess(info.hProcess, &code) || code != STILL_ACTIVE) {
                result.finished = true;
                result.exit_code = static_cast<int>(code);
                break;
            }
            if (GetTickCount64() - start >= static_cast<ULONGLONG>(timeout.count())) {
                // Still running at the time-out: ended, so that no window of it is left behind
                // waiting for a user the caller no longer waits for.
                TerminateProcess(info.hProcess, 1);
                WaitForSingleObject(info.hProcess, 5000);
                break;
            }
            WaitForSingleObject(info.hProcess, 10);
        }
        CloseHandle(info.hProcess);
        return result;
    }
};

} // namespace

std::unique_ptr<ProcessRunner> detail::make_process_runner() {
    return std::make_unique<ShellProcessRunner>();
}

} // namespace qx::platform
