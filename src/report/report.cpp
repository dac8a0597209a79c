#include "report/report.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/common/file_io.h"
#include "core/strings/slots.h"
#include "core/tables/access_fields.h"
#include "core/tables/lint.h"
#include "report/byte_map_painter.h"

namespace qx::report {

namespace {

// Device pixels per inch of the pages: the document is laid out in them.
constexpr int kDpi = 300;
constexpr double kPageWidthMm = 297; // A4 landscape
constexpr double kPageHeightMm = 210;
constexpr double kSideMarginMm = 14;
constexpr double kTopMarginMm = 20;    // the header above
constexpr double kBottomMarginMm = 16; // the page number below

double mm(double millimetres) {
    return millimetres * kDpi / 25.4;
}
double pt(double points) {
    return points * kDpi / 72.0;
}
// The lengths of text formats (margins, borders, padding) count pixels at 96 dpi; the layout scales
// them to the device.
double fmt_pt(double points) {
    return points * 96 / 72.0;
}

const QColor kRule(110, 110, 110);
const QColor kHeaderShade(226, 230, 236);
const QColor kRowShade(245, 246, 248);
const QColor kGreyText(90, 90, 90);

QString qstr(const std::string& text) {
    return QString::fromStdString(text);
}

QFont report_font(double points, bool bold = false) {
    QFont f;
    f.setFamilies(
        {QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setStyleHint(QFont::SansSerif);
    // Latin text needs no shaping: faster, and no ligatures, so that a PDF reader finds the words.
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// Table cells: narrow letters, so that the many columns of a request list keep their words whole.
QFont cell_font(bool bold = false) {
    QFont f = report_font(7.5, bold);
    f.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Arial Narrow"),
                   QStringLiteral("Arial"), QStringLiteral("Liberation Sans Narrow"),
                   QStringLiteral("DejaVu Sans")});
    f.setStretch(QFont::SemiCondensed);
    return f;
}

QPageLayout page_layout() {
    return {QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter};
}

QRectF body_rect() {
    return {mm(kSideMarginMm), mm(kTopMarginMm), mm(kPageWidthMm - 2 * kSideMarginMm),
            mm(kPageHeightMm - kTopMarginMm - kBottomMarginMm)};
}

void set_up_writer(QPdfWriter& writer) {
    writer.setResolution(kDpi);
    writer.setPageLayout(page_layout());
}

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
    QStringList wrap(const QString& text, double room) {
        if (!text.contains(QLatin1Char('\n')) && width(text) <= room)
            return {text};
        QStringList lines;
        for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
            QString line;
            for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
                const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
                if (metrics_.horizontalAdvance(joined) <= room) {
                    line = joined;
                    continue;
                }
                if (!line.isEmpty())
                    lines << line;
                line = word;
                if (metrics_.horizontalAdvance(word) <= room)
                    continue;
                // A word wider than the room: as many letters a line as fit, at least one.
                qsizetype at = 0;
                for (qsizetype fit = fitting(word, at, room); at + fit < word.size();
                     fit = fitting(word, at, room)) {
                    lines << word.mid(at, fit);
                    at += fit;
                }
                line = word.mid(at);
            }
            lines << line;
        }
        return lines;
    }

private:
    // How many letters of `word` from `at` on fit in `room`, at least one. The count grows by doubling,
    // then is narrowed by halves: only about as many letters as fit are measured, a few times over.
    qsizetype fitting(const QString& word, qsizetype at, double room) const {
        qsizetype fits = 1;                        // fits, or is the least a line takes
        qsizetype too_many = word.size() - at + 1; // does not fit, or is more than there are
        for (qsizetype n = 2; n < too_many; n *= 2) {
            if (metrics_.horizontalAdvance(word.mid(at, n)) > room) {
                too_many = n;
                break;
            }
            fits = n;
        }
        while (too_many - fits > 1) {
            const qsizetype n = fits + (too_many - fits) / 2;
            (metrics_.horizontalAdvance(word.mid(at, n)) <= room ? fits : too_many) = n;
        }
        return fits;
    }

