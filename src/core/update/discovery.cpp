/*
 * Reads the address ranges a discovery asks, runs the discovery itself over a DatagramLink, then
 * formats what it found for people and for JSON. discover sends one Identify request, the same
 * bytes for every address, in rounds paced to the settings' rate. Between sends it hands each
 * arriving datagram to one lambda, which keeps for each address whether it heard a unit, a refused
 * answer or nothing. Rounds skip addresses already heard, and the results are gathered in address
 * order only after the last listen.
 */
#include "core/update/discovery.h"

#include <algorithm>
#include <cstdio>
#include <random>

#include "core/common/addresses.h"
#include "core/common/json.h"
#include "core/common/text.h"

namespace qx::update {

namespace {

using Clock = std::chrono::steady_clock;

std::string shown(std::string_view text) {
    return "\"" + shown_text(std::string(text)) + "\"";
}

// An address of a range, or the reason it is none.
Result<std::uint32_t> range_end(std::string_view text, std::string_view whole) {
    if (const std::optional<std::uint32_t> v = dotted_quad_value(text))
        return *v;
    return Status::failure(shown(whole) + ": " + shown(text) +
                           " is not an IPv4 address (four numbers 0..255 joined by dots)");
}

// What one discovery keeps of each address of its range.
enum class Heard : std::uint8_t { Nothing, Unit, Refused };

} // namespace

Result<AddressRange> parse_address_range(std::string_view text, std::uint64_t limit) {
    AddressRange range;
    const std::size_t slash = text.find('/');
    // A dash counts as a range only when there is no slash; a text holding both goes to the prefix
    // branch and fails there on its base.
    if (const std::size_t dash = text.find('-');
        dash != std::string_view::npos && slash == std::string_view::npos) {
        const Result<std::uint32_t> first = range_end(text.substr(0, dash), text);
        if (!first)
            return first.status();
        const Result<std::uint32_t> last = range_end(text.substr(dash + 1), text);
        if (!last)
            return last.status();
        if (*last < *first)
            return Status::failure(shown(text) +
                                   ": the range runs backwards (its last address comes before its first)");
        range = {*first, *last};
    } else if (slash != std::string_view::npos) {
        const Result<std::uint32_t> base = range_end(text.substr(0, slash), text);
        if (!base)
            return base.status();
        const std::string_view prefix = text.substr(slash + 1);
        // The length check keeps stoi from overflowing and the digit check keeps it from throwing,
        // so both stoi calls only ever see one or two digits.
        if (prefix.empty() || prefix.size() > 2 ||
            prefix.find_first_not_of("0123456789") != std::string_view::npos ||
            std::stoi(std::string(prefix)) > 32)
            return Status::failure(shown(text) + ": the prefix length " + shown(prefix) +
                                   " is not a number 0..32");
        const int bits = std::stoi(std::string(prefix));
        const std::uint32_t host_mask = bits == 0 ? 0xFFFFFFFFu : (1u << (32 - bits)) - 1u;
        range = {*base & ~host_mask, *base | host_mask};
    } else {
        const Result<std::uint32_t> only = range_end(text, text);
        if (!only)
            return only.status();
        range = {*only, *only};
    }
    // The limit is checked on the range as written, so a /16 (65536 addresses) is refused with its
    // size rather than cut.
    if (range.size() > limit)
        return Status::failure(shown(text) + " holds " + std::to_string(range.size()) +
                               " addresses; at most " + std::to_string(limit) + " are asked at once");
    return range;
}

DiscoveryResult discover(DatagramLink& link, const AddressRange& range, const DiscoverySettings& settings,
                         const std::function<void(const DiscoveredUnit&)>& found,
                         const std::atomic<bool>* cancel) {
    DiscoveryResult result;
    // discover cuts the range instead of refusing it, for a range that did not come through
    // parse_address_range.
    const std::size_t count = static_cast<std::size_t>(std::min(range.size(), kMaxDiscoveryAddresses));
    const int rounds = std::max(1, settings.rounds);
    // With the defaults each round's share is 2000 / 4 = 500 ms. A share below 1 ms is raised to 1
    // ms, so the final listen still waits after the last send.
    const auto share = std::max(settings.timeout / rounds, std::chrono::milliseconds(1));
    // A rate of 5000 gives 5 datagrams per millisecond, and a rate below 1 counts as 1.
    const double per_millisecond = std::max(1, settings.rate) / 1000.0;

    // One number for the whole discovery: every repeat is the same request, and an answer to an
    // earlier discovery is no answer to this one.
    std::random_device seed;
    // Only the low 16 bits of the random value are kept.
    const auto sequence = static_cast<std::uint16_t>(seed());
    const std::vector<std::uint8_t> request =
        encode_packet({static_cast<std::uint8_t>(Command::Identify), sequence, {}});

    std::vector<Heard> heard(count, Heard::Nothing);
    std::vector<Identity> identities(count);
    std::vector<std::string> reasons(count);
    std::size_t waiting = count; // addresses that have not answered

    std::vector<std::uint8_t> bytes;
    Endpoint from;
    // Drops any datagram from another port, from outside the range asked, malformed, of another
    // type or with another sequence number, and counts it as ignored.
    const auto take = [&](const std::vector<std::uint8_t>& datagram, const Endpoint& sender) {
        const std::uint32_t at = ipv4_value(sender.address);
        Packet packet;
        if (sender.port != settings.port || at < range.first || at - range.first >= count ||
            decode_packet(datagram, packet) != DecodeError::None ||
            packet.type != (static_cast<std::uint8_t>(Command::Identify) | kAnswerFlag) ||
            packet.sequence != sequence) {
            ++result.ignored;
            return;
        }
        const std::size_t i = at - range.first;
        if (heard[i] == Heard::Unit) // a repeat's answer
            return;
        // Only an address's first answer lowers `waiting`, and a good answer after a refused one
        // still replaces the refusal with the unit.
        if (heard[i] == Heard::Nothing)
            --waiting;
        const Result<Identity> id = decode_identify_answer(packet.payload);
        if (!id) {
            heard[i] = Heard::Refused;
            reasons[i] = id.error();
            return;
        }
        heard[i] = Heard::Unit;
        identities[i] = *id;
        if (found)
            found({sender.address, *id});
    };
    const auto cancelled = [&] { return cancel && cancel->load(); };
    // Takes what arrives until `until`, or until every address has answered.
    const auto listen_until = [&](Clock::time_point until) {
        while (waiting > 0 && !cancelled()) {
            // Rounded up, so that less than a millisecond left still waits one millisecond instead
            // of ending the loop.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
            if (left.count() <= 0)
                return;
            if (link.receive(bytes, from, left))
                take(bytes, from);
        }
    };
    // Takes what already waits, without waiting.
    const auto drain = [&] {
        while (link.receive(bytes, from, std::chrono::milliseconds(0)))
            take(bytes, from);
    };

    const auto start = Clock::now();
    auto last_send = start;
    for (int round = 0; round < rounds && waiting > 0 && !cancelled(); ++round) {
        // Round n starts no earlier than n shares after the start, and round 0 starts at once.
        listen_until(start + share * round);
        // Each round paced from its own start: the n-th datagram goes no earlier than n / rate after it.
        const auto round_start = Clock::now();
        std::uint64_t paced = 0;
        for (std::size_t i = 0; i < count && waiting > 0 && !cancelled(); ++i) {
            if (heard[i] != Heard::Nothing)
                continue;
            // The turn of the paced-th send: with rate 5000 the fourth send (paced 3) goes 3 *
            // 1000 / 5 = 600 microseconds after the round starts.
            const auto turn = round_start + std::chrono::microseconds(static_cast<std::int64_t>(
                                                static_cast<double>(paced) * 1000.0 / per_millisecond));
            if (turn > Clock::now())
                listen_until(turn);
            // The address may have answered an earlier round while this one waited.
            if (heard[i] != Heard::Nothing)
                continue;
            if (link.send({ipv4_of(range.first + static_cast<std::uint32_t>(i)), settings.port}, request))
                ++result.sent;
            else
                ++result.send_failures;
            // A failed send still takes its turn, so a run of failures does not speed up the sends
            // after it.
            ++paced;
            last_send = Clock::now();
            drain();
        }
    }
    // The last listen ends at the time-out, or one share after the last send when sending ran past
    // it. With the defaults and a last send at 2300 ms, it waits until 2800 ms.
    listen_until(std::max(start + settings.timeout, last_send + share));
    result.cancelled = cancelled();

    // The lists are built only here, by walking the addresses in order, which is why both are in
    // address order and never share an address.
    for (std::size_t i = 0; i < count; ++i) {
        const Ipv4 address = ipv4_of(range.first + static_cast<std::uint32_t>(i));
        if (heard[i] == Heard::Unit)
            result.units.push_back({address, identities[i]});
        else if (heard[i] == Heard::Refused)
            result.refused.push_back({address, reasons[i]});
    }
    return result;
}

Result<Identity> identify_unit(DatagramLink& link, const Ipv4& address, const DiscoverySettings& settings) {
    const std::uint32_t at = ipv4_value(address);
    // Asks a one-address range, so rounds and time-out apply as they do in a full discovery.
    const DiscoveryResult found = discover(link, {at, at}, settings);
    if (!found.units.empty())
        return found.units.front().identity;
    if (!found.refused.empty())
        return Status::failure(ipv4_text(address) + " answered, but " + found.refused.front().reason);
    return Status::failure("no unit answered at " + ipv4_text(address) + " within " +
                           std::to_string(settings.timeout.count()) + " ms");
}

std::string crc_text(std::uint32_t crc) {
    char text[12];
    // Eight hex digits and the terminating NUL fit in the 12-byte buffer.
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(crc));
    return text;
}

