#pragma once
// The aircraft power-input test sequencer: steps the AC source once per
// second through the selected tests of the catalogue (Do160Catalogue.h),
// records when each test started and ended, and judges it from the
// equipment's input power or by asking the operator.
//
// Every test follows one frame, keyed on its remaining seconds r at the
// start of the tick (duration T, e = T - r): r = T sets the nominal output
// and switches it on; r = 2 returns to nominal (after the item's extra
// action); r = 1 measures, judges, cleans up and switches the output off;
// any other second sets the test level at e = 1 and then runs the item's
// timed program. So a test of duration T takes exactly T ticks, and the run
// ends on the tick after the last test.
//
// A failure thrown by the driver inside a test ends that test (reported
// through the host) and the run goes on with the next one.
//
// The owner drives Tick once per second (Do160TickSchedule keeps those
// seconds from drifting) and skips it while paused or waiting.

#include <array>
#include <ctime>
#include <exception>
#include <string>
#include <vector>

#include "do160/Do160Catalogue.h"

class CACPowerSource;

class CDo160Sequencer;

// The dialog's caption during a run, by power type and current item.
std::string Do160Caption(const CDo160Sequencer& sequencer);

// A count of seconds as the dialog shows it: "%i:%02i:%02i", the hours
// taken modulo 24 (hours of the day).
std::string FormatRunTime(int seconds);

// What the sequencer needs of the program around it: the main view's
// failure report and its print flag.
class CDo160Host {
public:
    virtual ~CDo160Host() = default;
    // Shows context, the failure's message and the offer to edit the I/O
    // configuration.
    virtual void ReportCommError(const std::string& context, std::exception_ptr caught) = 0;
    // While set, the main view prints the DO-160 report instead of its display.
    virtual void SetDo160PrintHost(bool host) = 0;
};

class CDo160Sequencer {
public:
    static constexpr int kAcNone = do160::kAcItemCount; // 14
    static constexpr int kDcNone = do160::kDcItemCount; // 7
    static constexpr const char* kFailureContext = "Failed to read instrument state:";

    CDo160Sequencer(CDo160Host* host, CACPowerSource& source);
    ~CDo160Sequencer();
    CDo160Sequencer(const CDo160Sequencer&) = delete;
    CDo160Sequencer& operator=(const CDo160Sequencer&) = delete;

    // Only a power type different from the present one is accepted; it
    // resets the run.
    bool SetPowerType(int type);
    // A list index: for DC the list holds A, B and Z, so 2 means Z.
    void SetCategory(int listIndex);
    void ResetRun();
    void SetItemSelected(int item, bool selected);
    void ComputeEstimate();
    void SelectFirstPendingItem();
    // One second of the run; true when the run has finished.
    bool Tick();

    std::string ItemStatusText() const;
    // The result summary after prefix ("Result:" on the status line,
    // "Testing result:" in the report).
    static std::string ResultText(const char* prefix, int pass, int fail);
    void CountResults(int& pass, int& fail) const;
    // The values the dialog's caption shows (see the .cpp for the numbers).
    double CurrentValue(int which) const;
    std::string SubStepText(int which) const;

    void SaveOutputState();
    void RestoreOutputState();

    CACPowerSource& GetSource() { return m_source; }

    // Read access for the dialog and the report.
    int GetPowerType() const { return m_powerType; }
    int GetCategory() const { return m_category; }
    bool IsAutomatic() const { return m_automatic; }
    void SetAutomatic(bool automatic) { m_automatic = automatic; }
    double GetAcPercent() const { return m_acPercent; }
    double GetDcPercent() const { return m_dcPercent; }
    double GetAcMinPower() const { return m_acMinPower; }
    double GetDcMinPower() const { return m_dcMinPower; }
    void SetAcPercent(double value) { m_acPercent = value; }
    void SetDcPercent(double value) { m_dcPercent = value; }
    void SetAcMinPower(double value) { m_acMinPower = value; }
    void SetDcMinPower(double value) { m_dcMinPower = value; }
    // The percent and minimum power of the present power type.
    double GetPercent() const { return m_powerType == do160::AcPower ? m_acPercent : m_dcPercent; }
    double GetMinPower() const { return m_powerType == do160::AcPower ? m_acMinPower : m_dcMinPower; }

