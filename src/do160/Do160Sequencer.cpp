/*
 * Runs a DO-160 test sequence on the power source one step per second and supplies the texts shown
 * and reported about it. On each call, Tick picks the first pending item and lets RunItemProcedure
 * drive the source from that item's remaining and elapsed seconds. It then counts the second down
 * and finishes items in catalogue order. Observers are told when the run starts, as each test ends
 * and when the run ends. Per-item state lives in m_acItems or m_dcItems, chosen by the power type;
 * changing that type resets the run. SaveOutputState and RestoreOutputState keep the source's
 * settings and bring them back around a run.
 */
#include "do160/Do160Sequencer.h"

#include <algorithm>
#include <cmath>

#include "instrument/AcPowerSource.h"
#include "io/IoStatus.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

using namespace do160;

namespace {

std::tm Now() { return CurrentClock().LocalTime(); }

} // namespace

// Uses its own English day and month names, so the text does not depend on the C locale. Only %A,
// %B, %d, %Y, %H, %M and %S are replaced; any other conversion is copied with its percent sign,
// and a trailing lone % stays as it is.
std::string FormatCalendar(const std::tm& time, const char* pattern)
{
    static const char* const kWeekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    static const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
    std::string text;
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%' || !p[1]) {
            text += *p;
            continue;
        }
        switch (*++p) {
        // The double modulo maps any field into range: a tm_mon of -1 gives (-1 % 12 + 12) % 12 =
        // 11, which is December.
        case 'A': text += kWeekdays[(time.tm_wday % 7 + 7) % 7]; break;
        case 'B': text += kMonths[(time.tm_mon % 12 + 12) % 12]; break;
        case 'd': text += Format("%02d", time.tm_mday); break;
        case 'Y': text += Format("%d", time.tm_year + 1900); break;
        case 'H': text += Format("%02d", time.tm_hour); break;
        case 'M': text += Format("%02d", time.tm_min); break;
        case 'S': text += Format("%02d", time.tm_sec); break;
        default: text += '%'; text += *p; break;
        }
    }
    return text;
}

std::string FormatRunTime(int seconds)
{
    // Hours are taken modulo 24: 3725 seconds give "1:02:05", and 90000 seconds give "1:00:00".
    return Format("%i:%02i:%02i", seconds / 3600 % 24, seconds / 60 % 60, seconds % 60);
}

std::string Do160Caption(const CDo160Sequencer& s)
{
    // The caption follows the current item, and each case reads the CurrentValue slots that belong
    // to that item's sub-step tables.
    const int item = s.GetCurrentItem();
    if (s.GetPowerType() == AcPower) {
        switch (item) {
        // These AC items show their own catalogue voltage and frequency, from slots 0 and 1.
        case 1: case 2: case 3: case 4: case 10: case 11:
            return Format("DO-160 Testing : Voltage = %5.2f V, Frequency =  %5.2f Hz ", s.CurrentValue(0),
                          s.CurrentValue(1));
        case AC_VOLTAGE_MODULATION:
            return Format("DO-160 Testing : Voltage = 115.0 + %5.2f V rms, Frequency = 400.0 + %4.1f Hz ",
                          s.CurrentValue(2), s.CurrentValue(3));
        case AC_FREQUENCY_MODULATION:
            return Format("DO-160 Testing : Mudulation Amplitude = %5.2f Hz, Repetition rate = %4.3f Hz ",
                          s.CurrentValue(4), s.CurrentValue(5));
        case AC_POWER_INTERRUPTION:
            return "DO-160 Testing : " + s.SubStepText(16);
        case AC_NORMAL_SURGE:
            return Format("DO-160 Testing : during = %5.1f sec, Voltage = %4.1f Volt RMS ", s.CurrentValue(7),
                          s.CurrentValue(8));
        case AC_UNDER_VOLTAGE:
            return Format("DO-160 Testing : Voltage = %5.2f V, Frequency = %5.2f Hz ", s.CurrentValue(9),
                          s.CurrentValue(10));
        case AC_ABNORMAL_SURGE:
            return "DO-160 Testing : " + s.SubStepText(17);
        default:
            return "RCTA / DO-160 AC Testing";
        }
    }
    // DC items 1 to 5 show their level and remaining seconds; engine starting shows the level of
    // slot 15 instead.
    if (item >= 1 && item <= 5)
        return Format("DO-160 DC Testing : Voltage = %5.1f V, Time =  %3.0f seconds ", s.CurrentValue(13),
                      s.CurrentValue(14));
    if (item == DC_ENGINE_STARTING)
        return Format("DO-160 DC Testing : Voltage = %5.2f V, Time =  %3.0f seconds ", s.CurrentValue(15),
                      s.CurrentValue(14));
    return "DO-160 DC Testing";
}

std::string CDo160Sequencer::FailureText(std::exception_ptr caught)
{
    // Rethrowing is the only way to look inside an exception_ptr. The instrument's own exception
    // type is tried first, and any non-standard exception gives a fixed text.
    try {
        std::rethrow_exception(caught);
    } catch (const CAcSrcException& e) {
        return e.GetMessage();
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error.";
    }
}

