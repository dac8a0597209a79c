#pragma once
// The device model behind an in-memory link: the transfer client and the device's rules tested
// without sockets, with losses and a device that stops on demand; the jobs and images they load.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "core/image/compiler.h"
#include "core/image/config_image.h"
#include "core/update/device_map.h"
#include "core/update/transfer.h"
#include "devicesim/device_model.h"

namespace qx::test {

// A configuration image the device takes: the sample configuration compiled, its parameter block
// changed by `change` when given.
inline std::vector<std::uint8_t> compiled_sample(const std::function<void(ParamBlock&)>& change = {}) {
    auto compiled = std::make_unique<ConfigImage>();
    const Status s = Compile_Bin(
        *compiled, CompileSources::in_folder(std::filesystem::path(QX_TEST_DATA) / "compile" / "sample"));
    EXPECT_TRUE(s) << s.error;
    if (change) {
        change(compiled->param);
        compiled->serialise();
    }
    const std::string_view bytes = compiled->bytes();
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The job of an update of the device at `address` on the default ports: one operation per file, a
// firmware (bank 1) with its CSS, a configuration (bank 2) without; the last one starts the
// application.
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

class ModelLink final : public update::DatagramLink {
public:
    explicit ModelLink(devicesim::DeviceModel& model) : model_(model) {}

    std::uint64_t drop_every = 0;    // every Nth datagram sent is lost
    std::uint64_t corrupt_every = 0; // every Nth answer arrives with one bit flipped
    std::uint64_t stop_after = 0;    // the device hears nothing after this many datagrams
    std::uint64_t sent = 0;
    std::uint64_t answers = 0;
    update::Endpoint local{{127, 0, 0, 1}, 40000};
    std::vector<update::Packet> received; // what reached the device, in order

    bool send(const update::Endpoint& to, std::span<const std::uint8_t> bytes) override {
        ++sent;
        if ((drop_every && sent % drop_every == 0) || (stop_after && sent > stop_after))
            return true;
        if (update::Packet p; update::decode_packet(bytes, p) == update::DecodeError::None)
            received.push_back(std::move(p));
        if (auto answer = model_.handle(to.port, local, bytes)) {
            if (corrupt_every && ++answers % corrupt_every == 0)
                (*answer)[answer->size() / 2] ^= 0x04;
            queue_.push_back({to, std::move(*answer)});
        }
        model_.take_events();
        return true;
    }
    bool receive(std::vector<std::uint8_t>& bytes, update::Endpoint& from,
                 std::chrono::milliseconds timeout) override {
        if (queue_.empty()) {
            std::this_thread::sleep_for(timeout);
            return false;
        }
        from = queue_.front().first;
        bytes = std::move(queue_.front().second);
        queue_.pop_front();
        return true;
    }

private:
    devicesim::DeviceModel& model_;
    std::deque<std::pair<update::Endpoint, std::vector<std::uint8_t>>> queue_;
};

} // namespace qx::test
