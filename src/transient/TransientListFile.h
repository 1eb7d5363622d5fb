#pragma once
// The transient list file (*.tls): the transient editor's state (axes, chart
// ranges, run and measurement settings) followed by the list in the
// framework's object-array form.
//
// Reading is all or nothing: a file that is truncated, names another class
// than the step class, carries another schema or more than 16 list flags
// throws ArchiveError with a text saying what and where, and the header and
// the list passed in keep their contents.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Archive.h"

class CTransientList;

class TransientFileValueError : public ArchiveError {
public:
    using ArchiveError::ArchiveError;
};

// The editor's fields at the start of the file, in file order. The defaults
// are those of a new editor.
struct TransientEditorHeader {
    int32_t leftAxisParam = 3;  // TransientParam on the chart's left axis: 0, 3, 5, 7, 9 or 10
    int32_t rightAxisParam = 0; // the same for the right axis
    // Carried through unchanged.
    std::array<double, 3> reservedValues{0.0, 0.1, 0.1};
    double timeFrom = 0; // chart's visible time range, s
    double timeTo = 0;
    double leftFrom = 0; // left axis range
    double leftTo = 0;
    double rightFrom = 0; // right axis range
    double rightTo = 0;
    int32_t tableShown = 0;         // 1 if the table window was open
    int32_t repeatTimes = 1;        // 1 to 200000000
    int32_t measurementStep = 1;    // 1-based
    double measurementOffset = 0;   // s
    int32_t executionMode = 0;      // 0 Once, 1 Synchronous Repeat, 2 Repeat
    int32_t measurementEnabled = 1; // 1 if "Start measurement at" is on
    // Carried through unchanged.
    std::array<int32_t, 16> reservedInts{50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50};
    // The editor's step count. Written as the list's count; on reading it
    // holds the file's value, and the list's own count is what counts.
    int32_t stepCount = 3;

    bool operator==(const TransientEditorHeader&) const = default;
};

class CTransientListFile {
public:
    static std::vector<uint8_t> ToBytes(const TransientEditorHeader& header, const CTransientList& list);
    // Throws ArchiveError; header and list change only when the whole file
    // is valid.
    static void FromBytes(const uint8_t* data, size_t size, TransientEditorHeader& header, CTransientList& list);
    static void FromBytes(const std::vector<uint8_t>& bytes, TransientEditorHeader& header, CTransientList& list)
    {
        FromBytes(bytes.data(), bytes.size(), header, list);
    }

    // Throw ArchiveError (with the system's text when the file cannot be
    // opened); a failed write leaves an existing file as it was.
    static void Write(const std::string& path, const TransientEditorHeader& header, const CTransientList& list);
    static void Read(const std::string& path, TransientEditorHeader& header, CTransientList& list);
};
