// The platform services of this system: starting a program and waiting, ICMP echo (the HTTP GET has
// its own test with the version check).
// Only loopback is ever contacted.
#include <QTest>

#include "platform/platform.h"

using namespace qx::platform;
using namespace std::chrono_literals;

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
