#include "widgets/styled_dialog.h"

#include <QResizeEvent>

#include "widgets/look.h"

namespace qx::gui {

StyledDialog::StyledDialog(Sizing sizing, int client_width, int client_height, QWidget* parent)
    : QDialog(parent), sizing_(sizing) {
    setModal(true);
    if (sizing == Sizing::Fixed)
        setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    look::apply_to_window(this);
    title_ = new TitlePanel(this);
    buttons_ = new ButtonPanel(this);
    set_client_size(client_width, client_height);
}

void StyledDialog::set_client_size(int width, int height) {
    if (sizing_ == Sizing::Fixed)
        setFixedSize(width, height);
    else
        resize(width, height);
    title_->setGeometry(0, 0, width, look::kTitlePanelHeight);
    buttons_->setGeometry(0, height - look::kButtonPanelHeight, width, look::kButtonPanelHeight);
}

void StyledDialog::resizeEvent(QResizeEvent* event) {
    const QSize size = event->size();
    title_->setGeometry(0, 0, size.width(), look::kTitlePanelHeight);
    buttons_->setGeometry(0, size.height() - look::kButtonPanelHeight, size.width(),
                          look::kButtonPanelHeight);
    QDialog::resizeEvent(event);
}

void StyledDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    look::center_on_screen(this);
}

} // namespace qx::gui
