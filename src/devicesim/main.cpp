// qx-device-sim: the converter's boot loader and application on a loopback address, for tests and
// for anyone checking an integration of the update protocol (docs/update-protocol.md).
#include <atomic>
#include <charconv>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/common/addresses.h"
#include "core/common/file_io.h"
#include "core/image/image_report.h"
#include "devicesim/device_line.h"

namespace {

using namespace qx::devicesim;
using qx::update::Ipv4;

// Set by the signal handler and read by the serving loop at each wait, which is at least every 50
// ms.
std::atomic<bool> g_stop{false};

// Only stores the flag, so the serving loop ends by itself and the statistics still get printed.
extern "C" void on_signal(int) {
    g_stop.store(true);
}

// Printed to standard output on --help and to standard error after every usage error.
constexpr const char* kUsage =
    "usage: qx-device-sim --address 127.X.Y.Z --flash FILE [options]\n"
    "       qx-device-sim --devices N --address FIRST --flash-dir DIR [options]\n"
    "  --address A            loopback address to listen on (127.0.0.0/8 only); of a line, the first\n"
    "  --flash FILE           the device's flash (524288 bytes); created factory-fresh when missing\n"
    "  --bank-out FILE        where a verified configuration is written (default: bank.bin beside FILE)\n"
    "  --devices N            a line of N devices (1..1024) on A, A+1, ... in one process\n"
    "  --flash-dir DIR        a line's flashes, DIR/<serial>.flash, and its verified configurations,\n"
    "                         DIR/<serial>.bank.bin\n"
    "  --serial S[,S...]      serial numbers of the first devices (default QX000001, QX000002, ...)\n"
    "  --firmware-version M.m the version Identify tells of a valid firmware (default 1.0)\n"
    "  --app-port N           application port (default 10000)\n"
    "  --boot-port N          boot loader command port (default 2008)\n"
    "  --data-port N          boot loader data port (default 2007)\n"
    "  --protection-code 0xNN protection code of a new flash file (default 0x5A)\n"
    "  --refuse-protection    refuse every protection code\n"
    "  --drop-every N         lose every Nth received packet\n"
    "  --corrupt-every N      flip one bit in every Nth answer\n"
    "  --delay-ms D           wait D ms before each answer\n"
    "  --stop-after K         answer nothing after K received packets\n"
    "  --stuck-bit ADDRESS    bit 0 of the flash byte at ADDRESS never takes a write\n"
    "  --loss P               lose the fraction P (0 to 1, e.g. 0.05) of the answers, drawn at random\n"
    "  --loss-seed N          where the draws of --loss start (default 1): the same seed loses the same\n"
    "  --fault-serial S       the fault options above apply to the device with serial S only\n"
    "  --quiet                print only the ready line, verified images and errors\n";

// Parses a whole unsigned number, in decimal or, with a 0x or 0X prefix, in hex. "0x10" gives 16,
// while "12a", "-1", "" and out-of-range values give nothing. A bare "0x" keeps its prefix,
// because the size must exceed 2, so it fails as decimal at the 'x'.
std::optional<std::uint64_t> number(const std::string& text) {
    std::uint64_t v = 0;
    int base = 10;
    std::string_view s = text;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        s.remove_prefix(2);
        base = 16;
    }
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Exit code 2 marks a usage error; elsewhere 1 stands for a flash that would not open and 3 for an
// address that could not be bound.
int usage_error(const std::string& why) {
    std::cerr << "qx-device-sim: " << why << "\n" << kUsage;
    return 2;
}

// Everything read from the command line; the optional fields tell whether the option was given at
// all.
struct Settings {
    std::optional<Ipv4> address;
    std::filesystem::path flash_file;
    std::filesystem::path bank_out;
    std::optional<std::size_t> devices;
    std::filesystem::path flash_dir;
    std::vector<std::string> serials;
    std::optional<std::string> fault_serial;
    DeviceOptions options;
    FaultOptions faults;
    std::uint8_t protection_code = kDefaultProtectionCode;
    bool quiet = false;

