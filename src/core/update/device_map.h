#pragma once
// The converter's flash as the boot loader sees it (docs/update-protocol.md, "Memory map"). The
// updater checks a job against it before sending anything; the device enforces it.
#include <cstdint>
#include <optional>

namespace qx::update {

inline constexpr std::uint32_t kFlashSize = 0x80000; // 512 KiB
inline constexpr std::uint32_t kSectorSize = 0x1000; // erase unit, 4 KiB

// Memory types of a job's Ope_Memory_Type: only the internal flash exists.
inline constexpr std::uint8_t kMemoryFlash = 0;

// Bank types of a job's Ope_Bank_Type.
enum class Bank : std::uint8_t { Firmware = 1, Configuration = 2 };

struct Area {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    std::uint32_t end() const { return start + size; }
    bool holds(std::uint32_t address, std::uint32_t length) const {
        return address >= start && length <= size && address - start <= size - length;
    }
};

inline constexpr Area kBootLoaderArea{0x00000, 0x08000};
inline constexpr Area kFirmwareArea{0x08000, 0x48000};       // 288 KiB: the firmware file's size limit
inline constexpr Area kConfigSignatureArea{0x50000, 0x1000}; // the configuration's CSS at 0x50100
inline constexpr Area kConfigurationArea{0x60000, 0x10000};  // bank.bin (35072 bytes) at 0x60000
inline constexpr Area kBootRecordArea{0x70000, 0x1000};      // the boot loader's transfer records
inline constexpr Area kProtectionArea{0x78000, 0x1000};      // protection code and firmware CSS

// Where the protection code lies (the job's Address_Protection) and where each bank's CSS goes.
inline constexpr std::uint32_t kProtectionAddress = 0x78000;
inline constexpr std::uint32_t kFirmwareCssAddress = 0x78100;
inline constexpr std::uint32_t kConfigurationCssAddress = 0x50100;

// The one CSS command: validate the image just verified and mark it as the one to use.
inline constexpr std::uint8_t kCssValidate = 0x0B;

// The area a bank's writes must stay in.
inline std::optional<Area> bank_area(std::uint8_t bank) {
    switch (bank) {
    case static_cast<std::uint8_t>(Bank::Firmware):
        return kFirmwareArea;
    case static_cast<std::uint8_t>(Bank::Configuration):
        return kConfigurationArea;
    default:
        return std::nullopt;
    }
}

inline std::optional<std::uint32_t> bank_css_address(std::uint8_t bank) {
    switch (bank) {
    case static_cast<std::uint8_t>(Bank::Firmware):
        return kFirmwareCssAddress;
    case static_cast<std::uint8_t>(Bank::Configuration):
        return kConfigurationCssAddress;
    default:
        return std::nullopt;
    }
}

} // namespace qx::update
