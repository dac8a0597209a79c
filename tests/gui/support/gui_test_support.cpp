/*
 * Builds the fixtures that window tests stand on: a temporary executable folder with file helpers,
 * a shell whose program state is started up in that folder, a whole program whose windows are made
 * from the shell's context, and QTest helpers for clicks, grids, menus, modal dialogs and
 * screenshots. TestShell owns the folder, the state and the services, and Program adds the
 * windows, so a test writes its files into the folder first and only then starts up or creates.
 * Dialogs that block in exec() are handled by a polling timer armed before the blocking call. The
 * disk-change helpers supply data-driven rows and apply each change to a file between a dialog's
 * showing and its OK.
 */
#include "gui_test_support.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <fstream>
#include <sstream>

#include "app/startup.h"
#include "core/image/compiler.h"
#include "gui/shell/UVururivadueFirmWare.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/row_table_model.h"
#include "gui/widgets/look.h"
#include "gui/widgets/qt_text.h"

namespace qx::test {

// path_ is read from dir_ here, so dir_ must stay declared before path_ in the class; members are
// built in declaration order.
TempExeFolder::TempExeFolder() : path_(gui::to_path(dir_.path())) {}

QString TempExeFolder::qpath() const {
    return dir_.path();
}

// create_directories also makes PROJECTS when it is missing, and does nothing for a configuration
// folder that already exists.
void TempExeFolder::make_configuration(const std::string& name) const {
    std::filesystem::create_directories(projects() / gui::to_path(QString::fromStdString(name)));
}

// Parent folders are made first, so a path such as LANGUAGE/x.lng works in a fresh folder; binary
// mode with truncation keeps the bytes exactly as given (\r\n included) and leaves no tail of a
// longer older file.
void TempExeFolder::write(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path file = path_ / gui::to_path(QString::fromStdString(relative));
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A file that cannot be opened gives an empty string, the same as an empty file, so callers that
// must tell the two apart use exists().
std::string TempExeFolder::read(const std::string& relative) const {
    std::ifstream in(path_ / gui::to_path(QString::fromStdString(relative)), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool TempExeFolder::exists(const std::string& relative) const {
    return std::filesystem::exists(path_ / gui::to_path(QString::fromStdString(relative)));
}

// services holds references: a given runner or pinger replaces the fake one, while url and http
// always come from the fake platform. That works because platform is declared before services and
// so is already built.
TestShell::TestShell(platform::ProcessRunner* process, platform::Pinger* pinger)
    : services{process ? *process : platform.process, platform.url, pinger ? *pinger : platform.pinger,
               platform.http} {}

// Must run before open_configuration, which joins the configuration folder onto the state's
// Projects_Folder.
void TestShell::start_up() {
    qx::start_up(state, folder.path());
}

// The folder is made on disk, and the active folder is joined from state.Projects_Folder. Both
// name and folder are set before Set_Files so that it derives the configuration's file paths from
// them.
void TestShell::open_configuration(const std::string& name) {
    folder.make_configuration(name);
    state.Active_Conf_Name = name;
    state.Active_Conf_Folder = state.Projects_Folder / gui::to_path(QString::fromStdString(name));
    Set_Files(state);
}

Program::Program(platform::ProcessRunner* process, platform::Pinger* pinger) : shell(process, pinger) {}
// Defined here, where the main window's type is complete: the header only declares it, and the
// unique_ptr needs the full type to delete it.
Program::~Program() = default;

// Makes the main window from the shell's context; tests reach the other windows through
// shell.windows.
void Program::create() {
    main = gui::create_windows(shell.context, shell.folder.path());
}

void Program::start() {
    if (!main)
        create(); // made once: another making would delete the windows a test already holds
    main->show();
}

// slot must be a valid index of state.strings.
QString TestShell::text(int slot) const {
    return gui::qs(state.strings[slot]);
}

// A failed compile stops the whole run through qFatal, naming the folder and the compiler's error,
// rather than failing a single test.
std::string compiled_image(const std::filesystem::path& folder) {
    auto image = std::make_unique<ConfigImage>(); // large: on the heap
    const Status s = Compile_Bin(*image, CompileSources::in_folder(folder));
    if (!s)
        qFatal("compile of %s: %s", folder.string().c_str(), s.error.c_str());
    return std::string(image->bytes());
}

// The point is in the widget's own coordinates, so the click lands wherever a layout put the
// widget.
void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

// && short-circuits, so a window that did not become visible returns false at once instead of
// waiting for an exposure that will not come.
bool show_window(QWidget* window) {
    window->show();
    return window->isVisible() && QTest::qWaitForWindowExposed(window);
}

// The wait uses QTest's default timeout; false when the window never becomes active in that time.
bool activate_window(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

namespace {

// Polls every 10 ms for a visible modal window that `matches`, then runs `action` on it. `action`
// usually runs a nested event loop (a click that opens another dialog, a ping, a program run), so
// the timer is let go only after it: deleted while its own slot runs, it would take the action's
// captures with it. `gave_up` is asked at each poll that found nothing.
void poll_for_modal(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> action,
                    std::function<bool()> gave_up) {
    // Parented to qApp, so a timer whose poll never ends, as with on_modal_where and no match, is
    // still freed with the application.
    auto* timer = new QTimer(qApp);
    QObject::connect(
        timer, &QTimer::timeout, timer,
        [timer, matches = std::move(matches), action = std::move(action), gave_up = std::move(gave_up)] {
            // Only the active modal widget is looked at, so a modal window that is open but not on
            // top is not seen.
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && modal->isVisible() && matches(modal)) {
                // Stopped before the action because a nested event loop inside it would fire the
                // timer again while the same modal is still up, running the action twice.
                timer->stop();
                action(modal);
                timer->deleteLater();
            } else if (gave_up && gave_up()) {
                timer->stop();
                timer->deleteLater();
            }
        });
    timer->start(10);
}

} // namespace

void on_next_modal(std::function<void(QWidget*)> action, int timeout_ms) {
    // Shared so that the lambda, which is not mutable and is copied into std::function, can still
    // grow one count. With timeout_ms 5000, the 500th empty poll brings the count to 5000 and ends
    // the wait. Polls are counted rather than clock time, so a slow event loop stretches the wait.
    auto waited = std::make_shared<int>(0);
    poll_for_modal([](QWidget*) { return true; }, std::move(action),
                   [waited, timeout_ms] {
                       *waited += 10;
                       if (*waited < timeout_ms)
                           return false;
                       qCritical("on_next_modal: no modal window appeared within %d ms", timeout_ms);
                       return true;
                   });
}

// Passing no gave_up means a matching modal is waited for without limit, and non-matching ones are
// skipped at each poll.
void on_modal_where(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> action) {
    poll_for_modal(std::move(matches), std::move(action), {});
}

bool modal_open() {
    return QApplication::activeModalWidget() != nullptr;
}

bool save_screenshot_if_asked(QWidget* window, const QString& name) {
    const QString folder = qEnvironmentVariable("QX_SCREENSHOT_DIR");
    // Without the variable nothing is saved and false is returned, so tests can call this
    // unconditionally.
    if (folder.isEmpty())
        return false;
    // mkpath also makes missing parent folders and succeeds when the folder already exists.
    QDir().mkpath(folder);
    // The pointer away from the window, so that no control under it shows as hovered.
    if (window->frameGeometry().contains(QCursor::pos()) && window->screen()) {
        QCursor::setPos(window->screen()->geometry().bottomRight());
        // The 100 ms wait lets the leave events arrive before the picture is taken.
        QTest::qWait(100);
    }
    // Pending paints are handled first, so the grab shows the window's latest state.
    QApplication::processEvents();
    // The format comes from the .png suffix of the file name.
    return window->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

void install_look() {
    // qobject_cast yields null under a plain QCoreApplication, and the look is then not installed.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        gui::look::install(*app);
}

QString ScriptedFiles::save_file_name(QWidget*, const QString& asked_caption, const QString& offered,
                                      const QString& asked_filter) {
    // Each call counts in asked and overwrites the kept caption, proposal and filter. The scripted
    // file is returned, an empty one standing for Cancel.
    ++asked;
    caption = asked_caption;
    proposed = offered;
    filter = asked_filter;
    return file;
}

// An open dialog does not touch proposed, which keeps whatever the last save offered.
QString ScriptedFiles::open_file_name(QWidget*, const QString& asked_caption, const QString& asked_filter) {
    ++asked;
    caption = asked_caption;
    filter = asked_filter;
    return file;
}

// Each case lists, in order, name, way, edit, undo, answers and closes. For example, "cancel, No"
// leaves an edit in place, expects one question answered No, and the dialog stays open. "edit
// undone" presses Escape after an edit and its undo, and expects no question and a closed dialog.
// The vector is built once, on the first call.
const std::vector<CloseCase>& close_cases() {
    static const std::vector<CloseCase> cases{
        {"cancel unchanged", CloseWay::Cancel, false, false, {}, true},
        {"escape unchanged", CloseWay::Escape, false, false, {}, true},
        {"close box unchanged", CloseWay::CloseBox, false, false, {}, true},
        {"edit undone", CloseWay::Escape, true, true, {}, true},
        {"cancel, No", CloseWay::Cancel, true, false, {false}, false},
        {"escape, No", CloseWay::Escape, true, false, {false}, false},
        {"close box, No", CloseWay::CloseBox, true, false, {false}, false},
        {"cancel, Yes", CloseWay::Cancel, true, false, {true}, true},
        {"close box, Yes", CloseWay::CloseBox, true, false, {true}, true},
    };
    return cases;
}

// cancel is used only for Cancel and focus only for Escape, so the other may be null.
void close_dialog(QWidget* dialog, CloseWay way, QWidget* cancel, QWidget* focus) {
    switch (way) {
    case CloseWay::Cancel:
        QTest::mouseClick(cancel, Qt::LeftButton, {}, cancel->rect().center());
        break;
    case CloseWay::Escape:
        QTest::keyClick(focus, Qt::Key_Escape);
        break;
    case CloseWay::CloseBox:
        // close() sends the same close event that the title bar's close box does.
        dialog->close();
        break;
    }
}

// The 1-based row and column become a 0-based model index: click_cell(grid, 1, 1) uses index(0,
// 0). The cell is scrolled into view first, since an off-screen cell's rectangle lies outside the
// viewport and the click would miss. The click goes to the viewport, where item views take mouse
// events.
void click_cell(gui::GridView* grid, int row, int column) {
    const QModelIndex i = grid->grid_model()->index(row - 1, column - 1);
    grid->scrollTo(i);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(i).center());
}

void type_into_cell(gui::GridView* grid, int row, int column, const QString& value) {
    click_cell(grid, row, column);
    // F2 is the item view's edit key.
    QTest::keyClick(grid, Qt::Key_F2);
    auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!edit) {
        // A window that is not the active one (Wine under load activates late) opens the editor
        // without giving it the focus: it is then the visible line edit on the grid's viewport.
        for (QLineEdit* open : grid->viewport()->findChildren<QLineEdit*>())
            if (open->isVisible())
                edit = open;
    }
    QVERIFY(edit);
    // The old text is selected so that the typed value replaces it.
    edit->selectAll();
    // A value such as "Zürich" holds ü (code 252), so it is inserted whole, as an input method
    // would do, instead of being typed as key events.
    bool ascii = true;
    for (QChar c : value)
        ascii = ascii && c.unicode() < 128;
    if (ascii)
        QTest::keyClicks(edit, value);
    else
        edit->insert(value);
    // Return commits the editor's text to the model.
    QTest::keyClick(edit, Qt::Key_Return);
    QCoreApplication::processEvents(); // the editor commits after the key
}

QRect geometry_in_window(const QWidget* widget) {
    // Maps the widget's own origin into its top-level window; the size needs no mapping.
    return QRect(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
}

bool trigger_menu_entry(gui::GridView* grid, const char* name) {
    // The menu is built fresh for each call and deleted when the function returns, after trigger()
    // has run the entry's handler.
    std::unique_ptr<QMenu> menu = grid->build_context_menu();
    // Entries are found by object name, not by their text, so the language in use does not matter.
    auto* action = menu->findChild<QAction*>(QString::fromLatin1(name));
    if (action == nullptr || !action->isEnabled())
        return false;
    action->trigger();
    return true;
}

void add_disk_change_rows() {
    // The columns are added in the same order in which each row streams its values. The change is
    // stored as an int, so the enum needs no metatype.
    QTest::addColumn<int>("change");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("written");
    const auto row = [](const char* name, DiskChange change, bool answer, bool asked, bool written) {
        QTest::newRow(name) << static_cast<int>(change) << answer << asked << written;
    };
    row("untouched", DiskChange::None, false, false, true);
    row("same bytes written again", DiskChange::SameBytes, false, false, true);
    // asked is true only when the file differs from what the dialog saw, and written is false
    // whenever the answer is No.
    row("changed, No keeps it", DiskChange::OtherBytes, false, true, false);
    row("changed, Yes overwrites it", DiskChange::OtherBytes, true, true, true);
    row("deleted, No leaves none", DiskChange::Deleted, false, true, false);
    row("deleted, Yes writes it again", DiskChange::Deleted, true, true, true);
    row("created, No keeps it", DiskChange::Created, false, true, false);
    row("created, Yes overwrites it", DiskChange::Created, true, true, true);
}

DiskChangeRow disk_change_row() {
    // The names must match the columns of add_disk_change_rows, and the current data row is read,
    // so this is called inside the data-driven test function.
    QFETCH(int, change);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, written);
    return {static_cast<DiskChange>(change), answer, asked, written};
}

void change_on_disk(const TempExeFolder& folder, const std::string& relative, DiskChange change,
                    const std::string& before, const std::string& other) {
    const std::filesystem::path file = folder.path() / gui::to_path(QString::fromStdString(relative));
    // The error_code overloads keep a missing file from throwing.
    std::error_code ec;
    switch (change) {
    case DiskChange::None:
        return;
    case DiskChange::SameBytes: {
        // The same bytes are rewritten with a write time 3 seconds past the old one, so only the
        // time differs from what the dialog saw; the rows expect no question for this case.
        const auto time = std::filesystem::last_write_time(file, ec);
        folder.write(relative, before);
        std::filesystem::last_write_time(file, time + std::chrono::seconds(3), ec);
        return;
    }
    case DiskChange::OtherBytes:
    // Created writes just as OtherBytes does; the test itself keeps the file missing when the
    // dialog is shown.
    case DiskChange::Created:
        folder.write(relative, other);
        return;
    case DiskChange::Deleted:
        std::filesystem::remove(file, ec);
        return;
    }
}

} // namespace qx::test
