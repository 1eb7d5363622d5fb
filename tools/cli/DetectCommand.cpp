/*
 * Runs the detect command. For each transport it stores settings on the source's session, lets
 * AutoDetect probe one place after another, and prints where each answering source sits along with
 * its model. The source arrives closed, and it is closed again after each find before the search
 * goes on. The exit status is a failure when nothing answered on any transport.
 */
#include "DetectCommand.h"

#include "CliApp.h"
#include "CliArguments.h"
#include "app/NetworkSearch.h"
#include "instrument/AcPowerSource.h"

#include <vector>

namespace {

constexpr double kProbeTimeoutMs = 2000;
constexpr int kNetworkSearchTimeoutMs = 1000;

// "GPIB(Quorvan) zqib7 address 5", "Serial Port COM2".
std::string Place(int ioType, const std::string& name, int address, const CInstrumentIO& session)
{
    // Any type not listed, such as SerialPort, is named by the COM port number of the session.
    switch (ioType) {
    case VendorGpib:
        return "GPIB(Quorvan) " + name + " address " + std::to_string(address);
    case NiGpib:
        return "GPIB(National) " + name + " address " + std::to_string(address);
    case Lan:
        return "LAN (TCP/IP) " + name;
    case Prologix:
        return "GPIB (Prologix adapter) " + name + " address " + std::to_string(address);
    default:
        return "Serial Port COM" + std::to_string(session.GetComPort());
    }
}

int Detect(CliContext& c)
{
    CACPowerSource& source = c.source;
    int found = 0;
    // A LAN instrument or a Prologix adapter is tried where the options say
    // it is (--io lan|prologix with --interface, or --resource).
    std::vector<int> types{VendorGpib, NiGpib, SerialPort};
    // Only the single type named by --io is added, so LAN and Prologix are never both tried in one
    // run.
    if (c.arguments.ioType == Lan || c.arguments.ioType == Prologix)
        types.push_back(c.arguments.ioType);
    for (const int ioType : types) {
        // Each pass starts from the session's current settings and changes only the type, plus the
        // interface and address for LAN or Prologix, so the other stored settings carry over.
        CInstrumentIO::ConnectionSettings settings = source.Session().GetConnectionSettings();
        settings.ioType = ioType;
        if (ioType == Lan || ioType == Prologix) {
            settings.interfaceName = c.arguments.interfaceName;
            settings.address = c.arguments.address;
        }
        source.Session().SetConnectionSettings(settings);
        std::string name;
        int address = 0;
        // The first call passes true and each later call passes false. A return of 0 means a
        // source was found and the search goes on; any other value ends this transport.
        for (int step = source.AutoDetect(name, address, true, kProbeTimeoutMs); step == 0;
             step = source.AutoDetect(name, address, false, kProbeTimeoutMs)) {
            c.out << Place(ioType, name, address, source.Session()) << ": " << source.GetModelFromIdn() << '\n';
            ++found;
            source.Close();
        }
    }
    // The VXI-11 sources on the local networks, only when asked for.
    for (const std::string& lanAddress :
         c.arguments.searchNetwork ? FindNetworkSources(kNetworkSearchTimeoutMs) : std::vector<std::string>{}) {
        CInstrumentIO::ConnectionSettings settings = source.Session().GetConnectionSettings();
        settings.ioType = Lan;
        settings.interfaceName = lanAddress;
        source.Session().SetConnectionSettings(settings);
        std::string name;
        int address = 0;
        // Each address found on the network gets one probe, and a non-zero return skips it without
        // a message.
        if (source.AutoDetect(name, address, true, kProbeTimeoutMs) != 0)
            continue;
        c.out << Place(Lan, name, address, source.Session()) << ": " << source.GetModelFromIdn() << '\n';
        ++found;
        source.Close();
    }
    // found counts the finds of both loops. Zero finds give a failure status rather than an empty
    // success, so a script can test the exit status.
    if (found == 0) {
        c.err << "No supported AC source found.\n";
        return CLI_FAILURE;
    }
    return CLI_OK;
}

} // namespace

void AddDetectCommand(CommandTable& commands)
{
    Command detect{"detect",
                   "search every transport for supported sources (LAN and Prologix: where --io lan|prologix and "
                   "--interface, or --resource, say; with --search-network also the VXI-11 sources on the local "
                   "networks)",
                   0, 0, Detect};
    // detect makes its own connections, so the runner hands the source over closed, with the
    // option settings stored.
    detect.opensConnection = false;
    commands.emplace("detect", detect);
}
