/*
 * Records every message box call in order and answers questions from a queue of scripted answers.
 * When the queue is empty, the answer is No and the shortfall is counted in unscripted_.
 */
#include "scripted_messages.h"

#include <QStringList>

namespace qx::test {

void ScriptedMessages::error(QWidget*, const QString& text) {
    shown_.push_back({Kind::Error, text});
}

void ScriptedMessages::warning(QWidget*, const QString& text) {
    shown_.push_back({Kind::Warning, text});
}

void ScriptedMessages::info(QWidget*, const QString& text) {
    shown_.push_back({Kind::Info, text});
}

bool ScriptedMessages::question(QWidget*, const QString& text, gui::DefaultAnswer default_answer) {
    // The question is recorded before an answer is taken, so shown() lists it even when it was
    // unscripted.
    shown_.push_back({Kind::Question, text, default_answer});
    if (answers_.empty()) {
        ++unscripted_;
        return false;
    }
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

QStringList ScriptedMessages::texts() const {
    QStringList result;
    for (const Shown& s : shown_)
        result << s.text;
    return result;
}

QStringList ScriptedMessages::texts(Kind kind) const {
    QStringList result;
    for (const Shown& s : shown_)
        if (s.kind == kind)
            result << s.text;
    return result;
}

} // namespace qx::test
