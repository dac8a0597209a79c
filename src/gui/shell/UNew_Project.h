#pragma once
// The New configuration dialog: a name, checked and created as a folder under PROJECTS.
#include "shell/shell_context.h"
#include "shell/window_registry.h"
#include "widgets/styled_dialog.h"

class QLabel;
class QLineEdit;

namespace qx::gui {

class Styled_Button;

class TFNew_Project final : public Styled_Dialog, public Language_Window {
    Q_OBJECT
public:
    explicit TFNew_Project(Shell_Context& context, QWidget* parent = nullptr);

    void Set_Lang() override;
    void Btn_OKClick();

    QLabel* Label1;
    QLineEdit* E_New_Proj;
    Styled_Button* Btn_OK;
    Styled_Button* Btn_Cancel;

protected:
    void showEvent(QShowEvent* event) override; // FormShow

private:
    Shell_Context& ctx_;
};

} // namespace qx::gui
