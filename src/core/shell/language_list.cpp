#include "core/shell/language_list.h"

#include <algorithm>

#include "core/common/text.h"
#include "core/shell/language_list_os.h"

namespace qx {

namespace {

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
        if (has_language_extension(name) && language_file_offered(*it))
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
