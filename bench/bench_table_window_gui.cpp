// The Set Access window with 2 x 2000 full rows, against the floor a bare QTableView reaches in the
// same run: two views over a plain model of QStrings holding the same 2 x 2000 x 18 texts.
//
// BM_Floor_Plain_Views: build both plain models from the texts, show them, first painted frame.
// BM_Show_From_Disk: FormShow (reads ModbusTCPM_SetAccess.xml) and show, to the first painted frame.
//   Counter: time_ratio against the floor (target <= 1.5).
// BM_Peak_Memory: this program run again as a child three times, each to its first painted frame
//   and out: the floor's views, the window from disk, and an empty window (what Qt itself takes).
//   Counters: peak_ratio, peak resident set of the window's child against the floor's (target <= 1.3),
//   and above_qt_ratio, the same with the empty window's peak taken off both.
// BM_Paste_2000_Rows, BM_Undo_Paste_2000_Rows: tab-separated text of 2000 full rows pasted at row 1,
//   and the undo of that paste, each one step.
// BM_Ok_2x2000: OK over both full lists: every row checked, then the capacity check stops it (the
//   image holds 1024 requests); BM_Save_2x2000: the atomic save of both full lists.
// BM_Paint_One_Screen / BM_Floor_Paint_One_Screen: scroll one page down and paint the grid's screen.
// Every time counter is also printed as a ratio to the floor's show time (ratio_to_floor).
#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QUndoStack>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "child_process.h"
#include "core/shell/app_state.h"
#include "core/shell/configurations.h"
#include "core/tables/access_table.h"
#include "gui/shell/window_registry.h"
#include "gui/tables/USetAccessTCP.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/row_table_model.h"
#include "gui/tables/tsv.h"
#include "gui/widgets/message_service.h"
#include "platform/platform.h"
#include "silent_messages.h"

