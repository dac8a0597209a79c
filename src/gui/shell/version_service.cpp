#include "gui/shell/version_service.h"

#include <QCursor>
#include <QGuiApplication>

namespace qx::gui {

VersionService::VersionService() = default;

platform::VersionAnswer VersionService::check(platform::HttpClient& http, const VersionQuery& query) {
    if (running_) {
        platform::VersionAnswer busy;
        busy.error = "another version check is running";
        return busy;
    }
    running_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    platform::VersionAnswer answer;
    try {
        answer = platform::ask_version_server(http, query);
    } catch (...) {
        QGuiApplication::restoreOverrideCursor();
        running_ = false;
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    running_ = false;
    emit finished(answer);
    return answer;
}

} // namespace qx::gui
