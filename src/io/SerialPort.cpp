/*
 * Drives a POSIX serial device for SCPI text. Configure only stores line parameters; Open resolves
 * the device path, opens it non-blocking and applies raw termios settings with exclusive access
 * and DTR raised. Write loops with poll under a deadline based on size. Read takes bytes one at a
 * time from NextByte, which refills a read-ahead buffer with poll and read, until a terminator,
 * maxLen, a read failure or the timeout since the last byte. Query wraps Write and Read in fixed
 * sleeps, and each operation first clears the last error.
 */
#include "io/SerialPort.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "io/IoStatus.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Profile.h"

namespace {

// Query sleeps this long before writing and again before reading.
constexpr int kWaitAroundQueryMs = 150;
// A single-byte read gives up after 10 ms per byte plus 500 ms, whatever the
// timeout is; the timeout is the deadline checked after a read that brought
// nothing. So a character may take up to 510 ms also under a shorter
// timeout.
constexpr int kByteReadTimeoutMs = 510;
// A stop-bits code equal to this selects two stop bits; any other value gives one.
constexpr int kStopBitsTwo = 2;

// Only the listed rates are accepted; any other rate makes Open fail with EINVAL.
bool BaudConstant(int baudRate, speed_t& speed)
{
    static constexpr std::pair<int, speed_t> kRates[] = {
        {300, B300},     {600, B600},     {1200, B1200},   {2400, B2400},     {4800, B4800},
        {9600, B9600},   {19200, B19200}, {38400, B38400}, {57600, B57600},   {115200, B115200},
        {230400, B230400},
    };
    for (const auto& [rate, constant] : kRates) {
        if (rate == baudRate) {
            speed = constant;
            return true;
        }
    }
    return false;
}

// Transfer deadlines follow real time, whatever clock the program's fixed
// waits use.
using SteadyClock = std::chrono::steady_clock;

SteadyClock::time_point DeadlineIn(int milliseconds)
{
    return SteadyClock::now() + std::chrono::milliseconds(milliseconds);
}

int MillisecondsUntil(SteadyClock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    // The clamp keeps the result within int, and a deadline that has passed gives 0 or -1.
    return static_cast<int>(std::clamp<long long>(left, -1, 1 << 30));
}

} // namespace

CSerialPort::~CSerialPort() { Close(); }

std::string CSerialPort::DevicePath(int portNumber)
{
    const std::string key = Format("COM%d", portNumber);
    // The lookup order is a non-empty ACSRC_COMn environment variable, then the profile key
    // SerialPorts/COMn, then /dev/ttyS(n-1); for example COM1 maps to /dev/ttyS0.
    if (const char* fromEnvironment = std::getenv(("ACSRC_" + key).c_str()); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return CurrentProfile().GetString("SerialPorts", key, Format("/dev/ttyS%d", portNumber - 1));
}

// Nothing reaches the device here; the values take effect at the next Open.
void CSerialPort::Configure(int portNumber, int baudRate, int parity, int timeoutMs, int dataBits)
{
    m_portNumber = portNumber;
    m_baudRate = baudRate;
    m_parity = parity;
    m_timeoutMs = timeoutMs;
    m_dataBits = dataBits;
}

void CSerialPort::ClearLastError()
{
    m_timedOut = false;
    m_lastErrorNumber = 0;
    m_lastErrorText.clear();
}

void CSerialPort::Fail(int number, const char* operation, int systemError)
{
    m_lastErrorNumber = number;
    m_lastErrorText = Format("(Serial IO %s error): ", operation) + std::strerror(systemError);
}

int CSerialPort::Open()
{
    ClearLastError();
    Close();
    // A device path that is set takes precedence over the port number.
    const std::string path = m_devicePath.empty() ? DevicePath(m_portNumber) : m_devicePath;
    // O_NONBLOCK keeps open from waiting on modem lines, and all later waiting is done through
    // poll.
    m_fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        Fail(IO_OPEN_FAILED, "open", errno);
        return 1;
    }
    if (!ApplyLineSettings()) {
        // errno is saved before Close, which may overwrite it.
        const int error = errno;
        Close();
        Fail(IO_OPEN_FAILED, "open", error);
        return 1;
    }
    return 0;
}

bool CSerialPort::ApplyLineSettings()
{
    // Not shared: a second opener gets EBUSY.
    if (::ioctl(m_fd, TIOCEXCL) != 0)
        return false;
    termios settings{};
    if (::tcgetattr(m_fd, &settings) != 0)
        return false;
    speed_t speed;
    if (!BaudConstant(m_baudRate, speed)) {
        errno = EINVAL;
        return false;
    }
    // Raw bytes: the SCPI text and binary replies pass unchanged.
    ::cfmakeraw(&settings);
    ::cfsetispeed(&settings, speed);
    ::cfsetospeed(&settings, speed);
    // The size, parity, stop and hardware flow-control bits are cleared first, so nothing from the
    // old termios survives.
    settings.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // 7 data bits selects CS7; any other value gives CS8.
    settings.c_cflag |= (m_dataBits == 7 ? CS7 : CS8) | CLOCAL | CREAD;
    // Parity 0 means none, 1 means odd, and any other value means even.
    if (m_parity != 0)
        settings.c_cflag |= PARENB | (m_parity == 1 ? PARODD : 0);
    if (m_stopBitsCode == kStopBitsTwo)
        settings.c_cflag |= CSTOPB;
    settings.c_iflag &= ~INPCK;
    if (m_parity != 0)
        settings.c_iflag |= INPCK;
    // With VMIN and VTIME at 0, read returns at once with whatever is there; poll does the
    // waiting.
    settings.c_cc[VMIN] = 0;
    settings.c_cc[VTIME] = 0;
    if (::tcsetattr(m_fd, TCSANOW, &settings) != 0)
        return false;
    // The source watches DTR as its handshake line.
    int dtr = TIOCM_DTR;
    ::ioctl(m_fd, TIOCMBIS, &dtr);
    return true;
}

