#pragma once
// The version check of the whole program: one at a time, whoever asks (the main window's timer, the
// options dialog's button). The request runs in the event loop under a wait cursor, so the windows
// keep repainting; a check asked for while one waits answers at once that it could not ask.
#include <QObject>
#include <QString>
#include <string>

#include "platform/version_server.h"

namespace qx::gui {

struct ShellContext;

class VersionService final : public QObject {
    Q_OBJECT
public:
    VersionService();

    // Asks `query` through `http` and waits for the answer; `finished` follows with it.
    platform::VersionAnswer check(platform::HttpClient& http, const VersionQuery& query);
    // True while a check waits for its answer.
    bool running() const { return running_; }

signals:
    void finished(const qx::platform::VersionAnswer& answer);
    // The Internet and update-check choices were stored anew: whoever runs the timed check re-arms it.
    void update_check_changed();

private:
    bool running_ = false;
};

// Asks the version server whether a newer version than the running one exists; any failure counts
// as no. The caller waits at most the query's bound while windows repaint under a wait cursor; user
// input is held back until the answer is in. Never shows a message. A call made while another check
// is waiting (a timer firing meanwhile) answers no at once without asking.
bool Check_Version(ShellContext& context);
// The same check with the whole answer: whether the server could be asked, and why not.
platform::VersionAnswer Ask_Version(ShellContext& context);

// The link to the download page that a positive check shows, with `text` as its caption.
QString download_anchor(const std::string& text);

} // namespace qx::gui
