#pragma once
// Taking the measurement display out of the program: Copy puts the active
// chart on the clipboard as a 500 x 350 picture (an image and its SVG
// vector form); Save Waveform writes the active chart's samples as text
// (with the header block) or as a Mathcad table (rows only).

#include <QString>

#include "ui/mainview/ExcelChartExport.h"

class CACsrcView;
class CKestrixDoc;
class CPlotChart;
class QByteArray;
class QImage;

class CViewExports {
public:
    CViewExports(CACsrcView& view, CKestrixDoc& document) : m_view(view), m_doc(document) {}

    // Both pictures of a chart at the copy's size on white.
    static QImage ChartImage(CPlotChart& chart);
    static QByteArray ChartSvg(CPlotChart& chart);

    // False (string 107 shown) when the clipboard cannot be written.
    bool OnCopy();
    // Enabled while the main output shows the voltage or current waveform.
    bool CanSaveWaveform() const;
    void OnSaveWaveform();
    // Writes the file (truncating); false with the file error shown.
    bool SaveWaveform(const QString& path, bool withHeader);

    // The workbook's part for a display chart of the given type.
    static ExportedChart ExportOf(const CPlotChart& chart, int type, int rows);
    // Writes the workbook of what the display shows into path; false with
    // the message shown.
    bool WriteWorkbook(const QString& path);
    // Send to spreadsheet: the workbook in the user's documents folder
    // (acsrc/chart-DATE-TIME.xlsx), opened with the desktop's spreadsheet
    // application; the path goes to the status bar. Returns the path, empty
    // when nothing was exported.
    QString OnSendToSpreadsheet();

private:
    CACsrcView& m_view;
    CKestrixDoc& m_doc;
};
