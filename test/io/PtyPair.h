#pragma once
// A pseudo-terminal pair for serial tests: the program opens the slave as a
// COM port (through $ACSRC_COMn); the test plays the instrument on the master.

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <unistd.h>

class PtyPair {
public:
    explicit PtyPair(int comPort) : m_variable("ACSRC_COM" + std::to_string(comPort))
    {
        int slave = -1;
        char name[256] = {};
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            throw std::runtime_error("openpty failed");
        termios raw{};
        ::tcgetattr(m_master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_master, TCSANOW, &raw);
        // Keep the slave open on our side too, so closing the program's end
        // never hangs up the line before the test wants it to.
        m_slaveHold = slave;
        m_slavePath = name;
        ::setenv(m_variable.c_str(), m_slavePath.c_str(), 1);
    }
    ~PtyPair()
    {
        ::unsetenv(m_variable.c_str());
        CloseMaster();
        if (m_slaveHold >= 0)
            ::close(m_slaveHold);
    }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    // What the instrument sends.
    void Send(const std::string& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n = ::write(m_master, bytes.data() + sent, bytes.size() - sent);
            if (n <= 0)
                return;
            sent += static_cast<size_t>(n);
        }
    }
    // What the program sent, waiting up to timeoutMs for the first byte.
    std::string Received(int timeoutMs = 200)
    {
        std::string bytes;
        pollfd ready{m_master, POLLIN, 0};
        while (::poll(&ready, 1, bytes.empty() ? timeoutMs : 20) > 0) {
            char buffer[4096];
            const ssize_t n = ::read(m_master, buffer, sizeof buffer);
            if (n <= 0)
                break;
            bytes.append(buffer, static_cast<size_t>(n));
        }
        return bytes;
    }
    // The instrument disappears: the program's reads fail.
    void HangUp()
    {
        CloseMaster();
        if (m_slaveHold >= 0) {
            ::close(m_slaveHold);
            m_slaveHold = -1;
        }
    }
    const std::string& SlavePath() const { return m_slavePath; }

private:
    void CloseMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

    std::string m_variable;
    std::string m_slavePath;
    int m_master = -1;
    int m_slaveHold = -1;
};
