#pragma once
// Base of every dialog: the shared look, a title panel at the top, a button panel at the bottom, a
// client area of the size its window asks for, centred on the screen each time it is shown.
// Controls of the body are placed at client-area coordinates, as the window layouts give them.
#include <QDialog>

#include "widgets/panels.h"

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

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Sizing sizing_;
    TitlePanel* title_;
    ButtonPanel* buttons_;
};

} // namespace qx::gui
