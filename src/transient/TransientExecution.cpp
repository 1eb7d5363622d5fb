/*
 * Downloads a transient list to the AC source and runs it. StartTransient confirms a large offset
 * or an off output, empties the error queue and writes a LIST command for each parameter the list
 * uses. It then arms the trigger output and, when enabled, the triggered acquisition, triggers the
 * run and records the end and measurement ticks. Repeated calls to OnTransientTimer then fetch the
 * measurement once its tick has passed, and report Finished once the end is reached with nothing
 * pending. ClearRunState drops that state locally; AbortTransient also stops the source.
 */
#include "transient/TransientExecution.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "instrument/AcPowerSource.h"
#include "instrument/WaveformName.h"
#include "io/IoStatus.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"
#include "transient/TransientList.h"

namespace {

// Pause before reading the error queue over a serial link, after the download and again after the
// start commands.
constexpr int kSerialWaitMs = 1500;
// Seconds of pre-trigger offset are waited out 1.5 times so that the
// acquisition has recorded its pre-trigger part before the list starts.
constexpr double kPreTriggerWaitMsPerSecond = 1500;
// Cap on a run: 2^31-1 ms, about 24.8 days, the longest span that the signed tick comparison in
// Reached still sees as ahead.
constexpr double kLongestRunMs = 2147483647.0;
constexpr double kOffsetMarginSeconds = 3;

// Names of the parameters 2 to 11 in the mode commands and in the list
// commands; Duration has no mode of its own.
struct ListCommandNames {
    TransientParam param;
    // Prefix of the :MODE LIST and :MODE FIX commands; null for Duration.
    const char* mode;
    const char* list;
};
// The order here is the order in which the commands are sent. Peak current and waveform use
// different names in the two commands: CURR:PEAK:MODE with LIST:CURR, and FUNC:MODE with
// LIST:SHAP.
constexpr ListCommandNames kListCommands[] = {
    {TransientParam::Duration, nullptr, "DWEL"},
    {TransientParam::Voltage, "VOLT", "VOLT"},
    {TransientParam::VoltageSlew, "VOLT:SLEW", "VOLT:SLEW"},
    {TransientParam::Frequency, "FREQ", "FREQ"},
    {TransientParam::FrequencySlew, "FREQ:SLEW", "FREQ:SLEW"},
    {TransientParam::DcOffset, "VOLT:OFFS", "VOLT:OFFS"},
    {TransientParam::DcOffsetSlew, "VOLT:OFFS:SLEW", "VOLT:OFFS:SLEW"},
    {TransientParam::Phase, "PHAS", "PHAS"},
    {TransientParam::PeakCurrent, "CURR:PEAK", "CURR"},
    {TransientParam::Waveform, "FUNC", "SHAP"},
};

// t has been reached when it is not ahead of now.
bool Reached(uint32_t now, uint32_t t) { return static_cast<int32_t>(now - t) >= 0; }
// Strictly after t. The signed difference holds across the 32-bit wrap: with now 5 and t
// 0xFFFFFFFE the difference is 7, so t has passed.
bool Passed(uint32_t now, uint32_t t) { return static_cast<int32_t>(now - t) > 0; }

} // namespace

bool CTransientExecution::SerialTransport() const { return m_source->GetIoType() == SerialPort; }

// Dc offset commands reach only a source with dc offset, peak current
// commands only one with a settable peak current limit.
void CTransientExecution::WriteGated(int code, const std::string& command)
{
    const int capabilities = m_source->GetCapabilities();
    if ((code == static_cast<int>(TransientParam::DcOffset) || code == static_cast<int>(TransientParam::DcOffsetSlew)) &&
        !(capabilities & CAP_DC_OFFSET))
        return;
    if (code == static_cast<int>(TransientParam::PeakCurrent) && !(capabilities & CAP_PEAK_CURRENT))
        return;
    m_source->Session().Write(command);
}

