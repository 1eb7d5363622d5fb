/*
 * Catches SIGINT and SIGTERM for as long as a CInterruptGuard exists, so long commands can poll a
 * shared flag and stop the source in order. The constructor clears the flag and installs the
 * handler; the destructor puts the previous actions back.
 */
#include "InterruptGuard.h"

namespace {

std::atomic<bool> g_requested{false};
// Only lock-free atomics may be stored from a signal handler.
static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler stores into it");

extern "C" void OnInterruptSignal(int)
{
    g_requested = true;
}

} // namespace

std::atomic<bool>& CInterruptGuard::Flag()
{
    return g_requested;
}

CInterruptGuard::CInterruptGuard()
{
    // The flag is cleared first so that a signal from an earlier guarded run cannot stop this one.
    g_requested = false;
    struct sigaction action {};
    action.sa_handler = OnInterruptSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, &m_previousInt);
    sigaction(SIGTERM, &action, &m_previousTerm);
}

CInterruptGuard::~CInterruptGuard()
{
    sigaction(SIGINT, &m_previousInt, nullptr);
    sigaction(SIGTERM, &m_previousTerm, nullptr);
}
