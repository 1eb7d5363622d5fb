#pragma once
// Binding of the instrument maker's I/O library, loaded with dlopen. The
// session uses it for the VendorGpib transport.
//
// The library file comes from $ACSRC_VENDOR_LIBRARY, else the profile
// (section "IO", key "VendorLibrary"), else "libkolt32.so". Nine entries are
// found by name; eight of them are required (iclear is not). Three more are
// optional: without isettimeout setting the timeout does nothing, without
// igetlulist or igetluinfo a scan finds no interface.

#include <string>
#include <vector>

#include "platform/SharedLibrary.h"

class CVendorLibrary {
public:
    enum class LoadResult { Loaded, LoadFailed, Corrupt };

    // Loads the library and binds its entries. On failure the library is
    // left unloaded and LoaderText() tells why.
    LoadResult Load();
    // Returns false when the system refused to unload it.
    bool Unload();
    bool IsLoaded() const { return m_library.IsLoaded(); }
    const std::string& LoaderText() const { return m_loaderText; }

    static std::string LibraryFile();

    // The entries. Each returns the library's result; 0 is success.
    int Open(const std::string& address);  // session id, 0 on failure
    int Write(int id, const char* data, size_t size, bool end);
    int Read(int id, char* buffer, size_t size, size_t& count);
    int TermChar(int id, int character);
    int Close(int id);
    int Clear(int id);
    int ErrorNumber();
    std::string ErrorText(int number);
    void SetTimeout(int id, int milliseconds);
    bool HasClear() const { return m_iclear != nullptr; }

    // The logical unit numbers of the interfaces (empty without the entry),
    // and the symbolic name of one of them (returns the library's result).
    std::vector<int> InterfaceUnits();
    int InterfaceName(int unit, std::string& name);

private:
    using OpenFn = int (*)(const char*);
    using WriteFn = int (*)(int, const char*, unsigned long, int, unsigned long*);
    using ReadFn = int (*)(int, char*, unsigned long, int*, unsigned long*);
    using IdIntFn = int (*)(int, int);
    using IdFn = int (*)(int);
    using IdLongFn = int (*)(int, long);
    using ErrnoFn = int (*)();
    using ErrStrFn = const char* (*)(int);
    using LuListFn = int (*)(int**);
    using LuInfoFn = int (*)(int, void*);

    void ForgetEntries();

    SharedLibrary m_library;
    std::string m_loaderText;
    IdIntFn m_itermchr = nullptr;
    ReadFn m_iread = nullptr;
    WriteFn m_iwrite = nullptr;
    OpenFn m_iopen = nullptr;
    IdFn m_iclose = nullptr;
    IdLongFn m_itimeout = nullptr;
    ErrnoFn m_igeterrno = nullptr;
    ErrStrFn m_igeterrstr = nullptr;
    IdFn m_iclear = nullptr;
    IdLongFn m_isettimeout = nullptr;
    LuListFn m_igetlulist = nullptr;
    LuInfoFn m_igetluinfo = nullptr;
};
