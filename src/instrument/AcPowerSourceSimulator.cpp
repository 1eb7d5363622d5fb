/*
 * Stands in for a real source. Each override first calls the base method so its command still goes
 * through the session, which is switched to Simulation, and then drops the base result. Setters
 * store values in members, and RestoreSettings, run by Reset, puts back the defaults. Scalar
 * measurements are computed from the stored voltage, DC offset and output state. Array fetches
 * play back recorded files, scaled by the set voltage, or return noise from m_noise when the
 * output is off.
 */
#include "instrument/AcPowerSourceSimulator.h"

#include <algorithm>

#include "instrument/RecordingFiles.h"
#include "platform/Text.h"

namespace {

// Recordings are scaled by m_voltage divided by this, so a 240 V setting doubles every recorded
// value.
constexpr double kRecordedVolts = 120;
// Upper bound of each noise draw. Dividing a draw by it gives a value from 0 to 1.
constexpr double kNoiseMax = 32767;
// With 120 V set and the output on, AC current comes out as 1.6 A.
constexpr double kAmpsPerVolt = 0.013333333333333334;
// Apparent power is the squared AC+DC voltage times this: 120 V gives 172.8 VA.
constexpr double kApparentPowerFactor = 0.012;
// At 120 V AC+DC, peak current is 2.2624 A.
constexpr double kPeakAmpsPerVolt = 0.018853333333333333;
// Scales the 0 to 1 noise fraction so simulated THD lies from 0 to 10.
constexpr double kThdScale = 10;
// Off-state spectrum values lie from 0 to 0.1 instead of 0 to 1.
constexpr double kSpectrumNoiseScale = 0.1;

// Returned by Identify whatever the session answers.
constexpr const char* kIdentity = "ORBECK-TELLIMAR,5203B,0,B.00.13";

} // namespace

// Keeps the session's interface name and changes only its kind. The waveform list starts with the
// three names IsBuiltInShape accepts.
CACPowerSourceSimulator::CACPowerSourceSimulator()
{
    Session().SetInterface(Session().GetInterfaceName(), Simulation);
    m_waveformNames = {"SINUSOID", "SQUARE", "CSINUSOID"};
}

// The output starts off, so after Reset every output-dependent measurement reads 0 until the
// output is switched on. The shape "SIN " gives the prefix "SIN", so voltage playback uses the
// plain "Voltage" recording.
void CACPowerSourceSimulator::RestoreSettings()
{
    m_dcOffset = 0;
    m_voltage = 0;
    m_currentLimit = 13.13;
    m_frequency = 60;
    m_peakCurrentLimit = 26;
    m_phase = 0;
    m_voltageRange = 300.517;
    m_voltageSlew = 9.9e37;
    m_frequencySlew = 9.9e37;
    m_dcOffsetSlew = 9.9e37;
    m_clippedSine = 100;
    m_dcCoupling = 1;
    m_shape = "SIN ";
    m_outputOn = 0;
}

// The base call runs for its side effects, and success is reported whatever it returned.
int CACPowerSourceSimulator::OpenGpib(int ioType, const std::string& name, int address, int timeoutMs)
{
    CACPowerSource::OpenGpib(ioType, name, address, timeoutMs);
    return 0;
}

// Settings are restored before the base Reset, so the stored values are the defaults by the time
// it runs.
int CACPowerSourceSimulator::Reset()
{
    RestoreSettings();
    return CACPowerSource::Reset();
}

// The base read goes out, and the simulator always reports 0.
short CACPowerSourceSimulator::ReadErrorQueue()
{
    CACPowerSource::ReadErrorQueue();
    return 0;
}

// The base query still runs. The two capability bits are added on every call.
std::string CACPowerSourceSimulator::Identify()
{
    CInstrument::Identify();
    m_capabilities |= CAP_IMPEDANCE | CAP_EXT_INPUT;
    return kIdentity;
}

void CACPowerSourceSimulator::SetOutputState(bool on)
{
    CACPowerSource::SetOutputState(on);
    // Stored as 1 or 0. Simulated and PlayBack read it to choose between real values and zeros or
    // noise.
    m_outputOn = on ? 1 : 0;
}

int CACPowerSourceSimulator::GetOutputState()
{
    CACPowerSource::GetOutputState();
    return m_outputOn;
}

int CACPowerSourceSimulator::RefreshWaveformList()
{
    // Names are collected into a scratch vector and discarded, so m_waveformNames is neither
    // cleared nor appended to itself.
    std::vector<std::string> scratch;
    return GetWaveformCatalog(scratch);
}

