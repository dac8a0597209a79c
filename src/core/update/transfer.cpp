/*
 * Runs an update job against a device's boot loader over a datagram link, and reads a device's
 * configuration back. Every request goes through exchange, which numbers it, resends it up to the
 * set number of attempts and takes only an answer matching its endpoint, type and sequence;
 * expect_ok turns answers other than Ok into failures. Failures are thrown as Failed from deep
 * inside and caught only in run and read_configuration, which return them as a TransferOutcome.
 * For each operation run_operation enters the boot loader when needed, may erase, writes in pieces
 * the device sizes, commits with a CRC, and may read back, write the CSS and start the
 * application. Progress and the tracked device state go to callbacks as they change.
 */
#include "core/update/transfer.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <thread>

#include "core/image/config_image.h"
#include "core/image/decompiler.h"
#include "core/update/crc32.h"
#include "core/update/device_map.h"

namespace qx::update {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Cancel is looked at least this often while waiting.
constexpr milliseconds kCancelSlice{50};

// Upper-case hexadecimal with a 0x prefix, as 0x1F000.
std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

} // namespace

// The trailing return covers only values outside the enumerators.
const char* update_result_name(UpdateResult result) {
    switch (result) {
    case UpdateResult::Ok:
        return "done";
    case UpdateResult::Failure:
        return "failure";
    case UpdateResult::BadJob:
        return "bad job";
    case UpdateResult::NoAnswer:
        return "no answer";
    case UpdateResult::Refused:
        return "refused by the device";
    case UpdateResult::VerifyMismatch:
        return "verify mismatch";
    case UpdateResult::Cancelled:
        return "cancelled";
    case UpdateResult::MissingFile:
        return "missing file";
    case UpdateResult::NoConfiguration:
        return "no valid configuration in the device";
    case UpdateResult::ReadButNotRestarted:
        return "read, the device stays in its boot loader";
    case UpdateResult::ImageRefused:
        return "configuration image refused by the device";
    }
    return "unknown";
}

const char* phase_name(Phase phase) {
    switch (phase) {
    case Phase::Connecting:
        return "Connecting";
    case Phase::Erasing:
        return "Erasing";
    case Phase::Writing:
        return "Writing";
    case Phase::Verifying:
        return "Verifying";
    case Phase::ReadingBack:
        return "Reading back";
    case Phase::WritingCss:
        return "Writing CSS";
    case Phase::StartingApplication:
        return "Starting the application";
    case Phase::Reading:
        return "Reading";
    case Phase::Done:
        return "Done";
    }
    return "";
}

bool UdpLink::send(const Endpoint& to, std::span<const std::uint8_t> bytes) {
    if (!socket_.is_open()) {
        Endpoint local;
        if (to.is_loopback())
            local.address = {127, 0, 0, 1};
        // The open status is kept so that exchange can name why a send failed.
        open_status_ = socket_.open(local);
        if (!open_status_)
            return false;
    }
    return socket_.send_to(to, bytes);
}

bool UdpLink::receive(std::vector<std::uint8_t>& bytes, Endpoint& from, std::chrono::milliseconds timeout) {
    // Before any send there is no socket; sleeping out the timeout keeps the caller's wait loop
    // from spinning.
    if (!socket_.is_open()) {
        std::this_thread::sleep_for(timeout);
        return false;
    }
    return socket_.receive(bytes, from, timeout);
}

TransferClient::TransferClient(DatagramLink& link, TransferSettings settings, ProgressFn progress,
                               const std::atomic<bool>* cancel)
    : link_(link), settings_(settings), progress_(std::move(progress)), cancel_(cancel) {
    // A fresh start for each run, so that a device never takes a new request for a repeat of an
    // old run's request with the same number.
    std::random_device seed;
    sequence_ = static_cast<std::uint16_t>(seed());
    // At least one attempt, so a zero or negative setting still sends each request once.
    settings_.attempts = std::max(1, settings_.attempts);
}

