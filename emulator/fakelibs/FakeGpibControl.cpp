// Entries for tests and for people trying the program: configure the
// instruments of a fake library, and talk to one directly.

#include <algorithm>
#include <cstring>

#include "AcSourceEmulator.h"
#include "FakeGpibBus.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

EXPORT int fakegpib_configure(const char* devices) { return CFakeGpibBus::Instance().Configure(devices) ? 0 : -1; }

// As fakegpib_configure, with the instruments on the caller's clock (a
// Clock object of the test, such as its FakeClock), so that the test's fixed
// waits are the instruments' time too. The clock must outlive them.
EXPORT int fakegpib_configure_clocked(const char* devices, void* clock)
{
    return CFakeGpibBus::Instance().Configure(devices, static_cast<Clock*>(clock)) ? 0 : -1;
}

// Sends command with END to the instrument at "interface,address" and reads
// its whole reply (binary blocks included) into buffer; returns the byte
// count, or -1 when nothing answers there.
EXPORT long fakegpib_query(const char* place, const char* command, char* buffer, unsigned long size)
{
    const auto address = ParseGpibAddress(place);
    CAcSourceEmulator* instrument = address ? CFakeGpibBus::Instance().At(address->first, address->second) : nullptr;
    if (!instrument)
        return -1;
    instrument->Write(command, std::strlen(command), true);
    unsigned long total = 0;
    bool end = false;
    while (!end && total < size && instrument->HasOutput())
        total += instrument->Read(buffer + total, size - total, end);
    return static_cast<long>(total);
}
