// qxcfg diff A B: two images or configuration folders compared by meaning.
#include <iostream>
#include <memory>
#include <system_error>

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/image/compiler.h"
#include "core/image/decompiler.h"

namespace {

// The exit codes in this text correspond, in run, to kExitOk, kExitFailure and kExitUsage.
constexpr const char* kUsage =
    "qxcfg diff A B  two bank.bin files or configuration folders compared by meaning;\n"
    "  one line per difference, or \"the same\"; exit 0 when the same, 1 when they differ, 2 when one\n"
    "  cannot be read";

// The image of a bank.bin, or of a folder compiled in memory (nothing is written).
qx::Result<std::string> image_of(const std::string& argument) {
    const std::filesystem::path path = qx::path_from_utf8(argument);
    std::error_code ec;
    // The error_code overload does not throw. An unreadable or missing path tests as not a
    // directory, so it falls through to the file branch, where read_image_file reports it.
    if (std::filesystem::is_directory(path, ec)) {
        // The compiled image lives on the heap only for this branch. Its bytes are copied into the
        // returned string.
        auto image = std::make_unique<qx::ConfigImage>();
        if (const qx::Status s = qx::Compile_Bin(*image, qx::CompileSources::in_folder(path)); !s)
            return s;
        return std::string(image->bytes());
    }
    qx::cli::ImageFile image;
    if (const qx::Status s = qx::cli::read_image_file(path, image); !s)
        return s;
    // Only the file branch checks the size, so a bank.bin of the wrong size fails here just like
    // an unreadable one.
    if (image.size != qx::kImageSize)
        return qx::Status::failure(qx::cli::wrong_image_size(path, image.size));
    return std::move(image.bytes);
}

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    ArgumentParser arguments(kUsage);
    arguments.operands({"A", "B"});
    if (!arguments.parse(args))
        return kExitUsage;
    std::string images[2];
    // A and B are read in order, and the first failure returns at once, so B is not read when A
    // fails.
    for (int i = 0; i < 2; ++i) {
        qx::Result<std::string> image = image_of(arguments.operand(static_cast<std::size_t>(i)));
        if (!image) {
            std::cerr << "qxcfg diff: " << image.error() << "\n";
            // Read and comparison failures both use kExitUsage. kExitFailure is kept to mean only
            // that the two differ.
            return kExitUsage;
        }
        images[i] = std::move(*image);
    }
    const qx::Result<std::vector<qx::ImageDifference>> differences = qx::diff_images(images[0], images[1]);
    if (!differences) {
        std::cerr << "qxcfg diff: " << differences.error() << "\n";
        return kExitUsage;
    }
    // An empty list of differences is the only case that prints "the same".
    if (differences->empty()) {
        std::cout << "the same\n";
        return kExitOk;
    }
    for (const qx::ImageDifference& d : *differences)
        std::cout << qx::shown_text(qx::difference_text(d), 4096) << "\n";
    // Differences are a normal outcome rather than an error: one line each goes to stdout, then
    // kExitFailure is returned.
    return kExitFailure;
}

const qx::cli::VerbRegistration kRegistration{{"diff", kUsage, &run}};

} // namespace
