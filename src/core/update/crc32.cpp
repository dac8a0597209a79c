/*
 * Computes the CRC-32 of a byte span one byte per step through a 256-entry table filled at compile
 * time. The running value is inverted on entry, which undoes the previous call's final inversion,
 * so results chain.
 */
#include "core/update/crc32.h"

#include <array>

namespace qx::update {

namespace {

constexpr std::array<std::uint32_t, 256> make_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kTable = make_table();

} // namespace

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t running) {
    std::uint32_t c = running ^ 0xFFFFFFFFu;
    for (const std::uint8_t b : bytes)
        c = kTable[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

} // namespace qx::update
