#include "io/StreamChannel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#include "platform/Format.h"

namespace {

constexpr size_t kReadAheadBytes = 65536; // a 4096-value block in one or two reads
// No reply of this program comes near this; a block that declares more is a
// peer gone wrong, refused before a byte of it is read.
constexpr unsigned long long kMaxBlockBytes = 64ULL << 20;

using SteadyClock = std::chrono::steady_clock;

int RemainingMs(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return static_cast<int>(std::max<long long>(left, 0));
}

// A name lookup that gives up after the timeout. The lookup runs on its own
// thread, which owns its state together with us, so one that outlives the
// wait finishes on its own and frees what it used.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int result = 0;
    addrinfo* addresses = nullptr;
    ~Lookup()
    {
        if (addresses)
            ::freeaddrinfo(addresses);
    }
};

int Resolve(const std::string& host, int port, int timeoutMs, addrinfo*& addresses)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    const std::string service = std::to_string(port);
    // A numeric address needs no lookup.
    hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses) == 0)
        return 0;
    hints.ai_flags = AI_NUMERICSERV | AI_ADDRCONFIG;
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, service, hints] {
        addrinfo* found = nullptr;
        const int result = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
        const std::lock_guard<std::mutex> lock(lookup->mutex);
        lookup->result = result;
        lookup->addresses = found;
        lookup->finished = true;
        lookup->done.notify_all();
    }).detach();
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lookup->finished; }))
        return EAI_AGAIN;
    if (lookup->result == 0) {
        addresses = lookup->addresses;
        lookup->addresses = nullptr;
    }
    return lookup->result;
}

} // namespace

CStreamChannel::~CStreamChannel() { Close(); }

bool CStreamChannel::Fail(int number, std::string text)
{
    m_errorNumber = number;
    m_errorText = std::move(text);
    return false;
}

void CStreamChannel::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_readPos = m_readEnd = 0;
}

bool CStreamChannel::ConnectTcp(const std::string& host, int port, int timeoutMs)
{
    Close();
    m_socket = true;
    m_timeoutMs = timeoutMs;
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
    addrinfo* addresses = nullptr;
    const int lookup = Resolve(host, port, timeoutMs, addresses);
    if (lookup != 0) {
        if (lookup == EAI_AGAIN)
            return Fail(ETIMEDOUT, Format("the host name \"%s\" was not found within %d ms", host.c_str(), timeoutMs));
        return Fail(EHOSTUNREACH, Format("unknown host \"%s\" (%s)", host.c_str(), ::gai_strerror(lookup)));
    }
    int lastError = ECONNREFUSED;
    for (addrinfo* address = addresses; address; address = address->ai_next) {
        const int fd = ::socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK,
                                address->ai_protocol);
        if (fd < 0) {
            lastError = errno;
            continue;
        }
        int result = ::connect(fd, address->ai_addr, address->ai_addrlen);
        if (result != 0 && errno == EINPROGRESS) {
            pollfd wait{fd, POLLOUT, 0};
            const int ready = ::poll(&wait, 1, RemainingMs(deadline));
            int error = ETIMEDOUT;
            socklen_t length = sizeof error;
            if (ready > 0)
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
            result = error == 0 ? 0 : -1;
            errno = error;
        }
        if (result == 0) {
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
            m_fd = fd;
            break;
        }
        lastError = errno;
        ::close(fd);
    }
    ::freeaddrinfo(addresses);
    if (m_fd < 0) {
        if (lastError == ETIMEDOUT)
            return Fail(ETIMEDOUT, Format("no connection to %s:%d within %d ms", host.c_str(), port, timeoutMs));
        return Fail(lastError, Format("cannot connect to %s:%d: %s", host.c_str(), port, std::strerror(lastError)));
    }
    m_errorNumber = 0;
    m_errorText.clear();
    return true;
}

