#pragma once
// Shared fixtures of the window tests: a temporary executable folder, the program-wide state started
// up in it, fakes for the message service and the platform, and helpers for modal dialogs and
// screenshots.
#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/shell/app_state.h"
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/tables/grid_csv.h"
#include "platform/fake_platform.h"
#include "scripted_messages.h"

class QWidget;

namespace qx::gui {
class GridView;
class TFVururivadueFirmWare;
} // namespace qx::gui

namespace qx::test {

// A fresh folder that plays the executable's folder (MASTER, PROJECTS, LANGUAGE, Vururivadu.xml live
// here). Removed with everything in it at the end of the test.
class TempExeFolder {
public:
    TempExeFolder();
    const std::filesystem::path& path() const { return path_; }
    QString qpath() const;
    std::filesystem::path projects() const { return path_ / "PROJECTS"; }
    // Creates PROJECTS/name (and PROJECTS itself when missing).
    void make_configuration(const std::string& name) const;
    void write(const std::string& relative, const std::string& bytes) const;
    std::string read(const std::string& relative) const;
    bool exists(const std::string& relative) const;

private:
    QTemporaryDir dir_;
    std::filesystem::path path_;
};

// Everything a window needs, started up in its own temporary executable folder. Prepare files with
// `folder` before calling start_up() when a test needs a settings file or configurations first. The
// process runner and the pinger are the fakes of `platform`, or the ones given (the system's own for
// instance).
struct TestShell {
    TempExeFolder folder;
    AppState state;
    ScriptedMessages messages;
    platform::FakePlatform platform;
    platform::Platform services;
    gui::WindowRegistry windows;
    gui::ShellContext context{state, messages, services, windows};

    explicit TestShell(platform::ProcessRunner* process = nullptr, platform::Pinger* pinger = nullptr);
    // start_up of the state in the temporary folder (as the main window does when created).
    void start_up();
    // Creates PROJECTS/name and makes it the active configuration, as the Open step does.
    void open_configuration(const std::string& name);
    // The text of a string-table slot in the language in use.
    QString text(int slot) const;
};

// The image the compiler makes of the files in a configuration folder; a failure ends the test run.
std::string compiled_image(const std::filesystem::path& folder);

// A control of `window` found by its object name, as tools and tests reach it. A missing one ends
// the test run with its name.
template <class T> T* named(const QObject& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no control named %s", name);
    return found;
}

// A left click in the middle of `widget`.
void click(QWidget* widget);

// Shows `window` without blocking (a dialog loads its file first, as exec() does); true once it is
// visible and exposed, false when it refused to show.
bool show_window(QWidget* window);
// Makes `window` the active one; true once it is.
bool activate_window(QWidget* window);

// A dialog of one configuration: a started-up program with the configuration "Conf" open and the
// dialog created on it, not shown yet. `file` names the dialog's file in the executable folder
// ("PROJECTS/Conf/..."). Prepare files with shell.folder or write_file before show().
template <class Dialog> struct DialogFixture {
    TestShell shell;
    std::unique_ptr<Dialog> dialog;
    std::string conf_file;

    explicit DialogFixture(std::string file = {}) : conf_file(std::move(file)) {
        shell.start_up();
        shell.open_configuration("Conf");
        dialog = std::make_unique<Dialog>(shell.context);
    }
    Dialog& d() { return *dialog; }
    template <class T> T* named(const char* name) const { return test::named<T>(*dialog, name); }
    QString text(int slot) const { return shell.text(slot); }
    bool show() { return show_window(dialog.get()); }
    bool activate() { return activate_window(dialog.get()); }
    std::string file() const { return shell.folder.read(conf_file); }
    bool file_exists() const { return shell.folder.exists(conf_file); }
    void write_file(const std::string& bytes) const { shell.folder.write(conf_file, bytes); }
};

// The whole program in a test shell. Prepare files with shell.folder before create() or start().
struct Program {
    TestShell shell;
    std::unique_ptr<gui::TFVururivadueFirmWare> main;

