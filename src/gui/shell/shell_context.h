#pragma once
// What every window is handed at creation: the program-wide state, the message service, the platform
// services and the other windows. No window keeps a global of its own.
#include "core/shell/version_check.h"
#include "gui/shell/version_service.h"

namespace qx {
struct AppState;
}
namespace qx::platform {
struct Platform;
}

namespace qx::gui {

class MessageService;
class WindowRegistry;

struct ShellContext {
    AppState& state;
    MessageService& messages;
    platform::Platform& platform;
    WindowRegistry& windows;
    // Where the version check asks and how long it may wait; tests point it at loopback.
    VersionQuery version_query{};
    // The one version check of the run.
    VersionService version_service{};
};

} // namespace qx::gui
