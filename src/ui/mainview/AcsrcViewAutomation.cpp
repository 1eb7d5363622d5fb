// The view's automation methods. Unlike the document's, they report a
// failure to the person at the program (a modal message that offers the I/O
// configuration) and give the client only a neutral result.

#include "app/KestrixDoc.h"
#include "instrument/AcPowerSource.h"
#include "ui/mainview/AcsrcView.h"

namespace {

constexpr const char* kAutomationContext = "Error measuring current from automation client";
constexpr const char* kVoltageDataContext = "Error reading voltage data:";
constexpr const char* kCurrentDataContext = "Error reading current data:";

using WaveformFetch = short (CACPowerSource::*)(double*, short);

// Triggers one acquisition and fetches up to n samples with fetch. The
// trigger and the fetch report their own failures.
bool MeasureArray(CACsrcView& view, CACPowerSource& source, WaveformFetch fetch, std::vector<double>& samples,
                  short n, const char* context)
{
    samples.clear();
    if (n < 1)
        return false;
    if (!view.TriggerAcquisition())
        return false;
    try {
        samples.assign(static_cast<size_t>(n), 0.0);
        const short count = (source.*fetch)(samples.data(), n);
        samples.resize(static_cast<size_t>(count > 0 && count <= n ? count : 0));
        return !samples.empty();
    } catch (...) {
        samples.clear();
        view.ReportCommError(context, std::current_exception());
        return false;
    }
}

} // namespace

void CACsrcView::Reset()
{
    try {
        Source().Reset();
    } catch (...) {
        ReportCommError(kAutomationContext, std::current_exception());
    }
}

double CACsrcView::MeasureVoltage()
{
    try {
        return Source().MeasureVoltageAcDc();
    } catch (...) {
        ReportCommError(kAutomationContext, std::current_exception());
        return 0.0;
    }
}

double CACsrcView::MeasureCurrent()
{
    try {
        return Source().MeasureCurrentAcDc();
    } catch (...) {
        ReportCommError(kAutomationContext, std::current_exception());
        return 0.0;
    }
}

bool CACsrcView::MeasureVoltageArray(std::vector<double>& samples, short n, short /*unused*/)
{
    return MeasureArray(*this, Source(), &CACPowerSource::FetchVoltageWaveform, samples, n, kVoltageDataContext);
}

bool CACsrcView::MeasureCurrentArray(std::vector<double>& samples, short n, short /*unused*/)
{
    return MeasureArray(*this, Source(), &CACPowerSource::FetchCurrentWaveform, samples, n, kCurrentDataContext);
}
