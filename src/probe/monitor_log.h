#pragma once
// What the monitor leaves behind: a CSV log of every try, written through as it runs (a crash or a
// kill loses no line already written), and the predicted DeviceNet input area as hex.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/common/result.h"
#include "core/common/text.h"
#include "probe/monitor.h"

namespace qx::probe {

// The log's header line.
inline constexpr const char* kMonitorCsvHeader =
    "time,list,row,mnemonic,address,port,unit,function,start,count,result,ms,values";

// "ok", "time-out", "refused", "unreachable", "failed", "exception N", "not tried", "cancelled".
std::string result_word(const ProbeResult& result);

// One line of the log, without its line end.
std::string monitor_csv_line(const MonitorRequest& request, const ProbeResult& result,
                             std::chrono::system_clock::time_point when);

class MonitorCsvLog {
public:
    // Opens `path` for the log. A file that exists is refused unless `append`; a new or empty file
    // gets the header first.
    static Result<std::unique_ptr<MonitorCsvLog>> open(const std::filesystem::path& path, bool append);
    ~MonitorCsvLog();
    MonitorCsvLog(const MonitorCsvLog&) = delete;
    MonitorCsvLog& operator=(const MonitorCsvLog&) = delete;

    // Writes one line straight to the file (no buffer of the program's own).
    Status write(const MonitorRequest& request, const ProbeResult& result,
                 std::chrono::system_clock::time_point when);

private:
    MonitorCsvLog(std::FILE* file, std::filesystem::path path) : file_(file), path_(std::move(path)) {}
    Status write_line(const std::string& line);
    std::FILE* file_;
    std::filesystem::path path_;
};

// The area as hex: 16 bytes a line, each line led by its first byte's offset ("0000: 00 01 ...").
std::string area_hex(const std::vector<std::uint8_t>& area);

} // namespace qx::probe
