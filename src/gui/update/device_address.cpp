/*
 * Gathers what the device dialogs share: the dialog frame and button placement, a row of four
 * address fields whose event filter handles the "." key, the device address read from the open
 * configuration's ParGen file, a ping loop, the updater's state file, the sentence about the state
 * a device was left in, result-line fitting and a guard that disables a widget. DevicePing::run
 * keeps its outcome in ping_res and icmp_refusal_, and report_failure reads those afterwards, so
 * it only describes the run before it. UpdaterStateFile sets the environment variable when it is
 * built and restores it when it is destroyed, so it must live across the updater run, and report
 * is read after that run.
 */
#include "gui/update/device_address.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <future>
#include <thread>

#include "core/common/addresses.h"
#include "core/common/file_io.h"
#include "core/settings/par_gen.h"
#include "core/shell/app_state.h"
#include "core/strings/slots.h"
#include "gui/widgets/address_keys.h"
#include "gui/widgets/look.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "gui/widgets/styled_dialog.h"

namespace qx::gui {

namespace slot = qx::slot::update_device;

namespace {

// Both the sleep between checks of ping_res and the poll interval for the worker's future.
constexpr auto kPause = std::chrono::milliseconds(10);
// Left edge of each octet field, 56 apart: a 40-wide field plus room for the "." label between
// fields.
constexpr std::array<int, 4> kOctetLefts{16, 72, 128, 184};
constexpr int kOctetTop = 22;
constexpr int kActionWidth = 190;

// Waits without freezing the windows: a 10 ms sleep, then whatever events have queued up meanwhile
// are handled.
void pause_and_process_events() {
    std::this_thread::sleep_for(kPause);
    QCoreApplication::processEvents();
}

} // namespace

void frame_device_dialog(StyledDialog& dialog, int client_width, StyledButton* cancel, StyledButton* action) {
    dialog.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint);
    // Right-aligns the wide action button with an 8 px margin, and puts Cancel 8 px to its left;
    // for a 400-wide client, action_left = 400 - 8 - 190 = 202. Only Cancel is connected here; the
    // caller connects the action button.
    const int action_left = client_width - 8 - kActionWidth;
    dialog.button_panel()->place(cancel, action_left - 8 - look::kButtonWidth, 6, look::kButtonWidth,
                                 look::kButtonHeight);
    dialog.button_panel()->place(action, action_left, 6, kActionWidth, look::kButtonHeight);
    QObject::connect(cancel, &QAbstractButton::clicked, &dialog, &QDialog::reject);
}

// The panel and this row are both children of the dialog, so Qt deletes them with it.
DeviceAddressRow::DeviceAddressRow(QWidget* dialog, int width)
    : QObject(dialog), panel_(new QWidget(dialog)) {
    panel_->setObjectName(QStringLiteral("P_IP_Address"));
    panel_->setGeometry(0, look::kTitlePanelHeight, width, kPanelHeight);
    label_ = new QLabel(panel_);
    label_->setObjectName(QStringLiteral("L_IP_Address"));
    label_->move(16, 5);
    // Each field i gets a "." label 6 px right of it except the last, e.g. the first dot at x = 16
    // + 40 + 6 = 62.
    for (std::size_t i = 0; i < fields_.size(); ++i) {
        auto* edit = new QLineEdit(QStringLiteral("0"), panel_);
        edit->setObjectName(QStringLiteral("E_IP%1").arg(i + 1));
        edit->setGeometry(kOctetLefts[i], kOctetTop, kEditWidth, kEditHeight);
        // Sends the field's events through eventFilter below, where the "." key is caught.
        edit->installEventFilter(this);
        fields_[i] = edit;
        if (i + 1 < fields_.size()) {
            auto* dot = new QLabel(QStringLiteral("."), panel_);
            dot->move(kOctetLefts[i] + kEditWidth + 6, kOctetTop + 3);
        }
    }
    // Called only once all four fields exist, since it takes the whole array.
    spread_pasted_address(fields_);
}

