#include "app/InstrumentFactory.h"

#include "instrument/AcPowerSource.h"

std::unique_ptr<CACPowerSource> MakeInstrument(bool simulated)
{
    auto source = std::make_unique<CACPowerSource>();
    if (simulated)
        source->Session().SetInterface(source->GetInterfaceName(), Simulation);
    return source;
}
