/*
 * Builds a three-tab options dialog and moves settings between its controls and the program-wide
 * state. FormShow copies the state into the controls and rebuilds the language list on each
 * showing; OK copies the controls back, and Cancel rejects without writing them. The language tab
 * has six places per page, each a flag picture and a label, both clickable. A click asks for
 * confirmation, then loads that language's texts for the windows at once, while the stored
 * language name changes only on OK. The connection tab greys out the update controls according to
 * the two ticks and can ask the version server on demand.
 */
#include "gui/shell/USoftOptions.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QTabWidget>

#include "core/shell/app_state.h"
#include "core/shell/language_list.h"
#include "core/shell/version.h"
#include "core/strings/slots.h"
#include "gui/widgets/look.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/shapes.h"
#include "gui/widgets/styled_button.h"
#include "platform/version_server.h"

namespace qx::gui {

namespace {

namespace so = slot::soft_options;

constexpr int kClientWidth = 509;
constexpr int kClientHeight = 373;
constexpr int kFlagSide = 48;

// A flag picture drawn transparent: the colour of its bottom-left pixel lets the window show through.
QPixmap transparent_picture(const QImage& image) {
    QPixmap picture = QPixmap::fromImage(image);
    // MaskInColor makes every pixel of the chosen colour transparent. The bottom-left pixel is
    // taken as the flag's background colour.
    picture.setMask(picture.createMaskFromColor(image.pixelColor(0, image.height() - 1), Qt::MaskInColor));
    return picture;
}

QCheckBox* check_box(QWidget* page, int left, int top) {
    // The box has no text yet; Set_Lang gives it one and then resizes it to fit.
    auto* box = new QCheckBox(page);
    box->move(left, top);
    return box;
}

} // namespace

TFSoftOptions::TFSoftOptions(ShellContext& context, QWidget* parent)
    : StyledDialog(Sizing::Fixed, kClientWidth, kClientHeight, parent), ctx_(context) {
    setObjectName(QStringLiteral("FSoftOptions"));

    PC_Options = new QTabWidget(this);
    PC_Options->setObjectName(QStringLiteral("PC_Options"));
    // The tabs fill the space between the title panel and the button panel: 373 pixels less the
    // heights of both panels.
    PC_Options->setGeometry(0, look::kTitlePanelHeight, kClientWidth,
                            kClientHeight - look::kTitlePanelHeight - look::kButtonPanelHeight);
    TS_Language = new QWidget;
    TS_Con_Options = new QWidget;
    TS_Soft_Settings = new QWidget;
    PC_Options->addTab(TS_Language, QString());
    PC_Options->addTab(TS_Con_Options, QString());
    PC_Options->addTab(TS_Soft_Settings, QString());
    lay_out_language_page();
    lay_out_connection_page();
    lay_out_settings_page();

    Btn_OK = new StyledButton(Glyph::Ok);
    Btn_Cancel = new StyledButton(Glyph::Cancel);
    button_panel()->place(Btn_OK, 16, 6, look::kButtonWidth, look::kButtonHeight);
    button_panel()->place(Btn_Cancel, 134, 6, look::kButtonWidth, look::kButtonHeight);
    connect(Btn_OK, &QAbstractButton::clicked, this, &TFSoftOptions::Btn_OKClick);
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &QDialog::reject);

// The macro turns each member's own name into its object name. It runs after the three layout
// functions because the page controls are only created there.
#define QX_NAME(control) (control)->setObjectName(QStringLiteral(#control))
    QX_NAME(TS_Language);
    QX_NAME(TS_Con_Options);
    QX_NAME(TS_Soft_Settings);
    QX_NAME(L_Sel_Lang);
    QX_NAME(L_Page_Lang);
    QX_NAME(Btn_Prev);
    QX_NAME(Btn_Next);
    QX_NAME(CB_En_Con);
    QX_NAME(CB_Update);
    QX_NAME(Btn_Check_Update);
    QX_NAME(LL_Check_Update);
    QX_NAME(CB_Soft_Set_Jump_Table);
    QX_NAME(CB_DoubleClick_Auto_Size);
    QX_NAME(Btn_OK);
    QX_NAME(Btn_Cancel);
#undef QX_NAME

