// The output control dialog against emulated sources behind the maker's
// GPIB library: what each control sends, the spin rules, the range checks
// and the wait after the number of outputs changes.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <algorithm>

#include "EmulatedSource.h"
#include "GuiTestApplication.h"
#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "platform/Clock.h"
#include "ui/controls/UpDownButton.h"
#include "ui/dialogs/OutputControlDlg.h"

namespace {

class OutputControl : public testing::Test {
protected:
    // The application must exist before any dialog a test creates.
    OutputControl() { GuiTestApplication(); }

    // The commands sent while the dialog was open, without the queries.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> commands;
        for (const std::string& sent : m_log.Sent())
            if (sent.find('?') == std::string::npos)
                commands.push_back(sent);
        return commands;
    }
    // setText fills the field as typing would, without keystrokes.
    static void Type(QLineEdit* edit, const char* text) { edit->setText(QString::fromLatin1(text)); }

    FakeClock m_clock;
    // Declared after the clock it installs. Sleeps are recorded, not waited.
    ScopedService<Clock> m_clockScope{m_clock};
    ScopedScriptedPrompt m_prompt;
    RecordingCommandLog m_log;
};

TEST_F(OutputControl, CloseSendsTheTypedSlewAndAnOutOfRangeSlewIsRefusedButTheDialogCloses)
{
    EmulatedSourceDocument emulated("zqib7,5=5203B");
    {
        COutputControlDlg dialog(*emulated.doc);
        dialog.show();
        // Clearing after show drops what opening the dialog sent.
        m_log.Clear();
        Type(dialog.VoltageSlewEdit(), "5");
        QTest::mouseClick(dialog.CloseButton(), Qt::LeftButton);
        EXPECT_FALSE(dialog.isVisible());
        const auto commands = Commands();
        ASSERT_FALSE(commands.empty());
        // The voltage slew is the second command of the close, with the number right-aligned in 10
        // characters.
        EXPECT_EQ(commands[1], "volt:Slew         5");
        EXPECT_TRUE(m_prompt.Messages().empty());
    }
    // The value reached the emulated source, which outlives the dialog.
    EXPECT_EQ(emulated.Source().GetVoltageSlew(), 5);
    {
        COutputControlDlg dialog(*emulated.doc);
        dialog.show();
        m_log.Clear();
        Type(dialog.VoltageSlewEdit(), "-1");
        // Escape closes the dialog as Close did, but -1 is outside the range, so nothing is sent
        // and the range message appears.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_TRUE(Commands().empty());
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Please enter a number between 0 and 9.9e+37."});
    }
}

// Text that is not a number is no slew of 0: refused with the range
// message, the field selected, nothing sent.
TEST_F(OutputControl, TextThatIsNotANumberIsRefused)
{
    EmulatedSourceDocument emulated("zqib7,5=5203B");
    // Trailing letters fail as well: "12abc" is not read as 12.
    for (const char* typed : {"abc", "12abc"}) {
        SCOPED_TRACE(typed);
        COutputControlDlg dialog(*emulated.doc);
        dialog.show();
        m_log.Clear();
        m_prompt.Clear();
        Type(dialog.VoltageSlewEdit(), typed);
        QTest::keyClick(dialog.VoltageSlewEdit(), Qt::Key_Return);
        EXPECT_TRUE(Commands().empty());
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Please enter a number between 0 and 9.9e+37."});
        // The rejected text is left selected in the field.
        EXPECT_EQ(dialog.VoltageSlewEdit()->selectedText().toStdString(), typed);
    }
}

TEST_F(OutputControl, EnterAppliesAndStaysOpen)
{
    EmulatedSourceDocument emulated("zqib7,5=5203B");
    COutputControlDlg dialog(*emulated.doc);
    dialog.show();
    m_log.Clear();
    Type(dialog.FrequencySlewEdit(), "250");
    QTest::keyClick(dialog.FrequencySlewEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    // Enter sends every field: the phase, the three slews with 9.9e+37 for those not typed, and
    // the power-on state.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Phase         0", "volt:Slew   9.9e+37", "Freq:Slew       250",
                                                    "Volt:Offset:Slew   9.9e+37", "OUTP:PON:STAT  RST"}));
}

