#pragma once
// The user's settings that the settings file (*.set) stores, apart from the
// instrument's own record which follows them in the file.

#include <array>
#include <cstdint>
#include <string>

class ArchiveReader;
class ArchiveWriter;

struct DocumentSettings {
    // The file starts with this version tag; another tag is refused.
    static constexpr const char* kVersionTag = "1999A0100";

    int updateRate = 5; // seconds between continuous measurements
    double voltageIncrement = 0.1;
    double currentIncrement = 0.1;
    double frequencyIncrement = 0.1;
    double incrementE = 0.1; // stored; no control uses it
    double peakCurrentIncrement = 0.1;
    double sampleInterval = 0.000025;
    int mainMeasurementMask = 0x600433;
    int pointCount = 666;
    int selectedOutput = 1; // 1 to 3; 0 for all outputs
    int simulated = 0;
    std::string measurementLogPath;
    std::string waveformLogPath;
    std::array<int32_t, 4> rectangleA{};         // stored as is
    std::array<int32_t, 4> commandLogPlacement{}; // left, top, right, bottom; all 0 = default
    double userVoltageMax = 300;
    double userVoltageMin = 0;
    double userDcOffsetMax = 425;
    double userDcOffsetMin = -425;
    double userFrequencyMax = 5000;
    double userFrequencyMin = 0;
    double valueF = 100; // stored; nothing uses it
    std::string textA;   // stored; nothing uses it
    std::string textB;   // stored; nothing uses it
    int timebaseChoice = 2;
    int externalMeasurementMask = 0;

    bool operator==(const DocumentSettings&) const = default;

    // The version tag and the fields above, in file order.
    void Write(ArchiveWriter& archive) const;
    // The fields after the version tag; throws ArchiveError on a short file.
    static DocumentSettings ReadFields(ArchiveReader& archive);
};
