#pragma once
// Starting another program and waiting for its end with the windows held still: a wait cursor, no
// input taken meanwhile, and none of what the user pressed during the wait acting afterwards.
#include <chrono>
#include <filesystem>
#include <string>

#include "platform/platform.h"

class QWidget;

namespace qx::gui {

class MessageService;

// How long a started program is waited for before it is ended.
inline constexpr std::chrono::milliseconds kProgramWait{150000};

// Runs `program` with `parameters` (without a window when `hidden`) and waits for its end, at most `wait`. A
// failed start is reported through `messages` over `parent`; the outcome is returned for the caller to show.
platform::RunResult run_program_and_wait(platform::ProcessRunner& runner, MessageService& messages,
                                         QWidget* parent, const std::filesystem::path& program,
                                         const std::string& parameters, bool hidden,
                                         std::chrono::milliseconds wait = kProgramWait);

} // namespace qx::gui
