#include "common/file_io.h"

#include <algorithm>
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

SaveFault& save_fault() {
    static SaveFault fault;
    return fault;
}

// The errno value the test seam wants this step to fail with; 0 to go on.
int injected(SaveStep step, int index = 0) {
    return save_fault() ? save_fault()(step, index) : 0;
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

    bool ok = true;
    int saved = 0;
    // Records the first failure: its errno value, taken from the seam or from the system.
    const auto fail = [&](int fault) {
        if (ok)
            saved = fault ? fault : errno;
        ok = false;
    };
#ifdef _WIN32
    std::FILE* f = nullptr;
    if (const int fault = injected(SaveStep::Create);
        fault || _wfopen_s(&f, temporary.c_str(), L"wbx") != 0 || !f)
        return Status::failure(cannot_write(path, system_reason(fault ? fault : errno)));
    for (std::size_t written = 0, index = 0; ok && written < bytes.size(); ++index) {
        const std::size_t chunk = std::min(kSaveChunk, bytes.size() - written);
        const int fault = injected(SaveStep::Write, static_cast<int>(index));
        if (fault || std::fwrite(bytes.data() + written, 1, chunk, f) != chunk)
            fail(fault);
        written += chunk;
    }
    if (const int fault = ok ? injected(SaveStep::Flush) : 0; ok && (fault || std::fflush(f) != 0))
        fail(fault);
    if (const int fault = ok ? injected(SaveStep::Sync) : 0; ok && (fault || _commit(_fileno(f)) != 0))
        fail(fault);
    if (const int fault = injected(SaveStep::Close); (std::fclose(f) != 0 || fault) && ok)
        fail(fault);
#else
    // Keep the permissions of the file being replaced, if there is one.
    mode_t mode = 0666;
    struct stat old_stat {};
    if (::stat(path.c_str(), &old_stat) == 0)
        mode = old_stat.st_mode & 07777;
    const int create_fault = injected(SaveStep::Create);
    const int fd =
        create_fault ? -1 : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return Status::failure(cannot_write(path, system_reason(create_fault ? create_fault : errno)));
    std::size_t written = 0;
    for (int index = 0; ok && written < bytes.size(); ++index) {
        const std::size_t chunk = std::min(kSaveChunk, bytes.size() - written);
        const int fault = injected(SaveStep::Write, index);
        const ssize_t n = fault ? -1 : ::write(fd, bytes.data() + written, chunk);
        if (n < 0 && !fault && errno == EINTR)
            --index; // the same chunk again
        else if (n < 0)
            fail(fault);
        else
            written += static_cast<std::size_t>(n);
    }
    if (const int fault = ok ? injected(SaveStep::Sync) : 0; ok && (fault || ::fsync(fd) != 0))
        fail(fault);
    if (const int fault = injected(SaveStep::Close); (::close(fd) != 0 || fault) && ok)
        fail(fault);
#endif
    std::error_code ec;
    if (!ok) {
        fs::remove(temporary, ec);
        return Status::failure(cannot_write(path, system_reason(saved)));
    }
    if (const int fault = injected(SaveStep::Rename))
        ec = std::error_code(fault, std::generic_category());
    else
        fs::rename(temporary, path, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Status::failure(cannot_write(path, ec.message()));
    }
    return Status::success();
}

void set_save_fault(SaveFault fault) {
    save_fault() = std::move(fault);
}

} // namespace qx
