#pragma once
// A message service for tests: records every box a window would have shown and answers questions
// from a script instead of waiting for a user.
#include <QString>
#include <deque>
#include <vector>

#include "gui/widgets/message_service.h"

namespace qx::test {

class ScriptedMessages final : public gui::MessageService {
public:
    enum class Kind { Error, Warning, Question, Info };
    struct Shown {
        Kind kind;
        QString text;
        // For a question, the answer its box would offer first.
        gui::DefaultAnswer default_answer = gui::DefaultAnswer::Yes;
    };

    void error(QWidget* parent, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    void info(QWidget* parent, const QString& text) override;
    // Takes the next scripted answer; with none left answers No and counts it as unscripted.
    using gui::MessageService::question;
    bool question(QWidget* parent, const QString& text, gui::DefaultAnswer default_answer) override;

    // Answers for the next questions, in order (true = Yes).
    void answer(std::initializer_list<bool> answers) { answers_.insert(answers_.end(), answers); }

    const std::vector<Shown>& shown() const { return shown_; }
    // The texts of everything shown, in order; handy for QCOMPARE.
    QStringList texts() const;
    QStringList texts(Kind kind) const;
    int unscripted_questions() const { return unscripted_; }
    int answers_left() const { return static_cast<int>(answers_.size()); }
    void clear() {
        shown_.clear();
        answers_.clear();
        unscripted_ = 0;
    }

private:
    std::vector<Shown> shown_;
    std::deque<bool> answers_;
    int unscripted_ = 0;
};

} // namespace qx::test
