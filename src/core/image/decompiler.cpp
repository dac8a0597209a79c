#include "core/image/decompiler.h"

#include <charconv>
#include <cstdio>
#include <system_error>

#include "core/common/addresses.h"
#include "core/image/compiler.h"
#include "core/image/image_report.h"

namespace qx {

namespace fs = std::filesystem;

namespace {

using F = AccessField;

// The window limits of PollTime and MaxError (the Set Access save check).
constexpr std::uint32_t kHighestPollTime = 100000000;
constexpr std::uint32_t kHighestMaxError = 100000000;
// Bit picks a bit inside one byte of the area, so only 0..7 are accepted.
constexpr std::uint16_t kHighestBit = 7;

// Every code from FunctionReadCoils through FunctionReadInputRegisters counts as a read, so this
// range test takes those codes to be numbered consecutively.
bool is_read_function(unsigned code) {
    return code >= FunctionReadCoils && code <= FunctionReadInputRegisters;
}

// Only these four codes count as writes; any other code is neither a read nor a write.
bool is_write_function(unsigned code) {
    return code == FunctionWriteSingleCoil || code == FunctionWriteSingleRegister ||
           code == FunctionWriteMultipleCoils || code == FunctionWriteMultipleRegisters;
}

// Returns string literals, so field_text can hand them out as views without using the caller's
// buffer.
const char* yes_no(bool on) {
    return on ? "Y" : "N";
}

// Packs the four octets with the first one in the top byte: {10,0,0,5} gives 0x0A000005.
std::uint32_t octets_value(const IPEntry& entry) {
    return (std::uint32_t{entry[0]} << 24) | (std::uint32_t{entry[1]} << 16) |
           (std::uint32_t{entry[2]} << 8) | entry[3];
}

// digits is a minimum width, not a limit: hex(0x12, 3) gives "0x012", while a wider value keeps
// all its digits.
std::string hex(std::size_t value, int digits) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%0*zX", digits, value);
    return text;
}

// Caps the stored count so that a count larger than the table never indexes past the records
// array.
std::size_t requests_in_use(const ParamBlock& param) {
    return std::min<std::size_t>(param.request_count, kRequestCapacity);
}

std::size_t entries_in_use(const ParamBlock& param) {
    return std::min<std::size_t>(param.ip_list_count, kIPListCapacity);
}

// "request #k" as the image report counts records, from 0.
std::string record_name(std::size_t k) {
    return "request #" + std::to_string(k);
}

// What only an image the compiler built from the windows' files satisfies, beyond the image report.
void check_round_trip(std::string_view bytes, const DecodedImage& decoded,
                      std::vector<std::string>& problems) {
    // The parameter block at its reset values gives the reserved fields; serialising the decoded
    // fields again shows any byte that no field describes. The checksum is the report's business.
    auto image = std::make_unique<ConfigImage>();
    // A freshly made ConfigImage supplies the reset values that the reserved fields are checked
    // against.
    const ParamBlock reset = image->param;
    const ParamBlock& p = decoded.param;
    const struct {
        const char* name;
        std::uint32_t value, expected;
    } reserved[] = {
        {"0x00C", p.reserved_00c, reset.reserved_00c}, {"0x034", p.reserved_034, reset.reserved_034},
        {"0x036", p.reserved_036, reset.reserved_036}, {"0x038", p.reserved_038, reset.reserved_038},
        {"0x03A", p.reserved_03a, reset.reserved_03a}, {"0x03C", p.reserved_03c, reset.reserved_03c},
        {"0x268", p.reserved_268, reset.reserved_268},
    };
    // Every reserved field that differs is reported, not just the first one.
    for (const auto& r : reserved)
        if (r.value != r.expected)
            problems.push_back("reserved parameter " + std::string(r.name) + " holds " +
                               std::to_string(r.value) + ", not " + std::to_string(r.expected));
    // The fresh image takes every decoded field, so after serialise each byte that no field covers
    // keeps the fresh image's value, and any difference from the input marks such a byte.
    image->param = p;
    image->requests = decoded.requests;
    image->ip_list = decoded.ip_list;
    image->serialise();
    const std::string_view again = image->bytes();
    // The four checksum bytes are skipped because they are checked by the image report.
    const std::size_t checksum_at = kParamBlockOffset + kChecksumOffset;
    for (std::size_t i = 0; i < kImageSize; ++i) {
        if (i >= checksum_at && i < checksum_at + 4)
            continue;
        // Only the first differing byte is reported; its offset is given relative to the parameter
        // block.
        if (again[i] != bytes[i]) {
            problems.push_back("parameter block byte " + hex(i - kParamBlockOffset, 3) + " holds " +
                               std::to_string(static_cast<unsigned char>(bytes[i])) + " where no setting is");
            break;
        }
    }

    const std::size_t n = requests_in_use(p);
    // Records past the count must equal a default-constructed record; only the first one that
    // doesn't is named.
    for (std::size_t k = n; k < kRequestCapacity; ++k)
        if (decoded.requests[k] != RequestRecord{}) {
            problems.push_back(record_name(k) + " is past the request count " + std::to_string(n) +
                               " but not empty");
            break;
        }
    const std::size_t entries = entries_in_use(p);
    for (std::size_t k = entries; k < kIPListCapacity; ++k)
        if (decoded.ip_list[k] != IPEntry{}) {
            problems.push_back("IP list entry #" + std::to_string(k) + " is past the IP list count " +
                               std::to_string(entries) + " but not empty");
            break;
        }

    const std::size_t writes_from = write_list_start(decoded.requests, n);
    for (std::size_t k = 0; k < n; ++k) {
        const RequestRecord& r = decoded.requests[k];
        const std::string where = record_name(k) + ": ";
        const bool write = k >= writes_from;
        // write_list_start treats the on-change flag as the start of the write list, so a flagged
        // read record sits at or after writes_from. The else keeps that record from also being
        // reported as a read after the first write.
        if (is_read_function(r.function_code) && (r.write_flags & kWriteOnChange))
            problems.push_back(where + "a read request (function " + std::to_string(r.function_code) +
                               ") carries the on-change flag of write requests");
        else if (write && is_read_function(r.function_code))
            problems.push_back(where + "a read request (function " + std::to_string(r.function_code) +
                               ") after the first write request, " + record_name(writes_from) +
                               "; the read list comes first");
        // A multiple write of one point is refused, and the message names the single-write code
        // that would be used instead.
        if ((r.function_code == FunctionWriteMultipleCoils ||
             r.function_code == FunctionWriteMultipleRegisters) &&
            r.NPoint == 1)
            problems.push_back(where + "function " + std::to_string(r.function_code) +
                               " writes a single point, for which the function is " +
                               std::to_string(r.function_code == FunctionWriteMultipleCoils
                                                  ? FunctionWriteSingleCoil
                                                  : FunctionWriteSingleRegister));
        // The operation code and the little-endian flag only take effect with float conversion, so
        // either one set without it is refused.
        if (!(r.conversion_flags & kConversionFloat) &&
            ((r.conversion_flags & kConversionLittleEndian) || r.operation_code != 0))
            problems.push_back(where + "operation code " + std::to_string(r.operation_code) +
                               " or the little-endian flag without float conversion");
        if (r.Bit > kHighestBit)
            problems.push_back(where + "bit " + std::to_string(r.Bit) + " is outside 0..7");
        // Read requests need a poll time of at least 1, while write requests may use 0.
        const std::uint32_t lowest_poll_time = write ? 0 : 1;
        if (r.PollTime < lowest_poll_time || r.PollTime > kHighestPollTime)
            problems.push_back(where + "poll time " + std::to_string(r.PollTime) + " is outside " +
                               std::to_string(lowest_poll_time) + ".." + std::to_string(kHighestPollTime));
        if (r.MaxError > kHighestMaxError)
            problems.push_back(where + "max error " + std::to_string(r.MaxError) + " is outside 0.." +
                               std::to_string(kHighestMaxError));
    }
}

} // namespace

