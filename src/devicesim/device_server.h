#pragma once
// The device model on three UDP sockets of one loopback address, with the faults a test asks for.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "core/update/job_reader.h"
#include "devicesim/device_model.h"

namespace qx::devicesim {

struct FaultOptions {
    std::uint64_t drop_every = 0;       // every Nth received datagram is lost
    std::uint64_t corrupt_every = 0;    // every Nth answer leaves with one bit flipped
    std::chrono::milliseconds delay{0}; // every answer waits this long
    std::uint64_t stop_after = 0;       // after K received datagrams the device answers nothing more
};

struct ServerStats {
    std::uint64_t received = 0;
    std::uint64_t dropped = 0;
    std::uint64_t corrupted = 0;
    std::uint64_t answered = 0;
};

class DeviceServer {
public:
    DeviceServer(DeviceModel& model, DeviceOptions ports, FaultOptions faults);

    // Binds the application, command and data ports on `address`, which must lie in 127.0.0.0/8.
    Status open(const update::Ipv4& address);

    using EventFn = std::function<void(const DeviceEvent&)>;
    // Serves until `stop` is set (looked at every 50 ms). `on_event` hears the model's events and
    // the moment the device stops answering.
    void run(const std::atomic<bool>& stop, const EventFn& on_event = {});

    const ServerStats& stats() const { return stats_; }

private:
    DeviceModel& model_;
    DeviceOptions ports_;
    FaultOptions faults_;
    update::UdpSocket sockets_[3];
    std::uint16_t socket_ports_[3] = {0, 0, 0};
    ServerStats stats_;
};

} // namespace qx::devicesim
