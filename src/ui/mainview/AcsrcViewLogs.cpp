// The logs written after each measurement: one line of the measurement log
// for the scalars of the source's output and the external analyzer, and the
// waveforms of each chart into the waveform log.
#include <QComboBox>

#include "app/KestrixDoc.h"
#include "platform/Clock.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/ViewControls.h"

WaveformTable CACsrcView::ChartTable(const CPlotChart& chart)
{
    WaveformTable table;
    const int count = chart.GetCount();
    table.x.reserve(static_cast<size_t>(count));
    table.voltage.reserve(static_cast<size_t>(count));
    table.current.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        table.x.push_back(chart.GetX(i));
        table.voltage.push_back(chart.GetY(i));
        table.current.push_back(chart.GetY2(i));
    }
    return table;
}

WaveformLogHeader CACsrcView::WaveformHeader() const
{
    WaveformLogHeader header;
    header.time = CurrentClock().LocalTime();
    if (const auto* shapes = ControlAs<QComboBox>(IDC_SHAPE))
        header.shape = shapes->currentText().toLatin1().toStdString();
    header.allPhases = m_values.allPhases;
    header.selectedOutput = m_values.phaseIndex + 1;
    header.rmsVoltage = m_values.voltage;
    header.dcOffset = m_values.dcOffset;
    header.frequency = m_values.frequency;
    header.currentLimit = m_values.currentLimit;
    header.peakCurrentLimit = m_values.peakCurrent;
    return header;
}

void CACsrcView::LogMeasurement()
{
    CLogFile* log = m_doc.OpenMeasurementLog();
    if (!log || !m_mainScalarsRead)
        return;
    // The analyzer's cells of a failed read show as not measured.
    const MeasurementResults external = m_externalScalarsRead ? m_externalResults : MeasurementResults();
    AppendMeasurementLine(*log, m_mainMask, m_mainResults, m_externalMask, external, Source().GetCapabilities(),
                          CurrentClock().LocalTime());
}

void CACsrcView::LogWaveforms(const CPlotChart& chart, int mask)
{
    CLogFile* log = m_doc.OpenWaveformLog();
    const bool voltage = (mask & MM_VOLT_WAVEFORM) != 0;
    const bool current = (mask & MM_CURR_WAVEFORM) != 0;
    if (!log || (!voltage && !current))
        return;
    const WaveformLogHeader header = WaveformHeader();
    WriteWaveformLog(current, voltage, *log, ChartTable(chart), &header);
}
