/*
 * Copies the source's present output into the list's InitialState and its ranges into MinLimits
 * and MaxLimits, one query at a time. A query that throws leaves the values stored before it in
 * place. DC offset and its slew are read into InitialState only when the capability bits include
 * them, and so are the peak-current values. Otherwise those fields keep what they held.
 */
#include "transient/TransientSourceRead.h"

#include <string>

#include "instrument/AcPowerSource.h"
#include "instrument/Capabilities.h"
#include "transient/TransientList.h"

void ReadSourceIntoList(CACPowerSource& source, CTransientList& list)
{
    using P = TransientParam;
    CTransientListStep& initial = list.InitialState();
    CTransientListStep& lower = list.MinLimits();
    CTransientListStep& upper = list.MaxLimits();
    // Limits go through SetValue, so a negative frequency minimum is stored as 0, while voltage,
    // DC offset and phase limits keep their sign.
    lower.SetValue(P::Voltage, source.GetVoltageMin());
    upper.SetValue(P::Voltage, source.GetVoltageMax());
    lower.SetValue(P::DcOffset, source.GetDcOffsetMin());
    upper.SetValue(P::DcOffset, source.GetDcOffsetMax());
    lower.SetValue(P::Frequency, source.GetFrequencyMin());
    upper.SetValue(P::Frequency, source.GetFrequencyMax());
    lower.SetValue(P::Phase, source.GetPhaseMin());
    upper.SetValue(P::Phase, source.GetPhaseMax());
    const int capabilities = source.GetCapabilities();
    initial.SetValue(P::Voltage, source.GetVoltage());
    initial.SetValue(P::Frequency, source.GetFrequency());
    initial.SetValue(P::Phase, source.GetPhase());
    if (capabilities & CAP_DC_OFFSET) {
        initial.SetValue(P::DcOffset, source.GetDcOffset());
        initial.SetValue(P::DcOffsetSlew, source.GetDcOffsetSlew());
    }
    if (capabilities & CAP_PEAK_CURRENT) {
        initial.SetValue(P::PeakCurrent, source.GetPeakCurrentLimit());
        lower.SetValue(P::PeakCurrent, source.GetPeakCurrentMin());
        upper.SetValue(P::PeakCurrent, source.GetPeakCurrentMax());
    }
    initial.SetValue(P::VoltageSlew, source.GetVoltageSlew());
    initial.SetValue(P::FrequencySlew, source.GetFrequencySlew());
    std::string shape;
    source.GetShape(shape);
    // Trailing spaces, carriage returns and line feeds of the reply are dropped, so a reply ending
    // in "\r\n" is stored without them.
    while (!shape.empty() && (shape.back() == ' ' || shape.back() == '\n' || shape.back() == '\r'))
        shape.pop_back();
    initial.SetText(P::Waveform, shape);
}
