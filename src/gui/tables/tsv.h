#pragma once
// Tab-separated text as spreadsheets put it on the clipboard: cells split by tabs, rows by line
// breaks; a cell holding a tab, a line break or a quote is quoted, its quotes doubled.
#include <QList>
#include <QString>
#include <QStringList>

namespace qx::gui {

QString tsv_text(const QList<QStringList>& rows);
// The final line break that spreadsheets add does not make an extra row.
QList<QStringList> parse_tsv(const QString& text);

} // namespace qx::gui
