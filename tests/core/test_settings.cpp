// Program settings (Vururivadu.xml), folders, configuration file paths and start-up of the state.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/shell/app_state.h"
#include "testkit/test_support.h"

namespace {

namespace fs = std::filesystem;
using qx::AppState;

// The seven values the settings file holds.
struct Settings {
    std::string project;
    std::string ip;
    std::string language;
    // Each flag is true only when its element holds exactly "1"; " 1", "01" and "true" all read as
    // false.
    bool internet;
    bool update;
    bool jump;
    bool auto_size;

    // The defaulted comparison checks all seven members, so one EXPECT_EQ covers a whole case.
    bool operator==(const Settings&) const = default;
};

// Lets gtest print a Settings when a comparison fails. The four flags print as adjacent digits, so
// 1010 means internet and jump on, update and auto-size off.
std::ostream& operator<<(std::ostream& os, const Settings& s) {
    return os << "{\"" << s.project << "\", \"" << s.ip << "\", \"" << s.language << "\", " << s.internet
              << s.update << s.jump << s.auto_size << "}";
}

// Copies out of AppState the seven values the settings file holds. The update choices are left out
// here and tested on their own below.
Settings settings_of(const AppState& state) {
    return {state.Active_Conf_Name,      state.Last_IP_Address, state.Language_Name,
            state.Enable_Internet,       state.Enable_Update,   state.Enable_Jump_Field_Tables,
            state.Double_Click_Auto_Size};
}

// What the state holds after loading a file that is missing, not well formed, or starts with a
// declaration or comment: no project, this address, English, and all four flags off.
const Settings Defaults{"", "192.168.2.205", "English", false, false, false, false};

// Builds a settings file with the three text groups filled in without escaping, and with internet
// inserted verbatim before the closing root tag. A case can pass an empty string to leave that
// group out, or pass another group such as lastupdate.
std::string settings_file(const std::string& project, const std::string& ip, const std::string& language,
                          const std::string& internet) {
    return "<Conf_Settings><lastproj><projectname>" + project +
           "</projectname></lastproj><lastipadd><ipaddress>" + ip +
           "</ipaddress></lastipadd><lastlang><language>" + language + "</language></lastlang>" + internet +
           "</Conf_Settings>";
}

const std::string kAllFlagsOn =
    "<lastinternet><enable_internet>1</enable_internet><enable_update>1</enable_update>"
    "<enable_jump_field_tables>1</enable_jump_field_tables>"
    "<Double_Click_Auto_Size>1</Double_Click_Auto_Size></lastinternet>";

// Each value is the first child with its name inside its group, under a root whose name is not
// compared. A missing group or value element, or one with child elements, keeps its default. A
// leading XML declaration or comment gives all defaults, yet the load still reports success,
// unlike read_pargen with ParGen.xml; leading blank text is skipped.
TEST(Settings, ReadGroupByGroup) {
    struct Case {
        const char* name;
        std::string xml;
        Settings expected;
    };
    const Case cases[] = {
        {"complete file",
         settings_file("Plant A", "10.0.0.7", "Italiano", kAllFlagsOn),
         {"Plant A", "10.0.0.7", "Italiano", true, true, true, true}},
        {"no lastinternet",
         settings_file("P", "10.0.0.7", "Italiano", ""),
         {"P", "10.0.0.7", "Italiano", false, false, false, false}},
        {"flags only exactly 1",
         settings_file(
             "P", "1.2.3.4", "English",
             "<lastinternet><enable_internet>true</enable_internet><enable_update> 1</enable_update>"
             "<enable_jump_field_tables>1 </enable_jump_field_tables>"
             "<Double_Click_Auto_Size>01</Double_Click_Auto_Size></lastinternet>"),
         {"P", "1.2.3.4", "English", false, false, false, false}},
        {"some flags",
         settings_file("P", "1.2.3.4", "English",
                       "<lastinternet><enable_update>1</enable_update><Double_Click_Auto_Size>1"
                       "</Double_Click_Auto_Size><enable_internet>0</enable_internet></lastinternet>"),
         {"P", "1.2.3.4", "English", false, true, false, true}},
        {"flag names are case-sensitive",
         settings_file("P", "1.2.3.4", "English",
                       "<lastinternet><Enable_Internet>1</Enable_Internet><double_click_auto_size>1"
                       "</double_click_auto_size></lastinternet>"),
         {"P", "1.2.3.4", "English", false, false, false, false}},
        {"empty elements give empty texts",
         settings_file("", "", "", ""),
         {"", "", "", false, false, false, false}},
        {"self-closing elements give empty texts",
         "<Conf_Settings><lastproj><projectname/></lastproj><lastipadd><ipaddress/></lastipadd></"
         "Conf_Settings>",
         {"", "", "English", false, false, false, false}},
        {"blanks are kept",
         settings_file(" P ", " 10.0.0.1", "English ", ""),
         {" P ", " 10.0.0.1", "English ", false, false, false, false}},
        {"missing groups",
         "<Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>",
         {"", "192.168.2.205", "Deutsch", false, false, false, false}},
        {"value element missing in its group",
         "<Conf_Settings><lastipadd><address>1.1.1.1</address></lastipadd></Conf_Settings>", Defaults},
        {"value outside its group is not read",
         "<Conf_Settings><ipaddress>1.1.1.1</ipaddress><lastipadd/></Conf_Settings>", Defaults},
        {"root name is not compared",
         "<Other><lastproj><projectname>P</projectname></lastproj><lastipadd><ipaddress>1.1.1.1</ipaddress>"
         "</lastipadd><lastlang><language>X</language></lastlang></Other>",
         {"P", "1.1.1.1", "X", false, false, false, false}},
        {"first child of a group by name wins",
         "<Conf_Settings><lastipadd><ipaddress>1.1.1.1</ipaddress><ipaddress>2.2.2.2</ipaddress></lastipadd>"
         "</Conf_Settings>",
         {"", "1.1.1.1", "English", false, false, false, false}},
        {"value with child elements counts as missing",
         "<Conf_Settings><lastipadd><ipaddress><b>1</b></ipaddress></lastipadd></Conf_Settings>", Defaults},
        {"escaped characters and CDATA",
         "<Conf_Settings><lastproj><projectname>a &amp; b</projectname></lastproj>"
         "<lastlang><language><![CDATA[<x>]]></language></lastlang></Conf_Settings>",
         {"a & b", "192.168.2.205", "<x>", false, false, false, false}},
        {"declaration first gives all defaults",
         "<?xml version=\"1.0\"?>" + settings_file("P", "1.1.1.1", "X", kAllFlagsOn), Defaults},
        {"comment first gives all defaults", "<!-- c -->" + settings_file("P", "1.1.1.1", "X", kAllFlagsOn),
         Defaults},
        {"leading blank text is no node",
         "\n  " + settings_file("P", "1.1.1.1", "X", ""),
         {"P", "1.1.1.1", "X", false, false, false, false}},
        {"UTF-8 names",
         settings_file("Anlage \xC3\x9C", "1.1.1.1",
                       "Fran\xC3\xA7"
                       "ais",
                       ""),
         {"Anlage \xC3\x9C", "1.1.1.1",
          "Fran\xC3\xA7"
          "ais",
          false, false, false, false}},
    };
    // Each case also covers values the file leaves out: Enable_Update comes back false unless the
    // file's own flags turn it on.
    for (const Case& c : cases) {
        AppState state;
        state.Enable_Update = true; // something to be reset
        const qx::Status s = qx::load_setting_bytes(state, c.xml);
        EXPECT_TRUE(s.ok) << c.name << ": " << s.error;
        EXPECT_EQ(settings_of(state), c.expected) << c.name;
    }
}

// Any text that does not parse resets the settings to Defaults and returns an error naming
// Vururivadu.xml.
TEST(Settings, NotWellFormedGivesDefaultsAndAnError) {
    // The last case is built with an explicit length of 8 so its NUL byte stays in the string;
    // built from the bare literal, it would end right after <a>.
    const std::string cases[] = {
        "",
        "not xml",
        "<Conf_Settings>",
        "<Conf_Settings><lastproj><projectname>P</lastproj></Conf_Settings>",
        std::string("<a>\0</a>", 8),
    };
    for (const std::string& xml : cases) {
        AppState state;
        // Non-default values are set first, so each failed parse must visibly reset them.
        state.Language_Name = "Italiano";
        state.Enable_Internet = true;
        const qx::Status s = qx::load_setting_bytes(state, xml);
        EXPECT_FALSE(s.ok) << xml;
        EXPECT_NE(s.error.find("Vururivadu.xml"), std::string::npos) << s.error;
        EXPECT_EQ(settings_of(state), Defaults) << xml;
    }
}

TEST(Settings, LoadFromDisk) {
    qx::test::TempDir dir;
    AppState state;
    // init_folders points the state's settings file at Vururivadu.xml in the temporary folder,
    // which is the file load_setting reads.
    qx::init_folders(state, dir.path());

    state.Language_Name = "Italiano";
    EXPECT_TRUE(qx::load_setting(state).ok); // no file: defaults, nothing to report
    EXPECT_EQ(settings_of(state), Defaults);

    qx::test::write_all(dir.path() / "Vururivadu.xml",
                        settings_file("P", "10.1.1.1", "Deutsch", kAllFlagsOn));
    EXPECT_TRUE(qx::load_setting(state).ok);
    EXPECT_EQ(settings_of(state), (Settings{"P", "10.1.1.1", "Deutsch", true, true, true, true}));

    // A file cut off inside lastproj fails with the parser's position, and the values just loaded
    // from the good file are replaced by Defaults.
    qx::test::write_all(dir.path() / "Vururivadu.xml", "<Conf_Settings><lastproj>");
    const qx::Status s = qx::load_setting(state);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("line 1"), std::string::npos) << s.error;
    EXPECT_EQ(settings_of(state), Defaults);
}

