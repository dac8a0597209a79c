// The platform services of this system: starting a program and waiting, one HTTP GET, ICMP echo.
// Only loopback is ever contacted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTest>
#include <atomic>
#include <thread>

#include "platform/http_client.h"
#include "platform/platform.h"

using namespace qx::platform;
using namespace std::chrono_literals;

namespace {

// A one-shot HTTP server on 127.0.0.1: records the request, sends `reply`, closes.
class OneShotServer {
public:
    explicit OneShotServer(std::string reply) : reply_(std::move(reply)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        ::listen(fd_, 1);
        thread_ = std::thread([this] {
            const int client = ::accept(fd_, nullptr, nullptr);
            if (client < 0)
                return;
            char buffer[4096];
            while (request_.find("\r\n\r\n") == std::string::npos) {
                const ssize_t got = ::read(client, buffer, sizeof buffer);
                if (got <= 0)
                    break;
                request_.append(buffer, static_cast<std::size_t>(got));
            }
            ::write(client, reply_.data(), reply_.size());
            ::close(client);
        });
    }
    ~OneShotServer() {
        ::shutdown(fd_, SHUT_RDWR);
        thread_.join();
        ::close(fd_);
    }
    int port() const { return port_; }
    const std::string& request() const { return request_; }

private:
    std::string reply_;
    std::string request_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A loopback port with nothing listening.
int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t size = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(fd);
    return ntohs(address.sin_port);
}

} // namespace

class TstPlatform : public QObject {
    Q_OBJECT
private slots:
    void process_runs_and_waits_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("parameters");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("exit_code");
        QTest::newRow("ends at once") << "/bin/true"
                                      << "" << true << 0;
        QTest::newRow("exit code, quoted argument") << "/bin/sh"
                                                    << "-c \"exit 3\"" << true << 3;
        QTest::newRow("time-out") << "/bin/sleep"
                                  << "1" << false << -1;
    }
    void process_runs_and_waits() {
        QFETCH(QString, program);
        QFETCH(QString, parameters);
        QFETCH(bool, finished);
        QFETCH(int, exit_code);
        ProcessRunner& runner = system_platform().process;
        const auto start = std::chrono::steady_clock::now();
        const RunResult r = runner.run_and_wait(program.toStdString(), parameters.toStdString(), true, 300ms);
        const auto took = std::chrono::steady_clock::now() - start;
        QVERIFY(r.started);
        QCOMPARE(r.finished, finished);
        QCOMPARE(r.exit_code, exit_code);
        QVERIFY(took < 2s);
        if (!finished)
            QVERIFY(took >= 300ms);
    }

    void process_that_cannot_start_says_why_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing") << "/nonexistent/Ethernet_Update";
        QTest::newRow("a folder") << "/tmp";
    }
    void process_that_cannot_start_says_why() {
        QFETCH(QString, program);
        const RunResult r = system_platform().process.run_and_wait(program.toStdString(), "", false, 1000ms);
        QVERIFY(!r.started);
        QVERIFY(QString::fromStdString(r.error).contains(program));
    }

    void http_get_sends_one_request_and_reads_the_body() {
        OneShotServer server("HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\nVER. 2.002");
        HttpRequest request;
        request.url = "http://127.0.0.1:" + std::to_string(server.port()) +
                      "/home/download/GetversionSW.asp?nomesw=QX-CFG1";
        request.accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
        request.user_agent = "Mozilla/3.0 (compatible; Indy Library)";
        request.timeout = 5000ms;
        const HttpResponse r = system_platform().http.get(request);
        QVERIFY2(r.ok, r.error.c_str());
        QCOMPARE(r.status, 200);
        QCOMPARE(r.body, std::string("VER. 2.002"));
        const QString sent = QString::fromStdString(server.request());
        QVERIFY2(sent.startsWith("GET /home/download/GetversionSW.asp?nomesw=QX-CFG1 HTTP/1.0\r\n"),
                 qPrintable(sent));
        QVERIFY(sent.contains("\r\nHost: 127.0.0.1:"));
        QVERIFY(
            sent.contains("\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"));
        QVERIFY(sent.contains("\r\nUser-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"));
    }

    void http_get_failures() {
        {
            OneShotServer server("HTTP/1.1 404 Not Found\r\n\r\nnothing here");
            const HttpResponse r = system_platform().http.get(
                {"http://127.0.0.1:" + std::to_string(server.port()) + "/x", {}, {}, 5000ms});
            QVERIFY(!r.ok);
            QCOMPARE(r.status, 404);
        }
        {
            OneShotServer server("garbage without a status line");
            const HttpResponse r = system_platform().http.get(
                {"http://127.0.0.1:" + std::to_string(server.port()) + "/", {}, {}, 5000ms});
            QVERIFY(!r.ok);
            QCOMPARE(r.status, 0);
        }
        const HttpResponse refused = system_platform().http.get(
            {"http://127.0.0.1:" + std::to_string(closed_port()) + "/", {}, {}, 5000ms});
        QVERIFY(!refused.ok);
        QCOMPARE(refused.status, 0);
        QVERIFY(!refused.error.empty());
        QVERIFY(!system_platform().http.get({"ftp://127.0.0.1/", {}, {}, 1000ms}).ok);
    }

    void http_reply_parsing() {
        int status = 0;
        std::string body;
        QVERIFY(parse_http_reply("HTTP/1.1 200 OK\r\nA: b\r\n\r\nline1\r\n\r\nline2", status, body));
        QCOMPARE(status, 200);
        QCOMPARE(body, std::string("line1\r\n\r\nline2"));
        QVERIFY(parse_http_reply("HTTP/1.0 500 Oops\n\nbad", status, body));
        QCOMPARE(status, 500);
        QCOMPARE(body, std::string("bad"));
        QVERIFY(!parse_http_reply("HTTP/1.0 2x0 OK\r\n\r\n", status, body));
        QVERIFY(!parse_http_reply("", status, body));
    }

    void ping_loopback_and_bad_addresses() {
        Pinger& pinger = system_platform().pinger;
        for (const char* bad : {"", "abc", "999.1.1.1", "1.2.3", "127.0.0.1 "})
            QVERIFY2(pinger.ping(bad, 200ms).outcome == PingOutcome::BadAddress, bad);
        const PingResult r = pinger.ping("127.0.0.1", 2000ms);
        if (r.outcome == PingOutcome::Failed)
            QSKIP(("no ICMP socket here: " + r.error).c_str());
        QVERIFY(r.outcome == PingOutcome::Reply);
    }
};

QTEST_MAIN(TstPlatform)
#include "tst_platform.moc"
