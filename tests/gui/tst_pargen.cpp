// The Set Communication dialog, driven as a user would: typing, clicking, keys; then what the message
// service showed and what ParGen.xml holds.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "core/settings/par_gen.h"
#include "core/strings/slots.h"
#include "core/tables/access_table.h"
#include "gui/settings/UParGen.h"
#include "gui/widgets/caption_group_box.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/styled_button.h"
#include "gui_test_support.h"

using namespace qx;
using namespace qx::gui;
using Kind = qx::test::ScriptedMessages::Kind;
using qx::test::click;
using qx::test::named;

namespace {

// Path of the settings file relative to the test shell's folder; it is passed to the fixture and
// to change_on_disk, so all reads, writes and on-disk changes in these tests target the same
// ParGen.xml.
constexpr const char* kConfFile = "PROJECTS/Conf/ParGen.xml";

// A started-up program with the configuration "Conf" open, and its Set Communication dialog.
struct Fixture : test::DialogFixture<TFParGen> {
    // Each test builds its own Fixture, so no dialog, message log or file state carries over from
    // one test function or data row to the next.
    Fixture() : DialogFixture(kConfFile) {}
    QLineEdit* edit(const char* name) const { return named<QLineEdit>(name); }
    // Reads the file back through read_pargen from the path the program state holds; a failed read
    // only warns, so the test then fails on a field comparison instead of stopping here.
    ParGenRecord saved() const {
        ParGenRecord record;
        const Status s = read_pargen(shell.state.ParGen_File, record);
        if (!s)
            qWarning("%s", s.error.c_str());
        return record;
    }
    // Serialises with pargen_xml, the same function the tests use to build expected file text, so
    // a record written here and an expected record produce identical text.
    void write_record(const ParGenRecord& record) const { write_file(pargen_xml(record)); }
};

// Replaces an edit's text the way a user does: select all, then type.
void retype(QLineEdit* edit, const QString& text) {
    // Focus comes first so that the Ctrl+A shortcut and the typed keys both reach this edit and
    // not whatever held the focus before.
    edit->setFocus();
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // keyClicks with an empty string types nothing and would leave the old text only selected, so
    // Delete is needed to clear it.
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    else
        QTest::keyClicks(edit, text);
}

// Saves an access table of one read request, a holding register at `position`: bytes position and
// position + 1 of the input area.
void save_holding_register_request(const std::filesystem::path& file, const char* position) {
    // The table has a single read request in row 1; the review message checked later names it as
    // "Modbus Read row 1".
    auto table = std::make_unique<AccessTable>();
    const std::pair<AccessField, const char*> cells[] = {
        {AccessField::IP_Address, "10.0.0.1"}, {AccessField::Port, "502"},
        {AccessField::Slave_ID, "1"},          {AccessField::Type, "Holding Register"},
        {AccessField::Address, "0"},           {AccessField::NPoint, "1"},
        {AccessField::PollTime, "100"},        {AccessField::MaxError, "3"},
        {AccessField::Position, position},     {AccessField::Bit, "0"},
        {AccessField::Float_Conv, "N"},        {AccessField::Endian, "Little"},
        {AccessField::Operation, "None"}};
    // Each pair fills one cell of read row 1, and access_column maps the field to its column in
    // the Read list.
    for (const auto& [field, value] : cells)
        table->read.set_cell(1, access_column(AccessList::Read, field), value);
    // A missing table would make every later assertion meaningless, so a failed write ends the
    // whole run instead of failing one check.
    if (!Write_Access_Table(file, *table))
        qFatal("cannot write the access table");
}

// Clicks 6 pixels in from the left edge at half the box's height rather than at the centre point
// that QTest uses by default.
void click_check_box(QCheckBox* box) {
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
}

} // namespace

