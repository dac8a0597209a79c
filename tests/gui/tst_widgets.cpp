// The shared look: styled button faces, panels, dialog frame, and the scripted message service.
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "gui_test_support.h"
#include "widgets/look.h"
#include "widgets/styled_button.h"
#include "widgets/styled_dialog.h"

using namespace qx::gui;

class TstWidgets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { qx::test::install_look(); }

    void look_constants() {
        QCOMPARE(look::background(), QColor(248, 247, 237));
        QCOMPARE(look::pressed_fill(), QColor(255, 128, 0));
        QCOMPARE(look::window_font().pixelSize(), 11);
        QCOMPARE(look::window_font().families().value(0), QStringLiteral("Verdana"));
        // The fallbacks keep the font usable where Verdana is missing.
        QVERIFY(look::window_font().families().size() > 1);
    }

    void button_faces_follow_mouse_and_press() {
        QWidget host;
        StyledButton button(Glyph::Ok, &host);
        button.setText(QStringLiteral("OK"));
        host.resize(300, 100);
        button.move(100, 40); // away from where the pointer rests
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        QCOMPARE(button.size(), QSize(110, 28));
        QCOMPARE(button.face(), StyledButton::Face::Normal);

        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QApplication::sendEvent(&button, &enter);
        QCOMPARE(button.face(), StyledButton::Face::Hover);
        QTest::mousePress(&button, Qt::LeftButton);
        QCOMPARE(button.face(), StyledButton::Face::Pressed);

        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        QTest::mouseRelease(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&button, &leave);
        QCOMPARE(button.face(), StyledButton::Face::Normal);
        button.setEnabled(false);
        QCOMPARE(button.face(), StyledButton::Face::Disabled);
        button.set_hint(QStringLiteral("Confirm"));
        QCOMPARE(button.toolTip(), QStringLiteral("Confirm"));
    }

    void dialog_frame_places_panels_and_anchors_buttons() {
        StyledDialog dialog(StyledDialog::Sizing::Resizable, 377, 351);
        auto* ok = new StyledButton(Glyph::Ok);
        dialog.button_panel()->place(ok, 123, 6, 110, 28, true);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.title_panel()->geometry(), QRect(0, 0, 377, 69));
        QCOMPARE(dialog.button_panel()->geometry(), QRect(0, 311, 377, 40));
        QCOMPARE(dialog.title_panel()->L_SW_Code->pos(), QPoint(16, 8));
        QCOMPARE(dialog.title_panel()->L_SW_Desc->pos(), QPoint(16, 42));
        QVERIFY(dialog.title_panel()->L_SW_Desc->font().bold());
        QCOMPARE(dialog.title_panel()->L_SW_Code->font().pixelSize(), 32);
        QCOMPARE(ok->geometry(), QRect(123, 6, 110, 28));

        dialog.resize(477, 400);
        QTRY_COMPARE(dialog.button_panel()->geometry(), QRect(0, 360, 477, 40));
        QCOMPARE(ok->geometry(), QRect(223, 6, 110, 28)); // same gap to the right edge
    }

    void fixed_dialog_keeps_its_size() {
        StyledDialog dialog(StyledDialog::Sizing::Fixed, 331, 162);
        QCOMPARE(dialog.minimumSize(), QSize(331, 162));
        QCOMPARE(dialog.maximumSize(), QSize(331, 162));
        QCOMPARE(dialog.palette().color(QPalette::Window), QColor(248, 247, 237));
    }

    void scripted_messages_record_and_answer() {
        qx::test::ScriptedMessages messages;
        messages.answer({true});
        messages.error(nullptr, QStringLiteral("e"));
        QVERIFY(messages.question(nullptr, QStringLiteral("q1")));
        QVERIFY(!messages.question(nullptr, QStringLiteral("q2")));
        messages.warning(nullptr, QStringLiteral("w"));
        QCOMPARE(messages.texts(), QStringList({"e", "q1", "q2", "w"}));
        QCOMPARE(messages.texts(qx::test::ScriptedMessages::Kind::Question), QStringList({"q1", "q2"}));
        QCOMPARE(messages.unscripted_questions(), 1);
    }
};

QTEST_MAIN(TstWidgets)
#include "tst_widgets.moc"
