// The shared look: styled button faces, panels, dialog frame, and the scripted message service.
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "gui/widgets/look.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/styled_button.h"
#include "gui/widgets/styled_dialog.h"
#include "gui_test_support.h"

using namespace qx::gui;

// Qt Test runs every private slot as a test function in declaration order, calling initTestCase
// once before the rest and feeding each _data slot's rows to the slot of the same name without the
// suffix.
class TstWidgets : public QObject {
    Q_OBJECT
private slots:
    // Runs once, before any widget in the test functions below is created.
    void initTestCase() { qx::test::install_look(); }

    void look_constants() {
        QCOMPARE(look::background(), QColor(248, 247, 237));
        QCOMPARE(look::pressed_fill(), QColor(255, 128, 0));
        QCOMPARE(look::window_font().pixelSize(), 11);
        const QStringList wanted = look::preferred_families();
        QCOMPARE(wanted.value(0), QStringLiteral("Verdana"));
        // The fallbacks keep the font usable where Verdana is missing.
        QVERIFY(wanted.size() > 1);
        // The font names the installed ones of them, in their order, and the first is the one used.
        QStringList installed;
        // Keeps the preferred families in their own order, dropping any that the font database
        // does not list, compared case-insensitively; with only the second of three installed, the
        // expected list is just that one.
        for (const QString& family : wanted)
            if (QFontDatabase::families().contains(family, Qt::CaseInsensitive))
                installed.append(family);
        // With none installed, Qt resolves to an unrelated system font, so the comparisons below
        // would have no meaning.
        if (installed.isEmpty())
            QSKIP("none of the window font's families is installed here");
        QCOMPARE(look::window_font().families(), installed);
        // QFontInfo reports the family Qt actually resolved, not the one requested, so these check
        // that the first installed family is the one drawn with, in the bold font too.
        QCOMPARE(QFontInfo(look::window_font()).family(), installed.first());
        QCOMPARE(QFontInfo(look::bold_font()).family(), installed.first());
    }

    void button_faces_follow_mouse_and_press() {
        QWidget host;
        StyledButton button(Glyph::Ok, &host);
        button.setText(QStringLiteral("OK"));
        host.resize(300, 100);
        // Keeps the button clear of the real pointer so that it sends no enter or leave of its own
        // that would change the face.
        button.move(100, 40); // away from where the pointer rests
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(button.size(), QSize(110, 28));
        QCOMPARE(button.face(), StyledButton::Face::Normal);

        // A synthetic enter at an arbitrary point inside the button stands in for the mouse
        // arriving.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(button.face(), StyledButton::Face::Hover);
        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(button.face(), StyledButton::Face::Pressed);

        // The spy is attached after the press, so only the release can produce the one click
        // counted.
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QCOMPARE(button.face(), StyledButton::Face::Normal);
        // The button was already Normal after the leave, so this checks that disabling it alone
        // switches the face to Disabled.
        button.setEnabled(false);
        QCOMPARE(button.face(), StyledButton::Face::Disabled);
        button.set_hint(QStringLiteral("Confirm"));
        QCOMPARE(button.toolTip(), QStringLiteral("Confirm"));
    }

    // The glyph travels as an int so the column needs no metatype for Glyph; the rows cover a
    // centred caption with a picture, a left caption with a picture, and no picture.
    void caption_too_long_ends_in_an_ellipsis_with_the_whole_text_as_tip_data() {
        QTest::addColumn<int>("glyph");
        QTest::addColumn<bool>("caption_left");
        QTest::newRow("picture beside a centred caption") << int(Glyph::Ok) << false;
        QTest::newRow("picture beside a caption on the left") << int(Glyph::New) << true;
        QTest::newRow("no picture") << int(Glyph::None) << false;
    }

