// Fuzz target: any bytes as a bank.bin for qxcfg dump. Besides not crashing or reading out of
// bounds: the JSON report is one object of printable text, the text report's lines hold no control
// characters, both agree on the verdict, and an image of the right size decodes to records that
// serialise back to the very bytes they came from.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/image/config_image.h"
#include "core/image/image_report.h"

namespace {

void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

bool printable_lines(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\n')
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the file name shown, so that awkward names are tried too.
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const std::size_t name_length = size == 0 ? 0 : std::min<std::size_t>(data[0] % 16, size - 1);
    const std::string_view name = size == 0 ? std::string_view() : all.substr(1, name_length);
    const std::string_view bytes = size == 0 ? all : all.substr(1 + name_length);

    const qx::ImageReport text = qx::image_report_text(name, bytes, bytes.size());
    const qx::ImageReport json = qx::image_report_json(name, bytes, bytes.size());
    check(text.valid == json.valid);
    check(printable_lines(text.text));
    check(!json.text.empty() && json.text.front() == '{' && json.text.substr(json.text.size() - 2) == "}\n");
    check(printable_lines(json.text) && json.text.find('\n') == json.text.size() - 1);

    if (bytes.size() == qx::kImageSize) {
        const qx::Result<qx::DecodedImage> decoded = qx::decode_image(bytes);
        check(bool(decoded));
        for (std::size_t k = 0; k < qx::kRequestCapacity; ++k) {
            std::uint8_t back[qx::kRequestRecordSize];
            qx::serialise_request(decoded->requests[k], back);
            check(std::string_view(reinterpret_cast<const char*>(back), sizeof back) ==
                  bytes.substr(qx::kRequestTableOffset + k * qx::kRequestRecordSize, qx::kRequestRecordSize));
        }
    } else {
        check(!text.valid);
    }
    return 0;
}
