#include "widgets/address_keys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

namespace qx::gui {

QLineEdit* dot_key_target(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->text() != QStringLiteral("."))
        return nullptr;
    return qobject_cast<QLineEdit*>(watched);
}

void focus_next_octet(std::span<QLineEdit* const> chain, QLineEdit* sender, const QWidget* window) {
    const auto it = std::find(chain.begin(), chain.end(), sender);
    if (it == chain.end() || std::next(it) == chain.end())
        return;
    QLineEdit* next = *std::next(it);
    if (next->isEnabled() && next->isVisibleTo(window) && next->focusPolicy() != Qt::NoFocus)
        next->setFocus(Qt::TabFocusReason);
}

} // namespace qx::gui
