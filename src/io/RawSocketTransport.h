#pragma once
// A raw SCPI socket: commands and replies are newline-terminated text on a
// TCP connection (port 5025 on most LAN instruments); binary blocks end after
// their declared length. The session's timeout is the deadline of every
// wait, pushed back whenever a byte arrives.
//
// Failures leave the system's error number (ECONNREFUSED, ETIMEDOUT, ...) and
// a text "(LAN <operation> error): " followed by what went wrong.

#include "io/InstrumentTransport.h"
#include "io/StreamChannel.h"

class CRawSocketTransport final : public CInstrumentTransport {
public:
    CRawSocketTransport(IoLastError& error, std::string host, int port);

    int Type() const override;
    int Open(TransportSettings& settings) override;
    int Close() override;
    int Write(const std::string& command) override;
    int Query(const std::string& command, std::string& reply, int maxLen) override;
    int ReadRaw(uint8_t* buffer, int maxLen, int& count) override;
    int Clear() override;
    void SetTimeout(int milliseconds) override { m_channel.SetTimeout(milliseconds); }
    bool ReadsRepliesWhole() const override { return true; }

private:
    int Fail(int status, const char* operation);

    std::string m_host;
    int m_port;
    CStreamChannel m_channel;
};