    Set_Lang();
}

void TFSoftOptions::lay_out_language_page() {
    L_Sel_Lang = new QLabel(TS_Language);
    L_Sel_Lang->move(12, 11);

    struct Spot {
        int picture_left, picture_top, label_left, label_top;
    };
    // The places form two columns of three: pictures at x 24 (26 for the second) and 254, labels
    // at 80 and 310, rows at 40, 94 and 148. Each label sits 16 pixels below the top of its
    // 48-pixel flag.
    constexpr Spot spots[6] = {{24, 40, 80, 56},   {26, 94, 80, 110},   {24, 148, 80, 164},
                               {254, 40, 310, 56}, {254, 94, 310, 110}, {254, 148, 310, 164}};
    // The pointer tables let the loop fill the named members I_L1 to I_L6 and L_L1 to L_L6.
    ClickLabel** const pictures[6] = {&I_L1, &I_L2, &I_L3, &I_L4, &I_L5, &I_L6};
    ClickLabel** const labels[6] = {&L_L1, &L_L2, &L_L3, &L_L4, &L_L5, &L_L6};
    for (int k = 0; k < 6; ++k) {
        auto* picture = new ClickLabel(TS_Language);
        picture->setObjectName(QStringLiteral("I_L%1").arg(k + 1));
        picture->setGeometry(spots[k].picture_left, spots[k].picture_top, kFlagSide, kFlagSide);
        picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* label = new ClickLabel(TS_Language);
        label->setObjectName(QStringLiteral("L_L%1").arg(k + 1));
        label->move(spots[k].label_left, spots[k].label_top);
        // k is captured by value, and the place number passed on counts from 1, so both the flag
        // and the label of place k call LangClick(k + 1).
        connect(picture, &ClickLabel::clicked, this, [this, k] { LangClick(k + 1); });
        connect(label, &ClickLabel::clicked, this, [this, k] { LangClick(k + 1); });
        *pictures[k] = picture;
        *labels[k] = label;
        // places_ holds the same widgets in place order; Update_Lang_Page reads them from there.
        places_[static_cast<std::size_t>(k)] = {picture, label};
    }

    L_Page_Lang = new QLabel(TS_Language);
    L_Page_Lang->move(220, 212);
    Btn_Prev = new StyledButton(Glyph::Previous, TS_Language);
    Btn_Prev->setGeometry(12, 204, look::kButtonWidth, look::kButtonHeight);
    Btn_Next = new StyledButton(Glyph::Next, TS_Language);
    Btn_Next->set_glyph_side(StyledButton::GlyphSide::Right);
    Btn_Next->setGeometry(379, 205, look::kButtonWidth, look::kButtonHeight);
    // Both buttons go to one handler, which tells them apart by the sender pointer.
    connect(Btn_Prev, &QAbstractButton::clicked, this, [this] { Btn_NextClick(Btn_Prev); });
    connect(Btn_Next, &QAbstractButton::clicked, this, [this] { Btn_NextClick(Btn_Next); });

    no_languages_ = new QLabel(TS_Language);
    no_languages_->setObjectName(QStringLiteral("no_languages"));
    // The label stays hidden until Update_Lang_Page finds no language file.
    no_languages_->setGeometry(24, 100, 460, 60); // where the second and third places would be
    no_languages_->setWordWrap(true);
    no_languages_->setTextFormat(Qt::PlainText);
    no_languages_->hide();
}

