/*
 * Converts between rows of cell strings and tab-separated text. tsv_text writes the cells, quoting
 * any that would otherwise be split, and parse_tsv reads them back with a character loop. Two
 * flags steer that loop: whether it is inside a quoted cell, and whether the current cell has
 * anything in it yet.
 */
#include "gui/tables/tsv.h"

namespace qx::gui {

namespace {

bool needs_quotes(const QString& cell) {
    for (const QChar c : cell)
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'"')
            return true;
    return false;
}

} // namespace

QString tsv_text(const QList<QStringList>& rows) {
    QString out;
    // Separators go only between rows and cells, so the text never ends in a line break or a tab.
    for (qsizetype r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out += u'\n';
        const QStringList& cells = rows[r];
        for (qsizetype c = 0; c < cells.size(); ++c) {
            if (c > 0)
                out += u'\t';
            if (needs_quotes(cells[c])) {
                QString quoted = cells[c];
                // A cell a"b becomes "a""b": quotes are doubled, then the whole cell is wrapped in
                // quotes.
                quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
                out += u'"' + quoted + u'"';
            } else {
                out += cells[c];
            }
        }
    }
    return out;
}

QList<QStringList> parse_tsv(const QString& text) {
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;  // inside a quoted cell
    bool at_start = true; // nothing read yet of the current cell
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside a quoted cell yields one quote, and the second is
                // skipped.
                if (i + 1 < n && text[i + 1] == u'"') {
                    cell += u'"';
                    ++i;
                } else {
                    // A lone quote ends the quoted part; any characters after it up to the next
                    // tab are added as they are, so "ab"c reads as abc.
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted cell only as its first character; a quote in the middle of a cell
        // is kept as text.
        if (c == u'"' && at_start) {
            quoted = true;
            at_start = false;
            continue;
        }
        if (c == u'\t') {
            row.append(cell);
            cell.clear();
            at_start = true;
            continue;
        }
        if (c == u'\n' || c == u'\r') {
            // CR LF counts as one line break, and a lone CR also ends a row.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            row.append(cell);
            rows.append(row);
            row.clear();
            cell.clear();
            at_start = true;
            continue;
        }
        cell += c;
        at_start = false;
    }
    // Text after the last line break is one more row; a final line break adds none.
    if (!at_start || !row.isEmpty() || !cell.isEmpty())
        row.append(cell), rows.append(row);
    // Empty text gives no rows; "a\t" gives one row of "a" and ""; a lone opening quote gives one
    // row holding one empty cell.
    return rows;
}

} // namespace qx::gui