TEST_F(OutputControl, SpinsStepSlewsByOnePercentAndPhasesByATenthWrappingToZero)
{
    EmulatedSourceDocument emulated("zqib7,5=5203B");
    emulated.Source().SetFrequencySlew(100);
    COutputControlDlg dialog(*emulated.doc);
    dialog.show();
    EXPECT_EQ(dialog.FrequencySlewEdit()->text(), "100");
    m_log.Clear();
    // The up arrow adds one percent of the current slew: 100 becomes 101, which is sent at once
    // and stored in the fields.
    QTest::mouseClick(dialog.SlewSpin(1)->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(Commands(), std::vector<std::string>{"Freq:Slew       101"});
    EXPECT_EQ(dialog.FrequencySlewEdit()->text(), "101");
    EXPECT_EQ(dialog.GetFields().frequencySlew, 101);

    m_log.Clear();
    Type(dialog.PhaseEdit(1), "359.95");
    // 359.95 + 0.1 passes 360 and wraps to 0.
    QTest::mouseClick(dialog.PhaseSpin(1)->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(dialog.PhaseEdit(1)->text(), "0");
    EXPECT_EQ(Commands(), std::vector<std::string>{"Phase         0"});
    // The phases of outputs 2 and 3 need three outputs.
    EXPECT_FALSE(dialog.PhaseEdit(2)->isEnabled());
    // On this source the three-phase choice is unavailable, while AC+DC stays enabled.
    EXPECT_FALSE(dialog.ThreePhaseRadio()->isEnabled());
    EXPECT_TRUE(dialog.AcDcRadio()->isEnabled());
}

TEST_F(OutputControl, StoreOnASingleOutputSendsSlewsPowerOnAndSaveButNoPhase)
{
    EmulatedSourceDocument emulated("zqib7,5=5203B");
    COutputControlDlg dialog(*emulated.doc);
    dialog.show();
    m_log.Clear();
    Type(dialog.StateEdit(), "3");
    // On a single output, Store sends no phase, only the slews, the power-on state and *SAV with
    // the typed state.
    QTest::mouseClick(dialog.StoreButton(), Qt::LeftButton);
    EXPECT_EQ(Commands(), (std::vector<std::string>{"volt:Slew   9.9e+37", "Freq:Slew   9.9e+37",
                                                    "Volt:Offset:Slew   9.9e+37", "OUTP:PON:STAT  RST", "*SAV 3"}));

    // State 16 is refused before anything is sent.
    m_log.Clear();
    // 16 is above the highest state, 15, so the range message appears and nothing is sent.
    Type(dialog.StateEdit(), "16");
    QTest::mouseClick(dialog.StoreButton(), Qt::LeftButton);
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Please enter an integer between 0 and 15."});
}

TEST_F(OutputControl, ThreePhaseWaitsTenSecondsBeforeReadingTheSourceAgain)
{
    EmulatedSourceDocument emulated("zqib7,5=5260");
    // The source starts with one output, so the one-phase choice is checked and PhaseEdit(2) is
    // disabled.
    emulated.Source().SetNumberOfOutputs(1);
    COutputControlDlg dialog(*emulated.doc);
    dialog.show();
    ASSERT_TRUE(dialog.ThreePhaseRadio()->isEnabled());
    EXPECT_TRUE(dialog.OnePhaseRadio()->isChecked());
    EXPECT_FALSE(dialog.PhaseEdit(2)->isEnabled());
    std::vector<int> hints;
    // Records each hint the document sends to its views.
    emulated.doc->AddView([&hints](int hint) { hints.push_back(hint); });
    m_log.Clear();
    const size_t sleepsBefore = m_clock.Sleeps().size();
    QTest::mouseClick(dialog.ThreePhaseRadio(), Qt::LeftButton);

    const auto& sent = m_log.Sent();
    const auto set = std::find(sent.begin(), sent.end(), "Syst:Conf:Nout 3");
    ASSERT_NE(set, sent.end());
    // The new count is read back right after it is set.
    EXPECT_EQ(*(set + 1), "Syst:Conf:Nout?");
    ASSERT_GT(m_clock.Sleeps().size(), sleepsBefore);
    // The first sleep after the click is 10000, the wait before the source is read again.
    EXPECT_EQ(m_clock.Sleeps()[sleepsBefore], 10000);
    // After the re-read, three outputs enable PhaseEdit(2).
    EXPECT_TRUE(dialog.PhaseEdit(2)->isEnabled());
    // The views get exactly one update, with hint 42.
    EXPECT_EQ(hints, std::vector<int>{42});
    EXPECT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
}

} // namespace
