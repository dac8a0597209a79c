#pragma once
// Base of every dialog: the shared look, a title panel at the top, a button panel at the bottom, a
// client area of the size its window asks for, centred on the screen each time it is shown.
// Controls of a fixed window are placed at client-area coordinates, as the window layouts give them;
// a resizable window puts its controls in the body, a layout between the two panels.
//
// A window that loads something when it is shown does it in FormShow(). Every way of showing the
// window (exec(), open(), show()) runs it first; when it returns false the window stays hidden and
// exec() returns Rejected, so a file that could not be read is never shown as if it were empty.
#include <QDialog>

#include "gui/widgets/panels.h"

class QAbstractButton;
class QVBoxLayout;

namespace qx::gui {

class StyledDialog : public QDialog {
    Q_OBJECT
public:
    enum class Sizing { Fixed, Resizable };

    StyledDialog(Sizing sizing, int client_width, int client_height, QWidget* parent = nullptr);

    TitlePanel* title_panel() const { return title_; }
    ButtonPanel* button_panel() const { return buttons_; }

    // Sets the client area (also for a fixed dialog, whose size it then fixes).
    void set_client_size(int width, int height);

    // The title panel's two texts: the software code and the window's own description.
    void set_title_texts(const QString& code, const QString& description);

    // The area between the title and button panels, following the window's size. Created on first
    // use, so fixed windows that place their controls themselves do not carry it.
    QWidget* body();
    QVBoxLayout* body_layout();

    // The button Enter presses, wherever the focus is, unless a button has the focus (Enter presses
    // that one) or the focused control uses Enter itself.
    void set_default_button(QAbstractButton* button) { default_button_ = button; }

    // Runs before every showing; false keeps the window hidden. The window reports the reason itself
    // (through message_parent(), since it is not on the screen yet).
    virtual bool FormShow() { return true; }

    int exec() override;
    void open() override;
    void setVisible(bool visible) override;

protected:
    // The window a message box belongs over: this window once it is on the screen, its owner while
    // it is still being loaded (a box over a hidden window would have nothing to sit on).
    QWidget* message_parent();

    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // FormShow() once per showing; exec() and open() call it before QDialog shows the window.
    bool load_for_show();
    void place_panels(QSize size);

    Sizing sizing_;
    TitlePanel* title_;
    ButtonPanel* buttons_;
    QWidget* body_ = nullptr;
    QAbstractButton* default_button_ = nullptr;
    bool loaded_ = false; // FormShow() already ran for the showing under way
};

} // namespace qx::gui
