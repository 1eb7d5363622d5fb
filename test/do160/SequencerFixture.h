#pragma once
// A DO-160 sequencer driving an AC source over the fake vendor library, on a
// fake clock: a test selects tests, runs the sequence tick by tick and sees
// exactly the commands each second sent.

#include <ctime>
#include <map>
#include <memory>

#include "VendorSourceFixture.h"
#include "do160/Do160Sequencer.h"
#include "platform/Clock.h"

// The main view's side: failure reports and the print flag, recorded.
class RecordingDo160Host : public CDo160Host {
public:
    struct Report {
        std::string context;
        std::string message;
    };
    void ReportCommError(const std::string& context, std::exception_ptr caught) override
    {
        try {
            std::rethrow_exception(caught);
        } catch (const CAcSrcException& e) {
            reports.push_back({context, e.GetMessage()});
        } catch (...) {
            reports.push_back({context, "(not a CAcSrcException)"});
        }
    }
    void SetDo160PrintHost(bool host) override { printHost = host; }

    std::vector<Report> reports;
    bool printHost = false;
};

class SequencerFixture : public VendorSourceFixture {
protected:
    // Power readings answer 100 W unless a test says otherwise.
    void SetUp() override
    {
        VendorSourceFixture::SetUp();
        m_fake.SetAnswer("Meas:Power:AC?", "100");
        SetClockSecond(0);
        m_sequencer = std::make_unique<CDo160Sequencer>(&m_host, m_source);
    }

    // Selects exactly the given tests of the power type, in the category's list index.
    void SelectOnly(int powerType, int categoryIndex, const std::vector<int>& items)
    {
        m_sequencer->SetPowerType(powerType);
        m_sequencer->SetCategory(categoryIndex);
        for (int item = 0; item < m_sequencer->ItemCount(); ++item)
            m_sequencer->SetItemSelected(item, std::find(items.begin(), items.end(), item) != items.end());
        m_sequencer->ResetRun();
        m_sequencer->ComputeEstimate();
    }

    // Runs until Tick reports the end (at most maxTicks) and returns the
    // commands of every tick, tick 1 first; the clock's calendar time is
    // base + tick seconds during each tick.
    std::vector<std::vector<std::string>> Run(int maxTicks = 4000)
    {
        std::vector<std::vector<std::string>> ticks;
        for (int tick = 1; tick <= maxTicks; ++tick) {
            SetClockSecond(tick);
            const size_t before = m_fake.Writes().size();
            const bool finished = m_sequencer->Tick();
            const auto texts = m_fake.WrittenTexts();
            ticks.emplace_back(texts.begin() + static_cast<long>(before), texts.end());
            if (finished)
                break;
        }
        return ticks;
    }

    void SetClockSecond(int second)
    {
        const std::time_t t = kBaseTime + second;
        std::tm local{};
        ::gmtime_r(&t, &local);
        m_clock.SetLocalTime(local);
    }

    // Seconds after the base of a calendar time the sequencer stored.
    static long SecondOf(const std::tm& time)
    {
        std::tm copy = time;
        return static_cast<long>(::timegm(&copy) - kBaseTime);
    }

    static constexpr std::time_t kBaseTime = 1781611200; // Tuesday, June 16, 2026 12:00:00
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    RecordingDo160Host m_host;
    std::unique_ptr<CDo160Sequencer> m_sequencer;
};
