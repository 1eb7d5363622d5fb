/*
 * Drives an instrument through the dynamically loaded vendor GPIB library. Open loads the library
 * if needed, opens a session on "interface,address", applies the timeout and sends a bare newline
 * with END to confirm that a listener is present. Write, Query, ReadRaw and Clear each pass one
 * library call through VendorResult, which keeps the session's last error in step with that call.
 * Close closes the session and then unloads the library. ScanNext tries one candidate address per
 * call and keeps its position in the m_units, m_unit, m_unitName and m_nextAddress fields between
 * calls.
 */
#include "io/VendorTransport.h"

#include <algorithm>

#include "io/IoStatus.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

namespace {

// These texts name the library as the maker ships it; the backslashes are
// part of the text the user sees.
constexpr const char* kVendorLoadFailed = "Failed to connect to GPIB device/board;\nFile \\\"kolt32.dll\\\" load failed.";
constexpr const char* kVendorCorrupt = "Failed to connect to GPIB device/board;\nFile \\\"kolt32.dll\\\" corrupted.";

// The highest address the scan tries, so each interface gives 31 candidates, 0 through 30.
constexpr int kLastAddress = 30;
// A short per-candidate timeout makes an empty address fail quickly; the caller's timeout is
// applied only to a candidate that answers.
constexpr int kProbeTimeoutMs = 100;

} // namespace

// The session is closed before unloading, because Close is itself a library entry; the results of
// both calls are discarded here.
CVendorTransport::~CVendorTransport()
{
    if (m_open)
        m_vendor.Close(m_sessionId);
    if (m_vendor.IsLoaded())
        m_vendor.Unload();
}

int CVendorTransport::Type() const { return VendorGpib; }

int CVendorTransport::Open(TransportSettings& settings)
{
    if (!m_vendor.IsLoaded()) {
        // Both failure cases store the loader's text as the last error and show the user a message
        // before returning, and they leave m_sessionId untouched.
        switch (m_vendor.Load()) {
        case CVendorLibrary::LoadResult::Loaded:
            break;
        case CVendorLibrary::LoadResult::LoadFailed:
            SetLastError(IO_LIB_LOAD_FAILED, m_vendor.LoaderText());
            ShowPrompt(kVendorLoadFailed, PromptIcon::Error);
            return IO_LIB_LOAD_FAILED;
        case CVendorLibrary::LoadResult::Corrupt:
            SetLastError(IO_LIB_CORRUPT, m_vendor.LoaderText());
            ShowPrompt(kVendorCorrupt, PromptIcon::Error);
            return IO_LIB_CORRUPT;
        }
    }

    // The library's address is the interface name, a comma and the decimal address: interface
    // "gpib0" with address 5 gives "gpib0,5".
    const std::string address = Format("%s,%-d", settings.interfaceName.c_str(), settings.address);
    ClearLastError();
    m_sessionId = m_vendor.Open(address);
    // A zero id means the open failed. The library's own error number and text are stored, while
    // the caller gets IO_OPEN_FAILED.
    if (m_sessionId == 0) {
        const int number = m_vendor.ErrorNumber();
        SetLastError(number, m_vendor.ErrorText(number));
        return IO_OPEN_FAILED;
    }
    m_vendor.SetTimeout(m_sessionId, settings.timeoutMs);
    // An empty message with END asserted proves that a listener is there.
    if (VendorResult(m_vendor.Write(m_sessionId, "\n", 1, true)) != 0) {
        // After a failed probe the session is closed, but the library stays loaded until Close or
        // the destructor.
        m_vendor.Close(m_sessionId);
        m_sessionId = 0;
        return IO_OPEN_FAILED;
    }
    m_open = true;
    return IO_OK;
}

int CVendorTransport::Close()
{
    // Without the library there is nothing to close or unload, so only the state is reset.
    if (!m_vendor.IsLoaded()) {
        SetLastError(IO_NOT_OPEN, "Close failed; attempt to free KOLT DLL thru null handle.");
        m_sessionId = 0;
        m_open = false;
        return IO_NOT_OPEN;
    }
    int status;
    if (m_open) {
        status = VendorResult(m_vendor.Close(m_sessionId));
    } else {
        SetLastError(IO_NOT_OPEN, "Close failed; IO not open.");
        status = IO_NOT_OPEN;
    }
    // Unloading happens whether or not a session was open. A refused unload appends a note to the
    // error text already stored instead of replacing it.
    if (!m_vendor.Unload())
        m_error.text += "\nFailed to free KOLT DLL.";
    m_sessionId = 0;
    m_open = false;
    return status;
}