int CSerialPort::Close()
{
    if (m_fd < 0)
        return 0;
    ::ioctl(m_fd, TIOCNXCL); // the next opener may be anyone again
    const int result = ::close(m_fd);
    // The read-ahead is emptied so bytes from this session cannot reach the next one.
    m_readAhead.clear();
    m_readAheadPos = 0;
    m_fd = -1;
    return result;
}

int CSerialPort::Write(const std::string& command)
{
    ClearLastError();
    const std::string line = command + '\n';
    // Write total timeout: 8 ms per byte plus 10 ms.
    const auto deadline = DeadlineIn(static_cast<int>(8 * line.size() + 10));
    size_t written = 0;
    while (written < line.size()) {
        const ssize_t n = m_fd >= 0 ? ::write(m_fd, line.data() + written, line.size() - written) : -1;
        if (n > 0) {
            written += static_cast<size_t>(n);
            continue;
        }
        const int error = m_fd >= 0 ? errno : EBADF;
        if (n < 0 && error == EINTR)
            continue;
        // EAGAIN with time left waits until the device can take bytes, then tries again.
        if (n < 0 && error == EAGAIN && MillisecondsUntil(deadline) > 0) {
            pollfd ready{m_fd, POLLOUT, 0};
            ::poll(&ready, 1, MillisecondsUntil(deadline));
            continue;
        }
        // A zero-byte write, or EAGAIN after the deadline, is reported as ETIMEDOUT. The return
        // value is 0 on failure and the byte count on success.
        Fail(SERIAL_WRITE_FAILED, "write", n < 0 && error != EAGAIN ? error : ETIMEDOUT);
        return 0;
    }
    return static_cast<int>(written);
}

// Returns 1 with a byte, 0 when nothing arrived within waitMs, and -1 with systemError set.
// Buffered bytes are served before the device is polled again.
int CSerialPort::NextByte(uint8_t& byte, int waitMs, int& systemError)
{
    if (m_readAheadPos == m_readAhead.size()) {
        m_readAhead.clear();
        m_readAheadPos = 0;
        pollfd ready{m_fd, POLLIN, 0};
        int polled;
        do
            polled = m_fd >= 0 ? ::poll(&ready, 1, waitMs) : -1;
        while (polled < 0 && errno == EINTR);
        if (polled == 0)
            return 0;
        uint8_t chunk[kReadAheadBytes];
        const ssize_t n = polled > 0 ? ::read(m_fd, chunk, sizeof chunk) : -1;
        if (n < 0 && errno == EAGAIN)
            return 0;
        // A read of 0 bytes after POLLIN means end of file and is reported as EIO.
        if (n <= 0) {
            // The device went away (closed pseudo-terminal, unplugged adapter).
            systemError = n < 0 ? errno : EIO;
            return -1;
        }
        m_readAhead.assign(chunk, chunk + n);
    }
    byte = m_readAhead[m_readAheadPos++];
    return 1;
}

int CSerialPort::Read(uint8_t* buffer, const std::string& terminators, int maxLen)
{
    ClearLastError();
    int count = 0;
    // The deadline restarts after each byte, so m_timeoutMs limits the gap between bytes, not the
    // whole reply.
    auto deadline = DeadlineIn(m_timeoutMs);
    while (count < maxLen) {
        uint8_t byte = 0;
        int systemError = 0;
        const int got = NextByte(byte, kByteReadTimeoutMs, systemError);
        if (got == 1) {
            // The terminator is stored and counted, so a line reply keeps its '\n'.
            buffer[count++] = byte;
            if (terminators.find(static_cast<char>(byte)) != std::string::npos)
                return count;
            deadline = DeadlineIn(m_timeoutMs);
            continue;
        }
        // A failed read is a failure with the system's text, not a silent
        // short reply.
        if (got < 0) {
            Fail(SERIAL_READ_FAILED, "read", systemError);
            return count;
        }
        // Each empty wait lasts up to kByteReadTimeoutMs before this check, so with a 100 ms
        // timeout a silent device fails after about 510 ms.
        if (MillisecondsUntil(deadline) <= 0) {
            Fail(SERIAL_READ_FAILED, "read", ETIMEDOUT);
            m_timedOut = true;
            return count;
        }
    }
    // Reaching maxLen without a terminator returns the bytes read with no error set; maxLen of 0
    // or less reads nothing.
    return count;
}

int CSerialPort::Query(const std::string& command, std::string& reply, int maxLen)
{
    CurrentClock().Sleep(kWaitAroundQueryMs);
    if (Write(command) == 0)
        return 0;
    CurrentClock().Sleep(kWaitAroundQueryMs);
    // std::max keeps a negative maxLen from sizing the buffer.
    std::string buffer(static_cast<size_t>(std::max(maxLen, 0)), '\0');
    const int count = Read(reinterpret_cast<uint8_t*>(buffer.data()), "\n", maxLen);
    reply.assign(buffer.data(), static_cast<size_t>(count));
    return count;
}

int CSerialPort::Purge()
{
    ClearLastError();
    // The read-ahead is dropped even when the device is not open, so stale bytes never outlive a
    // purge.
    m_readAhead.clear();
    m_readAheadPos = 0;
    if (m_fd < 0 || ::tcflush(m_fd, TCIOFLUSH) != 0) {
        Fail(SERIAL_PURGE_FAILED, "purge", m_fd < 0 ? EBADF : errno);
        return 1;
    }
    return 0;
}
