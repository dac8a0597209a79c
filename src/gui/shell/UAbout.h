#pragma once
// The About box: software name, code, version and manual code, and the maker's home page. Its texts
// are fixed English texts, so a language change leaves them alone.
#include <QDialog>

#include "gui/shell/shell_context.h"

class QLabel;

namespace qx::gui {

class ClickLabel;
class StyledButton;

class TFAbout final : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(ShellContext& context, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override; // FormShow
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Label4Click();

    ShellContext& ctx_;
    ClickLabel* Image2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label6;
    QLabel* Label9;
    QLabel* Label3;
    QLabel* Label10;
    QLabel* Label8;
    QLabel* Label12;
    ClickLabel* Label4;
    StyledButton* LbButton1;
};

} // namespace qx::gui
