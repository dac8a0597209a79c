#pragma once
// What every window is handed at creation: the program-wide state, the message service, the platform
// services and the other windows. No window keeps a global of its own.
#include "shell/version_check.h"

namespace qx {
struct App_State;
}
namespace qx::platform {
struct Platform;
}

namespace qx::gui {

class Message_Service;
class Window_Registry;

struct Shell_Context {
    App_State& state;
    Message_Service& messages;
    platform::Platform& platform;
    Window_Registry& windows;
    // Where the version check asks and how long it may wait; tests point it at loopback.
    VersionQuery version_query{};
};

} // namespace qx::gui
