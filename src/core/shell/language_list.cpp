#include "core/shell/language_list.h"

#include <algorithm>

#include "core/common/text.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace qx {

namespace {

bool offered(const std::filesystem::directory_entry& entry) {
    std::error_code ec;
    if (!entry.is_regular_file(ec))
        return false;
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(entry.path().c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    constexpr DWORD allowed = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                              FILE_ATTRIBUTE_NORMAL | FILE_ATTRIBUTE_SPARSE_FILE |
                              FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    return (attributes & ~allowed) == 0;
#else
    const std::filesystem::file_status status = entry.status(ec);
    return !ec &&
           (status.permissions() & std::filesystem::perms::owner_write) != std::filesystem::perms::none;
#endif
}

bool has_language_extension(const std::string& name) {
    if (name.size() < 4)
        return false;
    const std::string extension = name.substr(name.size() - 4);
#ifdef _WIN32
    return to_upper_ascii(extension) == ".LNG"; // as the system's own pattern matching does
#else
    return extension == ".lng"; // only names that the language selection can open again
#endif
}

// Without regard to letter case; names that differ only in case in byte order.
bool language_order(const std::string& a, const std::string& b) {
    const std::string ua = to_upper_ascii(a);
    const std::string ub = to_upper_ascii(b);
    return ua != ub ? ua < ub : a < b;
}

} // namespace

std::vector<std::string> list_language_files(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::u8string u8 = it->path().filename().u8string();
        std::string name(u8.begin(), u8.end());
        if (has_language_extension(name) && offered(*it))
            names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end(), language_order);
    return names;
}

std::vector<std::string> offered_language_files(const std::filesystem::path& folder) {
    std::vector<std::string> names = list_language_files(folder);
    const std::string english = "English.lng";
    // A file of any letter case counts: it is English, and on Windows it is the very file.
    if (std::none_of(names.begin(), names.end(),
                     [&](const std::string& n) { return to_upper_ascii(n) == to_upper_ascii(english); }))
        names.insert(std::lower_bound(names.begin(), names.end(), english, language_order), english);
    return names;
}

} // namespace qx
