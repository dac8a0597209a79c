// qx-configurator: creates the windows in start-up order and runs until the main window closes.
//
// Options (for tests and measurements):
//   --exe-folder DIR      use DIR instead of the executable's folder (also QX_EXE_FOLDER)
//   --quit-after-start    quit as soon as the main window is shown and every window registered
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>
#include <cstdio>
#include <exception>
#include <new>

#include "app/startup.h"
#include "core/shell/app_state.h"
#include "gui/widgets/guarded_application.h"
#include "gui/widgets/look.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"
#include "platform/platform.h"

namespace {

int run(int argc, char** argv) {
    qx::gui::BoxMessageService messages; // outlives the application, which reports through it
    qx::gui::GuardedApplication app(argc, argv);
    // No display name: Qt would append it to every window title, and the titles are the string
    // table's captions exactly.
    QApplication::setApplicationName(QStringLiteral("qx-configurator"));
    qx::gui::look::install(app);

    QCommandLineParser parser;
    const QCommandLineOption folder_option(
        QStringLiteral("exe-folder"),
        QStringLiteral("Folder holding MASTER, PROJECTS, LANGUAGE and Vururivadu.xml."),
        QStringLiteral("DIR"));
    const QCommandLineOption quit_option(QStringLiteral("quit-after-start"),
                                         QStringLiteral("Quit once the main window is shown."));
    parser.addOption(folder_option);
    parser.addOption(quit_option);
    parser.addHelpOption();
    parser.process(app);

    QString exe_folder = parser.value(folder_option);
    if (exe_folder.isEmpty())
        exe_folder = qEnvironmentVariable("QX_EXE_FOLDER");
    if (exe_folder.isEmpty())
        exe_folder = QCoreApplication::applicationDirPath();
    QDir().mkpath(exe_folder); // a folder given for tests may not exist yet

    qx::AppState state;
    app.set_error_report([&messages](const QString& text) { messages.error(nullptr, text); });
    qx::gui::WindowRegistry windows;
    qx::gui::ShellContext context{state, messages, qx::platform::system_platform(), windows};

    const auto main_window = qx::gui::create_windows(context, qx::gui::to_path(exe_folder));
    main_window->show();
    if (parser.isSet(quit_option)) {
        QTimer::singleShot(0, &app, &QCoreApplication::quit);
        return app.exec();
    }
    main_window->report_start_up();
    return app.exec();
}

} // namespace

int main(int argc, char** argv) {
    // Exhausted memory or any other exception outside an action (start-up, shut-down) ends the
    // program with a message and exit code 1, never through terminate().
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fputs("qx-configurator: out of memory\n", stderr);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qx-configurator: unexpected error: %s\n", e.what());
    } catch (...) {
        std::fputs("qx-configurator: unexpected error\n", stderr);
    }
    return 1;
}
