// The output control panel: typed values and their validation, edit mode,
// the spin buttons, the output radios, phases and the waveshape list with the
// clipping level dialog. Every command is asserted as the fake GPIB library
// received it.
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>
#include <functional>

#include "ViewFixture.h"
#include "ui/controls/UpDownButton.h"
#include "ui/mainview/ClipLevelDlg.h"

namespace {

// Tail that every transfer-failure message below ends with, so the prompt after a failed send or
// read always ends by asking this question; the output radio test expects such a prompt to offer
// Yes and No.
constexpr const char* kEditIo = "\nWould you like to edit the I/O Configuration parameters?";

// Helpers that drive the panel the way a user would, plus what the clip dialog helper records so
// the tests can check it after the dialog has closed.
class OutputPanel : public ViewFixture {
protected:
    // Clears the records after connecting, so Sent() and Shown() hold only what the test's own
    // actions cause and not the connection's traffic.
    void ConnectAndClear(const SourceModel& model = k5203B)
    {
        Connect(model);
        ClearRecords();
    }

    // Pressing Return in the field goes the same way as clicking Enter; the first test checks both
    // and expects the same commands.
    void PressEnterKey(int id) { QTest::keyClick(Edit(id), Qt::Key_Return); }

    void ClickSpin(int spinId, bool up)
    {
        auto* spin = m_view->ControlAs<CUpDownButton>(spinId);
        // Clicks the arrow widget itself rather than calling the spin's handler, so the click goes
        // through the same signal path a mouse would use.
        QTest::mouseClick(up ? spin->UpArrow() : spin->DownArrow(), Qt::LeftButton);
    }

    // Chooses a waveshape as the user does from the drop-down list.
    void ChooseShape(const QString& name)
    {
        auto* shapes = m_view->ControlAs<QComboBox>(IDC_SHAPE);
        const int index = shapes->findText(name);
        // A fatal assertion here only returns from this helper; the caller still runs, but the
        // test is already marked failed.
        ASSERT_GE(index, 0);
        shapes->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt emits only for user choices, so
        // the signal is raised by hand to reach the panel's handler.
        emit shapes->activated(index);
    }

    // Runs action on the clipping level dialog once it is open.
    void WhenClipDialogOpens(std::function<void(CClipLevelDlg&)> action)
    {
        // ChooseShape blocks in the modal dialog's event loop, so a zero-delay timer is how this
        // lambda gets to run while the dialog is open. action is captured by value because the
        // lambda runs after this call returns.
        QTimer::singleShot(0, [this, action] {
            auto* dialog = qobject_cast<CClipLevelDlg*>(QApplication::activeModalWidget());
            // A failed assertion returns only from this lambda, leaving the dialog open; the test
            // has still failed.
            ASSERT_NE(dialog, nullptr);
            m_dialogTitle = dialog->windowTitle().toStdString();
            m_dialogStartText = dialog->LevelEdit()->text().toStdString();
            m_dialogStartedWithClipping = dialog->ClippingLevelRadio()->isChecked();
            action(*dialog);
        });
    }

