/*
 * Builds the fixed-size main window by hand and routes every step, tool and keeping button to
 * Btn_Click, which acts on the open configuration held in ctx_.state. The constructor runs
 * start-up, arms the update-check timer and sets a file-system watcher on the open configuration's
 * folder and files. A single-shot timer merges the watcher's signals, so the status line is
 * rebuilt once per burst of changes. Set_Lang fills every caption from the state's string table
 * and then refreshes the configuration labels, which also re-target the watcher. Closing the
 * window saves the settings.
 */
#include "gui/shell/UVururivadueFirmWare.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QFile>
#include <QFileSystemWatcher>
#include <QLabel>
#include <memory>
#include <system_error>
#include <utility>

#include "core/image/compiler.h"
#include "core/settings/par_gen.h"
#include "core/shell/app_state.h"
#include "core/shell/configurations.h"
#include "core/shell/version.h"
#include "core/strings/slots.h"
#include "core/tables/access_table.h"
#include "core/tables/configuration.h"
#include "core/tables/diagnosis_list.h"
#include "core/tables/lint.h"
#include "gui/live/live_view.h"
#include "gui/shell/UNew_Project.h"
#include "gui/shell/UOpenConf.h"
#include "gui/shell/USoftOptions.h"
#include "gui/update/read_device.h"
#include "gui/widgets/look.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/shapes.h"
#include "gui/widgets/styled_button.h"
#include "platform/platform.h"
#include "report/report.h"