    void caption_too_long_ends_in_an_ellipsis_with_the_whole_text_as_tip() {
        QFETCH(int, glyph);
        QFETCH(bool, caption_left);
        StyledButton button(static_cast<Glyph>(glyph));
        button.set_caption_left(caption_left);
        // At 112 px wide the two-letter caption fits whole, and the long one below must be elided.
        button.resize(112, 28);
        button.set_hint(QStringLiteral("Save and close"));

        button.setText(QStringLiteral("OK"));
        QCOMPARE(button.shown_caption(), QStringLiteral("OK"));
        QCOMPARE(button.shown_tool_tip(), QStringLiteral("Save and close"));

        const QString long_text = QStringLiteral("Übernehmen und Einstellungen speichern");
        button.setText(long_text);
        const QString shown = button.shown_caption();
        // The ellipsis is the single character U+2026, so chopping one character must leave a
        // prefix of the full text; the size check requires more than the ellipsis and one letter
        // to survive.
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(long_text.startsWith(shown.chopped(1)));
        QVERIFY(shown.size() > 2);
        // When elided, the tip is the whole caption, a newline, then the hint.
        QCOMPARE(button.shown_tool_tip(), long_text + QStringLiteral("\nSave and close"));

        // Wide enough again: whole, and the tip is the hint alone.
        button.resize(600, 28);
        // At 600 px the whole text fits, so the caption is unelided and the caption drops out of
        // the tip.
        QCOMPARE(button.shown_caption(), long_text);
        QCOMPARE(button.shown_tool_tip(), QStringLiteral("Save and close"));
    }

    void hover_face_goes_when_the_button_goes_from_under_the_mouse() {
        QDialog host;
        host.resize(300, 100);
        StyledButton button(Glyph::Ok, &host);
        button.move(100, 40);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        // Each scenario starts from a fresh synthetic enter, since the previous one must have
        // cleared the hover face.
        const auto hover = [&] {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(&button, &enter);
            QCOMPARE(button.face(), StyledButton::Face::Hover);
        };

        // The window hides under the resting mouse, then shows again.
        hover();
        host.hide();
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(button.face(), StyledButton::Face::Normal);

        // The layout moves the button away.
        hover();
        // The move puts the button's rectangle away from the point where it was entered, with no
        // leave event sent.
        button.move(100, 70);
        QCOMPARE(button.face(), StyledButton::Face::Normal);

        // A modal box opens over it.
        hover();
        QDialog box(&host);
        box.setModal(true);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // QTRY_COMPARE polls the event loop, because the face may only change once events queued
        // by the modal box opening have been processed.
        QTRY_COMPARE(button.face(), StyledButton::Face::Normal);
        box.hide();
    }

    void enter_presses_the_default_button_or_the_focused_one() {
        // Fixed sizing at 331 by 162, the same figures the size test further down checks as both
        // minimum and maximum.
        StyledDialog dialog(StyledDialog::Sizing::Fixed, 331, 162);
        auto* edit = new QLineEdit(&dialog);
        edit->setGeometry(16, 94, 200, 21);
        // The buttons are created without a parent; place() puts them on the button panel at the
        // given x, y, width and height.
        auto* ok = new StyledButton(Glyph::Ok);
        auto* cancel = new StyledButton(Glyph::Cancel);
        dialog.button_panel()->place(ok, 85, 6, 110, 28);
        dialog.button_panel()->place(cancel, 203, 6, 110, 28);
        QSignalSpy ok_clicks(ok, &QAbstractButton::clicked);
        QSignalSpy cancel_clicks(cancel, &QAbstractButton::clicked);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        // Without a default button Enter does nothing.
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(ok_clicks.count(), 0);

        dialog.set_default_button(ok);
        QTest::keyClick(edit, Qt::Key_Return);
        // Keypad Enter arrives as Key_Enter with KeypadModifier, and it counts as Enter just like
        // Return.
        QTest::keyClick(edit, Qt::Key_Enter, Qt::KeypadModifier);
        QCOMPARE(ok_clicks.count(), 2);
        // Ctrl+Return is not a bare Enter, so it must leave the count at 2.
        QTest::keyClick(edit, Qt::Key_Return, Qt::ControlModifier); // not Enter alone
        QCOMPARE(ok_clicks.count(), 2);
        // With the key sent to a button rather than to the edit, Return clicks that button and not
        // the default one.
        QTest::keyClick(cancel, Qt::Key_Return);
        QCOMPARE(cancel_clicks.count(), 1);
        QCOMPARE(ok_clicks.count(), 2);
    }

