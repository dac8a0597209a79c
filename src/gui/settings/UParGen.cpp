#include "gui/settings/UParGen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <algorithm>
#include <string>

#include "core/shell/app_state.h"
#include "core/strings/slots.h"
#include "gui/tables/review_question.h"
#include "gui/widgets/address_keys.h"
#include "gui/widgets/caption_group_box.h"
#include "gui/widgets/fitting_text.h"
#include "gui/widgets/glyph_box_button.h"
#include "gui/widgets/look.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"

namespace qx::gui {

namespace {

constexpr int kClientWidth = 312;
constexpr int kGroupLeft = 8;
constexpr int kGroupWidth = 296;
constexpr int kFirstGroupTop = 70;
constexpr int kGroupGap = 6;
constexpr int kGroupBottomMargin = 15;
constexpr int kCollapsedHeight = 26; // the caption line only
constexpr int kButtonsGap = 13;
constexpr int kClientBottomMargin = 54;
constexpr int kEditHeight = 21;
constexpr int kCheckBoxHeight = 17;
constexpr int kDialogButtonWidth = 112;
constexpr int kDialogButtonHeight = 28;
constexpr int kToggleLeft = 280;
constexpr int kToggleTop = 10;
// Room of the labels, up to the control on their right: the edits at 82 and 148, the start address
// edit at 214, the toggles at 280; 4 pixels kept free before each.
constexpr int kShortLabelRoom = 82 - 16 - 4;
constexpr int kMiddleLabelRoom = 148 - 16 - 4;
constexpr int kStartAddressLabelRoom = 214 - 32 - 4;
constexpr int kRowLabelRoom = 280 - 16 - 4;
constexpr std::array<int, 4> kOctetLefts{16, 82, 148, 214};
constexpr std::array<int, 3> kDotLefts{77, 143, 209};

int bottom_of(const QWidget* w) {
    return w->y() + w->height();
}

} // namespace

TFParGen::TFParGen(ShellContext& context, QWidget* parent)
    : StyledDialog(Sizing::Fixed, kClientWidth, 635, parent), ctx_(context) {
    FormCreate();
}

QLabel* TFParGen::label(QWidget* group, int left, int top) {
    auto* l = new QLabel(group);
    l->move(left, top);
    return l;
}

QLineEdit* TFParGen::edit(QWidget* group, int left, int top, int width) {
    auto* e = new QLineEdit(group);
    e->setGeometry(left, top, width, kEditHeight);
    connect(e, &QLineEdit::textChanged, this, &TFParGen::On_Change);
    return e;
}

void TFParGen::address_row(QWidget* group, int top, std::array<QLineEdit*, 4>& row) {
    for (std::size_t i = 0; i < row.size(); ++i)
        row[i] = edit(group, kOctetLefts[i], top, 60);
    for (int left : kDotLefts)
        label(group, left, top + 3)->setText(QStringLiteral("."));
}

void TFParGen::FormCreate() {
    setObjectName(QStringLiteral("FParGen"));
    // A fixed frame with the close box only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    // OK and Cancel follow the groups when they collapse, so they sit in the client area itself.
    button_panel()->hide();

    // The controls are created in reading order, which is also their Tab order.
    create_master_group();
    create_slave_group();
    create_dialog_buttons();
    connect_group_controls();
    list_edit_fields();
    remember_focus_policies();

    for (QWidget* w : std::initializer_list<QWidget*>{L_DNET_Slave_ErrDiagn, CB_DNET_Slave_EnChkModErr,
                                                      L_DNET_Slave_StartAddDNET, E_DNET_Slave_StartAddDNET})
        w->setVisible(true);
    name_controls();
    Collapse_Expand_Creation();
    Move_GroupBoxs();
    Set_Lang();
}

void TFParGen::create_master_group() {
    GB_Modbus_TCP_Master = new CaptionGroupBox(this);
    QGroupBox* mb = GB_Modbus_TCP_Master;
    L_Modbus_TCP_Master_IP = label(mb, 16, 24);
    std::array<QLineEdit*, 4> ip{};
    address_row(mb, 43, ip);
    L_Modbus_TCP_Master_SM = label(mb, 16, 79);
    std::array<QLineEdit*, 4> sm{};
    address_row(mb, 98, sm);
    CB_Modbus_TCP_Master_GAT_En = new QCheckBox(mb);
    CB_Modbus_TCP_Master_GAT_En->setGeometry(16, 134, 257, kCheckBoxHeight);
    std::array<QLineEdit*, 4> gat{};
    address_row(mb, 154, gat);
    L_Modbus_TCP_Master_TimeOut = label(mb, 16, 191);
    E_TO_Modbus_TCP_Master = edit(mb, 148, 188, 126);
    L_Modbus_TCP_Master_Cyclic_Delay = label(mb, 16, 225);
    E_CD_Modbus_TCP_Master = edit(mb, 148, 222, 126);
    Btn_Modbus_TCP_Master_Collapse = new GlyphBoxButton(Glyph::Collapse, mb);
    Btn_Modbus_TCP_Master_Expande = new GlyphBoxButton(Glyph::Expand, mb);

    E_Modbus_TCP_Master_IP1 = ip[0];
    E_Modbus_TCP_Master_IP2 = ip[1];
    E_Modbus_TCP_Master_IP3 = ip[2];
    E_Modbus_TCP_Master_IP4 = ip[3];
    E_Modbus_TCP_Master_SM1 = sm[0];
    E_Modbus_TCP_Master_SM2 = sm[1];
    E_Modbus_TCP_Master_SM3 = sm[2];
    E_Modbus_TCP_Master_SM4 = sm[3];
    E_Modbus_TCP_Master_GAT1 = gat[0];
    E_Modbus_TCP_Master_GAT2 = gat[1];
    E_Modbus_TCP_Master_GAT3 = gat[2];
    E_Modbus_TCP_Master_GAT4 = gat[3];

    address_chain_ = {ip[0], ip[1], ip[2], ip[3], sm[0], sm[1], sm[2], sm[3], gat[0], gat[1], gat[2], gat[3]};
    for (const auto& row : {ip, sm, gat})
        spread_pasted_address(row);
    for (QLineEdit* e : address_chain_)
        e->installEventFilter(this);
}

void TFParGen::create_slave_group() {
    GB_DNET_Slave = new CaptionGroupBox(this);
    QGroupBox* dn = GB_DNET_Slave;
    L_DNET_Slave_ID_Dev = label(dn, 16, 24);
    E_ID_DNET_Slave = edit(dn, 82, 21, 192);
    L_DNET_Slave_Baud = label(dn, 16, 58);
    CB_Baud_DNET_Slave = new QComboBox(dn);
    CB_Baud_DNET_Slave->setGeometry(82, 55, 192, 22);
    // The rates are fixed texts, not translated; the file stores the index.
    for (const char* rate : kPargenBaudRates)
        CB_Baud_DNET_Slave->addItem(QString::fromLatin1(rate));
    connect(CB_Baud_DNET_Slave, &QComboBox::currentIndexChanged, this, &TFParGen::On_Change);
    L_DNET_Slave_NByteIn = label(dn, 16, 92);
    E_NB_IN_DNET_Slave = edit(dn, 148, 89, 126);
    L_DNET_Slave_NByteOut = label(dn, 16, 126);
    E_NB_OUT_DNET_Slave = edit(dn, 148, 123, 126);
    L_DNET_Slave_ErrDiagn = label(dn, 16, 160);
    CB_DNET_Slave_EnChkModErr = new QCheckBox(dn);
    CB_DNET_Slave_EnChkModErr->setGeometry(32, 180, 233, kCheckBoxHeight);
    L_DNET_Slave_StartAddDNET = label(dn, 32, 214);
    E_DNET_Slave_StartAddDNET = edit(dn, 214, 211, 60);
    E_DNET_Slave_StartAddDNET->installEventFilter(this);
    Btn_DNET_Slave_Collapse = new GlyphBoxButton(Glyph::Collapse, dn);
    Btn_DNET_Slave_Expande = new GlyphBoxButton(Glyph::Expand, dn);
}

void TFParGen::create_dialog_buttons() {
    Btn_OK = new StyledButton(Glyph::Ok, this);
    Btn_Cancel = new StyledButton(Glyph::Cancel, this);
    connect(Btn_OK, &QAbstractButton::clicked, this, &TFParGen::Btn_OKClick);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &TFParGen::Btn_CancelClick);
    set_default_button(Btn_OK);
}

