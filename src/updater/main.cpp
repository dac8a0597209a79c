// Ethernet_Update: runs the job file Ethernet_Update.xml that the configurator writes beside this
// program against the device (docs/update-protocol.md), or with --read-configuration FILE reads the
// configuration area back from the device into FILE. Exit 0 only when every operation, its read back
// included, succeeded (or the configuration was read and FILE written); the other codes are those of
// qx::update::UpdateResult.
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "core/common/arguments.h"
#include "core/common/file_io.h"
#include "core/update/device_state.h"
#include "core/update/job_file.h"
#include "core/update/job_reader.h"
#include "core/update/transfer.h"
#include "updater/progress_window.h"

namespace {

using namespace qx::update;

// Printed to standard output when the last argument is `--help` or `-h`, and to standard error
// after the message on any other usage error.
constexpr const char* kUsage =
    "usage: Ethernet_Update [--headless] [--job FILE] [--timeout-ms N] [--attempts N] [--boot-wait-ms N]\n"
    "                       [--close-after-seconds N] [--read-configuration FILE] [--state-file FILE]\n"
    "  --headless        no window: progress on standard output, the outcome on standard error\n"
    "  --job FILE        the job file (default: Ethernet_Update.xml beside this program)\n"
    "  --read-configuration FILE  instead of the job's operations, read the configuration from the\n"
    "                    device (address, ports, protection and start address of the job's\n"
    "                    configuration operation; its file is not needed) into FILE, then restart the\n"
    "                    device into its application. FILE is written only when the device holds a\n"
    "                    valid configuration image\n"
    "  --state-file FILE what the run left the device in (its program, firmware and configuration),\n"
    "                    written whenever it changes and with the exit code at the end\n"
    "  --timeout-ms N    wait for each answer N ms (default 500)\n"
    "  --attempts N      send each request at most N times (default 5)\n"
    "  --boot-wait-ms N  after the application restarts into the boot loader, wait N ms (default 1000)\n"
    "  --close-after-seconds N  the window closes N seconds (0..600) after any outcome; the configurator\n"
    "                    passes it, as it shows the outcome itself. Without it a failure stays shown\n"
    "                    until the window is closed\n"
    "environment: QX_UPDATE_CLOSE_AFTER_MS=N closes the window N ms after any outcome, for unattended\n"
    "  stations (the exit code still tells the outcome); it wins over --close-after-seconds;\n"
    "  QX_UPDATE_STATE_FILE=FILE is --state-file FILE when the switch is not given\n"
    "exit codes: 0 done, 1 failure, 2 bad job, 3 no answer, 4 refused by the device, 5 verify mismatch, "
    "6 cancelled, 7 a file the job names is missing, 8 no valid configuration in the device (reading),\n"
    "  9 read and FILE written, but the device stays in its boot loader (reading),\n"
    "  10 the device refused the configuration image and holds no valid configuration\n";

struct Options {
    bool headless = false;
    std::filesystem::path job;
    TransferSettings settings;
    // Held in milliseconds, since `parse_options` multiplies the seconds by 1000.
    std::optional<int> close_after_ms;        // the window closes by itself this long after any outcome
    std::filesystem::path read_configuration; // empty: run the job's operations
    std::filesystem::path state_file;         // empty: none
};

// The whole text must be a decimal number within [low, high]. An empty text, "12a", " 5", "+5" or
// a number too big for int gives nullopt, and "-1" parses but fails when low is 0.
std::optional<int> small_number(const std::string& text, int low, int high) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
        return std::nullopt;
    return v;
}

