#include "DetectCommand.h"

#include "CliApp.h"
#include "instrument/AcPowerSource.h"

namespace {

constexpr double kProbeTimeoutMs = 2000;

// "GPIB(Quorvan) zqib7 address 5", "Serial Port COM2".
std::string Place(int ioType, const std::string& name, int address, const CInstrumentIO& session)
{
    switch (ioType) {
    case VendorGpib:
        return "GPIB(Quorvan) " + name + " address " + std::to_string(address);
    case NiGpib:
        return "GPIB(National) " + name + " address " + std::to_string(address);
    default:
        return "Serial Port COM" + std::to_string(session.GetComPort());
    }
}

int Detect(CliContext& c)
{
    CACPowerSource& source = c.source;
    int found = 0;
    for (const int ioType : {VendorGpib, NiGpib, SerialPort}) {
        source.Session().SetInterface(source.GetInterfaceName(), ioType);
        std::string name;
        int address = 0;
        for (int step = source.AutoDetect(name, address, true, kProbeTimeoutMs); step == 0;
             step = source.AutoDetect(name, address, false, kProbeTimeoutMs)) {
            c.out << Place(ioType, name, address, source.Session()) << ": " << source.GetModelFromIdn() << '\n';
            ++found;
            source.Close();
        }
    }
    if (found == 0) {
        c.err << "No supported AC source found.\n";
        return CLI_FAILURE;
    }
    return CLI_OK;
}

} // namespace

void AddDetectCommand(CommandTable& commands)
{
    Command detect{"detect            search every transport for supported sources", 0, 0, Detect};
    detect.opensConnection = false;
    commands.emplace("detect", detect);
}
