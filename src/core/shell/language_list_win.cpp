/*
 * Windows checks for language files: the suffix is compared after ASCII upper-casing, and a
 * regular file is offered only when every attribute bit it has is in the allowed set.
 */
#include <windows.h>

#include "core/common/text.h"
#include "core/shell/language_list_os.h"

namespace qx {

bool has_language_extension(const std::string& name) {
    return name.size() >= 4 && to_upper_ascii(name.substr(name.size() - 4)) == ".LNG";
}

bool language_file_offered(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    if (!entry.is_regular_file(ec))
        return false;
    const DWORD attributes = GetFileAttributesW(entry.path().c_str());
    // A file whose attributes cannot be read is not offered.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    constexpr DWORD allowed = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_SPARSE_FILE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    // Any other bit, such as read-only, excludes the file.
    return (attributes & ~allowed) == 0;
}

} // namespace qx