std::string unit_line(const DiscoveredUnit& unit, std::size_t serial_width) {
    const Identity& id = unit.identity;
    std::string line = ipv4_text(unit.address);
    // Padded to 15 characters, the length of the longest dotted address, so the columns after it
    // line up.
    line.resize(std::max<std::size_t>(line.size(), 15), ' ');
    line += "  " + id.serial +
            std::string(serial_width > id.serial.size() ? serial_width - id.serial.size() : 0, ' ');
    line += "  " + mac_text(id.mac);
    line += "  firmware " + (id.firmware_valid ? version_text(id.firmware_version) : std::string("none"));
    line += "  boot loader " + version_text(id.boot_loader_version);
    line += id.program == RunningProgram::Application ? "  in application" : "  in boot loader";
    if (!id.configuration_valid)
        return line + "  not configured";
    const AddressSettings& a = id.settings;
    line += "  image " + crc_text(id.image_crc) + "  IP " + ipv4_text(a.ip_address) + "  mask " +
            ipv4_text(a.subnet_mask) + "  gateway " +
            (a.gateway == Ipv4{255, 255, 255, 255} ? std::string("none") : ipv4_text(a.gateway)) +
            "  DNet_ID " + std::to_string(a.dnet_id);
    return line;
}

std::string unit_json(const DiscoveredUnit& unit) {
    const Identity& id = unit.identity;
    JsonObject settings;
    if (id.configuration_valid)
        settings.str("ip_address", ipv4_text(id.settings.ip_address))
            .str("subnet_mask", ipv4_text(id.settings.subnet_mask))
            .str("gateway", ipv4_text(id.settings.gateway))
            .num("DNet_ID", id.settings.dnet_id);
    return JsonObject()
        .str("address", ipv4_text(unit.address))
        .str("serial", id.serial)
        .str("mac", mac_text(id.mac))
        .raw("firmware", id.firmware_valid ? json_string(version_text(id.firmware_version)) : "null")
        .str("boot_loader", version_text(id.boot_loader_version))
        .str("program", id.program == RunningProgram::Application ? "application" : "boot_loader")
        .boolean("configured", id.configuration_valid)
        .str("image_crc", crc_text(id.image_crc))
        .raw("settings", settings.text())
        .text();
}

} // namespace qx::update
