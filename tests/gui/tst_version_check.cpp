// The version check over Qt Network against a real HTTP server on 127.0.0.1 that this test runs:
// plain, chunked and redirected replies, error statuses, a slow body, a server that never answers,
// the headers it receives; the wait (cursor, repainting, no second check); the main window's timed
// check and the command-line tool.
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <map>

#include "app/startup.h"
#include "gui/shell/USoftOptions.h"
#include "gui_test_support.h"
#include "platform/http_client.h"
#ifdef QX_HTTP_MODULE_PATH
#include "platform/module_http_client.h"
#endif
#include "platform/version_server.h"

using qx::test::named;
using namespace qx::gui;
using namespace std::chrono_literals;

namespace {
// Fires the main window's update timer now, as the end of its interval would.
void fire_update_timer(QObject& main) {
    // Invoking the timeout signal by name with a direct connection runs every connected slot
    // before returning, as the end of the interval would. A failed QVERIFY here returns only from
    // this helper.
    QVERIFY(QMetaObject::invokeMethod(named<QTimer>(main, "Timer_Update"), "timeout", Qt::DirectConnection));
}

// The server below answers this target, and request_headers_as_received checks that the request
// line carries it unchanged.
constexpr const char* kQueryPath = "/home/download/GetversionSW.asp?nomesw=QX-CFG1";

// A small HTTP server on 127.0.0.1 running in the test's own event loop (the client waits in a local
// event loop, so it keeps serving). Each target answers as set up; every request head is recorded.
class TestHttpServer {
public:
    // How one target answers; head and body are written as given, so a malformed head or chunk
    // encoding is sent as it stands.
    struct Reply {
        QByteArray head;       // status line and headers, up to and including the blank line
        QByteArray body;       // sent after the head (already chunk-encoded where the head says so)
        int body_delay_ms = 0; // the body follows the head after this long
        bool silent = false;   // accept, read the request, never answer
    };

    // listen() without a port takes any free loopback port, which url() and port() report. Each
    // accepted socket's readyRead goes to read(), with the socket as context so the connection
    // goes when the socket does.
    TestHttpServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        });
    }

    // A later call for the same target replaces the earlier reply.
    void on(const QByteArray& target, Reply reply) { replies_[target] = std::move(reply); }

    // A plain reply with a Content-Length.
    static Reply plain(const QByteArray& status, const QByteArray& body,
                       const QByteArray& extra_headers = {}) {
        // Content-Length is taken from the body's size; extra headers go in before "Connection:
        // close" and the blank line ending the head.
        return {"HTTP/1.1 " + status + "\r\nContent-Type: text/html\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n" + extra_headers + "Connection: close\r\n\r\n",
                body};
    }
    static Reply redirect(const QByteArray& status, const QByteArray& location,
                          const QByteArray& extra = {}) {
        // An empty body with a Location header; extra adds more headers such as Set-Cookie.
        return plain(status, {}, "Location: " + location + "\r\n" + extra);
    }

    std::string url(const QByteArray& target) const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + target.toStdString();
    }
    quint16 port() const { return server_.serverPort(); }
    const QList<QByteArray>& heads() const { return heads_; }

private:
    // Data arrives in pieces: bytes gather per socket until the blank line that ends the request
    // head. Only the head is read; a target with no reply set up gets a 404.
    void read(QTcpSocket* socket) {
        QByteArray& pending = pending_[socket];
        pending += socket->readAll();
        const qsizetype end = pending.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = pending.left(end + 4);
        // Bytes after the blank line are dropped along with the head, so a request body is never
        // looked at.
        pending.clear();
        // Each head is recorded even for a silent target, so tests can count requests that got no
        // answer.
        heads_.append(head);
        // The target is the second space-separated word of the request line; value(1) yields an
        // empty array where there is none.
        const QByteArray target = head.split(' ').value(1);
        const auto found = replies_.find(target);
        const Reply reply =
            found != replies_.end() ? found->second : plain("404 Not Found", "no such target");
        // A silent target keeps the connection open and writes nothing, so the client can only
        // give up at its bound.
        if (reply.silent)
            return;
        socket->write(reply.head);
        // The body is copied into the lambda because reply is a local that is gone when a delayed
        // send fires.
        const auto finish = [socket, body = reply.body] {
            socket->write(body);
            socket->disconnectFromHost();
        };
        // With a delay the head goes out now and the body later; the timer's context is the
        // socket, so it does not fire after the socket is destroyed.
        if (reply.body_delay_ms > 0)
            QTimer::singleShot(reply.body_delay_ms, socket, finish);
        else
            finish();
    }

    QTcpServer server_;
    std::map<QByteArray, Reply> replies_;
    // Holds the unparsed bytes of each connection, keyed by its socket.
    std::map<QTcpSocket*, QByteArray> pending_;
    QList<QByteArray> heads_;
};

