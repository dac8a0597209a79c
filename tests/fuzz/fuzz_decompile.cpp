// Fuzz target: an image turned back into configuration files, and the comparison of images. Besides
// not crashing: an input is refused exactly when it has a problem; an accepted input, its files
// written and compiled, gives the same bytes; an image compared with itself shows no difference.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "core/image/compiler.h"
#include "core/image/decompiler.h"
#include "fuzz_file_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qx::fuzz::check;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (size == qx::kImageSize) {
        const auto same = qx::diff_images(bytes, bytes);
        check(bool(same) && same->empty());
        static const std::string reset = [] {
            auto image = std::make_unique<qx::ConfigImage>();
            image->serialise();
            return std::string(image->bytes());
        }();
        const auto from_reset = qx::diff_images(reset, bytes);
        check(bool(from_reset) && from_reset->empty() == (bytes == reset));
        for (const qx::ImageDifference& d : *from_reset)
            check(!qx::difference_text(d).empty());
    }

    const bool accepted = qx::decompile_problems(bytes).empty();
    const qx::Result<qx::ConfigurationFiles> files = qx::decompile_image(bytes);
    check(bool(files) == accepted);
    if (!files) {
        check(!files.error().empty());
        return 0;
    }
    static const qx::fuzz::ScratchFolder scratch;
    const std::filesystem::path folder = scratch.path / "conf";
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    check(qx::write_configuration_folder(folder, *files).ok);
    static auto image = std::make_unique<qx::ConfigImage>();
    check(qx::Compile_Bin(*image, qx::CompileSources::in_folder(folder)).ok);
    check(image->bytes() == bytes);
    return 0;
}
