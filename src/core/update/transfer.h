#pragma once
// The updater's side of the protocol: runs a checked job operation by operation, stop-and-wait,
// with bounded attempts and time-outs, and says how it ended.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/update/device_state.h"
#include "core/update/job_reader.h"
#include "core/update/udp_socket.h"
#include "core/update/update_protocol.h"

namespace qx::update {

// How a run ended; the updater's exit code is the number.
enum class UpdateResult : int {
    Ok = 0,
    Failure = 1, // nothing to do with the device: a socket that cannot be opened, a bad command line
    BadJob = 2,
    NoAnswer = 3,
    Refused = 4,
    VerifyMismatch = 5,
    Cancelled = 6,
    MissingFile = 7, // a file the job names is missing or cannot be read; nothing was sent
    // Reading the configuration back: the device holds none that is valid, or what it sent is not a
    // configuration image; nothing was written.
    NoConfiguration = 8,
    // Reading the configuration back: it was read whole and written, but the device did not go back to
    // its application (a firmware that is not valid), so its data exchange stays stopped.
    ReadButNotRestarted = 9,
    // The configuration image arrived whole and its CRC-32 matched, but the device's own checks refused
    // it at Commit: the device now holds no valid configuration.
    ImageRefused = 10,
};
const char* update_result_name(UpdateResult result);

// Where datagrams go and come from; a UDP socket in the programs.
class DatagramLink {
public:
    virtual ~DatagramLink() = default;
    virtual bool send(const Endpoint& to, std::span<const std::uint8_t> bytes) = 0;
    // Waits at most `timeout` for one datagram.
    virtual bool receive(std::vector<std::uint8_t>& bytes, Endpoint& from,
                         std::chrono::milliseconds timeout) = 0;
};

// A UDP socket opened on the first send: bound to 127.0.0.1 for a device on loopback, else to any
// local address, on a free port.
class UdpLink final : public DatagramLink {
public:
    bool send(const Endpoint& to, std::span<const std::uint8_t> bytes) override;
    bool receive(std::vector<std::uint8_t>& bytes, Endpoint& from,
                 std::chrono::milliseconds timeout) override;
    // Failed when the socket could not be opened for a send.
    const Status& open_status() const { return open_status_; }

private:
    UdpSocket socket_;
    Status open_status_;
};

struct TransferSettings {
    std::chrono::milliseconds timeout{500};    // per attempt
    int attempts = 5;                          // per request
    std::chrono::milliseconds boot_wait{1000}; // after the application restarts into the boot loader
};

enum class Phase {
    Connecting,
    Erasing,
    Writing,
    Verifying,
    ReadingBack,
    WritingCss,
    StartingApplication,
    Reading, // the configuration area into a file
    Done
};
const char* phase_name(Phase phase);

struct Progress {
    int operation = 0; // 1-based
    int operation_count = 0;
    std::string operation_name; // "Firmware" or "Configuration"
    Phase phase = Phase::Connecting;
    std::uint64_t bytes_done = 0; // of the phase
    std::uint64_t bytes_total = 0;
    std::uint64_t job_done = 0; // written and read back, over the whole job
    std::uint64_t job_total = 0;
    std::string note; // e.g. where a resumed transfer continues
};

struct TransferOutcome {
    UpdateResult result = UpdateResult::Ok;
    std::string message;
};

struct TransferStats {
    std::uint64_t requests = 0;    // distinct requests
    std::uint64_t sends = 0;       // datagrams sent, repeats included
    std::uint64_t bad_answers = 0; // damaged, foreign or stale datagrams ignored
    std::uint64_t resyncs = 0;     // OutOfOrder answers followed
};

class TransferClient {
public:
    using ProgressFn = std::function<void(const Progress&)>;
    using StateFn = std::function<void(const DeviceState&)>;
    TransferClient(DatagramLink& link, TransferSettings settings, ProgressFn progress = {},
                   const std::atomic<bool>* cancel = nullptr);

    TransferOutcome run(const UpdaterJob& job);
    // Reads kImageSize bytes at the start address of the job's configuration operation into `out`,
    // in the session that operation opens, and sends the device back to its application whenever a
    // session was opened, also after a failure. Ok only when the device holds a valid configuration
    // and the bytes are an image that turns back into files; `out` is filled only then. Sends
    // nothing that writes. A job without a configuration operation is BadJob, and nothing is sent.
    TransferOutcome read_configuration(const UpdaterJob& job, std::vector<std::uint8_t>& out);
    const TransferStats& stats() const { return stats_; }
    // What the run left the device in so far; `changed` hears of every change, in the running thread.
    const DeviceState& device_state() const { return state_; }
    void on_state_change(StateFn changed) { state_changed_ = std::move(changed); }

private:
    struct Failed {
        TransferOutcome outcome;
    };
    Answer exchange(const Endpoint& to, Command command, const std::vector<std::uint8_t>& payload);
    Answer expect_ok(const Endpoint& to, Command command, const std::vector<std::uint8_t>& payload);
    void enter_boot_loader(const UpdaterJob& job, const JobOperation& op);
    void run_operation(const UpdaterJob& job, const JobOperation& op);
    void start_application(const Endpoint& command);
    void erase_bank(const Endpoint& command, const JobOperation& op);
    // WriteBegin, then the data from where the device says to begin, which is past the start when it
    // already holds part of these bytes from an earlier run.
    void write_bytes(const JobOperation& op, std::uint32_t crc);
    void read_back(const JobOperation& op);
    // Reads [start, start + length) from the data port in pieces the device takes; `piece` gets each.
    void read_range(const Endpoint& data, std::uint32_t start, std::uint32_t length,
                    const std::function<void(std::uint32_t, std::span<const std::uint8_t>)>& piece);
    // The largest Data or Read the device in session takes.
    std::uint32_t piece_size() const;
    TransferOutcome outcome(UpdateResult result, const std::string& message) const;
    void report(Phase phase, std::uint64_t done, std::uint64_t total, std::string note = {});
    void check_cancel();
    [[noreturn]] void fail(UpdateResult result, const std::string& message);
    void set_program(DeviceProgram program);
    void set_bank(std::uint8_t bank_type, BankState state);

    DatagramLink& link_;
    TransferSettings settings_;
    ProgressFn progress_;
    const std::atomic<bool>* cancel_;
    TransferStats stats_;
    std::uint16_t sequence_ = 0;
    std::vector<std::uint8_t> rx_;

    // The boot loader session in use: the device and ports unlocked, or none.
    struct Session {
        Ipv4 address{};
        std::uint16_t port = 0;
        std::uint16_t port_sec = 0;
        bool operator==(const Session&) const = default;
    };
    std::optional<Session> session_;
    DeviceInfo device_; // as the last Unlock told it
    // Leaving the boot loader after a failure: a cancel already counted, it does not stop this.
    bool closing_ = false;
    // GoToBoot restarted the application into the boot loader: it is sent back whatever follows.
    bool restarted_ = false;
    Progress progress_state_;
    DeviceState state_;
    StateFn state_changed_;
};

} // namespace qx::update
