#pragma once
// A DO-160 run against the emulated 5203B behind the fake GPIB library (the
// emulator runs inside the library), ticked as fast as the source answers,
// with its record kept by a CDo160RunRecorder.

#include <cstdlib>
#include <memory>

#include "RecordBackends.h"
#include "TestBuildPaths.h"
#include "do160/Do160Sequencer.h"
#include "instrument/AcPowerSource.h"
#include "records/Do160RunRecorder.h"

class QuietDo160Host : public CDo160Host {
public:
    void ReportCommError(const std::string&, std::exception_ptr) override {}
    void SetDo160PrintHost(bool) override {}
};

class Do160Bench : public RecordTest {
protected:
    static constexpr int kInterruption = do160::AC_POWER_INTERRUPTION; // 25 s
    static constexpr int kUnderVoltage = do160::AC_UNDER_VOLTAGE;      // 129 s

    void SetUp() override
    {
        RecordTest::SetUp();
        if (IsSkipped())
            return;
        ::setenv("ACSRC_FAKE_GPIB_DEVICES", "zqib7,5=5203B", 1);
        ::setenv("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, 1);
    }

    // Opens the emulated source and a sequencer with these AC tests of category A.
    void OpenBench(const std::vector<int>& tests)
    {
        m_source = std::make_unique<CACPowerSource>();
        ASSERT_EQ(m_source->OpenWithSettings(0, "zqib7", 5, 5000, 0, 9600, 0, 1), 0);
        m_source->Identify();
        m_sequencer = std::make_unique<CDo160Sequencer>(&m_host, *m_source);
        m_sequencer->SetPowerType(do160::AcPower);
        m_sequencer->SetCategory(do160::CategoryA);
        for (int item = 0; item < m_sequencer->ItemCount(); ++item)
            m_sequencer->SetItemSelected(item, std::find(tests.begin(), tests.end(), item) != tests.end());
        m_sequencer->ResetRun();
        m_sequencer->ComputeEstimate();
    }

    void StartRecord(const std::string& url)
    {
        m_recorder = std::make_unique<CDo160RunRecorder>(RecordLocation{url, "test"},
                                                         [this](const std::string& text) { m_notices += text + "\n"; });
        m_recorder->Start(*m_sequencer, *m_source, {"UUT-7", "tester"});
    }

    // Ticks until the run ends or count ticks have passed; true when it ended.
    bool Tick(int count = 100000)
    {
        for (int i = 0; i < count; ++i) {
            const bool done = m_sequencer->Tick();
            m_recorder->AfterTick();
            if (done)
                return true;
        }
        return false;
    }

    QuietDo160Host m_host;
    std::unique_ptr<CACPowerSource> m_source;
    std::unique_ptr<CDo160Sequencer> m_sequencer;
    std::unique_ptr<CDo160RunRecorder> m_recorder;
    std::string m_notices;
};
