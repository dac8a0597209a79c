/*
 * Reads an updater job from XML into an UpdaterJob, checking every value and, unless told to skip
 * them, loading each operation's file. One Checker is passed through the whole read: the first
 * failing check records the message, and every later check adds nothing and returns a neutral
 * value. parse_updater_job checks the root's elements in a fixed order, then hands each Operation
 * element to read_operation. read_operation also checks the start address against the bank's own
 * area and each file's size against the room left there. On any failure the job is cleared, and
 * the fault kind tells an unusable job from a file that cannot be read.
 */
#include "core/update/job_reader.h"

#include <cctype>
#include <charconv>
#include <optional>

#include <pugixml.hpp>

#include "core/common/addresses.h"
#include "core/common/text.h"
#include "core/common/xml.h"
#include "core/update/device_map.h"

namespace qx::update {

std::string ipv4_text(const Ipv4& address) {
    return std::to_string(address[0]) + "." + std::to_string(address[1]) + "." + std::to_string(address[2]) +
           "." + std::to_string(address[3]);
}

std::uint32_t ipv4_value(const Ipv4& a) {
    // The first byte lands in the top eight bits, so {192,168,2,205} gives 0xC0A802CD.
    return std::uint32_t{a[0]} << 24 | std::uint32_t{a[1]} << 16 | std::uint32_t{a[2]} << 8 | a[3];
}

Ipv4 ipv4_of(std::uint32_t v) {
    // Each cast keeps the low eight bits of its shift, undoing ipv4_value byte by byte.
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

const char* JobOperation::bank_name() const {
    // Any bank type other than the firmware value is named Configuration.
    return bank_type == static_cast<std::uint8_t>(Bank::Firmware) ? "Firmware" : "Configuration";
}

namespace {

// Collects the first fault; every check after it is skipped.
class Checker {
public:
    explicit Checker(const std::filesystem::path& file) : file_(file) {}

    bool failed() const { return !error_.empty(); }
    Status status() const { return failed() ? Status::failure(error_) : Status::success(); }
    JobFault fault() const {
        // The kind is MissingFile only when the first fault came through fail_file; a later fault
        // of either kind never changes it.
        return !failed() ? JobFault::None : file_missing_ ? JobFault::MissingFile : JobFault::Invalid;
    }
    // A file the job names cannot be had; the job itself may be fine.
    void fail_file(const std::string& element, const std::string& fault) {
        // Only the first fault decides the kind, so a missing file after an invalid element still
        // reports Invalid.
        if (!failed())
            file_missing_ = true;
        fail(element, fault);
    }

    void fail(const std::string& element, const std::string& fault) {
        // Later faults are dropped, so the message always names the first element at fault in
        // reading order.
        if (!failed())
            error_ =
                "The update job \"" + shown_path(file_) + "\" cannot be used: " + element + " " + fault + ".";
    }
    void fail_value(const std::string& element, std::string_view value, const std::string& expected) {
        fail(element, "is \"" + shown_text(value) + "\"; expected " + expected);
    }

    // The trimmed text of a child element; a missing element (or one holding elements) is a fault.
    std::optional<std::string> text(const pugi::xml_node& parent, const std::string& where,
                                    const char* name) {
        // Once a fault is recorded this returns nothing, which flag, port and number turn into
        // false or 0 without reading further.
        if (failed())
            return std::nullopt;
        // An empty where means a child of the root; otherwise the path reads as
        // Operations/Operation[2]/Ope_Port.
        const std::string element = where.empty() ? name : where + "/" + name;
        const std::optional<std::string> value = child_text(parent, name);
        if (!value) {
            fail(element, "is missing");
            return std::nullopt;
        }
        // The value is trimmed before any check, so the checks below see it without surrounding
        // whitespace.
        return std::string(trim(*value));
    }

    bool flag(const pugi::xml_node& parent, const std::string& where, const char* name,
              bool allow_empty = false) {
        const std::optional<std::string> v = text(parent, where, name);
        if (!v)
            return false;
        // Only the exact strings "1" and "0" count; "true" or "01" are faults.
        if (*v == "1")
            return true;
        // With allow_empty an empty element counts as "0".
        if (*v == "0" || (allow_empty && v->empty()))
            return false;
        fail_value(element(where, name), *v, allow_empty ? "empty, \"0\" or \"1\"" : "\"0\" or \"1\"");
        return false;
    }

    std::uint16_t port(const pugi::xml_node& parent, const std::string& where, const char* name) {
        const std::optional<std::string> v = text(parent, where, name);
        if (!v)
            return 0;
        const std::optional<std::uint32_t> n = decimal(*v);
        // "70000" parses as a number but fails the range; "0" fails too, since no port is numbered
        // 0.
        if (!n || *n < 1 || *n > 65535) {
            fail_value(element(where, name), *v, "a UDP port from 1 to 65535");
            return 0;
        }
        return static_cast<std::uint16_t>(*n);
    }

    // "0x" and hexadecimal digits, or decimal digits.
    std::uint32_t number(const pugi::xml_node& parent, const std::string& where, const char* name,
                         std::uint32_t max, const std::string& expected) {
        const std::optional<std::string> v = text(parent, where, name);
        if (!v)
            return 0;
        const std::optional<std::uint32_t> n = hex_or_decimal(*v);
        // max bounds the value: kFlashSize - 1 for addresses, 255 for one-byte fields.
        if (!n || *n > max) {
            fail_value(element(where, name), *v, expected);
            return 0;
        }
        return *n;
    }

    Ipv4 address(std::string_view value, const std::string& element_name) {
        // std::stoi below is reached only for text that split_address_check accepted; otherwise a
        // stays all zero and the fault is recorded.
        const auto parts = split_address_check(value);
        Ipv4 a{};
        if (parts) {
            for (int i = 0; i < 4; ++i)
                a[static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(std::stoi((*parts)[static_cast<std::size_t>(i)]));
        }
        // Network 0 and multicast or broadcast addresses never name one device.
        if (!parts || a[0] == 0 || a[0] >= 224)
            fail_value(element_name, value,
                       "the device's IPv4 address (four numbers 0 to 255, as 192.168.2.205)");
        // After a fault the returned address is not used: parse_updater_job clears the whole job
        // when any check failed.
        return a;
    }

    // The same path form text() builds, so a bad value is named just as a missing element is.
    static std::string element(const std::string& where, const char* name) {
        return where.empty() ? std::string(name) : where + "/" + name;
    }

private:
    static std::optional<std::uint32_t> decimal(std::string_view v) {
        std::uint32_t n = 0;
        // More than ten decimal digits cannot fit 32 bits; from_chars reports overflow for
        // ten-digit values above 4294967295.
        if (v.empty() || v.size() > 10)
            return std::nullopt;
        const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n, 10);
        // The whole text must be digits: "12a" stops at 'a' and is refused.
        if (ec != std::errc() || end != v.data() + v.size())
            return std::nullopt;
        return n;
    }
    static std::optional<std::uint32_t> hex_or_decimal(std::string_view v) {
        // A prefix needs at least one digit after it to count as hexadecimal; "0x" alone falls
        // through to decimal, which refuses it.
        if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
            const std::string_view digits = v.substr(2);
            std::uint32_t n = 0;
            // Eight hexadecimal digits are the most 32 bits hold: "0xFFFFFFFF" passes,
            // "0x100000000" does not.
            if (digits.size() > 8)
                return std::nullopt;
            const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n, 16);
            if (ec != std::errc() || end != digits.data() + digits.size())
                return std::nullopt;
            return n;
        }
        return decimal(v);
    }

    std::filesystem::path file_;
    std::string error_;
    // Set only when the first fault came through fail_file.
    bool file_missing_ = false;
};

// Upper-case hexadecimal with a 0x prefix: 4096 gives "0x1000"; the longest, "0xFFFFFFFF", fits
// the buffer.
std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// Fills op from one Operation element in a fixed element order, so the reported fault is the first
// bad element in that order. Range and file checks follow only once every element passed.
void read_operation(Checker& check, const pugi::xml_node& node, const std::string& where,
                    const UpdaterJob& job, JobOperation& op, JobFiles files) {
    // Accepted for the job's sake; the unlock at the start of a session covers every operation.
    check.flag(node, where, "Ope_Protection_Enabled", true);
    op.go_to_boot_before = check.flag(node, where, "Ope_GoToBoot_Before");
    op.go_to_app_before = check.flag(node, where, "Ope_GoToApp_Before");
    // The job-wide device address is the default; a non-empty Ope_IP_Address replaces it.
    op.device_address = job.device_address;
    // An empty Ope_IP_Address is allowed, but a missing one is still a fault, since text()
    // requires the element.
    if (const auto ip = check.text(node, where, "Ope_IP_Address"); ip && !ip->empty())
        op.device_address = check.address(*ip, where + "/Ope_IP_Address");
    op.port = check.port(node, where, "Ope_Port");
    op.port_sec = check.port(node, where, "Ope_Port_Sec");
    op.erase_memory = check.flag(node, where, "Ope_Erase_Memory");
    const std::optional<std::string> file = check.text(node, where, "Ope_FileName");
    // A missing Ope_FileName is already a fault in text(); an empty one is refused here.
    if (file && file->empty())
        check.fail(where + "/Ope_FileName", "is empty; expected the file to transfer");
    if (file)
        op.file = path_from_utf8(*file);
    op.start_address =
        check.number(node, where, "Ope_Start_Address", kFlashSize - 1, "an address in the flash");
    const auto memory = check.number(node, where, "Ope_Memory_Type", 255, "0 (flash)");
    // Skipped after an earlier fault, when memory is number()'s placeholder 0 rather than a value
    // read.
    if (!check.failed() && memory != kMemoryFlash)
        check.fail_value(where + "/Ope_Memory_Type", std::to_string(memory), "0 (flash)");
    op.memory_type = static_cast<std::uint8_t>(memory);
    const auto bank = check.number(node, where, "Ope_Bank_Type", 255, "1 (firmware) or 2 (configuration)");
    // bank_area gives no area for an unknown bank type, so only types it knows pass.
    if (!check.failed() && !bank_area(static_cast<std::uint8_t>(bank)))
        check.fail_value(where + "/Ope_Bank_Type", std::to_string(bank), "1 (firmware) or 2 (configuration)");
    op.bank_type = static_cast<std::uint8_t>(bank);
    op.read_back = check.flag(node, where, "Ope_Read_Back");
    op.write_css = check.flag(node, where, "Ope_Write_CSS");
    op.address_css = check.number(node, where, "Ope_Address_CSS", kFlashSize - 1, "an address in the flash");
    op.command_css =
        static_cast<std::uint8_t>(check.number(node, where, "Ope_Command_CSS", 255, "one byte, as 0x0B"));
    op.go_to_app_after = check.flag(node, where, "Ope_GoToApp_After");
    // The checks below need a known bank type and a file name, so they run only when every element
    // passed.
    if (check.failed())
        return;

    // bank_area accepted this bank type above, so it holds a value here.
    const Area area = *bank_area(op.bank_type);
    // The start must lie inside the bank's own area, not merely inside the flash that number()
    // checked.
    if (!area.holds(op.start_address, 1)) {
        check.fail(where + "/Ope_Start_Address", "is \"" + hex32(op.start_address) + "\"; the " +
                                                     op.bank_name() + " area is " + hex32(area.start) +
                                                     " to " + hex32(area.end() - 1));
        return;
    }
    // With JobFiles::Skip op.bytes stays empty and no file is opened.
    if (files == JobFiles::Skip)
        return;
    // The files are read now, so that nothing is sent for a job whose files are not all there. A file
    // far too large is refused by its size, before it is read.
    const auto fits = [&](std::uintmax_t size) {
        // Sizes above kFlashSize are clamped to kFlashSize + 1 before narrowing, so a file of 4
        // GiB plus 10 bytes cannot wrap to a length of 10 and pass.
        if (area.holds(op.start_address,
                       static_cast<std::uint32_t>(std::min<std::uintmax_t>(size, kFlashSize + 1))))
            return true;
        // The room reported is area.end() - start: an area 0x10000 to 0x1FFFF with start 0x1F000
        // leaves 4096 bytes.
        check.fail(where + "/Ope_FileName",
                   "names \"" + shown_path(op.file) + "\" of " + std::to_string(size) + " bytes; at " +
                       hex32(op.start_address) + " the " + op.bank_name() + " area holds at most " +
                       std::to_string(area.end() - op.start_address) + " bytes");
        return false;
    };
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(op.file, size_error);
    // A size that cannot be found is not a fault here; read_file below reports the file.
    if (!size_error && !fits(size))
        return;
    std::string bytes;
    if (const Status s = read_file(op.file, bytes); !s) {
        // Only a read failure counts as a missing file; a file that is too large or empty is a
        // fault of the job.
        check.fail_file(where + "/Ope_FileName", "names a file that cannot be read: " + s.error);
        return;
    }
    if (bytes.empty()) {
        check.fail(where + "/Ope_FileName", "names the empty file \"" + shown_path(op.file) + "\"");
        return;
    }
    // Checked again on the bytes actually read, which may differ from the size found earlier.
    if (!fits(bytes.size()))
        return;
    op.bytes.assign(bytes.begin(), bytes.end());
}

} // namespace

