/*
 * Carries newline-terminated commands over a TCP connection whose host and port are fixed at
 * construction. Open connects using only the session's timeout. Query writes and then reads one
 * line, while ReadRaw reads one message without sending anything first. Failures are recorded
 * through Fail as the channel's error number plus "(LAN <operation> error)" text.
 */
#include "io/RawSocketTransport.h"

#include "io/IoStatus.h"
#include "platform/Format.h"

CRawSocketTransport::CRawSocketTransport(IoLastError& error, std::string host, int port)
    : CInstrumentTransport(error), m_host(std::move(host)), m_port(port)
{
}

int CRawSocketTransport::Type() const { return Lan; }

int CRawSocketTransport::Fail(int status, const char* operation)
{
    SetLastError(m_channel.ErrorNumber(), Format("(LAN %s error): %s.", operation, m_channel.ErrorText().c_str()));
    return status;
}

// Only timeoutMs is taken from settings; host and port come from the constructor. Open does not
// close an earlier connection first.
int CRawSocketTransport::Open(TransportSettings& settings)
{
    ClearLastError();
    if (!m_channel.ConnectTcp(m_host, m_port, settings.timeoutMs))
        return Fail(IO_OPEN_FAILED, "open");
    return IO_OK;
}

int CRawSocketTransport::Close()
{
    m_channel.Close();
    return IO_OK;
}

int CRawSocketTransport::Write(const std::string& command)
{
    ClearLastError();
    // The newline is added here, so callers pass commands without a terminator.
    if (!m_channel.WriteAll(command + '\n'))
        return Fail(IO_WRITE_FAILED, "write");
    return IO_OK;
}

int CRawSocketTransport::Query(const std::string& command, std::string& reply, int maxLen)
{
    // Write clears the last error itself, and its nonzero failure status is passed back unchanged.
    if (const int status = Write(command))
        return status;
    if (!m_channel.ReadLine(reply, maxLen)) {
        reply.clear();
        // What is left of a reply that failed must not become the next one.
        m_channel.DiscardInput();
        return Fail(IO_READ_FAILED, "read");
    }
    LogReply(reply);
    return IO_OK;
}

int CRawSocketTransport::ReadRaw(uint8_t* buffer, int maxLen, int& count)
{
    ClearLastError();
    // No request is written first; the bytes must already be on their way, e.g. after a Write.
    if (!m_channel.ReadMessage(buffer, maxLen, count)) {
        m_channel.DiscardInput();
        return Fail(IO_READ_FAILED, "read");
    }
    return IO_OK;
}

int CRawSocketTransport::Clear()
{
    // A socket has no device clear; dropping what was not read yet gives
    // the next query a clean start.
    ClearLastError();
    m_channel.DiscardInput();
    return 0;
}