// One ON or OFF per step, ON only at the 1-based measurementStep: 4 steps with step 2 give
// LIST:TTLT OFF,ON,OFF,OFF. A step outside 1..count gives all OFF.
std::string CTransientExecution::TtltCommand(const TransientRunSettings& settings, int count)
{
    if (!settings.measurementEnabled)
        return "LIST:TTLT OFF";
    std::string command = "LIST:TTLT ";
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            command += ",";
        command += i + 1 == settings.measurementStep ? "ON" : "OFF";
    }
    return command;
}

// Instrument errors are not checked command by command: the commands go out
// with the plain write and the error queue is read at the end.
void CTransientExecution::DownloadCommands(const TransientRunSettings& settings)
{
    const int count = m_list.GetStepCount();
    // The editor and the file reader check the names; a list built elsewhere
    // must not carry a second command either. Checked before anything is sent.
    if (m_list.IsParamInList(TransientParam::Waveform)) {
        for (int i = 0; i < count; ++i) {
            const std::string name = m_list.GetStep(i)->GetText(TransientParam::Waveform);
            if (!IsValidWaveformName(name))
                throw CAcSrcException(SRC_OUT_OF_LIMITS, InvalidWaveformNameMessage(name));
        }
    }
    // Used parameters get MODE LIST, when they have a mode, and a LIST command. Unused ones with a
    // mode go back to MODE FIX, so no earlier list stays in force for them.
    for (const ListCommandNames& names : kListCommands) {
        const int code = static_cast<int>(names.param);
        if (m_list.IsParamInList(names.param)) {
            if (names.mode)
                m_source->Session().Write(std::string(names.mode) + ":MODE LIST");
            std::string command = std::string("LIST:") + names.list;
            for (int i = 0; i < count; ++i) {
                const char* separator = i == 0 ? "" : ",";
                const CTransientListStep& step = *m_list.GetStep(i);
                if (names.param == TransientParam::Waveform) {
                    command += Format("%s %s", separator, step.GetText(names.param).c_str());
                } else {
                    double value = step.GetValue(names.param);
                    // A non-finite value is sent as TRANSIENT_SLEW_IMMEDIATE, so no inf or nan
                    // text reaches the command.
                    if (!std::isfinite(value))
                        value = TRANSIENT_SLEW_IMMEDIATE;
                    // %8.6g keeps six significant digits in a field of eight: 1/60 goes out as
                    // 0.0166667 and 230 as five spaces followed by 230.
                    command += Format("%s %8.6g", separator, value);
                }
            }
            WriteGated(code, command);
        } else if (names.mode) {
            WriteGated(code, std::string(names.mode) + ":MODE FIX");
        }
    }
    m_source->Session().Write(TtltCommand(settings, count));
    m_source->Session().Write("LIST:STEP AUTO");
}

// Returns 0 with nothing sent when the list uses no parameter from Duration to Waveform. Otherwise
// it returns the error queue's result, or the number of a thrown error after that error has been
// reported.
int CTransientExecution::DownloadList(const TransientRunSettings& settings)
{
    bool anyListed = false;
    for (int code = static_cast<int>(TransientParam::Duration); code <= static_cast<int>(TransientParam::Waveform);
         ++code)
        anyListed = anyListed || m_list.IsParamInList(static_cast<TransientParam>(code));
    if (!anyListed)
        return 0;
    try {
        DownloadCommands(settings);
        if (SerialTransport())
            CurrentClock().Sleep(kSerialWaitMs);
        return m_source->ReadErrorQueue();
    } catch (...) {
        const CAcSrcException error = ToAcSrcException(std::current_exception(), BUILD_ERROR_PREFIX);
        error.ReportError();
        return error.GetNumber();
    }
}

