// The maker's GPIB library interface (iopen, iwrite, iread, ...) over
// emulated sources, so the program loads it with dlopen like the real one.
// Interfaces are "zqib<unit>" names; a session id stands for one address.

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "AcSourceEmulator.h"
#include "FakeGpibBus.h"
#include "platform/Text.h"

// Gives each entry point C linkage and default visibility, so dlopen/dlsym find it under its
// unmangled name, as they would in the real library.
#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

enum VendorError { kNoError = 0, kBadAddress = 1, kNoListener = 2, kTimeout = 3, kBadId = 4, kBadUnit = 5 };

// Codes outside the enum, including any negative value, fall through to "Unknown error".
const char* ErrorText(int error)
{
    switch (error) {
    case kNoError:
        return "No error";
    case kBadAddress:
        return "Invalid address";
    case kNoListener:
        return "No listeners on the bus";
    case kTimeout:
        return "Timeout occurred";
    case kBadId:
        return "Invalid session id";
    case kBadUnit:
        return "Invalid logical unit";
    }
    return "Unknown error";
}

// One open session: the interface name and bus address that iopen parsed. Each I/O call looks up
// the instrument again from these two values.
struct Session {
    std::string interfaceName;
    int address;
};

// The map is a function-local static, so it is built on first use, whatever the order in which the
// library's globals are set up.
std::map<int, Session>& Sessions()
{
    static std::map<int, Session> sessions;
    return sessions;
}

// Only Fail writes this. A successful call leaves it unchanged, so igeterrno reports the most
// recent failure.
int g_lastError = 0;
// Ids start at 1 and only grow, so 0 never names a session and a closed id is never handed out
// again.
int g_nextId = 1;

// Records the code for igeterrno and returns it, so most entry points can return Fail(...)
// directly.
int Fail(int error)
{
    g_lastError = error;
    return error;
}

// The instrument of a session: sets kBadId or kNoListener when there is none.
CAcSourceEmulator* Instrument(int id, int& error)
{
    // An unknown id is kBadId. A known id with nothing at its address on the fake bus is
    // kNoListener.
    const auto session = Sessions().find(id);
    if (session == Sessions().end()) {
        error = kBadId;
        return nullptr;
    }
    CAcSourceEmulator* instrument = CFakeGpibBus::Instance().At(session->second.interfaceName, session->second.address);
    error = instrument ? kNoError : kNoListener;
    return instrument;
}

std::vector<int> Units()
{
    std::vector<int> units;
    for (const std::string& name : CFakeGpibBus::Instance().Interfaces())
        if (name.rfind("zqib", 0) == 0 && name.size() > 4)
            units.push_back(std::atoi(name.c_str() + 4));
    // The list ends with -1 as its terminator. For interfaces "zqib7" and "zqib12" the result is
    // {7, 12, -1}.
    units.push_back(-1);
    return units;
}

} // namespace

EXPORT int iopen(const char* address)
{
    // A null address is parsed as an empty string, which ParseGpibAddress is expected to reject.
    const auto place = ParseGpibAddress(address ? address : "");
    // Refused if the address does not parse, names an interface the fake bus does not have, or is
    // above 30. No instrument needs to be present yet; that is only checked on I/O.
    if (!place || !CFakeGpibBus::Instance().HasInterface(place->first) || place->second > 30) {
        Fail(kBadAddress);
        return 0;
    }
    // On failure iopen returns 0, not the error code, so callers tell failure apart by the zero
    // id.
    Sessions()[g_nextId] = {place->first, place->second};
    return g_nextId++;
}

EXPORT int iwrite(int id, const char* buffer, unsigned long length, int end, unsigned long* actual)
{
    int error = kNoError;
    CAcSourceEmulator* instrument = Instrument(id, error);
    if (!instrument)
        return Fail(error);
    // The whole buffer always goes to the emulator, so *actual is always the full length.
    instrument->Write(buffer, length, end != 0);
    if (actual)
        *actual = length;
    return kNoError;
}

EXPORT int iread(int id, char* buffer, unsigned long size, int* reason, unsigned long* actual)
{
    // Clears *actual first, so it reads 0 on every failing path.
    if (actual)
        *actual = 0;
    int error = kNoError;
    CAcSourceEmulator* instrument = Instrument(id, error);
    if (!instrument)
        return Fail(error);
    // A real bus waits for the timeout when nothing answers; the emulator
    // knows at once.
    if (!instrument->HasOutput())
        return Fail(kTimeout);
    bool end = false;
    size_t total = 0;
    // Stops when the buffer is full, when a read reports END, or when the emulator runs out of
    // output. Running out without END still yields reason 1.
    while (total < size && !end && instrument->HasOutput())
        total += instrument->Read(buffer + total, size - total, end);
    if (reason)
        *reason = end ? 4 : 1; // end of message, or the buffer is full
    if (actual)
        *actual = total;
    return kNoError;
}

// Accepts any terminator value and only checks that the id is open.
EXPORT int itermchr(int id, int) { return Sessions().count(id) ? kNoError : Fail(kBadId); }

// A second close of the same id fails with kBadId, because erase returns 0.
EXPORT int iclose(int id) { return Sessions().erase(id) ? kNoError : Fail(kBadId); }

EXPORT int iclear(int id)
{
    int error = kNoError;
    CAcSourceEmulator* instrument = Instrument(id, error);
    if (!instrument)
        return Fail(error);
    instrument->DeviceClear();
    return kNoError;
}

// Neither timeout call stores its value; iread never waits, so both only validate the id.
EXPORT int itimeout(int id, long) { return Sessions().count(id) ? kNoError : Fail(kBadId); }
EXPORT int isettimeout(int id, long) { return Sessions().count(id) ? kNoError : Fail(kBadId); }
EXPORT int igeterrno() { return g_lastError; }
EXPORT const char* igeterrstr(int error) { return ErrorText(error); }

EXPORT int igetlulist(int** units)
{
    // Static, so the pointer handed out stays valid until the next igetlulist call rebuilds the
    // list.
    static std::vector<int> list;
    list = Units();
    *units = list.data();
    return kNoError;
}

EXPORT int igetluinfo(int unit, void* record)
{
    const std::string name = "zqib" + std::to_string(unit);
    if (!CFakeGpibBus::Instance().HasInterface(name))
        return Fail(kBadUnit);
    // The caller's record must have room for 36 bytes. The unit number goes at offset 0 and the
    // name right after it. With a 4-byte int, the 31-character cap leaves a zero terminator inside
    // the zero-filled record.
    std::memset(record, 0, 36);
    std::memcpy(record, &unit, sizeof unit);
    std::memcpy(static_cast<char*>(record) + sizeof unit, name.c_str(), std::min<size_t>(name.size(), 31));
    return kNoError;
}