    QFontMetricsF metrics_;
    QHash<QString, double> widths_;
};

// The look of the tables.
const double kCellPadding = pt(1.8);
const double kRuleWidth = kDpi / 96.0; // one pixel of the screen: 0.26 mm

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
    RowLines wrap_row(const QStringList& cells, const std::vector<double>& widths, bool header) {
        Measure& m = header ? head_ : cell_;
        RowLines out;
        out.reserve(static_cast<std::size_t>(cells.size()));
        for (qsizetype i = 0; i < cells.size(); ++i)
            out.push_back(m.wrap(cells[i], cell_room(widths, cells, i, header)));
        return out;
    }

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

    Pages lay_out(const std::vector<Block>& blocks) {
        Pages out;
        out.parts.resize(blocks.size());
        const double bottom = body_rect().height();
        double y = 0;
        const auto new_page = [&] {
            out.pages.emplace_back();
            y = 0;
        };
        // A heading never stays alone at the foot of a page: it goes over with what follows it.
        const auto new_page_with_heading = [&] {
            std::vector<Placed>& page = out.pages.back();
            if (page.size() < 2 || blocks[page.back().block].kind != Block::Kind::Heading) {
                new_page();
                return;
            }
            const std::size_t heading = page.back().block;
            page.pop_back();
            new_page();
            out.pages.back().push_back({heading, 0});
            y = text_height(blocks[heading]) + blocks[heading].below + blocks[heading + 1].above;
        };
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const Block& b = blocks[i];
            if (b.new_page && !out.pages.back().empty())
                new_page();
            if (!out.pages.back().empty())
                y += b.above;
            if (b.kind == Block::Kind::Table) {
                const Table& t = b.table;
                const double header = row_height(line_count(t.header_lines), true);
                std::size_t begin = 0;
                std::size_t line = 0; // of row `begin`, the lines shown on earlier pages
                do {
                    std::size_t end = begin;
                    std::size_t cut = 0; // of the part's last row, the lines shown up to it
                    double used = y + header;
                    while (end < t.rows.size()) {
                        const std::size_t from = end == begin ? line : 0;
                        const std::size_t lines = line_count(t.row_lines[end]) - from;
                        const double h = row_height(lines, false);
                        if (used + h <= bottom) {
                            used += h;
                            ++end;
                            continue;
                        }
                        // A row that a page of its own holds goes there when this page is in use. A
                        // taller one shows here the lines that fit (on an empty page, one at least) and
                        // goes on over the next pages.
                        const bool in_use = end > begin || !out.pages.back().empty();
                        if (header + h > bottom || !in_use) {
                            const auto fit = static_cast<std::size_t>(std::max(
                                0.0, std::floor((bottom - used - row_height(0, false)) / cell_.line())));
                            if (fit > 0 || !in_use) {
                                const std::size_t shown = std::min(std::max<std::size_t>(fit, 1), lines);
                                cut = shown < lines ? from + shown : 0;
                                used += row_height(shown, false);
                                ++end;
                            }
                        }
                        break;
                    }
                    // No row of a table alone on a page: the last one goes over with one before it, and
                    // a first part of a single row at the foot of a page in use goes over whole.
                    if (cut == 0 && line == 0 && end < t.rows.size()) {
                        if (t.rows.size() - end == 1 && end - begin >= 3)
                            --end;
                        else if (begin == 0 && end == 1 && !out.pages.back().empty())
                            end = begin;
                    }
                    if (end == begin && begin < t.rows.size()) {
                        if (begin == 0)
                            new_page_with_heading();
                        else
                            new_page();
                        continue;
                    }
                    // The document shows each row whole, in the part where it begins.
                    if (out.parts[i].empty() || out.parts[i].back() != begin)
                        out.parts[i].push_back(begin);
                    out.pages.back().push_back({i, y, begin, end, line, cut});
                    y = used;
                    begin = cut > 0 ? end - 1 : end;
                    line = cut;
                    if (begin < t.rows.size())
                        new_page();
                } while (begin < t.rows.size());
            } else {
                const double h = b.kind == Block::Kind::Picture ? picture_height() : text_height(b);
                if (y + h > bottom && !out.pages.back().empty()) {
                    new_page_with_heading();
                }
                out.pages.back().push_back({i, y});
                y += h;
            }
            y += b.below;
        }
        return out;
    }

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
                   const QColor& shade, const QColor& colour) {
        const Measure& m = header ? head_ : cell_;
        double total = 0;
        for (const double w : t.widths)
            total += w;
        if (shade.isValid())
            p.fillRect(QRectF(left, top, total, height), shade);
        p.setFont(header ? head_font_ : cell_font_);
        p.setPen(colour);
        double x = left;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            const double w = t.widths[static_cast<std::size_t>(c)];
            if (!(header && is_span(cells, c)) && !cells[c].isEmpty()) {
                const QStringList& cell = lines[static_cast<std::size_t>(c)];
                double baseline = top + kCellPadding + kRuleWidth / 2 + m.ascent();
                for (auto l = static_cast<qsizetype>(from);
                     l < std::min(static_cast<qsizetype>(to), cell.size()); ++l) {
                    p.drawText(QPointF(x + kCellPadding + kRuleWidth / 2, baseline), cell[l]);
                    baseline += m.line();
                }
            }
            x += w;
        }
        // The rules: above and below the row, left of each cell (of a header cell over two, only
        // left of the first) and right of the last.
        p.setPen(QPen(kRule, kRuleWidth));
        p.drawLine(QPointF(left, top), QPointF(left + total, top));
        p.drawLine(QPointF(left, top + height), QPointF(left + total, top + height));
        x = left;
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (!(header && is_span(cells, c)))
                p.drawLine(QPointF(x, top), QPointF(x, top + height));
            x += t.widths[static_cast<std::size_t>(c)];
        }
        p.drawLine(QPointF(x, top), QPointF(x, top + height));
    }

    void paint_table(QPainter& p, const Table& t, const Placed& part, const QRectF& body) {
        double y = body.top() + part.top;
        const std::size_t header_lines = line_count(t.header_lines);
        const double header = row_height(header_lines, true);
        paint_row(p, t, t.header, t.header_lines, 0, header_lines, body.left(), y, header, true, kHeaderShade,
                  Qt::black);
        y += header;
        for (std::size_t r = part.row_begin; r < part.row_end; ++r) {
            const std::size_t from = r == part.row_begin ? part.line_begin : 0;
            const std::size_t to =
                r + 1 == part.row_end && part.line_end > 0 ? part.line_end : line_count(t.row_lines[r]);
            const double h = row_height(to - from, false);
            const QColor colour =
                r < t.row_colours.size() && t.row_colours[r].isValid() ? t.row_colours[r] : QColor(Qt::black);
            paint_row(p, t, t.rows[r], t.row_lines[r], from, to, body.left(), y, h, false,
                      r % 2 == 1 ? kRowShade : QColor(), colour);
            if (r < t.swatches.size())
                p.fillRect(QRectF(body.left() + kRuleWidth, y + kRuleWidth, t.widths[0] - kRuleWidth,
                                  h - kRuleWidth),
                           t.swatches[r]);
            y += h;
        }
    }

    void paint_text(QPainter& p, const Block& b, const Placed& at, const QRectF& body) {
        Measure& m = measure(b.font);
        p.setFont(b.font);
        p.setPen(b.colour);
        double baseline = body.top() + at.top + m.ascent();
        for (const QString& line : m.wrap(b.text, body.width())) {
            p.drawText(QPointF(body.left(), baseline), line);
            baseline += m.line();
        }
    }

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
               std::vector<QColor> swatches = {}) {
        Block& b = add(Block::Kind::Table);
        b.above = pt(4);
        b.below = pt(4);
        double total = 0;
        for (const double w : weights)
            total += w;
        for (const double w : weights)
            b.table.widths.push_back(body_rect().width() * width_percent / 100 * w / total);
        b.table.header = header;
        b.table.rows = std::move(rows);
        b.table.header_lines = layout_.wrap_row(b.table.header, b.table.widths, true);
        b.table.row_lines.reserve(b.table.rows.size());
        for (const QStringList& row : b.table.rows)
            b.table.row_lines.push_back(layout_.wrap_row(row, b.table.widths, false));
        b.table.row_colours = std::move(row_colours);
        b.table.swatches = std::move(swatches);
        b.table.width_percent = width_percent;
    }

    // Column weights from the texts: each column as wide as its widest header word and (up to a
    // limit) its widest value; column `stretch` takes what the page has left.
    std::vector<double> fitted_weights(const QStringList& header, const std::vector<QStringList>& rows,
                                       int stretch) const {
        const double padding = 2 * kCellPadding + kRuleWidth + pt(1.5); // both paddings, the rule, some air
        const double widest = mm(40);
        std::vector<double> need(static_cast<std::size_t>(header.size()), 0.0);
        for (qsizetype column = 0; column < header.size(); ++column) {
            double& w = need[static_cast<std::size_t>(column)];
            for (const QString& word : header[column].split(QLatin1Char(' '), Qt::SkipEmptyParts))
                w = std::max(w, layout_.head().width(word));
            for (const QStringList& row : rows)
                w = std::max(w, std::min(widest, layout_.cell().width(row[column])));
            w += padding;
        }
        double total = 0;
        for (const double w : need)
            total += w;
        const double room = body_rect().width();
        if (total < room)
            need[static_cast<std::size_t>(stretch)] += room - total;
        return need;
    }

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

    void write(const std::vector<Block>& blocks, const Pages& pages) {
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const Block& b = blocks[i];
            switch (b.kind) {
            case Block::Kind::Title: {
                new_block(QTextBlockFormat{});
                QTextBlockFormat block;
                block.setBottomMargin(fmt_pt(6));
                c_.setBlockFormat(block);
                c_.insertText(b.text, char_format(b.font));
                break;
            }
            case Block::Kind::Heading: {
                QTextBlockFormat block;
                block.setTopMargin(b.new_page ? 0 : fmt_pt(14));
                block.setBottomMargin(fmt_pt(5));
                if (b.new_page)
                    block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                block.setNonBreakableLines(true);
                new_block(block);
                c_.insertText(b.text, char_format(b.font));
                break;
            }
            case Block::Kind::Text: {
                QTextBlockFormat block;
                block.setBottomMargin(fmt_pt(2));
                new_block(block);
                QTextCharFormat f = char_format(b.font);
                f.setForeground(b.colour);
                c_.insertText(b.text, f);
                break;
            }
            case Block::Kind::Picture: {
                QTextBlockFormat block;
                block.setTopMargin(fmt_pt(4));
                block.setBottomMargin(fmt_pt(4));
                new_block(block);
                QTextCharFormat f;
                f.setObjectType(kByteMapObject);
                c_.insertText(QString(QChar::ObjectReplacementCharacter), f);
                break;
            }
            case Block::Kind::Table: {
                const std::vector<std::size_t>& parts = pages.parts[i];
                for (std::size_t p = 0; p < parts.size(); ++p) {
                    const std::size_t end = p + 1 < parts.size() ? parts[p + 1] : b.table.rows.size();
                    table_part(b.table, parts[p], end, p > 0);
                }
                break;
            }
            }
        }
    }