Status parse_updater_job(const std::filesystem::path& job_file, std::string_view text, UpdaterJob& job,
                         JobFault* fault, JobFiles files) {
    // Cleared first, so a failed parse never leaves a previous job's values behind.
    job = UpdaterJob{};
    JobFault unused;
    // A null fault pointer writes into a local, so the rest needs no null checks.
    JobFault& told = fault ? *fault : unused;
    // Invalid stays set until the end, so an XML error returned just below reports Invalid.
    told = JobFault::Invalid;
    pugi::xml_document doc;
    if (const Status s = parse_xml(job_file, text, doc); !s)
        return s;
    Checker check(job_file);
    const pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "Ethernet_Update") {
        check.fail("the root element", "is \"" + shown_text(root.name()) + "\"; expected Ethernet_Update");
        return check.status();
    }
    // Only the exact text "1000" is accepted.
    if (const auto version = check.text(root, "", "Version"); version && *version != "1000")
        check.fail_value("Version", *version, "\"1000\"");
    if (const auto title = check.text(root, "", "Title"))
        job.title = *title;
    if (const auto ip = check.text(root, "", "IP_Address_Dev"))
        job.device_address = check.address(*ip, "IP_Address_Dev");
    job.application_port = check.port(root, "", "Application_Port");
    job.boot_port = check.port(root, "", "Boot_Port");
    job.boot_port_sec = check.port(root, "", "Boot_Port_Sec");
    job.address_protection =
        check.number(root, "", "Address_Protection", kFlashSize - 1, "the address of the protection area");
    const pugi::xml_node protections = root.child("Protections");
    // A missing Protections is named itself, since this fault comes before text() would name its
    // missing child.
    if (!check.failed() && !protections)
        check.fail("Protections", "is missing");
    if (const auto code = check.text(protections, "Protections", "Protection")) {
        // Exactly four characters: "0x5A" passes, "0x5" and "5A" do not.
        const bool form = code->size() == 4 && (*code)[0] == '0' &&
                          ((*code)[1] == 'x' || (*code)[1] == 'X') &&
                          std::isxdigit(static_cast<unsigned char>((*code)[2])) &&
                          std::isxdigit(static_cast<unsigned char>((*code)[3]));
        if (!form)
            check.fail_value("Protections/Protection", *code, "\"0x\" and two hexadecimal digits");
        else
            job.protection_code = static_cast<std::uint8_t>(std::stoul(code->substr(2), nullptr, 16));
    }
    const pugi::xml_node operations = root.child("Operations");
    if (!check.failed() && !operations)
        check.fail("Operations", "is missing");
    // Operations count from 1 in document order, matching the Operation[n] path in messages.
    int number = 0;
    // The loop stops at the first failing operation, so later operations are neither checked nor
    // have their files read.
    for (pugi::xml_node node = operations.child("Operation"); node && !check.failed();
         node = node.next_sibling("Operation")) {
        JobOperation op;
        op.number = ++number;
        read_operation(check, node, "Operations/Operation[" + std::to_string(number) + "]", job, op, files);
        // The failing operation is pushed as well; the whole job is cleared below in that case.
        job.operations.push_back(std::move(op));
    }
    // An Operations element without any Operation child is refused.
    if (!check.failed() && job.operations.empty())
        check.fail("Operations", "holds no Operation; there is nothing to transfer");
    if (check.failed())
        job = UpdaterJob{};
    // None is reported only when every check passed.
    told = check.fault();
    return check.status();
}

Status read_updater_job(const std::filesystem::path& job_file, UpdaterJob& job, JobFault* fault,
                        JobFiles files) {
    std::string text;
    // A job file that cannot be read counts as Invalid; MissingFile is kept for the files the
    // operations name.
    if (const Status s = read_file(job_file, text); !s) {
        if (fault)
            *fault = JobFault::Invalid;
        return Status::failure("The update job cannot be read: " + s.error);
    }
    return parse_updater_job(job_file, text, job, fault, files);
}

// The pointer points into job.operations and lasts only while that vector is unchanged.
const JobOperation* configuration_operation(const UpdaterJob& job) {
    for (const JobOperation& op : job.operations)
        if (op.bank_type == static_cast<std::uint8_t>(Bank::Configuration))
            return &op;
    return nullptr;
}

} // namespace qx::update
