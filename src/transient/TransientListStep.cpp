/*
 * Keeps a step's numbers in an array indexed by TransientParam code and the waveform name in its
 * own string. The setters ignore codes without a number, and they store negatives as 0 for the
 * times, slews and frequencies. The getters return 0 or "" for the other codes. Serialize moves
 * thirteen numbers and the name in a fixed record order that differs from code order.
 */
#include "transient/TransientListStep.h"

#include "platform/Archive.h"

namespace {

int Code(TransientParam param) { return static_cast<int>(param); }

// Voltage, DcOffset, Phase and PeakCurrent are not listed, so SetValue keeps their negative
// values.
bool NegativeStoredAsZero(TransientParam param)
{
    switch (param) {
    case TransientParam::StartTime:
    case TransientParam::Duration:
    case TransientParam::VoltageSlew:
    case TransientParam::Frequency:
    case TransientParam::FrequencySlew:
    case TransientParam::DcOffsetSlew:
    case TransientParam::VoltageRampEnd:
    case TransientParam::FrequencyRampEnd:
    case TransientParam::DcOffsetRampEnd:
        return true;
    default:
        return false;
    }
}

// The numbers of one record in file order; the waveform name sits between
// the ninth and the tenth.
constexpr TransientParam kRecordBeforeName[] = {
    TransientParam::PeakCurrent, TransientParam::DcOffset,  TransientParam::Duration,
    TransientParam::FrequencySlew, TransientParam::Phase,   TransientParam::Frequency,
    TransientParam::Voltage,     TransientParam::StartTime, TransientParam::VoltageSlew,
};
constexpr TransientParam kRecordAfterName[] = {
    TransientParam::DcOffsetSlew,
    TransientParam::VoltageRampEnd,
    TransientParam::FrequencyRampEnd,
    TransientParam::DcOffsetRampEnd,
};

} // namespace

bool CTransientListStep::HasValue(TransientParam param)
{
    const int code = Code(param);
    // Only codes 1 to 14 other than 11 pass, so slots 0 and 11 of the 15-element array are never
    // read or written through GetValue and SetValue.
    return code >= 1 && code <= 14 && param != TransientParam::Waveform;
}

double CTransientListStep::GetValue(TransientParam param) const
{
    return HasValue(param) ? m_values[static_cast<size_t>(Code(param))] : 0.0;
}

std::string CTransientListStep::GetText(TransientParam param) const
{
    return param == TransientParam::Waveform ? m_waveform : std::string();
}

void CTransientListStep::SetValue(TransientParam param, double value)
{
    if (!HasValue(param))
        return;
    // For example, SetValue(Duration, -0.5) stores 0, while SetValue(DcOffset, -0.5) keeps -0.5.
    if (value < 0 && NegativeStoredAsZero(param))
        value = 0;
    m_values[static_cast<size_t>(Code(param))] = value;
}

void CTransientListStep::SetText(TransientParam param, const std::string& text)
{
    if (param == TransientParam::Waveform)
        m_waveform = text;
}

void CTransientListStep::Serialize(ArchiveWriter& archive) const
{
    // Values go out in record order, not code order (PeakCurrent, code 10, comes first), so
    // reordering either array changes the file layout.
    for (TransientParam param : kRecordBeforeName)
        archive.WriteDouble(m_values[static_cast<size_t>(Code(param))]);
    archive.WriteString(m_waveform);
    for (TransientParam param : kRecordAfterName)
        archive.WriteDouble(m_values[static_cast<size_t>(Code(param))]);
}

void CTransientListStep::Serialize(ArchiveReader& archive)
{
    // The file's values are taken as they are, like the program wrote them.
    CTransientListStep read;
    // Reading fills a fresh step and assigns it only at the end, so a read that throws partway
    // leaves this step as it was. Values bypass SetValue, so negative file values are not clamped.
    for (TransientParam param : kRecordBeforeName)
        read.m_values[static_cast<size_t>(Code(param))] = archive.ReadDouble();
    read.m_waveform = archive.ReadString();
    for (TransientParam param : kRecordAfterName)
        read.m_values[static_cast<size_t>(Code(param))] = archive.ReadDouble();
    *this = std::move(read);
}
