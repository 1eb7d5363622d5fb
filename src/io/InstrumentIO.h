#pragma once
// The one connection between the program and an instrument. It hides which
// transport carries the SCPI text (the maker's GPIB library, NI-488.2, a
// serial port, a LAN socket, a Prologix GPIB adapter, or none in simulated
// operation): it holds the open transport as one CInstrumentTransport. It
// keeps the connection settings that the settings file stores, and feeds
// every command and reply to the command log.
//
// Transfers never throw: they return a status (IoStatus.h) and leave the
// number and text of the failure in the last error fields. The driver layer
// turns a nonzero status into a CAcSrcException.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/InstrumentTransport.h"
#include "io/IoStatus.h"

class ArchiveReader;
class ArchiveWriter;

class CInstrumentIO final : private CTransportScanHost {
public:
    // The connection settings a user chooses (the settings record without
    // the data and stop bits, which nothing but the record changes).
    struct ConnectionSettings {
        int ioType;
        std::string interfaceName;
        int address;
        int timeout;
        int boardIndex;
        int baudRate;
        int parity;
        int comPort;
    };

    CInstrumentIO();
    ~CInstrumentIO();
    CInstrumentIO(const CInstrumentIO&) = delete;
    CInstrumentIO& operator=(const CInstrumentIO&) = delete;

    // Connection settings and state.
    int SetTimeout(int milliseconds);
    int GetTimeout() const { return m_timeout; }
    int SetAddress(int address);
    int GetAddress() const { return m_address; }
    int SetInterface(const std::string& name, int ioType);
    // Stores the serial settings and the NI-488.2 board without opening.
    void SetPortSettings(int comPort, int baudRate, int parity, int boardIndex);
    ConnectionSettings GetConnectionSettings() const;
    // Stores every setting as given, without the range checks of the single
    // setters (it puts back what GetConnectionSettings returned); opens
    // nothing.
    void SetConnectionSettings(const ConnectionSettings& settings);
    const std::string& GetInterfaceName() const { return m_interfaceName; }
    int GetIoType() const { return m_ioType; }
    int GetLastErrorNumber() const { return m_error.number; }
    const std::string& GetLastErrorText() const { return m_error.text; }
    bool IsOpen() const { return m_open; }
    int GetBoardIndex() const { return m_boardIndex; }
    int GetBaudRate() const { return m_baudRate; }
    int GetParity() const { return m_parity; }
    int GetComPort() const { return m_comPort; }
    int GetDataBits() const { return m_dataBits; }
    int GetStopBits() const { return m_stopBits; }

    // The settings record: address, baud rate, data bits, board index,
    // interface name, IO type, parity, COM port, stop bits, timeout.
    void Serialize(ArchiveWriter& archive) const;
    // Loads the record; the session is closed afterwards and opens nothing.
    void Deserialize(ArchiveReader& archive);

    // Connection.
    int Open();
    int OpenGpib(int ioType, const std::string& name, int address, int timeoutMs);
    int OpenWithSettings(int ioType, const std::string& name, int address, int timeoutMs, int boardIndex, int baudRate,
                         int parity, int comPort);
    int Close();

    // Transfer.
    int Write(const std::string& command);
    int Query(const std::string& command, std::string& reply, int maxLen);
    // Reads a raw block after a command was written (GPIB, LAN and Prologix;
    // serial and simulated operation give count 0).
    int ReadRaw(uint8_t* buffer, int maxLen, int& count);
    // Serial port only: reads up to and including the first byte that is one
    // of the terminators, or maxLen bytes; 0 when nothing arrived. Each chunk
    // leaves its own outcome in the last error fields.
    int ReadSerialChunk(uint8_t* buffer, const std::string& terminators, int maxLen);
    // The last chunk ended because nothing came before the timeout, rather
    // than because the port failed.
    bool LastChunkTimedOut() const { return m_lastChunkTimedOut; }
    // The open transport reads a text reply whole or not at all (a socket,
    // the Prologix adapter).
    bool ReadsRepliesWhole() const { return m_transport && m_transport->ReadsRepliesWhole(); }
    // Throws CAcSrcException on failure.
    void DeviceClear();

    // One step of the auto-detection scan over the candidates of the current
    // IO type: 0 with a connection open to the next candidate (its interface
    // name and address filled in), -1 when the candidates are exhausted, or
    // a library's error number. restart begins at the first candidate.
    int ScanNext(std::string& interfaceName, int& address, bool restart, double timeoutMs);

    // Creates (true) or destroys (false) the command log window.
    void ShowCommandLog(bool show);

private:
    // Makes m_transport the transport of ioType, closing an open connection
    // of another type first; false for an unknown type.
    bool UseTransport(int ioType);
    TransportSettings CurrentSettings() const;
    void MarkOpen();
    void LogCommandText(const std::string& text, bool sent);
    void ClearLastError() { m_error.Clear(); }
    void SetLastError(int number, std::string text) { m_error.Set(number, std::move(text)); }

    // The auto-detection scan runs on the transport and opens candidates
    // through these.
    int OpenCandidate(int ioType, const std::string& name, int address, int timeoutMs) override;
    void SetCandidateTimeout(int milliseconds) override;
    void SetCandidateBoard(int boardIndex) override;
    void CloseCandidate() override;
    void AdoptCandidate(int comPort) override;
    void SetCandidateComPort(int comPort) override;
    TransportSettings CandidateSettings() const override;

    IoLastError m_error;
    int m_ioType = Simulation;
    int m_address = 5;
    int m_timeout = 5000;
    int m_boardIndex = 0;
    int m_baudRate = 9600;
    int m_comPort = 1;
    int m_dataBits = 8;
    int m_stopBits = 1;
    int m_parity = 0;
    std::string m_interfaceName = "zqib7";
    bool m_open = false;
    bool m_lastChunkTimedOut = false;
    // The transport of the open connection, or the last one used (which may
    // still hold a loaded library); m_open says whether it is open.
    std::unique_ptr<CInstrumentTransport> m_transport;
};