// Prefixes the message with the operation in progress, e.g. "Operation 2 of 3 (Firmware): ";
// before any operation starts there is no prefix.
TransferOutcome TransferClient::outcome(UpdateResult result, const std::string& message) const {
    std::string where;
    if (progress_state_.operation > 0)
        where = "Operation " + std::to_string(progress_state_.operation) + " of " +
                std::to_string(progress_state_.operation_count) + " (" + progress_state_.operation_name +
                "): ";
    return {result, where + message};
}

void TransferClient::fail(UpdateResult result, const std::string& message) {
    // Never returns: Failed carries the outcome up to run or read_configuration, the only places
    // that catch it.
    throw Failed{outcome(result, message)};
}

void TransferClient::set_program(DeviceProgram program) {
    // Callers are told only of real changes; setting the same state again stays silent.
    if (state_.program == program)
        return;
    state_.program = program;
    if (state_changed_)
        state_changed_(state_);
}

void TransferClient::set_bank(std::uint8_t bank_type, BankState state) {
    // Any bank type other than Firmware updates the configuration bank.
    BankState& bank =
        bank_type == static_cast<std::uint8_t>(Bank::Firmware) ? state_.firmware : state_.configuration;
    if (bank == state)
        return;
    bank = state;
    if (state_changed_)
        state_changed_(state_);
}

void TransferClient::check_cancel() {
    // closing_ holds cancellation off while read_configuration sends the device back to its
    // application, so a cancel cannot stop that last step.
    if (cancel_ && cancel_->load() && !closing_)
        fail(UpdateResult::Cancelled, "cancelled by the user.");
}

void TransferClient::report(Phase phase, std::uint64_t done, std::uint64_t total, std::string note) {
    // The operation fields set by run stay in progress_state_, so each report carries them along
    // with the phase and counts.
    progress_state_.phase = phase;
    progress_state_.bytes_done = done;
    progress_state_.bytes_total = total;
    progress_state_.note = std::move(note);
    if (progress_)
        progress_(progress_state_);
}

Answer TransferClient::exchange(const Endpoint& to, Command command,
                                const std::vector<std::uint8_t>& payload) {
    // A new sequence number per request, wrapping from 65535 to 0; every attempt below resends the
    // same datagram with it.
    ++sequence_;
    ++stats_.requests;
    // The answer's type is the command's type with kAnswerFlag set.
    const std::uint8_t answer_type = static_cast<std::uint8_t>(command) | kAnswerFlag;
    const std::vector<std::uint8_t> datagram =
        encode_packet({static_cast<std::uint8_t>(command), sequence_, payload});
    Endpoint from;
    Packet packet;
    for (int attempt = 1; attempt <= settings_.attempts; ++attempt) {
        check_cancel();
        ++stats_.sends;
        if (!link_.send(to, datagram)) {
            // The open error is added only for a UdpLink whose socket failed to open; any other
            // link gets a plain message.
            const auto* udp = dynamic_cast<const UdpLink*>(&link_);
            fail(UpdateResult::Failure,
                 "cannot send to " + to.text() +
                     (udp && !udp->open_status() ? ": " + udp->open_status().error : std::string(".")));
        }
        // Each attempt gets the full timeout again.
        const Clock::time_point deadline = Clock::now() + settings_.timeout;
        for (;;) {
            check_cancel();
            const Clock::time_point now = Clock::now();
            if (now >= deadline)
                break;
            // The wait is rounded up, so 0.4 ms left still waits 1 ms rather than 0, and is cut to
            // kCancelSlice so cancel is checked often.
            const auto left = std::chrono::ceil<milliseconds>(deadline - now);
            if (!link_.receive(rx_, from, std::min(left, kCancelSlice)))
                continue;
            // Only this request's answer from the port it went to counts; anything else (damaged,
            // late answers to earlier attempts, other senders) is passed over.
            if (from != to || decode_packet(rx_, packet) != DecodeError::None || packet.type != answer_type ||
                packet.sequence != sequence_) {
                ++stats_.bad_answers;
                continue;
            }
            // A well-formed packet whose payload is no answer counts as bad, and the wait goes on
            // within the same deadline.
            std::optional<Answer> answer = decode_answer(packet.payload);
            if (!answer) {
                ++stats_.bad_answers;
                continue;
            }
            return std::move(*answer);
        }
    }
    // Reached only when every attempt timed out: with 3 attempts and a 500 ms timeout, after about
    // 1.5 s.
    fail(UpdateResult::NoAnswer, "no answer from " + to.text() + " to " + command_name(command) + " after " +
                                     std::to_string(settings_.attempts) + " attempts of " +
                                     std::to_string(settings_.timeout.count()) + " ms.");
}

