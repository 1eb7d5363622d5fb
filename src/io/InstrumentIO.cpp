#include "io/InstrumentIO.h"

#include <algorithm>
#include <vector>

#include "io/AcSrcException.h"
#include "platform/Archive.h"
#include "platform/CommandLog.h"
#include "platform/Format.h"
#include "platform/Prompt.h"

namespace {

constexpr int kMaxTimeout = 64000;
constexpr int kMinAddress = 1;
constexpr int kMaxAddress = 32;

// These texts name the library as the maker ships it; the backslashes are
// part of the text the user sees.
constexpr const char* kVendorLoadFailed = "Failed to connect to GPIB device/board;\nFile \\\"kolt32.dll\\\" load failed.";
constexpr const char* kVendorCorrupt = "Failed to connect to GPIB device/board;\nFile \\\"kolt32.dll\\\" corrupted.";

} // namespace

CInstrumentIO::CInstrumentIO() = default;

CInstrumentIO::~CInstrumentIO()
{
    if (m_open || m_vendor.IsLoaded())
        Close();
}

int CInstrumentIO::SetTimeout(int milliseconds)
{
    if (milliseconds < 0 || milliseconds > kMaxTimeout)
        return IO_OK;
    m_timeout = milliseconds;
    if (m_ioType == VendorGpib && m_vendor.IsLoaded())
        m_vendor.SetTimeout(m_vendorSessionId, milliseconds);
    return IO_OK;
}

int CInstrumentIO::SetAddress(int address)
{
    if (address < kMinAddress || address > kMaxAddress)
        return IO_RANGE;
    m_address = address;
    return IO_OK;
}

int CInstrumentIO::SetInterface(const std::string& name, int ioType)
{
    m_interfaceName = name;
    m_ioType = ioType;
    return IO_OK;
}

void CInstrumentIO::SetPortSettings(int comPort, int baudRate, int parity, int boardIndex)
{
    m_comPort = comPort;
    m_baudRate = baudRate;
    m_parity = parity;
    m_boardIndex = boardIndex;
}

CInstrumentIO::ConnectionSettings CInstrumentIO::GetConnectionSettings() const
{
    return {m_ioType, m_interfaceName, m_address, m_timeout, m_boardIndex, m_baudRate, m_parity, m_comPort};
}

void CInstrumentIO::SetConnectionSettings(const ConnectionSettings& settings)
{
    m_ioType = settings.ioType;
    m_interfaceName = settings.interfaceName;
    m_address = settings.address;
    m_timeout = settings.timeout;
    m_boardIndex = settings.boardIndex;
    m_baudRate = settings.baudRate;
    m_parity = settings.parity;
    m_comPort = settings.comPort;
}

void CInstrumentIO::Serialize(ArchiveWriter& archive) const
{
    archive.WriteInt32(m_address);
    archive.WriteInt32(m_baudRate);
    archive.WriteInt32(m_dataBits);
    archive.WriteInt32(m_boardIndex);
    archive.WriteString(m_interfaceName);
    archive.WriteInt32(m_ioType);
    archive.WriteInt32(m_parity);
    archive.WriteInt32(m_comPort);
    archive.WriteInt32(m_stopBits);
    archive.WriteInt32(m_timeout);
}

void CInstrumentIO::Deserialize(ArchiveReader& archive)
{
    // Read everything first so that a truncated record changes nothing.
    const int address = archive.ReadInt32();
    const int baudRate = archive.ReadInt32();
    const int dataBits = archive.ReadInt32();
    const int boardIndex = archive.ReadInt32();
    std::string interfaceName = archive.ReadString();
    const int ioType = archive.ReadInt32();
    const int parity = archive.ReadInt32();
    const int comPort = archive.ReadInt32();
    const int stopBits = archive.ReadInt32();
    const int timeout = archive.ReadInt32();

    if (m_open)
        Close();
    m_address = address;
    m_baudRate = baudRate;
    m_dataBits = dataBits;
    m_boardIndex = boardIndex;
    m_interfaceName = std::move(interfaceName);
    m_ioType = ioType;
    m_parity = parity;
    m_comPort = comPort;
    m_stopBits = stopBits;
    m_timeout = timeout;
    m_open = false;
    m_vendorSessionId = 0;
}

int CInstrumentIO::Open()
{
    if (m_open)
        Close();
    switch (m_ioType) {
    case VendorGpib:
        return OpenVendor();
    case NiGpib:
        return OpenNi();
    case SerialPort:
        return OpenSerial();
    case Simulation:
        MarkOpen();
        return IO_OK;
    default:
        return IO_BAD_TYPE;
    }
}

