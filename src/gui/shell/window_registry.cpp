#include "gui/shell/window_registry.h"

#include <algorithm>

namespace qx::gui {

// One window per id: adding an id again replaces its window in place, keeping the start-up order.
WindowRegistry::Entry& WindowRegistry::entry(WindowId id) {
    const auto it =
        std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it != entries_.end())
        return *it;
    return entries_.emplace_back(Entry{id, nullptr, nullptr});
}

void WindowRegistry::add(WindowId id, QWidget* window) {
    Entry& e = entry(id);
    e.window = window;
    e.make = nullptr;
}

void WindowRegistry::add_on_demand(WindowId id, Factory make) {
    Entry& e = entry(id);
    e.window = nullptr;
    e.make = std::move(make);
}

QWidget* WindowRegistry::find(WindowId id) const {
    for (Entry& e : entries_) {
        if (e.id != id)
            continue;
        if (!e.window && e.make) {
            // The factory goes first: a window that looks itself up while being built finds nothing
            // rather than building a second one.
            const Factory make = std::move(e.make);
            e.make = nullptr;
            QWidget* const window = make();
            for (Entry& again : entries_)
                if (again.id == id)
                    again.window = window;
            return window;
        }
        return e.window;
    }
    return nullptr;
}

bool WindowRegistry::built(WindowId id) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [id](const Entry& e) { return e.id == id && e.window; });
}

void WindowRegistry::set_lang_all() const {
    for (const Entry& e : entries_)
        if (auto* w = dynamic_cast<LanguageWindow*>(e.window.data()))
            w->Set_Lang();
}

std::vector<WindowId> WindowRegistry::ids() const {
    std::vector<WindowId> result;
    for (const Entry& e : entries_)
        result.push_back(e.id);
    return result;
}

} // namespace qx::gui
