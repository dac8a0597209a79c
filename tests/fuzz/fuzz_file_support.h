#pragma once
// Shared by the fuzz targets whose readers take a file: the input is written to a scratch file of
// this process, and a failed property stops the run.
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace qx::fuzz {

inline void check(bool ok) {
    if (!ok)
        __builtin_trap();
}

// A folder of this process alone, removed when the run ends.
struct ScratchFolder {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("qx_fuzz_" + std::to_string(std::random_device{}()));
    ScratchFolder() { std::filesystem::create_directories(path); }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// A scratch file named after `name`, rewritten with `bytes` on every call.
inline std::filesystem::path scratch_file(const char* name, std::string_view bytes) {
    static const ScratchFolder folder;
    const std::filesystem::path file = folder.path / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    check(!out.fail());
    return file;
}

} // namespace qx::fuzz
