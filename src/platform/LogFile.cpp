/*
 * CLogFile keeps a path and, while open, one descriptor opened for appending and held under an
 * exclusive flock. Open replaces any earlier descriptor, Write pushes the text until every byte is
 * out, and Close releases the lock and the descriptor. Each failure leaves its text in m_lastError
 * for LastError.
 */
#include "platform/LogFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "platform/Format.h"

namespace {
// Poll interval; with the 2000 ms patience a waiting Open tries the lock roughly 400 times.
constexpr std::chrono::milliseconds kLockPoll{5};
} // namespace

CLogFile::CLogFile(std::string path) : m_path(std::move(path)) {}

CLogFile::~CLogFile() { Close(); }

bool CLogFile::Open()
{
    Close();
    // Cleared so an earlier failure's text does not linger after a successful open.
    m_lastError.clear();
    const int fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        m_lastError = std::strerror(errno);
        return false;
    }
    // On a lock failure the descriptor is closed here, so m_fd stays -1 and IsOpen is false;
    // LockWithin has already set m_lastError.
    if (!LockWithin(fd, kLockPatience)) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    return true;
}

// Another writer holds the lock for the few milliseconds of one write: it is
// waited for, polling, so that no line of either is lost. A lock held longer
// than the patience is a writer that hangs; this write gives up then.
bool CLogFile::LockWithin(int fd, std::chrono::milliseconds patience)
{
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // LOCK_NB makes flock return at once; EINTR retries without waiting, and EWOULDBLOCK means
    // another holder has the lock.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            m_lastError = std::strerror(errno);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_lastError = Format("another program has held its lock for more than %lld ms",
                                 static_cast<long long>(patience.count()));
            return false;
        }
        std::this_thread::sleep_for(kLockPoll);
    }
    return true;
}

long long CLogFile::Size() const
{
    struct stat status {};
    if (m_fd < 0 || ::fstat(m_fd, &status) != 0)
        return -1;
    return static_cast<long long>(status.st_size);
}

bool CLogFile::Write(const std::string& text)
{
    if (m_fd < 0) {
        m_lastError = std::strerror(EBADF);
        return false;
    }
    const char* at = text.data();
    size_t left = text.size();
    // write may take fewer bytes than asked; the loop moves past what was written and retries the
    // rest. O_APPEND places each piece at the file's current end.
    while (left > 0) {
        const ssize_t written = ::write(m_fd, at, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            m_lastError = std::strerror(errno);
            return false;
        }
        at += written;
        left -= static_cast<size_t>(written);
    }
    return true;
}

void CLogFile::Close()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}
