#pragma once
// The two logs written after every measurement, without Qt.
//
// Measurement log (*.mlg): one header line when the file is new, then one
// line per measurement: the local date and time, 17 cells of the main output
// and, when the source carries the external analyzer, 21 cells of the
// analyzer, each ",%12.5g" or a blank cell of 12 spaces. The main part's
// frequency cell is always filled (9.9e+37 when it was not measured).
//
// Waveform log (*.wlg), also the Save Waveform file: a nine-line header, a
// column line, one "%9.6g" row per sample and an empty line.
//
// Each writer opens the log, writes at its end and closes it. A log that
// cannot be opened is skipped without a message; a failed write shows the
// file error and closes the file.

#include <ctime>
#include <string>
#include <vector>

#include "ui/mainview/MeasurementModel.h"

class CLogFile;

// What part of a line a measurement log writer produces.
enum LogLineMode : int {
    LOG_WHOLE_LINE = 0, // date, cells, line end
    LOG_LINE_START = 1, // date, cells
    LOG_LINE_END = 3,   // cells, line end
};

enum class LogPart { Main, External };

enum class LogWriteResult {
    Written,
    NothingToWrite, // nothing selected, or the header is there already
    NotOpened,      // skipped; tried again at the next measurement
    WriteFailed,    // the file error was shown
};

// The header line's text for mode; the external columns when hasExternal.
std::string MeasLogHeaderText(int mode, bool hasExternal);
// One part of a measurement line. capabilities is the source's capability
// word (the total-power cell needs several outputs).
std::string MeasLogLineText(LogPart part, int mode, int mask, const MeasurementResults& results,
                            int capabilities, const std::tm& now);

LogWriteResult WriteMeasLogHeader(CLogFile& file, int mode, bool hasExternal);
// Nothing is written when neither mask selects a scalar.
LogWriteResult WriteMeasLogLine(LogPart part, CLogFile& file, int mode, int mainMask, int externalMask,
                                const MeasurementResults& results, int capabilities, const std::tm& now);

// The samples of one chart: x, plot 1 (voltage) and plot 2 (current).
struct WaveformTable {
    std::vector<double> x;
    std::vector<double> voltage;
    std::vector<double> current;
};

// The header block's values.
struct WaveformLogHeader {
    std::tm time{};
    std::string shape; // the waveshape list's text
    bool allPhases = false;
    int selectedOutput = 1;
    double rmsVoltage = 0;
    double dcOffset = 0;
    double frequency = 0;
    double currentLimit = 0;
    double peakCurrentLimit = 0;
};

// The whole text; empty when neither waveform is shown. Without header only
// the sample rows and the closing empty line.
std::string WaveformLogText(bool currentShown, bool voltageShown, const WaveformTable& table,
                            const WaveformLogHeader* header);
LogWriteResult WriteWaveformLog(bool currentShown, bool voltageShown, CLogFile& file, const WaveformTable& table,
                                const WaveformLogHeader* header);

// One measurement into the measurement log, as the main view does after
// reading the scalars: the header when the file is new, the main part, and
// the external part on the same line when the analyzer has scalars selected.
// The line is always ended, even when the external part cannot be written.
LogWriteResult AppendMeasurementLine(CLogFile& file, int mainMask, const MeasurementResults& main,
                                     int externalMask, const MeasurementResults& external, int capabilities,
                                     const std::tm& now);
