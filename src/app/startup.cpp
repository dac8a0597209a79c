#include "app/startup.h"

#include <QPointer>

#include "gui/live/live_view.h"
#include "gui/settings/UParGen.h"
#include "gui/shell/UAbout.h"
#include "gui/shell/UNew_Project.h"
#include "gui/shell/UOpenConf.h"
#include "gui/shell/USoftOptions.h"
#include "gui/tables/UDiagnosisModbusTCPMaster.h"
#include "gui/tables/USetAccessTCP.h"
#include "gui/update/UBoot.h"
#include "gui/update/read_device.h"

namespace qx::gui {

namespace {

// Built on first use: nothing shows a dialog before the user asks for it, and start-up stays short.
template <class Window> void create(ShellContext& context, TFVururivadueFirmWare* owner, WindowId id) {
    context.windows.add_on_demand(id,
                                  [&context, owner = QPointer<TFVururivadueFirmWare>(owner)]() -> QWidget* {
                                      if (!owner)
                                          return nullptr; // none once the program is ending
                                      return new Window(context, owner);
                                  });
}

} // namespace

std::unique_ptr<TFVururivadueFirmWare> create_windows(ShellContext& context,
                                                      const std::filesystem::path& exe_folder) {
    auto main = std::make_unique<TFVururivadueFirmWare>(context, exe_folder);
    context.windows.add(WindowId::Main, main.get());

    // The other windows, in start-up order, one line each; the main window owns them.
    TFVururivadueFirmWare* owner = main.get();
    create<TFNew_Project>(context, owner, WindowId::NewProject);
    create<TFOpenConf>(context, owner, WindowId::OpenConf);
    create<TFAbout>(context, owner, WindowId::About);
    create<TFSoftOptions>(context, owner, WindowId::SoftOptions);
    create<TFParGen>(context, owner, WindowId::SetCommunication);
    create<TFBoot>(context, owner, WindowId::UpdateDevice);
    create<TFSetAccessTCP>(context, owner, WindowId::SetAccess);
    create<TFDiagnosisModbusTCPMaster>(context, owner, WindowId::Diagnosis);
    create<TFReadDevice>(context, owner, WindowId::ReadDevice);
    register_live_view(context, owner);
    return main;
}

} // namespace qx::gui