    // Captured before action runs, so they hold the dialog's opening state even when action
    // changes the fields.
    std::string m_dialogTitle;
    std::string m_dialogStartText;
    bool m_dialogStartedWithClipping = false;
};

TEST_F(OutputPanel, TypedVoltageIsSentOnEnterAndShownInPanelFormat)
{
    // Runs the same check once with the Enter button and once with the Return key.
    for (const bool button : {false, true}) {
        SCOPED_TRACE(button ? "Enter button" : "Enter key");
        ConnectAndClear();
        Type(IDC_VOLTAGE, QStringLiteral("120"));
        if (button)
            Click(IDC_ENTER);
        else
            PressEnterKey(IDC_VOLTAGE);
        // The command is the keyword, a space, and the value with three decimals right-aligned in
        // nine characters. For example, "120" becomes "  120.000". The field shows the same value
        // in eight characters. Each set is followed by an error-queue read.
        EXPECT_EQ(Sent(), (std::vector<std::string>{"volt   120.000", "SYST:ERR?"}));
        EXPECT_EQ(Text(IDC_VOLTAGE), " 120.000");
        EXPECT_DOUBLE_EQ(m_view->Values().voltage, 120);
        EXPECT_EQ(m_view->PendingEdits(), 0);
        EXPECT_FALSE(Control(IDC_ENTER)->isEnabled());
        EXPECT_TRUE(Control(IDC_OUTPUT_ON)->isEnabled());
        EXPECT_TRUE(Control(IDC_FREQUENCY)->isEnabled());
        EXPECT_TRUE(m_doc->IsModified());
        EXPECT_TRUE(Shown().empty());
        // Both are dropped so the next iteration's ConnectAndClear starts with no state left over
        // from this one.
        m_view.reset();
        m_doc.reset();
    }
}

TEST_F(OutputPanel, EveryFieldIsSentWithItsCommand)
{
    const struct {
        int id;
        const char* typed;
        const char* command;
        // A pointer to member lets a single loop check whichever stored field belongs to the case,
        // through .* below.
        double CACsrcView::PanelValues::*stored;
    } cases[] = {
        {IDC_VOLTAGE, "0", "volt     0.000", &CACsrcView::PanelValues::voltage},
        {IDC_DC_OFFSET, "-12.3456", "volt:offset   -12.346", &CACsrcView::PanelValues::dcOffset},
        {IDC_FREQUENCY, "400", "freq   400.000", &CACsrcView::PanelValues::frequency},
        {IDC_CURRENT, " 5.5 ", "curr:lev     5.500", &CACsrcView::PanelValues::currentLimit},
        {IDC_PEAK_CURRENT, "80", "curr:peak    80.000", &CACsrcView::PanelValues::peakCurrent},
    };
    ConnectAndClear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ClearRecords();
        Type(c.id, QString::fromLatin1(c.typed));
        PressEnterKey(c.id);
        EXPECT_EQ(Sent(), (std::vector<std::string>{c.command, "SYST:ERR?"}));
        EXPECT_TRUE(Shown().empty());
        EXPECT_EQ(m_view->PendingEdits(), 0);
        // The stored value is the one the field shows, in the panel's precision.
        EXPECT_EQ(QString::number(m_view->Values().*c.stored, 'f', 3).rightJustified(8).toStdString(), Text(c.id));
    }
}

