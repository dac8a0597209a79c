// The shared pieces of the configuration file readers and writers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/common/xml.h"
#include "testkit/test_support.h"

namespace fs = std::filesystem;

namespace {

// Each case starts from a document that already holds a child and a `present` flag set to the
// opposite of what is expected. A load must both set the flag and replace the document, or the
// checks below see the stale state. For good.xml, document_element() would still name "Stale" if
// the old child were kept.
TEST(XmlFileIfPresent, AbsentIsNoFaultPresentLoadsOrNamesTheFault) {
    qx::test::TempDir dir;
    struct Case {
        const char* name;
        const char* bytes; // nullptr: no such file
        bool present;
        bool ok;
        const char* root_or_fault;
    };
    const Case cases[] = {
        {"absent.xml", nullptr, false, true, ""},
        {"good.xml", "<!--c--><Root><A>1</A></Root>", true, true, "Root"},
        {"broken.xml", "<Root><A>1</Root>", true, false, "is not a valid XML document"},
        {"empty.xml", "", true, false, "is not a valid XML document"},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path() / c.name;
        // The absent case writes nothing, so no file exists at that path.
        if (c.bytes != nullptr)
            qx::test::write_all(file, c.bytes);
        pugi::xml_document doc;
        doc.append_child("Stale");
        bool present = !c.present;
        const qx::Status s = qx::load_xml_file_if_present(file, doc, present);
        EXPECT_EQ(present, c.present) << c.name;
        EXPECT_EQ(s.ok, c.ok) << c.name << ": " << s.error;
        // A missing file must leave the document with no child at all, not even the stale one.
        if (!c.present)
            EXPECT_FALSE(doc.first_child()) << c.name;
        else if (c.ok)
            EXPECT_STREQ(doc.document_element().name(), c.root_or_fault) << c.name;
        else
            EXPECT_NE(s.error.find(c.root_or_fault), std::string::npos) << s.error;
    }
}

// Loading a file in place gives the same document and errors as parsing its bytes, whatever the
// encoding.
TEST(XmlFileIfPresent, InPlaceLoadEqualsParsingTheBytes) {
    qx::test::TempDir dir;
    struct Case {
        const char* name;
        std::string bytes;
        bool ok;
    };
    const Case cases[] = {
        {"utf8.xml", "<R><a x=\"1\" y=\"\"/><!--c--></R>", true},
        {"bom.xml", "\xEF\xBB\xBF<R><a x=\"&amp;\"/></R>", true},
        {"comment_first.xml", "<!--c--><R><a x=\"1\"/></R>", true},
        {"utf16.xml", std::string("\xFF\xFE<\0R\0/\0>\0", 10), true},
        {"latin1.xml", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R a=\"\xE8\"/>", true},
        {"broken.xml", "<R><a></R>", false},
    };
    for (const Case& c : cases) {
        const fs::path file = dir.path() / c.name;
        qx::test::write_all(file, c.bytes);
        pugi::xml_document loaded;
        pugi::xml_document parsed;
        bool present = false;
        const qx::Status s = qx::load_xml_file_if_present(file, loaded, present);
        // The same bytes parsed from memory are the reference: the file load must give the same
        // error text and the same serialized document.
        const qx::Status p = qx::parse_xml(file, c.bytes, parsed);
        EXPECT_TRUE(present) << c.name;
        EXPECT_EQ(s.ok, c.ok) << c.name;
        EXPECT_EQ(s.error, p.error) << c.name;
        EXPECT_EQ(qx::xml_to_string(loaded), qx::xml_to_string(parsed)) << c.name;
    }
}

// A directory under the file's name counts as present, yet reading it is a fault whose message
// names the path.
TEST(XmlFileIfPresent, AFolderInItsPlaceIsAFault) {
    qx::test::TempDir dir;
    const fs::path folder = dir.path() / "ParGen.xml";
    fs::create_directory(folder);
    pugi::xml_document doc;
    bool present = false;
    const qx::Status s = qx::load_xml_file_if_present(folder, doc, present);
    EXPECT_TRUE(present);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("ParGen.xml"), std::string::npos) << s.error;
}

TEST(XmlFileIfPresent, ContentFaultAndVersionedRoot) {
    // The fault quotes the path, adds the detail and ends with a full stop; the status is never
    // ok.
    EXPECT_EQ(qx::xml_content_fault("dir/Diagnosis.xml", "the element IP_Address_List is missing").error,
              "The file \"dir/Diagnosis.xml\" cannot be read: the element IP_Address_List is missing.");
    EXPECT_FALSE(qx::xml_content_fault("a.xml", "x").ok);

    pugi::xml_document doc;
    // append_versioned_root returns the new root, so children chain onto it; the version comment
    // is written after the root element, not inside it.
    qx::append_versioned_root(doc, "Par_Gen").append_child("TCP_IP_1").text().set("192");
    EXPECT_EQ(qx::xml_to_string(doc), "<Par_Gen><TCP_IP_1>192</TCP_IP_1></Par_Gen><!--SW_VERSION = 2.001-->");
}

} // namespace
