#pragma once
// The version check of the whole program: one at a time, whoever asks (the main window's timer, the
// options dialog's button). The request runs in the event loop under a wait cursor, so the windows
// keep repainting; a check asked for while one waits answers at once that it could not ask.
#include <QObject>

#include "platform/version_server.h"

namespace qx::gui {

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

private:
    bool running_ = false;
};

} // namespace qx::gui
