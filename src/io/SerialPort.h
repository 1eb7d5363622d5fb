#pragma once
// The RS-232 transport over POSIX termios. Commands go out with a newline;
// replies are read byte by byte up to a terminator with a per-character
// timeout. Failures leave a number and a text "(Serial IO <op> error): "
// followed by the system's text.
//
// "COMn" maps to a device: $ACSRC_COMn, else the profile (section
// "SerialPorts", key "COMn"), else /dev/ttyS<n-1>. So a USB adapter or a
// pseudo-terminal can stand behind any COM number.

#include <cstdint>
#include <string>
#include <vector>

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Set before Open.
    void Configure(int portNumber, int baudRate, int parity, int timeoutMs, int dataBits);
    void SetStopBitsCode(int code) { m_stopBitsCode = code; }
    // A device path that stands instead of the COM number's (empty: the
    // COM number's).
    void SetDevicePath(std::string path) { m_devicePath = std::move(path); }

    int Open();  // 0, or 1 with error 204
    int Close(); // 0, or nonzero when the system refused to close
    bool IsOpen() const { return m_fd >= 0; }
    // Appends a newline and writes; returns the bytes written, 0 on failure (102).
    int Write(const std::string& command);
    // Appends bytes to buffer until one of terminators arrived (kept) or
    // maxLen bytes are stored; returns the count. A character timeout ends
    // the read with error 101 and the bytes so far.
    int Read(uint8_t* buffer, const std::string& terminators, int maxLen);
    // Waits 150 ms, writes, waits 150 ms, reads up to a newline.
    int Query(const std::string& command, std::string& reply, int maxLen);
    int Purge(); // 0, or 1 with error 209

    int GetLastErrorNumber() const { return m_lastErrorNumber; }
    // The last read ended because no character came before the timeout (as
    // opposed to a failing device).
    bool TimedOut() const { return m_timedOut; }
    const std::string& GetLastErrorText() const { return m_lastErrorText; }
    int GetPortNumber() const { return m_portNumber; }

    static std::string DevicePath(int portNumber);

private:
    bool ApplyLineSettings();
    void Fail(int number, const char* operation, int systemError);
    // One received byte: 1, or 0 when none came within waitMs, or -1 with
    // the system's error. Bytes are taken from the port in blocks and handed
    // out one at a time, so a long reply costs few system calls.
    int NextByte(uint8_t& byte, int waitMs, int& systemError);
    void ClearLastError();

    int m_fd = -1;
    std::string m_devicePath;
    int m_portNumber = 2;
    int m_baudRate = 9600;
    int m_parity = 2;
    int m_dataBits = 7;
    int m_timeoutMs = 4;
    int m_stopBitsCode = 2;
    int m_lastErrorNumber = 0;
    std::string m_lastErrorText;
    bool m_timedOut = false;
    static constexpr size_t kReadAheadBytes = 4096;
    std::vector<uint8_t> m_readAhead;
    size_t m_readAheadPos = 0;
};
