#include "update/job_file.h"

#include "common/xml.h"

namespace qx {

namespace {

void add_text(pugi::xml_node parent, const char* name, std::string_view text) {
    pugi::xml_node element = parent.append_child(name);
    if (!text.empty())
        element.append_child(pugi::node_pcdata).set_value(std::string(text).c_str());
}

enum class Operation_Kind { Firmware, Configuration };

void add_operation(pugi::xml_node operations, Operation_Kind kind, const Update_Job& job) {
    const bool firmware = kind == Operation_Kind::Firmware;
    const std::string file =
        firmware ? path_text(job.Master_Folder / Firmware_File_Name)
                 : path_text(job.Active_Conf_Folder / "bin" / "bank.bin");
    // The firmware alone restarts the application afterwards; with both, the configuration
    // operation that follows does it.
    const bool go_to_app_after = firmware ? job.Option == Update_Option::Firmware : true;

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
    add_text(op, "Ope_Read_Back", job.Read_Back ? "1" : "0");
    add_text(op, "Ope_Write_CSS", firmware ? "1" : "0");
    add_text(op, "Ope_Address_CSS", firmware ? "0x78100" : "0x50100");
    add_text(op, "Ope_Command_CSS", "0x0B");
    add_text(op, "Ope_GoToApp_After", go_to_app_after ? "1" : "0");
}

} // namespace

bool Update_Option_From_Index(int index, Update_Option& option) {
    if (index < 0 || index > 2)
        return false;
    option = static_cast<Update_Option>(index);
    return true;
}

void Build_Job_Document(const Update_Job& job, pugi::xml_document& doc) {
    doc.reset();
    pugi::xml_node root = doc.append_child("Ethernet_Update");
    add_text(root, "Version", "1000");
    add_text(root, "Title", "Quonix - QX-CFG1 Ethernet Update");
    add_text(root, "IP_Address_Dev", job.Device_Address);
    add_text(root, "Application_Port", "10000");
    add_text(root, "Boot_Port", "2008");
    add_text(root, "Boot_Port_Sec", "2007");
    add_text(root, "Address_Protection", "0x78000");
    pugi::xml_node protections = root.append_child("Protections");
    add_text(protections, "Protection", Job_Protection_Code);
    pugi::xml_node operations = root.append_child("Operations");
    switch (job.Option) {
    case Update_Option::Firmware_And_Configuration:
        add_operation(operations, Operation_Kind::Firmware, job);
        add_operation(operations, Operation_Kind::Configuration, job);
        break;
    case Update_Option::Firmware:
        add_operation(operations, Operation_Kind::Firmware, job);
        break;
    case Update_Option::Configuration:
        add_operation(operations, Operation_Kind::Configuration, job);
        break;
    }
}

std::string Job_File_Text(const Update_Job& job) {
    pugi::xml_document doc;
    Build_Job_Document(job, doc);
    return xml_to_string(doc);
}

Status Compile_XML_Parameter(const Update_Job& job, const std::filesystem::path& exe_folder) {
    Update_Option checked;
    if (!Update_Option_From_Index(static_cast<int>(job.Option), checked))
        return Status::failure("Unknown update option " + std::to_string(static_cast<int>(job.Option)) +
                               "; the job file \"" + path_text(Job_File_Path(exe_folder)) + "\" was not written.");
    pugi::xml_document doc;
    Build_Job_Document(job, doc);
    return save_xml_file(Job_File_Path(exe_folder), doc);
}

} // namespace qx
