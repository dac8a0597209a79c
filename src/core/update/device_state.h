#pragma once
// What a run of the updater left the device in, as far as the updater knows: which of its programs
// runs and what became of its firmware and configuration. The updater writes it into the state file
// (docs/update-protocol.md, section 9) whenever it changes and once more with the exit code at its
// end; the configurator reads it to tell the user what to do after a run that did not succeed.
#include <optional>
#include <string>
#include <string_view>

namespace qx::update {

// The updater's switch and the environment variable that name the state file. The configurator uses
// the variable, which an updater that knows no state file passes over.
inline constexpr const char* kStateFileSwitch = "--state-file";
inline constexpr const char* kStateFileVariable = "QX_UPDATE_STATE_FILE";

enum class DeviceProgram {
    Unknown,     // not asked yet, or a request that would move it got no answer
    Application, // its data exchange runs
    BootLoader,  // its data exchange is stopped until it is restarted or started by GoToApp
};

enum class BankState {
    Unchanged,   // nothing was sent that changes it
    Erased,      // an Erase or a WriteBegin that starts afresh was sent: the bank may be blank
    HalfWritten, // part of it was written, or all of it but not yet marked valid (a firmware's CSS)
    Refused,     // all of it was written, but the device refused the configuration image
    Valid,       // written, verified and marked valid in this run
};

struct DeviceState {
    DeviceProgram program = DeviceProgram::Unknown;
    BankState firmware = BankState::Unchanged;
    BankState configuration = BankState::Unchanged;
    bool operator==(const DeviceState&) const = default;
};

// The bank may hold nothing the device can use after this run.
inline bool bank_lost(BankState state) {
    return state == BankState::Erased || state == BankState::HalfWritten || state == BankState::Refused;
}

// The state file: a first line "Ethernet_Update state 1", then key=value lines: device, firmware,
// configuration and, only at the end of a run, result (the exit code).
struct StateReport {
    DeviceState state;
    std::optional<int> result; // none: the updater was stopped before its end
};
std::string state_file_text(const StateReport& report);
// Nothing for a text that is not a state file or holds a value this program does not know; keys it
// does not know are passed over.
std::optional<StateReport> parse_state_file(std::string_view text);

} // namespace qx::update
