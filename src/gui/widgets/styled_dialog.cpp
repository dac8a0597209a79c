#include "widgets/styled_dialog.h"

#include <QResizeEvent>

#include "widgets/look.h"

namespace qx::gui {

Styled_Dialog::Styled_Dialog(Sizing sizing, int client_width, int client_height, QWidget* parent)
    : QDialog(parent), sizing_(sizing) {
    setModal(true);
    if (sizing == Sizing::Fixed)
        setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    look::apply_to_window(this);
    title_ = new Title_Panel(this);
    buttons_ = new Button_Panel(this);
    set_client_size(client_width, client_height);
}

void Styled_Dialog::set_client_size(int width, int height) {
    if (sizing_ == Sizing::Fixed)
        setFixedSize(width, height);
    else
        resize(width, height);
    title_->setGeometry(0, 0, width, look::Title_Panel_Height);
    buttons_->setGeometry(0, height - look::Button_Panel_Height, width, look::Button_Panel_Height);
}

void Styled_Dialog::resizeEvent(QResizeEvent* event) {
    const QSize size = event->size();
    title_->setGeometry(0, 0, size.width(), look::Title_Panel_Height);
    buttons_->setGeometry(0, size.height() - look::Button_Panel_Height, size.width(), look::Button_Panel_Height);
    QDialog::resizeEvent(event);
}

void Styled_Dialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    look::center_on_screen(this);
}

} // namespace qx::gui
