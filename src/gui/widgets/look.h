#pragma once
// The look shared by every window of the configurator, kept in one place: colours, the font with its
// fallbacks, the sizes of the title and button panels and of the styled buttons, centring.
#include <QColor>
#include <QFont>
#include <QStringList>

class QApplication;
class QLabel;
class QWidget;

namespace qx::gui::look {

inline constexpr int kTitlePanelHeight = 69;
inline constexpr int kButtonPanelHeight = 40;
inline constexpr int kButtonWidth = 110;
inline constexpr int kButtonHeight = 28;
inline constexpr int kFontPixels = 11;
inline constexpr int kTitleFontPixels = 32;

QColor background();   // RGB(248, 247, 237)
QColor grey_text();    // the grey of titles and step labels
QColor hover_fill();   // yellow under the mouse
QColor pressed_fill(); // RGB(255, 128, 0) while pressed
QColor frame_colour(); // silver outlines

// The window font's families, most wanted first.
QStringList preferred_families();
// Verdana 11 pixels; where Verdana is missing the nearest humanist sans-serif the system has: the
// preferred families that are installed, in their order.
QFont window_font();
QFont title_font(); // the software code: large grey letters
QFont bold_font();

// Once per program, before any window exists: font, background and tool-tip behaviour for all.
void install(QApplication& app);

// Applies the background and font to one window (also works without install(), e.g. in tests).
void apply_to_window(QWidget* window);

// Grey (optionally bold) label text, as the title and step labels use it.
void make_grey(QLabel* label, bool bold);

// Moves a top-level window up as far as needed for its bottom edge to lie within the screen's
// available area (never above that area's top).
void keep_bottom_on_screen(QWidget* window);

// Moves a top-level window to the centre of the screen it is on.
void center_on_screen(QWidget* window);

} // namespace qx::gui::look