TEST_F(OutputPanel, EditModeDisablesTheRestAndCancelRestores)
{
    ConnectAndClear();
    // Every other value field, its spin, and both output radios must be disabled while frequency
    // is being edited.
    const int otherFields[] = {IDC_VOLTAGE,      IDC_VOLTAGE_SPIN, IDC_DC_OFFSET,         IDC_DC_OFFSET_SPIN,
                               IDC_CURRENT,      IDC_CURRENT_SPIN, IDC_PEAK_CURRENT,      IDC_PEAK_CURRENT_SPIN,
                               IDC_OUTPUT_ON,    IDC_OUTPUT_OFF};
    // The four ways of leaving the field. Only Escape and moving focus to another panel control
    // cancel the edit. Focus on Enter, or a switch to another window and back, keep the typed text
    // pending.
    const struct {
        const char* how;
        std::function<void()> leave;
        bool cancelled;
    } cases[] = {
        {"Escape", [this] { QTest::keyClick(Edit(IDC_FREQUENCY), Qt::Key_Escape); }, true},
        {"focus to another control", [this] { Control(IDC_SHAPE)->setFocus(Qt::TabFocusReason); }, true},
        {"focus to Enter", [this] { Control(IDC_ENTER)->setFocus(Qt::MouseFocusReason); }, false},
        {"another window takes the focus", [this] {
             // A separate top-level window takes activation and then gives it back. Each ASSERT
             // returns only from this lambda.
             QWidget other;
             other.show();
             other.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
             m_view->activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(m_view.get()));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Resets the edit that the previous case may have left pending. SetModified(false) lets
        // the next checks prove that typing alone marks the document modified.
        m_view->CancelEdits();
        m_doc->SetModified(false);
        Type(IDC_FREQUENCY, QStringLiteral("5"));
        // This ends the test if typing did not enter edit mode, since every later check depends on
        // it.
        ASSERT_EQ(m_view->PendingEdits(), CACsrcView::EDIT_FREQUENCY);
        EXPECT_TRUE(m_doc->IsModified());
        EXPECT_TRUE(Control(IDC_ENTER)->isEnabled());
        EXPECT_TRUE(Control(IDC_FREQUENCY)->isEnabled());
        EXPECT_TRUE(Control(IDC_FREQUENCY_SPIN)->isEnabled());
        for (const int id : otherFields)
            EXPECT_FALSE(Control(id)->isEnabled()) << id;

        c.leave();
        if (c.cancelled) {
            EXPECT_EQ(m_view->PendingEdits(), 0);
            // "  60.000" is the stored frequency from connecting, so cancelling restores the
            // stored value, not the typed "5".
            EXPECT_EQ(Text(IDC_FREQUENCY), "  60.000");
            EXPECT_FALSE(Control(IDC_ENTER)->isEnabled());
            for (const int id : otherFields)
                EXPECT_TRUE(Control(id)->isEnabled()) << id;
        } else {
            EXPECT_EQ(m_view->PendingEdits(), CACsrcView::EDIT_FREQUENCY);
            EXPECT_EQ(Text(IDC_FREQUENCY), "5");
        }
    }
    // Entering and leaving edit mode, by any of the four ways, never talks to the instrument.
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(Shown().empty());
}

// Filling the controls from code must not count as a user edit: nothing is pending, the document
// is not modified, and Enter stays off.
TEST_F(OutputPanel, ShowingValuesIsNoEdit)
{
    ConnectAndClear();
    m_view->ShowStoredValues();
    m_view->ReloadShapeList();
    EXPECT_EQ(m_view->PendingEdits(), 0);
    EXPECT_FALSE(m_doc->IsModified());
    EXPECT_FALSE(Control(IDC_ENTER)->isEnabled());
    // Only the reads made while reloading the shape list are sent; showing stored values sends
    // nothing.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"data:cat?", "FUNC?"}));
}

// The fixture's user limits are checked first. Their message quotes the typed text as it was
// entered.
TEST_F(OutputPanel, UserLimitViolationShowsItsMessageAndSendsNothing)
{
    const struct {
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        {IDC_VOLTAGE, "350",
         "The value 350 is not within the user defined limits. Please enter a value between 0 and 300"},
        {IDC_VOLTAGE, "-0.5",
         "The value -0.5 is not within the user defined limits. Please enter a value between 0 and 300"},
        {IDC_DC_OFFSET, "-500",
         "The value -500 is not within the user defined limits. Please enter a value between -425 and 425"},
        {IDC_FREQUENCY, "6000",
         "The value 6000 is not within the user defined limits. Please enter a value between 0 and 5000"},
        // Not a number at all: the field's range message instead.
        {IDC_VOLTAGE, "nan", "Please enter a number between    0.000 and  300.000 for voltage"},
    };
    ConnectAndClear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_view->CancelEdits();
        ClearRecords();
        Type(c.id, QString::fromLatin1(c.typed));
        PressEnterKey(c.id);
        // Exactly one message is shown, and nothing is sent.
        EXPECT_EQ(ShownTexts(), (std::vector<std::string>{c.message}));
        EXPECT_TRUE(Sent().empty());
        // The whole field is selected and focused, so the user can type over the refused value at
        // once.
        EXPECT_EQ(Edit(c.id)->selectedText(), Edit(c.id)->text());
        EXPECT_TRUE(Edit(c.id)->hasFocus());
        EXPECT_EQ(Text(c.id), c.typed);
        EXPECT_NE(m_view->PendingEdits(), 0);
        EXPECT_TRUE(Control(IDC_ENTER)->isEnabled());
    }
    // Still the 115 read when connecting: none of the refused values was stored.
    EXPECT_DOUBLE_EQ(m_view->Values().voltage, 115);
}

