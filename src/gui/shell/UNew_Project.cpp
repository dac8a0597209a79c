/*
 * Asks for one configuration name and, on OK, passes it to the core routine that the purpose
 * selects: a copy for Save As, a rename, only a check for a configuration read from a device, and
 * a creation otherwise. set_purpose stores the purpose and reruns Set_Lang, so the caption, the
 * description and the OK hint follow it. FormShow fills the name box before each showing. The
 * dialog closes with accept only when the chosen routine reports success; on failure it shows the
 * error text and stays open for another try.
 */
#include "gui/shell/UNew_Project.h"

#include <QLabel>
#include <QLineEdit>

#include "core/shell/app_state.h"
#include "core/shell/configurations.h"
#include "core/strings/slots.h"
#include "gui/widgets/message_service.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"

namespace qx::gui {

TFNew_Project::TFNew_Project(ShellContext& context, QWidget* parent)
    : StyledDialog(Sizing::Fixed, 331, 162, parent), ctx_(context) {
    setObjectName(QStringLiteral("FNew_Project"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(16, 70);
    E_New_Proj = new QLineEdit(this);
    E_New_Proj->setObjectName(QStringLiteral("E_New_Proj"));
    E_New_Proj->setGeometry(16, 94, 297, 21);
    // Enter in the name box acts as OK (E_New_ProjKeyPress).
    connect(E_New_Proj, &QLineEdit::returnPressed, this, &TFNew_Project::Btn_OKClick);

    Btn_OK = new StyledButton(Glyph::Ok);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new StyledButton(Glyph::Cancel);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    // The buttons sit 8 pixels apart: OK spans x 85 to 195 and Cancel starts at 203, both 110 by
    // 28.
    button_panel()->place(Btn_OK, 85, 6, 110, 28);
    button_panel()->place(Btn_Cancel, 203, 6, 110, 28);
    connect(Btn_OK, &QAbstractButton::clicked, this, &TFNew_Project::Btn_OKClick);
    // Cancel rejects straight away, so no name is checked, copied, renamed or created.
    connect(Btn_Cancel, &QAbstractButton::clicked, this, &QDialog::reject);

    // The constructor sets the texts for the purpose New; set_purpose sets them again for any
    // other purpose.
    Set_Lang();
}

void TFNew_Project::set_purpose(NamePurpose purpose) {
    purpose_ = purpose;
    Set_Lang();
}

void TFNew_Project::Set_Lang() {
    const StringTable& t = ctx_.state.strings;
    namespace c = slot::configurations;
    // Save As, Rename and FromDevice each have their own description slot among the configuration
    // texts; New falls back to the New project description.
    const int description = purpose_ == NamePurpose::SaveAs       ? c::kSaveAsDescription
                            : purpose_ == NamePurpose::Rename     ? c::kRenameDescription
                            : purpose_ == NamePurpose::FromDevice ? c::kFromDeviceDescription
                                                                  : slot::new_project::kDescription;
    // Only New has a caption of its own; the other purposes reuse their description as the window
    // title.
    setWindowTitle(qs(t[purpose_ == NamePurpose::New ? slot::new_project::kCaption : description]));
    set_title_texts(qs(ctx_.state.SW_Code), qs(t[description]));
    Label1->setText(qs(t[slot::new_project::kNameLabel]));
    Label1->adjustSize();
    E_New_Proj->setToolTip(qs(t[slot::new_project::kNameHint]));
    Btn_OK->setText(qs(t[slot::new_project::kOk]));
    Btn_OK->set_hint(qs(t[purpose_ == NamePurpose::SaveAs       ? c::kSaveAsOk
                          : purpose_ == NamePurpose::Rename     ? c::kRenameOk
                          : purpose_ == NamePurpose::FromDevice ? c::kFromDeviceOk
                                                                : slot::new_project::kOkHint]));
    Btn_Cancel->setText(qs(t[slot::new_project::kCancel]));
    Btn_Cancel->set_hint(qs(t[slot::new_project::kCancelHint]));
}

bool TFNew_Project::FormShow() {
    // New and FromDevice start with an empty box; Save As and Rename start with the open
    // configuration's name, selected so that typing replaces it.
    if (purpose_ == NamePurpose::New || purpose_ == NamePurpose::FromDevice)
        E_New_Proj->clear();
    else
        E_New_Proj->setText(qs(ctx_.state.Active_Conf_Name));
    E_New_Proj->selectAll();
    E_New_Proj->setFocus();
    return true;
}

std::string TFNew_Project::name() const {
    return utf8(E_New_Proj->text());
}

void TFNew_Project::Btn_OKClick() {
    // The name is taken exactly as typed: no trimming, no filtering beyond what keeps it a single
    // folder directly under PROJECTS.
    const std::string name = this->name();
    // FromDevice only checks the name here, so no folder is written by this dialog for it.
    const Status s = purpose_ == NamePurpose::SaveAs       ? copy_configuration(ctx_.state, name)
                     : purpose_ == NamePurpose::Rename     ? rename_configuration(ctx_.state, name)
                     : purpose_ == NamePurpose::FromDevice ? check_new_configuration_name(ctx_.state, name)
                                                           : create_configuration(ctx_.state, name);
    // On a failed status the error goes to the message service and the dialog stays open with the
    // name as typed.
    if (!s) {
        ctx_.messages.error(this, qs(s.error));
        return;
    }
    accept();
}

} // namespace qx::gui