// Returns count when no record writes, so a table with no writes gets an empty write list. For
// example, codes 3, 3, 6, 4 with count 4 give 2: records 0..1 form the read list and 2..3 the
// write list.
std::size_t write_list_start(const std::array<RequestRecord, kRequestCapacity>& requests, std::size_t count) {
    count = std::min(count, kRequestCapacity);
    for (std::size_t k = 0; k < count; ++k)
        if (is_write_function(requests[k].function_code) || (requests[k].write_flags & kWriteOnChange))
            return k;
    return count;
}

namespace {

using TextBuffer = std::array<char, 32>;

// A uint32 has at most 10 digits, so it always fits the 32-char buffer. The returned view points
// into buffer and is valid only while buffer lives.
std::string_view number_text(std::uint32_t value, TextBuffer& buffer) {
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    return {buffer.data(), static_cast<std::size_t>(end - buffer.data())};
}

// Uses the length snprintf reports. For names like "operation code", even the largest value,
// "function code 4294967295", fits the buffer.
std::string_view code_text(const char* name, unsigned code, TextBuffer& buffer) {
    const int n = std::snprintf(buffer.data(), buffer.size(), "%s %u", name, code);
    return {buffer.data(), static_cast<std::size_t>(n)};
}

// The text of a field, a constant or written into `buffer`: one cell of a full table costs no
// allocation of its own.
std::string_view field_text(const RequestRecord& r, AccessList list, AccessField field, TextBuffer& buffer) {
    const bool on_float = (r.conversion_flags & kConversionFloat) != 0;
    switch (field) {
    case F::IP_Address: {
        char* p = buffer.data();
        for (int shift = 24; shift >= 0; shift -= 8) {
            p = std::to_chars(p, buffer.data() + buffer.size(), (r.slave_ip >> shift) & 0xFFu).ptr;
            if (shift > 0)
                *p++ = '.';
        }
        return {buffer.data(), static_cast<std::size_t>(p - buffer.data())};
    }
    case F::Port:
        return number_text(r.Port, buffer);
    case F::Slave_ID:
        return number_text(r.Slave_ID, buffer);
    // A read code and its matching write code share one type name; the list a row is in tells them
    // apart.
    case F::Type:
        switch (r.function_code) {
        case FunctionReadCoils:
        case FunctionWriteSingleCoil:
        case FunctionWriteMultipleCoils:
            return kCoilStatus;
        case FunctionReadDiscreteInputs:
            return kInputStatus;
        case FunctionReadHoldingRegisters:
        case FunctionWriteSingleRegister:
        case FunctionWriteMultipleRegisters:
            return kHoldingRegister;
        case FunctionReadInputRegisters:
            return kInputRegister;
        // Any other code is shown by its number, so the function never fails.
        default:
            return code_text("function code", r.function_code, buffer);
        }
    case F::Address:
        return number_text(r.Address, buffer);
    case F::NPoint:
        return number_text(r.NPoint, buffer);
    case F::PollTime:
        return number_text(r.PollTime, buffer);
    case F::OnChange:
        // OnChange exists only in the write list; read rows get an empty cell.
        return list == AccessList::Write ? yes_no(r.write_flags & kWriteOnChange) : "";
    case F::MaxError:
        return number_text(r.MaxError, buffer);
    case F::Position:
        return number_text(r.Position, buffer);
    case F::Bit:
        return number_text(r.Bit, buffer);
    case F::Float_Conv:
        return yes_no(on_float);
    case F::Endian:
        // Without float conversion the window keeps its default, which the compiler does not read.
        if (!on_float)
            return access_field(F::Endian).fallback;
        // The little-endian flag selects kEndians[0]; without it kEndians[1] is used.
        return r.conversion_flags & kConversionLittleEndian ? kEndians[0] : kEndians[1];
    case F::Operation:
        if (!on_float)
            return access_field(F::Operation).fallback;
        // Codes beyond the table of names fall back to "operation code N".
        if (r.operation_code < kOperations.size())
            return kOperations[r.operation_code];
        return code_text("operation code", r.operation_code, buffer);
    case F::Signed:
        return yes_no(r.conversion_flags & kConversionSigned);
    case F::Swap_W:
        return yes_no(r.write_flags & kWriteSwapW);
    case F::Swap:
        return yes_no(r.write_flags & kWriteSwap);
    case F::Mnemonic:
        return "";
    }
    // This point is reached only for a field value outside the enumerators.
    return "";
}

// Rows 1.. of `rows` from records [from, to); the rows after them emptied.
void fill_list(RowTable& rows, AccessList list, const DecodedImage& image, std::size_t from, std::size_t to) {
    // Row r holds record from + r - 1, so row 1 is the first record of the list.
    const int count = static_cast<int>(to - from);
    // Rows an earlier fill left: those up to the list end, then any after it.
    const int end = rows.list_end();
    // Rows left over from an earlier, longer fill are cleared, so a shorter list shows no stale
    // rows.
    for (int r = count + 1; r <= end; ++r)
        rows.clear_row_values(r);
    for (const int r : rows.rows_after_end_holding_data())
        if (r > count)
            rows.clear_row_values(r);
    // The (column, field) pairs are worked out once per list. access_column gives 0 for a field
    // that this list does not show, and such fields are skipped.
    std::array<std::pair<int, AccessField>, kAccessFieldCount> columns{};
    int used = 0;
    for (int f = 0; f < kAccessFieldCount; ++f)
        if (const int c = access_column(list, static_cast<AccessField>(f)))
            columns[static_cast<std::size_t>(used++)] = {c, static_cast<AccessField>(f)};
    for (int row = 1; row <= count; ++row) {
        const RequestRecord& record = image.requests[from + static_cast<std::size_t>(row - 1)];
        for (int i = 0; i < used; ++i) {
            const auto [column, field] = columns[static_cast<std::size_t>(i)];
            TextBuffer buffer;
            rows.set_cell(row, column, field_text(record, list, field, buffer));
        }
    }
}

} // namespace