private:
    // Rows [begin, end) of a table under its header row, after a page break when `new_page`.
    void table_part(const Table& t, std::size_t begin, std::size_t end, bool new_page) {
        QTextBlockFormat block;
        if (new_page)
            block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        new_block(block);
        QTextTableFormat f;
        f.setHeaderRowCount(1);
        f.setBorder(1); // one pixel at 96 dpi: 0.26 mm
        f.setBorderBrush(kRule);
        f.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        f.setBorderCollapse(true);
        f.setCellSpacing(0);
        f.setCellPadding(fmt_pt(1.8));
        f.setWidth(QTextLength(QTextLength::PercentageLength, t.width_percent));
        double total = 0;
        for (const double w : t.widths)
            total += w;
        QList<QTextLength> widths;
        for (const double w : t.widths)
            widths.append(QTextLength(QTextLength::PercentageLength, 100 * w / total));
        f.setColumnWidthConstraints(widths);

        const int columns = static_cast<int>(t.header.size());
        QTextTable* table = c_.insertTable(static_cast<int>(end - begin) + 1, columns, f);
        QTextTableCellFormat shade;
        shade.setBackground(kHeaderShade);
        QTextTableCellFormat row_shade;
        row_shade.setBackground(kRowShade);
        QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
        for (int column = 0; column < columns; ++column) {
            table->cellAt(0, column).setFormat(shade);
            cell.insertText(t.header[column], head_cell_);
            cell.movePosition(QTextCursor::NextCell);
        }
        for (std::size_t r = begin; r < end; ++r) {
            const bool shaded = r % 2 == 1;
            QTextCharFormat f_cell = cell_;
            if (r < t.row_colours.size() && t.row_colours[r].isValid())
                f_cell.setForeground(t.row_colours[r]);
            for (int column = 0; column < columns; ++column) {
                if (column == 0 && r < t.swatches.size()) {
                    QTextTableCellFormat swatch;
                    swatch.setBackground(t.swatches[r]);
                    table->cellAt(static_cast<int>(r - begin) + 1, column).setFormat(swatch);
                } else if (shaded) {
                    table->cellAt(static_cast<int>(r - begin) + 1, column).setFormat(row_shade);
                }
                cell.insertText(t.rows[r][column], f_cell);
                cell.movePosition(QTextCursor::NextCell);
            }
        }
        for (int column = 0; column + 1 < columns; ++column)
            if (!t.header[column].isEmpty() && t.header[column + 1].isEmpty())
                table->mergeCells(0, column, 1, 2);
        c_.movePosition(QTextCursor::End);
    }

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