int CACPowerSourceSimulator::SetCurrentLimit(double amps)
{
    // Stored before the base call, so the value is kept even if the base fails. Success is always
    // returned.
    m_currentLimit = amps;
    CACPowerSource::SetCurrentLimit(amps);
    return 0;
}

// The triggered flag is ignored, and the base always receives false. The other level setters below
// do the same.
int CACPowerSourceSimulator::SetFrequency(double hertz, bool)
{
    m_frequency = hertz;
    CACPowerSource::SetFrequency(hertz, false);
    return 0;
}

int CACPowerSourceSimulator::SetPeakCurrentLimit(double amps, bool)
{
    m_peakCurrentLimit = amps;
    CACPowerSource::SetPeakCurrentLimit(amps, false);
    return 0;
}

int CACPowerSourceSimulator::SetVoltage(double volts, bool)
{
    m_voltage = volts;
    CACPowerSource::SetVoltage(volts, false);
    return 0;
}

int CACPowerSourceSimulator::SetDcOffset(double volts, bool)
{
    m_dcOffset = volts;
    CACPowerSource::SetDcOffset(volts, false);
    return 0;
}

int CACPowerSourceSimulator::SetShape(const std::string& name, bool triggered)
{
    // Only SRC_OUT_OF_LIMITS from the base is passed on. Any other status still stores the name
    // and returns 0.
    if (const int status = CACPowerSource::SetShape(name, triggered); status == SRC_OUT_OF_LIMITS)
        return status;
    m_shape = name;
    return 0;
}

// This and the slew, coupling and phase setters below only store the value. No command reaches the
// session.
int CACPowerSourceSimulator::SetVoltageSlew(double voltsPerSecond)
{
    m_voltageSlew = voltsPerSecond;
    return 0;
}

int CACPowerSourceSimulator::SetFrequencySlew(double hertzPerSecond)
{
    m_frequencySlew = hertzPerSecond;
    return 0;
}

int CACPowerSourceSimulator::SetDcOffsetSlew(double voltsPerSecond)
{
    m_dcOffsetSlew = voltsPerSecond;
    return 0;
}

int CACPowerSourceSimulator::SetDcCoupling(bool dc)
{
    m_dcCoupling = dc ? 1 : 0;
    return 0;
}

int CACPowerSourceSimulator::SetPhase(double degrees)
{
    m_phase = degrees;
    return 0;
}

// Appended without a duplicate check, so defining the same name twice lists it twice.
int CACPowerSourceSimulator::DefineWaveform(const std::string& name)
{
    if (const int status = CACPowerSource::DefineWaveform(name); status == SRC_OUT_OF_LIMITS)
        return status;
    m_waveformNames.push_back(name);
    return 0;
}

int CACPowerSourceSimulator::DeleteWaveform(const std::string& name)
{
    // The first matching entry is removed. A name not in the list returns 1 and changes nothing.
    if (const int status = CACPowerSource::DeleteWaveform(name); status == SRC_OUT_OF_LIMITS)
        return status;
    const auto found = std::find(m_waveformNames.begin(), m_waveformNames.end(), name);
    if (found == m_waveformNames.end())
        return 1;
    m_waveformNames.erase(found);
    return 0;
}

int CACPowerSourceSimulator::DownloadWaveform(const std::string& name, const double* points, int count)
{
    // Only SRC_OUT_OF_LIMITS is passed on. Every other base status becomes 0.
    return CACPowerSource::DownloadWaveform(name, points, count) == SRC_OUT_OF_LIMITS ? SRC_OUT_OF_LIMITS : 0;
}

int CACPowerSourceSimulator::GetWaveformCatalog(std::vector<std::string>& names)
{
    // The base catalog query goes out for the session and its result is dropped. The caller's
    // names are not cleared here, so stored names are appended after whatever the vector already
    // held.
    std::vector<std::string> scratch;
    CACPowerSource::GetWaveformCatalog(scratch);
    names.insert(names.end(), m_waveformNames.begin(), m_waveformNames.end());
    return 0;
}

int CACPowerSourceSimulator::GetShape(std::string& name)
{
    // The base reply is ignored. The name returned is the last one SetShape accepted, or the
    // default "SIN ".
    std::string scratch;
    CACPowerSource::GetShape(scratch);
    name = m_shape;
    return 0;
}

