// Any input either is refused, leaving the profile as it was, or reads as a
// profile that writes back and reads again to the same bytes.
#include <cstdlib>

#include "tests/ModulationProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<ModulationStep> steps(1);
    if (CModulationProfileFile::FromBytes(data, size, steps) != ModulationFileStatus::Ok) {
        if (steps.size() != 1)
            std::abort();
        return 0;
    }
    if (CModulationProfileFile::STEP_RECORD_SIZE * steps.size() + 36 > size)
        std::abort();
    const std::vector<uint8_t> written = CModulationProfileFile::ToBytes(steps);
    std::vector<ModulationStep> again;
    if (CModulationProfileFile::FromBytes(written, again) != ModulationFileStatus::Ok ||
        CModulationProfileFile::ToBytes(again) != written)
        std::abort();
    return 0;
}