// m_fmEnds is computed once here. ResetRun builds the item names and states for the default power
// type before the descriptions of both catalogues are copied.
CDo160Sequencer::CDo160Sequencer(CDo160Host* host, CACPowerSource& source)
    : m_host(host), m_source(source), m_fmEnds(FrequencyModulationEnds())
{
    ResetRun();
    for (const AcItem& item : kAcItems)
        m_acDescriptions.emplace_back(item.description);
    for (const DcItem& item : kDcItems)
        m_dcDescriptions.emplace_back(item.description);
    // The host is told true for the sequencer's whole life and false again in the destructor; a
    // null host is allowed throughout.
    if (m_host)
        m_host->SetDo160PrintHost(true);
}

CDo160Sequencer::~CDo160Sequencer()
{
    if (m_host)
        m_host->SetDo160PrintHost(false);
}

int CDo160Sequencer::ItemCount() const { return m_powerType == AcPower ? kAcItemCount : kDcItemCount; }

bool CDo160Sequencer::IsTest(int item) const { return m_powerType == AcPower ? IsAcTest(item) : IsDcTest(item); }

int CDo160Sequencer::Duration(int item) const
{
    if (!IsTest(item))
        return 0;
    return m_powerType == AcPower ? kAcItems[static_cast<size_t>(item)].duration
                                  : kDcItems[static_cast<size_t>(item)].duration;
}

std::string CDo160Sequencer::StatusName(int item) const
{
    if (item < 0 || item >= ItemCount())
        return {};
    return m_powerType == AcPower ? kAcItems[static_cast<size_t>(item)].statusName
                                  : kDcItems[static_cast<size_t>(item)].name;
}

CDo160Sequencer::ItemData& CDo160Sequencer::Item(int item)
{
    // An index outside 0..kAcNone (or kDcNone) gets a static record reset to defaults on every
    // such call. Writes through it are therefore lost, and a reference to it stays valid only
    // until the next out-of-range call.
    static ItemData outside;
    if (m_powerType == AcPower)
        return item >= 0 && item <= kAcNone ? m_acItems[static_cast<size_t>(item)] : (outside = ItemData{});
    return item >= 0 && item <= kDcNone ? m_dcItems[static_cast<size_t>(item)] : (outside = ItemData{});
}

const CDo160Sequencer::ItemData& CDo160Sequencer::Item(int item) const
{
    // The const overload reuses the non-const one, so an out-of-range index still resets the
    // shared static.
    return const_cast<CDo160Sequencer*>(this)->Item(item);
}

bool CDo160Sequencer::SetPowerType(int type)
{
    // Returns false, with nothing reset, for an unknown type or for the type already set.
    if ((type != AcPower && type != DcPower) || type == m_powerType)
        return false;
    m_powerType = type;
    ResetRun();
    return true;
}

void CDo160Sequencer::SetCategory(int listIndex)
{
    // For DC, list index 2 stands for category Z. Otherwise the index is the category itself when
    // it lies within CategoryA..CategoryZ, and it is ignored when it does not.
    if (m_powerType == DcPower && listIndex == 2)
        m_category = CategoryZ;
    else if (listIndex >= CategoryA && listIndex <= CategoryZ)
        m_category = listIndex;
}

void CDo160Sequencer::ResetRun()
{
    // Resets the run-level state; m_subStep and the items' selected flags are left as they are.
    m_currentItem = NoneItem();
    m_estimatedSeconds = m_remainingEstimate = m_elapsedSeconds = 0;
    m_startPower = m_endPower = 0;
    m_runStarted = m_runEnded = m_sourceLost = m_runStopped = false;
    const std::tm now = Now();
    const auto clear = [&now](auto& items) {
        for (ItemData& data : items) {
            data.state = ItemOff;
            data.remaining = 0;
            data.result = false;
            // Start and end times begin as the reset's own time rather than a zero calendar.
            data.start = data.end = now;
            data.started = data.stopped = data.failed = false;
            data.failureText.clear();
        }
    };
    clear(m_acItems);
    clear(m_dcItems);
    m_itemNames.clear();
    for (int item = 0; item < ItemCount(); ++item) {
        m_itemNames.emplace_back(m_powerType == AcPower ? kAcItems[static_cast<size_t>(item)].name
                                                        : kDcItems[static_cast<size_t>(item)].name);
        // Remaining is first set for every item; the loop below then overrides it for tests
        // according to their selection, and non-tests keep Duration's 0.
        Item(item).remaining = Duration(item);
    }
    for (int item = 0; item < ItemCount(); ++item)
        if (IsTest(item))
            SetItemSelected(item, Item(item).selected);
}

void CDo160Sequencer::SetItemSelected(int item, bool selected)
{
    if (!IsTest(item))
        return;
    ItemData& data = Item(item);
    data.selected = selected;
    data.state = selected ? ItemPending : ItemOff;
    // Non-test items cannot be selected, and an unselected test has no remaining seconds.
    data.remaining = selected ? Duration(item) : 0;
}

void CDo160Sequencer::ComputeEstimate()
{
    // Sums the durations of the selected tests; both the total estimate and the remaining estimate
    // start at that sum.
    int total = 0;
    for (int item = 0; item < ItemCount(); ++item)
        if (IsTest(item) && Item(item).selected)
            total += Duration(item);
    m_estimatedSeconds = m_remainingEstimate = total;
}

void CDo160Sequencer::SelectFirstPendingItem()
{
    // Leaves m_currentItem unchanged when no item is pending.
    for (int item = 0; item < ItemCount(); ++item)
        if (Item(item).state == ItemPending) {
            m_currentItem = item;
            return;
        }
}

