#pragma once
// The pictures of the buttons: simple symbols drawn in code, so they scale with the button and need
// no image files.
#include <QRectF>

class QPainter;

namespace qx::gui {

enum class Glyph {
    None,
    Ok,            // green tick
    Cancel,        // red cross
    New,           // sheet with a plus
    Open,          // folder
    Communication, // two opposite arrows
    Access,        // table
    Diagnosis,     // warning triangle
    Update,        // arrow into a chip
    Info,          // "i" in a blue disc
    Options,       // cog wheel
    Close,         // power symbol
    Previous,      // arrow to the left
    Next,          // arrow to the right
    Insert_Row,    // table row with a plus
    Delete_Row,    // table row with a minus
    Collapse,      // minus in a box
    Expand,        // plus in a box
    CheckUpdate,   // globe
    Execute,       // lightning bolt
    Report,        // sheet with lines of text
    ReadDevice,    // arrow out of a chip
    Live,          // a pulse on a screen
    Pause,         // two bars
    Record,        // red disc
};

// Paints `glyph` centred in `box`; `enabled` false gives a greyed picture.
void paint_glyph(QPainter& painter, Glyph glyph, const QRectF& box, bool enabled = true);

} // namespace qx::gui