// A loopback port with nothing listening.
quint16 closed_port() {
    // Listening on port 0 makes the system pick a free port; closing it again leaves that port
    // with nothing listening, so a connection there is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

// The version held is taken as 2.001 by these rows: 2.002 is newer, while 2.001, 1.999 and the
// small-letter "ver. 0.000" are not.
void serve_the_cases(TestHttpServer& server) {
    using R = TestHttpServer;
    server.on("/newer", R::plain("200 OK", "VER. 2.002"));
    server.on("/same", R::plain("200 OK", "VER. 2.001"));
    server.on("/none", R::plain("200 OK", "ver. 0.000\r\n"));
    server.on("/older", R::plain("200 OK", "VER. 1.999"));
    // HTTP/1.0 without Content-Length: the body ends only when the server closes the connection.
    server.on("/close", {"HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n", "VER. 2.002"});
    // Two chunks of 6 and 4 bytes, "VER. 2" and ".002", which join to "VER. 2.002".
    server.on("/chunked", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n",
                           "6\r\nVER. 2\r\n4\r\n.002\r\n0\r\n\r\n"});
    // Chunk size "a" is hex for 10, the length of "VER. 2.001".
    server.on("/chunked-same", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n",
                                "a\r\nVER. 2.001\r\n0\r\n\r\n"});
    server.on("/moved", R::redirect("301 Moved Permanently", "/newer"));
    // An absolute Location pointing at /moved, which redirects again to /newer: two hops to the
    // answer.
    server.on("/found", R::redirect("302 Found", server.url("/moved").c_str()));
    // Redirects to itself, so only a limit on redirects ends it.
    server.on("/loop", R::redirect("302 Found", "/loop"));
    server.on("/error", R::plain("500 Internal Server Error", "VER. 2.002"));
    server.on("/missing", R::plain("404 Not Found", "VER. 2.002"));
    server.on("/empty", R::plain("200 OK", ""));
    server.on("/portal", R::plain("200 OK", "<html><body>Sign in to the\r\nguest network</body></html>"));
    // The head goes out at once and the body 2000 ms later, longer than some bounds in the table.
    server.on("/slow", {R::plain("200 OK", "VER. 2.002").head, "VER. 2.002", 2000});
    server.on("/garbage", {"garbage without a status line\r\n\r\n", {}});
    server.on("/silent", {{}, {}, 0, true});
    // Sets a cookie on the redirect; no_cookies_across_a_redirect checks that the next request
    // does not send it back.
    server.on("/cookie", R::redirect("302 Found", "/after-cookie", "Set-Cookie: session=42; Path=/\r\n"));
    server.on("/after-cookie", R::plain("200 OK", "VER. 2.002"));
    server.on(kQueryPath, R::plain("200 OK", "VER. 2.002"));
}

// A query for url, bounded by kVersionCheckBound unless a bound is given.
qx::VersionQuery query_for(const std::string& url, std::chrono::milliseconds bound = qx::kVersionCheckBound) {
    qx::VersionQuery query;
    query.url = url;
    query.bound = bound;
    return query;
}

// Counts its paints, to see that windows repaint while a check waits.
class PaintCounter final : public QWidget {
public:
    int paints = 0;

protected:
    // Counts each paint and draws nothing.
    void paintEvent(QPaintEvent*) override { ++paints; }
};

} // namespace