void TFSoftOptions::lay_out_connection_page() {
    CB_En_Con = check_box(TS_Con_Options, 12, 16);
    CB_Update = check_box(TS_Con_Options, 36, 47);
    Btn_Check_Update = new StyledButton(Glyph::CheckUpdate, TS_Con_Options);
    Btn_Check_Update->setGeometry(36, 78, 204, look::kButtonHeight);
    connect(Btn_Check_Update, &QAbstractButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);
    LL_Check_Update = new QLabel(TS_Con_Options);
    LL_Check_Update->move(40, 120);
    // The mouse can activate links here, and with external opening turned off a link click only
    // emits linkActivated, which LL_Check_UpdateLinkClick handles.
    LL_Check_Update->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    LL_Check_Update->setOpenExternalLinks(false);
    // The label stays hidden until a check runs, and FormShow hides it again on each showing.
    LL_Check_Update->hide();
    connect(LL_Check_Update, &QLabel::linkActivated, this, &TFSoftOptions::LL_Check_UpdateLinkClick);
}

void TFSoftOptions::lay_out_settings_page() {
    CB_Soft_Set_Jump_Table = check_box(TS_Soft_Settings, 12, 16);
    CB_DoubleClick_Auto_Size = check_box(TS_Soft_Settings, 12, 39);
    // The four boxes share one click handler, as a changed tick runs it when set from the settings.
    for (QCheckBox* box : {CB_En_Con, CB_Update, CB_Soft_Set_Jump_Table, CB_DoubleClick_Auto_Size})
        connect(box, &QCheckBox::toggled, this, &TFSoftOptions::CB_En_ConClick);
}

void TFSoftOptions::Set_Lang() {
    const StringTable& t = ctx_.state.strings;
    setWindowTitle(qs(t[so::kCaption]));
    set_title_texts(qs(ctx_.state.SW_Code), qs(t[so::kDescription]));
    PC_Options->setTabText(0, qs(t[so::kLanguageTab]));
    PC_Options->setTabText(1, qs(t[so::kConnectionTab]));
    Btn_Prev->setText(qs(t[so::kPrevious]));
    Btn_Next->setText(qs(t[so::kNext]));
    CB_En_Con->setText(qs(t[so::kEnableInternet]));
    CB_Update->setText(qs(t[so::kCheckUpdateAtStart]));
    Btn_Check_Update->setText(qs(t[so::kCheckUpdate]));
    Btn_OK->setText(qs(t[so::kOk]));
    Btn_Cancel->setText(qs(t[so::kCancel]));
    PC_Options->setTabText(2, qs(t[so::kSoftwareSettingsTab]));
    CB_Soft_Set_Jump_Table->setText(qs(t[so::kJumpFieldTables]));
    CB_DoubleClick_Auto_Size->setText(qs(t[so::kDoubleClickAutoSize]));
    // Each box is resized after its text changes, so a longer translation is not cut off.
    for (QCheckBox* box : {CB_En_Con, CB_Update, CB_Soft_Set_Jump_Table, CB_DoubleClick_Auto_Size})
        box->adjustSize();
}

bool TFSoftOptions::FormShow() {
    // The dialog works on its own copy of the language name; the state gets it only in
    // Btn_OKClick.
    Language_In_Use = qs(ctx_.state.Language_Name);
    Create_Lang_List();
    // setChecked below emits toggled only when a tick actually changes, so this first call keeps
    // the greying right when the ticks stay as they were.
    Update_CheckBox();
    LL_Check_Update->hide();
    // Every showing opens on the language tab.
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(ctx_.state.Enable_Internet);
    CB_Update->setChecked(ctx_.state.Enable_Update);
    CB_Soft_Set_Jump_Table->setChecked(ctx_.state.Enable_Jump_Field_Tables);
    CB_DoubleClick_Auto_Size->setChecked(ctx_.state.Double_Click_Auto_Size);
    return true;
}

