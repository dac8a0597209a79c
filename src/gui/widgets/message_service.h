#pragma once
// The one way a window tells the user something or asks a question. The program uses message boxes;
// tests put a scripted service in its place that records what was shown and answers as told.
#include <QString>

class QWidget;

namespace qx::gui {

// The answer a question's box offers first, the one Enter gives. Where one answer would throw work
// away or load something the user may not want, the question defaults to the safe one.
enum class DefaultAnswer { Yes, No };

class MessageService {
public:
    virtual ~MessageService() = default;
    // Error icon, OK button.
    virtual void error(QWidget* parent, const QString& text) = 0;
    // Warning icon, OK button.
    virtual void warning(QWidget* parent, const QString& text) = 0;
    // Information icon, OK button: what a finished action did, where it wrote.
    virtual void info(QWidget* parent, const QString& text) = 0;
    // Confirmation with Yes and No; true for Yes.
    virtual bool question(QWidget* parent, const QString& text, DefaultAnswer default_answer) = 0;
    bool question(QWidget* parent, const QString& text) { return question(parent, text, DefaultAnswer::Yes); }
};

// Modal message boxes captioned with the software code.
class BoxMessageService final : public MessageService {
public:
    void error(QWidget* parent, const QString& text) override;
    void warning(QWidget* parent, const QString& text) override;
    void info(QWidget* parent, const QString& text) override;
    using MessageService::question;
    bool question(QWidget* parent, const QString& text, DefaultAnswer default_answer) override;
};

} // namespace qx::gui