bool CDo160Sequencer::Tick()
{
    // Once the run has ended, every later call returns true at once.
    if (m_runEnded)
        return true;
    if (!m_runStarted) {
        m_runStarted = true;
        // Observers are called on a copy of the list, so an observer may add or remove observers
        // from inside its callback.
        for (CDo160RunObserver* observer : std::vector(m_observers))
            observer->OnRunStarted(*this);
    }
    // Picking the first pending item on every call makes catalogue order the run order. After the
    // last test, it leaves NoneItem in place.
    SelectFirstPendingItem();
    RunItemProcedure(m_currentItem);
    ItemData& current = Item(m_currentItem);
    // Only tests count down. After a failure, remaining is already 0 and goes to -1, which still
    // reads as finished, and FinishItem then returns at once because the item is done.
    if (IsTest(m_currentItem))
        --current.remaining;
    ++m_elapsedSeconds;
    if (m_sourceLost) {
        // Nothing more can be tested: the tests not reached stay pending
        // ("not run" in the report).
        m_currentItem = NoneItem();
        EndRun();
        return true;
    }
    if (current.remaining > 0)
        return false;
    FinishItem(m_currentItem);
    // After the last test the current item is NoneItem, whose remaining is 0, so the run ends on
    // the following call. A run of one 3-second test returns false three times and true on the
    // fourth call.
    if (m_currentItem == NoneItem()) {
        EndRun();
        return true;
    }
    int next = NoneItem();
    // Finds the next pending item after the current one, or NoneItem when none is left.
    for (int item = m_currentItem + 1; item < ItemCount(); ++item)
        if (Item(item).state == ItemPending) {
            next = item;
            break;
        }
    m_currentItem = next;
    return false;
}

void CDo160Sequencer::FinishItem(int item)
{
    ItemData& data = Item(item);
    // Finishing is idempotent, so an item ended by a failure is not reported twice when Tick
    // reaches it.
    if (data.state == ItemDone)
        return;
    data.state = ItemDone;
    if (IsTest(item))
        for (CDo160RunObserver* observer : std::vector(m_observers))
            observer->OnItemFinished(*this, item);
}

void CDo160Sequencer::EndRun()
{
    m_runEnded = true;
    for (CDo160RunObserver* observer : std::vector(m_observers))
        observer->OnRunFinished(*this);
}

void CDo160Sequencer::StopRun()
{
    // Does nothing before the first Tick or after the run has ended.
    if (!m_runStarted || m_runEnded)
        return;
    if (IsTest(m_currentItem)) {
        ItemData& current = Item(m_currentItem);
        // Only a test that has begun and not finished is marked stopped. It stays not done, so
        // CountResults leaves it out and no OnItemFinished is sent for it.
        if (current.started && current.state != ItemDone) {
            current.stopped = true;
            current.end = Now();
        }
    }
    m_currentItem = NoneItem();
    m_runStopped = true;
    EndRun();
}

void CDo160Sequencer::AddObserver(CDo160RunObserver* observer)
{
    // Null and duplicate observers are ignored.
    if (observer && std::find(m_observers.begin(), m_observers.end(), observer) == m_observers.end())
        m_observers.push_back(observer);
}

void CDo160Sequencer::RemoveObserver(CDo160RunObserver* observer) { std::erase(m_observers, observer); }

// ---- the item procedures ----

void CDo160Sequencer::RunItemProcedure(int item)
{
    if (!IsTest(item))
        return;
    // Marks the source as changed, so RestoreOutputState has something to undo.
    m_sourceTouched = true;
    ItemData& data = Item(item);
    // r is the test's remaining seconds and e the seconds already spent. For a 25-second test, the
    // first call has r = 25 and e = 0, and the last has r = 1 and e = 24.
    const int r = data.remaining;
    const int e = Duration(item) - r;
    if (r == Duration(item)) {
        // Its start until the level is set a second later; a failure in
        // this very second then still gives the test a start before its end.
        data.started = true;
        data.start = Now();
    }
    try {
        if (m_powerType == AcPower)
            RunAcProcedure(item, r, e);
        else
            RunDcProcedure(item, r, e);
    } catch (...) {
        // Any exception from the procedure ends only this test here; EndItemByFailure decides
        // whether the run goes on.
        EndItemByFailure(item, std::current_exception());
    }
}

void CDo160Sequencer::EndItemByFailure(int item, std::exception_ptr caught)
{
    // The test ends now, and its end is the failure's time, recorded before
    // the report waits for the operator.
    ItemData& data = Item(item);
    // Zero remaining makes the current Tick move on instead of running this test's later seconds.
    data.remaining = 0;
    data.failed = true;
    data.failureText = FailureText(caught);
    data.end = Now();
    // Observers get the item with its failure text and end time already set.
    FinishItem(item);
    ReportFailure(caught);
    // A single failed transfer ends the test; a source that no longer
    // answers at all ends the run.
    m_sourceLost = !SourceAnswers();
}

bool CDo160Sequencer::SourceAnswers()
{
    try {
        // A read of the output state serves as the probe; any exception counts as no answer.
        m_source.GetOutputState();
        return true;
    } catch (...) {
        return false;
    }
}

void CDo160Sequencer::Check(int status)
{
    // SRC_OUT_OF_LIMITS is accepted like IO_OK. Every other status becomes a CAcSrcException
    // carrying the session's last error text.
    if (status != IO_OK && status != SRC_OUT_OF_LIMITS)
        throw CAcSrcException(status, m_source.Session().GetLastErrorText());
}

