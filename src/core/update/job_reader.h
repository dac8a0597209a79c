#pragma once
// The updater's side of Ethernet_Update.xml: every value checked before anything is sent, and the
// operations' files read whole, so that a job the updater cannot use is refused up front with the
// element and the value at fault.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/common/file_io.h"

namespace qx::update {

using Ipv4 = std::array<std::uint8_t, 4>;

std::string ipv4_text(const Ipv4& address);
// The address as a number, a.b.c.d being a * 2^24 + b * 2^16 + c * 2^8 + d, and back.
std::uint32_t ipv4_value(const Ipv4& address);
Ipv4 ipv4_of(std::uint32_t value);

struct JobOperation {
    int number = 0; // 1-based, as the message names it
    bool go_to_boot_before = false;
    bool go_to_app_before = false;
    Ipv4 device_address{};      // Ope_IP_Address, or the job's IP_Address_Dev when empty
    std::uint16_t port = 0;     // Ope_Port: the boot loader's command port
    std::uint16_t port_sec = 0; // Ope_Port_Sec: its data port
    bool erase_memory = false;
    std::filesystem::path file;
    std::vector<std::uint8_t> bytes; // the file's content
    std::uint32_t start_address = 0;
    std::uint8_t memory_type = 0;
    std::uint8_t bank_type = 0;
    bool read_back = false;
    bool write_css = false;
    std::uint32_t address_css = 0;
    std::uint8_t command_css = 0;
    bool go_to_app_after = false;

    // "Firmware" or "Configuration".
    const char* bank_name() const;
};

struct UpdaterJob {
    std::string title;
    Ipv4 device_address{};
    std::uint16_t application_port = 0;
    std::uint16_t boot_port = 0;
    std::uint16_t boot_port_sec = 0;
    std::uint32_t address_protection = 0;
    std::uint8_t protection_code = 0;
    std::vector<JobOperation> operations;
};

// Why a job was refused: a job that cannot be used as written, or one whose operations name a file
// that is missing or cannot be read (the job itself is fine; the file has to be put back).
enum class JobFault { None, Invalid, MissingFile };

// Whether the operations' files are read (an update) or only named (reading the configuration back
// from the device, which sends none of them).
enum class JobFiles { Read, Skip };

// Reads and checks the job file and, unless told to skip them, the files its operations name. The
// error names the job file, the element (as a path such as Operations/Operation[2]/Ope_Bank_Type)
// and the value at fault; `fault`, when given, tells which kind of refusal it is.
Status read_updater_job(const std::filesystem::path& job_file, UpdaterJob& job, JobFault* fault = nullptr,
                        JobFiles files = JobFiles::Read);

// The same for a job already in memory (`job_file` only names it in messages).
Status parse_updater_job(const std::filesystem::path& job_file, std::string_view text, UpdaterJob& job,
                         JobFault* fault = nullptr, JobFiles files = JobFiles::Read);

// The job's first operation on the configuration area (bank type 2), or none.
const JobOperation* configuration_operation(const UpdaterJob& job);

} // namespace qx::update
