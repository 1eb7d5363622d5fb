#pragma once
// The source's error queue: first in, first out, a fixed number of entries.
// When it is full the newest entry is replaced by -350 "Queue overflow", so a
// reader always learns that errors were lost.

#include <deque>
#include <string>
#include <utility>

class CErrorQueue {
public:
    static constexpr size_t kCapacity = 30;

    void Push(int number);
    // Removes and returns the oldest entry; 0 when empty.
    int Pop();
    // The reply to SYST:ERR?: NUMBER,"TEXT", and 0,"No error" when empty.
    std::string PopReply();
    void Clear() { m_entries.clear(); }
    // The IEEE 488.2 event status bits of the errors pushed since the last
    // call (command, execution, device-dependent, query error).
    int TakeEventBits() { return std::exchange(m_eventBits, 0); }
    bool Empty() const { return m_entries.empty(); }
    size_t Size() const { return m_entries.size(); }

private:
    std::deque<int> m_entries;
    int m_eventBits = 0;
};
