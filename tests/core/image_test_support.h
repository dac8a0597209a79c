#pragma once
// Helpers shared by the configuration image and compiler tests.
#include <memory>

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

} // namespace qx::test
