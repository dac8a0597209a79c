// Fuzz target: the compiler over all three files. The input holds ParGen.xml,
// ModbusTCPM_SetAccess.xml and Diagnosis.xml separated by lines "=====" (a missing part is a missing
// file). Besides not crashing: a build that succeeds is exactly kImageSize bytes, decodes back to the
// image it came from, builds the same bytes a second time, and its report has no problem with the
// sizes or the checksum; a build that stops leaves nothing to save.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "core/image/compiler.h"
#include "core/image/image_report.h"
#include "fuzz_file_support.h"

namespace {

constexpr std::string_view kSeparator = "\n=====\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using qx::fuzz::check;
    namespace fs = std::filesystem;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const char* names[] = {"ParGen.xml", "ModbusTCPM_SetAccess.xml", "Diagnosis.xml"};
    qx::CompileSources sources;
    fs::path* paths[] = {&sources.ParGen_File, &sources.ModbusTCPM_SetAccess_File, &sources.Diagnosis_File};
    for (int k = 0; k < 3; ++k) {
        const std::size_t end = rest.find(kSeparator);
        const std::string_view part = rest.substr(0, end);
        *paths[k] = qx::fuzz::scratch_file(names[k], part);
        if (end == std::string_view::npos) {
            for (int m = k + 1; m < 3; ++m) { // the files not given do not exist
                *paths[m] = paths[k]->parent_path() / names[m];
                std::error_code ec;
                fs::remove(*paths[m], ec);
            }
            break;
        }
        rest.remove_prefix(end + kSeparator.size());
    }

    static auto image = std::make_unique<qx::ConfigImage>();
    const qx::Status built = qx::Compile_Bin(*image, sources);
    if (!built) {
        check(!built.error.empty());
        check(image->length() == 0);
        return 0;
    }
    check(image->length() == qx::kImageSize);
    const std::string first(image->bytes());

    const qx::Result<qx::DecodedImage> decoded = qx::decode_image(first);
    check(bool(decoded));
    check(decoded->checksum_matches());
    check(decoded->param == image->param);
    check(decoded->requests == image->requests);
    check(decoded->ip_list == image->ip_list);
    check(image->param.request_count <= qx::kRequestCapacity);
    check(image->param.ip_list_count <= qx::kIPListCapacity);

    const qx::ImageReport report = qx::image_report_text("bank.bin", first, first.size());
    check(report.text.find("wrong size") == std::string::npos);
    check(report.text.find("checksum mismatch") == std::string::npos);

    check(qx::Compile_Bin(*image, sources).ok);
    check(image->bytes() == first);
    return 0;
}
