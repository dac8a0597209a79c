/*
 * Predicts the bytes the converter places in its DeviceNet input area, from an image and a live
 * state of object values per request. place() chooses per request between bit placement for coil
 * and discrete-input functions, 32-bit float pairs when kConversionFloat is set, and plain 16-bit
 * registers, honouring Position, Bit, NPoint and the swap flags. Writes past the end of the area
 * are dropped. predicted_input_area applies each in-use read request in table order, then, when
 * error check is on, clears an 8-byte error report and sets one bit per IP list entry in error.
 * values() gives the same conversions as numbers.
 */
#include "core/image/converter_model.h"

#include <bit>
#include <cmath>

namespace qx::model {

namespace {

// An out-of-range write is dropped silently, so a request placed near the end fills only the bytes
// that fit.
void put_byte(std::span<std::uint8_t> area, std::size_t at, std::uint8_t value) {
    if (at < area.size())
        area[at] = value;
}

void put_u32(std::span<std::uint8_t> area, std::size_t at, std::uint32_t value) {
    for (std::size_t k = 0; k < 4; ++k)
        put_byte(area, at + k, static_cast<std::uint8_t>(value >> (8 * k)));
}

bool flag(const RequestRecord& r, std::uint8_t conversion_bit) {
    return (r.conversion_flags & conversion_bit) != 0;
}

// Where register `k` of a request goes among its registers: Swap_W exchanges the two of each
// pair; a last odd register keeps its place.
std::size_t register_slot(const RequestRecord& r, std::size_t k, std::size_t count) {
    if ((r.write_flags & kWriteSwapW) == 0)
        return k;
    // With Swap_W set, k ^ 1 pairs 0↔1 and 2↔3. With count 5, register 4's partner would be 5,
    // which is outside the count, so register 4 stays in slot 4.
    const std::size_t partner = k ^ 1U;
    return partner < count ? partner : k;
}

void place_bits(const RequestRecord& r, std::span<const std::uint16_t> objects,
                std::span<std::uint8_t> area) {
    // Bits count from the Position byte: Position 3, Bit 2 gives bit 26, which is byte 3, bit 2.
    const std::size_t first = static_cast<std::size_t>(r.Position) * 8 + r.Bit;
    const std::size_t count = std::min<std::size_t>(objects.size(), r.NPoint);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t bit = first + k;
        // Later bits lie further along, so the first bit past the area ends the loop.
        if (bit / 8 >= area.size())
            return;
        const auto mask = static_cast<std::uint8_t>(1U << (bit % 8));
        // Each target bit is set or cleared, replacing what an earlier request left there, while
        // the other bits of the byte are kept.
        if (objects[k] != 0)
            area[bit / 8] |= mask;
        else
            area[bit / 8] &= static_cast<std::uint8_t>(~mask);
    }
}

void place_registers(const RequestRecord& r, std::span<const std::uint16_t> objects,
                     std::span<std::uint8_t> area) {
    const std::size_t count = std::min<std::size_t>(objects.size(), r.NPoint);
    const bool high_first = (r.write_flags & kWriteSwap) != 0;
    for (std::size_t k = 0; k < count; ++k) {
        // Position is a byte offset and each register takes two bytes. With Position 10 and
        // Swap_W, register 1 goes to slot 0, at byte 10.
        const std::size_t at = r.Position + 2 * register_slot(r, k, count);
        const auto low = static_cast<std::uint8_t>(objects[k] & 0xFF);
        const auto high = static_cast<std::uint8_t>(objects[k] >> 8);
        put_byte(area, at, high_first ? high : low);
        put_byte(area, at + 1, high_first ? low : high);
    }
}

void place_floats(const RequestRecord& r, std::span<const std::uint16_t> objects,
                  std::span<std::uint8_t> area) {
    const std::size_t count = std::min<std::size_t>(objects.size(), r.NPoint);
    std::size_t k = 0;
    // Each pair (k, k+1) becomes one 32-bit value at Position + 2k, stored low byte first. Swap
    // and Swap_W are not consulted here.
    for (; k + 1 < count; k += 2)
        put_u32(area, r.Position + 2 * k, float_pair_value(r, objects[k], objects[k + 1]));
    if (k < count) { // a last odd register goes as a register, low byte first
        put_byte(area, r.Position + 2 * k, static_cast<std::uint8_t>(objects[k] & 0xFF));
        put_byte(area, r.Position + 2 * k + 1, static_cast<std::uint8_t>(objects[k] >> 8));
    }
}

} // namespace

bool moves_bits(const RequestRecord& r) {
    switch (r.function_code) {
    case FunctionReadCoils:
    case FunctionReadDiscreteInputs:
    case FunctionWriteSingleCoil:
    case FunctionWriteMultipleCoils:
        return true;
    default:
        return false;
    }
}

Scaling scaling(std::uint8_t operation_code) {
    static constexpr std::uint32_t kFactors[] = {1, 10, 100, 1000, 10000};
    if (operation_code >= 1 && operation_code <= 4)
        return {true, kFactors[operation_code]};
    if (operation_code >= 5 && operation_code <= 8)
        return {false, kFactors[operation_code - 4]};
    return {};
}

