#pragma once
// The Update Device dialog: the device's address, what to transfer and whether to read it back; Execute
// makes sure of the device and the configuration, pings the device, writes the updater's job file and
// runs the updater, showing how it ended.
#include <string>

#include "core/strings/slots.h"
#include "core/strings/string_table.h"
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/update/device_address.h"
#include "gui/widgets/styled_dialog.h"
#include "platform/platform.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace qx::gui {

class StyledButton;

class TFBoot final : public StyledDialog, public LanguageWindow, public UpdateWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 449;
    static constexpr int kAddressPanelHeight = DeviceAddressRow::kPanelHeight;
    static constexpr int kOptionsPanelHeight = 72;
    static constexpr int kResultLineHeight = 17; // one line; more when the outcome needs them

    explicit TFBoot(ShellContext& context, QWidget* parent = nullptr);

    void set_Form_Type(int Type_Update) override { Form_Type = Type_Update; }
    // Fills the fields and options for this showing; every way of showing the dialog runs it first.
    bool FormShow() override;
    void Set_Lang() override;
    // The kind of update set_Form_Type gave last; 1 shows the address and the options.
    int form_type() const { return Form_Type; }

private:
    // Pings the four fields' address; true when the device answered.
    bool Send_Ping();
    // The four field texts joined with ".".
    std::string typed_address() const;
    void Btn_UpdateClick();
    // Writes the job file from the fields; a failure is shown and false returned.
    bool Compile_XML_Parameter();
    // The device address the open configuration's communication settings give (TCP_IP_1..4 joined
    // with "."); their defaults when the file is missing.
    std::string configuration_address() const;
    // The result line's text for how a run of the updater ended.
    QString outcome_text(const platform::RunResult& run) const;
    // Shows the outcome in the result line, which grows the dialog to show it whole.
    void show_result(const QString& text);
    // Execute names what the chosen option loads.
    void name_execute();

    void lay_out();
    void run_updater();
    void show_configuration();
    // The checks before the ping; false when the user goes back or a file is missing (already said).
    bool ready_to_load();

    ShellContext& ctx_;
    DeviceAddressRow* address_ = nullptr;
    DevicePing ping_;

    int Form_Type = 1;

    // Controls, named as the program knows them; their object names carry the same names.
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
    // The configuration Execute loads: its name and the device address it sets.
    QLabel* L_Configuration_Caption;
    QLabel* L_Configuration;
    StyledButton* Btn_Cancel;
    StyledButton* Btn_Update;
    // How the last run of the updater ended; empty until one ran.
    QLabel* result_line;
};

} // namespace qx::gui
