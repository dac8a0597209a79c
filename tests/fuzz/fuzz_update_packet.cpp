// Fuzz target: any bytes as datagrams to the updater's packet decoder and to the simulated device.
// A packet that decodes encodes back to the same bytes, and so does an Identify answer; whatever a peer
// sends, the boot loader, the boot records and the protection code stay as they were unless the protocol
// allows the change.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/update/device_map.h"
#include "core/update/update_protocol.h"
#include "devicesim/device_model.h"

namespace {

using namespace qx::update;
using namespace qx::devicesim;

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    Packet packet;
    if (decode_packet(input, packet) == DecodeError::None) {
        const std::vector<std::uint8_t> again = encode_packet(packet);
        check(std::equal(again.begin(), again.end(), input.begin(), input.end()));
    }
    if (const auto identity = decode_identity(input)) {
        const std::vector<std::uint8_t> again = encode(*identity);
        check(std::equal(again.begin(), again.end(), input.begin(), input.end()));
    }
    static Flash flash;
    flash.make_factory(kDefaultProtectionCode);
    const std::vector<std::uint8_t> boot_loader(flash.read(0, kBootLoaderArea.size).begin(),
                                                flash.read(0, kBootLoaderArea.size).end());
    DeviceModel device(flash, {});
    const Endpoint peer{{127, 0, 0, 1}, 40000};
    std::uint16_t sequence = 0;
    auto send = [&](std::uint16_t port, std::uint8_t type, std::span<const std::uint8_t> payload) {
        const auto answer = device.handle(
            port, peer,
            encode_packet({type, ++sequence, std::vector<std::uint8_t>(payload.begin(), payload.end())}));
        if (answer) {
            Packet p;
            check(decode_packet(*answer, p) == DecodeError::None);
            check(p.type == (type | kAnswerFlag) && p.sequence == sequence);
        }
    };
    send(10000, static_cast<std::uint8_t>(Command::GoToBoot), {});
    const std::vector<std::uint8_t> unlock =
        encode(UnlockRequest{kProtectionAddress, kDefaultProtectionCode});
    send(2008, static_cast<std::uint8_t>(Command::Unlock), unlock);
    // Then records of [port 0..2][type][length][payload...], each wrapped into a good packet, so that
    // the device's rules (not only the CRC) see the input.
    static constexpr std::uint16_t ports[3] = {10000, 2008, 2007};
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::uint16_t port = ports[data[at] % 3];
        const std::uint8_t type = data[at + 1];
        const std::size_t length = std::min<std::size_t>(data[at + 2] * 8u, size - at - 3);
        send(port, type, input.subspan(at + 3, length));
        at += 3 + length;
    }
    check(std::equal(boot_loader.begin(), boot_loader.end(), flash.read(0, kBootLoaderArea.size).begin()));
    check(flash.read(kProtectionAddress, 1)[0] == kDefaultProtectionCode);
    return 0;
}
