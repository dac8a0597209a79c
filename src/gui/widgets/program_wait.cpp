#include "gui/widgets/program_wait.h"

#include <QApplication>
#include <QEvent>

#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"

namespace qx::gui {

namespace {

// Drops every input event of the application while installed.
class InputSwallower final : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return true;
        default:
            return QObject::eventFilter(watched, event);
        }
    }
};

} // namespace

platform::RunResult run_program_and_wait(platform::ProcessRunner& runner, MessageService& messages,
                                         QWidget* parent, const std::filesystem::path& program,
                                         const std::string& parameters, bool hidden,
                                         std::chrono::milliseconds wait) {
    // Blocks this thread until the program ends or the wait runs out; the windows do not react
    // meanwhile, as intended. What is already waiting to be drawn (the wait cursor, a status line)
    // is drawn first; clicks and keys that the window system queued during the wait are dropped
    // afterwards, so that nothing the user pressed then (Execute again) acts once the wait is over.
    // A time-out is not reported; a program that could not be started is, since no system dialog
    // says so outside Windows.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    InputSwallower swallower;
    qApp->installEventFilter(&swallower);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const platform::RunResult result = runner.run_and_wait(program, parameters, hidden, wait);
    QCoreApplication::processEvents();
    qApp->removeEventFilter(&swallower);
    QApplication::restoreOverrideCursor();
    if (!result)
        messages.error(parent, qs(result.error()));
    return result;
}

} // namespace qx::gui
