/*
 * Reads a fleet plan and prepares each unit's image. The plan is a CSV that gives, for each unit,
 * its serial number, current address and configuration folder, and optionally a new address and
 * DeviceNet node address. read_fleet_plan reads the file within a size limit, and parse_fleet_plan
 * checks each row on its own. check_fleet_plan then resolves each configuration folder, checks and
 * compiles each folder once, works out each unit's final address and node address, and refuses
 * duplicates. compile_unit_image relies on the folder and final values that check_fleet_plan sets,
 * so it must be called after it.
 */
#include "core/update/fleet_plan.h"

#include <map>
#include <memory>
#include <set>
#include <utility>

#include "core/common/addresses.h"
#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/image/compiler.h"
#include "core/image/configuration_check.h"
#include "core/tables/csv.h"
#include "core/update/update_protocol.h"

namespace qx {
namespace {

namespace fs = std::filesystem;

// A plan is a short list of units; a file much larger than this is no plan.
constexpr std::uintmax_t kMaxPlanBytes = 4u * 1024u * 1024u;

// A fault on a plan line, naming the column by its header name.
Status row_fault(int line, const char* column, const std::string& fault) {
    return csv_line_fault(line, std::string("column ") + column + ": " + fault);
}

// An address a unit is found at or gets: dotted IPv4, each part 0..255, nothing else.
bool plan_address(std::string_view text) {
    // A space is refused before ipv4_text_check sees the text.
    return !text.empty() && text.find(' ') == std::string_view::npos && ipv4_text_check(text);
}

std::array<std::uint8_t, 4> octets(std::string_view address) {
    const std::uint32_t value = ipv4_text_value(address).value_or(0);
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

std::string dotted(const std::array<std::uint8_t, 4>& a) {
    return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." +
           std::to_string(a[3]);
}

} // namespace

Result<std::vector<FleetUnit>> parse_fleet_plan(std::string_view text) {
    std::vector<CsvRecord> records;
    // The separator is taken from the text itself.
    if (Status s = parse_csv(text, records, csv_separator(text)); !s)
        return s;
    if (records.empty())
        return Status::failure("the plan is empty: it needs a header line naming the columns " +
                               std::string("serial, address, configuration, new_address, devicenet_id"));
    // Where each column stands in the header.
    std::array<std::size_t, kFleetPlanColumns.size()> at{};
    const CsvRecord& header = records.front();
    // Columns are found by trimmed name, in any order. Extra columns are ignored, and when a name
    // appears twice the first one counts.
    for (std::size_t c = 0; c < kFleetPlanColumns.size(); ++c) {
        bool found = false;
        for (std::size_t i = 0; i < header.fields.size() && !found; ++i)
            if (trim(header.fields[i]) == kFleetPlanColumns[c]) {
                at[c] = i;
                found = true;
            }
        if (!found)
            return csv_line_fault(header.line,
                                  std::string("the header has no column \"") + kFleetPlanColumns[c] + "\"");
    }
    std::vector<FleetUnit> units;
    for (std::size_t r = 1; r < records.size(); ++r) {
        const CsvRecord& record = records[r];
        // A row shorter than the header reads its missing fields as empty.
        const auto field = [&](std::size_t c) -> std::string {
            return at[c] < record.fields.size() ? std::string(trim(record.fields[at[c]])) : std::string();
        };
        bool blank = true;
        for (const std::string& f : record.fields)
            blank = blank && trim(f).empty();
        if (blank)
            continue; // a spreadsheet's empty row
        FleetUnit unit;
        unit.line = record.line;
        unit.serial = field(0);
        unit.address = field(1);
        const std::string configuration = field(2);
        unit.new_address = field(3);
        const std::string devicenet_id = field(4);
        // Checks run in column order and the first fault ends the whole parse, so a plan with
        // several bad rows reports only the first.
        if (unit.serial.empty())
            return row_fault(unit.line, "serial", "empty");
        if (!update::is_serial_number(unit.serial))
            return row_fault(unit.line, "serial",
                             "\"" + unit.serial + "\" is no serial number (1 to 32 letters, digits, - or _)");
        if (!plan_address(unit.address))
            return row_fault(unit.line, "address", "\"" + unit.address + "\" is not an IPv4 address");
        if (configuration.empty())
            return row_fault(unit.line, "configuration", "empty");
        unit.configuration = path_from_utf8(configuration);
        if (!unit.new_address.empty() && !plan_address(unit.new_address))
            return row_fault(unit.line, "new_address", "\"" + unit.new_address + "\" is not an IPv4 address");
        if (!devicenet_id.empty()) {
            const std::optional<std::int32_t> id = parse_int(devicenet_id);
            // Besides the range, only plain decimal digits pass, so a sign or any other character
            // is refused.
            if (!id || *id < 0 || *id > kMaxDeviceNetId ||
                devicenet_id.find_first_not_of("0123456789") != std::string::npos)
                return row_fault(unit.line, "devicenet_id",
                                 "\"" + devicenet_id + "\" is not a DeviceNet node address (0 to 63)");
            unit.devicenet_id = *id;
        }
        units.push_back(std::move(unit));
    }
    // A header with only blank rows under it is refused too.
    if (units.empty())
        return Status::failure("the plan names no unit");
    return units;
}

Status check_fleet_plan(std::vector<FleetUnit>& units, const fs::path& base, const StringTable& strings) {
    // Each configuration once: its verdict and the settings it gives.
    struct Verdict {
        Status status;
        ParamBlock param;
    };
    // Keyed by the resolved folder, so units that share a configuration check and compile it only
    // once; a failed verdict is kept as well.
    std::map<fs::path, Verdict> verdicts;
    std::map<std::string, int> serials;   // serial -> line
    std::map<std::string, int> addresses; // final address -> line
    std::map<std::pair<fs::path, int>, int> node_ids;
    for (FleetUnit& unit : units) {
        // A relative folder is taken from `base`, which is the plan's own folder when
        // read_fleet_plan calls this.
        unit.configuration_folder =
            unit.configuration.is_absolute() ? unit.configuration : base / unit.configuration;
        auto found = verdicts.find(unit.configuration_folder);
        if (found == verdicts.end()) {
            Verdict verdict{Status::success(), {}};
            std::error_code ec;
            // The error_code form keeps a failing query from throwing; the folder then reads as
            // missing.
            if (!fs::is_directory(unit.configuration_folder, ec)) {
                verdict.status =
                    Status::failure("no configuration folder " + shown_path(unit.configuration_folder));
            } else if (Status s = check_configuration_folder(unit.configuration_folder, strings); !s) {
                verdict.status =
                    Status::failure("the configuration " + shown_path(unit.configuration_folder) +
                                    " does not pass its checks: " + s.error);
            } else {
                auto image = std::make_unique<ConfigImage>();
                if (Status c = Compile_Bin(*image, CompileSources::in_folder(unit.configuration_folder)); !c)
                    verdict.status =
                        Status::failure("the configuration " + shown_path(unit.configuration_folder) +
                                        " does not compile: " + c.error);
                else
                    verdict.param = image->param;
            }
            found = verdicts.emplace(unit.configuration_folder, std::move(verdict)).first;
        }
        // Every unit naming a failed folder fails, but the first such unit ends the check.
        if (!found->second.status)
            return row_fault(unit.line, "configuration", found->second.status.error);
        const ParamBlock& param = found->second.param;
        // Both branches pass through dotted, so the final address is always plain dotted decimal
        // and the duplicate check below compares one form.
        unit.final_address =
            unit.new_address.empty() ? dotted(param.IP_Address) : dotted(octets(unit.new_address));
        // With no node address in the plan, the configuration's own node address is used.
        unit.final_devicenet_id =
            unit.devicenet_id ? *unit.devicenet_id : static_cast<int>(param.node_address);

        // Serial numbers and final addresses must be unique across the whole plan, but node
        // addresses only among units that share a configuration folder. For example, two units of
        // one folder both left without devicenet_id get the same node address, and the second is
        // refused.
        if (const auto [it, added] = serials.emplace(unit.serial, unit.line); !added)
            return row_fault(unit.line, "serial",
                             "the unit " + unit.serial + " is already planned on line " +
                                 std::to_string(it->second));
        if (const auto [it, added] = addresses.emplace(unit.final_address, unit.line); !added)
            return row_fault(unit.line, "new_address",
                             "the address " + unit.final_address + " is already given on line " +
                                 std::to_string(it->second));
        if (const auto [it, added] =
                node_ids.emplace(std::pair(unit.configuration_folder, unit.final_devicenet_id), unit.line);
            !added)
            return row_fault(unit.line, "devicenet_id",
                             "the DeviceNet node address " + std::to_string(unit.final_devicenet_id) +
                                 " of this configuration is already given on line " +
                                 std::to_string(it->second));
    }
    return Status::success();
}

Result<std::vector<FleetUnit>> read_fleet_plan(const fs::path& plan, const StringTable& strings) {
    std::string text;
    // The size limit refuses an oversized file before it is parsed.
    if (Status s = read_file(plan, text, kMaxPlanBytes); !s)
        return s;
    Result<std::vector<FleetUnit>> units = parse_fleet_plan(text);
    if (!units)
        return Status::failure(shown_path(plan) + ": " + units.error());
    // Faults from both steps are prefixed with the plan's path.
    if (Status s = check_fleet_plan(*units, plan.parent_path(), strings); !s)
        return Status::failure(shown_path(plan) + ": " + s.error);
    return units;
}

Status compile_unit_image(ConfigImage& image, const FleetUnit& unit) {
    // Compiled afresh from the folder, because the checked verdict kept only the parameters.
    if (Status s = Compile_Bin(image, CompileSources::in_folder(unit.configuration_folder)); !s)
        return s;
    image.param.IP_Address = octets(unit.final_address);
    image.param.node_address = static_cast<std::uint32_t>(unit.final_devicenet_id);
    // Called after both overrides, so it works from the final address and node address rather than
    // the configuration's own.
    image.serialise();
    return Status::success();
}

} // namespace qx
