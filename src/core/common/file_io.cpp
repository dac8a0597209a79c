/*
 * Bounded reads of regular files, change detection by stamps, and durable writes. read_file and
 * read_file_head open through open_regular_file, then pull bytes in 64 KiB chunks with read_up_to;
 * read_file refuses anything over its limit, while read_file_head simply stops. stamp_file reads a
 * whole file to hash it, and file_changed_since compares a fresh stamp with a stored one.
 * save_file_atomic writes a temporary sibling, renames it over the target and syncs the folder,
 * while one process-wide SaveFault hook can make chosen steps fail.
 */
#include "core/common/file_io.h"

#include "core/common/file_io_os.h"
#include "core/common/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

namespace qx {

std::string path_text(const std::filesystem::path& path) {
    // u8string holds char8_t, so its bytes are copied into a plain std::string.
    const auto u8 = path.u8string();
    return std::string(u8.begin(), u8.end());
}

std::string shown_path(const std::filesystem::path& path) {
    return shown_text(path_text(path), 1024);
}

std::string system_reason(int error_number) {
    // Turns an errno value into the system's text for it.
    return std::generic_category().message(error_number);
}

std::string cannot_read(const std::filesystem::path& path, const std::string& reason) {
    return "Cannot read the file \"" + shown_path(path) + "\": " + reason;
}

namespace {

std::string cannot_write(const std::filesystem::path& path, const std::string& reason) {
    return "Cannot write the file \"" + shown_path(path) + "\": " + reason;
}

// A function-local static gives one hook per process, made on first use.
SaveFault& save_fault() {
    static SaveFault fault;
    return fault;
}

} // namespace

int injected_save_fault(SaveStep step, int index) {
    // With no hook set, the result is 0: no fault.
    return save_fault() ? save_fault()(step, index) : 0;
}

OpenedFile::~OpenedFile() {
    // Closes only a file that was opened, so a default OpenedFile destroys quietly.
    if (file != nullptr)
        std::fclose(file);
}

namespace {

std::string too_large(std::uintmax_t size, std::uintmax_t max_size) {
    return "it holds " + std::to_string(size) + " bytes, more than the " + std::to_string(max_size) +
           " bytes this program reads from one file";
}

} // namespace

namespace {

// Appends up to `limit` bytes of the open file to `bytes`; false on a read error, with errno kept.
bool read_up_to(std::FILE* f, std::string& bytes, std::uintmax_t limit) {
    char buffer[1 << 16];
    while (bytes.size() < limit) {
        // Each read asks for the smaller of the buffer and what the limit still allows. With limit
        // 100000 and 65536 bytes already read, it asks for 34464.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uintmax_t>(sizeof buffer, limit - bytes.size()));
        const std::size_t n = std::fread(buffer, 1, want, f);
        bytes.append(buffer, n);
        // A short read ends the loop: end of file gives true, a stream error false, and errno is
        // left for the caller.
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
    // The size at opening is checked first, so a file known too large is refused without reading
    // it.
    if (opened.size > max_size)
        return Status::failure(cannot_read(path, too_large(opened.size, max_size)));
    bytes.reserve(static_cast<std::size_t>(opened.size));
    // One byte past the limit tells a file that grew while being read.
    if (!read_up_to(opened.file, bytes, max_size + 1)) {
        // errno is saved before any further call can change it.
        const int saved = errno;
        bytes.clear();
        return Status::failure(cannot_read(path, system_reason(saved)));
    }
    // Getting past max_size means the file grew while being read. max_size + 1 is the least it can
    // now hold.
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
    // No size check: bytes beyond max_bytes are simply not read.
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
    // symlink_status counts a dangling link as existing. An error or a missing path gives the
    // empty stamp.
    const auto status = std::filesystem::symlink_status(path, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found)
        return stamp;
    stamp.exists = true;
    // A time that cannot be read leaves the default time.
    stamp.modified = std::filesystem::last_write_time(path, ec);
    if (ec)
        stamp.modified = {};
    std::string bytes;
    // An unreadable file keeps readable false and hash 0, and takes its size from the system (0
    // when that fails too).
    if (!read_file(path, bytes)) {
        stamp.size = std::filesystem::file_size(path, ec);
        if (ec)
            stamp.size = 0;
        return stamp;
    }
    stamp.readable = true;
    stamp.size = bytes.size();
    // The 64-bit FNV-1a offset basis; each byte is XORed in, then multiplied by the 64-bit FNV
    // prime.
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
    // A file that appeared or vanished counts as changed; one missing both times does not.
    if (now.exists != stamp.exists)
        return true;
    if (!now.exists)
        return false;
    // A file that could not be read (then or now) is told by its size and time alone.
    if (!now.readable || !stamp.readable)
        return now.readable != stamp.readable || now.size != stamp.size || now.modified != stamp.modified;
    // With both reads done, the time is ignored and size and hash decide, so a rewrite with the
    // same bytes counts as unchanged.
    return now.size != stamp.size || now.hash != stamp.hash;
}

Status save_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
    namespace fs = std::filesystem;
    std::random_device seed;
    // A random suffix of up to six digits, such as "Config.xml.tmp482913", keeps the temporary
    // file beside the target so the rename stays within one folder.
    const std::string suffix = ".tmp" + std::to_string(seed() % 1000000u);
    fs::path temporary = path;
    temporary += suffix;

    const NewFileWrite written = write_new_file(path, temporary, bytes);
    // Not created means there is no temporary file to remove.
    if (!written.created)
        return Status::failure(cannot_write(path, system_reason(written.error)));
    std::error_code ec;
    // The temporary file was made but the write failed: it is removed and the previous file is
    // left as it was.
    if (!written.ok) {
        fs::remove(temporary, ec);
        return Status::failure(cannot_write(path, system_reason(written.error)));
    }
    // A non-zero hook result takes the place of the rename, failing with that errno.
    if (const int fault = injected_save_fault(SaveStep::Rename))
        ec = std::error_code(fault, std::generic_category());
    else
        ec = rename_over(temporary, path);
    // The cleanup's own errors are ignored so that the rename's reason is the one reported.
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return Status::failure(cannot_write(path, ec.message()));
    }
    // A bare file name syncs ".". A failure here is reported although the new file is already in
    // place.
    if (const int error = sync_after_rename(path.has_parent_path() ? path.parent_path() : fs::path(".")))
        return Status::failure(cannot_write(path, system_reason(error)));
    return Status::success();
}

Status append_durably(const std::filesystem::path& path, std::string_view text) {
    bool created = false;
    // append_and_sync says whether it created the file; only then does the folder need syncing for
    // the new entry.
    if (const int error = append_and_sync(path, text, created))
        return Status::failure(cannot_write(path, system_reason(error)));
    if (created)
        return sync_folder(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
    return Status::success();
}

Status sync_folder(const std::filesystem::path& folder) {
    if (const int error = sync_folder_entries(folder))
        return Status::failure("Cannot bring the folder \"" + path_text(folder) +
                               "\" to the disk: " + system_reason(error));
    return Status::success();
}

Status sync_tree(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code form stops at the first iteration error instead of throwing.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code type_ec;
        // Folders are synced as entries and regular files as bytes; any other kind yields 0 and is
        // passed over.
        const int error = it->is_directory(type_ec)      ? sync_folder_entries(it->path())
                          : it->is_regular_file(type_ec) ? sync_file_bytes(it->path())
                                                         : 0;
        if (error)
            return Status::failure("Cannot bring \"" + path_text(it->path()) +
                                   "\" to the disk: " + system_reason(error));
    }
    // An error from walking the tree is reported against the root folder.
    if (ec)
        return Status::failure("Cannot bring the folder \"" + path_text(folder) +
                               "\" to the disk: " + ec.message());
    // The walk never visits the root itself, so it is synced last.
    return sync_folder(folder);
}

void set_save_fault(SaveFault fault) {
    // Setting an empty function turns injection off again.
    save_fault() = std::move(fault);
}

} // namespace qx