QString octets(const ParGenRecord& s, ParGenField first) {
    const int f = static_cast<int>(first);
    return qstr(s[ParGenField(f)]) + '.' + qstr(s[ParGenField(f + 1)]) + '.' + qstr(s[ParGenField(f + 2)]) +
           '.' + qstr(s[ParGenField(f + 3)]);
}

void communication_section(Builder& b, const ParGenRecord& s) {
    namespace sc = slot::set_communication;
    namespace r = slot::report;
    const QString yes = b.text(r::kYes);
    const QString no = b.text(r::kNo);
    const int baud = pargen_baud_index(s);
    const bool error_check = pargen_flag_set(s[ParGenField::DNet_En_Mod_Error]);
    const std::vector<std::pair<int, QString>> devicenet{
        {sc::kIdDevice, qstr(s[ParGenField::DNet_ID])},
        {sc::kBaudrate, baud >= 0 && baud < static_cast<int>(kPargenBaudRates.size())
                            ? QString::fromLatin1(kPargenBaudRates[static_cast<std::size_t>(baud)])
                            : qstr(s[ParGenField::DNet_Baud])},
        {sc::kNumberByteIn, qstr(s[ParGenField::DNet_NB_IN])},
        {sc::kNumberByteOut, qstr(s[ParGenField::DNet_NB_OUT])},
        {sc::kEnableCheckError, error_check ? yes : no},
        {sc::kStartAddress, error_check ? qstr(s[ParGenField::DNet_Start_Add]) : QStringLiteral("-")},
    };
    const std::vector<std::pair<int, QString>> modbus{
        {sc::kIpAddress, octets(s, ParGenField::TCP_IP_1)},
        {sc::kSubnetMask, octets(s, ParGenField::TCP_SM_1)},
        {sc::kGateway, pargen_flag_set(s[ParGenField::TCP_EN_GAT]) ? octets(s, ParGenField::TCP_GA_1) : no},
        {sc::kTimeOut, qstr(s[ParGenField::TCP_TimeOut])},
        {sc::kCyclicDelay, qstr(s[ParGenField::TCP_CyclicT])},
    };
    std::vector<QStringList> rows;
    for (std::size_t i = 0; i < std::max(devicenet.size(), modbus.size()); ++i) {
        QStringList row;
        for (const auto* side : {&devicenet, &modbus}) {
            if (i < side->size())
                row << b.text((*side)[i].first) << (*side)[i].second;
            else
                row << QString() << QString();
        }
        rows.push_back(row);
    }
    b.heading(b.text(r::kCommunication), false);
    // Each group's caption over both its columns.
    b.table({b.text(sc::kDeviceNetGroup).trimmed(), QString(), b.text(sc::kModbusGroup).trimmed(), QString()},
            std::move(rows), {3, 2, 3, 2}, 70);
}

