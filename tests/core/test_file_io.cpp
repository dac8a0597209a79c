#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/file_io.h"
#include "common/xml.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

TEST(AtomicSave, WritesAndReplacesWithoutLeavingTemporaries) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "a.xml";
    ASSERT_TRUE(qx::save_file_atomic(file, "first"));
    ASSERT_TRUE(qx::save_file_atomic(file, "second, longer"));
    EXPECT_EQ(qx::test::read_all(file), "second, longer");
    int entries = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path()))
        ++entries;
    EXPECT_EQ(entries, 1);
}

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
    if (qx::test::running_as_root())
        GTEST_SKIP() << "root ignores folder permissions";
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "a.xml";
    qx::test::write_all(file, "old");
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
    const qx::Status s = qx::save_file_atomic(file, "new");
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
    ASSERT_TRUE(qx::parse_xml("x.xml", "<?xml version=\"1.0\"?><!--c--><r><v> </v><w/></r>", doc));
    EXPECT_EQ(doc.first_child().type(), pugi::node_declaration);
    const pugi::xml_node root = doc.child("r");
    EXPECT_EQ(qx::child_text(root, "v"), " ");
    EXPECT_EQ(qx::child_text(root, "w"), "");
    EXPECT_EQ(qx::child_text(root, "missing"), std::nullopt);

    pugi::xml_document out;
    auto r = out.append_child("r");
    r.append_attribute("a") = "x\t\"&<>\n y ";
    out.append_child(pugi::node_comment).set_value("SW_VERSION = 2.001");
    const std::string text = qx::xml_to_string(out);
    EXPECT_EQ(text.substr(0, 3), "<r ");
    EXPECT_EQ(text.find('\n'), std::string::npos);
    pugi::xml_document back;
    ASSERT_TRUE(qx::parse_xml("x.xml", text, back));
    EXPECT_STREQ(back.child("r").attribute("a").value(), "x\t\"&<>\n y ");
}

TEST(XmlFiles, ElementTextSurvivesByteForByte) {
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
