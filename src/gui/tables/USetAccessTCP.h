#pragma once
// The Set Access dialog: the access table of the open configuration as two grids on two tabs, the
// read list and the write list. Each showing loads ModbusTCPM_SetAccess.xml afresh; OK checks every
// request and rewrites the file; Cancel and the close box discard, asking first when there are
// changes.
#include <QStringListModel>
#include <memory>
#include <vector>

#include "core/common/file_io.h"
#include "core/tables/access_table.h"
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/widgets/styled_dialog.h"

class QTabWidget;

namespace qx::gui {

class AccessMapPage;
class GridView;
class StyledButton;
class TestStatusLine;

class TFSetAccessTCP final : public StyledDialog, public LanguageWindow {
    Q_OBJECT
public:
    explicit TFSetAccessTCP(ShellContext& context, QWidget* parent = nullptr);
    ~TFSetAccessTCP() override;

    // Fills both grids from the file; false when the dialog must not open. exec() and open() call it.
    bool FormShow() override;
    void Set_Lang() override;
    // OK: the checks, the question about rows after a list's end, the review of the whole
    // configuration, then the save.
    void bitbtn1Click();
    // Cancel, Escape and the close box: asks first when the grids differ from what was read.
    void reject() override;
    bool has_unsaved_changes() const;
    void Btn_DelRow_Click();
    void Btn_InsRowClick();
    void Delete_Row(int Num_Row, GridView* SGA);
    // The checks of both lists; the first failure is shown and its cell selected.
    bool Controllo_dati();

    // The grid of one list, and a way to point at one request from elsewhere (shows its tab).
    GridView* grid(AccessList list) const;
    void select_request(AccessList list, int row);
    // Shows the list's tab with these rows selected, the first one current.
    void select_requests(AccessList list, const std::vector<int>& rows);
    // The table the grids show; null before the first showing.
    const AccessTable* table() const { return table_.get(); }

    // Test Requests: after a question naming the slaves it contacts (No offered first), tries every
    // request of both lists as the grids show them, unsaved edits included, with a read; each row is
    // marked with its result as it comes, the summary follows under the grids. Only where the prober
    // is built (the button is not there otherwise); closing the window stops a test under way.
    void Btn_TestClick();
    // Live View: watches the requests as the grids show them, unsaved edits included, against the
    // settings and diagnosis list as saved (disabled where the prober is not built).
    void Btn_LiveViewClick();

private:
    int NByte_IN = kAccessDataAreaSize;
    int NByte_OUT = kAccessDataAreaSize;

    // Controls, named as the program knows them; their object names carry the same names.
    QTabWidget* PageControl1;
    QWidget* TS_Modbus_Read;
    QWidget* TS_Modbus_Write;
    GridView* ACG_Modbus_Read;
    GridView* ACG_Modbus_Write;
    // The third tab: both DeviceNet areas as the two lists fill them, and the review of the whole
    // configuration, following the grids as they are edited.
    AccessMapPage* TS_Map;
    StyledButton* Btn_OK;
    StyledButton* Btn_Cancel;
    StyledButton* Btn_DelRow;
    StyledButton* Btn_InsRow;
    StyledButton* Btn_Test = nullptr;
    StyledButton* Btn_LiveView;
    TestStatusLine* TestStatus = nullptr;

    void FormCreate();
    // The Test Requests button, menu entry and status line.
    void create_test_controls();
    // The test controls' texts in the window's language.
    void set_test_texts(const StringTable& t);
    // Stops a test under way (waiting for it) and hides its status line.
    void stop_test();
    GridView* active_grid() const;
    // Asks before saving when rows after a list's end hold data; true to go on.
    bool confirm_rows_after_end();

    ShellContext& ctx_;
    // The file as this window read it, to tell at OK whether another program changed it since.
    FileStamp read_stamp_;
    std::unique_ptr<AccessTable> table_;
    std::unique_ptr<AccessTable> loaded_; // the table as read on showing
    QStringListModel position_in_;
    QStringListModel position_out_;
};

} // namespace qx::gui