void requests_section(Builder& b, const AccessTable& table, AccessList list) {
    namespace sa = slot::set_access;
    b.heading(b.text(list == AccessList::Read ? sa::kReadTab : sa::kWriteTab), true);
    const RowTable& rows = table.list(list);
    const int end = rows.list_end();
    if (end == 0) {
        b.paragraph(b.text(slot::report::kEmptyList));
        return;
    }
    const int columns = access_column_count(list);
    QStringList header{b.text(list == AccessList::Read ? sa::kReadRowNumber : sa::kWriteRowNumber)};
    for (int column = 1; column <= columns; ++column)
        header << b.text(
            access_field(access_column_field(list, column)).look[static_cast<std::size_t>(list)].header_slot);
    std::vector<QStringList> lines;
    lines.reserve(static_cast<std::size_t>(end));
    for (int row = 1; row <= end; ++row) {
        QStringList line{QString::number(row)};
        for (int column = 1; column <= columns; ++column)
            line << QString::fromUtf8(rows.cell(row, column).data(),
                                      static_cast<qsizetype>(rows.cell(row, column).size()));
        lines.push_back(std::move(line));
    }
    const std::vector<double> weights =
        b.fitted_weights(header, lines, access_column(list, AccessField::Mnemonic));
    b.table(header, std::move(lines), weights);
}