// A fresh state writes one line with no declaration: the three text groups, the four flags as 0 or
// 1, and a lastupdate group with option 0 and readback 1.
TEST(Settings, WrittenLayout) {
    qx::test::TempDir dir;
    AppState state;
    qx::init_folders(state, dir.path());
    EXPECT_TRUE(qx::Save_Setting(state).ok);
    EXPECT_EQ(qx::test::read_all(dir.path() / "Vururivadu.xml"),
              "<Conf_Settings><lastproj><projectname></projectname></lastproj>"
              "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd>"
              "<lastlang><language>English</language></lastlang>"
              "<lastinternet><enable_internet>0</enable_internet><enable_update>0</enable_update>"
              "<enable_jump_field_tables>0</enable_jump_field_tables>"
              "<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet>"
              "<lastupdate><option>0</option><readback>1</readback></lastupdate></Conf_Settings>");

    // Only <, > and & are escaped in the written text; double quotes are left as they are.
    state.Active_Conf_Name = "Plant <1> & \"2\"";
    state.Last_IP_Address = "10.0.0.9";
    state.Language_Name = "Italiano";
    state.Enable_Internet = true;
    state.Enable_Update = false;
    state.Enable_Jump_Field_Tables = true;
    state.Double_Click_Auto_Size = false;
    state.Update_Option_Index = 2;
    state.Update_Read_Back = false;
    EXPECT_TRUE(qx::Save_Setting(state).ok);
    EXPECT_EQ(qx::test::read_all(dir.path() / "Vururivadu.xml"),
              "<Conf_Settings><lastproj><projectname>Plant &lt;1&gt; &amp; \"2\"</projectname></lastproj>"
              "<lastipadd><ipaddress>10.0.0.9</ipaddress></lastipadd>"
              "<lastlang><language>Italiano</language></lastlang>"
              "<lastinternet><enable_internet>1</enable_internet><enable_update>0</enable_update>"
              "<enable_jump_field_tables>1</enable_jump_field_tables>"
              "<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet>"
              "<lastupdate><option>2</option><readback>0</readback></lastupdate></Conf_Settings>");
}

