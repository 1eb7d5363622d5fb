/*
 * Drives the transfer time test through static helpers that keep no state of their own. Start
 * programs fixed modes, the trigger chain, the pre-trigger offset and the pulse, then fires the
 * bus trigger after a blocking pause. Evaluate runs later: it switches the measured input, asks
 * when the voltage recovered and turns the reply into text through ResultText. Every command
 * throws on failure, and Evaluate puts input selection 1 back on both the normal and the failing
 * path.
 */
#include "tests/TransferTimeTest.h"

#include <algorithm>
#include <cmath>

#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "ui/mainview/MeasurementModel.h"

namespace {

constexpr int kTriggerPauseMs = 500;

void ThrowOnTransferFailure(CACPowerSource& source, int status)
{
    // SRC_OUT_OF_LIMITS is accepted like IO_OK, so only other statuses abort the start sequence.
    if (status != IO_OK && status != SRC_OUT_OF_LIMITS)
        throw CAcSrcException(status, source.Session().GetLastErrorText());
}

} // namespace

int CTransferTimeTest::PretriggerPoints(double t0, double sampleInterval)
{
    // The negated test also catches NaN, so a zero, negative or NaN interval gives no pre-trigger
    // points.
    if (!(sampleInterval > 0))
        return 0;
    // E.g. T0 = 0.01 s at 0.0001 s per point gives trunc(-100) = -100, inside the clamp.
    const double points = std::trunc(-t0 / sampleInterval);
    if (!std::isfinite(points))
        return 0;
    return static_cast<int>(std::clamp(points, -4095.0, 1000000.0));
}

int CTransferTimeTest::TimerIntervalMs(double t0)
{
    // E.g. T0 = 0.0125 s gives 12 ms; a negative T0 gives 0, and the clamp keeps the cast inside
    // int.
    const double ms = std::trunc(t0 * 1000);
    return static_cast<int>(std::clamp(ms, 0.0, 2147483647.0));
}

void CTransferTimeTest::Start(CACPowerSource& source, const TransferTimeSettings& s, double t0, double sampleInterval)
{
    const int capabilities = source.GetCapabilities();
    source.WriteOrThrow("VOLT:MODE PULS;SLEW:MODE FIX");
    source.WriteOrThrow("FREQ:MODE FIX;SLEW:MODE FIX");
    if (capabilities & CAP_DC_OFFSET)
        source.WriteOrThrow("VOLT:OFFS:MODE FIX;SLEW:MODE FIX");
    if (capabilities & CAP_PEAK_CURRENT)
        source.WriteOrThrow("CURR:PEAK:MODE FIX");
    source.WriteOrThrow("PHAS:MODE FIX; :FUNC:MODE FIX");
    source.WriteOrThrow("Trig:Sync:Sour Phas;:Trig:Sour Bus");
    source.WriteOrThrow("Outp:Ttlt:Sour BOT;:Outp:ttlt:stat ON");
    source.WriteOrThrow("Trig:Sync:Phas 0.0;:Trig:Tran:Del 0");
    source.WriteOrThrow("Trig:Acq:Sour TTLT");
    ThrowOnTransferFailure(source, source.SetTriggerOffsetPoints(PretriggerPoints(t0, sampleInterval)));
    source.WriteOrThrow(Format("Puls:Widt %8.4g;:Volt:Trig %8.4g;:Trig:sync:phas %8.4g", s.duration, s.level, s.angle));
    source.WriteOrThrow("Init:Imm:Seq1");
    source.WriteOrThrow("INIT:IMM:SEQ3");
    CurrentClock().Sleep(kTriggerPauseMs);
    source.WriteOrThrow("TRIG:IMM");
}

std::string CTransferTimeTest::Evaluate(CACPowerSource& source, const TransferTimeSettings& s, double t0)
{
    std::string text;
    try {
        source.WriteOrThrow("Sens:nsel 2");
        std::string reply;
        // The search starts 0.5 ms after T0, and the reply is read as a plain number.
        source.QueryOrThrow(Format("fetch:tvolt:abs? %8.4g, %8.4g, %8.4g", s.threshold, t0 + 0.0005, s.minPulseWidth),
                            reply);
        text = ResultText(TextToDouble(reply), t0);
    } catch (...) {
        // Back to the source's own output before the failure is shown.
        try {
            source.WriteOrThrow("Sens:nsel 1");
        } catch (...) {
        }
        throw;
    }
    source.WriteOrThrow("Sens:nsel 1");
    return text;
}

std::string CTransferTimeTest::ResultText(double reply, double t0)
{
    // The not-found marker and NaN both give Error; otherwise T0 is subtracted, e.g. a reply of
    // 0.0183 with T0 = 0.01 reports 0.0083 s in engineering notation.
    if (reply >= NOT_FOUND || std::isnan(reply))
        return "Error";
    return FormatEngValue(reply - t0, 3, "", "sec");
}
