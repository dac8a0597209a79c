/*
 * Holds the program's colours and fonts and applies them. install sets the application font and
 * background palette, and apply_to_window does the same for one window. The placement helpers move
 * a window within its screen's available area. Every font derives from window_font, whose family
 * list is worked out once per process.
 */
#include "gui/widgets/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QWidget>

namespace qx::gui::look {

QColor background() {
    return {248, 247, 237};
}
QColor grey_text() {
    return {128, 128, 128};
}
QColor hover_fill() {
    return {255, 240, 120};
}
QColor pressed_fill() {
    return {255, 128, 0};
}
QColor frame_colour() {
    return {192, 192, 192};
}

QStringList preferred_families() {
    return {QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"), QStringLiteral("Bitstream Vera Sans"),
            QStringLiteral("Tahoma"), QStringLiteral("Arial")};
}

// The preferred families without those this system lacks. A missing first family would otherwise
// send every font lookup through the system's substitutes for it, a slow query, when the next
// family of the list is at hand. With none of them installed, the list stays whole and the system
// picks as before.
static const QStringList& window_families() {
    // As a function-local static, the list is built on first use only, so the font database is
    // queried once.
    static const QStringList families = [] {
        const QStringList wanted = preferred_families();
        const QStringList installed = QFontDatabase::families();
        QStringList present;
        for (const QString& family : wanted)
            if (installed.contains(family, Qt::CaseInsensitive))
                present.append(family);
        return present.isEmpty() ? wanted : present;
    }();
    return families;
}

QFont window_font() {
    QFont font;
    font.setFamilies(window_families());
    font.setStyleHint(QFont::SansSerif);
    // A pixel size, not a point size, so the text keeps the same size in pixels whatever the
    // screen's resolution.
    font.setPixelSize(kFontPixels);
    return font;
}

QFont title_font() {
    QFont font = window_font();
    font.setPixelSize(kTitleFontPixels);
    return font;
}

QFont bold_font() {
    QFont font = window_font();
    font.setBold(true);
    return font;
}

static void set_background(QPalette& palette) {
    palette.setColor(QPalette::Window, background());
    palette.setColor(QPalette::Button, background());
}

void install(QApplication&) {
    QApplication::setFont(window_font());
    QPalette palette = QApplication::palette();
    set_background(palette);
    QApplication::setPalette(palette);
}

void apply_to_window(QWidget* window) {
    QPalette palette = window->palette();
    set_background(palette);
    window->setPalette(palette);
    // Without auto-fill, the window does not paint its palette's Window colour behind its
    // contents.
    window->setAutoFillBackground(true);
    window->setFont(window_font());
}

void make_grey(QLabel* label, bool bold) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, grey_text());
    label->setPalette(palette);
    // Bold replaces the label's font with bold_font, so the label also takes window_font's
    // families and size.
    if (bold)
        label->setFont(bold_font());
}

void keep_bottom_on_screen(QWidget* window) {
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    // bottom() is the last row inside a QRect, so the overhang counts rows below the area: a frame
    // bottom of 1090 over an area bottom of 1039 gives 51.
    const int overhang = frame.bottom() - area.bottom();
    if (overhang <= 0)
        return;
    // The rise is capped by the room above, so the top never leaves the area: with the frame top
    // at 30 and the area top at 0, the window rises 30 and 21 rows stay below.
    const int rise = qMin(overhang, frame.top() - area.top());
    if (rise > 0)
        window->move(window->x(), window->y() - rise);
}

void center_on_screen(QWidget* window) {
    QScreen* screen = window->screen();
    // A window that has no screen yet is placed on the primary screen.
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = window->frameGeometry().size();
    // For a top-level window, move sets the frame's top-left corner, so the frame's centre lands
    // on the area's centre.
    window->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
}

} // namespace qx::gui::look