// Copies the view into a string, so the result outlives the local buffer.
std::string request_field_text(const RequestRecord& r, AccessList list, AccessField field) {
    TextBuffer buffer;
    return std::string(field_text(r, list, field, buffer));
}

ParGenRecord settings_from_image(const ParamBlock& p) {
    using G = ParGenField;
    ParGenRecord record;
    // Each octet goes into consecutive fields starting at TCP_IP_1 and TCP_SM_1, which takes the
    // four octet fields of each group to be adjacent in ParGenField.
    for (int i = 0; i < 4; ++i) {
        record[static_cast<G>(static_cast<int>(G::TCP_IP_1) + i)] = std::to_string(p.IP_Address[i]);
        record[static_cast<G>(static_cast<int>(G::TCP_SM_1) + i)] = std::to_string(p.subnet_mask[i]);
    }
    // An all-255 gateway means "no gateway"; the gateway octet fields then keep the record's
    // defaults.
    const bool no_gateway = p.gateway == std::array<std::uint8_t, 4>{255, 255, 255, 255};
    record[G::TCP_EN_GAT] = no_gateway ? "0" : "1";
    if (!no_gateway)
        for (int i = 0; i < 4; ++i)
            record[static_cast<G>(static_cast<int>(G::TCP_GA_1) + i)] = std::to_string(p.gateway[i]);
    record[G::DNet_ID] = std::to_string(p.node_address);
    switch (p.baud_rate) {
    case 125000:
        record[G::DNet_Baud] = "0";
        break;
    case 250000:
        record[G::DNet_Baud] = "1";
        break;
    case 500000:
        record[G::DNet_Baud] = "2";
        break;
    default:
        // A rate no window offers is kept as text, so it still shows up, and it differs in
        // comparisons.
        record[G::DNet_Baud] = "baud rate " + std::to_string(p.baud_rate);
        break;
    }
    record[G::DNet_NB_IN] = std::to_string(p.input_size);
    record[G::DNet_NB_OUT] = std::to_string(p.output_size);
    // Only the value 1 reads as "1"; any other value reads as "0".
    record[G::DNet_En_Mod_Error] = p.error_check == 1 ? "1" : "0";
    record[G::DNet_Start_Add] = std::to_string(p.start_address);
    return record;
}

