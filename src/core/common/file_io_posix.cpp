#include "core/common/file_io_os.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx {
namespace {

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

} // namespace

Status open_regular_file(const std::filesystem::path& path, OpenedFile& opened) {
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
    return Status::success();
}

NewFileWrite write_new_file(const std::filesystem::path& path, const std::filesystem::path& temporary,
                            std::string_view bytes) {
    NewFileWrite result{true, true, 0};
    // Records the first failure: its errno value, taken from the seam or from the system.
    const auto fail = [&](int fault) {
        if (result.ok)
            result.error = fault ? fault : errno;
        result.ok = false;
    };
    // Keep the permission bits of the file being replaced, if it is a regular file; never the
    // set-user-ID, set-group-ID or sticky bit, which would hand the new owner's rights to whoever
    // runs the file. A symbolic link is replaced by a new file, created as any new file is.
    mode_t mode = 0666;
    struct stat old_stat {};
    if (::lstat(path.c_str(), &old_stat) == 0 && S_ISREG(old_stat.st_mode))
        mode = old_stat.st_mode & 0777;
    const int create_fault = injected_save_fault(SaveStep::Create);
    const int fd =
        create_fault ? -1 : ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return {false, false, create_fault ? create_fault : errno};
    std::size_t written = 0;
    for (int index = 0; result.ok && written < bytes.size(); ++index) {
        const std::size_t chunk = std::min(kSaveChunk, bytes.size() - written);
        const int fault = injected_save_fault(SaveStep::Write, index);
        const ssize_t n = fault ? -1 : ::write(fd, bytes.data() + written, chunk);
        if (n < 0 && !fault && errno == EINTR)
            --index; // the same chunk again
        else if (n < 0)
            fail(fault);
        else
            written += static_cast<std::size_t>(n);
    }
    if (const int fault = result.ok ? injected_save_fault(SaveStep::Sync) : 0;
        result.ok && (fault || ::fsync(fd) != 0))
        fail(fault);
    if (const int fault = injected_save_fault(SaveStep::Close); (::close(fd) != 0 || fault) && result.ok)
        fail(fault);
    return result;
}

std::error_code rename_over(const std::filesystem::path& temporary, const std::filesystem::path& path) {
    if (::rename(temporary.c_str(), path.c_str()) != 0)
        return std::error_code(errno, std::generic_category());
    return {};
}

namespace {

// fsync of what `flags` opens; a file system that cannot sync it (EINVAL, ENOTSUP) counts as done.
int sync_opened(const std::filesystem::path& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    while (::fsync(fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EINVAL && errno != ENOTSUP && errno != EOPNOTSUPP)
            error = errno;
        break;
    }
    ::close(fd);
    return error;
}

} // namespace

int sync_folder_entries(const std::filesystem::path& folder) {
    return sync_opened(folder, O_RDONLY | O_DIRECTORY);
}

int sync_after_rename(const std::filesystem::path& folder) {
    if (const int fault = injected_save_fault(SaveStep::SyncFolder))
        return fault;
    return sync_folder_entries(folder);
}

int append_and_sync(const std::filesystem::path& path, std::string_view text, bool& created) {
    created = ::access(path.c_str(), F_OK) != 0;
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return errno;
    int error = 0;
    for (std::size_t written = 0; written < text.size() && !error;) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n >= 0)
            written += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            error = errno;
    }
    if (!error && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && !error)
        error = errno;
    return error;
}

int sync_file_bytes(const std::filesystem::path& file) {
    return sync_opened(file, O_RDONLY | O_NOCTTY | O_NONBLOCK);
}

} // namespace qx
