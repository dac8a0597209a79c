/*
 * Moves the diagnosis list between its RowTable and Diagnosis.xml, labels its rows, compares its
 * addresses with those the access table polls, and runs the save check. Rows are 1-based and every
 * pass stops at list_end(), so rows after the end are neither written, compared nor checked.
 * Reading clears the values first and then fills rows in order, so a failure leaves the rows read
 * before it in place.
 */
#include "core/tables/diagnosis_list.h"

#include <pugixml.hpp>

#include "core/common/addresses.h"
#include "core/common/damaged_file.h"
#include "core/common/xml.h"
#include "core/strings/slots.h"
#include "core/tables/access_fields.h"
#include "core/tables/access_table.h"

#include <unordered_set>

namespace qx {

namespace {

constexpr const char* kListElement = "IP_Address_List";

} // namespace

std::string diagnosis_index_text(int n, const StringTable& strings) {
    // Entry n sits at byte (n-1)/8, bit (n-1)%8: n = 10 gives byte 1, bit 1; n = 64 gives byte 7,
    // bit 7.
    return std::to_string(n) + " / " + strings[slot::diagnosis::kByte] + " : " + std::to_string((n - 1) / 8) +
           ", " + strings[slot::diagnosis::kBit] + " : " + std::to_string((n - 1) % 8);
}

void DiagnosisList::set_labels(const StringTable& strings) {
    // Rows 1 to 64 each get their label, whatever values they hold.
    for (int n = 1; n <= kDiagnosisRows; ++n)
        rows.set_cell(n, 0, diagnosis_index_text(n, strings));
}

Status Read_Diagnosis_List(const std::filesystem::path& path, DiagnosisList& list, int* left_out) {
    // The values are cleared before the file is opened, so a missing or faulty file leaves no old
    // entries behind.
    list.rows.clear_values();
    if (left_out != nullptr)
        *left_out = 0;
    pugi::xml_document doc;
    const Result<pugi::xml_node> root = load_root_if_present(path, doc);
    // A failed load returns its error. A load that succeeds without a root node returns that
    // success, with the list left empty.
    if (!root || !*root)
        return root.status();
    const pugi::xml_node entries = root->child(kListElement);
    if (!entries)
        return xml_content_fault(path, std::string("the element ") + kListElement + " is missing");
    int row = 0;
    int extra = 0;
    for (const pugi::xml_node& entry : list_rows(entries)) {
        // Entries past the 64th are only counted, never checked, so a malformed 65th entry does
        // not fail the read.
        if (row == kDiagnosisRows) {
            ++extra;
            continue;
        }
        ++row;
        // `row` has already advanced, so the fault names the 1-based row just reached.
        if (entry.type() != pugi::node_element) {
            list.rows.clear_row_values(row);
            return xml_content_fault(path, "row " + std::to_string(row) + " of " + kListElement + " is " +
                                               xml_node_kind(entry) + ", not a row element");
        }
        const pugi::xml_attribute ip = entry.attribute("IP_Address");
        const pugi::xml_attribute mnemonic = entry.attribute("Mnemonic");
        // Both attributes are required; an attribute with an empty value counts as present.
        if (!ip || !mnemonic)
            return xml_content_fault(path, "row " + std::to_string(row) + " of " + kListElement +
                                               " has no attribute " + (ip ? "Mnemonic" : "IP_Address"));
        list.rows.set_cell(row, kDiagnosisIPColumn, ip.value());
        list.rows.set_cell(row, kDiagnosisMnemonicColumn, mnemonic.value());
    }
    // left_out is written only on success; the failures above leave the 0 set at the start.
    if (left_out != nullptr)
        *left_out = extra;
    return Status::success();
}

std::string diagnosis_list_xml(const DiagnosisList& list) {
    pugi::xml_document doc;
    pugi::xml_node root = append_versioned_root(doc, "Diagnosis");
    pugi::xml_node entries = root.append_child(kListElement);
    const int end = list.rows.list_end();
    // Rows after list_end() are not written, even when they hold values.
    for (int r = 1; r <= end; ++r) {
        pugi::xml_node row = entries.append_child("row");
        row.append_attribute("IP_Address").set_value(list.rows.cell_c_str(r, kDiagnosisIPColumn));
        row.append_attribute("Mnemonic").set_value(list.rows.cell_c_str(r, kDiagnosisMnemonicColumn));
    }
    return xml_to_string(doc);
}

Status Write_Diagnosis_List(const std::filesystem::path& path, const DiagnosisList& list) {
    return save_file_atomic(path, diagnosis_list_xml(list));
}

std::vector<std::string> polled_slaves_not_listed(const AccessTable& table, const DiagnosisList& list) {
    // Seeded with the listed addresses, so a later successful insert means a polled address that
    // is neither listed nor seen before.
    std::unordered_set<std::uint32_t> known;
    // Diagnosis cells that do not parse as addresses are ignored.
    for (int r = 1; r <= list.rows.list_end(); ++r)
        if (const auto ip = ipv4_text_value(list.rows.cell(r, kDiagnosisIPColumn)))
            known.insert(*ip);
    std::vector<std::string> missing;
    for (const AccessList which : {AccessList::Read, AccessList::Write}) {
        const RowTable& rows = table.list(which);
        const int column = access_column(which, AccessField::IP_Address);
        for (int r = 1; r <= rows.list_end(); ++r) {
            const auto ip = ipv4_text_value(rows.cell(r, column));
            // Each missing address is reported once, at its first request: a slave polled by read
            // rows 2 and 8 and write row 1 appears once, from read row 2.
            if (ip && known.insert(*ip).second)
                missing.push_back(ipv4_dotted(*ip));
        }
    }
    return missing;
}

CheckResult Controllo_dati(const DiagnosisList& list, const StringTable& strings) {
    const int end = list.rows.list_end();
    for (int r = 1; r <= end; ++r) {
        // Stops at the first failing row; the rows after it are not checked.
        if (!ipv4_text_check(list.rows.cell(r, kDiagnosisIPColumn)))
            return {false,
                    row_error_message(strings[slot::diagnosis::kErrorRow], r,
                                      strings[slot::diagnosis::kErrorAddress]),
                    0, r, kDiagnosisIPColumn};
    }
    // The default CheckResult is returned when every row up to the end passes.
    return {};
}

} // namespace qx