int CInstrumentIO::OpenNi()
{
    m_ni.Configure(m_timeout, m_address, m_boardIndex);
    if (m_ni.Open() != 0) {
        TakeLastError(m_ni);
        return IO_OPEN_FAILED;
    }
    // The driver works in fixed timeout steps; keep the one it settled on.
    m_timeout = m_ni.GetTimeout();
    MarkOpen();
    return IO_OK;
}

int CInstrumentIO::OpenVendor()
{
    if (!m_vendor.IsLoaded()) {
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

    const std::string address = Format("%s,%-d", m_interfaceName.c_str(), m_address);
    ClearLastError();
    m_vendorSessionId = m_vendor.Open(address);
    if (m_vendorSessionId == 0) {
        const int number = m_vendor.ErrorNumber();
        SetLastError(number, m_vendor.ErrorText(number));
        return IO_OPEN_FAILED;
    }
    SetTimeout(m_timeout);
    // An empty message with END asserted proves that a listener is there.
    if (VendorResult(m_vendor.Write(m_vendorSessionId, "\n", 1, true)) != 0) {
        m_vendor.Close(m_vendorSessionId);
        m_vendorSessionId = 0;
        return IO_OPEN_FAILED;
    }
    MarkOpen();
    return IO_OK;
}

int CInstrumentIO::OpenSerial()
{
    const int dataBits = m_parity == 1 || m_parity == 2 ? 7 : 8;
    m_serial.Configure(m_comPort, m_baudRate, m_parity, m_timeout, dataBits);
    if (m_serial.Open() != 0) {
        SetLastError(IO_OPEN_FAILED, "Failed to open serial port; " + m_serial.GetLastErrorText());
        return IO_OPEN_FAILED;
    }
    // Puts the source in remote state.
    if (m_serial.Write("SYST:REM") == 0) {
        TakeLastError(m_serial);
        m_serial.Close();
        return 1;
    }
    MarkOpen();
    return IO_OK;
}

int CInstrumentIO::OpenGpib(int ioType, const std::string& name, int address, int timeoutMs)
{
    m_ioType = ioType;
    m_interfaceName = name;
    m_address = address;
    m_timeout = timeoutMs;
    return Open();
}

int CInstrumentIO::OpenWithSettings(int ioType, const std::string& name, int address, int timeoutMs, int boardIndex,
                                    int baudRate, int parity, int comPort)
{
    m_boardIndex = boardIndex;
    m_baudRate = baudRate;
    m_parity = parity;
    m_comPort = comPort;
    return OpenGpib(ioType, name, address, timeoutMs);
}

int CInstrumentIO::Close()
{
    ClearLastError();
    // An open connection is closed on the transport that carries it, also
    // when the IO type has been switched since it opened.
    const int type = m_open ? m_openType : m_ioType;
    int status = IO_OK;
    if (type == VendorGpib) {
        status = CloseVendor();
    } else if (type == SerialPort && m_open) {
        status = m_serial.Close();
        if (status != 0)
            SetLastError(status, "Failed to close the serial port.");
    } else if (type == NiGpib && m_open) {
        status = m_ni.Close();
        if (status != 0)
            TakeLastError(m_ni);
    }
    // The maker's library is not kept loaded for a connection of another
    // type (an Auto-Detect step may have loaded it).
    if (type != VendorGpib && m_vendor.IsLoaded()) {
        m_vendor.Unload();
        m_vendorSessionId = 0;
    }
    m_open = false;
    return status;
}

int CInstrumentIO::CloseVendor()
{
    if (!m_vendor.IsLoaded()) {
        SetLastError(IO_NOT_OPEN, "Close failed; attempt to free KOLT DLL thru null handle.");
        m_vendorSessionId = 0;
        return IO_NOT_OPEN;
    }
    int status;
    if (m_open) {
        status = VendorResult(m_vendor.Close(m_vendorSessionId));
    } else {
        SetLastError(IO_NOT_OPEN, "Close failed; IO not open.");
        status = IO_NOT_OPEN;
    }
    if (!m_vendor.Unload())
        m_lastErrorText += "\nFailed to free KOLT DLL.";
    m_vendorSessionId = 0;
    return status;
}

int CInstrumentIO::Write(const std::string& command)
{
    if (!m_open)
        return IO_NOT_OPEN;
    LogCommandText(command, true);
    switch (m_openType) {
    case VendorGpib:
        return VendorResult(m_vendor.Write(m_vendorSessionId, command.data(), command.size(), true)) == 0
                   ? IO_OK
                   : IO_WRITE_FAILED;
    case NiGpib:
        if (m_ni.Write(command) == 0) {
            TakeLastError(m_ni);
            return IO_WRITE_FAILED;
        }
        return IO_OK;
    case SerialPort:
        if (m_serial.Write(command) == 0) {
            TakeLastError(m_serial);
            return IO_WRITE_FAILED;
        }
        return IO_OK;
    case Simulation:
        return IO_OK;
    default:
        return IO_BAD_TYPE;
    }
}

int CInstrumentIO::Query(const std::string& command, std::string& reply, int maxLen)
{
    if (!m_open)
        return IO_NOT_OPEN;
    LogCommandText(command, true);
    reply.clear();
    switch (m_openType) {
    case VendorGpib: {
        if (VendorResult(m_vendor.Write(m_vendorSessionId, command.data(), command.size(), true)) != 0)
            return IO_WRITE_FAILED;
        if (VendorResult(m_vendor.TermChar(m_vendorSessionId, -1)) != 0)
            return IO_READ_FAILED;
        std::vector<char> buffer(static_cast<size_t>(std::max(maxLen, 0)));
        size_t count = 0;
        if (VendorResult(m_vendor.Read(m_vendorSessionId, buffer.data(), buffer.size(), count)) != 0)
            return IO_READ_FAILED;
        reply.assign(buffer.data(), count);
        std::replace(reply.begin(), reply.end(), '\n', ' ');
        LogCommandText(reply, false);
        return IO_OK;
    }
    case NiGpib:
        if (m_ni.Query(command, reply, maxLen) == 0) {
            TakeLastError(m_ni);
            return IO_READ_FAILED;
        }
        LogCommandText(reply, false);
        return IO_OK;
    case SerialPort:
        // The serial reply keeps its newline.
        if (m_serial.Query(command, reply, maxLen) == 0) {
            TakeLastError(m_serial);
            return IO_READ_FAILED;
        }
        LogCommandText(reply, false);
        return IO_OK;
    case Simulation:
        return IO_OK;
    default:
        return IO_BAD_TYPE;
    }
}

int CInstrumentIO::ReadRaw(uint8_t* buffer, int maxLen, int& count)
{
    count = 0;
    if (!m_open)
        return IO_NOT_OPEN;
    if (maxLen <= 0)
        return IO_OK;
    if (m_openType == NiGpib) {
        count = m_ni.Read(buffer, maxLen, true);
        if (count == 0) {
            TakeLastError(m_ni);
            return IO_READ_FAILED;
        }
        return IO_OK;
    }
    if (m_openType != VendorGpib)
        return IO_OK;
    size_t received = 0;
    if (VendorResult(m_vendor.Read(m_vendorSessionId, reinterpret_cast<char*>(buffer), static_cast<size_t>(maxLen),
                                   received)) != 0)
        return IO_READ_FAILED;
    count = static_cast<int>(received);
    return IO_OK;
}

int CInstrumentIO::ReadSerialChunk(uint8_t* buffer, const std::string& terminators, int maxLen)
{
    if (!m_open || m_openType != SerialPort || maxLen <= 0)
        return 0;
    // Every chunk read leaves its own outcome, so a caller that checks the
    // last error after each chunk never sees an older failure.
    const int count = m_serial.Read(buffer, terminators, maxLen);
    TakeLastError(m_serial);
    m_lastChunkTimedOut = m_serial.TimedOut();
    return count;
}

void CInstrumentIO::DeviceClear()
{
    if (!m_open) {
        SetLastError(IO_NOT_OPEN,
                     "Error: The connection to the AC Source has not been opened. Please check the IO settings.");
        throw CAcSrcException(IO_NOT_OPEN, m_lastErrorText);
    }
    if (m_openType == VendorGpib && VendorResult(m_vendor.Clear(m_vendorSessionId)) != 0)
        throw CAcSrcException(m_lastErrorNumber, m_lastErrorText);
    if (m_openType == NiGpib && m_ni.Clear() != 0) {
        TakeLastError(m_ni);
        throw CAcSrcException(m_lastErrorNumber, m_lastErrorText);
    }
    if (m_openType == SerialPort && m_serial.Purge() != 0) {
        TakeLastError(m_serial);
        throw CAcSrcException(m_lastErrorNumber, m_lastErrorText);
    }
}

void CInstrumentIO::MarkOpen()
{
    m_open = true;
    m_openType = m_ioType;
}

void CInstrumentIO::ShowCommandLog(bool show) { CommandLog::ShowWindow(show); }

void CInstrumentIO::LogCommandText(const std::string& text, bool sent) { CommandLog::Record(text, sent); }

void CInstrumentIO::ClearLastError()
{
    m_lastErrorNumber = 0;
    m_lastErrorText.clear();
}

void CInstrumentIO::SetLastError(int number, std::string text)
{
    m_lastErrorNumber = number;
    m_lastErrorText = std::move(text);
}

int CInstrumentIO::VendorResult(int result)
{
    ClearLastError();
    if (result != 0)
        SetLastError(result, m_vendor.ErrorText(result));
    return result;
}
