/*
 * Drives the Set Access dialog: FormCreate builds the read and write grids, the map tab and the
 * buttons once; FormShow reloads table_ from the access file at each showing, keeps a copy in
 * loaded_, rebuilds the Position choices and hands the map the table with the saved settings and
 * diagnosis list. The grids hold position_in_ and position_out_ by address, so refreshing those
 * models changes their choices in place. OK runs the checks, the question about rows after each
 * list's end, the review and a check for changes on disk before writing. table_ and loaded_ exist
 * only after the first showing, and the handlers that need them return early before it.
 */
#include "gui/tables/USetAccessTCP.h"

#include <QHeaderView>
#include <QMenu>
#include <QTabWidget>
#include <QVBoxLayout>

#include "core/settings/par_gen.h"
#include "core/shell/app_state.h"
#include "core/strings/slots.h"
#include "core/tables/diagnosis_list.h"
#include "gui/live/live_view.h"
#include "gui/tables/access_map.h"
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

constexpr int kClientWidth = 1180;
// Beside Test Requests (whose place stays free where the prober is not built).
constexpr int kLiveViewLeft = 16 + 4 * 118 + 150 + 8;
constexpr int kLiveViewWidth = 130;
constexpr int kClientHeight = 337;

// One entry per choice access_choices gives for the Position field of an area of area_size; the
// reserve only sizes the list ahead.
QStringList position_choices(AccessList list, int area_size) {
    QStringList items;
    items.reserve(area_size);
    for (const std::string& choice : access_choices(list, AccessField::Position, area_size))
        items.append(QString::fromStdString(choice));
    return items;
}

} // namespace

TFSetAccessTCP::TFSetAccessTCP(ShellContext& context, QWidget* parent)
    : StyledDialog(Sizing::Resizable, kClientWidth, kClientHeight, parent), ctx_(context) {
    FormCreate();
}

TFSetAccessTCP::~TFSetAccessTCP() {
    // A test under way marks the grids: it ends before they go.
    stop_test();
    // The grids show table_ and the Position choices, which go before the child widgets would.
    delete PageControl1;
}

