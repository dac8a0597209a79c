#pragma once
// Reading whole files and the one save routine through which every file the program writes goes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/common/result.h"

namespace qx {

// A path as UTF-8 text for messages.
std::string path_text(const std::filesystem::path& path);

// A path as messages show it: path_text with control characters and bytes that are not UTF-8
// escaped (see shown_text), so that a file name cannot add lines to a message or report.
std::string shown_path(const std::filesystem::path& path);

// A path from UTF-8 text (a name as the user typed it or a file stored it).
inline std::filesystem::path path_from_utf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// The most any reader takes from one file: far above any configuration, settings or language file,
// low enough that a huge or sparse file cannot exhaust memory.
inline constexpr std::uintmax_t kMaxReadSize = std::uintmax_t{64} << 20;

// A regular file opened for binary reading, with its size when opened; closes on destruction.
struct OpenedFile {
    std::FILE* file = nullptr;
    std::uintmax_t size = 0;

    OpenedFile() = default;
    OpenedFile(const OpenedFile&) = delete;
    OpenedFile& operator=(const OpenedFile&) = delete;
    ~OpenedFile();
};

// Opens `path` for reading (wide names on Windows) without ever blocking: a FIFO or a device is
// refused, as is anything else that is not a regular file. The error names the file and the reason.
Status open_regular_file(const std::filesystem::path& path, OpenedFile& opened);

// Reads the whole file into `bytes`. A file that is not a regular one, or larger than `max_size`
// bytes, is refused. The error names the file and the reason.
Status read_file(const std::filesystem::path& path, std::string& bytes,
                 std::uintmax_t max_size = kMaxReadSize);

// Reads at most `max_bytes` of a regular file into `bytes`, no error when it holds more; `file_size`
// receives its size as the system gives it.
Status read_file_head(const std::filesystem::path& path, std::string& bytes, std::size_t max_bytes,
                      std::uintmax_t& file_size);

// What a window read of a file: whether it existed, its size, modification time and a hash of its
// bytes. Taken before the file is read, so that a change made while reading shows as one at saving.
struct FileStamp {
    bool exists = false;
    bool readable = false; // existed and its bytes were read for the hash
    std::uintmax_t size = 0;
    std::filesystem::file_time_type modified{};
    std::uint64_t hash = 0; // FNV-1a of the bytes

    bool operator==(const FileStamp&) const = default;
};

// The stamp of `path` as it is now; a missing file gives a stamp with `exists` false.
FileStamp stamp_file(const std::filesystem::path& path);

// True when `path` no longer holds what `stamp` recorded: it appeared, vanished, or its bytes differ.
// A file rewritten with the same bytes (a new time only) counts as unchanged: overwriting it loses
// nothing.
bool file_changed_since(const std::filesystem::path& path, const FileStamp& stamp);

// Writes `bytes` to a temporary file in the same folder, flushes it to disk and renames it over
// `path`, then has the system put the folder's new entry on the disk too (on Windows the rename itself
// is written through), so that a crash right after a save keeps the file under its name. On failure
// before the rename the previous file is left whole; a failure to sync the folder after it is
// reported as well (the new file is in place, but may not outlive a crash). The error names the file
// and the reason.
Status save_file_atomic(const std::filesystem::path& path, std::string_view bytes);

// Appends `text` to the file (made when missing) and has the system put it on the disk before it
// returns: a log that a crash never shortens by a line already told as written.
Status append_durably(const std::filesystem::path& path, std::string_view text);

// Has the system put a folder's entries (files created, renamed or removed in it) on the disk. A file
// system that cannot sync folders counts as done. On Windows, where a folder's entries follow their
// own write-through changes, it does nothing.
Status sync_folder(const std::filesystem::path& folder);
// The same for every file and folder under `folder`, and `folder` itself: a tree just copied.
Status sync_tree(const std::filesystem::path& folder);

// The steps of save_file_atomic that can fail. Bytes are written in chunks of kSaveChunk, one Write
// step each; Flush exists only where the C library buffers (Windows); SyncFolder, after the rename,
// only where folders are synced on their own (not Windows).
enum class SaveStep { Create, Write, Flush, Sync, Close, Rename, SyncFolder };
inline constexpr std::size_t kSaveChunk = 1 << 16;

// Test seam: called before each step with the step and, for Write, the chunk's index. A non-zero
// result makes that step fail with that errno value, as if the system had refused it. Empty: none.
using SaveFault = std::function<int(SaveStep step, int index)>;
void set_save_fault(SaveFault fault);

} // namespace qx
