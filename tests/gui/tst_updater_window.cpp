// The updater's progress window: what it shows, Cancel, the end of a run. With QX_SCREENSHOT_DIR set
// (the screenshot run under Xvfb) it is also saved as pictures.
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "gui_test_support.h"
#include "progress_window.h"

using namespace qx::update;
using qx::updater::ProgressWindow;

class TstUpdaterWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qx::test::install_look(); }

    void shows_operation_bytes_and_progress() {
        ProgressWindow window(QStringLiteral("Quonix - QX-CFG1 Ethernet Update"));
        window.show();
        Progress p;
        p.operation = 1;
        p.operation_count = 2;
        p.operation_name = "Firmware";
        p.phase = Phase::Writing;
        p.bytes_done = 131072;
        p.bytes_total = 262144;
        p.job_done = 131072;
        p.job_total = 2 * 262144 + 2 * 35072;
        window.show_progress(p);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quonix - QX-CFG1 Ethernet Update"));
        QCOMPARE(window.operation_text(), QStringLiteral("Operation 1 of 2: Firmware - Writing"));
        QCOMPARE(window.bytes_text(), QStringLiteral("131072 of 262144 bytes"));
        QCOMPARE(window.percent(), 22);
        qx::test::save_screenshot_if_asked(&window, QStringLiteral("updater_progress"));

        p.phase = Phase::Connecting;
        p.bytes_total = 0;
        window.show_progress(p);
        QCOMPARE(window.bytes_text(), QString());
    }

    void cancel_asks_once_and_closing_means_cancel() {
        ProgressWindow window{QString()};
        window.show();
        QSignalSpy spy(&window, &ProgressWindow::cancel_requested);
        auto* cancel = window.findChild<QPushButton*>(QStringLiteral("Btn_Cancel"));
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(window.status_text(), QStringLiteral("Cancelling..."));
        // Closing while the transfer still runs does not leave it running behind a closed window.
        window.close();
        QVERIFY(window.isVisible());
        QCOMPARE(spy.count(), 1);
        window.show_result(
            {UpdateResult::Cancelled, "Operation 1 of 1 (Configuration): cancelled by the user."});
        QVERIFY(cancel->isEnabled());
        QCOMPARE(cancel->text(), QStringLiteral("Close"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }

    void a_failure_stays_readable() {
        ProgressWindow window(QStringLiteral("Quonix - QX-CFG1 Ethernet Update"));
        window.show();
        Progress p;
        p.operation = 2;
        p.operation_count = 2;
        p.operation_name = "Configuration";
        p.phase = Phase::Writing;
        p.bytes_done = 17408;
        p.bytes_total = 35072;
        p.job_done = 262144 * 2 + 17408;
        p.job_total = 2 * 262144 + 2 * 35072;
        window.show_progress(p);
        window.show_result({UpdateResult::NoAnswer, "Operation 2 of 2 (Configuration): no answer from "
                                                    "127.0.0.1:2007 to Data after 5 attempts of 500 ms."});
        QVERIFY(window.finished());
        QVERIFY(
            window.status_text().startsWith(QStringLiteral("Update failed (no answer): Operation 2 of 2")));
        QVERIFY(window.isVisible());
        qx::test::save_screenshot_if_asked(&window, QStringLiteral("updater_failed"));
        window.show_result({UpdateResult::Ok, "Every operation done."});
        QCOMPARE(window.percent(), 100);
        QCOMPARE(window.status_text(), QStringLiteral("Update done."));
    }

    void a_bad_job_names_its_fault() {
        ProgressWindow window{QString()};
        window.show();
        window.show_bad_job(
            QStringLiteral("The update job \"Ethernet_Update.xml\" cannot be used: Version is \"9\"."));
        QCOMPARE(window.operation_text(), QStringLiteral("The update job cannot be used"));
        QVERIFY(window.status_text().contains(QStringLiteral("Version is \"9\"")));
    }
};

QTEST_MAIN(TstUpdaterWindow)
#include "tst_updater_window.moc"
