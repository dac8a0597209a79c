/*
 * Hands each request straight to QFileDialog's static functions; an open passes an empty
 * directory, so it starts wherever the dialog itself chooses.
 */
#include "gui/widgets/file_chooser.h"

#include <QFileDialog>

namespace qx::gui {

QString DialogFileChooser::save_file_name(QWidget* parent, const QString& caption, const QString& proposed,
                                          const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, proposed, filter);
}

QString DialogFileChooser::open_file_name(QWidget* parent, const QString& caption, const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, QString(), filter);
}

} // namespace qx::gui
