/*
 * Turns transfer progress and outcomes into plain-language labels, a progress bar and a single
 * button. The caller feeds show_progress with each progress report; it keeps the current phase's
 * words in doing_, and show_result later appends them to a failure message. Before show_result or
 * show_bad_job, the button asks for cancellation once by emitting cancel_requested; after either
 * one sets finished_, it closes the window. Closing the window early counts as Cancel and is
 * refused. Each method that changes a text ends with fit_height, so the fixed-width window always
 * matches its wrapped labels.
 */
#include "updater/progress_window.h"

#include <algorithm>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "gui/widgets/look.h"

namespace qx::updater {

namespace {

using update::Phase;
using update::UpdateResult;

// What a phase does, as the user would say it; `item` is "firmware" or "configuration".
QString phase_words(Phase phase, const QString& item) {
    // A value outside the listed cases leaves the switch and gets an empty string from the
    // trailing return.
    switch (phase) {
    case Phase::Connecting:
        return QStringLiteral("restarting the device into its boot loader");
    case Phase::Erasing:
        return QStringLiteral("erasing the device's memory for the %1").arg(item);
    case Phase::Writing:
        return QStringLiteral("writing the %1 into the device").arg(item);
    case Phase::Verifying:
        return QStringLiteral("checking the %1 the device received").arg(item);
    case Phase::ReadingBack:
        return QStringLiteral("reading the %1 back from the device").arg(item);
    case Phase::WritingCss:
        return QStringLiteral("marking the new firmware as ready to start");
    case Phase::StartingApplication:
        return QStringLiteral("restarting the device into its application");
    case Phase::Reading:
        return QStringLiteral("reading the %1 from the device").arg(item);
    case Phase::Done:
        return QStringLiteral("done");
    }
    return {};
}

// Only these phases move bytes that can be counted.
bool counts_bytes(Phase phase) {
    // Every other phase gets an indeterminate bar in show_progress, since it has no byte totals to
    // show.
    return phase == Phase::Writing || phase == Phase::ReadingBack || phase == Phase::Reading;
}

// The outcome of reading the configuration where it differs from that of an update.
QString read_outcome_words(UpdateResult result) {
    // An empty result tells outcome_words to fall back to the update wording. For example,
    // NoAnswer during a read shows "The device did not answer."
    switch (result) {
    case UpdateResult::Ok:
        return QStringLiteral("The configuration was read from the device.");
    case UpdateResult::Failure:
        return QStringLiteral("The configuration could not be read or saved on this computer.");
    case UpdateResult::BadJob:
        return QStringLiteral("The update job cannot be used to read the configuration.");
    case UpdateResult::Refused:
        return QStringLiteral("The device refused to give its configuration.");
    case UpdateResult::Cancelled:
        return QStringLiteral("Reading the configuration was cancelled.");
    case UpdateResult::ReadButNotRestarted:
        return QStringLiteral("The configuration was read; the device stays in its boot loader.");
    default:
        return {};
    }
}

// For a read, the read wording wins whenever it exists. Any result the update switch leaves
// unmatched, including ReadButNotRestarted outside a read, ends at "The update failed."
QString outcome_words(UpdateResult result, Task task) {
    if (task == Task::ReadConfiguration) {
        if (QString words = read_outcome_words(result); !words.isEmpty())
            return words;
    }
    switch (result) {
    case UpdateResult::Ok:
        return QStringLiteral("The update is done.");
    case UpdateResult::Failure:
        return QStringLiteral("The update could not run on this computer.");
    case UpdateResult::BadJob:
        return QStringLiteral("The update job cannot be used.");
    case UpdateResult::NoAnswer:
        return QStringLiteral("The device did not answer.");
    case UpdateResult::Refused:
        return QStringLiteral("The device refused the update.");
    case UpdateResult::VerifyMismatch:
        return QStringLiteral("What the device holds differs from the file.");
    case UpdateResult::Cancelled:
        return QStringLiteral("The update was cancelled.");
    case UpdateResult::MissingFile:
        return QStringLiteral("A file of the update is missing.");
    case UpdateResult::NoConfiguration:
        return QStringLiteral("The device holds no valid configuration.");
    case UpdateResult::ImageRefused:
        return QStringLiteral(
            "The device refused the configuration image; it now holds no valid configuration.");
    case UpdateResult::ReadButNotRestarted: // a read's outcome, never an update's
        break;
    }
    return QStringLiteral("The update failed.");
}

// Only the first character is raised, so "writing the firmware into the device" becomes "Writing
// the firmware into the device". An empty text is returned as it is.
QString capitalised(QString text) {
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

} // namespace

ProgressWindow::ProgressWindow(const QString& title, Task task, QWidget* parent)
    : QWidget(parent), task_(task) {
    // An empty title falls back to the default window title.
    setWindowTitle(title.isEmpty() ? QStringLiteral("Ethernet Update") : title);
    gui::look::apply_to_window(this);
    auto* layout = new QVBoxLayout(this);
    operation_ = new QLabel(QStringLiteral("Reading the update job"), this);
    operation_->setObjectName(QStringLiteral("L_Operation"));
    operation_->setFont(gui::look::bold_font());
    operation_->setWordWrap(true);
    bytes_ = new QLabel(this);
    bytes_->setObjectName(QStringLiteral("L_Bytes"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("P_Progress"));
    // A range of 0..1000 gives a step of a tenth of a percent; percent() divides back down to
    // whole percent.
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    bar_->setTextVisible(true);
    bar_->setFormat(QStringLiteral("%p%"));
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("L_Status"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse); // the details can be copied for support
    button_ = new QPushButton(QStringLiteral("Cancel"), this);
    button_->setObjectName(QStringLiteral("Btn_Cancel"));
    button_->setFixedSize(gui::look::kButtonWidth, gui::look::kButtonHeight);
    // on_button serves as both Cancel and Close, depending on finished_.
    connect(button_, &QPushButton::clicked, this, &ProgressWindow::on_button);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(button_);
    layout->addWidget(operation_);
    layout->addWidget(bytes_);
    layout->addWidget(bar_);
    layout->addWidget(status_);
    layout->addStretch();
    layout->addLayout(buttons);
    // The width is fixed so that fit_height can ask the layout for the height its word-wrapped
    // labels need at exactly this width.
    setFixedWidth(449);
    fit_height();
}

void ProgressWindow::fit_height() {
    // Activating first makes the layout's size hints reflect the labels' latest texts before they
    // are measured.
    layout()->activate();
    const int needed = layout()->totalHeightForWidth(width());
    // Taking the larger of the two values keeps the window from shrinking below the layout's
    // minimum height.
    setFixedHeight(std::max(needed, layout()->totalMinimumSize().height()));
}

void ProgressWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centring happens on the first show only, so a window the user has moved stays where it is
    // when shown again.
    if (centred_)
        return;
    centred_ = true;
    // The height is refitted before frameGeometry is read, so the rectangle being centred has its
    // final size.
    fit_height();
    // A window that has no screen yet is centred on the primary screen instead; if neither exists,
    // it keeps its position.
    if (const QScreen* s = screen() ? screen() : QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(s->availableGeometry().center());
        move(frame.topLeft());
    }
}

void ProgressWindow::show_progress(const update::Progress& p) {
    // The operation name is lower-cased for use mid-sentence, so "Firmware" becomes "the
    // firmware".
    const QString item = QString::fromStdString(p.operation_name).toLower();
    doing_ = phase_words(p.phase, item);
    // This gives a heading such as "Firmware (1 of 2): Writing the firmware into the device".
    operation_->setText(QStringLiteral("%1 (%2 of %3): %4")
                            .arg(QString::fromStdString(p.operation_name))
                            .arg(p.operation)
                            .arg(p.operation_count)
                            .arg(capitalised(doing_)));
    // One figure: the bytes of this phase against this phase's total, in the text and on the bar.
    if (counts_bytes(p.phase) && p.bytes_total > 0) {
        bytes_->setText(QStringLiteral("%1 of %2 bytes").arg(p.bytes_done).arg(p.bytes_total));
        bar_->setRange(0, 1000);
        // The range is set again because a previous uncounted phase left the bar at 0..0. For
        // example, 300 of 1200 bytes gives 300*1000/1200 = 250, which shows 25%.
        bar_->setValue(static_cast<int>(p.bytes_done * 1000 / p.bytes_total));
    } else {
        bytes_->clear();
        // While the range is 0..0, percent() reports -1.
        bar_->setRange(0, 0); // going on, nothing to count
    }
    // An empty note leaves the previous status text in place.
    if (!p.note.empty())
        status_->setText(QString::fromStdString(p.note));
    fit_height();
}

void ProgressWindow::show_result(const update::TransferOutcome& outcome) {
    // Setting finished_ turns the button into Close and lets closeEvent accept the next close.
    finished_ = true;
    button_->setText(QStringLiteral("Close"));
    // The button is enabled again because on_button disables it after a cancel request.
    button_->setEnabled(true);
    // This leaves indeterminate mode; on failure, the value stays where the last counted phase
    // left it.
    bar_->setRange(0, 1000);
    if (outcome.result == UpdateResult::Ok) {
        bar_->setValue(bar_->maximum());
        bytes_->clear();
        status_->setText(outcome_words(outcome.result, task_));
        fit_height();
        return;
    }
    QString text = outcome_words(outcome.result, task_);
    // A failure after the last step (the device's own checks of what it received) stopped no step.
    if (!doing_.isEmpty() && doing_ != phase_words(Phase::Done, {}) &&
        outcome.result != UpdateResult::Cancelled)
        text += QStringLiteral(" It stopped while %1.").arg(doing_);
    // The details are appended even when the message is empty, so the label always ends with the
    // support line.
    text += QStringLiteral("\n\nDetails for support: ") + QString::fromStdString(outcome.message);
    status_->setText(text);
    fit_height();
}

// The outcome words go into the heading label and the job's message into the status label; the bar
// is reset to an empty counted bar.
void ProgressWindow::show_bad_job(const QString& message, bool missing_file) {
    finished_ = true;
    operation_->setText(
        outcome_words(missing_file ? UpdateResult::MissingFile : UpdateResult::BadJob, task_));
    bar_->setRange(0, 1000);
    bar_->setValue(0);
    status_->setText(message);
    button_->setText(QStringLiteral("Close"));
    fit_height();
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
    // A maximum of 0 means indeterminate mode, which gives -1. Otherwise a value of 250 out of
    // 1000 gives 25.
    return bar_->maximum() == 0 ? -1 : bar_->value() * 100 / bar_->maximum();
}

void ProgressWindow::on_button() {
    if (finished_) {
        close();
        return;
    }
    // Later clicks while a cancel is pending do nothing, and the button is also disabled.
    if (!cancelling_) {
        cancelling_ = true;
        button_->setEnabled(false);
        status_->setText(QStringLiteral("Cancelling..."));
        fit_height();
        // The window stays open after this; it only becomes closable once the caller delivers
        // show_result.
        emit cancel_requested();
    }
}

void ProgressWindow::closeEvent(QCloseEvent* event) {
    // Closing the window while the transfer runs means Cancel; it closes once the transfer stopped.
    if (!finished_) {
        // on_button does not close here because finished_ is false. A pending cancel makes a
        // repeated close a no-op, and the window stays open either way.
        on_button();
        event->ignore();
        return;
    }
    event->accept();
}

} // namespace qx::updater
