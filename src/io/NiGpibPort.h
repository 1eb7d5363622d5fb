#pragma once
// The NI-488.2 GPIB transport: a device descriptor for the instrument's
// address on a board, reached through the NI-488.2 language interface loaded
// with dlopen. Every driver failure becomes an error number (the driver's
// iberr) and a composed text; nothing throws.
//
// The library comes from $ACSRC_NI488_LIBRARY, else the profile (section
// "IO", key "Ni488Library"), else "libgpib.so.0" and then "libni4882.so".
// Both export the status words through ThreadIbsta, ThreadIberr and
// ThreadIbcntl (or ThreadIbcnt). Without a library every call fails with
// iberr 0.

#include <cstdint>
#include <string>

#include "platform/SharedLibrary.h"

class CNiGpibPort {
public:
    CNiGpibPort() = default;
    ~CNiGpibPort();
    CNiGpibPort(const CNiGpibPort&) = delete;
    CNiGpibPort& operator=(const CNiGpibPort&) = delete;

    // Set before Open.
    void Configure(int timeoutMs, int address, int boardIndex);
    // The timeout as the driver rounds it (valid after Configure).
    int GetTimeout() const { return m_timeoutMs; }

    int Open();  // 0, or 1
    int Clear(); // 0, or 1
    int Close(); // 0, or 1
    bool IsOpen() const { return m_descriptor >= 0; }
    // Text reads lose their terminator (the last byte); raw reads (binary
    // blocks) keep every byte. Returns the count, 0 on failure.
    int Read(uint8_t* buffer, int maxLen, bool raw);
    // Appends a newline and writes; returns the bytes sent, 0 on failure.
    int Write(const std::string& command);
    // Write, then a text read; 0 when the write was short or anything failed.
    int Query(const std::string& command, std::string& reply, int maxLen);

    int GetLastErrorNumber() const { return m_lastErrorNumber; }
    const std::string& GetLastErrorText() const { return m_lastErrorText; }

    // Milliseconds to the driver's timeout code and the value it stands for.
    static int TimeoutCode(int milliseconds, int& rounded);
    // The text for an iberr value after operation ("open", "clear", "close",
    // "read" or "write").
    static std::string ErrorText(const char* operation, int iberr);

private:
    enum class Operation { Open, Clear, Close, Read, Write };
    bool EnsureLibrary();
    void Begin();
    void Fail(Operation operation, const char* prefix);
    int Status() const;
    int ErrorCode() const;
    long Count() const;

    using IbdevFn = int (*)(int, int, int, int, int, int);
    using IbUdFn = int (*)(int);
    using IbonlFn = int (*)(int, int);
    using IbrdFn = int (*)(int, void*, long);
    using IbwrtFn = int (*)(int, const void*, long);
    using StatusFn = int (*)();
    using CountFn = long (*)();

    SharedLibrary m_library;
    bool m_libraryTried = false;
    IbdevFn m_ibdev = nullptr;
    IbUdFn m_ibclr = nullptr;
    IbonlFn m_ibonl = nullptr;
    IbrdFn m_ibrd = nullptr;
    IbwrtFn m_ibwrt = nullptr;
    StatusFn m_ibsta = nullptr;
    StatusFn m_iberr = nullptr;
    CountFn m_ibcntl = nullptr;
    StatusFn m_ibcnt = nullptr;

    int m_descriptor = -1;
    int m_timeoutMs = 10000;
    int m_timeoutCode = 13;
    int m_address = 5;
    int m_boardIndex = 0;
    int m_lastErrorNumber = -1;
    std::string m_lastErrorText;
};
