/*
 * Turns the configuration's parts into report sections by calling a Builder. Each section adds a
 * heading, then either a single paragraph when there is nothing to list, or a table built from a
 * header row, lines of cell texts and column weights. Texts come from the builder's string slots,
 * and cell values are converted to QString. The legend and the review also pass one colour per
 * line, in the same order as the lines.
 */
#include "report/report_sections.h"

#include <algorithm>
#include <cstdint>

#include "core/strings/slots.h"
#include "core/tables/access_fields.h"
#include "report/byte_map_painter.h"

namespace qx::report {

namespace {

QString octets(const ParGenRecord& s, ParGenField first) {
    const int f = static_cast<int>(first);
    return qstr(s[ParGenField(f)]) + '.' + qstr(s[ParGenField(f + 1)]) + '.' + qstr(s[ParGenField(f + 2)]) +
           '.' + qstr(s[ParGenField(f + 3)]);
}

} // namespace

void communication_section(Builder& b, const ParGenRecord& s) {
    namespace sc = slot::set_communication;
    namespace r = slot::report;
    const QString yes = b.text(r::kYes);
    const QString no = b.text(r::kNo);
    // A baud index outside the table of rates falls back to the raw field text.
    const int baud = pargen_baud_index(s);
    const bool error_check = pargen_flag_set(s[ParGenField::DNet_En_Mod_Error]);
    const std::vector<std::pair<int, QString>> devicenet{
        {sc::kIdDevice, qstr(s[ParGenField::DNet_ID])},
        {sc::kBaudrate, baud >= 0 && baud < static_cast<int>(kPargenBaudRates.size())
                            ? QString::fromLatin1(kPargenBaudRates[static_cast<std::size_t>(baud)])
                            : qstr(s[ParGenField::DNet_Baud])},
        {sc::kNumberByteIn, qstr(s[ParGenField::DNet_NB_IN])},
        {sc::kNumberByteOut, qstr(s[ParGenField::DNet_NB_OUT])},
        {sc::kEnableCheckError, error_check ? yes : no},
        {sc::kStartAddress, error_check ? qstr(s[ParGenField::DNet_Start_Add]) : QStringLiteral("-")},
    };
    const std::vector<std::pair<int, QString>> modbus{
        {sc::kIpAddress, octets(s, ParGenField::TCP_IP_1)},
        {sc::kSubnetMask, octets(s, ParGenField::TCP_SM_1)},
        {sc::kGateway, pargen_flag_set(s[ParGenField::TCP_EN_GAT]) ? octets(s, ParGenField::TCP_GA_1) : no},
        {sc::kTimeOut, qstr(s[ParGenField::TCP_TimeOut])},
        {sc::kCyclicDelay, qstr(s[ParGenField::TCP_CyclicT])},
    };
    std::vector<QStringList> rows;
    // Pairs the two lists line by line into four cells each. DeviceNet has 6 entries and Modbus
    // has 5, so there are 6 rows, and the sixth gets two empty cells on the Modbus side.
    for (std::size_t i = 0; i < std::max(devicenet.size(), modbus.size()); ++i) {
        QStringList row;
        for (const auto* side : {&devicenet, &modbus}) {
            if (i < side->size())
                row << b.text((*side)[i].first) << (*side)[i].second;
            else
                row << QString() << QString();
        }
        rows.push_back(row);
    }
    b.heading(b.text(r::kCommunication), false);
    // Each group's caption over both its columns.
    b.table({b.text(sc::kDeviceNetGroup).trimmed(), QString(), b.text(sc::kModbusGroup).trimmed(), QString()},
            std::move(rows), {3, 2, 3, 2}, 70);
}

void requests_section(Builder& b, const AccessTable& table, AccessList list) {
    namespace sa = slot::set_access;
    b.heading(b.text(list == AccessList::Read ? sa::kReadTab : sa::kWriteTab), true);
    const RowTable& rows = table.list(list);
    // `list_end()` is the number of rows in use. Rows are counted from 1, and 0 means an empty
    // list.
    const int end = rows.list_end();
    if (end == 0) {
        b.paragraph(b.text(slot::report::kEmptyList));
        return;
    }
    const int columns = access_column_count(list);
    // The first column shows the row number, and the header row takes the list's own caption for
    // it.
    QStringList header{b.text(list == AccessList::Read ? sa::kReadRowNumber : sa::kWriteRowNumber)};
    for (int column = 1; column <= columns; ++column)
        header << b.text(
            access_field(access_column_field(list, column)).look[static_cast<std::size_t>(list)].header_slot);
    std::vector<QStringList> lines;
    lines.reserve(static_cast<std::size_t>(end));
    for (int row = 1; row <= end; ++row) {
        QStringList line{QString::number(row)};
        for (int column = 1; column <= columns; ++column)
            line << QString::fromUtf8(rows.cell(row, column).data(),
                                      static_cast<qsizetype>(rows.cell(row, column).size()));
        lines.push_back(std::move(line));
    }
    // The weights come from the header and line texts, with the mnemonic column's index handed
    // over separately.
    const std::vector<double> weights =
        b.fitted_weights(header, lines, access_column(list, AccessField::Mnemonic));
    b.table(header, std::move(lines), weights);
}

void diagnosis_section(Builder& b, const DiagnosisList& diagnosis, const StringTable& strings) {
    namespace d = slot::diagnosis;
    b.heading(b.text(d::kCaption), true);
    const int end = diagnosis.rows.list_end();
    if (end == 0) {
        b.paragraph(b.text(slot::report::kEmptyList));
        return;
    }
    std::vector<QStringList> lines;
    // Rows are 1-based like the request lists. The index text comes from the string table.
    for (int n = 1; n <= end; ++n)
        lines.push_back(
            {qstr(diagnosis_index_text(n, strings)),
             QString::fromStdString(std::string(diagnosis.rows.cell(n, kDiagnosisIPColumn))),
             QString::fromStdString(std::string(diagnosis.rows.cell(n, kDiagnosisMnemonicColumn)))});
    b.table({b.text(d::kIndexHeader), b.text(d::kAddressHeader), b.text(d::kMnemonicHeader)},
            std::move(lines), {3, 3, 5}, 75);
}

// Of each request on the map, its colour, row, mnemonic and bytes ("4 - 7"; "4.3 - 5.1" for bits from
// bit 3 of byte 4 to bit 1 of byte 5), a table per list.
constexpr qsizetype kLegendMnemonicChars = 60;

// No spans means no table for that list at all. Each span gives one line: an empty swatch cell,
// the row, the mnemonic and the place, with its colour taken from the same map the picture uses.
void legend_tables(Builder& b, const AccessTable& table, const AreaLayout& area, const AreaMap& map) {
    namespace sa = slot::set_access;
    if (area.spans.empty())
        return;
    const AccessList list = area.list;
    const int mnemonic = access_column(list, AccessField::Mnemonic);
    std::vector<QStringList> lines;
    std::vector<QColor> swatches;
    for (const RequestSpan& s : area.spans) {
        // For bit spans a place is "byte.bit", for example bit 35 gives "4.3". Otherwise it is
        // just the byte, 35 / 8 = 4.
        const auto place = [&s](std::int64_t bit) {
            return s.bit_type ? QString::number(bit / 8) + '.' + QString::number(bit % 8)
                              : QString::number(bit / 8);
        };
        const QString first = place(s.first_bit);
        // For byte spans, `last_byte * 8` passes back through `place` as `last_byte` itself. So
        // `first_bit` 32 and `last_byte` 7 show "4 - 7".
        const QString last = place(s.bit_type ? s.last_bit : s.last_byte * 8);
        // The mnemonic's start: the list above holds it whole.
        QString text = QString::fromStdString(std::string(table.list(list).cell(s.row, mnemonic)));
        // Texts over 60 characters keep 59 characters plus an ellipsis, 60 in all.
        if (text.size() > kLegendMnemonicChars)
            text = text.left(kLegendMnemonicChars - 1) + QChar(0x2026);
        lines.push_back({QString(), QString::number(s.row), text,
                         first == last ? first : first + QStringLiteral(" - ") + last});
        const Rgb c = map.colour(s.row);
        swatches.emplace_back(c.red, c.green, c.blue);
    }
    b.table({QString(), b.text(list == AccessList::Read ? sa::kReadTab : sa::kWriteTab),
             b.text(access_field(AccessField::Mnemonic).look[static_cast<std::size_t>(list)].header_slot),
             b.text(sa::kMapByte).trimmed()},
            std::move(lines), {1, 3, 8, 3}, 60, {}, std::move(swatches));
}

void review_section(Builder& b, const LintReport& review) {
    namespace r = slot::report;
    b.heading(b.text(r::kReview), true);
    // With no findings the section is the heading and one line saying so.
    if (review.findings.empty()) {
        b.paragraph(b.text(slot::set_access::kMapNoFindings));
        return;
    }
    std::vector<QStringList> lines;
    std::vector<QColor> colours;
    for (const LintFinding& f : review.findings) {
        switch (f.severity) {
        case LintSeverity::Error:
            lines.push_back({b.text(r::kError), qstr(f.message)});
            // Errors use the map's conflict colour darkened by a factor of 1.2, warnings a fixed
            // brown, and hints an invalid QColor.
            colours.push_back(byte_map_conflict_colour().darker(120));
            break;
        case LintSeverity::Warning:
            lines.push_back({b.text(r::kWarning), qstr(f.message)});
            colours.push_back(QColor(150, 80, 0));
            break;
        case LintSeverity::Hint:
            lines.push_back({b.text(r::kHint), qstr(f.message)});
            colours.push_back(QColor());
            break;
        }
    }
    b.table({b.text(r::kSeverityHeader), b.text(r::kFindingHeader)}, std::move(lines), {1, 12}, 100,
            std::move(colours));
}

} // namespace qx::report
