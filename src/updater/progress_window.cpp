#include "progress_window.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/look.h"

namespace qx::updater {

ProgressWindow::ProgressWindow(const QString& title, QWidget* parent) : QWidget(parent) {
    setWindowTitle(title.isEmpty() ? QStringLiteral("Ethernet Update") : title);
    gui::look::apply_to_window(this);
    auto* layout = new QVBoxLayout(this);
    operation_ = new QLabel(QStringLiteral("Reading the job"), this);
    operation_->setObjectName(QStringLiteral("L_Operation"));
    operation_->setFont(gui::look::bold_font());
    bytes_ = new QLabel(this);
    bytes_->setObjectName(QStringLiteral("L_Bytes"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("P_Progress"));
    bar_->setRange(0, 1000);
    bar_->setTextVisible(true);
    bar_->setFormat(QStringLiteral("%p%"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("L_Status"));
    status_->setWordWrap(true);
    button_ = new QPushButton(QStringLiteral("Cancel"), this);
    button_->setObjectName(QStringLiteral("Btn_Cancel"));
    button_->setFixedSize(gui::look::kButtonWidth, gui::look::kButtonHeight);
    connect(button_, &QPushButton::clicked, this, &ProgressWindow::on_button);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_);
    layout->addWidget(operation_);
    layout->addWidget(bytes_);
    layout->addWidget(bar_);
    layout->addWidget(status_);
    layout->addLayout(buttons);
    setFixedWidth(449);
}

void ProgressWindow::show_progress(const update::Progress& p) {
    operation_->setText(
        QStringLiteral("Operation %1 of %2: %3 - %4")
            .arg(p.operation)
            .arg(p.operation_count)
            .arg(QString::fromStdString(p.operation_name), QString::fromUtf8(update::phase_name(p.phase))));
    bytes_->setText(p.bytes_total > 0 ? QStringLiteral("%1 of %2 bytes").arg(p.bytes_done).arg(p.bytes_total)
                                      : QString());
    if (p.job_total > 0)
        bar_->setValue(static_cast<int>(p.job_done * 1000 / p.job_total));
    if (!p.note.empty())
        status_->setText(QString::fromStdString(p.note));
}

void ProgressWindow::show_result(const update::TransferOutcome& outcome) {
    finished_ = true;
    if (outcome.result == update::UpdateResult::Ok) {
        bar_->setValue(bar_->maximum());
        status_->setText(QStringLiteral("Update done."));
        button_->setText(QStringLiteral("Close"));
        return;
    }
    status_->setText(QStringLiteral("Update failed (%1): %2")
                         .arg(QString::fromUtf8(update::update_result_name(outcome.result)),
                              QString::fromStdString(outcome.message)));
    button_->setText(QStringLiteral("Close"));
    button_->setEnabled(true);
}

void ProgressWindow::show_bad_job(const QString& message) {
    finished_ = true;
    operation_->setText(QStringLiteral("The update job cannot be used"));
    status_->setText(message);
    button_->setText(QStringLiteral("Close"));
}

QString ProgressWindow::operation_text() const {
    return operation_->text();
}
QString ProgressWindow::bytes_text() const {
    return bytes_->text();
}
QString ProgressWindow::status_text() const {
    return status_->text();
}
int ProgressWindow::percent() const {
    return bar_->value() / 10;
}

void ProgressWindow::on_button() {
    if (finished_) {
        close();
        return;
    }
    if (!cancelling_) {
        cancelling_ = true;
        button_->setEnabled(false);
        status_->setText(QStringLiteral("Cancelling..."));
        emit cancel_requested();
    }
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // Closing the window while the transfer runs means Cancel; it closes once the transfer stopped.
    if (!finished_) {
        on_button();
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace qx::updater
