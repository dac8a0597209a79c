#pragma once
// The page engine of the printed report: A4 landscape pages of blocks (titles, headings, paragraphs,
// tables, the picture of the DeviceNet areas) laid out from the top of the first page, tables flowing
// over pages under their header rows, text wrapped to its room, and the same blocks as one text
// document. What the blocks say is the business of the report's sections (report_sections.h).
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QRectF>
#include <QStringList>
#include <QTextCursor>
#include <QTextFormat>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/strings/string_table.h"
#include "report/byte_map_painter.h"

class QPaintDevice;
class QPainter;
class QPdfWriter;
class QTextDocument;

namespace qx::report {

// Device pixels per inch of the pages: the document is laid out in them.
constexpr int kDpi = 300;
constexpr double kPageWidthMm = 297; // A4 landscape
constexpr double kPageHeightMm = 210;
constexpr double kSideMarginMm = 14;
constexpr double kTopMarginMm = 20;    // the header above
constexpr double kBottomMarginMm = 16; // the page number below

constexpr double mm(double millimetres) {
    return millimetres * kDpi / 25.4;
}
constexpr double pt(double points) {
    return points * kDpi / 72.0;
}
// The lengths of text formats (margins, borders, padding) count pixels at 96 dpi; the layout scales
// them to the device.
constexpr double fmt_pt(double points) {
    return points * 96 / 72.0;
}

inline const QColor kRule(110, 110, 110);
inline const QColor kHeaderShade(226, 230, 236);
inline const QColor kRowShade(245, 246, 248);
inline const QColor kGreyText(90, 90, 90);

QString qstr(const std::string& text);

QFont report_font(double points, bool bold = false);

// Table cells: narrow letters, so that the many columns of a request list keep their words whole.
QFont cell_font(bool bold = false);

QPageLayout page_layout();

QRectF body_rect();

void set_up_writer(QPdfWriter& writer);

// The picture of both DeviceNet areas: in the document, the object that stands for it.
constexpr int kByteMapObject = QTextFormat::UserObject + 1;

// The lines of a row's cells, cell by cell, each wrapped in its column.
using RowLines = std::vector<QStringList>;

// What the report shows, block by block from the top of the first page.
struct Table {
    // A header text left empty belongs to the cell on its left, which spans both columns.
    QStringList header;
    std::vector<QStringList> rows;
    std::vector<double> widths; // device pixels, column by column
    std::vector<QColor> row_colours;
    std::vector<QColor> swatches; // of each row, the fill of its first cell; none when empty
    double width_percent = 100;   // of the page's width: the sum of `widths`
    // The rows wrapped once, for both the layout and the painting.
    RowLines header_lines;
    std::vector<RowLines> row_lines;
};

struct Block {
    enum class Kind { Title, Text, Heading, Table, Picture };
    Kind kind = Kind::Text;
    QString text;
    QFont font;
    QColor colour = Qt::black;
    bool new_page = false; // starts a page
    double above = 0;      // space above and below, device pixels
    double below = 0;
    Table table;
};

// Text measured on the pages' device, each text's width measured once.
class Measure {
public:
    Measure(const QFont& font, QPaintDevice* device) : metrics_(font, device) {}

    double width(const QString& text) {
        const auto found = widths_.constFind(text);
        if (found != widths_.constEnd())
            return *found;
        const double w = metrics_.horizontalAdvance(text);
        widths_.insert(text, w);
        return w;
    }
    double line() const { return metrics_.lineSpacing(); }
    double ascent() const { return metrics_.ascent(); }

    // The lines of `text` no wider than `room`: broken between words where it can, within a word
    // where one word is wider than the room. Nothing of the text is lost but the spaces at the
    // breaks.
    QStringList wrap(const QString& text, double room);

private:
    // How many letters of `word` from `at` on fit in `room`, at least one. The count grows by doubling,
    // then is narrowed by halves: only about as many letters as fit are measured, a few times over.
    qsizetype fitting(const QString& word, qsizetype at, double room) const;

    QFontMetricsF metrics_;
    QHash<QString, double> widths_;
};

// The look of the tables.
inline constexpr double kCellPadding = pt(1.8);
inline constexpr double kRuleWidth = kDpi / 96.0; // one pixel of the screen: 0.26 mm

// Where a block, or a part of a table, lies on its page.
struct Placed {
    std::size_t block;
    double top; // from the top of the body
    // Of a table, the part of rows [row_begin, row_end) under the header row. A row taller than a
    // page goes on over the next pages, each part showing some of its lines: of the part's first row,
    // lines from `line_begin` on; of its last, lines before `line_end` (0: up to its end).
    std::size_t row_begin = 0;
    std::size_t row_end = 0;
    std::size_t line_begin = 0;
    std::size_t line_end = 0;
};

struct Pages {
    std::vector<std::vector<Placed>> pages{1};
    // Of every table block, the first row of each of its parts.
    std::vector<std::vector<std::size_t>> parts;
};

// Lays the blocks out on pages and paints them; measures once, for both.
class PageLayout {
public:
    explicit PageLayout(QPaintDevice* device)
        : device_(device), cell_(cell_font(), device), head_(cell_font(true), device) {}

    Measure& cell() { return cell_; }
    Measure& head() { return head_; }

    Measure& measure(const QFont& font) {
        for (auto& [f, m] : texts_)
            if (f == font)
                return *m;
        texts_.emplace_back(font, std::make_unique<Measure>(font, device_));
        return *texts_.back().second;
    }

