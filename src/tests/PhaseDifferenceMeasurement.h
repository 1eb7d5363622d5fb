#pragma once
// The phase difference between the source's own output voltage (the
// reference) and the voltage on its external input, crossing by crossing,
// over the acquisition the source holds. The source finds the crossings
// ("Fetch:TVolt? THRESHOLD, N" on the selected input); this loop pairs the
// n-th internal crossing with the external one, and keeps the smallest and
// largest difference. The first internal crossing is paired with whichever
// of the first two external crossings is nearer; the later ones keep that
// offset. A positive difference means the internal crossing comes later.
//
// The loop ends at the first crossing that one of the inputs does not have.
// A time query that fails ends it too (a failed reply would otherwise be
// read as the previous round's time, round after round): that is thrown
// like a failed command, after "sens:nSel 1".

#include <string>

class CACPowerSource;

struct PhaseDifferenceResult {
    bool measured = false; // false: no first crossing (message 168)
    int cycles = 0;        // the crossing number at which the loop ended
    double minimum = 0;    // seconds
    double maximum = 0;
    std::string minText = "Error";
    std::string maxText = "Error";
};

class CPhaseDifferenceMeasurement {
public:
    static constexpr double THRESHOLD_MIN = -300;
    static constexpr double THRESHOLD_MAX = 300;
    static constexpr double NOT_FOUND = 9.9e37;

    // Throws CAcSrcException when a command fails, after sending "sens:nSel 1".
    static PhaseDifferenceResult Measure(CACPowerSource& source, double internalThreshold, double externalThreshold);
};
