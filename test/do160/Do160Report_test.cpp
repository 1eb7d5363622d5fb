/*
 * Checks the DO-160 report in three ways. ModelLine and ReportSummaryLines are compared as plain
 * strings. WriteReportPdf's output is read back with pdftotext, as layout text or as word boxes,
 * and rasterised with pdftoppm to look at one pixel. Each test takes a sequencer, a fake
 * instrument and a settable clock from SequencerFixture, brings the run to the state it wants and
 * then writes the report; SetUp fills the report info first. The text checks squeeze runs of
 * blanks on both sides, so expected lines can keep the report's own spacing.
 */
#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <clocale>
#include <cstring>
#include <fstream>

#include "BmpBuilder.h"
#include "ScopedWorkingDirectory.h"
#include "SequencerFixture.h"
#include "ShellCommand.h"
#include "do160/Do160Report.h"

namespace {

using namespace do160;

// The lambda behind the function-local static runs once, so every test in the process shares one
// QGuiApplication. The offscreen platform must be in the environment before the constructor reads
// it. argc and argv are static because the application keeps referring to them after construction.
// On Unix the constructor sets the C library locale from the environment, so LC_NUMERIC is put
// back to "C" afterwards to keep a decimal point in formatted numbers such as "115.0V".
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

// SetUp makes sure the Qt application exists before the base fixture's own SetUp runs, then fills
// m_info, which every report call below reads.
class Do160Report : public SequencerFixture {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        SequencerFixture::SetUp();
        m_info.date = m_clock.LocalTime(); // Tuesday, June 16, 2026
        m_info.reporter = "bench-7";
        // ModelLine reads the model from this comma-separated identity; the first case of
        // ModelLineFromTheIdentification shows the model line it gives, which the summaries below
        // expect.
        m_info.identity = "ORBECK-TELLIMAR,5203B,EM000001,E.01.04";
    }

