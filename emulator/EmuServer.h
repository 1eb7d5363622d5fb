#pragma once
// The hosts of acsrc-emu: a TCP listener on one address and a
// pseudo-terminal, both carrying newline-terminated messages to one emulated
// source. TCP clients are served one after another; a client that goes away
// mid-message leaves nothing behind for the next. The pseudo-terminal stays
// open for the program's lifetime; whoever opens its slave side talks to the
// source, and closing it drops any partial message.

#include <atomic>
#include <string>

class CAcSourceEmulator;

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
    // Receives connection events for the log.
    void SetEventLog(void (*log)(const std::string&)) { m_eventLog = log; }
    // Each reply goes out this long after its query arrived, as from a
    // source that takes its time to answer.
    void SetReplyDelay(int milliseconds) { m_replyDelayMs = milliseconds; }

private:
    void AcceptClient();
    bool ServeClient();
    bool ServePty();
    bool SendAll(int fd, const std::string& bytes);
    void WaitBeforeReply() const;
    void Event(const std::string& text);

    CAcSourceEmulator& m_emulator;
    int m_listenFd = -1;
    int m_clientFd = -1;
    int m_tcpPort = 0;
    int m_ptyFd = -1;
    bool m_ptyOpenedBySomeone = false;
    std::string m_ptyPath;
    int m_replyDelayMs = 0;
    void (*m_eventLog)(const std::string&) = nullptr;
};
