/*
 * Runs the emulator's hosts from one poll loop: a stop descriptor, either the TCP listener or its
 * one connected client, the pseudo-terminal and any added front ends. Bytes read from a host pass
 * through Feed, to the Prologix adapter when one is set and otherwise to the emulator with the
 * interface chosen by the host. The reply text is written straight back. ForgetHost runs when a
 * client connects or leaves and when the terminal side closes, so partial input never carries
 * over. ListenTcp and OpenPty come before Run; with a baud rate set, pty traffic is paced by the
 * times at which each direction of the line becomes free.
 */
#include "EmuServer.h"

#include <arpa/inet.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <time.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include "AcSourceEmulator.h"
#include "PrologixAdapter.h"
#include "platform/Format.h"

namespace {

// While the pty has no user it is left out of the poll set, and the loop wakes at this interval to
// try reading it again.
constexpr int kIdlePtyRetryMs = 100; // how often to look for a new user of an unopened pty
// One read takes at most this many bytes; a longer burst is fed to the source in several pieces
// over successive loop turns.
constexpr size_t kReadChunk = 65536;

// Reads errno when called, so it must come straight after the failing call.
std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

// Leaves fd at -1, so closing it again, as the destructor may after ServeClient, does nothing
// further.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

CEmuServer::~CEmuServer()
{
    CloseFd(m_clientFd);
    CloseFd(m_listenFd);
    CloseFd(m_ptyFd);
}

void CEmuServer::Event(const std::string& text)
{
    if (m_eventLog)
        m_eventLog(text);
}

// A port of 0 lets the system choose; getsockname then reads the port actually bound into
// m_tcpPort for TcpPort. Only a dotted IPv4 address is accepted.
std::string CEmuServer::ListenTcp(const std::string& address, int port)
{
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socketAddress.sin_port = htons(static_cast<uint16_t>(port));
    if (::inet_pton(AF_INET, address.c_str(), &socketAddress.sin_addr) != 1)
        return "not an IPv4 address: " + address;
    m_listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenFd < 0)
        return SystemError("socket");
    // SO_REUSEADDR lets the port be bound again while connections of an earlier run still linger
    // in TIME_WAIT.
    const int yes = 1;
    ::setsockopt(m_listenFd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (::bind(m_listenFd, reinterpret_cast<sockaddr*>(&socketAddress), sizeof socketAddress) != 0)
        return SystemError(("bind " + address + Format(":%d", port)).c_str());
    // Run polls the listener only while no client is connected, so further connections wait in
    // this backlog of 8 until the current client leaves.
    if (::listen(m_listenFd, 8) != 0)
        return SystemError("listen");
    socklen_t length = sizeof socketAddress;
    ::getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&socketAddress), &length);
    m_tcpPort = ntohs(socketAddress.sin_port);
    return {};
}

// The master stays open in m_ptyFd until destruction; users open the slave at the path kept in
// m_ptyPath.
std::string CEmuServer::OpenPty()
{
    m_ptyFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_ptyFd < 0)
        return SystemError("posix_openpt");
    if (::grantpt(m_ptyFd) != 0 || ::unlockpt(m_ptyFd) != 0)
        return SystemError("grantpt/unlockpt");
    const char* name = ::ptsname(m_ptyFd);
    if (name == nullptr)
        return SystemError("ptsname");
    m_ptyPath = name;
    // Raw mode on the terminal side: no echo of the replies back to us, no
    // line editing, no translation of the newline.
    const int slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave < 0)
        return SystemError("open pty slave");
    // The modes belong to the terminal, so they remain after this short-lived descriptor is
    // closed.
    termios modes{};
    ::tcgetattr(slave, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(slave, TCSANOW, &modes);
    ::close(slave);
    return {};
}

// The interface is set on every call because one emulator answers both TCP and the pty. TakeOutput
// collects whatever reply the written bytes produced, which may be none.
std::string CEmuServer::Feed(const char* data, size_t size, bool pty)
{
    if (m_adapter)
        return m_adapter->Receive(data, size);
    m_emulator.SetInterface(pty ? HostInterface::Serial : HostInterface::Lan);
    m_emulator.Write(data, size, false);
    return m_emulator.TakeOutput();
}

void CEmuServer::ForgetHost()
{
    if (m_adapter)
        m_adapter->Reset();
    else
        m_emulator.DeviceClear();
}

