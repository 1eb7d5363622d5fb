// Scalar measurements. Each is one query of at most 256 reply bytes whose
// reply is read as a number; a failed transfer throws.

#include "instrument/AcPowerSource.h"
#include "platform/Format.h"

// Each Fetch query reads back a result of the source's last measurement without starting a new
// one, as SCPI FETCh does. It returns the number its reply holds, unscaled.
double CACPowerSource::FetchVoltageAc() { return QueryNumber("Fetch:Volt:AC?"); }
double CACPowerSource::FetchVoltageAcDc() { return QueryNumber("Fetch:Volt:ACDC?"); }
// THD is asked for under the harmonic subtree. The reply's number is returned as the source gives
// it, with no conversion here.
double CACPowerSource::FetchVoltageThd() { return QueryNumber("Fetch:Volt:harm:THD?"); }
double CACPowerSource::FetchCurrentAc() { return QueryNumber("Fetch:Curr:AC?"); }
double CACPowerSource::FetchCurrentAcDc() { return QueryNumber("Fetch:Curr:ACDC?"); }
double CACPowerSource::FetchCurrentThd() { return QueryNumber("Fetch:Curr:Harm:THD?"); }
double CACPowerSource::FetchPowerAc() { return QueryNumber("Fetch:Power:AC?"); }
double CACPowerSource::FetchApparentPower() { return QueryNumber("Fetch:Power:AC:App?"); }
double CACPowerSource::FetchPowerFactor() { return QueryNumber("Fetch:Power:AC:PFactor?"); }
// Peak current comes from the current amplitude maximum, and crest factor further down from its
// own node. Neither is worked out from other fetches.
double CACPowerSource::FetchPeakCurrent() { return QueryNumber("Fetch:Curr:Ampl:Max?"); }
double CACPowerSource::FetchFrequency() { return QueryNumber("Fetch:Freq?"); }
// Total, reactive and plain power are three separate queries. Nothing here sums or combines the AC
// power fetches.
double CACPowerSource::FetchTotalPower() { return QueryNumber("Fetch:Pow:AC:tot?"); }
double CACPowerSource::FetchReactivePower() { return QueryNumber("Fetch:Pow:AC:reac?"); }
double CACPowerSource::FetchPower() { return QueryNumber("Fetch:Power?"); }
double CACPowerSource::FetchCrestFactor() { return QueryNumber("Fetch:Curr:Cres?"); }
double CACPowerSource::FetchVoltageDc() { return QueryNumber("Fetch:Volt:DC?"); }
double CACPowerSource::FetchCurrentDc() { return QueryNumber("Fetch:Curr:DC?"); }

// The rank is a percentage: 0 gives the minimum, 100 the maximum.
double CACPowerSource::FetchVoltageRank(double rankPercent)
{
    // %g prints the rank in its shortest form, with six significant digits at most: 50 sends
    // "Fetch:Volt:Rank? 50", 2.5 sends "Fetch:Volt:Rank? 2.5", and 12.3456789 sends
    // "Fetch:Volt:Rank? 12.3457".
    return QueryNumber(Format("Fetch:Volt:Rank? %g", rankPercent));
}

// Measure queries, as SCPI MEASure does, start a fresh measurement before replying. Only nine of
// the Fetch quantities have a Measure form here.
double CACPowerSource::MeasureVoltageAc() { return QueryNumber("Meas:Volt:AC?"); }
double CACPowerSource::MeasureVoltageAcDc() { return QueryNumber("Meas:Volt:ACDC?"); }
double CACPowerSource::MeasureVoltageThd() { return QueryNumber("Meas:Volt:harm:THD?"); }
double CACPowerSource::MeasureCurrentAc() { return QueryNumber("Meas:Curr:AC?"); }
double CACPowerSource::MeasureCurrentAcDc() { return QueryNumber("Meas:Curr:ACDC?"); }
double CACPowerSource::MeasureCurrentThd() { return QueryNumber("Meas:Curr:Harm:THD?"); }
double CACPowerSource::MeasurePowerAc() { return QueryNumber("Meas:Power:AC?"); }
double CACPowerSource::MeasureApparentPower() { return QueryNumber("Meas:Power:AC:App?"); }
double CACPowerSource::MeasurePowerFactor() { return QueryNumber("Meas:Power:AC:PFactor?"); }
