// Runs a fuzz target as a plain program where libFuzzer is not at hand (the Windows build): every
// file named on the command line, or found in a folder named there, goes once through
// LLVMFuzzerTestOneInput. A target that finds a fault traps, so the run ends non-zero.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

void run_one(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

int main(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path place = argv[i];
        std::vector<fs::path> files;
        if (fs::is_directory(place)) {
            for (const fs::directory_entry& e : fs::recursive_directory_iterator(place))
                if (e.is_regular_file())
                    files.push_back(e.path());
        } else if (fs::is_regular_file(place)) {
            files.push_back(place);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 2;
        }
        for (const fs::path& f : files) {
            run_one(f);
            ++count;
        }
    }
    // Nothing run proves nothing.
    if (count == 0) {
        std::fprintf(stderr, "no input to run\n");
        return 2;
    }
    std::printf("%d inputs ran without a fault\n", count);
    return 0;
}
