/*
 * Implements the base driver over its one I/O session. Connection calls pass straight to the
 * session. Common commands go through WriteOrThrow and QueryOrThrow, which turn a nonzero session
 * status into a CAcSrcException carrying the session's last error text. Save, Recall, QueryDouble,
 * SendValue and WriteLong hand back the session status instead of throwing on a failed transfer,
 * and Trigger discards it. Long transfers raise the session timeout through a scoped guard that
 * puts the old value back. ReadErrorQueue and ReadErrorMessage share one queue-draining loop.
 */
#include "instrument/Instrument.h"

#include <algorithm>

#include "platform/Archive.h"
#include "platform/Clock.h"
#include "platform/Format.h"

namespace {

// Upper bound in milliseconds for a raised timeout, however long the transfer.
constexpr int kMaxTimeout = 64000;
// Pause before the first error query on a serial port.
constexpr int kSerialErrorQueueWaitMs = 50;
// A source's error queue holds a few dozen entries; a device that never
// answers 0 must not keep the program reading forever.
constexpr int kMaxErrorQueueReads = 100;

// Restores the session timeout when it goes out of scope, also on failure.
class TimeoutRaise {
public:
    // Only raises the timeout, never lowers it. A wanted value at or below the current timeout
    // leaves it alone; a larger one is capped at 64000, so wanting 100000 sets 64000. The
    // destructor restores the saved value in every case.
    TimeoutRaise(CInstrumentIO& session, size_t wanted) : m_session(session), m_previous(session.GetTimeout())
    {
        if (wanted > static_cast<size_t>(m_previous))
            m_session.SetTimeout(static_cast<int>(std::min<size_t>(wanted, kMaxTimeout)));
    }
    ~TimeoutRaise() { m_session.SetTimeout(m_previous); }
    TimeoutRaise(const TimeoutRaise&) = delete;
    TimeoutRaise& operator=(const TimeoutRaise&) = delete;

private:
    CInstrumentIO& m_session;
    int m_previous;
};

} // namespace

CInstrument::~CInstrument() = default;

void CInstrument::Serialize(ArchiveWriter& archive) const
{
    archive.WriteString(m_name);
    archive.WriteString(m_model);
    m_session.Serialize(archive);
}

// Name and model are read into locals and assigned only after the session record has been read, so
// if the session's Deserialize throws, the old name and model stay.
void CInstrument::Deserialize(ArchiveReader& archive)
{
    std::string name = archive.ReadString();
    std::string model = archive.ReadString();
    m_session.Deserialize(archive);
    m_name = std::move(name);
    m_model = std::move(model);
}

int CInstrument::Close() { return m_session.Close(); }
int CInstrument::Open() { return m_session.Open(); }

int CInstrument::OpenGpib(int ioType, const std::string& name, int address, int timeoutMs)
{
    return m_session.OpenGpib(ioType, name, address, timeoutMs);
}

int CInstrument::OpenWithSettings(int ioType, const std::string& name, int address, int timeoutMs, int boardIndex,
                                  int baudRate, int parity, int comPort)
{
    return m_session.OpenWithSettings(ioType, name, address, timeoutMs, boardIndex, baudRate, parity, comPort);
}

void CInstrument::ShowCommandLog(bool show) { m_session.ShowCommandLog(show); }
void CInstrument::DeviceClear() { m_session.DeviceClear(); }

void CInstrument::ThrowSessionError(int status) const
{
    throw CAcSrcException(status, m_session.GetLastErrorText());
}

void CInstrument::WriteOrThrow(const std::string& command)
{
    if (const int status = m_session.Write(command))
        ThrowSessionError(status);
}

void CInstrument::QueryOrThrow(const std::string& command, std::string& reply)
{
    if (const int status = m_session.Query(command, reply, kReplyLength))
        ThrowSessionError(status);
}

int CInstrument::ClearStatus()
{
    WriteOrThrow("*CLS");
    return 0;
}

int CInstrument::Reset()
{
    WriteOrThrow("*RST");
    return 0;
}

short CInstrument::SelfTest() { return static_cast<short>(TextToInt(QueryText("*TST?"))); }

