/*
 * Walks the session's candidate scan, asks each candidate for *IDN?, and stops at the first
 * identity that IsSupportedIdentity accepts.
 */
#include "instrument/AcPowerSource.h"

int CACPowerSource::AutoDetect(std::string& interfaceName, int& address, bool restart, double timeoutMs)
{
    int result = Session().ScanNext(interfaceName, address, restart, timeoutMs);
    while (result == 0) {
        bool supported = false;
        try {
            supported = IsSupportedIdentity(QueryText("*IDN?"));
        } catch (const CAcSrcException&) {
            // A candidate that does not answer is simply not ours.
        }
        if (supported)
            return 0;
        // Each rejected candidate is closed first, and later steps never restart the scan.
        Close();
        result = Session().ScanNext(interfaceName, address, false, timeoutMs);
    }
    return result;
}