class TstVersionCheck : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qx::test::install_look(); }

    // Per row: the target, the bound in ms, whether the server counts as having answered and
    // whether it offered a newer version. Bodies with no version, error statuses, endless
    // redirects and a missing status line count as unanswered.
    void replies_data() {
        QTest::addColumn<QByteArray>("target");
        QTest::addColumn<int>("bound_ms");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("newer");
        QTest::newRow("plain, newer") << QByteArray("/newer") << 10000 << true << true;
        QTest::newRow("plain, same version") << QByteArray("/same") << 10000 << true << false;
        QTest::newRow("plain, older") << QByteArray("/older") << 10000 << true << false;
        QTest::newRow("no version, small letters") << QByteArray("/none") << 10000 << true << false;
        QTest::newRow("empty body") << QByteArray("/empty") << 10000 << false << false;
        QTest::newRow("a portal's page") << QByteArray("/portal") << 10000 << false << false;
        QTest::newRow("HTTP/1.0, body up to the close") << QByteArray("/close") << 10000 << true << true;
        QTest::newRow("chunked, newer") << QByteArray("/chunked") << 10000 << true << true;
        QTest::newRow("chunked, same version") << QByteArray("/chunked-same") << 10000 << true << false;
        QTest::newRow("after a redirect") << QByteArray("/moved") << 10000 << true << true;
        QTest::newRow("after two redirects") << QByteArray("/found") << 10000 << true << true;
        QTest::newRow("endless redirects") << QByteArray("/loop") << 10000 << false << false;
        QTest::newRow("error status with a version body") << QByteArray("/error") << 10000 << false << false;
        QTest::newRow("not found") << QByteArray("/missing") << 10000 << false << false;
        QTest::newRow("no status line") << QByteArray("/garbage") << 10000 << false << false;
        QTest::newRow("body after 2 s") << QByteArray("/slow") << 10000 << true << true;
        // The 2 s body misses a 1 s bound, so the same target becomes unanswered.
        QTest::newRow("body after 2 s, bound 1 s") << QByteArray("/slow") << 1000 << false << false;
        QTest::newRow("accepts, never answers") << QByteArray("/silent") << 1500 << false << false;
    }
    // Each row gets a fresh server and a real Qt Network client, and the time taken is checked
    // against the bound.
    void replies() {
        QFETCH(QByteArray, target);
        QFETCH(int, bound_ms);
        QFETCH(bool, answered);
        QFETCH(bool, newer);
        TestHttpServer server;
        serve_the_cases(server);
        qx::platform::NetworkHttpClient http;
        const auto start = std::chrono::steady_clock::now();
        const qx::platform::VersionAnswer answer = qx::platform::ask_version_server(
            http, query_for(server.url(target), std::chrono::milliseconds(bound_ms)));
        const auto took = std::chrono::steady_clock::now() - start;
        // An error text is expected exactly when the answer was not given.
        QVERIFY2(answer.answered == answered, answer.error.c_str());
        QCOMPARE(answer.newer, newer);
        QCOMPARE(answer.error.empty(), answered);
        // Nothing waits past its bound (plus a little for the loop's turn).
        QVERIFY(took < std::chrono::milliseconds(bound_ms) + 1500ms);
        // A server that never answers must hold the check to its bound, less 50 ms for timer
        // slack, so ending early would fail too.
        if (target == "/silent")
            QVERIFY2(took >= std::chrono::milliseconds(bound_ms) - 50ms,
                     (answer.error + " " +
                      std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()))
                         .c_str());
    }

    // A refused connection, a scheme other than http, a string that is no URL, an empty one and a
    // URL without a host each leave the answer unanswered and not newer.
    void failures_without_a_server() {
        qx::platform::NetworkHttpClient http;
        const std::string refused = "http://127.0.0.1:" + std::to_string(closed_port()) + kQueryPath;
        const qx::platform::VersionAnswer answer = ask_version_server(http, query_for(refused));
        QVERIFY(!answer.answered);
        QVERIFY(!answer.newer);
        QVERIFY(!answer.error.empty());
        for (const char* url : {"ftp://127.0.0.1/x", "not a url", "", "http:///no-host"})
            QVERIFY2(!ask_version_server(http, query_for(url)).answered, url);
    }

#ifdef QX_HTTP_MODULE_PATH
    // The configurator's GET comes from a module loaded on the first request: it answers as the
    // client itself does, and a module that is not there fails the request with the loader's reason.
    void module_loaded_on_first_request() {
        // The module client must answer as the Qt Network client does, and a module that cannot be
        // loaded must fail without sending anything.
        TestHttpServer server;
        serve_the_cases(server);
        // Named as the configurator names it: the folder and the module's base name.
        const QString folder = QFileInfo(QStringLiteral(QX_HTTP_MODULE_PATH)).absolutePath();
        qx::platform::ModuleHttpClient http(folder + QStringLiteral("/") +
                                            QLatin1String(qx::platform::kHttpModuleName));
        QVERIFY(ask_version_server(http, query_for(server.url(kQueryPath))).newer);
        QVERIFY(ask_version_server(http, query_for(server.url(kQueryPath))).newer);
        // Both requests reached the server.
        QCOMPARE(server.heads().size(), 2);

        qx::platform::ModuleHttpClient missing(
            QDir(QDir::tempPath()).filePath(QStringLiteral("no-such-module")));
        const qx::platform::VersionAnswer answer =
            ask_version_server(missing, query_for(server.url(kQueryPath)));
        QVERIFY(!answer.answered);
        QVERIFY2(answer.error.find("HTTP module could not be loaded") != std::string::npos,
                 answer.error.c_str());
        // Still 2: the failed load sent no request.
        QCOMPARE(server.heads().size(), 2);
    }
