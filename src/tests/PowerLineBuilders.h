#pragma once
// The transient lists of the four power-line test builders (surge/sag,
// dropout, inrush, ring generator), their parameters with the application
// profile entries that remember them, and the questions asked before a list
// is built.
//
// The lists are timed against the main screen's output voltage V and
// frequency f, and rely on the list run being synchronised to phase 0 of the
// output: a step lasting (2 + phase/360) periods makes the next one begin at
// that phase angle of the third cycle.
//
// Nothing here talks to the source except ConfirmRingGenerator, which reads
// the coupling and may switch it to AC+DC.

#include <string>
#include <vector>

class CACPowerSource;
class Profile;

// The questions and advice of the builders.
inline constexpr const char* MSG_OUTPUT_BELOW_1V = // message 1039
    "The Output Voltage is set below 1V. The output voltage should be set to the nominal voltage needed for this "
    "test.\n Do you want to continue?";
inline constexpr const char* MSG_INRUSH_SET_ZERO = // message 1040
    "The output voltage should be set to zero with the output turned ON before this test is run.";
inline constexpr const char* MSG_NO_DC_OFFSET = // message 164
    "This test requires an AC Source that has DC offset capability.  The connected source does not have DC "
    "output.\nDo you want to continue?";
inline constexpr const char* MSG_AC_ONLY_MODE = // message 166
    "The AC Source is in AC only output mode. For this test to operate correctly the source  must be configured for  "
    "AC+DC operation. Would you like to switch to AC+DC mode? ";

// A list as handed to the transient editor: volts and durations for every
// step; slews, dc and freqs empty when the list leaves them alone.
struct GeneratedTransient {
    std::vector<double> volts;
    std::vector<double> durations;
    std::vector<double> slews;
    std::vector<double> dc;
    std::vector<double> freqs;
    int measurementStep = -1; // 1-based; below 0 the measurement is off

    int Count() const { return static_cast<int>(volts.size()); }
    const double* Slews() const { return slews.empty() ? nullptr : slews.data(); }
    const double* Dc() const { return dc.empty() ? nullptr : dc.data(); }
    const double* Freqs() const { return freqs.empty() ? nullptr : freqs.data(); }
};

// The accepted range of a typed field.
struct FieldRange {
    double minimum;
    double maximum;
    bool Contains(double value) const { return value >= minimum && value <= maximum; }
};

// ---- surge/sag ----

struct SurgeSagParams {
    double voltage = 60.0; // Vs, the surge or sag level
    double t1 = 0.2;       // ramp from V to Vs, s
    double t2 = 3.0;       // hold at Vs, s
    double t3 = 0.2;       // ramp back to V, s

    static constexpr FieldRange VOLTAGE_RANGE{0, 425};
    static constexpr FieldRange TIME_RANGE{0, 2e9};
    // Section "SurgeSag": "Voltage", "T1", "T2", "T3", written as "%6.6g".
    static SurgeSagParams Load(Profile& profile);
    void Save(Profile& profile) const;
};

// Three steps, the measurement at step 2: V at once for two periods, a ramp
// to Vs during T1 held for T2, a ramp back to V during T3. A ramp time of 0
// counts as 1 microsecond.
GeneratedTransient BuildSurgeSag(double v, double f, const SurgeSagParams& params);

// ---- dropout ----

enum DropoutTrigger : int { DROPOUT_TRIGGER_NONE = 0, DROPOUT_TRIGGER_START = 1, DROPOUT_TRIGGER_END = 2 };

struct DropoutParams {
    double cycles = 1.0;  // N, length of the dropout in periods
    double voltage = 0.0; // Vd, the level during the dropout
    double phase = 90.0;  // phase angle at which the dropout starts, degrees
    int trigger = DROPOUT_TRIGGER_START; // not remembered: every opening starts at "Start of dropout"

    static constexpr FieldRange CYCLES_RANGE{0, 50000};
    static constexpr FieldRange VOLTAGE_RANGE{0, 425};
    static constexpr FieldRange PHASE_RANGE{0, 360};
    // Section "Dropout": "Cycles", "Voltage", "Phase", written as "%6.6g".
    static DropoutParams Load(Profile& profile);
    void Save(Profile& profile) const;
};

// Three steps at once (slews 9.9e37): V for (2 + phase/360) periods, Vd for
// N periods, V again for (2 + phase/360) periods. The measurement starts at
// step 2 or 3 by the trigger, or is off.
GeneratedTransient BuildDropout(double v, double f, const DropoutParams& params);

// ---- inrush ----

struct InrushParams {
    double voltage = 120; // Vf, the line voltage switched on
    double phase = 90;    // turn-on phase angle, degrees

    static constexpr FieldRange VOLTAGE_RANGE{0, 425};
    static constexpr FieldRange PHASE_RANGE{0, 360};
    // Section "Inrush": "Voltage", "Phase", written as integers (truncated).
    static InrushParams Load(Profile& profile);
    void Save(Profile& profile) const;
};

// Two steps at once, the measurement at step 2: 0 V for (2 + phase/360)
// periods, then Vf for 3 s.
GeneratedTransient BuildInrush(double f, const InrushParams& params);

// ---- ring generator ----

struct RingGeneratorParams {
    double ringVoltage = 80; // Vr, rms
    double frequency = 20;   // fr, Hz
    double dcLevel = 48;     // Vdc
    double onTime = 0.01;    // Ton, ring time, s
    double offTime = 0.01;   // Toff, s

    static constexpr FieldRange RING_VOLTAGE_RANGE{0, 300};
    static constexpr FieldRange FREQUENCY_RANGE{0.00001, 1000};
    static constexpr FieldRange DC_LEVEL_RANGE{0, 425};
    static constexpr FieldRange TIME_RANGE{0.0001, 2e9};
    // Section "RingGen": "RingV", "Freq", "DCLev" as integers (truncated, so
    // 16.7 Hz is remembered as 16), "Ton" and "Toff" as "%8.4g".
    static RingGeneratorParams Load(Profile& profile);
    void Save(Profile& profile) const;
};

// Two steps with their dc offset and frequency, the measurement at step 1:
// the dc level alone for Toff, then the ring signal on it for Ton.
GeneratedTransient BuildRingGenerator(const RingGeneratorParams& params);

// ---- checks before a list is built (through the installed Prompt) ----

// Surge/sag and dropout: below 1 V, message 1039; false when answered No.
bool ConfirmNominalVoltage(double v);
// Inrush: from 1 V up, the advice 1040; the test goes on.
void AdviseInrushVoltage(double v);
// Ring generator: without dc offset, message 164 (false when answered No);
// with dc offset but AC-only coupling, message 166, whose Yes switches the
// source to AC+DC. A failure of the coupling query or command is dropped.
bool ConfirmRingGenerator(CACPowerSource& source);

// ---- the display selection (MeasurementMask) ----

// Voltage and current waveforms on, every harmonic display off, the scalar
// readings unchanged (dropout with a trigger).
int WaveformOnlyMask(int mask);
// As WaveformOnlyMask, with the peak current reading on and the current
// distortion reading off (inrush).
int InrushMask(int mask);