void TFParGen::connect_group_controls() {
    for (QCheckBox* box : {CB_Modbus_TCP_Master_GAT_En, CB_DNET_Slave_EnChkModErr})
        connect(box, &QCheckBox::toggled, this, &TFParGen::On_Click);
    for (QAbstractButton* b : {Btn_Modbus_TCP_Master_Collapse, Btn_DNET_Slave_Collapse})
        connect(b, &QAbstractButton::clicked, this, [this, b] { Btn_GB_Collapse(b); });
    for (QAbstractButton* b : {Btn_Modbus_TCP_Master_Expande, Btn_DNET_Slave_Expande})
        connect(b, &QAbstractButton::clicked, this, [this, b] { Btn_GB_Expande(b); });
}

void TFParGen::list_edit_fields() {
    using F = ParGenField;
    edit_fields_ = {
        {E_Modbus_TCP_Master_IP1, F::TCP_IP_1},
        {E_Modbus_TCP_Master_IP2, F::TCP_IP_2},
        {E_Modbus_TCP_Master_IP3, F::TCP_IP_3},
        {E_Modbus_TCP_Master_IP4, F::TCP_IP_4},
        {E_Modbus_TCP_Master_SM1, F::TCP_SM_1},
        {E_Modbus_TCP_Master_SM2, F::TCP_SM_2},
        {E_Modbus_TCP_Master_SM3, F::TCP_SM_3},
        {E_Modbus_TCP_Master_SM4, F::TCP_SM_4},
        {E_Modbus_TCP_Master_GAT1, F::TCP_GA_1},
        {E_Modbus_TCP_Master_GAT2, F::TCP_GA_2},
        {E_Modbus_TCP_Master_GAT3, F::TCP_GA_3},
        {E_Modbus_TCP_Master_GAT4, F::TCP_GA_4},
        {E_TO_Modbus_TCP_Master, F::TCP_TimeOut},
        {E_CD_Modbus_TCP_Master, F::TCP_CyclicT},
        {E_ID_DNET_Slave, F::DNet_ID},
        {E_NB_IN_DNET_Slave, F::DNet_NB_IN},
        {E_NB_OUT_DNET_Slave, F::DNet_NB_OUT},
        {E_DNET_Slave_StartAddDNET, F::DNet_Start_Add},
    };
}

