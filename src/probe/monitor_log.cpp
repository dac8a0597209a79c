/*
 * Writes the monitor's tries as a CSV log and dumps an input area as hex. open() checks the file
 * first, then opens it in binary mode with no stdio buffer and writes the header to a new or empty
 * file. Each write() formats one line with monitor_csv_line and adds CRLF.
 */
#include "probe/monitor_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include "core/common/file_io.h"
#include "core/tables/csv.h"

namespace qx::probe {

namespace {

std::FILE* open_file(const std::filesystem::path& path, bool append) {
#ifdef _WIN32
    // On Windows a path's c_str() is wide, hence _wfopen; binary mode keeps the CRLF from being
    // translated.
    return _wfopen(path.c_str(), append ? L"ab" : L"wb");
#else
    return std::fopen(path.c_str(), append ? "ab" : "wb");
#endif
}

std::string function_text(const ProbeRequest& q) {
    return std::to_string(q.function);
}

} // namespace

std::string result_word(const ProbeResult& r) {
    // The JSON keys of the prober, except where a log read by people says it better.
    switch (r.outcome) {
    case Outcome::Exception:
        // Example: an exception with code 2 reads "exception 2"; outcomes not listed here take
        // outcome_key's word.
        return "exception " + std::to_string(r.exception);
    case Outcome::Timeout:
        return "time-out";
    case Outcome::Invalid:
        return "not tried";
    default:
        return outcome_key(r.outcome);
    }
}

std::string monitor_csv_line(const MonitorRequest& m, const ProbeResult& r,
                             std::chrono::system_clock::time_point when) {
    const ProbeRequest& q = m.request;
    std::string values;
    // Values are joined by single spaces, e.g. "1 0 17", so they stay one CSV field.
    for (const std::uint16_t v : r.values) {
        if (!values.empty())
            values += ' ';
        values += std::to_string(v);
    }
    char ms[32];
    // One decimal: 12.34 ms is logged as 12.3.
    std::snprintf(ms, sizeof ms, "%.1f", r.ms);
    // Rows with function 0 are labelled diagnosis; all others by their list.
    const std::string fields[] = {rfc3339_utc_ms(when),
                                  q.function == 0              ? "diagnosis"
                                  : q.list == AccessList::Read ? "read"
                                                               : "write",
                                  std::to_string(q.row),
                                  m.mnemonic,
                                  q.address,
                                  std::to_string(q.port),
                                  std::to_string(q.unit),
                                  function_text(q),
                                  std::to_string(q.start),
                                  std::to_string(q.count),
                                  result_word(r),
                                  ms,
                                  values};
    std::string line;
    append_csv_record(line, {std::begin(fields), std::end(fields)});
    // Any line end the record ends with is removed, because write_line adds its own CRLF.
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

Result<std::unique_ptr<MonitorCsvLog>> MonitorCsvLog::open(const std::filesystem::path& path, bool append) {
    std::error_code ec;
    const bool exists = std::filesystem::exists(path, ec);
    // An existing file is only ever appended to, never overwritten.
    if (exists && !append)
        return Status::failure(shown_path(path) + ": the file exists; --append adds to it");
    if (exists && !std::filesystem::is_regular_file(path, ec))
        return Status::failure(shown_path(path) + ": not a regular file");
    // An existing but empty file opened for appending still gets the header.
    const bool empty = !exists || std::filesystem::file_size(path, ec) == 0;
    std::FILE* f = open_file(path, append);
    if (!f)
        return Status::failure(shown_path(path) + ": " + std::strerror(errno));
    std::setvbuf(f, nullptr, _IONBF, 0); // every line goes to the system as it is written
    // The constructor is private, so the log is made with new.
    std::unique_ptr<MonitorCsvLog> log(new MonitorCsvLog(f, path));
    if (empty)
        if (Status s = log->write_line(kMonitorCsvHeader); !s)
            return s;
    return log;
}

MonitorCsvLog::~MonitorCsvLog() {
    std::fclose(file_);
}

Status MonitorCsvLog::write(const MonitorRequest& request, const ProbeResult& result,
                            std::chrono::system_clock::time_point when) {
    return write_line(monitor_csv_line(request, result, when));
}

Status MonitorCsvLog::write_line(const std::string& line) {
    const std::string out = line + "\r\n";
    // A short write returns the path with the errno text.
    if (std::fwrite(out.data(), 1, out.size(), file_) != out.size())
        return Status::failure(shown_path(path_) + ": " + std::strerror(errno));
    return Status::success();
}

std::string area_hex(const std::vector<std::uint8_t>& area) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (std::size_t at = 0; at < area.size(); at += 16) {
        char offset[24];
        // Example: 20 bytes give two lines, "0000:" with 16 bytes and "0010:" with 4; an empty
        // area gives an empty string.
        std::snprintf(offset, sizeof offset, "%04zX:", at);
        out += offset;
        for (std::size_t k = at; k < at + 16 && k < area.size(); ++k) {
            out += ' ';
            out += digits[area[k] >> 4];
            out += digits[area[k] & 15];
        }
        out += '\n';
    }
    return out;
}

} // namespace qx::probe