// The Update Device dialog's choices are remembered like the address; a file written before they
// were (no lastupdate) and values that are not the dialog's give the defaults: the first option,
// Read Back ticked.
TEST(Settings, UpdateChoicesRememberedWithDefaults) {
    struct Case {
        const char* name;
        std::string group;
        int option;
        bool read_back;
    };
    // The option is taken only when it is exactly "0", "1" or "2"; anything else, including "01",
    // leaves 0. Read-back is true when its element is missing, and otherwise only for exactly "1",
    // so "yes" gives false.
    const Case cases[] = {
        {"older file", "", 0, true},
        {"both", "<lastupdate><option>1</option><readback>0</readback></lastupdate>", 1, false},
        {"option only", "<lastupdate><option>2</option></lastupdate>", 2, true},
        {"read back only", "<lastupdate><readback>0</readback></lastupdate>", 0, false},
        {"read back on", "<lastupdate><option>0</option><readback>1</readback></lastupdate>", 0, true},
        {"option out of range", "<lastupdate><option>3</option></lastupdate>", 0, true},
        {"option negative", "<lastupdate><option>-1</option></lastupdate>", 0, true},
        {"option not a number", "<lastupdate><option>x</option></lastupdate>", 0, true},
        {"option two digits", "<lastupdate><option>01</option></lastupdate>", 0, true},
        {"read back not 1", "<lastupdate><readback>yes</readback></lastupdate>", 0, false},
    };
    for (const Case& c : cases) {
        AppState state;
        // Non-default update choices are set first, so each case shows that the loaded values,
        // defaults included, replace them.
        state.Update_Option_Index = 2;
        state.Update_Read_Back = false;
        ASSERT_TRUE(qx::load_setting_bytes(state, settings_file("P", "10.0.0.1", "English", c.group)).ok);
        EXPECT_EQ(state.Update_Option_Index, c.option) << c.name;
        EXPECT_EQ(state.Update_Read_Back, c.read_back) << c.name;
        // The address before the lastupdate group is read as usual, whatever the group holds.
        EXPECT_EQ(state.Last_IP_Address, "10.0.0.1") << c.name;
    }
    // Saved and read again.
    for (const int option : {0, 1, 2}) {
        // All six combinations of option and read-back must survive a save and a load into a fresh
        // state.
        for (const bool read_back : {true, false}) {
            qx::test::TempDir dir;
            AppState out;
            qx::init_folders(out, dir.path());
            out.Update_Option_Index = option;
            out.Update_Read_Back = read_back;
            ASSERT_TRUE(qx::Save_Setting(out).ok);
            AppState in;
            qx::init_folders(in, dir.path());
            ASSERT_TRUE(qx::load_setting(in).ok);
            EXPECT_EQ(in.Update_Option_Index, option);
            EXPECT_EQ(in.Update_Read_Back, read_back);
        }
    }
}

