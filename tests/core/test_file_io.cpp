/*
 * Checks the file helpers against a real temporary folder. Atomic saving must either replace a
 * file whole or leave the old one, with an error that names the path and the system's reason. XML
 * reading must name the file, line and column of a fault and keep text byte for byte, and XML
 * writing must be compact. Saving the bank image must refuse a bin folder that leads out of the
 * configuration, and file stamps must tell changed content from unchanged. Each test uses its own
 * TempDir; tests on permission bits or symbolic links skip where the run cannot rely on them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/common/file_io.h"
#include "core/common/xml.h"
#include "core/image/config_image.h"
#include "testkit/test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

namespace {

// The second text is longer than the first, so a leftover tail of the old content would show in
// the read-back.
TEST(AtomicSave, WritesAndReplacesWithoutLeavingTemporaries) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "a.xml";
    ASSERT_TRUE(qx::save_file_atomic(file, "first"));
    ASSERT_TRUE(qx::save_file_atomic(file, "second, longer"));
    EXPECT_EQ(qx::test::read_all(file), "second, longer");
    int entries = 0;
    // Only the target itself may remain: a temporary file left beside it would make the count 2.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

// The message must hold the path as path_text renders it and the system's reason text, not only a
// failure flag.
TEST(AtomicSave, FailureLeavesOldFileWholeAndNamesFileAndReason) {
    qx::test::TempDir dir;
    const fs::path missing_folder = dir.path() / "gone" / "a.xml";
    const qx::Status s = qx::save_file_atomic(missing_folder, "x");
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find(qx::path_text(missing_folder)), std::string::npos) << s.error;
    EXPECT_NE(s.error.find("No such file or directory"), std::string::npos) << s.error;

    // A target that is a folder cannot be replaced: the folder and its content stay.
    const fs::path folder = dir.path() / "b.xml";
    fs::create_directory(folder);
    qx::test::write_all(folder / "inside", "keep");
    EXPECT_FALSE(qx::save_file_atomic(folder, "x").ok);
    EXPECT_EQ(qx::test::read_all(folder / "inside"), "keep");
}

TEST(AtomicSave, ReadOnlyFolderKeepsOldFile) {
    // permission_bits_ignored gives a reason when permission bits cannot be relied on in this run
    // and null otherwise; the test skips with that reason.
    if (const char* why = qx::test::permission_bits_ignored())
        GTEST_SKIP() << why;
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "a.xml";
    qx::test::write_all(file, "old");
    // With only read and search rights no new entry can be made in the folder, so the save must
    // fail and leave the old content.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const qx::Status s = qx::save_file_atomic(file, "new");
    // Rights are given back before any expectation so the TempDir can still be removed whatever
    // the outcome.
    fs::permissions(dir.path(), fs::perms::owner_all);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("Permission denied"), std::string::npos) << s.error;
    EXPECT_EQ(qx::test::read_all(file), "old");
}

TEST(XmlFiles, MalformedDocumentNamesFileLineAndFault) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "bad.xml";
    qx::test::write_all(file, "<a>\n<b>\n</a>");
    pugi::xml_document doc;
    const qx::Status s = qx::load_xml_file(file, doc);
    ASSERT_FALSE(s.ok);
    EXPECT_NE(s.error.find(qx::path_text(file)), std::string::npos) << s.error;
    EXPECT_NE(s.error.find("line 3"), std::string::npos) << s.error;
    EXPECT_NE(s.error.find("mismatch"), std::string::npos) << s.error;
}

TEST(XmlFiles, FirstNodeIsSeenAsItIsAndWritingIsRaw) {
    pugi::xml_document doc;
    // The declaration stays the first child, so parse_xml keeps declaration nodes.
    ASSERT_TRUE(qx::parse_xml("x.xml", "<?xml version=\"1.0\"?><!--c--><r><v> </v><w/></r>", doc));
    EXPECT_EQ(doc.first_child().type(), pugi::node_declaration);
    const pugi::xml_node root = doc.child("r");
    // child_text keeps whitespace-only text, gives an empty string for an element with no text,
    // and nullopt only when the element is missing.
    EXPECT_EQ(qx::child_text(root, "v"), " ");
    EXPECT_EQ(qx::child_text(root, "w"), "");
    EXPECT_EQ(qx::child_text(root, "missing"), std::nullopt);

    pugi::xml_document out;
    auto r = out.append_child("r");
    // XML attribute normalisation turns a raw tab or newline into a space, so the read-back below
    // shows the writer escapes them as well as the quote and markup characters.
    r.append_attribute("a") = "x\t\"&<>\n y ";
    out.append_child(pugi::node_comment).set_value("SW_VERSION = 2.001");
    const std::string text = qx::xml_to_string(out);
    // Output begins at the element, so no declaration is written, and holds no newline, so nothing
    // is indented even with a comment after the root.
    EXPECT_EQ(text.substr(0, 3), "<r ");
    EXPECT_EQ(text.find('\n'), std::string::npos);
    pugi::xml_document back;
    ASSERT_TRUE(qx::parse_xml("x.xml", text, back));
    EXPECT_STREQ(back.child("r").attribute("a").value(), "x\t\"&<>\n y ");
}

TEST(XmlFiles, ElementTextSurvivesByteForByte) {
    // A raw carriage return would become a newline under XML line-end normalisation, and padded or
    // whitespace-only text must not be trimmed; the last value holds non-ASCII UTF-8 bytes.
    const std::string texts[] = {
        "a\r\nb", "\r", " ", "  lead and trail  ", "\t<&>\"'", "caf\xC3\xA9 \xC2\xB6"};
    for (const std::string& value : texts) {
        pugi::xml_document out;
        out.append_child("r").append_child("v").append_child(pugi::node_pcdata).set_value(value.c_str());
        pugi::xml_document back;
        ASSERT_TRUE(qx::parse_xml("x.xml", qx::xml_to_string(out), back));
        EXPECT_EQ(qx::child_text(back.child("r"), "v"), value) << qx::xml_to_string(out);
    }
}

} // namespace

#ifndef _WIN32
// Built only where POSIX modes exist. Each file gets its mode, is renamed into place or reached
// through a link, then saved over.
TEST(AtomicSave, NeverWidensPermissions) {
    qx::test::TempDir dir;
    struct Case {
        const char* name;
        bool through_link;
        mode_t old_mode;
    };
    const Case cases[] = {
        {"set-user-ID file", false, 04755},
        {"set-group-ID and sticky file", false, 03640},
        {"private file", false, 0600},
        {"link to a set-user-ID file", true, 04755},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path target = dir.path() / (std::string(c.name) + ".target");
        const fs::path file = dir.path() / (std::string(c.name) + ".bin");
        qx::test::write_all(target, "old");
        ASSERT_EQ(::chmod(target.c_str(), c.old_mode), 0);
        if (c.through_link)
            fs::create_symlink(target, file);
        else
            fs::rename(target, file);
        ASSERT_TRUE(qx::save_file_atomic(file, "new"));
        struct stat after {};
        // lstat sees a surviving link as a link, so the save must have put a regular file in its
        // place.
        ASSERT_EQ(::lstat(file.c_str(), &after), 0);
        EXPECT_TRUE(S_ISREG(after.st_mode));
        // 07000 covers the set-user-ID, set-group-ID and sticky bits; none may carry over.
        EXPECT_EQ(after.st_mode & 07000, 0u) << std::oct << after.st_mode;
        // No permission the old file did not give (a link gives what a new file gets).
        const mode_t allowed = c.through_link ? 0666 : (c.old_mode & 0777);
        // For 03640 allowed is 0640, so a result of 0644 fails on 0004 while 0600 passes.
        EXPECT_EQ(after.st_mode & 0777 & ~allowed, 0u) << std::oct << after.st_mode;
        EXPECT_EQ(qx::test::read_all(file), "new");
        if (c.through_link) { // the file the link led to is left alone
            struct stat linked {};
            ASSERT_EQ(::stat(target.c_str(), &linked), 0);
            // The old target keeps its full mode and content, so the save replaced the link rather
            // than writing through it.
            EXPECT_EQ(linked.st_mode & 07777, c.old_mode);
            EXPECT_EQ(qx::test::read_all(target), "old");
        }
    }
}
#endif

// Each case gets a fresh configuration folder whose bin is absent or a directory link; real_bin
// exists in every link case, so only the link text decides.
TEST(SaveBin, BinFolderMustStayInsideTheConfiguration) {
#ifdef _WIN32
    GTEST_SKIP() << "symbolic links need rights a Windows test run lacks";
#endif
    qx::test::TempDir dir;
    qx::ConfigImage image;
    image.serialise();
    const fs::path outside = dir.path() / "outside";
    fs::create_directory(outside);

    struct Case {
        const char* name;
        const char* link_to; // relative to the configuration folder; null: a real folder
        bool saved;
        const char* reason;
    };
    const Case cases[] = {
        {"missing bin is created", nullptr, true, ""},
        {"link leading out", "../outside", false, "symbolic link leading out of the configuration folder"},
        {"dangling link", "nowhere", false, "symbolic link that leads nowhere"},
        {"link to a folder inside", "real_bin", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path conf = dir.path() / c.name;
        fs::create_directory(conf);
        if (c.link_to != nullptr) {
            fs::create_directory(conf / "real_bin");
            // A relative link target resolves from the link's own folder, so "../outside" reaches
            // the shared outside folder.
            fs::create_directory_symlink(c.link_to, conf / "bin");
        }
        const qx::Status s = qx::Save_Bin(image, conf);
        EXPECT_EQ(s.ok, c.saved) << s.error;
        if (c.saved) {
            EXPECT_EQ(fs::file_size(qx::bank_bin_path(conf)), qx::kImageSize);
        } else {
            EXPECT_NE(s.error.find(qx::path_text(qx::bank_bin_path(conf))), std::string::npos) << s.error;
            EXPECT_NE(s.error.find(c.reason), std::string::npos) << s.error;
        }
    }
    // No case may have written through the link that leads out.
    EXPECT_TRUE(fs::is_empty(outside));
}

TEST(SaveBin, AFolderThatCannotBeCreatedGivesTheReason) {
    if (const char* why = qx::test::permission_bits_ignored())
        GTEST_SKIP() << why;
    qx::test::TempDir dir;
    qx::ConfigImage image;
    image.serialise();
    const fs::path conf = dir.path() / "conf";
    fs::create_directory(conf);
    // Without write right on conf the missing bin folder cannot be made.
    fs::permissions(conf, fs::perms::owner_read | fs::perms::owner_exec);
    const qx::Status s = qx::Save_Bin(image, conf);
    fs::permissions(conf, fs::perms::owner_all);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("the folder bin cannot be created: Permission denied"), std::string::npos)
        << s.error;
}

// Text is both parsed from memory and loaded from a file; both must agree on the verdict and the
// place, and the loaded one must name the file.
TEST(XmlFiles, ForbiddenCharacterReferencesMakeTheFileUnreadable) {
    struct Case {
        std::string text;
        bool readable;
        const char* place;
    };
    // Columns count to the ampersand: in "<r><v>1&#0;" it is the eighth character, in "<v
    // a=\"&#x0000;" the seventh. 1114112 is one past the largest code point 0x10FFFF; the
    // over-long number is cut short with "...". References inside a comment, CDATA or processing
    // instruction are not expanded, and &amp;#0; is an escaped ampersand, so those read.
    const Case cases[] = {
        {"<r><v>1&#0;2</v></r>", false, "&#0; names no character a value can hold at line 1, column 8"},
        {"<r>\n<v a=\"&#x0000;\"/></r>", false,
         "&#x0000; names no character a value can hold at line 2, column 7"},
        {"<r><v>&#xD800;</v></r>", false, "&#xD800;"},
        {"<r><v>&#1114112;</v></r>", false, "&#1114112;"},
        {"<r><v>&#99999999999999999999;</v></r>", false, "&#99999999999999..."},
        // What the writer stores for typed control characters reads back.
        {"<r><v>&#9;&#10;&#13;&#x1;&#31;&#xE9;&#xFFFF;</v></r>", true, ""},
        {"<r><!-- &#0; --><v><![CDATA[&#0;]]></v><?pi &#0;?></r>", true, ""},
        {"<r><v>&amp;#0;</v></r>", true, ""},
        // The same in UTF-16: the place counts characters, not bytes.
        {std::string("\xFF\xFE<\0r\0>\0&\0#\0\x30\0;\0<\0/\0r\0>\0", 24), false,
         "&#0; names no character a value can hold at line 1, column 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        pugi::xml_document doc;
        // The UTF-16 text has an explicit length of 24 because its bytes include zeros; its place
        // counts characters, putting & at column 4.
        const qx::Status parsed = qx::parse_xml("x.xml", c.text, doc);
        qx::test::TempDir dir;
        const fs::path file = dir.path() / "x.xml";
        qx::test::write_all(file, c.text);
        pugi::xml_document loaded;
        const qx::Status read = qx::load_xml_file(file, loaded);
        EXPECT_EQ(parsed.ok, c.readable) << parsed.error;
        EXPECT_EQ(read.ok, c.readable) << read.error;
        if (!c.readable) {
            EXPECT_NE(parsed.error.find(c.place), std::string::npos) << parsed.error;
            EXPECT_NE(read.error.find(c.place), std::string::npos) << read.error;
            EXPECT_NE(read.error.find(qx::path_text(file)), std::string::npos) << read.error;
        }
    }
}

// A stamp tells a file another program changed after it was read: one that appeared, vanished or
// holds other bytes (even of the same size and time), but not one rewritten with the same bytes.
TEST(FileStamp, TellsAChangedFileFromAnUnchangedOne) {
    struct Case {
        const char* name;
        const char* before; // nullptr: no file when stamped
        const char* after;  // nullptr: no file when checked
        bool keep_time;     // the new bytes get the old modification time back
        bool changed;
    };
    // "Same size and time, other bytes" restores the old time, so size and time alone would miss
    // it; "same bytes written again" moves the time yet counts as unchanged, so content decides.
    const Case cases[] = {
        {"untouched", "<ParGen/>", "<ParGen/>", true, false},
        {"same bytes written again", "<ParGen/>", "<ParGen/>", false, false},
        {"other bytes", "<ParGen/>", "<ParGen a='1'/>", false, true},
        {"same size and time, other bytes", "<ParGen a='1'/>", "<ParGen a='2'/>", true, true},
        {"emptied", "<ParGen/>", "", false, true},
        {"deleted", "<ParGen/>", nullptr, false, true},
        {"created", nullptr, "<ParGen/>", false, true},
        {"still missing", nullptr, nullptr, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qx::test::TempDir dir;
        const fs::path file = dir.path() / "ParGen.xml";
        if (c.before) {
            ASSERT_TRUE(qx::save_file_atomic(file, c.before));
        }
        const qx::FileStamp stamp = qx::stamp_file(file);
        EXPECT_EQ(stamp.exists, c.before != nullptr);
        if (c.before) {
            EXPECT_EQ(stamp.size, std::string(c.before).size());
        }
        std::error_code ec;
        if (c.after) {
            ASSERT_TRUE(qx::save_file_atomic(file, c.after));
            if (c.keep_time)
                fs::last_write_time(file, stamp.modified, ec);
            else
                fs::last_write_time(file, stamp.modified + std::chrono::seconds(5), ec);
            ASSERT_FALSE(ec) << ec.message();
        } else {
            // The error code absorbs the failed removal in the "still missing" case.
            fs::remove(file, ec);
        }
        EXPECT_EQ(qx::file_changed_since(file, stamp), c.changed);
    }
}