void TFSoftOptions::Create_Lang_List() {
    SL_Languages.clear();
    // The no-files flag comes from the files actually present, while the offered list can still
    // hold English when that flag is set.
    const std::vector<std::string> files = list_language_files(ctx_.state.Language_Folder);
    no_language_files_ = files.empty();
    for (const std::string& name : offered_language_files(ctx_.state.Language_Folder))
        SL_Languages.append(qs(name));
    // Every rebuild goes back to page 1.
    Show_Page = 1;
    Update_Lang_Page(1);
}

void TFSoftOptions::Update_Lang_Page(int Num_Page) {
    const StringTable& t = ctx_.state.strings;
    const int count = static_cast<int>(SL_Languages.size());
    const int pages = language_page_count(count);
    L_Sel_Lang->setText(qs(t[so::kSelectedLanguage]) + Language_In_Use);
    L_Sel_Lang->adjustSize();

    // No language file at all: English alone, the built-in texts, and a word on where none was found.
    no_languages_->setVisible(no_language_files_);
    if (no_language_files_)
        no_languages_->setText(QStringLiteral("No language files (*.lng) found in ") +
                               path_qs(ctx_.state.Language_Folder));

    L_Page_Lang->setText(qs(t[so::kPage]) + QString::number(Num_Page) + qs(t[so::kPageOf]) +
                         QString::number(pages));
    L_Page_Lang->adjustSize();
    // With a single page, both Previous and Next are hidden.
    Btn_Prev->setVisible(Num_Page != 1);
    Btn_Next->setVisible(Num_Page != pages);

    // used is the number of languages on this page; places after it are hidden.
    const int used = languages_on_page(count, Num_Page);
    for (int k = 1; k <= 6; ++k) {
        const Place& place = places_[static_cast<std::size_t>(k - 1)];
        place.picture->setVisible(k <= used);
        place.label->setVisible(k <= used);
        if (k > used)
            continue;
        // The index is (page − 1) × kLanguagesPerPage + place − 1, so page 2, place 3 gives
        // kLanguagesPerPage + 2. chopped(4) drops the four-character ".lng" extension.
        const QString name = SL_Languages[(Num_Page - 1) * kLanguagesPerPage + k - 1].chopped(4);
        place.label->setText(name);
        place.label->adjustSize();
        show_flag(place.picture, name);
    }
}

void TFSoftOptions::show_flag(ClickLabel* picture, const QString& name) {
    // The language's own picture, else the default flag; one that exists but cannot be read counts
    // as missing. Without either the place shows its label alone.
    const std::filesystem::path& folder = ctx_.state.Language_Folder;
    // The candidates are tried in order: the language's name with ".bmp", then the default flag
    // file.
    for (const std::filesystem::path& file :
         {folder / to_path(name + QStringLiteral(".bmp")), folder / kDefaultFlagFile}) {
        QImage image;
        if (image.load(path_qs(file)) && !image.isNull()) {
            picture->setPixmap(transparent_picture(image));
            picture->show();
            return;
        }
    }
    // The pixmap is cleared so that a flag from another page does not come back when the place is
    // shown again.
    picture->clear();
    picture->hide();
}

void TFSoftOptions::Btn_NextClick(StyledButton* sender) {
    const int pages = language_page_count(static_cast<int>(SL_Languages.size()));
    // Next moves on only while a further page exists, and Previous moves back only above page 1.
    // In every case the page is drawn again.
    if (sender == Btn_Next && pages >= Show_Page + 1)
        ++Show_Page;
    else if (sender == Btn_Prev && Show_Page - 1 > 0)
        --Show_Page;
    Update_Lang_Page(Show_Page);
}