int CACPowerSourceSimulator::ReadLimits()
{
    // Logged as the source would be asked, whatever the capabilities say;
    // the answers are discarded and the default limits stay.
    static constexpr const char* kQueries[] = {
        "Curr? max",      "Curr? min",      "Freq? max",        "Freq? min",        "Volt? max",  "Volt? min",
        "Curr:Peak? max", "Curr:Peak? min", "Volt:Offset? max", "Volt:offset? min", "phase? max", "phase? min",
    };
    // Every query is sent, including the capability-dependent ones that the base version may skip.
    for (const char* query : kQueries) {
        std::string reply;
        Session().Query(query, reply, kReplyLength);
    }
    return 0;
}

// The query goes out, and the trigger offset always reads as 0 points.
int CACPowerSourceSimulator::GetTriggerOffsetPoints()
{
    std::string reply;
    Session().Query("Sens:Swe:Offs:Poin?", reply, kReplyLength);
    return 0;
}

// A fixed 25 microsecond interval is returned, which is 40000 samples per second.
double CACPowerSourceSimulator::GetSampleInterval()
{
    std::string reply;
    Session().Query("Sens:Swe:Tint?", reply, kReplyLength);
    return 0.000025;
}

// ---- measurements ----

int CACPowerSourceSimulator::NoiseDraw()
{
    // The bounds are inclusive, so draws range over 0 to 32767.
    return std::uniform_int_distribution<int>(0, static_cast<int>(kNoiseMax))(m_noise);
}

// With the output off every quantity reads 0, except a power factor of 1, the stored frequency and
// a crest factor of 1.8.
double CACPowerSourceSimulator::Simulated(Quantity quantity)
{
    const bool on = m_outputOn != 0;
    const double v = m_voltage;
    const double acdc = m_voltage + m_dcOffset;
    switch (quantity) {
    case Quantity::VoltageAc:
        return on ? v : 0;
    case Quantity::VoltageAcDc:
        return on ? acdc : 0;
    case Quantity::VoltageThd:
    case Quantity::CurrentThd:
        // A draw of 16384 gives 16384 * 10 / 32767, about 5.0. Voltage and current THD each take a
        // fresh draw.
        return on ? NoiseDraw() * kThdScale / kNoiseMax : 0;
    case Quantity::CurrentAc:
        return on ? v * kAmpsPerVolt : 0;
    case Quantity::CurrentAcDc:
        return on ? acdc * kAmpsPerVolt : 0;
    case Quantity::PowerAc:
        // AC power uses the squared AC+DC voltage: 120 V gives 14400 / 75 = 192 W.
        return on ? acdc * acdc * kAmpsPerVolt : 0;
    case Quantity::ApparentPower:
        return on ? acdc * acdc * kApparentPowerFactor : 0;
    case Quantity::PowerFactor:
        return on ? 0.9 : 1;
    case Quantity::PeakCurrent:
        return on ? acdc * kPeakAmpsPerVolt : 0;
    case Quantity::Frequency:
        // The stored frequency is returned whether or not the output is on.
        return m_frequency;
    case Quantity::CrestFactor:
        return 1.8;
    case Quantity::Zero:
        return 0;
    }
    // Reached only for a value outside the listed enumerators.
    return 0;
}

// Each runs the inherited query first, so that its command is logged; the
// empty reply is discarded.
double CACPowerSourceSimulator::AfterQuery(double, Quantity quantity) { return Simulated(quantity); }

double CACPowerSourceSimulator::FetchVoltageAc()
{
    // The base fetch is evaluated as the first argument before AfterQuery runs, so its query is
    // sent even though the result is dropped.
    return AfterQuery(CACPowerSource::FetchVoltageAc(), Quantity::VoltageAc);
}

double CACPowerSourceSimulator::FetchVoltageAcDc()
{
    return AfterQuery(CACPowerSource::FetchVoltageAcDc(), Quantity::VoltageAcDc);
}

double CACPowerSourceSimulator::FetchVoltageThd()
{
    return AfterQuery(CACPowerSource::FetchVoltageThd(), Quantity::VoltageThd);
}

double CACPowerSourceSimulator::FetchCurrentAc()
{
    return AfterQuery(CACPowerSource::FetchCurrentAc(), Quantity::CurrentAc);
}

double CACPowerSourceSimulator::FetchCurrentAcDc()
{
    return AfterQuery(CACPowerSource::FetchCurrentAcDc(), Quantity::CurrentAcDc);
}

double CACPowerSourceSimulator::FetchCurrentThd()
{
    return AfterQuery(CACPowerSource::FetchCurrentThd(), Quantity::CurrentThd);
}