void CDo160Sequencer::SetAcNominal()
{
    Check(m_source.SetVoltage(kAcNominalVolts));
    Check(m_source.SetFrequency(kAcNominalHertz));
}

void CDo160Sequencer::RunAcProcedure(int item, int r, int e)
{
    const AcItem& info = kAcItems[static_cast<size_t>(item)];
    // The first second sets nominal voltage and frequency and switches the output on; no level of
    // the test itself is applied yet.
    if (r == info.duration) {
        SetAcNominal();
        m_source.SetOutputState(true);
        // The modulation items start at -1 because their first sub-step has index 0. The other
        // stepped items start at 0 because their sub-steps start at 1.
        m_subStep = item == AC_VOLTAGE_MODULATION || item == AC_FREQUENCY_MODULATION ? -1 : 0;
        return;
    }
    // The second-to-last second brings the output back to nominal. Before that, frequency
    // modulation gets a RunModulation call with mode 0 and zero depth and rate, and the
    // interruption item aborts its list and sets immediate triggering.
    if (r == 2) {
        if (item == AC_FREQUENCY_MODULATION)
            m_source.RunModulation(0, kAcNominalVolts, kAcNominalHertz, 0, 0, true, false);
        if (item == AC_POWER_INTERRUPTION) {
            m_source.WriteOrThrow("ABORT");
            m_source.WriteOrThrow("INIT:CONT:SEQ1 0");
            m_source.WriteOrThrow("TRIG:TRAN:SOUR IMM");
        }
        SetAcNominal();
        return;
    }
    // The last second measures the end power and judges while the output is still on, back at
    // nominal since the second before. The output goes off only afterwards.
    if (r == 1) {
        RecordItemEnd(item);
        JudgeItem(item);
        if (item == AC_VOLTAGE_MODULATION)
            m_source.RunModulation(0, kAcNominalVolts, kAcNominalHertz, 0, 0, true, false);
        m_source.SetOutputState(false);
        return;
    }
    // The start power is read before the item's catalogue voltage and frequency are set, so both
    // the start and end powers are read at nominal.
    if (e == 1) {
        RecordItemStart(item);
        Check(m_source.SetVoltage(info.volts));
        Check(m_source.SetFrequency(info.hertz));
    }
    AcSubStep(item, e);
}

void CDo160Sequencer::AcSubStep(int item, int e)
{
    switch (item) {
    case AC_VOLTAGE_MODULATION: {
        // Splits 122 seconds into six equal sub-steps: e = 20 gives trunc(0.98) = 0, e = 21 gives
        // 1, and e = 102 gives 5.
        const int k = static_cast<int>(std::trunc(e / 122.0 * 6));
        // Requiring k to be exactly one past m_subStep sends each sub-step's program once and in
        // order, although this code runs every second.
        if (k >= 0 && k <= 5 && k == m_subStep + 1) {
            m_subStep = k;
            const ModulationPair& pair = kVoltageModulation[static_cast<size_t>(k)];
            m_source.RunModulation(1, kAcNominalVolts, kAcNominalHertz, pair.depth, pair.rate, false, false);
        }
        break;
    }
    case AC_FREQUENCY_MODULATION: {
        // From here on, k is taken from the item's table of sub-step ends by FirstEndAfter, and
        // each case accepts only its own range of k.
        const int k = FirstEndAfter(m_fmEnds, e);
        if (k >= 0 && k == m_subStep + 1) {
            m_subStep = k;
            const ModulationPair& pair = kFrequencyModulation[static_cast<size_t>(k)];
            m_source.RunModulation(2, kAcNominalVolts, kAcNominalHertz, pair.depth, pair.rate, false, true);
        }
        break;
    }
    case AC_POWER_INTERRUPTION: {
        const int k = FirstEndAfter(kInterruptionEnds, e);
        if (k >= 1 && k <= 15 && k == m_subStep + 1) {
            // A record that does not run for the category still uses its second.
            m_subStep = k;
            if (InterruptionRunsFor(k, m_category))
                RunInterruptionPulse(kInterruptionRecords[static_cast<size_t>(k)]);
        }
        break;
    }
    case AC_NORMAL_SURGE: {
        const int k = FirstEndAfter(kNormalSurgeEnds, e);
        if (k >= 1 && k <= 6 && k == m_subStep + 1) {
            m_subStep = k;
            const SurgeRecord& surge = kNormalSurge[static_cast<size_t>(k)];
            RunSurgePulse(surge.duration, surge.volts);
        }
        break;
    }
    case AC_UNDER_VOLTAGE: {
        const int k = FirstEndAfter(kUnderVoltageEnds, e);
        if ((k == 1 || k == 2) && k == m_subStep + 1) {
            m_subStep = k;
            Check(m_source.SetVoltage(kUnderVoltage[static_cast<size_t>(k)].volts));
            Check(m_source.SetFrequency(kUnderVoltage[static_cast<size_t>(k)].hertz));
        }
        break;
    }
    case AC_ABNORMAL_SURGE: {
        const int k = FirstEndAfter(kAbnormalSurgeEnds, e);
        // The first abnormal-surge sub-step is a fixed 0.1-second pulse at 180 V, not a table
        // entry. Sub-steps 2 and 3 set steady levels from the table.
        if (k == 1 && m_subStep == 0) {
            m_subStep = 1;
            RunSurgePulse(0.1, 180);
        } else if ((k == 2 || k == 3) && k == m_subStep + 1) {
            m_subStep = k;
            Check(m_source.SetVoltage(kAbnormalSurge[static_cast<size_t>(k)].volts));
            Check(m_source.SetFrequency(kAbnormalSurge[static_cast<size_t>(k)].hertz));
        }
        break;
    }
    default:
        break;
    }
}

