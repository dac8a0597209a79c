// qxcfg monitor DIR: watches every request of DIR's access table at its poll time, reading only,
// logs each try and keeps the DeviceNet input area the converter would show.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "cli/verbs.h"
#include "core/common/file_io.h"
#include "core/common/json.h"
#include "core/common/text.h"
#include "core/image/compiler.h"
#include "core/image/config_image.h"
#include "core/image/converter_model.h"
#include "core/tables/configuration.h"
#include "probe/monitor.h"
#include "probe/monitor_image.h"
#include "probe/monitor_log.h"

namespace {

using namespace qx::probe;
using qx::AccessList;

constexpr const char* kUsage =
    "qxcfg monitor DIR [OPTIONS]  read each request of DIR's access table at its poll time, again and\n"
    "  again (reading only, write requests too), for --seconds N (1..604800) or until Ctrl+C or\n"
    "  SIGTERM; then a summary line per request; OPTIONS: --list read|write|both (both), --csv FILE\n"
    "  (a line per try as it comes; an existing FILE only with --append), --image FILE (the DeviceNet\n"
    "  input area the converter would show, as hex, rewritten every second), --parallel N (slave\n"
    "  threads, 1..256, else one per slave), --timeout-ms N (1..600000, else TCP_TimeOut of\n"
    "  ParGen.xml), --json; exit 1 when any request missed an answer";

// Only the signal handler stores to this flag. The main loop reads it every 20 ms to end the run.
std::atomic<bool> g_stop{false};

// The function has C linkage because it is handed to std::signal. All it does is set the flag.
extern "C" void on_stop_signal(int) {
    g_stop.store(true);
}

// An empty optional means its option was not given: no --seconds runs until stopped, and no
// --timeout-ms takes the value from the configuration.
struct Options {
    Lists lists = Lists::Both;
    std::optional<int> seconds;
    std::optional<std::filesystem::path> csv;
    bool append = false;
    std::optional<std::filesystem::path> image;
    // This stays 0 without --parallel and is passed on unchanged in MonitorOptions.
    int parallel = 0;
    std::optional<int> timeout_ms;
    bool json = false;
    std::string dir;
};

// The options, or nothing after the usage error is printed.
std::optional<Options> parse(const std::vector<std::string>& args) {
    Options o;
    qx::cli::ArgumentParser arguments(kUsage);
    arguments.flag("--json", o.json);
    arguments.flag("--append", o.append);
    arguments.word("--list", {{"read", Lists::Read}, {"write", Lists::Write}, {"both", Lists::Both}},
                   o.lists);
    arguments.number("--seconds", 1, 604800, o.seconds);
    arguments.path("--csv", o.csv).not_empty("file");
    arguments.path("--image", o.image).not_empty("file");
    // The upper bound is kMaximumMonitorThreads rather than a literal.
    arguments.number("--parallel", 1, kMaximumMonitorThreads, o.parallel);
    arguments.number("--timeout-ms", 1, 600000, o.timeout_ms);
    arguments.operands({"DIR"});
    if (!arguments.parse(args))
        return std::nullopt;
    o.dir = arguments.operand(0);
    return o;
}

// Times are printed with one decimal, for example 1.234 becomes "1.2".
std::string ms_text(double ms) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", ms);
    return text;
}

// Function 0 marks a diagnosis connection check. Any other request is named by its list and row,
// for example "write 4".
std::string request_name(const ProbeRequest& q) {
    if (q.function == 0)
        return "diagnosis " + std::to_string(q.row);
    return std::string(q.list == AccessList::Read ? "read " : "write ") + std::to_string(q.row);
}

