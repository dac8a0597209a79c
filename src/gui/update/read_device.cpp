#include "gui/update/read_device.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "core/common/file_io.h"
#include "core/common/text.h"
#include "core/image/compiler.h"
#include "core/image/decompiler.h"
#include "core/settings/par_gen.h"
#include "core/shell/app_state.h"
#include "core/shell/configurations.h"
#include "core/strings/slots.h"
#include "core/tables/access_fields.h"
#include "core/update/job_file.h"
#include "core/update/transfer.h"
#include "gui/shell/UNew_Project.h"
#include "gui/update/updater_outcome.h"
#include "gui/widgets/fitting_text.h"
#include "gui/widgets/look.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/program_wait.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"

namespace qx::gui {

namespace slot = qx::slot::read_device;

namespace {

// Leaves a 16 px margin on each side of the choice panel's contents.
constexpr int kInnerWidth = TFReadDevice::kClientWidth - 32;

} // namespace

// ---- The differences window -------------------------------------------------------------------

namespace {

// The label of a setting's field in the Set Communication window, the octet's number after an
// address's label; nothing for a field the window does not show.
std::string setting_label(const std::string& key, const StringTable& t) {
    namespace sc = qx::slot::set_communication;
    // Settings shown by a single field, matched on the whole key.
    const struct {
        const char* key;
        int label;
    } single[] = {
        {"TCP_EN_GAT", sc::kGateway},          {"TCP_TimeOut", sc::kTimeOut},
        {"TCP_CyclicT", sc::kCyclicDelay},     {"DNet_ID", sc::kIdDevice},
        {"DNet_Baud", sc::kBaudrate},          {"DNet_NB_IN", sc::kNumberByteIn},
        {"DNet_NB_OUT", sc::kNumberByteOut},   {"DNet_En_Mod_Error", sc::kEnableCheckError},
        {"DNet_Start_Add", sc::kStartAddress},
    };
    for (const auto& f : single)
        if (key == f.key)
            return t[f.label];
    // An address octet key is the prefix plus exactly one character: "TCP_IP_3" gives the address
    // label followed by " 3", while "TCP_IP_12" matches nothing.
    const struct {
        const char* prefix;
        int label;
    } octets[] = {{"TCP_IP_", sc::kIpAddress}, {"TCP_SM_", sc::kSubnetMask}, {"TCP_GA_", sc::kGateway}};
    for (const auto& f : octets)
        if (key.size() == std::string_view(f.prefix).size() + 1 && key.starts_with(f.prefix))
            return t[f.label] + " " + key.back();
    return {};
}

// A setting's value as the window shows it: the baud rate by its name.
std::string setting_value(const std::string& key, const std::string& value) {
    // DNet_Baud holds an index into kPargenBaudRates; a value that is not a number or is out of
    // range is shown as it is.
    if (key == "DNet_Baud")
        if (const std::optional<std::int32_t> index = parse_int(value);
            index && *index >= 0 && *index < static_cast<std::int32_t>(kPargenBaudRates.size()))
            return kPargenBaudRates[static_cast<std::size_t>(*index)];
    return value;
}

// The column header of a request list's or the diagnosis list's field; nothing for a field no grid
// shows.
std::string column_label(DifferencePlace place, const std::string& field, const StringTable& t) {
    // The diagnosis grid has a header only for IP_Address.
    if (place == DifferencePlace::Diagnosis)
        return field == "IP_Address" ? t[qx::slot::diagnosis::kAddressHeader] : std::string();
    // Each access field keeps one look per list, indexed by the list; a header slot of 0 means
    // that grid has no column for it.
    const AccessList list = place == DifferencePlace::Read ? AccessList::Read : AccessList::Write;
    const int index = access_field_index(field.c_str());
    if (index < 0)
        return {};
    const int header =
        access_field(static_cast<AccessField>(index)).look[static_cast<std::size_t>(list)].header_slot;
    return header != 0 ? t[header] : std::string();
}

} // namespace

// Builds "where (file): change". Settings are named by their window label, list rows by tab
// caption and row number, with the column added only for a changed field. A label that cannot be
// found falls back to the raw field name. Example: TCP_IP_4 changed from 10 to 11 gives the IP
// label, " 4", the ParGen file name, then the two values joined by " -> ". Added and Removed print
// d.after or d.before as stored.
QString window_difference_text(const ImageDifference& d, const StringTable& t) {
    // An empty folder is enough because only the file names are used.
    const CompileSources files = CompileSources::in_folder({});
    const auto file_name = [](const std::filesystem::path& file) { return path_text(file.filename()); };
    std::string where;
    std::string file;
    std::string before = d.before;
    std::string after = d.after;
    switch (d.place) {
    // Byte differences carry their own complete text.
    case DifferencePlace::Bytes:
        return qs(difference_text(d));
    case DifferencePlace::Setting: {
        const std::string label = setting_label(d.field, t);
        where = label.empty() ? d.field : label;
        file = file_name(files.ParGen_File);
        // Only the Changed case below uses these translated values.
        before = setting_value(d.field, before);
        after = setting_value(d.field, after);
        break;
    }
    case DifferencePlace::Read:
    case DifferencePlace::Write:
    case DifferencePlace::Diagnosis: {
        const int caption = d.place == DifferencePlace::Read    ? qx::slot::set_access::kReadTab
                            : d.place == DifferencePlace::Write ? qx::slot::set_access::kWriteTab
                                                                : qx::slot::diagnosis::kCaption;
        where = t[caption] + " " + std::to_string(d.row);
        if (d.kind == DifferenceKind::Changed) {
            const std::string label = column_label(d.place, d.field, t);
            where += ", " + (label.empty() ? d.field : label);
        }
        file = file_name(d.place == DifferencePlace::Diagnosis ? files.Diagnosis_File
                                                               : files.ModbusTCPM_SetAccess_File);
        break;
    }
    }
    where += " (" + file + "): ";
    switch (d.kind) {
    case DifferenceKind::Added:
        return qs(where + "added " + d.after);
    case DifferenceKind::Removed:
        return qs(where + "removed " + d.before);
    case DifferenceKind::Changed:
        break;
    }
    return qs(where + difference_value(before) + " -> " + difference_value(after));
}

// Resizable 520 by 320; lines are not wrapped so that each difference stays on one line.
TFReadDifferences::TFReadDifferences(ShellContext& context, QWidget* parent)
    : StyledDialog(Sizing::Resizable, 520, 320, parent), ctx_(context) {
    setObjectName(QStringLiteral("FReadDifferences"));
    M_Differences = new QPlainTextEdit;
    M_Differences->setObjectName(QStringLiteral("M_Differences"));
    M_Differences->setReadOnly(true);
    M_Differences->setLineWrapMode(QPlainTextEdit::NoWrap);
    body_layout()->setContentsMargins(16, 8, 16, 8);
    body_layout()->addWidget(M_Differences);

    Btn_Copy = new StyledButton(Glyph::None);
    Btn_Copy->setObjectName(QStringLiteral("Btn_Copy"));
    Btn_Close = new StyledButton(Glyph::Ok);
    Btn_Close->setObjectName(QStringLiteral("Btn_Close"));
    button_panel()->place(Btn_Copy, 278, 6, look::kButtonWidth, look::kButtonHeight, true);
    button_panel()->place(Btn_Close, 396, 6, look::kButtonWidth, look::kButtonHeight, true);
    connect(Btn_Copy, &QAbstractButton::clicked, this, &TFReadDifferences::Btn_CopyClick);
    connect(Btn_Close, &QAbstractButton::clicked, this, &QDialog::accept);
    // Needs the buttons to exist, so it comes last.
    Set_Lang();
}

// One line per difference, in the order given.
void TFReadDifferences::set_differences(const std::vector<ImageDifference>& differences) {
    QStringList lines;
    for (const ImageDifference& d : differences)
        lines.append(window_difference_text(d, ctx_.state.strings));
    M_Differences->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFReadDifferences::Set_Lang() {
    const StringTable& t = ctx_.state.strings;
    setWindowTitle(qs(t[slot::kDifferencesCaption]));
    set_title_texts(qs(ctx_.state.SW_Code), qs(t[slot::kDifferencesDescription]));
    Btn_Copy->setText(qs(t[slot::kCopy]));
    Btn_Copy->set_hint(qs(t[slot::kCopyHint]));
    Btn_Close->setText(qs(t[slot::kClose]));
    Btn_Close->set_hint(qs(t[slot::kCloseHint]));
}

void TFReadDifferences::Btn_CopyClick() {
    QGuiApplication::clipboard()->setText(M_Differences->toPlainText());
}

// ---- The Read from Device dialog ----------------------------------------------------------------

TFReadDevice::TFReadDevice(ShellContext& context, QWidget* parent)
    : StyledDialog(Sizing::Fixed, kClientWidth,
                   look::kTitlePanelHeight + kAddressPanelHeight + kChoicePanelHeight +
                       look::kButtonPanelHeight,
                   parent),
      ctx_(context) {
    // Set_Lang needs the widgets that lay_out creates.
    lay_out();
    Set_Lang();
}

// Stacks the address row, the choice panel and the button panel under the title panel. The row's
// panel and label are also kept in the dialog's own members.
void TFReadDevice::lay_out() {
    setObjectName(QStringLiteral("FReadDevice"));
    address_ = new DeviceAddressRow(this, kClientWidth);
    P_IP_Address = address_->panel();
    L_IP_Address = address_->label();

    P_Choice = new QWidget(this);
    P_Choice->setObjectName(QStringLiteral("P_Choice"));
    P_Choice->setGeometry(0, look::kTitlePanelHeight + kAddressPanelHeight, kClientWidth, kChoicePanelHeight);
    L_Exchange_Stops = new QLabel(P_Choice);
    L_Exchange_Stops->setObjectName(QStringLiteral("L_Exchange_Stops"));
    L_Exchange_Stops->setGeometry(16, 0, kInnerWidth, 30);
    L_Exchange_Stops->setWordWrap(true);
    L_Exchange_Stops->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    L_What_To_Do = new QLabel(P_Choice);
    L_What_To_Do->setObjectName(QStringLiteral("L_What_To_Do"));
    L_What_To_Do->move(16, 36);
    RB_Save = new QRadioButton(P_Choice);
    RB_Save->setObjectName(QStringLiteral("RB_Save"));
    RB_Save->setGeometry(16, 54, kInnerWidth, 17);
    // Save is the default; FormShow selects it again whenever there is nothing to compare with.
    RB_Save->setChecked(true);
    RB_Compare = new QRadioButton(P_Choice);
    RB_Compare->setObjectName(QStringLiteral("RB_Compare"));
    RB_Compare->setGeometry(16, 75, kInnerWidth, 17);
    result_line = new QLabel(P_Choice);
    result_line->setObjectName(QStringLiteral("result_line"));
    result_line->setGeometry(16, 101, kInnerWidth, 17);
    result_line->setFont(look::bold_font());

    Btn_Cancel = new StyledButton(Glyph::Cancel);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Read = new StyledButton(Glyph::ReadDevice);
    Btn_Read->setObjectName(QStringLiteral("Btn_Read"));
    // Connects Cancel to reject; Read is connected on the next line.
    frame_device_dialog(*this, kClientWidth, Btn_Cancel, Btn_Read);
    connect(Btn_Read, &QAbstractButton::clicked, this, &TFReadDevice::Btn_ReadClick);

    const auto& f = address_->fields();
    // Tab order runs through the four octets, then the choices, then Cancel and Read.
    QWidget* const order[] = {f[0], f[1], f[2], f[3], RB_Save, RB_Compare, Btn_Cancel, Btn_Read};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        setTabOrder(order[i], order[i + 1]);
}

// An empty text fits in one line and grows nothing, so the dialog goes back to its base height.
void TFReadDevice::show_result(const QString& text) {
    result_line->setText(text);
    const int grown = fit_result_line(result_line, kResultLineHeight);
    P_Choice->resize(kClientWidth, kChoicePanelHeight + grown);
    set_client_size(kClientWidth, look::kTitlePanelHeight + kAddressPanelHeight + kChoicePanelHeight + grown +
                                      look::kButtonPanelHeight);
}

// Also updates the differences window if it has already been created.
void TFReadDevice::Set_Lang() {
    const StringTable& t = ctx_.state.strings;
    setWindowTitle(qs(t[slot::kCaption]));
    set_title_texts(qs(ctx_.state.SW_Code), qs(t[slot::kDescription]));
    address_->set_texts(t);
    L_Exchange_Stops->setText(qs(t[slot::kExchangeStops]));
    L_What_To_Do->setText(qs(t[slot::kWhatToDo]));
    L_What_To_Do->adjustSize();
    set_fitting_text(RB_Save, qs(t[slot::kSaveAsNew]), qs(t[slot::kSaveAsNewHint]));
    set_fitting_text(RB_Compare, qs(t[slot::kCompare]), qs(t[slot::kCompareHint]));
    Btn_Cancel->setText(qs(t[slot::kCancel]));
    Btn_Cancel->set_hint(qs(t[slot::kCancelHint]));
    Btn_Read->setText(qs(t[slot::kRead]));
    Btn_Read->set_hint(qs(t[slot::kReadHint]));
    if (differences_)
        differences_->Set_Lang();
}

// The address comes from Last_IP_Address when it splits into four parts. Otherwise it comes from
// the open configuration. Failing both, the fields keep what they held.
bool TFReadDevice::FormShow() {
    Set_Lang();
    show_result({}); // an earlier read's outcome belongs to an earlier device
    saved_.clear();
    const bool open = ctx_.state.has_active_configuration();
    if (ctx_.state.Last_IP_Address.empty() || !address_->set_address(ctx_.state.Last_IP_Address)) {
        if (open)
            address_->set_address(configuration_device_address(ctx_.state));
    }
    // Nothing to compare with without an open configuration.
    RB_Compare->setEnabled(open);
    if (!open)
        RB_Save->setChecked(true);
    address_->fields()[0]->setFocus(Qt::OtherFocusReason);
    return true;
}

// Maps each updater exit result to this dialog's own message slot.
QString TFReadDevice::outcome_text(const platform::RunResult& run) const {
    using update::UpdateResult;
    // Ok with no file is a failure all the same (read_image looks at the file); MissingFile comes from
    // an updater that runs the job and knows no reading.
    return updater_outcome_text(run, ctx_.state.strings,
                                {.not_started = slot::kNotStarted,
                                 .timed_out = slot::kTimedOut,
                                 .failed = slot::kFailed,
                                 .exits = {{UpdateResult::NoAnswer, slot::kNoAnswer},
                                           {UpdateResult::Refused, slot::kRefused},
                                           {UpdateResult::NoConfiguration, slot::kNoConfiguration},
                                           {UpdateResult::Cancelled, slot::kCancelled},
                                           {UpdateResult::MissingFile, slot::kUpdaterCannotRead}}});
}

// Returns the image, or empty after showing or reporting the reason. An exit code of
// ReadButNotRestarted counts as a successful read and is followed by a warning. Any other non-zero
// exit, or a run that did not finish, shows the outcome line, with the device state added when the
// run started.
std::string TFReadDevice::read_image() {
    const StringTable& t = ctx_.state.strings;
    // The job and the file live only as long as this call: the file is read into memory and both go
    // with their folder. The job names no configuration to load (see read_configuration_call).
    QTemporaryDir folder;
    if (!folder.isValid()) {
        show_result(qs(t[slot::kNotReadable]) + folder.errorString());
        return {};
    }
    const std::filesystem::path work = to_path(folder.path());
    const std::filesystem::path job_file = work / kJobFileName;
    const std::filesystem::path file = work / "configuration.bin";
    // The job names the typed address and a path inside the folder for the configuration to load.
    if (const Status s = write_job_file(reading_job(address_->typed(), work / "nothing to load"), job_file);
        !s) {
        ctx_.messages.error(this, qs(s.error));
        return {};
    }
    QWidget* const main = ctx_.windows.find(WindowId::Main);
    show_result(qs(t[slot::kReading]));
    const UpdaterCall call = read_configuration_call(
        ctx_.state.Exe_Folder, to_path(QCoreApplication::applicationDirPath()), job_file, file);
    // Built before the run, so the variable already names state.txt while the updater runs; read
    // after the run ends, and restored when this call returns.
    const UpdaterStateFile state;
    // A start that fails is reported over the main window, as for any program the configurator starts.
    const platform::RunResult run =
        run_program_and_wait(ctx_.platform.process, ctx_.messages, main ? main : this, call.program,
                             call.parameters, /*hidden=*/false);
    std::string image;
    const bool stays_stopped =
        run && run->finished && run->exit_code == static_cast<int>(update::UpdateResult::ReadButNotRestarted);
    if (!run || !run->finished || (run->exit_code != 0 && !stays_stopped)) {
        // A read that stopped may leave the device in its boot loader: the line says so.
        show_result(run ? with_device_state(outcome_text(run), t, state.report()) : outcome_text(run));
        return {};
    }
    if (const Status s = read_file(file, image); !s) {
        show_result(qs(t[slot::kNotReadable]) + qs(s.error));
        return {};
    }
    show_result({});
    if (stays_stopped) // the configuration is good; the plant must hear about the device all the same
        ctx_.messages.warning(this, qs(t[slot::kStaysStopped]));
    return image;
}

void TFReadDevice::save_as_new(std::string_view image) {
    const StringTable& t = ctx_.state.strings;
    Result<ConfigurationFiles> files = decompile_image(image);
    if (!files) {
        ctx_.messages.error(this, qs(t[slot::kNotOpenable]) + qs(files.error()));
        return;
    }
    auto* names = ctx_.windows.find_as<TFNew_Project>(WindowId::NewProject);
    if (!names)
        return; // only while the windows are being put together
    names->set_purpose(NamePurpose::FromDevice);
    const bool named = names->exec() == QDialog::Accepted;
    const std::string name = names->name();
    names->set_purpose(NamePurpose::New);
    if (!named) {
        show_result(qs(t[slot::kNameCancelled]));
        return;
    }
    const Status s =
        create_configuration_from(ctx_.state, name, [&files](const std::filesystem::path& folder) {
            return write_configuration_folder(folder, *files);
        });
    if (!s) {
        ctx_.messages.error(this, qs(t[slot::kNotWritten]) + qs(s.error));
        return;
    }
    saved_ = name;
    show_result(qs(t[slot::kSaved]) + qs(name));
    accept();
}

// Compiles the open configuration and compares its bytes with the read image. No differences shows
// the "same" line; otherwise the count is shown and the list opens.
void TFReadDevice::compare_with_open(std::string_view image) {
    const StringTable& t = ctx_.state.strings;
    auto open = std::make_unique<ConfigImage>(); // large: on the heap
    if (const Status s = Compile_Bin(*open, CompileSources::in_folder(ctx_.state.Active_Conf_Folder)); !s) {
        ctx_.messages.error(this, qs(t[slot::kNotCompiled]) + qs(s.error));
        return;
    }
    const Result<std::vector<ImageDifference>> differences = diff_images(open->bytes(), image);
    if (!differences) {
        ctx_.messages.error(this, qs(t[slot::kNotOpenable]) + qs(differences.error()));
        return;
    }
    if (differences->empty()) {
        show_result(qs(t[slot::kSame]));
        return;
    }
    show_result(qs(t[slot::kDifferences]) + QString::number(differences->size()));
    // Created once as a child of this dialog and reused for later reads.
    if (!differences_)
        differences_ = new TFReadDifferences(ctx_, this);
    differences_->set_differences(*differences);
    differences_->exec();
}

// The Read button stays disabled by BusyGuard until this handler returns, including while the ping
// and the updater keep serving events.
void TFReadDevice::Btn_ReadClick() {
    if (!Btn_Read->isEnabled())
        return; // a ping or the updater is running
    const BusyGuard busy(Btn_Read);
    show_result({});
    // The choice is fixed before the ping, so later changes to the radio buttons do not affect
    // this read.
    const bool compare = RB_Compare->isEnabled() && RB_Compare->isChecked();
    const bool was_visible = isVisible();
    const std::string address = address_->typed();
    const bool answered = ping_.run(ctx_.platform.pinger, address);
    if (was_visible && !isVisible())
        return; // closed while the ping ran: the user gave up on this read
    if (!answered) {
        ping_.report_failure(ctx_.messages, ctx_.state.strings, this);
        return;
    }
    // Remembered only after the device answered, so FormShow offers it next time.
    ctx_.state.Last_IP_Address = address;
    const std::string image = read_image();
    if (image.empty() || (was_visible && !isVisible()))
        return; // nothing read, or the dialog was closed meanwhile: the user gave up on this read
    if (compare)
        compare_with_open(image);
    else
        save_as_new(image);
}

} // namespace qx::gui