int CVendorTransport::Write(const std::string& command)
{
    return VendorResult(m_vendor.Write(m_sessionId, command.data(), command.size(), true)) == 0 ? IO_OK
                                                                                                  : IO_WRITE_FAILED;
}

int CVendorTransport::Query(const std::string& command, std::string& reply, int maxLen)
{
    if (VendorResult(m_vendor.Write(m_sessionId, command.data(), command.size(), true)) != 0)
        return IO_WRITE_FAILED;
    // A failing TermChar call is reported as a read failure, before any data is read.
    if (VendorResult(m_vendor.TermChar(m_sessionId, -1)) != 0)
        return IO_READ_FAILED;
    // A negative maxLen gives an empty buffer, and Read is still called with a size of 0.
    std::vector<char> buffer(static_cast<size_t>(std::max(maxLen, 0)));
    size_t count = 0;
    if (VendorResult(m_vendor.Read(m_sessionId, buffer.data(), buffer.size(), count)) != 0)
        return IO_READ_FAILED;
    reply.assign(buffer.data(), count);
    // Newlines inside the reply become spaces, so "1.5\n" reads as "1.5 " and the length is
    // unchanged.
    std::replace(reply.begin(), reply.end(), '\n', ' ');
    LogReply(reply);
    return IO_OK;
}

int CVendorTransport::ReadRaw(uint8_t* buffer, int maxLen, int& count)
{
    count = 0;
    size_t received = 0;
    if (VendorResult(m_vendor.Read(m_sessionId, reinterpret_cast<char*>(buffer), static_cast<size_t>(maxLen),
                                   received)) != 0)
        return IO_READ_FAILED;
    count = static_cast<int>(received);
    return IO_OK;
}

int CVendorTransport::Clear() { return VendorResult(m_vendor.Clear(m_sessionId)); }

void CVendorTransport::SetTimeout(int milliseconds)
{
    // Without the library the request is dropped and not remembered. Open takes its timeout from
    // the settings instead.
    if (m_vendor.IsLoaded())
        m_vendor.SetTimeout(m_sessionId, milliseconds);
}

int CVendorTransport::ScanNext(CTransportScanHost& host, std::string& interfaceName, int& address, bool restart,
                               int timeoutMs)
{
    // A restart loads the library if needed and fetches the units. Setting m_nextAddress past
    // kLastAddress makes the loop below move to the first unit at once.
    if (restart) {
        m_units.clear();
        m_unit = -1;
        m_unitName.clear();
        m_nextAddress = 0;
        if (!m_vendor.IsLoaded() && m_vendor.Load() != CVendorLibrary::LoadResult::Loaded)
            return -1;
        m_units = m_vendor.InterfaceUnits();
        m_nextAddress = kLastAddress + 1;
    }
    for (;;) {
        if (m_nextAddress > kLastAddress) {
            // When a unit's addresses are used up, the scan moves to the next unit. It returns -1
            // when no unit remains, which includes an empty unit list.
            if (++m_unit >= static_cast<int>(m_units.size()))
                return -1;
            // Closing a candidate unloads the library; the name needs it.
            if (!m_vendor.IsLoaded() && m_vendor.Load() != CVendorLibrary::LoadResult::Loaded)
                return -1;
            // A nonzero result from the name lookup is returned as it is, which stops the scan
            // with the library's code.
            if (const int error = m_vendor.InterfaceName(m_units[static_cast<size_t>(m_unit)], m_unitName))
                return error;
            m_nextAddress = 0;
        }
        const int candidate = m_nextAddress++;
        // The host opens the candidate with the probe timeout. On success the candidate's timeout
        // is set to the caller's value and 0 reports a find. The next call resumes at the
        // following address.
        if (host.OpenCandidate(VendorGpib, m_unitName, candidate, kProbeTimeoutMs) == IO_OK) {
            host.SetCandidateTimeout(timeoutMs);
            interfaceName = m_unitName;
            address = candidate;
            return 0;
        }
    }
}

int CVendorTransport::VendorResult(int result)
{
    // A success leaves the last error cleared, which overwrites any earlier failure text. The
    // result is returned unchanged, so callers compare it with 0.
    ClearLastError();
    if (result != 0)
        SetLastError(result, m_vendor.ErrorText(result));
    return result;
}