bool CStreamChannel::OpenSerialDevice(const std::string& path)
{
    Close();
    m_socket = false;
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno, Format("cannot open %s: %s", path.c_str(), std::strerror(errno)));
    termios modes{};
    if (::tcgetattr(fd, &modes) != 0) {
        const int error = errno;
        ::close(fd);
        return Fail(error, Format("%s is not a serial device: %s", path.c_str(), std::strerror(error)));
    }
    ::cfmakeraw(&modes);
    modes.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&modes, B115200);
    ::cfsetospeed(&modes, B115200);
    ::tcsetattr(fd, TCSANOW, &modes);
    ::tcflush(fd, TCIOFLUSH);
    m_fd = fd;
    m_errorNumber = 0;
    m_errorText.clear();
    return true;
}

bool CStreamChannel::WriteAll(const std::string& bytes)
{
    if (m_fd < 0)
        return Fail(ENOTCONN, "the connection is not open");
    auto deadline = SteadyClock::now() + std::chrono::milliseconds(m_timeoutMs);
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t count = m_socket ? ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL)
                                       : ::write(m_fd, bytes.data() + sent, bytes.size() - sent);
        if (count > 0) {
            sent += static_cast<size_t>(count);
            deadline = SteadyClock::now() + std::chrono::milliseconds(m_timeoutMs);
            continue;
        }
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0 && errno != EAGAIN)
            return Fail(errno, std::strerror(errno));
        pollfd wait{m_fd, POLLOUT, 0};
        const int ready = ::poll(&wait, 1, RemainingMs(deadline));
        if (ready == 0)
            return Fail(ETIMEDOUT, Format("the command was not taken within %d ms", m_timeoutMs));
        if (ready < 0 && errno != EINTR)
            return Fail(errno, std::strerror(errno));
    }
    return true;
}

bool CStreamChannel::NextByte(uint8_t& byte)
{
    if (m_readPos < m_readEnd) {
        byte = m_readAhead[m_readPos++];
        return true;
    }
    if (m_fd < 0)
        return Fail(ENOTCONN, "the connection is not open");
    if (m_readAhead.empty())
        m_readAhead.resize(kReadAheadBytes);
    m_readPos = m_readEnd = 0;
    // Wait first, then read: a refill mostly comes right after a command,
    // when nothing is there yet, so reading first would only fail.
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(m_timeoutMs);
    for (;;) {
        pollfd wait{m_fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, RemainingMs(deadline));
        if (ready == 0)
            return Fail(ETIMEDOUT, Format("no reply within %d ms", m_timeoutMs));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            const int error = errno;
            return Fail(error, std::strerror(error));
        }
        const ssize_t count = ::read(m_fd, m_readAhead.data(), m_readAhead.size());
        if (count > 0) {
            m_readEnd = static_cast<size_t>(count);
            byte = m_readAhead[m_readPos++];
            return true;
        }
        if (count == 0 && m_socket)
            return Fail(ECONNRESET, "the peer closed the connection");
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            const int error = errno;
            return Fail(error, std::strerror(error));
        }
        if (wait.revents & (POLLHUP | POLLERR))
            return Fail(ECONNRESET, "the device went away");
    }
}

bool CStreamChannel::ReadLine(std::string& line, int maxLen)
{
    line.clear();
    const size_t most = static_cast<size_t>(std::max(maxLen, 0));
    for (;;) {
        uint8_t byte = 0;
        if (!NextByte(byte))
            return false;
        if (byte == '\n')
            break;
        // A peer that sends more than asked for (or never stops) ends the
        // read at once, so it can hold us no longer than maxLen bytes take.
        if (line.size() >= most)
            return Fail(EMSGSIZE, Format("the reply was longer than %d bytes", maxLen));
        line.push_back(static_cast<char>(byte));
    }
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return true;
}

