// The ratings, user limits, output impedance and frequency modulation
// dialogs against an emulated source behind the maker's GPIB library.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <functional>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include "EmulatedSource.h"
#include "GuiTestApplication.h"
#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "platform/Clock.h"
#include "ui/controls/NumericSpin.h"
#include "ui/dialogs/FmDlg.h"
#include "ui/dialogs/OutputImpedanceDlg.h"
#include "ui/dialogs/SourceRatingsDlg.h"
#include "ui/dialogs/UserLimitsDlg.h"

namespace {

// Each test gets a fake clock installed as the Clock service for its lifetime, a scripted prompt
// that records messages instead of showing them, and a log of every string sent to the source.
class SourceDialogs : public testing::Test {
protected:
    // Runs before any test body, so an application object exists before the first dialog is built.
    SourceDialogs() { GuiTestApplication(); }

    // Keeps only settings: any sent string containing '?' counts as a query and is dropped, so
    // {"OUTP:IMP:REAC?", "OUTP:IMP 1"} becomes {"OUTP:IMP 1"}.
    std::vector<std::string> Commands() const
    {
        std::vector<std::string> commands;
        for (const std::string& sent : m_log.Sent())
            if (sent.find('?') == std::string::npos)
                commands.push_back(sent);
        return commands;
    }

