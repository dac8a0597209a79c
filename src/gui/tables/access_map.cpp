/*
 * Draws a configuration's input and output areas as a byte map, with the findings of its lint
 * review listed beneath in a vertical splitter. AccessMapPage holds the state. changed() marks it
 * dirty and, only while the page is visible, starts a zero-interval single-shot timer, so a burst
 * of model signals leads to one refresh(). showEvent catches up on changes made while the page was
 * hidden. refresh() reruns lint_configuration, hands the report's layout to ByteMapView and
 * refills the list. ByteMapView paints through report::paint_byte_map and maps clicks and tooltips
 * back to request rows; the page forwards these, and the rows of clicked findings, as
 * requests_selected.
 */
#include "gui/tables/access_map.h"

#include <QHelpEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QSplitter>
#include <QToolTip>
#include <QVBoxLayout>

#include "core/strings/slots.h"
#include "gui/tables/row_table_model.h"
#include "gui/tables/table_dialog_support.h"
#include "gui/widgets/look.h"
#include "gui/widgets/qt_text.h"
#include "report/byte_map_painter.h"

namespace qx::gui {

namespace {

// Joins row numbers in the order given, so {3, 7} gives "3, 7" and an empty vector gives an empty
// string.
QString rows_list(const std::vector<int>& rows) {
    QStringList parts;
    for (const int r : rows)
        parts.append(QString::number(r));
    return parts.join(QStringLiteral(", "));
}

} // namespace

// ---- ByteMapView ----------------------------------------------------------------------------------

ByteMapView::ByteMapView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ByteMapView"));
    // Qt does not erase the background before paintEvent, so any part of the event rect that
    // paint_byte_map leaves undrawn keeps stale pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Builds both maps from ConfigurationLayout::area_of for Read and Write, so a view without a
    // configuration still paints both areas.
    set_layout(nullptr);
}

// The pointer is kept for hit-testing, since request_at and tooltip_at need layout_->area. The two
// AreaMaps are computed once here, so paintEvent does no layout work. The caller must keep the
// layout alive while it is set.
void ByteMapView::set_layout(const ConfigurationLayout* layout) {
    layout_ = layout;
    input_map_ = map_area(layout ? layout->input : ConfigurationLayout::area_of(AccessList::Read));
    output_map_ = map_area(layout ? layout->output : ConfigurationLayout::area_of(AccessList::Write));
    update();
}

QSize ByteMapView::sizeHint() const {
    return report::byte_map_size();
}

QRect ByteMapView::byte_rect(AccessList list, int byte) const {
    return report::byte_map_byte_rect(list, byte);
}

// The bit's owner wins. Otherwise the first row that rows_on_byte lists for the byte is used, so a
// click on a free bit of a byte used by rows 2 and 5 gives the first of those two.
bool ByteMapView::request_at(const QPoint& pos, AccessList& list, int& row) const {
    int byte = 0, bit = 0;
    if (!layout_ || !report::byte_map_byte_at(pos, list, byte, bit))
        return false;
    const AreaMap& map = list == AccessList::Read ? input_map_ : output_map_;
    // A zero row means the bit is free; any other value is the owning request's row.
    if (const int owner = map.bit(byte, bit).row) {
        row = owner;
        return true;
    }
    const std::vector<int> rows = rows_on_byte(layout_->area(list), byte);
    if (rows.empty())
        return false;
    row = rows.front();
    return true;
}

void ByteMapView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // Both titles start empty and are filled only when texts are set, so without texts the areas
    // paint untitled.
    report::ByteMapLook look{
        look::background(), look::grey_text(), look::window_font(), look::bold_font(), {}, {}};
    if (texts_) {
        look.input_title = texts_->input_title;
        look.output_title = texts_->output_title;
    }
    // Passing event->rect() limits drawing to the exposed region.
    report::paint_byte_map(p, input_map_, output_map_, look, event->rect());
}

void ByteMapView::mousePressEvent(QMouseEvent* event) {
    AccessList list = AccessList::Read;
    int row = 0;
    if (event->button() == Qt::LeftButton && request_at(event->position().toPoint(), list, row))
        emit request_clicked(list, row);
    // The base handler still runs, whether or not a request was hit.
    QWidget::mousePressEvent(event);
}

