/*
 * Takes a single measurement from the AC power source without a window and keeps the results for
 * logging or export. The constructor identifies the source and stores its capability word. Measure
 * reads the output settings into the log header, sends the trigger set-up and reads the scalars.
 * With arrays requested it also fetches the waveforms or a harmonic series into a freshly cleared
 * table. The two Append methods pass the stored results, table and header to the shared log
 * writers, so they always reflect the most recent Measure call.
 */
#include "ui/mainview/HeadlessMeasurement.h"
#include <algorithm>

#include "instrument/AcPowerSourceSimulator.h"
#include "instrument/Capabilities.h"
#include "io/IoStatus.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "ui/mainview/MeasurementSequence.h"
#include "ui/mainview/ShapeListEntry.h"

namespace {
constexpr int kRecordLength = 4096;
constexpr int kHarmonicCount = 51;
} // namespace

CHeadlessMeasurement::CHeadlessMeasurement(CACPowerSource& source, int mainMask)
    : m_source(source), m_mask(mainMask), m_simulated(dynamic_cast<CACPowerSourceSimulator*>(&source) != nullptr)
{
    // Identify must run first, because GetCapabilities reports on the identified source.
    m_source.Identify();
    m_capabilities = m_source.GetCapabilities();
}

// What the main view's waveshape list shows for the source's shape; the
// reply itself when the catalogue has no entry for it.
std::string CHeadlessMeasurement::ShapeListText()
{
    std::string reply;
    // A nonzero status means the shape query failed, and the session's last error text is attached
    // to the exception.
    if (const int status = m_source.GetShape(reply))
        throw CAcSrcException(status, m_source.Session().GetLastErrorText());
    std::vector<std::string> names;
    m_source.GetWaveformCatalog(names);
    const int entry = FindShapeListEntry(names, reply);
    // A reply with no catalogue entry is returned with its trailing whitespace trimmed.
    return entry >= 0 ? names[static_cast<size_t>(entry)] : TrimRight(reply);
}

void CHeadlessMeasurement::ReadSettings()
{
    // The header is reset first so that fields a source cannot report, such as DC offset or peak
    // current, keep their defaults instead of older values.
    m_header = WaveformLogHeader();
    m_header.time = CurrentClock().LocalTime();
    m_header.shape = ShapeListText();
    m_header.selectedOutput = 1;
    m_header.rmsVoltage = m_source.GetVoltage();
    m_header.frequency = m_source.GetFrequency();
    m_header.currentLimit = m_source.GetCurrentLimit();
    if (m_capabilities & CAP_DC_OFFSET)
        m_header.dcOffset = m_source.GetDcOffset();
    if (m_capabilities & CAP_PEAK_CURRENT)
        m_header.peakCurrentLimit = m_source.GetPeakCurrentLimit();
}

void CHeadlessMeasurement::Measure(bool arrays)
{
    ReadSettings();
    // This needs ReadSettings before it, since the trigger set-up uses the RMS voltage just read.
    SendTriggerSetup(m_source, false, m_header.rmsVoltage);
    ReadMainScalars(m_source, m_mask, m_results);
    // The table is cleared on every call, so a scalar-only Measure leaves no stale arrays from an
    // earlier one.
    m_table = WaveformTable();
    if (!arrays)
        return;
    // Waveforms take precedence, and harmonics are fetched only when no waveform bit is set.
    if (m_mask & (MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM))
        FetchWaveforms();
    else if (m_mask & MM_HARMONIC_MASK)
        FetchHarmonics();
}

// As the view draws them: sample i at (i + 1) x dt; the simulator's
// recording is one period, repeated at the set frequency.
void CHeadlessMeasurement::FetchWaveforms()
{
    const int points = kRecordLength;
    double dt = m_source.GetSampleInterval();
    std::vector<double> voltage(points, 0.0);
    std::vector<double> current(points, 0.0);
    int n = 0;
    if (m_mask & MM_VOLT_WAVEFORM)
        n = m_source.FetchVoltageWaveform(voltage.data(), static_cast<short>(points));
    int nCurrent = 0;
    if (m_mask & MM_CURR_WAVEFORM)
        nCurrent = m_source.FetchCurrentWaveform(current.data(), static_cast<short>(points));
    if ((m_mask & MM_VOLT_WAVEFORM) && n <= 0)
        throw CAcSrcException(IO_READ_FAILED, "the voltage waveform could not be fetched");
    if ((m_mask & MM_CURR_WAVEFORM) && nCurrent <= 0)
        throw CAcSrcException(IO_READ_FAILED, "the current waveform could not be fetched");
    const int reference = n > 0 ? n : nCurrent;
    // For the simulator the interval is derived from one recorded period; e.g. 1000 samples at 50
    // Hz give dt = 1 / 50000 = 20 µs. The 4096 rows then repeat that period about 4.1 times
    // through i % count.
    if (m_simulated && reference > 0 && m_header.frequency > 0)
        dt = 1.0 / (reference * m_header.frequency);
    auto sample = [&](const std::vector<double>& values, int count, int i) {
        if (count <= 0)
            return 0.0;
        return m_simulated ? values[static_cast<size_t>(i % count)] : values[static_cast<size_t>(i)];
    };
    // A real source yields as many rows as the longer fetch, and the shorter channel is padded
    // with zeros.
    const int rows = m_simulated ? points : std::max(n, nCurrent);
    for (int i = 0; i < rows; ++i) {
        m_table.x.push_back((i + 1) * dt);
        m_table.voltage.push_back(i < n || m_simulated ? sample(voltage, n, i) : 0.0);
        m_table.current.push_back(i < nCurrent || m_simulated ? sample(current, nCurrent, i) : 0.0);
    }
}

void CHeadlessMeasurement::FetchHarmonics()
{
    const HarmonicDisplay* display = FindHarmonicDisplay(m_mask);
    if (!display)
        return;
    double values[kHarmonicCount] = {};
    // fetch is a member-function pointer on the source, and clamping keeps a negative or oversized
    // count from indexing outside values.
    const int n = std::clamp<int>((m_source.*display->fetch)(values, kHarmonicCount), 0, kHarmonicCount);
    if (n == 0)
        throw CAcSrcException(IO_READ_FAILED, std::string("the ") + display->title + " could not be fetched");
    // All 51 rows are always written, with harmonic j at j times the set frequency; e.g. at 60 Hz,
    // x runs 0, 60, ..., 3000 and values past n are zero. The series goes into the voltage column
    // whichever quantity it holds.
    for (int j = 0; j < kHarmonicCount; ++j) {
        m_table.x.push_back(j * m_header.frequency);
        m_table.voltage.push_back(j < n ? values[j] : 0.0);
    }
}

LogWriteResult CHeadlessMeasurement::AppendToMeasurementLog(CLogFile& log) const
{
    // An external mask of 0 has no scalar bits, so only the main columns are filled.
    return AppendMeasurementLine(log, m_mask, m_results, 0, MeasurementResults(), m_capabilities,
                                 CurrentClock().LocalTime());
}

LogWriteResult CHeadlessMeasurement::AppendToWaveformLog(CLogFile& log) const
{
    // The current flag comes first in WriteWaveformLog's argument order.
    return WriteWaveformLog((m_mask & MM_CURR_WAVEFORM) != 0, (m_mask & MM_VOLT_WAVEFORM) != 0, log, m_table,
                            &m_header);
}
