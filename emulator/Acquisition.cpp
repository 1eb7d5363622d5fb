/*
 * Stores the digitiser's samples in a 4096-slot ring keyed by sample index. Index n is taken n
 * intervals after the arm time and is kept in slot n % 4096. After Arm, the sampler calls
 * NextSample and Store in turn to fill the ring up to a given time. Trigger fixes the record's
 * first index. Once that index plus 4095 has been stored, Complete copies the ring into the record
 * and the state returns to Idle.
 */
#include "Acquisition.h"

#include <algorithm>
#include <cmath>

#include "ScpiErrors.h"

void CAcquisition::Arm(double now, double interval, int offsetPoints)
{
    m_state = State::Armed;
    m_armTime = now;
    m_interval = interval;
    m_offset = offsetPoints;
    m_next = 0;
    m_validFrom = 0;
    m_hasRecord = false;
}

int64_t CAcquisition::FirstIndexAtOrAfter(double time) const
{
    const double position = (time - m_armTime) / m_interval;
    // The 1e-9 slack keeps a time that rounding puts just past a sample on that sample: position
    // 3.0000000004 gives index 3, not 4. Times before the arm time give 0.
    return std::max<int64_t>(0, static_cast<int64_t>(std::ceil(position - 1e-9)));
}

int CAcquisition::Trigger(double now, double frequency, int outputs)
{
    if (m_state != State::Armed)
        return ERR_NONE;
    // The trigger lands on the later of the next unstored sample and the first sample at or after
    // now. With offset -100 and trigger index 50, start is -50, which is before validFrom 0, so
    // the trigger is refused.
    const int64_t triggerIndex = std::max(m_next, FirstIndexAtOrAfter(now));
    const int64_t start = triggerIndex + m_offset;
    if (start < m_validFrom)
        return ERR_PRETRIGGER;
    m_state = State::Triggered;
    m_start = start;
    m_frequency = frequency;
    m_outputs = outputs;
    // With a large negative offset the whole record may already be stored, so the trigger
    // completes it at once.
    if (m_next >= m_start + kLength)
        Complete();
    return ERR_NONE;
}

bool CAcquisition::NextSample(double until, int64_t& index, double& time)
{
    if (m_state == State::Idle)
        return false;
    const int64_t end = FirstIndexAtOrAfter(until);
    // While armed, anything more than 4096 samples behind end would be overwritten anyway, so
    // those samples are skipped. With next 0 and end 10000, next becomes 5904, and validFrom keeps
    // a later trigger from reaching back past it.
    if (m_state == State::Armed && end - m_next > kLength) {
        m_next = end - kLength; // older samples would fall out of the ring anyway
        m_validFrom = m_next;
    }
    if (m_state == State::Triggered && m_next < m_start)
        m_next = m_start;
    if (m_next >= end)
        return false;
    index = m_next;
    time = SampleTime(index);
    return true;
}

void CAcquisition::Store(int64_t index, const AcquisitionFrame& frame)
{
    m_ring[static_cast<size_t>(index % kLength)] = frame;
    m_next = index + 1;
    if (m_state == State::Triggered && m_next >= m_start + kLength)
        Complete();
}

double CAcquisition::CompletionTime() const { return SampleTime(m_start + kLength - 1); }

void CAcquisition::Complete()
{
    m_record.frames.resize(kLength);
    for (int64_t i = 0; i < kLength; ++i)
        m_record.frames[static_cast<size_t>(i)] = m_ring[static_cast<size_t>((m_start + i) % kLength)];
    m_record.interval = m_interval;
    m_record.frequency = m_frequency;
    m_record.outputs = m_outputs;
    m_record.startTime = SampleTime(m_start);
    m_record.serial = ++m_serial;
    m_hasRecord = true;
    m_state = State::Idle;
}