// This is read from the source's capabilities on every call; it is not kept.
bool CDo160Sequencer::HasDcOffset() const { return (m_source.GetCapabilities() & CAP_DC_OFFSET) != 0; }

void CDo160Sequencer::SetDcOffsetIfCapable(double volts)
{
    if (HasDcOffset())
        Check(m_source.SetDcOffset(volts));
}

double CDo160Sequencer::DcLevel(int item) const
{
    if (!IsDcTest(item))
        return 0;
    const DcItem& info = kDcItems[static_cast<size_t>(item)];
    // Category B has its own level; every other category uses levelAZ.
    return m_category == CategoryB ? info.levelB : info.levelAZ;
}

void CDo160Sequencer::RunDcProcedure(int item, int r, int e)
{
    // The first second puts a source with DC offset into DC coupling, with zero AC voltage and the
    // nominal offset, before the output goes on. Without that capability, only the zero voltage
    // and the output are set.
    if (r == kDcItems[static_cast<size_t>(item)].duration) {
        if (HasDcOffset())
            Check(m_source.SetDcCoupling(true));
        Check(m_source.SetVoltage(0));
        SetDcOffsetIfCapable(kDcNominalVolts);
        m_source.SetOutputState(true);
        m_subStep = 0;
        return;
    }
    if (r == 2) {
        SetDcOffsetIfCapable(kDcNominalVolts);
        return;
    }
    if (r == 1) {
        RecordItemEnd(item);
        JudgeItem(item);
        // Each item undoes its own setting after judging: interruption resets the source with
        // *RST, normal surge removes the offset and the DC coupling, and the others only zero the
        // offset.
        if (item == DC_POWER_INTERRUPTION) {
            m_source.WriteLong("*RST");
        } else if (item == DC_NORMAL_SURGE) {
            if (HasDcOffset()) {
                Check(m_source.SetDcOffset(0));
                Check(m_source.SetDcCoupling(false));
            }
        } else {
            SetDcOffsetIfCapable(0);
        }
        m_source.SetOutputState(false);
        return;
    }
    if (e == 1) {
        RecordItemStart(item);
        // Engine starting sets the immediate offset slew before its first level, and DcSubStep
        // sets it again before each of its jumps.
        if (item == DC_ENGINE_STARTING && HasDcOffset())
            Check(m_source.SetDcOffsetSlew(kImmediate));
        SetDcOffsetIfCapable(DcLevel(item));
    }
    DcSubStep(item, e);
}

void CDo160Sequencer::DcSubStep(int item, int e)
{
    switch (item) {
    case DC_POWER_INTERRUPTION: {
        const int k = FirstEndAfter(kDcInterruptionEnds, e);
        if (k == 1 && m_subStep == 0) {
            m_subStep = 1;
            // The interruption pulse depends on the category: a period of 0.1 s and width of 0.05
            // s for B, 1.05 s and 1.0 s for Z, and 0.25 s and 0.2 s otherwise. Each is repeated
            // three times, down to 0 V.
            if (m_category == CategoryB)
                RunDcPulse(kDcNominalVolts, 0, 0.1, 0.05, 3);
            else if (m_category == CategoryZ)
                RunDcPulse(kDcNominalVolts, 0, 1.05, 1.0, 3);
            else
                RunDcPulse(kDcNominalVolts, 0, 0.25, 0.2, 3);
        } else if (k == 2 && m_subStep == 1) {
            m_subStep = 2;
            SetDcOffsetIfCapable(kDcNominalVolts);
        }
        break;
    }
    case DC_NORMAL_SURGE: {
        const int k = FirstEndAfter(kDcSurgeEnds, e);
        if (k < 1 || k > 12 || k != m_subStep + 1)
            break;
        m_subStep = k;
        const bool z = m_category == CategoryZ;
        // The twelve sub-steps repeat a cycle of four three times: high surge, nominal, low surge,
        // nominal. Category Z uses 50 V for 0.05 s and 12 V; the others use 40 V for 0.03 s and 15
        // V.
        if (k == 1 || k == 5 || k == 9)
            RunDcPulse(kDcNominalVolts, z ? 50.0 : 40.0, 1.0, z ? 0.05 : 0.03, 1);
        else if (k == 3 || k == 7 || k == 11)
            RunDcPulse(kDcNominalVolts, z ? 12.0 : 15.0, 1.0, 0.03, 1);
        else
            SetDcOffsetIfCapable(kDcNominalVolts);
        break;
    }
    case DC_ENGINE_STARTING: {
        const int k = FirstEndAfter(kEngineStartingEnds, e);
        // Sub-steps 1 and 3 jump immediately to 10 V and back to nominal.
        if ((k == 1 || k == 3) && k == m_subStep + 1) {
            m_subStep = k;
            if (HasDcOffset()) {
                Check(m_source.SetDcOffsetSlew(kImmediate));
                Check(m_source.SetDcOffset(k == 1 ? 10.0 : kDcNominalVolts));
            }
        } else if (k == 2) {
            m_subStep = 2;
            SetDcOffsetIfCapable(10.0 + 0.15 * (e - 21));
        }
        break;
    }
    default:
        break;
    }
}

