#pragma once
// A byte stream to an instrument or adapter (a TCP socket or a serial
// device) with the reads that message-oriented SCPI needs: a message ends at
// a newline, except a definite-length binary block ("#" + digit count +
// length + bytes), which ends after its declared length (and the newline
// that follows it). Every wait is a deadline of the timeout, pushed back
// whenever a byte arrives; a text reply longer than the caller asked for
// ends the read with an error at once, so a peer that floods endless data
// costs neither memory nor more time than those bytes take. A binary block
// declares its length: the caller gets the part it asked for and the rest
// is read and dropped, up to a bound no reply of this program comes near.
//
// Failures leave a system error number (errno, or ETIMEDOUT / ECONNRESET /
// EMSGSIZE for a missing, cut or oversized reply) and a plain text without
// prefix; the transports compose their own messages from them.

#include <cstdint>
#include <string>
#include <vector>

class CStreamChannel {
public:
    CStreamChannel() = default;
    ~CStreamChannel();
    CStreamChannel(const CStreamChannel&) = delete;
    CStreamChannel& operator=(const CStreamChannel&) = delete;

    // Connects to host:port within timeoutMs (the name lookup included).
    bool ConnectTcp(const std::string& host, int port, int timeoutMs);
    // Opens a serial device raw at 115200 baud, 8 data bits, no parity.
    bool OpenSerialDevice(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }

    void SetTimeout(int milliseconds) { m_timeoutMs = milliseconds; }
    int Timeout() const { return m_timeoutMs; }

    bool WriteAll(const std::string& bytes);
    // One message up to its newline, which is dropped (and a carriage return
    // before it). A message longer than maxLen bytes fails with EMSGSIZE.
    bool ReadLine(std::string& line, int maxLen);
    // One message that may be a binary block: at most maxLen bytes are
    // stored in buffer (count says how many). A block longer than that is
    // read to its end and its extra bytes dropped; its terminating newline
    // is consumed, and bytes after it (a reply nobody asked for) fail with
    // EBADMSG. A text message keeps its newline. A longer text message, or a
    // block that declares more than 64 MiB, fails with EMSGSIZE.
    bool ReadMessage(uint8_t* buffer, int maxLen, int& count);
    // Drops whatever the peer has sent and nobody read.
    void DiscardInput();

    int ErrorNumber() const { return m_errorNumber; }
    const std::string& ErrorText() const { return m_errorText; }

private:
    // One byte within the deadline; false on timeout, close or failure.
    bool NextByte(uint8_t& byte);
    bool Fail(int number, std::string text);
    // length bytes of a block into target, or dropped when target is null.
    bool ReadBlockBytes(uint8_t* target, unsigned long long length);
    // Consumes the newline after a block; fails when more follows it.
    bool EndBlock();

    int m_fd = -1;
    bool m_socket = false;
    int m_timeoutMs = 5000;
    std::vector<uint8_t> m_readAhead; // bytes [m_readPos, m_readEnd) are unread
    size_t m_readPos = 0;
    size_t m_readEnd = 0;
    int m_errorNumber = 0;
    std::string m_errorText;
};