void TFParGen::remember_focus_policies() {
    for (const EditField& f : edit_fields_)
        focus_policies_.push_back({f.edit, f.edit->focusPolicy()});
    for (QWidget* w : std::initializer_list<QWidget*>{CB_Modbus_TCP_Master_GAT_En, CB_Baud_DNET_Slave,
                                                      CB_DNET_Slave_EnChkModErr})
        focus_policies_.push_back({w, w->focusPolicy()});
}

void TFParGen::name_controls() {
    // Object names are the control names, so tests and tools find each control by them.
#define QX_NAME(control) (control)->setObjectName(QStringLiteral(#control))
    QX_NAME(GB_Modbus_TCP_Master);
    QX_NAME(L_Modbus_TCP_Master_IP);
    QX_NAME(E_Modbus_TCP_Master_IP1);
    QX_NAME(E_Modbus_TCP_Master_IP2);
    QX_NAME(E_Modbus_TCP_Master_IP3);
    QX_NAME(E_Modbus_TCP_Master_IP4);
    QX_NAME(L_Modbus_TCP_Master_SM);
    QX_NAME(E_Modbus_TCP_Master_SM1);
    QX_NAME(E_Modbus_TCP_Master_SM2);
    QX_NAME(E_Modbus_TCP_Master_SM3);
    QX_NAME(E_Modbus_TCP_Master_SM4);
    QX_NAME(CB_Modbus_TCP_Master_GAT_En);
    QX_NAME(E_Modbus_TCP_Master_GAT1);
    QX_NAME(E_Modbus_TCP_Master_GAT2);
    QX_NAME(E_Modbus_TCP_Master_GAT3);
    QX_NAME(E_Modbus_TCP_Master_GAT4);
    QX_NAME(L_Modbus_TCP_Master_TimeOut);
    QX_NAME(E_TO_Modbus_TCP_Master);
    QX_NAME(L_Modbus_TCP_Master_Cyclic_Delay);
    QX_NAME(E_CD_Modbus_TCP_Master);
    QX_NAME(Btn_Modbus_TCP_Master_Collapse);
    QX_NAME(Btn_Modbus_TCP_Master_Expande);
    QX_NAME(GB_DNET_Slave);
    QX_NAME(L_DNET_Slave_ID_Dev);
    QX_NAME(E_ID_DNET_Slave);
    QX_NAME(L_DNET_Slave_Baud);
    QX_NAME(CB_Baud_DNET_Slave);
    QX_NAME(L_DNET_Slave_NByteIn);
    QX_NAME(E_NB_IN_DNET_Slave);
    QX_NAME(L_DNET_Slave_NByteOut);
    QX_NAME(E_NB_OUT_DNET_Slave);
    QX_NAME(L_DNET_Slave_ErrDiagn);
    QX_NAME(CB_DNET_Slave_EnChkModErr);
    QX_NAME(L_DNET_Slave_StartAddDNET);
    QX_NAME(E_DNET_Slave_StartAddDNET);
    QX_NAME(Btn_DNET_Slave_Collapse);
    QX_NAME(Btn_DNET_Slave_Expande);
    QX_NAME(Btn_OK);
    QX_NAME(Btn_Cancel);
#undef QX_NAME
}

