// Array measurements: the voltage and current waveforms and the harmonic
// spectra. Three transfer forms:
//   - text: a list of numbers separated by commas and blanks;
//   - binary (waveforms, when the capability word allows it and the
//     transport is not the serial port): "form:data real;bord swap" makes the
//     source answer with a definite-length block of little-endian floats;
//     for its 4096-sample record the header is "#516384", 7 bytes. We read
//     4n + 7 bytes for n samples and leave the rest of the reply unread;
//   - serial: the reply is read as a fixed number of short chunks while the
//     "Please Wait" window shows the progress.
// The fetches never throw: a failure is reported in a message box and the
// count returned is 0.

#include <algorithm>
#include <vector>

#include "instrument/AcPowerSource.h"
#include "platform/Format.h"
#include "platform/Progress.h"

namespace {

constexpr const char* kValueDelimiters = ", ";
constexpr const char* kChunkTerminators = ",\n";
constexpr int kMaxChunk = 17;
constexpr int kWaveformChunks = 4096;
constexpr int kHarmonicChunks = 51;
constexpr int kTextBytesPerValue = 16;
constexpr int kHarmonicTimeoutMs = 32000;
constexpr int kBinaryHeaderBytes = 7;

struct ArrayFetchInfo {
    const char* query;
    bool waveform;
    const char* failurePrefix; // for ToAcSrcException; nullptr: the fixed voltage warning
};

constexpr const char* kVoltageWaveformWarning = "Error fetching measured voltage waveform.";

const ArrayFetchInfo& Info(CACPowerSource::ArrayFetch fetch)
{
    static const ArrayFetchInfo kInfo[] = {
        {"Fetch:arr:volt?", true, nullptr},
        {"Fetch:arr:curr?", true, "Error fetching measured current waveform.\n"},
        {"Fetch:arr:volt:harm?", false, "Error fetching harmonics from source."},
        {"Fetch:arr:volt:Harm:Phas?", false, "Error fetching harmonics from source.\n"},
        {"Fetch:arr:Curr:Harm?", false, "Error fetching harmonics from source.\n"},
        {"Fetch:Arr:Curr:Harm:Phas?", false, "Error fetching harmonics from source.\n"},
        {"Fetch:Arr:Curr:Neut:Harm?", false, "Error fetching harmonics from source.\n"},
        {"Fetch:Arr:Curr:Neut:Harm:Phas?", false, "Error fetching harmonics from source.\n"},
    };
    return kInfo[static_cast<int>(fetch)];
}

// Keeps the session timeout at least at minimum for its lifetime and puts
// the previous value back afterwards, also when the transfer fails.
class TimeoutAtLeast {
public:
    TimeoutAtLeast(CInstrumentIO& session, int minimum) : m_session(session), m_previous(session.GetTimeout())
    {
        if (m_previous < minimum)
            m_session.SetTimeout(minimum);
    }
    ~TimeoutAtLeast() { m_session.SetTimeout(m_previous); }
    TimeoutAtLeast(const TimeoutAtLeast&) = delete;
    TimeoutAtLeast& operator=(const TimeoutAtLeast&) = delete;

private:
    CInstrumentIO& m_session;
    int m_previous;
};

// Opens the "Please Wait" window unless one is shown already, and closes
// the window it opened when it goes out of scope.
class ProgressScope {
public:
    ProgressScope(int estimatedSeconds) : m_window(Service<ProgressWindow>::Get()), m_opened(!m_window.IsOpen())
    {
        if (m_opened)
            m_window.Open(estimatedSeconds);
    }
    ~ProgressScope()
    {
        if (m_opened)
            m_window.Close();
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
    ProgressWindow& Window() { return m_window; }

private:
    ProgressWindow& m_window;
    bool m_opened;
};

// Seconds that chunkCount full chunks take on the line: ten bit times per
// byte (start, eight data or seven data and parity, stop), rounded up.
int SerialEstimateSeconds(int chunkCount, int maxChunk, int baudRate)
{
    const long long bits = 10LL * std::max(chunkCount, 0) * std::max(maxChunk, 0);
    const long long baud = baudRate > 0 ? baudRate : 9600;
    return static_cast<int>(std::min<long long>((bits + baud - 1) / baud, 24 * 3600));
}

} // namespace

short CACPowerSource::ReportArrayFailure(ArrayFetch fetch, std::exception_ptr failure)
{
    const ArrayFetchInfo& info = Info(fetch);
    if (!info.failurePrefix) {
        ToAcSrcException(failure, "");
        ShowPrompt(kVoltageWaveformWarning, PromptIcon::Warning, PromptButtons::Ok);
    } else {
        ToAcSrcException(failure, info.failurePrefix).ReportError(PromptButtons::Ok);
    }
    return 0;
}

void CACPowerSource::QuerySerialBlock(const std::string& command, std::string& reply, const std::string& terminators,
                                      int chunkCount, int maxChunk)
{
    reply.clear();
    if (const int status = Session().Write(command))
        ThrowSessionError(status);
    ProgressScope progress(SerialEstimateSeconds(chunkCount, maxChunk, Session().GetBaudRate()));
    if (maxChunk <= 0)
        return;
    reply.reserve(static_cast<size_t>(std::max(chunkCount, 0)) * static_cast<size_t>(maxChunk));
    std::vector<uint8_t> chunk(static_cast<size_t>(maxChunk));
    // At 9600 baud a waveform takes some 40 s: the chunks are read on the
    // runner's terms, which keeps the program's windows alive meanwhile.
    Service<TransferRunner>::Get().Run([&] {
        for (int i = 0; i < chunkCount; ++i) {
            progress.Window().SetPercent(static_cast<int>(100LL * i / chunkCount));
            const int read = std::min(Session().ReadSerialChunk(chunk.data(), terminators, maxChunk), maxChunk);
            const int error = Session().GetLastErrorNumber();
            if (read <= 0) {
                // A source may send fewer values than chunks are read: the
                // chunk after its last value times out, which ends the reply.
                // A source that sent nothing at all, or a port that failed, is
                // a failure.
                if (error != 0 && (!Session().LastChunkTimedOut() || reply.empty()))
                    throw CAcSrcException(error, "Error fetching last comm error code ;-)");
                break;
            }
            reply.append(reinterpret_cast<const char*>(chunk.data()), static_cast<size_t>(read));
            if (error != 0)
                throw CAcSrcException(error, "Error fetching last comm error code ;-)");
        }
    });
}

int CACPowerSource::ValuesToRead(ArrayFetch fetch, int wanted)
{
    // The source answers with its whole record (4096 samples, 51
    // harmonics) whatever the caller wants. A GPIB read takes the first
    // values only; a stream transport must take all of it, or it would
    // refuse the reply as too long.
    if (!Session().ReadsRepliesWhole())
        return wanted;
    return std::max(wanted, Info(fetch).waveform ? kWaveformChunks : kHarmonicChunks);
}

short CACPowerSource::FetchArray(ArrayFetch fetch, double* values, short n)
{
    if (n <= 0 || !values)
        return 0;
    const ArrayFetchInfo& info = Info(fetch);
    try {
        std::string reply;
        if (GetIoType() == SerialPort) {
            QuerySerialBlock(info.query, reply, kChunkTerminators, info.waveform ? kWaveformChunks : kHarmonicChunks,
                             kMaxChunk);
        } else if (info.waveform && (m_capabilities & (CAP_BINARY_DATA | CAP_SYST_CONF))) {
            return FetchBinaryWaveform(info.query, values, n);
        } else if (info.waveform) {
            reply = QueryTextLong(info.query, kTextBytesPerValue * ValuesToRead(fetch, n));
        } else {
            TimeoutAtLeast raise(Session(), kHarmonicTimeoutMs);
            reply = QueryTextLong(info.query, kTextBytesPerValue * ValuesToRead(fetch, n));
        }
        return ParseValueList(reply, values, n, kValueDelimiters);
    } catch (...) {
        return ReportArrayFailure(fetch, std::current_exception());
    }
}

short CACPowerSource::FetchBinaryWaveform(const char* query, double* values, short n)
{
    WriteOrThrow("form:data real;bord swap");
    WriteOrThrow(query);
    const int size = 4 * n + kBinaryHeaderBytes;
    std::vector<uint8_t> block(static_cast<size_t>(size));
    int count = 0;
    const int status = Session().ReadRaw(block.data(), size, count);
    count = std::clamp(count, 0, size);
    if (status != 0 || count < size || !ParseBinaryBlock(block.data(), static_cast<size_t>(count), values, n)) {
        // Put the source back to text replies before reporting; a block that
        // came short or malformed delivers no values.
        CAcSrcException failure(status ? status : IO_READ_FAILED,
                                status ? Session().GetLastErrorText()
                                : count < size
                                    ? Format("The waveform block ended after %d of %d bytes.", count, size)
                                    : std::string("The waveform block has no valid header."));
        Session().Write("form:data ascii");
        throw failure;
    }
    WriteOrThrow("form:data ascii");
    return n;
}

short CACPowerSource::FetchVoltageWaveform(double* values, short n)
{
    return FetchArray(ArrayFetch::VoltageWaveform, values, n);
}
short CACPowerSource::FetchCurrentWaveform(double* values, short n)
{
    return FetchArray(ArrayFetch::CurrentWaveform, values, n);
}
short CACPowerSource::FetchVoltageHarmonics(double* values, short n)
{
    return FetchArray(ArrayFetch::VoltageHarmonics, values, n);
}
short CACPowerSource::FetchVoltageHarmonicPhases(double* values, short n)
{
    return FetchArray(ArrayFetch::VoltageHarmonicPhases, values, n);
}
short CACPowerSource::FetchCurrentHarmonics(double* values, short n)
{
    return FetchArray(ArrayFetch::CurrentHarmonics, values, n);
}
short CACPowerSource::FetchCurrentHarmonicPhases(double* values, short n)
{
    return FetchArray(ArrayFetch::CurrentHarmonicPhases, values, n);
}
short CACPowerSource::FetchNeutralCurrentHarmonics(double* values, short n)
{
    return FetchArray(ArrayFetch::NeutralCurrentHarmonics, values, n);
}
short CACPowerSource::FetchNeutralCurrentHarmonicPhases(double* values, short n)
{
    return FetchArray(ArrayFetch::NeutralCurrentHarmonicPhases, values, n);
}
