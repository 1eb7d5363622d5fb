/*
 * Drives an NI-488.2 device through function pointers that are resolved from a shared library on
 * first use. Configure stores the timeout code, the address and the board. Open loads the library
 * if needed, gets a descriptor from ibdev and clears the device. Read, Write, Clear and Close each
 * start with Begin, which resets the last error; on a driver failure they call Fail, which turns
 * iberr into a message from the text table. The descriptor alone marks the port as open, and -1
 * means closed.
 */
#include "io/NiGpibPort.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/Format.h"
#include "platform/Profile.h"

namespace {

// The status-word bit that every driver call is checked against to detect a failure.
constexpr int kStatusError = 0x8000;

struct TimeoutStep {
    int upTo; // requested milliseconds up to this value
    int code;
    int rounded;
};

// The steps ascend by upTo, and TimeoutCode takes the first step at or above the request.
constexpr TimeoutStep kTimeoutSteps[] = {
    {0, 0, 0},          {1, 5, 1},        {3, 6, 3},          {10, 7, 10},
    {30, 8, 30},        {100, 9, 100},    {300, 10, 300},     {1000, 11, 1000},
    {3000, 12, 3000},   {10000, 13, 10000},
};

// Texts by iberr for open, clear, close, read and write; nullptr falls to
// "Unknown error returned = %d.".
struct ErrorRow {
    int iberr;
    const char* texts[5];
};

// Rows are keyed by iberr. Each column of texts[] follows the order of kOperationNames, and a
// nullptr cell falls back to the generic message.
constexpr ErrorRow kErrorRows[] = {
    {0,
     {"Board not installed/out of device descriptors.", "Invalid device descriptor/NI-488.2 driver not installed.",
      "Invalid device descriptor or NI-488.2 driver not installed.",
      "Invalid device handle/NI-488.2 driver not installed.", "Invalid device handle/NI-488.2 driver not installed."}},
    {1, {nullptr, "Access board is not CIC.", nullptr, "Access board is not CIC.", "Access board is not CIC."}},
    {2, {nullptr, nullptr, nullptr, nullptr, "No listeners detected on bus."}},
    {3, {nullptr, nullptr, nullptr, "GPIB not correctly addressed.", "GPIB not correctly addressed."}},
    {4, {"Invalid argument; pad, sad, tmo or eos.", "Invalid device descriptor.", nullptr, nullptr, nullptr}},
    {6, {nullptr, nullptr, nullptr, "Timed out before all data returned.", "Timed out before all data written."}},
    {7,
     {"Interface board not installed/configured wrong.", "Board not installed or improperly configured.",
      "Board not installed/improperly configured.", "Board not installed/improperly configured.",
      "Board not installed/improperly configured."}},
    {10,
     {nullptr, "Unexpected asynch IO-in-progress status returned.", nullptr,
      "Unexpected asynch IO-in-progress status returned.", "Unexpected asynch IO-in-progress status returned."}},
    {14,
     {nullptr, "No device connected to GPIB.", nullptr, "No devices connected to GPIB", "No devices connected to GPIB."}},
};

// The order must match the Operation enum, because Fail indexes this array by it.
constexpr const char* kOperationNames[] = {"open", "clear", "close", "read", "write"};

std::vector<std::string> LibraryCandidates()
{
    // The first non-empty source is the only candidate. A name from the environment or the profile
    // that fails to load does not fall back to the built-in names.
    if (const char* fromEnvironment = std::getenv("ACSRC_NI488_LIBRARY"); fromEnvironment && *fromEnvironment)
        return {fromEnvironment};
    const std::string fromProfile = CurrentProfile().GetString("IO", "Ni488Library", "");
    if (!fromProfile.empty())
        return {fromProfile};
    return {"libgpib.so.0", "libni4882.so"};
}

} // namespace

CNiGpibPort::~CNiGpibPort()
{
    if (IsOpen())
        Close();
}

int CNiGpibPort::TimeoutCode(int milliseconds, int& rounded)
{
    // Worked cases: 250 ms stops at {300, 10, 300}, giving code 10 rounded to 300. A request of 0
    // or less gives code 0, and anything above 10000 gives code 14 and 30000.
    for (const TimeoutStep& step : kTimeoutSteps) {
        if (milliseconds <= step.upTo) {
            rounded = step.rounded;
            return step.code;
        }
    }
    rounded = 30000;
    return 14;
}

std::string CNiGpibPort::ErrorText(const char* operation, int iberr)
{
    // The operation is matched by its text to a column, and iberr to a row. An unknown operation,
    // a missing row or an empty cell all give "Unknown error returned = N.". For example, ("open",
    // 2) gives it because row 2 has text only for write.
    const auto column = std::find_if(std::begin(kOperationNames), std::end(kOperationNames),
                                     [operation](const char* name) { return std::string(name) == operation; });
    const auto row = std::find_if(std::begin(kErrorRows), std::end(kErrorRows),
                                  [iberr](const ErrorRow& entry) { return entry.iberr == iberr; });
    if (column != std::end(kOperationNames) && row != std::end(kErrorRows)) {
        const char* text = row->texts[column - std::begin(kOperationNames)];
        if (text)
            return text;
    }
    return Format("Unknown error returned = %d.", iberr);
}

void CNiGpibPort::Configure(int timeoutMs, int address, int boardIndex)
{
    // Takes effect at the next Open; an already open descriptor keeps the settings it was opened
    // with.
    m_timeoutCode = TimeoutCode(timeoutMs, m_timeoutMs);
    m_address = address;
    m_boardIndex = boardIndex;
}

