// The full configuration's image turned back into its three files and compiled again, against the
// compile alone: what checking a bank.bin by a round trip costs over building it. The figure that
// matters is the ratio, printed at the end (target: 3). BM_Decompile_To_Texts shows how much of it
// comes before the disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>

#include "bench_support.h"
#include "testkit/full_configuration.h"

#include "core/image/compiler.h"
#include "core/image/config_image.h"
#include "core/image/decompiler.h"

namespace fs = std::filesystem;

namespace {

// The full configuration saved as the windows save it, and its image.
class Folders {
public:
    Folders() {
        std::random_device seed;
        root_ = fs::temp_directory_path() / ("qx_bench_decompile_" + std::to_string(seed()));
        fs::create_directories(source());
        const qx::bench::FullConfiguration& full = qx::bench::full_configuration();
        const qx::CompileSources files = qx::CompileSources::in_folder(source());
        ok_ = qx::write_pargen(files.ParGen_File, full.settings) &&
              qx::Write_Access_Table(files.ModbusTCPM_SetAccess_File, *full.table) &&
              qx::Write_Diagnosis_List(files.Diagnosis_File, full.diagnosis);
        auto image = std::make_unique<qx::ConfigImage>();
        ok_ = ok_ && qx::Compile_Bin(*image, files) && image->param.request_count == 1024 &&
              image->param.ip_list_count == 64;
        image_ = std::string(image->bytes());
    }
    ~Folders() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    bool ok() const { return ok_; }
    fs::path source() const { return root_ / "source"; }
    fs::path target() const { return root_ / "target"; }
    const std::string& image() const { return image_; }

private:
    fs::path root_;
    std::string image_;
    bool ok_ = false;
};

const Folders& folders() {
    static const Folders f;
    return f;
}

void BM_Compile(benchmark::State& state) {
    if (!folders().ok()) {
        state.SkipWithError("the full configuration does not compile");
        return;
    }
    const qx::CompileSources files = qx::CompileSources::in_folder(folders().source());
    auto image = std::make_unique<qx::ConfigImage>();
    for (auto _ : state) {
        const qx::Status s = qx::Compile_Bin(*image, files);
        if (!s) {
            state.SkipWithError(s.error.c_str());
            break;
        }
        benchmark::DoNotOptimize(image->bytes().data());
    }
}

// Checks, the three files written through the atomic save into a new folder, and the compile of
// that folder, which must give the image back.
void BM_Decompile_And_Compile(benchmark::State& state) {
    if (!folders().ok()) {
        state.SkipWithError("the full configuration does not compile");
        return;
    }
    const fs::path target = folders().target();
    auto image = std::make_unique<qx::ConfigImage>();
    qx::ConfigurationFiles files; // reused, as the compile reuses its image
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove_all(target, ec);
        state.ResumeTiming();
        if (const qx::Status s = qx::decompile_image(folders().image(), files); !s) {
            state.SkipWithError(s.error.c_str());
            break;
        }
        if (const qx::Status s = qx::write_configuration_folder(target, files); !s) {
            state.SkipWithError(s.error.c_str());
            break;
        }
        if (!qx::Compile_Bin(*image, qx::CompileSources::in_folder(target)) ||
            image->bytes() != folders().image()) {
            state.SkipWithError("the files do not compile to the same image");
            break;
        }
    }
}

// The part of the round trip before the disk: checks, the files' contents and their three texts as
// the writers make them. The rest of BM_Decompile_And_Compile is the atomic saves and the compile.
void BM_Decompile_To_Texts(benchmark::State& state) {
    qx::ConfigurationFiles files;
    for (auto _ : state) {
        if (const qx::Status s = qx::decompile_image(folders().image(), files); !s) {
            state.SkipWithError(s.error.c_str());
            break;
        }
        const std::string texts[] = {qx::pargen_xml(files.settings), qx::access_table_xml(*files.table),
                                     qx::diagnosis_list_xml(files.diagnosis)};
        benchmark::DoNotOptimize(texts[1].data());
    }
}

BENCHMARK(BM_Compile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decompile_To_Texts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Decompile_And_Compile)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    return qx::bench::run_with_ratios(argc, argv,
                                      {{"BM_Decompile_And_Compile", "BM_Compile", 3.0},
                                       {"BM_Decompile_And_Compile", "BM_Compile", 3.0, true}});
}
