/*
 * Name checks, message texts and command sequences for storing waveforms on the AC power source
 * and deleting them there. After every command the source returns 0 for, SourceRefusal reads the
 * source's error queue, and a nonzero result counts as a failure. StoreWaveform defines the name
 * unless replacing, downloads the points, and deletes a freshly defined name again on failure.
 * DeleteStoredWaveform can refuse to delete the active shape. DownloadPoints turns the data set
 * into the point list sent to the source.
 */
#include "waveform/WaveformDownload.h"

#include <cctype>

#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Text.h"
#include "waveform/WaveformConversion.h"
#include "waveform/WaveformModifiers.h"

namespace {

// The cast to unsigned char keeps characters above 127 out of the negative range that isalpha and
// isdigit do not accept.
bool IsLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool IsDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

// 0 when the source took the last command; else its error number, with its
// text in sourceText. A failed read of the queue counts as a refusal.
int SourceRefusal(CACPowerSource& source, std::string* sourceText)
{
    std::string message;
    int number;
    try {
        // An exception while reading the queue becomes error -1, with the exception text as the
        // message.
        number = source.ReadErrorMessage(message);
    } catch (const std::exception& e) {
        message = e.what();
        number = -1;
    }
    // sourceText may be null and is written only on a refusal.
    if (number != 0 && sourceText)
        *sourceText = TrimRight(message);
    return number;
}

} // namespace

std::string WaveformDownloadMessageText(int message)
{
    switch (message) {
    case WAVE_MSG_DOWNLOAD_FAILED: return "Error downloading the waveform to the source. ";
    case WAVE_MSG_BAD_NAME: return "Non-alphanumeric chars and initial digits not permitted.";
    case WAVE_MSG_DELETE_FAILED: return "Error deleting user waveform from Source.";
    case WAVE_MSG_CATALOG_FAILED: return "Error fetching waveform list from Source.";
    case WAVE_MSG_DOWNLOADED:
        return "The waveform download was sucessfull.\nTo make this waveform the Active Waveshape, select it from the "
               "list of waveshapes on the main screen.";
    case WAVE_MSG_DELETE_ACTIVE:
        return "Error: Can not delete the active waveform.\nThe waveform you have selected to delete is currenty in "
               "use. Select a different waveform from the main screen and try again.";
    default: return "";
    }
}

// Returns the index of the first invalid character; "1abc" gives 0, "ab-c" gives 2, and an empty
// name gives npos.
size_t FindBadNameCharacter(std::string_view name)
{
    for (size_t i = 0; i < name.size(); ++i) {
        const bool ok = i == 0 ? IsLetter(name[i]) : IsLetter(name[i]) || IsDigit(name[i]);
        if (!ok)
            return i;
    }
    return std::string_view::npos;
}

std::string BadNameMessage(std::string_view typed)
{
    // For example "9x" gives "\"9x\" :" followed by the bad-name text.
    return "\"" + std::string(typed) + "\" :" + WaveformDownloadMessageText(WAVE_MSG_BAD_NAME);
}

// substr clamps the length, so names shorter than WAVE_NAME_LENGTH come back whole.
std::string CutWaveformName(std::string_view name) { return std::string(name.substr(0, WAVE_NAME_LENGTH)); }

bool SameWaveformName(std::string_view a, std::string_view b) { return ToUpperAscii(a) == ToUpperAscii(b); }

int StoreWaveform(CACPowerSource& source, const std::string& name, bool replace, const double* points, int count,
                  std::string* sourceText)
{
    if (!replace) {
        // The error queue is read only when the command itself returned 0; a nonzero return skips
        // the read, so sourceText stays as it was.
        if (source.DefineWaveform(name) != 0 || SourceRefusal(source, sourceText) != 0)
            return WAVE_STORE_DEFINE_FAILED;
    }
    if (source.DownloadWaveform(name, points, count) != 0 || SourceRefusal(source, sourceText) != 0) {
        // A name defined for these points is deleted again, so the source's
        // catalogue is as before; the refusal's text is what the user sees.
        if (!replace && source.DeleteWaveform(name) == 0)
            SourceRefusal(source, nullptr);
        // After a failed download of a name that is being replaced, the name stays defined on the
        // source.
        return WAVE_STORE_SEND_FAILED;
    }
    // The wait follows only a successful download; both failure paths return without it.
    CurrentClock().Sleep(WAVE_STORE_WAIT_MS);
    return WAVE_STORE_DONE;
}

WaveformDeleteResult DeleteStoredWaveform(CACPowerSource& source, const std::string& name, bool refuseActive,
                                          std::string* sourceText)
{
    std::string active;
    // If the active shape cannot be read, no check is made and the delete goes ahead.
    if (refuseActive && source.GetShape(active) == 0 && SameWaveformName(TrimBoth(active), name))
        return WaveformDeleteResult::Active;
    const bool refused = source.DeleteWaveform(name) != 0 || SourceRefusal(source, sourceText) != 0;
    // The wait also follows a refused delete.
    CurrentClock().Sleep(WAVE_STORE_WAIT_MS);
    return refused ? WaveformDeleteResult::Refused : WaveformDeleteResult::Deleted;
}

std::vector<double> DownloadPoints(const WaveformData& data, CRandomSource& random)
{
    WaveformData shown = data;
    // Harmonics become samples only when both modes are harmonics; otherwise the stored samples
    // are used as they are. The caller's data stay unchanged because the conversion runs on a
    // copy.
    if (shown.displayMode == WAVE_MODE_HARMONICS && shown.editMode == WAVE_MODE_HARMONICS)
        HarmonicsToSamples(shown);
    shown.displayMode = WAVE_MODE_SAMPLES;
    std::vector<double> points;
    points.reserve(WAVE_SAMPLE_COUNT);
    // Only the y value of each modified point is sent.
    for (const WavePoint& point : ApplyModifiers(shown, WaveXAxis::Samples, random))
        points.push_back(point.y);
    return points;
}