    // A line: a flash folder, or more than one device.
    bool line() const { return !flash_dir.empty() || devices.value_or(1) > 1; }
};

// "M.m" with M and m 0..255: major in the high byte.
std::optional<std::uint16_t> version_number(const std::string& text) {
    // Example: "1.0" gives 0x0100 = 256 and "2.17" gives 0x0211, while "1.0.0" fails because
    // number rejects the leftover ".0" of the minor.
    const std::size_t dot = text.find('.');
    if (dot == std::string::npos)
        return std::nullopt;
    const std::optional<std::uint64_t> major = number(text.substr(0, dot));
    const std::optional<std::uint64_t> minor = number(text.substr(dot + 1));
    // The character check also rejects hex parts that number alone would accept, such as "0x1.0".
    if (!major || !minor || *major > 255 || *minor > 255 ||
        text.find_first_not_of("0123456789.") != std::string::npos)
        return std::nullopt;
    return static_cast<std::uint16_t>(*major << 8 | *minor);
}

// A fraction 0 <= P < 1 written with digits and one dot.
std::optional<double> fraction(const std::string& text) {
    double v = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !(v >= 0 && v < 1))
        return std::nullopt;
    return v;
}

// Splits on every comma and keeps empty pieces: "A,,B" gives "A", "" and "B", and "" gives one
// empty string. The pieces are not checked here.
std::vector<std::string> comma_list(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1)
        out.push_back(text.substr(start, comma - start));
    out.push_back(text.substr(start));
    return out;
}

// Tells read_arguments whether the option was taken, had a bad value, or is not one that takes a
// value.
enum class Taken { Yes, BadValue, UnknownOption };

// The value of one option that takes one.
Taken take_value(const std::string& option, const std::string& v, Settings& s) {
    // Parsed once for every option; the options that take text ignore it.
    const std::optional<std::uint64_t> n = number(v);
    // Accepts ports 1 to 65535; 0 or anything that does not parse is a bad value and leaves the
    // port unchanged.
    auto port = [&](std::uint16_t& p) {
        if (!n || *n < 1 || *n > 65535)
            return false;
        p = static_cast<std::uint16_t>(*n);
        return true;
    };
    bool ok = true;
    if (option == "--address") {
        const auto parts = qx::split_address_check(v);
        ok = parts.has_value();
        if (ok) {
            Ipv4 ip{};
            for (std::size_t k = 0; k < 4; ++k)
                ip[k] = static_cast<std::uint8_t>(std::stoi((*parts)[k]));
            s.address = ip;
        }
    } else if (option == "--flash") {
        s.flash_file = qx::path_from_utf8(v);
    } else if (option == "--bank-out") {
        s.bank_out = qx::path_from_utf8(v);
    } else if (option == "--app-port") {
        ok = port(s.options.application_port);
    } else if (option == "--boot-port") {
        ok = port(s.options.boot_port);
    } else if (option == "--data-port") {
        ok = port(s.options.data_port);
    } else if (option == "--protection-code") {
        // Here and below, the value is stored even when it is refused; read_arguments ends the
        // program on BadValue, so a stored bad value is never used.
        ok = n && *n <= 0xFF;
        s.protection_code = static_cast<std::uint8_t>(n.value_or(0));
    } else if (option == "--drop-every") {
        // N must be at least 2, since drop_every 1 would drop every datagram.
        ok = n && *n >= 2;
        s.faults.drop_every = n.value_or(0);
    } else if (option == "--corrupt-every") {
        ok = n && *n >= 2;
        s.faults.corrupt_every = n.value_or(0);
    } else if (option == "--delay-ms") {
        // At most one minute.
        ok = n && *n <= 60000;
        s.faults.delay = std::chrono::milliseconds(n.value_or(0));
    } else if (option == "--stop-after") {
        ok = n && *n >= 1;
        s.faults.stop_after = n.value_or(0);
    } else if (option == "--stuck-bit") {
        // Any byte address inside the flash, from 0 to kFlashSize - 1.
        ok = n && *n < qx::update::kFlashSize;
        s.options.stuck_address = static_cast<std::uint32_t>(n.value_or(0));
    } else if (option == "--devices") {
        // Accepts 1 to kMaxLineDevices; --devices 1 alone still counts as a single device under
        // Settings::line.
        ok = n && *n >= 1 && *n <= kMaxLineDevices;
        s.devices = static_cast<std::size_t>(n.value_or(1));
    } else if (option == "--flash-dir") {
        s.flash_dir = qx::path_from_utf8(v);
        // An empty folder name is a bad value, since line() tells a line by a non-empty flash_dir.
        ok = !v.empty();
    } else if (option == "--serial") {
        s.serials = comma_list(v);
    } else if (option == "--firmware-version") {
        const std::optional<std::uint16_t> version = version_number(v);
        ok = version.has_value();
        s.options.firmware_version = version.value_or(0);
    } else if (option == "--loss") {
        const std::optional<double> p = fraction(v);
        ok = p.has_value();
        s.faults.loss = p.value_or(0);
    } else if (option == "--loss-seed") {
        // Any number is accepted as a seed, 0 included.
        ok = n.has_value();
        s.faults.loss_seed = n.value_or(0);
    } else if (option == "--fault-serial") {
        s.fault_serial = v;
    } else {
        return Taken::UnknownOption;
    }
    return ok ? Taken::Yes : Taken::BadValue;
}

