/*
 * Implements the message service with modal Qt message boxes. Each of the four calls hands its
 * icon, buttons and default button to one helper, which builds a box captioned with the software
 * code over the parent, runs it modally and returns the button pressed.
 */
#include "gui/widgets/message_service.h"

#include <QMessageBox>

#include "core/shell/version.h"

namespace qx::gui {
namespace {

int show_box(QWidget* parent, QMessageBox::Icon icon, const QString& text,
             QMessageBox::StandardButtons buttons, QMessageBox::StandardButton default_button) {
    QMessageBox box(icon, QString::fromLatin1(kSoftwareCode), text, buttons, parent);
    box.setDefaultButton(default_button);
    return box.exec();
}

} // namespace

void BoxMessageService::error(QWidget* parent, const QString& text) {
    show_box(parent, QMessageBox::Critical, text, QMessageBox::Ok, QMessageBox::Ok);
}

void BoxMessageService::warning(QWidget* parent, const QString& text) {
    show_box(parent, QMessageBox::Warning, text, QMessageBox::Ok, QMessageBox::Ok);
}

void BoxMessageService::info(QWidget* parent, const QString& text) {
    show_box(parent, QMessageBox::Information, text, QMessageBox::Ok, QMessageBox::Ok);
}

// The default answer only decides which button Enter gives. Only Yes returns true; every other
// exec() result returns false.
bool BoxMessageService::question(QWidget* parent, const QString& text, DefaultAnswer default_answer) {
    return show_box(parent, QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No,
                    default_answer == DefaultAnswer::No ? QMessageBox::No : QMessageBox::Yes) ==
           QMessageBox::Yes;
}

} // namespace qx::gui
