#include "CliProgress.h"

#include <algorithm>

#include "platform/Clock.h"
#include "platform/Format.h"

namespace {

constexpr uint32_t kQuietMs = 2000;    // work shorter than this shows nothing
constexpr uint32_t kLinePeriodMs = 5000; // how often a line goes to a file or pipe

bool s_quiet = false;
bool s_terminal = false;

} // namespace

void CCliProgress::Configure(bool quiet, bool terminal)
{
    s_quiet = quiet;
    s_terminal = terminal;
}

CCliProgress::CCliProgress(std::ostream& err, std::string what)
    : m_err(err), m_what(std::move(what)), m_start(CurrentClock().NowTicks())
{
}

CCliProgress::~CCliProgress()
{
    // The updated line ends, so what follows starts on a line of its own.
    if (m_shown && s_terminal)
        m_err << '\n' << std::flush;
}

void CCliProgress::Report(double done, double total)
{
    if (s_quiet)
        return;
    const uint32_t now = CurrentClock().NowTicks();
    const uint32_t elapsed = now - m_start;
    if (elapsed < kQuietMs || (m_shown && !s_terminal && now - m_lastShown < kLinePeriodMs))
        return;
    std::string text = m_what + ": ";
    if (total > 0)
        text += Format("%.0f%%, ", std::clamp(100.0 * done / total, 0.0, 100.0));
    text += Format("%.0f s", elapsed / 1000.0);
    if (s_terminal) {
        // Blanks wipe what a longer line before left.
        const size_t length = text.size();
        text.resize(std::max(length, m_lineLength), ' ');
        m_lineLength = length;
        m_err << '\r' << text << std::flush;
    } else {
        m_err << text << '\n' << std::flush;
    }
    m_shown = true;
    m_lastShown = now;
}

void CliProgressWindow::Open(int)
{
    m_progress.reset();
    m_progress = std::make_unique<CCliProgress>(m_err, "fetching");
}

void CliProgressWindow::SetPercent(int percent)
{
    if (m_progress)
        m_progress->Report(percent, 100);
}

void CliProgressWindow::Close()
{
    m_progress.reset();
}
