#pragma once
// The updater's job for a simulated device, as the tests and benchmarks of the transfer build it.
#include <cstdint>
#include <utility>
#include <vector>

#include "core/update/device_map.h"
#include "core/update/job_reader.h"
#include "devicesim/device_model.h"

namespace qx::test {

// An update of the device at `address` on the default ports, with its default protection code: one
// operation per file (bank, bytes), a firmware (bank 1) with its CSS, a configuration (bank 2)
// without; the last one starts the application.
inline update::UpdaterJob update_job(const update::Ipv4& address,
                                     std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> files,
                                     bool read_back) {
    using namespace qx::update;
    UpdaterJob job;
    job.device_address = address;
    job.application_port = 10000;
    job.boot_port = 2008;
    job.boot_port_sec = 2007;
    job.address_protection = kProtectionAddress;
    job.protection_code = devicesim::kDefaultProtectionCode;
    int n = 0;
    for (auto& [bank, bytes] : files) {
        JobOperation op;
        op.number = ++n;
        op.device_address = job.device_address;
        op.port = job.boot_port;
        op.port_sec = job.boot_port_sec;
        op.bank_type = bank;
        op.start_address = bank == 1 ? kFirmwareArea.start : kConfigurationArea.start;
        op.bytes = bytes;
        op.read_back = read_back;
        op.write_css = bank == 1;
        op.address_css = bank == 1 ? kFirmwareCssAddress : kConfigurationCssAddress;
        op.command_css = kCssValidate;
        op.go_to_app_after = n == static_cast<int>(files.size());
        job.operations.push_back(op);
    }
    return job;
}

} // namespace qx::test