    explicit Program(platform::ProcessRunner* process = nullptr, platform::Pinger* pinger = nullptr);
    ~Program();
    // Every window created as at start-up, none shown yet.
    void create();
    // create() unless done, then the main window shown.
    void start();
    template <class Window> Window* window(gui::WindowId id) { return shell.windows.find_as<Window>(id); }
    ScriptedMessages& messages() { return shell.messages; }
    QString text(int slot) const { return shell.text(slot); }
};

// Answers the file dialogs (a grid's CSV entries, the report) with a scripted file name ("" is
// Cancel) and keeps the caption and filter they were asked with and the file a save proposed.
struct ScriptedFiles final : gui::FileChooser {
    QString file;
    QString caption;
    QString proposed;
    QString filter;
    int asked = 0;
    QString save_file_name(QWidget* parent, const QString& caption, const QString& proposed,
                           const QString& filter) override;
    QString open_file_name(QWidget* parent, const QString& caption, const QString& filter) override;
};

// A click on a grid's cell (rows from 1, columns as the table numbers them), scrolled into view first.
void click_cell(gui::GridView* grid, int row, int column);

// Types `value` into a grid's cell as a user does: a click on the cell (rows from 1, columns as the
// table numbers them), F2, the text, Return. Keys for plain ASCII; other characters arrive as an input
// method would put them.
void type_into_cell(gui::GridView* grid, int row, int column, const QString& value);

// The ways a user leaves a table dialog without OK, and what each should do with and without
// changes: `edit` changes a cell (`undo` takes it back); a question is expected when `answers` are
// given, answered with them; `closes` tells whether the dialog is gone after it.
enum class CloseWay { Cancel, Escape, CloseBox };
struct CloseCase {
    const char* name;
    CloseWay way;
    bool edit;
    bool undo;
    std::vector<bool> answers;
    bool closes;
};
const std::vector<CloseCase>& close_cases();
// Leaves `dialog` the way asked: a click on `cancel`, Escape pressed on `focus`, the close box.
void close_dialog(QWidget* dialog, CloseWay way, QWidget* cancel, QWidget* focus);

// Triggers the grid's context menu entry with object name `name`, as a click on it would. False
// when the menu has no such entry or it is disabled.
bool trigger_menu_entry(gui::GridView* grid, const char* name);

// A control's rectangle in its window's coordinates, wherever a layout put it.
QRect geometry_in_window(const QWidget* widget);

// Runs `action` on the next modal window that appears (a dialog's exec() blocks the test until the
// action closes it). Gives up after `timeout_ms`, failing the test if nothing showed.
void on_next_modal(std::function<void(QWidget*)> action, int timeout_ms = 5000);

// Runs `action` on the first modal window that `matches` once it is shown, however long that takes
// (another modal window is left alone meanwhile).
void on_modal_where(std::function<bool(QWidget*)> matches, std::function<void(QWidget*)> action);

// True while a modal window is open (e.g. to check that a step opened nothing).
bool modal_open();

// When the environment names a folder in QX_SCREENSHOT_DIR, saves a picture of `window` there as
// name.png and returns true. Call with the window shown.
bool save_screenshot_if_asked(QWidget* window, const QString& name);

// Shared look and font for the test application; call from initTestCase.
void install_look();

// What another program does to a dialog's file between the dialog's showing and its OK.
enum class DiskChange { None, SameBytes, OtherBytes, Deleted, Created };

// The rows of a data-driven test of OK after such a change: columns "change" (DiskChange as int),
// "answer" (to the question, when asked), "asked" and "written".
void add_disk_change_rows();

// The current row of such a test.
struct DiskChangeRow {
    DiskChange change;
    bool answer;
    bool asked;
    bool written;
};
DiskChangeRow disk_change_row();

// Does `change` to the file at `relative`: rewrites `before` with a later time, writes `other`,
// removes it, or (Created, the file missing at the showing) writes `other`.
void change_on_disk(const TempExeFolder& folder, const std::string& relative, DiskChange change,
                    const std::string& before, const std::string& other);

// Checks what OK did after `change`: at most one question, naming the file with the text of
// `changed_slot` and offering No first, asked only when the file changed; a dialog that wrote its file
// and closed, or one still open with the other program's file (or none) left as it was.
template <class Fixture>
void check_overwrite(Fixture& f, DiskChange change, bool asked, bool written, const std::string& other,
                     int changed_slot) {
    QStringList questions;
    for (const ScriptedMessages::Shown& m : f.shell.messages.shown())
        if (m.kind == ScriptedMessages::Kind::Question) {
            questions.append(m.text);
            QCOMPARE(m.default_answer, gui::DefaultAnswer::No);
        }
    const QString expected = QStringLiteral("\"") + QString::fromStdString(f.shell.folder.path().string()) +
                             QStringLiteral("/") + QString::fromStdString(f.conf_file) +
                             QStringLiteral("\"") + f.text(changed_slot);
    QCOMPARE(questions, asked ? QStringList{expected} : QStringList{});
    QCOMPARE(f.d().isVisible(), !written);
    if (written) {
        QVERIFY(f.file_exists());
        QVERIFY(f.file() != other);
    } else if (change == DiskChange::Deleted) {
        QVERIFY(!f.file_exists());
    } else {
        QCOMPARE(f.file(), other);
    }
}

} // namespace qx::test