void TFParGen::Collapse_Expand_Creation() {
    GB_Modbus_TCP_Master_Visible = true;
    GB_DNET_Slave_Visible = true;
    for (QAbstractButton* b : {Btn_Modbus_TCP_Master_Collapse, Btn_Modbus_TCP_Master_Expande,
                               Btn_DNET_Slave_Collapse, Btn_DNET_Slave_Expande})
        b->setGeometry(kToggleLeft, kToggleTop, 11, 11);
    Btn_Modbus_TCP_Master_Collapse->setVisible(true);
    Btn_Modbus_TCP_Master_Expande->setVisible(false);
    Btn_DNET_Slave_Collapse->setVisible(true);
    Btn_DNET_Slave_Expande->setVisible(false);
}

void TFParGen::Move_GroupBoxs() {
    const int modbus_height = GB_Modbus_TCP_Master_Visible
                                  ? bottom_of(E_CD_Modbus_TCP_Master) + kGroupBottomMargin
                                  : GB_Modbus_TCP_Master->height();
    GB_Modbus_TCP_Master->setGeometry(kGroupLeft, kFirstGroupTop, kGroupWidth, modbus_height);
    GB_Modbus_TCP_Master->setVisible(true);

    const int dnet_top = bottom_of(GB_Modbus_TCP_Master) + kGroupGap;
    const int dnet_height = GB_DNET_Slave_Visible ? bottom_of(E_DNET_Slave_StartAddDNET) + kGroupBottomMargin
                                                  : GB_DNET_Slave->height();
    GB_DNET_Slave->setGeometry(kGroupLeft, dnet_top, kGroupWidth, dnet_height);
    GB_DNET_Slave->setVisible(true);

    const int dnet_bottom = bottom_of(GB_DNET_Slave);
    Btn_OK->setGeometry(74, dnet_bottom + kButtonsGap, kDialogButtonWidth, kDialogButtonHeight);
    Btn_Cancel->setGeometry(192, Btn_OK->y(), kDialogButtonWidth, kDialogButtonHeight);
    set_client_size(kClientWidth, dnet_bottom + kClientBottomMargin);
    // Expanding near the bottom of the screen must not push OK and Cancel off it.
    if (isVisible())
        look::keep_bottom_on_screen(this);
}

