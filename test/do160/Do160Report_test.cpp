#include <QGuiApplication>
#include <QImage>
#include <clocale>
#include <fstream>

#include "BmpBuilder.h"
#include "ScopedWorkingDirectory.h"
#include "SequencerFixture.h"
#include "ShellCommand.h"
#include "do160/Do160Report.h"

namespace {

using namespace do160;

void EnsureGuiApplication()
{
    static QGuiApplication* application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "do160_report_test";
        static char* argv[] = {name, nullptr};
        auto* created = new QGuiApplication(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        return created;
    }();
    (void)application;
}

class Do160Report : public SequencerFixture {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        SequencerFixture::SetUp();
        m_info.date = m_clock.LocalTime(); // Tuesday, June 16, 2026
        m_info.reporter = "bench-7";
        m_info.identity = "ORBECK-TELLIMAR,5203B,EM000001,E.01.04";
    }

    // The report as pdftotext reads it, one entry per line, blanks at the
    // ends trimmed and every run of blanks shown as one (pdftotext cannot
    // tell a run of blanks from one; the exact texts drawn are those of
    // ReportSummaryLines).
    std::vector<std::string> ReportText()
    {
        std::string error;
        EXPECT_TRUE(WriteReportPdf("report.pdf", *m_sequencer, m_info, Do160Paper::Letter, error)) << error;
        const ShellResult result = RunShellCommand("pdftotext -layout report.pdf -");
        EXPECT_EQ(result.exitStatus, 0);
        std::vector<std::string> lines;
        std::istringstream in(result.output);
        for (std::string line; std::getline(in, line);) {
            const size_t first = line.find_first_not_of(" \f");
            if (first != std::string::npos)
                lines.push_back(Collapse(line.substr(first, line.find_last_not_of(' ') - first + 1)));
        }
        return lines;
    }
    static std::string Collapse(const std::string& text)
    {
        std::string collapsed;
        for (char c : text)
            if (c != ' ' || collapsed.empty() || collapsed.back() != ' ')
                collapsed += c;
        return collapsed;
    }
    static bool HasLine(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), Collapse(line)) != lines.end();
    }
    // A line that holds all the words, in order, with any spacing between.
    static bool HasRow(const std::vector<std::string>& lines, const std::vector<std::string>& words)
    {
        for (const std::string& line : lines) {
            size_t at = 0;
            bool all = true;
            for (const std::string& word : words) {
                at = line.find(word, at);
                if (at == std::string::npos) {
                    all = false;
                    break;
                }
                at += word.size();
            }
            if (all)
                return true;
        }
        return false;
    }

    ScopedWorkingDirectory m_folder;
    Do160ReportInfo m_info;
};