TEST(Settings, RoundTrip) {
    // The cases cover the defaults, mixed flags, leading and trailing blanks, empty texts, markup
    // characters, quotes, a tab and non-ASCII bytes, each of which must come back unchanged.
    const Settings cases[] = {
        Defaults,
        {"Plant A", "10.0.0.1", "Italiano", true, false, true, false},
        {" lead and trail ", "", "", false, true, false, true},
        {"a&b<c>'\"\t", " 1.2.3.4 ",
         "Fran\xC3\xA7"
         "ais \xE2\x82\xAC",
         true, true, true, true},
    };
    for (const Settings& c : cases) {
        qx::test::TempDir dir;
        AppState out;
        qx::init_folders(out, dir.path());
        out.Active_Conf_Name = c.project;
        out.Last_IP_Address = c.ip;
        out.Language_Name = c.language;
        out.Enable_Internet = c.internet;
        out.Enable_Update = c.update;
        out.Enable_Jump_Field_Tables = c.jump;
        out.Double_Click_Auto_Size = c.auto_size;
        ASSERT_TRUE(qx::Save_Setting(out).ok);
        AppState in;
        // A separate AppState reads the file, so nothing can carry over in memory from the one
        // that saved it.
        qx::init_folders(in, dir.path());
        EXPECT_TRUE(qx::load_setting(in).ok);
        EXPECT_EQ(settings_of(in), c);
    }
}