double CACPowerSourceSimulator::FetchPowerAc()
{
    return AfterQuery(CACPowerSource::FetchPowerAc(), Quantity::PowerAc);
}

double CACPowerSourceSimulator::FetchApparentPower()
{
    return AfterQuery(CACPowerSource::FetchApparentPower(), Quantity::ApparentPower);
}

double CACPowerSourceSimulator::FetchPowerFactor()
{
    return AfterQuery(CACPowerSource::FetchPowerFactor(), Quantity::PowerFactor);
}

double CACPowerSourceSimulator::FetchPeakCurrent()
{
    return AfterQuery(CACPowerSource::FetchPeakCurrent(), Quantity::PeakCurrent);
}

double CACPowerSourceSimulator::FetchFrequency()
{
    return AfterQuery(CACPowerSource::FetchFrequency(), Quantity::Frequency);
}

double CACPowerSourceSimulator::FetchTotalPower()
{
    // Total power, reactive power, plain power and the DC readings below are simulated as 0 in
    // every state.
    return AfterQuery(CACPowerSource::FetchTotalPower(), Quantity::Zero);
}

double CACPowerSourceSimulator::FetchReactivePower()
{
    return AfterQuery(CACPowerSource::FetchReactivePower(), Quantity::Zero);
}

double CACPowerSourceSimulator::FetchPower()
{
    return AfterQuery(CACPowerSource::FetchPower(), Quantity::Zero);
}

double CACPowerSourceSimulator::FetchCrestFactor()
{
    // Crest factor is 1.8 even with the output off.
    return AfterQuery(CACPowerSource::FetchCrestFactor(), Quantity::CrestFactor);
}

double CACPowerSourceSimulator::FetchVoltageDc()
{
    return AfterQuery(CACPowerSource::FetchVoltageDc(), Quantity::Zero);
}

double CACPowerSourceSimulator::FetchCurrentDc()
{
    return AfterQuery(CACPowerSource::FetchCurrentDc(), Quantity::Zero);
}

double CACPowerSourceSimulator::MeasureVoltageAc()
{
    // The Measure overrides map to the same simulated quantities as their Fetch counterparts, so
    // both give equal numbers.
    return AfterQuery(CACPowerSource::MeasureVoltageAc(), Quantity::VoltageAc);
}

double CACPowerSourceSimulator::MeasureVoltageAcDc()
{
    return AfterQuery(CACPowerSource::MeasureVoltageAcDc(), Quantity::VoltageAcDc);
}

double CACPowerSourceSimulator::MeasureVoltageThd()
{
    return AfterQuery(CACPowerSource::MeasureVoltageThd(), Quantity::VoltageThd);
}

double CACPowerSourceSimulator::MeasureCurrentAc()
{
    return AfterQuery(CACPowerSource::MeasureCurrentAc(), Quantity::CurrentAc);
}

double CACPowerSourceSimulator::MeasureCurrentAcDc()
{
    return AfterQuery(CACPowerSource::MeasureCurrentAcDc(), Quantity::CurrentAcDc);
}

double CACPowerSourceSimulator::MeasureCurrentThd()
{
    return AfterQuery(CACPowerSource::MeasureCurrentThd(), Quantity::CurrentThd);
}

double CACPowerSourceSimulator::MeasurePowerAc()
{
    return AfterQuery(CACPowerSource::MeasurePowerAc(), Quantity::PowerAc);
}

double CACPowerSourceSimulator::MeasureApparentPower()
{
    return AfterQuery(CACPowerSource::MeasureApparentPower(), Quantity::ApparentPower);
}

double CACPowerSourceSimulator::MeasurePowerFactor()
{
    return AfterQuery(CACPowerSource::MeasurePowerFactor(), Quantity::PowerFactor);
}

// ---- playback ----

std::string CACPowerSourceSimulator::ShapePrefix() const { return ToUpperAscii(m_shape.substr(0, 3)); }