    // Items of the present power type: 0 .. ItemCount() - 1, and NoneItem().
    int ItemCount() const;
    int NoneItem() const { return ItemCount(); }
    bool IsTest(int item) const;
    int Duration(int item) const;
    const std::vector<std::string>& ItemNames() const { return m_itemNames; }
    const std::vector<std::string>& AcDescriptions() const { return m_acDescriptions; }
    const std::vector<std::string>& DcDescriptions() const { return m_dcDescriptions; }
    std::string StatusName(int item) const;
    bool IsSelected(int item) const { return Item(item).selected; }
    int GetState(int item) const { return Item(item).state; }
    int GetRemaining(int item) const { return Item(item).remaining; }
    bool GetResult(int item) const { return Item(item).result; }
    const std::tm& GetStartTime(int item) const { return Item(item).start; }
    const std::tm& GetEndTime(int item) const { return Item(item).end; }

    int GetCurrentItem() const { return m_currentItem; }
    int GetSubStep() const { return m_subStep; }
    int GetEstimatedSeconds() const { return m_estimatedSeconds; }
    int GetRemainingEstimate() const { return m_remainingEstimate; }
    void SetRemainingEstimate(int seconds) { m_remainingEstimate = seconds; }
    int GetElapsedSeconds() const { return m_elapsedSeconds; }
    double GetStartPower() const { return m_startPower; }
    double GetEndPower() const { return m_endPower; }
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }
    bool IsWaiting() const { return m_waiting; }

    // The judgement rule alone (automatic criteria): |P0 - P1| <= P0 x
    // percent / 100 and P0 >= the minimum power.
    static bool PowerWithinCriteria(double startPower, double endPower, double percent, double minPower);

    // The two pulse programs and the DC pulse train, public for their tests.
    void RunInterruptionPulse(const do160::InterruptionRecord& record);
    void RunSurgePulse(double duration, double volts);
    void RunDcPulse(double base, double pulse, double period, double width, int count);

private:
    struct ItemData {
        bool selected = true;
        int state = do160::ItemOff;
        int remaining = 0;
        bool result = false;
        std::tm start{};
        std::tm end{};
    };
    ItemData& Item(int item);
    const ItemData& Item(int item) const;

    void RunItemProcedure(int item);
    void RunAcProcedure(int item, int r, int e);
    void RunDcProcedure(int item, int r, int e);
    void AcSubStep(int item, int e);
    void DcSubStep(int item, int e);
    void SetAcNominal();
    void SetDcOffsetIfCapable(double volts);
    bool HasDcOffset() const;
    double DcLevel(int item) const;
    void RecordItemStart(int item);
    void RecordItemEnd(int item);
    double MeanInputPower();
    void JudgeItem(int item);
    // Writes between the two trigger blocks of a list pulse.
    void RunListPulse(const std::vector<std::string>& listCommands);
    void ReportFailure(std::exception_ptr caught);

    CDo160Host* m_host;
    CACPowerSource& m_source;

    int m_powerType = do160::AcPower;
    int m_category = do160::CategoryA;
    bool m_automatic = true;
    double m_acPercent = 5.0;
    double m_dcPercent = 5.0;
    double m_acMinPower = 10.0;
    double m_dcMinPower = 10.0;

    std::array<ItemData, do160::kAcItemCount + 1> m_acItems{};
    std::array<ItemData, do160::kDcItemCount + 1> m_dcItems{};
    int m_currentItem = kAcNone;
    int m_subStep = 0;
    double m_startPower = 0;
    double m_endPower = 0;
    bool m_waiting = false;
    bool m_paused = false;
    int m_estimatedSeconds = 0;
    int m_remainingEstimate = 0;
    int m_elapsedSeconds = 0;
    std::array<int, 14> m_fmEnds{};

    std::vector<std::string> m_itemNames;
    std::vector<std::string> m_acDescriptions;
    std::vector<std::string> m_dcDescriptions;

    int m_savedOutputOn = 0;
    double m_savedVoltage = 0;
    double m_savedFrequency = 0;
};