// Nothing but a usage error ends here with a message; the caller exits with Failure.
bool parse_options(int argc, char** argv, Options& options, std::string& error) {
    // Every argument except `--headless` takes the next argument as its value, so the options may
    // come in any order.
    const std::vector<std::string> args = qx::utf8_arguments(argc, argv);
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--headless") {
            options.headless = true;
            continue;
        }
        // An option given last with no value stops parsing. For `--help` or `-h` the error stays
        // empty, which `run_updater` reads as a request for the usage text and exit 0.
        if (i + 1 >= args.size()) {
            error = a == "--help" || a == "-h" ? "" : "unknown option or missing value: " + a;
            return false;
        }
        // The pre-increment consumes the value, so the loop's own `++i` moves on to the next
        // option.
        const std::string& v = args[++i];
        if (a == "--job") {
            options.job = qx::path_from_utf8(v);
        } else if (a == qx::kReadConfigurationSwitch) {
            if (v.empty())
                return error = std::string("missing file for ") + qx::kReadConfigurationSwitch, false;
            options.read_configuration = qx::path_from_utf8(v);
        } else if (a == qx::update::kStateFileSwitch) {
            if (v.empty())
                return error = std::string("missing file for ") + qx::update::kStateFileSwitch, false;
            options.state_file = qx::path_from_utf8(v);
        } else if (a == "--timeout-ms") {
            const auto n = small_number(v, 1, 60000);
            if (!n)
                return error = "bad value for --timeout-ms: " + v, false;
            options.settings.timeout = std::chrono::milliseconds(*n);
        } else if (a == "--attempts") {
            const auto n = small_number(v, 1, 100);
            if (!n)
                return error = "bad value for --attempts: " + v, false;
            options.settings.attempts = *n;
        } else if (a == "--boot-wait-ms") {
            const auto n = small_number(v, 0, 60000);
            if (!n)
                return error = "bad value for --boot-wait-ms: " + v, false;
            options.settings.boot_wait = std::chrono::milliseconds(*n);
        } else if (a == "--close-after-seconds") {
            const auto n = small_number(v, 0, 600);
            if (!n)
                return error = "bad value for --close-after-seconds: " + v, false;
            // For example, 30 seconds becomes 30000 ms.
            options.close_after_ms = *n * 1000;
        } else {
            error = "unknown option: " + a;
            return false;
        }
    }
    return true;
}

// The state file of --state-file, else of QX_UPDATE_STATE_FILE; a write that fails is told on standard
// error and changes no outcome.
class StateFile {
public:
    // The switch wins, and the variable is used only when it is set and not empty.
    explicit StateFile(const Options& options) : file_(options.state_file) {
        if (file_.empty()) {
            if (const char* named = std::getenv(kStateFileVariable); named && *named)
                file_ = qx::path_from_utf8(named);
        }
    }
    // Without a file this does nothing. The result is written only with the final call, and a
    // failed save is reported but does not change the exit code.
    void write(const DeviceState& state, std::optional<UpdateResult> result = std::nullopt) const {
        if (file_.empty())
            return;
        StateReport report{state, {}};
        if (result)
            report.result = static_cast<int>(*result);
        if (const qx::Status s = qx::save_file_atomic(file_, state_file_text(report)); !s)
            std::cerr << "Ethernet_Update: the state file was not written: " << s.error << "\n";
    }
    // Every change of the client's state goes into the file at once, so that it tells the truth also
    // when the run is ended from outside.
    void follow(TransferClient& client) const {
        write(client.device_state());
        // The callback keeps `this`, so the StateFile must outlive the client. Both runners
        // declare it before the client exists.
        client.on_state_change([this](const DeviceState& state) { write(state); });
    }

private:
    std::filesystem::path file_;
};

// `applicationDirPath()` needs an application object to exist, which is why `run_updater` builds
// one before calling this.
std::filesystem::path default_job_path() {
    return qx::path_from_utf8(
        QDir(QCoreApplication::applicationDirPath()).filePath("Ethernet_Update.xml").toStdString());
}

// Progress lines for scripts: each phase once, then every quarter of its bytes.
class ProgressPrinter {
public:
    void operator()(const Progress& p) {
        // The quarter goes from 0 to 4: 600 of 1000 bytes gives 2400 / 1000 = 2. With no byte
        // total it stays at 0.
        const int quarter = p.bytes_total > 0 ? static_cast<int>(p.bytes_done * 4 / p.bytes_total) : 0;
        // A line is printed only when the operation, phase or quarter changes, or when a note
        // comes with the progress.
        if (p.operation == operation_ && p.phase == phase_ && quarter == quarter_ && p.note.empty())
            return;
        operation_ = p.operation;
        phase_ = p.phase;
        quarter_ = quarter;
        // The state is still updated for Done, so the next operation's first phase prints, but
        // Done itself prints nothing.
        if (p.phase == Phase::Done)
            return;
        std::cout << "[" << p.operation << "/" << p.operation_count << "] " << p.operation_name << ": "
                  << phase_name(p.phase);
        if (p.bytes_total > 0)
            std::cout << " " << p.bytes_done << " of " << p.bytes_total << " bytes";
        if (!p.note.empty())
            std::cout << " (" << p.note << ")";
        std::cout << std::endl;
    }

private:
    // Starting at -1 makes the very first progress report print.
    int operation_ = -1;
    Phase phase_ = Phase::Done;
    int quarter_ = -1;
};