void diagnosis_section(Builder& b, const DiagnosisList& diagnosis, const StringTable& strings) {
    namespace d = slot::diagnosis;
    b.heading(b.text(d::kCaption), true);
    const int end = diagnosis.rows.list_end();
    if (end == 0) {
        b.paragraph(b.text(slot::report::kEmptyList));
        return;
    }
    std::vector<QStringList> lines;
    for (int n = 1; n <= end; ++n)
        lines.push_back(
            {qstr(diagnosis_index_text(n, strings)),
             QString::fromStdString(std::string(diagnosis.rows.cell(n, kDiagnosisIPColumn))),
             QString::fromStdString(std::string(diagnosis.rows.cell(n, kDiagnosisMnemonicColumn)))});
    b.table({b.text(d::kIndexHeader), b.text(d::kAddressHeader), b.text(d::kMnemonicHeader)},
            std::move(lines), {3, 3, 5}, 75);
}

// Of each request on the map, its colour, row, mnemonic and bytes ("4 - 7"; "4.3 - 5.1" for bits from
// bit 3 of byte 4 to bit 1 of byte 5), a table per list.
constexpr qsizetype kLegendMnemonicChars = 60;

void legend_tables(Builder& b, const AccessTable& table, const AreaLayout& area, const AreaMap& map) {
    namespace sa = slot::set_access;
    if (area.spans.empty())
        return;
    const AccessList list = area.list;
    const int mnemonic = access_column(list, AccessField::Mnemonic);
    std::vector<QStringList> lines;
    std::vector<QColor> swatches;
    for (const RequestSpan& s : area.spans) {
        const auto place = [&s](std::int64_t bit) {
            return s.bit_type ? QString::number(bit / 8) + '.' + QString::number(bit % 8)
                              : QString::number(bit / 8);
        };
        const QString first = place(s.first_bit);
        const QString last = place(s.bit_type ? s.last_bit : s.last_byte * 8);
        // The mnemonic's start: the list above holds it whole.
        QString text = QString::fromStdString(std::string(table.list(list).cell(s.row, mnemonic)));
        if (text.size() > kLegendMnemonicChars)
            text = text.left(kLegendMnemonicChars - 1) + QChar(0x2026);
        lines.push_back({QString(), QString::number(s.row), text,
                         first == last ? first : first + QStringLiteral(" - ") + last});
        const Rgb c = map.colour(s.row);
        swatches.emplace_back(c.red, c.green, c.blue);
    }
    b.table({QString(), b.text(list == AccessList::Read ? sa::kReadTab : sa::kWriteTab),
             b.text(access_field(AccessField::Mnemonic).look[static_cast<std::size_t>(list)].header_slot),
             b.text(sa::kMapByte).trimmed()},
            std::move(lines), {1, 3, 8, 3}, 60, {}, std::move(swatches));
}