bool CStreamChannel::ReadMessage(uint8_t* buffer, int maxLen, int& count)
{
    count = 0;
    const size_t most = static_cast<size_t>(std::max(maxLen, 0));
    size_t stored = 0;
    // The bytes of the message go to the buffer; one more than it holds
    // ends the read (the caller asked for no more).
    auto keep = [&](uint8_t byte) {
        if (stored >= most)
            return Fail(EMSGSIZE, Format("the reply was longer than %d bytes", maxLen));
        buffer[stored++] = byte;
        return true;
    };
    uint8_t byte = 0;
    if (!NextByte(byte) || !keep(byte))
        return false;
    if (byte == '#') {
        uint8_t digits = 0;
        if (!NextByte(digits) || !keep(digits))
            return false;
        if (digits >= '1' && digits <= '9') {
            unsigned long long length = 0;
            for (int i = 0; i < digits - '0'; ++i) {
                if (!NextByte(byte) || !keep(byte))
                    return false;
                if (byte < '0' || byte > '9')
                    return Fail(EBADMSG, "the binary block has a malformed length");
                length = length * 10 + (byte - '0');
            }
            if (length > kMaxBlockBytes)
                return Fail(EMSGSIZE, Format("the binary block of %llu bytes is longer than the %d bytes expected",
                                             length, static_cast<int>(most - stored)));
            // The caller may want only the first part of the block (the
            // first n samples of a longer record): it gets those, and the
            // rest of the block is read and dropped so that the next reply
            // starts clean.
            const unsigned long long wanted = std::min<unsigned long long>(length, most - stored);
            if (!ReadBlockBytes(buffer + stored, wanted) || !ReadBlockBytes(nullptr, length - wanted))
                return false;
            stored += wanted;
            if (!EndBlock())
                return false;
            count = static_cast<int>(stored);
            return true;
        }
        byte = digits;
    }
    while (byte != '\n') {
        if (!NextByte(byte) || !keep(byte))
            return false;
    }
    count = static_cast<int>(stored);
    return true;
}

bool CStreamChannel::ReadBlockBytes(uint8_t* target, unsigned long long length)
{
    // Straight from the read-ahead where the bytes are; each refill waits
    // with a fresh deadline, so a block that stops early fails within the
    // timeout.
    while (length > 0) {
        if (m_readPos >= m_readEnd) {
            uint8_t byte = 0;
            if (!NextByte(byte))
                return false;
            --m_readPos;
        }
        const size_t available = std::min<unsigned long long>(length, m_readEnd - m_readPos);
        if (target) {
            std::memcpy(target, m_readAhead.data() + m_readPos, available);
            target += available;
        }
        m_readPos += available;
        length -= available;
    }
    return true;
}

bool CStreamChannel::EndBlock()
{
    // The newline that ends the message, when the peer sends one.
    if (m_readPos >= m_readEnd) {
        pollfd wait{m_fd, POLLIN, 0};
        uint8_t byte = 0;
        if (::poll(&wait, 1, std::min(m_timeoutMs, 50)) <= 0 || !NextByte(byte))
            return true;
        --m_readPos;
    }
    if (m_readAhead[m_readPos] == '\n')
        ++m_readPos;
    // Anything that came with the block is a reply nobody asked for; kept,
    // it would become the answer to the next query.
    if (m_readPos >= m_readEnd) {
        m_readPos = m_readEnd = 0;
        const ssize_t count = ::read(m_fd, m_readAhead.data(), m_readAhead.size());
        if (count <= 0)
            return true;
        m_readEnd = static_cast<size_t>(count);
    }
    return Fail(EBADMSG, "the binary block was followed by bytes that belong to no query");
}

void CStreamChannel::DiscardInput()
{
    m_readPos = m_readEnd = 0;
    if (m_fd < 0)
        return;
    if (!m_socket)
        ::tcflush(m_fd, TCIFLUSH);
    // What is waiting now, and no more: a peer that keeps sending must not
    // hold us here.
    if (m_readAhead.empty())
        m_readAhead.resize(kReadAheadBytes);
    for (int i = 0; i < 16 && ::read(m_fd, m_readAhead.data(), m_readAhead.size()) > 0; ++i) {
    }
}
