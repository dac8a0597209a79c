// An exception escaping an action ends the action with an error box; the program goes on.
#include <QTest>
#include <new>
#include <stdexcept>

#include "gui/widgets/guarded_application.h"
#include "scripted_messages.h"

namespace {

// Throws what it is told from its event handler, as an action would.
class Thrower final : public QObject {
public:
    // Selects what event() does with the next User event: throw std::bad_alloc, throw
    // std::runtime_error, or return true.
    enum class What { BadAlloc, Runtime, Nothing };
    What what = What::Nothing;
    int handled = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        // Counted before any throw, so all three deliveries count, throwing ones included, and
        // handled reaches 3.
        ++handled;
        if (what == What::BadAlloc)
            throw std::bad_alloc();
        if (what == What::Runtime)
            throw std::runtime_error("table too large");
        return true;
    }
};

} // namespace

class TstGuardedApplication : public QObject {
    Q_OBJECT
private slots:
    void exceptions_become_error_boxes() {
        // Relies on main having built a GuardedApplication as the application instance.
        auto* app = static_cast<qx::gui::GuardedApplication*>(QCoreApplication::instance());
        qx::test::ScriptedMessages messages;
        // Collects error reports as Error texts in the scripted messages rather than showing
        // boxes.
        app->set_error_report([&messages](const QString& text) { messages.error(nullptr, text); });

        Thrower thrower;
        QEvent event(QEvent::User);
        thrower.what = Thrower::What::BadAlloc;
        QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), false);
        thrower.what = Thrower::What::Runtime;
        // Posted and then flushed, so a throw on the posted-event delivery path is covered as
        // well.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::sendPostedEvents(&thrower);
        thrower.what = Thrower::What::Nothing;
        // After two throws, a plain event is still handled normally.
        QCOMPARE(QCoreApplication::sendEvent(&thrower, &event), true);

        QCOMPARE(thrower.handled, 3);
        const QStringList errors = messages.texts(qx::test::ScriptedMessages::Kind::Error);
        QCOMPARE(errors.size(), 2);
        QVERIFY2(errors[0].startsWith(QStringLiteral("Out of memory")), qPrintable(errors[0]));
        QVERIFY2(errors[1].contains(QStringLiteral("table too large")), qPrintable(errors[1]));
        // Clears the report so the lambda no longer refers to messages, which is destroyed at the
        // end of this test.
        app->set_error_report({});
    }
};

int main(int argc, char** argv) {
    qx::gui::GuardedApplication app(argc, argv);
    TstGuardedApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_guarded_application.moc"
