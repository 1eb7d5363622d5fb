#pragma once
// What the I/O configuration dialog does with the instrument before it
// accepts a choice: it tries the chosen connection and judges the source
// that answers, and its Auto-Detect searches every transport for a
// supported source. Kept free of Qt so that it can be tested against the
// emulator; the dialog only maps its controls to IoDialogValues.

#include "app/IoConfiguration.h"

class CACPowerSource;

// The OK button's test of the choice. True accepts the values (the dialog
// closes); false keeps the dialog open after the message it showed. A
// failing identification query throws CAcSrcException.
bool TestIoChoice(CACPowerSource& source, IoDialogValues& values);

// The Auto-Detect button. True when the user accepted a source that was
// found: values then describe it and carry autoDetected. False after string
// 1364, with the instrument's previous connection settings restored.
bool AutoDetectSource(CACPowerSource& source, IoDialogValues& values);
