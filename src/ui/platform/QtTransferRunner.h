#pragma once
// Long transfers on a worker thread while the user-interface thread waits in
// a local event loop. The loop keeps the windows painted and the "Please
// Wait" window counting and moving, but lets nothing reach the session
// meanwhile: user input and window closing are dropped (the wait is modal),
// timers are held back (a held timer fires once the transfer is over), and
// automation calls are refused as busy (AutomationCallGate asks IsRunning()).
// A transfer started while one runs, or off the user-interface thread, runs
// in place.

#include "platform/Progress.h"

class QtTransferRunner : public TransferRunner {
public:
    void Run(const std::function<void()>& transfer) override;
    static bool IsRunning();
};
