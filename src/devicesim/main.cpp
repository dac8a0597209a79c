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
#include "devicesim/device_server.h"

namespace {

using namespace qx::devicesim;
using qx::update::Ipv4;

std::atomic<bool> g_stop{false};

extern "C" void on_signal(int) {
    g_stop.store(true);
}

constexpr const char* kUsage =
    "usage: qx-device-sim --address 127.X.Y.Z --flash FILE [options]\n"
    "  --address A            loopback address to listen on (127.0.0.0/8 only)\n"
    "  --flash FILE           the device's flash (524288 bytes); created factory-fresh when missing\n"
    "  --bank-out FILE        where a verified configuration is written (default: bank.bin beside FILE)\n"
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
    "  --quiet                print only the ready line, verified images and errors\n";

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

int usage_error(const std::string& why) {
    std::cerr << "qx-device-sim: " << why << "\n" << kUsage;
    return 2;
}

struct Settings {
    std::optional<Ipv4> address;
    std::filesystem::path flash_file;
    std::filesystem::path bank_out;
    DeviceOptions options;
    FaultOptions faults;
    std::uint8_t protection_code = kDefaultProtectionCode;
    bool quiet = false;
};

enum class Taken { Yes, BadValue, UnknownOption };

// The value of one option that takes one.
Taken take_value(const std::string& option, const std::string& v, Settings& s) {
    const std::optional<std::uint64_t> n = number(v);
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
        ok = n && *n <= 0xFF;
        s.protection_code = static_cast<std::uint8_t>(n.value_or(0));
    } else if (option == "--drop-every") {
        ok = n && *n >= 2;
        s.faults.drop_every = n.value_or(0);
    } else if (option == "--corrupt-every") {
        ok = n && *n >= 2;
        s.faults.corrupt_every = n.value_or(0);
    } else if (option == "--delay-ms") {
        ok = n && *n <= 60000;
        s.faults.delay = std::chrono::milliseconds(n.value_or(0));
    } else if (option == "--stop-after") {
        ok = n && *n >= 1;
        s.faults.stop_after = n.value_or(0);
    } else if (option == "--stuck-bit") {
        ok = n && *n < qx::update::kFlashSize;
        s.options.stuck_address = static_cast<std::uint32_t>(n.value_or(0));
    } else {
        return Taken::UnknownOption;
    }
    return ok ? Taken::Yes : Taken::BadValue;
}

// The settings of the command line; an exit code instead when the program ends here (help, a usage
// error).
std::optional<int> read_arguments(const std::vector<std::string>& args, Settings& s) {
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
    if (s.flash_file.empty())
        return usage_error("--flash is required");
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

// Prints the event; a verified configuration is also written to the bank file and reported as an
// image.
void on_device_event(const DeviceEvent& e, const Flash& flash, const Settings& s) {
    if (!s.quiet || e.kind == DeviceEvent::Kind::Verified)
        std::cout << "qx-device-sim: " << e.text << std::endl;
    if (e.kind != DeviceEvent::Kind::Verified ||
        e.bank != static_cast<std::uint8_t>(qx::update::Bank::Configuration))
        return;
    const auto bytes = flash.read(e.start, e.length);
    const std::string image(bytes.begin(), bytes.end());
    if (const qx::Status st = qx::save_file_atomic(s.bank_out, image); !st)
        std::cerr << "qx-device-sim: " << st.error << "\n";
    std::cout << qx::image_report_text(qx::path_text(s.bank_out), image, image.size()).text << std::flush;
}

void print_stats(const ServerStats& st) {
    std::cout << "qx-device-sim: stopped; " << st.received << " packets received, " << st.dropped
              << " dropped, " << st.corrupted << " answers corrupted, " << st.answered << " answered"
              << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    Settings settings;
    if (const std::optional<int> exit_code = read_arguments(args, settings))
        return *exit_code;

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
    print_ready_line(settings, model);
    server.run(g_stop, [&](const DeviceEvent& e) { on_device_event(e, flash, settings); });
    print_stats(server.stats());
    return 0;
}
