#pragma once
// The composition root: the windows of a run in start-up order, the main window first (its creation
// sets up the program-wide state and the string table), then every other window, built on its first
// showing and wired to the main window. All of them live until the program ends.
#include <filesystem>
#include <memory>

#include "gui/shell/UVururivadueFirmWare.h"

namespace qx::gui {

std::unique_ptr<TFVururivadueFirmWare> create_windows(ShellContext& context,
                                                      const std::filesystem::path& exe_folder);

} // namespace qx::gui