namespace {

using namespace qx;
using namespace qx::gui;

// A full request: every field holds a value that passes the checks.
std::vector<std::string> full_row(AccessList list, int row) {
    std::vector<std::string> v{"192.168.10." + std::to_string(row % 250 + 1),
                               "502",
                               std::to_string(row % 247 + 1),
                               "Holding Register",
                               std::to_string(row * 3 % 60000),
                               "2",
                               "100"};
    if (list == AccessList::Write)
        v.push_back("Y");
    for (const char* value : {"5", "", "", "Y", "Big", "x 10", "N", "Y", "N"})
        v.emplace_back(value);
    v[v.size() - 8] = std::to_string(row % 450); // Position
    v.push_back("Request " + std::to_string(row) + " of the plant");
    return v;
}

// The floor's model: a plain table of QStrings.
class PlainModel final : public QAbstractTableModel {
public:
    std::vector<QString> texts;
    int columns = 18;
    int rowCount(const QModelIndex& = {}) const override { return static_cast<int>(texts.size()) / columns; }
    int columnCount(const QModelIndex& = {}) const override { return columns; }
    QVariant data(const QModelIndex& i, int role) const override {
        if (role != Qt::DisplayRole && role != Qt::EditRole)
            return {};
        return texts[static_cast<std::size_t>(i.row() * columns + i.column())];
    }
};

// Waits until `widget` has painted once.
class PaintWatch final : public QObject {
public:
    bool painted = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    void wait() {
        while (!painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

struct World {
    QTemporaryDir dir;
    AppState state;
    qx::bench::SilentMessages messages;
    WindowRegistry windows;
    ShellContext context{state, messages, platform::system_platform(), windows};
    std::unique_ptr<TFSetAccessTCP> dialog;
    std::vector<std::vector<std::string>> rows[2];
    double floor_seconds = 0;

    World() {
        start_up(state, dir.path().toStdString());
        create_configuration(state, "Bench");
        AccessTable table;
        for (const AccessList list : {AccessList::Read, AccessList::Write})
            for (int r = 1; r <= kAccessListRows; ++r) {
                rows[static_cast<int>(list)].push_back(full_row(list, r));
                const auto& v = rows[static_cast<int>(list)].back();
                for (std::size_t c = 0; c < v.size(); ++c)
                    table.list(list).set_cell(r, static_cast<int>(c) + 1, v[c]);
            }
        Write_Access_Table(state.ModbusTCPM_SetAccess_File, table);
        dialog = std::make_unique<TFSetAccessTCP>(context);
    }
};

World& world() {
    static World w;
    return w;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(benchmark::State& state, double total, std::int64_t runs) {
    const World& w = world();
    if (runs > 0 && w.floor_seconds > 0)
        state.counters["ratio_to_floor"] = total / static_cast<double>(runs) / w.floor_seconds;
}

// The floor: both lists' texts in plain models under two QTableViews in tabs, shown to the first
// painted frame. `row_text` gives the texts of a row of a list.
template <class RowText> void show_plain_views(RowText row_text) {
    auto tabs = std::make_unique<QTabWidget>();
    PlainModel models[2];
    QTableView* views[2];
    for (int l = 0; l < 2; ++l) {
        models[l].columns = l == 0 ? 17 : 18;
        models[l].texts.reserve(static_cast<std::size_t>(kAccessListRows * models[l].columns));
        for (int r = 1; r <= kAccessListRows; ++r)
            for (const std::string& t : row_text(static_cast<AccessList>(l), r))
                models[l].texts.push_back(QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size())));
        views[l] = new QTableView;
        views[l]->setModel(&models[l]);
        tabs->addTab(views[l], QString::number(l));
    }
    PaintWatch watch;
    views[0]->viewport()->installEventFilter(&watch);
    tabs->resize(1180, 228);
    tabs->show();
    watch.wait();
}

void BM_Floor_Plain_Views(benchmark::State& state) {
    World& w = world();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        show_plain_views([&w](AccessList list, int row) -> const std::vector<std::string>& {
            return w.rows[static_cast<int>(list)][static_cast<std::size_t>(row - 1)];
        });
        total += seconds_since(start);
    }
    w.floor_seconds = total / static_cast<double>(state.iterations());
}

void BM_Show_From_Disk(benchmark::State& state) {
    World& w = world();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        PaintWatch watch;
        w.dialog->grid(AccessList::Read)->viewport()->installEventFilter(&watch);
        w.dialog->show(); // loads the file first, as every showing does
        watch.wait();
        total += seconds_since(start);
        w.dialog->grid(AccessList::Read)->viewport()->removeEventFilter(&watch);
        w.dialog->hide();
        QCoreApplication::processEvents();
    }
    state.counters["time_ratio"] = total / static_cast<double>(state.iterations()) / w.floor_seconds;
}

// What a child run of this program shows before it ends (see main).
constexpr const char* kChildFloor = "--child-floor";
constexpr const char* kChildWindow = "--child-window";
constexpr const char* kChildEmpty = "--child-empty";

void BM_Peak_Memory(benchmark::State& state) {
    World& w = world();
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string folder = w.dir.path().toStdString();
    long peak[3] = {0, 0, 0}; // floor, window, empty
    for (auto _ : state) {
        const char* modes[] = {kChildFloor, kChildWindow, kChildEmpty};
        for (int m = 0; m < 3; ++m) {
            const std::string answer = folder + "/peak.txt";
            const qx::bench::ChildRun run = qx::bench::run_child({self, modes[m], folder, answer});
            long kb = 0;
            if (run.ok)
                std::ifstream(answer) >> kb;
            if (kb <= 0) {
                state.SkipWithError("a child run failed");
                return;
            }
            peak[m] = std::max(peak[m], kb);
        }
    }
    state.counters["floor_peak_kb"] = static_cast<double>(peak[0]);
    state.counters["window_peak_kb"] = static_cast<double>(peak[1]);
    state.counters["empty_peak_kb"] = static_cast<double>(peak[2]);
    state.counters["peak_ratio"] = static_cast<double>(peak[1]) / static_cast<double>(peak[0]);
    if (peak[0] > peak[2])
        state.counters["above_qt_ratio"] =
            static_cast<double>(peak[1] - peak[2]) / static_cast<double>(peak[0] - peak[2]);
}

// A child run: shows one thing to its first painted frame, then ends. The window reads the
// configuration the parent wrote into `folder`.
int show_in_child(const std::string& mode, const std::string& folder) {
    if (mode == kChildFloor) {
        show_plain_views([](AccessList list, int row) { return full_row(list, row); });
        return 0;
    }
    if (mode == kChildEmpty) {
        QWidget empty;
        PaintWatch watch;
        empty.installEventFilter(&watch);
        empty.resize(1180, 337);
        empty.show();
        watch.wait();
        return 0;
    }
    AppState state;
    qx::bench::SilentMessages messages;
    WindowRegistry windows;
    ShellContext context{state, messages, platform::system_platform(), windows};
    start_up(state, folder);
    open_configuration(state, "Bench");
    TFSetAccessTCP dialog(context);
    PaintWatch watch;
    dialog.grid(AccessList::Read)->viewport()->installEventFilter(&watch);
    dialog.show(); // loads the file first, as every showing does
    if (!dialog.isVisible())
        return 1;
    watch.wait();
    return 0;
}

QString paste_text() {
    QList<QStringList> rows;
    for (const auto& row : world().rows[0]) {
        QStringList cells;
        for (const std::string& t : row)
            cells.append(QString::fromStdString(t));
        cells.last() += QStringLiteral(" (pasted)");
        rows.append(cells);
    }
    return tsv_text(rows);
}

void BM_Paste_2000_Rows(benchmark::State& state) {
    World& w = world();
    const QString text = paste_text();
    GridView* grid = w.dialog->grid(AccessList::Read);
    w.dialog->show();
    double total = 0;
    for (auto _ : state) {
        grid->setCurrentIndex(grid->grid_model()->index(0, 0));
        const auto start = std::chrono::steady_clock::now();
        grid->paste_text(text);
        QCoreApplication::processEvents();
        total += seconds_since(start);
        state.PauseTiming();
        grid->undo_stack()->undo();
        state.ResumeTiming();
    }
    report(state, total, state.iterations());
    w.dialog->hide();
}

void BM_Undo_Paste_2000_Rows(benchmark::State& state) {
    World& w = world();
    const QString text = paste_text();
    GridView* grid = w.dialog->grid(AccessList::Read);
    w.dialog->show();
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        grid->setCurrentIndex(grid->grid_model()->index(0, 0));
        grid->paste_text(text);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        grid->undo_stack()->undo();
        QCoreApplication::processEvents();
        total += seconds_since(start);
    }
    report(state, total, state.iterations());
    w.dialog->hide();
}

