/*
 * Holds the fixed column layouts of the three table grids as constant arrays. Small constexpr
 * helpers each fill one GridColumn. The choice lists are static arrays that the columns reach
 * through spans, so they outlive every layout. The two public functions hand out references to
 * these constants.
 */
#include "tables/grid_columns.h"

#include <array>

namespace qx {

namespace {

// The read list offers four object types; the write list offers only the two below.
constexpr std::array<std::string_view, 4> kReadTypes{"Coil Status", "Input Status", "Holding Register",
                                                     "Input Register"};
constexpr std::array<std::string_view, 2> kWriteTypes{"Coil Status", "Holding Register"};
constexpr std::array<std::string_view, 8> kBits{"0", "1", "2", "3", "4", "5", "6", "7"};
constexpr std::array<std::string_view, 2> kEndians{"Little", "Big"};
// The display texts of the scaling choices, in index order with None first.
constexpr std::array<std::string_view, 9> kOperations{"None", ": 10",  ": 100",  ": 1000", ": 10000",
                                                      "x 10", "x 100", "x 1000", "x 10000"};

// Tints of the column groups: the slave, the polling, the place in the data area, the float conversion
// and the swaps.
constexpr std::uint32_t kSlaveTint = 0xE0FAFE;
constexpr std::uint32_t kPollTint = 0xA8FFA8;
constexpr std::uint32_t kPlaceTint = 0xFCD6F4;
constexpr std::uint32_t kFloatTint = 0xFFFFA8;
constexpr std::uint32_t kSwapTint = 0xFFD8B0;

using K = EditorKind;

// Text, list and check-box columns never set position_choices; only position() does.
constexpr GridColumn text(int slot, int width, std::uint32_t tint) {
    return {slot, width, tint, K::Text, {}, false};
}
constexpr GridColumn list(int slot, int width, std::uint32_t tint,
                          std::span<const std::string_view> choices) {
    return {slot, width, tint, K::List, choices, false};
}
// No fixed choices: position_choices makes the window build "0" up to the data area size minus one
// when the grid is shown.
constexpr GridColumn position(int slot, int width) {
    return {slot, width, kPlaceTint, K::List, {}, true};
}
constexpr GridColumn check(int slot, int width, std::uint32_t tint) {
    return {slot, width, tint, K::CheckBox, {}, false};
}

// One entry per value column, in grid order; each header text comes from its slot in the string
// table.
const std::array<GridColumn, 17> kReadColumns{
    text(1409, 105, kSlaveTint),
    text(1410, 45, kSlaveTint),
    text(1411, 60, kSlaveTint),
    list(1412, 100, kSlaveTint, kReadTypes),
    text(1413, 55, kSlaveTint),
    text(1414, 45, kSlaveTint),
    text(1415, 60, kPollTint),
    text(1416, 64, kPollTint),
    position(1417, 60),
    list(1418, 60, kPlaceTint, kBits),
    check(1419, 70, kFloatTint),
    list(1420, 60, kFloatTint, kEndians),
    list(1421, 70, kFloatTint, kOperations),
    check(1422, 45, kFloatTint),
    check(1423, 52, kSwapTint),
    check(1471, 40, kSwapTint),
    text(1424, 113, kWhite),
};

// Eighteen value columns, one more than the read grid: the check box of slot 1433 among the
// polling columns.
const std::array<GridColumn, 18> kWriteColumns{
    text(1426, 101, kSlaveTint),
    text(1427, 45, kSlaveTint),
    text(1428, 55, kSlaveTint),
    list(1429, 100, kSlaveTint, kWriteTypes),
    text(1430, 55, kSlaveTint),
    text(1431, 45, kSlaveTint),
    text(1432, 60, kPollTint),
    check(1433, 66, kPollTint),
    text(1434, 62, kPollTint),
    position(1435, 55),
    list(1436, 55, kPlaceTint, kBits),
    check(1437, 70, kFloatTint),
    list(1438, 60, kFloatTint, kEndians),
    list(1439, 70, kFloatTint, kOperations),
    check(1440, 45, kFloatTint),
    check(1441, 52, kSwapTint),
    check(1472, 40, kSwapTint),
    text(1442, 68, kWhite),
};

const std::array<GridColumn, 2> kDiagnosisColumns{
    text(1505, 150, kSlaveTint),
    text(1506, 300, kWhite),
};

// The header slot and width of the label column, then the value columns.
const GridLayout kReadLayout{1408, 40, kReadColumns};
const GridLayout kWriteLayout{1425, 40, kWriteColumns};
const GridLayout kDiagnosisLayout{1504, 150, kDiagnosisColumns};

} // namespace

const GridLayout& access_grid_layout(Access_List list) {
    // Any value other than Read selects the write layout.
    return list == Access_List::Read ? kReadLayout : kWriteLayout;
}

const GridLayout& diagnosis_grid_layout() {
    return kDiagnosisLayout;
}

} // namespace qx
