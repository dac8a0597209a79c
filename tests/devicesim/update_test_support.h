#pragma once
// The device model behind an in-memory link: the transfer client and the device's rules tested
// without sockets, with losses and a device that stops on demand.
#include <deque>
#include <thread>

#include "core/update/transfer.h"
#include "devicesim/device_model.h"

namespace qx::test {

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
