#pragma once
// The updater's small window: which operation runs, bytes done of total, a progress bar and a
// Cancel button that asks the transfer to stop at its next packet.
#include <QWidget>

#include "update/transfer.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace qx::updater {

class ProgressWindow final : public QWidget {
    Q_OBJECT
public:
    explicit ProgressWindow(const QString& title, QWidget* parent = nullptr);

    void show_progress(const update::Progress& progress);
    // The end of the run: success, or the failure's message with a Close button.
    void show_result(const update::TransferOutcome& outcome);
    void show_bad_job(const QString& message);

    QString operation_text() const;
    QString bytes_text() const;
    QString status_text() const;
    int percent() const;
    bool finished() const { return finished_; }

signals:
    void cancel_requested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void on_button();

    QLabel* operation_ = nullptr;
    QLabel* bytes_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* button_ = nullptr;
    bool finished_ = false;
    bool cancelling_ = false;
};

} // namespace qx::updater