// The round-trip checks run only when the image decodes; otherwise only the report's problems are
// returned.
std::vector<std::string> decompile_problems(std::string_view bytes) {
    std::vector<std::string> problems = image_problems(bytes);
    const Result<DecodedImage> decoded = decode_image(bytes);
    if (decoded)
        check_round_trip(bytes, *decoded, problems);
    return problems;
}

// All checks run before files is touched, so on failure it keeps its earlier contents.
Status decompile_image(std::string_view bytes, ConfigurationFiles& files) {
    const std::vector<std::string> problems = decompile_problems(bytes);
    if (!problems.empty()) {
        std::string reason = "Not a configuration image that can be turned into files: " + problems.front();
        if (problems.size() > 1)
            reason += " (and " + std::to_string(problems.size() - 1) + " more)";
        return Status::failure(reason + ".");
    }
    const Result<DecodedImage> decoded = decode_image(bytes);
    files.settings = settings_from_image(decoded->param);
    const std::size_t n = requests_in_use(decoded->param);
    const std::size_t writes_from = write_list_start(decoded->requests, n);
    // Overwritten rather than made anew: the cells keep their buffers from an earlier call.
    fill_list(files.table->read, AccessList::Read, *decoded, 0, writes_from);
    fill_list(files.table->write, AccessList::Write, *decoded, writes_from, n);
    // The diagnosis rows are cleared and refilled, with IP list entry k going into row k + 1.
    files.diagnosis.rows.clear_values();
    for (std::size_t k = 0; k < entries_in_use(decoded->param); ++k)
        files.diagnosis.rows.set_cell(static_cast<int>(k) + 1, kDiagnosisIPColumn,
                                      ipv4_dotted(octets_value(decoded->ip_list[k])));
    return Status::success();
}