// With rows {2, 5} on read byte 3, the tip is texts_->byte + "3: " + read_list + " 2, 5". A line
// follows for a byte in the error report, and another when the byte is at or past the area's
// limit.
QString ByteMapView::tooltip_at(const QPoint& pos) const {
    AccessList list = AccessList::Read;
    int byte = 0, bit = 0;
    if (!layout_ || !texts_ || !report::byte_map_byte_at(pos, list, byte, bit))
        return {};
    const AreaMap& map = list == AccessList::Read ? input_map_ : output_map_;
    QString tip = texts_->byte + QString::number(byte);
    const std::vector<int> rows = rows_on_byte(layout_->area(list), byte);
    if (!rows.empty())
        tip += QStringLiteral(": ") + (list == AccessList::Read ? texts_->read_list : texts_->write_list) +
               QStringLiteral(" ") + rows_list(rows);
    if (map.in_error_report(byte))
        tip += QStringLiteral("\n") + texts_->error_report;
    // limit counts bytes, so with limit 8 the bytes from 8 upward are flagged.
    if (byte >= map.limit)
        tip += QStringLiteral("\n") + texts_->past_limit;
    return tip;
}

// The tooltip text depends on the byte under the cursor, so it is built on each ToolTip event. An
// empty tip hides any tooltip left from a previous spot.
bool ByteMapView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = tooltip_at(help->pos());
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), tip, this);
    }
    return true;
}

// ---- AccessMapPage --------------------------------------------------------------------------------

AccessMapPage::AccessMapPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TS_Map"));
    // A zero-interval single shot fires once control returns to the event loop, so many
    // dataChanged signals from one edit give a single refresh. dirty_ is rechecked because
    // report() or showEvent may already have refreshed in between.
    pending_.setSingleShot(true);
    pending_.setInterval(0);
    connect(&pending_, &QTimer::timeout, this, [this] {
        if (dirty_)
            refresh();
    });
}

// view_ doubles as the built flag, so every entry point can call this first. The widgets are
// created only when first needed.
void AccessMapPage::build() {
    if (view_)
        return;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    legend_ = new QLabel(texts_.legend, this);
    legend_->setWordWrap(true);
    legend_->setContentsMargins(4, 2, 4, 0); // level with the map's margin
    layout->addWidget(legend_);
    auto* splitter = new QSplitter(Qt::Vertical, this);
    scroll_ = new QScrollArea(splitter);
    // setWidget reparents the view into the scroll area, which then owns it.
    view_ = new ByteMapView;
    // texts_ is a member of this page, so the pointer stays valid for the view's life, and
    // set_texts updates the texts in place.
    view_->set_texts(&texts_);
    // Sized to its hint because the scroll area does not resize its widget by default, so the map
    // keeps its full size and scrolls.
    view_->resize(view_->sizeHint());
    scroll_->setWidget(view_);
    findings_ = new QListWidget(splitter);
    findings_->setObjectName(QStringLiteral("LB_Findings"));
    findings_->setWordWrap(true);
    splitter->addWidget(scroll_);
    splitter->addWidget(findings_);
    // A 3 to 1 stretch gives the map three quarters of any extra height.
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    connect(view_, &ByteMapView::request_clicked, this,
            [this](AccessList list, int row) { emit requests_selected(list, {row}); });
    connect(findings_, &QListWidget::itemClicked, this, &AccessMapPage::finding_clicked);
}

void AccessMapPage::follow(RowTableModel* read, RowTableModel* write) {
    // Both models' dataChanged and modelReset lead to changed(), so an edit in either grid marks
    // the map stale.
    for (RowTableModel* model : {read, write}) {
        connect(model, &QAbstractItemModel::dataChanged, this, &AccessMapPage::changed);
        connect(model, &QAbstractItemModel::modelReset, this, &AccessMapPage::changed);
    }
}

void AccessMapPage::set_configuration(const AccessTable* table, const ParGenRecord& settings,
                                      const DiagnosisList& diagnosis) {
    build();
    table_ = table;
    settings_ = settings;
    diagnosis_ = diagnosis;
    changed();
}

