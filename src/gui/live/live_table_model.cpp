/*
 * Table model of the Live View: one row per planned request, with columns from List to LastMs.
 * set_plan resets the rows, keeps for each request the image record it matches (used to decode its
 * values) and starts unprobed requests as Invalid. take swaps in a new snapshot of states, decodes
 * the values that changed and announces changes as runs of adjacent rows sharing a column span.
 * The model also holds the trace ticks on the List column, capped at kMaxTraced, and gives the
 * first decoded value of each row for the trend.
 */
#include "gui/live/live_table_model.h"

#include <QBrush>
#include <algorithm>

#include "core/image/converter_model.h"
#include "core/strings/slots.h"
#include "gui/tables/request_test.h"
#include "gui/tables/table_dialog_support.h"
#include "gui/widgets/qt_text.h"
#include "probe/monitor_image.h"
#include "probe/monitor_log.h"

namespace qx::gui {

namespace {

namespace lv = slot::live_view;
using probe::Outcome;

// Values shown in a cell before the rest is cut.
constexpr std::size_t kValuesShown = 16;

// Function 0 marks a check: it is shown under the diagnosis list name, shows no function, start or
// count and cannot be traced.
bool is_check(const probe::ProbeRequest& q) {
    return q.function == 0;
}

// Space-separated, at most `shown` numbers, with " …" when some were cut: 20 values with shown 16
// give 16 numbers and the ellipsis.
QString joined(const auto& values, std::size_t shown) {
    QString text;
    const std::size_t n = std::min(values.size(), shown);
    for (std::size_t i = 0; i < n; ++i)
        text += (i == 0 ? QString() : QStringLiteral(" ")) + QString::number(values[i]);
    if (n < values.size())
        text += QStringLiteral(" \u2026");
    return text;
}

// Only these outcomes carry a reply time, so LastMs stays blank for the rest.
bool answered_at_all(Outcome o) {
    return o == Outcome::Ok || o == Outcome::Exception;
}

} // namespace

LiveTableModel::LiveTableModel(const StringTable& strings, QObject* parent)
    : QAbstractTableModel(parent), strings_(strings) {
    set_texts();
}

// The headers come from the consecutive slots kColumnList..kColumnMs, so their order must match
// the column order. All cells are announced again because the List and Result texts come from the
// strings.
void LiveTableModel::set_texts() {
    headers_.clear();
    for (int slot = lv::kColumnList; slot <= lv::kColumnMs; ++slot)
        headers_.append(text_of(strings_, slot));
    list_names_[0] = text_of(strings_, lv::kListRead);
    list_names_[1] = text_of(strings_, lv::kListWrite);
    list_names_[2] = text_of(strings_, lv::kListDiagnosis);
    emit headerDataChanged(Qt::Horizontal, 0, kColumnCount - 1);
    if (!plan_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, kColumnCount - 1));
}

// Resets the whole model; a request with no matching record in the image keeps an empty record and
// shows its raw values.
void LiveTableModel::set_plan(std::vector<probe::MonitorRequest> plan, const ConfigImage* image,
                              int timeout_ms) {
    beginResetModel();
    plan_ = std::move(plan);
    timeout_ms_ = timeout_ms;
    records_.assign(plan_.size(), std::nullopt);
    if (image) {
        const std::vector<std::optional<std::size_t>> at = probe::request_records(*image, plan_);
        for (std::size_t i = 0; i < plan_.size(); ++i)
            if (at[i])
                records_[i] = image->requests[*at[i]];
    }
    // Requests that are not probed start as Invalid, carrying their invalid text, so they are
    // marked from the start; the rest start NotRun and show the waiting text.
    states_.assign(plan_.size(), probe::RequestState{});
    for (std::size_t i = 0; i < plan_.size(); ++i)
        if (!plan_[i].request.probed())
            states_[i].last = {Outcome::Invalid, 0, {}, 0, plan_[i].request.invalid};
    value_texts_.assign(plan_.size(), QString());
    first_values_.assign(plan_.size(), std::nullopt);
    // A new plan drops every trace without emitting trace_changed.
    traced_.assign(plan_.size(), 0);
    endResetModel();
}