void TFParGen::set_group_fields_focusable(QGroupBox* group, bool focusable) {
    for (const FocusEntry& f : focus_policies_)
        if (f.widget->parentWidget() == group)
            f.widget->setFocusPolicy(focusable ? f.policy : Qt::NoFocus);
    if (!focusable) {
        // A field that just left the Tab order hands the focus on; the group's own buttons keep it.
        if (QWidget* focus = focusWidget();
            focus && group->isAncestorOf(focus) && focus->focusPolicy() == Qt::NoFocus)
            focusNextChild();
    }
}

void TFParGen::Btn_GB_Collapse(QAbstractButton* sender) {
    const bool modbus = sender == Btn_Modbus_TCP_Master_Collapse;
    if (!modbus && sender != Btn_DNET_Slave_Collapse)
        return;
    CaptionGroupBox* group = modbus ? GB_Modbus_TCP_Master : GB_DNET_Slave;
    group->set_caption_only(true);
    group->resize(group->width(), kCollapsedHeight);
    if (modbus) {
        L_Modbus_TCP_Master_IP->setVisible(false);
    } else {
        L_DNET_Slave_ID_Dev->setVisible(false);
        E_ID_DNET_Slave->setVisible(false);
    }
    QAbstractButton* expand = modbus ? Btn_Modbus_TCP_Master_Expande : Btn_DNET_Slave_Expande;
    expand->setVisible(true);
    // The keyboard stays on the spot, so Space expands again.
    if (sender->hasFocus())
        expand->setFocus(Qt::OtherFocusReason);
    sender->setVisible(false);
    set_group_fields_focusable(group, false);
    (modbus ? GB_Modbus_TCP_Master_Visible : GB_DNET_Slave_Visible) = false;
    Move_GroupBoxs();
}

void TFParGen::Btn_GB_Expande(QAbstractButton* sender) {
    const bool modbus = sender == Btn_Modbus_TCP_Master_Expande;
    if (!modbus && sender != Btn_DNET_Slave_Expande)
        return;
    if (modbus) {
        L_Modbus_TCP_Master_IP->setVisible(true);
    } else {
        L_DNET_Slave_ID_Dev->setVisible(true);
        E_ID_DNET_Slave->setVisible(true);
    }
    QAbstractButton* collapse = modbus ? Btn_Modbus_TCP_Master_Collapse : Btn_DNET_Slave_Collapse;
    collapse->setVisible(true);
    if (sender->hasFocus())
        collapse->setFocus(Qt::OtherFocusReason);
    sender->setVisible(false);
    (modbus ? GB_Modbus_TCP_Master : GB_DNET_Slave)->set_caption_only(false);
    set_group_fields_focusable(modbus ? GB_Modbus_TCP_Master : GB_DNET_Slave, true);
    (modbus ? GB_Modbus_TCP_Master_Visible : GB_DNET_Slave_Visible) = true;
    Move_GroupBoxs();
}

