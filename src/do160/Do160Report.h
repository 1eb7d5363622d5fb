#pragma once
// The one-page DO-160 report: a title, the logo ("logo.bmp" from the working
// folder; none when it cannot be read), the summary box with its twelve
// lines, the detail table with one row per test of the power type, the
// notes that describe the stepped tests, and the closing line. It is drawn
// on a CPrintPage, so the same code prints it and writes it as a PDF file.

#include <ctime>
#include <string>
#include <vector>

#include "do160/Do160Paper.h"

class CACPowerSource;
class CDo160Sequencer;
class CPrintPage;

struct Do160ReportInfo {
    std::tm date{};       // the "As of Date"
    std::string reporter; // the computer's host name
    std::string identity; // the source's identification reply; empty when it failed
};

// The date, the host name ("stand-alone user" when it cannot be read) and
// the identification reply (empty, and no message, when the query fails:
// the report is still printed, with the unknown model line).
Do160ReportInfo CollectReportInfo(CACPowerSource& source);

// "Model number: Quorvan 5203B AC Power Source/Analyser" when "52" occurs
// after the first character of the reply, else "Model number: Unknown model".
std::string ModelLine(const std::string& identity);
// The twelve lines of the summary box.
std::vector<std::string> ReportSummaryLines(const CDo160Sequencer& sequencer, const Do160ReportInfo& info);

void PrintReport(CPrintPage& page, const CDo160Sequencer& sequencer, const Do160ReportInfo& info);

// Writes the report as a one-page PDF on the paper given, centred across
// the page (the layout is 7.5 inches wide) with half-inch margins at top and
// bottom. False with a message in error when the file cannot be written.
bool WriteReportPdf(const std::string& path, const CDo160Sequencer& sequencer, const Do160ReportInfo& info,
                    Do160Paper paper, std::string& error);
