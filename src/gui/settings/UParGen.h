#pragma once
// The Set Communication dialog: the converter's own parameters on Ethernet (Modbus TCP Master) and
// DeviceNet (DeviceNet Slave), loaded from ParGen.xml each time it opens and rewritten on OK once the
// record passes its checks. Either group can be collapsed to its caption line for the rest of the run.
#include <array>
#include <vector>

#include "core/common/file_io.h"
#include "core/settings/par_gen.h"
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/widgets/styled_dialog.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace qx::gui {

class CaptionGroupBox;
class StyledButton;

class TFParGen final : public StyledDialog, public LanguageWindow {
    Q_OBJECT
public:
    explicit TFParGen(ShellContext& context, QWidget* parent = nullptr);

    // Fills the controls from the active configuration's ParGen.xml (the defaults when it is missing)
    // and clears Is_Change. False, with the reader's error reported and the controls untouched, when
    // the file cannot be read: the dialog then does not show, so nothing can overwrite the file
    // unasked.
    bool FormShow() override;

    void Set_Lang() override;
    void Btn_OKClick();
    void Btn_CancelClick();
    // Cancel, Esc and the close box all end here: with changes not saved, the user is asked first.
    void reject() override;
    // Runs the save checks over the controls; the first failure is shown in an error box and the
    // field at fault takes the focus, its group expanded.
    bool Controllo_Dati();

    // The record as the controls hold it: edit texts unchanged, flags "1"/"0", the baud rate as the
    // selected index ("-1" when none is selected).
    ParGenRecord record_from_controls() const;

    // Whether the controls were edited since the last loading.
    bool is_changed() const { return Is_Change; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override; // KeyPress of the address edits
    void changeEvent(QEvent* event) override;                   // FormActivate

private:
    void FormActivate();
    void Btn_GB_Collapse(QAbstractButton* sender);
    void Btn_GB_Expande(QAbstractButton* sender);
    void On_Change();
    void On_Click();
    void Collapse_Expand_Creation();
    void Move_GroupBoxs();

    bool Is_Change = false;
    bool GB_Modbus_TCP_Master_Visible = true;
    bool GB_DNET_Slave_Visible = true;

    // Controls, named as the program knows them; their object names carry the same names.
    CaptionGroupBox* GB_Modbus_TCP_Master;
    QLabel* L_Modbus_TCP_Master_IP;
    QLineEdit* E_Modbus_TCP_Master_IP1;
    QLineEdit* E_Modbus_TCP_Master_IP2;
    QLineEdit* E_Modbus_TCP_Master_IP3;
    QLineEdit* E_Modbus_TCP_Master_IP4;
    QLabel* L_Modbus_TCP_Master_SM;
    QLineEdit* E_Modbus_TCP_Master_SM1;
    QLineEdit* E_Modbus_TCP_Master_SM2;
    QLineEdit* E_Modbus_TCP_Master_SM3;
    QLineEdit* E_Modbus_TCP_Master_SM4;
    QCheckBox* CB_Modbus_TCP_Master_GAT_En;
    QLineEdit* E_Modbus_TCP_Master_GAT1;
    QLineEdit* E_Modbus_TCP_Master_GAT2;
    QLineEdit* E_Modbus_TCP_Master_GAT3;
    QLineEdit* E_Modbus_TCP_Master_GAT4;
    QLabel* L_Modbus_TCP_Master_TimeOut;
    QLineEdit* E_TO_Modbus_TCP_Master;
    QLabel* L_Modbus_TCP_Master_Cyclic_Delay;
    QLineEdit* E_CD_Modbus_TCP_Master;
    QAbstractButton* Btn_Modbus_TCP_Master_Collapse;
    QAbstractButton* Btn_Modbus_TCP_Master_Expande;

    CaptionGroupBox* GB_DNET_Slave;
    QLabel* L_DNET_Slave_ID_Dev;
    QLineEdit* E_ID_DNET_Slave;
    QLabel* L_DNET_Slave_Baud;
    QComboBox* CB_Baud_DNET_Slave;
    QLabel* L_DNET_Slave_NByteIn;
    QLineEdit* E_NB_IN_DNET_Slave;
    QLabel* L_DNET_Slave_NByteOut;
    QLineEdit* E_NB_OUT_DNET_Slave;
    QLabel* L_DNET_Slave_ErrDiagn;
    QCheckBox* CB_DNET_Slave_EnChkModErr;
    QLabel* L_DNET_Slave_StartAddDNET;
    QLineEdit* E_DNET_Slave_StartAddDNET;
    QAbstractButton* Btn_DNET_Slave_Collapse;
    QAbstractButton* Btn_DNET_Slave_Expande;

    StyledButton* Btn_OK;
    StyledButton* Btn_Cancel;

    struct EditField {
        QLineEdit* edit;
        ParGenField field;
    };

    void FormCreate();
    void create_master_group();
    void create_slave_group();
    void create_dialog_buttons();
    void connect_group_controls();
    void list_edit_fields();
    // What each field's and box's focus policy is while its group is expanded.
    void remember_focus_policies();
    void name_controls();
    QLabel* label(QWidget* group, int left, int top);
    QLineEdit* edit(QWidget* group, int left, int top, int width);
    void address_row(QWidget* group, int top, std::array<QLineEdit*, 4>& row);
    // A collapsed group's fields leave the Tab order, so the keyboard never types into a field the
    // user cannot see; expanding restores them.
    void set_group_fields_focusable(QGroupBox* group, bool focusable);
    // "." in an address edit: one step along the address chain, or swallowed.
    void KeyPress(QLineEdit* sender);

    ShellContext& ctx_;
    // The file as this window read it, to tell at OK whether another program changed it since.
    FileStamp read_stamp_;
    std::vector<EditField> edit_fields_;
    std::array<QLineEdit*, 12> address_chain_{};
    struct FocusEntry {
        QWidget* widget;
        Qt::FocusPolicy policy;
    };
    std::vector<FocusEntry> focus_policies_;
};

} // namespace qx::gui
