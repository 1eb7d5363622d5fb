#pragma once
// The "Please Wait" window and the busy cursor. Long transfers open the
// window with an estimate in seconds (it counts down once per second and
// closes itself at 0) and set its bar in percent while they work.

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
