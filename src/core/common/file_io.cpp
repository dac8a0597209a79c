#include "core/common/file_io.h"

#include "core/common/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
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

std::string shown_path(const std::filesystem::path& path) {
    return shown_text(path_text(path), 1024);
}

namespace {

std::string system_reason(int error_number) {
    return std::generic_category().message(error_number);
}

std::string cannot_write(const std::filesystem::path& path, const std::string& reason) {
    return "Cannot write the file \"" + shown_path(path) + "\": " + reason;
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

OpenedFile::~OpenedFile() {
    if (file != nullptr)
        std::fclose(file);
}

namespace {

std::string cannot_read(const std::filesystem::path& path, const std::string& reason) {
    return "Cannot read the file \"" + shown_path(path) + "\": " + reason;
}

#ifndef _WIN32
const char* not_regular_reason(mode_t mode) {
    if (S_ISDIR(mode))
        return "it is a folder, not a file";
    if (S_ISFIFO(mode))
        return "it is a named pipe, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "it is a device, not a regular file";
    if (S_ISSOCK(mode))
        return "it is a socket, not a regular file";
    return "it is not a regular file";
}
#endif

std::string too_large(std::uintmax_t size, std::uintmax_t max_size) {
    return "it holds " + std::to_string(size) + " bytes, more than the " + std::to_string(max_size) +
           " bytes this program reads from one file";
}

} // namespace

Status open_regular_file(const std::filesystem::path& path, OpenedFile& opened) {
#ifdef _WIN32
    std::FILE* f = nullptr;
    if (_wfopen_s(&f, path.c_str(), L"rb") != 0 || f == nullptr)
        return Status::failure(cannot_read(path, system_reason(errno)));
    struct _stat64 info {};
    if (_fstat64(_fileno(f), &info) != 0) {
        const int saved = errno;
        std::fclose(f);
        return Status::failure(cannot_read(path, system_reason(saved)));
    }
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(f);
        return Status::failure(cannot_read(path, "it is not a regular file"));
    }
    opened.file = f;
    opened.size = static_cast<std::uintmax_t>(info.st_size);
#else
    // Non-blocking, so that opening a FIFO returns at once instead of waiting for a writer; the type
    // is then told from the open descriptor, never from the name, which may change in between.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Status::failure(cannot_read(path, system_reason(errno)));
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int saved = errno;
        ::close(fd);
        return Status::failure(cannot_read(path, system_reason(saved)));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return Status::failure(cannot_read(path, not_regular_reason(info.st_mode)));
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        const int saved = errno;
        ::close(fd);
        return Status::failure(cannot_read(path, system_reason(saved)));
    }
    opened.file = f;
    opened.size = static_cast<std::uintmax_t>(info.st_size);
#endif
    return Status::success();
}

namespace {

// Appends up to `limit` bytes of the open file to `bytes`; false on a read error, with errno kept.
bool read_up_to(std::FILE* f, std::string& bytes, std::uintmax_t limit) {
    char buffer[1 << 16];
    while (bytes.size() < limit) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof buffer, limit - bytes.size()));
        const std::size_t n = std::fread(buffer, 1, want, f);
        bytes.append(buffer, n);
        if (n < want)
            return std::ferror(f) == 0;
    }
    return true;
}

} // namespace

Status read_file(const std::filesystem::path& path, std::string& bytes, std::uintmax_t max_size) {
    bytes.clear();
    OpenedFile opened;
    if (Status s = open_regular_file(path, opened); !s)
        return s;
    if (opened.size > max_size)
        return Status::failure(cannot_read(path, too_large(opened.size, max_size)));
    bytes.reserve(static_cast<std::size_t>(opened.size));
    // One byte past the limit tells a file that grew while being read.
    if (!read_up_to(opened.file, bytes, max_size + 1)) {
        const int saved = errno;
        bytes.clear();
        return Status::failure(cannot_read(path, system_reason(saved)));
    }
    if (bytes.size() > max_size) {
        bytes.clear();
        return Status::failure(cannot_read(path, too_large(max_size + 1, max_size)));
    }
    return Status::success();
}

Status read_file_head(const std::filesystem::path& path, std::string& bytes, std::size_t max_bytes,
                      std::uintmax_t& file_size) {
    bytes.clear();
    file_size = 0;
    OpenedFile opened;
    if (Status s = open_regular_file(path, opened); !s)
        return s;
    file_size = opened.size;
    if (!read_up_to(opened.file, bytes, max_bytes)) {
        const int saved = errno;
        bytes.clear();
        return Status::failure(cannot_read(path, system_reason(saved)));
    }
    return Status::success();
}

FileStamp stamp_file(const std::filesystem::path& path) {
    FileStamp stamp;
    std::error_code ec;
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found)
        return stamp;
    stamp.exists = true;
    stamp.modified = std::filesystem::last_write_time(path, ec);
    if (ec)
        stamp.modified = {};
    std::string bytes;
    if (!read_file(path, bytes)) {
        stamp.size = std::filesystem::file_size(path, ec);
        if (ec)
            stamp.size = 0;
        return stamp;
    }
    stamp.readable = true;
    stamp.size = bytes.size();
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    stamp.hash = hash;
    return stamp;
}

bool file_changed_since(const std::filesystem::path& path, const FileStamp& stamp) {
    const FileStamp now = stamp_file(path);
    if (now.exists != stamp.exists)
        return true;
    if (!now.exists)
        return false;
    // A file that could not be read (then or now) is told by its size and time alone.
    if (!now.readable || !stamp.readable)
        return now.readable != stamp.readable || now.size != stamp.size || now.modified != stamp.modified;
    return now.size != stamp.size || now.hash != stamp.hash;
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
    // Keep the permission bits of the file being replaced, if it is a regular file; never the
    // set-user-ID, set-group-ID or sticky bit, which would hand the new owner's rights to whoever
    // runs the file. A symbolic link is replaced by a new file, created as any new file is.
    mode_t mode = 0666;
    struct stat old_stat {};
    if (::lstat(path.c_str(), &old_stat) == 0 && S_ISREG(old_stat.st_mode))
        mode = old_stat.st_mode & 0777;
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
