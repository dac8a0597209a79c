#pragma once
// How the converter turns the objects of its Modbus slaves into the bytes of its DeviceNet areas, as
// docs/converter-model.md states it for the firmware engineers. It works from the request records of
// the configuration image, the very bytes the converter runs on. The live values, the byte map and
// the report all take the DeviceNet bytes from here.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/image/config_image.h"

namespace qx::model {

// Whether a request moves bits (coils, discrete inputs) rather than registers.
bool moves_bits(const RequestRecord& r);

// The scaling of an operation code: none, divide or multiply by 10..10000. Codes past 8 count as
// none.
struct Scaling {
    bool divide = false;
    std::uint32_t factor = 1;
};
Scaling scaling(std::uint8_t operation_code);

// One float conversion: the two registers of a pair (in the order the slave sent them) read as an
// IEEE-754 single (the first register is the high word unless the request is little-endian), scaled,
// rounded to the nearest integer (halves away from zero) and kept within the 32 bits the area holds:
// -2147483648..2147483647 when signed, else 0..4294967295; not a number gives 0. The result is the
// 32-bit pattern stored in the area.
std::uint32_t float_pair_value(const RequestRecord& r, std::uint16_t first, std::uint16_t second);

// The DeviceNet bytes of one request's objects: `objects` holds one entry per object (bits: 0 or
// 1; registers: the register's 16 bits). Writes into `area` from the request's Position (and Bit);
// whatever falls past the end of `area` is dropped, and fewer objects than NPoint fill only their
// own place.
void place(const RequestRecord& r, std::span<const std::uint16_t> objects, std::span<std::uint8_t> area);

// The values a person reads for the request's objects: bits 0/1; registers as unsigned 16-bit
// numbers, or signed with the Signed flag; with float conversion one value per pair of registers,
// the 32-bit number stored (signed with Signed), then a last odd register as a register.
std::vector<std::int64_t> values(const RequestRecord& r, std::span<const std::uint16_t> objects);

// The byte of the input area and the bit in it that report diagnosis entry `entry` (1-based) while
// the error report starts at byte `start_address`.
struct BitPlace {
    std::size_t byte = 0;
    int bit = 0;
};
BitPlace error_report_bit(std::uint16_t start_address, int entry);

// The last values of each request of an image and which diagnosis entries are in error, from which
// the input area is predicted.
struct LiveState {
    // Indexed by request record (read requests first, as the image holds them); nothing for a
    // request that has never answered.
    std::vector<std::optional<std::vector<std::uint16_t>>> objects;
    // Indexed by diagnosis entry - 1.
    std::vector<bool> entry_in_error;
};

// The input area the DeviceNet master will read: input_size bytes, zero where no request has
// answered, each read request's last objects placed in record order (a later request wins where two
// overlap), then, with the error check on, the error report's bits.
std::vector<std::uint8_t> predicted_input_area(const ConfigImage& image, const LiveState& state);

} // namespace qx::model