#endif

    // The head is split on '\n', which leaves the '\r' on each line, hence the "\r" at the end of
    // each expected line.
    void request_headers_as_received() {
        TestHttpServer server;
        serve_the_cases(server);
        qx::platform::NetworkHttpClient http;
        QVERIFY(ask_version_server(http, query_for(server.url(kQueryPath))).newer);
        QCOMPARE(server.heads().size(), 1);
        const QList<QByteArray> lines = server.heads().first().split('\n');
        QCOMPARE(lines.first(), QByteArray("GET /home/download/GetversionSW.asp?nomesw=QX-CFG1 HTTP/1.1\r"));
        QVERIFY(lines.contains("Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r"));
        QVERIFY(lines.contains("Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r"));
        QVERIFY(lines.contains("User-Agent: Mozilla/3.0 (compatible; Indy Library)\r"));
        // The lowered lines are also checked for any Cookie, Proxy-* or Authorization header.
        for (const QByteArray& line : lines) {
            QVERIFY2(!line.toLower().startsWith("cookie:"), line.constData());
            QVERIFY2(!line.toLower().startsWith("proxy-"), line.constData());
            QVERIFY2(!line.toLower().startsWith("authorization:"), line.constData());
        }
    }

    void no_cookies_across_a_redirect() {
        TestHttpServer server;
        serve_the_cases(server);
        qx::platform::NetworkHttpClient http;
        QVERIFY(ask_version_server(http, query_for(server.url("/cookie"))).newer);
        // The redirect is followed once; a request may be sent twice where the connection closes
        // under it (seen under Wine), which HTTP allows for a GET. No request after the first carries
        // the cookie.
        const QList<QByteArray>& heads = server.heads();
        // At least the first request and the one after the redirect.
        QVERIFY(heads.size() >= 2);
        QVERIFY2(heads.first().startsWith("GET /cookie "), heads.first().constData());
        QVERIFY2(heads.last().startsWith("GET /after-cookie "), heads.last().constData());
        for (qsizetype i = 1; i < heads.size(); ++i)
            QVERIFY2(!heads.at(i).toLower().contains("\ncookie:"), heads.at(i).constData());
    }

    // While the check waits: the wait cursor, windows repaint, a second check answers no at once
    // without asking.
    void waiting_check_repaints_under_a_wait_cursor() {
        // The shell's fakes stay for process, URL and pinger, but HTTP is the real client, pointed
        // at /slow so the check waits about 2 s. The timers at 300 ms and 1000 ms fire inside that
        // wait, as the check runs a local event loop.
        TestHttpServer server;
        serve_the_cases(server);
        qx::test::TestShell shell;
        shell.start_up();
        shell.context.version_query = query_for(server.url("/slow"));
        auto real_http = qx::platform::NetworkHttpClient();
        qx::platform::Platform services{shell.platform.process, shell.platform.url, shell.platform.pinger,
                                        real_http};
        qx::gui::ShellContext context{shell.state, shell.messages, services, shell.windows,
                                      shell.context.version_query};

        PaintCounter window;
        window.resize(200, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        bool cursor_waiting = false;
        bool running = false;
        bool second_check = true;
        int paints_before = 0;
        int paints_during = 0;
        // At 300 ms: record the paints so far and ask for one more paint.
        QTimer::singleShot(300, &window, [&] {
            paints_before = window.paints;
            window.update();
        });
        // At 1000 ms, mid-wait: sample the cursor and the running state, start a second check and
        // count the paints.
        QTimer::singleShot(1000, &window, [&] {
            cursor_waiting = QGuiApplication::overrideCursor() &&
                             QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor;
            running = context.version_service.running();
            second_check = Check_Version(context);
            paints_during = window.paints;
        });
        QSignalSpy finished(&context.version_service, &qx::gui::VersionService::finished);
        // Blocks until /slow has answered; it returns true here, where a newer version was
        // offered, while the nested call returned false.
        QVERIFY(Check_Version(context));
        // Only the check that asked tells its answer.
        QCOMPARE(finished.count(), 1);
        // The first argument of the first emission carries the answer.
        const auto told = finished.at(0).at(0).value<qx::platform::VersionAnswer>();
        QVERIFY(told.answered);
        QVERIFY(told.newer);
        QCOMPARE(told.version, std::string("2.002"));
        QVERIFY(cursor_waiting);
        QVERIFY(running);
        QVERIFY(!second_check);
        QCOMPARE(server.heads().size(), 1); // the second check asked nobody
        // The repaint asked for at 300 ms came during the wait.
        QVERIFY(paints_during > paints_before);
        QVERIFY(!context.version_service.running());
        // The override cursor is gone once the check ends.
        QVERIFY(QGuiApplication::overrideCursor() == nullptr);
        // A successful check shows no message box.
        QVERIFY(shell.messages.shown().empty());
    }

    // The window built by create_windows checks as its update timer fires, shows the link on a
    // newer version and keeps the timer running at its interval.
    void main_window_timed_check_against_the_server() {
        TestHttpServer server;
        serve_the_cases(server);
        qx::test::TestShell shell;
        qx::platform::NetworkHttpClient real_http;
        qx::platform::Platform services{shell.platform.process, shell.platform.url, shell.platform.pinger,
                                        real_http};
        // The context starts on /newer; the loop below changes its version_query between firings.
        qx::gui::ShellContext context{shell.state, shell.messages, services, shell.windows,
                                      query_for(server.url("/newer"))};
        const auto main = create_windows(context, shell.folder.path());
        main->show();

        fire_update_timer(*main);
        QVERIFY(named<QLabel>(*main, "LL_Update")->isVisibleTo(main.get()));
        QVERIFY(named<QLabel>(*main, "LL_Update")
                    ->text()
                    .contains(QStringLiteral("New Version Available. Click Here for more Details")));
        // 7200000 ms is 2 hours.
        QCOMPARE(named<QTimer>(*main, "Timer_Update")->interval(), 7200000);
        QVERIFY(named<QTimer>(*main, "Timer_Update")->isActive());

        // Failures hide the link and never show a message; none takes longer than its bound.
        for (const QByteArray target : {"/error", "/silent", "/same"}) {
            // An 800 ms bound makes the silent target give up soon.
            context.version_query = query_for(server.url(target), 800ms);
            // Shown first, so the check itself must hide it.
            named<QLabel>(*main, "LL_Update")->show();
            fire_update_timer(*main);
            QVERIFY2(named<QLabel>(*main, "LL_Update")->isHidden(), target.constData());
            QVERIFY(named<QTimer>(*main, "Timer_Update")->isActive());
        }
        QVERIFY(shell.messages.shown().empty());
        // No page was opened on the user's behalf.
        QCOMPARE(shell.platform.url.opened.size(), std::size_t(0));
    }

    // The built tool is run with "version-check --url" per case: 0 with "newer: <version>" or "up
    // to date" on standard output, 1 with nothing there for a failure.
    void command_line_tool() {
        TestHttpServer server;
        serve_the_cases(server);
        struct Case {
            QByteArray target;
            int exit_code;
            QString out;
        };
        const Case cases[] = {
            {"/newer", 0, "newer: 2.002\n"},
            {"/chunked", 0, "newer: 2.002\n"},
            {"/same", 0, "up to date\n"},
            {"/none", 0, "up to date\n"},
            {"/error", 1, ""},
            {"/empty", 1, ""},
            {"/portal", 1, ""},
        };
        for (const Case& c : cases) {
            QProcess tool;
            tool.start(QStringLiteral(QXCFG_PATH), {QStringLiteral("version-check"), QStringLiteral("--url"),
                                                    QString::fromStdString(server.url(c.target))});
            QVERIFY(tool.waitForStarted());
            // The server answers from this event loop, so wait here rather than in waitForFinished.
            QTRY_VERIFY_WITH_TIMEOUT(tool.state() == QProcess::NotRunning, 15000);
            QCOMPARE(tool.exitCode(), c.exit_code);
            QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), c.out);
            // For a failure, standard error must name the URL asked.
            if (c.exit_code != 0) {
                const QString err = QString::fromUtf8(tool.readAllStandardError());
                QVERIFY2(err.contains(QString::fromStdString(server.url(c.target))), qPrintable(err));
                if (c.target == "/portal")
                    QVERIFY2(
                        err.contains(QStringLiteral("holds no version: \"<html><body>Sign in to the  guest")),
                        qPrintable(err));
                if (c.target == "/empty")
                    QVERIFY2(err.contains(QStringLiteral("the answer is empty")), qPrintable(err));
            }
        }
        // An unknown option needs no server, so a blocking wait is fine here; it must end with
        // exit code 2.
        QProcess usage;
        usage.start(QStringLiteral(QXCFG_PATH), {QStringLiteral("version-check"), QStringLiteral("--bogus")});
        QVERIFY(usage.waitForFinished(10000));
        QCOMPARE(usage.exitCode(), 2);
    }
};

// QTEST_MAIN supplies main and runs the private slots; the .moc include is needed for the Q_OBJECT
// class defined in this .cpp.
QTEST_MAIN(TstVersionCheck)
#include "tst_version_check.moc"
