// qx-configurator: the windows are being assembled; for now the program shows the shared look only.
#include <QApplication>
#include <QWidget>

#include "widgets/look.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    qx::gui::look::install(app);
    QWidget window;
    qx::gui::look::apply_to_window(&window);
    window.show();
    return app.exec();
}
