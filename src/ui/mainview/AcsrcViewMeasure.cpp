// The measurement display's sequences: preparing and resetting the charts,
// the timebase, the Measure button with continuous measurement, the trigger
// set-up, and the acquisition of scalars, waveforms and harmonics into the
// panel and the two charts.
#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>
#include <cmath>
#include <functional>
#include <limits>
#include <new>

#include "app/KestrixDoc.h"
#include "platform/Format.h"
#include "platform/Progress.h"
#include "platform/PromptWatch.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/MeasurementSequence.h"
#include "ui/mainview/ViewControls.h"

namespace {

constexpr const char* kSweepContext = "Error setting sweep interval:";
constexpr const char* kTriggerContext = "Error setting trigger parameters:";
constexpr const char* kRetrieveContext = "Error retrieving measurements: ";
constexpr const char* kMeasuring = "Performing measurement; please wait.";
constexpr const char* kReady = "Ready";
constexpr const char* kStartText = "Press Measure to accquire a waveform";
// The button's text doubles as the run state: "Stop" means continuous measurement is running, and
// IsContinuousRunning reads nothing else.
constexpr const char* kMeasure = "Measure";
constexpr const char* kStart = "Start";
constexpr const char* kStop = "Stop";

// The source records 4096 samples; the sweep never asks for more.
constexpr int kRecordLength = 4096;
// 51 bars cover harmonic numbers 0 to 50, matching the axis maximum of 50 used in ShowHarmonics.
constexpr int kHarmonicCount = 51;
// Upper bound of the update rate in seconds; the timer runs rate × 1000 ms, so at most 64 s
// between measurements.
constexpr int kSlowestUpdate = 64;

// Samples set to NaN are left undrawn by the charts.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

// ---- set-up ----

void CACsrcView::PrepareMeasurementDisplay()
{
    // Both charts start alike: the kept point count, time 0 to 0.1, values -200 to 200, no
    // editing.
    QWidget* display = Control(IDC_DISPLAY_AREA);
    m_chartA.Init(display, m_keptPointCount, 0, 0.1, -200, 200, CPlotChart::EDIT_NONE);
    m_chartB.Init(display, m_keptPointCount, 0, 0.1, -200, 200, CPlotChart::EDIT_NONE);
    m_chartA.SetTraceColor(QColor(0, 0, 255));
    // Chart B follows chart A's time axis: it has no horizontal bar.
    m_chartB.ShowScrollBars(true, false);
    // ConnectScrollBars fetches the bars as they are now, so it follows ShowScrollBars; calling it
    // a second time would connect every bar twice.
    ConnectScrollBars();
    FillScaleCombo(ScaleList(IDC_VOLT_SCALE), ScaleKind::VoltsPerDivision);
    FillScaleCombo(ScaleList(IDC_AMP_SCALE), ScaleKind::AmpsPerDivision);
    CopyMeasurementSettings();
}

void CACsrcView::CopyMeasurementSettings()
{
    CopyMeasurementMasks();
    auto* timebase = ControlAs<QComboBox>(IDC_TIMEBASE);
    const int choice = m_doc.Settings().timebaseChoice;
    // A stored choice outside the list leaves the timebase box as it is.
    if (choice >= 0 && choice < timebase->count())
        timebase->setCurrentIndex(choice);
    // A change of the document's settings ends a running continuous
    // measurement; the button follows the continuous flag.
    m_measureTimer.stop();
    // Neither text is "Stop", so after this no continuous run is considered active.
    ControlAs<QPushButton>(IDC_MEASURE)->setText(m_doc.IsContinuousMeasurement() ? kStart : kMeasure);
}

void CACsrcView::ResetMeasurementDisplay()
{
    m_mainResults.Reset();
    m_externalResults.Reset();
    // The kept point count goes back to 1024 samples, which Zoom Out uses for its default time
    // axis.
    m_keptPointCount = 1024;
    QWidget* display = Control(IDC_DISPLAY_AREA);
    for (CPlotChart* chart : {&m_chartA, &m_chartB}) {
        chart->Init(display, m_keptPointCount, 0, 0.1, -200, 200, CPlotChart::EDIT_NONE);
        chart->SetTitle(kStartText);
        chart->SetAxisText(1, "");
    }
    RedrawDisplay();
}

void CACsrcView::MeasureAtStartUp() { MeasureOnce(); }

// ---- timebase ----

void CACsrcView::ApplyTimebase()
{
    auto* timebase = ControlAs<QComboBox>(IDC_TIMEBASE);
    const int choice = timebase->currentIndex();
    if (choice < 0)
        return;
    try {
        // The same entry is read twice: as a number for the chart axis and, through
        // SecondsPerDivision, for the sweep's interval and point count.
        const std::string entry = timebase->itemText(choice).toLatin1().toStdString();
        const double millisecondsPerDivision = TextToDouble(entry);
        double interval = 0;
        int points = 0;
        ComputeSweep(SecondsPerDivision(entry), interval, points);
        DocumentSettings& settings = m_doc.Settings();
        // The point count is stored before the transfer; the interval and the choice only after
        // the source accepted it or answered SRC_OUT_OF_LIMITS.
        settings.pointCount = points;
        CACPowerSource& source = Source();
        const int status = source.SetSampleInterval(interval);
        // A setter does not throw; a failed transfer is reported all the same.
        if (status != IO_OK && status != SRC_OUT_OF_LIMITS)
            throw CAcSrcException(status, source.Session().GetLastErrorText());
        settings.sampleInterval = interval;
        settings.timebaseChoice = choice;
        const std::pair<CPlotChart*, int> charts[] = {{&m_chartA, m_mainMask}, {&m_chartB, m_externalMask}};
        for (const auto& [chart, mask] : charts) {
            // Harmonic charts keep their axis; a time chart spans 0 to ms/div × 0.006 with its
            // value range kept, so 5 ms/div gives 0 to 0.03.
            if (mask & MM_HARMONIC_MASK)
                continue;
            double xMin, xMax, yMin, yMax;
            chart->GetView(xMin, xMax, yMin, yMax);
            chart->SetView(0, millisecondsPerDivision * 0.006, yMin, yMax);
        }
        RedrawDisplay();
    } catch (...) {
        // Any exception from the block, parsing included, ends the step with a report; settings
        // stored before it stay.
        ReportCommError(kSweepContext, std::current_exception());
    }
}

// ---- the Measure button and continuous measurement ----

bool CACsrcView::IsContinuousRunning() const
{
    return ControlAs<QPushButton>(IDC_MEASURE)->text() == QLatin1String(kStop);
}

void CACsrcView::StopContinuousMeasurement()
{
    // The timer is stopped even when the button shows no run.
    m_measureTimer.stop();
    if (IsContinuousRunning())
        ControlAs<QPushButton>(IDC_MEASURE)->setText(kStart);
}

void CACsrcView::MeasureOnce()
{
    BusyCursor busy;
    // A failed trigger set-up skips the measurement; its error was already reported.
    if (TriggerAcquisition())
        TakeMeasurement();
}

void CACsrcView::OnMeasure()
{
    // In single mode every press measures once; in continuous mode a press starts a run or, while
    // one runs, stops it.
    if (!m_doc.IsContinuousMeasurement()) {
        MeasureOnce();
        return;
    }
    auto* button = ControlAs<QPushButton>(IDC_MEASURE);
    if (IsContinuousRunning()) {
        StopContinuousMeasurement();
        return;
    }
    const int rate = m_doc.Settings().updateRate;
    // A rate outside 0 to 64 starts nothing and leaves the button unchanged.
    if (rate < 0 || rate > kSlowestUpdate)
        return;
    button->setText(kStop);
    // The first step runs at once and accepts rate 0, arming a zero-delay timer; timer steps pass
    // 1, so at rate 0 they do not arm it again.
    RunContinuousStep([this] { MeasureOnce(); }, 0);
}

void CACsrcView::OnMeasureTimer()
{
    m_measureTimer.stop();
    // The user may have pressed Stop while the tick was queued.
    if (!IsContinuousRunning())
        return;
    RunContinuousStep(
        [this] {
            if (!TriggerAcquisition())
                return;
            // Unlike a single measurement, a timed step discards pending panel edits before
            // reading the panel's values.
            if (m_pendingEdits)
                CancelEdits();
            TakeMeasurement();
        },
        1);
}

void CACsrcView::RunContinuousStep(const std::function<void()>& measure, int slowestRate)
{
    // The timer runs only between steps: a step's message box waits in an
    // event loop, where a running timer would start the next step inside it.
    m_measureTimer.stop();
    // The watch covers only the measure call, so earlier failures do not end this run.
    PromptWatch watch;
    measure();
    // The first failure ends the run: its message was shown, and the next
    // tick would only show it again.
    if (watch.SawFailure()) {
        StopContinuousMeasurement();
        return;
    }
    const int rate = m_doc.Settings().updateRate;
    // The timer is re-armed only if the step did not stop the run and the rate lies between
    // slowestRate and 64; rate 5 waits 5000 ms.
    if (IsContinuousRunning() && rate >= slowestRate && rate <= kSlowestUpdate)
        m_measureTimer.start(rate * 1000);
}

bool CACsrcView::TriggerAcquisition()
{
    try {
        SendTriggerSetup(Source(), m_transientEditorOpen, m_values.voltage);
        return true;
    } catch (...) {
        ReportCommError(kTriggerContext, std::current_exception());
        // A failed trigger set-up also ends a continuous run, whoever called it.
        StopContinuousMeasurement();
        return false;
    }
}

// ---- acquisition ----

void CACsrcView::TakeMeasurement()
{
    emit StatusTextChanged(QString::fromLatin1(kMeasuring));
    // A value the panel refuses is reported; the measurement goes on.
    TakeControlValues();
    {
        BusyCursor busy;
        // Both flags are cleared first, so LogMeasurement sees only this round's reads: no main
        // read skips the log, and a failed external read logs empty analyzer cells.
        m_mainScalarsRead = false;
        m_externalScalarsRead = false;
        MeasureMainOutput();
        MeasureExternalAnalyzer();
        LogMeasurement();
    }
    emit StatusTextChanged(QString::fromLatin1(kReady));
}

void CACsrcView::MeasureMainOutput()
{
    CACPowerSource& source = Source();
    try {
        // A source with an external input may still point at the analyzer from an earlier step;
        // channel 1 is selected first.
        if (source.GetCapabilities() & CAP_EXT_INPUT)
            source.WriteOrThrow("sens:nSel 1");
        ReadMainScalars(source, m_mainMask, m_mainResults);
        m_mainScalarsRead = true;
        // In simulation a frequency of 0 would make the waveform's sample interval 1/(n × 0), so
        // the chart is left as it was.
        if (m_values.frequency > 0 || !m_doc.IsSimulated()) {
            UpdateChart(m_chartA, m_mainMask, false);
            CheckInstrumentErrors(false);
        }
        // The display is redrawn after success and failure alike.
        RedrawDisplay();
    } catch (...) {
        ReportCommError(kRetrieveContext, std::current_exception());
        RedrawDisplay();
    }
}

void CACsrcView::MeasureExternalAnalyzer()
{
    CACPowerSource& source = Source();
    // Without an external input the analyzer's flag stays false.
    if (!(source.GetCapabilities() & CAP_EXT_INPUT))
        return;
    try {
        source.WriteOrThrow("sens:nSel 2");
        // Analyzer scalars are read only when its mask asks for them; its waveforms and harmonics
        // still follow.
        if (m_externalMask & MM_READ_SCALAR_MASK) {
            ReadExternalScalars(source, m_externalMask, m_externalResults, VoltageRanks::FromProfile());
            m_externalScalarsRead = true;
        }
        if (m_values.frequency > 0 || !m_doc.IsSimulated())
            UpdateChart(m_chartB, m_externalMask, true);
        CheckInstrumentErrors(false);
        source.WriteOrThrow("sens:nSel 1");
        RedrawDisplay();
    } catch (...) {
        ReportCommError(kRetrieveContext, std::current_exception());
        // The source goes back to its own output whatever happened.
        try {
            source.WriteOrThrow("sens:nSel 1");
        } catch (...) {
        }
        RedrawDisplay();
    }
}

QComboBox* CACsrcView::ScaleList(int id) const { return ControlAs<QComboBox>(id); }

// Chart A shows the source's output, chart B the external analyzer's input;
// chart B keeps its scale lists and its data between measurements.
void CACsrcView::UpdateChart(CPlotChart& chart, int mask, bool external)
{
    CACPowerSource& source = Source();
    const std::string suffix =
        (source.GetCapabilities() & CAP_MULTI_OUTPUT) ? Format(" (Phase %d)", m_values.phaseIndex + 1) : "";
    chart.SetTitle(std::string(external ? "Ext Input vs Time" : "Output vs Time") + suffix);
    chart.SetAxisText(0, "Time");
    if (!external) {
        // Only chart A is cleared and its lists disabled; the waveform and harmonic steps enable
        // the lists they use, and chart B keeps its data.
        chart.Clear();
        ScaleList(IDC_VOLT_SCALE)->setEnabled(false);
        ScaleList(IDC_AMP_SCALE)->setEnabled(false);
    }
    // dt is passed by reference: a simulated voltage fetch replaces it, and a current fetch that
    // brings nothing then reuses that value.
    double dt = source.GetSampleInterval();

    if (mask & MM_VOLT_WAVEFORM)
        ShowWaveform(chart, false, mask, external, dt);
    else
        chart.ShowPlot1(false);
    if (mask & MM_CURR_WAVEFORM)
        ShowWaveform(chart, true, mask, external, dt);
    else
        chart.ShowPlot2(false);
    // The log is written before the harmonics, which overwrite the chart's points with bars.
    LogWaveforms(chart, mask);
    if (mask & MM_HARMONIC_MASK)
        ShowHarmonics(chart, mask, external);
}

// One waveform of the sweep: plot 1 for the voltage, plot 2 for the current.
// In simulated operation the recording is one period, repeated to fill the
// sweep at the stored frequency. Samples a live fetch did not bring stay
// undrawn; a failed fetch (reported by the driver) draws no trace.
void CACsrcView::ShowWaveform(CPlotChart& chart, bool current, int mask, bool external, double& dt)
{
    CACPowerSource& source = Source();
    const bool chartB = &chart == &m_chartB;
    QComboBox* list = ScaleList(current ? IDC_AMP_SCALE : IDC_VOLT_SCALE);
    list->setEnabled(true);
    // Only chart A refills the list, so the external chart reuses the entries chart A left.
    if (!external)
        FillScaleCombo(list, current ? ScaleKind::AmpsPerDivision : ScaleKind::VoltsPerDivision);

    // The request is held to 0–4096 points: a stored 5000 asks for 4096, a negative count for
    // none.
    const int points = std::clamp(m_doc.Settings().pointCount, 0, kRecordLength);
    std::vector<double> buffer;
    try {
        buffer.assign(static_cast<size_t>(points), 0.0);
    } catch (const std::bad_alloc&) {
        // An allocation failure becomes a source exception with code 101, which the caller's catch
        // reports like a communication error.
        throw CAcSrcException(101, "Failed to malloc while displaying meas volts.");
    }
    chart.SetPlotStyle(CPlotChart::STYLE_LINES);
    if (current) {
        chart.SetAxisText(2, "Current (A)");
        chart.ShowPlot2(true);
    } else {
        chart.ShowPlot1(true);
        chart.SetAxisText(1, "Voltage (V)");
    }
    chart.SetAxisText(3, "s");
    chart.SetYDigits(2);
    chart.SetXDigits(1);
    // The clamp to 4096 keeps the count within a short.
    const short wanted = static_cast<short>(points);
    const int n = current ? source.FetchCurrentWaveform(buffer.data(), wanted)
                          : source.FetchVoltageWaveform(buffer.data(), wanted);
    const bool simulated = m_doc.IsSimulated();
    if (simulated && n > 0)
        dt = 1.0 / (n * m_values.frequency);
    // With n = 100 and 1024 points, simulation reads sample 250 from buffer[50]; a live sweep
    // leaves samples 100 to 1023 as NaN.
    const auto value = [&](int i) {
        if (n <= 0)
            return kNaN;
        if (simulated)
            return buffer[static_cast<size_t>(i % n)];
        return i < n ? buffer[static_cast<size_t>(i)] : kNaN;
    };
    // Zoom Out builds its default time axis from this count.
    m_keptPointCount = points;

    if (!current) {
        const double span = VoltageSpan();
        // Points sit at (i + 1) × dt, so the last one lands on the axis end, points × dt.
        chart.SetViewCount(0, points * dt, -span, span, points);
        for (int i = 0; i < points; ++i)
            chart.SetPoint(i, (i + 1) * dt, value(i));
        CheckInstrumentErrors(false);
        ApplyVoltScale(chartB);
    } else {
        const double amps = 1.414 * source.GetCurrentMax();
        // When a voltage trace is shown, its view keeps the time axis and only plot 2's range is
        // set.
        if (!(mask & MM_VOLT_WAVEFORM))
            chart.SetViewCount(0, points * dt, -amps, amps, points);
        chart.SetView2(-amps, amps);
        for (int i = 0; i < points; ++i)
            chart.SetPoint2(i, (i + 1) * dt, value(i));
        ApplyAmpScale(chartB);
    }
}

// One harmonic series as bars: 51 harmonics at their frequencies (the stored
// frequency times the harmonic number) or at their numbers.
void CACsrcView::ShowHarmonics(CPlotChart& chart, int mask, bool external)
{
    const HarmonicDisplay* display = FindHarmonicDisplay(mask);
    // A mask that matches no harmonic display draws nothing.
    if (!display)
        return;
    CACPowerSource& source = Source();
    const bool chartB = &chart == &m_chartB;
    QComboBox* voltList = ScaleList(IDC_VOLT_SCALE);
    voltList->setEnabled(true);
    chart.ShowPlot1(true);
    chart.ShowPlot2(false);

    const bool frequencyLabels = m_doc.HasFrequencyLabels() && !external;
    // The external chart starts at harmonic 1, chart A at 0; frequency labels apply to chart A
    // only, up to 3000 Hz.
    double xMin = external ? 1 : 0;
    double xMax = 50;
    if (frequencyLabels) {
        chart.SetAxisText(0, "Frequency (Hz)");
        chart.SetXDigits(1);
        chart.SetAxisText(3, "Hz");
        xMax = 3000;
    } else {
        chart.SetAxisText(0, "Harmonic Number");
        chart.SetXDigits(0);
        chart.SetAxisText(3, "");
    }
    chart.SetAxisText(1, "Amplitude");
    chart.SetYDigits(2);
    const std::string suffix =
        (source.GetCapabilities() & CAP_MULTI_OUTPUT) ? Format(" (Phase %d)", m_values.phaseIndex + 1) : "";
    chart.SetPlotStyle(CPlotChart::STYLE_BARS);

    if (!external)
        FillScaleCombo(voltList, display->scale);
    double yMin = 0;
    double yMax = 0;
    // The bars' value range depends on the display: the voltage range basis, the source's current
    // limit, or ±180 degrees.
    switch (display->range) {
    case HarmonicRange::VoltageRange:
        yMax = m_voltageRangeBasis;
        break;
    case HarmonicRange::CurrentMax:
        yMax = source.GetCurrentMax();
        break;
    case HarmonicRange::Degrees:
        yMin = -180;
        yMax = 180;
        break;
    }
    chart.SetTitle((external ? std::string("Ext ") : std::string()) + display->title + suffix);
    chart.SetAxisText(1, display->plotTitle);

    chart.SetViewCount(xMin, xMax, yMin, yMax, kHarmonicCount);
    double values[kHarmonicCount] = {};
    // The display's fetch is called as a member of the source; its count is held to 0–51, so a
    // negative return replaces no bar.
    const int n = std::clamp<int>((source.*display->fetch)(values, kHarmonicCount), 0, kHarmonicCount);
    for (int i = 0; i < kHarmonicCount; ++i)
        chart.SetPoint(i, i, 0);
    for (int j = 0; j < n; ++j)
        chart.SetPoint(j, frequencyLabels ? j * m_values.frequency : j, values[j]);

    // An automatic scale fits the bars; chart A's lists otherwise go back
    // to "Automatic" and its view stays as set.
    const int automatic = kScaleFactorCount;
    // Scale indices are remembered per chart: slot 0 for A, slot 1 for B.
    const int chartIndex = chartB ? 1 : 0;
    if (m_voltScaleIndex[chartIndex] == automatic)
        chart.AutoScale(false, false, false);
    else if (!external)
        m_voltScaleIndex[chartIndex] = automatic;
    if (m_ampScaleIndex[chartIndex] == automatic)
        chart.AutoScale2(false, false);
    else if (!external)
        m_ampScaleIndex[chartIndex] = automatic;
    // The lists show chart A's indices only while chart A is processed and chart B is not
    // highlighted.
    if (!external && !ChartBHighlighted()) {
        ScaleList(IDC_VOLT_SCALE)->setCurrentIndex(m_voltScaleIndex[0]);
        ScaleList(IDC_AMP_SCALE)->setCurrentIndex(m_ampScaleIndex[0]);
    }
}

double CACsrcView::VoltageSpan() const
{
    // The scope operator calls the free function of the same name, not this member, which would
    // call itself.
    return ::VoltageSpan(m_values.voltage, m_values.dcOffset, m_voltageRangeBasis);
}