// Values that fall within the user limits but outside the model's rating get the field's range
// message. That message shows the bounds in the panel's eight-character format.
TEST_F(OutputPanel, RatingViolationShowsTheRangeMessage)
{
    const struct {
        int id;
        const char* typed;
        const char* message;
    } cases[] = {
        {IDC_FREQUENCY, "1200", "Please enter a number between   16.000 and 1000.000 for frequency"},
        {IDC_FREQUENCY, "10", "Please enter a number between   16.000 and 1000.000 for frequency"},
        {IDC_CURRENT, "20", "Please enter a number between    0.000 and   13.130 for RMS current"},
        {IDC_PEAK_CURRENT, "80.5", "Please enter a number between    0.000 and   80.000 for peak current"},
        {IDC_VOLTAGE, "350", "Please enter a number between    0.000 and  300.000 for voltage"},
        // Text that is not a number: the field's range message, never 0.
        {IDC_VOLTAGE, "abc", "Please enter a number between    0.000 and  300.000 for voltage"},
        {IDC_FREQUENCY, "12abc", "Please enter a number between   16.000 and 1000.000 for frequency"},
        {IDC_CURRENT, "1e999", "Please enter a number between    0.000 and   13.130 for RMS current"},
    };
    // Raises the user maximum from 300 to 400, so "350" passes the user check and reaches the
    // rating check, which allows 0 to 300.
    m_settings.userVoltageMax = 400;
    ConnectAndClear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_view->CancelEdits();
        ClearRecords();
        Type(c.id, QString::fromLatin1(c.typed));
        PressEnterKey(c.id);
        EXPECT_EQ(ShownTexts(), (std::vector<std::string>{c.message}));
        EXPECT_TRUE(Sent().empty());
        EXPECT_TRUE(Edit(c.id)->hasFocus());
        EXPECT_EQ(Edit(c.id)->selectedText().toStdString(), c.typed);
        EXPECT_NE(m_view->PendingEdits(), 0);
    }
    EXPECT_DOUBLE_EQ(m_view->Values().frequency, 60);
}

TEST_F(OutputPanel, InstrumentErrorRevertsVoltageAndDcOffsetOnly)
{
    ConnectAndClear();
    // The error queue answers -222 first and then "No error", so the panel reads it twice and
    // stops at the first answer with no error.
    m_fake.ClearAnswers("SYST:ERR?");
    m_fake.Answer("SYST:ERR?", "-222,\"Data out of range\"\n");
    m_fake.Answer("SYST:ERR?", "+0,\"No error\"\n");

    // Typing into one field disables the others, so several pending fields
    // come from the fields' edit notifications, as typing into each would
    // give them.
    Control(IDC_SHAPE)->setFocus();
    for (const auto& [id, text] : {std::pair{IDC_VOLTAGE, "120"}, {IDC_DC_OFFSET, "5"}, {IDC_FREQUENCY, "50"}}) {
        Edit(id)->setText(QString::fromLatin1(text));
        // setText does not emit textEdited, which Qt raises only for user typing, so it is emitted
        // by hand to mark each field pending.
        emit Edit(id)->textEdited(QString::fromLatin1(text));
    }
    ASSERT_EQ(m_view->PendingEdits(),
              CACsrcView::EDIT_VOLTAGE | CACsrcView::EDIT_DC_OFFSET | CACsrcView::EDIT_FREQUENCY);
    Click(IDC_ENTER);

    // The order is voltage, frequency, then DC offset, whatever order the fields were typed in.
    // The error queue is read only after all of them.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"volt   120.000", "freq    50.000", "volt:offset     5.000",
                                                 "SYST:ERR?", "SYST:ERR?"}));
    ASSERT_EQ(Shown().size(), 1u);
    EXPECT_EQ(Shown()[0].caption, "Instrument Error");
    EXPECT_EQ(Shown()[0].text, "Error number -222: Data out of range");
    // After an instrument error, voltage and DC offset go back to their stored 115 and 0, and the
    // fields show those values. Frequency keeps the 50 that was sent.
    EXPECT_DOUBLE_EQ(m_view->Values().voltage, 115);
    EXPECT_DOUBLE_EQ(m_view->Values().dcOffset, 0);
    EXPECT_DOUBLE_EQ(m_view->Values().frequency, 50);
    EXPECT_EQ(Text(IDC_VOLTAGE), " 115.000");
    EXPECT_EQ(Text(IDC_DC_OFFSET), "   0.000");
    EXPECT_EQ(Text(IDC_FREQUENCY), "  50.000");
    EXPECT_EQ(m_view->PendingEdits(), 0);
    EXPECT_FALSE(Control(IDC_ENTER)->isEnabled());
}

