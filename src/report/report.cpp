#include "report/report.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextObjectInterface>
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

// The picture of both DeviceNet areas as an object of the document, as wide as the page.
constexpr int kByteMapObject = QTextFormat::UserObject + 1;

class ByteMapObject final : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    ByteMapObject(const ConfigurationLayout& layout, const QString& input_title, const QString& output_title)
        : input_(map_area(layout.input)), output_(map_area(layout.output)) {
        QFont font;
        font.setFamilies(report_font(1).families());
        font.setPixelSize(9);
        QFont title = font;
        title.setPixelSize(11);
        title.setBold(true);
        look_ = {Qt::white, kGreyText, font, title, input_title, output_title};
    }

    QSizeF intrinsicSize(QTextDocument* doc, int, const QTextFormat&) override {
        const QSize size = byte_map_size();
        const double width = doc->pageSize().width();
        return {width, width * size.height() / size.width()};
    }

    void drawObject(QPainter* p, const QRectF& rect, QTextDocument*, int, const QTextFormat&) override {
        const QSize size = byte_map_size();
        p->save();
        p->translate(rect.topLeft());
        const double k = rect.width() / size.width();
        p->scale(k, k);
        paint_byte_map(*p, input_, output_, look_, QRect(QPoint(0, 0), size));
        p->restore();
    }

private:
    AreaMap input_;
    AreaMap output_;
    ByteMapLook look_;
};

// The room for a table on a page that starts with a heading: the page less the heading, its margin
// and the empty line the table is inserted at.
double room_under_heading() {
    return body_rect().height() - pt(44);
}

// Appends the document section by section at its end.
class Builder {
public:
    Builder(QTextDocument& doc, const StringTable& strings, QPaintDevice* device)
        : strings_(strings), c_(&doc), device_(device) {
        body_.setFont(report_font(9.5));
        cell_.setFont(cell_font());
        head_cell_.setFont(cell_font(true));
    }

    QString text(int slot) const { return qstr(strings_[slot]); }

    void title(const QString& text) {
        QTextBlockFormat block;
        block.setBottomMargin(fmt_pt(6));
        c_.setBlockFormat(block);
        c_.insertText(text, char_format(report_font(18, true)));
        first_ = false;
    }

    void heading(const QString& text, bool new_page) {
        QTextBlockFormat block;
        block.setTopMargin(new_page ? 0 : fmt_pt(14));
        block.setBottomMargin(fmt_pt(5));
        if (new_page)
            block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        block.setNonBreakableLines(true);
        new_block(block);
        c_.insertText(text, char_format(report_font(13, true)));
    }

    void paragraph(const QString& text, double points = 9.5, const QColor& colour = Qt::black) {
        QTextBlockFormat block;
        block.setBottomMargin(fmt_pt(2));
        new_block(block);
        QTextCharFormat f = char_format(report_font(points));
        f.setForeground(colour);
        c_.insertText(text, f);
    }

    // A table of `rows.size()` rows under a header row. `weights` share the width; `width_percent`
    // of the page's width. A table taller than the room left on its page (`first_room`, device
    // pixels) goes on over the next pages, each part under its own header row: the table is split
    // here, by the rows' heights, rather than by the layout, whose page breaks inside tables go wrong
    // at the printer's resolution.
    QTextTable* table(const QStringList& header, const std::vector<QStringList>& rows,
                      const std::vector<double>& weights, double width_percent = 100,
                      const std::vector<QColor>& row_colours = {}, double first_room = 1e9) {
        double total = 0;
        for (const double w : weights)
            total += w;
        std::vector<double> widths;
        for (const double w : weights)
            widths.push_back(body_rect().width() * width_percent / 100 * w / total);
        const double header_height = row_height(header, widths, head_cell_.font());
        const double page_room = body_rect().height() - pt(4);
        QTextTable* first = nullptr;
        std::size_t begin = 0;
        double room = first_room;
        do {
            std::size_t end = begin;
            double used = header_height;
            while (end < rows.size()) {
                const double h = row_height(rows[end], widths, cell_.font());
                if (end > begin && used + h > room)
                    break;
                used += h;
                ++end;
            }
            QTextTable* t =
                table_part(header, rows, begin, end, weights, total, width_percent, row_colours, begin > 0);
            if (!first)
                first = t;
            begin = end;
            room = page_room;
        } while (begin < rows.size());
        return first;
    }

