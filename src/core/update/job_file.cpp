/*
 * Builds the XML job the external updater reads and chooses how that updater is started.
 * build_job_document writes the fixed root fields, then one or two Operation elements by option;
 * write_job_file checks the option before saving, and Compile_XML_Parameter writes into the
 * executable's folder. updater_call and read_configuration_call pick an updater program between
 * two folders and build its command line; reading_job gives the job used to read a configuration
 * back.
 */
#include "core/update/job_file.h"

#include "core/common/xml.h"
#include "core/shell/version.h"

namespace qx {

namespace {

// An empty value still yields the element, with no text child.
void add_text(pugi::xml_node parent, const char* name, std::string_view text) {
    pugi::xml_node element = parent.append_child(name);
    if (!text.empty())
        element.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

enum class OperationKind { Firmware, Configuration };

// The two kinds differ in file, start address, bank type, CSS write and CSS address; the other
// fields are the same for both.
void add_operation(pugi::xml_node operations, OperationKind kind, const UpdateJob& job) {
    const bool firmware = kind == OperationKind::Firmware;
    // For a job from reading_job, Active_Conf_Folder is the folder meant not to exist, so this
    // file names nothing.
    const std::string file = firmware ? path_text(firmware_file_path(job.Master_Folder))
                                      : path_text(job.Active_Conf_Folder / "bin" / "bank.bin");
    // The firmware alone restarts the application afterwards; with both, the configuration
    // operation that follows does it.
    const bool go_to_app_after = firmware ? job.option == UpdateOption::Firmware : true;

    // Children are written in call order. With FirmwareAndConfiguration the firmware Operation
    // gets Ope_GoToApp_After 0 and the configuration one 1; with Firmware alone it gets 1.
    pugi::xml_node op = operations.append_child("Operation");
    add_text(op, "Ope_Protection_Enabled", "");
    add_text(op, "Ope_GoToBoot_Before", "0");
    add_text(op, "Ope_GoToApp_Before", "0");
    add_text(op, "Ope_IP_Address", "");
    add_text(op, "Ope_Port", "2008");
    add_text(op, "Ope_Port_Sec", "2007");
    add_text(op, "Ope_Erase_Memory", "0");
    add_text(op, "Ope_FileName", file);
    add_text(op, "Ope_Start_Address", firmware ? "0x8000" : "0x60000");
    add_text(op, "Ope_Memory_Type", "0");
    add_text(op, "Ope_Bank_Type", firmware ? "1" : "2");
    add_text(op, "Ope_Read_Back", job.read_back ? "1" : "0");
    add_text(op, "Ope_Write_CSS", firmware ? "1" : "0");
    add_text(op, "Ope_Address_CSS", firmware ? "0x78100" : "0x50100");
    add_text(op, "Ope_Command_CSS", "0x0B");
    add_text(op, "Ope_GoToApp_After", go_to_app_after ? "1" : "0");
}

// One quoted argument, split back by the system's own rules: a quote inside (possible in a POSIX
// path only) is written as three, which QProcess::splitCommand reads as one.
std::string quoted_argument(const std::filesystem::path& path) {
    // Each quote becomes three: a"b is written as "a"""b".
    std::string quoted = "\"";
    for (const char c : path_text(path))
        quoted += c == '"' ? std::string(3, '"') : std::string(1, c);
    quoted += '"';
    return quoted;
}

} // namespace

// Indexes outside 0..2 leave `option` untouched.
bool update_option_from_index(int index, UpdateOption& option) {
    if (index < 0 || index > 2)
        return false;
    option = static_cast<UpdateOption>(index);
    return true;
}

// reset() drops whatever `doc` held, so only this job is in it. An option outside the three cases
// adds no Operation element.
void build_job_document(const UpdateJob& job, pugi::xml_document& doc) {
    doc.reset();
    pugi::xml_node root = doc.append_child("Ethernet_Update");
    add_text(root, "Version", "1000");
    add_text(root, "Title", std::string("Quonix - ") + kSoftwareCode + " Ethernet Update");
    add_text(root, "IP_Address_Dev", job.device_address);
    add_text(root, "Application_Port", "10000");
    add_text(root, "Boot_Port", "2008");
    add_text(root, "Boot_Port_Sec", "2007");
    add_text(root, "Address_Protection", "0x78000");
    pugi::xml_node protections = root.append_child("Protections");
    add_text(protections, "Protection", kJobProtectionCode);
    pugi::xml_node operations = root.append_child("Operations");
    switch (job.option) {
    case UpdateOption::FirmwareAndConfiguration:
        add_operation(operations, OperationKind::Firmware, job);
        add_operation(operations, OperationKind::Configuration, job);
        break;
    case UpdateOption::Firmware:
        add_operation(operations, OperationKind::Firmware, job);
        break;
    case UpdateOption::Configuration:
        add_operation(operations, OperationKind::Configuration, job);
        break;
    }
}

std::string job_file_text(const UpdateJob& job) {
    pugi::xml_document doc;
    build_job_document(job, doc);
    return xml_to_string(doc);
}

// The option goes through update_option_from_index as an integer, so a value cast from outside
// 0..2 stops here before the file is touched.
Status write_job_file(const UpdateJob& job, const std::filesystem::path& file) {
    UpdateOption checked;
    if (!update_option_from_index(static_cast<int>(job.option), checked))
        return Status::failure("Unknown update option " + std::to_string(static_cast<int>(job.option)) +
                               "; the job file \"" + path_text(file) + "\" was not written.");
    pugi::xml_document doc;
    build_job_document(job, doc);
    return save_xml_file(file, doc);
}

Status Compile_XML_Parameter(const UpdateJob& job, const std::filesystem::path& exe_folder) {
    return write_job_file(job, job_file_path(exe_folder));
}

// Read back off, the Configuration option alone, and `nowhere` as both folders.
UpdateJob reading_job(const std::string& device_address, const std::filesystem::path& nowhere) {
    return {device_address, UpdateOption::Configuration, false, nowhere, nowhere};
}

// The updater in the executable's folder comes first, with the close switch alone. Failing that,
// the one in program_folder is told the job's path: "--close-after-seconds 3 --job
// \"<exe_folder>/Ethernet_Update.xml\"". Neither found: the first call.
UpdaterCall updater_call(const std::filesystem::path& exe_folder,
                         const std::filesystem::path& program_folder) {
    const std::string close = "--close-after-seconds " + std::to_string(kUpdaterCloseAfterSeconds);
    UpdaterCall call{updater_program_path(exe_folder), close};
    std::error_code ec;
    // The error_code overload makes a failed check count as no file rather than throwing.
    if (std::filesystem::is_regular_file(call.program, ec))
        return call;
    const std::filesystem::path own = updater_program_path(program_folder);
    if (!std::filesystem::is_regular_file(own, ec))
        return call;
    return {own, close + " --job " + quoted_argument(job_file_path(exe_folder))};
}

UpdaterCall read_configuration_call(const std::filesystem::path& exe_folder,
                                    const std::filesystem::path& program_folder,
                                    const std::filesystem::path& job_file,
                                    const std::filesystem::path& file) {
    // The reverse order of updater_call: program_folder first, then the executable's folder
    // without checking it. Parameters: --close-after-seconds 3 --job "JOB" --read-configuration
    // "FILE".
    std::filesystem::path program = updater_program_path(program_folder);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(program, ec))
        program = updater_program_path(exe_folder);
    return {program, "--close-after-seconds " + std::to_string(kUpdaterCloseAfterSeconds) + " --job " +
                         quoted_argument(job_file) + " " + kReadConfigurationSwitch + " " +
                         quoted_argument(file)};
}

} // namespace qx
