// The settings file (*.set): the version tag, the document's settings and
// the instrument's record with the connection settings. Any input either is
// refused with ArchiveError or reads as settings that write back and read
// again to the same bytes; reading opens nothing.
#include <cstdlib>

#include "app/DocumentSettings.h"
#include "instrument/AcPowerSource.h"
#include "platform/Archive.h"

namespace {

// Reads a settings file the way the document does; false when refused.
bool ReadSettings(const uint8_t* data, size_t size, DocumentSettings& settings, CACPowerSource& instrument)
{
    ArchiveReader reader(data, size);
    try {
        if (reader.ReadString() != DocumentSettings::kVersionTag)
            return false;
        settings = DocumentSettings::ReadFields(reader);
        instrument.Deserialize(reader);
    } catch (const ArchiveError&) {
        return false;
    }
    return true;
}

std::vector<uint8_t> WriteSettings(const DocumentSettings& settings, const CACPowerSource& instrument)
{
    ArchiveWriter writer;
    settings.Write(writer);
    instrument.Serialize(writer);
    return writer.Bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DocumentSettings settings;
    CACPowerSource instrument;
    if (!ReadSettings(data, size, settings, instrument))
        return 0;
    if (instrument.Session().IsOpen())
        std::abort();
    const std::vector<uint8_t> written = WriteSettings(settings, instrument);
    DocumentSettings settings2;
    CACPowerSource instrument2;
    if (!ReadSettings(written.data(), written.size(), settings2, instrument2))
        std::abort();
    if (WriteSettings(settings2, instrument2) != written)
        std::abort();
    return 0;
}