// Fills values from the named recording and then adjusts them in place according to the playback
// mode and output state.
short CACPowerSourceSimulator::PlayBack(ArrayFetch fetch, const char* file, Playback playback, double offset,
                                        double* values, short n)
{
    // Nothing is read for a null buffer or a count of zero or less.
    if (n <= 0 || !values)
        return 0;
    std::string error;
    // A negative count means the file failed, with error holding the text. Otherwise the count is
    // how many values were read into the buffer.
    const int count = ReadRecording(file, values, n, error);
    // A file that cannot be opened is reported like a failed live fetch; an
    // empty one simply holds no values.
    if (count < 0)
        return ReportArrayFailure(fetch, std::make_exception_ptr(CAcSrcException(IO_READ_FAILED, error)));
    // An empty recording returns 0 without the noise or scaling pass.
    if (count == 0)
        return 0;
    const bool on = m_outputOn != 0;
    // 240 V gives a scale of 2. A voltage of 0 with the output on turns every waveform point into
    // just the offset.
    const double scale = m_voltage / kRecordedVolts;
    for (int i = 0; i < count; ++i) {
        double& value = values[i];
        switch (playback) {
        case Playback::Waveform:
            // With the output on, a value recorded as 10 with 240 V set and offset 5 becomes 25.
            // With it off, each point is fresh noise from 0 to 1 and the offset is not added.
            value = on ? value * scale + offset : NoiseDraw() / kNoiseMax;
            break;
        case Playback::Spectrum:
            // Spectrum values are scaled without an offset. When the output is off, each becomes
            // noise from 0 to 0.1.
            value = on ? value * scale : NoiseDraw() * kSpectrumNoiseScale / kNoiseMax;
            break;
        // Phase recordings are returned unchanged whether the output is on or off.
        case Playback::AsRead:
            break;
        }
    }
    return static_cast<short>(count);
}

short CACPowerSourceSimulator::FetchVoltageWaveform(double* values, short n)
{
    CACPowerSource::FetchVoltageWaveform(values, n);
    const std::string shape = ShapePrefix();
    // "SQU" picks SqVoltage, "CSI" picks CSVoltage, and anything else, including the default
    // "SIN", picks Voltage. The stored DC offset is added to each point.
    const char* file = shape == "SQU" ? "SqVoltage" : shape == "CSI" ? "CSVoltage" : "Voltage";
    return PlayBack(ArrayFetch::VoltageWaveform, file, Playback::Waveform, m_dcOffset, values, n);
}

short CACPowerSourceSimulator::FetchCurrentWaveform(double* values, short n)
{
    CACPowerSource::FetchCurrentWaveform(values, n);
    // Only clipped sine has its own current recording. Square and sine shapes both play "Current",
    // with no offset.
    const char* file = ShapePrefix() == "CSI" ? "CSCurrent" : "Current";
    return PlayBack(ArrayFetch::CurrentWaveform, file, Playback::Waveform, 0, values, n);
}

short CACPowerSourceSimulator::FetchVoltageHarmonics(double* values, short n)
{
    CACPowerSource::FetchVoltageHarmonics(values, n);
    // The harmonic amplitudes do not depend on the shape. They scale with voltage, or become small
    // noise when the output is off.
    return PlayBack(ArrayFetch::VoltageHarmonics, "Voltage Harmonics", Playback::Spectrum, 0, values, n);
}

short CACPowerSourceSimulator::FetchVoltageHarmonicPhases(double* values, short n)
{
    CACPowerSource::FetchVoltageHarmonicPhases(values, n);
    // Phases ignore both the voltage and the output state.
    return PlayBack(ArrayFetch::VoltageHarmonicPhases, "Voltage Harmonics Phase", Playback::AsRead, 0, values, n);
}

short CACPowerSourceSimulator::FetchCurrentHarmonics(double* values, short n)
{
    CACPowerSource::FetchCurrentHarmonics(values, n);
    return PlayBack(ArrayFetch::CurrentHarmonics, "Current Harmonics", Playback::Spectrum, 0, values, n);
}

short CACPowerSourceSimulator::FetchCurrentHarmonicPhases(double* values, short n)
{
    CACPowerSource::FetchCurrentHarmonicPhases(values, n);
    return PlayBack(ArrayFetch::CurrentHarmonicPhases, "Current Harmonic Phase", Playback::AsRead, 0, values, n);
}

short CACPowerSourceSimulator::FetchNeutralCurrentHarmonics(double* values, short n)
{
    CACPowerSource::FetchNeutralCurrentHarmonics(values, n);
    // Neutral current harmonics are played back the same way as the other harmonic spectra, from
    // their own recording.
    return PlayBack(ArrayFetch::NeutralCurrentHarmonics, "Neutral Current Harmonics", Playback::Spectrum, 0, values,
                    n);
}

short CACPowerSourceSimulator::FetchNeutralCurrentHarmonicPhases(double* values, short n)
{
    CACPowerSource::FetchNeutralCurrentHarmonicPhases(values, n);
    return PlayBack(ArrayFetch::NeutralCurrentHarmonicPhases, "Neutral Current Harmonics Phase", Playback::AsRead, 0,
                    values, n);
}
