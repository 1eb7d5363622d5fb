#pragma once
// Base of every instrument driver. Owns the I/O session and offers the
// IEEE-488.2 common commands, the error queue with its text table, and the
// query and write helpers the AC source driver builds on.
//
// Two kinds of operation: those that return a status (0 = success, else the
// session's status) and never throw, and those that throw CAcSrcException
// (number = status, message = the session's last error text).

#include <string>

#include "io/AcSrcException.h"
#include "io/InstrumentIO.h"

class CInstrument {
public:
    CInstrument() = default;
    virtual ~CInstrument();
    CInstrument(const CInstrument&) = delete;
    CInstrument& operator=(const CInstrument&) = delete;

    // The settings record: name, model, then the session's record.
    virtual void Serialize(ArchiveWriter& archive) const;
    virtual void Deserialize(ArchiveReader& archive);

    // Connection (forwarded to the session).
    virtual int Close();
    virtual int Open();
    virtual int OpenGpib(int ioType, const std::string& name, int address, int timeoutMs);
    virtual int OpenWithSettings(int ioType, const std::string& name, int address, int timeoutMs, int boardIndex,
                                 int baudRate, int parity, int comPort);
    virtual void ShowCommandLog(bool show);
    virtual void DeviceClear();

    // Common commands; these throw on a failed transfer.
    virtual int ClearStatus();
    virtual int Reset();
    virtual short SelfTest();
    virtual std::string Identify();
    virtual void SetOutputState(bool on);
    virtual int GetOutputState();
    virtual int RefreshWaveformList();
    int Save(int number);   // status
    int Recall(int number); // status
    void Trigger();         // a failure is ignored
    // The model field of a fresh "*IDN?" (always this class's Identify).
    std::string GetModelFromIdn();

    // Error queue. Both read "SYST:ERR?" until the source answers 0 and
    // return the last nonzero number (0 when there was none); they throw
    // when a query fails.
    virtual short ReadErrorQueue();
    short ReadErrorMessage(std::string& message);
    static std::string GetErrorText(short number);

    // Helpers.
    std::string QueryText(const std::string& command);
    // As QueryText with up to maxLen reply bytes; the timeout is raised to
    // maxLen ms (at most 64000) for the call and restored afterwards.
    std::string QueryTextLong(const std::string& command, int maxLen);
    int QueryDouble(const std::string& command, double& value);
    int SendValue(const std::string& header, double value);
    // Write with the timeout raised to one millisecond per command byte.
    int WriteLong(const std::string& command);
    // Write or query (at most 256 reply bytes) that throw on failure.
    void WriteOrThrow(const std::string& command);
    void QueryOrThrow(const std::string& command, std::string& reply);

    // How a reply is read where a number is expected. Leniently, as the
    // program's windows read it (the leading number, the rest ignored, 0
    // when there is none), or strictly (acsrc-cli): a reply that is not one
    // number is then a CAcSrcException, "the source answered "TEXT" where a
    // number was expected", also from QueryDouble.
    void SetStrictNumberReplies(bool strict) { m_strictNumbers = strict; }

    // Accessors without I/O.
    const std::string& GetModel() const { return m_model; }
    void SetModel(const std::string& model) { m_model = model; }
    const std::string& GetName() const { return m_name; }
    int GetIoType() const { return m_session.GetIoType(); }
    int GetAddress() const { return m_session.GetAddress(); }
    int GetTimeout() const { return m_session.GetTimeout(); }
    const std::string& GetInterfaceName() const { return m_session.GetInterfaceName(); }
    CInstrumentIO& Session() { return m_session; }
    const CInstrumentIO& Session() const { return m_session; }

protected:
    static constexpr int kReplyLength = 256;

    // Throws the session's last error with the given status.
    [[noreturn]] void ThrowSessionError(int status) const;
    // A reply where a number (a whole number) is expected, read as
    // SetStrictNumberReplies says.
    double ReplyToDouble(const std::string& reply) const;
    int ReplyToInt(const std::string& reply) const;

private:
    short DrainErrorQueue(std::string* firstReply);

    std::string m_name;
    std::string m_model;
    CInstrumentIO m_session;
    bool m_strictNumbers = false;
};
