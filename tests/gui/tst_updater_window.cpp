// The updater's progress window: what it shows, Cancel, the end of a run. With QX_SCREENSHOT_DIR set
// (the screenshot run under Xvfb) it is also saved as pictures.
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "gui_test_support.h"
#include "updater/progress_window.h"

using namespace qx::update;
using qx::updater::ProgressWindow;
using qx::updater::Task;

class TstUpdaterWindow : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test slot, so the look set by qx::test::install_look is in place
    // for every window the tests build.
    void initTestCase() { qx::test::install_look(); }

    // Operation 1 of 2 is halfway through writing its 262144 bytes, while the job as a whole is
    // far less advanced, so the expected percent shows which of the two figures drives the bar.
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
        // 2 * 262144 + 2 * 35072 = 594432 bytes; had the bar followed job_done it would read
        // 131072 / 594432, about 22 percent, not the 50 checked below.
        p.job_total = 2 * 262144 + 2 * 35072;
        window.show_progress(p);
        QCOMPARE(window.windowTitle(), QStringLiteral("Quonix - QX-CFG1 Ethernet Update"));
        // The text joins the operation's name, its place "(1 of 2)" and a sentence for the phase.
        QCOMPARE(window.operation_text(),
                 QStringLiteral("Firmware (1 of 2): Writing the firmware into the device"));
        // One figure: the bar counts what the text counts, the bytes of this phase.
        QCOMPARE(window.bytes_text(), QStringLiteral("131072 of 262144 bytes"));
        // 131072 of 262144 is exactly half, so 50.
        QCOMPARE(window.percent(), 50);
        // Does nothing unless a screenshot run is asked for; the name becomes the picture's name.
        qx::test::save_screenshot_if_asked(&window, QStringLiteral("updater_progress"));
    }

    // One row per phase of the second operation. Phases that move bytes (writing, reading back,
    // reading) expect "8768 of 35072 bytes" and 25 percent; the rest expect an empty bytes text
    // and percent -1.
    void each_phase_in_the_users_words_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<int>("percent");
        // The phase travels through the table as an int and is cast back to Phase in the test, so
        // the column needs no metatype for Phase.
        const auto row = [](Phase phase, const char* name, const char* operation, const char* bytes,
                            int percent) {
            QTest::newRow(name) << int(phase) << QString::fromUtf8(operation) << QString::fromUtf8(bytes)
                                << percent;
        };
        row(Phase::Connecting, "connecting",
            "Configuration (2 of 2): Restarting the device into its boot loader", "", -1);
        row(Phase::Erasing, "erasing",
            "Configuration (2 of 2): Erasing the device's memory for the configuration", "", -1);
        // 8768 / 35072 = 0.25, hence 25.
        row(Phase::Writing, "writing", "Configuration (2 of 2): Writing the configuration into the device",
            "8768 of 35072 bytes", 25);
        row(Phase::Verifying, "verifying",
            "Configuration (2 of 2): Checking the configuration the device received", "", -1);
        row(Phase::ReadingBack, "reading back",
            "Configuration (2 of 2): Reading the configuration back from the device", "8768 of 35072 bytes",
            25);
        row(Phase::Reading, "reading", "Configuration (2 of 2): Reading the configuration from the device",
            "8768 of 35072 bytes", 25);
        row(Phase::WritingCss, "css", "Configuration (2 of 2): Marking the new firmware as ready to start",
            "", -1);
        row(Phase::StartingApplication, "starting",
            "Configuration (2 of 2): Restarting the device into its application", "", -1);
    }
    // Every row uses the same Progress and changes only its phase, so any difference in the three
    // texts comes from the phase alone.
    void each_phase_in_the_users_words() {
        QFETCH(int, phase);
        QFETCH(QString, operation);
        QFETCH(QString, bytes);
        QFETCH(int, percent);
        // An empty title is enough here; only the phase texts are compared.
        ProgressWindow window{QString()};
        window.show();
        Progress p;
        p.operation = 2;
        p.operation_count = 2;
        p.operation_name = "Configuration";
        p.phase = static_cast<Phase>(phase);
        p.bytes_done = 8768;
        p.bytes_total = 35072;
        // 532056 of 594432 would be about 89 percent; the rows expect 25 or -1, never that.
        p.job_done = 262144 * 2 + 8768; // the whole job's figure is not mixed in
        p.job_total = 2 * 262144 + 2 * 35072;
        window.show_progress(p);
        QCOMPARE(window.operation_text(), operation);
        QCOMPARE(window.bytes_text(), bytes);
        QCOMPARE(window.percent(), percent);
    }

    // The window must open centred on its screen's available area and grow to show a long result
    // in full, with Cancel below the text.
    void opens_centred_and_shows_its_whole_message() {
        ProgressWindow window(QStringLiteral("Quonix - QX-CFG1 Ethernet Update"));
        window.show();
        // Frame geometry is only reliable once the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QRect screen = window.screen()->availableGeometry();
        const QPoint off = window.frameGeometry().center() - screen.center();
        // A Manhattan distance of at most 2 px between the two centres allows for rounding halves
        // on odd sizes.
        QVERIFY2(off.manhattanLength() <= 2, qPrintable(QStringLiteral("%1, %2").arg(off.x()).arg(off.y())));

        // Recorded so the test can prove the window grew to fit the long message.
        const int before = window.height();
        QString long_message;
        // Twelve sentences, each numbered by %1, make a message many lines long once wrapped.
        for (int i = 0; i < 12; ++i)
            long_message +=
                QStringLiteral("Operation 1 of 2 (Firmware): a long explanation, part %1. ").arg(i);
        window.show_result({UpdateResult::Refused, long_message.toStdString()});
        // Lets the pending layout and resize events run before any geometry is read.
        QApplication::processEvents();
        // Widgets are found by objectName, so renaming "L_Status" or "Btn_Cancel" breaks these
        // lookups.
        auto* status = window.findChild<QLabel*>(QStringLiteral("L_Status"));
        QVERIFY(status);
        QVERIFY(window.height() > before);
        // Every line of the wrapped text has its room, and the label lies wholly inside the window.
        QVERIFY(status->height() >= status->heightForWidth(status->width()));
        QVERIFY(window.rect().contains(status->geometry()));
        auto* button = window.findChild<QPushButton*>(QStringLiteral("Btn_Cancel"));
        // The button's top edge may not rise above the label's bottom edge, so the two never
        // overlap.
        QVERIFY(button->geometry().top() >= status->geometry().bottom());
        QVERIFY(window.rect().contains(button->geometry()));
        qx::test::save_screenshot_if_asked(&window, QStringLiteral("updater_long_message"));
    }

    // No text is cut: at the longest texts the window shows (every phase of the longer operation, each
    // outcome with a long detail that holds a path without a space, a bad job), every label has the
    // width and the height its text needs, and lies inside the window.
    void no_label_is_clipped_at_the_longest_texts() {
        // Shared by every step below: lay the window out at its preferred size, let events settle,
        // then test each label that is shown and holds text. A failed QVERIFY2 returns only from
        // this lambda; the failure is still recorded and the loops go on.
        const auto check = [](ProgressWindow& window, const QString& when) {
            window.adjustSize();
            QApplication::processEvents();
            for (QLabel* label : window.findChildren<QLabel*>()) {
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                // Names the moment, the label and its text, so a failure message tells which label
                // was cut and when.
                const QString what = when + ": " + label->objectName() + ": " + label->text();
                // A wrapping label needs the height its text takes at its current width and at
                // least the width of its widest unbreakable run; a label that does not wrap needs
                // its full size hint in both directions.
                if (label->wordWrap()) {
                    QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(what));
                    QVERIFY2(label->minimumSizeHint().width() <= label->width(), qPrintable(what));
                } else {
                    QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(what));
                    QVERIFY2(label->sizeHint().height() <= label->height(), qPrintable(what));
                }
                QVERIFY2(window.rect().contains(label->geometry()), qPrintable(what));
            }
        };
        // One run without a space, wider than the window, so the wrapped labels cannot break it
        // anywhere.
        const std::string long_path =
            "/home/operator/Documents/Quonix/QX-CFG1/PROJECTS/Plant_with_a_rather_long_name_for_its_line_3/"
            "bin/configuration_read_from_the_device_on_the_night_shift.bin";
        // Both tasks are checked because the window words its texts by task, as the reading test
        // below shows.
        for (const Task task : {Task::Update, Task::ReadConfiguration}) {
            ProgressWindow window(QStringLiteral("Quonix - QX-CFG1 Ethernet Update"), task);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            Progress p;
            p.operation = 2;
            p.operation_count = 2;
            p.operation_name = "Configuration";
            // One byte short of the total, with a note, gives the longest byte and note texts a
            // phase can show.
            p.bytes_done = 35071;
            p.bytes_total = 35072;
            p.note = "resuming at 0x60400";
            // Walks every Phase value from Connecting through Done inclusive, which relies on
            // those values being consecutive ints; phase_name labels each step in failure
            // messages.
            for (int phase = int(Phase::Connecting); phase <= int(Phase::Done); ++phase) {
                p.phase = static_cast<Phase>(phase);
                window.show_progress(p);
                check(window, QString::fromLatin1(phase_name(p.phase)));
                if (p.phase == Phase::Erasing && task == Task::Update)
                    qx::test::save_screenshot_if_asked(&window, QStringLiteral("updater_longest_operation"));
            }
            // Shows each outcome whose int value runs from 1 up to ImageRefused in turn, with a
            // detail holding the long path; the window keeps the last one, ImageRefused, which the
            // checks below read.
            for (int result = 1; result <= int(UpdateResult::ImageRefused); ++result) {
                window.show_result(
                    {static_cast<UpdateResult>(result),
                     "Operation 2 of 2 (Configuration): the file \"" + long_path + "\" was refused."});
                check(window, QStringLiteral("outcome %1").arg(result));
            }
            // The last: the device refused the configuration image, which the window says first.
            QVERIFY2(window.status_text().startsWith(QStringLiteral(
                         "The device refused the configuration image; it now holds no valid configuration.")),
                     qPrintable(window.status_text()));
            // A failure once the work is done names no step it stopped in.
            QVERIFY2(!window.status_text().contains(QStringLiteral("stopped while")),
                     qPrintable(window.status_text()));
            // One picture is enough; the read task's outcome is not saved.
            if (task == Task::Update)
                qx::test::save_screenshot_if_asked(&window, QStringLiteral("updater_longest_outcome"));
            // With true the window reports a missing file, as a_bad_job_names_its_fault checks;
            // the detail again carries the long path.
            window.show_bad_job(
                QString::fromStdString("The job names \"" + long_path + "\", which is missing."), true);
            check(window, QStringLiteral("bad job"));
        }
    }

    // Cancel emits cancel_requested once and then waits; closing the window during the run neither
    // closes it nor asks again; once the result arrives the same button closes the window.
    void cancel_asks_once_and_closing_means_cancel() {
        ProgressWindow window{QString()};
        window.show();
        // Counts every emission of cancel_requested from here on.
        QSignalSpy spy(&window, &ProgressWindow::cancel_requested);
        auto* cancel = window.findChild<QPushButton*>(QStringLiteral("Btn_Cancel"));
        QVERIFY(cancel);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QCOMPARE(spy.count(), 1);
        // Disabled at once, so a second click cannot ask a second time.
        QVERIFY(!cancel->isEnabled());
        QCOMPARE(window.status_text(), QStringLiteral("Cancelling..."));
        // Closing while the transfer still runs does not leave it running behind a closed window.
        window.close();
        // The close is refused while the run is not finished.
        QVERIFY(window.isVisible());
        // Closing is not turned into a second cancel request.
        QCOMPARE(spy.count(), 1);
        window.show_result(
            {UpdateResult::Cancelled, "Operation 1 of 1 (Configuration): cancelled by the user."});
        // After the result the button is enabled again and now reads "Close".
        QVERIFY(cancel->isEnabled());
        QCOMPARE(cancel->text(), QStringLiteral("Close"));
        QTest::mouseClick(cancel, Qt::LeftButton);
        QVERIFY(!window.isVisible());
    }

    // A failure keeps the window open with a plain sentence, the step it stopped in and the
    // details, and a later result still replaces it.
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
        // 262144 * 2 + 17408 = 541696 of 594432; only the phase's 17408 of 35072 goes into the
        // texts.
        p.job_done = 262144 * 2 + 17408;
        p.job_total = 2 * 262144 + 2 * 35072;
        window.show_progress(p);
        // The step "writing the configuration into the device" in the expected status comes from
        // the Writing phase shown just before.
        window.show_result({UpdateResult::NoAnswer, "Operation 2 of 2 (Configuration): no answer from "
                                                    "127.0.0.1:2007 to Data after 5 attempts of 500 ms."});
        // finished() turns true once a result is shown.
        QVERIFY(window.finished());
        // The status is the outcome's sentence, the step it stopped in, a blank line, then the
        // detail after "Details for support: ".
        QCOMPARE(
            window.status_text(),
            QStringLiteral("The device did not answer. It stopped while writing the configuration into the "
                           "device.\n\nDetails for support: Operation 2 of 2 (Configuration): no answer from "
                           "127.0.0.1:2007 to Data after 5 attempts of 500 ms."));
        QVERIFY(window.isVisible());
        qx::test::save_screenshot_if_asked(&window, QStringLiteral("updater_failed"));
        // A second result replaces the first: Ok fills the bar to 100 and drops the failure text.
        window.show_result({UpdateResult::Ok, "Every operation done."});
        QCOMPARE(window.percent(), 100);
        QCOMPARE(window.status_text(), QStringLiteral("The update is done."));
    }

    // Reading the configuration back tells its outcome as a read, not as an update.
    void reading_the_configuration_tells_its_own_outcome_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("words");
        const auto row = [](UpdateResult result, const char* name, const char* words) {
            QTest::newRow(name) << int(result) << QString::fromUtf8(words);
        };
        row(UpdateResult::Ok, "ok", "The configuration was read from the device.");
        row(UpdateResult::Failure, "failure",
            "The configuration could not be read or saved on this computer.");
        // BadJob is worded for reading too: the job cannot be used to read the configuration.
        row(UpdateResult::BadJob, "bad job", "The update job cannot be used to read the configuration.");
        row(UpdateResult::NoAnswer, "no answer", "The device did not answer.");
        row(UpdateResult::Refused, "refused", "The device refused to give its configuration.");
        row(UpdateResult::Cancelled, "cancelled", "Reading the configuration was cancelled.");
        row(UpdateResult::NoConfiguration, "no configuration", "The device holds no valid configuration.");
    }
    // A read of 1 operation shows a reading text and its bytes, then each result's own read
    // wording.
    void reading_the_configuration_tells_its_own_outcome() {
        QFETCH(int, result);
        QFETCH(QString, words);
        // Task::ReadConfiguration selects the read wording for the operation and the outcome.
        ProgressWindow window(QString(), qx::updater::Task::ReadConfiguration);
        window.show();
        Progress p;
        p.operation = 1;
        p.operation_count = 1;
        p.operation_name = "Configuration";
        p.phase = Phase::Reading;
        p.bytes_done = 17408;
        p.bytes_total = 35072;
        // job_done and job_total keep their defaults here; the texts use only the phase's bytes.
        window.show_progress(p);
        QCOMPARE(window.operation_text(),
                 QStringLiteral("Configuration (1 of 1): Reading the configuration from the device"));
        QCOMPARE(window.bytes_text(), QStringLiteral("17408 of 35072 bytes"));
        window.show_result({static_cast<UpdateResult>(result), "details"});
        // Only the start is compared, as the detail "details" follows the sentence.
        QVERIFY2(window.status_text().startsWith(words), qPrintable(window.status_text()));
    }

    // A bad job's message leads with what went wrong, and the detail remains in the status.
    void a_bad_job_names_its_fault() {
        ProgressWindow window{QString()};
        window.show();
        window.show_bad_job(
            QStringLiteral("The update job \"Ethernet_Update.xml\" cannot be used: Version is \"9\"."));
        QCOMPARE(window.operation_text(), QStringLiteral("The update job cannot be used."));
        QVERIFY(window.status_text().contains(QStringLiteral("Version is \"9\"")));
        // Called again with true, the operation text now speaks of a missing file, replacing the
        // first message.
        window.show_bad_job(
            QStringLiteral("Operations/Operation[1]/Ope_FileName names a file that cannot be read"), true);
        QCOMPARE(window.operation_text(), QStringLiteral("A file of the update is missing."));
    }
};

// QTEST_MAIN supplies main, creates the application object and runs every private slot in order;
// the .moc include is needed because the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(TstUpdaterWindow)
#include "tst_updater_window.moc"
