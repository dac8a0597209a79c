/*
 * Simulates the converter's flash and the protocol its boot loader and application speak. Flash
 * keeps the whole flash in memory and writes every change through to an open file.
 * DeviceModel::handle decodes a datagram, picks one of three per-port answer caches, replays the
 * answer to a repeated request, and otherwise has execute check the command against the port and
 * dispatch it. Unlock binds one peer; only that peer may then Erase, write, Commit, Read or
 * WriteCss. Per-bank transfer records in the boot record area carry a transfer across repeats and
 * restarts, and events pile up until take_events collects them.
 */
#include "devicesim/device_model.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/image/config_image.h"
#include "core/image/image_report.h"
#include "core/update/crc32.h"

namespace qx::devicesim {

using namespace qx::update;

namespace {

// Size of one encoded transfer record: a state byte, a memory byte, two pad bytes and four 32-bit
// fields, so 1 + 1 + 2 + 16 = 20.
constexpr std::uint32_t kRecordSize = 20;
// Records sit 64 bytes apart in the boot record area, one per bank.
constexpr std::uint32_t kRecordStride = 0x40;
// The factory firmware is 4096 bytes long.
constexpr std::uint32_t kFactoryFirmwareSize = 0x1000;

// Banks are numbered from 1: bank 1's record is at the start of the boot record area and bank 2's
// is 0x40 after it.
std::uint32_t record_address(std::uint8_t bank) {
    return kBootRecordArea.start + kRecordStride * (bank - 1u);
}

// The end is summed in 64 bits so that a range near the top of the address space does not wrap.
// For example, start 0xFFFFFFF0 with length 0x20 ends at 0x100000010, not at 0x10.
bool overlaps(const Area& area, std::uint32_t start, std::uint32_t length) {
    const std::uint64_t end = std::uint64_t{start} + length;
    return area.start < end && start < area.end();
}

// Uppercase hex with no padding, so 0x1A00 prints as "0x1A00". Sixteen bytes hold "0x", eight
// digits and the terminator.
std::string hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", v);
    return text;
}

// Why the device does not take a configuration image, in a few words; empty when it takes it. The
// checks are those of `qxcfg dump`: size, checksum, counts, addresses, function codes and the other
// values of each request in use.
std::string configuration_refusal(std::span<const std::uint8_t> bytes) {
    // The image is viewed in place as a string_view rather than copied into a string.
    const std::vector<std::string> problems =
        image_problems(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (problems.empty())
        return {};
    // Only the first problem is spelled out and the rest are counted. Three problems give "<first>
    // (and 2 more)".
    std::string why = problems.front();
    if (problems.size() > 1)
        why += " (and " + std::to_string(problems.size() - 1) + " more)";
    return why;
}

} // namespace

// A new flash is fully erased (0xFF) and lives in memory only until open attaches a file.
Flash::Flash() : bytes_(kFlashSize, 0xFF) {}

// Rewrites the whole flash, so any earlier contents are lost. An open file is not updated, because
// bytes_ is filled directly rather than through write.
void Flash::make_factory(std::uint8_t protection_code) {
    std::fill(bytes_.begin(), bytes_.end(), std::uint8_t{0xFF});
    // This is the byte that unlock compares with the code in the request.
    bytes_[kProtectionAddress] = protection_code;
    // A small firmware that starts, so that a configuration alone can be loaded into a new device.
    for (std::uint32_t i = 0; i < kFactoryFirmwareSize; ++i)
        bytes_[kFirmwareArea.start + i] = static_cast<std::uint8_t>(i * 31 + 7);
    // The CRC covers exactly the 0x1000 bytes just written, so firmware_valid accepts the CSS that
    // follows.
    const std::uint32_t crc = crc32(std::span(bytes_).subspan(kFirmwareArea.start, kFactoryFirmwareSize));
    const std::vector<std::uint8_t> css =
        encode(CssRecord{kCssValidate, static_cast<std::uint8_t>(Bank::Firmware), kFirmwareArea.start,
                         kFactoryFirmwareSize, crc});
    // The encoded CSS goes to kFirmwareCssAddress, the only place firmware_valid reads it from.
    std::copy(css.begin(), css.end(), bytes_.begin() + kFirmwareCssAddress);
}

// An existing file must be exactly kFlashSize bytes long. A missing file is first saved as a
// factory-fresh image, because opening an fstream with in|out does not create a file.
Status Flash::open(const std::filesystem::path& file, std::uint8_t protection_code) {
    std::error_code ec;
    // With the error_code overload, a failure to check gives false, so the file is treated as
    // absent and saving a new one is attempted.
    const bool exists = std::filesystem::exists(file, ec);
    if (exists) {
        std::string content;
        if (const Status s = read_file(file, content); !s)
            return s;
        if (content.size() != kFlashSize)
            return Status::failure("The flash file \"" + path_text(file) + "\" holds " +
                                   std::to_string(content.size()) + " bytes; a device's flash is " +
                                   std::to_string(kFlashSize) + " bytes.");
        // The sizes were just checked to be equal, so the copy fills bytes_ exactly.
        std::copy(content.begin(), content.end(), bytes_.begin());
    } else {
        make_factory(protection_code);
        const std::string content(bytes_.begin(), bytes_.end());
        if (const Status s = save_file_atomic(file, content); !s)
            return s;
    }
    // The stream stays open so that write can mirror each change at the same offset.
    file_.open(file, std::ios::in | std::ios::out | std::ios::binary);
    if (!file_)
        return Status::failure("The flash file \"" + path_text(file) +
                               "\" cannot be opened for writing: " + std::strerror(errno) + ".");
    return Status::success();
}

// The span views bytes_ directly, without copying, and is valid only while this Flash lives. The
// caller must keep address + length inside the flash.
std::span<const std::uint8_t> Flash::read(std::uint32_t address, std::uint32_t length) const {
    return std::span(bytes_).subspan(address, length);
}

// Memory is updated first, then the file at the same offset. Flushing after each write keeps the
// file current with every change, at the cost of a flush per call.
void Flash::write(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + address);
    if (file_.is_open()) {
        file_.seekp(address);
        file_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        file_.flush();
    }
}

