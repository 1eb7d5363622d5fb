// Identification of the connected source: the model number in the second
// field of the "*IDN?" reply selects the capability word and the number of
// outputs; an option reply of 20 or 22 adds the external measurement input.

#include <algorithm>
#include <iterator>
#include <string_view>

#include "instrument/AcPowerSource.h"
#include "platform/Format.h"

namespace {

struct ModelEntry {
    int model;
    int capabilities;
    int capabilitiesB; // when the model text ends in B (or b)
    int outputs;
};

constexpr int kSingle = CAP_DC_OFFSET | CAP_PEAK_CURRENT | CAP_MODEL_FLAG_10 | CAP_IMPEDANCE;    // 0x03A
constexpr int kThree = CAP_VOLT_RANGE | CAP_NEUTRAL_HARM | CAP_MULTI_OUTPUT;                      // 0x045
constexpr int kThreeFull = kThree | kSingle | CAP_BINARY_DATA;                                    // 0x27F
constexpr int kSystConf = kSingle | CAP_SYST_CONF;                                                // 0x0BA

constexpr ModelEntry kModels[] = {
    {5201, kSingle, kSingle | CAP_BINARY_DATA, 1},
    {5202, kSingle, kSingle | CAP_BINARY_DATA, 1},
    {5203, kSingle, kSingle | CAP_BINARY_DATA, 1},
    {5207, CAP_VOLT_RANGE, CAP_VOLT_RANGE, 1},
    {5260, kThree, kThree, 3},
    {5263, kThreeFull, kThreeFull, 3},
    {5270, kSystConf, kSystConf, 1},
    {5271, kSystConf, kSystConf, 1},
    {5275, CAP_VOLT_RANGE | CAP_SYST_CONF, CAP_VOLT_RANGE | CAP_SYST_CONF, 1},
};
static_assert(kSingle == 0x03A && kThree == 0x045 && kThreeFull == 0x27F && kSystConf == 0x0BA);

// Option numbers that come with the external measurement input.
constexpr int kExternalInputOptions[] = {20, 22};

// Identities accepted by the auto-detection: the makers' names exactly as
// the sources report them, and the models the program was built for (5263
// identifies through the model table but is not looked for).
constexpr std::string_view kAcceptedMakers[] = {"ORBECK-TELLIMAR", "ZQ", "Quorvan Technologies",
                                                "QUORVAN TECHNOLOGIES"};
constexpr int kAcceptedModels[] = {5201, 5202, 5203, 5207, 5260, 5270, 5271, 5275};

constexpr size_t kMaxIdentityLength = 256;

// The text up to the next comma (or the end) from position start.
std::string_view FieldAt(std::string_view text, size_t start)
{
    if (start > text.size())
        return {};
    const size_t end = text.find(',', start);
    return text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

} // namespace

std::string CACPowerSource::Identify()
{
    const std::string reply = CInstrument::Identify();
    const int option = TextToInt(QueryText("*opt?"));
    if (reply.empty())
        return reply;

    const std::string_view maker = FieldAt(reply, 0);
    const std::string model(maker.size() < reply.size() ? FieldAt(reply, maker.size() + 1) : std::string_view{});
    SetModel(model);
    const int modelNumber = TextToInt(model);
    const bool suffixB = !model.empty() && (model.back() == 'B' || model.back() == 'b');

    m_capabilities = 0;
    m_outputCount = 1;
    const auto entry = std::find_if(std::begin(kModels), std::end(kModels),
                                    [&](const ModelEntry& e) { return e.model == modelNumber; });
    if (entry != std::end(kModels)) {
        m_capabilities = suffixB ? entry->capabilitiesB : entry->capabilities;
        m_outputCount = entry->outputs;
    }
    if (std::find(std::begin(kExternalInputOptions), std::end(kExternalInputOptions), option) !=
        std::end(kExternalInputOptions))
        m_capabilities |= CAP_EXT_INPUT;
    return reply;
}

bool CACPowerSource::IsSupportedIdentity(const std::string& idn)
{
    if (idn.size() > kMaxIdentityLength)
        return false;
    // Fields run up to the next comma; blanks after a comma are skipped.
    const std::string_view text(idn);
    const std::string_view maker = FieldAt(text, 0);
    if (maker.size() >= text.size())
        return false; // no model field
    size_t modelStart = maker.size() + 1;
    while (modelStart < text.size() && text[modelStart] == ' ')
        ++modelStart;
    const std::string_view model = FieldAt(text, modelStart);
    if (model.empty())
        return false;
    if (std::find(std::begin(kAcceptedMakers), std::end(kAcceptedMakers), maker) == std::end(kAcceptedMakers))
        return false;
    const int modelNumber = TextToInt(std::string(model));
    return std::find(std::begin(kAcceptedModels), std::end(kAcceptedModels), modelNumber) !=
           std::end(kAcceptedModels);
}