Answer TransferClient::expect_ok(const Endpoint& to, Command command,
                                 const std::vector<std::uint8_t>& payload) {
    // A failed send or no answer throws from exchange; here only the answer's status is judged.
    Answer answer = exchange(to, command, payload);
    if (answer.status == AnswerStatus::VerifyMismatch) {
        // The device's CRC is added to the message only when the answer carries one.
        const auto device_crc = decode_u32(answer.data);
        fail(UpdateResult::VerifyMismatch, std::string(command_name(command)) + ": " +
                                               answer_status_text(answer.status) +
                                               (device_crc ? " (device " + hex32(*device_crc) + ")." : "."));
    }
    if (answer.status == AnswerStatus::ImageRefused) {
        // Only a configuration is checked so: its bank is left without a valid image.
        set_bank(static_cast<std::uint8_t>(Bank::Configuration), BankState::Refused);
        fail(UpdateResult::ImageRefused,
             std::string(command_name(command)) + ": the device refused the configuration image: " +
                 decode_refusal_text(answer.data) + "; it now holds no valid configuration.");
    }
    // Any other status than Ok is a plain refusal.
    if (answer.status != AnswerStatus::Ok)
        fail(UpdateResult::Refused, std::string(command_name(command)) +
                                        ": the device refused: " + answer_status_text(answer.status) + ".");
    return answer;
}

void TransferClient::enter_boot_loader(const UpdaterJob& job, const JobOperation& op) {
    report(Phase::Connecting, 0, 0);
    // The old session is dropped first, so a failure below leaves no session for run_operation to
    // reuse.
    session_.reset();
    if (state_.program != DeviceProgram::BootLoader)
        set_program(DeviceProgram::Unknown); // it may restart although its answer is lost
    // GoToBoot goes to the application port; the boot loader's commands then go to op.port.
    const Answer boot = expect_ok({op.device_address, job.application_port}, Command::GoToBoot, {});
    set_program(DeviceProgram::BootLoader);
    // 0: the application is restarting into the boot loader; 1: the boot loader already runs.
    if (boot.data.empty() || boot.data[0] == 0) {
        // restarted_ lets read_configuration send the device back even when the Unlock below
        // fails.
        restarted_ = true;
        const Clock::time_point until = Clock::now() + settings_.boot_wait;
        while (Clock::now() < until) {
            check_cancel();
            // Sleeps in slices of at most kCancelSlice so a cancel is seen; the extra millisecond
            // keeps the last slice from truncating to zero.
            std::this_thread::sleep_for(std::min(kCancelSlice, std::chrono::duration_cast<milliseconds>(
                                                                   until - Clock::now() + milliseconds(1))));
        }
    }
    // Unlock carries the job's protection address and code; its answer describes the boot loader.
    const Answer unlock = expect_ok({op.device_address, op.port}, Command::Unlock,
                                    encode(UnlockRequest{job.address_protection, job.protection_code}));
    const std::optional<DeviceInfo> info = decode_device_info(unlock.data);
    // A max_data of 0 would make every write and read piece empty and never advance, so such an
    // answer is refused.
    if (!info || info->max_data == 0)
        fail(UpdateResult::Refused, "Unlock: the device's answer does not describe a boot loader.");
    device_ = *info;
    // Records which device and ports are unlocked; run_operation enters the boot loader again when
    // an operation names others.
    session_ = Session{op.device_address, op.port, op.port_sec};
}

void TransferClient::start_application(const Endpoint& command) {
    report(Phase::StartingApplication, 0, 0);
    expect_ok(command, Command::GoToApp, {});
    set_program(DeviceProgram::Application);
    // With the application running the boot loader session is gone, so the next operation enters
    // the boot loader again.
    session_.reset();
}