// Erasing goes through write, so an open file sees the 0xFF bytes too.
void Flash::erase(std::uint32_t address, std::uint32_t length) {
    const std::vector<std::uint8_t> blank(length, 0xFF);
    write(address, blank);
}

// The mode is decided once from the flash. After that, only GoToBoot and GoToApp change it.
DeviceModel::DeviceModel(Flash& flash, DeviceOptions options) : flash_(flash), options_(options) {
    // Like the device: the boot loader starts the application only when the firmware is valid.
    mode_ = firmware_valid() ? Mode::Application : Mode::BootLoader;
}

// Decodes the 20 bytes at the bank's record address and ignores the pad. Any state byte other than
// InProgress or Verified, including the 0xFF of erased flash, reads as None.
TransferRecord DeviceModel::record(std::uint8_t bank) const {
    TransferRecord r;
    ByteReader in(flash_.read(record_address(bank), kRecordSize));
    std::uint8_t state = 0;
    std::uint16_t pad = 0;
    in.u8(state);
    in.u8(r.memory);
    in.u16(pad);
    in.u32(r.start);
    in.u32(r.length);
    in.u32(r.crc);
    in.u32(r.next);
    r.state = state == static_cast<std::uint8_t>(RecordState::InProgress) ? RecordState::InProgress
              : state == static_cast<std::uint8_t>(RecordState::Verified) ? RecordState::Verified
                                                                          : RecordState::None;
    return r;
}

// Writes the same layout that record reads, with the pad written as 0.
void DeviceModel::store_record(std::uint8_t bank, const TransferRecord& r) {
    flash_.write(record_address(bank), ByteWriter()
                                           .u8(static_cast<std::uint8_t>(r.state))
                                           .u8(r.memory)
                                           .u16(0)
                                           .u32(r.start)
                                           .u32(r.length)
                                           .u32(r.crc)
                                           .u32(r.next)
                                           .take());
}

