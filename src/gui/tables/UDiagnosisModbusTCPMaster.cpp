/*
 * Drives the diagnosis list dialog: FormCreate builds the grid and buttons once, FormShow reloads
 * list_ from the diagnosis file at each showing and keeps a copy in loaded_, and OK checks, asks,
 * reviews and writes the file. list_ and loaded_ are created together on the first showing, so the
 * handlers that touch them return early while list_ is null. Comparing the two gives
 * has_unsaved_changes, which reject uses before discarding.
 */
#include "gui/tables/UDiagnosisModbusTCPMaster.h"

#include <QVBoxLayout>
#include <algorithm>

#include "core/shell/app_state.h"
#include "core/strings/slots.h"
#include "core/tables/access_table.h"
#include "gui/tables/grid_layout.h"
#include "gui/tables/grid_view.h"
#include "gui/tables/review_question.h"
#include "gui/tables/row_table_model.h"
#include "gui/tables/table_dialog_support.h"
#include "gui/widgets/look.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"

namespace qx::gui {

namespace {

constexpr int kClientWidth = 630;
constexpr int kClientHeight = 337;
constexpr int kAddPolledWidth = 180;

} // namespace

TFDiagnosisModbusTCPMaster::TFDiagnosisModbusTCPMaster(ShellContext& context, QWidget* parent)
    : StyledDialog(Sizing::Fixed, kClientWidth, kClientHeight, parent), ctx_(context) {
    FormCreate();
}

TFDiagnosisModbusTCPMaster::~TFDiagnosisModbusTCPMaster() {
    // A test under way marks the grid: it ends before the grid goes.
    stop_test();
    // The grid shows list_, which goes before the child widgets would.
    delete ACG;
}

// Called once, from the constructor; the Set_Lang call at its end gives every control its text
// before the first showing, and later language changes come through Set_Lang again.
void TFDiagnosisModbusTCPMaster::FormCreate() {
    setObjectName(QStringLiteral("FDiagnosisModbusTCPMaster"));
    set_table_window_flags(this, false);
    title_panel()->set_code(qs(ctx_.state.SW_Code));

    ACG = make_table_grid(ctx_, diagnosis_grid_layout(), nullptr, TableList::Diagnosis,
                          slot::diagnosis::kPasteCutOff, nullptr);
    ACG->setObjectName(QStringLiteral("ACG"));
    ACG->grid_model()->set_label_alignment(Qt::AlignLeft);
    body_layout()->setContentsMargins(0, 0, 0, 0);
    body_layout()->addWidget(ACG);

    Btn_OK = new StyledButton(Glyph::Ok, button_panel());
    Btn_Cancel = new StyledButton(Glyph::Cancel, button_panel());
    button_panel()->place(Btn_OK, 16, 6, look::kButtonWidth, look::kButtonHeight);
    button_panel()->place(Btn_Cancel, 134, 6, look::kButtonWidth, look::kButtonHeight);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_AddPolled = new StyledButton(Glyph::Insert_Row, button_panel());
    Btn_AddPolled->setObjectName(QStringLiteral("Btn_AddPolled"));
    // Right-aligned in the button panel: 630 - 16 - 180 puts its left edge at 434, leaving the
    // same 16 margin on the right as OK has on the left.
    button_panel()->place(Btn_AddPolled, kClientWidth - 16 - kAddPolledWidth, 6, kAddPolledWidth,
                          look::kButtonHeight);
    connect(Btn_AddPolled, &QAbstractButton::clicked, this, &TFDiagnosisModbusTCPMaster::Btn_AddPolledClick);
    connect(Btn_OK, &QAbstractButton::clicked, this, &TFDiagnosisModbusTCPMaster::Btn_OKClick);
    // Cancel goes through the overridden reject, so it asks about unsaved changes like Escape and
    // the close box.
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &QDialog::reject);

    create_test_controls();
    set_client_size(kClientWidth, kClientHeight);
    Set_Lang();
}

void TFDiagnosisModbusTCPMaster::Set_Lang() {
    const StringTable& t = ctx_.state.strings;
    namespace s = slot::diagnosis;
    setWindowTitle(text_of(t, s::kCaption));
    set_title_texts(qs(ctx_.state.SW_Code), text_of(t, s::kDescription));
    Btn_OK->setText(text_of(t, s::kOk));
    Btn_Cancel->setText(text_of(t, s::kCancel));
    Btn_AddPolled->setText(text_of(t, s::kAddPolled));
    Btn_AddPolled->set_hint(text_of(t, s::kAddPolledHint));
    set_test_texts(t);
    set_grid_texts(ACG, t, grid_texts(t, s::kMenuCopy, s::kEditStep));
}