    // Column weights from the texts: each column as wide as its widest header word and (up to a
    // limit) its widest value; column `stretch` takes what the page has left.
    std::vector<double> fitted_weights(const QStringList& header, const std::vector<QStringList>& rows,
                                       int stretch) const {
        const QFontMetricsF head(head_cell_.font(), device_);
        const QFontMetricsF body(cell_.font(), device_);
        const double padding = 2 * pt(1.8) + pt(1.5); // both paddings, the border and some air
        const double widest = mm(40);
        std::vector<double> need(static_cast<std::size_t>(header.size()), 0.0);
        for (qsizetype column = 0; column < header.size(); ++column) {
            double& w = need[static_cast<std::size_t>(column)];
            for (const QString& word : header[column].split(QLatin1Char(' '), Qt::SkipEmptyParts))
                w = std::max(w, head.horizontalAdvance(word));
            for (const QStringList& row : rows)
                w = std::max(w, std::min(widest, body.horizontalAdvance(row[column])));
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

    void object(int type) {
        QTextBlockFormat block;
        block.setTopMargin(fmt_pt(4));
        block.setBottomMargin(fmt_pt(4));
        new_block(block);
        QTextCharFormat f;
        f.setObjectType(type);
        c_.insertText(QString(QChar::ObjectReplacementCharacter), f);
    }

private:
    // The height of a row: its tallest cell, wrapped in its column, with the padding and the border.
    double row_height(const QStringList& cells, const std::vector<double>& widths, const QFont& font) const {
        const QFontMetricsF metrics(font, device_);
        const double padding = 2 * pt(1.8);
        double lines = 1;
        for (qsizetype i = 0; i < cells.size(); ++i) {
            const double room = widths[static_cast<std::size_t>(i)] - padding - pt(1);
            if (metrics.horizontalAdvance(cells[i]) <= room)
                continue;
            const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, room, 1e6),
                                                        Qt::TextWordWrap | Qt::TextWrapAnywhere, cells[i]);
            lines = std::max(lines, std::ceil(wrapped.height() / metrics.lineSpacing()));
        }
        return lines * metrics.lineSpacing() * 1.05 + padding + pt(1);
    }

    // Rows [begin, end) of a table under its header row, after a page break when `new_page`.
    QTextTable* table_part(const QStringList& header, const std::vector<QStringList>& rows, std::size_t begin,
                           std::size_t end, const std::vector<double>& weights, double total,
                           double width_percent, const std::vector<QColor>& row_colours, bool new_page) {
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
        f.setWidth(QTextLength(QTextLength::PercentageLength, width_percent));
        QList<QTextLength> widths;
        for (const double w : weights)
            widths.append(QTextLength(QTextLength::PercentageLength, 100 * w / total));
        f.setColumnWidthConstraints(widths);

        const int columns = static_cast<int>(header.size());
        QTextTable* t = c_.insertTable(static_cast<int>(end - begin) + 1, columns, f);
        QTextTableCellFormat shade;
        shade.setBackground(kHeaderShade);
        QTextTableCellFormat row_shade;
        row_shade.setBackground(kRowShade);
        QTextCursor cell = t->cellAt(0, 0).firstCursorPosition();
        for (int column = 0; column < columns; ++column) {
            t->cellAt(0, column).setFormat(shade);
            cell.insertText(header[column], head_cell_);
            cell.movePosition(QTextCursor::NextCell);
        }
        for (std::size_t r = begin; r < end; ++r) {
            const bool shaded = r % 2 == 1;
            QTextCharFormat f_cell = cell_;
            if (r < row_colours.size() && row_colours[r].isValid())
                f_cell.setForeground(row_colours[r]);
            for (int column = 0; column < columns; ++column) {
                if (shaded)
                    t->cellAt(static_cast<int>(r - begin) + 1, column).setFormat(row_shade);
                cell.insertText(rows[r][column], f_cell);
                cell.movePosition(QTextCursor::NextCell);
            }
        }
        c_.movePosition(QTextCursor::End);
        return t;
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

    const StringTable& strings_;
    QTextCursor c_;
    QPaintDevice* device_;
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
    QTextTable* t = b.table(
        {b.text(sc::kDeviceNetGroup).trimmed(), QString(), b.text(sc::kModbusGroup).trimmed(), QString()},
        rows, {3, 2, 3, 2}, 70);
    t->mergeCells(0, 0, 1, 2);
    t->mergeCells(0, 2, 1, 2);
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
    b.table(header, lines, b.fitted_weights(header, lines, access_column(list, AccessField::Mnemonic)), 100,
            {}, room_under_heading());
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
    b.table({b.text(d::kIndexHeader), b.text(d::kAddressHeader), b.text(d::kMnemonicHeader)}, lines,
            {3, 3, 5}, 75, {}, room_under_heading());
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
    b.table({b.text(r::kSeverityHeader), b.text(r::kFindingHeader)}, lines, {1, 12}, 100, colours,
            room_under_heading());
}

} // namespace

