#pragma once
// Every window of the run, in the order of creation. Windows are created once at start-up and live
// until the program ends; the main window finds them here to show them and to re-apply texts after a
// language change.
#include <QPointer>
#include <QWidget>
#include <vector>

namespace qx::gui {

// The windows, named as the program knows them.
enum class Window_Id {
    Main,
    New_Project,
    Open_Conf,
    About,
    Soft_Options,
    Set_Communication,
    Update_Device,
    Set_Access,
    Diagnosis,
};

// A window whose texts come from the string table implements Set_Lang.
class Language_Window {
public:
    virtual ~Language_Window() = default;
    virtual void Set_Lang() = 0;
};

// A window that the step dispatch shows for the update step: it is told the kind of update first.
class Update_Window {
public:
    virtual ~Update_Window() = default;
    virtual void set_Form_Type(int Type_Update) = 0;
};

class Window_Registry {
public:
    // Adding an id that is already there replaces its window.
    void add(Window_Id id, QWidget* window);
    // Null when that window does not exist in this build.
    QWidget* find(Window_Id id) const;
    template <class T> T* find_as(Window_Id id) const { return dynamic_cast<T*>(find(id)); }
    // Set_Lang of every window that takes its texts from the string table, in creation order.
    void Set_Lang_All() const;
    std::vector<Window_Id> ids() const;

private:
    struct Entry {
        Window_Id id;
        QPointer<QWidget> window;
    };
    std::vector<Entry> entries_;
};

} // namespace qx::gui