void CTransientExecution::QuantizeMeasurementOffset(TransientRunSettings& settings, double sampleInterval)
{
    if (!(sampleInterval > 0) || !std::isfinite(settings.measurementOffset)) {
        settings.measurementOffsetPoints = 0;
        settings.measurementOffset = 0;
        return;
    }
    // Interval 0.001 and offset 0.0025 give 2.5, truncated to 2 points and 0.002 s; offset -0.0025
    // gives -2 points, since truncation goes toward zero.
    const double exact = settings.measurementOffset / sampleInterval;
    const double nearest = std::round(exact);
    // The 1e-6 tolerance keeps a ratio that floating point yields as 2.9999999 at 3 points instead
    // of truncating it to 2.
    double points = std::fabs(exact - nearest) < 1e-6 ? nearest : std::trunc(exact);
    points = std::clamp(points, static_cast<double>(MIN_OFFSET_POINTS), static_cast<double>(MAX_OFFSET_POINTS));
    settings.measurementOffsetPoints = static_cast<int>(points);
    settings.measurementOffset = settings.measurementOffsetPoints * sampleInterval;
}

// Any exception from the start sequence clears the run state, shows its message without a leading
// space and returns Failed; the busy cursor lasts the whole call.
CTransientExecution::StartResult CTransientExecution::StartTransient(TransientRunSettings& settings,
                                                                     double sampleInterval)
{
    BusyCursor busy;
    try {
        return RunStartSequence(settings, sampleInterval);
    } catch (...) {
        // The start failed: the editor stays idle.
        ClearRunState();
        const CAcSrcException error = ToAcSrcException(std::current_exception(), "");
        std::string text = error.GetMessage();
        if (!text.empty() && text.front() == ' ')
            text.erase(0, 1);
        ShowPrompt(text, PromptIcon::Error);
        return StartResult::Failed;
    }
}

