/*
 * Lists the configuration folders under the projects folder, newest first, each with the time it
 * last changed, and keeps the chosen name in Name_Conf for the caller to read after the dialog
 * closes. FormShow rebuilds the list and names_ together on every showing, in the same order, so
 * an index found in names_ is also a list row. A row change, a double click and the preselection
 * in FormShow all write Name_Conf; OK only accepts and relies on the name already being set.
 */
#include "gui/shell/UOpenConf.h"

#include <QDateTime>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <chrono>

#include "core/shell/app_state.h"
#include "core/shell/configurations.h"
#include "core/strings/slots.h"
#include "gui/widgets/look.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"

namespace qx::gui {

namespace {

// The date and time a configuration was last changed, in the list beside its name.
constexpr int kChangedRole = Qt::UserRole + 1;

// Gives the change time as local "yyyy-MM-dd HH:mm". The minimum file time means no time is known
// and gives an empty string, and the delegate then draws no date.
QString changed_text(std::filesystem::file_time_type changed) {
    if (changed == std::filesystem::file_time_type::min())
        return {};
    // file_clock has no fixed epoch, so the time is moved to the system clock first and then
    // counted in milliseconds since the Unix epoch.
    const auto since_epoch = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::file_clock::to_sys(changed).time_since_epoch());
    return QDateTime::fromMSecsSinceEpoch(since_epoch.count()).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Paints an entry as the list does, with its date right-aligned in grey.
class DatedItemDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // The base class draws the name, the background and the selection first; the date is drawn
        // over the right end of the row.
        QStyledItemDelegate::paint(painter, option, index);
        const QString date = index.data(kChangedRole).toString();
        if (date.isEmpty())
            return;
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        // A selected row uses the highlighted text colour so the date stays readable on the
        // highlight; other rows use the placeholder grey.
        painter->setPen(selected ? option.palette.color(QPalette::HighlightedText)
                                 : option.palette.color(QPalette::PlaceholderText));
        // The date ends 4 pixels short of the row's right edge.
        painter->drawText(option.rect.adjusted(0, 0, -4, 0), Qt::AlignRight | Qt::AlignVCenter, date);
        painter->restore();
    }
};

// With the label at 70 and the list at 94, the label is 24 pixels high and the list starts
// directly below it.
constexpr int kListLeft = 16;
constexpr int kLabelTop = 70;
constexpr int kListTop = 94;
constexpr int kListRightGap = 26; // keeps the list aligned with the right-hand button
constexpr int kListBottomGap = 8; // above the button panel
} // namespace

TFOpenConf::TFOpenConf(ShellContext& context, QWidget* parent)
    : StyledDialog(Sizing::Resizable, 377, 351, parent), ctx_(context) {
    setObjectName(QStringLiteral("FOpenConf"));
    // The window can be resized down to 300 by 220 but no smaller.
    setMinimumSize(300, 220);
    // The label over the list, the list filling the rest of the window.
    Label1 = new QLabel;
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The height is 94 minus 70, which is 24 pixels, so the list starts at kListTop.
    Label1->setFixedHeight(kListTop - kLabelTop);
    ListBox1 = new QListWidget;
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setItemDelegate(new DatedItemDelegate(ListBox1));
    // The top margin is kLabelTop less the title panel height. The other margins are 16 on the
    // left, 26 on the right and 8 at the bottom.
    body_layout()->setContentsMargins(kListLeft, kLabelTop - look::kTitlePanelHeight, kListRightGap,
                                      kListBottomGap);
    // With no spacing, the list touches the bottom of the 24-pixel label.
    body_layout()->setSpacing(0);
    body_layout()->addWidget(Label1);
    body_layout()->addWidget(ListBox1);
    // This keeps Name_Conf in step with the selection. The rebuild and the preselection block this
    // signal and set Name_Conf themselves.
    connect(ListBox1, &QListWidget::currentRowChanged, this, &TFOpenConf::ListBox1Click);
    // A double click on a name opens it, as OK does.
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        // The name comes from the clicked item itself, and the dialog then accepts just as OK
        // does.
        Name_Conf = item->text();
        accept();
    });

    Btn_OK = new StyledButton(Glyph::Ok);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new StyledButton(Glyph::Cancel);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    button_panel()->place(Btn_OK, 123, 6, 110, 28, true);
    button_panel()->place(Btn_Cancel, 241, 6, 110, 28, true);
    connect(Btn_OK, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    set_default_button(Btn_OK);

    Set_Lang();
}

void TFOpenConf::Set_Lang() {
    const StringTable& t = ctx_.state.strings;
    setWindowTitle(qs(t[slot::open_conf::kCaption]));
    set_title_texts(qs(ctx_.state.SW_Code), qs(t[slot::open_conf::kDescription]));
    Label1->setText(qs(t[slot::open_conf::kListLabel]));
    ListBox1->setToolTip(qs(t[slot::open_conf::kListHint]));
    Btn_OK->setText(qs(t[slot::open_conf::kOk]));
    Btn_OK->set_hint(qs(t[slot::open_conf::kOkHint]));
    Btn_Cancel->setText(qs(t[slot::open_conf::kCancel]));
    Btn_Cancel->set_hint(qs(t[slot::open_conf::kCancelHint]));
}

void TFOpenConf::Load_Existing_Configuration() {
    // names_ is emptied and refilled together with the list rows so that their indices stay equal.
    names_.clear();
    // Blocking the list's signals stops clear and the new items from calling ListBox1Click and
    // changing Name_Conf during the rebuild.
    const QSignalBlocker quiet(ListBox1);
    ListBox1->clear();
    // The core routine gives the order, newest first, and the rows keep it.
    for (const ConfigurationEntry& entry : list_configurations_newest_first(ctx_.state.Projects_Folder)) {
        names_.push_back(entry.name);
        auto* item = new QListWidgetItem(qs(entry.name), ListBox1);
        item->setData(kChangedRole, changed_text(entry.changed));
    }
}

int TFOpenConf::Search_Open_Conf(const QString& snc) const {
    // The search runs over names_, so the index it returns is a list row; FormShow treats a
    // negative result as no match.
    return search_configuration(names_, utf8(snc));
}

void TFOpenConf::ListBox1Click() {
    // With no current item, as in an empty list, Name_Conf keeps its earlier value.
    if (QListWidgetItem* item = ListBox1->currentItem())
        Name_Conf = item->text();
}

bool TFOpenConf::FormShow() {
    Load_Existing_Configuration();
    const int i = Search_Open_Conf(qs(active_configuration_folder_name(ctx_.state)));
    // Signals stay blocked so that setCurrentRow does not call ListBox1Click; Name_Conf is set
    // explicitly on the next line.
    const QSignalBlocker quiet(ListBox1);
    if (i >= 0) {
        ListBox1->setCurrentRow(i);
        Name_Conf = ListBox1->item(i)->text();
    } else if (ListBox1->count() > 0) {
        ListBox1->setCurrentRow(0);
        Name_Conf = ListBox1->item(0)->text();
    } else {
        // With no configurations, Name_Conf is emptied, so an OK here hands the caller an empty
        // name.
        Name_Conf.clear();
    }
    ListBox1->setFocus();
    return true;
}

} // namespace qx::gui
