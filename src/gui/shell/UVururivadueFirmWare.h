#pragma once
// The main window: the active configuration, the five steps, the tool buttons, the new-version link
// and its timer, the language change of all windows, and the wait for an external program.
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/platform.h"
#include "shell/shell_context.h"
#include "shell/window_registry.h"
#include "widgets/glyphs.h"

class QLabel;

namespace qx::gui {

class Click_Label;
class Shape;
class Styled_Button;

class TFVururivadueFirmWare final : public QWidget, public Language_Window {
    Q_OBJECT
public:
    static constexpr int First_Check_Interval_Ms = 60000;
    static constexpr int Check_Interval_Ms = 7200000;
    static constexpr std::chrono::milliseconds Program_Wait{150000};

    // Creating the main window is the program's start-up: folders, settings, language and the active
    // configuration of `exe_folder` are set up in the state before the window shows them.
    TFVururivadueFirmWare(Shell_Context& context, const std::filesystem::path& exe_folder, QWidget* parent = nullptr);

    void Set_Lang() override;
    void Change_Language();
    void Btn_Click(Styled_Button* button);
    void Create_New_Project();
    void Open_Project();
    void Update_Device(int Type_Update);
    // Starts the program and waits for its end (at most Program_Wait) with a wait cursor, taking no
    // input meanwhile. A failed start is reported here; the outcome is returned for the caller to show.
    platform::Run_Result Start_Program(const std::filesystem::path& NomeSW, const std::string& Parameter,
                                       bool tipo);
    void Timer_UpdateTimer();
    void LL_UpdateLinkClick(const QString& link);
    void L_QuonixClick();

    // The version check the timer runs; true when a newer version exists. A later part of the
    // program installs the real check; until then there is never a newer version.
    void set_version_check(std::function<bool()> check) { check_version_ = std::move(check); }

    // Reports, after the window is shown, what start-up could not do (an unreadable settings file).
    void Report_Start_Up();

    // Controls, named as the program knows them.
    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
    QLabel* LL_Update;
    Styled_Button* Btn_Info;
    Styled_Button* Btn_Opz;
    Styled_Button* Btn_Close;
    QLabel* L_Begin;
    Shape* Shape2;
    QLabel* L_Name_Conf;
    QLabel* L_Name_Conf_L2;
    QLabel* L_Step_1;
    Styled_Button* Btn_New;
    Styled_Button* Btn_Open;
    QLabel* L_Step_2;
    Styled_Button* Btn_Prm_Gen;
    QLabel* L_Step_3;
    Styled_Button* Btn_Set_Access;
    QLabel* L_Step_4;
    Styled_Button* Btn_Diagnosis;
    QLabel* L_Step_5;
    Styled_Button* Btn_CreateBin;
    Click_Label* L_Quonix;
    Shape* Shape1;
    QTimer Timer_Update;

protected:
    void closeEvent(QCloseEvent* event) override; // FormClose
    void showEvent(QShowEvent* event) override;

private:
    void lay_out();
    void Show_Configuration_Labels();
    // Shows a step's dialog modally when that window exists.
    void show_step(Window_Id id);
    Styled_Button* step_button(Glyph glyph, int left, int top);
    QLabel* grey_label(int left, int top, bool bold);

    Shell_Context& ctx_;
    std::function<bool()> check_version_;
    std::string start_up_problem_;
};

} // namespace qx::gui
