// The platform services of this system: starting a program and waiting, ICMP echo (the HTTP GET has
// its own test with the version check).
// Only loopback is ever contacted.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#ifndef _WIN32
#include <cerrno>
#include <signal.h>
#endif

#include "platform/platform.h"

using namespace qx::platform;
using namespace std::chrono_literals;

// Runs the real services from system_platform(), not fakes: each case starts actual programs or
// sends actual ICMP echoes to loopback, so results depend on the host.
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
        // One parameter string holds the whole argument list; exit code 3 comes back only if the
        // quotes keep exit 3 together as the single argument to -c.
        QTest::newRow("exit code, quoted argument") << "/bin/sh"
                                                    << "-c \"exit 3\"" << true << 3;
        // Sleeping one second outlasts the 300 ms limit, so the run reports not finished with exit
        // code -1.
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
        // RunResult tests false only when the program could not be run, and then error() carries
        // the reason.
        const RunResult r = runner.run_and_wait(program.toStdString(), parameters.toStdString(), true, 300ms);
        const auto took = std::chrono::steady_clock::now() - start;
        QVERIFY2(r, r.error().c_str());
        QCOMPARE(r->finished, finished);
        QCOMPARE(r->exit_code, exit_code);
        // The upper bound shows the wait does not run far past the limit; for the time-out row,
        // the lower bound shows the full 300 ms was waited out.
        QVERIFY(took < 2s);
        if (!finished)
            QVERIFY(took >= 300ms);
    }

    // The minimum times follow from the 300 ms limit: a shell that obeys TERM ends right after it
    // (300), while one that traps TERM lasts until the kill one grace second later (300 + 1000 =
    // 1300).
    void process_still_running_at_the_time_out_is_ended_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("at_least_ms");
        QTest::newRow("ends when asked") << "exec sleep 30" << 300;
        // One that ignores the request to terminate is killed after the grace second.
        QTest::newRow("ignores the request") << "trap '' TERM; while :; do sleep 0.05; done" << 1300;
    }
    void process_still_running_at_the_time_out_is_ended() {
#ifdef _WIN32
        QSKIP("POSIX signals; Windows has qx_platform_win_tests");
#else
        QFETCH(QString, script);
        QFETCH(int, at_least_ms);
        QTemporaryDir dir;
        const QString pid_file = dir.filePath(QStringLiteral("pid"));
        // $$ is the shell's own pid, written to the file before the script starts; with exec sleep
        // that pid becomes the sleep process, while with the trap the shell itself loops under
        // that pid.
        const QString parameters = QStringLiteral("-c \"echo $$ > '%1'; %2\"").arg(pid_file, script);
        const auto start = std::chrono::steady_clock::now();
        const RunResult r =
            system_platform().process.run_and_wait("/bin/sh", parameters.toStdString(), true, 300ms);
        const auto took = std::chrono::steady_clock::now() - start;
        QVERIFY2(r, r.error().c_str());
        QVERIFY(!r->finished);
        QVERIFY(took >= std::chrono::milliseconds(at_least_ms));
        QVERIFY(took < 5s);
        QFile file(pid_file);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // toInt yields 0 on unreadable text, which the next check rejects.
        const pid_t pid = static_cast<pid_t>(file.readAll().trimmed().toInt());
        QVERIFY(pid > 0);
        // Gone and reaped: no such process any more.
        QCOMPARE(::kill(pid, 0), -1);
        QCOMPARE(errno, ESRCH);
#endif
    }

    // A missing path and a directory both have to fail at start rather than produce an exit code.
    void process_that_cannot_start_says_why_data() {
        QTest::addColumn<QString>("program");
        QTest::newRow("missing") << "/nonexistent/Ethernet_Update";
        QTest::newRow("a folder") << "/tmp";
    }
    void process_that_cannot_start_says_why() {
        QFETCH(QString, program);
        const RunResult r = system_platform().process.run_and_wait(program.toStdString(), "", false, 1000ms);
        QVERIFY(!r);
        // The error text has to name the program it could not start.
        QVERIFY(QString::fromStdString(r.error()).contains(program));
    }

    void ping_loopback_and_bad_addresses() {
        Pinger& pinger = system_platform().pinger;
        // Empty, non-numeric, an octet above 255, three parts, and a trailing space must each be
        // classed BadAddress.
        for (const char* bad : {"", "abc", "999.1.1.1", "1.2.3", "127.0.0.1 "})
            QVERIFY2(pinger.ping(bad, 200ms).outcome == PingOutcome::BadAddress, bad);
        const PingResult r = pinger.ping("127.0.0.1", 2000ms);
        // Failed on loopback means no ICMP socket could be opened here, so the case is skipped
        // instead of failed.
        if (r.outcome == PingOutcome::Failed)
            QSKIP(("no ICMP socket here: " + r.status.error).c_str());
        QVERIFY(r.outcome == PingOutcome::Reply);
    }
};

QTEST_MAIN(TstPlatform)
#include "tst_platform.moc"
