#pragma once
// The transfer time test: the source drops its output for a pulse, the
// acquisition starts one division (T0) before the drop, and after the
// acquisition the source's external input tells when the device on the
// output brought its voltage back above the threshold. The transfer time is
// that moment measured from the start of the drop.
//
// Start() sends the whole start sequence (with the blocking 500 ms pause
// before the trigger); the owner waits TimerIntervalMs(T0) (timer 222) and
// then calls Evaluate(). Both throw CAcSrcException when a command or the
// query fails; Evaluate returns the input selection to the source's own
// output even then.

#include <string>

#include "tests/PowerLineSettings.h"

class CACPowerSource;

class CTransferTimeTest {
public:
    static constexpr int TIMER_ID = 222;
    static constexpr double NOT_FOUND = 9.9e37;

    struct Range {
        double minimum;
        double maximum;
    };
    // The typed ranges of the five fields.
    static constexpr Range DURATION_RANGE{0.0001, 2000};
    static constexpr Range LEVEL_RANGE{0, 300};
    static constexpr Range ANGLE_RANGE{-360, 360};
    static constexpr Range THRESHOLD_RANGE{0, 300};
    static constexpr Range MIN_WIDTH_RANGE{0, 1000000};

    // T0: one division of the timebase, in seconds.
    static double PretriggerTime(double millisecondsPerDivision) { return millisecondsPerDivision * 0.001; }
    // trunc(-T0 / sample interval), within -4095 .. 1000000.
    static int PretriggerPoints(double t0, double sampleInterval);
    // The wait before the evaluation: T0 in whole milliseconds.
    static int TimerIntervalMs(double t0);

    // Sends the set-up, the pre-trigger points, the pulse and the triggers.
    static void Start(CACPowerSource& source, const TransferTimeSettings& settings, double t0, double sampleInterval);
    // The reply of "fetch:tvolt:abs?" on the external input, as the result text.
    static std::string Evaluate(CACPowerSource& source, const TransferTimeSettings& settings, double t0);
    // "Error" for the source's not-found value, else the time after the drop
    // in engineering notation with the unit "sec".
    static std::string ResultText(double reply, double t0);
};