TEST_F(Do160Report, ModelLineFromTheIdentification)
{
    struct Case {
        const char* identity;
        const char* line;
    };
    const Case cases[] = {
        {"ORBECK-TELLIMAR,5203B,EM000001,E.01.04", "Model number: Quorvan 5203B AC Power Source/Analyser"},
        {"X,5271,0,A.01", "Model number: Quorvan 5271, AC Power Source/Analyser"},
        {"5203B,ORBECK", "Model number: Unknown model"},
        {"ORBECK,6812B,0,A", "Model number: Unknown model"},
        {"", "Model number: Unknown model"},
        {"A52", "Model number: Quorvan 52 AC Power Source/Analyser"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ModelLine(c.identity), c.line) << c.identity;
}

TEST_F(Do160Report, ReportOfARunNeverStarted)
{
    const std::vector<std::string> summary = {
        "As of Date: Tuesday, June 16, 2026",
        "Reporter name: bench-7",
        "Model number: Quorvan 5203B AC Power Source/Analyser",
        "Testing result: no testing",
        "Phase Type: Single",
        "Power Type: AC",
        "Category: A",
        "Normal Voltage: 115.0V (Sinusoid Waveform)",
        "Normal Frequency: 400.0Hz",
        "Test Started Time: NONE,     Test Completed Time: NONE",
        "Test mode: Automatic Testing",
        "Percent of Power Error for PASS: 5.0,     Minimum Power: 10.0W",
    };
    EXPECT_EQ(ReportSummaryLines(*m_sequencer, m_info), summary);
    const auto lines = ReportText();
    for (const std::string& line : summary)
        EXPECT_TRUE(HasLine(lines, line)) << line;
    for (const char* line : {"RTCA/DO-160D testing report", "Summary", "* Detail Information",
                             "* This program is the DO-160D results printing layout",
                             "*1) Voltage Modulation description", "*6) Abnormal Surge Voltage description",
                             "Step3: AC 115V rms @400Hz for 1 second"})
        EXPECT_TRUE(HasLine(lines, line)) << line;
    EXPECT_TRUE(HasRow(lines, {"Test Item", "Description", "Start time", "End time", "Result"}));
    EXPECT_TRUE(HasRow(lines, {"Maximum Voltage & Frequency", "AC 122V rms @420Hz for 30 minutes", "NONE"}));
    EXPECT_TRUE(HasRow(lines, {"Voltage Modulation", "amplitude modulation at 115V rms @400Hz *1)", "NONE"}));
    EXPECT_TRUE(HasRow(lines, {"Abnormal Surge Voltage", "surge w/ two voltages for 100 msec or 1 second", "*6)", "NONE"}));
    EXPECT_FALSE(HasRow(lines, {"Maximum Voltage & Frequency", "PASS"}));
}

TEST_F(Do160Report, ReportOfAFinishedRun)
{
    SelectOnly(AcPower, CategoryA, {7, 10});
    m_fake.SetAnswer("OUTP:STAT?", "0"); // the source still answers after the failure
    m_fake.FailCommand("TRIG:TRAN:SOUR IMM", 12, "device timeout"); // ends AC 7 in its second-last second
    Run();
    const auto lines = ReportText();
    EXPECT_TRUE(HasLine(lines, "Testing result: 1 item PASS, 1 item FAIL"));
    EXPECT_TRUE(HasLine(lines, "Test Started Time:  June/16/2026 12:00:02,     Test Completed Time:  June/16/2026 "
                               "12:05:26"));
    // Ended by the failure: its end is the failure's time.
    EXPECT_TRUE(HasRow(lines, {"Momentary Power Interruption", "tests 15 items, depending on applied Power Category *3)",
                               "12:00:02", "12:00:24", "FAIL"}));
    EXPECT_TRUE(HasRow(lines, {"Maximum Voltage Steady State", "AC 134V rms @400Hz for 5 minutes", "12:00:26",
                               "12:05:26", "PASS"}));
    EXPECT_TRUE(HasRow(lines, {"Minimum Voltage Steady State", "NONE"}));
}

TEST_F(Do160Report, ReportOfARunThatTheSourcesSilenceEnded)
{
    SelectOnly(AcPower, CategoryA, {7, 10, 11});
    m_fake.FailCommand("TRIG:TRAN:SOUR BUS", 12, "device timeout");
    m_fake.FailCommand("OUTP:STAT?", 12, "device timeout");
    Run();
    const auto lines = ReportText();
    EXPECT_TRUE(HasLine(lines, "Testing result: 1 item FAIL"));
    EXPECT_TRUE(HasLine(lines, "Test Started Time:  June/16/2026 12:00:02,     Test Completed Time:  June/16/2026 "
                               "12:00:05"));
    EXPECT_TRUE(HasRow(lines, {"Momentary Power Interruption", "*3)", "12:00:02", "12:00:05", "FAIL"}));
    // The tests the run never reached: no times, "NOT RUN"; one not selected: "NONE".
    EXPECT_TRUE(HasRow(lines, {"Maximum Voltage Steady State", "AC 134V rms @400Hz for 5 minutes", "NOT RUN"}));
    EXPECT_TRUE(HasRow(lines, {"Minimum Voltage Steady State", "AC 97V rms @400Hz for 5 minutes", "NOT RUN"}));
    EXPECT_FALSE(HasRow(lines, {"Maximum Voltage Steady State", ":"}));
    EXPECT_TRUE(HasRow(lines, {"Momentary Under Voltage", "NONE"}));
}

TEST_F(Do160Report, DcReportInManualMode)
{
    m_sequencer->SetAutomatic(false);
    SelectOnly(DcPower, 2, {});
    const std::vector<std::string> summary = ReportSummaryLines(*m_sequencer, m_info);
    const std::vector<std::string> expected = {"Phase Type: None", "Power Type: DC", "Category: Z",
                                               "Normal Voltage: 27.5V", "Normal Frequency: 0.0Hz"};
    EXPECT_EQ(std::vector<std::string>(summary.begin() + 4, summary.begin() + 9), expected);
    EXPECT_EQ(summary[10], "Test mode: Manual Testing");
    EXPECT_EQ(summary[11], "Percent of Power Error for PASS: NONE,     Minimum Power: NONE");
    const auto lines = ReportText();
    for (const char* line : {"Percent of Power Error for PASS: NONE,     Minimum Power: NONE",
                             "*3) Engine Starting Undervoltage description", "Step2: DC 50.0V for 50 msecs",
                             "Step7: repeat step 2~5 three times", "Step2: DC 0V for 1 second"})
        EXPECT_TRUE(HasLine(lines, line)) << line;
    EXPECT_TRUE(HasRow(lines, {"Engine Starting Under Voltage", "move to 10 volts and increase to normal voltage *3)"}));
}

TEST_F(Do160Report, LogoFromTheWorkingFolder)
{
    // Red where the logo goes when logo.bmp is there; white without it.
    const auto pixelAtLogo = [this] {
        std::string error;
        EXPECT_TRUE(WriteReportPdf("logo-test.pdf", *m_sequencer, m_info, Do160Paper::Letter, error));
        EXPECT_EQ(RunShellCommand("pdftoppm -r 40 -png -singlefile logo-test.pdf logo-test").exitStatus, 0);
        const QImage page("logo-test.png");
        EXPECT_FALSE(page.isNull());
        // Half an inch margin, then the 1.5 x 0.35 inch logo: its middle.
        return page.pixel(static_cast<int>(40 * 1.25), static_cast<int>(40 * 0.65));
    };
    const auto isRed = [](QRgb pixel) { return qRed(pixel) > 240 && qGreen(pixel) < 16 && qBlue(pixel) < 16; };
    EXPECT_EQ(pixelAtLogo(), qRgb(255, 255, 255));
    BmpSpec logo;
    logo.bitCount = 24;
    logo.width = 4;
    logo.height = 1;
    logo.coloursUsed = 0;
    logo.colours = {};
    logo.rows = {{0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF}};
    const auto bytes = BuildBmp(logo);
    std::ofstream("logo.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    EXPECT_TRUE(isRed(pixelAtLogo()));
}

} // namespace