// Never answered gives empty text and no trend value. With a record, model::values decodes the raw
// values and its first result feeds the trend; without one, the raw values are shown and the first
// is used.
void LiveTableModel::decode(std::size_t row) {
    const probe::RequestState& s = states_[row];
    first_values_[row].reset();
    if (!s.ever_answered()) {
        value_texts_[row].clear();
        return;
    }
    if (records_[row]) {
        const std::vector<std::int64_t> v = model::values(*records_[row], s.values);
        value_texts_[row] = joined(v, kValuesShown);
        if (!v.empty())
            first_values_[row] = static_cast<double>(v.front());
    } else {
        value_texts_[row] = joined(s.values, kValuesShown);
        if (!s.values.empty())
            first_values_[row] = s.values.front();
    }
}

// Returns the number of rows that changed; states past rowCount are ignored. Example: rows 2 and 3
// change only Value, so one dataChanged covers (2,Value)..(3,Value); row 4 changes its outcome,
// spans every column and starts a new run.
int LiveTableModel::take(std::vector<probe::RequestState> states) {
    const int rows = std::min(rowCount(), static_cast<int>(states.size()));
    // Rows next to each other whose changes span the same columns are announced together.
    int changed_rows = 0;
    int run_start = -1;
    int run_first = 0;
    int run_last = 0;
    const auto flush = [&](int end_row) {
        if (run_start >= 0)
            emit dataChanged(index(run_start, run_first), index(end_row - 1, run_last));
        run_start = -1;
    };
    for (int r = 0; r < rows; ++r) {
        const auto k = static_cast<std::size_t>(r);
        probe::RequestState& before = states_[k];
        probe::RequestState& now = states[k];
        int first = kColumnCount;
        int last = -1;
        const auto touch = [&](int column) {
            first = std::min(first, column);
            last = std::max(last, column);
        };
        const bool was_marked = marked(r);
        const bool outcome_changed = before.last.outcome != now.last.outcome ||
                                     before.last.exception != now.last.exception ||
                                     before.last.detail != now.last.detail;
        const bool values_changed = before.values != now.values || before.values_time != now.values_time;
        if (values_changed)
            touch(Value);
        if (outcome_changed)
            touch(Result);
        if (before.counters.replies != now.counters.replies)
            touch(Replies);
        if (before.counters.failures() != now.counters.failures())
            touch(Failures);
        // The time cell follows the outcome too, since it is blank unless the slave replied.
        if (before.last.ms != now.last.ms || outcome_changed)
            touch(LastMs);
        // Comparisons must come first: the move replaces the held state, and decode reads it from
        // states_.
        before = std::move(now);
        if (values_changed)
            decode(k);
        // The background and tool tips of every cell depend on the outcome, so the whole row is
        // announced.
        if (marked(r) != was_marked || outcome_changed) {
            // The row's colour and tool tips follow the outcome.
            first = 0;
            last = kColumnCount - 1;
        }
        // An unchanged row ends the current run, so a run only joins rows that are next to each
        // other.
        if (last < 0) {
            flush(r);
            continue;
        }
        ++changed_rows;
        // A different column span closes the run above this row, and a new one starts here.
        if (run_start >= 0 && (first != run_first || last != run_last))
            flush(r);
        if (run_start < 0) {
            run_start = r;
            run_first = first;
            run_last = last;
        }
    }
    // Closes the last run, which may reach the last row.
    flush(rows);
    return changed_rows;
}

// Every outcome except Ok and NotRun, including Invalid, gets the result colour and an explaining
// tool tip.
bool LiveTableModel::marked(int row) const {
    const Outcome o = state(row).last.outcome;
    return o != Outcome::Ok && o != Outcome::NotRun;
}

bool LiveTableModel::traceable(int row) const {
    return row >= 0 && row < rowCount() && !is_check(plan_[static_cast<std::size_t>(row)].request) &&
           plan_[static_cast<std::size_t>(row)].request.probed();
}

bool LiveTableModel::traced(int row) const {
    return row >= 0 && row < rowCount() && traced_[static_cast<std::size_t>(row)];
}

// Asking for the state a row already has returns true with no signal; an untraceable row can only
// be turned off. Turning on a row when kMaxTraced rows are traced emits trace_refused and returns
// false.
bool LiveTableModel::set_traced(int row, bool on) {
    if (!traceable(row) || traced(row) == on)
        return traced(row) == on;
    if (on && static_cast<int>(traced_rows().size()) >= kMaxTraced) {
        emit trace_refused();
        return false;
    }
    traced_[static_cast<std::size_t>(row)] = on;
    emit dataChanged(index(row, List), index(row, List), {Qt::CheckStateRole});
    emit trace_changed(row, on);
    return true;
}

