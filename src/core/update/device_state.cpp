/*
 * Writes and reads the state file's text. state_file_text writes the fixed first line and one
 * key=value line for each field. parse_state_file walks the text line by line, maps each name back
 * through the same two tables, and accepts a text only when it holds the first line and all three
 * state keys. Both directions share kPrograms and kBankStates, so a name added to a table is
 * written and read alike.
 */
#include "core/update/device_state.h"

#include <array>
#include <charconv>
#include <utility>

namespace qx::update {

namespace {

constexpr std::string_view kFirstLine = "Ethernet_Update state 1";

constexpr std::array<std::pair<DeviceProgram, std::string_view>, 3> kPrograms{{
    {DeviceProgram::Unknown, "unknown"},
    {DeviceProgram::Application, "application"},
    {DeviceProgram::BootLoader, "boot_loader"},
}};

constexpr std::array<std::pair<BankState, std::string_view>, 5> kBankStates{{
    {BankState::Unchanged, "unchanged"},
    {BankState::Erased, "erased"},
    {BankState::HalfWritten, "half_written"},
    {BankState::Refused, "refused"},
    {BankState::Valid, "valid"},
}};

template <typename T, std::size_t N>
std::string_view name_of(const std::array<std::pair<T, std::string_view>, N>& names, T value) {
    for (const auto& [v, name] : names)
        if (v == value)
            return name;
    // A value missing from the table is written as the table's first name, "unknown" or
    // "unchanged".
    return names.front().second;
}

template <typename T, std::size_t N>
bool value_of(const std::array<std::pair<T, std::string_view>, N>& names, std::string_view name, T& value) {
    for (const auto& [v, n] : names)
        if (n == name) {
            value = v;
            return true;
        }
    return false;
}

} // namespace

std::string state_file_text(const StateReport& report) {
    std::string out(kFirstLine);
    out += "\ndevice=" + std::string(name_of(kPrograms, report.state.program));
    out += "\nfirmware=" + std::string(name_of(kBankStates, report.state.firmware));
    out += "\nconfiguration=" + std::string(name_of(kBankStates, report.state.configuration));
    if (report.result)
        out += "\nresult=" + std::to_string(*report.result);
    return out + "\n";
}

std::optional<StateReport> parse_state_file(std::string_view text) {
    StateReport report;
    bool first = true;
    // Each flag records that its key was read with a known value, and all three must be set at the
    // end.
    bool program = false, firmware = false, configuration = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no newline is still read, and the loop then ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Lines ending in CR LF read the same as lines ending in LF.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (first) {
            if (line != kFirstLine)
                return std::nullopt;
            first = false;
            continue;
        }
        const std::size_t equals = line.find('=');
        // A line without '=', such as an empty one, is passed over.
        if (equals == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, equals);
        const std::string_view value = line.substr(equals + 1);
        bool ok = true;
        if (key == "device") {
            ok = program = value_of(kPrograms, value, report.state.program);
        } else if (key == "firmware") {
            ok = firmware = value_of(kBankStates, value, report.state.firmware);
        } else if (key == "configuration") {
            ok = configuration = value_of(kBankStates, value, report.state.configuration);
        } else if (key == "result") {
            int code = 0;
            const auto [at, ec] = std::from_chars(value.data(), value.data() + value.size(), code);
            // The whole value must be a decimal int, so "3x", an empty value or one out of int's
            // range makes the file unreadable.
            ok = !value.empty() && ec == std::errc() && at == value.data() + value.size();
            report.result = code;
        }
        if (!ok)
            return std::nullopt;
    }
    if (first || !program || !firmware || !configuration)
        return std::nullopt;
    return report;
}

} // namespace qx::update
