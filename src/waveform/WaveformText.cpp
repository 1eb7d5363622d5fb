/*
 * Writes samples or harmonics as text lines, each an index, the separator and the values, ending
 * in CR LF. Import splits the text into lines, skips empty ones and those starting with '/', and
 * scans each line with LineScanner in the C locale. It stops at the array size and writes into
 * data only after every line has passed and at least two were accepted. An error carries the count
 * of lines accepted so far, which becomes the message's "%1". ExportTextFile and ImportTextFile
 * show the failing message as a prompt.
 */
#include "waveform/WaveformText.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

#include "platform/Archive.h"
#include "platform/Format.h"
#include "platform/Prompt.h"
#include "waveform/WaveformMessages.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

locale_t CLocale()
{
    // The locale is created once, on the first call, and kept. Numbers then parse with '.'
    // whatever the user's locale is.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

// Reads one line the way scanf reads it with the formats "%d %lf",
// "%d , %lf", "%d \t %lf \t %lf" and "%d , %lf ,  %lf": blanks in the format
// match any run of blanks, the separator must be there, numbers are read
// in the C locale. The number in front is read and ignored.
class LineScanner {
public:
    explicit LineScanner(const std::string& line) : m_text(line.c_str()) {}

    // Returns the count of values read, or -1 when the line ends before the
    // first number (scanf's EOF: a line of blanks).
    int Scan(WaveTextSeparator separator, int valueCount, std::array<double, 2>& values)
    {
        SkipBlanks();
        // Returning -1 lets Import store a line of blanks as zeros instead of refusing it.
        if (*m_text == '\0')
            return -1;
        // The index must be digits with an optional sign. Its value is never used, so file
        // numbering need not match a line's position.
        if (!SkipInteger())
            return 0;
        for (int i = 0; i < valueCount; ++i) {
            SkipBlanks();
            // In Tab mode the separator is any run of blanks, which may be empty. In Comma mode a
            // ',' must appear.
            if (separator == WaveTextSeparator::Comma) {
                if (*m_text != ',')
                    return i;
                ++m_text;
                SkipBlanks();
            }
            if (!ReadDouble(values[static_cast<size_t>(i)]))
                return i;
        }
        return valueCount;
    }

private:
    void SkipBlanks()
    {
        while (IsBlank(*m_text))
            ++m_text;
    }

    bool SkipInteger()
    {
        const char* p = m_text;
        if (*p == '+' || *p == '-')
            ++p;
        const char* digits = p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (p == digits)
            return false;
        m_text = p;
        return true;
    }

    bool ReadDouble(double& value)
    {
        char* end = nullptr;
        value = strtod_l(m_text, &end, CLocale());
        // An infinite or NaN value counts as missing, so the line is refused.
        if (end == m_text || !std::isfinite(value))
            return false;
        m_text = end;
        return true;
    }

    const char* m_text;
};

} // namespace

std::string CWaveformText::Export(const WaveformData& data, WaveTextType type, WaveTextSeparator separator)
{
    const char* sep = separator == WaveTextSeparator::Tab ? "\t" : ",";
    std::string text;
    if (type == WaveTextType::Voltage) {
        for (int k = 0; k < WAVE_SAMPLE_COUNT; ++k)
            text += Format("%d%s%8.4f\r\n", k, sep, data.samples[static_cast<size_t>(k)]);
    } else {
        for (int n = 0; n < WAVE_HARMONIC_COUNT; ++n)
            text += Format("%d%s%8.4f%s%8.4f\r\n", n, sep, data.amplitudes[static_cast<size_t>(n)], sep,
                           data.phases[static_cast<size_t>(n)]);
    }
    return text;
}

WaveImportResult CWaveformText::Import(std::string_view text, WaveTextType type, WaveTextSeparator separator,
                                       WaveformData& data)
{
    const bool voltage = type == WaveTextType::Voltage;
    const int valueCount = voltage ? 1 : 2;
    const size_t lineLimit = voltage ? WAVE_SAMPLE_COUNT : WAVE_HARMONIC_COUNT;
    std::vector<std::array<double, 2>> accepted;
    accepted.reserve(lineLimit);

    size_t start = 0;
    // Text after the 1024th sample line or the 50th harmonic line is never read.
    while (start < text.size() && accepted.size() < lineLimit) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view raw = text.substr(start, end - start);
        start = end + 1;
        // A line is a C string: it ends at a NUL, and at the CR of a CR LF.
        raw = raw.substr(0, raw.find('\0'));
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        // Only spaces are skipped here. A line of tabs reaches the scanner, returns -1, and is
        // stored as zeros.
        const size_t first = raw.find_first_not_of(' ');
        if (first == std::string_view::npos || raw[first] == '/')
            continue;

        std::array<double, 2> values{};
        const int read = LineScanner(std::string(raw.substr(first))).Scan(separator, valueCount, values);
        if (read == -1)
            values = {};
        else if (read != valueCount)
            return {voltage ? WAVE_MSG_BAD_VOLTAGE_LINE : WAVE_MSG_BAD_HARMONIC_LINE,
                    static_cast<int>(accepted.size())};
        accepted.push_back(values);
    }

    // With fewer than two lines, data is left untouched. Entries past the accepted count always
    // keep their old values.
    if (accepted.size() < 2)
        return {WAVE_MSG_TOO_FEW_LINES, static_cast<int>(accepted.size())};
    for (size_t i = 0; i < accepted.size(); ++i) {
        if (voltage) {
            data.samples[i] = accepted[i][0];
        } else {
            data.amplitudes[i] = accepted[i][0];
            data.phases[i] = accepted[i][1];
        }
    }
    return {WAVE_MSG_NONE, static_cast<int>(accepted.size())};
}

int CWaveformText::ExportFile(const std::string& path, const WaveformData& data, WaveTextType type,
                              WaveTextSeparator separator)
{
    const std::string text = Export(data, type, separator);
    try {
        // A write failure gives WAVE_MSG_OPEN_FAILED with no reason attached.
        WriteFileBytesAtomically(path, std::vector<uint8_t>(text.begin(), text.end()));
        return WAVE_MSG_NONE;
    } catch (const ArchiveError&) {
        return WAVE_MSG_OPEN_FAILED;
    }
}

WaveImportResult CWaveformText::ImportFile(const std::string& path, WaveTextType type, WaveTextSeparator separator,
                                           WaveformData& data)
{
    std::vector<uint8_t> bytes;
    try {
        bytes = ReadFileBytes(path);
    } catch (const ArchiveError&) {
        // An unreadable file reports 0 accepted lines.
        return {WAVE_MSG_OPEN_FAILED, 0};
    }
    return Import(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), type, separator,
                  data);
}

bool ExportTextFile(const std::string& path, const WaveformData& data, WaveTextType type,
                    WaveTextSeparator separator)
{
    const int message = CWaveformText::ExportFile(path, data, type, separator);
    if (message != WAVE_MSG_NONE)
        ShowPrompt(WaveformMessageText(message));
    return message == WAVE_MSG_NONE;
}

bool ImportTextFile(const std::string& path, WaveTextType type, WaveTextSeparator separator, WaveformData& data)
{
    const WaveImportResult result = CWaveformText::ImportFile(path, type, separator, data);
    if (result.message != WAVE_MSG_NONE)
        ShowPrompt(WaveformMessageText(result.message, result.accepted));
    return result.message == WAVE_MSG_NONE;
}
