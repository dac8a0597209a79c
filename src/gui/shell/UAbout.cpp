#include "gui/shell/UAbout.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "core/shell/app_state.h"
#include "core/shell/version.h"
#include "gui/widgets/look.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/shapes.h"
#include "gui/widgets/styled_button.h"
#include "platform/platform.h"

namespace qx::gui {

namespace {

constexpr int kClientWidth = 425;
constexpr int kClientHeight = 148;

// The maker's mark, drawn here: an orange disc with a white "Q" and a grey ring.
QPixmap maker_logo(int side) {
    QPixmap picture(side, side);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(QColor(150, 150, 150), 3));
    p.setBrush(look::pressed_fill());
    p.drawEllipse(QRectF(3, 3, side - 6, side - 6));
    QFont font = look::window_font();
    font.setBold(true);
    font.setPixelSize(side / 2);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, side, side), Qt::AlignCenter, QStringLiteral("Q"));
    return picture;
}

QLabel* text_label(QWidget* parent, const char* name, int left, int top, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->move(left, top);
    label->adjustSize();
    return label;
}

} // namespace

TFAbout::TFAbout(ShellContext& context, QWidget* parent) : QDialog(parent), ctx_(context) {
    setObjectName(QStringLiteral("FAbout"));
    setWindowFlags(windowFlags() | Qt::MSWindowsFixedSizeDialogHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    look::apply_to_window(this);
    setWindowTitle(QStringLiteral("About..."));

    Image2 = new ClickLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(32, 24, 81, 81);
    Image2->setPixmap(maker_logo(81));
    Image2->setScaledContents(true);
    connect(Image2, &ClickLabel::clicked, this, &TFAbout::Label4Click);

    Label1 = text_label(this, "Label1", 128, 24, QStringLiteral("Software Vururivadu "));
    QFont heading = look::bold_font();
    heading.setPixelSize(13);
    Label1->setFont(heading);
    Label1->adjustSize();
    Label2 = text_label(this, "Label2", 128, 39, QString());
    Label6 = text_label(this, "Label6", 128, 62, QStringLiteral("Software Code : "));
    Label9 = text_label(this, "Label9", 240, 62, QString());
    Label3 = text_label(this, "Label3", 128, 77, QStringLiteral("Version :"));
    Label10 = text_label(this, "Label10", 240, 77, QString());
    Label8 = text_label(this, "Label8", 128, 93, QStringLiteral("Document Code :"));
    Label12 = text_label(this, "Label12", 240, 93, QString());

    Label4 = new ClickLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setText(QString::fromLatin1(kMakerHost));
    QPalette blue = Label4->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label4->setPalette(blue);
    QFont underlined = look::window_font();
    underlined.setUnderline(true);
    Label4->setFont(underlined);
    Label4->adjustSize();
    // Placed at 316, 131; a longer host name is moved left so that it stays inside the box.
    Label4->move(qMin(316, kClientWidth - 8 - Label4->width()), 131);
    connect(Label4, &ClickLabel::clicked, this, &TFAbout::Label4Click);

    LbButton1 = new StyledButton(Glyph::Ok, this);
    LbButton1->setObjectName(QStringLiteral("LbButton1"));
    LbButton1->setText(QStringLiteral("OK"));
    LbButton1->setGeometry(32, 115, 81, 22);
    connect(LbButton1, &QAbstractButton::clicked, this, &QDialog::accept);

    setFixedSize(kClientWidth, kClientHeight);
}

void TFAbout::showEvent(QShowEvent* event) {
    Label2->setText(qs(ctx_.state.SW_Desc));
    Label9->setText(QString::fromLatin1(kSoftwareCode));
    Label10->setText(QString::fromLatin1(kRunningVersion));
    Label12->setText(QString::fromLatin1(kManualCode));
    for (QLabel* label : {Label2, Label9, Label10, Label12})
        label->adjustSize();
    setFixedSize(kClientWidth, kClientHeight);
    QDialog::showEvent(event);
    look::center_on_screen(this);
}

void TFAbout::keyPressEvent(QKeyEvent* event) {
    // OK is the box's only answer; Enter gives it wherever the focus is.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        LbButton1->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TFAbout::Label4Click() {
    ctx_.platform.url.open_url(Home_Page_URL());
}

} // namespace qx::gui
