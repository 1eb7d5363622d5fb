/*
 * Finds supported sources on the local network by a VXI-11 broadcast and lets the user pick one
 * during Auto-Detect. FindNetworkSources filters and de-duplicates the replies;
 * AutoDetectOnNetwork then points the source's session at each address in turn, probes it and asks
 * the user, stopping at the first one accepted.
 */
#include "app/NetworkSearch.h"

#include <algorithm>
#include <cstdlib>

#include "instrument/AcPowerSource.h"
#include "io/InstrumentIO.h"
#include "io/IoStatus.h"
#include "io/Vxi11Transport.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

std::vector<std::string> FindNetworkSources(int timeoutMs)
{
    // Unset gives an empty interface name, which is passed on as the search-every-interface case.
    const char* onlyInterface = std::getenv("ACSRC_VXI11_SEARCH_INTERFACE");
    std::vector<std::string> addresses;
    for (const CVxi11Transport::Found& found :
         CVxi11Transport::Discover(timeoutMs, onlyInterface != nullptr ? onlyInterface : "")) {
        // Replies whose identity is not a supported model are dropped before the duplicate check.
        if (!CACPowerSource::IsSupportedIdentity(found.identity))
            continue;
        // An instrument on two interfaces answers twice.
        if (std::find(addresses.begin(), addresses.end(), found.address) == addresses.end())
            addresses.push_back(found.address);
    }
    return addresses;
}

bool AutoDetectOnNetwork(CACPowerSource& source, IoDialogValues& values, int searchTimeoutMs, int probeTimeoutMs)
{
    CInstrumentIO& session = source.Session();
    for (const std::string& address : FindNetworkSources(searchTimeoutMs)) {
        // Closes whatever the previous probe opened before the session settings change; only the
        // IO type and interface name are replaced, the rest of the settings carry over.
        source.Close();
        CInstrumentIO::ConnectionSettings settings = session.GetConnectionSettings();
        settings.ioType = Lan;
        settings.interfaceName = address;
        session.SetConnectionSettings(settings);
        std::string name;
        int gpibAddress = 0;
        // A nonzero result means the probe at this address failed, so the next address is tried.
        if (source.AutoDetect(name, gpibAddress, true, probeTimeoutMs) != 0)
            continue;
        const std::string question =
            Format("Found an Quorvan %s power supply on LAN %s\nWould you like to use this power supply?",
                   source.GetModelFromIdn().c_str(), name.c_str());
        if (ShowPrompt(question, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::Yes)
            continue;
        values.ioType = Lan;
        values.interfaceName = name;
        values.autoDetected = true;
        return true;
    }
    return false;
}
