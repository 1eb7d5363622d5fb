#pragma once
// The head of a run's record from the source it runs on: the identity
// (a fresh "*IDN?"; empty when the source does not answer), the transport's
// resource string, and the people the caller names. What every kind of run
// (DO-160, transient, modulation, a compliance standard) starts its
// CTestRecorder with.

#include <string>

#include "records/TestRecord.h"

class CACPowerSource;

struct RunPeople {
    std::string unitUnderTest;
    std::string operatorName; // empty: the login name
};

TestRecord NewRunHeader(const std::string& kind, const std::string& suite, const std::string& tests,
                        CACPowerSource& source, const RunPeople& people);