std::uint32_t float_pair_value(const RequestRecord& r, std::uint16_t first, std::uint16_t second) {
    // Without the flag, the first register is the high word: 0x4120 then 0x0000 gives 0x41200000,
    // which is 10.0f. With operation code 1 that becomes 1.
    const bool little = flag(r, kConversionLittleEndian);
    const std::uint16_t high = little ? second : first;
    const std::uint16_t low = little ? first : second;
    const float single = std::bit_cast<float>(static_cast<std::uint32_t>(high) << 16 | low);
    // A NaN gives 0. Infinities reach the clamps below and saturate.
    if (std::isnan(single))
        return 0;
    const Scaling s = scaling(r.operation_code);
    const double scaled =
        s.divide ? static_cast<double>(single) / s.factor : static_cast<double>(single) * s.factor;
    const double rounded = std::round(scaled); // halves away from zero
    if (flag(r, kConversionSigned)) {
        // The value is clamped to the int32 range and its two's-complement bits are kept, so -1.0
        // becomes 0xFFFFFFFF. The unsigned path clamps negatives to 0.
        const double kept = std::clamp(rounded, -2147483648.0, 2147483647.0);
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(kept));
    }
    return static_cast<std::uint32_t>(std::clamp(rounded, 0.0, 4294967295.0));
}

void place(const RequestRecord& r, std::span<const std::uint16_t> objects, std::span<std::uint8_t> area) {
    // Bit functions take precedence, so the float flag on a coil request is ignored.
    if (moves_bits(r))
        place_bits(r, objects, area);
    else if (flag(r, kConversionFloat))
        place_floats(r, objects, area);
    else
        place_registers(r, objects, area);
}

std::vector<std::int64_t> values(const RequestRecord& r, std::span<const std::uint16_t> objects) {
    std::vector<std::int64_t> out;
    const bool is_signed = flag(r, kConversionSigned);
    std::size_t k = 0;
    // Unlike place(), this converts every object with no NPoint cap. Bit requests give 0 or 1.
    if (moves_bits(r)) {
        for (const std::uint16_t o : objects)
            out.push_back(o != 0 ? 1 : 0);
        return out;
    }
    if (flag(r, kConversionFloat)) {
        for (; k + 1 < objects.size(); k += 2) {
            const std::uint32_t v = float_pair_value(r, objects[k], objects[k + 1]);
            out.push_back(is_signed ? static_cast<std::int64_t>(static_cast<std::int32_t>(v)) : v);
        }
    }
    // Plain registers, and a last odd register after float pairs, are read as 16-bit values. With
    // the signed flag, 0xFFFE becomes -2.
    for (; k < objects.size(); ++k)
        out.push_back(is_signed ? static_cast<std::int64_t>(static_cast<std::int16_t>(objects[k]))
                                : objects[k]);
    return out;
}

BitPlace error_report_bit(std::uint16_t start_address, int entry) {
    // Entries are numbered from 1: entry 1 is bit 0 of byte start_address, entry 10 is bit 1 of
    // byte start_address + 1.
    const int index = entry - 1;
    return {static_cast<std::size_t>(start_address) + static_cast<std::size_t>(index / 8), index % 8};
}

std::vector<std::uint8_t> predicted_input_area(const ConfigImage& image, const LiveState& state) {
    // The area's size is capped at 0xFFFF bytes.
    std::vector<std::uint8_t> area(std::min<std::uint32_t>(image.param.input_size, 0xFFFF), 0);
    // request_count is capped at the capacity, and the loop also stops at the end of the state's
    // objects.
    const std::size_t records = std::min<std::size_t>(image.param.request_count, image.requests.size());
    for (std::size_t k = 0; k < records && k < state.objects.size(); ++k) {
        const RequestRecord& r = image.requests[k];
        // Only function codes 1..4 are placed here.
        if (r.function_code < FunctionReadCoils || r.function_code > FunctionReadInputRegisters)
            continue; // write requests take from the output area
        // A request whose objects are absent leaves its part of the area untouched.
        if (state.objects[k])
            place(r, *state.objects[k], area);
    }
    if (image.param.error_check == 1) {
        // The report is 8 bytes, one bit for each of the 64 possible entries. It is cleared after
        // the requests are placed, so it overrides any request data placed at the same bytes.
        for (std::size_t b = 0; b < 8; ++b)
            put_byte(area, image.param.start_address + b, 0);
        // ip_list_count is capped at kIPListCapacity. An entry beyond the state's flags counts as
        // not in error.
        const int entries =
            std::min(static_cast<int>(image.param.ip_list_count), static_cast<int>(kIPListCapacity));
        for (int e = 1; e <= entries; ++e) {
            if (static_cast<std::size_t>(e - 1) >= state.entry_in_error.size() ||
                !state.entry_in_error[static_cast<std::size_t>(e - 1)])
                continue;
            const BitPlace p = error_report_bit(image.param.start_address, e);
            // A report bit that falls past the area's end is dropped.
            if (p.byte < area.size())
                area[p.byte] |= static_cast<std::uint8_t>(1U << p.bit);
        }
    }
    return area;
}

} // namespace qx::model
