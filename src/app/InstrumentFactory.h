#pragma once
// Makes the document's instrument: the simulated source, or a live one.

#include <memory>

class CACPowerSource;

std::unique_ptr<CACPowerSource> MakeInstrument(bool simulated);