TEST_F(OutputPanel, FailedTransferIsReportedAndKeepsEditMode)
{
    ConnectAndClear();
    // The failed command is missing from Sent(), and the pending edit and Enter stay as they were,
    // so the user can retry.
    m_fake.FailCommand("volt   120.000", 3, "Timeout");
    Type(IDC_VOLTAGE, QStringLiteral("120"));
    PressEnterKey(IDC_VOLTAGE);
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{std::string("Error setting value: \n Timeout") + kEditIo}));
    EXPECT_TRUE(Sent().empty());
    EXPECT_DOUBLE_EQ(m_view->Values().voltage, 115);
    EXPECT_EQ(m_view->PendingEdits(), CACsrcView::EDIT_VOLTAGE);
    EXPECT_TRUE(Control(IDC_ENTER)->isEnabled());

    // The error queue that follows a successful send fails to be read.
    ClearRecords();
    m_fake.FailCommand("SYST:ERR?", 3, "Timeout");
    PressEnterKey(IDC_VOLTAGE);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"volt   120.000"}));
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{std::string("Error setting value: \n Timeout") + kEditIo}));
    EXPECT_DOUBLE_EQ(m_view->Values().voltage, 120);

    // A spin click reports with its own context and keeps the stored value.
    QTest::keyClick(Edit(IDC_VOLTAGE), Qt::Key_Escape);
    ClearRecords();
    // The spin steps 60 by the default frequency increment of 0.1.
    m_fake.FailCommand("freq    60.100", 3, "Timeout");
    ClickSpin(IDC_FREQUENCY_SPIN, true);
    // This context has no space before the newline, unlike the typed-entry message above; the two
    // are told apart by that space.
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{std::string("Error setting value:\n Timeout") + kEditIo}));
    EXPECT_TRUE(Sent().empty());
    EXPECT_DOUBLE_EQ(m_view->Values().frequency, 60);
    EXPECT_EQ(Text(IDC_FREQUENCY), "  60.000");
    EXPECT_EQ(m_view->PendingEdits(), 0);
}

// answerQuery and answer replace one reply read at connection, so the spin starts from a chosen
// value. settings changes the document before connecting. sent is what the step must send, and
// shown is what the field then holds.
struct SpinCase {
    const char* what;
    int spinId;
    bool up;
    const char* answerQuery;
    const char* answer;
    std::function<void(DocumentSettings&)> settings;
    std::vector<std::string> sent;
    int fieldId;
    const char* shown;
};

