#include "scripted_messages.h"

#include <QStringList>

namespace qx::test {

void Scripted_Messages::error(QWidget*, const QString& text) { shown_.push_back({Kind::Error, text}); }

void Scripted_Messages::warning(QWidget*, const QString& text) { shown_.push_back({Kind::Warning, text}); }

bool Scripted_Messages::question(QWidget*, const QString& text) {
    shown_.push_back({Kind::Question, text});
    if (answers_.empty()) {
        ++unscripted_;
        return false;
    }
    const bool yes = answers_.front();
    answers_.pop_front();
    return yes;
}

QStringList Scripted_Messages::texts() const {
    QStringList result;
    for (const Shown& s : shown_)
        result << s.text;
    return result;
}

QStringList Scripted_Messages::texts(Kind kind) const {
    QStringList result;
    for (const Shown& s : shown_)
        if (s.kind == kind)
            result << s.text;
    return result;
}

} // namespace qx::test
