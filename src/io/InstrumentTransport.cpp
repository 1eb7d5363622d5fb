/*
 * Builds the transport object for an IO type and records the replies that transports receive in
 * the command log.
 */
#include "io/InstrumentTransport.h"

#include "io/IoStatus.h"
#include "io/LanTransport.h"
#include "io/NiGpibTransport.h"
#include "io/PrologixTransport.h"
#include "io/SerialTransport.h"
#include "io/SimulatedTransport.h"
#include "io/VendorTransport.h"
#include "platform/CommandLog.h"

// false marks the text as received, unlike the commands the session logs as sent.
void CInstrumentTransport::LogReply(const std::string& reply) { CommandLog::Record(reply, false); }

std::unique_ptr<CInstrumentTransport> MakeTransport(int ioType, IoLastError& error)
{
    // Each transport keeps a reference to the caller's error record, which must outlive it. An IO
    // type outside these six cases gives null.
    switch (ioType) {
    case VendorGpib:
        return std::make_unique<CVendorTransport>(error);
    case NiGpib:
        return std::make_unique<CNiGpibTransport>(error);
    case SerialPort:
        return std::make_unique<CSerialTransport>(error);
    case Simulation:
        return std::make_unique<CSimulatedTransport>(error);
    case Lan:
        return std::make_unique<CLanTransport>(error);
    case Prologix:
        return std::make_unique<CPrologixTransport>(error);
    default:
        return nullptr;
    }
}
