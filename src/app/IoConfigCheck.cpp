/*
 * Checks the interface the I/O configuration dialog names by looking for a source there, and runs
 * Auto-Detect over the interface types. TestIoChoice picks a test by type: a serial device path,
 * the serial port scan, or, for every other type, a direct open through OpenGpib. Each test sends
 * "*IDN?" and asks the user what to do when the answer is not a supported identity.
 * AutoDetectSource tries each type in turn and fills the dialog's values from the first source the
 * user accepts. It marks those values autoDetected, so the next TestIoChoice passes at once; when
 * nothing is accepted it restores the session's earlier interface.
 */
#include "app/IoConfigCheck.h"

#include "app/NetworkSearch.h"
#include "instrument/AcPowerSource.h"
#include "platform/Format.h"
#include "platform/Progress.h"
#include "platform/Prompt.h"

#include <vector>

namespace {

// Milliseconds each probe waits; a double for AutoDetect and ScanNext, cast to int for OpenGpib.
constexpr double kProbeTimeoutMs = 2000;
constexpr int kNetworkSearchTimeoutMs = 1000; // how long answers to the VXI-11 broadcast are awaited
// Written into the dialog's timeout for a serial source that Auto-Detect found.
constexpr int kDetectedSerialTimeoutMs = 10000;

constexpr const char* kWrongInformation = "You did connect a Quorvan AC Sources with wrong information.";
constexpr const char* kNoEquipment = "You did not connect a any quipment.";
constexpr const char* kNoneOfOurs = CACPowerSource::MSG_NOT_SUPPORTED;
constexpr const char* kNoneOfOursWrongInformation =
    "You did connect a none of Quorvan AC Sources with wrong information.";
constexpr const char* kNotConnected = "You did not connect any Quorvan AC Sources.";
constexpr const char* kNothingFound =
    "Auto-Detect did not find any Quorvan AC Sources connected to this computer Please check the interface "
    "connections and make sure the proper drivers are installed and working.";

// Tells whether the port, baud rate and parity the session ended on are the ones the dialog shows.
bool SerialValuesMatch(const CInstrumentIO& session, const IoDialogValues& values)
{
    return values.baudRate == session.GetBaudRate() && values.comPort == session.GetComPort() &&
           values.parity == session.GetParity();
}

// The scan opens the ports with the session's baud rate and parity: those
// the dialog shows.
void TakeSerialLineSettings(CInstrumentIO& session, const IoDialogValues& values)
{
    // Keeps the session's port and board index; only the baud rate and parity come from the
    // dialog.
    session.SetPortSettings(session.GetComPort(), values.baudRate, values.parity, session.GetBoardIndex());
}

bool TestSerialChoice(CACPowerSource& source, const IoDialogValues& values)
{
    CInstrumentIO& session = source.Session();
    // Keeps the interface name and switches only the type to serial.
    session.SetInterface(session.GetInterfaceName(), SerialPort);
    TakeSerialLineSettings(session, values);
    std::string name;
    int address = 0;
    // A 0 from AutoDetect means a supported source was found. If it was found on settings other
    // than the dialog's, the user is warned and the choice fails.
    if (source.AutoDetect(name, address, true, kProbeTimeoutMs) == 0) {
        if (SerialValuesMatch(session, values))
            return true;
        ShowPrompt(kWrongInformation, PromptIcon::Warning);
        return false;
    }
    // -1: no port opened. 1 (a port opened, "SYST:REM" not written) goes on
    // to the query like 0.
    if (session.ScanNext(name, address, true, kProbeTimeoutMs) == -1) {
        // The choice fails whatever the user answers.
        ShowPrompt(kNoEquipment, PromptIcon::Question, PromptButtons::YesNo);
        return false;
    }
    // A port opened but gave no supported identity. With the dialog's own settings the user may
    // keep them by any answer but No; otherwise the user is warned and the choice fails.
    if (CACPowerSource::IsSupportedIdentity(source.QueryText("*IDN?")))
        return true;
    if (SerialValuesMatch(session, values))
        return ShowPrompt(kNoneOfOurs, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::No;
    ShowPrompt(kNoneOfOursWrongInformation, PromptIcon::Warning);
    return false;
}

bool TestGpibChoice(CACPowerSource& source, const IoDialogValues& values)
{
    // NI-488.2 opens on the board the dialog shows.
    if (values.ioType == NiGpib) {
        CInstrumentIO& session = source.Session();
        session.SetPortSettings(session.GetComPort(), session.GetBaudRate(), session.GetParity(), values.boardIndex);
    }
    // Any non-zero return means no session was opened.
    if (source.OpenGpib(values.ioType, values.interfaceName, values.address, static_cast<int>(kProbeTimeoutMs)) != 0) {
        ShowPrompt(kNotConnected, PromptIcon::Warning);
        return false;
    }
    if (CACPowerSource::IsSupportedIdentity(source.QueryText("*IDN?")))
        return true;
    return ShowPrompt(kNoneOfOurs, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::No;
}

// Builds the question for a found source. LAN shows the host, Prologix the adapter and GPIB
// address, and serial the COM number taken from the session. Every other type shows its name and
// address, labelled ZQIB for the vendor type and GPIB otherwise.
std::string FoundQuestion(CACPowerSource& source, int ioType, const std::string& name, int address)
{
    const std::string model = source.GetModelFromIdn();
    if (ioType == Lan)
        return Format("Found an Quorvan %s power supply on LAN %s\nWould you like to use this power supply?",
                      model.c_str(), name.c_str());
    if (ioType == Prologix)
        return Format("Found an Quorvan %s power supply on Prologix adapter %s, GPIB address %d\nWould you like "
                      "to use this power supply?",
                      model.c_str(), name.c_str(), address);
    if (ioType == SerialPort)
        return Format("Found an Quorvan %s power supply on Serial Port COM%d\nWould you like to use this power supply?",
                      model.c_str(), source.Session().GetComPort());
    return Format("Found an Quorvan %s power supply on %s, %s address %d\nWould you like to use this power supply?",
                  model.c_str(), ioType == VendorGpib ? "ZQIB" : "GPIB", name.c_str(), address);
}

// A serial port named by its device (a resource string "ASRL/dev/ttyUSB0")
// is tried where it is, not by the scan over COM1 to COM4.
bool TestSerialDeviceChoice(CACPowerSource& source, const IoDialogValues& values)
{
    CInstrumentIO& session = source.Session();
    // Port, baud rate and parity come from the dialog, but the address passed is the session's.
    session.SetPortSettings(values.comPort, values.baudRate, values.parity, session.GetBoardIndex());
    if (source.OpenGpib(SerialPort, values.interfaceName, session.GetAddress(), static_cast<int>(kProbeTimeoutMs)) !=
        0) {
        ShowPrompt(kNotConnected, PromptIcon::Warning);
        return false;
    }
    if (CACPowerSource::IsSupportedIdentity(source.QueryText("*IDN?")))
        return true;
    return ShowPrompt(kNoneOfOurs, PromptIcon::Question, PromptButtons::YesNo) != PromptAnswer::No;
}

} // namespace

bool TestIoChoice(CACPowerSource& source, IoDialogValues& values)
{
    // A source the user accepted from Auto-Detect has just been tried.
    if (values.autoDetected)
        return true;
    // A name starting with "/dev/" (e.g. "/dev/ttyUSB0") is opened as that device; any other
    // serial choice goes through the port scan.
    if (values.ioType == SerialPort && values.interfaceName.rfind("/dev/", 0) == 0)
        return TestSerialDeviceChoice(source, values);
    return values.ioType == SerialPort ? TestSerialChoice(source, values) : TestGpibChoice(source, values);
}

bool AutoDetectSource(CACPowerSource& source, IoDialogValues& values)
{
    // Cleared first, so a failed search never leaves the flag set to skip the next test.
    values.autoDetected = false;
    BusyCursor busy;
    CInstrumentIO& session = source.Session();
    TakeSerialLineSettings(session, values);
    // Noted so that a fruitless search can put the session back as it was.
    const int notedType = session.GetIoType();
    const std::string notedName = session.GetInterfaceName();
    const int notedAddress = session.GetAddress();

    // A LAN instrument or a Prologix adapter is looked for where the dialog
    // says it is: only when that type is chosen, at its address.
    std::vector<int> types{VendorGpib, NiGpib, SerialPort};
    if (values.ioType == Lan || values.ioType == Prologix)
        types.push_back(values.ioType);
    for (const int ioType : types) {
        // Each type starts from a closed session.
        source.Close();
        session.SetInterface(session.GetInterfaceName(), ioType);
        if (ioType == Lan || ioType == Prologix) {
            CInstrumentIO::ConnectionSettings settings = session.GetConnectionSettings();
            settings.interfaceName = values.interfaceName;
            settings.address = values.address; // GPIB address 0 included
            session.SetConnectionSettings(settings);
        }
        std::string name;
        int address = 0;
        // A type with no source found is passed over, as is one the user declines, and the search
        // goes on with the next type.
        if (source.AutoDetect(name, address, true, kProbeTimeoutMs) != 0)
            continue;
        if (ShowPrompt(FoundQuestion(source, ioType, name, address), PromptIcon::Question, PromptButtons::YesNo) !=
            PromptAnswer::Yes)
            continue;
        values.ioType = ioType;
        values.interfaceName = name;
        if (ioType == SerialPort) {
            // For serial, the settings the scan ended on are taken, and the dialog's address is
            // left as it was.
            values.comPort = session.GetComPort();
            values.baudRate = session.GetBaudRate();
            values.parity = session.GetParity();
            values.boardIndex = session.GetBoardIndex();
            values.timeout = kDetectedSerialTimeoutMs;
        } else {
            values.address = address;
            // The scan found the source on this board; opening with another
            // board index would miss it.
            if (ioType == NiGpib)
                values.boardIndex = session.GetBoardIndex();
        }
        values.autoDetected = true;
        return true;
    }

    // Only after every type was passed over, and only when the dialog asks for it, is the network
    // searched; a success there skips the restore below.
    if (values.searchNetwork && AutoDetectOnNetwork(source, values, kNetworkSearchTimeoutMs, kProbeTimeoutMs))
        return true;

    source.Close();
    // Restores the noted type, name and address; a simulated session is reopened with Open.
    session.SetInterface(notedName, notedType);
    session.SetAddress(notedAddress);
    if (notedType == Simulation)
        source.Open();
    ShowPrompt(kNothingFound, PromptIcon::Warning);
    return false;
}
