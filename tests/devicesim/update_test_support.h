#pragma once
// The device model behind an in-memory link: the transfer client and the device's rules tested
// without sockets, with losses and a device that stops on demand; the jobs and images they load.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/image/compiler.h"
#include "core/image/config_image.h"
#include "core/update/transfer.h"
#include "devicesim/device_model.h"
#include "testkit/queued_link.h"
#include "testkit/update_job.h"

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

class ModelLink final : public QueuedLink {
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
            deliver(to, std::move(*answer));
        }
        model_.take_events();
        return true;
    }

private:
    devicesim::DeviceModel& model_;
};

} // namespace qx::test
