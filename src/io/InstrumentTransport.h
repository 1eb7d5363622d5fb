#pragma once
// One way of carrying SCPI text to an instrument. The session holds the open
// transport behind this interface and never asks which one it holds; each
// transport lives in its own file pair (VendorTransport, NiGpibTransport,
// SerialTransport, SimulatedTransport, RawSocketTransport,
// PrologixTransport).
//
// Transfers never throw. They return a session status (IoStatus.h) and
// leave the number and text of a failure in the error record the session
// shares with its transports, so the session reports exactly what the
// transport said.

#include <cstdint>
#include <memory>
#include <string>

// The last failure of the session and its transports.
struct IoLastError {
    int number = 0;
    std::string text;

    void Clear()
    {
        number = 0;
        text.clear();
    }
    void Set(int errorNumber, std::string errorText)
    {
        number = errorNumber;
        text = std::move(errorText);
    }
};

// What a transport needs to open: the session's connection settings.
struct TransportSettings {
    std::string interfaceName;
    int address = 5;
    int timeoutMs = 5000;
    int boardIndex = 0;
    int baudRate = 9600;
    int parity = 0;
    int comPort = 1;
};

// What a transport's auto-detection step may ask of the session: candidates
// are opened through the session so that its settings follow the scan.
class CTransportScanHost {
public:
    // Stores the settings in the session and opens there (closing what is
    // open); a session status.
    virtual int OpenCandidate(int ioType, const std::string& name, int address, int timeoutMs) = 0;
    virtual void SetCandidateTimeout(int milliseconds) = 0;
    virtual void SetCandidateBoard(int boardIndex) = 0;
    // Closes the session's connection when one is open.
    virtual void CloseCandidate() = 0;
    // The transport opened a candidate itself: the session counts it open
    // with this COM port (-1 records that the candidates ran out).
    virtual void AdoptCandidate(int comPort) = 0;
    virtual void SetCandidateComPort(int comPort) = 0;
    virtual TransportSettings CandidateSettings() const = 0;

protected:
    ~CTransportScanHost() = default;
};

class CInstrumentTransport {
public:
    explicit CInstrumentTransport(IoLastError& error)
        : m_error(error)
    {
    }
    virtual ~CInstrumentTransport() = default;
    CInstrumentTransport(const CInstrumentTransport&) = delete;
    CInstrumentTransport& operator=(const CInstrumentTransport&) = delete;

    // The IO type (IoStatus.h) this transport carries.
    virtual int Type() const = 0;

    // Opens with the settings; may round the timeout into settings.timeoutMs.
    virtual int Open(TransportSettings& settings) = 0;
    // Closes what is open and releases what the transport holds; a status.
    virtual int Close() = 0;
    // The transport holds something (a loaded library) even while closed.
    virtual bool HoldsResources() const { return false; }

    // Sends one command with the transport's message end.
    virtual int Write(const std::string& command) = 0;
    // Sends and reads one reply (at most maxLen bytes); logs the reply.
    virtual int Query(const std::string& command, std::string& reply, int maxLen) = 0;
    // Reads a raw block (binary data) after a command was written; count 0
    // where the transport has no such read.
    virtual int ReadRaw(uint8_t* buffer, int maxLen, int& count)
    {
        (void)buffer;
        (void)maxLen;
        count = 0;
        return 0;
    }
    // Reads up to and including the first byte that is one of the
    // terminators; 0 where the transport reads no chunks. timedOut tells
    // that the chunk ended because nothing came before the timeout.
    virtual int ReadChunk(uint8_t* buffer, const std::string& terminators, int maxLen, bool& timedOut)
    {
        (void)buffer;
        (void)terminators;
        (void)maxLen;
        timedOut = false;
        return 0;
    }
    // A text reply must be read to its end here: a stream has no place to
    // leave the rest of a long reply, so a read of fewer bytes fails. A GPIB
    // read of n bytes takes the first n and the device drops the rest.
    virtual bool ReadsRepliesWhole() const { return false; }
    // Device clear; 0 or a status with the error record filled.
    virtual int Clear() { return 0; }
    // A timeout set while the connection is open.
    virtual void SetTimeout(int milliseconds) { (void)milliseconds; }

    // One step of auto-detection over this transport's candidates: 0 with a
    // candidate open, -1 when they are exhausted, or a library's error.
    virtual int ScanNext(CTransportScanHost& host, std::string& interfaceName, int& address, bool restart,
                         int timeoutMs)
    {
        (void)host;
        (void)interfaceName;
        (void)address;
        (void)restart;
        (void)timeoutMs;
        return -1;
    }

    int LastErrorNumber() const { return m_error.number; }
    const std::string& LastErrorText() const { return m_error.text; }

protected:
    void SetLastError(int number, std::string text) { m_error.Set(number, std::move(text)); }
    void ClearLastError() { m_error.Clear(); }
    // Records a received reply in the command log.
    static void LogReply(const std::string& reply);

    IoLastError& m_error;
};

// The transport for an IO type, or null for an unknown type.
std::unique_ptr<CInstrumentTransport> MakeTransport(int ioType, IoLastError& error);
