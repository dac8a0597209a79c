#pragma once
// The device model on three UDP sockets of one loopback address, with the faults a test asks for.
// One thread serves one device (run) or a whole line of them (serve_together): nothing blocks but
// the wait for the next datagram, and late answers wait in a queue instead of a sleep.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

#include "core/update/job_reader.h"
#include "devicesim/device_model.h"

namespace qx::devicesim {

struct FaultOptions {
    std::uint64_t drop_every = 0;       // every Nth received datagram is lost
    std::uint64_t corrupt_every = 0;    // every Nth answer leaves with one bit flipped
    std::chrono::milliseconds delay{0}; // every answer waits this long
    std::uint64_t stop_after = 0;       // after K received datagrams the device answers nothing more
    double loss = 0;                    // this fraction of the answers is lost, drawn at random...
    std::uint64_t loss_seed = 1;        // ...from a sequence this number starts, the same every run
};

struct ServerStats {
    std::uint64_t received = 0;
    std::uint64_t dropped = 0;
    std::uint64_t corrupted = 0;
    std::uint64_t answered = 0;
    std::uint64_t lost = 0; // answers lost to FaultOptions::loss
    ServerStats& operator+=(const ServerStats& other);
};

class DeviceServer {
public:
    using Clock = std::chrono::steady_clock;
    using EventFn = std::function<void(const DeviceEvent&)>;

    DeviceServer(DeviceModel& model, DeviceOptions ports, FaultOptions faults);

    // Binds the application, command and data ports on `address`, which must lie in 127.0.0.0/8.
    Status open(const update::Ipv4& address);
    // Listens on `address` instead (the device restarted there); answers still waiting are lost. On
    // failure it keeps listening where it was.
    Status move_to(const update::Ipv4& address);
    const update::Ipv4& address() const { return address_; }

    // Serves until `stop` is set (looked at every 50 ms). `on_event` hears the model's events and
    // the moment the device stops answering.
    void run(const std::atomic<bool>& stop, const EventFn& on_event = {});

    // For a thread that serves many: its three sockets, to wait on with the others'.
    void add_sockets(std::vector<update::UdpSocket*>& sockets);
    // Takes the datagram waiting on socket `index` (0..2 as add_sockets gave them) and answers it,
    // at once or, with a delay, through send_due.
    void serve(std::size_t index, const EventFn& on_event);
    // Sends the delayed answers due by `now`; when the next one is due (time_point::max() when none
    // waits).
    Clock::time_point send_due(Clock::time_point now);

    const ServerStats& stats() const { return stats_; }

private:
    struct Delayed {
        Clock::time_point due;
        std::size_t socket = 0;
        update::Endpoint peer;
        std::vector<std::uint8_t> bytes;
    };
    // True when the loss draws this answer.
    bool draw_loss();

    DeviceModel& model_;
    DeviceOptions ports_;
    FaultOptions faults_;
    update::Ipv4 address_{};
    update::UdpSocket sockets_[3];
    std::uint16_t socket_ports_[3] = {0, 0, 0};
    ServerStats stats_;
    bool told_stop_ = false;
    std::uint64_t loss_state_ = 0;
    std::deque<Delayed> delayed_; // one delay for all: the queue is in the order they fall due
    std::vector<std::uint8_t> datagram_;
};

// Serves `servers` from this one thread until `stop` is set: one wait over all their sockets, each
// datagram to its device. `on_event` hears every event with the index of its server; `between`, when
// given, runs after each wait (at least every 50 ms), where the caller may move or change servers.
using LineEventFn = std::function<void(std::size_t server, const DeviceEvent&)>;
void serve_together(std::span<DeviceServer* const> servers, const std::atomic<bool>& stop,
                    const LineEventFn& on_event, const std::function<void()>& between = {});

} // namespace qx::devicesim
