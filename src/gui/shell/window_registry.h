#pragma once
// Every window of the run, in start-up order. The main window is created at start-up; a dialog is
// registered at start-up and built the first time it is asked for (nothing shows it before), then
// lives until the program ends. The main window finds them here to show them and to re-apply texts
// after a language change.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace qx::gui {

// The windows, named as the program knows them.
enum class WindowId {
    Main,
    NewProject,
    OpenConf,
    About,
    SoftOptions,
    SetCommunication,
    UpdateDevice,
    SetAccess,
    Diagnosis,
    ReadDevice,
    LiveView,
};

// A window whose texts come from the string table implements Set_Lang.
class LanguageWindow {
public:
    virtual ~LanguageWindow() = default;
    virtual void Set_Lang() = 0;
};

// A window that the step dispatch shows for the update step: it is told the kind of update first.
class UpdateWindow {
public:
    virtual ~UpdateWindow() = default;
    virtual void set_Form_Type(int Type_Update) = 0;
};

class WindowRegistry {
public:
    using Factory = std::function<QWidget*()>;

    // Adding an id that is already there replaces its window (or its factory).
    void add(WindowId id, QWidget* window);
    // Registers a window that `make` builds on the first find.
    void add_on_demand(WindowId id, Factory make);
    // The window, built now if it was registered on demand; null when no window was added under
    // that id.
    QWidget* find(WindowId id) const;
    template <class T> T* find_as(WindowId id) const { return dynamic_cast<T*>(find(id)); }
    // Whether the window exists yet, without building it.
    bool built(WindowId id) const;
    // Set_Lang of every built window that takes its texts from the string table, in start-up order;
    // a window built later takes the texts of that moment.
    void set_lang_all() const;
    std::vector<WindowId> ids() const;

private:
    struct Entry {
        WindowId id;
        QPointer<QWidget> window;
        Factory make; // until the window is built
    };
    Entry& entry(WindowId id);
    mutable std::vector<Entry> entries_;
};

} // namespace qx::gui
