/*
 * Builds the process-wide Platform from this system's services on the first call to
 * system_platform() and returns that same object on every later call. Each function-local static
 * is initialised once, and C++ makes that initialisation thread-safe. The build flag
 * QX_HTTP_AS_MODULE chooses the HTTP client: the module loader, given the module's path beside the
 * program, or the Qt client compiled in.
 */
#include <QCoreApplication>
#include <QDesktopServices>
#include <QUrl>

#if QX_HTTP_AS_MODULE
#include "platform/module_http_client.h"
#else
#include "platform/http_client.h"
#endif
#include "platform/system_services.h"

namespace qx::platform {
namespace {

// The desktop's handler is reached the same way on every system.
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open_url(const std::string& url) override {
        return QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
    }
};

} // namespace

Platform& system_platform() {
    static const auto process = detail::make_process_runner();
    static const auto pinger = detail::make_pinger();
    static DesktopUrlOpener url;
#if QX_HTTP_AS_MODULE
    // applicationDirPath needs the Qt application object to exist when system_platform() is first
    // called, because this static is initialised then.
    static ModuleHttpClient http(QCoreApplication::applicationDirPath() + QStringLiteral("/") +
                                 QLatin1String(kHttpModuleName));
#else
    static NetworkHttpClient http;
#endif
    // Holds references to the statics above; as it is constructed after them, it is destroyed
    // before them.
    static Platform services{*process, url, *pinger, http};
    return services;
}

} // namespace qx::platform