// Clearing the session flag makes WriteCss for this bank fail until a new Commit succeeds.
void DeviceModel::invalidate(std::uint8_t bank) {
    // Before the first byte of an area changes, the device must know that the area is not valid.
    store_record(bank, TransferRecord{});
    if (const auto css = bank_css_address(bank))
        flash_.erase(*css, kCssRecordSize);
    verified_in_session_[bank] = false;
}

// The CSS counts only if it names the firmware bank and the validate command, with a nonzero range
// inside the firmware area whose current CRC-32 matches the stored one.
bool DeviceModel::firmware_valid() const {
    const auto css = decode_css_record(flash_.read(kFirmwareCssAddress, kCssRecordSize));
    return css && css->bank == static_cast<std::uint8_t>(Bank::Firmware) && css->command == kCssValidate &&
           css->length > 0 && kFirmwareArea.holds(css->start, css->length) &&
           crc32(flash_.read(css->start, css->length)) == css->crc;
}

// Trusts the record state alone; the configuration bytes are not rechecked here.
bool DeviceModel::configuration_valid() const {
    return record(static_cast<std::uint8_t>(Bank::Configuration)).state == RecordState::Verified;
}

// A device without valid firmware reports firmware version 0, whatever the options hold.
Identity DeviceModel::identity() const {
    Identity id;
    id.serial = options_.serial;
    id.mac = options_.mac;
    id.program = mode_ == Mode::Application ? RunningProgram::Application : RunningProgram::BootLoader;
    id.firmware_valid = firmware_valid();
    id.firmware_version = id.firmware_valid ? options_.firmware_version : 0;
    id.boot_loader_version = kBootLoaderVersion;
    const TransferRecord rec = record(static_cast<std::uint8_t>(Bank::Configuration));
    id.configuration_valid = rec.state == RecordState::Verified;
    // The verified range as the flash holds it now; a record that names no range of the bank (a
    // flash file made by hand) gives the record's own CRC-32 and no settings.
    if (!id.configuration_valid)
        return id;
    if (!kConfigurationArea.holds(rec.start, rec.length)) {
        id.image_crc = rec.crc;
        return id;
    }
    const std::span<const std::uint8_t> image = flash_.read(rec.start, rec.length);
    // The CRC is recomputed from flash, so bytes changed after verification show up as a different
    // CRC.
    id.image_crc = crc32(image);
    // Settings are filled in only when the image decodes; otherwise they keep their defaults.
    if (const Result<qx::DecodedImage> decoded =
            decode_image(std::string_view(reinterpret_cast<const char*>(image.data()), image.size())))
        id.settings = address_settings(decoded->param);
    return id;
}

// Each refusal is logged as a Refused event made of the reason and the status text. Extra data,
// such as the expected address, travels with the status.
Answer DeviceModel::refuse(AnswerStatus status, const std::string& why, std::vector<std::uint8_t> data) {
    events_.push_back({DeviceEvent::Kind::Refused, why + ": " + answer_status_text(status)});
    return {status, std::move(data)};
}

// The checks run in a fixed order: malformed request, end of flash, guarded areas, then the bank's
// own area. So a zero length is BadRequest even when the start lies in a guarded area.
AnswerStatus DeviceModel::check_range(std::uint8_t bank, std::uint8_t memory, std::uint32_t start,
                                      std::uint32_t length) const {
    const std::optional<Area> area = bank_area(bank);
    if (memory != kMemoryFlash || !area || length == 0)
        return AnswerStatus::BadRequest;
    // Summed in 64 bits, so start 0xFFFFFFFF with length 2 is OutsideArea instead of wrapping to
    // 1.
    if (std::uint64_t{start} + length > kFlashSize)
        return AnswerStatus::OutsideArea;
    for (const Area& guarded : {kBootLoaderArea, kBootRecordArea, kProtectionArea})
        if (overlaps(guarded, start, length))
            return AnswerStatus::ProtectedArea;
    return area->holds(start, length) ? AnswerStatus::Ok : AnswerStatus::OutsideArea;
}