void TransferClient::erase_bank(const Endpoint& command, const JobOperation& op) {
    // The whole bank's area is erased, not only the range the file will fill.
    const Area area = *bank_area(op.bank_type);
    report(Phase::Erasing, 0, area.size);
    set_bank(op.bank_type, BankState::Erased); // from the first attempt on it may be blank
    expect_ok(command, Command::Erase,
              encode(AreaRequest{op.bank_type, op.memory_type, area.start, area.size, 0}));
}

void TransferClient::write_bytes(const JobOperation& op, std::uint32_t crc) {
    const Endpoint command{op.device_address, op.port};
    const Endpoint data{op.device_address, op.port_sec};
    const auto length = static_cast<std::uint32_t>(op.bytes.size());
    const std::uint32_t start = op.start_address;
    const std::uint32_t end = start + length;

    set_bank(op.bank_type, BankState::Erased); // unless it resumes, the device erases the range first
    const Answer begin = expect_ok(command, Command::WriteBegin,
                                   encode(AreaRequest{op.bank_type, op.memory_type, start, length, crc}));
    // WriteBegin answers where to go on from: start for a fresh write, or further in when the
    // device resumes this range.
    const std::optional<std::uint32_t> resume = decode_u32(begin.data);
    // A resume equal to end means the whole range is already there, and no Data is sent.
    if (!resume || *resume < start || *resume > end)
        fail(UpdateResult::Refused, "WriteBegin: the device answered an address outside the transfer.");
    std::uint32_t next = *resume;
    if (next > start)
        set_bank(op.bank_type, BankState::HalfWritten);
    // job_done is rebuilt from job_base on each report, so a resync that moves next back moves the
    // job's progress back as well.
    const std::uint64_t job_base = progress_state_.job_done;
    auto write_report = [&](std::string note = {}) {
        progress_state_.job_done = job_base + (next - start);
        report(Phase::Writing, next - start, length, std::move(note));
    };
    write_report(next > start ? "resuming at " + hex32(next) : std::string());

    // Counts OutOfOrder answers since the last accepted piece; more than settings_.attempts in a
    // row fall through to the refusal below.
    int resyncs_in_a_row = 0;
    while (next < end) {
        // The last piece is shorter: 1000 bytes left with 512-byte pieces give 512, then 488.
        const std::uint32_t chunk = std::min(piece_size(), end - next);
        DataRequest request{next,
                            {op.bytes.begin() + (next - start), op.bytes.begin() + (next - start + chunk)}};
        const Answer answer = exchange(data, Command::Data, encode(request));
        const std::optional<std::uint32_t> told = decode_u32(answer.data);
        if (answer.status == AnswerStatus::OutOfOrder && told && *told >= start && *told <= end &&
            ++resyncs_in_a_row <= settings_.attempts) {
            // The device holds the range up to `told`: go on from there.
            ++stats_.resyncs;
            next = *told;
            continue;
        }
        if (answer.status != AnswerStatus::Ok)
            fail(UpdateResult::Refused, "Data at " + hex32(next) + ": the device refused: " +
                                            answer_status_text(answer.status) + ".");
        // The device must move strictly forward and at most to end, e.g. after 512 bytes at 0x1000
        // it answers 0x1200.
        if (!told || *told <= next || *told > end)
            fail(UpdateResult::Refused,
                 "Data at " + hex32(next) + ": the device answered a wrong next address.");
        resyncs_in_a_row = 0;
        next = *told;
        // After the first accepted piece the bank counts as half written.
        set_bank(op.bank_type, BankState::HalfWritten);
        write_report();
    }
}

std::uint32_t TransferClient::piece_size() const {
    // The smaller of kMaxData and the device's own limit from its Unlock answer.
    return std::min<std::uint32_t>(static_cast<std::uint32_t>(kMaxData), device_.max_data);
}

void TransferClient::read_range(
    const Endpoint& data, std::uint32_t start, std::uint32_t length,
    const std::function<void(std::uint32_t, std::span<const std::uint8_t>)>& piece) {
    const std::uint32_t end = start + length;
    for (std::uint32_t at = start; at < end;) {
        const auto chunk = static_cast<std::uint16_t>(std::min(piece_size(), end - at));
        const Answer answer = expect_ok(data, Command::Read, encode(ReadRequest{at, chunk}));
        ByteReader in(answer.data);
        std::uint32_t address = 0;
        // The answer must start with the requested address and carry exactly the requested bytes,
        // or the whole read fails.
        if (!in.u32(address) || address != at || in.remaining() != chunk)
            fail(UpdateResult::Refused, "Read at " + hex32(at) + ": the device answered another range.");
        // The range advances only after piece returns; piece may throw Failed to end the read.
        piece(at, in.rest());
        at += chunk;
    }
}

