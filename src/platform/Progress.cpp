/*
 * Fallback implementations that Service hands out while no real progress window, transfer runner
 * or busy indicator is installed. The window does nothing and always reports itself closed, so a
 * transfer that checks IsOpen opens and closes it itself. The runner calls the transfer directly
 * on the caller's thread, so its exceptions reach the caller unchanged. Each fallback is a
 * function-local static built on first use.
 */
#include "platform/Progress.h"

namespace {

class SilentProgressWindow : public ProgressWindow {
public:
    void Open(int) override {}
    void SetPercent(int) override {}
    void Close() override {}
    bool IsOpen() const override { return false; }
};

// Nothing runs in the background here: Run returns only after the transfer has finished or thrown.
class InPlaceTransferRunner : public TransferRunner {
public:
    void Run(const std::function<void()>& transfer) override { transfer(); }
};

class SilentBusyIndicator : public BusyIndicator {
public:
    void Begin() override {}
    void End() override {}
};

} // namespace

ProgressWindow& ProgressWindow::Fallback()
{
    static SilentProgressWindow window;
    return window;
}

TransferRunner& TransferRunner::Fallback()
{
    static InPlaceTransferRunner runner;
    return runner;
}

BusyIndicator& BusyIndicator::Fallback()
{
    static SilentBusyIndicator indicator;
    return indicator;
}