// ---- measurement and judgement ----

double CDo160Sequencer::MeanInputPower()
{
    double sum = 0;
    // Averages five readings: 99, 100, 101, 100 and 100 W give 500 × 0.2 = 100 W.
    for (int i = 0; i < 5; ++i)
        sum += m_source.MeasurePowerAc();
    return sum * 0.2;
}

void CDo160Sequencer::RecordItemStart(int item)
{
    // In manual mode no power is measured; only the time is recorded.
    if (m_automatic)
        m_startPower = MeanInputPower();
    Item(item).start = Now();
}

void CDo160Sequencer::RecordItemEnd(int item)
{
    if (m_automatic)
        m_endPower = MeanInputPower();
    Item(item).end = Now();
}

bool CDo160Sequencer::PowerWithinCriteria(double startPower, double endPower, double percent, double minPower)
{
    // A pass needs both a change within the percentage of the start power and a start power at or
    // above the minimum. At 5 % and 10 W, 100 W to 104 W passes, 100 W to 106 W fails, and 8 W to
    // 8 W fails on the minimum.
    return std::fabs(startPower - endPower) <= startPower * percent / 100 && startPower >= minPower;
}

void CDo160Sequencer::JudgeItem(int item)
{
    if (m_automatic) {
        Item(item).result = PowerWithinCriteria(m_startPower, m_endPower, GetPercent(), GetMinPower());
        return;
    }
    // m_waiting is true only while the operator's answer is awaited; any answer other than Yes is
    // a FAIL.
    m_waiting = true;
    const PromptAnswer answer = ShowPrompt(Format("The %s is done, Did the test pass?", ItemStatusText().c_str()),
                                           PromptIcon::Question, PromptButtons::YesNo);
    Item(item).result = answer == PromptAnswer::Yes;
    m_waiting = false;
}

void CDo160Sequencer::ReportFailure(std::exception_ptr caught)
{
    // With a host, the host reports the failure. Without one, a prompt shows the fixed context and
    // the failure text.
    if (m_host) {
        m_host->ReportCommError(kFailureContext, caught);
        return;
    }
    ShowPrompt(std::string(kFailureContext) + "\n" + FailureText(caught), PromptIcon::Error);
}

// ---- texts for the dialog ----

std::string CDo160Sequencer::ResultText(const char* prefix, int pass, int fail)
{
    // Only counts above one take the plural: pass = 2 and fail = 1 give "Result: 2 items PASS, 1
    // item FAIL".
    const char* passWord = pass > 1 ? "items" : "item";
    const char* failWord = fail > 1 ? "items" : "item";
    if (pass > 0 && fail > 0)
        return Format("%s %d %s PASS, %d %s FAIL", prefix, pass, passWord, fail, failWord);
    if (pass > 0)
        return Format("%s %d %s PASS", prefix, pass, passWord);
    if (fail > 0)
        return Format("%s %d %s FAIL", prefix, fail, failWord);
    // With no finished test, this fixed text is returned and the prefix is not used.
    return "Testing result: no testing";
}

std::string CDo160Sequencer::ItemStatusText() const
{
    // Outside the item range, the overall result is shown instead of a status name.
    if (m_currentItem >= 0 && m_currentItem < ItemCount())
        return StatusName(m_currentItem);
    int pass = 0;
    int fail = 0;
    CountResults(pass, fail);
    return ResultText("Result:", pass, fail);
}

std::string CDo160Sequencer::ItemResultText(int item) const
{
    const ItemData& data = Item(item);
    // The checks run from the most final state to the least. A finished test is PASS or FAIL by
    // its result; after that come STOPPED, then RUNNING, then NOT RUN for a test still pending
    // once the run has started. NONE covers the rest.
    if (data.state == ItemDone)
        return data.result ? "PASS" : "FAIL";
    if (data.stopped)
        return "STOPPED";
    if (data.started)
        return "RUNNING";
    if (m_runStarted && data.state == ItemPending)
        return "NOT RUN";
    return "NONE";
}

void CDo160Sequencer::CountResults(int& pass, int& fail) const
{
    pass = fail = 0;
    for (int item = 0; item < ItemCount(); ++item) {
        // Only finished tests count; a stopped or pending test is in neither total.
        if (!IsTest(item) || Item(item).state != ItemDone)
            continue;
        if (Item(item).result)
            ++pass;
        else
            ++fail;
    }
}

double CDo160Sequencer::CurrentValue(int which) const
{
    // at returns 0 for an index outside the table, such as the -1 the modulation items hold before
    // their first sub-step.
    const auto at = [](const auto& table, int index, auto member) {
        return index >= 0 && index < static_cast<int>(table.size()) ? table[static_cast<size_t>(index)].*member : 0.0;
    };
    switch (which) {
    case 0:
    case 1:
        if (m_powerType != AcPower || m_currentItem < 0 || m_currentItem >= kAcItemCount)
            return 0;
        return which == 0 ? kAcItems[static_cast<size_t>(m_currentItem)].volts
                          : kAcItems[static_cast<size_t>(m_currentItem)].hertz;
    case 2: return at(kVoltageModulation, m_subStep, &ModulationPair::depth);
    case 3: return at(kVoltageModulation, m_subStep, &ModulationPair::rate);
    case 4: return at(kFrequencyModulation, m_subStep, &ModulationPair::depth);
    case 5: return at(kFrequencyModulation, m_subStep, &ModulationPair::rate);
    case 7: return at(kNormalSurge, m_subStep, &SurgeRecord::duration);
    case 8: return at(kNormalSurge, m_subStep, &SurgeRecord::volts);
    case 9: return at(kUnderVoltage, m_subStep, &LevelRecord::volts);
    case 10: return at(kUnderVoltage, m_subStep, &LevelRecord::hertz);
    case 13: return m_powerType == DcPower ? DcLevel(m_currentItem) : 0;
    case 14: return m_powerType == DcPower && IsDcTest(m_currentItem) ? Item(m_currentItem).remaining : 0;
    // Slot 15 reads the engine-starting record directly, whichever DC item is current.
    case 15: return m_powerType == DcPower ? EngineStartingLevel(112 - m_dcItems[DC_ENGINE_STARTING].remaining) : 0;
    default: return 0;
    }
}