// usleep blocks the whole loop, so every other host also waits out the delay.
void CEmuServer::WaitBeforeReply() const
{
    if (m_replyDelayMs > 0)
        ::usleep(static_cast<useconds_t>(m_replyDelayMs) * 1000);
}

// The delay is taken once per reply, not once per partial write. A false return leaves the rest of
// the bytes unsent.
bool CEmuServer::SendAll(int fd, const std::string& bytes)
{
    if (!bytes.empty())
        WaitBeforeReply();
    size_t sent = 0;
    while (sent < bytes.size()) {
        // The client socket uses send with MSG_NOSIGNAL, so a peer that has gone yields an error
        // instead of SIGPIPE; the pty gets a plain write.
        const ssize_t count = fd == m_clientFd ? ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL)
                                               : ::write(fd, bytes.data() + sent, bytes.size() - sent);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            // A full buffer is waited on for at most one second each time before giving up.
            if (errno == EAGAIN) {
                pollfd wait{fd, POLLOUT, 0};
                if (::poll(&wait, 1, 1000) <= 0)
                    return false;
                continue;
            }
            return false;
        }
        sent += static_cast<size_t>(count);
    }
    return true;
}

// A failed accept leaves m_clientFd at -1, so the loop keeps listening. ForgetHost clears anything
// a previous host left half done.
void CEmuServer::AcceptClient()
{
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    const int fd = ::accept4(m_listenFd, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC);
    if (fd < 0)
        return;
    m_clientFd = fd;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    Event(Format("client connected from %s:%d", text, ntohs(peer.sin_port)));
    ForgetHost();
}

// Returns false when the client has gone.
bool CEmuServer::ServeClient()
{
    std::string buffer(kReadChunk, '\0');
    const ssize_t count = ::recv(m_clientFd, buffer.data(), buffer.size(), 0);
    // An interrupted or empty nonblocking receive keeps the client. recv returning 0 (an orderly
    // close), any other error, or a failed send ends it.
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    if (count > 0) {
        const std::string reply = Feed(buffer.data(), static_cast<size_t>(count), false);
        if (reply.empty() || SendAll(m_clientFd, reply))
            return true;
    }
    Event("client disconnected");
    CloseFd(m_clientFd);
    ForgetHost(); // a half-sent message must not prefix the next client's
    return false;
}

// Returns false when nobody has the terminal side open.
bool CEmuServer::ServePty()
{
    std::string buffer(kReadChunk, '\0');
    const ssize_t count = ::read(m_ptyFd, buffer.data(), buffer.size());
    // The time is taken before Feed, so the emulator's processing time does not push back the
    // reckoned arrival.
    const TimePoint received = std::chrono::steady_clock::now();
    if (count > 0) {
        if (!m_ptyOpenedBySomeone)
            Event("pty opened");
        m_ptyOpenedBySomeone = true;
        const std::string reply = Feed(buffer.data(), static_cast<size_t>(count), true);
        // Unpaced: the reply goes out at once, after SendAll's reply delay.
        if (m_baudRate <= 0) {
            if (!reply.empty())
                SendAll(m_ptyFd, reply);
            return true;
        }
        // The bytes just read are still on their way in; the source answers
        // once the last of them has arrived (its own work meanwhile is free).
        m_inboundFree = std::max(received, m_inboundFree) + ByteTime() * count;
        if (!reply.empty())
            SendPaced(reply, std::max(m_inboundFree + std::chrono::milliseconds(m_replyDelayMs), m_outboundFree));
        return true;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN))
        return true;
    // The event and ForgetHost happen once per opening; repeated empty reads while the pty is idle
    // log nothing.
    if (m_ptyOpenedBySomeone) {
        Event("pty closed");
        ForgetHost();
    }
    m_ptyOpenedBySomeone = false;
    return false;
}