Result<ConfigurationFiles> decompile_image(std::string_view bytes) {
    ConfigurationFiles files;
    if (Status s = decompile_image(bytes, files); !s)
        return s;
    return files;
}

// created records whether this call made the folder, which decides how much to remove on failure.
Status write_configuration_folder(const fs::path& folder, const ConfigurationFiles& files) {
    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    bool created = false;
    if (status.type() == fs::file_type::not_found) {
        if (!fs::create_directories(folder, ec) || ec)
            return Status::failure("The folder \"" + shown_path(folder) +
                                   "\" cannot be created: " + ec.message());
        created = true;
    } else if (ec) {
        return Status::failure("The folder \"" + shown_path(folder) + "\" cannot be used: " + ec.message());
    } else if (!fs::is_directory(status)) {
        return Status::failure("\"" + shown_path(folder) + "\" is not a folder.");
    } else if (!fs::is_empty(folder, ec) || ec) {
        return Status::failure("The folder \"" + shown_path(folder) +
                               "\" already holds files; a configuration is written only into a new or "
                               "empty folder.");
    }
    // Like a new configuration: the bin folder is there for the image the update step writes.
    fs::create_directory(folder / "bin", ec);
    const CompileSources paths = CompileSources::in_folder(folder);
    // The three files are written in order, and writing stops at the first failure.
    Status s = write_pargen(paths.ParGen_File, files.settings);
    if (s)
        s = Write_Access_Table(paths.ModbusTCPM_SetAccess_File, *files.table);
    if (s)
        s = Write_Diagnosis_List(paths.Diagnosis_File, files.diagnosis);
    if (!s) {
        // Half a configuration is worse than none: what was written here goes again.
        if (created) {
            fs::remove_all(folder, ec);
        } else {
            for (const fs::path& file :
                 {paths.ParGen_File, paths.ModbusTCPM_SetAccess_File, paths.Diagnosis_File})
                fs::remove(file, ec);
            fs::remove(folder / "bin", ec);
        }
    }
    return s;
}

// ---- Comparison ---------------------------------------------------------------------------------

