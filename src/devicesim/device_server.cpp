#include "devicesim/device_server.h"

#include <thread>

namespace qx::devicesim {

using namespace qx::update;

DeviceServer::DeviceServer(DeviceModel& model, DeviceOptions ports, FaultOptions faults)
    : model_(model), ports_(ports), faults_(faults) {}

Status DeviceServer::open(const Ipv4& address) {
    if (address[0] != 127)
        return Status::failure("The simulator listens on loopback only (127.0.0.0/8), not on " +
                               ipv4_text(address) + ".");
    const std::uint16_t ports[3] = {ports_.application_port, ports_.boot_port, ports_.data_port};
    for (int i = 0; i < 3; ++i) {
        if (const Status s = sockets_[i].open({address, ports[i]}); !s)
            return s;
        socket_ports_[i] = ports[i];
    }
    return Status::success();
}

void DeviceServer::run(const std::atomic<bool>& stop, const EventFn& on_event) {
    UdpSocket* const all[3] = {&sockets_[0], &sockets_[1], &sockets_[2]};
    std::vector<std::uint8_t> datagram;
    Endpoint peer;
    bool told_stop = false;
    while (!stop.load()) {
        const int ready = UdpSocket::wait_readable(all, std::chrono::milliseconds(50));
        if (ready < 0 || !sockets_[ready].receive(datagram, peer, std::chrono::milliseconds(0)))
            continue;
        ++stats_.received;
        if (faults_.stop_after && stats_.received > faults_.stop_after) {
            if (!told_stop && on_event)
                on_event({DeviceEvent::Kind::Refused,
                          "stopped answering after " + std::to_string(faults_.stop_after) + " packets"});
            told_stop = true;
            continue;
        }
        if (faults_.drop_every && stats_.received % faults_.drop_every == 0) {
            ++stats_.dropped;
            continue;
        }
        std::optional<std::vector<std::uint8_t>> answer = model_.handle(socket_ports_[ready], peer, datagram);
        if (on_event)
            for (const DeviceEvent& e : model_.take_events())
                on_event(e);
        else
            model_.take_events();
        if (!answer)
            continue;
        ++stats_.answered;
        if (faults_.corrupt_every && stats_.answered % faults_.corrupt_every == 0) {
            ++stats_.corrupted;
            // A different byte each time, header, payload and CRC alike.
            const std::size_t at = (stats_.answered * 7) % answer->size();
            (*answer)[at] ^= static_cast<std::uint8_t>(1u << (stats_.answered % 8));
        }
        if (faults_.delay.count() > 0)
            std::this_thread::sleep_for(faults_.delay);
        sockets_[ready].send_to(peer, *answer);
    }
}

} // namespace qx::devicesim
