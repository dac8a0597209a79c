#pragma once
// Every window of the run, in the order of creation. Windows are created once at start-up and live
// until the program ends; the main window finds them here to show them and to re-apply texts after a
// language change.
#include <QPointer>
#include <QWidget>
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
    // Adding an id that is already there replaces its window.
    void add(WindowId id, QWidget* window);
    // Null when no window was added under that id.
    QWidget* find(WindowId id) const;
    template <class T> T* find_as(WindowId id) const { return dynamic_cast<T*>(find(id)); }
    // Set_Lang of every window that takes its texts from the string table, in creation order.
    void set_lang_all() const;
    std::vector<WindowId> ids() const;

private:
    struct Entry {
        WindowId id;
        QPointer<QWidget> window;
    };
    std::vector<Entry> entries_;
};

} // namespace qx::gui
