#pragma once
// The sections of the printed report, each made of the page engine's blocks: the communication
// settings, the review's findings, the request lists, the diagnosis list and the legend of the
// DeviceNet areas' picture.
#include "core/settings/par_gen.h"
#include "core/strings/string_table.h"
#include "core/tables/access_table.h"
#include "core/tables/byte_map.h"
#include "core/tables/diagnosis_list.h"
#include "core/tables/lint.h"
#include "report/page_engine.h"

namespace qx::report {

// The DeviceNet and Modbus TCP settings side by side, each group under its caption.
void communication_section(Builder& b, const ParGenRecord& s);

// The requests of `list`, row by row, on pages of their own.
void requests_section(Builder& b, const AccessTable& table, AccessList list);

// The diagnosis list's addresses and mnemonics, on pages of their own.
void diagnosis_section(Builder& b, const DiagnosisList& diagnosis, const StringTable& strings);

// Of each request on the map, its colour, row, mnemonic and bytes, a table per list.
void legend_tables(Builder& b, const AccessTable& table, const AreaLayout& area, const AreaMap& map);

// The review's findings, each with its severity, or the line that there are none.
void review_section(Builder& b, const LintReport& review);

} // namespace qx::report
