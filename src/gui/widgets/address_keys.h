#pragma once
// The "." key of a row of address octets: it moves to the next octet and is never typed. A whole
// address pasted into the first octet fills the row.
#include <array>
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

// From now on, a text the user puts into row[0] (paste, drop) that is a whole dotted address,
// "192.168.1.20", is spread over the four edits, and the focus goes to the last one.
void spread_pasted_address(const std::array<QLineEdit*, 4>& row);

} // namespace qx::gui