// The settings of the command line; an exit code instead when the program ends here (help, a usage
// error).
std::optional<int> read_arguments(const std::vector<std::string>& args, Settings& s) {
    // Options are read in order and later ones overwrite earlier ones; --help answers as soon as
    // it is reached, but an error in an earlier option ends the program first.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (a == "--refuse-protection") {
            s.options.refuse_protection = true;
            continue;
        }
        if (a == "--quiet") {
            s.quiet = true;
            continue;
        }
        // Every other option takes the next argument as its value, whatever that looks like, so
        // "--flash --quiet" names a file called --quiet.
        if (i + 1 >= args.size())
            return usage_error(a + " needs a value");
        const std::string& v = args[++i];
        switch (take_value(a, v, s)) {
        case Taken::Yes:
            break;
        case Taken::UnknownOption:
            return usage_error("unknown option " + a);
        case Taken::BadValue:
            return usage_error("bad value \"" + v + "\" for " + a);
        }
    }
    if (!s.address)
        return usage_error("--address is required");
    // A line needs the folder and forbids the single-device files; its serials and fault serial go
    // to line_options_fault in run_line.
    if (s.line()) {
        if (s.flash_dir.empty())
            return usage_error("a line of devices keeps its flashes in --flash-dir DIR");
        if (!s.flash_file.empty() || !s.bank_out.empty())
            return usage_error(
                "--flash and --bank-out name one device's files; a line keeps them in --flash-dir");
        return std::nullopt;
    }
    if (s.flash_file.empty())
        return usage_error("--flash is required");
    // One device takes at most one serial number.
    if (s.serials.size() > 1)
        return usage_error("one device, " + std::to_string(s.serials.size()) + " serial numbers");
    if (!s.serials.empty()) {
        if (const std::string fault = serial_number_fault(s.serials[0]); !fault.empty())
            return usage_error(fault);
        s.options.serial = s.serials[0];
    }
    // Without --serial the device keeps the serial from DeviceOptions, and --fault-serial must
    // name that same one.
    if (s.fault_serial && *s.fault_serial != s.options.serial)
        return usage_error("the device's serial number is " + s.options.serial + ", not \"" +
                           *s.fault_serial + "\"");
    // By default the bank file is bank.bin beside the flash file; a bare flash file name has an
    // empty parent, which puts bank.bin in the working directory.
    if (s.bank_out.empty())
        s.bank_out = s.flash_file.parent_path() / "bank.bin";
    return std::nullopt;
}

void print_ready_line(const Settings& s, const DeviceModel& model) {
    std::cout << "qx-device-sim: listening on " << qx::update::ipv4_text(*s.address) << ", application port "
              << s.options.application_port << ", boot loader ports " << s.options.boot_port << " and "
              << s.options.data_port << "; "
              << (model.mode() == Mode::Application ? "application" : "boot loader") << " running; flash "
              << qx::path_text(s.flash_file) << std::endl;
}

// A verified configuration written to `bank_out` and reported as an image.
void report_configuration(const DeviceEvent& e, const Flash& flash, const std::filesystem::path& bank_out) {
    // Only Verified events for the configuration bank write a file; other banks and other events
    // pass through.
    if (e.kind != DeviceEvent::Kind::Verified ||
        e.bank != static_cast<std::uint8_t>(qx::update::Bank::Configuration))
        return;
    // The verified span is read back from the simulated flash, so the file holds what the flash
    // took.
    const auto bytes = flash.read(e.start, e.length);
    const std::string image(bytes.begin(), bytes.end());
    // A failed save is reported, but the image report is still printed.
    if (const qx::Status st = qx::save_file_atomic(bank_out, image); !st)
        std::cerr << "qx-device-sim: " << st.error << "\n";
    std::cout << qx::image_report_text(qx::path_text(bank_out), image, image.size()).text << std::flush;
}

// Prints the event; a verified configuration is also written to the bank file and reported as an
// image.
void on_device_event(const DeviceEvent& e, const Flash& flash, const Settings& s) {
    // With --quiet, only Verified events print.
    if (!s.quiet || e.kind == DeviceEvent::Kind::Verified)
        std::cout << "qx-device-sim: " << e.text << std::endl;
    report_configuration(e, flash, s.bank_out);
}

