#pragma once
// The Error / Diagnosis dialog: up to 64 slave addresses whose errors the converter reports, one bit
// each. Each showing loads Diagnosis.xml afresh; OK checks the addresses and rewrites the file;
// Cancel and the close box discard, asking first when there are changes.
#include <memory>

#include "core/common/file_io.h"
#include "core/tables/diagnosis_list.h"
#include "gui/shell/shell_context.h"
#include "gui/shell/window_registry.h"
#include "gui/widgets/styled_dialog.h"

namespace qx::gui {

class GridView;
class StyledButton;
class TestStatusLine;

class TFDiagnosisModbusTCPMaster final : public StyledDialog, public LanguageWindow {
    Q_OBJECT
public:
    explicit TFDiagnosisModbusTCPMaster(ShellContext& context, QWidget* parent = nullptr);
    ~TFDiagnosisModbusTCPMaster() override;

    bool FormShow() override;
    void Set_Lang() override;
    void Btn_OKClick();
    bool Controllo_dati();
    // Cancel, Escape and the close box: asks first when the grid differs from what was read.
    void reject() override;
    bool has_unsaved_changes() const;

    // Appends, as one undoable step, every slave the saved access table polls that the list does not
    // name yet, as far as the 64 entries reach; says so when there is none or some did not fit.
    void Btn_AddPolledClick();

    // Test: whether each listed slave accepts a TCP connection, on the ports the saved access table
    // polls it on (the device connects there), else on 502; nothing is sent. Each row is marked green
    // or red with a line per port in its tool tip; the summary follows under the grid. Only where the
    // prober is built (the button is not there otherwise); closing the window stops a test under way.
    void Btn_TestClick();

    // Points at one entry (1..64) from elsewhere.
    void select_entry(int row);
    const DiagnosisList* list() const { return list_.get(); }

private:
    // Controls, named as the program knows them; their object names carry the same names.
    GridView* ACG;
    StyledButton* Btn_OK;
    StyledButton* Btn_Cancel;
    StyledButton* Btn_AddPolled;
    StyledButton* Btn_Test = nullptr;
    TestStatusLine* TestStatus = nullptr;

    void FormCreate();
    // The Test button and the status line.
    void create_test_controls();
    // The test controls' texts in the window's language.
    void set_test_texts(const StringTable& t);
    // Stops a test under way (waiting for it) and hides its status line.
    void stop_test();
    // Marks model row `row` from the results of its connections so far.
    void mark_entry(int row);

    ShellContext& ctx_;
    // The file as this window read it, to tell at OK whether another program changed it since.
    FileStamp read_stamp_;
    std::unique_ptr<DiagnosisList> list_;
    std::unique_ptr<DiagnosisList> loaded_; // the list as read on showing
};

} // namespace qx::gui