void review_section(Builder& b, const LintReport& review) {
    namespace r = slot::report;
    b.heading(b.text(r::kReview), true);
    if (review.findings.empty()) {
        b.paragraph(b.text(slot::set_access::kMapNoFindings));
        return;
    }
    std::vector<QStringList> lines;
    std::vector<QColor> colours;
    for (const LintFinding& f : review.findings) {
        switch (f.severity) {
        case LintSeverity::Error:
            lines.push_back({b.text(r::kError), qstr(f.message)});
            colours.push_back(byte_map_conflict_colour().darker(120));
            break;
        case LintSeverity::Warning:
            lines.push_back({b.text(r::kWarning), qstr(f.message)});
            colours.push_back(QColor(150, 80, 0));
            break;
        case LintSeverity::Hint:
            lines.push_back({b.text(r::kHint), qstr(f.message)});
            colours.push_back(QColor());
            break;
        }
    }
    b.table({b.text(r::kSeverityHeader), b.text(r::kFindingHeader)}, std::move(lines), {1, 12}, 100,
            std::move(colours));
}

} // namespace

struct Report::Parts {
    QBuffer metrics_sink;
    QPdfWriter metrics{&metrics_sink}; // the device the pages are laid out for
    std::unique_ptr<PageLayout> layout;
    std::vector<Block> blocks;
    Pages pages;
    AreaMap input_area;
    AreaMap output_area;
    ByteMapLook look;
    mutable std::unique_ptr<QTextDocument> doc;
};

std::string report_file_name(const std::string& configuration) {
    return configuration + " - Report.pdf";
}

QString report_date_now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

Report::Report(const ReportInput& input, const StringTable& strings) : parts_(std::make_unique<Parts>()) {
    namespace r = slot::report;
    namespace sa = slot::set_access;
    set_up_writer(parts_->metrics);
    parts_->layout = std::make_unique<PageLayout>(&parts_->metrics);

    header_name_ = qstr(input.name);
    header_date_ = input.date;
    page_text_ = qstr(strings[r::kPage]);
    page_of_text_ = qstr(strings[r::kPageOf]);
    title_ = qstr(strings[r::kTitle]);

    const LintReport review = lint_configuration(input.table, input.settings, input.diagnosis);
    parts_->input_area = map_area(review.layout.input);
    parts_->output_area = map_area(review.layout.output);
    QFont font;
    font.setFamilies(report_font(1).families());
    font.setPixelSize(9);
    QFont title = font;
    title.setPixelSize(11);
    title.setBold(true);
    parts_->look = {Qt::white,
                    kGreyText,
                    font,
                    title,
                    qstr(strings[sa::kMapInputTitle]),
                    qstr(strings[sa::kMapOutputTitle]),
                    true};

    Builder b(parts_->blocks, strings, *parts_->layout);
    b.title(title_);
    b.paragraph(b.text(r::kConfiguration) + header_name_, 11);
    b.paragraph(b.text(r::kDate) + header_date_, 11);
    communication_section(b, input.settings);
    review_section(b, review);
    requests_section(b, input.table, AccessList::Read);
    requests_section(b, input.table, AccessList::Write);
    diagnosis_section(b, input.diagnosis, strings);
    b.heading(b.text(r::kAreas), true);
    b.picture();
    b.paragraph(b.text(r::kLegend), 8, kGreyText);
    legend_tables(b, input.table, review.layout.input, parts_->input_area);
    legend_tables(b, input.table, review.layout.output, parts_->output_area);
    parts_->pages = parts_->layout->lay_out(parts_->blocks);
}