void TFSetAccessTCP::FormCreate() {
    setObjectName(QStringLiteral("FSetAccessTCP"));
    set_table_window_flags(this, true);
    title_panel()->set_code(qs(ctx_.state.SW_Code));

    // The tabs fill the space between the panels, so the grids grow with the window.
    PageControl1 = new QTabWidget;
    body_layout()->setContentsMargins(0, 0, 0, 0);
    body_layout()->addWidget(PageControl1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TS_Modbus_Read = new QWidget;
    TS_Modbus_Read->setObjectName(QStringLiteral("TS_Modbus_Read"));
    TS_Modbus_Write = new QWidget;
    TS_Modbus_Write->setObjectName(QStringLiteral("TS_Modbus_Write"));
    // The grid takes the Position model by address, so FormShow's setStringList changes the grid's
    // choices without rebuilding it.
    ACG_Modbus_Read = make_table_grid(ctx_, access_grid_layout(AccessList::Read), &position_in_,
                                      TableList::Read, slot::set_access::kPasteCutOff, TS_Modbus_Read);
    ACG_Modbus_Read->setObjectName(QStringLiteral("ACG_Modbus_Read"));
    ACG_Modbus_Write = make_table_grid(ctx_, access_grid_layout(AccessList::Write), &position_out_,
                                       TableList::Write, slot::set_access::kPasteCutOff, TS_Modbus_Write);
    ACG_Modbus_Write->setObjectName(QStringLiteral("ACG_Modbus_Write"));
    // Tabs are added read, write, then map; Set_Lang names them by index 0, 1 and 2, so this order
    // must match.
    for (auto [page, grid] :
         {std::pair{TS_Modbus_Read, ACG_Modbus_Read}, std::pair{TS_Modbus_Write, ACG_Modbus_Write}}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        PageControl1->addTab(page, QString());
        // A text a cell cannot hold: the row, the column's header, why, the text, then `more`.
        const auto refused = [this, grid](int row, int column, int why, const QString& text,
                                          const QString& more) {
            const StringTable& t = ctx_.state.strings;
            // column - 1 because the model's columns start after the index column; e.g. a refusal
            // in grid column 3 shows the header of model column 2.
            const QString header = grid->grid_model()->headerData(column - 1, Qt::Horizontal).toString();
            ctx_.messages.error(this, text_of(t, slot::set_access::kErrorRow) + QString::number(row) +
                                          QStringLiteral(" [") + header + QStringLiteral("]") +
                                          text_of(t, why) + QStringLiteral("\"") + text +
                                          QStringLiteral("\"") + more);
        };
        connect(grid->grid_model(), &RowTableModel::flag_refused, this,
                [refused](int row, int column, const QString& text) {
                    refused(row, column, slot::set_access::kFlagRefused, text, {});
                });
        connect(grid->grid_model(), &RowTableModel::choice_refused, this,
                [refused, grid](int row, int column, const QString& text) {
                    // A choice refusal lists the column's accepted values after a line break,
                    // joined by commas; a flag refusal adds nothing.
                    QStringList choices;
                    for (const char* choice :
                         grid->grid_layout().columns[static_cast<std::size_t>(column - 1)].required_choices)
                        choices.append(QString::fromUtf8(choice));
                    refused(row, column, slot::set_access::kChoiceRefused, text,
                            QStringLiteral("\n") + choices.join(QStringLiteral(", ")));
                });
    }
    TS_Map = new AccessMapPage;
    PageControl1->addTab(TS_Map, QString());
    // The map follows both models, so it redraws as the grids are edited; choosing requests on it
    // selects them in their grid through select_requests.
    TS_Map->follow(ACG_Modbus_Read->grid_model(), ACG_Modbus_Write->grid_model());
    connect(TS_Map, &AccessMapPage::requests_selected, this, &TFSetAccessTCP::select_requests);
    PageControl1->setCurrentWidget(TS_Modbus_Read);

    Btn_OK = new StyledButton(Glyph::Ok, button_panel());
    Btn_Cancel = new StyledButton(Glyph::Cancel, button_panel());
    Btn_DelRow = new StyledButton(Glyph::Delete_Row, button_panel());
    Btn_InsRow = new StyledButton(Glyph::Insert_Row, button_panel());
    int left = 16;
    // OK, Cancel, Delete Row and Insert Row sit at x 16, 134, 252 and 370.
    for (StyledButton* b : {Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow}) {
        button_panel()->place(b, left, 6, look::kButtonWidth, look::kButtonHeight);
        left += 118;
    }
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_DelRow->setObjectName(QStringLiteral("Btn_DelRow"));
    Btn_InsRow->setObjectName(QStringLiteral("Btn_InsRow"));
    connect(Btn_OK, &QAbstractButton::clicked, this, &TFSetAccessTCP::bitbtn1Click);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(Btn_DelRow, &QAbstractButton::clicked, this, &TFSetAccessTCP::Btn_DelRow_Click);
    connect(Btn_InsRow, &QAbstractButton::clicked, this, &TFSetAccessTCP::Btn_InsRowClick);
    // Rows are inserted and deleted in a list, not on the map.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] {
        const bool on_list = PageControl1->currentWidget() != TS_Map;
        Btn_DelRow->setEnabled(on_list);
        Btn_InsRow->setEnabled(on_list);
    });

    create_test_controls();
    Btn_LiveView = new StyledButton(Glyph::Live, button_panel());
    Btn_LiveView->setObjectName(QStringLiteral("Btn_LiveView"));
    button_panel()->place(Btn_LiveView, kLiveViewLeft, 6, kLiveViewWidth, look::kButtonHeight);
    connect(Btn_LiveView, &QAbstractButton::clicked, this, &TFSetAccessTCP::Btn_LiveViewClick);
    set_client_size(kClientWidth, kClientHeight);
    Set_Lang();
}

void TFSetAccessTCP::Set_Lang() {
    const StringTable& t = ctx_.state.strings;
    namespace s = slot::set_access;
    setWindowTitle(text_of(t, s::kCaption));
    set_title_texts(qs(ctx_.state.SW_Code), text_of(t, s::kDescription));
    Btn_OK->setText(text_of(t, s::kOk));
    Btn_Cancel->setText(text_of(t, s::kCancel));
    Btn_DelRow->setText(text_of(t, s::kDeleteRow));
    Btn_InsRow->setText(text_of(t, s::kInsertRow));
    set_test_texts(t);
    set_live_view_button(Btn_LiveView, t, true);
    PageControl1->setTabText(0, text_of(t, s::kReadTab));
    PageControl1->setTabText(1, text_of(t, s::kWriteTab));
    PageControl1->setTabText(2, text_of(t, s::kMapTab));
    TS_Map->set_texts(t);
    const GridTexts texts = grid_texts(t, s::kMenuCopy, s::kEditStep, s::kInsertRow, s::kDeleteRow);
    for (GridView* grid : {ACG_Modbus_Read, ACG_Modbus_Write})
        set_grid_texts(grid, t, texts);
}