TEST(Settings, SaveOverAnOlderFileDropsUnknownElements) {
    qx::test::TempDir dir;
    AppState state;
    qx::init_folders(state, dir.path());
    qx::test::write_all(dir.path() / "Vururivadu.xml",
                        "<?xml version=\"1.0\"?><Conf_Settings><extra>1</extra></Conf_Settings>");
    ASSERT_TRUE(qx::Save_Setting(state).ok);
    // The old declaration and the unknown extra element are not kept: the file ends up exactly
    // equal to setting_text, the text a save writes.
    EXPECT_EQ(qx::test::read_all(dir.path() / "Vururivadu.xml"), qx::setting_text(state));
}

// The save fault seam here only counts the steps of each save and never fails one, so a count of
// zero shows that no save was started.
TEST(Settings, SavingUnchangedSettingsLeavesTheFileAlone) {
    qx::test::TempDir dir;
    AppState state;
    qx::init_folders(state, dir.path());
    const fs::path file = dir.path() / "Vururivadu.xml";
    ASSERT_TRUE(qx::Save_Setting(state).ok);

    int steps = 0;
    qx::set_save_fault([&](qx::SaveStep, int) {
        ++steps;
        return 0;
    });
    // Unchanged: nothing is written.
    EXPECT_TRUE(qx::Save_Setting(state).ok);
    EXPECT_EQ(steps, 0);
    // Changed, or a file that holds more or less than the settings: written whole.
    state.Last_IP_Address = "10.0.0.7";
    EXPECT_TRUE(qx::Save_Setting(state).ok);
    EXPECT_GT(steps, 0);
    const std::string saved = qx::test::read_all(file);
    // A trailing blank, a missing last byte and an empty file each differ from the settings text,
    // so each is rewritten whole and ends up equal to it.
    for (const std::string& other : {saved + " ", saved.substr(0, saved.size() - 1), std::string()}) {
        qx::test::write_all(file, other);
        steps = 0;
        EXPECT_TRUE(qx::Save_Setting(state).ok);
        EXPECT_GT(steps, 0);
        EXPECT_EQ(qx::test::read_all(file), saved);
    }
    // The seam stays installed until it is cleared, so it is reset here.
    qx::set_save_fault({});
}

TEST(Settings, SaveFailureIsReported) {
    qx::test::TempDir dir;
    AppState state;
    // Exe_Folder names a folder that does not exist and init_folders is not called, so the save
    // cannot create its file; the error must still name Vururivadu.xml.
    state.Exe_Folder = dir.path() / "gone";
    const qx::Status s = qx::Save_Setting(state);
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("Vururivadu.xml"), std::string::npos) << s.error;

    // A folder in the file's place: the folder stays.
    qx::init_folders(state, dir.path());
    // With a directory where the file belongs, the save fails and leaves the directory in place
    // instead of replacing it.
    fs::create_directory(dir.path() / "Vururivadu.xml");
    EXPECT_FALSE(qx::Save_Setting(state).ok);
    EXPECT_TRUE(fs::is_directory(dir.path() / "Vururivadu.xml"));
}

