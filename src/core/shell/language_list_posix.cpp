/*
 * POSIX checks for language files: the name must end in lowercase ".lng", and the file must be
 * regular with the owner-write bit set.
 */
#include "core/shell/language_list_os.h"

namespace qx {

bool has_language_extension(const std::string& name) {
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ".lng") == 0;
}

bool language_file_offered(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    if (!entry.is_regular_file(ec))
        return false;
    // If the status query fails, the file is not offered.
    const std::filesystem::file_status status = entry.status(ec);
    return !ec &&
           (status.permissions() & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
}

} // namespace qx
