/*
 * Stands in for a real link: opening, writing and querying all succeed without carrying any data.
 */
#include "io/SimulatedTransport.h"

#include "io/IoStatus.h"

int CSimulatedTransport::Type() const { return Simulation; }

int CSimulatedTransport::Open(TransportSettings& settings)
{
    (void)settings;
    return IO_OK;
}

int CSimulatedTransport::Write(const std::string& command)
{
    (void)command;
    return IO_OK;
}

int CSimulatedTransport::Query(const std::string& command, std::string& reply, int maxLen)
{
    (void)command;
    (void)maxLen;
    // The reply is emptied whatever the command, so a caller never sees text from an earlier call.
    reply.clear();
    return IO_OK;
}
