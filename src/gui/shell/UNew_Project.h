#pragma once
// The New configuration dialog: a name, checked and created as a folder under PROJECTS. The same
// dialog asks for the name of a copy of the open configuration (Save As), for its new name, and for
// the name of a configuration read from a device (checked only: its caller writes it).
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/widgets/styled_dialog.h"

class QLabel;
class QLineEdit;

namespace qx::gui {

class StyledButton;

enum class NamePurpose { New, SaveAs, Rename, FromDevice };

class TFNew_Project final : public StyledDialog, public LanguageWindow {
    Q_OBJECT
public:
    explicit TFNew_Project(ShellContext& context, QWidget* parent = nullptr);

    // What the name is for until the next call; New when the dialog is made.
    void set_purpose(NamePurpose purpose);
    NamePurpose purpose() const { return purpose_; }

    // The name box with the focus, each time: empty for a new configuration or one read from a
    // device, the open one's name, selected, for a copy or a new name.
    bool FormShow() override;
    void Set_Lang() override;
    // The name as typed.
    std::string name() const;

private:
    void Btn_OKClick();

    ShellContext& ctx_;
    QLabel* Label1;
    QLineEdit* E_New_Proj;
    StyledButton* Btn_OK;
    StyledButton* Btn_Cancel;
    NamePurpose purpose_ = NamePurpose::New;
};

} // namespace qx::gui