std::optional<std::vector<std::uint8_t>> DeviceModel::handle(std::uint16_t local_port, const Endpoint& peer,
                                                             std::span<const std::uint8_t> datagram) {
    Packet packet;
    if (decode_packet(datagram, packet) != DecodeError::None)
        return std::nullopt; // a damaged packet is never answered: the sender repeats it
    // Port index 0 is the application port, 1 the boot port and 2 the data port, matching cache_.
    // If two options share a port number, the first match wins.
    int port = -1;
    if (local_port == options_.application_port)
        port = 0;
    else if (local_port == options_.boot_port)
        port = 1;
    else if (local_port == options_.data_port)
        port = 2;
    // A datagram on a port the device does not serve gets no answer.
    if (port < 0)
        return std::nullopt;
    Cache& cache = cache_[port];
    // A repeat of the last request (its answer was lost) gets the same answer, without doing the
    // work twice. This holds for a short while after GoToApp too, before the boot loader leaves.
    if (cache.valid && cache.peer == peer &&
        std::equal(datagram.begin(), datagram.end(), cache.request.begin(), cache.request.end()))
        return cache.answer;
    // The boot loader's ports are silent while the application runs.
    if (port != 0 && mode_ == Mode::Application)
        return std::nullopt;

    // Execute runs only after the cache and mode checks, so a replayed answer never repeats side
    // effects such as writes or mode changes.
    const Answer answer = execute(local_port, peer, packet);
    // Identify is answered afresh each time and never displaces the kept request: an Identify
    // between a GoToBoot and its repeat must not make the repeat run again.
    if (packet.type == static_cast<std::uint8_t>(Command::Identify))
        return encode_packet(
            {static_cast<std::uint8_t>(packet.type | kAnswerFlag), packet.sequence, encode(answer)});
    // Each port keeps only its latest request, so any new, different request replaces the one that
    // could be replayed.
    cache.valid = true;
    cache.peer = peer;
    cache.request.assign(datagram.begin(), datagram.end());
    // The answer reuses the request's sequence number, with the answer flag set in its type.
    cache.answer = encode_packet(
        {static_cast<std::uint8_t>(packet.type | kAnswerFlag), packet.sequence, encode(answer)});
    return cache.answer;
}

Answer DeviceModel::execute(std::uint16_t local_port, const Endpoint& peer, const Packet& packet) {
    if (!is_command(packet.type))
        return refuse(AnswerStatus::BadRequest, "unknown packet type " + std::to_string(packet.type));
    const auto command = static_cast<Command>(packet.type);
    const bool on_app = local_port == options_.application_port;
    const bool on_data = local_port == options_.data_port;
    const bool app_command = command == Command::GoToBoot || command == Command::Identify;
    const bool data_command = command == Command::Data || command == Command::Read;
    // The application port takes only GoToBoot and Identify, and the other ports refuse both. The
    // data port takes only Data and Read. For example, Read on the boot port has on_app false,
    // on_data false and data_command true, so it is refused.
    if (on_app != app_command || (!on_app && on_data != data_command))
        return refuse(AnswerStatus::BadRequest,
                      std::string(command_name(command)) + " on port " + std::to_string(local_port));
    if (command == Command::Identify) {
        if (!packet.payload.empty())
            return refuse(AnswerStatus::BadRequest, "Identify with a payload");
        return {AnswerStatus::Ok, encode(identity())};
    }
    if (command == Command::GoToBoot) {
        // The answer byte is 0 when the application was running and 1 when the boot loader already
        // was. Leaving the application also drops any unlock.
        const bool was_application = mode_ == Mode::Application;
        if (was_application) {
            mode_ = Mode::BootLoader;
            unlocked_by_.reset();
            events_.push_back({DeviceEvent::Kind::ModeChanged, "application restarted into the boot loader"});
        }
        return {AnswerStatus::Ok, {static_cast<std::uint8_t>(was_application ? 0 : 1)}};
    }
    // Unlock and GoToApp need no unlock; every command below them requires unlocked_by_ to equal
    // this peer.
    if (command == Command::Unlock)
        return unlock(peer, packet.payload);
    if (command == Command::GoToApp)
        return go_to_app();
    if (!unlocked_by_ || *unlocked_by_ != peer)
        return refuse(AnswerStatus::Locked, std::string(command_name(command)) + " from " + peer.text());
    switch (command) {
    case Command::Erase:
        return erase(packet.payload);
    case Command::WriteBegin:
        return write_begin(packet.payload);
    case Command::Data:
        return data(packet.payload);
    case Command::Commit:
        return commit(packet.payload);
    case Command::Read:
        return read(packet.payload);
    case Command::WriteCss:
        return write_css(packet.payload);
    default:
        return refuse(AnswerStatus::BadRequest, command_name(command));
    }
}

