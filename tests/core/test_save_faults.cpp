// Every writer under faults: each step of the atomic save fails in turn (through the save's test
// seam), a file held open by another handle is replaced, and a disk really fills up (a small tmpfs,
// when running as root). Each time the old file stays whole, nothing else is left in its folder and
// the error names the file and the reason.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/common/file_io.h"
#include "core/image/config_image.h"
#include "core/settings/par_gen.h"
#include "core/shell/app_state.h"
#include "core/tables/access_table.h"
#include "core/tables/diagnosis_list.h"
#include "core/update/job_file.h"
#include "testkit/image_test_support.h"
#include "testkit/test_support.h"

#ifdef __linux__
#include <sys/mount.h>
#endif

namespace {

namespace fs = std::filesystem;

// One writer of the program: writes its file under `folder` and says which file that is.
struct Writer {
    const char* name;
    std::function<qx::Status(const fs::path& folder)> write;
    std::function<fs::path(const fs::path& folder)> file;
};

// An access table full to its last row: its file needs several write chunks.
const qx::AccessTable& full_access_table() {
    static const qx::AccessTable table = [] {
        qx::AccessTable t;
        for (qx::RowTable* list : {&t.read, &t.write})
            for (int row = 1; row <= list->row_count(); ++row)
                for (int column = 1; column <= list->column_count(); ++column)
                    list->set_cell(row, column,
                                   "value " + std::to_string(row) + "/" + std::to_string(column));
        return t;
    }();
    return table;
}

const std::vector<Writer>& writers() {
    static const std::vector<Writer> all = {
        {"settings",
         [](const fs::path& folder) {
             qx::AppState state;
             qx::init_folders(state, folder);
             state.Active_Conf_Name = "Planta Se\xC3\xB1"
                                      "al 1";
             return qx::Save_Setting(state);
         },
         [](const fs::path& folder) { return folder / "Vururivadu.xml"; }},
        {"communication settings",
         [](const fs::path& folder) { return qx::write_pargen(folder / "ParGen.xml", qx::ParGenRecord{}); },
         [](const fs::path& folder) { return folder / "ParGen.xml"; }},
        {"access table",
         [](const fs::path& folder) {
             return qx::Write_Access_Table(folder / "ModbusTCPM_SetAccess.xml", full_access_table());
         },
         [](const fs::path& folder) { return folder / "ModbusTCPM_SetAccess.xml"; }},
        {"diagnosis list",
         [](const fs::path& folder) {
             qx::DiagnosisList list;
             list.rows.set_cell(1, 1, "10.0.0.1");
             list.rows.set_cell(1, 2, "Pump");
             return qx::Write_Diagnosis_List(folder / "Diagnosis.xml", list);
         },
         [](const fs::path& folder) { return folder / "Diagnosis.xml"; }},
        {"configuration image",
         [](const fs::path& folder) {
             auto image = qx::test::reset_image();
             image->serialise();
             return qx::Save_Bin(*image, folder);
         },
         [](const fs::path& folder) { return folder / "bin" / "bank.bin"; }},
        {"updater job",
         [](const fs::path& folder) {
             const qx::UpdateJob job{"192.168.2.205", qx::UpdateOption::FirmwareAndConfiguration, true,
                                     folder / "MASTER", folder};
             return qx::Compile_XML_Parameter(job, folder);
         },
         [](const fs::path& folder) { return folder / "Ethernet_Update.xml"; }},
    };
    return all;
}

// Switches the save's fault seam on for one scope.
class FaultScope {
public:
    explicit FaultScope(qx::SaveFault fault) { qx::set_save_fault(std::move(fault)); }
    ~FaultScope() { qx::set_save_fault({}); }
    FaultScope(const FaultScope&) = delete;
    FaultScope& operator=(const FaultScope&) = delete;
};

// Files beside `file` whose names start with its name: what a save may have left behind.
int leftovers(const fs::path& file) {
    const std::string name = qx::path_text(file.filename());
    int n = 0;
    for (const auto& e : fs::directory_iterator(file.parent_path())) {
        const std::string other = qx::path_text(e.path().filename());
        n += other != name && other.compare(0, name.size(), name) == 0;
    }
    return n;
}

const char* step_name(qx::SaveStep step) {
    switch (step) {
    case qx::SaveStep::Create:
        return "create";
    case qx::SaveStep::Write:
        return "write";
    case qx::SaveStep::Flush:
        return "flush";
    case qx::SaveStep::Sync:
        return "sync";
    case qx::SaveStep::Close:
        return "close";
    case qx::SaveStep::Rename:
        return "rename";
    case qx::SaveStep::SyncFolder:
        return "sync folder";
    }
    return "?";
}

// The old file is whole, no temporary is left beside it, and the error names it and says why.
void expect_old_file_kept(const qx::Status& s, const fs::path& file, const std::string& old,
                          const std::string& reason, const std::string& what) {
    EXPECT_FALSE(s.ok) << what;
    EXPECT_NE(s.error.find(qx::path_text(file)), std::string::npos) << what << ": " << s.error;
    EXPECT_NE(s.error.find(reason), std::string::npos) << what << ": " << s.error;
    EXPECT_EQ(qx::test::read_all(file), old) << what;
    EXPECT_EQ(leftovers(file), 0) << what << ": a temporary file was left";
}

TEST(SaveFaults, EveryStepOfEveryWriterFailsCleanly) {
    const std::string old = "the previous file, whole";
    const std::string reason = std::generic_category().message(ENOSPC);
    for (const Writer& w : writers()) {
        qx::test::TempDir dir;
        const fs::path folder = dir.path() / qx::path_from_utf8("Planta Se\xC3\xB1"
                                                                "al 1");
        const fs::path file = w.file(folder);
        fs::create_directories(file.parent_path());
        qx::test::write_all(file, old);

        // The steps a save of this writer goes through when nothing fails.
        std::vector<std::pair<qx::SaveStep, int>> steps;
        {
            const FaultScope record([&](qx::SaveStep step, int index) {
                steps.emplace_back(step, index);
                return 0;
            });
            const qx::Status s = w.write(folder);
            ASSERT_TRUE(s.ok) << w.name << ": " << s.error;
        }
        const auto count = [&](qx::SaveStep step) {
            int n = 0;
            for (const auto& s : steps)
                n += s.first == step;
            return n;
        };
        EXPECT_EQ(count(qx::SaveStep::Create), 1) << w.name;
        EXPECT_GE(count(qx::SaveStep::Write), 1) << w.name;
        EXPECT_EQ(count(qx::SaveStep::Sync), 1) << w.name;
        EXPECT_EQ(count(qx::SaveStep::Rename), 1) << w.name;
#ifdef _WIN32
        EXPECT_EQ(count(qx::SaveStep::Flush), 1) << w.name;
        EXPECT_EQ(count(qx::SaveStep::SyncFolder), 0) << w.name; // the rename is written through
#else
        EXPECT_EQ(count(qx::SaveStep::SyncFolder), 1) << w.name;
        EXPECT_EQ(steps.back().first, qx::SaveStep::SyncFolder) << w.name << ": the folder is synced last";
#endif
        if (std::string(w.name) == "access table") {
            EXPECT_GT(count(qx::SaveStep::Write), 1) << "a full table takes several chunks";
        }

        // Each of them fails in turn.
        for (const auto& [step, index] : steps) {
            qx::test::write_all(file, old);
            if (step == qx::SaveStep::SyncFolder) {
                // After the rename the new file is in place; that it may not outlive a crash is said.
                const FaultScope fail(
                    [](qx::SaveStep s, int) { return s == qx::SaveStep::SyncFolder ? EIO : 0; });
                const qx::Status s = w.write(folder);
                EXPECT_FALSE(s.ok) << w.name << ": a folder that could not be synced";
                EXPECT_NE(s.error.find(std::generic_category().message(EIO)), std::string::npos) << s.error;
                EXPECT_NE(qx::test::read_all(file), old) << w.name;
                EXPECT_EQ(leftovers(file), 0) << w.name;
                continue;
            }
            const FaultScope fail([&, step = step, index = index](qx::SaveStep s, int i) {
                return s == step && i == index ? ENOSPC : 0;
            });
            const std::string what =
                std::string(w.name) + ", " + step_name(step) + " " + std::to_string(index);
            expect_old_file_kept(w.write(folder), file, old, reason, what);
        }
    }
}

TEST(SaveFaults, AFileHeldOpenByAnotherHandle) {
    qx::test::TempDir dir;
    const fs::path file = dir.path() / "ParGen.xml";
    qx::test::write_all(file, "old");
    const Writer& pargen = writers()[1];
    {
        std::ifstream reader(file, std::ios::binary);
        ASSERT_TRUE(reader.is_open());
        const qx::Status s = pargen.write(dir.path());
#ifdef _WIN32
        // The C library opens files without delete sharing, so Windows refuses to replace this one
        // while it is open: the save fails and says so, and the file stays as it was.
        expect_old_file_kept(s, file, "old", "", "held open");
#else
        // The name moves to the new file; the open handle goes on reading the old one.
        ASSERT_TRUE(s.ok) << s.error;
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "old");
#endif
    }
    // Once the other handle is closed, the save goes through.
    ASSERT_TRUE(pargen.write(dir.path()).ok);
    EXPECT_NE(qx::test::read_all(file), "old");
    EXPECT_EQ(leftovers(file), 0);
}

