#pragma once
// The waveform text and Mathcad exchange format: one line per sample
// ("index<sep>value") or per harmonic ("number<sep>amplitude<sep>phase"),
// separated by a tab or a comma, lines ending in CR LF.
//
// The import skips blank lines and lines starting with "/" (after leading
// spaces), ignores the number in front, and stores nothing unless the whole
// file reads: a line that does not hold the expected numbers stops it with
// the line's 0-based data-line number, fewer than two data lines are refused.
// A line of nothing but blanks counts as a line of zeros. Numbers that are
// not finite (inf, nan, out of range) do not count as numbers.

#include <string>
#include <string_view>

#include "waveform/WaveformData.h"

enum class WaveTextType { Voltage, Harmonics };
enum class WaveTextSeparator { Tab, Comma };

struct WaveImportResult {
    int message = 0;  // WaveformMessage; WAVE_MSG_NONE on success
    int accepted = 0; // data lines accepted (the line number of a line error)
};

class CWaveformText {
public:
    static std::string Export(const WaveformData& data, WaveTextType type, WaveTextSeparator separator);
    // Replaces the first samples (or harmonics) by the file's lines; data is
    // unchanged unless the result's message is WAVE_MSG_NONE.
    static WaveImportResult Import(std::string_view text, WaveTextType type, WaveTextSeparator separator,
                                   WaveformData& data);

    // WAVE_MSG_NONE or WAVE_MSG_OPEN_FAILED.
    static int ExportFile(const std::string& path, const WaveformData& data, WaveTextType type,
                          WaveTextSeparator separator);
    // As Import, or WAVE_MSG_OPEN_FAILED when the file cannot be read.
    static WaveImportResult ImportFile(const std::string& path, WaveTextType type, WaveTextSeparator separator,
                                       WaveformData& data);
};

// The editor's operations: on failure they show the numbered message and
// return false.
bool ExportTextFile(const std::string& path, const WaveformData& data, WaveTextType type,
                    WaveTextSeparator separator);
bool ImportTextFile(const std::string& path, WaveTextType type, WaveTextSeparator separator, WaveformData& data);
