#pragma once
// Auto-Detect's "Search the local network": the VXI-11 instruments that
// answer a broadcast on the local networks and identify as a supported
// source. The search leaves this machine only when the user asks for it.
//
// ACSRC_VXI11_SEARCH_INTERFACE names the one network interface to search
// ("lo": this machine alone); unset, every interface is searched.

#include <string>
#include <vector>

#include "app/IoConfiguration.h"

class CACPowerSource;

// The LAN addresses (the session's interface names for the LAN IO type) of
// the supported sources found within the timeout, in the order they answered.
std::vector<std::string> FindNetworkSources(int timeoutMs);

// Auto-Detect's last step when the user ticked the search: each source found
// is opened on the LAN IO type and identified; the user is asked whether to
// use it. True when one was accepted: values then name it (LAN, its address)
// and carry autoDetected, and the source stays open.
bool AutoDetectOnNetwork(CACPowerSource& source, IoDialogValues& values, int searchTimeoutMs, int probeTimeoutMs);