struct Report::Parts {
    QBuffer metrics_sink;
    QPdfWriter metrics{&metrics_sink}; // the device the document is laid out for
    std::unique_ptr<ByteMapObject> byte_map;
    QTextDocument doc;
};

std::string report_file_name(const std::string& configuration) {
    return configuration + " - Report.pdf";
}

QString report_date_now() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

Report::Report(const ReportInput& input, const StringTable& strings)
    : parts_(std::make_unique<Parts>()), doc_(&parts_->doc) {
    namespace r = slot::report;
    namespace sa = slot::set_access;
    set_up_writer(parts_->metrics);
    QTextDocument& doc = parts_->doc;
    doc.setDocumentMargin(0);
    doc.setDefaultFont(report_font(9.5));

    header_name_ = qstr(input.name);
    header_date_ = input.date;
    page_text_ = qstr(strings[r::kPage]);
    page_of_text_ = qstr(strings[r::kPageOf]);
    title_ = qstr(strings[r::kTitle]);

    const LintReport review = lint_configuration(input.table, input.settings, input.diagnosis);
    parts_->byte_map = std::make_unique<ByteMapObject>(review.layout, qstr(strings[sa::kMapInputTitle]),
                                                       qstr(strings[sa::kMapOutputTitle]));

    Builder b(doc, strings, &parts_->metrics);
    b.title(title_);
    b.paragraph(b.text(r::kConfiguration) + header_name_, 11);
    b.paragraph(b.text(r::kDate) + header_date_, 11);
    communication_section(b, input.settings);
    review_section(b, review);
    requests_section(b, input.table, AccessList::Read);
    requests_section(b, input.table, AccessList::Write);
    diagnosis_section(b, input.diagnosis, strings);
    b.heading(b.text(r::kAreas), true);
    b.object(kByteMapObject);
    b.paragraph(b.text(r::kLegend), 8, kGreyText);
    // The layout comes into being now, once the text is in place: with it in place, every
    // insertion would lay out the document again.
    doc.documentLayout()->setPaintDevice(&parts_->metrics);
    doc.documentLayout()->registerHandler(kByteMapObject, parts_->byte_map.get());
    doc.setPageSize(body_rect().size());
}

Report::~Report() = default;

int Report::page_count() const {
    return doc_->pageCount();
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
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                writer.newPage();
            // The header: name and date over a thin rule; the page number centred below the body.
            p.setFont(small);
            p.setPen(kGreyText);
            const QRectF header(body.left(), mm(9), body.width(), mm(kTopMarginMm - 9 - 4));
            p.drawText(header, Qt::AlignLeft | Qt::AlignBottom,
                       title_ + QStringLiteral(" - ") + header_name_);
            p.drawText(header, Qt::AlignRight | Qt::AlignBottom, header_date_);
            p.setPen(QPen(kRule, pt(0.5)));
            p.drawLine(QPointF(body.left(), header.bottom() + mm(1.5)),
                       QPointF(body.right(), header.bottom() + mm(1.5)));
            p.setPen(kGreyText);
            p.drawText(QRectF(body.left(), body.bottom() + mm(5), body.width(), mm(6)),
                       Qt::AlignHCenter | Qt::AlignTop,
                       page_text_ + QString::number(page + 1) + page_of_text_ + QString::number(pages));

            p.save();
            p.translate(body.left(), body.top() - page * body.height());
            QAbstractTextDocumentLayout::PaintContext context;
            // A block that starts the next page touches this one's bottom edge: kept off it.
            context.clip = QRectF(0, page * body.height(), body.width(), body.height() - 1);
            context.palette.setColor(QPalette::Text, Qt::black);
            p.setClipRect(context.clip);
            doc_->documentLayout()->draw(&p, context);
            p.restore();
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

#include "report.moc"