// "read 3: 120 of 120 tries answered, 0.3/0.4/1.2 ms (min/mean/max)", with the failures by kind.
std::string summary_line(const MonitorRequest& m, const RequestState& s) {
    const RequestCounters& c = s.counters;
    std::string line = request_name(m.request) + ": ";
    // A request that was never probed has no counters to show, so the line gives the reason held
    // in invalid.
    if (!m.request.probed())
        return line + "not tried: " + m.request.invalid;
    line += std::to_string(c.replies) + " of " + qx::counted(c.tries, "try", "tries") + " answered";
    // Min, mean and max appear only when at least one reply came, since without a reply no time
    // was measured.
    if (c.replies > 0)
        line += ", " + ms_text(c.min_ms) + "/" + ms_text(c.mean_ms()) + "/" + ms_text(c.max_ms) +
                " ms (min/mean/max)";
    const auto add = [&](std::uint64_t n, const char* what) {
        if (n > 0)
            line += "; " + std::to_string(n) + " " + what;
    };
    add(c.timeouts, "time-out");
    add(c.refused, "refused");
    add(c.unreachable, "unreachable");
    add(c.failed, "failed");
    // The exceptions vector is indexed by exception code, and only codes with a nonzero count are
    // listed.
    for (std::size_t code = 0; code < c.exceptions.size(); ++code)
        if (c.exceptions[code] > 0)
            line += "; " + std::to_string(c.exceptions[code]) + " exception " + std::to_string(code) + " (" +
                    exception_name(static_cast<int>(code)) + ")";
    return line;
}

// plan and states share their indexes. The JSON is assembled by hand, with strings passed through
// json_string and times given as one-decimal numbers.
std::string summary_json(const std::vector<MonitorRequest>& plan, const std::vector<RequestState>& states) {
    std::string out = "[";
    for (std::size_t i = 0; i < plan.size(); ++i) {
        const ProbeRequest& q = plan[i].request;
        const RequestCounters& c = states[i].counters;
        std::ostringstream o;
        o << (i ? "," : "") << "{\"list\":"
          << qx::json_string(q.function == 0              ? "diagnosis"
                             : q.list == AccessList::Read ? "read"
                                                          : "write")
          << ",\"row\":" << q.row << ",\"address\":" << qx::json_string(q.address) << ",\"port\":" << q.port
          << ",\"unit\":" << int(q.unit) << ",\"function\":" << int(q.function) << ",\"start\":" << q.start
          << ",\"count\":" << q.count << ",\"tries\":" << c.tries << ",\"replies\":" << c.replies
          << ",\"timeouts\":" << c.timeouts << ",\"refused\":" << c.refused
          << ",\"unreachable\":" << c.unreachable << ",\"failed\":" << c.failed
          << ",\"exceptions\":" << c.exception_count() << ",\"min_ms\":" << ms_text(c.min_ms)
          << ",\"mean_ms\":" << ms_text(c.mean_ms()) << ",\"max_ms\":" << ms_text(c.max_ms)
          << ",\"last\":" << qx::json_string(q.probed() ? result_word(states[i].last) : "not tried")
          << ",\"detail\":" << (q.probed() ? "null" : qx::json_string(q.invalid)) << "}";
        out += o.str();
    }
    return out + "]";
}