// Joins the texts without checking them, so an empty field gives an empty part: "192", "168", "",
// "5" gives "192.168..5".
std::string DeviceAddressRow::typed() const {
    std::string address = utf8(fields_[0]->text());
    for (std::size_t i = 1; i < fields_.size(); ++i)
        address += "." + utf8(fields_[i]->text());
    return address;
}

// split_address_check returns nothing for an unusable address; in that case no field is touched.
bool DeviceAddressRow::set_address(const std::string& address) {
    const auto parts = split_address_check(address);
    if (!parts)
        return false;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setText(qs((*parts)[i]));
    return true;
}

// The hint slots are consecutive: field i takes slot kIpAddressHint1 + i.
void DeviceAddressRow::set_texts(const StringTable& strings) {
    label_->setText(qs(strings[slot::kIpAddress]));
    label_->adjustSize();
    for (std::size_t i = 0; i < fields_.size(); ++i)
        fields_[i]->setToolTip(qs(strings[slot::kIpAddressHint1 + static_cast<int>(i)]));
}

// Returning true consumes the event, so the "." that moved the focus is never typed into a field.
bool DeviceAddressRow::eventFilter(QObject* watched, QEvent* event) {
    if (QLineEdit* sender = dot_key_target(watched, event)) {
        focus_next_octet(fields_, sender, panel_->window()); // E_IP4 swallows the "."
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// The read status is ignored, so settings keep their constructed values for any field the file did
// not give.
std::string configuration_device_address(const AppState& state) {
    ParGenRecord settings;
    (void)read_pargen(state.ParGen_File, settings); // a file that cannot be read: its defaults
    return settings[ParGenField::TCP_IP_1] + "." + settings[ParGenField::TCP_IP_2] + "." +
           settings[ParGenField::TCP_IP_3] + "." + settings[ParGenField::TCP_IP_4];
}

// Any outcome other than Reply counts as not answered (2).
void DevicePing::PingReply(const platform::PingResult& reply) {
    ping_res = reply.outcome == platform::PingOutcome::Reply ? 1 : 2;
}

// Each pass runs one echo in a worker and serves events every 10 ms until it returns. BadAddress,
// Failed and Unavailable end the run at once with false. Replies are counted in total, not in a
// row: reply, silence, reply succeeds after three echoes. The give-up time is checked only after
// an unanswered echo, from the start of the run, so the result is that of the last echo.
bool DevicePing::run(platform::Pinger& pinger, const std::string& address) {
    using Clock = std::chrono::steady_clock;
    using platform::PingOutcome;
    // Cleared so that report_failure describes this run and not an earlier one.
    ping_res = 0;
    icmp_refusal_.clear();
    const Clock::time_point start = Clock::now();
    int replies = 0;
    for (;;) {
        const Clock::time_point sent = Clock::now();
        // The echo waits for its reply in a worker thread, so the dialog keeps repainting meanwhile.
        auto pending =
            std::async(std::launch::async, [&pinger, &address] { return pinger.ping(address, kTimeout); });
        while (pending.wait_for(kPause) != std::future_status::ready)
            QCoreApplication::processEvents();
        const platform::PingResult reply = pending.get();
        if (reply.outcome == PingOutcome::BadAddress || reply.outcome == PingOutcome::Failed ||
            reply.outcome == PingOutcome::Unavailable) {
            if (reply.outcome == PingOutcome::Unavailable)
                icmp_refusal_ = reply.status.error;
            return false;
        }
        PingReply(reply);
        do {
            pause_and_process_events();
        } while (ping_res == 0 && Clock::now() - sent <= kTimeout);
        if (ping_res == 1) {
            if (++replies == 2)
                break;
        } else if (Clock::now() - start > kGiveUp) {
            break;
        }
    }
    return ping_res == 1;
}

// Checked in this order: a stored ICMP refusal, then a last echo that went unanswered (a warning),
// and any other state (such as BadAddress or Failed on the first echo, where ping_res stays 0) as
// an address to check.
void DevicePing::report_failure(MessageService& messages, const StringTable& strings, QWidget* parent) const {
    if (!icmp_refusal_.empty())
        messages.error(parent, qs(strings[slot::kIcmpUnavailable]) + qs(icmp_refusal_));
    else if (ping_res == 2)
        messages.warning(parent, qs(strings[slot::kDeviceNotFound]));
    else
        messages.error(parent, qs(strings[slot::kCheckIpAddress]));
}

// An existing value of the variable is kept in previous_ so the destructor can put it back.
UpdaterStateFile::UpdaterStateFile() : folder_(std::make_unique<QTemporaryDir>()) {
    if (qEnvironmentVariableIsSet(update::kStateFileVariable))
        previous_ = qgetenv(update::kStateFileVariable);
    if (folder_->isValid())
        qputenv(update::kStateFileVariable, folder_->filePath(QStringLiteral("state.txt")).toUtf8());
    else
        qunsetenv(update::kStateFileVariable); // no state then: the exit code alone tells the outcome
}

// Puts the environment back the way the constructor found it.
UpdaterStateFile::~UpdaterStateFile() {
    if (previous_)
        qputenv(update::kStateFileVariable, *previous_);
    else
        qunsetenv(update::kStateFileVariable);
}

// Nothing when the folder was not made or the updater wrote no state.txt; otherwise whatever
// parse_state_file makes of the text.
std::optional<update::StateReport> UpdaterStateFile::report() const {
    if (!folder_->isValid())
        return std::nullopt;
    std::string text;
    if (!read_file(to_path(folder_->filePath(QStringLiteral("state.txt"))), text))
        return std::nullopt;
    return update::parse_state_file(text);
}

// Words come in a fixed order: boot loader, the firmware bank, the configuration bank, what to
// load again, and finally restart.
QString with_device_state(const QString& line, const StringTable& strings,
                          const std::optional<update::StateReport>& report) {
    using update::BankState;
    if (!report)
        return line;
    const update::DeviceState& s = report->state;
    const bool boot_loader = s.program == update::DeviceProgram::BootLoader;
    QStringList words;
    if (boot_loader)
        words << qs(strings[slot::kStateBootLoader]);
    if (s.firmware == BankState::Erased)
        words << qs(strings[slot::kStateFirmwareErased]);
    else if (s.firmware == BankState::HalfWritten)
        words << qs(strings[slot::kStateFirmwareHalfWritten]);
    // A refused image is said by the line itself; loading it again would be refused again.
    if (s.configuration == BankState::Erased)
        words << qs(strings[slot::kStateConfigurationErased]);
    else if (s.configuration == BankState::HalfWritten)
        words << qs(strings[slot::kStateConfigurationHalfWritten]);
    else if (s.configuration == BankState::Unchanged && boot_loader)
        words << qs(strings[slot::kStateConfigurationUnchanged]);
    const bool firmware_lost = update::bank_lost(s.firmware);
    const bool configuration_lost =
        update::bank_lost(s.configuration) && s.configuration != BankState::Refused;
    if (firmware_lost)
        words << qs(strings[slot::kStateLoadFirmwareAgain]);
    if (configuration_lost)
        words << qs(strings[slot::kStateLoadConfigurationAgain]);
    // Restart is advised only in the boot loader, when neither bank needs loading again.
    if (boot_loader && !firmware_lost && !update::bank_lost(s.configuration))
        words << qs(strings[slot::kStateRestart]);
    if (words.isEmpty())
        return line;
    // Ends the line as a sentence before the words: "Read failed" becomes "Read failed. " followed
    // by the words.
    QString out = line.trimmed();
    if (!out.isEmpty() && !out.endsWith(QLatin1Char('.')) && !out.endsWith(QLatin1Char('!')))
        out += QLatin1Char('.');
    return out + QLatin1Char(' ') + words.join(QLatin1Char(' '));
}

// The height never falls below one line; a text needing 34 px where one line is 17 px returns 17.
int fit_result_line(QLabel* line, int one_line_height) {
    line->setWordWrap(true);
    line->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int height = std::max(one_line_height, line->heightForWidth(line->width()));
    line->resize(line->width(), height);
    return height - one_line_height;
}

// The destructor enables the widget again on any way out of the scope, including an early return.
BusyGuard::BusyGuard(QWidget* widget) : widget_(widget) {
    widget_->setEnabled(false);
}

BusyGuard::~BusyGuard() {
    widget_->setEnabled(true);
}

} // namespace qx::gui