    FakeClock m_clock;
    // Declared after m_clock, so the clock is installed only once it exists, and the scope ends
    // before the clock is destroyed.
    ScopedService<Clock> m_clockScope{m_clock};
    ScopedScriptedPrompt m_prompt;
    RecordingCommandLog m_log;
};

TEST_F(SourceDialogs, RatingsShowTheSourcesMaximaAndDisableWhatItLacks)
{
    struct Case {
        const char* devices;
        std::vector<QString> texts;
        bool dc;
        bool peak;
    };
    // texts[0] is both the model handed to the source and the expected first row; the 5207 expects
    // an empty text in rows 2 and 6, the 5203B a value there.
    const Case cases[] = {
        {"zqib7,5=5203B", {"5203B", "300.000", " 425.000", "1000.000", "   0.001", "  13.130", "  80.800"}, true, true},
        {"zqib7,5=5207", {"5207", "300.000", "", "1000.000", "  45.000", "  23.300", ""}, false, false},
    };
    for (const Case& c : cases) {
        EmulatedSourceDocument emulated(c.devices);
        // The model must be set before the dialog is built, since the dialog's values and Failed()
        // are checked right after construction with no further call.
        emulated.Source().SetModel(c.texts[0].toStdString());
        CSourceRatingsDlg dialog(emulated.Source());
        EXPECT_FALSE(dialog.Failed());
        std::vector<QString> texts;
        for (int row = 0; row < 7; ++row)
            texts.push_back(dialog.Value(row)->text());
        EXPECT_EQ(texts, c.texts) << c.devices;
        // The row 2 label and the row 6 value are enabled only for the model that has the DC and
        // peak ratings.
        EXPECT_EQ(dialog.Label(2)->isEnabled(), c.dc);
        EXPECT_EQ(dialog.Value(6)->isEnabled(), c.peak);
    }
}

TEST_F(SourceDialogs, UserLimitsRefuseBadPairsAndPanelValuesOutsideAndDefaultsComeFromTheSource)
{
    EmulatedSourceDocument emulated("zqib7,5=5203B");
    const CUserLimitsDlg::PanelLevels panel{120, 0, 60};
    struct Case {
        const char* acMin;
        const char* acMax;
        std::string message;
    };
    // Three ways to be refused: min equal to max; a range of 0 to 100 that leaves out the panel's
    // present 120 V; and a max of 500 above the source's 425 V rating, which draws the range
    // message instead.
    const Case cases[] = {
        {"100", "100", "The Max Voltage must be greater than the Min Voltage"},
        {"0", "100",
         "Error; The present setting of the AC source's voltage is not within the new voltage limits. Either change "
         "the voltage limits or change the AC source's voltage using the main screen."},
        {"0", "500", "Please enter a number between 0 and 425."},
    };
    for (const Case& c : cases) {
        CUserLimitsDlg dialog(emulated.Source(), CUserLimitsDlg::Limits{}, panel);
        dialog.show();
        dialog.Edit(0, false)->setText(c.acMin);
        dialog.Edit(0, true)->setText(c.acMax);
        // A refused accept() leaves the dialog open and adds a prompt message; the last message is
        // checked so that earlier ones do not matter.
        dialog.accept();
        EXPECT_TRUE(dialog.isVisible()) << c.acMax;
        ASSERT_FALSE(m_prompt.Messages().empty());
        EXPECT_EQ(m_prompt.Messages().back().text, c.message);
    }
    // A value equal to a limit is inside it.
    CUserLimitsDlg edge(emulated.Source(), CUserLimitsDlg::Limits{}, panel);
    // Only the AC maximum is edited, to 120, the same as the panel's present voltage, and the
    // dialog accepts.
    edge.Edit(0, true)->setText("120");
    edge.accept();
    EXPECT_EQ(edge.result(), QDialog::Accepted);

    CUserLimitsDlg dialog(emulated.Source(), CUserLimitsDlg::Limits{}, panel);
    // The defaults come from the source: AC 0 to 325, DC -425 to 425, frequency 0.001 to 1000, and
    // the frequency maximum is shown as "1000" without decimals.
    dialog.OnDefaults();
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const CUserLimitsDlg::Limits& l = dialog.GetLimits();
    EXPECT_EQ((std::vector<double>{l.acMin, l.acMax, l.dcMin, l.dcMax, l.frequencyMin, l.frequencyMax}),
              (std::vector<double>{0, 325, -425, 425, 0.001, 1000}));
    EXPECT_EQ(dialog.Edit(2, true)->text(), "1000");
}

TEST_F(SourceDialogs, ImpedanceSendsARaisedReactivePartAndTheEnableLast)
{
    EmulatedSourceDocument emulated("zqib7,5=5203B");
    COutputImpedanceDlg dialog(emulated.Source());
    dialog.show();
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
    // Clears whatever construction and show() sent, so only the commands caused by accept() are
    // compared.
    m_log.Clear();
    dialog.RealEdit()->setText("0.5");
    dialog.ReactiveEdit()->setText("0");
    dialog.EnableCheck()->setChecked(true);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // A reactive part of 0 goes out raised to 2e-05, and the enable is sent after both parts of
    // the impedance.
    EXPECT_EQ(Commands(), (std::vector<std::string>{"OUTP:IMP:REAL 0.5", "OUTP:IMP:REAC 2e-05", "OUTP:IMP 1"}));
    // The source keeps the raised value; only the first six characters are compared because the
    // reply carries more after the number.
    EXPECT_EQ(emulated.Source().QueryText("OUTP:IMP:REAC?").substr(0, 6), "2e-05 ");

    // A fresh dialog reads the state back from the source: enable checked and the real part shown
    // as "0.5".
    COutputImpedanceDlg again(emulated.Source());
    EXPECT_TRUE(again.EnableCheck()->isChecked());
    EXPECT_EQ(again.RealEdit()->text(), "0.5");
    m_log.Clear();
    again.EnableCheck()->setChecked(false);
    again.ReactiveEdit()->setText("0.002");
    again.accept();
    // A reactive part of 0.002 is refused even with the enable unchecked, and nothing is sent;
    // 0.0005 is then accepted and the disable is the last command.
    EXPECT_NE(again.result(), QDialog::Accepted);
    EXPECT_TRUE(Commands().empty());
    again.ReactiveEdit()->setText("0.0005");
    again.accept();
    EXPECT_EQ(Commands().back(), "OUTP:IMP 0");
}

TEST_F(SourceDialogs, FmArrowsClampAndSendAndEnterSendsBothValuesAndStaysOpen)
{
    // Option 20 brings the FM generator.
    EmulatedSourceDocument emulated("zqib7,5=5203B/20");
    CFmDlg dialog(emulated.Source());
    dialog.show();
    m_log.Clear();
    dialog.DeviationEdit()->setText("999.95");
    QTest::mouseClick(dialog.DeviationSpin()->UpArrow(), Qt::LeftButton);
    dialog.FrequencyEdit()->setText("0.005");
    QTest::mouseClick(dialog.FrequencySpin()->DownArrow(), Qt::LeftButton);
    // Deviation 999.95 plus one step is clamped at 1000, and frequency 0.005 minus one step is
    // clamped at 0; each value is right-aligned in a 10-character field, so 1000 becomes "
    // 1e+03".
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Sour:FM:Dev     1e+03", "Sour:FM:Freq         0"}));
    EXPECT_EQ(dialog.DeviationEdit()->text(), "1000");
    EXPECT_EQ(dialog.FrequencyEdit()->text(), "0");

    m_log.Clear();
    dialog.FrequencyEdit()->setText("2.5");
    dialog.DeviationEdit()->setText("10");
    // Enter in the deviation field sends the frequency first, then the deviation, and the dialog
    // stays open.
    QTest::keyClick(dialog.DeviationEdit(), Qt::Key_Return);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(Commands(), (std::vector<std::string>{"Sour:FM:Freq       2.5", "Sour:FM:Dev        10"}));
    // Any prompt raised during the test counts as a failure.
    for (const auto& text : m_prompt.Texts())
        ADD_FAILURE() << text;
}

TEST_F(SourceDialogs, FmShowsTheSourcesRefusalOnceAndTransferFailuresWithTheirContext)
{
    EmulatedSourceDocument emulated("zqib7,5=5203B/20");
    CFmDlg dialog(emulated.Source());
    dialog.show();
    // A swing of 100 Hz around the 60 Hz output: the source takes the
    // numbers while FM is off and refuses to turn it on.
    dialog.FrequencyEdit()->setText("2");
    dialog.DeviationEdit()->setText("100");
    // While FM is off, a 100 Hz deviation with 2 Hz modulation is accepted without any message.
    QTest::keyClick(dialog.DeviationEdit(), Qt::Key_Return);
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
    dialog.EnableCheck()->click();
    // Turning FM on is refused with exactly one message, shown without an icon.
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    // The text after the error number of the source's reply, as it comes.
    EXPECT_EQ(m_prompt.Messages()[0].text, "Error returned from AC source:\"Settings conflict\" ");
    EXPECT_EQ(m_prompt.Messages()[0].icon, PromptIcon::None);

    // With FM on at a 59.9 Hz swing, one step up reaches the output
    // frequency: sent, refused, one box.
    dialog.EnableCheck()->setChecked(false);
    dialog.DeviationEdit()->setText("59.9");
    QTest::keyClick(dialog.DeviationEdit(), Qt::Key_Return);
    dialog.EnableCheck()->click();
    m_prompt.Clear();
    // Prompts and the log are cleared after FM is switched on, so only the arrow's command and its
    // refusal are compared.
    m_log.Clear();
    ASSERT_EQ(emulated.Source().QueryText("SOUR:FM:STAT?").substr(0, 1), "1");
    QTest::mouseClick(dialog.DeviationSpin()->UpArrow(), Qt::LeftButton);
    EXPECT_EQ(Commands(), std::vector<std::string>{"Sour:FM:Dev        60"});
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Error returned from AC source:\"Settings conflict\" "});

    // Typed out of range: the range message, nothing sent, still open.
    m_prompt.Clear();
    m_log.Clear();
    dialog.DeviationEdit()->setText("1000.5");
    QTest::keyClick(dialog.DeviationEdit(), Qt::Key_Return);
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Please enter a number between 0 and 1000."});
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(dialog.isVisible());
    // Text that is not a number: the same message, the field selected, no
    // deviation of 0 sent.
    for (const char* typed : {"abc", "12abc"}) {
        m_prompt.Clear();
        dialog.DeviationEdit()->setText(QString::fromLatin1(typed));
        QTest::keyClick(dialog.DeviationEdit(), Qt::Key_Return);
        EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Please enter a number between 0 and 1000."}) << typed;
        EXPECT_EQ(dialog.DeviationEdit()->selectedText().toStdString(), typed);
        EXPECT_TRUE(Commands().empty()) << typed;
    }

    // Without the source every change reports the failed transfer.
    emulated.Unplug();
    struct Case {
        const char* what;
        std::function<void()> act;
    };
    // All four actions share one unplugged dialog, and each must give exactly one warning with the
    // same "Error setting FM state" text, including the deviation and frequency changes, while the
    // dialog stays open.
    const Case cases[] = {
        {"enable", [&] { dialog.EnableCheck()->click(); }},
        {"deviation arrow", [&] { QTest::mouseClick(dialog.DeviationSpin()->UpArrow(), Qt::LeftButton); }},
        {"frequency arrow", [&] { QTest::mouseClick(dialog.FrequencySpin()->DownArrow(), Qt::LeftButton); }},
        {"Enter", [&] {
             dialog.DeviationEdit()->setText("10");
             QTest::keyClick(dialog.DeviationEdit(), Qt::Key_Return);
         }},
    };
    for (const Case& c : cases) {
        m_prompt.Clear();
        c.act();
        ASSERT_EQ(m_prompt.Messages().size(), 1u) << c.what;
        EXPECT_EQ(m_prompt.Messages()[0].text, "Error setting FM state No listeners on the bus") << c.what;
        EXPECT_EQ(m_prompt.Messages()[0].icon, PromptIcon::Warning) << c.what;
        EXPECT_TRUE(dialog.isVisible()) << c.what;
    }

    m_prompt.Clear();
    // Built while the source is unplugged, the dialog reports the failed read once and falls back
    // to a deviation of "0" with FM unchecked.
    CFmDlg unreachable(emulated.Source());
    EXPECT_EQ(m_prompt.Texts(), std::vector<std::string>{"Error retrieving FM settings No listeners on the bus"});
    EXPECT_EQ(unreachable.DeviationEdit()->text(), "0");
    EXPECT_FALSE(unreachable.EnableCheck()->isChecked());
}

} // namespace