Report::~Report() = default;

const QTextDocument& Report::document() const {
    if (!parts_->doc) {
        parts_->doc = std::make_unique<QTextDocument>();
        parts_->doc->setDocumentMargin(0);
        parts_->doc->setDefaultFont(report_font(9.5));
        DocumentWriter(*parts_->doc).write(parts_->blocks, parts_->pages);
    }
    return *parts_->doc;
}

int Report::page_count() const {
    return static_cast<int>(parts_->pages.pages.size());
}

QByteArray Report::pdf() const {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        set_up_writer(writer);
        writer.setCreator(QStringLiteral("qx-configurator"));
        writer.setTitle(title_ + QStringLiteral(" - ") + header_name_);
        QPainter p(&writer);
        const QRectF body = body_rect();
        const int pages = page_count();
        const QFont small = report_font(8);
        // The header: title and name left, shortened to the room the date leaves them.
        const QRectF header(body.left(), mm(9), body.width(), mm(kTopMarginMm - 9 - 4));
        const QFontMetricsF header_metrics(small, &writer);
        const QString heading = header_metrics.elidedText(
            title_ + QStringLiteral(" - ") + header_name_, Qt::ElideRight,
            header.width() - header_metrics.horizontalAdvance(header_date_) - mm(6));
        PageLayout& layout = *parts_->layout;
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            // The header: name and date over a thin rule; the page number centred below the body.
            p.setFont(small);
            p.setPen(kGreyText);
            p.drawText(header, Qt::AlignLeft | Qt::AlignBottom, heading);
            p.drawText(header, Qt::AlignRight | Qt::AlignBottom, header_date_);
            p.setPen(QPen(kRule, pt(0.5)));
            p.drawLine(QPointF(body.left(), header.bottom() + mm(1.5)),
                       QPointF(body.right(), header.bottom() + mm(1.5)));
            p.setPen(kGreyText);
            p.drawText(QRectF(body.left(), body.bottom() + mm(5), body.width(), mm(6)),
                       Qt::AlignHCenter | Qt::AlignTop,
                       page_text_ + QString::number(page + 1) + page_of_text_ + QString::number(pages));

            for (const Placed& at : parts_->pages.pages[static_cast<std::size_t>(page)]) {
                const Block& b = parts_->blocks[at.block];
                switch (b.kind) {
                case Block::Kind::Table:
                    layout.paint_table(p, b.table, at, body);
                    break;
                case Block::Kind::Picture: {
                    const QSize size = byte_map_size();
                    p.save();
                    p.translate(body.left(), body.top() + at.top);
                    const double k = body.width() / size.width();
                    p.scale(k, k);
                    paint_byte_map(p, parts_->input_area, parts_->output_area, parts_->look,
                                   QRect(QPoint(0, 0), size));
                    p.restore();
                    break;
                }
                default:
                    layout.paint_text(p, b, at, body);
                    break;
                }
            }
        }
    }
    return buffer.data();
}

Status Report::write_pdf(const std::filesystem::path& file) const {
    const QByteArray bytes = pdf();
    return save_file_atomic(file,
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace qx::report
