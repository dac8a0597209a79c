#pragma once
// Helpers shared by the configuration image and compiler tests.
#include <cstdint>
#include <memory>
#include <string>

#include "core/image/config_image.h"

namespace qx::test {

// An image with the parameter block, the request table and the IP list at their reset values; on the
// heap, as its request table is large.
inline std::unique_ptr<ConfigImage> reset_image() {
    auto image = std::make_unique<ConfigImage>();
    image->Reset_Param();
    image->Clear_Requests();
    image->Clear_IP_List();
    return image;
}

// `image` (a whole serialised image) with request `index` given another function code, and the
// parameter block's checksum computed again: the bytes a configurator that let a request of an
// unknown Type through would have sent.
inline std::string with_function_code(std::string image, std::size_t index, std::uint8_t code) {
    auto* bytes = reinterpret_cast<std::uint8_t*>(image.data());
    std::uint8_t* record = bytes + kRequestTableOffset + index * kRequestRecordSize;
    RequestRecord r = deserialise_request(record);
    r.function_code = code;
    serialise_request(r, record);
    std::uint8_t* block = bytes + kParamBlockOffset;
    const std::uint32_t sum = param_checksum(block);
    for (int i = 0; i < 4; ++i)
        block[kChecksumOffset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(sum >> (8 * i));
    return image;
}

} // namespace qx::test
