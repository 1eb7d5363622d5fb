#pragma once
// Simulated operation: nothing is carried; every transfer succeeds and a
// query answers nothing (the driver answers from its simulated source).

#include "io/InstrumentTransport.h"

class CSimulatedTransport final : public CInstrumentTransport {
public:
    explicit CSimulatedTransport(IoLastError& error)
        : CInstrumentTransport(error)
    {
    }

    int Type() const override;
    int Open(TransportSettings& settings) override;
    int Close() override { return 0; }
    int Write(const std::string& command) override;
    int Query(const std::string& command, std::string& reply, int maxLen) override;
};
