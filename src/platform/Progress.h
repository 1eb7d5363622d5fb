#pragma once
// The "Please Wait" window and the busy cursor. Long transfers open the
// window with an estimate in seconds (it counts down once per second and
// closes itself at 0) and set its bar in percent while they work.

#include <functional>

#include "platform/Service.h"

class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void Open(int estimatedSeconds) = 0;
    virtual void SetPercent(int percent) = 0; // 0 to 100
    virtual void Close() = 0;
    // Only one window exists at a time: a transfer that finds one shown uses
    // it and leaves it to its owner.
    virtual bool IsOpen() const = 0;
    static ProgressWindow& Fallback();
};

// Runs a transfer that can take long (a serial block at a low baud rate).
// The fallback runs it in place; the program runs it on a worker thread
// while its windows keep painting and take no input, so nothing else can
// reach the session meanwhile. An exception of the transfer comes out of Run
// on the caller's thread. The transfer may set the progress window's bar.
class TransferRunner {
public:
    virtual ~TransferRunner() = default;
    virtual void Run(const std::function<void()>& transfer) = 0;
    static TransferRunner& Fallback();
};

class BusyIndicator {
public:
    virtual ~BusyIndicator() = default;
    virtual void Begin() = 0;
    virtual void End() = 0;
    static BusyIndicator& Fallback();
};

// Shows the busy cursor for its lifetime.
class BusyCursor {
public:
    BusyCursor() { Service<BusyIndicator>::Get().Begin(); }
    ~BusyCursor() { Service<BusyIndicator>::Get().End(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
