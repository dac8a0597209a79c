#pragma once
// Texts that may not fit their control (a translation longer than the English it was laid out for):
// cut at the end with an ellipsis, never in the middle of a letter, and shown whole as the tool tip.
// A text that fits is shown exactly as given, with no tool tip added.
#include <QString>

class QAbstractButton;
class QLabel;

namespace qx::gui {

// The label grows to its text, at most `width` pixels.
void set_fitting_text(QLabel* label, const QString& text, int width);

// A check box (or radio button) of fixed width; `hint`, when given, is its tool tip when the text fits
// and follows the whole text when it does not.
void set_fitting_text(QAbstractButton* box, const QString& text, const QString& hint = QString());

} // namespace qx::gui