    void load_step_runs_before_every_showing_and_can_refuse_it() {
        // A local subclass whose FormShow counts each call and returns loadable, which decides
        // whether the showing goes ahead.
        struct Loading final : StyledDialog {
            Loading() : StyledDialog(Sizing::Fixed, 200, 150) {}
            bool FormShow() override {
                ++loads;
                return loadable;
            }
            int loads = 0;
            bool loadable = false;
        } dialog;

        // Presetting Accepted shows that a refused showing resets the result to Rejected.
        dialog.setResult(QDialog::Accepted);
        dialog.show();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        dialog.open();
        QVERIFY(!dialog.isVisible());
        // exec must not block when the load refuses; with a nested event loop left running, the
        // test would hang here.
        QCOMPARE(dialog.exec(), int(QDialog::Rejected)); // returns at once, no loop left running
        // One load each for show, open and exec.
        QCOMPARE(dialog.loads, 3);

        dialog.loadable = true;
        dialog.show();
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.loads, 4); // once per showing
        dialog.show();             // already shown: no new load
        QCOMPARE(dialog.loads, 4);
        dialog.hide();
        // The hook accepts the dialog once it comes up modally, which ends exec with Accepted.
        qx::test::on_next_modal([&](QWidget*) { dialog.accept(); });
        QCOMPARE(dialog.exec(), int(QDialog::Accepted));
        QCOMPARE(dialog.loads, 5);
    }

    void body_fills_the_space_between_the_panels() {
        StyledDialog dialog(StyledDialog::Sizing::Resizable, 1180, 337);
        auto* content = new QLabel(QStringLiteral("body"));
        dialog.body_layout()->addWidget(content);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The body starts below the 69 px title panel and ends above the 40 px button panel: 337 -
        // 69 - 40 = 228 px high.
        QCOMPARE(dialog.body()->geometry(), QRect(0, 69, 1180, 337 - 69 - 40));
        dialog.resize(900, 500);
        // After the resize the layout may apply later, hence QTRY; the body becomes 900 wide and
        // 500 - 69 - 40 = 391 high.
        QTRY_COMPARE(dialog.body()->geometry(), QRect(0, 69, 900, 500 - 69 - 40));
        QVERIFY(dialog.body()->isAncestorOf(content));
        QVERIFY(content->isVisible());
        // The first argument is the code and the second the description, as the two label checks
        // show.
        dialog.set_title_texts(QStringLiteral("QX-CFG1"), QStringLiteral("Set Access"));
        QCOMPARE(qx::test::named<QLabel>(*dialog.title_panel(), "L_SW_Desc")->text(),
                 QStringLiteral("Set Access"));
        QCOMPARE(qx::test::named<QLabel>(*dialog.title_panel(), "L_SW_Code")->text(),
                 QStringLiteral("QX-CFG1"));
    }

    void dialog_frame_places_panels_and_anchors_buttons() {
        StyledDialog dialog(StyledDialog::Sizing::Resizable, 377, 351);
        auto* ok = new StyledButton(Glyph::Ok);
        // The final true anchors the button to the panel's right edge, as the resize below shows.
        dialog.button_panel()->place(ok, 123, 6, 110, 28, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.title_panel()->geometry(), QRect(0, 0, 377, 69));
        // The button panel sits at the bottom: 351 - 40 = 311.
        QCOMPARE(dialog.button_panel()->geometry(), QRect(0, 311, 377, 40));
        QCOMPARE(qx::test::named<QLabel>(*dialog.title_panel(), "L_SW_Code")->pos(), QPoint(16, 8));
        QCOMPARE(qx::test::named<QLabel>(*dialog.title_panel(), "L_SW_Desc")->pos(), QPoint(16, 42));
        QVERIFY(qx::test::named<QLabel>(*dialog.title_panel(), "L_SW_Desc")->font().bold());
        QCOMPARE(qx::test::named<QLabel>(*dialog.title_panel(), "L_SW_Code")->font().pixelSize(), 32);
        QCOMPARE(ok->geometry(), QRect(123, 6, 110, 28));

        dialog.resize(477, 400);
        QTRY_COMPARE(dialog.button_panel()->geometry(), QRect(0, 360, 477, 40));
        // Before the resize the gap to the right edge was 377 - 123 - 110 = 144; keeping it at
        // width 477 gives x = 477 - 144 - 110 = 223.
        QCOMPARE(ok->geometry(), QRect(223, 6, 110, 28)); // same gap to the right edge
    }

    void fixed_dialog_keeps_its_size() {
        StyledDialog dialog(StyledDialog::Sizing::Fixed, 331, 162);
        QCOMPARE(dialog.minimumSize(), QSize(331, 162));
        QCOMPARE(dialog.maximumSize(), QSize(331, 162));
        // The dialog's window colour equals the look's background checked in look_constants.
        QCOMPARE(dialog.palette().color(QPalette::Window), QColor(248, 247, 237));
    }

    void message_boxes_are_captioned_with_the_software_code() {
        BoxMessageService boxes;
        QString caption;
        QString text;
        // The hook records the box's title and text, then closes it with Ok so that error()
        // returns.
        qx::test::on_next_modal([&](QWidget* box) {
            caption = box->windowTitle();
            text = static_cast<QMessageBox*>(box)->text();
            static_cast<QMessageBox*>(box)->done(QMessageBox::Ok);
        });
        boxes.error(nullptr, QStringLiteral("Error! Project not Valid"));
        QCOMPARE(caption, QStringLiteral("QX-CFG1"));
        QCOMPARE(text, QStringLiteral("Error! Project not Valid"));
    }

    void question_box_offers_the_answer_asked_for_first() {
        BoxMessageService boxes;
        for (const DefaultAnswer asked : {DefaultAnswer::Yes, DefaultAnswer::No}) {
            QMessageBox::StandardButton offered = QMessageBox::NoButton;
            qx::test::on_next_modal([&](QWidget* box) {
                auto* message_box = static_cast<QMessageBox*>(box);
                offered = message_box->standardButton(message_box->defaultButton());
                // Every box is answered Yes, so question must return true whatever default was
                // asked for.
                message_box->done(QMessageBox::Yes);
            });
            QVERIFY(boxes.question(nullptr, QStringLiteral("Overwrite?"), asked));
            // The box's default button is the answer asked for: No for No, Yes for Yes.
            QCOMPARE(offered, asked == DefaultAnswer::No ? QMessageBox::No : QMessageBox::Yes);
        }
    }

    void scripted_messages_record_and_answer() {
        qx::test::ScriptedMessages messages;
        // Only one answer is queued: q1 gets true, q2 finds the queue empty, answers false and
        // counts as one unscripted question.
        messages.answer({true});
        messages.error(nullptr, QStringLiteral("e"));
        QVERIFY(messages.question(nullptr, QStringLiteral("q1")));
        QVERIFY(!messages.question(nullptr, QStringLiteral("q2")));
        messages.warning(nullptr, QStringLiteral("w"));
        // texts() with no kind lists every message in call order; given a kind, it keeps only that
        // kind.
        QCOMPARE(messages.texts(), QStringList({"e", "q1", "q2", "w"}));
        QCOMPARE(messages.texts(qx::test::ScriptedMessages::Kind::Question), QStringList({"q1", "q2"}));
        QCOMPARE(messages.unscripted_questions(), 1);
    }
};

// QTEST_MAIN supplies main with an application object; the moc include is needed because the
// Q_OBJECT class lives in this .cpp file.
QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
