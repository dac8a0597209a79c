/*
 * Builds the whole printed report once, in the constructor. The constructor runs the configuration
 * review, maps both DeviceNet areas, collects every section into a flat list of blocks through a
 * Builder, and lays them out into pages against a PDF writer used only for measuring. `document()`
 * turns the same blocks and pages into a text document on first use. `pdf()` paints each page
 * afresh on a new writer: the header, the rule, the page number, then each placed block by its
 * kind. `write_pdf()` saves those bytes atomically.
 */
#include "report/report.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <vector>

#include "core/common/file_io.h"
#include "core/strings/slots.h"
#include "core/tables/lint.h"
#include "report/byte_map_painter.h"
#include "report/page_engine.h"
#include "report/report_sections.h"

namespace qx::report {

// Everything the report keeps after construction. `metrics_sink` comes before `metrics` because
// `metrics` is built with its address, and members are built in the order they are declared.
// `layout` comes after `metrics`, so it is destroyed first.
struct Report::Parts {
    QBuffer metrics_sink;
    // The writer over a memory buffer gives the layout a paint device to measure text and sizes
    // on.
    QPdfWriter metrics{&metrics_sink}; // the device the pages are laid out for
    std::unique_ptr<PageLayout> layout;
    std::vector<Block> blocks;
    Pages pages;
    AreaMap input_area;
    AreaMap output_area;
    ByteMapLook look;
    // Mutable so that the const `document()` can build it on first use.
    mutable std::unique_ptr<QTextDocument> doc;
};

std::string report_file_name(const std::string& configuration) {
    return configuration + " - Report.pdf";
}

QString report_date_now() {
    // A fixed pattern rather than a locale format, so the text does not change with the language.
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

Report::Report(const ReportInput& input, const StringTable& strings) : parts_(std::make_unique<Parts>()) {
    namespace r = slot::report;
    namespace sa = slot::set_access;
    // `pdf()` gives its writer the same setup, so sizes measured here match the device the pages
    // are painted on.
    set_up_writer(parts_->metrics);
    // The layout measures against `metrics`, which lives in the same Parts and outlives it.
    parts_->layout = std::make_unique<PageLayout>(&parts_->metrics);

    header_name_ = qstr(input.name);
    header_date_ = input.date;
    page_text_ = qstr(strings[r::kPage]);
    page_of_text_ = qstr(strings[r::kPageOf]);
    title_ = qstr(strings[r::kTitle]);

    // The review is run once. Its area layout feeds the picture and the legends, and its findings
    // feed `review_section()`.
    const LintReport review = lint_configuration(input.table, input.settings, input.diagnosis);
    parts_->input_area = map_area(review.layout.input);
    parts_->output_area = map_area(review.layout.output);
    QFont font;
    font.setFamilies(report_font(1).families());
    font.setPixelSize(9);
    QFont title = font;
    title.setPixelSize(11);
    title.setBold(true);
    // The look `paint_byte_map()` uses when `pdf()` paints the Picture block: 9-pixel body text
    // and an 11-pixel bold title.
    parts_->look = {Qt::white,
                    kGreyText,
                    font,
                    title,
                    qstr(strings[sa::kMapInputTitle]),
                    qstr(strings[sa::kMapOutputTitle]),
                    true};

    // Each call below appends blocks to `parts_->blocks` in call order, and that order is the
    // order in the report.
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
    // Laid out only after every block exists. Pages refer to blocks by index (`at.block`), so the
    // block list must not change afterwards.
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

// The inner braces destroy the painter and then the writer before `buffer.data()` is read, so the
// returned bytes are the finished file.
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
        // The width left for the title is the header width minus the date's width minus a 6 mm
        // gap. Longer text is cut on the right with an ellipsis, so it never runs into the date.
        const QString heading = header_metrics.elidedText(
            title_ + QStringLiteral(" - ") + header_name_, Qt::ElideRight,
            header.width() - header_metrics.horizontalAdvance(header_date_) - mm(6));
        PageLayout& layout = *parts_->layout;
        for (int page = 0; page < pages; ++page) {
            // The writer already stands on its first page, so a new page is started only before
            // each later one.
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
                    // The map is painted at its own pixel size, scaled evenly to the body width. A
                    // 500-pixel-wide map on a 1000-unit body gives k = 2, and the height doubles
                    // as well.
                    const QSize size = byte_map_size();
                    p.save();
                    p.translate(body.left(), body.top() + at.top);
                    const double k = body.width() / size.width();
                    p.scale(k, k);
                    paint_byte_map(p, parts_->input_area, parts_->output_area, parts_->look,
                                   QRect(QPoint(0, 0), size));
                    // Restoring undoes the translation and the scale before the next block is
                    // painted.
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
    // The PDF is painted anew on every call.
    const QByteArray bytes = pdf();
    return save_file_atomic(file,
                            std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

} // namespace qx::report
