#pragma once
// A program-wide slot for one implementation of a platform interface (the
// message box, the clock, the profile, ...). The program installs the real
// implementation at start-up; tests install fakes with ScopedService. With
// nothing installed, Get() returns the interface's Fallback().

#include <utility>

template <class Interface>
class Service {
public:
    static Interface& Get()
    {
        Interface* installed = Slot();
        return installed ? *installed : Interface::Fallback();
    }
    // Installs impl (nullptr restores the fallback) and returns the previous one.
    static Interface* Install(Interface* impl) { return std::exchange(Slot(), impl); }

private:
    static Interface*& Slot()
    {
        static Interface* slot = nullptr;
        return slot;
    }
};

template <class Interface>
class ScopedService {
public:
    explicit ScopedService(Interface& impl) : m_previous(Service<Interface>::Install(&impl)) {}
    ~ScopedService() { Service<Interface>::Install(m_previous); }
    ScopedService(const ScopedService&) = delete;
    ScopedService& operator=(const ScopedService&) = delete;

private:
    Interface* m_previous;
};
