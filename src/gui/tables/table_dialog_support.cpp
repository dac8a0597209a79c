#include "gui/tables/table_dialog_support.h"

#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"

namespace qx::gui {

QString text_of(const StringTable& strings, int slot) {
    return qs(strings[slot]);
}

GridTexts grid_texts(const StringTable& strings, int first_menu_slot, int edit_slot, int insert_slot,
                     int delete_slot) {
    GridTexts t;
    t.copy = text_of(strings, first_menu_slot);
    t.paste = text_of(strings, first_menu_slot + 1);
    t.clear = text_of(strings, first_menu_slot + 2);
    t.undo = text_of(strings, first_menu_slot + 3);
    t.redo = text_of(strings, first_menu_slot + 4);
    t.edit = text_of(strings, edit_slot);
    t.export_csv = text_of(strings, edit_slot + 1);
    t.import_csv = text_of(strings, edit_slot + 2);
    t.import_step = text_of(strings, edit_slot + 3);
    if (insert_slot >= 0)
        t.insert_row = text_of(strings, insert_slot);
    if (delete_slot >= 0)
        t.delete_row = text_of(strings, delete_slot);
    return t;
}

bool ask_open_rows_read(MessageService& messages, QWidget* parent, const std::string& error,
                        const std::string& question) {
    return messages.question(parent, qs(error) + QStringLiteral("\n\n") + qs(question));
}

bool close_allowed(MessageService& messages, QWidget* parent, bool changed, const QString& question) {
    return !changed || messages.question(parent, question, DefaultAnswer::No);
}

} // namespace qx::gui