// When the widgets are not built yet, build() picks up the legend later. The list is refilled only
// when the report is current, because a dirty page refills on its next refresh anyway. Refilling
// also swaps in the new no-findings text.
void AccessMapPage::set_texts(const StringTable& strings) {
    namespace s = slot::set_access;
    texts_.byte = text_of(strings, s::kMapByte);
    texts_.read_list = text_of(strings, s::kReadTab);
    texts_.write_list = text_of(strings, s::kWriteTab);
    texts_.error_report = text_of(strings, s::kMapErrorReport);
    texts_.past_limit = text_of(strings, s::kMapPastLimit);
    texts_.input_title = text_of(strings, s::kMapInputTitle);
    texts_.output_title = text_of(strings, s::kMapOutputTitle);
    texts_.legend = text_of(strings, s::kMapLegend);
    texts_.no_findings = text_of(strings, s::kMapNoFindings);
    if (!view_)
        return;
    legend_->setText(texts_.legend);
    if (!dirty_)
        fill_findings();
    view_->update();
}

void AccessMapPage::changed() {
    dirty_ = true;
    // While hidden, only the flag is set, and showEvent refreshes once on the next showing.
    if (isVisible())
        pending_.start();
}

void AccessMapPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    build();
    if (dirty_)
        refresh();
}

void AccessMapPage::refresh() {
    QElapsedTimer timer;
    timer.start();
    build();
    // dirty_ is cleared and the timer stopped before recomputing, so a queued timeout does
    // nothing.
    dirty_ = false;
    pending_.stop();
    // Without a table, the report is empty and the view gets a null layout, so it paints empty
    // areas and hit-testing finds nothing.
    report_ = table_ ? lint_configuration(*table_, settings_, diagnosis_) : LintReport{};
    view_->set_layout(table_ ? &report_.layout : nullptr);
    fill_findings();
    // repaint() draws at once, so last_refresh_ms_ includes the painting.
    view_->repaint();
    last_refresh_ms_ = timer.elapsed();
}

const LintReport& AccessMapPage::report() {
    // Brings the report up to date even while the page is hidden or a timeout is still queued.
    if (dirty_)
        refresh();
    return report_;
}

void AccessMapPage::fill_findings() {
    findings_->clear();
    if (report_.findings.empty()) {
        findings_->addItem(texts_.no_findings);
        return;
    }
    for (std::size_t i = 0; i < report_.findings.size(); ++i) {
        const LintFinding& f = report_.findings[i];
        auto* item = new QListWidgetItem(qs(f.message), findings_);
        // The finding's index lets finding_clicked find it again in report_. The placeholder item
        // carries no index, so clicking it selects nothing.
        item->setData(Qt::UserRole, static_cast<int>(i));
        // Errors take the map's conflict colour and hints take the grey text colour.
        switch (f.severity) {
        case LintSeverity::Error:
            item->setForeground(report::byte_map_conflict_colour());
            break;
        case LintSeverity::Warning:
            item->setForeground(QColor(176, 96, 0));
            break;
        case LintSeverity::Hint:
            item->setForeground(look::grey_text());
            break;
        }
    }
}

void AccessMapPage::finding_clicked(QListWidgetItem* item) {
    const QVariant index = item ? item->data(Qt::UserRole) : QVariant();
    // The bounds check against report_ keeps an item without a matching finding from selecting
    // anything.
    if (!index.isValid() || index.toInt() >= static_cast<int>(report_.findings.size()))
        return;
    const LintFinding& f = report_.findings[static_cast<std::size_t>(index.toInt())];
    // The rows of the first row's list; diagnosis entries live in another window.
    if (f.rows.empty() || f.rows.front().list == LintList::Diagnosis)
        return;
    // requests_selected names one list, so only the rows of the first row's list are sent. For
    // example, rows Read 4, Write 2 and Read 9 select Read {4, 9}.
    const LintList list = f.rows.front().list;
    std::vector<int> rows;
    for (const LintRow& r : f.rows)
        if (r.list == list)
            rows.push_back(r.row);
    // Diagnosis has already been turned away, so any list other than Read here is sent as Write.
    emit requests_selected(list == LintList::Read ? AccessList::Read : AccessList::Write, rows);
}

} // namespace qx::gui
