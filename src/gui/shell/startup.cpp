#include "shell/startup.h"

#include "settings/UParGen.h"
#include "shell/UAbout.h"
#include "shell/UNew_Project.h"
#include "shell/UOpenConf.h"
#include "tables/UDiagnosisModbusTCPMaster.h"
#include "tables/USetAccessTCP.h"

namespace qx::gui {

namespace {

template <class Window> void create(Shell_Context& context, QWidget* owner, Window_Id id) {
    context.windows.add(id, new Window(context, owner));
}

} // namespace

std::unique_ptr<TFVururivadueFirmWare> Create_Windows(Shell_Context& context,
                                                      const std::filesystem::path& exe_folder) {
    auto main = std::make_unique<TFVururivadueFirmWare>(context, exe_folder);
    context.windows.add(Window_Id::Main, main.get());

    // The other windows, in start-up order, one line each; the main window owns them.
    QWidget* owner = main.get();
    create<TFNew_Project>(context, owner, Window_Id::New_Project);
    create<TFOpenConf>(context, owner, Window_Id::Open_Conf);
    create<TFAbout>(context, owner, Window_Id::About);
    create<TFParGen>(context, owner, Window_Id::Set_Communication);
    // Still to come: Soft_Options (before Set_Communication) and Update_Device (before Set_Access).
    create<TFSetAccessTCP>(context, owner, Window_Id::Set_Access);
    create<TFDiagnosisModbusTCPMaster>(context, owner, Window_Id::Diagnosis);
    return main;
}

} // namespace qx::gui