void BM_Ok_2x2000(benchmark::State& state) {
    World& w = world();
    w.dialog->show();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        w.dialog->bitbtn1Click(); // stops at the capacity check: nothing saved, still open
        total += seconds_since(start);
    }
    report(state, total, state.iterations());
    w.dialog->hide();
}

void BM_Save_2x2000(benchmark::State& state) {
    World& w = world();
    w.dialog->FormShow();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const Status s = Write_Access_Table(w.state.ModbusTCPM_SetAccess_File, *w.dialog->table());
        total += seconds_since(start);
        if (!s)
            state.SkipWithError(s.error.c_str());
    }
    report(state, total, state.iterations());
}

void scroll_and_paint(benchmark::State& state, QTableView* view) {
    double total = 0;
    for (auto _ : state) {
        QScrollBar* bar = view->verticalScrollBar();
        if (bar->value() >= bar->maximum())
            bar->setValue(0);
        const auto start = std::chrono::steady_clock::now();
        bar->setValue(bar->value() + bar->pageStep());
        view->viewport()->repaint();
        total += seconds_since(start);
    }
    report(state, total, state.iterations());
    state.counters["ms_per_screen"] = total / static_cast<double>(state.iterations()) * 1000.0;
}

void BM_Paint_One_Screen(benchmark::State& state) {
    World& w = world();
    w.dialog->show();
    QCoreApplication::processEvents();
    scroll_and_paint(state, w.dialog->grid(AccessList::Read));
    w.dialog->hide();
}

void BM_Floor_Paint_One_Screen(benchmark::State& state) {
    World& w = world();
    PlainModel model;
    model.columns = 17;
    for (const auto& row : w.rows[0])
        for (const std::string& t : row)
            model.texts.push_back(QString::fromStdString(t));
    QTableView view;
    view.setModel(&model);
    view.resize(1180, 228);
    view.show();
    QCoreApplication::processEvents();
    scroll_and_paint(state, &view);
}

BENCHMARK(BM_Floor_Plain_Views)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Show_From_Disk)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Peak_Memory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Paste_2000_Rows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Undo_Paste_2000_Rows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Ok_2x2000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Save_2x2000)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Floor_Paint_One_Screen)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Paint_One_Screen)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qx::bench::keep_freed_memory();
    QApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]).starts_with("--child-")) {
        // Answers with its own peak resident set in the file named last.
        const int status = show_in_child(argv[1], argv[2]);
        std::ofstream(argv[3]) << qx::bench::own_peak_resident_kb() << '\n';
        return status;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
