#pragma once
// The main window: the active configuration, the five steps, the tool buttons, the new-version link
// and its timer, the language change of all windows, and the wait for an external program.
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>

#include "gui/shell/UNew_Project.h"
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/widgets/file_chooser.h"
#include "gui/widgets/glyphs.h"
#include "gui/widgets/program_wait.h"
#include "platform/platform.h"

class QFileSystemWatcher;
class QLabel;

namespace qx::gui {

class ClickLabel;
class Shape;
class StyledButton;

class TFVururivadueFirmWare final : public QWidget, public LanguageWindow {
    Q_OBJECT
public:
    static constexpr int kFirstCheckIntervalMs = 60000;
    static constexpr int kCheckIntervalMs = 7200000;
    static constexpr std::chrono::milliseconds kProgramWait = gui::kProgramWait;

    // Creating the main window is the program's start-up: folders, settings, language and the active
    // configuration of `exe_folder` are set up in the state before the window shows them.
    TFVururivadueFirmWare(ShellContext& context, const std::filesystem::path& exe_folder,
                          QWidget* parent = nullptr);

    void Set_Lang() override;
    // Not owned; null goes back to the file dialogs.
    void set_file_chooser(FileChooser* chooser) { chooser_ = chooser ? chooser : &dialogs_; }

    // Reports, after the window is shown, what start-up could not do (an unreadable settings file).
    void report_start_up();

    // How a configuration folder goes to the system's trash; a failure gives the system's reason
    // (there may be no trash at all). Tests put their own in its place.
    void set_move_to_trash(std::function<Status(const std::filesystem::path&)> move) {
        move_to_trash_ = std::move(move);
    }

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose
    void showEvent(QShowEvent* event) override;

private:
    // What Timer_Update runs when it fires: the version check, the new-version link shown or hidden,
    // the next check in kCheckIntervalMs.
    void Timer_UpdateTimer();
    void Btn_Click(StyledButton* button);
    void Create_New_Project();
    void Open_Project();
    // Save As, Rename and Delete of the open configuration; the name is asked for in the New
    // configuration dialog, the deletion after a question naming the configuration.
    void Save_Project_As();
    void Rename_Project();
    void Delete_Project();
    void Update_Device(int Type_Update);
    // Shows the Live View over the open configuration as saved.
    void Live_View();
    // Shows the Read from Device dialog; a configuration it saved becomes the open one.
    void Read_From_Device();
    // Makes `name` the open configuration (none when empty), as the Open step does.
    void Open_Configuration(const std::string& name);
    // Asks for a file (proposing "<configuration> - Report.pdf" in the configuration's folder) and
    // writes the report of the saved configuration there; a failure is reported with its reason.
    void Print_Report();
    void LL_UpdateLinkClick(const QString& link);
    void L_QuonixClick();

    // The controls, each named where it is made, part by part from the top.
    void lay_out();
    void lay_out_title();
    void lay_out_tool_buttons();
    void lay_out_configuration_line();
    void lay_out_steps();
    void lay_out_footer();
    void lay_out_keeping_buttons();
    void show_configuration_labels();
    void show_configuration_status();
    // Watches the open configuration's folder and files, so that the status line follows what another
    // program writes there; called whenever another configuration opens and after each change, as a
    // file replaced by renaming drops out of the watch.
    void watch_configuration();
    // Shows the New configuration dialog for `purpose`; true when it created, copied or renamed.
    bool ask_configuration_name(NamePurpose purpose);
    // Enables Timer_Update when both internet options are on, else disables it. A timer already
    // running keeps its count; a stopped one starts its current interval afresh. Runs at start-up and
    // whenever the options store new choices.
    void arm_update_timer();
    // Shows a step's dialog modally when that window exists.
    void show_step(WindowId id);
    StyledButton* step_button(const char* name, Glyph glyph, int left, int top);
    QLabel* grey_label(const char* name, int left, int top, bool bold);

    ShellContext& ctx_;
    std::function<Status(const std::filesystem::path&)> move_to_trash_;
    std::string start_up_problem_;
    DialogFileChooser dialogs_;
    FileChooser* chooser_ = &dialogs_;

    // Controls, named as the program knows them; their object names carry the same names.
    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLabel* LL_Update;
    StyledButton* Btn_Info;
    StyledButton* Btn_Opz;
    StyledButton* Btn_Close;
    QLabel* L_Begin;
    Shape* Shape2;
    QLabel* L_Name_Conf;
    QLabel* L_Name_Conf_L2;
    QLabel* L_Step_1;
    StyledButton* Btn_New;
    StyledButton* Btn_Open;
    QLabel* L_Step_2;
    StyledButton* Btn_Prm_Gen;
    QLabel* L_Step_3;
    StyledButton* Btn_Set_Access;
    // Beside Set Access: the requests watched live; enabled while a configuration is open.
    StyledButton* Btn_LiveView;
    QLabel* L_Step_4;
    StyledButton* Btn_Diagnosis;
    QLabel* L_Step_5;
    StyledButton* Btn_CreateBin;
    StyledButton* Btn_ReadDevice;
    StyledButton* Btn_SaveAs;
    StyledButton* Btn_Rename;
    StyledButton* Btn_Delete;
    // One line about the open configuration: requests per list, diagnosis entries, review errors.
    QLabel* L_Status;
    StyledButton* Btn_Report;
    ClickLabel* L_Quonix;
    Shape* Shape1;
    // A child of the window, with the same object name.
    QTimer Timer_Update{this};
    QFileSystemWatcher* configuration_watcher_;
    // Gathers the burst of change signals of one save into one refresh.
    QTimer configuration_changed_{this};
};

} // namespace qx::gui
