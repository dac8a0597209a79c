#pragma once
// A plan for loading a line of converters: one row per unit, naming the unit (found at `address` by
// its serial number), the configuration folder it gets, and the Ethernet address and DeviceNet node
// address it takes (empty: the configuration's own). The whole plan is refused, naming the row,
// before anything is sent to any unit.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/common/result.h"
#include "core/image/config_image.h"
#include "core/strings/string_table.h"

namespace qx {

// The columns a plan must have, in any order (extra columns are ignored).
inline constexpr std::array<const char*, 5> kFleetPlanColumns = {"serial", "address", "configuration",
                                                                 "new_address", "devicenet_id"};
// DeviceNet node addresses.
inline constexpr int kMaxDeviceNetId = 63;

struct FleetUnit {
    int line = 0;       // the plan's line the row starts on (the header is line 1)
    std::string serial; // the unit's serial number, as Identify gives it
    std::string address;
    std::filesystem::path configuration; // as written; relative paths start at the plan's folder
    std::string new_address;             // empty: the configuration's own
    std::optional<int> devicenet_id;     // empty: the configuration's own

    // Filled by check_fleet_plan: the configuration folder resolved, and what the unit ends up with.
    std::filesystem::path configuration_folder;
    std::string final_address;
    int final_devicenet_id = 0;
};

// Reads a plan's text: "," or ";" between fields (as its header line shows), one header line naming
// the columns, then one row per unit. Each field is taken without the blanks around it. Refuses,
// naming the line and column, a missing column, an empty serial or one Identify cannot carry, an
// address or new address that is not a dotted IPv4 address, a DeviceNet node address that is not
// 0..63, and a plan without units.
Result<std::vector<FleetUnit>> parse_fleet_plan(std::string_view text);

// Checks the plan as a whole against its configurations (folders relative to `base`): each must pass
// the save checks; no two units may share a serial or end at one address, nor two units of one
// configuration at one DeviceNet node address. Fills each unit's resolved folder and final
// addresses. The first fault names its line.
Status check_fleet_plan(std::vector<FleetUnit>& units, const std::filesystem::path& base,
                        const StringTable& strings);

// parse_fleet_plan on the file, then check_fleet_plan against the file's folder.
Result<std::vector<FleetUnit>> read_fleet_plan(const std::filesystem::path& plan, const StringTable& strings);

// The image a unit gets: its configuration compiled, then its own address and DeviceNet node address
// put in place of the configuration's (the parameter block's checksum follows). Needs a checked unit.
Status compile_unit_image(ConfigImage& image, const FleetUnit& unit);

} // namespace qx
