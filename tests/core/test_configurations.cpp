// Configurations as folders under PROJECTS: listed newest first, copied (Save As) and renamed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iterator>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "core/shell/app_state.h"
#include "core/shell/configurations.h"
#include "core/strings/slots.h"
#include "core/tables/configuration.h"
#include "testkit/test_support.h"

namespace {

namespace fs = std::filesystem;
using qx::test::read_all;
using qx::test::TempDir;
using qx::test::write_all;

// Test fixture holding a temporary PROJECTS folder and an AppState pointed at it. dir is declared
// before state, so it is built first and destroyed last.
struct Projects {
    TempDir dir;
    qx::AppState state;

    // Creates the folder, so each test starts with an empty but existing PROJECTS folder.
    Projects() {
        state.Projects_Folder = dir.path() / "PROJECTS";
        fs::create_directories(state.Projects_Folder);
    }
    // A configuration with its three files, changed `age` ago.
    fs::path make(const std::string& name, std::chrono::minutes age) {
        // Each XML file gets the configuration's own name as content, for example "<Plant/>", so a
        // test can tell a copy's source by reading a file back. That content is not what the file
        // readers accept, which EveryFileIsReadPastAnUnreadableOne relies on.
        const fs::path folder = state.Projects_Folder / name;
        fs::create_directories(folder / "bin");
        // One timestamp for all three XML files: an age of 300 minutes dates each of them 300
        // minutes back; bank.bin is written afterwards and is not dated.
        const auto when = fs::file_time_type::clock::now() - age;
        for (const char* file : {"ParGen.xml", "ModbusTCPM_SetAccess.xml", "Diagnosis.xml"}) {
            write_all(folder / file, std::string("<") + name + "/>");
            fs::last_write_time(folder / file, when);
        }
        write_all(folder / "bin" / "bank.bin", "image");
        return folder;
    }
    // Names in the order list_configurations_newest_first returns them, so one EXPECT checks both
    // order and count.
    std::vector<std::string> names() const {
        std::vector<std::string> n;
        for (const qx::ConfigurationEntry& e : qx::list_configurations_newest_first(state.Projects_Folder))
            n.push_back(e.name);
        return n;
    }
    // Text of a string slot in the state's table, used to build the exact refusal messages the
    // calls must return.
    std::string text(int slot) const { return state.strings[slot]; }
};

TEST(Configurations, ListedNewestFirstByTheirLatestFile) {
    Projects p;
    p.make("Old", std::chrono::minutes(300));
    p.make("Middle", std::chrono::minutes(200));
    // Made oldest at 400 minutes, then one file is moved to 100 minutes, which ranks Edited before
    // Middle (200) and Old (300) although its other files are the oldest.
    const fs::path edited = p.make("Edited", std::chrono::minutes(400));
    // One file saved later than the others: the configuration counts as changed then.
    fs::last_write_time(edited / "Diagnosis.xml",
                        fs::file_time_type::clock::now() - std::chrono::minutes(100));
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Edited", "Middle", "Old"}));
    // One with no files yet counts from its folder's making: just now.
    fs::create_directories(p.state.Projects_Folder / "Fresh");
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Fresh", "Edited", "Middle", "Old"}));
    // A plain file in PROJECTS is not a configuration: the count stays at four.
    write_all(p.state.Projects_Folder / "not-a-folder.xml", "x");
    EXPECT_EQ(p.names().size(), 4u);
    // A PROJECTS folder that does not exist gives an empty list, not a failure.
    EXPECT_TRUE(qx::list_configurations_newest_first(p.dir.path() / "missing").empty());
}

TEST(Configurations, SaveAsCopiesEverythingAndOpensTheCopy) {
    Projects p;
    p.make("Plant", std::chrono::minutes(10));
    qx::open_configuration(p.state, "Plant");
    // copy_configuration both copies and switches the open configuration: name, folder and file
    // paths all move to "Plant copy".
    ASSERT_TRUE(qx::copy_configuration(p.state, "Plant copy"));
    EXPECT_EQ(p.state.Active_Conf_Name, "Plant copy");
    EXPECT_EQ(p.state.Active_Conf_Folder, p.state.Projects_Folder / "Plant copy");
    EXPECT_EQ(p.state.ParGen_File, p.state.Active_Conf_Folder / "ParGen.xml");
    // "<Plant/>" shows the file came from the source, and bank.bin shows the bin subfolder is
    // copied too.
    EXPECT_EQ(read_all(p.state.Active_Conf_Folder / "ParGen.xml"), "<Plant/>");
    EXPECT_EQ(read_all(p.state.Active_Conf_Folder / "bin" / "bank.bin"), "image");
    // The original stays as it was, and nothing of the copy's making is left behind.
    EXPECT_EQ(read_all(p.state.Projects_Folder / "Plant" / "Diagnosis.xml"), "<Plant/>");
    // Two names only: the source and the copy.
    EXPECT_EQ(p.names().size(), 2u);
}

TEST(Configurations, RenameKeepsTheConfigurationOpenUnderItsNewName) {
    Projects p;
    p.make("Plant", std::chrono::minutes(10));
    qx::open_configuration(p.state, "Plant");
    // Renaming the open configuration moves its folder and repoints Active_Conf_Name and the file
    // paths at the new folder; the old folder is gone.
    ASSERT_TRUE(qx::rename_configuration(p.state, "Plant North"));
    EXPECT_EQ(p.state.Active_Conf_Name, "Plant North");
    EXPECT_EQ(p.state.Diagnosis_File, p.state.Projects_Folder / "Plant North" / "Diagnosis.xml");
    EXPECT_EQ(read_all(p.state.Diagnosis_File), "<Plant/>");
    EXPECT_FALSE(fs::exists(p.state.Projects_Folder / "Plant"));
    // Another spelling of its own name is no clash.
    EXPECT_TRUE(qx::rename_configuration(p.state, "PLANT NORTH"));
    EXPECT_EQ(p.state.Active_Conf_Name, "PLANT NORTH");
    EXPECT_TRUE(fs::is_directory(p.state.Projects_Folder / "PLANT NORTH"));
}

// Joins `times` copies of `part`; with a two-byte part the result has twice as many bytes as
// characters.
std::string repeated(std::string_view part, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += part;
    return out;
}

TEST(Configurations, RefusedNamesChangeNothing) {
    Projects p;
    p.make("Plant", std::chrono::minutes(10));
    p.make("Line", std::chrono::minutes(20));
    // The open configuration must still be "Plant" after every refused call.
    qx::open_configuration(p.state, "Plant");
    namespace s = qx::slot::new_project;
    // Each refusal says why: the character, the name the system keeps, the end, the length.
    struct Case {
        std::string name;
        std::string message;
    };
    // The length message carries the limit, 60, between its two text parts.
    const std::string too_long = p.text(s::kNameTooLong) + "60" + p.text(s::kNameTooLongEnd);
    const Case cases[] = {
        {"", p.text(s::kNameEmpty)},
        {"Line", p.text(s::kNameExists)},
        {"..", p.text(s::kNameReserved) + "\"..\""},
        {".", p.text(s::kNameReserved) + "\".\""},
        {"a/b", p.text(s::kNameCharacter) + "\"/\""},
        {"..\\up", p.text(s::kNameCharacter) + "\"\\\""},
        {std::string("a\0b", 3), p.text(s::kNameCharacter) + "U+0000"},
        {"Line 2 ", p.text(s::kNameEnd)},
        {"Line 2.", p.text(s::kNameEnd)},
        {std::string(61, 'n'), too_long},
        {repeated("\xC3\xA4", 61), too_long}, // counted in characters, not bytes
    };
    // Each name is tried as both a copy and a rename; both must fail with the same message and
    // leave the open configuration alone.
    for (const Case& c : cases) {
        for (const bool copy : {true, false}) {
            const qx::Status st =
                copy ? qx::copy_configuration(p.state, c.name) : qx::rename_configuration(p.state, c.name);
            EXPECT_FALSE(st) << c.name;
            EXPECT_EQ(st.error, c.message) << c.name;
            EXPECT_EQ(p.state.Active_Conf_Name, "Plant");
        }
    }
    // No refused call created or removed a folder: the same two names, newest first.
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Plant", "Line"}));

    // With no configuration open, both calls fail with kProjectNotValid even for the valid name
    // "New", and no folder appears.
    qx::open_configuration(p.state, "");
    EXPECT_EQ(qx::copy_configuration(p.state, "New").error, p.text(qx::slot::main_window::kProjectNotValid));
    EXPECT_EQ(qx::rename_configuration(p.state, "New").error,
              p.text(qx::slot::main_window::kProjectNotValid));
    EXPECT_FALSE(fs::exists(p.state.Projects_Folder / "New"));
}

// The longest name allowed, in characters of any width; a blank or dot inside a name is fine.
TEST(Configurations, NamesUpToTheLimitAreTaken) {
    Projects p;
    for (const std::string& name :
         {std::string(60, 'n'), repeated("\xC3\xA4", 60), std::string("Line 2.b c")}) {
        // Each name is checked and then created. 60 two-byte characters are 120 bytes and still
        // pass, since the limit counts characters.
        EXPECT_EQ(qx::check_configuration_name(name, true).fault, qx::NameFault::None) << name;
        const qx::Status st = qx::create_configuration(p.state, name);
        EXPECT_TRUE(st) << st.error;
        // path_from_utf8 turns the UTF-8 name into a path, so the check finds the folder the
        // create call made.
        EXPECT_TRUE(fs::is_directory(p.state.Projects_Folder / qx::path_from_utf8(name)));
    }
    // An existing folder beyond the limit still opens: the length binds new names only.
    EXPECT_TRUE(qx::is_plain_configuration_name(std::string(80, 'n')));
    // A trailing blank still makes a name not plain, whatever its length.
    EXPECT_FALSE(qx::is_plain_configuration_name("Plant "));
}

TEST(Configurations, ACopyLeftHalfWayByACrashIsNoConfiguration) {
    Projects p;
    p.make("Plant", std::chrono::minutes(10));
    p.make(".Plant 2.copying", std::chrono::minutes(1)); // the work folder of a copy that never ended
    // A folder named with a leading dot and ending ".copying" is not listed as a configuration.
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Plant"}));
    qx::open_configuration(p.state, "Plant");
    // No configuration can take such a name, so it is never hidden or overwritten by a later copy.
    const std::string reserved = p.text(qx::slot::new_project::kNameReserved);
    EXPECT_EQ(qx::create_configuration(p.state, ".Line.copying").error, reserved + "\".Line.copying\"");
    EXPECT_EQ(qx::copy_configuration(p.state, ".Line.copying").error, reserved + "\".Line.copying\"");
    // The reserved check ignores letter case: ".COPYING" is refused like ".copying".
    EXPECT_EQ(qx::copy_configuration(p.state, ".Plant 2.COPYING").error, reserved + "\".Plant 2.COPYING\"");
    // Copying to "Plant 2" succeeds even with ".Plant 2.copying" already on disk, and the listing
    // shows only real configurations.
    EXPECT_TRUE(qx::copy_configuration(p.state, "Plant 2"));
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Plant 2", "Plant"}));
}

TEST(Configurations, EveryFileIsReadPastAnUnreadableOne) {
    Projects p;
    const fs::path plant = p.make("Plant", std::chrono::minutes(10)); // three damaged files
    qx::ParGenRecord settings;
    settings[qx::ParGenField::TCP_IP_4] = "77";
    // Only ParGen.xml is rewritten with a valid record, TCP_IP_4 set to "77", leaving two
    // unreadable files.
    ASSERT_TRUE(qx::write_pargen(plant / "ParGen.xml", settings));
    qx::Configuration c;
    const std::vector<qx::UnreadableFile> unreadable = qx::read_configuration_files(plant, c);
    // Unreadable files come back in order, ModbusTCPM_SetAccess.xml then Diagnosis.xml, while the
    // readable ParGen values still reach c.settings.
    ASSERT_EQ(unreadable.size(), 2u);
    EXPECT_EQ(unreadable[0].file, plant / "ModbusTCPM_SetAccess.xml");
    EXPECT_EQ(unreadable[1].file, plant / "Diagnosis.xml");
    EXPECT_EQ(c.settings[qx::ParGenField::TCP_IP_4], "77");
    // read_configuration reports only the first failure, with the same error as unreadable[0].
    const qx::Status first = qx::read_configuration(plant, c);
    EXPECT_FALSE(first);
    EXPECT_EQ(first.error, unreadable[0].status.error);
}

// A configuration made from files written elsewhere: whole under its name, or nothing at all.
TEST(Configurations, CreatedFromWrittenFilesWholeOrNotAtAll) {
    Projects p;
    p.make("Line", std::chrono::minutes(20));
    qx::open_configuration(p.state, "Line");
    // Writer factory: the returned callback writes into the folder it is given; with
    // fail_after_first it stops after ParGen.xml and returns "disk full".
    const auto write_two = [](bool fail_after_first) {
        return [fail_after_first](const fs::path& folder) {
            fs::create_directories(folder / "bin");
            write_all(folder / "ParGen.xml", "<ParGen/>");
            if (fail_after_first)
                return qx::Status::failure("disk full");
            write_all(folder / "Diagnosis.xml", "<Diagnosis/>");
            return qx::Status::success();
        };
    };
    // The writer's error comes back unchanged, and PROJECTS still holds one entry, the Line
    // folder, so nothing of the failed write stays.
    qx::Status st = qx::create_configuration_from(p.state, "Read", write_two(true));
    EXPECT_EQ(st.error, "disk full");
    EXPECT_EQ(std::distance(fs::directory_iterator(p.state.Projects_Folder), fs::directory_iterator()), 1);

    // The existing name "Line" and the name "a/b" are refused with the same messages as the other
    // calls. Line's ParGen.xml still reads "<Line/>", so its files were not overwritten.
    EXPECT_EQ(qx::create_configuration_from(p.state, "Line", write_two(false)).error,
              p.text(qx::slot::new_project::kNameExists));
    EXPECT_EQ(qx::check_new_configuration_name(p.state, "Line").error,
              p.text(qx::slot::new_project::kNameExists));
    EXPECT_EQ(qx::create_configuration_from(p.state, "a/b", write_two(false)).error,
              p.text(qx::slot::new_project::kNameCharacter) + "\"/\"");
    EXPECT_EQ(read_all(p.state.Projects_Folder / "Line" / "ParGen.xml"), "<Line/>");

    // With a full write, Read appears with its files and its bin folder, listed newest.
    st = qx::create_configuration_from(p.state, "Read", write_two(false));
    ASSERT_TRUE(st) << st.error;
    EXPECT_EQ(read_all(p.state.Projects_Folder / "Read" / "Diagnosis.xml"), "<Diagnosis/>");
    EXPECT_TRUE(fs::is_directory(p.state.Projects_Folder / "Read" / "bin"));
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Read", "Line"}));
    EXPECT_EQ(p.state.Active_Conf_Name, "Line"); // opening it is the caller's step
}

#ifndef _WIN32
TEST(Configurations, AFailedCopyLeavesNothingUnderTheNewName) {
    Projects p;
    const fs::path plant = p.make("Plant", std::chrono::minutes(10));
    qx::open_configuration(p.state, "Plant");
    // A pipe is no file a copy can take, for root too: the copy fails after the files before it.
    ASSERT_EQ(::mkfifo((plant / "zz-pipe").c_str(), 0600), 0);
    const qx::Status st = qx::copy_configuration(p.state, "Copy");
    EXPECT_FALSE(st);
    // The error names the failed copy, and the open configuration stays Plant.
    EXPECT_NE(st.error.find("Could not copy"), std::string::npos) << st.error;
    EXPECT_EQ(p.state.Active_Conf_Name, "Plant");
    EXPECT_EQ(p.names(), (std::vector<std::string>{"Plant"}));
    // One entry in PROJECTS: neither the new name nor any work folder is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(p.state.Projects_Folder), fs::directory_iterator()), 1);
}
#endif

} // namespace
