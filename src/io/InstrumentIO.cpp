/*
 * Implements the session that keeps the connection settings and passes transfers to one transport
 * chosen by IO type. The settings stay plain fields until Open copies them into a
 * TransportSettings for the transport that MakeTransport builds. The session and that transport
 * write their failures into the one shared m_error record. m_open gates every transfer, so Open
 * must succeed before Write, Query, ReadRaw, ReadSerialChunk or DeviceClear do anything. Serialize
 * and Deserialize keep one fixed field order for the settings record.
 */
#include "io/InstrumentIO.h"

#include <algorithm>
#include <vector>

#include "io/AcSrcException.h"
#include "platform/Archive.h"
#include "platform/CommandLog.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

namespace {

constexpr int kMaxTimeout = 64000;
constexpr int kMinAddress = 1;
constexpr int kMaxAddress = 32;

} // namespace

CInstrumentIO::CInstrumentIO() = default;

CInstrumentIO::~CInstrumentIO()
{
    // A closed transport may still hold a loaded library, so Close also runs then; a session that
    // was never opened and holds nothing skips it.
    if (m_open || (m_transport && m_transport->HoldsResources()))
        Close();
}

int CInstrumentIO::SetTimeout(int milliseconds)
{
    // A value outside 0 to kMaxTimeout leaves the timeout unchanged and still returns IO_OK.
    if (milliseconds < 0 || milliseconds > kMaxTimeout)
        return IO_OK;
    m_timeout = milliseconds;
    // Only a transport of the current IO type takes the new timeout at once; any other gets it
    // through the settings at the next Open.
    if (m_transport && m_transport->Type() == m_ioType)
        m_transport->SetTimeout(milliseconds);
    return IO_OK;
}

int CInstrumentIO::SetAddress(int address)
{
    // Only addresses 1 to 32 are stored; 0 or 33 return IO_RANGE and keep the old address.
    if (address < kMinAddress || address > kMaxAddress)
        return IO_RANGE;
    m_address = address;
    return IO_OK;
}

int CInstrumentIO::SetInterface(const std::string& name, int ioType)
{
    // Stores only; the transport changes to the new IO type at the next Open, ScanNext, or Close
    // of a closed session.
    m_interfaceName = name;
    m_ioType = ioType;
    return IO_OK;
}

void CInstrumentIO::SetPortSettings(int comPort, int baudRate, int parity, int boardIndex)
{
    m_comPort = comPort;
    m_baudRate = baudRate;
    m_parity = parity;
    m_boardIndex = boardIndex;
}

CInstrumentIO::ConnectionSettings CInstrumentIO::GetConnectionSettings() const
{
    // Aggregate initialization follows the member order of ConnectionSettings, which is mostly
    // ints, so reordering the struct would silently swap values rather than fail to compile.
    return {m_ioType, m_interfaceName, m_address, m_timeout, m_boardIndex, m_baudRate, m_parity, m_comPort};
}

void CInstrumentIO::SetConnectionSettings(const ConnectionSettings& settings)
{
    m_ioType = settings.ioType;
    m_interfaceName = settings.interfaceName;
    m_address = settings.address;
    m_timeout = settings.timeout;
    m_boardIndex = settings.boardIndex;
    m_baudRate = settings.baudRate;
    m_parity = settings.parity;
    m_comPort = settings.comPort;
}

void CInstrumentIO::Serialize(ArchiveWriter& archive) const
{
    // The write order is the record format: Deserialize reads the same ten fields in the same
    // order, and changing one without the other shifts every later field.
    archive.WriteInt32(m_address);
    archive.WriteInt32(m_baudRate);
    archive.WriteInt32(m_dataBits);
    archive.WriteInt32(m_boardIndex);
    archive.WriteString(m_interfaceName);
    archive.WriteInt32(m_ioType);
    archive.WriteInt32(m_parity);
    archive.WriteInt32(m_comPort);
    archive.WriteInt32(m_stopBits);
    archive.WriteInt32(m_timeout);
}

void CInstrumentIO::Deserialize(ArchiveReader& archive)
{
    // Read everything first so that a truncated record changes nothing.
    const int address = archive.ReadInt32();
    const int baudRate = archive.ReadInt32();
    const int dataBits = archive.ReadInt32();
    const int boardIndex = archive.ReadInt32();
    std::string interfaceName = archive.ReadString();
    const int ioType = archive.ReadInt32();
    const int parity = archive.ReadInt32();
    const int comPort = archive.ReadInt32();
    const int stopBits = archive.ReadInt32();
    const int timeout = archive.ReadInt32();

    // An open connection is closed before its settings are replaced, so the session never holds
    // loaded settings for a connection opened with others.
    if (m_open)
        Close();
    m_address = address;
    m_baudRate = baudRate;
    m_dataBits = dataBits;
    m_boardIndex = boardIndex;
    m_interfaceName = std::move(interfaceName);
    m_ioType = ioType;
    m_parity = parity;
    m_comPort = comPort;
    m_stopBits = stopBits;
    m_timeout = timeout;
    m_open = false;
}

int CInstrumentIO::Open()
{
    // A reopen always starts from a closed connection, so any failure below leaves the session
    // closed.
    if (m_open)
        Close();
    if (!UseTransport(m_ioType))
        return IO_BAD_TYPE;
    // The copy lets the transport round timeoutMs; the rounded value is stored back only after a
    // successful open.
    TransportSettings settings = CurrentSettings();
    const int status = m_transport->Open(settings);
    // A failed open returns the transport's status with m_open still false, and the error record
    // holds what the transport reported.
    if (status != IO_OK)
        return status;
    m_timeout = settings.timeoutMs;
    MarkOpen();
    return IO_OK;
}

