/*
 * Loads a vendor I/O shared library at run time, looks up its entry points by name and wraps them
 * in methods that take std::string and size_t. Eight entry points are required, so Load fails
 * without them. iclear, isettimeout, igetlulist and igetluinfo are optional, and their wrappers
 * fall back when they are missing. The other wrappers call through without a check, so they need a
 * Load that returned Loaded. Both Unload and a failed Load null every pointer through
 * ForgetEntries.
 */
#include "io/VendorLibrary.h"

#include <cstdlib>
#include <cstring>

#include "platform/Profile.h"

namespace {
// The interface information record: a 32-bit unit number, then the symbolic
// name, NUL-terminated, at most 31 characters. The rest is the library's.
struct InterfaceRecord {
    int32_t unit;
    char name[32];
    char reserved[220];
};
constexpr int kEndOfUnitList = -1;
constexpr size_t kMaxUnits = 256; // a list that never ends is cut here
} // namespace

std::string CVendorLibrary::LibraryFile()
{
    // The environment variable wins only when it is set and not empty. Otherwise the profile key
    // IO/VendorLibrary decides, and a built-in file name is used when that key is missing.
    if (const char* fromEnvironment = std::getenv("ACSRC_VENDOR_LIBRARY"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return CurrentProfile().GetString("IO", "VendorLibrary", "libkolt32.so");
}

CVendorLibrary::LoadResult CVendorLibrary::Load()
{
    // This is cleared first, so a message from an earlier failed load does not survive a
    // successful one.
    m_loaderText.clear();
    if (!m_library.Load(LibraryFile(), m_loaderText))
        return LoadResult::LoadFailed;

    m_itermchr = m_library.Entry<IdIntFn>("itermchr");
    m_iread = m_library.Entry<ReadFn>("iread");
    m_iwrite = m_library.Entry<WriteFn>("iwrite");
    m_iopen = m_library.Entry<OpenFn>("iopen");
    m_iclose = m_library.Entry<IdFn>("iclose");
    m_itimeout = m_library.Entry<IdLongFn>("itimeout");
    m_igeterrno = m_library.Entry<ErrnoFn>("igeterrno");
    m_igeterrstr = m_library.Entry<ErrStrFn>("igeterrstr");
    m_iclear = m_library.Entry<IdFn>("iclear");
    m_isettimeout = m_library.Entry<IdLongFn>("isettimeout");
    m_igetlulist = m_library.Entry<LuListFn>("igetlulist");
    m_igetluinfo = m_library.Entry<LuInfoFn>("igetluinfo");

    // The table lists the required entries in order. The remaining four pointers may stay null.
    const std::pair<const char*, bool> required[] = {
        {"itermchr", m_itermchr != nullptr}, {"iread", m_iread != nullptr},
        {"iwrite", m_iwrite != nullptr},     {"iopen", m_iopen != nullptr},
        {"iclose", m_iclose != nullptr},     {"itimeout", m_itimeout != nullptr},
        {"igeterrno", m_igeterrno != nullptr}, {"igeterrstr", m_igeterrstr != nullptr},
    };
    for (const auto& [name, found] : required) {
        if (!found) {
            // The first missing entry in table order is named. The library is then unloaded and
            // every pointer is nulled, so no half-loaded state remains.
            m_loaderText = LibraryFile() + ": entry point " + name + " not found";
            m_library.Unload();
            ForgetEntries();
            return LoadResult::Corrupt;
        }
    }
    return LoadResult::Loaded;
}

bool CVendorLibrary::Unload()
{
    ForgetEntries();
    return m_library.Unload();
}

void CVendorLibrary::ForgetEntries()
{
    m_itermchr = nullptr;
    m_iread = nullptr;
    m_iwrite = nullptr;
    m_iopen = nullptr;
    m_iclose = nullptr;
    m_itimeout = nullptr;
    m_igeterrno = nullptr;
    m_igeterrstr = nullptr;
    m_iclear = nullptr;
    m_isettimeout = nullptr;
    m_igetlulist = nullptr;
    m_igetluinfo = nullptr;
}

int CVendorLibrary::Open(const std::string& address) { return m_iopen(address.c_str()); }

int CVendorLibrary::Write(int id, const char* data, size_t size, bool end)
{
    unsigned long actual = 0;
    // The count the library reports is dropped, so the caller sees only the result code. The end
    // flag is passed as 1 or 0.
    return m_iwrite(id, data, size, end ? 1 : 0, &actual);
}

int CVendorLibrary::Read(int id, char* buffer, size_t size, size_t& count)
{
    int reason = 0;
    unsigned long actual = 0;
    // The end reason is not used. The claimed count is clamped below, so a claim of 300 bytes into
    // a 256-byte buffer gives a count of 256.
    const int result = m_iread(id, buffer, size, &reason, &actual);
    // A library that claims more than the buffer holds must not make us
    // read past it.
    count = actual < size ? actual : size;
    return result;
}

int CVendorLibrary::TermChar(int id, int character) { return m_itermchr(id, character); }
int CVendorLibrary::Close(int id) { return m_iclose(id); }
// A library without iclear makes Clear report success.
int CVendorLibrary::Clear(int id) { return m_iclear ? m_iclear(id) : 0; }
int CVendorLibrary::ErrorNumber() { return m_igeterrno(); }

std::string CVendorLibrary::ErrorText(int number)
{
    const char* text = m_igeterrstr(number);
    // A null text from the library becomes an empty string.
    return text ? text : "";
}

void CVendorLibrary::SetTimeout(int id, int milliseconds)
{
    // Without isettimeout, the timeout is left as it was and no error is reported.
    if (m_isettimeout)
        m_isettimeout(id, milliseconds);
}

std::vector<int> CVendorLibrary::InterfaceUnits()
{
    std::vector<int> units;
    int* list = nullptr;
    // A missing entry, a nonzero result or a null list each give an empty vector.
    if (!m_igetlulist || m_igetlulist(&list) != 0 || !list)
        return units;
    // The loop reads up to the -1 sentinel, so a list of 3, 7, -1 gives the units 3 and 7, and at
    // most 256 entries are read.
    for (size_t i = 0; i < kMaxUnits && list[i] != kEndOfUnitList; ++i)
        units.push_back(list[i]);
    return units;
}

int CVendorLibrary::InterfaceName(int unit, std::string& name)
{
    if (!m_igetluinfo)
        return -1;
    // The record starts zeroed. strnlen below stops at 32 bytes, so a name without a NUL cannot
    // read past its field.
    InterfaceRecord record{};
    const int result = m_igetluinfo(unit, &record);
    // On failure, name is left unchanged.
    if (result == 0)
        name.assign(record.name, strnlen(record.name, sizeof record.name));
    return result;
}
