#pragma once

#include <atomic>
#include <csignal>

// While it exists, Ctrl+C (SIGINT) and SIGTERM only raise a flag that a long
// command (a transient run, a DO-160 run) polls, so that it can bring the
// source to a safe state before it ends; the previous handling comes back
// afterwards. I/O in progress goes on (SA_RESTART).
class CInterruptGuard {
public:
    CInterruptGuard();
    ~CInterruptGuard();
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;

    static bool Requested() { return Flag().load(); }
    // The flag itself, for loops that take a stop flag.
    static std::atomic<bool>& Flag();

private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
};
