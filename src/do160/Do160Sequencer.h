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
// A failure thrown by the driver inside a test (or a setter whose command
// did not reach the source) ends that test at the failure's time (reported
// through the host) and the run goes on with the next one, unless the source
// no longer answers at all: then the run ends there and the tests it did not
// reach stay "not run".
//
// What a run changes on the source, RestoreOutputState puts back: levels,
// slew rates, shape, DC offset and coupling, in an order that never leaves a
// DC offset on an AC-coupled output that is on.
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

// Calendar formats with English names whatever the user's locale: %A %B %d
// %Y %H %M %S and literal text.
std::string FormatCalendar(const std::tm& time, const char* pattern);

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

// Told of a run's start, of every test that ends (passed, failed or ended
// by a failure) and of the run's end (finished, stopped or ended because the
// source stopped answering), in that order, on the thread that drives it.
class CDo160RunObserver {
public:
    virtual ~CDo160RunObserver() = default;
    virtual void OnRunStarted(const CDo160Sequencer& sequencer) = 0;
    virtual void OnItemFinished(const CDo160Sequencer& sequencer, int item) = 0;
    virtual void OnRunFinished(const CDo160Sequencer& sequencer) = 0;
};

class CDo160Sequencer {
public:
    static constexpr int kAcNone = do160::kAcItemCount; // 14
    static constexpr int kDcNone = do160::kDcItemCount; // 7
    static constexpr const char* kFailureContext = "Failed to read instrument state:";
    // A caught failure's own text, with nothing (not even a blank) in front.
    static std::string FailureText(std::exception_ptr caught);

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
    // One second of the run; true when the run has finished (also when it
    // ended because the source stopped answering).
    bool Tick();
    // Ends a run that is going (Ctrl+C, the dialog closed): the test in
    // progress is marked stopped at this time; nothing is sent.
    void StopRun();
    void AddObserver(CDo160RunObserver* observer);
    void RemoveObserver(CDo160RunObserver* observer);

    std::string ItemStatusText() const;
    // The result summary after prefix ("Result:" on the status line,
    // "Testing result:" in the report).
    static std::string ResultText(const char* prefix, int pass, int fail);
    void CountResults(int& pass, int& fail) const;
    // The values the dialog's caption shows (see the .cpp for the numbers).
    double CurrentValue(int which) const;
    std::string SubStepText(int which) const;

    // Reads the output settings that a run may change.
    void SaveOutputState();
    // After a run: puts them back, in a safe order, as far as the source
    // answers (the first failed transfer ends it, reported once). When the
    // save had failed it leaves the output safe (off, no DC offset). When no
    // run has touched the source since the save it sends nothing.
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
    // The test's first second ran in the present run.
    bool HasStarted(int item) const { return Item(item).started; }
    // The test ended by a communication failure (its end time is the failure's).
    bool HasFailed(int item) const { return Item(item).failed; }
    // The failure's text (no leading blank); empty when the test did not fail.
    const std::string& GetFailureText(int item) const { return Item(item).failureText; }
    // The test was in progress when the run was stopped.
    bool WasStopped(int item) const { return Item(item).stopped; }
    // The test's outcome as the report and the run record name it: "PASS"
    // or "FAIL" when done (also when ended by a failure), "STOPPED" when the
    // run was stopped during it, "RUNNING" while it goes, "NOT RUN" when the
    // run began but never reached it, else "NONE".
    std::string ItemResultText(int item) const;
    // The test has an end time to show: done, or stopped while it ran.
    bool HasEnded(int item) const { return Item(item).state == do160::ItemDone || Item(item).stopped; }
    // A run has begun (its first tick) since the last reset.
    bool IsRunStarted() const { return m_runStarted; }
    // The run has ended: finished, stopped or ended by the source.
    bool IsRunEnded() const { return m_runEnded; }
    // The run was stopped (StopRun) before it finished.
    bool IsRunStopped() const { return m_runStopped; }
    // The run ended because the source stopped answering.
    bool IsSourceLost() const { return m_sourceLost; }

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
        bool started = false;
        bool stopped = false;
        bool failed = false;
        std::string failureText;
    };
    // The output settings a run may change, read before it.
    struct SavedOutput {
        bool valid = false;
        int outputOn = 0;
        double volts = 0;
        double hertz = 0;
        double voltSlew = 0;
        double hertzSlew = 0;
        std::string shape;
        bool dcCoupled = false; // with CAP_DC_OFFSET only
        double dcOffset = 0;
        double dcOffsetSlew = 0;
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
    // A setter's status: a command that did not reach the source throws
    // (a value the driver refused for its limits does not).
    void Check(int status);
    void EndItemByFailure(int item, std::exception_ptr caught);
    bool SourceAnswers();
    void FinishItem(int item);
    void EndRun();
    void RestoreSaved();
    void MakeOutputSafe();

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

    bool m_runStarted = false;
    bool m_runEnded = false;
    bool m_sourceLost = false;
    bool m_runStopped = false;
    // A test's second has run since SaveOutputState: there is something to put back.
    bool m_sourceTouched = false;
    SavedOutput m_saved;
    std::vector<CDo160RunObserver*> m_observers;
};
