#pragma once
// One of the fake GPIB libraries (the maker's or NI-488.2), loaded as the
// program loads it and configured with the emulated instruments it serves;
// the test can ask those instruments past the program.

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/SharedLibrary.h"

// One of the fake GPIB libraries, configured with the instruments it serves.
class FakeGpibLibrary {
public:
    FakeGpibLibrary(const char* variable, const char* path, const char* devices) : m_variable(variable)
    {
        ::setenv(variable, path, 1);
        std::string error;
        if (!m_library.Load(path, error))
            throw std::runtime_error(error);
        if (m_library.Entry<int (*)(const char*)>("fakegpib_configure")(devices) != 0)
            throw std::runtime_error("bad device list");
    }
    ~FakeGpibLibrary() { ::unsetenv(m_variable.c_str()); }

    // The instrument's whole reply to a command, sent past the program.
    std::string Query(const char* place, const char* command)
    {
        std::vector<char> buffer(1 << 20);
        const long count = m_library.Entry<long (*)(const char*, const char*, char*, unsigned long)>(
            "fakegpib_query")(place, command, buffer.data(), buffer.size());
        return count > 0 ? std::string(buffer.data(), static_cast<size_t>(count)) : std::string();
    }

    // The samples of the emulator's current voltage record, as the binary
    // block carries them.
    std::vector<double> RecordedVoltage(const char* place)
    {
        const std::string block = Query(place, "FORM:DATA REAL;BORD SWAP;:FETC:ARR:VOLT?");
        std::vector<double> samples;
        for (size_t offset = 7; offset + 4 <= block.size() && samples.size() < 4096; offset += 4) {
            float sample;
            std::memcpy(&sample, block.data() + offset, sizeof sample);
            samples.push_back(sample);
        }
        Query(place, "FORM:DATA ASCII");
        return samples;
    }

private:
    std::string m_variable;
    SharedLibrary m_library;
};
