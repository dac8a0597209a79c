#pragma once
// The Software options dialog: the user-interface language picked from the language files present,
// the internet options with the version check on demand, and the two table-editing options. OK
// stores the choices in the program-wide state; the main window then saves them.
#include <QStringList>
#include <array>

#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/widgets/styled_dialog.h"
#include "platform/version_server.h"

class QCheckBox;
class QLabel;
class QTabWidget;

namespace qx::gui {

class ClickLabel;
class StyledButton;

class TFSoftOptions final : public StyledDialog, public LanguageWindow {
    Q_OBJECT
public:
    explicit TFSoftOptions(ShellContext& context, QWidget* parent = nullptr);

    void Set_Lang() override;
    void Create_Lang_List();
    void Update_Lang_Page(int Num_Page);
    void Btn_NextClick(StyledButton* sender);
    // Place k (1 to 6) of the current page was clicked.
    void LangClick(int place);
    void Update_CheckBox();
    void CB_En_ConClick();
    void Btn_OKClick();
    void Btn_Check_UpdateClick();
    void LL_Check_UpdateLinkClick(const QString& link);

    // The language files offered, English always among them; the page of them on show; the language
    // the dialog currently has in use.
    const QStringList& languages() const { return SL_Languages; }
    int shown_page() const { return Show_Page; }
    const QString& language_in_use() const { return Language_In_Use; }

    // Shown under English when the language folder holds no language file.
    QLabel* no_languages_label() const { return no_languages_; }

    // Each showing starts from the program's settings and the language files found now.
    bool FormShow() override;

private:
    QStringList SL_Languages;
    int Show_Page = 1;
    QString Language_In_Use;

    // Controls, named as the program knows them; their object names carry the same names.
    QTabWidget* PC_Options;
    QWidget* TS_Language;
    QWidget* TS_Con_Options;
    QWidget* TS_Soft_Settings;
    QLabel* L_Sel_Lang;
    ClickLabel* I_L1;
    ClickLabel* L_L1;
    ClickLabel* I_L2;
    ClickLabel* L_L2;
    ClickLabel* I_L3;
    ClickLabel* L_L3;
    ClickLabel* I_L4;
    ClickLabel* L_L4;
    ClickLabel* I_L5;
    ClickLabel* L_L5;
    ClickLabel* I_L6;
    ClickLabel* L_L6;
    QLabel* L_Page_Lang;
    StyledButton* Btn_Prev;
    StyledButton* Btn_Next;
    QCheckBox* CB_En_Con;
    QCheckBox* CB_Update;
    StyledButton* Btn_Check_Update;
    QLabel* LL_Check_Update;
    QCheckBox* CB_Soft_Set_Jump_Table;
    QCheckBox* CB_DoubleClick_Auto_Size;
    StyledButton* Btn_OK;
    StyledButton* Btn_Cancel;

    struct Place {
        ClickLabel* picture;
        ClickLabel* label;
    };
    void lay_out_language_page();
    void lay_out_connection_page();
    void lay_out_settings_page();
    void show_flag(ClickLabel* picture, const QString& name);

    ShellContext& ctx_;
    std::array<Place, 6> places_{};
    bool no_language_files_ = false;
    QLabel* no_languages_ = nullptr;
};

} // namespace qx::gui
