/*
 * Chooses the instrument class by the simulated flag; the caller owns the returned object.
 */
#include "app/InstrumentFactory.h"

#include "instrument/AcPowerSourceSimulator.h"

std::unique_ptr<CACPowerSource> MakeInstrument(bool simulated)
{
    if (simulated)
        return std::make_unique<CACPowerSourceSimulator>();
    return std::make_unique<CACPowerSource>();
}