bool TFSetAccessTCP::FormShow() {
    const StringTable& t = ctx_.state.strings;
    // The rows are built on the first showing, not at start-up.
    if (!table_) {
        table_ = std::make_unique<AccessTable>();
        loaded_ = std::make_unique<AccessTable>();
    }
    // Every showing starts on the read tab, whatever tab was left open.
    PageControl1->setCurrentWidget(TS_Modbus_Read);
    stop_test();
    // Both areas are reset to the full size before the choices are rebuilt, so each showing offers
    // every Position of the area.
    NByte_IN = kAccessDataAreaSize;
    NByte_OUT = kAccessDataAreaSize;
    position_in_.setStringList(position_choices(AccessList::Read, NByte_IN));
    position_out_.setStringList(position_choices(AccessList::Write, NByte_OUT));

    AccessTableOverflow overflow;
    // Stamped before reading: a change made meanwhile shows at OK rather than going unseen.
    read_stamp_ = stamp_file(ctx_.state.ModbusTCPM_SetAccess_File);
    const Status read = Read_Access_Table(ctx_.state.ModbusTCPM_SetAccess_File, *table_, &overflow);
    *loaded_ = *table_;
    show_rows(ACG_Modbus_Read, &table_->read);
    show_rows(ACG_Modbus_Write, &table_->write);
    // The map places the requests against the saved settings and diagnosis list; a file that cannot
    // be read counts with its defaults here, its own window reports it.
    ParGenRecord settings;
    (void)read_pargen(ctx_.state.ParGen_File, settings);
    DiagnosisList diagnosis;
    (void)Read_Diagnosis_List(ctx_.state.Diagnosis_File, diagnosis);
    TS_Map->set_configuration(table_.get(), settings, diagnosis);
    // Asked after the grids and map are filled; declining returns false and the dialog does not
    // open.
    if (!read &&
        !ask_open_rows_read(ctx_.messages, message_parent(), read.error, t[slot::set_access::kOpenRowsRead]))
        return false;
    // One warning names only the lists that lost rows, each on its own line as the tab's name, ":
    // " and the count, e.g. the read tab's name and 3 when three read requests did not fit.
    if (overflow.read_left_out > 0 || overflow.write_left_out > 0) {
        QString text = text_of(t, slot::set_access::kRowsBeyondGrid);
        if (overflow.read_left_out > 0)
            text += QStringLiteral("\n") + text_of(t, slot::set_access::kReadTab) + QStringLiteral(": ") +
                    QString::number(overflow.read_left_out);
        if (overflow.write_left_out > 0)
            text += QStringLiteral("\n") + text_of(t, slot::set_access::kWriteTab) + QStringLiteral(": ") +
                    QString::number(overflow.write_left_out);
        ctx_.messages.warning(message_parent(), text);
    }
    return true;
}

// The grids' table goes as it stands, unsaved edits included, while settings and diagnosis list
// are read fresh from their files on each click.
void TFSetAccessTCP::Btn_LiveViewClick() {
    if (!table_)
        return;
    ParGenRecord settings;
    (void)read_pargen(ctx_.state.ParGen_File, settings); // a file that cannot be read gives the defaults
    DiagnosisList diagnosis;
    (void)Read_Diagnosis_List(ctx_.state.Diagnosis_File, diagnosis);
    show_live_view(ctx_, *table_, settings, diagnosis);
}

GridView* TFSetAccessTCP::grid(AccessList list) const {
    // Any value other than Read gives the write grid.
    return list == AccessList::Read ? ACG_Modbus_Read : ACG_Modbus_Write;
}

GridView* TFSetAccessTCP::active_grid() const {
    // Any tab other than the write tab, the map included, gives the read grid.
    return PageControl1->currentWidget() == TS_Modbus_Write ? ACG_Modbus_Write : ACG_Modbus_Read;
}

void TFSetAccessTCP::select_request(AccessList list, int row) {
    PageControl1->setCurrentWidget(list == AccessList::Read ? TS_Modbus_Read : TS_Modbus_Write);
    grid(list)->select_row(row);
    grid(list)->setFocus();
}

