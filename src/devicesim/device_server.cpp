/*
 * Runs a DeviceModel behind three UDP sockets on one loopback address and adds the faults that
 * FaultOptions asks for. open binds all three ports into temporaries first and only then swaps
 * them in. serve takes one waiting datagram, counts it in stats_, and applies stop, drop,
 * corruption, random loss and delay in that order. It then either sends the model's answer at once
 * or queues it in delayed_ for send_due. serve_together drives any number of servers from one
 * thread: it waits on all their sockets at once, serves each ready socket, then sends the answers
 * that are due. run is serve_together with a single server.
 */
#include "devicesim/device_server.h"

#include <algorithm>

namespace qx::devicesim {

using namespace qx::update;

namespace {

// Upper bound on one wait, so `stop` and `between` are looked at this often even when no datagram
// comes and no delayed answer is due.
constexpr std::chrono::milliseconds kLongestWait{50};

// SplitMix64: a short, well-mixed sequence that is the same on every system and library, so that a
// seed loses the same answers everywhere.
std::uint64_t next_random(std::uint64_t& state) {
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

} // namespace

ServerStats& ServerStats::operator+=(const ServerStats& other) {
    received += other.received;
    dropped += other.dropped;
    corrupted += other.corrupted;
    answered += other.answered;
    lost += other.lost;
    return *this;
}

// loss_state_ starts at the seed, and each draw_loss call advances it by one step.
DeviceServer::DeviceServer(DeviceModel& model, DeviceOptions ports, FaultOptions faults)
    : model_(model), ports_(ports), faults_(faults), loss_state_(faults.loss_seed) {}

Status DeviceServer::open(const Ipv4& address) {
    if (address[0] != 127)
        return Status::failure("The simulator listens on loopback only (127.0.0.0/8), not on " +
                               ipv4_text(address) + ".");
    const std::uint16_t ports[3] = {ports_.application_port, ports_.boot_port, ports_.data_port};
    UdpSocket opened[3];
    // All three are bound into the local array first, so if any of them fails, sockets_ and
    // socket_ports_ are left untouched.
    for (int i = 0; i < 3; ++i)
        if (const Status s = opened[i].open({address, ports[i]}); !s)
            return s;
    // Index 0 is the application port, 1 the boot port and 2 the data port; serve uses the same
    // index to find the port in socket_ports_.
    for (int i = 0; i < 3; ++i) {
        sockets_[i] = std::move(opened[i]);
        socket_ports_[i] = ports[i];
    }
    address_ = address;
    return Status::success();
}

Status DeviceServer::move_to(const Ipv4& address) {
    // The new sockets are opened before the old ones close, so a failure leaves the device where it was.
    if (const Status s = open(address); !s)
        return s;
    // Answers still queued would otherwise leave from the new sockets, so they are discarded.
    delayed_.clear();
    return Status::success();
}

bool DeviceServer::draw_loss() {
    // A loss of zero or less returns before drawing, so while loss is off loss_state_ never moves.
    if (faults_.loss <= 0)
        return false;
    // The top 53 bits as a fraction in [0, 1).
    const double draw = static_cast<double>(next_random(loss_state_) >> 11) * 0x1.0p-53;
    // Example: with loss 0.05, an answer is lost when the draw falls in [0, 0.05), which is about
    // one answer in twenty.
    return draw < faults_.loss;
}

void DeviceServer::add_sockets(std::vector<UdpSocket*>& sockets) {
    // Appends exactly three pointers in index order; serve_together relies on this to turn a flat
    // index back into a server (at / 3) and a socket (at % 3).
    for (UdpSocket& s : sockets_)
        sockets.push_back(&s);
}

void DeviceServer::serve(std::size_t index, const EventFn& on_event) {
    Endpoint peer;
    // A zero timeout, because the caller has already waited for readability; this only takes what
    // is there, and if nothing was read it returns.
    if (!sockets_[index].receive(datagram_, peer, std::chrono::milliseconds(0)))
        return;
    ++stats_.received;
    // received is counted first, so stop_after 5 answers packets 1 to 5 and refuses from the 6th
    // on; told_stop_ makes the Refused event go out only once.
    if (faults_.stop_after && stats_.received > faults_.stop_after) {
        if (!told_stop_ && on_event)
            on_event({DeviceEvent::Kind::Refused,
                      "stopped answering after " + std::to_string(faults_.stop_after) + " packets"});
        told_stop_ = true;
        return;
    }
    // Counted on received, so drop_every 3 loses datagrams 3, 6, 9 and so on before the model sees
    // them; the stop check comes first, so refused packets are never counted as dropped.
    if (faults_.drop_every && stats_.received % faults_.drop_every == 0) {
        ++stats_.dropped;
        return;
    }
    // The model's events are passed on even when it gives no answer.
    std::optional<std::vector<std::uint8_t>> answer = model_.handle(socket_ports_[index], peer, datagram_);
    for (const DeviceEvent& e : model_.take_events())
        if (on_event)
            on_event(e);
    if (!answer)
        return;
    // answered counts every answer the model made, including those later corrupted, lost or
    // delayed, and corrupt_every keys on this count.
    ++stats_.answered;
    if (faults_.corrupt_every && stats_.answered % faults_.corrupt_every == 0) {
        ++stats_.corrupted;
        // A different byte each time, header, payload and CRC alike.
        const std::size_t at = (stats_.answered * 7) % answer->size();
        (*answer)[at] ^= static_cast<std::uint8_t>(1u << (stats_.answered % 8));
    }
    // Loss is drawn after corruption, so a lost answer may already have been counted as corrupted.
    if (draw_loss()) {
        ++stats_.lost;
        return;
    }
    // Every answer gets the same delay, so pushing at the back keeps the queue in due order, which
    // send_due needs.
    if (faults_.delay.count() > 0) {
        delayed_.push_back({Clock::now() + faults_.delay, index, peer, std::move(*answer)});
        return;
    }
    sockets_[index].send_to(peer, *answer);
}

DeviceServer::Clock::time_point DeviceServer::send_due(Clock::time_point now) {
    // Stops at the first entry that is not yet due; because all entries share one delay, the ones
    // behind it are due no earlier.
    while (!delayed_.empty() && delayed_.front().due <= now) {
        const Delayed& d = delayed_.front();
        sockets_[d.socket].send_to(d.peer, d.bytes);
        delayed_.pop_front();
    }
    return delayed_.empty() ? Clock::time_point::max() : delayed_.front().due;
}

void DeviceServer::run(const std::atomic<bool>& stop, const EventFn& on_event) {
    // A one-element array lets the single server go through the same loop; the server index handed
    // to the line callback is always 0 and is dropped.
    DeviceServer* const self[] = {this};
    serve_together(self, stop, [&](std::size_t, const DeviceEvent& e) {
        if (on_event)
            on_event(e);
    });
}

void serve_together(std::span<DeviceServer* const> servers, const std::atomic<bool>& stop,
                    const LineEventFn& on_event, const std::function<void()>& between) {
    std::vector<UdpSocket*> sockets;
    std::vector<std::size_t> ready;
    using Clock = DeviceServer::Clock;
    Clock::time_point next_due = Clock::time_point::max();
    while (!stop.load()) {
        // Again each time: a server that moved has other sockets.
        sockets.clear();
        for (DeviceServer* server : servers)
            server->add_sockets(sockets);
        // With nothing queued the wait is the full 50 ms; otherwise it lasts until the earliest
        // due answer, rounded up to whole milliseconds and kept within 0 to 50 ms, so an answer
        // due in 12.3 ms gives a 13 ms wait.
        auto wait = kLongestWait;
        if (next_due != Clock::time_point::max())
            wait = std::clamp(std::chrono::ceil<std::chrono::milliseconds>(next_due - Clock::now()),
                              std::chrono::milliseconds(0), kLongestWait);
        UdpSocket::wait_readable(sockets, wait, ready);
        for (const std::size_t at : ready) {
            // Example: ready index 7 belongs to server 7 / 3 = 2, socket 7 % 3 = 1, its boot port.
            const std::size_t server = at / 3;
            servers[server]->serve(at % 3, [&](const DeviceEvent& e) {
                if (on_event)
                    on_event(server, e);
            });
        }
        // Recomputed from every server after each round, so answers queued by this round's serve
        // calls are included.
        next_due = Clock::time_point::max();
        const auto now = Clock::now();
        for (DeviceServer* server : servers)
            next_due = std::min(next_due, server->send_due(now));
        // Runs after this round's serving and before the sockets are gathered again, so a server
        // moved here is waited on with its new sockets in the next round.
        if (between)
            between();
    }
}

} // namespace qx::devicesim