bool TFDiagnosisModbusTCPMaster::FormShow() {
    const StringTable& t = ctx_.state.strings;
    if (!list_) {
        list_ = std::make_unique<DiagnosisList>();
        loaded_ = std::make_unique<DiagnosisList>();
    }
    list_->set_labels(t);
    stop_test();
    int left_out = 0;
    // Stamped before reading: a change made meanwhile shows at OK rather than going unseen.
    read_stamp_ = stamp_file(ctx_.state.Diagnosis_File);
    const Status read = Read_Diagnosis_List(ctx_.state.Diagnosis_File, *list_, &left_out);
    *loaded_ = *list_;
    show_rows(ACG, &list_->rows);
    // A failed read offers to open with the rows that were read; declining returns false and the
    // dialog does not open.
    if (!read &&
        !ask_open_rows_read(ctx_.messages, message_parent(), read.error, t[slot::diagnosis::kOpenRowsRead]))
        return false;
    if (left_out > 0)
        ctx_.messages.warning(message_parent(),
                              text_of(t, slot::diagnosis::kRowsBeyondGrid) + QString::number(left_out));
    return true;
}

void TFDiagnosisModbusTCPMaster::Btn_AddPolledClick() {
    if (!list_)
        return;
    const StringTable& t = ctx_.state.strings;
    namespace s = slot::diagnosis;
    // The requests as saved: Set Access is closed while this window is open.
    auto table = std::make_unique<AccessTable>();
    (void)Read_Access_Table(ctx_.state.ModbusTCPM_SetAccess_File, *table);
    const std::vector<std::string> missing = polled_slaves_not_listed(*table, *list_);
    if (missing.empty()) {
        ctx_.messages.warning(this, text_of(t, s::kAllPolledListed));
        return;
    }
    RowTableModel* model = ACG->grid_model();
    const int first = model->list_end(); // model row after the last entry
    // Room is counted from the list's end: for example, with 64 rows and the list ending at model
    // row 60, room is 4, so of 6 missing slaves the first 4 go into the grid and the other 2 are
    // named in the warning below.
    const int room = kDiagnosisRows - first;
    std::vector<CellChange> changes;
    const int added = std::min(room, static_cast<int>(missing.size()));
    constexpr int address_column = kDiagnosisIPColumn - 1; // the model's columns start after the index
    // Each change keeps the cell's old text next to the new address, and all of them go to
    // change_cells in one call under the Add Polled caption, so one undo removes the whole
    // addition.
    for (int i = 0; i < added; ++i)
        changes.push_back({first + i, address_column, std::string(model->text(first + i, address_column)),
                           missing[static_cast<std::size_t>(i)]});
    if (added > 0)
        model->change_cells(std::move(changes), text_of(t, s::kAddPolled));
    // Focus returns to the grid so its keys, such as undo, act on the addition at once.
    ACG->setFocus();
    if (added < static_cast<int>(missing.size())) {
        QString left_out;
        for (std::size_t i = static_cast<std::size_t>(added); i < missing.size(); ++i)
            left_out += (left_out.isEmpty() ? QString() : QStringLiteral(", ")) + qs(missing[i]);
        ctx_.messages.warning(this, text_of(t, s::kPolledLeftOut) + left_out);
    }
}

void TFDiagnosisModbusTCPMaster::select_entry(int row) {
    ACG->select_row(row);
    ACG->setFocus();
}

bool TFDiagnosisModbusTCPMaster::Controllo_dati() {
    if (!list_)
        return false;
    // report_check gets the grid so the first failure can be shown against its cell.
    return report_check(qx::Controllo_dati(*list_, ctx_.state.strings), ACG, ctx_.messages, this);
}

void TFDiagnosisModbusTCPMaster::Btn_OKClick() {
    if (!list_ || !Controllo_dati())
        return;
    const StringTable& t = ctx_.state.strings;
    namespace s = slot::diagnosis;
    // Rows after the list's end that hold data trigger a question; an empty text means there are
    // none.
    if (const QString rows =
            rows_after_end_text(list_->rows, t, s::kListEndsBeforeRow, s::kRowsAfterEndHoldData);
        !rows.isEmpty()) {
        // No, the default, goes back to the rows.
        if (!ctx_.messages.question(this, rows + QStringLiteral("\n\n") + text_of(t, s::kSaveAnyway),
                                    DefaultAnswer::No))
            return;
    }
    // The review's warnings are shown but do not stop the save, unlike the Set Access dialog where
    // review_allows can.
    show_review_warnings(ctx_.messages, t, this,
                         review_configuration(ctx_.state, nullptr, nullptr, list_.get()),
                         LintFile::Diagnosis);
    // read_stamp_ was taken before the read in FormShow, so a change by another program since then
    // is caught here and can stop the save.
    if (!overwrite_allowed(ctx_.messages, this, ctx_.state.Diagnosis_File, read_stamp_,
                           text_of(t, s::kChangedOnDisk)))
        return;
    // A failed write shows its error and keeps the dialog open with the edits.
    if (const Status st = Write_Diagnosis_List(ctx_.state.Diagnosis_File, *list_); !st) {
        ctx_.messages.error(this, qs(st.error));
        return;
    }
    accept();
}

bool TFDiagnosisModbusTCPMaster::has_unsaved_changes() const {
    return list_ && !(*list_ == *loaded_);
}

void TFDiagnosisModbusTCPMaster::reject() {
    // The question is only asked while the dialog is visible; a reject on a hidden dialog closes
    // without asking.
    if (isVisible() && !close_allowed(ctx_.messages, this, has_unsaved_changes(),
                                      text_of(ctx_.state.strings, slot::diagnosis::kCloseWithoutSaving)))
        return;
    StyledDialog::reject();
}

} // namespace qx::gui