// init_folders derives MASTER, PROJECTS, LANGUAGE and the settings file from the base folder. It
// creates the three folders without disturbing what MASTER already holds.
TEST(Folders, InitCreatesTheThreeFolders) {
    qx::test::TempDir dir;
    fs::create_directory(dir.path() / "MASTER");
    qx::test::write_all(dir.path() / "MASTER" / "QXGW01K.sim", "fw");
    AppState state;
    qx::init_folders(state, dir.path() / ""); // a trailing separator is dropped
    EXPECT_EQ(state.Exe_Folder, dir.path());
    EXPECT_EQ(state.Master_Folder, dir.path() / "MASTER");
    EXPECT_EQ(state.Projects_Folder, dir.path() / "PROJECTS");
    EXPECT_EQ(state.Language_Folder, dir.path() / "LANGUAGE");
    EXPECT_EQ(state.settings_file(), dir.path() / "Vururivadu.xml");
    for (const char* name : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(fs::is_directory(dir.path() / name)) << name;
    EXPECT_EQ(qx::test::read_all(dir.path() / "MASTER" / "QXGW01K.sim"), "fw");

    // One level only, outcome ignored.
    AppState nowhere;
    qx::init_folders(nowhere, dir.path() / "no" / "such");
    EXPECT_FALSE(fs::exists(dir.path() / "no"));
}

TEST(Folders, SetFiles) {
    AppState state;
    const fs::path conf = fs::path("base") / "PROJECTS" / "Plant";
    state.Active_Conf_Folder = conf;
    // Set_Files derives each configuration file path from Active_Conf_Folder plus a fixed file
    // name, one of them the lower-case sdo.xml.
    qx::Set_Files(state);
    EXPECT_EQ(state.ParGen_File, conf / "ParGen.xml");
    EXPECT_EQ(state.ModbusTCPM_SetAccess_File, conf / "ModbusTCPM_SetAccess.xml");
    EXPECT_EQ(state.Diagnosis_File, conf / "Diagnosis.xml");
    EXPECT_EQ(state.DNET_Net_File, conf / "DNET_Net.xml");
    EXPECT_EQ(state.DefReg_File, conf / "DefReg.xml");
    EXPECT_EQ(state.SDO_Server_CANopen_File, conf / "SDO_Server_CANopen.xml");
    EXPECT_EQ(state.SDO_Client_CANopen_File, conf / "SDO_Client_CANopen.xml");
    EXPECT_EQ(state.PDO_CANopen_File, conf / "PDO_CANopen.xml");
    EXPECT_EQ(state.Sdo_File, conf / "sdo.xml");

    // No configuration: no paths, rather than files in the working folder.
    state.Active_Conf_Folder.clear();
    qx::Set_Files(state);
    EXPECT_TRUE(state.ParGen_File.empty());
    EXPECT_TRUE(state.Sdo_File.empty());
}

// start_up accepts the saved project name only when it names an existing folder directly inside
// PROJECTS. Empty and dot names, either kind of separator, a way out and an absolute path are
// refused even where the target exists; "Plant A/sub" is a real folder but is still refused for
// its separator. A refused name leaves no active folder and no file paths, while the address is
// still loaded.
TEST(StartUp, ActiveConfigurationOnlyForAnExistingDirectSubfolder) {
    struct Case {
        const char* name;
        std::string project;
        bool active;
    };
    const Case cases[] = {
        {"existing folder", "Plant A", true},
        {"UTF-8 name", "Anlage \xC3\x9C", true},
        {"blanks and an accent",
         "Planta Se\xC3\xB1"
         "al 1",
         true},
        {"deleted folder", "Deleted", false},
        {"a file, not a folder", "file.txt", false},
        {"empty", "", false},
        {"parent", "..", false},
        {"itself", ".", false},
        {"slash", "Plant A/sub", false},
        {"backslash", "Plant A\\sub", false},
        {"way out", "../outside", false},
        {"absolute", "/tmp", false},
    };
    for (const Case& c : cases) {
        qx::test::TempDir dir;
        // Built for each case: two UTF-8 project folders, Plant A with a nested sub folder, a
        // folder outside PROJECTS, and a plain file inside PROJECTS.
        fs::create_directories(dir.path() / "PROJECTS" / "Plant A" / "sub");
        fs::create_directories(dir.path() / "PROJECTS" / fs::u8path("Anlage \xC3\x9C"));
        fs::create_directories(dir.path() / "PROJECTS" /
                               fs::u8path("Planta Se\xC3\xB1"
                                          "al 1"));
        fs::create_directories(dir.path() / "outside");
        qx::test::write_all(dir.path() / "PROJECTS" / "file.txt", "");
        qx::test::write_all(dir.path() / "Vururivadu.xml",
                            settings_file(c.project, "10.0.0.1", "English", ""));

        AppState state;
        const qx::Status s = qx::start_up(state, dir.path());
        EXPECT_TRUE(s.ok) << s.error;
        EXPECT_EQ(state.has_active_configuration(), c.active) << c.name;
        if (c.active) {
            EXPECT_EQ(state.Active_Conf_Name, c.project) << c.name;
            EXPECT_EQ(state.Active_Conf_Folder, dir.path() / "PROJECTS" / fs::u8path(c.project)) << c.name;
            EXPECT_EQ(state.ParGen_File, state.Active_Conf_Folder / "ParGen.xml") << c.name;
        } else {
            EXPECT_EQ(state.Active_Conf_Name, "") << c.name;
            EXPECT_TRUE(state.Active_Conf_Folder.empty()) << c.name;
            EXPECT_TRUE(state.ParGen_File.empty()) << c.name;
        }
        EXPECT_EQ(state.Last_IP_Address, "10.0.0.1");

        // The next save forgets a configuration that was not taken.
        ASSERT_TRUE(qx::Save_Setting(state).ok);
        AppState again;
        qx::init_folders(again, dir.path());
        ASSERT_TRUE(qx::load_setting(again).ok);
        EXPECT_EQ(again.Active_Conf_Name, c.active ? c.project : "") << c.name;
    }
}

// start_up on an empty folder creates the three subfolders and loads Defaults, since there is no
// settings file. It resets the update choices to option 0 with read-back on, sets the program code
// and description, and refills the string table, replacing the stale text put in slot 9.
TEST(StartUp, FreshFolder) {
    qx::test::TempDir dir;
    AppState state;
    state.Update_Read_Back = false;
    state.strings.set(9, "stale");
    EXPECT_TRUE(qx::start_up(state, dir.path()).ok);
    for (const char* name : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(fs::is_directory(dir.path() / name)) << name;
    EXPECT_EQ(settings_of(state), Defaults);
    EXPECT_FALSE(state.has_active_configuration());
    EXPECT_TRUE(state.Update_Read_Back);
    EXPECT_EQ(state.Update_Option_Index, 0);
    EXPECT_EQ(state.SW_Code, "QX-CFG1");
    EXPECT_EQ(state.SW_Desc, "DeviceNet Slave / Modbus TCP Master - Converter");
    EXPECT_EQ(state.strings[9], "None Configuration Opened ");
    EXPECT_EQ(state.strings.count(), qx::StringTable::kSlotCount);
}

TEST(StartUp, LanguageAndMalformedSettings) {
    qx::test::TempDir dir;
    fs::create_directory(dir.path() / "LANGUAGE");
    // The language file is LANGUAGE/<name>.lng with one entry per line, and CRLF endings are
    // accepted; STR0013 sets slot 13 of the string table.
    qx::test::write_all(dir.path() / "LANGUAGE" / "Italiano.lng", "STR0013 = Opzioni\r\n");

    // The chosen language is applied.
    qx::test::write_all(dir.path() / "Vururivadu.xml", settings_file("", "1.1.1.1", "Italiano", ""));
    AppState italian;
    EXPECT_TRUE(qx::start_up(italian, dir.path()).ok);
    EXPECT_EQ(italian.Language_Name, "Italiano");
    EXPECT_EQ(italian.strings[13], "Opzioni");

    // A language without a file falls back to English.
    qx::test::write_all(dir.path() / "Vururivadu.xml", settings_file("", "1.1.1.1", "Klingon", ""));
    AppState klingon;
    EXPECT_TRUE(qx::start_up(klingon, dir.path()).ok);
    // Both the stored name and the texts fall back.
    EXPECT_EQ(klingon.Language_Name, "English");
    EXPECT_EQ(klingon.strings[13], "Options");

    // A malformed settings file: defaults, the error is returned, start-up still fills the table.
    qx::test::write_all(dir.path() / "Vururivadu.xml", "<Conf_Settings><lastlang><language>Italiano");
    AppState broken;
    const qx::Status s = qx::start_up(broken, dir.path());
    EXPECT_FALSE(s.ok);
    EXPECT_NE(s.error.find("Vururivadu.xml"), std::string::npos);
    EXPECT_EQ(settings_of(broken), Defaults);
    EXPECT_EQ(broken.strings[13], "Options");
    // A count equal to kSlotCount shows that every slot was filled, not only the one checked
    // above.
    EXPECT_EQ(broken.strings.count(), qx::StringTable::kSlotCount);
}

} // namespace
