/*
 * Keeps the DO-160 run record as a sequencer observer. Each callback builds a line from the
 * sequencer's state, and WriteLine appends it to the descriptor that the constructor opened and
 * truncated. Only the first failure, of the open or of any later write or sync, is kept in
 * m_error. When the open failed, every line is dropped. CheckWritablePath is a separate probe of a
 * path and shares only SystemError with the record.
 */
#include "do160/Do160RunRecord.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/Clock.h"
#include "platform/Format.h"

using namespace do160;

namespace {

// This reads errno, so it must be called before anything else can change errno.
std::string SystemError(const std::string& path) { return path + ": " + std::strerror(errno); }

std::string Now() { return FormatCalendar(CurrentClock().LocalTime(), "%B/%d/%Y %H:%M:%S"); }

} // namespace

CDo160RunRecord::CDo160RunRecord(std::string path) : m_path(std::move(path))
{
    // Mode 0644 applies only when the file is created; an existing file keeps its permissions and
    // is emptied.
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (m_fd < 0)
        m_error = SystemError(m_path);
}

CDo160RunRecord::~CDo160RunRecord()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void CDo160RunRecord::WriteLine(const std::string& line)
{
    if (m_fd < 0)
        return;
    const std::string text = line + "\n";
    // The loop is needed because write may take only part of the text. EINTR retries the call. A
    // zero or negative count ends the line with the error recorded, so the loop cannot spin.
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(m_fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (m_error.empty())
                m_error = SystemError(m_path);
            return;
        }
        done += static_cast<size_t>(n);
    }
    // Each line is synced on its own, so it is on the disk before the next callback runs. A sync
    // failure is recorded but does not stop later lines.
    if (::fdatasync(m_fd) != 0 && m_error.empty())
        m_error = SystemError(m_path);
}

std::string CDo160RunRecord::ItemLine(const CDo160Sequencer& s, int item)
{
    std::string line = Format("%s %d %s: %s", s.GetPowerType() == AcPower ? "AC" : "DC", item,
                              s.ItemNames()[static_cast<size_t>(item)].c_str(), s.ItemResultText(item).c_str());
    // A done test counts as started, as it does in the report's start column.
    if (s.HasStarted(item) || s.GetState(item) == ItemDone)
        line += ", started " + FormatCalendar(s.GetStartTime(item), "%H:%M:%S");
    if (s.HasEnded(item))
        line += (s.WasStopped(item) ? ", stopped " : ", ended ") + FormatCalendar(s.GetEndTime(item), "%H:%M:%S");
    if (s.HasFailed(item))
        line += ", failure: " + s.GetFailureText(item);
    return line;
}

void CDo160RunRecord::OnRunStarted(const CDo160Sequencer& s)
{
    const char categories[] = "ABEZ";
    // Masking with 3 keeps the category index inside the four letters.
    WriteLine(Format("Run started %s: Power Type: %s, Category: %c, Test mode: %s", Now().c_str(),
                     s.GetPowerType() == AcPower ? "AC" : "DC", categories[s.GetCategory() & 3],
                     s.IsAutomatic() ? "Automatic Testing" : "Manual Testing"));
}

void CDo160RunRecord::OnItemFinished(const CDo160Sequencer& s, int item) { WriteLine(ItemLine(s, item)); }

void CDo160RunRecord::OnRunFinished(const CDo160Sequencer& s)
{
    // The tests that did not end: the one stopped, the ones never reached.
    for (int item = 0; item < s.ItemCount(); ++item)
        if (s.IsTest(item) && s.IsSelected(item) && s.GetState(item) != ItemDone)
            WriteLine(ItemLine(s, item));
    int pass = 0;
    int fail = 0;
    s.CountResults(pass, fail);
    // A lost source takes precedence over a stop when both flags are set.
    const char* how = s.IsSourceLost()    ? "Run ended %s, the source does not answer: %s"
                      : s.IsRunStopped() ? "Run stopped %s: %s"
                                         : "Run finished %s: %s";
    WriteLine(Format(how, Now().c_str(), CDo160Sequencer::ResultText("Result:", pass, fail).c_str()));
}

bool CheckWritablePath(const std::string& path, std::string& error)
{
    struct stat existing {};
    const bool existed = ::stat(path.c_str(), &existing) == 0;
    // Only a plain file passes: a directory, device or pipe at the path is refused before anything
    // is opened.
    if (existed && !S_ISREG(existing.st_mode)) {
        error = path + ": not a plain file";
        return false;
    }
    // There is no O_TRUNC here, so an existing file's contents survive the check.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = SystemError(path);
        return false;
    }
    ::close(fd);
    // A file that was there stays; the check's own file goes again.
    if (!existed)
        ::unlink(path.c_str());
    return true;
}
