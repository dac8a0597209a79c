/*
 * Builds the expected job file text by plain string concatenation, with no escaping. job() wraps a
 * device address around operations that are already built, each from firmware_operation() or
 * configuration_operation(). A test concatenates the operations in the order the job should run
 * them and compares the result with the written file byte for byte, so every tag, its order and
 * each fixed value must match exactly.
 */
#pragma once
// The job file Ethernet_Update.xml as the updater expects it, built from its parts, for the tests that
// compare a written job file whole.
#include <string>

namespace qx::test {

// read_back and go_to_app_after are inserted as they are between their tags, so the caller passes
// the exact text, such as "0" or "1". Neither may be null, because each is appended as a C string.
inline std::string firmware_operation(const std::string& file, const char* read_back,
                                      const char* go_to_app_after) {
    return "<Operation><Ope_Protection_Enabled/><Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>"
           "<Ope_GoToApp_Before>0</Ope_GoToApp_Before><Ope_IP_Address/><Ope_Port>2008</Ope_Port>"
           "<Ope_Port_Sec>2007</Ope_Port_Sec><Ope_Erase_Memory>0</Ope_Erase_Memory><Ope_FileName>" +
           file +
           "</Ope_FileName><Ope_Start_Address>0x8000</Ope_Start_Address><Ope_Memory_Type>0</Ope_Memory_Type>"
           "<Ope_Bank_Type>1</Ope_Bank_Type><Ope_Read_Back>" +
           read_back +
           "</Ope_Read_Back><Ope_Write_CSS>1</Ope_Write_CSS><Ope_Address_CSS>0x78100</Ope_Address_CSS>"
           "<Ope_Command_CSS>0x0B</Ope_Command_CSS><Ope_GoToApp_After>" +
           go_to_app_after + "</Ope_GoToApp_After></Operation>";
}

// Differs from firmware_operation() in its start address, its bank type and its CSS fields, and it
// fixes GoToApp_After at 1.
inline std::string configuration_operation(const std::string& file, const char* read_back) {
    return "<Operation><Ope_Protection_Enabled/><Ope_GoToBoot_Before>0</Ope_GoToBoot_Before>"
           "<Ope_GoToApp_Before>0</Ope_GoToApp_Before><Ope_IP_Address/><Ope_Port>2008</Ope_Port>"
           "<Ope_Port_Sec>2007</Ope_Port_Sec><Ope_Erase_Memory>0</Ope_Erase_Memory><Ope_FileName>" +
           file +
           "</Ope_FileName><Ope_Start_Address>0x60000</Ope_Start_Address><Ope_Memory_Type>0</Ope_Memory_Type>"
           "<Ope_Bank_Type>2</Ope_Bank_Type><Ope_Read_Back>" +
           read_back +
           "</Ope_Read_Back><Ope_Write_CSS>0</Ope_Write_CSS><Ope_Address_CSS>0x50100</Ope_Address_CSS>"
           "<Ope_Command_CSS>0x0B</Ope_Command_CSS><Ope_GoToApp_After>1</Ope_GoToApp_After></Operation>";
}

// operations is inserted as it is, so an empty string yields an empty Operations element.
inline std::string job(const std::string& address, const std::string& operations) {
    return "<Ethernet_Update><Version>1000</Version><Title>Quonix - QX-CFG1 Ethernet Update</Title>"
           "<IP_Address_Dev>" +
           address +
           "</IP_Address_Dev><Application_Port>10000</Application_Port><Boot_Port>2008</Boot_Port>"
           "<Boot_Port_Sec>2007</Boot_Port_Sec><Address_Protection>0x78000</Address_Protection>"
           "<Protections><Protection>0x5A</Protection></Protections><Operations>" +
           operations + "</Operations></Ethernet_Update>";
}

} // namespace qx::test
