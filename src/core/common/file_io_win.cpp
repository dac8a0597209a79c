/*
 * Windows side of the file reads and saves. A read opens the file as a stdio stream and refuses
 * anything that is not a regular file. A save writes a new temporary file through stdio, flushes
 * it, commits it to the disk and closes it; rename_over then moves it onto the target with
 * write-through. Every save step first asks injected_save_fault, so a test can make any step fail
 * with a chosen errno value. The folder syncs do nothing here because the rename already waits for
 * the disk.
 */
#include "core/common/file_io_os.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

namespace qx {

Status open_regular_file(const std::filesystem::path& path, OpenedFile& opened) {
    std::FILE* f = nullptr;
    if (_wfopen_s(&f, path.c_str(), L"rb") != 0 || f == nullptr)
        return Status::failure(cannot_read(path, system_reason(errno)));
    struct _stat64 info {};
    if (_fstat64(_fileno(f), &info) != 0) {
        const int saved = errno;
        std::fclose(f);
        return Status::failure(cannot_read(path, system_reason(saved)));
    }
    // Unlike the POSIX side, the type is told only after opening, and every kind that is not a
    // regular file gets one reason.
    if ((info.st_mode & _S_IFMT) != _S_IFREG) {
        std::fclose(f);
        return Status::failure(cannot_read(path, "it is not a regular file"));
    }
    opened.file = f;
    opened.size = static_cast<std::uintmax_t>(info.st_size);
    return Status::success();
}

// The target path is unused: the new file gets default permissions rather than the old file's
// bits.
NewFileWrite write_new_file(const std::filesystem::path&, const std::filesystem::path& temporary,
                            std::string_view bytes) {
    NewFileWrite result{true, true, 0};
    // Records the first failure: its errno value, taken from the seam or from the system.
    const auto fail = [&](int fault) {
        if (result.ok)
            result.error = fault ? fault : errno;
        result.ok = false;
    };
    std::FILE* f = nullptr;
    // "wbx" creates exclusively, so an existing `temporary` makes the open fail. A seam fault
    // skips the open and reports created false, so the caller has nothing to remove.
    if (const int fault = injected_save_fault(SaveStep::Create);
        fault || _wfopen_s(&f, temporary.c_str(), L"wbx") != 0 || !f)
        return {false, false, fault ? fault : errno};
    for (std::size_t written = 0, index = 0; result.ok && written < bytes.size(); ++index) {
        const std::size_t chunk = std::min(kSaveChunk, bytes.size() - written);
        const int fault = injected_save_fault(SaveStep::Write, static_cast<int>(index));
        // fwrite buffers, so a short count is the failure. The seam matches the chunk index: the
        // third chunk has index 2.
        if (fault || std::fwrite(bytes.data() + written, 1, chunk, f) != chunk)
            fail(fault);
        // `written` advances even after a failure; the loop still ends because result.ok is now
        // false.
        written += chunk;
    }
    // The flush comes first: _commit reaches only what is already in the descriptor, so bytes
    // still in the stdio buffer would miss the disk.
    if (const int fault = result.ok ? injected_save_fault(SaveStep::Flush) : 0;
        result.ok && (fault || std::fflush(f) != 0))
        fail(fault);
    if (const int fault = result.ok ? injected_save_fault(SaveStep::Sync) : 0;
        result.ok && (fault || _commit(_fileno(f)) != 0))
        fail(fault);
    // The file is closed even after a failure. A close error counts only when nothing failed
    // before, so `error` keeps the first failure.
    if (const int fault = injected_save_fault(SaveStep::Close); (std::fclose(f) != 0 || fault) && result.ok)
        fail(fault);
    return result;
}

// Unlike the other functions here, a failure comes back as a Windows error code in
// system_category, not as an errno value.
std::error_code rename_over(const std::filesystem::path& temporary, const std::filesystem::path& path) {
    // Written through: the call returns once the new name is on the disk.
    if (!::MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return std::error_code(static_cast<int>(::GetLastError()), std::system_category());
    return {};
}

int sync_folder_entries(const std::filesystem::path&) {
    return 0; // a folder's entries follow their own write-through changes
}

int sync_after_rename(const std::filesystem::path&) {
    return 0; // the rename was written through
}

int append_and_sync(const std::filesystem::path& path, std::string_view text, bool& created) {
    std::error_code ec;
    // The error_code form does not throw. When existence cannot be told it gives false, and
    // `created` is then true.
    created = !std::filesystem::exists(path, ec);
    // _O_BINARY writes the text without line-end translation; the permission flags apply only when
    // the file is made.
    const int fd = ::_wopen(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0)
        return errno;
    int error = 0;
    for (std::size_t written = 0; written < text.size() && !error;) {
        // There is no EINTR retry as on POSIX: any negative count ends the loop with errno.
        const int n = ::_write(fd, text.data() + written, static_cast<unsigned>(text.size() - written));
        if (n >= 0)
            written += static_cast<std::size_t>(n);
        else
            error = errno;
    }
    if (!error && ::_commit(fd) != 0)
        error = errno;
    if (::_close(fd) != 0 && !error)
        error = errno;
    return error;
}

int sync_file_bytes(const std::filesystem::path& file) {
    // The file is opened read-write although nothing is written, because flushing a file on
    // Windows needs write access.
    const int fd = ::_wopen(file.c_str(), _O_RDWR | _O_BINARY);
    if (fd < 0)
        return errno;
    // Unlike the POSIX sync, no error counts as done: any failing commit is returned.
    const int error = ::_commit(fd) != 0 ? errno : 0;
    ::_close(fd);
    return error;
}

} // namespace qx