    // The report as pdftotext reads it, one entry per line, blanks at the
    // ends trimmed and every run of blanks shown as one (pdftotext cannot
    // tell a run of blanks from one; the exact texts drawn are those of
    // ReportSummaryLines).
    std::vector<std::string> ReportText()
    {
        std::string error;
        // A failed write is only an EXPECT, so the test goes on, and the pdftotext call then fails
        // too, after this error text has been shown.
        EXPECT_TRUE(WriteReportPdf("report.pdf", *m_sequencer, m_info, Do160Paper::Letter, error)) << error;
        // -layout keeps each table row's columns on one output line, which HasRow relies on; "-"
        // sends the text to standard output.
        const ShellResult result = RunShellCommand("pdftotext -layout report.pdf -");
        EXPECT_EQ(result.exitStatus, 0);
        std::vector<std::string> lines;
        std::istringstream in(result.output);
        for (std::string line; std::getline(in, line);) {
            // pdftotext starts each new page with a form feed, so leading form feeds are skipped
            // along with the blanks, and lines holding nothing else are dropped. Trailing spaces
            // are cut before Collapse, so only blanks inside the line get squeezed.
            const size_t first = line.find_first_not_of(" \f");
            if (first != std::string::npos)
                lines.push_back(Collapse(line.substr(first, line.find_last_not_of(' ') - first + 1)));
        }
        return lines;
    }
    // A space is kept only when the text kept so far is empty or does not end in a space. So "a
    // b" becomes "a b", and a single leading space would stay.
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
        // The expected line goes through Collapse as well, so "Test Started Time: NONE,     Test
        // Completed Time: NONE" matches pdftotext's single-spaced reading.
        return std::find(lines.begin(), lines.end(), Collapse(line)) != lines.end();
    }
    // A line that holds all the words, in order, with any spacing between.
    static bool HasRow(const std::vector<std::string>& lines, const std::vector<std::string>& words)
    {
        for (const std::string& line : lines) {
            size_t at = 0;
            bool all = true;
            for (const std::string& word : words) {
                // Each search starts where the previous word ended, so the words must appear in
                // the given order. A word also matches inside a longer one, which lets ":" stand
                // for any time printed after an item name.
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

    // The tests write report.pdf, logo.bmp and PNG files by relative path into the working
    // directory this member holds. The logo test's first check needs no logo.bmp there yet.
    ScopedWorkingDirectory m_folder;
    Do160ReportInfo m_info;
};

TEST_F(Do160Report, ModelLineFromTheIdentification)
{
    // Each case maps an identity to the exact line ModelLine returns. A known model in the second
    // comma field gives a model line. A model in the first field, an unknown model or an empty
    // string gives the unknown-model line. "A52", with no comma, still gives a model line.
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

// Before any Tick every item still reads NONE and the result is "no testing". The summary is
// checked exactly, then line by line in the PDF.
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
    // An item that never started has no PASS in its row.
    EXPECT_FALSE(HasRow(lines, {"Maximum Voltage & Frequency", "PASS"}));
}

TEST_F(Do160Report, ReportOfAFinishedRun)
{
    // Items 7 and 10 of AC category A are selected; AC 7 fails and AC 10 passes, which gives the
    // mixed result line.
    SelectOnly(AcPower, CategoryA, {7, 10});
    m_fake.SetAnswer("OUTP:STAT?", "0"); // the source still answers after the failure
    m_fake.FailCommand("TRIG:TRAN:SOUR IMM", 12, "device timeout"); // ends AC 7 in its second-last second
    Run();
    const auto lines = ReportText();
    EXPECT_TRUE(HasLine(lines, "Testing result: 1 item PASS, 1 item FAIL"));
    // The run completes with AC 10's last second, five minutes after that test started.
    EXPECT_TRUE(HasLine(lines, "Test Started Time:  June/16/2026 12:00:02,     Test Completed Time:  June/16/2026 "
                               "12:05:26"));
    // Ended by the failure: its end is the failure's time.
    EXPECT_TRUE(HasRow(lines, {"Momentary Power Interruption", "tests 15 items, depending on applied Power Category *3)",
                               "12:00:02", "12:00:24", "FAIL"}));
    // AC 10 starts two seconds after AC 7's failure and runs its five minutes to the run's
    // completed time.
    EXPECT_TRUE(HasRow(lines, {"Maximum Voltage Steady State", "AC 134V rms @400Hz for 5 minutes", "12:00:26",
                               "12:05:26", "PASS"}));
    // Item 11 was not selected, so its row shows NONE.
    EXPECT_TRUE(HasRow(lines, {"Minimum Voltage Steady State", "NONE"}));
}

TEST_F(Do160Report, ReportOfARunThatTheSourcesSilenceEnded)
{
    SelectOnly(AcPower, CategoryA, {7, 10, 11});
    // Failing the pulse's first write and also the probe that follows a failure ends the whole
    // run, not just AC 7. So the completed time is AC 7's failure second.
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
    // No colon after the item name means neither a start nor an end time was printed for it.
    EXPECT_FALSE(HasRow(lines, {"Maximum Voltage Steady State", ":"}));
    EXPECT_TRUE(HasRow(lines, {"Momentary Under Voltage", "NONE"}));
}

TEST_F(Do160Report, DcReportInManualMode)
{
    m_sequencer->SetAutomatic(false);
    // With DC power the category value 2 reads as Z in the summary, as the sequencer tests also
    // check.
    SelectOnly(DcPower, 2, {});
    const std::vector<std::string> summary = ReportSummaryLines(*m_sequencer, m_info);
    const std::vector<std::string> expected = {"Phase Type: None", "Power Type: DC", "Category: Z",
                                               "Normal Voltage: 27.5V", "Normal Frequency: 0.0Hz"};
    // Indexes 4 to 8 are the phase, power type, category, voltage and frequency lines, in the
    // order of the never-started summary. Index 10 is the test mode and 11 the pass criterion.
    EXPECT_EQ(std::vector<std::string>(summary.begin() + 4, summary.begin() + 9), expected);
    EXPECT_EQ(summary[10], "Test mode: Manual Testing");
    // In manual mode no power figures are compared, so both criterion values read NONE.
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
        // At -r 40 one inch of the page is 40 pixels, so the inch offsets below scale by 40;
        // -singlefile writes logo-test.png without a page-number suffix.
        EXPECT_EQ(RunShellCommand("pdftoppm -r 40 -png -singlefile logo-test.pdf logo-test").exitStatus, 0);
        const QImage page("logo-test.png");
        // The spot read below lies 0.5 + 1.5/2 = 1.25 inch across, which is 50 pixels. It lies
        // 0.65 inch down, 26 pixels, which is inside the logo's band from 0.5 to 0.85 inch.
        EXPECT_FALSE(page.isNull());
        // Half an inch margin, then the 1.5 x 0.35 inch logo: its middle.
        return page.pixel(static_cast<int>(40 * 1.25), static_cast<int>(40 * 0.65));
    };
    // Thresholds instead of exact red allow for the colour being smoothed when the 4 by 1 image is
    // scaled up.
    const auto isRed = [](QRgb pixel) { return qRed(pixel) > 240 && qGreen(pixel) < 16 && qBlue(pixel) < 16; };
    // Without logo.bmp the spot is exact white.
    EXPECT_EQ(pixelAtLogo(), qRgb(255, 255, 255));
    BmpSpec logo;
    // A 24-bit BMP needs no palette, so no colours are listed. Its pixels are stored blue, green,
    // red, so each 0, 0, 0xFF triple is pure red. Four pixels of 3 bytes fill 12 bytes, a multiple
    // of four, so the row needs no padding.
    logo.bitCount = 24;
    logo.width = 4;
    logo.height = 1;
    logo.coloursUsed = 0;
    logo.colours = {};
    logo.rows = {{0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF, 0, 0, 0xFF}};
    const auto bytes = BuildBmp(logo);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // the next report is written.
    std::ofstream("logo.bmp", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
    // The same report call now finds logo.bmp in the working folder and draws it.
    EXPECT_TRUE(isRed(pixelAtLogo()));
}

} // namespace

namespace {

// One word of pdftotext's bounding-box output, in points from the page's top left.
struct PdfWord {
    std::string text;
    double xMin, yMin, xMax, yMax;
};

// Width and height stay 0 until a page tag has been read.
struct PdfPage {
    double width = 0;
    double height = 0;
    std::vector<PdfWord> words;
};

// Looks for name=" and converts the text after the opening quote: for xMin="36.5" the offset skips
// the name plus two characters. A missing attribute gives -1, which then fails the bounds checks
// that use it.
double Attribute(const std::string& tag, const char* name)
{
    const size_t at = tag.find(std::string(name) + "=\"");
    return at == std::string::npos ? -1 : std::atof(tag.c_str() + at + std::strlen(name) + 2);
}

PdfPage ReadBoxes(const std::string& pdf)
{
    // -bbox writes an HTML-like listing with one page or word tag per line, which the line-by-line
    // parsing below depends on.
    const ShellResult result = RunShellCommand("pdftotext -bbox " + pdf + " -");
    EXPECT_EQ(result.exitStatus, 0);
    PdfPage page;
    std::istringstream in(result.output);
    // Words of every page go into one list, while each page tag overwrites the size, so the result
    // holds the last page's size.
    for (std::string line; std::getline(in, line);) {
        if (line.find("<page ") != std::string::npos) {
            page.width = Attribute(line, "width");
            page.height = Attribute(line, "height");
        } else if (line.find("<word ") != std::string::npos) {
            // The word's text is whatever lies between the tag's first '>' and "</word>".
            const size_t open = line.find('>');
            const size_t close = line.find("</word>");
            page.words.push_back({line.substr(open + 1, close - open - 1), Attribute(line, "xMin"),
                                  Attribute(line, "yMin"), Attribute(line, "xMax"), Attribute(line, "yMax")});
        }
    }
    return page;
}

} // namespace

namespace {

TEST_F(Do160Report, LaysOutOnA4AndLetterWithoutOverlap)
{
    // Every kind of row: failed, passed, stopped, not run, not selected.
    SelectOnly(AcPower, CategoryA, {7, 10, 11, 12});
    m_fake.SetAnswer("OUTP:STAT?", "0");
    m_fake.FailCommand("TRIG:TRAN:SOUR IMM", 12, "device timeout");
    // The count is AC 7's 25 seconds, plus AC 10's 302, plus 10 into AC 11. Stopping at second 400
    // then leaves AC 11 STOPPED, as asserted, and AC 12 not run.
    Run(25 + 302 + 10);
    SetClockSecond(400);
    m_sequencer->StopRun();
    ASSERT_EQ(m_sequencer->ItemResultText(11), "STOPPED");

    struct Case {
        Do160Paper paper;
        const char* file;
        double width, height; // points
    };
    // A4 and Letter sizes in points, at 72 points per inch; pdftotext must report them within half
    // a point.
    const Case cases[] = {{Do160Paper::A4, "report-a4.pdf", 595.28, 841.89},
                          {Do160Paper::Letter, "report-letter.pdf", 612, 792}};
    // Optional: when set, each paper's page is also saved there as a PNG.
    const char* screenshots = std::getenv("ACSRC_SCREENSHOT_DIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        ASSERT_TRUE(WriteReportPdf(c.file, *m_sequencer, m_info, c.paper, error)) << error;
        const PdfPage page = ReadBoxes(c.file);
        EXPECT_NEAR(page.width, c.width, 0.5);
        EXPECT_NEAR(page.height, c.height, 0.5);
        // The 7.5-inch layout is centred across the page in a band 0.1 inch
        // wider, half an inch from top and bottom.
        const double left = (c.width - 7.6 * 72) / 2;
        // For Letter, (612 − 547.2) / 2 gives a left of 32.4 points. Every word must lie between
        // that, less half a point, and 540 points further right.
        for (const PdfWord& w : page.words) {
            EXPECT_GE(w.xMin, left - 0.5) << w.text;
            EXPECT_LE(w.xMax, left + 7.5 * 72) << w.text;
            // 36 points is the half-inch margin.
            EXPECT_GE(w.yMin, 36) << w.text;
            EXPECT_LE(w.yMax, c.height - 36) << w.text;
        }
        // No two words cover one another. pdftotext's boxes span the font's
        // whole ascent and descent, which is more than an 8-point line's
        // pitch, so lines one below the other may share up to a point.
        for (size_t i = 0; i < page.words.size(); ++i)
            for (size_t j = i + 1; j < page.words.size(); ++j) {
                const PdfWord& a = page.words[i];
                const PdfWord& b = page.words[j];
                // dx and dy are the widths of the two boxes' overlap across and down; both are
                // positive only where the boxes intersect.
                const double dx = std::min(a.xMax, b.xMax) - std::max(a.xMin, b.xMin);
                const double dy = std::min(a.yMax, b.yMax) - std::max(a.yMin, b.yMin);
                EXPECT_FALSE(dx > 0.5 && dy > 1.0) << a.text << " and " << b.text << " overlap by " << dy;
            }
        // Everything down to the closing line is on the page, that line last.
        const auto closing = std::find_if(page.words.begin(), page.words.end(),
                                          [](const PdfWord& w) { return w.text == "layout"; });
        // "layout" ends the closing line "* This program is the DO-160D results printing layout".
        ASSERT_NE(closing, page.words.end());
        // No word may start lower than the closing line.
        for (const PdfWord& w : page.words)
            EXPECT_LE(w.yMin, closing->yMin + 0.5) << w.text;
        // The headings and the results keep a margin from their column's
        // rules (the columns are 2.3, 3.03, 0.76, 0.76 and 0.65 inches).
        double rules[6] = {left};
        // rules[0] is the left edge and the loop fills the rest. The widths add up to 7.5 inches,
        // so for Letter the rules fall at 32.4, 198, 416.16, 470.88, 525.6 and 572.4 points.
        const double widths[] = {2.3, 3.03, 0.76, 0.76, 0.65};
        for (int k = 0; k < 5; ++k)
            rules[k + 1] = rules[k] + widths[k] * 72;
        const auto column = [&](double x) {
            int k = 0;
            // A centre past the last rule still counts as column 4.
            while (k < 4 && x >= rules[k + 1])
                ++k;
            return k;
        };
        for (const char* text : {"Start", "time", "End", "Result", "STOPPED", "NOT", "RUN", "12:00:02", "PASS"}) {
            bool found = false;
            for (const PdfWord& w : page.words) {
                if (w.text != text)
                    continue;
                found = true;
                const int k = column((w.xMin + w.xMax) / 2);
                // Columns 0 and 1 hold item names and descriptions, where the same words can also
                // appear.
                if (k < 2)
                    continue; // "Test" and "Run" words elsewhere on the page
                // Each heading or result word keeps at least 3 points from both rules of its
                // column.
                EXPECT_GE(w.xMin - rules[k], 3.0) << text;
                EXPECT_GE(rules[k + 1] - w.xMax, 3.0) << text;
            }
            EXPECT_TRUE(found) << text;
        }
        if (screenshots)
            RunShellCommand(std::string("pdftoppm -r 100 -png -singlefile ") + c.file + " " + screenshots +
                            "/do160-report-" + (c.paper == Do160Paper::A4 ? "a4" : "letter"));
    }
}

} // namespace
