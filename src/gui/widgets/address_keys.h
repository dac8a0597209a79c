#pragma once
// The "." key of a row of address octets: it moves to the next octet and is never typed.
#include <span>

class QEvent;
class QLineEdit;
class QObject;
class QWidget;

namespace qx::gui {

// The line edit that a "." key press in `event` is meant for; null for any other event.
QLineEdit* dot_key_target(QObject* watched, QEvent* event);

// Moves the focus from `sender` to the edit after it in `chain` when that one can take it (enabled,
// visible in `window`, focusable); the octet is selected there, so typing replaces it. The last edit
// of the chain, and an edit not in it, keep the focus.
void focus_next_octet(std::span<QLineEdit* const> chain, QLineEdit* sender, const QWidget* window);

} // namespace qx::gui