bool CNiGpibPort::EnsureLibrary()
{
    // Each object makes only one load attempt; after it, the result is just whether ibdev was
    // resolved.
    if (m_libraryTried)
        return m_ibdev != nullptr;
    m_libraryTried = true;
    for (const std::string& candidate : LibraryCandidates()) {
        std::string ignored;
        if (!m_library.Load(candidate, ignored))
            continue;
        m_ibdev = m_library.Entry<IbdevFn>("ibdev");
        m_ibclr = m_library.Entry<IbUdFn>("ibclr");
        m_ibonl = m_library.Entry<IbonlFn>("ibonl");
        m_ibrd = m_library.Entry<IbrdFn>("ibrd");
        m_ibwrt = m_library.Entry<IbwrtFn>("ibwrt");
        m_ibsta = m_library.Entry<StatusFn>("ThreadIbsta");
        m_iberr = m_library.Entry<StatusFn>("ThreadIberr");
        m_ibcntl = m_library.Entry<CountFn>("ThreadIbcntl");
        m_ibcnt = m_library.Entry<StatusFn>("ThreadIbcnt");
        // A library without the whole interface is not the NI-488.2 one.
        if (m_ibdev && m_ibclr && m_ibonl && m_ibrd && m_ibwrt && m_ibsta && m_iberr && (m_ibcntl || m_ibcnt))
            return true;
        // m_ibdev doubles as the success flag, so clearing it is enough to reject this candidate
        // before the next one is tried.
        m_ibdev = nullptr;
        m_library.Unload();
    }
    return false;
}

void CNiGpibPort::Begin()
{
    // -1 and an empty text mean that the latest call has not failed.
    m_lastErrorText.clear();
    m_lastErrorNumber = -1;
}

int CNiGpibPort::Status() const { return m_ibsta(); }
int CNiGpibPort::ErrorCode() const { return m_iberr(); }
// Prefers the long-valued ThreadIbcntl and falls back to ThreadIbcnt.
long CNiGpibPort::Count() const { return m_ibcntl ? m_ibcntl() : m_ibcnt(); }

void CNiGpibPort::Fail(Operation operation, const char* prefix)
{
    // Without a loaded library the number is 0, and iberr is not read through a null pointer.
    m_lastErrorNumber = m_ibdev ? ErrorCode() : 0;
    m_lastErrorText =
        std::string(prefix) + "(GPIB)" + ErrorText(kOperationNames[static_cast<int>(operation)], m_lastErrorNumber);
}

int CNiGpibPort::Open()
{
    Begin();
    if (IsOpen())
        Close();
    if (!EnsureLibrary()) {
        Fail(Operation::Open, "Error in OpenConnection/ibdev(): ");
        return 1;
    }
    // The arguments follow the NI-488.2 ibdev signature: board, primary address, secondary address
    // 0, timeout code, EOI on the last byte, and no end-of-string mode. Both the descriptor and
    // the status word are checked.
    const int descriptor = m_ibdev(m_boardIndex, m_address, 0, m_timeoutCode, 1, 0);
    if (descriptor < 0 || (Status() & kStatusError)) {
        Fail(Operation::Open, "Error in OpenConnection/ibdev(): ");
        return 1;
    }
    // Open's result is Clear's, and the descriptor is kept even if the clear then fails.
    m_descriptor = descriptor;
    return Clear();
}

int CNiGpibPort::Clear()
{
    Begin();
    if (!EnsureLibrary() || (m_ibclr(m_descriptor) & kStatusError)) {
        Fail(Operation::Clear, "Error in ClearConnection: ");
        return 1;
    }
    return 0;
}

int CNiGpibPort::Close()
{
    Begin();
    if (!EnsureLibrary() || (m_ibonl(m_descriptor, 0) & kStatusError)) {
        Fail(Operation::Close, "Error in CloseConnection: ");
        return 1;
    }
    // Only a successful ibonl call marks the port closed.
    m_descriptor = -1;
    return 0;
}

int CNiGpibPort::Read(uint8_t* buffer, int maxLen, bool raw)
{
    Begin();
    if (!EnsureLibrary() || (m_ibrd(m_descriptor, buffer, maxLen) & kStatusError)) {
        Fail(Operation::Read, "Error in ReadString: ");
        return 0;
    }
    // The driver's count is clamped into 0..maxLen before it indexes the buffer.
    const long received = std::clamp<long>(Count(), 0, maxLen);
    if (raw)
        return static_cast<int>(received);
    // Text replies end with the source's terminator, which is dropped.
    if (received == 0)
        return 0;
    // Example: "1.23\n" received as 5 bytes becomes "1.23", with a NUL in place of the newline,
    // and the call returns 4. A reply of the terminator alone returns 0, the value callers take as
    // failure.
    buffer[received - 1] = 0;
    return static_cast<int>(received - 1);
}

int CNiGpibPort::Write(const std::string& command)
{
    Begin();
    const std::string line = command + '\n';
    if (!EnsureLibrary() || (m_ibwrt(m_descriptor, line.data(), static_cast<long>(line.size())) & kStatusError)) {
        Fail(Operation::Write, "");
        return 0;
    }
    // The count includes the appended newline, so a complete write returns command.size() + 1.
    return static_cast<int>(Count());
}

int CNiGpibPort::Query(const std::string& command, std::string& reply, int maxLen)
{
    // Compared against the command's length without the newline.
    if (Write(command) < static_cast<int>(command.size()))
        return 0;
    // One byte to spare beyond maxLen; a negative maxLen still gets a one-byte buffer.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::max(maxLen, 0)) + 1);
    const int count = Read(buffer.data(), maxLen, false);
    // The reply holds only the counted bytes, without the dropped terminator.
    reply.assign(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(count));
    return count;
}
