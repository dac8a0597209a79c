#pragma once
// The configurator's button: a flat, framed face that lights up yellow under the mouse and turns
// orange while pressed, with an optional picture left (or right) of its caption. Hints are tool tips.
#include <QAbstractButton>

#include "gui/widgets/glyphs.h"

namespace qx::gui {

class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class GlyphSide { Left, Right };

    explicit StyledButton(QWidget* parent = nullptr);
    StyledButton(Glyph glyph, QWidget* parent = nullptr);

    void set_glyph(Glyph glyph);
    Glyph glyph() const { return glyph_; }
    void set_glyph_side(GlyphSide side);
    // Step buttons align their caption left, next to the picture; dialog buttons centre it.
    void set_caption_left(bool left);
    bool caption_left() const { return caption_left_; }
    // The text shown as a tool tip.
    void set_hint(const QString& hint);

    // The caption as drawn: the text, or, when it does not fit beside the picture, its start ending in
    // "…". The tool tip then shows the whole text above the hint.
    QString shown_caption() const;
    QString shown_tool_tip() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Which face is drawn now; tests read it instead of pixels.
    enum class Face { Normal, Hover, Pressed, Disabled };
    Face face() const;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    Glyph glyph_ = Glyph::None;
    GlyphSide side_ = GlyphSide::Left;
    bool caption_left_ = false;
    bool hovered_ = false;
    QString hint_;

    // The picture's side beside a caption, and the width left for the caption.
    int glyph_side(const QRect& inner) const;
    int caption_room() const;
};

} // namespace qx::gui
