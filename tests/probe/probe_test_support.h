#pragma once
// Access tables for the prober's tests, filled cell by cell.
#include <string>

#include "core/tables/access_table.h"

namespace qx::probe::test {

struct Row {
    std::string ip, port, unit, type, address, npoint;
};

// Sets the fields the prober reads of `row` in `list`.
inline void set_row(AccessTable& table, AccessList list, int row, const Row& r) {
    RowTable& grid = table.list(list);
    grid.set_cell(row, access_column(list, AccessField::IP_Address), r.ip);
    grid.set_cell(row, access_column(list, AccessField::Port), r.port);
    grid.set_cell(row, access_column(list, AccessField::Slave_ID), r.unit);
    grid.set_cell(row, access_column(list, AccessField::Type), r.type);
    grid.set_cell(row, access_column(list, AccessField::Address), r.address);
    grid.set_cell(row, access_column(list, AccessField::NPoint), r.npoint);
}

} // namespace qx::probe::test
