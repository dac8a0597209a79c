/*
 * Turns the report's blocks into pages and into a text document. It provides fonts and page
 * geometry in 300-dpi device pixels, wraps text as the device measures it, splits blocks over
 * pages, and paints tables and text. Builder::table wraps each table's cells once and stores the
 * lines, so lay_out and paint_table both work from them. lay_out returns each page's Placed blocks
 * and each table's part starts. DocumentWriter::write reads those starts back, so the text
 * document breaks tables where the pages do.
 */
#include "report/page_engine.h"

#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextTable>
#include <algorithm>
#include <cmath>

namespace qx::report {

QString qstr(const std::string& text) {
    return QString::fromStdString(text);
}

QFont report_font(double points, bool bold) {
    QFont f;
    // Families are tried in order, so the first installed of these sans faces is used; the size is
    // in points, left to the device to scale.
    f.setFamilies(
        {QStringLiteral("DejaVu Sans"), QStringLiteral("Arial"), QStringLiteral("Liberation Sans")});
    f.setStyleHint(QFont::SansSerif);
    // Latin text needs no shaping: faster, and no ligatures, so that a PDF reader finds the words.
    f.setStyleStrategy(QFont::PreferNoShaping);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

QFont cell_font(bool bold) {
    QFont f = report_font(7.5, bold);
    // The narrow faces come first and plain DejaVu Sans stays as the last fallback; the
    // SemiCondensed stretch narrows further where the face allows it.
    f.setFamilies({QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("Arial Narrow"),
                   QStringLiteral("Arial"), QStringLiteral("Liberation Sans Narrow"),
                   QStringLiteral("DejaVu Sans")});
    f.setStretch(QFont::SemiCondensed);
    return f;
}

QPageLayout page_layout() {
    // The paper has no margins of its own: body_rect places the body inside it, so painter
    // coordinates start at the paper's corner.
    return {QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter};
}

QRectF body_rect() {
    // With the constants, the body is mm(269) by mm(174): about 3177 by 2055 device pixels.
    return {mm(kSideMarginMm), mm(kTopMarginMm), mm(kPageWidthMm - 2 * kSideMarginMm),
            mm(kPageHeightMm - kTopMarginMm - kBottomMarginMm)};
}

void set_up_writer(QPdfWriter& writer) {
    // At kDpi a writer pixel is the unit that mm() and pt() return, so layout lengths need no
    // further scaling.
    writer.setResolution(kDpi);
    writer.setPageLayout(page_layout());
}

QStringList Measure::wrap(const QString& text, double room) {
    // Fast path through the width cache: text with no break that fits comes back whole. An empty
    // text gives one empty line, so a cell always has at least one line.
    if (!text.contains(QLatin1Char('\n')) && width(text) <= room)
        return {text};
    QStringList lines;
    // Runs of spaces collapse, since empty parts are skipped. Each paragraph yields at least one
    // line, even an empty one, because the line is pushed after its words.
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        QString line;
        for (const QString& word : paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const QString joined = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
            if (metrics_.horizontalAdvance(joined) <= room) {
                line = joined;
                continue;
            }
            // The word does not fit after the line so far, which is closed; the word starts the
            // next line.
            if (!line.isEmpty())
                lines << line;
            line = word;
            if (metrics_.horizontalAdvance(word) <= room)
                continue;
            // A word wider than the room: as many letters a line as fit, at least one.
            qsizetype at = 0;
            // Splits off full-width pieces while the rest of the word does not fit whole. The last
            // piece stays in `line`, so following words may join it: 25 letters of which 10 fit
            // give lines of 10 and 10, with 5 left open.
            for (qsizetype fit = fitting(word, at, room); at + fit < word.size();
                 fit = fitting(word, at, room)) {
                lines << word.mid(at, fit);
                at += fit;
            }
            line = word.mid(at);
        }
        // The paragraph's last line is kept even when empty.
        lines << line;
    }
    return lines;
}

qsizetype Measure::fitting(const QString& word, qsizetype at, double room) const {
    qsizetype fits = 1;                        // fits, or is the least a line takes
    qsizetype too_many = word.size() - at + 1; // does not fit, or is more than there are
    // Doubling finds a count that overflows. If none does before the remainder, too_many stays at
    // the remainder plus one and the search below covers it all.
    for (qsizetype n = 2; n < too_many; n *= 2) {
        if (metrics_.horizontalAdvance(word.mid(at, n)) > room) {
            too_many = n;
            break;
        }
        fits = n;
    }
    // Halves the gap between the bounds. Remaining 25 letters, 10 fitting: doubling gives fits 8
    // and too_many 16, then n=12 fails, n=10 fits and n=11 fails, returning 10. A single letter is
    // never measured: it is the least a line takes.
    while (too_many - fits > 1) {
        const qsizetype n = fits + (too_many - fits) / 2;
        (metrics_.horizontalAdvance(word.mid(at, n)) <= room ? fits : too_many) = n;
    }
    return fits;
}

Pages PageLayout::lay_out(const std::vector<Block>& blocks) {
    Pages out;
    // One entry per block; only table blocks get part starts. `y` is the offset from the body's
    // top and `bottom` the body's height.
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
        // A heading that is alone on its page gains nothing by moving, so only the current block
        // goes over.
        if (page.size() < 2 || blocks[page.back().block].kind != Block::Kind::Heading) {
            new_page();
            return;
        }
        const std::size_t heading = page.back().block;
        page.pop_back();
        new_page();
        out.pages.back().push_back({heading, 0});
        // The block being placed follows the heading, so its space above is counted here. That
        // replaces the space added on the page the heading left.
        y = text_height(blocks[heading]) + blocks[heading].below + blocks[heading + 1].above;
    };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        // The flag is ignored on an empty page, so no blank page comes first.
        if (b.new_page && !out.pages.back().empty())
            new_page();
        // Space above is dropped at the top of a page.
        if (!out.pages.back().empty())
            y += b.above;
        if (b.kind == Block::Kind::Table) {
            const Table& t = b.table;
            // Every part repeats the header row, so each part reserves its height.
            const double header = row_height(line_count(t.header_lines), true);
            std::size_t begin = 0;
            std::size_t line = 0; // of row `begin`, the lines shown on earlier pages
            do {
                std::size_t end = begin;
                std::size_t cut = 0; // of the part's last row, the lines shown up to it
                double used = y + header;
                while (end < t.rows.size()) {
                    // Only a part's first row can continue lines from an earlier page.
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
                    // Splits the row here when it could not fit under a header even on a page of
                    // its own, or when nothing is on this page yet. Otherwise the loop breaks with
                    // `end` unchanged and the row goes whole to the next page.
                    if (header + h > bottom || !in_use) {
                        const auto fit = static_cast<std::size_t>(
                            std::max(0.0, std::floor((bottom - used - row_height(0, false)) / cell_.line())));
                        if (fit > 0 || !in_use) {
                            const std::size_t shown = std::min(std::max<std::size_t>(fit, 1), lines);
                            // `cut` counts from the row's first line: the line the next part
                            // resumes at. It is 0 when the row's remaining lines all fit here.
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
                // Nothing could be placed, so a page is started and the part retried. For a
                // table's first part, the heading above may move with it. A table without rows
                // skips this and is placed as a header alone.
                if (end == begin && begin < t.rows.size()) {
                    if (begin == 0)
                        new_page_with_heading();
                    else
                        new_page();
                    // In a do-while, `continue` jumps to the condition, which holds here, so the
                    // part is laid out again from y = 0.
                    continue;
                }
                // The document shows each row whole, in the part where it begins.
                if (out.parts[i].empty() || out.parts[i].back() != begin)
                    out.parts[i].push_back(begin);
                out.pages.back().push_back({i, y, begin, end, line, cut});
                y = used;
                // After a cut, the next part starts with the same row at line `cut`.
                begin = cut > 0 ? end - 1 : end;
                line = cut;
                // A page is opened only while rows remain, so the next block may follow on this
                // one.
                if (begin < t.rows.size())
                    new_page();
            } while (begin < t.rows.size());
        } else {
            // The picture is scaled to the body's width; titles, headings and paragraphs take
            // their wrapped lines.
            const double h = b.kind == Block::Kind::Picture ? picture_height() : text_height(b);
            // On an empty page a block taller than the body is placed anyway.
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

void PageLayout::paint_row(QPainter& p, const Table& t, const QStringList& cells, const RowLines& lines,
                           std::size_t from, std::size_t to, double left, double top, double height,
                           bool header, const QColor& shade, const QColor& colour) {
    const Measure& m = header ? head_ : cell_;
    double total = 0;
    for (const double w : t.widths)
        total += w;
    // An invalid colour means no fill; this is how unshaded rows are passed.
    if (shade.isValid())
        p.fillRect(QRectF(left, top, total, height), shade);
    p.setFont(header ? head_font_ : cell_font_);
    p.setPen(colour);
    double x = left;
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const double w = t.widths[static_cast<std::size_t>(c)];
        // A header cell spanned from its left draws no text. The spanning cell was wrapped in both
        // columns' room by wrap_row.
        if (!(header && is_span(cells, c)) && !cells[c].isEmpty()) {
            const QStringList& cell = lines[static_cast<std::size_t>(c)];
            // The first baseline lies the padding and half a rule below the top rule, plus the
            // ascent.
            double baseline = top + kCellPadding + kRuleWidth / 2 + m.ascent();
            // The range is clamped to this cell's own lines, since cells shorter than the row's
            // tallest have fewer.
            for (auto l = static_cast<qsizetype>(from); l < std::min(static_cast<qsizetype>(to), cell.size());
                 ++l) {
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
    // `x` is now the table's right edge.
    p.drawLine(QPointF(x, top), QPointF(x, top + height));
}

void PageLayout::paint_table(QPainter& p, const Table& t, const Placed& part, const QRectF& body) {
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
        // Filled after the row, so it lies over the stripe. It starts one rule width in from the
        // left and top rules, leaving them visible.
        if (r < t.swatches.size())
            p.fillRect(
                QRectF(body.left() + kRuleWidth, y + kRuleWidth, t.widths[0] - kRuleWidth, h - kRuleWidth),
                t.swatches[r]);
        y += h;
    }
}

void PageLayout::paint_text(QPainter& p, const Block& b, const Placed& at, const QRectF& body) {
    Measure& m = measure(b.font);
    p.setFont(b.font);
    p.setPen(b.colour);
    double baseline = body.top() + at.top + m.ascent();
    // Wrapped with the same Measure as text_height, which wraps to body_rect's width, so the line
    // count matches the layout's.
    for (const QString& line : m.wrap(b.text, body.width())) {
        p.drawText(QPointF(body.left(), baseline), line);
        baseline += m.line();
    }
}

RowLines PageLayout::wrap_row(const QStringList& cells, const std::vector<double>& widths, bool header) {
    Measure& m = header ? head_ : cell_;
    RowLines out;
    out.reserve(static_cast<std::size_t>(cells.size()));
    for (qsizetype i = 0; i < cells.size(); ++i)
        out.push_back(m.wrap(cells[i], cell_room(widths, cells, i, header)));
    return out;
}

std::vector<double> Builder::fitted_weights(const QStringList& header, const std::vector<QStringList>& rows,
                                            int stretch) const {
    // 2 × 7.5 + 3.125 + 6.25 = 24.375 device pixels.
    const double padding = 2 * kCellPadding + kRuleWidth + pt(1.5); // both paddings, the rule, some air
    const double widest = mm(40);
    std::vector<double> need(static_cast<std::size_t>(header.size()), 0.0);
    for (qsizetype column = 0; column < header.size(); ++column) {
        double& w = need[static_cast<std::size_t>(column)];
        // Header text wraps between words, so its widest word is the least the column can take.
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
    // Only leftover room is handed out. When the need exceeds the room nothing shrinks here;
    // table() then scales the weights down to the width.
    if (total < room)
        need[static_cast<std::size_t>(stretch)] += room - total;
    return need;
}

void Builder::table(const QStringList& header, std::vector<QStringList> rows,
                    const std::vector<double>& weights, double width_percent, std::vector<QColor> row_colours,
                    std::vector<QColor> swatches) {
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
    // Wrapped once here with the layout's measures; lay_out and paint_table read these lines.
    b.table.header_lines = layout_.wrap_row(b.table.header, b.table.widths, true);
    b.table.row_lines.reserve(b.table.rows.size());
    for (const QStringList& row : b.table.rows)
        b.table.row_lines.push_back(layout_.wrap_row(row, b.table.widths, false));
    b.table.row_colours = std::move(row_colours);
    b.table.swatches = std::move(swatches);
    b.table.width_percent = width_percent;
}

void DocumentWriter::write(const std::vector<Block>& blocks, const Pages& pages) {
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
            // A heading that starts a page gets no top margin, as Builder::heading gives it no
            // space above; fmt_pt counts 96-dpi pixels.
            block.setTopMargin(b.new_page ? 0 : fmt_pt(14));
            block.setBottomMargin(fmt_pt(5));
            if (b.new_page)
                block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            // Keeps the heading's lines together on one page of the document.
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
            // The picture enters the text as one object character of type kByteMapObject, which Qt
            // draws through whatever text object handler is registered for that type.
            c_.insertText(QString(QChar::ObjectReplacementCharacter), f);
            break;
        }
        case Block::Kind::Table: {
            const std::vector<std::size_t>& parts = pages.parts[i];
            for (std::size_t p = 0; p < parts.size(); ++p) {
                // Each part runs to the next part's first row, the last one to the table's end.
                // Parts {0, 18, 40} of 55 rows give rows 0–17, 18–39 and 40–54.
                const std::size_t end = p + 1 < parts.size() ? parts[p + 1] : b.table.rows.size();
                table_part(b.table, parts[p], end, p > 0);
            }
            break;
        }
        }
    }
}

void DocumentWriter::table_part(const Table& t, std::size_t begin, std::size_t end, bool new_page) {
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
    // The table takes its share of the page, and its columns the same proportions as the painted
    // widths.
    f.setWidth(QTextLength(QTextLength::PercentageLength, t.width_percent));
    double total = 0;
    for (const double w : t.widths)
        total += w;
    QList<QTextLength> widths;
    for (const double w : t.widths)
        widths.append(QTextLength(QTextLength::PercentageLength, 100 * w / total));
    f.setColumnWidthConstraints(widths);

    const int columns = static_cast<int>(t.header.size());
    // One row more for the header, which setHeaderRowCount marks for repeating if the document
    // breaks the table.
    QTextTable* table = c_.insertTable(static_cast<int>(end - begin) + 1, columns, f);
    QTextTableCellFormat shade;
    shade.setBackground(kHeaderShade);
    QTextTableCellFormat row_shade;
    row_shade.setBackground(kRowShade);
    // One cursor walks the cells in row order with NextCell: the header first, then the rows, each
    // needing `columns` cells.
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
            // The first cell of a swatched row takes the swatch in place of the stripe.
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
    // A header followed by an empty one is merged over both columns, matching is_span in painting.
    // With "A","","" only the first two merge.
    for (int column = 0; column + 1 < columns; ++column)
        if (!t.header[column].isEmpty() && t.header[column + 1].isEmpty())
            table->mergeCells(0, column, 1, 2);
    // Moves the cursor out of the table, so the next block follows it.
    c_.movePosition(QTextCursor::End);
}

} // namespace qx::report