void TFSetAccessTCP::select_requests(AccessList list, const std::vector<int>& rows) {
    if (rows.empty())
        return;
    // The first row goes through select_request, which shows the tab, makes it current and focuses
    // the grid.
    select_request(list, rows.front());
    GridView* g = grid(list);
    // The other rows are 1-based, so row r becomes model row r - 1; rows outside 1..rowCount are
    // skipped and the rest added to the selection, e.g. {3, 7, 99} on 20 rows makes 3 current and
    // selects 7 beside it.
    for (std::size_t i = 1; i < rows.size(); ++i)
        if (rows[i] >= 1 && rows[i] <= g->grid_model()->rowCount())
            g->selectionModel()->select(g->grid_model()->index(rows[i] - 1, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

bool TFSetAccessTCP::Controllo_dati() {
    if (!table_)
        return false;
    const CheckResult result = qx::Controllo_dati(*table_, ctx_.state.strings);
    // result.list 0 names the read list and any other value the write list.
    const AccessList list = result.list == 0 ? AccessList::Read : AccessList::Write;
    // The tab switches only for a failure tied to a row; report_check then selects its cell in
    // that grid.
    if (!result && result.row > 0)
        PageControl1->setCurrentWidget(list == AccessList::Read ? TS_Modbus_Read : TS_Modbus_Write);
    return report_check(result, grid(list), ctx_.messages, this);
}

bool TFSetAccessTCP::confirm_rows_after_end() {
    const StringTable& t = ctx_.state.strings;
    namespace s = slot::set_access;
    QString text;
    // Both lists are gathered into one question, each part prefixed with its tab's name; with no
    // such rows nothing is asked.
    for (const AccessList list : {AccessList::Read, AccessList::Write}) {
        const QString rows =
            rows_after_end_text(table_->list(list), t, s::kListEndsBeforeRow, s::kRowsAfterEndHoldData);
        if (rows.isEmpty())
            continue;
        if (!text.isEmpty())
            text += QStringLiteral("\n");
        text += text_of(t, list == AccessList::Read ? s::kReadTab : s::kWriteTab) + rows;
    }
    if (text.isEmpty())
        return true;
    // No, the default, goes back to the rows.
    return ctx_.messages.question(this, text + QStringLiteral("\n\n") + text_of(t, s::kSaveAnyway),
                                  DefaultAnswer::No);
}

void TFSetAccessTCP::bitbtn1Click() {
    // Each step can stop the save, in this order; unlike the diagnosis dialog the review here can
    // refuse it.
    if (!table_ || !Controllo_dati() || !confirm_rows_after_end())
        return;
    if (!review_allows(ctx_.messages, ctx_.state.strings, this,
                       review_configuration(ctx_.state, table_.get()), LintFile::Access))
        return;
    // read_stamp_ dates from before the read in FormShow, so a change made by another program
    // since then is caught here.
    if (!overwrite_allowed(ctx_.messages, this, ctx_.state.ModbusTCPM_SetAccess_File, read_stamp_,
                           text_of(ctx_.state.strings, slot::set_access::kChangedOnDisk)))
        return;
    // A failed write shows its error and keeps the dialog open with the edits.
    if (const Status s = Write_Access_Table(ctx_.state.ModbusTCPM_SetAccess_File, *table_); !s) {
        ctx_.messages.error(this, qs(s.error));
        return;
    }
    accept();
}

bool TFSetAccessTCP::has_unsaved_changes() const {
    // False before the first showing, when table_ is still null.
    return table_ && !(*table_ == *loaded_);
}

void TFSetAccessTCP::reject() {
    // Asks only while visible; a reject on a hidden dialog closes without the question.
    if (isVisible() && !close_allowed(ctx_.messages, this, has_unsaved_changes(),
                                      text_of(ctx_.state.strings, slot::set_access::kCloseWithoutSaving)))
        return;
    StyledDialog::reject();
}

void TFSetAccessTCP::Btn_DelRow_Click() {
    GridView* g = active_grid();
    // The current row's number is put into the question; the row goes only on Yes.
    const int n = g->current_row();
    const QString question =
        text_of(ctx_.state.strings, slot::set_access::kConfirmDeleteRow) + QString::number(n);
    if (ctx_.messages.question(this, question))
        Delete_Row(n, g);
    // The keys go on to the grid, so Ctrl+Z undoes the deletion at once.
    g->setFocus();
}

void TFSetAccessTCP::Delete_Row(int Num_Row, GridView* SGA) {
    SGA->delete_row(Num_Row);
}

void TFSetAccessTCP::Btn_InsRowClick() {
    GridView* g = active_grid();
    // Inserts at the current row with no question, then focuses the grid as Delete Row does.
    g->insert_row(g->current_row());
    g->setFocus();
}

} // namespace qx::gui