std::string CDo160Sequencer::SubStepText(int which) const
{
    if (which == 16) {
        // These texts recompute e from the remaining seconds with their own fixed totals, 25 and
        // 124, rather than reading m_subStep. An interruption record that does not run for the
        // category gives an empty text.
        const int e = 25 - m_acItems[AC_POWER_INTERRUPTION].remaining;
        const int k = FirstEndAfter(kInterruptionEnds, e);
        if (k < 1 || k > 15 || !InterruptionRunsFor(k, m_category))
            return {};
        const InterruptionRecord& r = kInterruptionRecords[static_cast<size_t>(k)];
        return Format("T1: %4.1f msec, T2: %4.1f msec, T3: %4.1f msec, VMIN:%i", r.t1 * 1000, r.t2 * 1000,
                      r.t3 * 1000, r.vmin);
    }
    if (which == 17) {
        const int e = 124 - m_acItems[AC_ABNORMAL_SURGE].remaining;
        const int k = FirstEndAfter(kAbnormalSurgeEnds, e);
        if (k < 0)
            return {};
        const LevelRecord& r = kAbnormalSurge[static_cast<size_t>(k)];
        // Records 0 and 3 are steady settings; the others are surges, shown with their duration in
        // milliseconds.
        if (k == 0 || k == 3)
            return Format(" Setting Volt : %3.1f V, Frequency : %3.1f Hz", r.volts, r.hertz);
        return Format(" Surge Volt : %3.1f V, Surge Time : %3.1f msec", r.volts, r.duration * 1000);
    }
    return {};
}

// ---- the output state around the dialog ----

void CDo160Sequencer::SaveOutputState()
{
    // The touched flag and the saved copy are cleared first. A failed read then leaves valid
    // false, and RestoreOutputState only makes the output safe.
    m_sourceTouched = false;
    m_saved = SavedOutput{};
    try {
        // Readings go into a local copy, which replaces m_saved only after every read has
        // succeeded.
        SavedOutput saved;
        saved.outputOn = m_source.GetOutputState();
        saved.volts = m_source.GetVoltage();
        saved.hertz = m_source.GetFrequency();
        saved.voltSlew = m_source.GetVoltageSlew();
        saved.hertzSlew = m_source.GetFrequencySlew();
        // GetShape reports through a status rather than an exception, so a nonzero status is
        // turned into an exception here.
        if (const int status = m_source.GetShape(saved.shape))
            throw CAcSrcException(status, m_source.Session().GetLastErrorText());
        if (HasDcOffset()) {
            saved.dcCoupled = m_source.IsDcCoupled();
            saved.dcOffset = m_source.GetDcOffset();
            saved.dcOffsetSlew = m_source.GetDcOffsetSlew();
        }
        saved.valid = true;
        m_saved = saved;
    } catch (...) {
        ReportFailure(std::current_exception());
    }
}

void CDo160Sequencer::RestoreOutputState()
{
    // Nothing is sent when no item procedure has touched the source since SaveOutputState.
    if (!m_sourceTouched)
        return;
    try {
        MakeOutputSafe();
        if (m_saved.valid)
            RestoreSaved();
        // The flag is cleared only on success, so a later call tries the restore again.
        m_sourceTouched = false;
    } catch (...) {
        // The first transfer that failed: the source does not answer, so
        // nothing after it would arrive either.
        ReportFailure(std::current_exception());
    }
}

void CDo160Sequencer::MakeOutputSafe()
{
    // Stops any list, pulse or modulation program the run left going and
    // switches the output off before the coupling or the offset change.
    CInstrumentIO& session = m_source.Session();
    // Each of these writes is checked, and the first refused one stops the rest.
    std::vector<const char*> commands = {"ABORT", "VOLT:MODE FIX", "VOLT:SLEW:MODE FIX", "FREQ:MODE FIX",
                                         "FREQ:SLEW:MODE FIX"};
    if (HasDcOffset())
        commands.insert(commands.end(), {"VOLT:OFFS:MODE FIX", "VOLT:OFFS:SLEW:MODE FIX"});
    commands.push_back("FUNC:MODE FIX");
    for (const char* command : commands)
        Check(session.Write(command));
    m_source.SetOutputState(false);
    if (HasDcOffset())
        Check(m_source.SetDcOffset(0));
}

