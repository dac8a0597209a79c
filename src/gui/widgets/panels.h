#pragma once
// The title panel (software code and subtitle) and the button panel that frame every dialog.
#include <QLabel>
#include <QWidget>
#include <vector>

namespace qx::gui {

// 69 pixels high: L_SW_Code at 16, 8 in large grey letters, L_SW_Desc at 16, 42 in bold grey.
class TitlePanel final : public QWidget {
    Q_OBJECT
public:
    explicit TitlePanel(QWidget* parent = nullptr);
    void set_code(const QString& code);
    void set_description(const QString& description);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* L_SW_Code;
    QLabel* L_SW_Desc;
};

// 40 pixels high; buttons are placed at fixed positions, and those anchored right keep their
// distance from the right edge when the panel grows or shrinks.
class ButtonPanel final : public QWidget {
    Q_OBJECT
public:
    explicit ButtonPanel(QWidget* parent = nullptr);
    void place(QWidget* button, int left, int top, int width, int height, bool anchor_right = false);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Anchored {
        QWidget* widget;
        int right_gap; // pixels between the widget's right edge and the panel's, when placed
    };
    std::vector<Anchored> anchored_;
    int design_width_ = -1;
};

} // namespace qx::gui