    // The cells of a table row, each wrapped in its column.
    RowLines wrap_row(const QStringList& cells, const std::vector<double>& widths, bool header);

    // The lines of a row: those of its tallest cell, at least one.
    static std::size_t line_count(const RowLines& row) {
        std::size_t lines = 1;
        for (const QStringList& cell : row)
            lines = std::max(lines, static_cast<std::size_t>(cell.size()));
        return lines;
    }

    // The height of a table row of `lines` lines, with the padding.
    double row_height(std::size_t lines, bool header) const {
        return static_cast<double>(lines) * (header ? head_ : cell_).line() + 2 * kCellPadding + kRuleWidth;
    }

    double text_height(const Block& b) {
        Measure& m = measure(b.font);
        return static_cast<double>(m.wrap(b.text, body_rect().width()).size()) * m.line();
    }

    Pages lay_out(const std::vector<Block>& blocks);

    static double picture_height() {
        const QSize size = byte_map_size();
        return body_rect().width() * size.height() / size.width();
    }

    // The width the text of cell `column` has: its column's less the padding; in a header row, a
    // cell over two columns has both.
    static double cell_room(const std::vector<double>& widths, const QStringList& cells, qsizetype column,
                            bool header) {
        double w = widths[static_cast<std::size_t>(column)];
        for (qsizetype next = column + 1; header && next < cells.size() && is_span(cells, next); ++next)
            w += widths[static_cast<std::size_t>(next)];
        return w - 2 * kCellPadding - kRuleWidth;
    }

    // Draws lines [from, to) of a table row at `top`, `cells` wrapped in `lines`; rows other than the
    // header read every cell on its own.
    void paint_row(QPainter& p, const Table& t, const QStringList& cells, const RowLines& lines,
                   std::size_t from, std::size_t to, double left, double top, double height, bool header,
                   const QColor& shade, const QColor& colour);

    void paint_table(QPainter& p, const Table& t, const Placed& part, const QRectF& body);

    void paint_text(QPainter& p, const Block& b, const Placed& at, const QRectF& body);

private:
    // Whether header cell `column` belongs to the one on its left.
    static bool is_span(const QStringList& cells, qsizetype column) {
        return column > 0 && cells[column].isEmpty() && !cells[column - 1].isEmpty();
    }

    QPaintDevice* device_;
    Measure cell_;
    Measure head_;
    const QFont cell_font_ = cell_font();
    const QFont head_font_ = cell_font(true);
    std::vector<std::pair<QFont, std::unique_ptr<Measure>>> texts_;
};

// Makes the report's blocks, section by section.
class Builder {
public:
    Builder(std::vector<Block>& blocks, const StringTable& strings, PageLayout& layout)
        : blocks_(blocks), strings_(strings), layout_(layout) {}

    QString text(int slot) const { return qstr(strings_[slot]); }

    void title(const QString& text) { add(Block::Kind::Title, text, report_font(18, true)).below = pt(6); }

    void heading(const QString& text, bool new_page) {
        Block& b = add(Block::Kind::Heading, text, report_font(13, true));
        b.new_page = new_page;
        b.above = new_page ? 0 : pt(14);
        b.below = pt(5);
    }

    void paragraph(const QString& text, double points = 9.5, const QColor& colour = Qt::black) {
        Block& b = add(Block::Kind::Text, text, report_font(points));
        b.colour = colour;
        b.below = pt(2);
    }

    void picture() {
        Block& b = add(Block::Kind::Picture);
        b.above = pt(4);
        b.below = pt(4);
    }

    // A table of `rows` under a header row, `width_percent` of the page's width shared by `weights`.
    // A table taller than the room left on its page goes on over the next pages, each part under its
    // own header row.
    void table(const QStringList& header, std::vector<QStringList> rows, const std::vector<double>& weights,
               double width_percent = 100, std::vector<QColor> row_colours = {},
               std::vector<QColor> swatches = {});

    // Column weights from the texts: each column as wide as its widest header word and (up to a
    // limit) its widest value; column `stretch` takes what the page has left.
    std::vector<double> fitted_weights(const QStringList& header, const std::vector<QStringList>& rows,
                                       int stretch) const;

private:
    Block& add(Block::Kind kind, const QString& text = {}, const QFont& font = {}) {
        Block& b = blocks_.emplace_back();
        b.kind = kind;
        b.text = text;
        b.font = font;
        return b;
    }

    std::vector<Block>& blocks_;
    const StringTable& strings_;
    PageLayout& layout_;
};

// The report's blocks as one document, each table in the parts of the pages.
class DocumentWriter {
public:
    explicit DocumentWriter(QTextDocument& doc) : c_(&doc) {
        body_.setFont(report_font(9.5));
        cell_.setFont(cell_font());
        head_cell_.setFont(cell_font(true));
    }

    void write(const std::vector<Block>& blocks, const Pages& pages);

private:
    // Rows [begin, end) of a table under its header row, after a page break when `new_page`.
    void table_part(const Table& t, std::size_t begin, std::size_t end, bool new_page);

    void new_block(const QTextBlockFormat& block) {
        if (first_) {
            c_.setBlockFormat(block);
            first_ = false;
        } else {
            c_.insertBlock(block, body_);
        }
    }
    static QTextCharFormat char_format(const QFont& font) {
        QTextCharFormat f;
        f.setFont(font);
        return f;
    }

    QTextCursor c_;
    QTextCharFormat body_;
    QTextCharFormat cell_;
    QTextCharFormat head_cell_;
    bool first_ = true;
};

} // namespace qx::report
