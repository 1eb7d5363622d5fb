#pragma once
// A shared library loaded at run time with dlopen, unloaded on destruction.

#include <string>

class SharedLibrary {
public:
    SharedLibrary() = default;
    ~SharedLibrary();
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Loads file (a path, or a name the dynamic linker searches for). On
    // failure returns false and leaves the loader's text in error.
    bool Load(const std::string& file, std::string& error);
    // Returns false when unloading fails; the library counts as unloaded.
    bool Unload();
    bool IsLoaded() const { return m_handle != nullptr; }
    void* Symbol(const char* name) const;

    template <class Function>
    Function Entry(const char* name) const
    {
        return reinterpret_cast<Function>(Symbol(name));
    }

private:
    void* m_handle = nullptr;
};
