#pragma once
// Keeps automation calls one at a time. Calls arrive through the event loop
// between the program's own events; the only way a second one can start
// while the first runs is a nested event loop (a message box waiting for
// the user), or the wait for a long transfer, which may have come from the
// program's own window. The adaptors refuse such a call instead of running
// it inside the first.

#include "ui/platform/QtTransferRunner.h"

class CAutomationCallGate {
public:
    bool IsBusy() const { return m_busy || QtTransferRunner::IsRunning(); }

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
