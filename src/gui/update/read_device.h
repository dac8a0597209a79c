#pragma once
// The Read from Device dialog: the device's address and what to do with its configuration. Read pings
// the device, writes the updater's job file and runs the updater with the switch that reads the
// configuration area into a file; then the configuration is saved as a new one (opened by the main
// window once the dialog is closed) or compared with the open one, whose differences a small window
// lists.
#include <QString>
#include <string>
#include <string_view>
#include <vector>

#include "core/image/decompiler.h"
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/update/device_address.h"
#include "gui/widgets/styled_dialog.h"
#include "platform/platform.h"

class QLabel;
class QPlainTextEdit;
class QRadioButton;

namespace qx::gui {

class StyledButton;

// A difference as this window lists it: the field by the label or column header of the window that
// edits it, the file in brackets: "ID Device (ParGen.xml): 1 -> 2", "Modbus Read 3, Address
// (ModbusTCPM_SetAccess.xml): 100 -> 101", "Errors / Diagnosis 2 (Diagnosis.xml): added (10.0.0.5)".
// Fields no window shows keep their names; differing bytes read as `qxcfg diff` gives them.
QString window_difference_text(const ImageDifference& difference, const StringTable& strings);

// The differences between the open configuration and the device's, one a line, to read and copy.
class TFReadDifferences final : public StyledDialog, public LanguageWindow {
    Q_OBJECT
public:
    explicit TFReadDifferences(ShellContext& context, QWidget* parent = nullptr);

    // One line per difference, in the windows' words (window_difference_text).
    void set_differences(const std::vector<ImageDifference>& differences);
    void Set_Lang() override;

private:
    // Puts the whole text on the clipboard.
    void Btn_CopyClick();

    ShellContext& ctx_;
    QPlainTextEdit* M_Differences;
    StyledButton* Btn_Copy;
    StyledButton* Btn_Close;
};

class TFReadDevice final : public StyledDialog, public LanguageWindow {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 449;
    static constexpr int kAddressPanelHeight = DeviceAddressRow::kPanelHeight;
    static constexpr int kChoicePanelHeight = 124;
    static constexpr int kResultLineHeight = 17; // one line; more when the outcome needs them

    explicit TFReadDevice(ShellContext& context, QWidget* parent = nullptr);

    // The address (the last one used, else the open configuration's) and the choice for this showing.
    bool FormShow() override;
    void Set_Lang() override;

    // The configuration saved by the last Read, which the main window opens; empty when none.
    const std::string& saved_configuration() const { return saved_; }
    // The differences window; null until the first comparison that found any.
    TFReadDifferences* differences_window() const { return differences_; }

private:
    void lay_out();
    void Btn_ReadClick();
    // The result line's text for how a run of the updater that did not read ended.
    QString outcome_text(const platform::RunResult& run) const;
    // Shows the outcome in the result line, which grows the dialog to show it whole.
    void show_result(const QString& text);
    // Runs the updater that reads the device into a temporary file; the image, or empty with the
    // outcome already shown.
    std::string read_image();
    void save_as_new(std::string_view image);
    void compare_with_open(std::string_view image);

    ShellContext& ctx_;
    DeviceAddressRow* address_ = nullptr;
    DevicePing ping_;
    std::string saved_;
    TFReadDifferences* differences_ = nullptr;
    QWidget* P_IP_Address;
    QLabel* L_IP_Address;
    QWidget* P_Choice;
    QLabel* L_Exchange_Stops;
    QLabel* L_What_To_Do;
    QRadioButton* RB_Save;
    QRadioButton* RB_Compare;
    // How the last Read ended; empty until one ran.
    QLabel* result_line;
    StyledButton* Btn_Cancel;
    StyledButton* Btn_Read;
};

} // namespace qx::gui
