#pragma once
// One measurement of the source's output the way the main view takes it,
// without a window: the trigger set-up, the selected scalars, and the
// waveforms or the harmonic series the selection word asks for, with the
// output settings the waveform log's header names. acsrc-cli's log and
// export-xlsx commands use it. Failed transfers throw CAcSrcException, also
// an array fetch that delivered nothing (after reporting itself).

#include <string>
#include <vector>

#include "ui/mainview/MeasurementLog.h"
#include "ui/mainview/MeasurementModel.h"

class CACPowerSource;
class CLogFile;

// The document's selection word when nothing else is chosen.
inline constexpr int kDefaultMeasurementMask = 0x600433;

class CHeadlessMeasurement {
public:
    // Identifies the source for its capability word.
    CHeadlessMeasurement(CACPowerSource& source, int mainMask);

    // Triggers one acquisition and reads the scalars; with arrays also the
    // waveforms (or the harmonic series, at their frequencies) of the mask.
    void Measure(bool arrays);

    int Mask() const { return m_mask; }
    int Capabilities() const { return m_capabilities; }
    const MeasurementResults& Results() const { return m_results; }
    const WaveformTable& Table() const { return m_table; }
    const WaveformLogHeader& Header() const { return m_header; }

    LogWriteResult AppendToMeasurementLog(CLogFile& log) const;
    LogWriteResult AppendToWaveformLog(CLogFile& log) const;

private:
    std::string ShapeListText();
    void ReadSettings();
    void FetchWaveforms();
    void FetchHarmonics();

    CACPowerSource& m_source;
    int m_mask;
    int m_capabilities = 0;
    bool m_simulated = false;
    MeasurementResults m_results;
    WaveformTable m_table;
    WaveformLogHeader m_header;
};
