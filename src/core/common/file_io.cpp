#include "common/file_io.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace qx {

std::string path_text(const std::filesystem::path& path) {
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

namespace {

std::string system_reason(int error_number) {
    return std::generic_category().message(error_number);
}

std::string cannot_write(const std::filesystem::path& path, const std::string& reason) {
    return "Cannot write the file \"" + path_text(path) + "\": " + reason;
}

} // namespace

std::FILE* open_for_reading(const std::filesystem::path& path) {
    std::FILE* f = nullptr;
#ifdef _WIN32
    if (_wfopen_s(&f, path.c_str(), L"rb") != 0)
        f = nullptr;
#else
    f = std::fopen(path.c_str(), "rb");
#endif
    return f;
}

Status read_file(const std::filesystem::path& path, std::string& bytes) {
    bytes.clear();
    std::FILE* f = open_for_reading(path);
    if (!f)
        return Status::failure("Cannot read the file \"" + path_text(path) + "\": " + system_reason(errno));
    std::error_code ec;
    if (const std::uintmax_t size = std::filesystem::file_size(path, ec);
        !ec && size < (std::uintmax_t{1} << 31))
        bytes.reserve(static_cast<std::size_t>(size));
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.append(buffer, n);
    const bool failed = std::ferror(f) != 0;
    const int saved = errno;
    std::fclose(f);
    if (failed)
        return Status::failure("Cannot read the file \"" + path_text(path) + "\": " + system_reason(saved));
    return Status::success();
}

Status save_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    namespace fs = std::filesystem;
    std::random_device seed;
    const std::string suffix = ".tmp" + std::to_string(seed() % 1000000u);
    fs::path temporary = path;
    temporary += suffix;

#ifdef _WIN32
    std::FILE* f = nullptr;
    if (_wfopen_s(&f, temporary.c_str(), L"wbx") != 0 || !f)
        return Status::failure(cannot_write(path, system_reason(errno)));
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    int saved = errno;
    ok = ok && std::fflush(f) == 0 && _commit(_fileno(f)) == 0;
    if (!ok)
        saved = errno;
    ok = (std::fclose(f) == 0) && ok;
#else
    // Keep the permissions of the file being replaced, if there is one.
    mode_t mode = 0666;
    struct stat old_stat {};
    if (::stat(path.c_str(), &old_stat) == 0)
        mode = old_stat.st_mode & 07777;
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return Status::failure(cannot_write(path, system_reason(errno)));
    bool ok = true;
    int saved = 0;
    std::size_t written = 0;
    while (ok && written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            saved = errno;
        } else {
            written += static_cast<std::size_t>(n);
        }
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        saved = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
#endif
    std::error_code ec;
    if (!ok) {
        fs::remove(temporary, ec);
        return Status::failure(cannot_write(path, system_reason(saved)));
    }
    fs::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Status::failure(cannot_write(path, ec.message()));
    }
    return Status::success();
}

} // namespace qx
