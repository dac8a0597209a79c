#pragma once
// The About box: software name, code, version and manual code, and the maker's home page. Its texts
// are fixed English texts, so a language change leaves them alone.
#include <QDialog>

#include "shell/shell_context.h"

class QLabel;

namespace qx::gui {

class Click_Label;
class Styled_Button;

class TFAbout final : public QDialog {
    Q_OBJECT
public:
    explicit TFAbout(Shell_Context& context, QWidget* parent = nullptr);

    void Label4Click();

    Click_Label* Image2;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label6;
    QLabel* Label9;
    QLabel* Label3;
    QLabel* Label10;
    QLabel* Label8;
    QLabel* Label12;
    Click_Label* Label4;
    Styled_Button* LbButton1;

protected:
    void showEvent(QShowEvent* event) override; // FormShow

private:
    Shell_Context& ctx_;
};

} // namespace qx::gui