void TFSoftOptions::LangClick(int place) {
    // The index is computed the same way as in Update_Lang_Page; the guard ignores place numbers
    // out of range and places beyond the end of the list.
    const int index = (Show_Page - 1) * kLanguagesPerPage + place - 1;
    if (place < 1 || place > kLanguagesPerPage || index >= SL_Languages.size())
        return;
    const QString name = SL_Languages[index].chopped(4);
    const StringTable& t = ctx_.state.strings;
    // If the user declines, neither the language in use nor the texts change.
    if (!ctx_.messages.question(this, qs(t[so::kChangeLanguageFrom]) + Language_In_Use +
                                          qs(t[so::kChangeLanguageTo]) + name +
                                          qs(t[so::kChangeLanguageEnd])))
        return;
    Language_In_Use = name;

    // The texts change at once; the language to keep is decided by OK.
    const std::string kept = ctx_.state.Language_Name;
    ctx_.state.Language_Name = utf8(name);
    Select_Language(ctx_.state.strings, ctx_.state.Language_Folder, ctx_.state.Language_Name);
    ctx_.state.Language_Name = kept;

    // Every window built so far takes the new texts, the main window first; one built later takes
    // them when it is built.
    ctx_.windows.set_lang_all();
    // Set_Lang is called directly only when this dialog is not the registered SoftOptions window.
    if (!ctx_.windows.built(WindowId::SoftOptions) || ctx_.windows.find(WindowId::SoftOptions) != this)
        Set_Lang();
    // The page is drawn again so that the "Selected language" and page texts appear in the new
    // language.
    Update_Lang_Page(Show_Page);
}

void TFSoftOptions::Update_CheckBox() {
    // A greyed-out box keeps its tick; the button needs both ticks.
    CB_Update->setEnabled(CB_En_Con->isChecked());
    // For example, with Internet off, the update box is greyed out, and the button is disabled
    // even though the box may still be ticked.
    Btn_Check_Update->setEnabled(CB_Update->isEnabled() && CB_Update->isChecked());
}

void TFSoftOptions::CB_En_ConClick() {
    Update_CheckBox();
}

void TFSoftOptions::Btn_OKClick() {
    AppState& state = ctx_.state;
    state.Language_Name = utf8(Language_In_Use);
    state.Enable_Internet = CB_En_Con->isChecked();
    state.Enable_Update = CB_Update->isChecked(); // also while greyed out
    // The signal is emitted after Enable_Update is stored, so its receivers read the new value.
    emit ctx_.version_service.update_check_changed();
    state.Enable_Jump_Field_Tables = CB_Soft_Set_Jump_Table->isChecked();
    state.Double_Click_Auto_Size = CB_DoubleClick_Auto_Size->isChecked();
    accept();
}

void TFSoftOptions::Btn_Check_UpdateClick() {
    const StringTable& t = ctx_.state.strings;
    // There are three outcomes: a newer version offered as a download link, an answer that the
    // version is current, or no answer at all.
    const platform::VersionAnswer answer = Ask_Version(ctx_);
    // The tooltip is cleared first so that an error from an earlier check does not stay on a later
    // answer.
    LL_Check_Update->setToolTip(QString());
    if (answer.newer) {
        LL_Check_Update->setTextFormat(Qt::RichText);
        // Rich text turns the anchor into a link, and clicking it reaches
        // LL_Check_UpdateLinkClick.
        LL_Check_Update->setText(download_anchor(t[so::kNewVersion]));
    } else if (answer.answered) {
        LL_Check_Update->setTextFormat(Qt::PlainText);
        LL_Check_Update->setText(qs(t[so::kNoUpdate]));
    } else {
        // Asked by the user, a failure is said as one; the reason, in the system's words, is the tip.
        LL_Check_Update->setTextFormat(Qt::PlainText);
        LL_Check_Update->setText(qs(t[so::kServerNotAsked]));
        LL_Check_Update->setToolTip(qs(answer.error));
    }
    LL_Check_Update->adjustSize();
    LL_Check_Update->show();
}

void TFSoftOptions::LL_Check_UpdateLinkClick(const QString& link) {
    // The link text is passed as UTF-8 to the platform's URL opener.
    ctx_.platform.url.open_url(utf8(link));
}

} // namespace qx::gui