// The exit code of a job refused before anything was sent.
UpdateResult refusal_result(JobFault fault) {
    return fault == JobFault::MissingFile ? UpdateResult::MissingFile : UpdateResult::BadJob;
}

bool reading(const Options& options) {
    return !options.read_configuration.empty();
}

qx::Status read_job(const Options& options, UpdaterJob& job, JobFault& fault) {
    // Reading sends none of the operations' files: they need not be there.
    return read_updater_job(options.job, job, &fault, reading(options) ? JobFiles::Skip : JobFiles::Read);
}

// The job's operations, or the configuration read into its file, which is written only when the
// device gave a valid image.
TransferOutcome run_task(TransferClient& client, const UpdaterJob& job, const Options& options) {
    if (!reading(options))
        return client.run(job);
    std::vector<std::uint8_t> bytes;
    TransferOutcome outcome = client.read_configuration(job, bytes);
    // Only a read that produced an image, whether or not the device restarted, goes on to the
    // save. Every other outcome is returned unchanged.
    if (outcome.result != UpdateResult::Ok && outcome.result != UpdateResult::ReadButNotRestarted)
        return outcome;
    const std::string_view image(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // A failed save turns the outcome into Failure carrying the save's error, even after a good
    // read.
    if (const qx::Status s = qx::save_file_atomic(options.read_configuration, image); !s)
        return {UpdateResult::Failure, s.error};
    outcome.message += " Written into \"" + qx::shown_path(options.read_configuration) + "\".";
    return outcome;
}

int run_headless(const Options& options) {
    const StateFile state_file(options);
    UpdaterJob job;
    JobFault fault = JobFault::None;
    if (const qx::Status s = read_job(options, job, fault); !s) {
        std::cerr << "Ethernet_Update: " << s.error << "\n";
        // A refused job still leaves a state file: an empty device state together with the refusal
        // code.
        state_file.write({}, refusal_result(fault));
        return static_cast<int>(refusal_result(fault));
    }
    if (reading(options)) {
        // The configuration operation's address is used when the job has one, otherwise the job's
        // own address.
        const JobOperation* op = configuration_operation(job);
        std::cout << "Ethernet_Update: " << job.title << ": reading the configuration from "
                  << ipv4_text(op ? op->device_address : job.device_address) << std::endl;
    } else {
        std::cout << "Ethernet_Update: " << job.title << ": " << job.operations.size() << " operation(s) for "
                  << ipv4_text(job.device_address) << std::endl;
    }
    UdpLink link;
    ProgressPrinter printer;
    // `std::ref` hands the client a reference, so every call reaches this one printer and its
    // remembered phase and quarter carry from call to call.
    TransferClient client(link, options.settings, std::ref(printer));
    // Following starts before the run, so the file holds the starting state even if the run never
    // ends normally.
    state_file.follow(client);
    const TransferOutcome outcome = run_task(client, job, options);
    state_file.write(client.device_state(), outcome.result);
    const TransferStats& st = client.stats();
    std::cout << "Ethernet_Update: " << st.requests << " requests, " << st.sends << " packets sent, "
              << st.bad_answers << " answers ignored" << std::endl;
    if (outcome.result == UpdateResult::Ok)
        std::cout << "Ethernet_Update: done" << (reading(options) ? ": " + outcome.message : std::string())
                  << std::endl;
    else if (outcome.result == UpdateResult::ReadButNotRestarted)
        std::cerr << "Ethernet_Update: read, with a warning: " << outcome.message << "\n";
    else
        std::cerr << "Ethernet_Update: failed (" << update_result_name(outcome.result)
                  << "): " << outcome.message << "\n";
    // The exit code is the numeric value of the result.
    return static_cast<int>(outcome.result);
}

// How long any outcome stays shown before the window closes by itself: QX_UPDATE_CLOSE_AFTER_MS, set
// for an unattended station (a number of 0..600000), else --close-after-seconds; none without both.
std::optional<int> close_after_ms(const Options& options) {
    // A variable that is not a number within 0..600000 is ignored, and the switch applies instead.
    if (const char* text = std::getenv("QX_UPDATE_CLOSE_AFTER_MS")) {
        if (const auto n = small_number(text, 0, 600000))
            return n;
    }
    return options.close_after_ms;
}

int run_window(int argc, char** argv, const Options& options) {
    QApplication app(argc, argv);
    const StateFile state_file(options);
    UpdaterJob job;
    JobFault fault = JobFault::None;
    // The job is read before the window exists so its title can be shown. On failure the window
    // gets whatever title the job holds.
    const qx::Status read = read_job(options, job, fault);
    qx::updater::ProgressWindow window(QString::fromStdString(job.title),
                                       reading(options) ? qx::updater::Task::ReadConfiguration
                                                        : qx::updater::Task::Update);
    window.show();
    const std::optional<int> close_ms = close_after_ms(options);
    if (!read) {
        window.show_bad_job(QString::fromStdString(read.error), fault == JobFault::MissingFile);
        if (close_ms)
            QTimer::singleShot(*close_ms, &window, &QWidget::close);
        state_file.write({}, refusal_result(fault));
        // Waits until the window is closed by the user or the timer, then exits with the refusal
        // code.
        app.exec();
        return static_cast<int>(refusal_result(fault));
    }
    // Atomic because the window's thread sets it while the worker thread reads it through the
    // client.
    std::atomic<bool> cancel{false};
    QObject::connect(&window, &qx::updater::ProgressWindow::cancel_requested,
                     [&cancel] { cancel.store(true); });
    TransferOutcome outcome;
    // The worker captures locals by reference, including `outcome`. They stay valid because
    // `worker->wait()` runs before this function returns.
    QThread* worker = QThread::create([&] {
        UdpLink link;
        TransferClient client(
            link, options.settings,
            [&window](const Progress& p) {
                // The callback runs on the worker thread. The queued call copies `p` and shows it
                // on the window's thread.
                QMetaObject::invokeMethod(
                    &window, [&window, p] { window.show_progress(p); }, Qt::QueuedConnection);
            },
            &cancel);
        state_file.follow(client);
        outcome = run_task(client, job, options);
        state_file.write(client.device_state(), outcome.result);
    });
    // With the window as context the slot runs on the window's thread, after the worker has stored
    // `outcome`.
    QObject::connect(worker, &QThread::finished, &window, [&] {
        window.show_result(outcome);
        // Success and cancel need no reading: the window goes by itself.
        if (outcome.result == UpdateResult::Ok || outcome.result == UpdateResult::Cancelled)
            QTimer::singleShot(outcome.result == UpdateResult::Ok ? 800 : 0, &window, &QWidget::close);
        else if (close_ms)
            QTimer::singleShot(*close_ms, &window, &QWidget::close);
    });
    worker->start();
    // Returns once the window is closed. If a transfer is still running, `wait()` then blocks
    // until the worker finishes.
    app.exec();
    worker->wait();
    delete worker;
    return static_cast<int>(outcome.result);
}

} // namespace

