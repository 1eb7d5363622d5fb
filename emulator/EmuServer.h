#pragma once
// The hosts of acsrc-emu: a TCP listener on one address and a
// pseudo-terminal, both carrying newline-terminated messages to one emulated
// source. TCP clients are served one after another; a client that goes away
// mid-message leaves nothing behind for the next. The pseudo-terminal stays
// open for the program's lifetime; whoever opens its slave side talks to the
// source, and closing it drops any partial message.
//
// With a baud rate set, the pseudo-terminal runs at the speed of a serial
// line: each byte takes 10 bit times (start, 8 data bits, stop; 11 when the
// terminal side's settings ask for parity) to arrive and to leave. A reply starts when
// the command's last byte would have arrived, and its bytes are written as
// their time on the line ends, so the other side sees them as a real line
// at that rate would deliver them.

#include <atomic>
#include <chrono>
#include <poll.h>
#include <string>
#include <vector>

class CAcSourceEmulator;
class CPrologixAdapter;

// A further host served by the same loop (the VXI-11 server): it names the
// descriptors it waits on and serves those that became ready. stopFd becomes
// readable when the program is asked to stop; a host that waits watches it.
class CEmuFrontEnd {
public:
    virtual ~CEmuFrontEnd() = default;
    virtual void AddPollFds(std::vector<pollfd>& fds) = 0;
    // fds are the entries this host added, in order, with their events.
    virtual void Serve(pollfd* fds, size_t count, int stopFd) = 0;
};

class CEmuServer {
public:
    explicit CEmuServer(CAcSourceEmulator& emulator) : m_emulator(emulator) {}
    ~CEmuServer();
    CEmuServer(const CEmuServer&) = delete;
    CEmuServer& operator=(const CEmuServer&) = delete;

    // Each returns an empty text on success, else what went wrong.
    std::string ListenTcp(const std::string& address, int port);
    std::string OpenPty();
    int TcpPort() const { return m_tcpPort; }
    const std::string& PtyPath() const { return m_ptyPath; }

    // Serves until stopFd becomes readable (a signal handler writes to it).
    void Run(int stopFd);
    // Paces the pseudo-terminal at this many bits per second (0: as fast as
    // it goes).
    void SetBaudRate(int baud) { m_baudRate = baud; }
    // Receives connection events for the log.
    void SetEventLog(void (*log)(const std::string&)) { m_eventLog = log; }
    // Each reply goes out this long after its query arrived, as from a
    // source that takes its time to answer.
    void SetReplyDelay(int milliseconds) { m_replyDelayMs = milliseconds; }
    // Serves this host too, for as long as Run runs.
    void AddFrontEnd(CEmuFrontEnd& frontEnd) { m_frontEnds.push_back(&frontEnd); }
    // Puts a GPIB adapter between the hosts and the sources: every byte
    // goes to it instead of the one source.
    void SetPrologixAdapter(CPrologixAdapter* adapter) { m_adapter = adapter; }

private:
    void AcceptClient();
    bool ServeClient();
    bool ServePty();
    bool SendAll(int fd, const std::string& bytes);
    using TimePoint = std::chrono::steady_clock::time_point;
    std::chrono::nanoseconds ByteTime() const;
    // Writes bytes to the pseudo-terminal as a line at the baud rate would
    // deliver them, the first starting at start; false when stopped or the
    // terminal side went away.
    bool SendPaced(const std::string& bytes, TimePoint start);
    void WaitBeforeReply() const;
    void Event(const std::string& text);
    // Hands received bytes to the adapter or the source; returns the reply.
    std::string Feed(const char* data, size_t size, bool pty);
    // The host side went away: nothing of it stays behind.
    void ForgetHost();

    CAcSourceEmulator& m_emulator;
    int m_listenFd = -1;
    int m_clientFd = -1;
    int m_tcpPort = 0;
    int m_ptyFd = -1;
    bool m_ptyOpenedBySomeone = false;
    int m_baudRate = 0;
    int m_stopFd = -1;
    // When the line has carried every byte so far, each way.
    TimePoint m_inboundFree{};
    TimePoint m_outboundFree{};
    std::string m_ptyPath;
    int m_replyDelayMs = 0;
    void (*m_eventLog)(const std::string&) = nullptr;
    std::vector<CEmuFrontEnd*> m_frontEnds;
    CPrologixAdapter* m_adapter = nullptr;
};