int run(const std::vector<std::string>& args) {
    using namespace qx::cli;
    const std::optional<Options> o = parse(args);
    if (!o)
        return kExitUsage;
    // Whatever is wrong with DIR or the files is refused before anything is sent.
    qx::Configuration c;
    const FolderArgument argument = load_configuration(o->dir, "monitor", c);
    // Any failure to load DIR ends with kExitUsage, whatever exit code load_configuration chose.
    if (argument.exit_code != kExitOk)
        return kExitUsage;
    std::unique_ptr<qx::ConfigImage> image;
    // The image is compiled only for --image, since only the predicted input area needs it. A
    // compile failure stops the run before any request is sent.
    if (o->image) {
        image = std::make_unique<qx::ConfigImage>();
        if (const qx::Status s = qx::Compile_Bin(*image, qx::CompileSources::in_folder(argument.folder));
            !s) {
            std::cerr << "qxcfg monitor: " << s.error << "\n";
            return kExitUsage;
        }
    }
    std::unique_ptr<MonitorCsvLog> log;
    if (o->csv) {
        // The log is opened before monitoring starts, so a file that cannot be used ends the run
        // before anything is sent.
        auto opened = MonitorCsvLog::open(*o->csv, o->append);
        if (!opened) {
            std::cerr << "qxcfg monitor: " << opened.error() << "\n";
            return kExitUsage;
        }
        log = std::move(*opened);
    }

    // The connection checks are appended after the table's requests, so the table's requests keep
    // the first indexes. They are added only when an image is being kept.
    std::vector<MonitorRequest> plan = monitor_plan(*c.table, o->lists);
    if (image) {
        const std::vector<MonitorRequest> checks = monitor_connection_checks(c.diagnosis, plan);
        plan.insert(plan.end(), checks.begin(), checks.end());
    }
    MonitorOptions options;
    // --timeout-ms, when given, takes priority over the time-out stored in the configuration.
    options.timeout_ms = o->timeout_ms.value_or(configured_timeout_ms(c.settings));
    options.parallel = o->parallel;
    std::atomic<bool> log_failed{false};
    if (log)
        options.on_result = [&](std::size_t index, const ProbeResult& r,
                                std::chrono::system_clock::time_point when) {
            if (!log_failed.load())
                if (const qx::Status s = log->write(plan[index], r, when); !s) {
                    std::cerr << "qxcfg monitor: " << s.error << "\n";
                    log_failed.store(true);
                }
        };

    // The handlers are installed before the monitor starts, so Ctrl+C or SIGTERM at any point ends
    // the loop rather than the process.
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    Monitor monitor(plan, options);
    monitor.start();
    const auto start = std::chrono::steady_clock::now();
    auto next_image = start;
    // Each refresh turns a snapshot into a live state, predicts the input area from it, and saves
    // the area as hex. A failed save is reported but does not stop the run.
    const auto image_now = [&] {
        const std::vector<std::uint8_t> area = qx::model::predicted_input_area(
            *image, live_state(*image, plan, monitor.snapshot(), c.diagnosis));
        if (const qx::Status s = qx::save_file_atomic(*o->image, area_hex(area)); !s)
            std::cerr << "qxcfg monitor: " << s.error << "\n";
    };
    // Every 20 ms the loop checks the stop flag, a log failure and the --seconds limit, whichever
    // comes first.
    while (!g_stop.load() && !log_failed.load() &&
           (!o->seconds || std::chrono::steady_clock::now() - start < std::chrono::seconds(*o->seconds))) {
        if (image && std::chrono::steady_clock::now() >= next_image) {
            image_now();
            // The next refresh time is advanced by 500 ms from its previous mark rather than from
            // now, so the refreshes keep a steady pace.
            next_image += std::chrono::milliseconds(500);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    monitor.stop();
    // One last refresh after stopping makes the image file match the final state.
    if (image)
        image_now();

    // This snapshot is taken after stop, so the summary and the exit check see the same final
    // counters.
    const std::vector<RequestState> states = monitor.snapshot();
    if (o->json) {
        std::cout << summary_json(plan, states) << "\n";
    } else {
        for (std::size_t i = 0; i < plan.size(); ++i)
            std::cout << summary_line(plan[i], states[i]) << "\n";
    }
    // A failed flush, for example to a closed pipe, ends with kExitFailure.
    if (!std::cout.flush())
        return kExitFailure;
    if (log_failed.load())
        return kExitFailure;
    // A single request that was not probed, never tried, or had any failure makes the exit
    // kExitFailure.
    for (std::size_t i = 0; i < plan.size(); ++i)
        if (!plan[i].request.probed() || states[i].counters.tries == 0 || states[i].counters.failures() > 0)
            return kExitFailure;
    return kExitOk;
}

const qx::cli::VerbRegistration kRegistration{{"monitor", kUsage, &run}};

} // namespace
