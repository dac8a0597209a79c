/*
 * Wraps each event delivery in a try block. A std::bad_alloc, any other std::exception, or any
 * other thrown value becomes a text for report. report hands the text to the installed callback,
 * or writes it to stderr.
 */
#include "gui/widgets/guarded_application.h"

#include <cstdio>
#include <exception>
#include <new>

namespace qx::gui {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        report(
            QStringLiteral("Out of memory: the action was abandoned. Files saved before it are unchanged."));
    } catch (const std::exception& e) {
        report(QStringLiteral("Unexpected error: %1. The action was abandoned.")
                   .arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        report(QStringLiteral("Unexpected error. The action was abandoned."));
    }
    // Reached only after a caught exception; the event counts as not handled.
    return false;
}

void GuardedApplication::report(const QString& text) {
    // An error while the box itself is up must not open boxes without end.
    if (!report_ || reporting_) {
        std::fprintf(stderr, "qx-configurator: %s\n", text.toLocal8Bit().constData());
        return;
    }
    // The flag is set while the callback runs, so an exception from events handled meanwhile goes
    // to stderr, as does one thrown by the callback itself.
    reporting_ = true;
    try {
        report_(text);
    } catch (...) {
        std::fprintf(stderr, "qx-configurator: %s\n", text.toLocal8Bit().constData());
    }
    reporting_ = false;
}

} // namespace qx::gui