void TFParGen::Set_Lang() {
    const StringTable& t = ctx_.state.strings;
    const auto text = [&t](int slot) { return qs(t[slot]); };
    namespace sc = slot::set_communication;
    setWindowTitle(text(sc::kCaption));
    set_title_texts(qs(ctx_.state.SW_Code), text(sc::kDescription));
    Btn_OK->setText(text(sc::kOk));
    Btn_Cancel->setText(text(sc::kCancel));
    Btn_OK->set_hint(text(sc::kOkHint));
    Btn_Cancel->set_hint(text(sc::kCancelHint));

    GB_Modbus_TCP_Master->setTitle(text(sc::kModbusGroup));
    GB_DNET_Slave->setTitle(text(sc::kDeviceNetGroup));
    // The toggles sit in the caption line, which follows the caption's font.
    GB_Modbus_TCP_Master->place_in_caption(Btn_Modbus_TCP_Master_Collapse, kToggleLeft);
    GB_Modbus_TCP_Master->place_in_caption(Btn_Modbus_TCP_Master_Expande, kToggleLeft);
    GB_DNET_Slave->place_in_caption(Btn_DNET_Slave_Collapse, kToggleLeft);
    GB_DNET_Slave->place_in_caption(Btn_DNET_Slave_Expande, kToggleLeft);

    // A label has the room up to the control beside it (or the group's edge); a longer translation is
    // cut with an ellipsis and shown whole as the tool tip.
    struct LabelText {
        QLabel* label;
        int slot;
        int room;
    };
    const LabelText labels[] = {
        {L_DNET_Slave_ID_Dev, sc::kIdDevice, kShortLabelRoom},
        {L_DNET_Slave_Baud, sc::kBaudrate, kShortLabelRoom},
        {L_DNET_Slave_NByteIn, sc::kNumberByteIn, kMiddleLabelRoom},
        {L_DNET_Slave_NByteOut, sc::kNumberByteOut, kMiddleLabelRoom},
        {L_Modbus_TCP_Master_IP, sc::kIpAddress, kRowLabelRoom},
        {L_Modbus_TCP_Master_SM, sc::kSubnetMask, kRowLabelRoom},
        {L_Modbus_TCP_Master_TimeOut, sc::kTimeOut, kMiddleLabelRoom},
        {L_Modbus_TCP_Master_Cyclic_Delay, sc::kCyclicDelay, kMiddleLabelRoom},
        {L_DNET_Slave_ErrDiagn, sc::kErrorDiagnosis, kRowLabelRoom},
        {L_DNET_Slave_StartAddDNET, sc::kStartAddress, kStartAddressLabelRoom},
    };
    for (const LabelText& l : labels)
        set_fitting_text(l.label, text(l.slot), l.room);
    set_fitting_text(CB_Modbus_TCP_Master_GAT_En, text(sc::kGateway), text(sc::kGatewayHint));
    set_fitting_text(CB_DNET_Slave_EnChkModErr, text(sc::kEnableCheckError));

    // Hints of the address edits, four in a row for the IP address, the mask and the gateway.
    constexpr std::array<int, 3> first_hint{sc::kIpAddressHint1, sc::kSubnetMaskHint1, sc::kGatewayHint1};
    for (std::size_t i = 0; i < address_chain_.size(); ++i)
        address_chain_[i]->setToolTip(text(first_hint[i / 4] + static_cast<int>(i % 4)));
    Btn_DNET_Slave_Collapse->setToolTip(text(sc::kCollapseHint));
    Btn_DNET_Slave_Expande->setToolTip(text(sc::kExpandHint));
}

bool TFParGen::FormShow() {
    // Stamped before reading: a change made meanwhile shows at OK rather than going unseen.
    read_stamp_ = stamp_file(ctx_.state.ParGen_File);
    ParGenRecord record;
    if (const Status s = read_pargen(ctx_.state.ParGen_File, record); !s) {
        ctx_.messages.error(message_parent(), qs(s.error));
        return false;
    }
    for (const EditField& f : edit_fields_)
        f.edit->setText(qs(record[f.field]));
    CB_Modbus_TCP_Master_GAT_En->setChecked(pargen_flag_set(record[ParGenField::TCP_EN_GAT]));
    CB_DNET_Slave_EnChkModErr->setChecked(pargen_flag_set(record[ParGenField::DNet_En_Mod_Error]));
    const int baud = pargen_baud_index(record);
    CB_Baud_DNET_Slave->setCurrentIndex(baud >= 0 && baud < CB_Baud_DNET_Slave->count() ? baud : -1);
    // Each showing starts in the first field the keyboard can reach.
    QWidget* first = Btn_OK;
    for (const EditField& f : edit_fields_) {
        if (f.edit->focusPolicy() != Qt::NoFocus && f.edit->isVisibleTo(this)) {
            first = f.edit;
            break;
        }
    }
    first->setFocus(Qt::OtherFocusReason);
    // Last: filling the controls fired their change events.
    Is_Change = false;
    return true;
}