// Only called with a positive m_baudRate, after ServePty's check. Example: 9600 baud with parity
// gives 11 * 1e9 / 9600 = 1145833 ns a byte.
std::chrono::nanoseconds CEmuServer::ByteTime() const
{
    // The terminal side's settings say whether a byte carries a parity bit.
    // They are read through a short-lived opening of that side; where the
    // user holds it exclusively (and we are not privileged) a byte counts 10.
    termios modes{};
    bool parity = false;
    const int terminal = ::open(m_ptyPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (terminal >= 0) {
        parity = ::tcgetattr(terminal, &modes) == 0 && (modes.c_cflag & PARENB);
        ::close(terminal);
    }
    const long long bits = parity ? 11 : 10;
    return std::chrono::nanoseconds(bits * 1000000000LL / m_baudRate);
}

bool CEmuServer::SendPaced(const std::string& bytes, TimePoint start)
{
    // Computed once per reply, because ByteTime opens the terminal side on every call.
    const std::chrono::nanoseconds byteTime = ByteTime();
    size_t sent = 0;
    while (sent < bytes.size()) {
        // Every byte whose time on the line has ended goes out now.
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // The bytes due are the whole byte times since start, 0 while start still lies ahead,
        // capped at the reply length. Example: at 1041666 ns a byte, 3 bytes are due 3.5 ms after
        // start.
        const size_t due = std::min(bytes.size(), static_cast<size_t>(std::max<long long>(elapsed / byteTime, 0)));
        if (due > sent) {
            if (!SendAll(m_ptyFd, bytes.substr(sent, due - sent)))
                return false;
            sent = due;
            continue;
        }
        // Sleep until the next byte is through, unless asked to stop.
        const auto wait = start + byteTime * static_cast<long long>(sent + 1) - std::chrono::steady_clock::now();
        const auto nanoseconds = std::max<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wait).count(), 0);
        const timespec timeout{static_cast<time_t>(nanoseconds / 1000000000), static_cast<long>(nanoseconds % 1000000000)};
        pollfd stop{m_stopFd, POLLIN, 0};
        // A readable stop descriptor ends the send early, without updating m_outboundFree; without
        // a stop descriptor the thread just sleeps.
        if (m_stopFd >= 0 && ::ppoll(&stop, 1, &timeout, nullptr) > 0)
            return false;
        if (m_stopFd < 0)
            ::nanosleep(&timeout, nullptr);
    }
    // The line counts as busy until the scheduled end of the last byte, even if the writing itself
    // ran late.
    m_outboundFree = start + byteTime * static_cast<long long>(bytes.size());
    return true;
}

// The poll set is rebuilt each turn because the watched descriptors change: client or listener,
// and the pty only while it is not idle.
void CEmuServer::Run(int stopFd)
{
    m_stopFd = stopFd;
    bool ptyIdle = false;
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({stopFd, POLLIN, 0});
        // When no TCP entry is added, tcpIndex equals ptyIndex. The check below relies on that, so
        // the pty entry is never served as TCP.
        const nfds_t tcpIndex = fds.size();
        if (m_clientFd >= 0)
            fds.push_back({m_clientFd, POLLIN, 0});
        else if (m_listenFd >= 0)
            fds.push_back({m_listenFd, POLLIN, 0});
        const nfds_t ptyIndex = fds.size();
        if (m_ptyFd >= 0 && !ptyIdle)
            fds.push_back({m_ptyFd, POLLIN, 0});
        const nfds_t count = fds.size();
        // frontEndStart gets one more entry than there are front ends, so front end i owns the
        // entries from frontEndStart[i] up to frontEndStart[i + 1].
        std::vector<size_t> frontEndStart;
        for (CEmuFrontEnd* frontEnd : m_frontEnds) {
            frontEndStart.push_back(fds.size());
            frontEnd->AddPollFds(fds);
        }
        frontEndStart.push_back(fds.size());
        // Blocks until an event unless the pty is idle; in that case it wakes after the retry
        // interval to try the pty again.
        const int timeout = ptyIdle ? kIdlePtyRetryMs : -1;
        const int ready = ::poll(fds.data(), fds.size(), timeout);
        // A poll failure other than an interrupt ends Run.
        if (ready < 0 && errno != EINTR)
            return;
        // Cleared every turn, so an idle pty is polled again on the next turn.
        ptyIdle = false;
        if (ready <= 0)
            continue;
        // Any event on the stop descriptor, entry 0, ends Run before anything else is served.
        if (fds[0].revents != 0)
            return;
        if (tcpIndex < count && tcpIndex != ptyIndex && fds[tcpIndex].revents != 0) {
            if (m_clientFd >= 0)
                ServeClient();
            else
                AcceptClient();
        }
        if (ptyIndex < count && fds[ptyIndex].revents != 0)
            ptyIdle = !ServePty();
        // Each front end is handed only its own entries with their revents and decides for itself
        // what to serve.
        for (size_t i = 0; i < m_frontEnds.size(); ++i)
            m_frontEnds[i]->Serve(fds.data() + frontEndStart[i], frontEndStart[i + 1] - frontEndStart[i], stopFd);
    }
}
