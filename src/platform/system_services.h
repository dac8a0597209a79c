#pragma once
// The per-system implementations behind system_platform(); each *_linux.cpp / *_win.cpp defines its own.
#include <memory>

#include "platform/platform.h"

namespace qx::platform::detail {

std::unique_ptr<ProcessRunner> make_process_runner();
std::unique_ptr<Pinger> make_pinger();

} // namespace qx::platform::detail