TEST_F(OutputPanel, SpinButtonsStepByTheDocumentIncrements)
{
    const auto noChange = [](DocumentSettings&) {};
    // The default replies are copied so each case changes only its own query.
    const auto defaultAnswers = m_answers;
    // Worked steps: 59.95 + 0.1 = 60.05 is clamped to the user maximum of 60. 100.05 − 0.1 = 99.95
    // is clamped up to the user minimum of 100. 13.1 + 0.1 = 13.2 is above the 13.13 rating, so
    // nothing is sent and the field keeps 13.100.
    const SpinCase cases[] = {
        {"frequency up to the user maximum", IDC_FREQUENCY_SPIN, true, "Freq?", "59.95\n",
         [](DocumentSettings& s) { s.userFrequencyMax = 60; }, {"freq    60.000"}, IDC_FREQUENCY, "  60.000"},
        {"frequency down", IDC_FREQUENCY_SPIN, false, "Freq?", "59.95\n", noChange, {"freq    59.850"},
         IDC_FREQUENCY, "  59.850"},
        {"voltage down to the user minimum", IDC_VOLTAGE_SPIN, false, "Volt?", "100.05\n",
         [](DocumentSettings& s) { s.userVoltageMin = 100; }, {"volt   100.000"}, IDC_VOLTAGE, " 100.000"},
        {"DC offset steps by the voltage increment", IDC_DC_OFFSET_SPIN, true, "Volt:Offset?", "0\n",
         [](DocumentSettings& s) {
             s.voltageIncrement = 0.5;
             // A frequency increment is set too, to show that the DC offset spin does not use it.
             s.frequencyIncrement = 7;
         },
         {"volt:offset     0.500"}, IDC_DC_OFFSET, "   0.500"},
        {"current is not clamped by any user limit", IDC_CURRENT_SPIN, true, "Curr?", "10\n",
         [](DocumentSettings& s) {
             s.currentIncrement = 1;
             s.userVoltageMax = s.userDcOffsetMax = s.userFrequencyMax = 1;
         },
         {"curr:lev    11.000"}, IDC_CURRENT, "  11.000"},
        {"current above the rating is refused", IDC_CURRENT_SPIN, true, "Curr?", "13.1\n", noChange, {},
         IDC_CURRENT, "  13.100"},
        {"peak current down", IDC_PEAK_CURRENT_SPIN, false, "Curr:Peak?", "40\n",
         [](DocumentSettings& s) { s.peakCurrentIncrement = 2; }, {"curr:peak    38.000"}, IDC_PEAK_CURRENT,
         "  38.000"},
    };
    for (const SpinCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh settings for each case, so one case's limits and increments do not leak into the
        // next.
        m_settings = DocumentSettings();
        c.settings(m_settings);
        m_answers = defaultAnswers;
        m_answers[c.answerQuery] = c.answer;
        ConnectAndClear();
        ClickSpin(c.spinId, c.up);
        EXPECT_EQ(Sent(), c.sent);
        EXPECT_EQ(Text(c.fieldId), c.shown);
        EXPECT_TRUE(Shown().empty());
        m_view.reset();
        m_doc.reset();
    }
}

TEST_F(OutputPanel, ArrowKeysInAFieldWorkItsSpin)
{
    ConnectAndClear();
    QTest::keyClick(Edit(IDC_FREQUENCY), Qt::Key_Up);
    QTest::keyClick(Edit(IDC_VOLTAGE), Qt::Key_Down);
    // Up gives 60 + 0.1 and Down gives 115 − 0.1. Unlike typed entries, a spin step is not
    // followed by an error-queue read.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"freq    60.100", "volt   114.900"}));
    EXPECT_EQ(Text(IDC_FREQUENCY), "  60.100");
}

// The typed "1" is discarded: the spin steps from the stored 115 and ends edit mode.
TEST_F(OutputPanel, SpinClickEndsEditModeFromTheStoredValue)
{
    ConnectAndClear();
    Type(IDC_VOLTAGE, QStringLiteral("1"));
    ClickSpin(IDC_VOLTAGE_SPIN, true);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"volt   115.100"}));
    EXPECT_EQ(Text(IDC_VOLTAGE), " 115.100");
    EXPECT_EQ(m_view->PendingEdits(), 0);
    EXPECT_FALSE(Control(IDC_ENTER)->isEnabled());
    EXPECT_TRUE(Control(IDC_FREQUENCY)->isEnabled());
}