std::string CInstrument::Identify() { return QueryText("*IDN?"); }

void CInstrument::SetOutputState(bool on) { WriteOrThrow(on ? "OUTP:STAT 1" : "OUTP:STAT 0"); }

int CInstrument::GetOutputState() { return ReplyToInt(QueryText("OUTP:STAT?")); }

int CInstrument::RefreshWaveformList() { return 0; }

int CInstrument::Save(int number) { return m_session.Write(Format("*SAV %d", number)); }
int CInstrument::Recall(int number) { return m_session.Write(Format("*RCL %d", number)); }
void CInstrument::Trigger() { m_session.Write("*TRG"); }

// The qualified call skips any override of Identify. For the reply "X,Y,Z" the field between the
// first and second comma gives "Y". With no second comma, everything after the first is returned;
// with no comma at all, the result is empty.
std::string CInstrument::GetModelFromIdn()
{
    const std::string reply = CInstrument::Identify();
    const size_t firstComma = reply.find(',');
    if (firstComma == std::string::npos)
        return {};
    const size_t fieldEnd = reply.find(',', firstComma + 1);
    return reply.substr(firstComma + 1, fieldEnd == std::string::npos ? std::string::npos : fieldEnd - firstComma - 1);
}

// On a serial port it waits 50 ms first, then reads at most 100 replies and stops at the first one
// that reads as 0. The caller's firstReply gets the very first reply, even when that is 0. The
// numbers are read with TextToInt, not ReplyToInt, so strict number replies do not apply here.
short CInstrument::DrainErrorQueue(std::string* firstReply)
{
    if (m_session.GetIoType() == SerialPort)
        CurrentClock().Sleep(kSerialErrorQueueWaitMs);
    short last = 0;
    for (int read = 0; read < kMaxErrorQueueReads; ++read) {
        const std::string reply = QueryText("SYST:ERR?");
        if (firstReply && read == 0)
            *firstReply = reply;
        const short number = static_cast<short>(TextToInt(reply));
        if (number == 0)
            break;
        last = number;
    }
    return last;
}

short CInstrument::ReadErrorQueue() { return DrainErrorQueue(nullptr); }

// The message comes from the first reply, while the returned number is the last nonzero one. A
// first reply of -222,"Data out of range" gives the message prefix followed by "Data out of range"
// with its quotes.
short CInstrument::ReadErrorMessage(std::string& message)
{
    std::string firstReply;
    const short last = DrainErrorQueue(&firstReply);
    const size_t comma = firstReply.find(',');
    message = "Error returned from AC source:" + (comma == std::string::npos ? firstReply : firstReply.substr(comma + 1));
    return last;
}

std::string CInstrument::QueryText(const std::string& command)
{
    std::string reply;
    QueryOrThrow(command, reply);
    return reply;
}

// The guard lives in its own block, so the timeout is already restored when ThrowSessionError
// runs. A negative maxLen counts as 0 for the timeout and so leaves it unchanged, but it is still
// passed to Query as given.
std::string CInstrument::QueryTextLong(const std::string& command, int maxLen)
{
    std::string reply;
    int status;
    {
        TimeoutRaise raise(m_session, static_cast<size_t>(std::max(maxLen, 0)));
        status = m_session.Query(command, reply, maxLen);
    }
    if (status)
        ThrowSessionError(status);
    return reply;
}

// On a failed transfer, value is left untouched and the status is returned.
int CInstrument::QueryDouble(const std::string& command, double& value)
{
    std::string reply;
    const int status = m_session.Query(command, reply, kReplyLength);
    if (status == 0)
        value = ReplyToDouble(reply);
    return status;
}

// %g keeps six significant digits, so 120.123456 is sent as "120.123".
int CInstrument::SendValue(const std::string& header, double value)
{
    return m_session.Write(Format("%s %g", header.c_str(), value));
}

// A 5000-byte command raises a shorter timeout to 5000 ms for this write only.
int CInstrument::WriteLong(const std::string& command)
{
    TimeoutRaise raise(m_session, command.size());
    return m_session.Write(command);
}