void print_stats(const ServerStats& st) {
    std::cout << "qx-device-sim: stopped; " << st.received << " packets received, " << st.dropped
              << " dropped, " << st.corrupted << " answers corrupted, " << st.answered << " answered";
    // The lost count is printed only when some answer was lost, so runs without --loss keep the
    // shorter line.
    if (st.lost)
        std::cout << ", " << st.lost << " answers lost";
    std::cout << std::endl;
}

// The line: every device's flash in the folder, every device served by this one thread.
int run_line(const Settings& s) {
    // Copies the settings into LineOptions, and line_options_fault checks them together before
    // anything touches the disk.
    LineOptions o;
    o.devices = s.devices.value_or(1);
    o.first = *s.address;
    o.flash_dir = s.flash_dir;
    o.serials = s.serials;
    o.device = s.options;
    o.faults = s.faults;
    o.fault_serial = s.fault_serial;
    o.protection_code = s.protection_code;
    if (const std::string fault = line_options_fault(o); !fault.empty())
        return usage_error(fault);
    std::error_code ec;
    // Creates the folder, and any missing parents, when it is not there.
    std::filesystem::create_directories(s.flash_dir, ec);
    DeviceLine line(o);
    if (const qx::Status st = line.open_flashes(); !st) {
        std::cerr << "qx-device-sim: " << st.error << "\n";
        return 1;
    }
    // Prints one line tagged with the unit's serial and the address its server has at that moment,
    // so the text follows a device that moved; listen and run use it too.
    const auto said = [](const DeviceLine::Unit& unit, const std::string& text) {
        std::cout << "qx-device-sim: " << unit.serial << " " << qx::update::ipv4_text(unit.server->address())
                  << ": " << text << std::endl;
    };
    if (const qx::Status st = line.listen(said); !st) {
        std::cerr << "qx-device-sim: " << st.error << "\n";
        return 3; // the test picks other addresses
    }
    // Handlers are set only after every socket is bound, so an interrupt before then ends the
    // process the default way.
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    for (const auto& unit : line.units())
        if (!s.quiet)
            std::cout << "qx-device-sim: " << unit->serial << " listening on "
                      << qx::update::ipv4_text(unit->server->address()) << "; "
                      << (unit->model->mode() == Mode::Application ? "application" : "boot loader")
                      << " running; flash " << qx::path_text(unit->flash_file) << "\n";
    // This summary prints even with --quiet: it is the ready line of a line of devices.
    std::cout << "qx-device-sim: " << line.units().size() << " devices listening on "
              << qx::update::ipv4_text(*s.address) << " and on, application port "
              << s.options.application_port << ", boot loader ports " << s.options.boot_port << " and "
              << s.options.data_port << "; flash folder " << qx::path_text(s.flash_dir) << std::endl;
    // Blocks until g_stop is set; the handler does for each unit what on_device_event does for one
    // device, writing to that unit's own bank file.
    line.run(
        g_stop,
        [&](const DeviceLine::Unit& unit, const DeviceEvent& e) {
            if (!s.quiet || e.kind == DeviceEvent::Kind::Verified)
                said(unit, e.text);
            report_configuration(e, unit.flash, unit.bank_file);
        },
        said);
    print_stats(line.stats());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // The program name is left out; only the options are read.
    const std::vector<std::string> args(argv + 1, argv + argc);
    Settings settings;
    if (const std::optional<int> exit_code = read_arguments(args, settings))
        return *exit_code;
    if (settings.line())
        return run_line(settings);

    // One device: the flash is opened or created, the model is built over it and the server over
    // the model; the server keeps a reference to the model, so everything lives until main
    // returns.
    Flash flash;
    if (const qx::Status s = flash.open(settings.flash_file, settings.protection_code); !s) {
        std::cerr << "qx-device-sim: " << s.error << "\n";
        return 1;
    }
    DeviceModel model(flash, settings.options);
    DeviceServer server(model, settings.options, settings.faults);
    if (const qx::Status s = server.open(*settings.address); !s) {
        std::cerr << "qx-device-sim: " << s.error << "\n";
        return 3; // the test picks another address
    }
    std::signal(SIGINT, on_signal);
    std::signal(SIGTERM, on_signal);
    // Printed only after binding succeeded, so a test can wait for this line before it sends
    // anything.
    print_ready_line(settings, model);
    server.run(g_stop, [&](const DeviceEvent& e) { on_device_event(e, flash, settings); });
    print_stats(server.stats());
    return 0;
}
