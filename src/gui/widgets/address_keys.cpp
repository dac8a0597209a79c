/*
 * Handles the dot key and pasted addresses for a row of octet edits. A caller's event filter asks
 * dot_key_target whether a key press is a dot, then moves on with focus_next_octet.
 * spread_pasted_address hooks the first edit's textEdited signal.
 */
#include "gui/widgets/address_keys.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "core/common/addresses.h"
#include "gui/widgets/qt_text.h"

namespace qx::gui {

QLineEdit* dot_key_target(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->text() != QStringLiteral("."))
        return nullptr;
    // qobject_cast gives null when the watched object is not a line edit, so a dot pressed in any
    // other widget is not claimed.
    return qobject_cast<QLineEdit*>(watched);
}

void focus_next_octet(std::span<QLineEdit* const> chain, QLineEdit* sender, const QWidget* window) {
    const auto it = std::find(chain.begin(), chain.end(), sender);
    // Neither a sender outside the chain nor the last edit has an edit after it, so the focus
    // stays where it is.
    if (it == chain.end() || std::next(it) == chain.end())
        return;
    QLineEdit* next = *std::next(it);
    if (next->isEnabled() && next->isVisibleTo(window) && next->focusPolicy() != Qt::NoFocus)
        next->setFocus(Qt::TabFocusReason);
}

void spread_pasted_address(const std::array<QLineEdit*, 4>& row) {
    QLineEdit* first = row[0];
    QObject::connect(first, &QLineEdit::textEdited, first, [row](const QString& text) {
        // Typing never brings a "." (it moves on instead), so only a pasted or dropped text holds one.
        if (!text.contains(QLatin1Char('.')))
            return;
        const auto parts = split_address_check(utf8(text));
        // A text that split_address_check rejects is left in the first edit as the user put it;
        // the parts are indexed 0 to 3 below.
        if (!parts)
            return;
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i]->setText(qs((*parts)[i]));
        row[3]->setFocus(Qt::OtherFocusReason);
        // end(false) puts the cursor after the last octet's text without selecting it.
        row[3]->end(false);
    });
}

} // namespace qx::gui
