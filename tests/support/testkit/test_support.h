#pragma once
// Small helpers shared by the core tests: a temporary folder, whole-file reads and writes, bytes as hex.
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace qx::test {

class TempDir {
public:
    TempDir() {
        std::random_device seed;
        path_ = std::filesystem::temp_directory_path() / ("qx_test_" + std::to_string(seed()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline std::string read_all(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void write_all(const std::filesystem::path& file, const std::string& bytes) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// "0A FF 00 ...": upper-case hex pairs separated by one blank.
inline std::string hex_bytes(std::string_view bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Why permission bits cannot refuse this process anything, or null when they can: root passes them,
// and Windows has only a read-only attribute, which folders ignore.
inline const char* permission_bits_ignored() {
#ifdef _WIN32
    return "Windows has no POSIX permission bits";
#else
    return ::geteuid() == 0 ? "root ignores permission bits" : nullptr;
#endif
}

// True where a language file without a byte-order mark falls back to Windows-1252: always outside
// Windows, on Windows when it is the system's ANSI code page.
inline bool ansi_code_page_is_1252() {
#ifdef _WIN32
    return ::GetACP() == 1252;
#else
    return true;
#endif
}

inline bool running_as_root() {
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

} // namespace qx::test
