#pragma once
// The updater job file Ethernet_Update.xml: what the external updater transfers into the device.
#include <filesystem>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "common/file_io.h"

namespace qx {

// The update options in the order the Update Device dialog lists them.
enum class Update_Option : int {
    Firmware_And_Configuration = 0,
    Firmware = 1,
    Configuration = 2,
};

inline constexpr const char* Job_File_Name = "Ethernet_Update.xml";
inline constexpr const char* Firmware_File_Name = "QXGW01K.sim";

// The protection code handed to the updater beside the protected address; the same in every job.
inline constexpr const char* Job_Protection_Code = "0x5A";

// The updater's program file name in the executable's folder.
#ifdef _WIN32
inline constexpr const char* Updater_Program_Name = "Ethernet_Update.exe";
#else
inline constexpr const char* Updater_Program_Name = "Ethernet_Update";
#endif

inline std::filesystem::path Updater_Program_Path(const std::filesystem::path& exe_folder) {
    return exe_folder / Updater_Program_Name;
}

inline std::filesystem::path Job_File_Path(const std::filesystem::path& exe_folder) {
    return exe_folder / Job_File_Name;
}

// What a job describes.
struct Update_Job {
    std::string Device_Address;            // the four address fields joined with "."
    Update_Option Option = Update_Option::Firmware_And_Configuration;
    bool Read_Back = true;
    std::filesystem::path Master_Folder;      // holds the firmware image
    std::filesystem::path Active_Conf_Folder; // holds bin/bank.bin
};

// The job document: root Ethernet_Update first, children in the updater's order.
void Build_Job_Document(const Update_Job& job, pugi::xml_document& doc);

// The job file's bytes as they are written.
std::string Job_File_Text(const Update_Job& job);

// Writes <exe_folder>/Ethernet_Update.xml through the atomic save. An option outside the three
// known ones is refused, so that the updater is never handed a job without operations.
Status Compile_XML_Parameter(const Update_Job& job, const std::filesystem::path& exe_folder);

// The option for a drop-down index, or false for an index outside 0..2.
bool Update_Option_From_Index(int index, Update_Option& option);

} // namespace qx
