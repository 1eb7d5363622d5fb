// The DO-160 dialog on an emulated 5203B behind the fake GPIB library of the
// maker (every command goes through the real session and transport to the
// emulator), on a fake clock that the test moves one second per tick: the
// locked lists during a run, what a closed run leaves on the source and in
// the main view, and the report and record of a run that the source's
// silence ended.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <fstream>
#include <sstream>

#include "EmulatedSource.h"
#include "GuiTestApplication.h"
#include "RecordingCommandLog.h"
#include "ScopedWorkingDirectory.h"
#include "ScriptedPrompt.h"
#include "ShellCommand.h"
#include "do160/Do160Dlg.h"
#include "instrument/AcPowerSource.h"
#include "ui/controls/TreeCtrlX.h"
#include "ui/mainview/AcsrcView.h"

namespace {

using namespace do160;

std::vector<std::string> FileLines(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class Do160Emulated : public testing::Test {
protected:
    Do160Emulated()
    {
        GuiTestApplication();
        SetSecond(0);
    }

    // The calendar and tick clocks at a second of the run.
    void SetSecond(int second)
    {
        const std::time_t t = 1781611200 + second; // Tuesday, June 16, 2026 12:00:00
        std::tm local{};
        ::gmtime_r(&t, &local);
        m_clock.SetLocalTime(local);
        m_second = second;
    }
    // One second of the dialog's run.
    void Tick(CDo160Dlg& dialog)
    {
        SetSecond(m_second + 1);
        m_clock.Advance(1000);
        dialog.OnTimer();
    }
    static void SelectOnly(CDo160Dlg& dialog, std::initializer_list<int> items)
    {
        CDo160Sequencer& s = dialog.Sequencer();
        for (int item = 0; item < s.ItemCount(); ++item)
            s.SetItemSelected(item, std::find(items.begin(), items.end(), item) != items.end());
    }
    std::string Emulator(const char* query) { return m_emu.Query(query); }

    ScopedWorkingDirectory m_folder;
    ScopedEnvironment m_data{"XDG_DATA_HOME", m_folder.Path().c_str()};
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    ScopedScriptedPrompt m_prompt;
    EmulatedSourceDocument m_emu{"zqib7,5=5203B", &m_clock};
    RecordingCommandLog m_log;
    int m_second = 0;
};

TEST_F(Do160Emulated, ARunLocksThePowerTypeAndCategoryAndNothingDcIsSent)
{
    ASSERT_EQ(m_emu.Source().SetDcCoupling(false), 0); // an AC unit on the output
    CDo160Dlg dialog(m_emu.Source(), nullptr);
    dialog.show();
    m_log.Clear(); // the output state read at opening
    SelectOnly(dialog, {10});
    dialog.OnStartTest();
    for (int tick = 0; tick < 3; ++tick)
        Tick(dialog);
    ASSERT_EQ(Emulator("VOLT?"), "134\n") << "the AC test runs at its level";
    auto* powerType = dialog.findChild<QComboBox*>(QStringLiteral("powerType"));
    auto* category = dialog.findChild<QComboBox*>(QStringLiteral("category"));
    EXPECT_FALSE(powerType->isEnabled());
    EXPECT_FALSE(category->isEnabled());
    EXPECT_FALSE(dialog.Tree()->isEnabled());
    // The user tries: the keyboard and the mouse on the disabled lists,
    // and a change that arrives all the same, are refused.
    QTest::keyClick(powerType, Qt::Key_Down);
    QTest::mouseClick(powerType, Qt::LeftButton);
    powerType->setCurrentIndex(1);
    dialog.OnPowerTypeChanged(1);
    category->setCurrentIndex(3);
    dialog.OnCategoryChanged(3);
    EXPECT_EQ(powerType->currentIndex(), 0);
    EXPECT_EQ(category->currentIndex(), 0);
    EXPECT_EQ(dialog.Sequencer().GetPowerType(), AcPower);
    EXPECT_EQ(dialog.Sequencer().GetCategory(), CategoryA);
    for (int tick = 0; tick < 5; ++tick)
        Tick(dialog);
    EXPECT_EQ(dialog.Sequencer().GetCurrentItem(), 10);
    EXPECT_EQ(dialog.Sequencer().ItemResultText(10), "RUNNING");
    for (const std::string& command : m_log.Sent()) {
        if (command.back() == '?')
            continue;
        std::string lower = command;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        EXPECT_EQ(lower.find("offs"), std::string::npos) << command;
        EXPECT_EQ(lower.find("coup"), std::string::npos) << command;
    }
    EXPECT_EQ(Emulator("OUTP:COUP?"), "AC\n");
    EXPECT_EQ(Emulator("VOLT:OFFS?"), "0\n");
    dialog.reject();
    EXPECT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
}

TEST_F(Do160Emulated, ClosingADcRunPutsTheSourceBackAndTheViewShowsIt)
{
    CACPowerSource& source = m_emu.Source();
    ASSERT_EQ(source.SetVoltage(120), 0);
    ASSERT_EQ(source.SetFrequency(60), 0);
    ASSERT_EQ(source.SetDcCoupling(false), 0); // an AC unit on the output
    source.SetOutputState(true);
    CACsrcView view(*m_emu.doc);
    view.show();
    view.OnInitialUpdate();
    m_log.Clear();

    // The Tests menu's dialog, driven while it is modal.
    std::map<std::string, std::string> duringRun;
    std::vector<std::string> restore;
    QTimer poll;
    int attempts = 0;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CDo160Dlg*>(QApplication::activeModalWidget());
        if (!dialog) {
            if (++attempts > 250)
                poll.stop();
            return;
        }
        poll.stop();
        auto* powerType = dialog->findChild<QComboBox*>(QStringLiteral("powerType"));
        powerType->setCurrentIndex(1);
        dialog->OnPowerTypeChanged(1);
        SelectOnly(*dialog, {1});
        dialog->OnStartTest();
        for (int tick = 0; tick < 3; ++tick)
            Tick(*dialog);
        for (const char* query : {"OUTP:COUP?", "VOLT:OFFS?", "OUTP:STAT?", "VOLT?"})
            duringRun[query] = Emulator(query);
        m_log.Clear();
        dialog->reject();
    });
    poll.start(20);
    view.OnDo160();
    ASSERT_FALSE(duringRun.empty()) << "the dialog did not open";
    // The DC test was at 29.5 V on a DC-coupled output.
    EXPECT_EQ(duringRun["OUTP:COUP?"], "DC\n");
    EXPECT_EQ(duringRun["VOLT:OFFS?"], "29.5\n");
    EXPECT_EQ(duringRun["OUTP:STAT?"], "1\n");
    // Closed: no offset, AC coupling, the levels and the output as before.
    EXPECT_EQ(Emulator("VOLT:OFFS?"), "0\n");
    EXPECT_EQ(Emulator("OUTP:COUP?"), "AC\n");
    EXPECT_EQ(Emulator("VOLT?"), "120\n");
    EXPECT_EQ(Emulator("FREQ?"), "60\n");
    EXPECT_EQ(Emulator("OUTP:STAT?"), "1\n");
    EXPECT_EQ(Emulator("SYST:ERR?"), "0,\"No error\"\n");
    // The output went off before the coupling changed and came on last; then
    // the main view read the source again (update hint 42).
    const std::vector<std::string>& sent = m_log.Sent();
    const auto at = [&](const std::string& command) {
        return std::find(sent.begin(), sent.end(), command) - sent.begin();
    };
    EXPECT_LT(at("OUTP:STAT 0"), at("volt:offset     0.000"));
    EXPECT_LT(at("volt:offset     0.000"), at("Outp:Coup ac"));
    EXPECT_LT(at("Outp:Coup ac"), at("OUTP:STAT 1"));
    ASSERT_LT(at("OUTP:STAT 1"), static_cast<long>(sent.size()));
    EXPECT_NE(std::find(sent.begin() + at("OUTP:STAT 1"), sent.end(), "*IDN?"), sent.end());
    EXPECT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
}

