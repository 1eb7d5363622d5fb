/*
 * Reads the source's settings, states, waveform names and limits by query. Most getters hand one
 * query to QueryNumber, which turns the text reply into a double and lets a failed transfer throw.
 * Others test the reply's leading characters. GetShape, GetWaveformCatalog and ReadLimits report
 * failure through a nonzero status instead. RefreshWaveformList and ReadLimits store their results
 * in members: the waveform list and the min/max limit fields.
 */
#include "instrument/AcPowerSource.h"

#include "platform/Format.h"
#include "instrument/WaveformName.h"
#include "platform/Text.h"

// Any failure of QueryText propagates as an exception, so callers get either a number or a throw,
// never a status.
double CACPowerSource::QueryNumber(const char* query) { return ReplyToDouble(QueryText(query)); }

double CACPowerSource::GetVoltage() { return QueryNumber("Volt?"); }
double CACPowerSource::GetCurrentLimit() { return QueryNumber("Curr?"); }
double CACPowerSource::GetFrequency() { return QueryNumber("Freq?"); }
double CACPowerSource::GetPhase() { return QueryNumber("Phase?"); }
double CACPowerSource::GetPeakCurrentLimit() { return QueryNumber("Curr:Peak?"); }
double CACPowerSource::GetVoltageRange() { return QueryNumber("Volt:Rang?"); }
double CACPowerSource::GetVoltageSlew() { return QueryNumber("Volt:Slew?"); }
double CACPowerSource::GetFrequencySlew() { return QueryNumber("Freq:slew?"); }
double CACPowerSource::GetDcOffset() { return QueryNumber("Volt:Offset?"); }
double CACPowerSource::GetDcOffsetSlew() { return QueryNumber("Volt:Offset:Slew?"); }
double CACPowerSource::GetClippedSine() { return QueryNumber("Func:Csin?"); }
double CACPowerSource::GetSampleInterval() { return QueryNumber("Sens:Swe:Tint?"); }
double CACPowerSource::GetFmFrequency() { return QueryNumber("Sour:FM:Freq?"); }
double CACPowerSource::GetFmDeviation() { return QueryNumber("Sour:FM:Dev?"); }

// The reply is read as a double and then passed through TruncateToInt. The two getters below
// convert the reply text with ReplyToInt instead.
int CACPowerSource::GetTriggerOffsetPoints() { return TruncateToInt(QueryNumber("Sens:Swe:Offs:Poin?")); }

int CACPowerSource::GetNumberOfOutputs() { return ReplyToInt(QueryText("Syst:Conf:Nout?")); }
int CACPowerSource::GetFmState() { return ReplyToInt(QueryText("Sour:FM?")); }

// Only the first three characters are compared, so "ALL" followed by anything counts. An empty or
// shorter reply compares unequal and gives false.
bool CACPowerSource::IsCoupledAll() { return QueryText("Inst:Coup?").compare(0, 3, "ALL") == 0; }

bool CACPowerSource::GetPowerOnState()
{
    try {
        // The first three characters are trimmed on the right and compared with "RST". "RST\n"
        // gives false, "RCL0" gives "RCL" and true, and an empty reply also gives true.
        return TrimRight(QueryText("Outp:Pon:Stat?").substr(0, 3)) != "RST";
    } catch (CAcSrcException& e) {
        // The exception is caught by reference and rethrown with a bare throw, so the caller
        // receives the same object with the added context.
        e.PrependMessage("\nError while querying OUTP:PON state.");
        throw;
    }
}

bool CACPowerSource::IsDcCoupled()
{
    // Without the DC offset capability, no query is sent and the output counts as AC coupled.
    if (!(m_capabilities & CAP_DC_OFFSET))
        return false;
    return QueryText("outp:coup?").compare(0, 2, "DC") == 0;
}

int CACPowerSource::GetShape(std::string& name)
{
    std::string reply;
    // The name is written only on status 0. On failure the caller's string is left as it was.
    const int status = Session().Query("FUNC?", reply, kReplyLength);
    if (status == 0)
        name = reply;
    return status;
}

bool CACPowerSource::IsBuiltInShape(const std::string& name)
{
    // The comparison is exact and case sensitive, so "sinusoid" or "SIN" does not count as built
    // in.
    return name == "SINUSOID" || name == "SQUARE" || name == "CSINUSOID";
}

int CACPowerSource::GetWaveformCatalog(std::vector<std::string>& names)
{
    // Cleared first, so a failed query leaves the caller with an empty list rather than stale
    // names.
    names.clear();
    std::string reply;
    if (const int status = Session().Query("data:cat?", reply, kReplyLength))
        return status;
    // The serial transport leaves the line end on the reply. A name that
    // the source's syntax does not allow is left out: the list offers its
    // names for commands.
    for (std::string& name : SplitAny(reply, "\", \r\n")) {
        if (IsValidWaveformName(name))
            names.push_back(std::move(name));
    }
    return 0;
}

// The stored list is cleared even when the query fails, because GetWaveformCatalog clears its
// argument first.
int CACPowerSource::RefreshWaveformList() { return GetWaveformCatalog(m_waveformNames); }

int CACPowerSource::ReadLimits()
{
    // Pointers to members let one loop write any of the limit fields from a single table row.
    struct LimitQuery {
        const char* query;
        double CACPowerSource::*field;
        int capability; // 0: always read
    };
    // Rows are queried in table order. The first failure stops the loop, so fields before it are
    // updated and those after it keep their old values.
    static constexpr LimitQuery kQueries[] = {
        {"Curr? max", &CACPowerSource::m_currentMax, 0},
        {"Curr? min", &CACPowerSource::m_currentMin, 0},
        {"Freq? max", &CACPowerSource::m_frequencyMax, 0},
        {"Freq? min", &CACPowerSource::m_frequencyMin, 0},
        {"Volt? max", &CACPowerSource::m_voltageMax, 0},
        {"Volt? min", &CACPowerSource::m_voltageMin, 0},
        {"Curr:Peak? max", &CACPowerSource::m_peakCurrentMax, CAP_PEAK_CURRENT},
        {"Curr:Peak? min", &CACPowerSource::m_peakCurrentMin, CAP_PEAK_CURRENT},
        {"Volt:Offset? max", &CACPowerSource::m_dcOffsetMax, CAP_DC_OFFSET},
        {"Volt:Offset? min", &CACPowerSource::m_dcOffsetMin, CAP_DC_OFFSET},
        {"Phase? max", &CACPowerSource::m_phaseMax, 0},
        {"Phase? min", &CACPowerSource::m_phaseMin, 0},
    };
    for (const LimitQuery& limit : kQueries) {
        // Rows with capability 0 are always read. A source without CAP_PEAK_CURRENT skips two rows
        // and sends ten queries.
        if (limit.capability && !(m_capabilities & limit.capability))
            continue;
        // QueryDouble writes straight into the member the row names. A nonzero status is returned
        // at once.
        if (const int status = QueryDouble(limit.query, this->*limit.field))
            return status;
    }
    return 0;
}