// Every attempt drops the current unlock and the session's verifications before checking anything,
// so a failed Unlock leaves the device locked.
Answer DeviceModel::unlock(const Endpoint& peer, std::span<const std::uint8_t> payload) {
    const std::optional<UnlockRequest> r = decode_unlock(payload);
    if (!r)
        return refuse(AnswerStatus::BadRequest, "Unlock");
    unlocked_by_.reset();
    std::fill(std::begin(verified_in_session_), std::end(verified_in_session_), false);
    // The expected code is read from flash, so a flash file can carry its own code.
    const std::uint8_t code = flash_.read(kProtectionAddress, 1)[0];
    if (options_.refuse_protection || r->protection_address != kProtectionAddress ||
        r->protection_code != code) {
        char why[96];
        std::snprintf(why, sizeof why, "Unlock with protection address 0x%X and code 0x%02X",
                      r->protection_address, r->protection_code);
        return refuse(AnswerStatus::ProtectionRefused, why);
    }
    unlocked_by_ = peer;
    // After a new unlock, a datagram equal to the data port's last one runs again instead of
    // getting the old session's answer.
    cache_[2].valid = false;
    DeviceInfo info{kBootLoaderVersion, options_.max_data, kFlashSize,
                    static_cast<std::uint8_t>(firmware_valid()),
                    static_cast<std::uint8_t>(configuration_valid())};
    return {AnswerStatus::Ok, encode(info)};
}

Answer DeviceModel::erase(std::span<const std::uint8_t> payload) {
    const std::optional<AreaRequest> r = decode_area(payload);
    if (!r)
        return refuse(AnswerStatus::BadRequest, "Erase");
    if (const AnswerStatus s = check_range(r->bank, r->memory, r->start, r->length); s != AnswerStatus::Ok)
        return refuse(s, "Erase " + hex32(r->start) + " length " + std::to_string(r->length));
    // Invalidated even when the erased range covers only part of the bank.
    invalidate(r->bank);
    // Whole sectors; the areas start and end on sector bounds, so this stays inside.
    const std::uint32_t first = r->start / kSectorSize * kSectorSize;
    const std::uint32_t end = (r->start + r->length + kSectorSize - 1) / kSectorSize * kSectorSize;
    flash_.erase(first, end - first);
    return {AnswerStatus::Ok, {}};
}

Answer DeviceModel::write_begin(std::span<const std::uint8_t> payload) {
    const std::optional<AreaRequest> r = decode_area(payload);
    if (!r)
        return refuse(AnswerStatus::BadRequest, "WriteBegin");
    if (const AnswerStatus s = check_range(r->bank, r->memory, r->start, r->length); s != AnswerStatus::Ok)
        return refuse(s, "WriteBegin " + hex32(r->start) + " length " + std::to_string(r->length));
    // A WriteBegin with the same memory, start, length and CRC as an unfinished transfer resumes
    // it without erasing, and answers with the next address to send.
    const TransferRecord old = record(r->bank);
    if (old.state == RecordState::InProgress && old.memory == r->memory && old.start == r->start &&
        old.length == r->length && old.crc == r->crc)
        return {AnswerStatus::Ok, encode_u32(old.next)}; // the same transfer: resume
    invalidate(r->bank);
    const std::uint32_t first = r->start / kSectorSize * kSectorSize;
    const std::uint32_t end = (r->start + r->length + kSectorSize - 1) / kSectorSize * kSectorSize;
    flash_.erase(first, end - first);
    // A fresh transfer starts with next equal to start, so the first Data must begin at start.
    store_record(r->bank, {RecordState::InProgress, r->memory, r->start, r->length, r->crc, r->start});
    return {AnswerStatus::Ok, encode_u32(r->start)};
}

