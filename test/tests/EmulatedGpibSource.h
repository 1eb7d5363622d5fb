#pragma once
// An AC source driver talking through the maker's GPIB library entries to
// emulated instruments inside the fake library (no mock of the driver): the
// devices text says which instruments answer where, e.g.
// "zqib7,5=5203B/22|lag=21.6". Given a clock (the test's fake clock), the
// instruments run on it, so that the program's fixed waits pass for them too;
// they are removed again before the clock goes.

#include <cstdlib>
#include <string>

#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/SharedLibrary.h"
#include "TestBuildPaths.h"

class EmulatedGpibSource {
public:
    explicit EmulatedGpibSource(const std::string& devices, Clock* clock = nullptr)
    {
        ::setenv("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, 1);
        std::string error;
        m_library.Load(ACSRC_FAKE_GPIB_VENDOR, error);
        m_library.Entry<int (*)(const char*, void*)>("fakegpib_configure_clocked")(devices.c_str(), clock);
        source.Session().SetInterface("zqib7", VendorGpib);
        source.OpenGpib(VendorGpib, "zqib7", 5, 5000);
        source.Identify();
        source.ReadLimits();
    }
    ~EmulatedGpibSource()
    {
        source.Close();
        m_library.Entry<int (*)(const char*)>("fakegpib_configure")("");
        ::unsetenv("ACSRC_VENDOR_LIBRARY");
    }

    // Starts one acquisition of the output, the first sample at the given
    // phase of output 1 (no pre-trigger), as the main view's trigger does.
    void Acquire(double phaseDegrees)
    {
        const double volts = source.GetVoltage();
        source.WriteOrThrow("TRIG:TRAN:SOUR BUS");
        source.WriteOrThrow("OUTP:TTLT:STAT ON");
        source.WriteOrThrow(Format("TRIG:SYNC:SOUR PHASE;PHAS %g", phaseDegrees));
        for (const char* command :
             {"TRIG:TRAN:DEL 0", "TRIG:ACQ:SOUR TTLT", "VOLT:MODE STEP;SLEW:MODE FIX", "FREQ:MODE FIX;SLEW:MODE FIX",
              "PHAS:MODE FIX; :FUNC:MODE FIX", "OUTP:TTLT:SOUR BOT", "INIT:IMM:SEQ1", "Sens:Swe:Offs:Poin 0",
              "INIT:IMM:SEQ3"})
            source.WriteOrThrow(command);
        source.WriteOrThrow(Format("volt:trig %g", volts));
        source.WriteOrThrow("TRIG:IMM");
    }

    CACPowerSource source;

private:
    SharedLibrary m_library;
};
