#pragma once
// Storing arbitrary waveforms in the source's list of user waveshapes and
// deleting them: the name rules, the command order and the waits that the
// download dialog and acsrc-cli share.
//
// The source reports a refused TRAC command (a full list, an illegal name,
// the active shape) in its error queue, not on the transport, so every TRAC
// command is followed by a read of the queue and a reported error counts as
// a failure. Without that check a refused download would be reported as a
// success.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "waveform/WaveformData.h"

class CACPowerSource;
class CRandomSource;

enum WaveformDownloadMessage : int {
    WAVE_MSG_DOWNLOAD_FAILED = 133,
    WAVE_MSG_BAD_NAME = 146,
    WAVE_MSG_DELETE_FAILED = 147,
    WAVE_MSG_CATALOG_FAILED = 148,
    WAVE_MSG_DOWNLOADED = 1169,
    WAVE_MSG_DELETE_ACTIVE = 1178,
};
// The message's text; "" for other numbers.
std::string WaveformDownloadMessageText(int message);

// A stored waveform's name is cut to this many characters.
constexpr size_t WAVE_NAME_LENGTH = 12;
// The source stores a waveform (or forgets one) in this time.
constexpr int WAVE_STORE_WAIT_MS = 3000;

// The index of the first character that breaks the name rule (a letter
// first, then letters and digits), or std::string_view::npos.
size_t FindBadNameCharacter(std::string_view name);
// The refusal shown while typing: the typed text in double quotes, " :" and
// message 146.
std::string BadNameMessage(std::string_view typed);
std::string CutWaveformName(std::string_view name);
// Exact match, any case.
bool SameWaveformName(std::string_view a, std::string_view b);

// How a download ends; the dialog's result codes.
enum WaveformStoreResult : int {
    WAVE_STORE_DONE = 1,
    WAVE_STORE_CLOSED = 2,
    WAVE_STORE_DEFINE_FAILED = -2,
    WAVE_STORE_SEND_FAILED = -3,
};

// Defines name (unless replacing) and sends the points as one "TRAC" command,
// each point as ",%9.4g"; after success waits WAVE_STORE_WAIT_MS on the
// clock. When the source refuses the points of a name it has just defined,
// the name is deleted again ("TRAC:DEL") and the error queue read. The name is used as given (cut it first). sourceText receives the
// source's error text when it refused a command.
int StoreWaveform(CACPowerSource& source, const std::string& name, bool replace, const double* points, int count,
                  std::string* sourceText = nullptr);

enum class WaveformDeleteResult { Deleted, Active, Refused };
// With refuseActive, the shape on the source's output ("FUNC?", any case)
// is refused without sending anything (Active). Else sends "TRAC:DEL name",
// then waits WAVE_STORE_WAIT_MS whether the source took it or not.
WaveformDeleteResult DeleteStoredWaveform(CACPowerSource& source, const std::string& name, bool refuseActive,
                                          std::string* sourceText = nullptr);

// The 1024 points the editor shows in its samples display, as a download
// sends them: the samples (rebuilt from the harmonics when the harmonics are
// the edited form and on display), with scale, noise and clip level applied.
std::vector<double> DownloadPoints(const WaveformData& data, CRandomSource& random);
