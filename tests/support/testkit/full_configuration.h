#pragma once
// A full configuration for the benchmarks of the review and the map, and for the report's test: 1024
// requests, 512 in each list, that pass every check and lie side by side without overlap, and all 64
// diagnosis addresses.
#include <memory>
#include <string>
#include <utility>

#include "core/settings/par_gen.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"

namespace qx::bench {

inline constexpr int kRequestsPerList = 512;

// Requests that pass every check and lie side by side without overlap: coils of 6 bits one after the
// other, with the error report on above them; slaves 1..64 polled in turn and all in the diagnosis list.
struct FullConfiguration {
    std::unique_ptr<qx::AccessTable> table = std::make_unique<qx::AccessTable>();
    qx::ParGenRecord settings;
    qx::DiagnosisList diagnosis;

    FullConfiguration() {
        for (const qx::AccessList list : {qx::AccessList::Read, qx::AccessList::Write}) {
            for (int r = 1; r <= kRequestsPerList; ++r) {
                const int bit = (r - 1) * 6;
                const std::pair<qx::AccessField, std::string> values[] = {
                    {qx::AccessField::IP_Address, "192.168.10." + std::to_string(1 + r % 64)},
                    {qx::AccessField::Port, "502"},
                    {qx::AccessField::Slave_ID, std::to_string(r % 256)},
                    {qx::AccessField::Type, "Coil Status"},
                    {qx::AccessField::Address, std::to_string(r * 16)},
                    {qx::AccessField::NPoint, "6"},
                    {qx::AccessField::PollTime, "1000"},
                    {qx::AccessField::OnChange, "Y"},
                    {qx::AccessField::MaxError, "3"},
                    {qx::AccessField::Position, std::to_string(bit / 8)},
                    {qx::AccessField::Bit, std::to_string(bit % 8)},
                    {qx::AccessField::Float_Conv, "N"},
                    {qx::AccessField::Endian, "Little"},
                    {qx::AccessField::Operation, "None"},
                    {qx::AccessField::Signed, "N"},
                    {qx::AccessField::Swap_W, "N"},
                    {qx::AccessField::Swap, "N"},
                    {qx::AccessField::Mnemonic, "Request number " + std::to_string(r) + " of the plant"},
                };
                for (const auto& [field, text] : values)
                    if (const int c = qx::access_column(list, field))
                        table->list(list).set_cell(r, c, text);
            }
        }
        settings[qx::ParGenField::DNet_En_Mod_Error] = "1";
        settings[qx::ParGenField::DNet_Start_Add] = "445";
        for (int n = 1; n <= qx::kDiagnosisRows; ++n)
            diagnosis.rows.set_cell(n, qx::kDiagnosisIPColumn, "192.168.10." + std::to_string(n));
    }
};

inline FullConfiguration& full_configuration() {
    static FullConfiguration c;
    return c;
}

} // namespace qx::bench
