/*
 * Drives one acquisition on the source. SendTriggerSetup arms and triggers it, then
 * ReadMainScalars and ReadExternalScalars fill a MeasurementResults by walking the read orders
 * from MeasurementModel and calling ReadScalar for each selected bit. Each reader resets its
 * results first, so unselected or skipped bits stay NOT_MEASURED.
 */
#include "ui/mainview/MeasurementSequence.h"

#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"

namespace {

constexpr int kSerialTriggerWaitMs = 1500;

} // namespace

void SendTriggerSetup(CACPowerSource& source, bool transientEditorOpen, double storedVoltage)
{
    if (transientEditorOpen) {
        source.WriteOrThrow("INIT:IMM:SEQ3");
        source.WriteOrThrow("TRIG:SEQ3:IMM");
    } else {
        const int capabilities = source.GetCapabilities();
        source.WriteOrThrow("VOLT:MODE STEP;SLEW:MODE FIX");
        source.WriteOrThrow("FREQ:MODE FIX;SLEW:MODE FIX");
        if (capabilities & CAP_DC_OFFSET)
            source.WriteOrThrow("VOLT:OFFS:MODE FIX;SLEW:MODE FIX");
        if (capabilities & CAP_PEAK_CURRENT)
            source.WriteOrThrow("CURR:PEAK:MODE FIX");
        source.WriteOrThrow("PHAS:MODE FIX; :FUNC:MODE FIX");
        source.WriteOrThrow("OUTP:TTLT:SOUR BOT");
        source.WriteOrThrow("INIT:IMM:SEQ1");
        source.SetTriggerOffsetPoints(0);
        source.WriteOrThrow("INIT:IMM:SEQ3");
        source.SetVoltage(storedVoltage, true);
        source.WriteOrThrow("TRIG:IMM");
    }
    if (source.GetIoType() == SerialPort)
        CurrentClock().Sleep(kSerialTriggerWaitMs);
}

void ReadMainScalars(CACPowerSource& source, int mask, MeasurementResults& results)
{
    results.Reset();
    // Default ranks are enough here: the main order has no rank bits, so ReadScalar never consults
    // them.
    const VoltageRanks unused;
    for (const int bit : MainReadOrder()) {
        if (mask & bit)
            results[bit] = ReadScalar(source, bit, unused);
    }
    // Total power is read whenever the source has several outputs, whatever the mask says.
    if (source.GetCapabilities() & CAP_MULTI_OUTPUT)
        results[MM_POWER_TOTAL] = source.FetchTotalPower();
}

void ReadExternalScalars(CACPowerSource& source, int mask, MeasurementResults& results, const VoltageRanks& ranks)
{
    results.Reset();
    // Checked once, before the loop, rather than per bit.
    const bool severalOutputs = source.GetCapabilities() & CAP_MULTI_OUTPUT;
    for (const int bit : ExternalReadOrder()) {
        if (!(mask & bit))
            continue;
        if (bit == MM_POWER_TOTAL && !severalOutputs)
            continue;
        results[bit] = ReadScalar(source, bit, ranks);
    }
}
