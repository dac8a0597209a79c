#pragma once
// The language files the Software options dialog offers, and their pages of six.
#include <filesystem>
#include <string>
#include <vector>

namespace qx {

inline constexpr int kLanguagesPerPage = 6;
inline constexpr const char* kDefaultFlagFile = "DefaultFlag.bmp";

// File names (with ".lng", without the folder) of the language files in `folder`, sorted without
// regard to letter case. Only regular files are offered, never folders or other kinds; on Windows a
// file whose attributes go beyond hidden, system, archive, normal, sparse and not-content-indexed
// (read-only, temporary, compressed, offline, encrypted, ...) is skipped; elsewhere a file whose owner
// may not write it counts as read-only and is skipped. A folder that cannot be read gives no files.
std::vector<std::string> list_language_files(const std::filesystem::path& folder);

// The languages the options offer: the files of `folder`, with "English.lng" added in its sorted place
// when the folder lacks it (in any letter case). English is always there to go back to; without its file it
// is the built-in texts.
std::vector<std::string> offered_language_files(const std::filesystem::path& folder);

// Pages of six languages: (count + 5) / 6, so no files give no page.
inline int language_page_count(int count) {
    return (count + kLanguagesPerPage - 1) / kLanguagesPerPage;
}

// Languages shown on page `page` (from 1): at most six, none past the end.
inline int languages_on_page(int count, int page) {
    const int left = count - (page - 1) * kLanguagesPerPage;
    return left < 0 ? 0 : (left > kLanguagesPerPage ? kLanguagesPerPage : left);
}

} // namespace qx