void TransferClient::read_back(const JobOperation& op) {
    const auto length = static_cast<std::uint32_t>(op.bytes.size());
    const std::uint32_t start = op.start_address;
    read_range({op.device_address, op.port_sec}, start, length,
               [&](std::uint32_t at, std::span<const std::uint8_t> got) {
                   // got holds exactly the requested chunk, so this subspan stays within op.bytes.
                   const auto want = std::span(op.bytes).subspan(at - start, got.size());
                   const auto [g, w] = std::mismatch(got.begin(), got.end(), want.begin());
                   if (g != got.end()) {
                       // The mismatch is named by its flash address: byte 5 of a piece at 0x2000
                       // is reported at 0x2005.
                       const auto offset = static_cast<std::uint32_t>(g - got.begin());
                       char detail[96];
                       std::snprintf(detail, sizeof detail, "device 0x%02X, file 0x%02X", *g, *w);
                       fail(UpdateResult::VerifyMismatch,
                            "read back differs at " + hex32(at + offset) + ": " + detail + ".");
                   }
                   const auto done = at + static_cast<std::uint32_t>(got.size()) - start;
                   // Adds to the bytes the write phase counted, which is why run counts a
                   // read-back file twice in job_total.
                   progress_state_.job_done += got.size();
                   report(Phase::ReadingBack, done, length);
               });
}

void TransferClient::run_operation(const UpdaterJob& job, const JobOperation& op) {
    const Endpoint command{op.device_address, op.port};
    const auto length = static_cast<std::uint32_t>(op.bytes.size());
    // The CRC is taken once over the whole file and sent with WriteBegin and Commit.
    const std::uint32_t crc = crc32(op.bytes);

    // GoToApp before is sent only with an open session; without one the boot loader is entered
    // below anyway.
    if (op.go_to_app_before && session_)
        start_application(command);
    // A session is reused only for the same device and ports; otherwise, or when the operation
    // asks, the boot loader is entered anew.
    if (op.go_to_boot_before || !session_ || !(*session_ == Session{op.device_address, op.port, op.port_sec}))
        enter_boot_loader(job, op);
    if (op.erase_memory)
        erase_bank(command, op);
    write_bytes(op, crc);
    report(Phase::Verifying, 0, length);
    // Commit has the device check the written range against the CRC; a mismatch answer throws
    // VerifyMismatch from expect_ok.
    expect_ok(command, Command::Commit, encode(CommitRequest{op.start_address, length, crc}));
    // A verified configuration is valid at once; a firmware starts only with its CSS.
    const bool configuration = op.bank_type == static_cast<std::uint8_t>(Bank::Configuration);
    if (configuration)
        set_bank(op.bank_type, BankState::Valid);
    // Read back runs after Commit and compares every byte with the file.
    if (op.read_back)
        read_back(op);
    if (op.write_css) {
        report(Phase::WritingCss, 0, 0);
        expect_ok(command, Command::WriteCss, encode(CssRequest{op.address_css, op.command_css}));
        // With its CSS written the bank counts as valid; a firmware without it keeps the state
        // write_bytes left.
        set_bank(op.bank_type, BankState::Valid);
    }
    if (op.go_to_app_after)
        start_application(command);
}

TransferOutcome TransferClient::run(const UpdaterJob& job) {
    // Progress and device state are reset, so each run starts from nothing.
    progress_state_ = Progress{};
    progress_state_.operation_count = static_cast<int>(job.operations.size());
    for (const JobOperation& op : job.operations)
        progress_state_.job_total += op.bytes.size() * (op.read_back ? 2 : 1);
    session_.reset();
    state_ = DeviceState{};
    try {
        // Operations run in job order; the first failure ends the run and later operations are not
        // tried.
        for (const JobOperation& op : job.operations) {
            progress_state_.operation = op.number;
            progress_state_.operation_name = op.bank_name();
            run_operation(job, op);
        }
    } catch (const Failed& f) {
        // The device is left as the failure found it; no GoToApp is sent here.
        return f.outcome;
    }
    report(Phase::Done, progress_state_.job_total, progress_state_.job_total);
    return {UpdateResult::Ok, "Every operation done."};
}

