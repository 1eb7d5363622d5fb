#pragma once
// A document whose live source is an emulated instrument behind the fake
// GPIB library of the maker ("zqib7"), identified as the view would, for
// the dialog tests. Every command goes through the real session and
// transport to the emulator.

#include <memory>
#include <string>

#include "app/KestrixDoc.h"
#include "platform/Clock.h"
#include "platform/SharedLibrary.h"
#include "TestBuildPaths.h"

class EmulatedSourceDocument {
public:
    // devices: "zqib7,5=MODEL". With a clock (the test's fake clock) the
    // instrument runs on it and is removed again with the document.
    explicit EmulatedSourceDocument(const std::string& devices, Clock* clock = nullptr) : m_clocked(clock != nullptr)
    {
        ::setenv("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, 1);
        std::string error;
        m_library.Load(ACSRC_FAKE_GPIB_VENDOR, error);
        if (clock)
            m_library.Entry<int (*)(const char*, void*)>("fakegpib_configure_clocked")(devices.c_str(), clock);
        else
            m_library.Entry<int (*)(const char*)>("fakegpib_configure")(devices.c_str());
        doc = std::make_unique<CKestrixDoc>([](bool) {
            auto source = std::make_unique<CACPowerSource>();
            source->Session().SetInterface("zqib7", VendorGpib);
            return source;
        });
        doc->NewDocument(true, nullptr);
        doc->Settings().simulated = 0;
        doc->NewDocument(false, nullptr);
        Source().OpenGpib(VendorGpib, "zqib7", 5, 5000);
        Source().Identify();
        Source().ReadLimits();
    }
    ~EmulatedSourceDocument()
    {
        if (m_clocked) {
            doc.reset();
            m_library.Entry<int (*)(const char*)>("fakegpib_configure")("");
        }
        ::unsetenv("ACSRC_VENDOR_LIBRARY");
    }

    CACPowerSource& Source() { return doc->Instrument(); }

    // Takes the source off the bus: every later transfer fails as with a
    // pulled cable.
    void Unplug() { m_library.Entry<int (*)(const char*)>("fakegpib_configure")("zqib7,6=5203B"); }

    // A query straight to the emulated instrument, beside the program's
    // session (place "zqib7,6" after Unplug).
    std::string Query(const char* command, const char* place = "zqib7,5")
    {
        char reply[256] = {};
        const long count = m_library.Entry<long (*)(const char*, const char*, char*, unsigned long)>(
            "fakegpib_query")(place, command, reply, sizeof reply - 1);
        return count > 0 ? std::string(reply, static_cast<size_t>(count)) : std::string();
    }

    std::unique_ptr<CKestrixDoc> doc;

private:
    bool m_clocked;
    SharedLibrary m_library;
};
