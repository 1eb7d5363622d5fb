#pragma once
// The values the I/O configuration dialog edits, and the dialog as the
// document sees it.

#include <string>

struct IoDialogValues {
    int ioType = 3;
    std::string interfaceName;
    int address = 5;
    int timeout = 5000;
    int comPort = 1;
    int baudRate = 9600;
    int parity = 0;
    int boardIndex = 0;
    bool autoDetected = false;
    // Auto-Detect also searches the local network for VXI-11 sources.
    bool searchNetwork = false;
};

class IoConfigurationDialog {
public:
    virtual ~IoConfigurationDialog() = default;
    // Shows the dialog with values; false when the user cancelled.
    virtual bool Run(IoDialogValues& values) = 0;
};
