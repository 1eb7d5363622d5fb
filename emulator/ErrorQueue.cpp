/*
 * Push records an error number in the queue and sets the IEEE 488.2 event status bit for its
 * class; Pop and PopReply drain the queue oldest first, and PopReply formats the drained entry
 * with its text.
 */
#include "ErrorQueue.h"

#include "ScpiErrors.h"
#include "platform/Format.h"

void CErrorQueue::Push(int number)
{
    if (number == ERR_NONE)
        return;
    // Classes go by SCPI range: -100 to -199 sets the command-error bit 0x20, -200 to -299
    // execution 0x10, -400 to -499 query 0x04, anything else device-dependent 0x08; for example
    // -222 sets 0x10.
    if (number <= -100 && number > -200)
        m_eventBits |= 0x20;
    else if (number <= -200 && number > -300)
        m_eventBits |= 0x10;
    else if (number <= -400 && number > -500)
        m_eventBits |= 0x04;
    else
        m_eventBits |= 0x08;
    if (m_entries.size() < kCapacity) {
        m_entries.push_back(number);
        return;
    }
    // A full queue keeps its size at kCapacity: the latest error is dropped and the last slot
    // becomes the overflow code.
    m_entries.back() = ERR_QUEUE_OVERFLOW;
}

int CErrorQueue::Pop()
{
    if (m_entries.empty())
        return ERR_NONE;
    const int number = m_entries.front();
    m_entries.pop_front();
    return number;
}

std::string CErrorQueue::PopReply()
{
    const int number = Pop();
    return Format("%d,\"%s\"", number, std::string(ScpiErrorText(number)).c_str());
}
