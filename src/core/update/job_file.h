#pragma once
// The updater job file Ethernet_Update.xml: what the external updater transfers into the device.
#include <filesystem>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "core/common/file_io.h"

namespace qx {

// The update options in the order the Update Device dialog lists them.
enum class UpdateOption : int {
    FirmwareAndConfiguration = 0,
    Firmware = 1,
    Configuration = 2,
};

inline constexpr const char* kJobFileName = "Ethernet_Update.xml";
inline constexpr const char* kFirmwareFileName = "QXGW01K.sim";

// The protection code handed to the updater beside the protected address; the same in every job.
inline constexpr const char* kJobProtectionCode = "0x5A";

// The updater's program file name in the executable's folder, by system ("Ethernet_Update.exe" on
// Windows; job_file_win.cpp, job_file_posix.cpp).
extern const char* const kUpdaterProgramName;

inline std::filesystem::path updater_program_path(const std::filesystem::path& exe_folder) {
    return exe_folder / kUpdaterProgramName;
}

inline std::filesystem::path job_file_path(const std::filesystem::path& exe_folder) {
    return exe_folder / kJobFileName;
}

// The firmware image a job's firmware operation transfers.
inline std::filesystem::path firmware_file_path(const std::filesystem::path& master_folder) {
    return master_folder / kFirmwareFileName;
}

// Whether an option transfers the firmware, the configuration.
inline bool option_loads_firmware(UpdateOption option) {
    return option != UpdateOption::Configuration;
}
inline bool option_loads_configuration(UpdateOption option) {
    return option != UpdateOption::Firmware;
}

// How long the updater's window shows any outcome when the configurator starts it: the configurator
// shows the outcome itself, so nothing waits for a click while it waits for the updater.
inline constexpr int kUpdaterCloseAfterSeconds = 3;

// How the configurator starts the updater: always told to close its window by itself shortly after
// any outcome (kUpdaterCloseAfterSeconds). The updater stands beside the configurator's files and
// finds its job there by itself; where the programs are installed apart from those files (a system
// package: programs under /usr/lib, files in the user's data folder), it is the one beside the
// configurator's own executable, told where the job is. Neither found: the first, whose name the
// failure to start it then shows.
struct UpdaterCall {
    std::filesystem::path program;
    std::string parameters; // as ProcessRunner::run_and_wait takes them
};
UpdaterCall updater_call(const std::filesystem::path& exe_folder,
                         const std::filesystem::path& program_folder);

// The updater's switch that reads the configuration area back into a file instead of running the
// job's operations: `--read-configuration FILE`.
inline constexpr const char* kReadConfigurationSwitch = "--read-configuration";

// The call that reads the device's configuration into `file` with the job `job_file`, a job of its
// own: one that names no file to load, so that an updater that does not know the switch stops at
// the missing file instead of writing into the device, and that leaves the job Update Device wrote
// alone. The updater beside the configurator's own executable, built with it, goes first; the one in
// the executable's folder only when there is none. Both paths are single quoted arguments.
UpdaterCall read_configuration_call(const std::filesystem::path& exe_folder,
                                    const std::filesystem::path& program_folder,
                                    const std::filesystem::path& job_file, const std::filesystem::path& file);

// What a job describes.
struct UpdateJob {
    std::string device_address; // the four address fields joined with "."
    UpdateOption option = UpdateOption::FirmwareAndConfiguration;
    bool read_back = true;
    std::filesystem::path Master_Folder;      // holds the firmware image
    std::filesystem::path Active_Conf_Folder; // holds bin/bank.bin
};

// The job document: root Ethernet_Update first, children in the updater's order.
void build_job_document(const UpdateJob& job, pugi::xml_document& doc);

// The job file's bytes as they are written.
std::string job_file_text(const UpdateJob& job);

// Writes the job into `file` through the atomic save. An option outside the three known ones is
// refused, so that the updater is never handed a job without operations.
Status write_job_file(const UpdateJob& job, const std::filesystem::path& file);

// Writes <exe_folder>/Ethernet_Update.xml, as write_job_file.
Status Compile_XML_Parameter(const UpdateJob& job, const std::filesystem::path& exe_folder);

// The job that reads the configuration of the device at `device_address`: the configuration
// operation alone, whose file is `nowhere`/bin/bank.bin, a folder that must not exist.
UpdateJob reading_job(const std::string& device_address, const std::filesystem::path& nowhere);

// The option for a drop-down index, or false for an index outside 0..2.
bool update_option_from_index(int index, UpdateOption& option);

} // namespace qx
