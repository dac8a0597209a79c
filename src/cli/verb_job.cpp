// qxcfg job DIR --ip A.B.C.D ...: the updater's job file that Execute writes for DIR's configuration.
#include <iostream>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "cli/verbs.h"
#include "core/common/addresses.h"
#include "core/common/file_io.h"
#include "core/strings/slots.h"
#include "core/strings/string_table.h"
#include "core/update/job_file.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* usage =
    "qxcfg job DIR --ip A.B.C.D [OPTIONS]  write Ethernet_Update.xml for DIR's configuration into the\n"
    "                   executable's folder or F (firmware from its MASTER); OPTIONS: --option 0|1|2\n"
    "                   (0 firmware + configuration, the default; 1 firmware; 2 configuration),\n"
    "                   --no-read-back, --exe-folder F; options 0 and 1 need F/MASTER/QXGW01K.sim\n"
    "                   (exit 2 without it)";

fs::path executable_folder() {
#ifdef _WIN32
    // 32768 wide characters are reserved before the call. GetModuleFileNameW returns the number of
    // characters written, so the resize drops the zero padding; a return of 0 leaves an empty
    // path.
    std::wstring buffer(32768, L'\0');
    const DWORD size = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(size);
    return fs::path(buffer).parent_path();
#else
    std::error_code ec;
    // On other systems /proc/self/exe is followed. When it cannot be read, the current directory
    // is used instead of the executable's folder.
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path() : self.parent_path();
#endif
}

// The folder as an absolute path without a trailing separator, as the program's own folders are.
fs::path absolute_folder(const fs::path& folder) {
    fs::path p = fs::absolute(folder).lexically_normal();
    // For example, "/a/b/" has an empty filename after normalising and becomes "/a/b", while the
    // root "/" is left as it is.
    if (!p.has_filename() && p.has_parent_path() && p != p.root_path())
        p = p.parent_path();
    return p;
}

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    std::string address;
    int option_index = 0;
    bool no_read_back = false;
    fs::path exe_folder;
    ArgumentParser arguments(usage);
    arguments.flag("--no-read-back", no_read_back);
    arguments.text("--ip", address).required("A.B.C.D");
    arguments.word("--option", {{"0", 0}, {"1", 1}, {"2", 2}}, option_index);
    arguments.path("--exe-folder", exe_folder);
    arguments.operands({"DIR"});
    if (!arguments.parse(args))
        return kExitUsage;
    // The address is checked before the folder, so a bad --ip is reported first and nothing on
    // disk is looked at.
    if (!qx::dotted_quad_value(address)) {
        std::cerr << "qxcfg job: \"" << address
                  << "\" is not an IPv4 address (four numbers 0..255 joined by dots)\n";
        return kExitUsage;
    }
    // The exit code of folder_argument is returned unchanged, whatever it is.
    const FolderArgument argument = folder_argument(arguments.operand(0), "job");
    if (argument.exit_code != kExitOk)
        return argument.exit_code;

    // is_regular_file uses this error_code, so a firmware path that cannot be examined counts as
    // missing rather than throwing.
    std::error_code ec;
    // --exe-folder, when given, replaces the executable's folder. Either way the result supplies
    // MASTER and is also where the job file is written.
    const fs::path folder = absolute_folder(exe_folder.empty() ? executable_folder() : exe_folder);
    qx::UpdateJob job;
    job.device_address = address;
    // The index 0, 1 or 2 from the --option word table is turned into the job's update option.
    qx::update_option_from_index(option_index, job.option);
    // Reading back is on unless --no-read-back is given.
    job.read_back = !no_read_back;
    job.Master_Folder = folder / "MASTER";
    // As Execute does: a firmware that is not there is refused before anything is written.
    if (const fs::path firmware = qx::firmware_file_path(job.Master_Folder);
        qx::option_loads_firmware(job.option) && !fs::is_regular_file(firmware, ec)) {
        std::cerr << "qxcfg job: " << qx::StringTable()[qx::slot::update_device::kFirmwareMissing]
                  << qx::path_text(firmware)
                  << " (options 0 and 1 load it; --option 2 loads the configuration alone)\n";
        return kExitUsage;
    }
    // The configuration folder is made absolute and trimmed in the same way as the program folder.
    job.Active_Conf_Folder = absolute_folder(argument.folder);
    if (const qx::Status s = qx::Compile_XML_Parameter(job, folder); !s) {
        std::cerr << "qxcfg job: " << s.error << "\n";
        return kExitFailure;
    }
    // Only after the job file was written is its path printed on stdout, as the verb's sole
    // output.
    std::cout << qx::path_text(qx::job_file_path(folder)) << "\n";
    return kExitOk;
}

const qx::cli::VerbRegistration registration{{"job", usage, &run}};

} // namespace