std::vector<int> LiveTableModel::traced_rows() const {
    std::vector<int> rows;
    for (std::size_t i = 0; i < traced_.size(); ++i)
        if (traced_[i])
            rows.push_back(static_cast<int>(i));
    return rows;
}

// Empty for a row out of range or one with no decoded value yet.
std::optional<double> LiveTableModel::trend_value(int row) const {
    if (row < 0 || row >= rowCount())
        return std::nullopt;
    return first_values_[static_cast<std::size_t>(row)];
}

// The list name, the row number, then ": " and the mnemonic when there is one.
QString LiveTableModel::request_name(int row) const {
    const probe::MonitorRequest& m = plan_[static_cast<std::size_t>(row)];
    const QString list = list_names_[is_check(m.request) ? 2 : m.request.list == AccessList::Read ? 0 : 1];
    QString name = list + QStringLiteral(" ") + QString::number(m.request.row);
    if (!m.mnemonic.empty())
        name += QStringLiteral(": ") + qs(m.mnemonic);
    return name;
}

int LiveTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(plan_.size());
}

int LiveTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

// A marked row explains its outcome, with the connection line for a probed check; the Value column
// adds every raw value, uncut, once the slave has answered.
QString LiveTableModel::tool_tip(int row, int column) const {
    const probe::MonitorRequest& m = plan_[static_cast<std::size_t>(row)];
    const probe::RequestState& s = state(row);
    QString why;
    if (marked(row))
        why = is_check(m.request) && m.request.probed()
                  ? connection_line(strings_, m.request, s.last, timeout_ms_)
                  : result_tool_tip(strings_, m.request, s.last, timeout_ms_);
    if (column != Value || !s.ever_answered())
        return why;
    const QString raw = text_of(strings_, lv::kRawValues) + joined(s.values, s.values.size());
    return why.isEmpty() ? raw : why + QStringLiteral("\n") + raw;
}

QVariant LiveTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const probe::MonitorRequest& m = plan_[static_cast<std::size_t>(row)];
    const probe::ProbeRequest& q = m.request;
    const probe::RequestState& s = state(row);
    const bool check = is_check(q);
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case List:
            return list_names_[check ? 2 : q.list == AccessList::Read ? 0 : 1];
        case Row:
            return q.row;
        case Mnemonic:
            return qs(m.mnemonic);
        case Slave:
            // An unprobed request shows only its address, and its invalid text in the Value
            // column.
            if (!q.probed())
                return qs(q.address);
            return qs(q.address) + QStringLiteral(":") + QString::number(q.port) +
                   (check ? QString() : QStringLiteral(" / ") + QString::number(q.unit));
        case Function:
            return check || !q.probed() ? QVariant() : QVariant(int(q.function));
        case Start:
            return check || !q.probed() ? QVariant() : QVariant(int(q.start));
        case Count:
            return check || !q.probed() ? QVariant() : QVariant(int(q.count));
        case Value:
            return q.probed() ? value_texts_[static_cast<std::size_t>(row)] : qs(q.invalid);
        case Result:
            return s.last.outcome == Outcome::NotRun ? text_of(strings_, lv::kWaiting)
                                                     : qs(probe::result_word(s.last));
        case Replies:
            return q.probed() ? QVariant(qulonglong(s.counters.replies)) : QVariant();
        case Failures:
            return q.probed() ? QVariant(qulonglong(s.counters.failures())) : QVariant();
        case LastMs:
            return answered_at_all(s.last.outcome) ? QString::number(s.last.ms, 'f', 1) : QString();
        default:
            return {};
        }
    case Qt::ToolTipRole:
        return tool_tip(row, index.column());
    case Qt::BackgroundRole:
        if (marked(row))
            return QBrush(result_colour(s.last.outcome));
        return {};
    case Qt::TextAlignmentRole:
        // The numeric columns, and every column from Replies on, are right aligned.
        if (index.column() == Row || index.column() == Function || index.column() == Start ||
            index.column() == Count || index.column() >= Replies)
            return QVariant(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::CheckStateRole:
        // The trace tick appears only on the List column of a traceable row.
        if (index.column() == List && traceable(row))
            return traced(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        return {};
    }
}

QVariant LiveTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
        return headers_[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags LiveTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() == List && traceable(index.row()))
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// A tick goes through set_traced so the cap and the signals apply; a refusal returns false and the
// view keeps the old state.
bool LiveTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != List || role != Qt::CheckStateRole)
        return false;
    return set_traced(index.row(), value.toInt() == Qt::Checked);
}

} // namespace qx::gui
