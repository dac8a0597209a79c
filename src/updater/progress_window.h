#pragma once
// The updater's small window: which operation runs and what it does, in the user's words; the bytes
// of the current phase done of its total with a bar counting the same; a Cancel button that asks the
// transfer to stop at its next packet. It opens centred on the screen and grows to show its whole
// message.
#include <QWidget>

#include "core/update/transfer.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qx::updater {

// What the run does: the job's operations, or reading the configuration back from the device.
enum class Task { Update, ReadConfiguration };

class ProgressWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(const QString& title, Task task = Task::Update, QWidget* parent = nullptr);

    void show_progress(const update::Progress& progress);
    // The end of the run: success, or the failure's message with a Close button.
    void show_result(const update::TransferOutcome& outcome);
    // A job refused before anything was sent: one that cannot be used, or one naming a missing file.
    void show_bad_job(const QString& message, bool missing_file = false);

    QString operation_text() const;
    QString bytes_text() const;
    QString status_text() const;
    // The bar's percentage; -1 while it only shows that something is going on (no bytes to count).
    int percent() const;
    bool finished() const { return finished_; }

signals:
    void cancel_requested();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void on_button();
    // Grows (or shrinks) the window to the height its wrapped texts need at its fixed width.
    void fit_height();

    QLabel* operation_ = nullptr;
    QLabel* bytes_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* button_ = nullptr;
    bool finished_ = false;
    bool cancelling_ = false;
    bool centred_ = false;
    Task task_ = Task::Update;
    // What was going on when the last progress came, in the user's words; empty before any.
    QString doing_;
};

} // namespace qx::updater