TransferOutcome TransferClient::read_configuration(const UpdaterJob& job, std::vector<std::uint8_t>& out) {
    out.clear();
    progress_state_ = Progress{};
    session_.reset();
    state_ = DeviceState{};
    restarted_ = false;
    const JobOperation* op = configuration_operation(job);
    if (!op)
        return {UpdateResult::BadJob,
                "The update job holds no configuration operation (Ope_Bank_Type 2) to read from."};
    // Exactly kImageSize bytes are read, whatever size the operation's file has.
    constexpr auto length = static_cast<std::uint32_t>(kImageSize);
    // The start comes from the configuration operation, but the whole image must lie in the
    // configuration area from there.
    if (!kConfigurationArea.holds(op->start_address, length))
        return {UpdateResult::BadJob, "Operations/Operation[" + std::to_string(op->number) +
                                          "]/Ope_Start_Address is " + hex32(op->start_address) + "; " +
                                          std::to_string(length) +
                                          " bytes from there do not lie in the configuration area."};
    progress_state_.operation = 1;
    progress_state_.operation_count = 1;
    progress_state_.operation_name = op->bank_name();
    progress_state_.job_total = length;

    std::vector<std::uint8_t> bytes;
    std::optional<TransferOutcome> failed;
    try {
        enter_boot_loader(job, *op);
        // The Unlock answer tells whether the device holds a valid configuration; without one
        // nothing is read.
        if (!device_.configuration_valid)
            fail(UpdateResult::NoConfiguration, "the device holds no valid configuration.");
        bytes.reserve(length);
        report(Phase::Reading, 0, length);
        read_range({op->device_address, op->port_sec}, op->start_address, length,
                   [&](std::uint32_t, std::span<const std::uint8_t> got) {
                       // Pieces arrive in address order, so appending rebuilds the image.
                       bytes.insert(bytes.end(), got.begin(), got.end());
                       progress_state_.job_done = bytes.size();
                       report(Phase::Reading, bytes.size(), length);
                   });
    } catch (const Failed& f) {
        // The failure is kept rather than returned, so the device is still sent back below.
        failed = f.outcome;
    }
    // The device goes back to its application whatever happened; after a failure this is only
    // tried, and the first failure is the one told. A configuration read whole is kept even when the
    // device stays in its boot loader (a device whose firmware is not valid cannot start it), which
    // is where reading it back matters most; the outcome says so.
    // GoToApp needs no session: a device that this run restarted is sent back also when the Unlock
    // failed or the wait for the boot loader was cancelled.
    std::string stays;
    if (session_ || restarted_) {
        // Holds cancellation off, so a cancel that caused the failure cannot also stop the
        // GoToApp.
        closing_ = true;
        try {
            start_application({op->device_address, op->port});
        } catch (const Failed& f) {
            stays = " The device stays in its boot loader, its data exchange stopped: " + f.outcome.message;
        }
        // Cleared so that a later run can be cancelled again.
        closing_ = false;
    }
    if (failed) {
        // The first failure is returned, with the failed restart added when there was one.
        failed->message += stays;
        return *failed;
    }
    const std::string_view image(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (const Result<ConfigurationFiles> files = decompile_image(image); !files)
        return outcome(UpdateResult::NoConfiguration,
                       "the bytes read at " + hex32(op->start_address) + " are refused. " + files.error());
    report(Phase::Done, length, length);
    out = std::move(bytes);
    // A failed GoToApp after a good read gives ReadButNotRestarted while the bytes are still
    // returned.
    if (!stays.empty())
        return {UpdateResult::ReadButNotRestarted, "The configuration was read from the device." + stays};
    return {UpdateResult::Ok, "The configuration was read from the device."};
}

} // namespace qx::update