void CDo160Sequencer::RestoreSaved()
{
    // The output is off and has no offset here; the coupling changes first,
    // the offset comes back only onto a DC-coupled output, the output last.
    const SavedOutput& saved = m_saved;
    if (HasDcOffset())
        Check(m_source.SetDcCoupling(saved.dcCoupled));
    if (!saved.shape.empty())
        Check(m_source.SetShape(saved.shape));
    Check(m_source.SetVoltage(saved.volts));
    Check(m_source.SetFrequency(saved.hertz));
    Check(m_source.SetVoltageSlew(saved.voltSlew));
    Check(m_source.SetFrequencySlew(saved.hertzSlew));
    if (HasDcOffset()) {
        Check(m_source.SetDcOffsetSlew(saved.dcOffsetSlew));
        if (saved.dcCoupled)
            Check(m_source.SetDcOffset(saved.dcOffset));
    }
    m_source.SetOutputState(saved.outputOn != 0);
}

// ---- pulse programs ----

void CDo160Sequencer::RunListPulse(const std::vector<std::string>& listCommands)
{
    // Bus triggering and ABORT come first, so the program in progress stops and the new list
    // cannot start while it is being written.
    m_source.WriteOrThrow("TRIG:TRAN:SOUR BUS");
    m_source.WriteOrThrow("ABORT");
    // These writes do not check their statuses: a refused mode leaves the
    // source's fixed value, which is what the pulse needs anyway.
    CInstrumentIO& session = m_source.Session();
    for (const std::string& command : listCommands)
        session.Write(command);
    session.Write("FREQ:MODE FIX");
    session.Write("FREQ:SLEW:MODE FIX");
    if (HasDcOffset()) {
        session.Write("VOLT:OFFS:MODE FIX");
        session.Write("VOLT:OFFS:SLEW:MODE FIX");
    }
    session.Write("PHAS:MODE FIX");
    if (HasDcOffset())
        session.Write("CURR:PEAK:MODE FIX");
    session.Write("FUNC:MODE FIX");
    session.Write("LIST:TTLT OFF");
    session.Write("LIST:STEP AUTO");
    // Only over a serial port does the call pause 1.5 seconds before the trigger commands and
    // again after them.
    const bool serial = m_source.GetIoType() == SerialPort;
    if (serial)
        CurrentClock().Sleep(1500);
    // These go through WriteOrThrow, so a refused trigger command ends the test. LIST:COUN 1 plays
    // the list once, and TRIG:IMM starts it.
    for (const char* command : {"OUTP:TTLT:STAT ON", "OUTP:TTLT:SOUR LIST", "TRIG:SYNC:SOUR PHASE", "TRIG:SYNC:PHAS 0.0",
                                "TRIG:TRAN:DEL 0", "LIST:COUN 1", "INIT:IMM:SEQ1", "TRIG:TRAN:SOUR BUS", "TRIG:IMM"})
        m_source.WriteOrThrow(command);
    if (serial)
        CurrentClock().Sleep(1500);
}

void CDo160Sequencer::RunInterruptionPulse(const InterruptionRecord& record)
{
    // Ramps scale with the depth of the dip. vmin 50, t1 0.01, t2 0.004 and t3 0.006 give a fall
    // of 0.002 s, a rise of 0.003 s and a low of half the nominal voltage. The dwell stays t1
    // because the fall is shorter.
    const double fall = (100 - record.vmin) * record.t2 * 0.01;
    const double rise = (100 - record.vmin) * record.t3 * 0.01;
    const double low = record.vmin * 0.01 * kAcNominalVolts;
    const double dwell = fall <= record.t1 ? record.t1 : fall;
    const double step = std::fabs(kAcNominalVolts - low);
    // The list has three points: 5 ms at nominal, the dwell at the low level, and the rise plus 5
    // ms back at nominal. The first slew of 9.9e+037 is in effect a jump; the next two set the
    // fall and rise rates.
    RunListPulse({
        Format("LIST:DWEL 0.005, %.6f, %.6f", dwell, rise + 0.005),
        "VOLT:MODE LIST",
        Format("LIST:VOLT %.2f, %.2f, %.2f", kAcNominalVolts, low, kAcNominalVolts),
        "VOLT:SLEW:MODE LIST",
        Format("LIST:VOLT:SLEW  9.9e+037, %.2f, %.2f", step / fall, step / rise),
    });
}

void CDo160Sequencer::RunSurgePulse(double duration, double volts)
{
    // The same three-point list with jumps only: 5 ms at 115 V, the surge level for duration
    // seconds, then 5 ms at 115 V.
    RunListPulse({
        Format("LIST:DWEL 0.005, %.6f, 0.005", duration),
        "VOLT:MODE LIST",
        Format("LIST:VOLT 115.0, %.3f, 115.0", volts),
        "VOLT:SLEW:MODE LIST",
        "LIST:VOLT:SLEW 9.9e+037, 9.9e+037, 9.9e+037",
    });
}

void CDo160Sequencer::RunDcPulse(double base, double pulse, double period, double width, int count)
{
    // Without the DC offset capability, no pulse is sent and the call returns without an error.
    if (!HasDcOffset())
        return;
    // Puts the offset into pulse mode with its count, the two levels, the period and the width,
    // then arms and triggers it.
    m_source.WriteLong("volt:offs:mode puls");
    m_source.WriteLong(Format("Puls:count %d", count));
    m_source.SetDcOffset(base, false);
    m_source.SetDcOffset(pulse, true);
    m_source.WriteLong(Format("Puls:period %f", period));
    m_source.WriteLong(Format("Puls:width %f", width));
    m_source.WriteLong("init:seq1");
    m_source.WriteLong("*trg");
}
