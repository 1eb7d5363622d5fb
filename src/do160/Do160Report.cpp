#include "do160/Do160Report.h"

#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <unistd.h>

#include "do160/Do160Sequencer.h"
#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "ui/print/PrintPage.h"

using namespace do160;

namespace {

// The detail table's columns (inches).
struct ReportColumn {
    const char* title;
    double width;
};
constexpr double kLayoutWidth = 7.5;
// The time and result columns are wide enough for their bold headings and
// for "STOPPED" with a margin on both sides; the name and description
// columns still hold their longest texts with room to spare.
const ReportColumn kColumns[] = {
    {"Test Item", 2.3}, {"Description", 3.03}, {"Start time", 0.76}, {"End time", 0.76}, {"Result", 0.65}};

// The run's span: the start of the first test that started and the latest
// end of a test that ended (done, ended by a failure or stopped), so the
// completion is never before the start.
bool RunSpan(const CDo160Sequencer& s, std::tm& started, std::tm& completed)
{
    int first = -1;
    int latest = -1;
    std::time_t latestTime = 0;
    for (int item = 0; item < s.ItemCount(); ++item) {
        if (!s.IsTest(item))
            continue;
        if (first < 0 && (s.HasStarted(item) || s.GetState(item) == ItemDone))
            first = item;
        if (!s.HasEnded(item))
            continue;
        std::tm end = s.GetEndTime(item);
        const std::time_t t = std::mktime(&end);
        if (latest < 0 || t >= latestTime) {
            latest = item;
            latestTime = t;
        }
    }
    if (first < 0 || latest < 0)
        return false;
    started = s.GetStartTime(first);
    completed = s.GetEndTime(latest);
    return true;
}

} // namespace

std::string ModelLine(const std::string& identity)
{
    const size_t at = identity.find("52");
    if (at == std::string::npos || at == 0)
        return "Model number: Unknown model";
    return "Model number: Quorvan " + identity.substr(at, 5) + " AC Power Source/Analyser";
}

Do160ReportInfo CollectReportInfo(CACPowerSource& source)
{
    Do160ReportInfo info;
    info.date = CurrentClock().LocalTime();
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) == 0 && host[0])
        info.reporter = host;
    else
        info.reporter = "stand-alone user";
    try {
        info.identity = source.Identify();
    } catch (...) {
        info.identity.clear();
    }
    return info;
}

std::vector<std::string> ReportSummaryLines(const CDo160Sequencer& s, const Do160ReportInfo& info)
{
    const bool ac = s.GetPowerType() == AcPower;
    int pass = 0;
    int fail = 0;
    s.CountResults(pass, fail);
    std::tm first{};
    std::tm last{};
    std::string started = "NONE";
    std::string completed = "NONE";
    if (RunSpan(s, first, last)) {
        started = " " + FormatCalendar(first, "%B/%d/%Y %H:%M:%S");
        completed = " " + FormatCalendar(last, "%B/%d/%Y %H:%M:%S");
    }
    const char categories[] = "ABEZ";
    return {
        "As of Date: " + FormatCalendar(info.date, "%A, %B %d, %Y"),
        "Reporter name: " + info.reporter,
        ModelLine(info.identity),
        CDo160Sequencer::ResultText("Testing result:", pass, fail),
        ac ? "Phase Type: Single" : "Phase Type: None",
        ac ? "Power Type: AC" : "Power Type: DC",
        std::string("Category: ") + categories[s.GetCategory() & 3],
        ac ? Format("Normal Voltage: %3.1fV (Sinusoid Waveform)", kAcNominalVolts)
           : Format("Normal Voltage: %3.1fV", kDcNominalVolts),
        Format("Normal Frequency: %3.1fHz", ac ? kAcNominalHertz : 0.0),
        Format("Test Started Time: %s,     Test Completed Time: %s", started.c_str(), completed.c_str()),
        std::string("Test mode: ") + (s.IsAutomatic() ? "Automatic Testing" : "Manual Testing"),
        s.IsAutomatic()
            ? Format("Percent of Power Error for PASS: %3.1f,     Minimum Power: %3.1fW", s.GetPercent(), s.GetMinPower())
            : std::string("Percent of Power Error for PASS: NONE,     Minimum Power: NONE"),
    };
}

