#pragma once
// Messages of the modulation, transfer time and phase difference tools, by
// their string numbers; the texts are the program's own, spelling included.

inline constexpr const char* IDS_ERROR_COMMUNICATING = "Error communicating with the AC source."; // 104
inline constexpr const char* IDS_ERROR_OPENING_FILE = "Error opening file.";                      // 149
inline constexpr const char* IDS_OUTPUT_OFF_MODULATION =                                          // 165
    "The output of the AC Source is OFF. Starting the modulation profile with the ouput off will have no effect. "
    "Do you still want to  start?";
inline constexpr const char* IDS_NO_MEANINGFUL_RESULT =                                           // 168
    "The test did not produce a meaningfull result. Please check the threshold values and waveform data. At least "
    "two complete waveform cycles are needed. ";
inline constexpr const char* kErrorRetrievingMeasurements = "Error retrieving measurements";