Answer DeviceModel::data(std::span<const std::uint8_t> payload) {
    const std::optional<DataRequest> r = decode_data(payload);
    if (!r || r->data.size() > options_.max_data)
        return refuse(AnswerStatus::BadRequest, "Data");
    // Both banks are searched; the first unfinished transfer whose range holds the address takes
    // the data.
    for (std::uint8_t bank = 1; bank <= 2; ++bank) {
        TransferRecord rec = record(bank);
        // The subtraction runs only after address >= start has been checked, so it cannot wrap.
        if (rec.state != RecordState::InProgress || r->address < rec.start ||
            r->address - rec.start >= rec.length)
            continue;
        const auto length = static_cast<std::uint32_t>(r->data.size());
        // Refuses data that runs past the end. For start 0x100 and length 0x40, 0x20 bytes at
        // 0x130 leave only 0x10, so the answer is OutsideArea.
        if (length > rec.length - (r->address - rec.start))
            return refuse(AnswerStatus::OutsideArea, "Data at " + hex32(r->address));
        // A chunk that lies wholly below next was written before. With next 0x140, 0x20 bytes at
        // 0x120 end at 0x140 and simply get next back.
        if (r->address + length <= rec.next)
            return {AnswerStatus::Ok, encode_u32(rec.next)}; // already written: a repeat
        // A gap, or a chunk that straddles next (0x20 bytes at 0x130 with next 0x140), is refused
        // with next in the data so the sender can resume there.
        if (r->address != rec.next)
            return refuse(AnswerStatus::OutOfOrder,
                          "Data at " + hex32(r->address) + ", expected " + hex32(rec.next),
                          encode_u32(rec.next));
        std::vector<std::uint8_t> bytes = r->data;
        // The stuck-cell fault flips bit 0 of that byte in the copy that is written. The flash
        // then differs from what was sent, and Commit's CRC will not match.
        if (options_.stuck_address && *options_.stuck_address >= r->address &&
            *options_.stuck_address - r->address < length)
            bytes[*options_.stuck_address - r->address] ^= 0x01;
        flash_.write(r->address, bytes);
        rec.next += length;
        // The record is stored after each chunk, so with a flash file a transfer can resume after
        // the simulator restarts.
        store_record(bank, rec);
        return {AnswerStatus::Ok, encode_u32(rec.next)};
    }
    return refuse(AnswerStatus::NoTransfer, "Data at " + hex32(r->address));
}

