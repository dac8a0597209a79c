/*
 * String-table indices for the set-access and diagnosis dialogs, passed to text_of, grid_texts and
 * the other helpers. grid_texts reads its menu captions by offset from menu_copy and the edit-step
 * entries by offset from edit_step, so those runs must stay consecutive.
 */
#pragma once
// String-table slots of the two table dialogs.
namespace qx::gui::slot {

namespace set_access {
inline constexpr int caption = 1400;
inline constexpr int description = 1401;
inline constexpr int ok = 1402;
inline constexpr int cancel = 1403;
inline constexpr int delete_row = 1404;
inline constexpr int insert_row = 1405;
inline constexpr int read_tab = 1406;
inline constexpr int write_tab = 1407;
inline constexpr int delete_row_question = 1470;
inline constexpr int open_rows_read_question = 1474;
inline constexpr int rows_beyond_grid = 1475;
inline constexpr int list_ends_before_row = 1476;
inline constexpr int rows_after_end_hold_data = 1477;
inline constexpr int save_anyway = 1478;
// copy, paste, clear, undo and redo must remain 1480 to 1484 in this order, as grid_texts reads
// first_menu_slot + 0 to + 4.
inline constexpr int menu_copy = 1480;
inline constexpr int menu_paste = 1481;
inline constexpr int menu_clear = 1482;
inline constexpr int menu_undo = 1483;
inline constexpr int menu_redo = 1484;
inline constexpr int paste_cut_off = 1485;
// grid_texts also reads the three slots after this one, 1487 to 1489, for export, import and the
// import's step.
inline constexpr int edit_step = 1486;
} // namespace set_access

namespace diagnosis {
inline constexpr int caption = 1500;
inline constexpr int description = 1501;
inline constexpr int ok = 1502;
inline constexpr int cancel = 1503;
inline constexpr int label_header = 1504;
inline constexpr int open_rows_read_question = 1511;
inline constexpr int rows_beyond_grid = 1512;
inline constexpr int list_ends_before_row = 1513;
inline constexpr int rows_after_end_hold_data = 1514;
inline constexpr int save_anyway = 1515;
// The same five-slot run as in set_access, here 1516 to 1520.
inline constexpr int menu_copy = 1516;
inline constexpr int menu_paste = 1517;
inline constexpr int menu_clear = 1518;
inline constexpr int menu_undo = 1519;
inline constexpr int menu_redo = 1520;
inline constexpr int paste_cut_off = 1521;
// The three slots after this one, 1523 to 1525, are read by offset in the same way.
inline constexpr int edit_step = 1522;
} // namespace diagnosis

} // namespace qx::gui::slot