// Each private slot is a test function that QTEST_MAIN runs in turn; a slot named X_data adds
// rows, and Qt Test runs X once per row, reading the values with QFETCH.
class TstParGen : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls initTestCase once, before the first test function, so the look installed here
    // applies to every test and to every screenshot.
    void initTestCase() { test::install_look(); }

    // With no ParGen.xml on disk the dialog opens with built-in defaults, and Cancel with nothing
    // changed closes it without asking or writing anything.
    void new_configuration_shows_defaults_and_cancel_does_not_ask() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        test::save_screenshot_if_asked(&d, QStringLiteral("FParGen"));

        // ok_writes_the_controls_as_they_stand shows that saving these values unchanged produces
        // exactly pargen_xml of a default ParGenRecord.
        const std::pair<const char*, const char*> expected[] = {
            {"E_Modbus_TCP_Master_IP1", "192"},
            {"E_Modbus_TCP_Master_IP2", "168"},
            {"E_Modbus_TCP_Master_IP3", "0"},
            {"E_Modbus_TCP_Master_IP4", "10"},
            {"E_Modbus_TCP_Master_SM1", "255"},
            {"E_Modbus_TCP_Master_SM2", "255"},
            {"E_Modbus_TCP_Master_SM3", "255"},
            {"E_Modbus_TCP_Master_SM4", "0"},
            {"E_Modbus_TCP_Master_GAT1", "192"},
            {"E_Modbus_TCP_Master_GAT2", "168"},
            {"E_Modbus_TCP_Master_GAT3", "0"},
            {"E_Modbus_TCP_Master_GAT4", "1"},
            {"E_TO_Modbus_TCP_Master", "1000"},
            {"E_CD_Modbus_TCP_Master", "100"},
            {"E_ID_DNET_Slave", "1"},
            {"E_NB_IN_DNET_Slave", "455"},
            {"E_NB_OUT_DNET_Slave", "455"},
            {"E_DNET_Slave_StartAddDNET", "3"},
        };
        for (const auto& [name, value] : expected)
            QCOMPARE(f.edit(name)->text(), QString::fromLatin1(value));
        QVERIFY(!named<QCheckBox>(d, "CB_Modbus_TCP_Master_GAT_En")->isChecked());
        QVERIFY(!named<QCheckBox>(d, "CB_DNET_Slave_EnChkModErr")->isChecked());
        // The baud drop-down holds three fixed items and cannot be edited. 500K is selected and
        // 125K is first; ticking_and_picking shows that 500K sits at index 2.
        QCOMPARE(named<QComboBox>(d, "CB_Baud_DNET_Slave")->currentText(), QStringLiteral("500K"));
        QCOMPARE(named<QComboBox>(d, "CB_Baud_DNET_Slave")->count(), 3);
        QCOMPARE(named<QComboBox>(d, "CB_Baud_DNET_Slave")->itemText(0), QStringLiteral("125K"));
        QVERIFY(!named<QComboBox>(d, "CB_Baud_DNET_Slave")->isEditable());
        // Values that were just loaded do not count as a change, which is why the Cancel below
        // closes without the question.
        QVERIFY(!d.is_changed());

        click(named<QAbstractButton>(d, "Btn_Cancel"));
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        // No message was shown and no file was created, so a Cancel on an unchanged dialog leaves
        // the disk untouched.
        QVERIFY(f.shell.messages.shown().empty());
        QVERIFY(!f.file_exists());
    }

    void layout_places_every_control() {
        Fixture f;
        TFParGen& d = f.d();
        // The minimum size equals the maximum, so the user cannot resize the dialog; all later
        // height changes come from collapsing and expanding groups.
        QCOMPARE(d.size(), QSize(312, 635));
        QCOMPARE(d.minimumSize(), d.maximumSize());
        QVERIFY(!(d.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(d.windowFlags() & Qt::WindowCloseButtonHint);
        QCOMPARE(d.windowTitle(), QStringLiteral("Set Communication"));
        QCOMPARE(qx::test::named<QLabel>(*d.title_panel(), "L_SW_Code")->text(), QStringLiteral("QX-CFG1"));
        QCOMPARE(qx::test::named<QLabel>(*d.title_panel(), "L_SW_Desc")->text(),
                 QStringLiteral("Set Communication Setting"));

        // The group rectangles are in dialog coordinates and the controls' rectangles are relative
        // to their group, as QWidget::geometry reports them.
        const std::pair<QWidget*, QRect> places[] = {
            {named<QGroupBox>(d, "GB_Modbus_TCP_Master"), {8, 70, 296, 258}},
            {named<QGroupBox>(d, "GB_DNET_Slave"), {8, 334, 296, 247}},
            {named<QLineEdit>(d, "E_Modbus_TCP_Master_IP1"), {16, 43, 60, 21}},
            {named<QLineEdit>(d, "E_Modbus_TCP_Master_IP4"), {214, 43, 60, 21}},
            {named<QLineEdit>(d, "E_Modbus_TCP_Master_SM2"), {82, 98, 60, 21}},
            {named<QCheckBox>(d, "CB_Modbus_TCP_Master_GAT_En"), {16, 134, 257, 17}},
            {named<QLineEdit>(d, "E_Modbus_TCP_Master_GAT3"), {148, 154, 60, 21}},
            {named<QLineEdit>(d, "E_TO_Modbus_TCP_Master"), {148, 188, 126, 21}},
            {named<QLineEdit>(d, "E_CD_Modbus_TCP_Master"), {148, 222, 126, 21}},
            {named<QLineEdit>(d, "E_ID_DNET_Slave"), {82, 21, 192, 21}},
            {named<QComboBox>(d, "CB_Baud_DNET_Slave"), {82, 55, 192, 22}},
            {named<QLineEdit>(d, "E_NB_IN_DNET_Slave"), {148, 89, 126, 21}},
            {named<QLineEdit>(d, "E_NB_OUT_DNET_Slave"), {148, 123, 126, 21}},
            {named<QCheckBox>(d, "CB_DNET_Slave_EnChkModErr"), {32, 180, 233, 17}},
            {named<QLineEdit>(d, "E_DNET_Slave_StartAddDNET"), {214, 211, 60, 21}},
            {named<QAbstractButton>(d, "Btn_OK"), {74, 594, 112, 28}},
            {named<QAbstractButton>(d, "Btn_Cancel"), {192, 594, 112, 28}},
        };
        // QFAIL with the object name is used instead of QCOMPARE so that the failure message says
        // which widget is out of place.
        for (const auto& [widget, rect] : places) {
            if (widget->geometry() != rect)
                QFAIL(qPrintable(widget->objectName() + QStringLiteral(" misplaced")));
        }
        // Only label positions are pinned, because label widths follow their text; see the
        // long-translations test.
        const std::pair<QLabel*, QPoint> labels[] = {
            {named<QLabel>(d, "L_Modbus_TCP_Master_IP"), {16, 24}},
            {named<QLabel>(d, "L_Modbus_TCP_Master_SM"), {16, 79}},
            {named<QLabel>(d, "L_Modbus_TCP_Master_TimeOut"), {16, 191}},
            {named<QLabel>(d, "L_Modbus_TCP_Master_Cyclic_Delay"), {16, 225}},
            {named<QLabel>(d, "L_DNET_Slave_ID_Dev"), {16, 24}},
            {named<QLabel>(d, "L_DNET_Slave_Baud"), {16, 58}},
            {named<QLabel>(d, "L_DNET_Slave_NByteIn"), {16, 92}},
            {named<QLabel>(d, "L_DNET_Slave_NByteOut"), {16, 126}},
            {named<QLabel>(d, "L_DNET_Slave_ErrDiagn"), {16, 160}},
            {named<QLabel>(d, "L_DNET_Slave_StartAddDNET"), {32, 214}},
        };
        for (const auto& [label, pos] : labels)
            QCOMPARE(label->pos(), pos);

        // Texts and hints of the built-in language.
        QCOMPARE(named<QGroupBox>(d, "GB_Modbus_TCP_Master")->title(), QStringLiteral(" Modbus TCP Master "));
        QCOMPARE(named<QGroupBox>(d, "GB_DNET_Slave")->title(), QStringLiteral(" DeviceNet Slave "));
        QCOMPARE(named<QLabel>(d, "L_DNET_Slave_StartAddDNET")->text(),
                 QStringLiteral("Start Address DeviceNet"));
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_SM3")->toolTip(),
                 QStringLiteral("Insert third byte of SubNet Mask"));
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_GAT1")->toolTip(),
                 QStringLiteral("Insert first byte of Default Gateway"));
        QCOMPARE(named<QCheckBox>(d, "CB_Modbus_TCP_Master_GAT_En")->toolTip(),
                 QStringLiteral("Enable/disable the Default Gateway"));
        QCOMPARE(named<QAbstractButton>(d, "Btn_OK")->toolTip(),
                 QStringLiteral("Confirm and Save the current configuration"));
        QCOMPARE(named<QAbstractButton>(d, "Btn_DNET_Slave_Expande")->toolTip(), QStringLiteral("Expand"));
        // Some controls have no built-in hint, and an empty tooltip is part of what is expected
        // here.
        QVERIFY(named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Collapse")->toolTip().isEmpty());
        QVERIFY(named<QLineEdit>(d, "E_TO_Modbus_TCP_Master")->toolTip().isEmpty());
    }

    // Typing 7 and then deleting it brings the text back to "1", yet Cancel still asks. The dialog
    // therefore records edits, not a difference from the loaded value.
    void typing_and_deleting_still_makes_cancel_ask() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        named<QLineEdit>(d, "E_ID_DNET_Slave")->setFocus();
        QTest::keyClick(named<QLineEdit>(d, "E_ID_DNET_Slave"), Qt::Key_End);
        QTest::keyClicks(named<QLineEdit>(d, "E_ID_DNET_Slave"), QStringLiteral("7"));
        QTest::keyClick(named<QLineEdit>(d, "E_ID_DNET_Slave"), Qt::Key_Backspace);
        QCOMPARE(named<QLineEdit>(d, "E_ID_DNET_Slave")->text(), QStringLiteral("1"));

        // answer queues the reply the next question receives; No keeps the dialog open with the
        // edit in place.
        f.shell.messages.answer({false});
        click(named<QAbstractButton>(d, "Btn_Cancel"));
        QCOMPARE(f.shell.messages.texts(Kind::Question), QStringList{f.text(448)});
        QVERIFY(d.isVisible());

        f.shell.messages.answer({true});
        click(named<QAbstractButton>(d, "Btn_Cancel"));
        // Both questions, the refused one and the accepted one, are counted in the log, so the
        // size is 2.
        QCOMPARE(f.shell.messages.texts(Kind::Question).size(), 2);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QVERIFY(!f.file_exists());
    }

    // Collapsing and expanding only change layout and must not mark the dialog as changed, while
    // ticking a box or picking an item must.
    void ticking_and_picking_count_as_changes_collapsing_does_not() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        click(named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Collapse"));
        click(named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Expande"));
        QVERIFY(!d.is_changed());
        click_check_box(named<QCheckBox>(d, "CB_DNET_Slave_EnChkModErr"));
        QVERIFY(d.is_changed());

        // FormShow reloads the controls from the file, of which there is none, so the tick made
        // above is dropped and the changed flag is cleared.
        QVERIFY(d.FormShow()); // reopening forgets the unsaved tick
        QVERIFY(!named<QCheckBox>(d, "CB_DNET_Slave_EnChkModErr")->isChecked());
        QVERIFY(!d.is_changed());
        named<QComboBox>(d, "CB_Baud_DNET_Slave")->setFocus();
        // The default 500K is at index 2; Key_Up moves a QComboBox to the previous item, so the
        // index becomes 1.
        QTest::keyClick(named<QComboBox>(d, "CB_Baud_DNET_Slave"), Qt::Key_Up);
        QCOMPARE(named<QComboBox>(d, "CB_Baud_DNET_Slave")->currentIndex(), 1);
        QVERIFY(d.is_changed());
    }

    // Escape and the window's close box go through the same unsaved-changes question as Cancel,
    // with No as the default answer.
    void escape_and_close_box_ask_like_cancel() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        retype(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP3"), QStringLiteral("9"));

        // Two No answers are queued, one for the Escape and one for the close box, and each keeps
        // the dialog open.
        f.shell.messages.answer({false, false});
        QTest::keyClick(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP3"), Qt::Key_Escape);
        QVERIFY(d.isVisible());
        d.close(); // the close box
        QVERIFY(d.isVisible());
        QCOMPARE(f.shell.messages.texts(Kind::Question), QStringList({f.text(448), f.text(448)}));
        QCOMPARE(f.shell.messages.shown().front().default_answer, DefaultAnswer::No);
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP3")->text(), QStringLiteral("9"));

        f.shell.messages.answer({true});
        d.close();
        QVERIFY(!d.isVisible());
        // Three questions in all: the two refused ones and the Yes that closed the dialog.
        QCOMPARE(f.shell.messages.shown().size(), std::size_t(3));
        QVERIFY(!f.file_exists());

        // Without changes, the close box closes at once.
        QVERIFY(f.show());
        // Nothing was changed after the reopen, so no fourth question appears and the log still
        // holds three entries.
        d.close();
        QVERIFY(!d.isVisible());
        QCOMPARE(f.shell.messages.shown().size(), std::size_t(3));
    }

    // The last row collapses the DeviceNet group after typing, so the failed check has to bring
    // the group back into view before it can give the field the focus.
    void failed_check_puts_the_focus_on_the_field_at_fault_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("collapse_first");
        QTest::newRow("subnet mask") << "E_Modbus_TCP_Master_SM2"
                                     << "256" << false;
        QTest::newRow("cyclic delay") << "E_CD_Modbus_TCP_Master"
                                      << "x" << false;
        QTest::newRow("number byte out in a collapsed group") << "E_NB_OUT_DNET_Slave"
                                                              << "999" << true;
    }

    // After a refused OK the offending edit must be visible, hold the focus and have its whole
    // text selected, so the user can retype at once.
    void failed_check_puts_the_focus_on_the_field_at_fault() {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, collapse_first);
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        QVERIFY(f.activate());
        QLineEdit* edit = named<QLineEdit>(d, field.toLatin1().constData());
        retype(edit, value);
        if (collapse_first)
            click(named<QAbstractButton>(d, "Btn_DNET_Slave_Collapse"));
        click(named<QAbstractButton>(d, "Btn_OK"));
        QCOMPARE(f.shell.messages.texts(Kind::Error).size(), 1);
        QVERIFY(d.isVisible());
        // QTRY_COMPARE polls because the focus may only arrive after the click has returned.
        QTRY_COMPARE(d.focusWidget(), edit);
        QVERIFY(edit->isVisible());
        QCOMPARE(edit->selectedText(), value);
    }

    // The review compares the saved access table with the input size: at 100 the request's bytes
    // 100 and 101 fall outside, while a size of 102 holds both.
    void ok_asks_when_the_review_finds_errors() {
        Fixture f;
        // A saved request on bytes 100 and 101 of the input area.
        save_holding_register_request(f.shell.state.ModbusTCPM_SetAccess_File, "100");
        TFParGen& d = f.d();
        QVERIFY(f.show());
        retype(named<QLineEdit>(d, "E_NB_IN_DNET_Slave"), QStringLiteral("100"));

        // The question's default answer is No; answering No keeps the dialog open and writes
        // nothing.
        f.shell.messages.answer({false}); // go back
        click(named<QAbstractButton>(d, "Btn_OK"));
        QCOMPARE(f.shell.messages.shown().size(), std::size_t(1));
        const auto& asked = f.shell.messages.shown().front();
        QCOMPARE(asked.kind, Kind::Question);
        QCOMPARE(asked.default_answer, DefaultAnswer::No);
        // The question starts with the review's errors-found text and names the read row at fault.
        QVERIFY2(asked.text.startsWith(f.text(slot::review::kErrorsFound)), qPrintable(asked.text));
        QVERIFY2(asked.text.contains(QStringLiteral("Modbus Read row 1")), qPrintable(asked.text));
        QVERIFY(d.isVisible());
        QVERIFY(!f.file_exists());

        // Yes goes on despite the review errors and writes the size of 100 that the review
        // objected to.
        f.shell.messages.answer({true}); // go on
        click(named<QAbstractButton>(d, "Btn_OK"));
        QVERIFY(!d.isVisible());
        QCOMPARE(f.saved()[ParGenField::DNet_NB_IN], std::string("100"));

        // A size that holds the request saves without a question.
        QVERIFY(f.show());
        retype(named<QLineEdit>(d, "E_NB_IN_DNET_Slave"), QStringLiteral("102"));
        click(named<QAbstractButton>(d, "Btn_OK"));
        QVERIFY(!d.isVisible());
        // Two messages in all: the first question and the one the Yes answered. The 102 save added
        // none.
        QCOMPARE(f.shell.messages.shown().size(), std::size_t(2));
    }

    // OK rewrites ParGen.xml only when it still holds what the window read, or when the user, asked
    // (No first), chooses to overwrite what another program put there; No keeps the window as it was.
    void ok_asks_before_overwriting_a_file_changed_on_disk_data() { test::add_disk_change_rows(); }
    void ok_asks_before_overwriting_a_file_changed_on_disk() {
        // The current row gives how the file changes under the open dialog, the answer to queue,
        // whether a question is expected and whether our values end up written.
        const auto [how, answer, asked, written] = test::disk_change_row();
        Fixture f;
        // The other program's version differs from the default only in the time-out, 3000, so the
        // test can tell whose values reached the disk.
        const std::string before = pargen_xml(ParGenRecord());
        ParGenRecord theirs;
        theirs[ParGenField::TCP_TimeOut] = "3000";
        const std::string other = pargen_xml(theirs);
        // In the Created case there is no file when the dialog reads, and change_on_disk creates
        // it afterwards.
        if (how != test::DiskChange::Created)
            f.write_file(before);
        TFParGen& d = f.d();
        QVERIFY(f.show());
        retype(named<QLineEdit>(d, "E_TO_Modbus_TCP_Master"), QStringLiteral("2000"));
        // The change happens after the dialog has read the file and before OK, which is the window
        // the overwrite check guards.
        test::change_on_disk(f.shell.folder, kConfFile, how, before, other);

        f.shell.messages.answer({answer});
        click(named<QAbstractButton>(d, "Btn_OK"));
        test::check_overwrite(f, how, asked, written, other, slot::set_communication::kChangedOnDisk);
        // When the answer leads to a write, the typed 2000 is on disk; otherwise the dialog stays
        // open and still shows 2000 for another try.
        if (written)
            QCOMPARE(f.saved()[ParGenField::TCP_TimeOut], std::string("2000"));
        else
            QCOMPARE(named<QLineEdit>(d, "E_TO_Modbus_TCP_Master")->text(), QStringLiteral("2000"));
    }

    // The review's warnings about the settings are shown once at OK, and the save goes on; those
    // about other files are left to their windows.
    void ok_shows_the_warnings_about_the_settings_and_saves() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        retype(named<QLineEdit>(d, "E_Modbus_TCP_Master_SM3"), QStringLiteral("0"));
        retype(named<QLineEdit>(d, "E_Modbus_TCP_Master_SM4"), QStringLiteral("255"));
        click(named<QAbstractButton>(d, "Btn_OK"));
        QVERIFY(!d.isVisible());
        QCOMPARE(f.saved()[ParGenField::TCP_SM_4], std::string("255"));
        const QStringList warnings = f.shell.messages.texts(Kind::Warning);
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith(f.text(slot::review::kWarningsFound)), qPrintable(warnings[0]));
        QVERIFY2(warnings[0].contains(QStringLiteral("255.255.0.255")), qPrintable(warnings[0]));
        // Warnings never ask, so no question is in the log even though a message was shown.
        QVERIFY(f.shell.messages.texts(Kind::Question).isEmpty());

        // A diagnosis list naming one slave twice is its own window's warning, not this one's.
        f.shell.messages.clear();
        // Both rows list the same IP address. That is a fault in another file, which this dialog's
        // OK must not report.
        f.shell.folder.write("PROJECTS/Conf/Diagnosis.xml",
                             R"(<Diagnosis><IP_Address_List><row IP_Address="10.0.0.5" Mnemonic=""/>)"
                             R"(<row IP_Address="10.0.0.5" Mnemonic=""/></IP_Address_List></Diagnosis>)");
        QVERIFY(f.show());
        retype(named<QLineEdit>(d, "E_Modbus_TCP_Master_SM3"), QStringLiteral("255"));
        retype(named<QLineEdit>(d, "E_Modbus_TCP_Master_SM4"), QStringLiteral("0"));
        click(named<QAbstractButton>(d, "Btn_OK"));
        QVERIFY(!d.isVisible());
        QVERIFY(f.shell.messages.shown().empty());
    }

    // Pasting a dotted address into any of a row's four edits spreads its parts over the row; text
    // that does not split into four parts stays in the edit where it was pasted.
    void a_pasted_address_fills_the_row_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QStringList>("row");
        QTest::newRow("address") << "E_Modbus_TCP_Master_IP1"
                                 << "192.168.1.20" << QStringList{"192", "168", "1", "20"};
        QTest::newRow("mask with blanks") << "E_Modbus_TCP_Master_SM1"
                                          << " 255.255.0.0 " << QStringList{"255", "255", "0", "0"};
        QTest::newRow("gateway") << "E_Modbus_TCP_Master_GAT1"
                                 << "10.0.0.1" << QStringList{"10", "0", "0", "1"};
        // "192.168.1" has three parts, so it stays whole in IP1 and the other three edits keep
        // their defaults of 168, 0 and 10.
        QTest::newRow("not an address stays as pasted")
            << "E_Modbus_TCP_Master_IP1"
            << "192.168.1" << QStringList{"192.168.1", "168", "0", "10"};
    }

    void a_pasted_address_fills_the_row() {
        QFETCH(QString, first);
        QFETCH(QString, pasted);
        QFETCH(QStringList, row);
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        QVERIFY(f.activate());
        QLineEdit* edit = named<QLineEdit>(d, first.toLatin1().constData());
        // Pasting goes through the system clipboard, so the text is placed there and then inserted
        // with Ctrl+V over a Ctrl+A selection.
        QGuiApplication::clipboard()->setText(pasted);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        // chopped(1) drops the trailing digit: "E_Modbus_TCP_Master_IP1" becomes
        // "E_Modbus_TCP_Master_IP", and the loop adds 1 to 4 to read the whole row.
        const QString stem = first.chopped(1);
        QStringList got;
        for (int i = 1; i <= 4; ++i)
            got << named<QLineEdit>(d, (stem + QString::number(i)).toLatin1().constData())->text();
        QCOMPARE(got, row);
        // A paste counts as a change, just as typing does.
        QVERIFY(d.is_changed());
    }

    // Each row types one value and presses OK. A non-zero refusal is the string slot of the
    // expected error; otherwise the value saves, and the warning column names a word the review's
    // warning must contain.
    void range_limits_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("refusal");     // message slot, 0 when the value passes
        QTest::addColumn<QString>("warning"); // a passing value the review warns about: a word of it

        // The field is carried as int because it is stored as a plain test column; range_limits
        // casts it back to ParGenField.
        const auto row = [](const char* name, const char* control, const char* typed, ParGenField field,
                            int slot, const char* warning = "") {
            QTest::newRow(name) << QString::fromLatin1(control) << QString::fromLatin1(typed) << int(field)
                                << slot << QString::fromLatin1(warning);
        };
        using F = ParGenField;
        row("IP1 0", "E_Modbus_TCP_Master_IP1", "0", F::TCP_IP_1, 0);
        row("IP1 -1", "E_Modbus_TCP_Master_IP1", "-1", F::TCP_IP_1, 1232);
        // 192.168.0.255 passes the check; the review warns that it is its subnet's broadcast address.
        row("IP4 255", "E_Modbus_TCP_Master_IP4", "255", F::TCP_IP_4, 0, "broadcast");
        row("IP4 256", "E_Modbus_TCP_Master_IP4", "256", F::TCP_IP_4, 1235);
        // "$FF" and "007" pass, and ok_writes_the_controls_as_they_stand shows that values are
        // saved exactly as typed, not normalised.
        row("IP3 hex kept as typed", "E_Modbus_TCP_Master_IP3", "$FF", F::TCP_IP_3, 0);
        row("IP2 leading zero kept", "E_Modbus_TCP_Master_IP2", "007", F::TCP_IP_2, 0);
        row("SM2 empty", "E_Modbus_TCP_Master_SM2", "", F::TCP_SM_2, 1237);
        row("SM4 letters", "E_Modbus_TCP_Master_SM4", "0a", F::TCP_SM_4, 1239);
        // The time-out, cyclic delay, ID and input-size rows pair the largest accepted value with
        // the next one up, which is refused.
        row("TimeOut 100000", "E_TO_Modbus_TCP_Master", "100000", F::TCP_TimeOut, 0);
        row("TimeOut 100001", "E_TO_Modbus_TCP_Master", "100001", F::TCP_TimeOut, 1249);
        row("Cyclic 0", "E_CD_Modbus_TCP_Master", "0", F::TCP_CyclicT, 0);
        row("Cyclic 10000", "E_CD_Modbus_TCP_Master", "10000", F::TCP_CyclicT, 0);
        row("Cyclic 10001", "E_CD_Modbus_TCP_Master", "10001", F::TCP_CyclicT, 1250);
        row("ID 63", "E_ID_DNET_Slave", "63", F::DNet_ID, 0);
        row("ID 64", "E_ID_DNET_Slave", "64", F::DNet_ID, 1244);
        row("NB IN 455", "E_NB_IN_DNET_Slave", "455", F::DNet_NB_IN, 0);
        row("NB IN 456", "E_NB_IN_DNET_Slave", "456", F::DNet_NB_IN, 1245);
        row("NB OUT -1", "E_NB_OUT_DNET_Slave", "-1", F::DNet_NB_OUT, 1246);
    }

    void range_limits() {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(int, field);
        QFETCH(int, refusal);
        QFETCH(QString, warning);
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        retype(f.edit(qPrintable(control)), typed);
        click(named<QAbstractButton>(d, "Btn_OK"));
        // A refused value yields exactly one error and no other message. The dialog stays open
        // with the typed text kept, and no file is written.
        if (refusal != 0) {
            QCOMPARE(f.shell.messages.texts(), QStringList{f.text(refusal)});
            QCOMPARE(f.shell.messages.shown().front().kind, Kind::Error);
            QVERIFY(d.isVisible());
            QCOMPARE(f.edit(qPrintable(control))->text(), typed);
            QVERIFY(!f.file_exists());
        } else if (!warning.isEmpty()) {
            QCOMPARE(f.shell.messages.shown().size(), std::size_t(1));
            QCOMPARE(f.shell.messages.shown().front().kind, Kind::Warning);
            QVERIFY2(f.shell.messages.shown().front().text.contains(warning),
                     qPrintable(f.shell.messages.shown().front().text));
            QVERIFY(!d.isVisible());
        } else {
            QVERIFY(f.shell.messages.shown().empty());
            QVERIFY(!d.isVisible());
            QCOMPARE(d.result(), int(QDialog::Accepted));
            // The expected text is the default record with just this one field replaced, compared
            // as the whole file, so no other field may differ.
            ParGenRecord expected;
            expected[static_cast<ParGenField>(field)] = gui::utf8(typed);
            QCOMPARE(f.file(), pargen_xml(expected));
        }
    }

    // The gateway edits are checked only while the gateway box is ticked, and the start address
    // only while the error-check box is ticked.
    void optional_checks_run_only_while_ticked_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("refusal");
        QTest::newRow("gateway") << QStringLiteral("CB_Modbus_TCP_Master_GAT_En")
                                 << QStringLiteral("E_Modbus_TCP_Master_GAT2") << QStringLiteral("abc")
                                 << int(ParGenField::TCP_GA_2) << 1241;
        QTest::newRow("gateway 256") << QStringLiteral("CB_Modbus_TCP_Master_GAT_En")
                                     << QStringLiteral("E_Modbus_TCP_Master_GAT4") << QStringLiteral("256")
                                     << int(ParGenField::TCP_GA_4) << 1243;
        // Both 0 and 446 are refused with the same slot, so each lies outside the accepted
        // start-address range.
        QTest::newRow("start address 0")
            << QStringLiteral("CB_DNET_Slave_EnChkModErr") << QStringLiteral("E_DNET_Slave_StartAddDNET")
            << QStringLiteral("0") << int(ParGenField::DNet_Start_Add) << 1248;
        QTest::newRow("start address 446")
            << QStringLiteral("CB_DNET_Slave_EnChkModErr") << QStringLiteral("E_DNET_Slave_StartAddDNET")
            << QStringLiteral("446") << int(ParGenField::DNet_Start_Add) << 1248;
    }

    void optional_checks_run_only_while_ticked() {
        QFETCH(QString, box);
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(int, field);
        QFETCH(int, refusal);
        Fixture f;
        TFParGen& d = f.d();

        // Unticked: the value is neither checked nor changed, and saved as it stands.
        QVERIFY(f.show());
        retype(f.edit(qPrintable(control)), typed);
        click(named<QAbstractButton>(d, "Btn_OK"));
        QVERIFY(f.shell.messages.shown().empty());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(f.saved()[static_cast<ParGenField>(field)], gui::utf8(typed));

        // Ticked: the same value is refused with its own message.
        QVERIFY(f.show());
        // The value typed earlier was saved, so the reopened dialog reads it back from the file.
        QCOMPARE(f.edit(qPrintable(control))->text(), typed);
        click_check_box(d.findChild<QCheckBox*>(box));
        // A snapshot of the file, to show that the refused OK leaves it byte for byte as it was.
        const std::string before = f.file();
        click(named<QAbstractButton>(d, "Btn_OK"));
        QCOMPARE(f.shell.messages.texts(Kind::Error), QStringList{f.text(refusal)});
        QVERIFY(d.isVisible());
        QCOMPARE(f.file(), before);

        // A good value then saves with the flag set.
        retype(f.edit(qPrintable(control)), QStringLiteral("12"));
        click(named<QAbstractButton>(d, "Btn_OK"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const ParGenRecord saved = f.saved();
        QCOMPARE(saved[static_cast<ParGenField>(field)], std::string("12"));
        const bool gateway = box == QStringLiteral("CB_Modbus_TCP_Master_GAT_En");
        // A ticked box is saved as "1"; file_values_are_shown shows that an unticked one is saved
        // as "0".
        QCOMPARE(saved[gateway ? ParGenField::TCP_EN_GAT : ParGenField::DNet_En_Mod_Error], std::string("1"));
    }

    // Three fields are wrong at once, but only one error is shown and nothing is written.
    void only_the_first_failure_is_shown() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        retype(named<QLineEdit>(d, "E_TO_Modbus_TCP_Master"), QStringLiteral("100001"));
        retype(named<QLineEdit>(d, "E_Modbus_TCP_Master_SM3"), QStringLiteral("300"));
        retype(named<QLineEdit>(d, "E_NB_OUT_DNET_Slave"), QStringLiteral("x"));
        click(named<QAbstractButton>(d, "Btn_OK"));
        // range_limits shows 1249 as the time-out's refusal, so the single message here is not for
        // the field typed first. The dialog's own checking order decides which failure is
        // reported.
        QCOMPARE(f.shell.messages.texts(), QStringList{f.text(1238)});
        QVERIFY(d.isVisible());
        QVERIFY(!f.file_exists());
    }

    void ok_writes_the_controls_as_they_stand() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        // Nothing changed: OK still writes the file, with the defaults.
        click(named<QAbstractButton>(d, "Btn_OK"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(f.file(), pargen_xml(ParGenRecord()));

        QVERIFY(f.show());
        // A blank before the number is kept; the address stays in the gateway's subnet.
        retype(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP1"), QStringLiteral(" 192"));
        retype(named<QLineEdit>(d, "E_CD_Modbus_TCP_Master"), QStringLiteral("+50"));
        click_check_box(named<QCheckBox>(d, "CB_Modbus_TCP_Master_GAT_En"));
        named<QComboBox>(d, "CB_Baud_DNET_Slave")->setFocus();
        // Home selects item 0, and the file then holds "0", so the baud is saved as the item's
        // index, not its text.
        QTest::keyClick(named<QComboBox>(d, "CB_Baud_DNET_Slave"), Qt::Key_Home);
        click(named<QAbstractButton>(d, "Btn_OK"));
        QVERIFY(f.shell.messages.shown().empty());
        ParGenRecord expected;
        expected[ParGenField::TCP_IP_1] = " 192";
        expected[ParGenField::TCP_CyclicT] = "+50";
        expected[ParGenField::TCP_EN_GAT] = "1";
        expected[ParGenField::DNet_Baud] = "0";
        QCOMPARE(f.file(), pargen_xml(expected));
    }

    // The three items have indexes 0 to 2. A stored "3" or "-1" selects no item and saves back as
    // "-1"; a non-number loads as index 2, the default item.
    void file_values_are_shown_and_baud_outside_the_list_selects_nothing_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("written");
        QTest::newRow("0") << QStringLiteral("0") << 0 << QStringLiteral("0");
        QTest::newRow("3") << QStringLiteral("3") << -1 << QStringLiteral("-1");
        QTest::newRow("-1") << QStringLiteral("-1") << -1 << QStringLiteral("-1");
        QTest::newRow("not a number") << QStringLiteral("fast") << 2 << QStringLiteral("2");
    }

    void file_values_are_shown_and_baud_outside_the_list_selects_nothing() {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QFETCH(QString, written);
        Fixture f;
        TFParGen& d = f.d();
        ParGenRecord record;
        record[ParGenField::DNet_Baud] = gui::utf8(stored);
        record[ParGenField::TCP_SM_4] = "$00";
        record[ParGenField::DNet_En_Mod_Error] = "1";
        record[ParGenField::TCP_EN_GAT] = "yes"; // only "1" ticks
        f.write_record(record);
        QVERIFY(f.show());
        QCOMPARE(named<QComboBox>(d, "CB_Baud_DNET_Slave")->currentIndex(), index);
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_SM4")->text(), QStringLiteral("$00"));
        QVERIFY(named<QCheckBox>(d, "CB_DNET_Slave_EnChkModErr")->isChecked());
        QVERIFY(!named<QCheckBox>(d, "CB_Modbus_TCP_Master_GAT_En")->isChecked());
        // Loading values from the file, even odd ones, does not count as a change.
        QVERIFY(!d.is_changed());

        click(named<QAbstractButton>(d, "Btn_OK"));
        QCOMPARE(d.result(), int(QDialog::Accepted));
        const ParGenRecord saved = f.saved();
        QCOMPARE(saved[ParGenField::DNet_Baud], gui::utf8(written));
        // "yes" left the box unticked, and an unticked box is saved as "0", so OK rewrites the
        // value.
        QCOMPARE(saved[ParGenField::TCP_EN_GAT], std::string("0"));
        QCOMPARE(saved[ParGenField::TCP_SM_4], std::string("$00"));
    }

    // Collapsing the Modbus group shrinks it from 258 to 26 pixels high, a loss of 232. Everything
    // below moves up by that amount: 334-232=102, 594-232=362, and 635-232=403.
    void collapse_and_expand_move_the_groups() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        click(named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Collapse"));
        QCOMPARE(named<QGroupBox>(d, "GB_Modbus_TCP_Master")->geometry(), QRect(8, 70, 296, 26));
        QCOMPARE(named<QGroupBox>(d, "GB_DNET_Slave")->y(), 102);
        QCOMPARE(named<QAbstractButton>(d, "Btn_OK")->y(), 362);
        QCOMPARE(named<QAbstractButton>(d, "Btn_Cancel")->y(), 362);
        QCOMPARE(d.height(), 403);
        QVERIFY(!named<QLabel>(d, "L_Modbus_TCP_Master_IP")->isVisible());
        QVERIFY(!named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Collapse")->isVisible());
        QVERIFY(named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Expande")->isVisible());
        QVERIFY(named<CaptionGroupBox>(d, "GB_Modbus_TCP_Master")->caption_only());
        test::save_screenshot_if_asked(&d, QStringLiteral("FParGen_collapsed"));

        click(named<QAbstractButton>(d, "Btn_DNET_Slave_Collapse"));
        // The DeviceNet group shrinks from 247 to 26, a loss of 221, so 403-221=182.
        QCOMPARE(d.height(), 182);
        QCOMPARE(named<QGroupBox>(d, "GB_DNET_Slave")->height(), 26);
        QVERIFY(!named<QLabel>(d, "L_DNET_Slave_ID_Dev")->isVisible());
        QVERIFY(!named<QLineEdit>(d, "E_ID_DNET_Slave")->isVisible());
        click(named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Expande"));
        // Expanding the Modbus group adds its 232 back: 182+232=414.
        QCOMPARE(d.height(), 414);
        QVERIFY(named<QLabel>(d, "L_Modbus_TCP_Master_IP")->isVisible());
        QVERIFY(named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Collapse")->isVisible());

        // The state outlives closing and reopening.
        click(named<QAbstractButton>(d, "Btn_Cancel"));
        QVERIFY(!d.isVisible());
        QVERIFY(f.show());
        QCOMPARE(d.height(), 414);
        QVERIFY(!named<QLineEdit>(d, "E_ID_DNET_Slave")->isVisible());
        click(named<QAbstractButton>(d, "Btn_DNET_Slave_Expande"));
        // Expanding DeviceNet adds 221: 414+221=635, the full size laid out in
        // layout_places_every_control.
        QCOMPARE(d.height(), 635);
        QCOMPARE(named<QGroupBox>(d, "GB_DNET_Slave")->geometry(), QRect(8, 334, 296, 247));
        QVERIFY(named<QLineEdit>(d, "E_ID_DNET_Slave")->isVisible());
        QVERIFY(f.shell.messages.shown().empty());
    }

    // Hiding a group must take its fields out of keyboard reach, even for the field that held the
    // focus when the group collapsed.
    void collapsed_fields_leave_the_keyboard_path() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        QVERIFY(f.activate());
        named<QLineEdit>(d, "E_Modbus_TCP_Master_IP3")->setFocus();
        click(named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Collapse"));
        // The group's expand button may hold the focus; its hidden fields may not.
        const auto in_hidden_field = [&] {
            QWidget* focus = d.focusWidget();
            return named<QGroupBox>(d, "GB_Modbus_TCP_Master")->isAncestorOf(focus) &&
                   qobject_cast<QLineEdit*>(focus) != nullptr;
        };
        QVERIFY(!in_hidden_field());
        // Typing now never reaches the hidden fields.
        QTest::keyClicks(d.focusWidget(), QStringLiteral("5"));
        QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
        QVERIFY(!in_hidden_field());
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP3")->text(), QStringLiteral("0"));
        click(named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Expande"));
        // After expanding, IP3 takes the keyboard focus again with the usual Tab and click policy.
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP3")->focusPolicy(), Qt::StrongFocus);
    }

    void enter_presses_ok_unless_a_button_has_the_focus() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        QVERIFY(f.activate());
        // Each showing starts in the first field.
        QCOMPARE(d.focusWidget(), named<QLineEdit>(d, "E_Modbus_TCP_Master_IP1"));

        // Enter on Cancel is Cancel.
        retype(named<QLineEdit>(d, "E_ID_DNET_Slave"), QStringLiteral("5"));
        // Return on the focused Cancel button acts as Cancel: the edit made above raises the
        // question, and No keeps the dialog open.
        named<QAbstractButton>(d, "Btn_Cancel")->setFocus();
        f.shell.messages.answer({false});
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
        QCOMPARE(f.shell.messages.texts(Kind::Question), QStringList{f.text(448)});
        QVERIFY(d.isVisible());
        QVERIFY(!f.file_exists());

        // Enter in an edit and in the closed drop-down is OK, with its checks.
        retype(named<QLineEdit>(d, "E_ID_DNET_Slave"), QStringLiteral("64"));
        // Return in an edit presses OK with all its checks, so ID 64 is refused with the same slot
        // as in range_limits.
        QTest::keyClick(d.focusWidget(), Qt::Key_Return);
        QCOMPARE(f.shell.messages.texts(Kind::Error), QStringList{f.text(1244)});
        QVERIFY(d.isVisible());
        retype(named<QLineEdit>(d, "E_ID_DNET_Slave"), QStringLiteral("5"));
        named<QComboBox>(d, "CB_Baud_DNET_Slave")->setFocus();
        // Enter on the numeric keypad carries KeypadModifier and, with the drop-down closed, acts
        // as OK too.
        QTest::keyClick(d.focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(!d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(f.saved()[ParGenField::DNet_ID], std::string("5"));

        // The next showing starts in the first field again; with the group collapsed, in the first
        // field the keyboard can still reach.
        named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Collapse")->click();
        QVERIFY(f.show());
        // IP1 is hidden, so the first reachable field is the DeviceNet ID.
        QCOMPARE(d.focusWidget(), named<QLineEdit>(d, "E_ID_DNET_Slave"));
    }

    void collapse_and_expand_buttons_work_from_the_keyboard() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        QVERIFY(f.activate());
        named<QLineEdit>(d, "E_CD_Modbus_TCP_Master")->setFocus();
        // Tab from the last Modbus edit lands on the group's collapse toggle, so the toggles are
        // on the keyboard path.
        QTest::keyClick(d.focusWidget(), Qt::Key_Tab);
        QCOMPARE(d.focusWidget(), named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Collapse"));
        QTest::keyClick(d.focusWidget(), Qt::Key_Space);
        QVERIFY(named<CaptionGroupBox>(d, "GB_Modbus_TCP_Master")->caption_only());
        QCOMPARE(d.height(), 403);
        // The keyboard stays on the spot: Space again expands.
        QCOMPARE(d.focusWidget(), named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Expande"));
        QTest::keyClick(d.focusWidget(), Qt::Key_Space);
        QVERIFY(!named<CaptionGroupBox>(d, "GB_Modbus_TCP_Master")->caption_only());
        QCOMPARE(d.height(), 635);
        // Using the toggles from the keyboard does not mark the dialog as changed.
        QVERIFY(!d.is_changed());
    }

    // Expanding adds height at the bottom; near the screen's lower edge the dialog must move up so
    // OK and Cancel stay visible, while collapsing never moves it.
    void expanding_near_the_bottom_of_the_screen_moves_the_window_up() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        click(named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Collapse"));
        click(named<QAbstractButton>(d, "Btn_DNET_Slave_Collapse"));
        QCOMPARE(d.height(), 182);
        const QRect area = d.screen()->availableGeometry();
        // Places the collapsed dialog with its frame 4 pixels above the bottom of the available
        // screen area.
        d.move(d.x(), area.bottom() - d.frameGeometry().height() - 4);
        // QTRY_VERIFY gives the window system time to apply the move.
        QTRY_VERIFY(d.frameGeometry().bottom() <= area.bottom());
        const int top_before = d.frameGeometry().top();

        // Expanding adds 221 pixels (182 to 403), far more than the 4 free pixels, so the dialog
        // has to move up.
        click(named<QAbstractButton>(d, "Btn_DNET_Slave_Expande"));
        QCOMPARE(d.height(), 403);
        QVERIFY(d.frameGeometry().top() < top_before);
        QVERIFY2(d.frameGeometry().bottom() <= area.bottom(), "OK and Cancel pushed off the screen");
        const QRect ok = named<QAbstractButton>(d, "Btn_OK")->geometry();
        // The bottom of OK, mapped to screen coordinates, must also lie within the available area.
        QVERIFY(d.mapToGlobal(ok.bottomLeft()).y() <= area.bottom());

        // Collapsing leaves the window where it is.
        const QPoint place = d.pos();
        click(named<QAbstractButton>(d, "Btn_DNET_Slave_Collapse"));
        QCOMPARE(d.pos(), place);
    }

    // A file that begins with an XML declaration is reported as damaged, the dialog does not open,
    // and the file is left unchanged.
    void file_beginning_with_a_declaration_is_refused() {
        Fixture f;
        TFParGen& d = f.d();
        const std::string edited = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<Par_Gen><DNet_ID>42</DNet_ID></Par_Gen>";
        f.write_file(edited);
        // The timer guards exec: if the dialog did open, it would accept after one second and exec
        // would return Accepted. A return of Rejected means it refused before opening.
        QTimer::singleShot(1000, &d, [&] { d.done(QDialog::Accepted); });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        QVERIFY(!d.isVisible());
        const QStringList errors = f.shell.messages.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.front().startsWith(QStringLiteral("The file \"")), qPrintable(errors.front()));
        QVERIFY2(errors.front().contains(QStringLiteral("ParGen.xml\" is damaged and was left as it is.")),
                 qPrintable(errors.front()));
        QVERIFY2(errors.front().contains(QStringLiteral("an XML declaration")), qPrintable(errors.front()));
        // The refused file is left exactly as it was written.
        QCOMPARE(f.file(), edited);
    }

    void toggles_sit_in_the_caption_line_and_a_collapsed_group_shows_its_caption_only() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        const std::pair<const char*, const char*> toggles[] = {
            {"GB_Modbus_TCP_Master", "Btn_Modbus_TCP_Master_Collapse"},
            {"GB_Modbus_TCP_Master", "Btn_Modbus_TCP_Master_Expande"},
            {"GB_DNET_Slave", "Btn_DNET_Slave_Collapse"},
            {"GB_DNET_Slave", "Btn_DNET_Slave_Expande"},
        };
        for (const auto& [group_name, toggle_name] : toggles) {
            const QRect caption = named<CaptionGroupBox>(d, group_name)->caption_line();
            const QRect toggle = named<QAbstractButton>(d, toggle_name)->geometry();
            // Every toggle is 11 by 11 pixels at x=280, and its vertical centre is within one
            // pixel of the centre of its group's caption line.
            QCOMPARE(toggle.size(), QSize(11, 11));
            QCOMPARE(toggle.x(), 280);
            QVERIFY2(qAbs(toggle.center().y() - caption.center().y()) <= 1, toggle_name);
        }

        // Below the caption line a collapsed group is plain background: no frame sides, no bottom edge.
        auto* group = named<CaptionGroupBox>(d, "GB_Modbus_TCP_Master");
        // The expected background colour. The helper grabs the group and requires that colour at
        // every pixel from two rows below the caption line down to the bottom.
        const QColor background(248, 247, 237);
        const auto below_caption_is_plain = [&] {
            const QImage picture = group->grab().toImage();
            for (int y = group->caption_line().bottom() + 2; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (picture.pixelColor(x, y) != background)
                        return false;
            return true;
        };
        QVERIFY(!below_caption_is_plain()); // expanded: the frame and the fields
        click(named<QAbstractButton>(d, "Btn_Modbus_TCP_Master_Collapse"));
        // The collapsed height of 26 is the same figure used in
        // collapse_and_expand_move_the_groups.
        QCOMPARE(group->height(), 26);
        QVERIFY(below_caption_is_plain());
        // The caption itself is still drawn.
        const QImage picture = group->grab().toImage();
        // Searches the caption rows, within the first 200 columns, for any pixel that is not
        // background, which would be part of the drawn caption.
        bool caption_drawn = false;
        for (int y = 0; y <= group->caption_line().bottom() && !caption_drawn; ++y)
            for (int x = 0; x < 200 && !caption_drawn; ++x)
                caption_drawn = picture.pixelColor(x, y) != background;
        QVERIFY(caption_drawn);
        test::save_screenshot_if_asked(&d, QStringLiteral("FParGen_caption_line"));
    }

    void long_translations_end_in_an_ellipsis_with_the_whole_text_as_tip() {
        Fixture f;
        TFParGen& d = f.d();
        auto* id = named<QLabel>(d, "L_DNET_Slave_ID_Dev");
        auto* check = named<QCheckBox>(d, "CB_DNET_Slave_EnChkModErr");
        auto* gateway = named<QCheckBox>(d, "CB_Modbus_TCP_Master_GAT_En");
        const auto english_as_laid_out = [&] {
            QCOMPARE(id->text(), QStringLiteral("ID Device"));
            QVERIFY(id->toolTip().isEmpty());
            // The label is exactly as wide as its size hint: neither stretched nor cut short.
            QCOMPARE(id->width(), id->sizeHint().width());
            QCOMPARE(check->text(), QStringLiteral("Enable check Modbus Error"));
            QVERIFY(check->toolTip().isEmpty());
            QCOMPARE(gateway->text(), QStringLiteral("GATEWAY"));
            // The gateway box has a tooltip even with its short text; the test shows it is kept
            // after a long translation.
            QCOMPARE(gateway->toolTip(), QStringLiteral("Enable/disable the Default Gateway"));
        };
        english_as_laid_out();

        const QString long_id = QStringLiteral("Ger\u00e4tenummer im DeviceNet");
        const QString long_check =
            QStringLiteral("Pr\u00fcfung der Modbus-Fehler einschalten und melden lassen");
        const QString long_gateway = QStringLiteral("Standard-Gateway verwenden und im Netz bekannt machen");
        StringTable& t = f.shell.state.strings;
        // Strings are placed in the table by slot number, and Set_Lang reapplies every caption
        // from the table.
        t.set(1201, gui::utf8(long_id));
        t.set(1228, gui::utf8(long_check));
        t.set(1219, gui::utf8(long_gateway));
        d.Set_Lang();
        const QChar ellipsis(0x2026);
        QVERIFY2(id->text().endsWith(ellipsis), qPrintable(id->text()));
        // chopped(1) drops the ellipsis; what remains must be the start of the full translation,
        // so the text is shortened only at the end.
        QVERIFY(long_id.startsWith(id->text().chopped(1)));
        // The shortened label ends before the edit beside it starts, so the two do not overlap.
        QVERIFY(id->geometry().right() < named<QLineEdit>(d, "E_ID_DNET_Slave")->x());
        QCOMPARE(id->toolTip(), long_id);
        QVERIFY2(check->text().endsWith(ellipsis), qPrintable(check->text()));
        QVERIFY(long_check.startsWith(check->text().chopped(1)));
        QCOMPARE(check->toolTip(), long_check);
        QVERIFY2(gateway->text().endsWith(ellipsis), qPrintable(gateway->text()));
        // The tip joins the full caption and the existing hint with a newline, so neither is lost.
        QCOMPARE(gateway->toolTip(), long_gateway + QStringLiteral("\nEnable/disable the Default Gateway"));

        // An empty table brings back the built-in English texts, and Set_Lang restores their
        // original layout.
        t = StringTable();
        d.Set_Lang();
        english_as_laid_out();
    }

    // The dot key moves along the chain IP1-4, SM1-4, GAT1-4 without typing. GAT4 and the start
    // address swallow it, and other edits type it as a character.
    void dot_moves_along_the_address_chain_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("text_after"); // the sender's text after the key
        QTest::newRow("IP1 to IP2") << "E_Modbus_TCP_Master_IP1"
                                    << "E_Modbus_TCP_Master_IP2"
                                    << "192";
        QTest::newRow("IP4 to SM1") << "E_Modbus_TCP_Master_IP4"
                                    << "E_Modbus_TCP_Master_SM1"
                                    << "10";
        QTest::newRow("SM4 to GAT1") << "E_Modbus_TCP_Master_SM4"
                                     << "E_Modbus_TCP_Master_GAT1"
                                     << "0";
        QTest::newRow("GAT4 swallows") << "E_Modbus_TCP_Master_GAT4"
                                       << "E_Modbus_TCP_Master_GAT4"
                                       << "1";
        QTest::newRow("start address swallows") << "E_DNET_Slave_StartAddDNET"
                                                << "E_DNET_Slave_StartAddDNET"
                                                << "3";
        QTest::newRow("time-out types it") << "E_TO_Modbus_TCP_Master"
                                           << "E_TO_Modbus_TCP_Master"
                                           << "1000.";
        QTest::newRow("ID types it") << "E_ID_DNET_Slave"
                                     << "E_ID_DNET_Slave"
                                     << "1.";
    }

    // End puts the cursor after the existing text, so in the edits that type the dot it is
    // appended, giving "1000." and "1.".
    void dot_moves_along_the_address_chain() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, text_after);
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        QVERIFY(f.activate());
        QLineEdit* sender = f.edit(qPrintable(from));
        sender->setFocus();
        QTest::keyClick(sender, Qt::Key_End);
        QTest::keyClick(sender, '.');
        QCOMPARE(d.focusWidget()->objectName(), to);
        QCOMPARE(sender->text(), text_after);
    }

    // Each dot moves the focus to the next edit, so "10." then "1." and so on fill IP1 to IP4, and
    // "255", typed without a dot, ends up in SM1.
    void an_address_can_be_typed_in_one_go() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        QVERIFY(f.activate());
        retype(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP1"), QString());
        QTest::keyClicks(d.focusWidget(), QStringLiteral("10."));
        QTest::keyClicks(d.focusWidget(), QStringLiteral("1."));
        QTest::keyClicks(d.focusWidget(), QStringLiteral("2."));
        QTest::keyClicks(d.focusWidget(), QStringLiteral("33."));
        QTest::keyClicks(d.focusWidget(), QStringLiteral("255"));
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP1")->text(), QStringLiteral("10"));
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP2")->text(), QStringLiteral("1"));
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP3")->text(), QStringLiteral("2"));
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP4")->text(), QStringLiteral("33"));
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_SM1")->text(), QStringLiteral("255"));
    }

    void malformed_file_is_reported_and_the_dialog_does_not_open_data() {
        QTest::addColumn<QString>("way");
        for (const char* way : {"exec", "open", "show"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }

    // A file with an unclosed element is reported once, naming ParGen.xml, however the dialog is
    // opened, and the file is left untouched.
    void malformed_file_is_reported_and_the_dialog_does_not_open() {
        QFETCH(QString, way);
        Fixture f;
        TFParGen& d = f.d();
        const std::string broken = "<Par_Gen><TCP_IP_1>10</TCP_IP_1><TCP_IP_2>";
        f.write_file(broken);

        if (way == QStringLiteral("exec")) {
            bool opened = false;
            // As in the declaration test, the timer makes an opened dialog return Accepted. opened
            // records whether the dialog was visible when the timer fired.
            QTimer::singleShot(1000, &d, [&] {
                opened = d.isVisible();
                d.done(QDialog::Accepted);
            });
            QCOMPARE(d.exec(), int(QDialog::Rejected));
            QVERIFY(!opened);
        } else {
            // The result is set to Accepted first, so reading Rejected afterwards shows that the
            // dialog itself set it when it refused to open.
            d.setResult(QDialog::Accepted);
            if (way == QStringLiteral("open"))
                d.open();
            else
                d.show();
            QCOMPARE(d.result(), int(QDialog::Rejected));
        }
        QVERIFY(!d.isVisible());
        const QStringList errors = f.shell.messages.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.front().contains(QStringLiteral("ParGen.xml")), qPrintable(errors.front()));
        QCOMPARE(f.file(), broken);
    }

    // Each exec reads the file again: saved values reappear at the next opening, and unsaved
    // typing is dropped.
    void exec_loads_the_file_each_time() {
        Fixture f;
        TFParGen& d = f.d();
        ParGenRecord record;
        record[ParGenField::DNet_ID] = "42";
        f.write_record(record);
        // on_next_modal runs the callback with the next modal widget; the callback has to end the
        // dialog, or exec would not return.
        test::on_next_modal([&](QWidget* modal) {
            QCOMPARE(modal, static_cast<QWidget*>(&d));
            QCOMPARE(named<QLineEdit>(d, "E_ID_DNET_Slave")->text(), QStringLiteral("42"));
            retype(named<QLineEdit>(d, "E_ID_DNET_Slave"), QStringLiteral("43"));
            click(named<QAbstractButton>(d, "Btn_OK"));
        });
        QCOMPARE(d.exec(), int(QDialog::Accepted));
        QCOMPARE(f.saved()[ParGenField::DNet_ID], std::string("43"));

        // Unsaved typing of one opening, given up at the close box's question, is gone at the next.
        f.shell.messages.answer({true});
        test::on_next_modal([&](QWidget*) {
            retype(named<QLineEdit>(d, "E_ID_DNET_Slave"), QStringLiteral("50"));
            d.close();
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        test::on_next_modal([&](QWidget*) {
            QCOMPARE(named<QLineEdit>(d, "E_ID_DNET_Slave")->text(), QStringLiteral("43"));
            click(named<QAbstractButton>(d, "Btn_Cancel"));
        });
        QCOMPARE(d.exec(), int(QDialog::Rejected));
        // Across the three execs only one message was shown: the close box's question. The
        // unchanged Cancel asked nothing.
        QCOMPARE(f.shell.messages.texts(), QStringList{f.text(448)});
    }

    void write_failure_is_reported_and_the_dialog_stays_open_data() {
        QTest::addColumn<bool>("folder_gone");
        QTest::newRow("configuration folder gone") << true;
        QTest::newRow("a folder in place of the file") << false;
    }

    void write_failure_is_reported_and_the_dialog_stays_open() {
        QFETCH(bool, folder_gone);
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        retype(named<QLineEdit>(d, "E_NB_IN_DNET_Slave"), QStringLiteral("100"));
        const std::filesystem::path file = f.shell.state.ParGen_File;
        // Either the folder holding the file is removed, or a directory is created at the file's
        // own path, so writing the file cannot succeed.
        if (folder_gone)
            std::filesystem::remove_all(file.parent_path());
        else
            std::filesystem::create_directories(file);

        // A folder that appeared where the file was missing is a change: Yes tries to overwrite it.
        if (!folder_gone)
            f.shell.messages.answer({true});
        click(named<QAbstractButton>(d, "Btn_OK"));
        // A removed folder leaves no file, which is treated as unchanged, so no question is asked;
        // a directory that appears counts as a change, so one question is asked.
        QCOMPARE(f.shell.messages.texts(Kind::Question).size(), folder_gone ? 0 : 1);
        const QStringList errors = f.shell.messages.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.front().contains(QStringLiteral("ParGen.xml")), qPrintable(errors.front()));
        QVERIFY(d.isVisible());
        QCOMPARE(named<QLineEdit>(d, "E_NB_IN_DNET_Slave")->text(), QStringLiteral("100"));
        // After the failed write the dialog keeps the typed value and its changed state, so the
        // user can retry without typing again.
        QVERIFY(d.is_changed());

        // Once the cause is gone the same input saves.
        if (folder_gone)
            std::filesystem::create_directories(file.parent_path());
        else
            std::filesystem::remove(file);
        // With the folder back, or the directory removed, the same OK saves, this time without a
        // question.
        click(named<QAbstractButton>(d, "Btn_OK"));
        QVERIFY(!d.isVisible());
        QCOMPARE(f.saved()[ParGenField::DNet_NB_IN], std::string("100"));
    }

    void language_change_updates_captions_and_messages() {
        Fixture f;
        TFParGen& d = f.d();
        // Registering the dialog lets set_lang_all reach it, just as a language change reaches
        // every open window.
        f.shell.windows.add(WindowId::SetCommunication, &d);
        StringTable& t = f.shell.state.strings;
        t.set(400, "Kommunikation");
        t.set(402, "Bestaetigen");
        t.set(1208, " Modbus TCP Meister ");
        t.set(1201, "Geraete-ID");
        t.set(1211, "Zweites Byte");
        t.set(419, "Aufklappen");
        t.set(1235, "Fehler IP 4");
        f.shell.windows.set_lang_all();
        QCOMPARE(d.windowTitle(), QStringLiteral("Kommunikation"));
        QCOMPARE(named<QAbstractButton>(d, "Btn_OK")->text(), QStringLiteral("Bestaetigen"));
        QCOMPARE(named<QGroupBox>(d, "GB_Modbus_TCP_Master")->title(),
                 QStringLiteral(" Modbus TCP Meister "));
        QCOMPARE(named<QLabel>(d, "L_DNET_Slave_ID_Dev")->text(), QStringLiteral("Geraete-ID"));
        // After a new caption the label is resized to its new size hint.
        QCOMPARE(named<QLabel>(d, "L_DNET_Slave_ID_Dev")->width(),
                 named<QLabel>(d, "L_DNET_Slave_ID_Dev")->sizeHint().width());
        QCOMPARE(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP2")->toolTip(), QStringLiteral("Zweites Byte"));
        QCOMPARE(named<QAbstractButton>(d, "Btn_DNET_Slave_Expande")->toolTip(),
                 QStringLiteral("Aufklappen"));

        QVERIFY(f.show());
        retype(named<QLineEdit>(d, "E_Modbus_TCP_Master_IP4"), QStringLiteral("300"));
        click(named<QAbstractButton>(d, "Btn_OK"));
        // range_limits shows slot 1235 as the refusal for IP4 256, so refusing 300 now shows that
        // slot's translated text.
        QCOMPARE(f.shell.messages.texts(), QStringList{QStringLiteral("Fehler IP 4")});
    }

    void activation_brings_a_window_above_the_screen_back() {
        Fixture f;
        TFParGen& d = f.d();
        QVERIFY(f.show());
        QWidget other;
        other.resize(100, 100);
        other.show();
        other.activateWindow();
        // X without a window manager may refuse to hand activation over; offscreen always does.
        if (!QTest::qWaitForWindowActive(&other))
            QSKIP("this platform does not switch the active window on request");
        const int screen_top = d.screen()->geometry().top();
        // Moves the frame 50 pixels above the screen's top edge while another window is active.
        d.move(40, screen_top - 50);
        QCOMPARE(d.frameGeometry().top(), screen_top - 50);
        QVERIFY(f.activate());
        // Activating the dialog brings its top back to the screen's top edge; QTRY_COMPARE waits
        // for the move, and x stays at 40.
        QTRY_COMPARE(d.frameGeometry().top(), screen_top);
        QCOMPARE(d.x(), 40);
    }
};

// QTEST_MAIN creates the application and runs every test slot; the .moc include is required
// because a Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstParGen)
#include "tst_pargen.moc"