namespace {

// A request in short, for a row added or removed.
std::string request_short(const RequestRecord& r, AccessList list) {
    return "(" + request_field_text(r, list, F::IP_Address) + " port " + std::to_string(r.Port) + ", " +
           request_field_text(r, list, F::Type) + ", Address " + std::to_string(r.Address) + ", NPoint " +
           std::to_string(r.NPoint) + ")";
}

void diff_settings(const ParamBlock& a, const ParamBlock& b, std::vector<ImageDifference>& out) {
    // Settings are compared by their texts, so a baud rate no window offers still shows as a
    // difference.
    const ParGenRecord sa = settings_from_image(a);
    const ParGenRecord sb = settings_from_image(b);
    for (std::size_t i = 0; i < kParGenFieldCount; ++i)
        if (sa.values[i] != sb.values[i])
            out.push_back({DifferencePlace::Setting, DifferenceKind::Changed, 0,
                           pargen_key(static_cast<ParGenField>(i)), sa.values[i], sb.values[i]});
    // Fields of the block that no setting gives, by name.
    const struct {
        const char* name;
        std::uint32_t a, b;
    } fields[] = {
        {"DNet_NB_IN copy", a.input_size_copy, b.input_size_copy},
        {"DNet_NB_OUT copy", a.output_size_copy, b.output_size_copy},
        {"request table address", a.request_table_address, b.request_table_address},
        {"IP list address", a.ip_list_address, b.ip_list_address},
    };
    for (const auto& f : fields)
        if (f.a != f.b)
            out.push_back({DifferencePlace::Setting, DifferenceKind::Changed, 0, f.name, std::to_string(f.a),
                           std::to_string(f.b)});
}

void diff_list(AccessList list, const DecodedImage& a, std::size_t a_from, std::size_t a_to,
               const DecodedImage& b, std::size_t b_from, std::size_t b_to,
               std::vector<ImageDifference>& out) {
    const DifferencePlace place = list == AccessList::Read ? DifferencePlace::Read : DifferencePlace::Write;
    const std::size_t a_rows = a_to - a_from;
    const std::size_t b_rows = b_to - b_from;
    // Rows are paired by position, not by content. Inserting one record at the top shows every
    // later row as changed, plus one row added at the end.
    for (std::size_t i = 0; i < std::max(a_rows, b_rows); ++i) {
        if (i >= b_rows) {
            out.push_back(
                {place, DifferenceKind::Removed, i + 1, "", request_short(a.requests[a_from + i], list), ""});
            continue;
        }
        if (i >= a_rows) {
            out.push_back(
                {place, DifferenceKind::Added, i + 1, "", "", request_short(b.requests[b_from + i], list)});
            continue;
        }
        const RequestRecord& ra = a.requests[a_from + i];
        const RequestRecord& rb = b.requests[b_from + i];
        // Identical records produce nothing, not even a raw-field entry.
        if (ra == rb)
            continue;
        bool shown = false;
        auto changed = [&](const char* name, std::string ta, std::string tb) {
            out.push_back({place, DifferenceKind::Changed, i + 1, name, std::move(ta), std::move(tb)});
            shown = true;
        };
        for (int c = 1; c <= access_column_count(list); ++c) {
            const AccessField field = access_column_field(list, c);
            std::string ta = request_field_text(ra, list, field);
            std::string tb = request_field_text(rb, list, field);
            if (ta != tb)
                changed(access_field_name(field), std::move(ta), std::move(tb));
        }
        // What the fields do not show: the derived byte count, the reserved field and, when the texts
        // read alike, the raw codes and flags behind them.
        if (ra.byte_count != rb.byte_count)
            changed("byte count", std::to_string(ra.byte_count), std::to_string(rb.byte_count));
        if (ra.reserved != rb.reserved)
            changed("reserved", std::to_string(ra.reserved), std::to_string(rb.reserved));
        // The raw codes are listed only when no column text and neither byte count nor reserved
        // differed. An example is a flag bit that no column of this list shows.
        if (!shown) {
            const struct {
                const char* name;
                std::uint32_t a, b;
            } raw[] = {
                {"function code", ra.function_code, rb.function_code},
                {"operation code", ra.operation_code, rb.operation_code},
                {"conversion flags", ra.conversion_flags, rb.conversion_flags},
                {"write flags", ra.write_flags, rb.write_flags},
            };
            for (const auto& f : raw)
                if (f.a != f.b)
                    changed(f.name, std::to_string(f.a), std::to_string(f.b));
        }
    }
}

} // namespace