namespace {

int run_updater(int argc, char** argv) {
    Options options;
    std::string error;
    if (!parse_options(argc, argv, options, error)) {
        if (error.empty()) {
            std::cout << kUsage;
            return 0;
        }
        std::cerr << "Ethernet_Update: " << error << "\n" << kUsage;
        return static_cast<int>(UpdateResult::Failure);
    }
    if (options.headless) {
        // Built only so that `default_job_path()` can find the program's folder. Headless runs
        // need no GUI.
        QCoreApplication app(argc, argv); // only to find the program's own folder
        if (options.job.empty())
            options.job = default_job_path();
        return run_headless(options);
    }
    if (options.job.empty()) {
        // The probe is destroyed at the end of this block, before `run_window()` creates the
        // QApplication.
        QCoreApplication probe(argc, argv);
        options.job = default_job_path();
    }
    return run_window(argc, argv, options);
}

} // namespace

int main(int argc, char** argv) {
    // Exhausted memory or any other exception ends the run as a failed update with a message, never
    // through terminate().
    try {
        // Every exception that leaves the run is caught below, so the process always ends with a
        // return code.
        return run_updater(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "Ethernet_Update: out of memory\n";
    } catch (const std::exception& e) {
        std::cerr << "Ethernet_Update: unexpected error: " << e.what() << "\n";
    } catch (...) {
        std::cerr << "Ethernet_Update: unexpected error\n";
    }
    return static_cast<int>(UpdateResult::Failure);
}
