#pragma once
// The Open configuration dialog: the folders under PROJECTS, the active one preselected.
#include <QString>
#include <QStringList>

#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/widgets/styled_dialog.h"

class QLabel;
class QListWidget;

namespace qx::gui {

class StyledButton;

class TFOpenConf final : public StyledDialog, public LanguageWindow {
    Q_OBJECT
public:
    explicit TFOpenConf(ShellContext& context, QWidget* parent = nullptr);

    // Lists the configurations and selects the active one (else the first).
    bool FormShow() override;
    void Set_Lang() override;
    // The name chosen in the list; kept between showings until the next showing sets it.
    const QString& chosen_name() const { return Name_Conf; }

private:
    void Load_Existing_Configuration();
    int Search_Open_Conf(const QString& snc) const;
    void ListBox1Click();

    ShellContext& ctx_;
    QString Name_Conf;
    QLabel* Label1;
    QListWidget* ListBox1;
    StyledButton* Btn_OK;
    StyledButton* Btn_Cancel;
    std::vector<std::string> names_;
};

} // namespace qx::gui