// Returns the status of the first image that fails to decode.
Result<std::vector<ImageDifference>> diff_images(std::string_view a_bytes, std::string_view b_bytes) {
    const Result<DecodedImage> a_decoded = decode_image(a_bytes);
    if (!a_decoded)
        return a_decoded.status();
    const Result<DecodedImage> b_decoded = decode_image(b_bytes);
    if (!b_decoded)
        return b_decoded.status();
    const DecodedImage& a = *a_decoded;
    const DecodedImage& b = *b_decoded;
    std::vector<ImageDifference> out;
    diff_settings(a.param, b.param, out);

    const std::size_t an = requests_in_use(a.param);
    const std::size_t bn = requests_in_use(b.param);
    // Each image is split by its own write_list_start, so read lists of different lengths are
    // still compared read list against read list.
    const std::size_t aw = write_list_start(a.requests, an);
    const std::size_t bw = write_list_start(b.requests, bn);
    diff_list(AccessList::Read, a, 0, aw, b, 0, bw, out);
    diff_list(AccessList::Write, a, aw, an, b, bw, bn, out);

    const std::size_t ae = entries_in_use(a.param);
    const std::size_t be = entries_in_use(b.param);
    // An entry past the shorter IP list is reported as added or removed; only entries present in
    // both images are compared by text.
    for (std::size_t k = 0; k < std::max(ae, be); ++k) {
        const std::string ta = k < ae ? ipv4_dotted(octets_value(a.ip_list[k])) : "";
        const std::string tb = k < be ? ipv4_dotted(octets_value(b.ip_list[k])) : "";
        if (k >= be)
            out.push_back(
                {DifferencePlace::Diagnosis, DifferenceKind::Removed, k + 1, "", "(" + ta + ")", ""});
        else if (k >= ae)
            out.push_back({DifferencePlace::Diagnosis, DifferenceKind::Added, k + 1, "", "", "(" + tb + ")"});
        else if (ta != tb)
            out.push_back({DifferencePlace::Diagnosis, DifferenceKind::Changed, k + 1, "IP_Address", ta, tb});
    }
    // Bytes that carry no value shown above (reserved areas, records past the counts, the checksum).
    if (out.empty())
        for (std::size_t i = 0; i < kImageSize; ++i)
            if (a_bytes[i] != b_bytes[i]) {
                out.push_back({DifferencePlace::Bytes, DifferenceKind::Changed, 0, "file offset " + hex(i, 4),
                               hex(static_cast<unsigned char>(a_bytes[i]), 2),
                               hex(static_cast<unsigned char>(b_bytes[i]), 2)});
                break;
            }
    return out;
}

// Empty text and text with a blank are quoted: "" becomes "\"\"" and "101" stays bare.
std::string difference_value(const std::string& text) {
    return text.empty() || text.find(' ') != std::string::npos ? "\"" + text + "\"" : text;
}

// Settings and bytes return at once, while list rows get a place prefix and a row number. For
// example, a Changed Read difference at row 3 gives "read 3: Address 100 -> 101".
std::string difference_text(const ImageDifference& d) {
    const auto value = difference_value;
    std::string out;
    switch (d.place) {
    case DifferencePlace::Setting:
        return "settings: " + d.field + " " + value(d.before) + " -> " + value(d.after);
    case DifferencePlace::Bytes:
        // Byte values are hex with no blanks, so they are shown unquoted.
        return "bytes: " + d.field + " " + d.before + " -> " + d.after;
    case DifferencePlace::Read:
        out = "read ";
        break;
    case DifferencePlace::Write:
        out = "write ";
        break;
    case DifferencePlace::Diagnosis:
        out = "diagnosis ";
        break;
    }
    out += std::to_string(d.row) + ": ";
    switch (d.kind) {
    case DifferenceKind::Added:
        return out + "added " + d.after;
    case DifferenceKind::Removed:
        return out + "removed " + d.before;
    case DifferenceKind::Changed:
        break;
    }
    return out + d.field + " " + value(d.before) + " -> " + value(d.after);
}

} // namespace qx