// The connected model offers neither DC offset nor peak current. After a sent entry, a cancelled
// edit and a spin step, those controls stay disabled while the others come back.
TEST_F(OutputPanel, DcOffsetStaysDisabledWithoutTheCapability)
{
    ConnectAndClear(k5207);
    for (const auto& step : std::vector<std::function<void()>>{
             [this] {
                 Type(IDC_VOLTAGE, QStringLiteral("120"));
                 PressEnterKey(IDC_VOLTAGE);
             },
             [this] {
                 Type(IDC_FREQUENCY, QStringLiteral("50"));
                 QTest::keyClick(Edit(IDC_FREQUENCY), Qt::Key_Escape);
             },
             [this] { ClickSpin(IDC_CURRENT_SPIN, true); },
         }) {
        step();
        EXPECT_FALSE(Control(IDC_DC_OFFSET)->isEnabled());
        EXPECT_FALSE(Control(IDC_DC_OFFSET_SPIN)->isEnabled());
        EXPECT_FALSE(Control(IDC_PEAK_CURRENT)->isEnabled());
        EXPECT_TRUE(Control(IDC_VOLTAGE)->isEnabled());
    }
    // The cancelled edit sends nothing. The current spin steps 10 by 0.1.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"volt   120.000", "SYST:ERR?", "curr:lev    10.100"}));
}

TEST_F(OutputPanel, OutputRadiosSwitchTheOutput)
{
    ConnectAndClear();
    Click(IDC_OUTPUT_ON);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"OUTP:STAT 1"}));
    // Switching the output on also sets the flag that the fixture exposes as m_outputPane.
    EXPECT_TRUE(m_outputPane);
    EXPECT_EQ(m_view->Values().outputState, 1);

    ClearRecords();
    Click(IDC_OUTPUT_OFF);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"OUTP:STAT 0"}));
    EXPECT_FALSE(m_outputPane);

    ClearRecords();
    m_fake.FailCommand("OUTP:STAT 1", 3, "Timeout");
    Click(IDC_OUTPUT_ON);
    EXPECT_EQ(ShownTexts(),
              (std::vector<std::string>{std::string("Error setting the output state: \n Timeout") + kEditIo}));
    // When the send fails, the radios go back to off and the flag stays clear.
    EXPECT_TRUE(m_view->ControlAs<QRadioButton>(IDC_OUTPUT_OFF)->isChecked());
    EXPECT_FALSE(m_outputPane);
    EXPECT_TRUE(Shown()[0].buttons == PromptButtons::YesNo);
}

TEST_F(OutputPanel, OutputRadiosCheckTheValuesFirst)
{
    // A stored frequency of 0 is below the 16 Hz rating, so switching the output on is refused
    // with the frequency's range message before anything is sent.
    m_answers["Freq?"] = "0\n"; // below the rating
    ConnectAndClear();
    Click(IDC_OUTPUT_ON);
    EXPECT_EQ(ShownTexts(),
              (std::vector<std::string>{"Please enter a number between   16.000 and 1000.000 for frequency"}));
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(m_view->ControlAs<QRadioButton>(IDC_OUTPUT_OFF)->isChecked());
}

TEST_F(OutputPanel, PhaseRadiosSelectTheOutputAndReadItsSettings)
{
    ConnectAndClear(k5260);
    m_fake.SetAnswer("Volt?", "120\n");
    Click(IDC_PHASE3);
    // The third radio selects instrument 3, but phaseIndex is zero-based. Selecting a phase then
    // reads back voltage, current, frequency and range.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Inst:Nsel 3", "Volt?", "Curr?", "Freq?", "Volt:Rang?"}));
    EXPECT_EQ(m_view->Values().phaseIndex, 2);
    EXPECT_EQ(Text(IDC_VOLTAGE), " 120.000");

    ClearRecords();
    m_fake.FailCommand("Curr?", 3, "Timeout");
    Click(IDC_PHASE1);
    // A failed read during phase selection shows only the library's text, with no context or
    // question.
    EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Timeout"}));
}

