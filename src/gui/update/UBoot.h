#pragma once
// The Update Device dialog: the device's address, what to transfer and whether to read it back; Execute
// pings the device, writes the updater's job file and runs the updater, showing how it ended.
#include <array>
#include <chrono>

#include "platform/platform.h"
#include "shell/shell_context.h"
#include "shell/window_registry.h"
#include "widgets/styled_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace qx::slot::update_device {
inline constexpr int caption = 1002;
inline constexpr int description = 1003;
inline constexpr int ip_address = 1006;
inline constexpr int update_option = 1014;
inline constexpr int first_option = 1015; // 1015..1017, in the order of UpdateOption
inline constexpr int read_back = 1018;
inline constexpr int cancel = 1019;
inline constexpr int execute = 1020;
inline constexpr int first_ip_hint = 1021; // 1021..1024, one per address field
inline constexpr int options_hint = 1032;
inline constexpr int read_back_hint = 1033;
inline constexpr int cancel_hint = 1034;
inline constexpr int execute_hint = 1035;
inline constexpr int device_not_found = 1036;
inline constexpr int check_ip_address = 1037;
// The outcome line and the ICMP refusal (1040..1044).
inline constexpr int update_finished = 1040;
inline constexpr int update_failed = 1041; // followed by the exit code
inline constexpr int update_timed_out = 1042;
inline constexpr int update_running = 1043;
inline constexpr int icmp_unavailable = 1044; // followed by the system's reason
} // namespace qx::slot::update_device

namespace qx::gui {

class StyledButton;

class TFBoot final : public StyledDialog, public LanguageWindow, public UpdateWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 449;
    static constexpr int kAddressPanelHeight = 49;
    static constexpr int kOptionsPanelHeight = 72;
    static constexpr std::chrono::milliseconds kPingTimeout{400};
    static constexpr std::chrono::milliseconds kPingGiveUp{5000};

    explicit TFBoot(ShellContext& context, QWidget* parent = nullptr);

    // FormShow, then the dialog modally.
    int exec() override;
    void open() override;

    void set_Form_Type(int Type_Update) override { Form_Type = Type_Update; }
    void FormShow();
    void Set_Lang() override;
    void Btn_UpdateClick();
    // Pings the four fields' address; true when the device answered.
    bool Send_Ping();
    void PingReply(const platform::PingResult& reply);
    // Writes the job file from the fields; a failure is shown and false returned.
    bool Compile_XML_Parameter();

    // The four field texts joined with ".".
    std::string typed_address() const;

    int Form_Type = 1;
    int ping_res = 0;

    QWidget* P_IP_Address;
    QLabel* L_IP_Address;
    QLineEdit* E_IP1;
    QLineEdit* E_IP2;
    QLineEdit* E_IP3;
    QLineEdit* E_IP4;
    QWidget* P_Options;
    QLabel* L_Update_Option;
    QComboBox* CB_Update_Options;
    QCheckBox* CB_Update_Option_Read_Back;
    StyledButton* Btn_Cancel;
    StyledButton* Btn_Update;
    // How the last run of the updater ended; empty until one ran.
    QLabel* result_line;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override; // KeyPress of the address fields

private:
    void lay_out();
    void KeyPress(QLineEdit* sender);
    void run_updater();

    ShellContext& ctx_;
    std::array<QLineEdit*, 4> fields_{};
    // The system's reason when the last ping found no way to send ICMP at all.
    std::string icmp_refusal_;
};

} // namespace qx::gui