namespace qx::gui {

namespace {

// Built once at static initialisation from kSoftwareCode; the constructor reads its bytes as
// Latin-1 for the window title.
const std::string kMainCaption =
    std::string("Quonix - Configurator ") + kSoftwareCode + " - DeviceNet Slave / Modbus TCP Master ";
// The fixed client size: lay_out fixes the window to it, and the footer uses the width to keep its
// label and status line inside.
constexpr int kClientWidth = 694;
constexpr int kClientHeight = 440;
// How long the files of the open configuration must stay still before the status line is read again.
constexpr int kConfigurationSettleMs = 150;

// "2 errors", "1 warning": the count with the word for one or for more.
QString counted(const StringTable& t, int count, int one_slot, int more_slot) {
    // A count of exactly 1 takes the singular slot and any other count, 0 included, the plural: 0
    // warnings gives "0" followed by the plural word. No space is put between the number and the
    // word.
    return QString::number(count) + qs(t[count == 1 ? one_slot : more_slot]);
}
} // namespace

TFVururivadueFirmWare::TFVururivadueFirmWare(ShellContext& context, const std::filesystem::path& exe_folder,
                                             QWidget* parent)
    : QWidget(parent), ctx_(context) {
    // Runs first, because the label texts and Set_Lang at the end of the constructor dereference
    // every control it makes.
    lay_out();

    // Folders, settings, language and the remembered configuration, in their order.
    if (const Status s = start_up(ctx_.state, exe_folder); !s)
        start_up_problem_ = s.error;

    // The default trash mover, replaced through set_move_to_trash; on failure QFile's error string
    // becomes the Status text that Delete_Project shows.
    move_to_trash_ = [](const std::filesystem::path& folder) {
        QFile file(path_qs(folder));
        return file.moveToTrash() ? Status::success() : Status::failure(utf8(file.errorString()));
    };
    // The first check comes after kFirstCheckIntervalMs; Timer_UpdateTimer switches to
    // kCheckIntervalMs once a check has run.
    Timer_Update.setInterval(kFirstCheckIntervalMs);
    connect(&Timer_Update, &QTimer::timeout, this, &TFVururivadueFirmWare::Timer_UpdateTimer);
    // When the options store new internet choices, the timer is started or stopped to match.
    connect(&ctx_.version_service, &VersionService::update_check_changed, this,
            &TFVururivadueFirmWare::arm_update_timer);
    // Applies the current choices once now, since no signal has fired yet.
    arm_update_timer();

    // Parented to the window, so Qt deletes it together with the window.
    configuration_watcher_ = new QFileSystemWatcher(this);
    configuration_changed_.setSingleShot(true);
    configuration_changed_.setInterval(kConfigurationSettleMs);
    // Each change signal restarts the single-shot timer, so signals closer together than
    // kConfigurationSettleMs end in one timeout: three writes 50 ms apart fire once, 150 ms after
    // the last.
    connect(configuration_watcher_, &QFileSystemWatcher::fileChanged, &configuration_changed_,
            qOverload<>(&QTimer::start));
    connect(configuration_watcher_, &QFileSystemWatcher::directoryChanged, &configuration_changed_,
            qOverload<>(&QTimer::start));
    // The watch is rebuilt before the status, because a file replaced by renaming has dropped out
    // of it. A hidden window skips the status, as showEvent rebuilds it on showing.
    connect(&configuration_changed_, &QTimer::timeout, this, [this] {
        watch_configuration();
        if (isVisible())
            show_configuration_status();
    });

    setWindowTitle(QString::fromLatin1(kMainCaption.c_str()));
    L_SW_Code->setText(qs(ctx_.state.SW_Code));
    L_SW_Desc->setText(qs(ctx_.state.SW_Desc));
    // Also calls show_configuration_labels, which starts the watch on the configuration that
    // start-up opened.
    Set_Lang();
}

// Places the label at a point and gives it no size; Set_Lang sizes the step labels with adjustSize
// once their texts are known.
QLabel* TFVururivadueFirmWare::grey_label(const char* name, int left, int top, bool bold) {
    auto* label = new QLabel(this);
    label->setObjectName(QLatin1String(name));
    look::make_grey(label, bold);
    label->move(left, top);
    return label;
}

// Every step and keeping button is 170 by 36 px. Capturing the button itself lets the one slot
// Btn_Click tell the buttons apart by comparing pointers with the member fields.
StyledButton* TFVururivadueFirmWare::step_button(const char* name, Glyph glyph, int left, int top) {
    auto* button = new StyledButton(glyph, this);
    button->setObjectName(QLatin1String(name));
    button->set_caption_left(true);
    button->setGeometry(left, top, 170, 36);
    connect(button, &QAbstractButton::clicked, this, [this, button] { Btn_Click(button); });
    return button;
}

void TFVururivadueFirmWare::lay_out() {
    setObjectName(QStringLiteral("FVururivadueFirmWare"));
    // Only a title bar with a close button; with setFixedSize the window cannot be resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(kClientWidth, kClientHeight);
    look::apply_to_window(this);
    // Timer_Update is a member object, not made with new, so its object name is set here alongside
    // the controls.
    Timer_Update.setObjectName(QStringLiteral("Timer_Update"));

    // Each part assigns member pointers that Set_Lang and Btn_Click dereference later, so all of
    // them must run before those are called.
    lay_out_title();
    lay_out_tool_buttons();
    lay_out_configuration_line();
    lay_out_steps();
    lay_out_footer();
    lay_out_keeping_buttons();
}

void TFVururivadueFirmWare::lay_out_title() {
    L_SW_Code = grey_label("L_SW_Code", 16, 8, false);
    L_SW_Code->setFont(look::title_font());
    L_SW_Desc = grey_label("L_SW_Desc", 16, 42, true);

    LL_Update = new QLabel(this);
    LL_Update->setObjectName(QStringLiteral("LL_Update"));
    LL_Update->setGeometry(208, 19, 294, 17);
    LL_Update->setTextFormat(Qt::RichText);
    LL_Update->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // Qt does not open the link itself; linkActivated goes to LL_UpdateLinkClick, which opens it
    // through the platform's URL service.
    LL_Update->setOpenExternalLinks(false);
    // Stays hidden until a version check reports a newer version.
    LL_Update->hide();
    connect(LL_Update, &QLabel::linkActivated, this, &TFVururivadueFirmWare::LL_UpdateLinkClick);
}

void TFVururivadueFirmWare::lay_out_tool_buttons() {
    // Square 50 by 50 px buttons along the top, routed to Btn_Click like the step buttons.
    const auto tool_button = [this](const char* name, Glyph glyph, int left) {
        auto* button = new StyledButton(glyph, this);
        button->setObjectName(QLatin1String(name));
        button->setGeometry(left, 8, 50, 50);
        connect(button, &QAbstractButton::clicked, this, [this, button] { Btn_Click(button); });
        return button;
    };
    // At 516, 574 and 632 with width 50 they stand 8 px apart, and the last ends at 682, 12 px
    // inside the 694 px edge.
    Btn_Info = tool_button("Btn_Info", Glyph::Info, 516);
    Btn_Opz = tool_button("Btn_Opz", Glyph::Options, 574);
    Btn_Close = tool_button("Btn_Close", Glyph::Close, 632);
}

void TFVururivadueFirmWare::lay_out_configuration_line() {
    L_Begin = grey_label("L_Begin", 16, 84, true);
    // An outline around the two configuration lines placed at 75 and 88 below.
    Shape2 = new Shape(Shape::Kind::Outline, look::frame_colour(), this);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(80, 70, 348, 36);
    L_Name_Conf = new QLabel(this);
    L_Name_Conf->setObjectName(QStringLiteral("L_Name_Conf"));
    L_Name_Conf->move(87, 75);
    L_Name_Conf_L2 = new QLabel(this);
    L_Name_Conf_L2->setObjectName(QStringLiteral("L_Name_Conf_L2"));
    L_Name_Conf_L2->move(87, 88);
}

void TFVururivadueFirmWare::lay_out_steps() {
    L_Step_1 = grey_label("L_Step_1", 16, 128, true);
    // Step rows are 44 px apart (buttons at 112, 156, 200, 244, 288), each label 16 px lower than
    // its buttons; the second column starts at 258 = 80 + 170 + 8.
    Btn_New = step_button("Btn_New", Glyph::New, 80, 112);
    Btn_Open = step_button("Btn_Open", Glyph::Open, 258, 112);
    L_Step_2 = grey_label("L_Step_2", 16, 172, true);
    Btn_Prm_Gen = step_button("Btn_Prm_Gen", Glyph::Communication, 80, 156);
    L_Step_3 = grey_label("L_Step_3", 16, 216, true);
    Btn_Set_Access = step_button("Btn_Set_Access", Glyph::Access, 80, 200);
    Btn_Set_Access->setText(QStringLiteral("Set Access")); // the same in every language
    Btn_LiveView = step_button("Btn_LiveView", Glyph::Live, 258, 200);
    L_Step_4 = grey_label("L_Step_4", 16, 260, true);
    Btn_Diagnosis = step_button("Btn_Diagnosis", Glyph::Diagnosis, 80, 244);
    L_Step_5 = grey_label("L_Step_5", 16, 304, true);
    Btn_CreateBin = step_button("Btn_CreateBin", Glyph::Update, 80, 288);
    Btn_ReadDevice = step_button("Btn_ReadDevice", Glyph::ReadDevice, 258, 288);
    // Beside the open configuration's name, which it prints.
    Btn_Report = step_button("Btn_Report", Glyph::Report, 436, 70);
}

void TFVururivadueFirmWare::lay_out_footer() {
    L_Quonix = new ClickLabel(this);
    L_Quonix->setObjectName(QStringLiteral("L_Quonix"));
    L_Quonix->setText(QString::fromLatin1(kMakerHost));
    look::make_grey(L_Quonix, true);
    // Sized before it is moved, because the position below depends on its width: a label 150 px
    // wide goes to min(565, 694 - 8 - 150) = 536.
    L_Quonix->adjustSize();
    // At 565, level with "Step 5"; a host name too long for that place is moved left to stay visible.
    L_Quonix->move(qMin(565, kClientWidth - 8 - L_Quonix->width()), 304);
    // A click opens Home_Page_URL, not the label's text.
    connect(L_Quonix, &ClickLabel::clicked, this, &TFVururivadueFirmWare::L_QuonixClick);

    Shape1 = new Shape(Shape::Kind::Filled, look::frame_colour(), this);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    // A one-pixel filled line across the window above the status line.
    Shape1->setGeometry(10, 339, 674, 1);
    L_Status = new QLabel(this);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    // 16 px margin on each side, so 694 - 32 = 662 px wide.
    L_Status->setGeometry(16, 350, kClientWidth - 32, 20);
}

// Keeping the open configuration, in a column right of the steps.
void TFVururivadueFirmWare::lay_out_keeping_buttons() {
    // Glyph::None, so these three buttons show a caption only.
    Btn_SaveAs = step_button("Btn_SaveAs", Glyph::None, 436, 112);
    Btn_Rename = step_button("Btn_Rename", Glyph::None, 436, 156);
    Btn_Delete = step_button("Btn_Delete", Glyph::None, 436, 200);
}

void TFVururivadueFirmWare::show_configuration_labels() {
    const StringTable& t = ctx_.state.strings;
    // The name alone chooses the text here, while the Live View button and the watch follow
    // has_active_configuration.
    if (ctx_.state.Active_Conf_Name.empty()) {
        L_Name_Conf->setText(qs(t[slot::main_window::kNoConfiguration]));
        L_Name_Conf_L2->setText(qs(t[slot::main_window::kUseStepOne]));
    } else {
        L_Name_Conf->setText(qs(t[slot::main_window::kOpenedConfiguration]));
        L_Name_Conf_L2->setText(qs(ctx_.state.Active_Conf_Name));
    }
    // Sized to the new text, since the name can be of any length.
    L_Name_Conf->adjustSize();
    L_Name_Conf_L2->adjustSize();
    set_live_view_button(Btn_LiveView, t, ctx_.state.has_active_configuration());
    watch_configuration();
    if (isVisible())
        show_configuration_status();
}

void TFVururivadueFirmWare::watch_configuration() {
    // Every path afresh: a file replaced by renaming is another file than the one watched before.
    for (const QStringList& paths : {configuration_watcher_->files(), configuration_watcher_->directories()})
        if (!paths.isEmpty())
            configuration_watcher_->removePaths(paths);
    // With none open every path has just been removed, so the watcher stays empty.
    if (!ctx_.state.has_active_configuration())
        return;
    // The folder is watched as well, so that a file created there later shows as a directory
    // change and is added at the next timeout. Files are added only when they exist.
    QStringList paths{path_qs(ctx_.state.Active_Conf_Folder)};
    for (const std::filesystem::path* file :
         {&ctx_.state.ParGen_File, &ctx_.state.ModbusTCPM_SetAccess_File, &ctx_.state.Diagnosis_File}) {
        // The error_code overload does not throw; an error counts the file as absent.
        std::error_code ec;
        if (std::filesystem::exists(*file, ec))
            paths.append(path_qs(*file));
    }
    // A folder that is gone (deleted by another program) is simply not watched.
    (void)configuration_watcher_->addPaths(paths);
}

void TFVururivadueFirmWare::show_configuration_status() {
    // With no configuration open the status line is left blank.
    if (!ctx_.state.has_active_configuration()) {
        L_Status->clear();
        return;
    }
    const StringTable& t = ctx_.state.strings;
    namespace c = slot::configurations;
    // The files as saved; a file not written yet counts as empty, one that cannot be read is named.
    Configuration saved;
    QStringList unreadable;
    // Reads into saved; the name of each file that could not be read is collected for the end of
    // the line.
    for (const UnreadableFile& f : read_configuration_files(ctx_.state.Active_Conf_Folder, saved))
        unreadable.append(qs(path_text(f.file.filename())));
    const AccessTable& table = *saved.table;
    // The review runs on the saved files, so its counts follow what is on disk, not what an open
    // dialog holds.
    const LintReport report = lint_configuration(table, saved.settings, saved.diagnosis);
    const QString gap = QStringLiteral("    ");
    // list_end() of each list is the number shown. E.g. 3 read, 2 write, 0 diagnosis, 1 error, 0
    // warnings gives the read label and 3, four spaces, the write label and 2, and so on, ending
    // "1" with the singular error word and ", 0" with the plural warning word.
    QString text =
        qs(t[c::kStatusRead]) + QString::number(table.read.list_end()) + gap + qs(t[c::kStatusWrite]) +
        QString::number(table.write.list_end()) + gap + qs(t[c::kStatusDiagnosis]) +
        QString::number(saved.diagnosis.rows.list_end()) + gap + qs(t[c::kStatusReview]) +
        counted(t, report.count(LintSeverity::Error), c::kStatusErrorWord, c::kStatusErrorsWord) +
        QStringLiteral(", ") +
        counted(t, report.count(LintSeverity::Warning), c::kStatusWarningWord, c::kStatusWarningsWord);
    // Unreadable file names follow last, joined by commas.
    if (!unreadable.isEmpty())
        text += gap + qs(t[c::kStatusUnreadable]) + unreadable.join(QStringLiteral(", "));
    L_Status->setText(text);
}

void TFVururivadueFirmWare::Set_Lang() {
    const StringTable& t = ctx_.state.strings;
    L_Begin->setText(qs(t[slot::main_window::kBegin]));
    QLabel* const steps[] = {L_Step_1, L_Step_2, L_Step_3, L_Step_4, L_Step_5};
    // The step labels take table slots 1 to 5 directly, so those slots must hold the five step
    // texts in order.
    for (int i = 0; i < 5; ++i)
        steps[i]->setText(qs(t[1 + i]));
    Btn_Info->set_hint(qs(t[slot::main_window::kInfoHint]));
    Btn_Opz->set_hint(qs(t[slot::main_window::kOptionsHint]));
    Btn_Close->set_hint(qs(t[slot::main_window::kCloseHint]));
    Btn_New->setText(qs(t[slot::main_window::kNew]));
    Btn_Open->setText(qs(t[slot::main_window::kOpen]));
    Btn_CreateBin->setText(qs(t[slot::main_window::kCreateBin]));
    Btn_Prm_Gen->setText(qs(t[slot::main_window::kSetCommunication]));
    // Also rebuilds the status line when visible, so a language change shows it in the new
    // language.
    show_configuration_labels();
    Btn_New->set_hint(qs(t[slot::main_window::kNewHint]));
    Btn_Open->set_hint(qs(t[slot::main_window::kOpenHint]));
    Btn_Prm_Gen->set_hint(qs(t[slot::main_window::kSetCommunicationHint]));
    Btn_CreateBin->set_hint(qs(t[slot::main_window::kCreateBinHint]));
    Btn_Diagnosis->setText(qs(t[slot::main_window::kDiagnosis]));
    Btn_Diagnosis->set_hint(qs(t[slot::main_window::kDiagnosisHint]));
    namespace c = slot::configurations;
    Btn_SaveAs->setText(qs(t[c::kSaveAs]));
    Btn_SaveAs->set_hint(qs(t[c::kSaveAsHint]));
    Btn_Rename->setText(qs(t[c::kRename]));
    Btn_Rename->set_hint(qs(t[c::kRenameHint]));
    Btn_Delete->setText(qs(t[c::kDelete]));
    Btn_Delete->set_hint(qs(t[c::kDeleteHint]));
    Btn_Report->setText(qs(t[slot::report::kPrintReport]));
    Btn_Report->set_hint(qs(t[slot::report::kPrintReportHint]));
    Btn_ReadDevice->setText(qs(t[slot::read_device::kReadFromDevice]));
    Btn_ReadDevice->set_hint(qs(t[slot::read_device::kReadFromDeviceHint]));
    // Only the labels are resized; the buttons keep their fixed geometry.
    for (QLabel* label : {L_Begin, L_Step_1, L_Step_2, L_Step_3, L_Step_4, L_Step_5})
        label->adjustSize();
}

// The buttons tested before the open-configuration check work with none open; every later one
// needs a configuration and otherwise shows the not-valid message.
void TFVururivadueFirmWare::Btn_Click(StyledButton* button) {
    if (button == Btn_New) {
        Create_New_Project();
        return;
    }
    if (button == Btn_Open) {
        Open_Project();
        return;
    }
    if (button == Btn_Close) {
        close();
        return;
    }
    if (button == Btn_Info) {
        show_step(WindowId::About);
        return;
    }
    if (button == Btn_ReadDevice) {
        Read_From_Device(); // saving a configuration needs none open
        return;
    }
    if (button == Btn_Opz) {
        auto* options = qobject_cast<QDialog*>(ctx_.windows.find(WindowId::SoftOptions));
        // A missing or cancelled options dialog saves nothing; an accepted one has its settings
        // written at once, not only at close.
        if (!options || options->exec() != QDialog::Accepted)
            return;
        if (const Status s = Save_Setting(ctx_.state); !s)
            ctx_.messages.error(this, qs(s.error));
        return;
    }
    // Has to come after the tests above, so New, Open, Read from Device and the tool buttons still
    // work with none open.
    if (!ctx_.state.has_active_configuration()) {
        ctx_.messages.error(this, qs(ctx_.state.strings[slot::main_window::kProjectNotValid]));
        return;
    }
    // Update_Device gets 1 as the form type it passes on to the update window.
    if (button == Btn_SaveAs)
        Save_Project_As();
    else if (button == Btn_Rename)
        Rename_Project();
    else if (button == Btn_Delete)
        Delete_Project();
    else if (button == Btn_Prm_Gen)
        show_step(WindowId::SetCommunication);
    else if (button == Btn_Set_Access)
        show_step(WindowId::SetAccess);
    else if (button == Btn_LiveView)
        Live_View();
    else if (button == Btn_Diagnosis)
        show_step(WindowId::Diagnosis);
    else if (button == Btn_CreateBin)
        Update_Device(1);
    else if (button == Btn_Report)
        Print_Report();
}

void TFVururivadueFirmWare::show_step(WindowId id) {
    // Each dialog saves its own file on OK; the result is not needed here.
    if (auto* dialog = qobject_cast<QDialog*>(ctx_.windows.find(id)))
        dialog->exec();
    // Rebuilt at once, whether the dialog was accepted, cancelled or missing, without waiting for
    // the watcher's timer.
    show_configuration_status();
}

bool TFVururivadueFirmWare::ask_configuration_name(NamePurpose purpose) {
    auto* dialog = ctx_.windows.find_as<TFNew_Project>(WindowId::NewProject);
    if (!dialog)
        return false;
    dialog->set_purpose(purpose);
    const bool done = dialog->exec() == QDialog::Accepted;
    // Set back to New afterwards, so the dialog starts as a plain New dialog the next time it is
    // shown.
    dialog->set_purpose(NamePurpose::New);
    if (done)
        show_configuration_labels();
    return done;
}

void TFVururivadueFirmWare::Create_New_Project() {
    // New, Save As and Rename differ only in the purpose passed to the same dialog.
    ask_configuration_name(NamePurpose::New);
}

void TFVururivadueFirmWare::Save_Project_As() {
    ask_configuration_name(NamePurpose::SaveAs);
}

void TFVururivadueFirmWare::Rename_Project() {
    ask_configuration_name(NamePurpose::Rename);
}

void TFVururivadueFirmWare::Delete_Project() {
    const StringTable& t = ctx_.state.strings;
    namespace c = slot::configurations;
    // Kept as a copy for the removal below.
    const std::filesystem::path folder = ctx_.state.Active_Conf_Folder;
    // The configuration's name, in double quotes, between the question and the note about the
    // trash.
    const QString question = qs(t[c::kDeleteQuestion]) + QStringLiteral("\"") +
                             qs(ctx_.state.Active_Conf_Name) + QStringLiteral("\"") +
                             qs(t[c::kDeleteToTrash]);
    // Both questions default to No, so pressing Enter keeps the configuration.
    if (!ctx_.messages.question(this, question, DefaultAnswer::No))
        return;
    // With no mover set this fails with an empty reason, which still leads to the offer to delete
    // for good.
    const Status trashed = move_to_trash_ ? move_to_trash_(folder) : Status::failure(std::string());
    if (!trashed) {
        // Why the trash refused it, then the offer to delete it for good.
        const QString why = qs(t[c::kTrashFailed]) + qs(trashed.error) + QStringLiteral("\n\n");
        if (!ctx_.messages.question(this, why + qs(t[c::kDeleteForGood]), DefaultAnswer::No))
            return;
        std::error_code ec;
        // The error_code overload does not throw; a removal that stops part-way is reported below.
        std::filesystem::remove_all(folder, ec);
        if (ec) {
            ctx_.messages.error(this, qs(t[c::kDeleteFailed]) + qs(ec.message()));
            // What is left of it stays the open configuration.
            return;
        }
    }
    // Reached after a move to the trash or a full removal; the empty name leaves no configuration
    // open, and the labels then show the step-one prompt.
    open_configuration(ctx_.state, std::string());
    show_configuration_labels();
}

void TFVururivadueFirmWare::Open_Project() {
    auto* dialog = ctx_.windows.find_as<TFOpenConf>(WindowId::OpenConf);
    // A missing or cancelled dialog changes nothing.
    if (!dialog || dialog->exec() != QDialog::Accepted)
        return;
    Open_Configuration(utf8(dialog->chosen_name()));
}

void TFVururivadueFirmWare::Open_Configuration(const std::string& name) {
    // Changes the state first, so the label refresh and the watch that follow see the new
    // configuration.
    open_configuration(ctx_.state, name);
    show_configuration_labels();
}

void TFVururivadueFirmWare::Live_View() {
    Configuration c;
    // Reads the files as saved; a read error is shown and no live view opens.
    if (const Status s = read_configuration(ctx_.state.Active_Conf_Folder, c); !s) {
        ctx_.messages.error(this, qs(s.error));
        return;
    }
    show_live_view(ctx_, *c.table, c.settings, c.diagnosis);
}

void TFVururivadueFirmWare::Read_From_Device() {
    auto* dialog = ctx_.windows.find_as<TFReadDevice>(WindowId::ReadDevice);
    if (!dialog)
        return;
    // The dialog's result is not used; only a configuration it saved matters.
    dialog->exec();
    if (!dialog->saved_configuration().empty())
        Open_Configuration(dialog->saved_configuration());
}

void TFVururivadueFirmWare::Update_Device(int Type_Update) {
    // Compile the saved files and write bin/bank.bin; a row that cannot be converted stops here.
    auto image = std::make_unique<ConfigImage>();
    if (const Status s = compile_configuration(*image, ctx_.state.Active_Conf_Folder); !s) {
        ctx_.messages.error(this, qs(s.error));
        return;
    }
    // The same window is tried as UpdateWindow, to set the form type, and as QDialog, to run it;
    // if it is neither, nothing is shown.
    QWidget* window = ctx_.windows.find(WindowId::UpdateDevice);
    if (auto* update = dynamic_cast<UpdateWindow*>(window))
        update->set_Form_Type(Type_Update);
    if (auto* dialog = qobject_cast<QDialog*>(window))
        dialog->exec();
}

void TFVururivadueFirmWare::Print_Report() {
    const StringTable& t = ctx_.state.strings;
    const QString proposed = path_qs(ctx_.state.Active_Conf_Folder /
                                     path_from_utf8(report::report_file_name(ctx_.state.Active_Conf_Name)));
    const QString file = chooser_->save_file_name(this, qs(t[slot::report::kPrintReport]), proposed,
                                                  QStringLiteral("PDF (*.pdf)"));
    // An empty name means the file dialog was cancelled.
    if (file.isEmpty())
        return;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    std::error_code ec;
    // Made absolute and normalised, so the success message names a full path.
    const std::filesystem::path pdf = std::filesystem::absolute(to_path(file), ec).lexically_normal();
    Configuration c;
    // One Status carries the read error or the write error to the single message below.
    Status s = read_configuration(ctx_.state.Active_Conf_Folder, c);
    if (s) {
        const report::Report report(
            {ctx_.state.Active_Conf_Name, report::report_date_now(), *c.table, c.settings, c.diagnosis}, t);
        s = report.write_pdf(pdf);
        if (!s)
            s.error = t[slot::report::kNotWritten] + s.error;
    }
    // Restored before any message box appears, so the box is not shown under a wait cursor.
    QGuiApplication::restoreOverrideCursor();
    if (!s)
        ctx_.messages.error(this, qs(s.error));
    else
        ctx_.messages.info(this, qs(t[slot::report::kPrintReport]) + QStringLiteral(": ") + path_qs(pdf));
}

void TFVururivadueFirmWare::arm_update_timer() {
    if (ctx_.state.Enable_Internet && ctx_.state.Enable_Update) {
        if (!Timer_Update.isActive())
            Timer_Update.start();
    } else {
        Timer_Update.stop();
    }
}

void TFVururivadueFirmWare::Timer_UpdateTimer() {
    // The options dialog's check is still waiting for its answer: this one runs at the next tick.
    if (ctx_.version_service.running())
        return;
    // Stopped while the check runs, and started again below with the regular interval.
    Timer_Update.stop();
    const bool newer = Check_Version(ctx_);
    if (newer) {
        // download_anchor HTML-escapes the text and the URL for the rich-text label.
        LL_Update->setText(download_anchor(ctx_.state.strings[slot::main_window::kNewVersion]));
        LL_Update->show();
    } else {
        LL_Update->hide();
    }
    // From here on the long interval is used; the first, shorter interval is never set again.
    Timer_Update.setInterval(kCheckIntervalMs);
    Timer_Update.start();
}

void TFVururivadueFirmWare::LL_UpdateLinkClick(const QString& link) {
    // The link comes from the anchor built by download_anchor.
    ctx_.platform.url.open_url(utf8(link));
}

void TFVururivadueFirmWare::L_QuonixClick() {
    ctx_.platform.url.open_url(Home_Page_URL());
}

void TFVururivadueFirmWare::report_start_up() {
    if (start_up_problem_.empty())
        return;
    // Cleared as it is taken, so a second call shows nothing.
    const std::string problem = std::exchange(start_up_problem_, {});
    ctx_.messages.warning(this, qs(problem));
}

void TFVururivadueFirmWare::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Centred again on every show, not only on the first.
    look::center_on_screen(this);
    // Read when the window shows, not when it is made.
    show_configuration_status();
}

void TFVururivadueFirmWare::closeEvent(QCloseEvent* event) {
    // The settings are saved whatever closes the window; a failed save is reported and the program
    // still ends.
    if (const Status s = Save_Setting(ctx_.state); !s)
        ctx_.messages.error(this, qs(s.error));
    // Accepted whatever the save gave, so the window always closes.
    event->accept();
}

} // namespace qx::gui
