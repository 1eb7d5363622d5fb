#pragma once
// The source's digitiser (trigger subsystem 3): once initiated it samples
// every output's voltage and current and the external input at the sample
// interval, keeping the last 4096 samples, until a trigger arrives. The
// record is the 4096 samples that start at the trigger plus the trigger
// offset (negative: samples from before the trigger). A trigger that asks for
// more pre-trigger samples than were taken since initiation is refused with
// error 604 and the digitiser keeps waiting.

#include <array>
#include <cstdint>
#include <vector>

#include "SourceSettings.h"

struct AcquisitionFrame {
    std::array<float, SourceSettings::kMaxOutputs> volts{};
    std::array<float, SourceSettings::kMaxOutputs> amps{};
    float extVolts = 0;
    float extAmps = 0;
};

struct AcquisitionRecord {
    std::vector<AcquisitionFrame> frames;
    double interval = 25e-6;
    double frequency = 60;  // oscillator frequency at the trigger
    int outputs = 1;
    double startTime = 0;   // time of the first sample
    uint64_t serial = 0;    // changes with every new record
};

class CAcquisition {
public:
    enum class State { Idle, Armed, Triggered };
    static constexpr int64_t kLength = 4096;

    State GetState() const { return m_state; }
    void Arm(double now, double interval, int offsetPoints);
    void Abort() { m_state = State::Idle; }
    // Returns 0, or 604 when the pre-trigger samples are not there yet.
    int Trigger(double now, double frequency, int outputs);

    // The next sample wanted at a time before until: its index and time.
    bool NextSample(double until, int64_t& index, double& time);
    void Store(int64_t index, const AcquisitionFrame& frame);
    // When the triggered record will be complete.
    double CompletionTime() const;

    bool HasRecord() const { return m_hasRecord; }
    const AcquisitionRecord& Record() const { return m_record; }

private:
    double SampleTime(int64_t index) const { return m_armTime + static_cast<double>(index) * m_interval; }
    int64_t FirstIndexAtOrAfter(double time) const;
    void Complete();

    State m_state = State::Idle;
    double m_armTime = 0;
    double m_interval = 25e-6;
    int m_offset = 0;
    int64_t m_next = 0;      // the next index to store
    int64_t m_validFrom = 0; // samples before it were never taken
    int64_t m_start = 0;     // first index of the triggered record
    double m_frequency = 60;
    int m_outputs = 1;
    std::vector<AcquisitionFrame> m_ring = std::vector<AcquisitionFrame>(kLength);
    AcquisitionRecord m_record;
    bool m_hasRecord = false;
    uint64_t m_serial = 0;
};
