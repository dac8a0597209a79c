#pragma once
// What the dialogs that talk to a device share: their frame and buttons, the panel with the row of
// four address fields (the "." key moves on, a pasted address fills the row), the ping that makes
// sure the device is there with its three ways of failing, and the address the open configuration
// gives the device.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/update/device_state.h"
#include "platform/platform.h"

class QLabel;
class QLineEdit;
class QTemporaryDir;
class QWidget;

namespace qx {
struct AppState;
class StringTable;
} // namespace qx

namespace qx::gui {

class MessageService;
class StyledButton;
class StyledDialog;

// A fixed single border with the system menu only, and the button panel's Cancel left of the wide
// button that acts, at its right end.
void frame_device_dialog(StyledDialog& dialog, int client_width, StyledButton* cancel, StyledButton* action);

// The panel P_IP_Address across the dialog below its title panel: the label L_IP_Address and the four
// octet fields E_IP1..E_IP4 under it with a "." between them, each starting at "0".
class DeviceAddressRow final : public QObject {
    Q_OBJECT
public:
    static constexpr int kPanelHeight = 49;
    static constexpr int kEditWidth = 40;
    static constexpr int kEditHeight = 21;

    DeviceAddressRow(QWidget* dialog, int width);

    QWidget* panel() const { return panel_; }
    QLabel* label() const { return label_; }
    const std::array<QLineEdit*, 4>& fields() const { return fields_; }
    // The four field texts joined with ".".
    std::string typed() const;
    // Puts the four numbers of a dotted address into the fields; false (fields unchanged) when
    // `address` is not four parts.
    bool set_address(const std::string& address);
    // The label's text and the per-octet tool tips of the string table.
    void set_texts(const StringTable& strings);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override; // the "." key of the fields

private:
    QWidget* panel_;
    QLabel* label_;
    std::array<QLineEdit*, 4> fields_{};
};

// The address the open configuration's communication settings give the device (TCP_IP_1..4 joined
// with "."); their defaults when the file is missing.
std::string configuration_device_address(const AppState& state);

// Pings a device until it answered twice, or for kGiveUp without an answer, each echo waiting at
// most kTimeout in a worker thread while the windows keep being served.
class DevicePing {
public:
    static constexpr std::chrono::milliseconds kTimeout{400};
    static constexpr std::chrono::milliseconds kGiveUp{5000};

    // True when the device answered.
    bool run(platform::Pinger& pinger, const std::string& address);
    void PingReply(const platform::PingResult& reply);
    // The failure of the last run, over `parent`: no ICMP at all (with the system's reason), no
    // answer, or an address that cannot be pinged.
    void report_failure(MessageService& messages, const StringTable& strings, QWidget* parent) const;

    // 0 while waiting, 1 answered, 2 not answered.
    int ping_res = 0;

private:
    // The system's reason when the last run found no way to send ICMP at all.
    std::string icmp_refusal_;
};

// The state file of the one run of the updater that happens in its life: in a folder of its own, named
// to the updater through QX_UPDATE_STATE_FILE, which an updater that knows no state file passes over.
class UpdaterStateFile {
public:
    UpdaterStateFile();
    ~UpdaterStateFile();
    UpdaterStateFile(const UpdaterStateFile&) = delete;
    UpdaterStateFile& operator=(const UpdaterStateFile&) = delete;
    // What the updater wrote last; nothing when it wrote nothing this program can read.
    std::optional<update::StateReport> report() const;

private:
    std::unique_ptr<QTemporaryDir> folder_;
    std::optional<QByteArray> previous_;
};

// `line`, then what a run of the updater left the device in and what to do, when that is anything
// but the device running its application with what it held or what it was loaded with.
QString with_device_state(const QString& line, const StringTable& strings,
                          const std::optional<update::StateReport>& report);

// Lets a result line take the lines its text needs at its width (at least `one_line_height`); the
// height it grew by.
int fit_result_line(QLabel* line, int one_line_height);

// Disables the widget for the life of the guard, and enables it again however the handler ends.
class BusyGuard {
public:
    explicit BusyGuard(QWidget* widget);
    ~BusyGuard();
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    QWidget* widget_;
};

} // namespace qx::gui
