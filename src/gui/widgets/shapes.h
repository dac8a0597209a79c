#pragma once
// Small decorations and a clickable label shared by the windows.
#include <QColor>
#include <QLabel>
#include <QWidget>

namespace qx::gui {

// A rectangle outline (frame) or a filled rule, as the main window draws around and below its steps.
class Shape final : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Outline, Filled };
    Shape(Kind kind, const QColor& colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QColor colour_;
};

// A label that reacts to a left click (web addresses, the logo); it shows the hand cursor.
class ClickLabel final : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(QWidget* parent = nullptr);

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace qx::gui
