// The emulator's SCPI lexer and parser, and the commands they reach: any
// bytes as one program message (GPIB: ended with END) or as a byte stream
// (newline-terminated messages). The lexer must stop within the message and
// report a SCPI error number or none; the emulator must neither crash nor
// grow without bound, and must answer a query that follows.
#include <cstdlib>
#include <string_view>

#include "AcSourceEmulator.h"
#include "ScpiLexer.h"
#include "platform/Clock.h"

namespace {

class StillClock : public Clock {
public:
    uint32_t NowTicks() override { return m_now; }
    void Sleep(int milliseconds) override { m_now += static_cast<uint32_t>(milliseconds); }
    std::tm LocalTime() override { return {}; }
    void Advance(uint32_t milliseconds) { m_now += milliseconds; }

private:
    uint32_t m_now = 0;
};

void Lex(std::string_view message)
{
    CScpiLexer lexer(message);
    ScpiUnit unit;
    int error = 0;
    size_t units = 0;
    while (lexer.Next(unit, error)) {
        if (++units > message.size() + 1)
            std::abort(); // every unit takes at least one byte
        if (unit.params.size() > CScpiLexer::kMaxParams || unit.tokens.size() > CScpiLexer::kMaxHeaderNodes)
            std::abort();
    }
    if (error > 0)
        std::abort(); // SCPI error numbers are negative
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static StillClock clock;
    static CAcSourceEmulator* emulator = [] {
        EmulatorConfig config;
        config.model = "5263";
        config.options = 22;
        config.clock = &clock;
        return new CAcSourceEmulator(config);
    }();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Lex(text.substr(0, text.find('\n')));

    emulator->PowerCycle();
    const bool stream = size > 0 && (data[0] & 1);
    emulator->SetInterface(stream ? HostInterface::Lan : HostInterface::Gpib);
    emulator->Write(reinterpret_cast<const char*>(data), size, !stream);
    clock.Advance(1000);
    if (stream) {
        emulator->Write("\n", true);
        emulator->TakeOutput();
    } else {
        char buffer[4096];
        bool end = false;
        while (emulator->HasOutput() && emulator->Read(buffer, sizeof buffer, end) > 0) {
        }
    }
    // Whatever came before, the source still answers.
    emulator->DeviceClear();
    emulator->SetInterface(HostInterface::Lan);
    emulator->Write("*STB?\n", false);
    if (emulator->TakeOutput().empty())
        std::abort();
    return 0;
}
