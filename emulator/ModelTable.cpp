/*
 * Keeps a fixed table of model numbers with their feature bits, output count and 300 V current
 * ratings. LookUpModel turns a model text and option number into a ModelInfo. It adds the features
 * that depend on the B suffix and on the option, and it sets the frequency span. RatingsForRange
 * gives the per-range limits, and KnownModels lists the texts the lookup accepts.
 */
#include "ModelTable.h"

#include "platform/Format.h"
#include "platform/Text.h"

namespace {

struct ModelRow {
    int number;
    unsigned features;
    int outputs;
    double currentMax;
    double peakCurrentMax;
};

// Feature bits shared by the single-output models with DC offset.
constexpr unsigned kOffsetFamily = FEATURE_DC_OFFSET | FEATURE_PEAK_CURRENT | FEATURE_RESERVED | FEATURE_IMPEDANCE;

// Per-output current ratings on the 300 V range.
constexpr ModelRow kModels[] = {
    {5201, kOffsetFamily, 1, 4.38, 26.9},
    {5202, kOffsetFamily, 1, 8.75, 53.9},
    {5203, kOffsetFamily, 1, 13.13, 80.8},
    {5207, FEATURE_VOLT_RANGE, 1, 23.3, 140.0},
    {5260, FEATURE_VOLT_RANGE | FEATURE_NEUTRAL | FEATURE_MULTI_OUTPUT, 3, 6.67, 40.0},
    {5263, 0x27F, 3, 6.67, 40.0},
    {5270, kOffsetFamily | FEATURE_SYST_CONF, 1, 25.0, 150.0},
    {5271, kOffsetFamily | FEATURE_SYST_CONF, 1, 37.5, 225.0},
    {5275, FEATURE_VOLT_RANGE | FEATURE_SYST_CONF, 1, 50.0, 300.0},
};

} // namespace

RangeRatings RatingsForRange(double range)
{
    // Any range up to 150 gets the 150 V ratings, anything above gets 300 V; 200 maps to 300. The
    // 150 V range doubles current ratings.
    if (range <= 150)
        return {150, 150.258, 212.5, 212.5, 2.0};
    return {300, 300.517, 425.0, 425.0, 1.0};
}

std::optional<ModelInfo> LookUpModel(std::string_view model, int options)
{
    const std::string text = ToUpperAscii(TrimBoth(model));
    const int number = TextToInt(text);
    for (const ModelRow& row : kModels) {
        if (row.number != number)
            continue;
        ModelInfo info;
        info.model = text;
        info.number = number;
        info.features = row.features;
        info.outputs = row.outputs;
        info.currentMax = row.currentMax;
        info.peakCurrentMax = row.peakCurrentMax;
        // The B suffix adds binary data only for model numbers up to 5203.
        if (number <= 5203 && !text.empty() && text.back() == 'B')
            info.features |= FEATURE_BINARY_DATA;
        if (options == 20 || options == 22)
            info.features |= FEATURE_EXT_INPUT;
        // Models with DC offset reach down to 0.001 Hz; the others start at 45 Hz.
        info.frequencyMin = info.Has(FEATURE_DC_OFFSET) ? 0.001 : 45.0;
        info.frequencyMax = 1000.0;
        // The suffix must be nothing or B; "5203X" is not a model.
        const std::string digits = Format("%d", number);
        // The suffix check runs after the matching row is found, so a wrong suffix on a known
        // number gives nothing.
        if (text != digits && text != digits + "B")
            return std::nullopt;
        return info;
    }
    return std::nullopt;
}

std::string KnownModels()
{
    std::string list;
    for (const ModelRow& row : kModels) {
        if (!list.empty())
            list += ", ";
        list += Format("%d", row.number);
        // The B variants follow their base number: "5201, 5201B, 5202, 5202B, ...".
        if (row.number <= 5203)
            list += Format(", %dB", row.number);
    }
    return list;
}
