/*
 * Builds the common dialog. The constructor applies the look, creates the two panels and sizes the
 * client area. place_panels then keeps the title at the top, the buttons at the bottom and the
 * optional body between them on every resize. Every way of showing passes through load_for_show,
 * which runs FormShow and records success in loaded_ so setVisible does not run it again.
 */
#include "gui/widgets/styled_dialog.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <utility>

#include "gui/widgets/look.h"

namespace qx::gui {

namespace {
constexpr int kBodyMargin = 8;
} // namespace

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
    place_panels(QSize(width, height));
}

void StyledDialog::set_title_texts(const QString& code, const QString& description) {
    title_->set_code(code);
    title_->set_description(description);
}

QWidget* StyledDialog::body() {
    if (!body_) {
        body_ = new QWidget(this);
        body_->setObjectName(QStringLiteral("P_Body"));
        auto* layout = new QVBoxLayout(body_);
        layout->setContentsMargins(kBodyMargin, kBodyMargin, kBodyMargin, kBodyMargin);
        // The body is placed at once, since no resize may follow to put it between the panels.
        place_panels(size());
        body_->show();
    }
    return body_;
}

QVBoxLayout* StyledDialog::body_layout() {
    return static_cast<QVBoxLayout*>(body()->layout());
}

void StyledDialog::place_panels(QSize size) {
    title_->setGeometry(0, 0, size.width(), look::kTitlePanelHeight);
    buttons_->setGeometry(0, size.height() - look::kButtonPanelHeight, size.width(),
                          look::kButtonPanelHeight);
    if (body_)
        body_->setGeometry(0, look::kTitlePanelHeight, size.width(),
                           std::max(0, size.height() - look::kTitlePanelHeight - look::kButtonPanelHeight));
}

bool StyledDialog::load_for_show() {
    if (!FormShow()) {
        // Setting Rejected lets a caller reading result() after a refused showing see a rejection.
        setResult(QDialog::Rejected);
        return false;
    }
    loaded_ = true;
    return true;
}

int StyledDialog::exec() {
    // QDialog::exec() would run its loop even if the window refused to show, and never return.
    if (isVisible())
        return QDialog::exec();
    if (!load_for_show())
        return QDialog::Rejected;
    return QDialog::exec();
}

void StyledDialog::open() {
    if (!isVisible() && !load_for_show())
        return;
    QDialog::open();
}

void StyledDialog::setVisible(bool visible) {
    if (visible && !isVisible()) {
        // exec() and open() have already run FormShow for this showing and set the flag, which is
        // consumed here. A plain show() runs FormShow now.
        const bool ready = std::exchange(loaded_, false) || load_for_show();
        // load_for_show() set the flag for this very showing; it is used up here.
        loaded_ = false;
        if (!ready)
            return;
    }
    QDialog::setVisible(visible);
}

QWidget* StyledDialog::message_parent() {
    return isVisible() || !parentWidget() ? this : parentWidget();
}

void StyledDialog::resizeEvent(QResizeEvent* event) {
    place_panels(event->size());
    QDialog::resizeEvent(event);
}

void StyledDialog::keyPressEvent(QKeyEvent* event) {
    // Only keys no control took arrive here: an edit's or a closed list's Enter does, a focused
    // button's does not.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && default_button_ && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Enter is consumed even when the default button is disabled or hidden, so it never
        // reaches QDialog's own default-button handling.
        if (default_button_->isEnabled() && default_button_->isVisible())
            default_button_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void StyledDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    look::center_on_screen(this);
}

} // namespace qx::gui
