/*
 * The Update Device dialog TFBoot. lay_out builds the panels and controls once and Set_Lang fills
 * their texts. FormShow sizes the dialog by Form_Type and restores the last address, option and
 * read-back choice from the app state. Execute runs Btn_UpdateClick, which goes through
 * ready_to_load (firmware file, device address, configuration review), the ping, storing the
 * choices in the state, writing the job file and running the updater. Outcomes go to result_line
 * through show_result, which grows the options panel and the dialog to fit. The combo box index is
 * mapped to an UpdateOption everywhere, with FirmwareAndConfiguration used when the mapping fails.
 */
#include "gui/update/UBoot.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>

#include "core/common/addresses.h"
#include "core/common/text.h"
#include "core/shell/app_state.h"
#include "core/update/job_file.h"
#include "core/update/transfer.h"
#include "gui/tables/review_question.h"
#include "gui/update/updater_outcome.h"
#include "gui/widgets/fitting_text.h"
#include "gui/widgets/look.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/program_wait.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"

namespace qx::gui {

namespace slot = qx::slot::update_device;

namespace {

// The configuration's name and address, right of the address fields.
constexpr int kConfigurationLeft = 240;
// 449 - 240 - 16 leaves 193 pixels for the configuration texts.
constexpr int kConfigurationWidth = TFBoot::kClientWidth - kConfigurationLeft - 16;

// Two dotted addresses name the same device when both are four numbers 0..255 and the numbers agree
// ("192.168.000.010" is "192.168.0.10"); otherwise only the same text does.
bool same_address(const std::string& a, const std::string& b) {
    // Each side is split and checked on its own; an address that fails the check makes the
    // comparison fall back to the trimmed text.
    const auto pa = split_address_check(a);
    const auto pb = split_address_check(b);
    if (!pa || !pb)
        return trim(a) == trim(b);
    for (std::size_t i = 0; i < pa->size(); ++i) {
        // Parts are compared as numbers, so "010" and "10" agree; both sides have passed the
        // check, so they hold the same count of parts.
        if (parse_int((*pa)[i]) != parse_int((*pb)[i]))
            return false;
    }
    return true;
}

} // namespace

TFBoot::TFBoot(ShellContext& context, QWidget* parent)
    : StyledDialog(Sizing::Fixed, kClientWidth,
                   look::kTitlePanelHeight + kAddressPanelHeight + kOptionsPanelHeight +
                       look::kButtonPanelHeight,
                   parent),
      ctx_(context) {
    // lay_out must come first because Set_Lang writes into the controls that lay_out creates.
    lay_out();
    Set_Lang();
}

void TFBoot::lay_out() {
    setObjectName(QStringLiteral("FBoot"));
    address_ = new DeviceAddressRow(this, kClientWidth);
    P_IP_Address = address_->panel();
    L_IP_Address = address_->label();
    E_IP1 = address_->fields()[0];
    E_IP2 = address_->fields()[1];
    E_IP3 = address_->fields()[2];
    E_IP4 = address_->fields()[3];

    L_Configuration_Caption = new QLabel(P_IP_Address);
    L_Configuration_Caption->setObjectName(QStringLiteral("L_Configuration_Caption"));
    L_Configuration_Caption->move(kConfigurationLeft, 5);
    L_Configuration = new QLabel(P_IP_Address);
    L_Configuration->setObjectName(QStringLiteral("L_Configuration"));
    L_Configuration->move(kConfigurationLeft, 25);
    L_Configuration->setFont(look::bold_font());

    P_Options = new QWidget(this);
    P_Options->setObjectName(QStringLiteral("P_Options"));
    P_Options->setGeometry(0, look::kTitlePanelHeight + kAddressPanelHeight, kClientWidth,
                           kOptionsPanelHeight);
    L_Update_Option = new QLabel(P_Options);
    L_Update_Option->setObjectName(QStringLiteral("L_Update_Option"));
    L_Update_Option->move(16, 3);
    CB_Update_Options = new QComboBox(P_Options); // a fixed list: the user cannot type
    CB_Update_Options->setObjectName(QStringLiteral("CB_Update_Options"));
    CB_Update_Options->setGeometry(16, 20, 240, 22);
    CB_Update_Option_Read_Back = new QCheckBox(P_Options);
    CB_Update_Option_Read_Back->setObjectName(QStringLiteral("CB_Update_Option_Read_Back"));
    CB_Update_Option_Read_Back->setGeometry(272, 22, 160, 17);
    // Read-back starts checked; FormShow then overrides it with the stored choice.
    CB_Update_Option_Read_Back->setChecked(true);
    result_line = new QLabel(P_Options);
    result_line->setObjectName(QStringLiteral("result_line"));
    result_line->setGeometry(16, 49, kClientWidth - 32, 17);
    result_line->setFont(look::bold_font());

    Btn_Cancel = new StyledButton(Glyph::Cancel);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Update = new StyledButton(Glyph::Execute);
    Btn_Update->setObjectName(QStringLiteral("Btn_Update"));
    frame_device_dialog(*this, kClientWidth, Btn_Cancel, Btn_Update);
    connect(Btn_Update, &QAbstractButton::clicked, this, &TFBoot::Btn_UpdateClick);
    // Changing the option renames Execute to match what the option loads.
    connect(CB_Update_Options, &QComboBox::currentIndexChanged, this, &TFBoot::name_execute);

    // Title, address, options, buttons.
    QWidget* const order[] = {
        E_IP1, E_IP2, E_IP3, E_IP4, CB_Update_Options, CB_Update_Option_Read_Back, Btn_Cancel, Btn_Update};
    // Each control is chained to the next, so the eight entries give seven setTabOrder calls, from
    // the first address field to Execute.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

void TFBoot::Set_Lang() {
    const StringTable& t = ctx_.state.strings;
    setWindowTitle(qs(t[slot::kCaption]));
    set_title_texts(qs(ctx_.state.SW_Code), qs(t[slot::kDescription]));
    set_fitting_text(L_Configuration_Caption, qs(t[slot::kConfigurationToLoad]), kConfigurationWidth);
    L_Update_Option->setText(qs(t[slot::kUpdateOptions]));
    L_Update_Option->adjustSize();
    // The list is rebuilt on every language change, which resets the choice to the first option;
    // FormShow restores the stored index afterwards.
    CB_Update_Options->clear();
    for (int i = 0; i < 3; ++i)
        CB_Update_Options->addItem(qs(t[slot::kFirmwareAndConfiguration + i]));
    CB_Update_Options->setCurrentIndex(0);
    CB_Update_Option_Read_Back->setText(qs(t[slot::kReadBack]));
    Btn_Cancel->setText(qs(t[slot::kCancel]));
    // name_execute is called here explicitly, so the button is named even if the combo box emitted
    // no signal for index 0.
    name_execute();
    address_->set_texts(t);
    CB_Update_Options->setToolTip(qs(t[slot::kUpdateOptionsHint]));
    CB_Update_Option_Read_Back->setToolTip(qs(t[slot::kReadBackHint]));
    Btn_Cancel->set_hint(qs(t[slot::kCancelHint]));
    Btn_Update->set_hint(qs(t[slot::kUpdateHint]));
}

bool TFBoot::FormShow() {
    Set_Lang();
    P_IP_Address->hide();
    P_Options->hide();
    show_result({}); // an earlier run's outcome belongs to an earlier image
    // Any type other than 1 hides both panels and shrinks the dialog to the title and the buttons.
    if (Form_Type != 1) {
        set_client_size(kClientWidth, look::kTitlePanelHeight + look::kButtonPanelHeight);
        return true;
    }
    P_IP_Address->move(0, look::kTitlePanelHeight);
    P_Options->move(0, look::kTitlePanelHeight + kAddressPanelHeight);
    P_IP_Address->show();
    P_Options->show();
    set_client_size(kClientWidth, look::kTitlePanelHeight + kAddressPanelHeight + kOptionsPanelHeight +
                                      look::kButtonPanelHeight);
    // With no stored address, the fields keep what they already hold.
    if (!ctx_.state.Last_IP_Address.empty())
        address_->set_address(ctx_.state.Last_IP_Address);
    show_configuration();
    // A stored index outside the list is ignored, and the first option chosen by Set_Lang stays.
    if (ctx_.state.Update_Option_Index >= 0 && ctx_.state.Update_Option_Index < CB_Update_Options->count())
        CB_Update_Options->setCurrentIndex(ctx_.state.Update_Option_Index);
    CB_Update_Option_Read_Back->setChecked(ctx_.state.Update_Read_Back);
    E_IP1->setFocus(Qt::OtherFocusReason);
    return true;
}

void TFBoot::name_execute() {
    const StringTable& t = ctx_.state.strings;
    UpdateOption option = UpdateOption::FirmwareAndConfiguration;
    if (!update_option_from_index(CB_Update_Options->currentIndex(), option))
        option = UpdateOption::FirmwareAndConfiguration;
    // The dialog's own text goes with the default option, which loads everything.
    const int own = option == UpdateOption::Firmware        ? slot::kUpdateFirmwareOnly
                    : option == UpdateOption::Configuration ? slot::kUpdateConfiguration
                                                            : slot::kUpdate;
    // A language that translates the dialog's text but not these keeps Execute in its language.
    const bool untranslated = t[own] == builtin_text(own) && t[slot::kUpdate] != builtin_text(slot::kUpdate);
    Btn_Update->setText(qs(t[untranslated ? slot::kUpdate : own]));
}

void TFBoot::show_result(const QString& text) {
    result_line->setText(text);
    // The value returned is the extra height the text needs beyond kResultLineHeight; it is added
    // to both the panel and the dialog.
    const int grown = fit_result_line(result_line, kResultLineHeight);
    // Without the options panel on screen there is nothing to grow.
    if (Form_Type != 1)
        return;
    P_Options->resize(kClientWidth, kOptionsPanelHeight + grown);
    set_client_size(kClientWidth, look::kTitlePanelHeight + kAddressPanelHeight + kOptionsPanelHeight +
                                      grown + look::kButtonPanelHeight);
}

std::string TFBoot::typed_address() const {
    return address_->typed();
}

std::string TFBoot::configuration_address() const {
    return configuration_device_address(ctx_.state);
}

void TFBoot::show_configuration() {
    // With no active configuration the label is emptied, so an earlier configuration's name is not
    // left showing.
    const QString text = ctx_.state.has_active_configuration()
                             ? qs(ctx_.state.Active_Conf_Name) + QStringLiteral(" (") +
                                   qs(configuration_address()) + QStringLiteral(")")
                             : QString();
    set_fitting_text(L_Configuration, text, kConfigurationWidth);
}

bool TFBoot::Send_Ping() {
    return ping_.run(ctx_.platform.pinger, typed_address());
}

bool TFBoot::Compile_XML_Parameter() {
    UpdateJob job;
    job.device_address = typed_address();
    // An index that does not map falls back to the same default that name_execute and
    // ready_to_load use, so the job and the button agree.
    if (!update_option_from_index(CB_Update_Options->currentIndex(), job.option))
        job.option = UpdateOption::FirmwareAndConfiguration;
    job.read_back = CB_Update_Option_Read_Back->isChecked();
    job.Master_Folder = ctx_.state.Master_Folder;
    job.Active_Conf_Folder = ctx_.state.Active_Conf_Folder;
    // A failure to write the job file is shown over this dialog, and the updater is not run.
    if (const Status s = qx::Compile_XML_Parameter(job, ctx_.state.Exe_Folder); !s) {
        ctx_.messages.error(this, qs(s.error));
        return false;
    }
    return true;
}

QString TFBoot::outcome_text(const platform::RunResult& run) const {
    using update::UpdateResult;
    // A read's outcomes (Failure, BadJob, NoConfiguration, ReadButNotRestarted) are never an update's:
    // they read as a failure with their code.
    return updater_outcome_text(run, ctx_.state.strings,
                                {.not_started = std::nullopt,
                                 .timed_out = slot::kUpdateTimedOut,
                                 .failed = slot::kUpdateFailed,
                                 .exits = {{UpdateResult::Ok, slot::kUpdateFinished},
                                           {UpdateResult::NoAnswer, slot::kUpdateNoAnswer},
                                           {UpdateResult::Refused, slot::kUpdateRefused},
                                           {UpdateResult::VerifyMismatch, slot::kUpdateReadBackDiffers},
                                           {UpdateResult::MissingFile, slot::kUpdateFileMissing},
                                           {UpdateResult::Cancelled, slot::kUpdateCancelled},
                                           {UpdateResult::ImageRefused, slot::kUpdateImageRefused}}});
}

void TFBoot::run_updater() {
    QWidget* const main = ctx_.windows.find(WindowId::Main);
    // No updater run is started without the main window, and the result line is left unchanged.
    if (!main)
        return; // only while the windows are being put together
    show_result(qs(ctx_.state.strings[slot::kUpdateRunning]));
    const UpdaterCall call =
        updater_call(ctx_.state.Exe_Folder, to_path(QCoreApplication::applicationDirPath()));
    const UpdaterStateFile state;
    // A start that fails is reported over the main window, as for any program the configurator starts.
    const platform::RunResult r = run_program_and_wait(ctx_.platform.process, ctx_.messages, main,
                                                       call.program, call.parameters, /*hidden=*/false);
    // After a run that did not succeed, what it left the device in and what to do; a run that could
    // not start left it alone.
    const bool done = r && r->finished && r->exit_code == static_cast<int>(update::UpdateResult::Ok);
    // The device state from the updater's state file is added to the outcome only for a run that
    // started and did not succeed.
    show_result(r && !done ? with_device_state(outcome_text(r), ctx_.state.strings, state.report())
                           : outcome_text(r));
}

bool TFBoot::ready_to_load() {
    const StringTable& t = ctx_.state.strings;
    UpdateOption option = UpdateOption::FirmwareAndConfiguration;
    if (!update_option_from_index(CB_Update_Options->currentIndex(), option))
        option = UpdateOption::FirmwareAndConfiguration;
    // A firmware that is not there is refused now rather than by the updater after the questions.
    if (option_loads_firmware(option)) {
        const std::filesystem::path firmware = firmware_file_path(ctx_.state.Master_Folder);
        std::error_code ec;
        // The error_code overload does not throw; a path that cannot be checked counts as missing,
        // the same as a file that is absent.
        if (!std::filesystem::is_regular_file(firmware, ec)) {
            ctx_.messages.error(this, qs(t[slot::kFirmwareMissing]) + path_qs(firmware));
            return false;
        }
    }
    if (!option_loads_configuration(option))
        return true; // the firmware alone belongs to no configuration
    // The right device: the configuration sets its own address; loading it elsewhere is asked first.
    const std::string typed = typed_address();
    const std::string own = configuration_address();
    // A different address is loaded only after a Yes; No is the default, so a dismissed question
    // cancels the load.
    if (!same_address(typed, own)) {
        const QString question = qs(t[slot::kConfigurationAddress]) + qs(own) + QStringLiteral("\n") +
                                 qs(t[slot::kTypedAddress]) + qs(typed) + QStringLiteral("\n\n") +
                                 qs(t[slot::kLoadAtTypedAddress]);
        if (!ctx_.messages.question(this, question, DefaultAnswer::No))
            return false;
    }
    // The right data: the review's errors are shown and the user chooses.
    return review_allows(ctx_.messages, t, this, review_configuration(ctx_.state));
}

void TFBoot::Btn_UpdateClick() {
    if (!Btn_Update->isEnabled())
        return; // a ping or the updater is running
    // busy lives until the method returns, so it covers the ping and the updater run as well.
    const BusyGuard busy(Btn_Update);
    show_result({});
    if (!ready_to_load())
        return;
    // The visibility is noted before the ping so that a dialog closed during the ping can be told
    // apart from one that was never shown.
    const bool was_visible = isVisible();
    const bool answered = Send_Ping();
    if (was_visible && !isVisible())
        return; // closed while the ping ran: the user gave up on this update
    if (!answered) {
        ping_.report_failure(ctx_.messages, ctx_.state.strings, this);
        return;
    }
    // The choices are stored only after the device answered, so a failed attempt does not replace
    // the last address, option and read-back choice that worked.
    ctx_.state.Last_IP_Address = typed_address();
    ctx_.state.Update_Option_Index = CB_Update_Options->currentIndex();
    ctx_.state.Update_Read_Back = CB_Update_Option_Read_Back->isChecked();
    if (!Compile_XML_Parameter())
        return;
    run_updater();
}

} // namespace qx::gui