CTransientExecution::StartResult CTransientExecution::RunStartSequence(TransientRunSettings& settings,
                                                                       double sampleInterval)
{
    // The warning holds whether or not the measurement is enabled.
    if (settings.measurementOffset > m_list.TotalDuration() + kOffsetMarginSeconds &&
        ShowPrompt(MSG_OFFSET_EXCEEDS_LIST, PromptIcon::Warning, PromptButtons::YesNo) != PromptAnswer::Yes)
        return StartResult::Declined;
    if (m_source->GetOutputState() == 0 &&
        ShowPrompt(MSG_OUTPUT_OFF, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
        return StartResult::Declined;
    // Errors left from earlier work would be taken for download errors.
    m_source->ReadErrorQueue();

    // Once runs one pass and Repeat runs repeatTimes passes. SynchronousRepeat uses
    // SYNCHRONOUS_REPEAT_COUNT here, though the source still gets LIST:COUN 1 below.
    int repeatCount = 1;
    if (settings.mode == ExecutionMode::SynchronousRepeat)
        repeatCount = SYNCHRONOUS_REPEAT_COUNT;
    else if (settings.mode == ExecutionMode::Repeat)
        repeatCount = settings.repeatTimes;
    m_list.SetRepeatCount(repeatCount);

    // BUS and ABORT come before the download, so the lists are replaced while the transient system
    // is stopped and waiting for a bus trigger.
    m_source->WriteOrThrow("TRIG:TRAN:SOUR BUS");
    m_source->WriteOrThrow("ABORT");
    if (const int error = DownloadList(settings); error != 0) {
        ShowPrompt(MSG_DOWNLOAD_ERRORS + CInstrument::GetErrorText(static_cast<short>(error)), PromptIcon::Warning);
        return StartResult::SourceRefused;
    }
    m_source->WriteOrThrow("OUTP:TTLT:STAT ON");
    m_source->WriteOrThrow("OUTP:TTLT:SOUR LIST");
    m_source->WriteOrThrow("TRIG:SYNC:SOUR PHASE");
    m_source->WriteOrThrow("TRIG:SYNC:PHAS 0.0");
    m_source->WriteOrThrow("TRIG:TRAN:DEL 0");

    if (settings.measurementEnabled) {
        QuantizeMeasurementOffset(settings, sampleInterval);
        m_source->SetTriggerOffsetPoints(settings.measurementOffsetPoints);
        m_source->WriteOrThrow("TRIG:ACQ:SOUR TTLT");
        m_source->WriteOrThrow("INIT:IMM:SEQ3");
        // A negative offset of -0.2 s waits 300 ms here, before the list is started.
        if (settings.measurementOffset < 0)
            CurrentClock().Sleep(static_cast<int>(-settings.measurementOffset * kPreTriggerWaitMsPerSecond));
    }
    // Synchronous repeat runs one pass continuously, started at once; the other modes load the
    // repeat count and wait for the TRIG:IMM below.
    if (settings.mode == ExecutionMode::SynchronousRepeat) {
        m_source->WriteOrThrow("LIST:COUN 1");
        m_source->WriteOrThrow("INIT:CONT:SEQ1 1");
        m_source->WriteOrThrow("TRIG:TRAN:SOUR IMM");
    } else {
        m_source->WriteOrThrow(Format("LIST:COUN %d", repeatCount));
        m_source->WriteOrThrow("INIT:IMM:SEQ1");
        m_source->WriteOrThrow("TRIG:TRAN:SOUR BUS");
    }
    if (SerialTransport())
        CurrentClock().Sleep(kSerialWaitMs);
    if (const short error = m_source->ReadErrorQueue(); error != 0) {
        ShowPrompt(MSG_DOWNLOAD_ERRORS + CInstrument::GetErrorText(error), PromptIcon::Warning);
        return StartResult::SourceRefused;
    }

    // A synchronous repeat runs until it is aborted: its length reaches the cap.
    const double runMs = std::min(static_cast<double>(repeatCount) * m_list.TotalDuration() * 1000.0, kLongestRunMs);
    const uint32_t start = CurrentClock().NowTicks();
    m_endTick = start + static_cast<uint32_t>(std::max(runMs, 0.0));
    m_running = true;
    m_measurementPending = false;
    // Run state is set before the trigger, so if TRIG:IMM throws, StartTransient clears it again.
    m_source->WriteOrThrow("TRIG:IMM");

    const int n = settings.measurementStep;
    // The measurement is due at step n's start time plus the offset, counted from after the
    // trigger: step 2 starting at 1.5 s with an offset of -0.2 s is fetched 1300 ms on. A step
    // outside the list leaves nothing pending.
    if (settings.measurementEnabled && n >= 1 && n <= m_list.GetStepCount()) {
        const double atMs = (m_list.GetStep(n - 1)->GetValue(TransientParam::StartTime) + settings.measurementOffset) *
                            1000.0;
        m_measurementTick = CurrentClock().NowTicks() + static_cast<uint32_t>(static_cast<int64_t>(atMs));
        m_measurementPending = true;
    }
    return StartResult::Started;
}

void CTransientExecution::AbortTransient()
{
    // Local state is cleared before any write, so the editor is idle even if a write throws;
    // continuous initiation is switched off before the abort.
    ClearRunState();
    m_source->WriteOrThrow("INIT:CONT:SEQ1 0");
    m_source->WriteOrThrow("TRIG:TRAN:SOUR BUS");
    m_source->WriteOrThrow("ABORT");
}

void CTransientExecution::ClearRunState()
{
    m_running = false;
    m_endTick = 0;
    m_measurementPending = false;
    m_measurementTick = 0;
}

CTransientExecution::TickResult CTransientExecution::OnTransientTimer(const std::function<void()>& fetchMeasurement)
{
    const uint32_t now = CurrentClock().NowTicks();
    if (m_measurementPending && Passed(now, m_measurementTick)) {
        m_measurementPending = false;
        m_measurementTick = 0;
        if (fetchMeasurement)
            fetchMeasurement();
    }
    if (m_running && !Reached(now, m_endTick))
        return TickResult::Running;
    // An offset that puts the measurement after the list's end keeps the result Running past
    // m_endTick until the fetch.
    m_running = false;
    m_endTick = 0;
    // The timer goes on until a pending measurement has been fetched.
    return m_measurementPending ? TickResult::Running : TickResult::Finished;
}
