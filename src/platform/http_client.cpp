#include "platform/http_client.h"

#include <QByteArray>
#include <QTcpSocket>
#include <QUrl>

namespace qx::platform {

bool parse_http_reply(const std::string& reply, int& status, std::string& body) {
    // "HTTP/1.x NNN reason" CRLF headers CRLF CRLF body; bare LF line ends are accepted too.
    if (reply.rfind("HTTP/", 0) != 0)
        return false;
    const auto blank = reply.find(' ');
    if (blank == std::string::npos || blank + 4 > reply.size())
        return false;
    int code = 0;
    for (std::size_t i = blank + 1; i < blank + 4; ++i) {
        if (reply[i] < '0' || reply[i] > '9')
            return false;
        code = code * 10 + (reply[i] - '0');
    }
    status = code;
    auto end = reply.find("\r\n\r\n");
    std::size_t skip = 4;
    if (end == std::string::npos) {
        end = reply.find("\n\n");
        skip = 2;
    }
    body = end == std::string::npos ? std::string() : reply.substr(end + skip);
    return true;
}

HttpResponse SocketHttpClient::get(const HttpRequest& request) {
    HttpResponse response;
    const QUrl url(QString::fromStdString(request.url));
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.host().isEmpty()) {
        response.error = "Not an http URL: " + request.url;
        return response;
    }
    const int wait = static_cast<int>(request.timeout.count());

    QTcpSocket socket;
    socket.connectToHost(url.host(), static_cast<quint16>(url.port(80)));
    if (!socket.waitForConnected(wait)) {
        response.error = socket.errorString().toStdString();
        return response;
    }

    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray head = "GET " + target + " HTTP/1.0\r\nHost: " + url.host(QUrl::FullyEncoded).toLatin1();
    if (url.port() != -1)
        head += ':' + QByteArray::number(url.port());
    head += "\r\n";
    if (!request.accept.empty())
        head += "Accept: " + QByteArray::fromStdString(request.accept) + "\r\n";
    if (!request.user_agent.empty())
        head += "User-Agent: " + QByteArray::fromStdString(request.user_agent) + "\r\n";
    head += "\r\n";

    socket.write(head);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(wait)) {
            response.error = socket.errorString().toStdString();
            return response;
        }
    }

    // HTTP/1.0: the server closes the connection at the end of the reply.
    QByteArray reply;
    for (;;) {
        reply += socket.readAll();
        if (socket.state() != QAbstractSocket::ConnectedState)
            break;
        if (!socket.waitForReadyRead(wait)) {
            if (socket.error() == QAbstractSocket::RemoteHostClosedError)
                break;
            response.error = socket.errorString().toStdString();
            return response;
        }
    }
    reply += socket.readAll();

    if (!parse_http_reply(reply.toStdString(), response.status, response.body)) {
        response.error = "No HTTP reply from " + url.host().toStdString();
        return response;
    }
    response.ok = response.status >= 200 && response.status < 300;
    if (!response.ok)
        response.error = "HTTP status " + std::to_string(response.status);
    return response;
}

} // namespace qx::platform
