#pragma once
// A group box that collapses to its caption line, with small buttons (collapse, expand) that sit in
// that line: the frame's top edge stops short of them as it does of the caption, and a collapsed box
// paints its caption only, with no sliver of frame under it.
#include <QGroupBox>
#include <QPointer>
#include <vector>

namespace qx::gui {

class CaptionGroupBox final : public QGroupBox {
    Q_OBJECT
public:
    explicit CaptionGroupBox(QWidget* parent = nullptr);

    void set_caption_only(bool caption_only);
    bool caption_only() const { return caption_only_; }

    // The caption's line in the box's coordinates.
    QRect caption_line() const;

    // Puts `widget` (a child of this box) in the caption line at `left`, centred on the caption.
    void place_in_caption(QWidget* widget, int left);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool caption_only_ = false;
    std::vector<QPointer<QWidget>> in_caption_;
};

} // namespace qx::gui
