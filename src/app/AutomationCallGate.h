#pragma once
// Keeps automation calls one at a time and out of the user's way. Calls
// arrive through the event loop between the program's own events; the only
// way one can start while the program is busy is a nested event loop: a
// message box waiting for the user (maybe inside another call), any other
// modal window (the I/O configuration dialog), or the wait for a long
// transfer, which may have come from the program's own window. The adaptors
// refuse such a call instead of running it underneath.

#include <QApplication>

#include "app/AutomationErrors.h"
#include "ui/platform/QtTransferRunner.h"

class CAutomationCallGate {
public:
    bool IsBusy() const
    {
        return m_busy || QtTransferRunner::IsRunning() || QApplication::activeModalWidget() != nullptr;
    }
    // Why the gate is closed: another call or a transfer, or a modal window of the user's.
    const char* BusyText() const
    {
        return m_busy || QtTransferRunner::IsRunning() ? kAutomationBusyText : kAutomationModalText;
    }

    // Marks a call as running for its lifetime.
    class Call {
    public:
        explicit Call(CAutomationCallGate& gate) : m_gate(gate) { m_gate.m_busy = true; }
        ~Call() { m_gate.m_busy = false; }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        CAutomationCallGate& m_gate;
    };

private:
    bool m_busy = false;
};
