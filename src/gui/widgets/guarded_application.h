#pragma once
// The application object of the windows: an exception that escapes an action (exhausted memory
// included) ends that action with an error box instead of ending the program through terminate().
#include <QApplication>
#include <functional>

namespace qx::gui {

class GuardedApplication final : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);

    // Shows the text of an action that failed with an exception; until set, it goes to stderr.
    void set_error_report(std::function<void(const QString&)> report) { report_ = std::move(report); }

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report(const QString& text);

    std::function<void(const QString&)> report_;
    bool reporting_ = false;
};

} // namespace qx::gui