void TFParGen::FormActivate() {
    // A window whose title bar lies above the screen could not be dragged back; bring its top edge in.
    const QScreen* s = screen();
    const int screen_top = s ? s->geometry().top() : 0;
    if (frameGeometry().top() < screen_top)
        move(x(), screen_top);
}

void TFParGen::changeEvent(QEvent* event) {
    StyledDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TFParGen::On_Change() {
    Is_Change = true;
}

void TFParGen::On_Click() {
    Is_Change = true;
}

ParGenRecord TFParGen::record_from_controls() const {
    ParGenRecord record;
    for (const EditField& f : edit_fields_)
        record[f.field] = utf8(f.edit->text());
    record[ParGenField::TCP_EN_GAT] = CB_Modbus_TCP_Master_GAT_En->isChecked() ? "1" : "0";
    record[ParGenField::DNet_En_Mod_Error] = CB_DNET_Slave_EnChkModErr->isChecked() ? "1" : "0";
    record[ParGenField::DNet_Baud] = std::to_string(CB_Baud_DNET_Slave->currentIndex());
    return record;
}

bool TFParGen::Controllo_Dati() {
    const CheckResult result = qx::Controllo_Dati(record_from_controls(), ctx_.state.strings);
    if (result)
        return true;
    ctx_.messages.error(this, qs(result.message));
    const auto at_fault =
        std::find_if(edit_fields_.begin(), edit_fields_.end(),
                     [&result](const EditField& f) { return static_cast<int>(f.field) == result.field; });
    if (at_fault != edit_fields_.end()) {
        QLineEdit* edit = at_fault->edit;
        if (GB_Modbus_TCP_Master->isAncestorOf(edit) && !GB_Modbus_TCP_Master_Visible)
            Btn_GB_Expande(Btn_Modbus_TCP_Master_Expande);
        else if (GB_DNET_Slave->isAncestorOf(edit) && !GB_DNET_Slave_Visible)
            Btn_GB_Expande(Btn_DNET_Slave_Expande);
        edit->setFocus(Qt::OtherFocusReason);
        edit->selectAll();
    }
    return false;
}

void TFParGen::Btn_OKClick() {
    if (!Controllo_Dati())
        return;
    const ParGenRecord record = record_from_controls();
    // The new settings against the saved requests and diagnosis list: an area made too small for the
    // requests, or an error report moved onto them, is shown before it is saved.
    if (!review_allows(ctx_.messages, ctx_.state.strings, this,
                       review_configuration(ctx_.state, nullptr, &record), LintFile::Settings))
        return;
    if (!overwrite_allowed(ctx_.messages, this, ctx_.state.ParGen_File, read_stamp_,
                           qs(ctx_.state.strings[slot::set_communication::kChangedOnDisk])))
        return;
    // A failed write keeps the dialog open with the user's input, and the old file whole.
    if (const Status s = write_pargen(ctx_.state.ParGen_File, record); !s) {
        ctx_.messages.error(this, qs(s.error));
        return;
    }
    accept();
}

void TFParGen::Btn_CancelClick() {
    reject();
}

void TFParGen::reject() {
    // No, the default, keeps the window and the user's input.
    if (Is_Change &&
        !ctx_.messages.question(this, qs(ctx_.state.strings[slot::set_communication::kExitWithoutSaving]),
                                DefaultAnswer::No))
        return;
    StyledDialog::reject();
}

void TFParGen::KeyPress(QLineEdit* sender) {
    // The last gateway octet and the start address swallow the ".".
    focus_next_octet(address_chain_, sender, this);
}

bool TFParGen::eventFilter(QObject* watched, QEvent* event) {
    if (QLineEdit* sender = dot_key_target(watched, event)) {
        KeyPress(sender);
        return true;
    }
    return StyledDialog::eventFilter(watched, event);
}

} // namespace qx::gui