bool CInstrumentIO::UseTransport(int ioType)
{
    // An existing transport of the wanted type is reused, together with any library it still
    // holds.
    if (m_transport && m_transport->Type() == ioType)
        return true;
    // The open connection is closed on the transport that carries it.
    if (m_open)
        Close();
    // The new transport gets a reference to m_error, so its failures show through
    // GetLastErrorNumber; an unknown type leaves m_transport null.
    m_transport = MakeTransport(ioType, m_error);
    return m_transport != nullptr;
}

TransportSettings CInstrumentIO::CurrentSettings() const
{
    TransportSettings settings;
    settings.interfaceName = m_interfaceName;
    settings.address = m_address;
    settings.timeoutMs = m_timeout;
    settings.boardIndex = m_boardIndex;
    settings.baudRate = m_baudRate;
    settings.parity = m_parity;
    settings.comPort = m_comPort;
    return settings;
}

// This runs for every IO type, not only GPIB: it stores four settings, then Open uses them along
// with the stored serial and board settings.
int CInstrumentIO::OpenGpib(int ioType, const std::string& name, int address, int timeoutMs)
{
    m_ioType = ioType;
    m_interfaceName = name;
    m_address = address;
    m_timeout = timeoutMs;
    return Open();
}

int CInstrumentIO::OpenWithSettings(int ioType, const std::string& name, int address, int timeoutMs, int boardIndex,
                                    int baudRate, int parity, int comPort)
{
    // These are stored first so that Open, reached through OpenGpib, sees them.
    m_boardIndex = boardIndex;
    m_baudRate = baudRate;
    m_parity = parity;
    m_comPort = comPort;
    return OpenGpib(ioType, name, address, timeoutMs);
}

int CInstrumentIO::Close()
{
    // The record is cleared first so that a clean close reports no earlier failure.
    ClearLastError();
    // An open connection is closed on the transport that carries it, also
    // when the IO type has been switched since it opened. Without one, the
    // transport of the IO type reports what closing means for it.
    const int type = m_open && m_transport ? m_transport->Type() : m_ioType;
    // Example: opened over NiGpib, then SetInterface chose SerialPort. While open, type stays
    // NiGpib and that transport closes. When closed, a leftover transport of another type is
    // replaced by one of m_ioType.
    if (m_transport && m_transport->Type() != type)
        m_transport.reset(); // releases a library an Auto-Detect step loaded
    if (!m_transport)
        m_transport = MakeTransport(type, m_error);
    // An unknown type has no transport, and closing then returns IO_OK; m_open is cleared in every
    // case, even when the transport's close failed.
    const int status = m_transport ? m_transport->Close() : IO_OK;
    m_open = false;
    return status;
}

int CInstrumentIO::Write(const std::string& command)
{
    if (!m_open)
        return IO_NOT_OPEN;
    // The command is logged as sent before the transfer, so it shows in the log even when the
    // write fails.
    LogCommandText(command, true);
    return m_transport->Write(command);
}

int CInstrumentIO::Query(const std::string& command, std::string& reply, int maxLen)
{
    if (!m_open)
        return IO_NOT_OPEN;
    LogCommandText(command, true);
    // The reply starts empty before the transport reads, so none of the caller's old text survives
    // into it.
    reply.clear();
    return m_transport->Query(command, reply, maxLen);
}

int CInstrumentIO::ReadRaw(uint8_t* buffer, int maxLen, int& count)
{
    // count is zeroed before every early return, so callers may read it whatever the status.
    count = 0;
    if (!m_open)
        return IO_NOT_OPEN;
    if (maxLen <= 0)
        return IO_OK;
    return m_transport->ReadRaw(buffer, maxLen, count);
}

int CInstrumentIO::ReadSerialChunk(uint8_t* buffer, const std::string& terminators, int maxLen)
{
    // A closed session or a maxLen of 0 or less returns 0 without updating m_lastChunkTimedOut,
    // which then still describes the previous chunk.
    if (!m_open || maxLen <= 0)
        return 0;
    bool timedOut = false;
    const int count = m_transport->ReadChunk(buffer, terminators, maxLen, timedOut);
    m_lastChunkTimedOut = timedOut;
    return count;
}

void CInstrumentIO::DeviceClear()
{
    if (!m_open) {
        // The session's record is filled first, so the thrown exception and GetLastErrorText carry
        // the same text.
        SetLastError(IO_NOT_OPEN,
                     "Error: The connection to the AC Source has not been opened. Please check the IO settings.");
        throw CAcSrcException(IO_NOT_OPEN, m_error.text);
    }
    // A failing transport clear has already written the shared record, so the exception repeats
    // its number and text.
    if (m_transport->Clear() != 0)
        throw CAcSrcException(m_error.number, m_error.text);
}

void CInstrumentIO::MarkOpen() { m_open = true; }

void CInstrumentIO::ShowCommandLog(bool show) { CommandLog::ShowWindow(show); }

// sent is true for commands; transports record replies with false through LogReply.
void CInstrumentIO::LogCommandText(const std::string& text, bool sent) { CommandLog::Record(text, sent); }