void PrintReport(CPrintPage& page, const CDo160Sequencer& s, const Do160ReportInfo& info)
{
    page.SetFontFace("Arial");
    page.PrintText(0.5, 0.0, 0x80, 18, "%s", "RTCA/DO-160D testing report");
    page.PrintBitmap(0.0, 0.0, 0.35294, 1.5, "logo.bmp");

    CPrintRegion* summary = page.CreateRegion(1.0, 0.0, 2.85, kLayoutWidth);
    double row = 0.0;
    if (summary) {
        summary->DrawBorder();
        summary->DrawTitle("Summary", 9, 0x90, 0);
        page.SetLineSpacing(1.0);
        for (const std::string& line : ReportSummaryLines(s, info))
            row = page.PrintInRegion(summary, row, 0.06, 0x200, 9, "%s", line.c_str());
    }
    // The heading's row is the last summary row (counted from the box's
    // content top) plus 1.4 inches, which puts it just below the box.
    const double detailRow = page.PrintText(row + 1.4, 0.0, 0x80, 12, "%s", "* Detail Information");

    CPrintTable table;
    table.UseInches = 1;
    table.EqualWidths = 0;
    table.HeaderFill = 0;
    table.PointSize = 10;
    table.LineWidth = 1;
    table.Columns = 5;
    table.Rows = 12;
    table.Border = 1;
    // A header band of two text heights, so the headings keep clear of
    // its top and bottom rules.
    table.HeaderLines = 2;
    table.Top = table.Bottom = detailRow + 0.15;
    table.Left = 0.0;
    table.Right = kLayoutWidth;
    for (int c = 0; c < 5; ++c) {
        table.Column[c].title = kColumns[c].title;
        table.Column[c].width = kColumns[c].width;
    }
    page.PrintTable(table);

    const bool ac = s.GetPowerType() == AcPower;
    const std::vector<std::string>& descriptions = ac ? s.AcDescriptions() : s.DcDescriptions();
    int tableRow = 0;
    for (int item = 0; item < s.ItemCount(); ++item) {
        if (!s.IsTest(item))
            continue;
        const bool done = s.GetState(item) == ItemDone;
        const bool started = done || s.HasStarted(item);
        page.PrintTableCell(table, tableRow, 0, 8, 0x20, " %s", s.ItemNames()[static_cast<size_t>(item)].c_str());
        std::string description = descriptions[static_cast<size_t>(item)];
        if (const int note = NoteNumber(s.GetPowerType(), item))
            description += Format("%d)", note);
        page.PrintTableCell(table, tableRow, 1, 8, 0x180, "%s", description.c_str());
        // A test the run never reached has no times at all.
        const std::string start = started ? FormatCalendar(s.GetStartTime(item), "%H:%M:%S") : " ";
        const std::string end = s.HasEnded(item) ? FormatCalendar(s.GetEndTime(item), "%H:%M:%S") : " ";
        page.PrintTableCell(table, tableRow, 2, 8, 0x80, "%s", start.c_str());
        page.PrintTableCell(table, tableRow, 3, 8, 0x80, "%s", end.c_str());
        page.PrintTableCell(table, tableRow, 4, 8, 0x80, "%s", s.ItemResultText(item).c_str());
        ++tableRow;
    }

    double noteRow = table.Bottom + 0.1;
    for (const ReportNote& note : ReportNotes(s.GetPowerType(), s.GetCategory())) {
        noteRow = page.PrintText(noteRow, 0.0, 0, 8, "%s", note.title.c_str());
        for (const std::string& step : note.steps)
            noteRow = page.PrintText(noteRow, 0.3, 0, 8, "%s", step.c_str());
    }
    page.PrintText(noteRow + 0.1, 0.0, 0, 8, "%s", "* This program is the DO-160D results printing layout");
}

bool WriteReportPdf(const std::string& path, const CDo160Sequencer& sequencer, const Do160ReportInfo& info,
                    Do160Paper paper, std::string& error)
{
    // QPdfWriter creates the file only when the painter ends; open it here
    // so that an unwritable path is told before anything is drawn.
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        error = "Cannot write the report to " + path + ": " + file.errorString().toStdString();
        return false;
    }
    const QPageSize size(paper == Do160Paper::Letter ? QPageSize::Letter : QPageSize::A4);
    // A little wider than the layout, so that its right edge lies inside
    // the page's right margin however the inches round.
    const double side = (size.size(QPageSize::Inch).width() - kLayoutWidth - 0.1) / 2;
    QPdfWriter writer(&file);
    writer.setResolution(600);
    writer.setTitle(QStringLiteral("RTCA/DO-160D testing report"));
    writer.setCreator(QStringLiteral("acsrc"));
    writer.setPageLayout(
        QPageLayout(size, QPageLayout::Portrait, QMarginsF(side, 0.5, side, 0.5), QPageLayout::Inch));
    QPainter painter;
    if (!painter.begin(&writer)) {
        error = "Cannot write the report to " + path;
        return false;
    }
    CPrintPage page(0, 0, writer.width(), writer.height(), &painter, PRINT_SCALED);
    PrintReport(page, sequencer, info);
    if (!painter.end() || !file.flush()) {
        error = "Cannot write the report to " + path + ": " + file.errorString().toStdString();
        return false;
    }
    return true;
}