#ifdef __linux__
// A real file system that fills up: a tmpfs this small on a folder of the test's own.
class SmallDisk {
public:
    explicit SmallDisk(const fs::path& folder) : folder_(folder) {
        mounted_ = ::mount("tmpfs", folder.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=512k") == 0;
        error_ = mounted_ ? 0 : errno;
    }
    ~SmallDisk() {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    int error() const { return error_; }

private:
    fs::path folder_;
    bool mounted_ = false;
    int error_ = 0;
};
#endif

TEST(SaveFaults, AFullDisk) {
#ifndef __linux__
    GTEST_SKIP() << "a small disk is made with a Linux tmpfs";
#else
    if (!qx::test::running_as_root())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    qx::test::TempDir dir;
    const SmallDisk disk(dir.path());
    if (!disk.mounted())
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::generic_category().message(disk.error());
    const std::string old = "the previous file, whole";
    for (const Writer& w : writers()) {
        const fs::path folder = dir.path() / w.name;
        const fs::path file = w.file(folder);
        fs::create_directories(file.parent_path());
        qx::test::write_all(file, old);
    }
    // Fill what is left, to the last byte.
    {
        std::ofstream filler(dir.path() / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())))
            filler.flush();
        filler.clear();
        for (int i = 0; i < 4096 && filler.put('x'); ++i)
            filler.flush();
    }
    const std::string reason = std::generic_category().message(ENOSPC);
    for (const Writer& w : writers())
        expect_old_file_kept(w.write(dir.path() / w.name), w.file(dir.path() / w.name), old, reason, w.name);
#endif
}

} // namespace