Answer DeviceModel::commit(std::span<const std::uint8_t> payload) {
    const std::optional<CommitRequest> r = decode_commit(payload);
    if (!r)
        return refuse(AnswerStatus::BadRequest, "Commit");
    for (std::uint8_t bank = 1; bank <= 2; ++bank) {
        TransferRecord rec = record(bank);
        // A transfer matches by start and length in either InProgress or Verified state.
        // Committing a verified range again succeeds without a new event.
        if (rec.state == RecordState::None || rec.start != r->start || rec.length != r->length)
            continue;
        if (rec.next != rec.start + rec.length)
            return refuse(AnswerStatus::NoTransfer,
                          "Commit of an incomplete transfer at " + hex32(rec.start));
        const std::uint32_t device_crc = crc32(flash_.read(rec.start, rec.length));
        // The flash CRC must equal both the CRC in the Commit and the one given at WriteBegin.
        if (device_crc != r->crc || device_crc != rec.crc) {
            // Wrong data is never kept as a transfer to resume: the next WriteBegin starts afresh.
            store_record(bank, TransferRecord{});
            return refuse(AnswerStatus::VerifyMismatch, "Commit at " + hex32(rec.start),
                          encode_u32(device_crc));
        }
        if (bank == static_cast<std::uint8_t>(Bank::Configuration)) {
            // The right bytes arrived, but the application could not run them: the bank stays not
            // valid and the record goes, so that the next WriteBegin starts afresh.
            if (const std::string why = configuration_refusal(flash_.read(rec.start, rec.length));
                !why.empty()) {
                store_record(bank, TransferRecord{});
                verified_in_session_[bank] = false;
                return refuse(AnswerStatus::ImageRefused, "Commit at " + hex32(rec.start) + " (" + why + ")",
                              encode_refusal_text(why));
            }
        }
        // Only the first verification of a transfer logs an event, so repeated Commits stay quiet.
        const bool first_time = rec.state == RecordState::InProgress;
        rec.state = RecordState::Verified;
        store_record(bank, rec);
        verified_in_session_[bank] = true;
        if (first_time)
            events_.push_back({DeviceEvent::Kind::Verified,
                               std::string(bank == 1 ? "firmware" : "configuration") + " verified at " +
                                   hex32(rec.start) + ", " + std::to_string(rec.length) + " bytes",
                               bank, rec.start, rec.length});
        return {AnswerStatus::Ok, encode_u32(device_crc)};
    }
    return refuse(AnswerStatus::NoTransfer, "Commit at " + hex32(r->start));
}

// The answer is the address followed by the bytes, so the reader can tell which chunk came back.
Answer DeviceModel::read(std::span<const std::uint8_t> payload) {
    const std::optional<ReadRequest> r = decode_read(payload);
    if (!r || r->length == 0 || r->length > options_.max_data)
        return refuse(AnswerStatus::BadRequest, "Read");
    // Only the banks can be read: the protection code never leaves the device.
    if (!kFirmwareArea.holds(r->address, r->length) && !kConfigurationArea.holds(r->address, r->length))
        return refuse(AnswerStatus::OutsideArea, "Read at " + hex32(r->address));
    return {AnswerStatus::Ok, ByteWriter().u32(r->address).bytes(flash_.read(r->address, r->length)).take()};
}

Answer DeviceModel::write_css(std::span<const std::uint8_t> payload) {
    const std::optional<CssRequest> r = decode_css(payload);
    if (!r || r->command != kCssValidate)
        return refuse(AnswerStatus::BadRequest, "WriteCss");
    for (std::uint8_t bank = 1; bank <= 2; ++bank) {
        if (bank_css_address(bank) != r->address)
            continue;
        const TransferRecord rec = record(bank);
        // A CSS is written only for a bank committed since the last Unlock or invalidate, and
        // whose record is still Verified.
        if (!verified_in_session_[bank] || rec.state != RecordState::Verified)
            return refuse(AnswerStatus::CssRefused, "WriteCss at " + hex32(r->address));
        // Only the command and address come from the request; the range and CRC in the CSS come
        // from the verified record.
        flash_.write(r->address, encode(CssRecord{r->command, bank, rec.start, rec.length, rec.crc}));
        events_.push_back({DeviceEvent::Kind::CssWritten, "CSS written at " + hex32(r->address), bank,
                           rec.start, rec.length});
        return {AnswerStatus::Ok, {}};
    }
    return refuse(AnswerStatus::CssRefused, "WriteCss at " + hex32(r->address));
}

// Requires valid firmware. Afterwards the boot ports go silent, except that handle still replays a
// repeat of the cached GoToApp answer.
Answer DeviceModel::go_to_app() {
    if (!firmware_valid())
        return refuse(AnswerStatus::NoApplication, "GoToApp");
    mode_ = Mode::Application;
    unlocked_by_.reset();
    events_.push_back({DeviceEvent::Kind::ModeChanged, "boot loader started the application"});
    return {AnswerStatus::Ok, {}};
}

} // namespace qx::devicesim
