#pragma once
// CRC-32 as Ethernet and zlib compute it (reflected, polynomial 0xEDB88320, initial and final
// value 0xFFFFFFFF): "123456789" gives 0xCBF43926.
#include <cstddef>
#include <cstdint>
#include <span>

namespace qx::update {

// Continues a running CRC: crc32(b, crc32(a)) == crc32(a + b). Start with 0.
std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t running = 0);

} // namespace qx::update
