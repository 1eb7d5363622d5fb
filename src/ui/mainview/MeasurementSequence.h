#pragma once
// The driver side of a measurement, without Qt: the trigger set-up that
// starts one acquisition, and the reading of the selected scalar results.
// Both throw CAcSrcException on a failed transfer; the view reports it.

#include "ui/mainview/MeasurementModel.h"

class CACPowerSource;

// Sends the trigger set-up and starts one acquisition. While the output
// transient editor is open only its own sequencer is armed and triggered;
// otherwise every parameter is fixed, the trigger output comes from both
// sequencers, the acquisition is armed at no offset and the transient
// sequencer is triggered to re-apply the stored voltage. Over the serial
// port the source gets 1500 ms to act on it.
void SendTriggerSetup(CACPowerSource& source, bool transientEditorOpen, double storedVoltage);

// The source's own output: every result becomes not measured, then the
// selected scalars are read in the main order, and on a source with several
// outputs the total power as well.
void ReadMainScalars(CACPowerSource& source, int mask, MeasurementResults& results);

// The external analyzer's input: the same in its own order; its total power
// only when selected on a source with several outputs.
void ReadExternalScalars(CACPowerSource& source, int mask, MeasurementResults& results, const VoltageRanks& ranks);