TEST_F(OutputPanel, AllPhasesCouplesTheOutputs)
{
    ConnectAndClear(k5260);
    Click(IDC_ALL_PHASES);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Inst:Coup ALL", "Volt?", "Curr?", "Freq?", "Volt:Rang?"}));
    EXPECT_TRUE(m_view->Values().allPhases);

    ClearRecords();
    m_fake.FailCommand("Volt?", 3, "Timeout");
    // A second click uncouples. The failed read stops the sequence, so only the coupling command
    // is recorded, and the flag follows the click.
    Click(IDC_ALL_PHASES);
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Inst:Coup NONE"}));
    EXPECT_FALSE(m_view->Values().allPhases);
    EXPECT_EQ(ShownTexts(),
              (std::vector<std::string>{std::string("Error getting instrument settings:\n Timeout") + kEditIo}));
}

TEST_F(OutputPanel, ChoosingAShapeSendsItAndReadsTheErrors)
{
    ConnectAndClear();
    ChooseShape(QStringLiteral("SQUARE"));
    // A plain shape is sent as-is and followed by an error-queue read.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Func SQUARE", "SYST:ERR?"}));
    EXPECT_TRUE(Shown().empty());
}

TEST_F(OutputPanel, CancellingTheClipDialogReselectsTheSourceShape)
{
    ConnectAndClear();
    WhenClipDialogOpens([](CClipLevelDlg& dialog) { dialog.reject(); });
    // Choosing the clipped shape first queries the current clip setting; from the replies set up
    // for this test, the dialog starts at 20 with clipping level chosen.
    ChooseShape(QStringLiteral("CSINUSOID"));
    EXPECT_EQ(m_dialogTitle, "Clipping level");
    EXPECT_EQ(m_dialogStartText, "20");
    EXPECT_TRUE(m_dialogStartedWithClipping);
    // Cancelling sends no shape. FUNC? reads the source's shape again, and the list goes back to
    // it.
    EXPECT_EQ(Sent(), (std::vector<std::string>{"Func:Csin?", "FUNC?"}));
    EXPECT_EQ(m_view->ControlAs<QComboBox>(IDC_SHAPE)->currentText(), "SINUSOID");
    EXPECT_TRUE(Shown().empty());
}

TEST_F(OutputPanel, ClipDialogSendsTheLevelOrTheThd)
{
    const struct {
        bool thd;
        const char* typed;
        std::vector<std::string> messages;
        std::vector<std::string> sent;
    } cases[] = {
        {false, "10", {}, {"Func:Csin?", "Func:Csin 10", "Func CSINUSOID", "SYST:ERR?"}},
        {true, "4.5", {}, {"Func:Csin?", "Func:Csin 4.5 THD", "Func CSINUSOID", "SYST:ERR?"}},
        {true, "50", {"Please enter a number between 0 and 43."}, {"Func:Csin?", "FUNC?"}},
        {false, "101", {"Please enter a number between 0 and 100."}, {"Func:Csin?", "FUNC?"}},
        {false, "abc", {"Please enter a number between 0 and 100."}, {"Func:Csin?", "FUNC?"}},
        {true, "12abc", {"Please enter a number between 0 and 43."}, {"Func:Csin?", "FUNC?"}},
    };
    ConnectAndClear();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ClearRecords();
        // c is captured by reference; this is safe because ChooseShape blocks until the dialog
        // closes, while c still lives.
        WhenClipDialogOpens([this, &c](CClipLevelDlg& dialog) {
            if (c.thd)
                Click(dialog.ThdRadio());
            // Selecting all first makes the typed text replace the starting "20" instead of being
            // added to it.
            dialog.LevelEdit()->selectAll();
            QTest::keyClicks(dialog.LevelEdit(), QString::fromLatin1(c.typed));
            dialog.accept();
            if (dialog.isVisible())
                dialog.reject(); // a refused value keeps the dialog open
        });
        ChooseShape(QStringLiteral("CSINUSOID"));
        EXPECT_EQ(ShownTexts(), c.messages);
        EXPECT_EQ(Sent(), c.sent);
    }
}

} // namespace
