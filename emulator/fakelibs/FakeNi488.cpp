// The NI-488.2 language interface (ibdev, ibwrt, ibrd, ...) over emulated
// sources. Board n is the interface "gpib<n>"; the status words are kept per
// thread like the real driver's.

#include <map>
#include <string>

#include "AcSourceEmulator.h"
#include "FakeGpibBus.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// ERR, END and CMPL are ibsta bits; the constants after them are iberr codes.
constexpr int ERR = 0x8000;
constexpr int END = 0x2000;
constexpr int CMPL = 0x0100;
constexpr int kNoListeners = 2; // ENOL
constexpr int kBadArgument = 4; // EARG
constexpr int kTimeout = 6;     // EABO
constexpr int kNoBoard = 7;     // ENEB

// Kept per thread, so each caller reads back its own last call's status through the Thread*
// exports.
thread_local int t_ibsta = 0;
thread_local int t_iberr = 0;
thread_local long t_ibcntl = 0;

struct Device {
    std::string interfaceName;
    int address;
};

std::map<int, Device>& Devices()
{
    static std::map<int, Device> devices;
    return devices;
}

// Descriptors count up from 32, and ibonl never hands one back, so a descriptor is never reused.
int g_nextDescriptor = 32;

// Returns the status, so a caller can end with return Done(...).
int Done(int status, long count = 0)
{
    t_ibsta = status;
    t_ibcntl = count;
    return status;
}

// Every failure reports a count of 0.
int Error(int iberr)
{
    t_iberr = iberr;
    return Done(ERR | CMPL);
}

// Null both for an unknown descriptor and for one whose place has no instrument; callers tell
// these apart with Devices().count, reporting ENOL for the second.
CAcSourceEmulator* Instrument(int ud)
{
    const auto device = Devices().find(ud);
    if (device == Devices().end())
        return nullptr;
    return CFakeGpibBus::Instance().At(device->second.interfaceName, device->second.address);
}

} // namespace

EXPORT int ibdev(int board, int pad, int, int tmo, int, int)
{
    const std::string name = "gpib" + std::to_string(board);
    if (!CFakeGpibBus::Instance().HasInterface(name)) {
        Error(kNoBoard);
        return -1;
    }
    // Only the board is checked against the bus, so an address where nothing answers still opens
    // and fails later with ENOL; tmo is range-checked but not kept.
    if (pad < 0 || pad > 30 || tmo < 0 || tmo > 17) {
        Error(kBadArgument);
        return -1;
    }
    Devices()[g_nextDescriptor] = {name, pad};
    Done(CMPL);
    return g_nextDescriptor++;
}

EXPORT int ibclr(int ud)
{
    CAcSourceEmulator* instrument = Instrument(ud);
    if (!instrument)
        return Error(Devices().count(ud) ? kNoListeners : 0);
    instrument->DeviceClear();
    return Done(CMPL);
}

EXPORT int ibonl(int ud, int online)
{
    if (!Devices().count(ud))
        return Error(0);
    // Only online 0 forgets the descriptor.
    if (online == 0)
        Devices().erase(ud);
    return Done(CMPL);
}

EXPORT int ibwrt(int ud, const void* buffer, long count)
{
    CAcSourceEmulator* instrument = Instrument(ud);
    if (!instrument)
        return Error(Devices().count(ud) ? kNoListeners : 0);
    instrument->Write(static_cast<const char*>(buffer), static_cast<size_t>(count), true);
    // Always reports the whole count as written.
    return Done(CMPL | END, count);
}

EXPORT int ibrd(int ud, void* buffer, long count)
{
    CAcSourceEmulator* instrument = Instrument(ud);
    if (!instrument)
        return Error(Devices().count(ud) ? kNoListeners : 0);
    // An instrument with nothing to send fails at once with EABO instead of waiting out a timeout.
    if (!instrument->HasOutput())
        return Error(kTimeout);
    bool end = false;
    size_t total = 0;
    char* bytes = static_cast<char*>(buffer);
    // Stops when the buffer is full, END arrives, or output runs dry; END is set only when the
    // last Read reported it, and a reply larger than count keeps its remainder for the next ibrd.
    while (total < static_cast<size_t>(count) && !end && instrument->HasOutput())
        total += instrument->Read(bytes + total, static_cast<size_t>(count) - total, end);
    return Done(CMPL | (end ? END : 0), static_cast<long>(total));
}

EXPORT int ThreadIbsta() { return t_ibsta; }
EXPORT int ThreadIberr() { return t_iberr; }
EXPORT long ThreadIbcntl() { return t_ibcntl; }
// The count is cut to int.
EXPORT int ThreadIbcnt() { return static_cast<int>(t_ibcntl); }
