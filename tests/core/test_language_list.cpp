/*
 * Checks how language files are found and offered: list_language_files keeps only some names from
 * a folder and sorts them ignoring case, offered_language_files adds English.lng when the folder
 * lacks it, and the two page helpers split a language count into pages of six. Each case builds
 * its files in its own TempDir, so no case sees another's files.
 */
#include <gtest/gtest.h>

#include "core/shell/language_list.h"
#include "testkit/test_support.h"

namespace {

using qx::test::TempDir;
using qx::test::write_all;

TEST(LanguageList, OffersWritableLanguageFilesSortedWithoutCase) {
    TempDir dir;
    for (const char* name : {"italiano.lng", "English.lng", "Deutsch.lng", "espanol.lng", "Zulu.lng"})
        write_all(dir.path() / name, "STR0000 = x\n");
    write_all(dir.path() / "Francais.lng", "");
    // Francais.lng loses its owner write permission and is missing from both expected lists.
    std::filesystem::permissions(dir.path() / "Francais.lng", std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    // The folder, the other extensions, the .lng.bak and the dangling symlink below all carry
    // names that neither expected list holds.
    std::filesystem::create_directory(dir.path() / "Folder.lng");
    write_all(dir.path() / "notes.txt", "");
    write_all(dir.path() / "English.bmp", "");
    write_all(dir.path() / "Polski.lng.bak", "");
    write_all(dir.path() / "Upper.LNG", "");
    std::error_code ec;
    // The error_code form keeps create_symlink from throwing where links cannot be made, so the
    // rest of the test still runs.
    std::filesystem::create_symlink(dir.path() / "missing.lng", dir.path() / "Dangling.lng", ec);

#ifdef _WIN32
    // Sorting ignores case: espanol falls between English and italiano, and Upper.LNG before
    // Zulu.lng.
    const std::vector<std::string> expected{"Deutsch.lng",  "English.lng", "espanol.lng",
                                            "italiano.lng", "Upper.LNG",   "Zulu.lng"};
#else
    // Only names the language selection can open again on a case-sensitive file system.
    const std::vector<std::string> expected{"Deutsch.lng", "English.lng", "espanol.lng", "italiano.lng",
                                            "Zulu.lng"};
#endif
    EXPECT_EQ(qx::list_language_files(dir.path()), expected);
}

TEST(LanguageList, MissingOrEmptyFolderGivesNothing) {
    TempDir dir;
    EXPECT_TRUE(qx::list_language_files(dir.path()).empty());
    EXPECT_TRUE(qx::list_language_files(dir.path() / "absent").empty());
}

TEST(LanguageList, EnglishIsAlwaysOffered) {
    struct Case {
        std::vector<std::string> files;
        std::vector<std::string> offered;
    };
    // A lowercase english.lng counts as English, so no second entry is added; otherwise
    // English.lng takes its sorted place, and an empty folder offers it alone.
    const Case cases[] = {
        {{}, {"English.lng"}},
        {{"Deutsch.lng", "Italiano.lng"}, {"Deutsch.lng", "English.lng", "Italiano.lng"}},
        {{"English.lng", "Deutsch.lng"}, {"Deutsch.lng", "English.lng"}},
        {{"aaa.lng", "english.lng", "zz.lng"}, {"aaa.lng", "english.lng", "zz.lng"}},
        {{"Zulu.lng", "Afrikaans.lng"}, {"Afrikaans.lng", "English.lng", "Zulu.lng"}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        for (const std::string& name : c.files)
            write_all(dir.path() / name, "STR0000 = x\n");
        EXPECT_EQ(qx::offered_language_files(dir.path()), c.offered);
    }
}

TEST(LanguageList, PagesOfSix) {
    struct Case {
        int count, page, pages, on_page;
    };
    // With six per page, 7 languages give 2 pages with 1 on the second, 13 give 3, and zero give 0
    // pages with 0 on page 1.
    const Case cases[] = {
        {0, 1, 0, 0}, {1, 1, 1, 1}, {6, 1, 1, 6}, {7, 1, 2, 6}, {7, 2, 2, 1}, {12, 2, 2, 6}, {13, 3, 3, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qx::language_page_count(c.count), c.pages) << c.count;
        EXPECT_EQ(qx::languages_on_page(c.count, c.page), c.on_page) << c.count << " page " << c.page;
    }
}

} // namespace
