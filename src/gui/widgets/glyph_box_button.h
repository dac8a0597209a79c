#pragma once
// A tiny square button that is only its picture, as the collapse and expand buttons in the corner of
// a group box: too small for the framed face of the styled button, it tints its picture yellow under
// the mouse and orange while pressed instead.
#include <QAbstractButton>

#include "gui/widgets/glyphs.h"

namespace qx::gui {

class GlyphBoxButton final : public QAbstractButton {
    Q_OBJECT
public:
    explicit GlyphBoxButton(Glyph glyph, QWidget* parent = nullptr);

    Glyph glyph() const { return glyph_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph glyph_;
};

} // namespace qx::gui