TEST_F(Do160Emulated, ARunTheSourcesSilenceEndedIsReportedTruly)
{
    CDo160Dlg dialog(m_emu.Source(), nullptr);
    dialog.show();
    SelectOnly(dialog, {7, 10, 11});
    dialog.OnStartTest();
    for (int tick = 0; tick < 3; ++tick)
        Tick(dialog);
    m_emu.Unplug(); // the source is gone from the bus
    for (int tick = 0; tick < 30 && dialog.IsRunning(); ++tick)
        Tick(dialog);
    ASSERT_FALSE(dialog.IsRunning());
    const CDo160Sequencer& s = dialog.Sequencer();
    EXPECT_TRUE(s.IsSourceLost());
    // The interruption's next pulse (second 5) met the silence.
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    const std::string& report = m_prompt.Messages()[0].text;
    EXPECT_EQ(report.rfind("Failed to read instrument state:\n", 0), 0u) << report;
    EXPECT_NE(report.substr(report.find('\n') + 1, 1), " ") << "the failure's text begins with a blank";
    EXPECT_EQ(s.ItemResultText(7), "FAIL");
    EXPECT_EQ(FormatCalendar(s.GetEndTime(7), "%H:%M:%S"), "12:00:05");
    EXPECT_EQ(s.ItemResultText(10), "NOT RUN");
    EXPECT_EQ(s.ItemResultText(11), "NOT RUN");

    // A path that cannot be written keeps the results for another one.
    EXPECT_FALSE(dialog.SaveReportTo(QStringLiteral("/nonexistent/dir/r.pdf")));
    ASSERT_EQ(m_prompt.Messages().size(), 2u);
    EXPECT_EQ(m_prompt.Messages()[1].text,
              "Cannot write the report to /nonexistent/dir/r.pdf: No such file or directory\nPlease choose another file.");
    ASSERT_TRUE(dialog.SaveReportTo(QStringLiteral("silence.pdf")));
    // pdftotext cannot tell a run of blanks from one: compare with one.
    std::string text;
    for (char c : RunShellCommand("pdftotext -layout silence.pdf -").output)
        if (c != ' ' || text.empty() || text.back() != ' ')
            text += c;
    EXPECT_NE(text.find("Test Started Time: June/16/2026 12:00:02, Test Completed Time: June/16/2026 12:00:05"),
              std::string::npos)
        << text;
    std::istringstream rows(text);
    int notRun = 0;
    for (std::string line; std::getline(rows, line);) {
        if (line.find("tests 15 items") != std::string::npos) {
            EXPECT_NE(line.find("*3) 12:00:02 12:00:05 FAIL"), std::string::npos) << line;
        }
        if (line.find("NOT RUN") != std::string::npos) {
            ++notRun;
            EXPECT_EQ(line.find(':'), std::string::npos) << "a test not run has no times: " << line;
        }
    }
    EXPECT_EQ(notRun, 2) << text;

    // The record on the disk tells the same.
    ASSERT_NE(dialog.Record(), nullptr);
    const auto record = FileLines(dialog.Record()->Path());
    EXPECT_EQ(dialog.Record()->Path().rfind(m_folder.Path().string() + "/acsrc/do160/do160-run-", 0), 0u);
    ASSERT_EQ(record.size(), 5u);
    EXPECT_EQ(record[0], "Run started June/16/2026 12:00:01: Power Type: AC, Category: A, Test mode: Automatic Testing");
    EXPECT_EQ(record[1].rfind("AC 7 Momentary Power Interruption: FAIL, started 12:00:02, ended 12:00:05, failure: ", 0),
              0u)
        << record[1];
    EXPECT_EQ(record[2], "AC 10 Maximum Voltage Steady State: NOT RUN");
    EXPECT_EQ(record[3], "AC 11 Minimum Voltage Steady State: NOT RUN");
    EXPECT_EQ(record[4], "Run ended June/16/2026 12:00:05, the source does not answer: Result: 1 item FAIL");

    // Closing puts back what it can: the first transfer fails, reported once.
    m_log.Clear();
    dialog.reject();
    ASSERT_EQ(m_prompt.Messages().size(), 3u);
    EXPECT_EQ(m_prompt.Messages()[2].text.rfind("Failed to read instrument state:\n", 0), 0u);
    EXPECT_LE(m_log.Sent().size(), 1u);
}

} // namespace
