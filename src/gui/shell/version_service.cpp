/*
 * Runs the version query against the server through the platform HTTP client, one at a time and
 * under a wait cursor, and emits finished with the answer. Free helpers reach it through the shell
 * context and build the download link.
 */
#include "gui/shell/version_service.h"

#include <QCursor>
#include <QGuiApplication>

#include "core/shell/version.h"
#include "gui/shell/shell_context.h"
#include "gui/widgets/qt_text.h"

namespace qx::gui {

VersionService::VersionService() = default;

platform::VersionAnswer VersionService::check(platform::HttpClient& http, const VersionQuery& query) {
    // A call made while one is running returns at once with only the error set.
    if (running_) {
        platform::VersionAnswer busy;
        busy.error = "another version check is running";
        return busy;
    }
    running_ = true;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    platform::VersionAnswer answer;
    // On an exception the cursor and the flag are reset before rethrowing, so later checks are not
    // refused.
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

platform::VersionAnswer Ask_Version(ShellContext& context) {
    return context.version_service.check(context.platform.http, context.version_query);
}

bool Check_Version(ShellContext& context) {
    return Ask_Version(context).newer;
}

QString download_anchor(const std::string& text) {
    return QStringLiteral("<a href=\"") + qs(Download_Page_URL()).toHtmlEscaped() + QStringLiteral("\">") +
           qs(text).toHtmlEscaped() + QStringLiteral("</a>");
}

} // namespace qx::gui
