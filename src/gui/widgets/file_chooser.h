#pragma once
// Where a file goes to or comes from. The program asks with the file dialogs; tests answer without
// a dialog.
#include <QString>

class QWidget;

namespace qx::gui {

class FileChooser {
public:
    virtual ~FileChooser() = default;
    // The chosen file; an empty text when the user cancelled. A save starts from `proposed`.
    // `filter` as the file dialogs take it ("CSV (*.csv);;* (*)").
    virtual QString save_file_name(QWidget* parent, const QString& caption, const QString& proposed,
                                   const QString& filter) = 0;
    virtual QString open_file_name(QWidget* parent, const QString& caption, const QString& filter) = 0;
};

class DialogFileChooser final : public FileChooser {
public:
    QString save_file_name(QWidget* parent, const QString& caption, const QString& proposed,
                           const QString& filter) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& filter) override;
};

} // namespace qx::gui
