#include "tables/USetAccessTCP.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "shell/app_state.h"
#include "tables/grid_columns.h"
#include "tables/grid_view.h"
#include "tables/row_table_model.h"
#include "tables/table_dialog_support.h"
#include "tables/table_slots.h"
#include "widgets/look.h"
#include "widgets/message_service.h"
#include "widgets/qt_text.h"
#include "widgets/styled_button.h"

namespace qx::gui {

namespace {

constexpr int kClientWidth = 1180;
constexpr int kClientHeight = 337;

QStringList position_choices(int area_size) {
    QStringList items;
    items.reserve(area_size);
    for (int i = 0; i < area_size; ++i)
        items.append(QString::number(i));
    return items;
}

} // namespace

TFSetAccessTCP::TFSetAccessTCP(Shell_Context& context, QWidget* parent)
    : Styled_Dialog(Sizing::Resizable, kClientWidth, kClientHeight, parent), ctx_(context) {
    FormCreate();
}

TFSetAccessTCP::~TFSetAccessTCP() {
    // The grids show table_ and the Position choices, which go before the child widgets would.
    delete PageControl1;
}

void TFSetAccessTCP::FormCreate() {
    setObjectName(QStringLiteral("FSetAccessTCP"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    title_panel()->L_SW_Code->setText(qs(ctx_.state.SW_Code));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TS_Modbus_Read = new QWidget;
    TS_Modbus_Read->setObjectName(QStringLiteral("TS_Modbus_Read"));
    TS_Modbus_Write = new QWidget;
    TS_Modbus_Write->setObjectName(QStringLiteral("TS_Modbus_Write"));
    ACG_Modbus_Read = new GridView(access_grid_layout(Access_List::Read), &position_in_, TS_Modbus_Read);
    ACG_Modbus_Read->setObjectName(QStringLiteral("ACG_Modbus_Read"));
    ACG_Modbus_Write = new GridView(access_grid_layout(Access_List::Write), &position_out_, TS_Modbus_Write);
    ACG_Modbus_Write->setObjectName(QStringLiteral("ACG_Modbus_Write"));
    for (auto [page, grid] :
         {std::pair{TS_Modbus_Read, ACG_Modbus_Read}, std::pair{TS_Modbus_Write, ACG_Modbus_Write}}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(grid);
        PageControl1->addTab(page, QString());
        connect(grid, &GridView::paste_cut_off, this, [this](int cells) {
            ctx_.messages.warning(this, text_of(ctx_.state.Strings, slot::set_access::paste_cut_off) +
                                            QString::number(cells));
        });
    }
    PageControl1->setCurrentWidget(TS_Modbus_Read);

    Btn_OK = new Styled_Button(Glyph::Ok, button_panel());
    Btn_Cancel = new Styled_Button(Glyph::Cancel, button_panel());
    Btn_DelRow = new Styled_Button(Glyph::Delete_Row, button_panel());
    Btn_InsRow = new Styled_Button(Glyph::Insert_Row, button_panel());
    int left = 16;
    for (Styled_Button* b : {Btn_OK, Btn_Cancel, Btn_DelRow, Btn_InsRow}) {
        button_panel()->place(b, left, 6, look::Button_Width, look::Button_Height);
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

    set_client_size(kClientWidth, kClientHeight);
    Set_Lang();
}

void TFSetAccessTCP::resizeEvent(QResizeEvent* event) {
    Styled_Dialog::resizeEvent(event);
    // The tabs fill the space between the panels, so the grids grow with the window.
    const QSize size = event->size();
    PageControl1->setGeometry(0, look::Title_Panel_Height, size.width(),
                              size.height() - look::Title_Panel_Height - look::Button_Panel_Height);
}

void TFSetAccessTCP::Set_Lang() {
    const StringTable& t = ctx_.state.Strings;
    namespace s = slot::set_access;
    setWindowTitle(text_of(t, s::caption));
    title_panel()->L_SW_Code->setText(qs(ctx_.state.SW_Code));
    title_panel()->L_SW_Desc->setText(text_of(t, s::description));
    title_panel()->L_SW_Desc->adjustSize();
    title_panel()->L_SW_Code->adjustSize();
    Btn_OK->setText(text_of(t, s::ok));
    Btn_Cancel->setText(text_of(t, s::cancel));
    Btn_DelRow->setText(text_of(t, s::delete_row));
    Btn_InsRow->setText(text_of(t, s::insert_row));
    PageControl1->setTabText(0, text_of(t, s::read_tab));
    PageControl1->setTabText(1, text_of(t, s::write_tab));
    const GridTexts texts = grid_texts(t, s::menu_copy, s::edit_step, s::insert_row, s::delete_row);
    for (GridView* grid : {ACG_Modbus_Read, ACG_Modbus_Write}) {
        const GridLayout& layout = grid->grid_layout();
        QStringList headers{text_of(t, layout.label_header_slot)};
        for (const GridColumn& c : layout.columns)
            headers.append(text_of(t, c.header_slot));
        grid->set_headers(headers);
        grid->set_texts(texts);
    }
}

QWidget* TFSetAccessTCP::message_parent() {
    return isVisible() || !parentWidget() ? this : parentWidget();
}

bool TFSetAccessTCP::FormShow() {
    const StringTable& t = ctx_.state.Strings;
    // The rows are built on the first showing, not at start-up.
    if (!table_)
        table_ = std::make_unique<Access_Table>();
    PageControl1->setCurrentWidget(TS_Modbus_Read);
    NByte_IN = Access_Data_Area_Size;
    NByte_OUT = Access_Data_Area_Size;
    position_in_.setStringList(position_choices(NByte_IN));
    position_out_.setStringList(position_choices(NByte_OUT));

    Access_Table_Overflow overflow;
    const Status read = Read_Access_Table(ctx_.state.ModbusTCPM_SetAccess_File, *table_, &overflow);
    for (GridView* grid : {ACG_Modbus_Read, ACG_Modbus_Write}) {
        grid->undo_stack()->clear();
        grid->grid_model()->set_table(grid == ACG_Modbus_Read ? &table_->read : &table_->write);
        grid->scrollToTop();
        grid->horizontalScrollBar()->setValue(0);
        grid->setCurrentIndex(grid->grid_model()->index(0, 0));
    }
    if (!read && !ask_open_rows_read(ctx_.messages, message_parent(), read.error,
                                     t[slot::set_access::open_rows_read_question]))
        return false;
    if (overflow.read_left_out > 0 || overflow.write_left_out > 0) {
        QString text = text_of(t, slot::set_access::rows_beyond_grid);
        if (overflow.read_left_out > 0)
            text += QStringLiteral("\n") + text_of(t, slot::set_access::read_tab) + QStringLiteral(": ") +
                    QString::number(overflow.read_left_out);
        if (overflow.write_left_out > 0)
            text += QStringLiteral("\n") + text_of(t, slot::set_access::write_tab) + QStringLiteral(": ") +
                    QString::number(overflow.write_left_out);
        ctx_.messages.warning(message_parent(), text);
    }
    return true;
}

int TFSetAccessTCP::exec() {
    if (!FormShow()) {
        setResult(QDialog::Rejected);
        return QDialog::Rejected;
    }
    return Styled_Dialog::exec();
}

void TFSetAccessTCP::open() {
    if (!FormShow()) {
        setResult(QDialog::Rejected);
        return;
    }
    Styled_Dialog::open();
}

GridView* TFSetAccessTCP::grid(Access_List list) const {
    return list == Access_List::Read ? ACG_Modbus_Read : ACG_Modbus_Write;
}

GridView* TFSetAccessTCP::active_grid() const {
    return PageControl1->currentWidget() == TS_Modbus_Write ? ACG_Modbus_Write : ACG_Modbus_Read;
}

void TFSetAccessTCP::select_request(Access_List list, int row) {
    PageControl1->setCurrentWidget(list == Access_List::Read ? TS_Modbus_Read : TS_Modbus_Write);
    grid(list)->select_row(row);
    grid(list)->setFocus();
}

bool TFSetAccessTCP::Controllo_dati() {
    if (!table_)
        return false;
    const Table_Check_Result result = qx::Controllo_dati(*table_, ctx_.state.Strings);
    if (result)
        return true;
    if (result.row > 0) {
        const Access_List list = result.list == 0 ? Access_List::Read : Access_List::Write;
        PageControl1->setCurrentWidget(list == Access_List::Read ? TS_Modbus_Read : TS_Modbus_Write);
        grid(list)->select_cell(result.row, result.column);
        grid(list)->setFocus();
    }
    ctx_.messages.error(this, qs(result.message));
    return false;
}

bool TFSetAccessTCP::confirm_rows_after_end() {
    const StringTable& t = ctx_.state.Strings;
    namespace s = slot::set_access;
    QString text;
    for (const Access_List list : {Access_List::Read, Access_List::Write}) {
        const Row_Table& rows = table_->list(list);
        const int left_out = rows_after_end_with_data(rows);
        if (left_out == 0)
            continue;
        if (!text.isEmpty())
            text += QStringLiteral("\n");
        text += text_of(t, list == Access_List::Read ? s::read_tab : s::write_tab) +
                text_of(t, s::list_ends_before_row) + QString::number(rows.list_end() + 1) +
                text_of(t, s::rows_after_end_hold_data) + QString::number(left_out);
    }
    if (text.isEmpty())
        return true;
    return ctx_.messages.question(this, text + QStringLiteral("\n\n") + text_of(t, s::save_anyway));
}

void TFSetAccessTCP::bitbtn1Click() {
    if (!table_ || !Controllo_dati() || !confirm_rows_after_end())
        return;
    if (const Status s = Write_Access_Table(ctx_.state.ModbusTCPM_SetAccess_File, *table_); !s) {
        ctx_.messages.error(this, qs(s.error));
        return;
    }
    accept();
}

void TFSetAccessTCP::Btn_DelRow_Click() {
    GridView* g = active_grid();
    const int n = g->current_row();
    const QString question =
        text_of(ctx_.state.Strings, slot::set_access::delete_row_question) + QString::number(n);
    if (ctx_.messages.question(this, question))
        Delete_Row(n, g);
}

void TFSetAccessTCP::Delete_Row(int Num_Row, GridView* SGA) {
    SGA->delete_row(Num_Row);
}

void TFSetAccessTCP::Btn_InsRowClick() {
    GridView* g = active_grid();
    g->insert_row(g->current_row());
}

} // namespace qx::gui
