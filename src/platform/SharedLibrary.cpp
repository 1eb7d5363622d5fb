/*
 * Wraps the dynamic loader: one handle per object, released when the object is reloaded, unloaded
 * or destroyed.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

SharedLibrary::~SharedLibrary() { Unload(); }

bool SharedLibrary::Load(const std::string& file, std::string& error)
{
    // Any library already held is released first, so a second Load never keeps the earlier handle.
    Unload();
    // RTLD_NOW resolves every symbol now, so a library with unresolved symbols fails here instead
    // of at its first call.
    m_handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* text = dlerror();
        error = text ? text : "unknown dynamic loader error";
        return false;
    }
    return true;
}

bool SharedLibrary::Unload()
{
    if (!m_handle)
        return true;
    const bool unloaded = dlclose(m_handle) == 0;
    // Cleared even when dlclose fails, so a later Unload or the destructor never closes the same
    // handle twice.
    m_handle = nullptr;
    return unloaded;
}

void* SharedLibrary::Symbol(const char* name) const
{
    return m_handle ? dlsym(m_handle, name) : nullptr;
}
