#pragma once
// How the table dialogs lay out their grids: per value column the header's string-table slot, the
// width, the tint and the kind of editor with its fixed choices. The windows build their columns from
// this table; the command-line tool and tests can read the same facts.
#include <cstdint>
#include <span>
#include <string_view>

#include "tables/access_table.h"

namespace qx {

enum class EditorKind { Text, List, CheckBox };

struct GridColumn {
    int header_slot;
    int width;
    std::uint32_t tint; // 0xRRGGBB
    EditorKind editor;
    std::span<const std::string_view> choices; // fixed choices of a list column; empty otherwise
    bool position_choices = false;             // the choices are "0" .. data area size - 1, built on show
};

struct GridLayout {
    int label_header_slot; // header of column 0
    int label_width;
    std::span<const GridColumn> columns; // value columns 1..n, in order
};

inline constexpr std::uint32_t kWhite = 0xFFFFFF;

// The read grid and the write grid of the Set Access dialog.
const GridLayout& access_grid_layout(Access_List list);
// The grid of the Error / Diagnosis dialog.
const GridLayout& diagnosis_grid_layout();

} // namespace qx
