#pragma once
// The New configuration dialog: a name, checked and created as a folder under PROJECTS.
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/widgets/styled_dialog.h"

class QLabel;
class QLineEdit;

namespace qx::gui {

class StyledButton;

class TFNew_Project final : public StyledDialog, public LanguageWindow {
    Q_OBJECT
public:
    explicit TFNew_Project(ShellContext& context, QWidget* parent = nullptr);

    // An empty name box with the focus, each time.
    bool FormShow() override;
    void Set_Lang() override;
    void Btn_OKClick();

    QLabel* Label1;
    QLineEdit* E_New_Proj;
    StyledButton* Btn_OK;
    StyledButton* Btn_Cancel;

private:
    ShellContext& ctx_;
};

} // namespace qx::gui
