/*
 * Sends one HTTP GET through Qt Network and waits for it in a nested event loop that the request's
 * timeout bounds. The URL is checked first. A fresh manager then serves this request alone, with
 * no proxy, cookies or cache. The reply's finished signal or the deadline's abort ends the loop.
 * The reply then becomes a failure for a time-out, a network error or a status outside 2xx, and
 * otherwise the status and body are returned.
 */
#include "platform/http_client.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>
#include <memory>

namespace qx::platform {

HttpResponse NetworkHttpClient::get(const HttpRequest& request) {
    // StrictMode makes a malformed URL fail isValid() instead of being corrected. Only plain http
    // with a host passes, so an https or file URL fails here.
    const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty())
        return Status::failure("Not an http URL: " + request.url);
    // The nested event loop below needs the application object; without it the reply could never
    // be delivered.
    if (!QCoreApplication::instance())
        return Status::failure("No Qt application object to run the request");

    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    // The reply belongs to the unique_ptr below, which is declared after the manager and so is
    // destroyed before it.
    manager.setAutoDeleteReplies(false);

    QNetworkRequest get(url);
    // Qt follows the redirects itself, except a hop from https down to http. More than
    // kMaxRedirects hops end as a network error.
    get.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    get.setMaximumRedirectsAllowed(kMaxRedirects);
    // No cookies in either direction, not even between the hops of a redirect.
    get.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    get.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    get.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    get.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    get.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (!request.accept.empty())
        get.setRawHeader("Accept", QByteArray::fromStdString(request.accept));
    if (!request.user_agent.empty())
        get.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(request.user_agent));

    const std::unique_ptr<QNetworkReply> reply(manager.get(get));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // One bound for connecting, every redirect and the whole body: a server that accepts and never
    // answers must not hold the caller longer than that.
    bool timed_out = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer); // a coarse timer may end the wait 5 % early

    QObject::connect(&deadline, &QTimer::timeout, &loop, [&] {
        timed_out = true;
        reply->abort();
    });
    deadline.start(request.timeout);
    // A reply that has already finished would not signal again, so the loop would only end at the
    // deadline.
    if (!reply->isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    deadline.stop();

    // Checked before error(), because the abort leaves a cancel error that would otherwise be
    // reported instead of the time-out.
    if (timed_out)
        return Status::failure("No reply from " + url.host().toStdString() + " within " +
                               std::to_string(request.timeout.count()) + " ms");
    if (reply->error() != QNetworkReply::NoError)
        return Status::failure(reply->errorString().toStdString());
    HttpReply response;
    response.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // For example, 204 passes with an empty body, while 404 or a 304 left unfollowed fails.
    if (response.status < 200 || response.status >= 300)
        return Status::failure("HTTP status " + std::to_string(response.status));
    // A reply whose device is closed yields an empty body instead of a read from a closed device.
    const QByteArray body = reply->isOpen() ? reply->readAll() : QByteArray();
    response.body.assign(body.constData(), static_cast<std::size_t>(body.size()));
    return response;
}

} // namespace qx::platform
