// acsrc-emu: an emulated AC source on a TCP port and/or a pseudo-terminal, so
// the control program (or any SCPI client) can be tried without hardware.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "AcSourceEmulator.h"
#include "EmuServer.h"
#include "PrologixAdapter.h"
#include "Vxi11Server.h"
#include "platform/Clock.h"
#include "platform/Format.h"

namespace {

int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
}

void LogEvent(const std::string& text) { std::fprintf(stderr, "# %s\n", text.c_str()); }

void Usage(FILE* out)
{
    std::fprintf(out,
                 "Usage: acsrc-emu [--tcp [ADDRESS:]PORT] [--pty] [--vxi11] [options]\n"
                 "Emulates a programmable AC source speaking SCPI.\n\n"
                 "  --tcp [ADDRESS:]PORT  listen on TCP (address 127.0.0.1 unless given; port 0 picks a\n"
                 "                        free one); prints \"tcp ADDRESS:PORT\" on standard output\n"
                 "  --pty                 open a pseudo-terminal; prints its device path on standard output\n"
                 "  --vxi11               serve VXI-11 on 127.0.0.1, registered with this machine's portmapper\n"
                 "                        (rpcbind): device inst0 is the first source, gpib0,N the source at\n"
                 "                        GPIB address N behind a LAN/GPIB gateway; prints \"vxi11 127.0.0.1:PORT\"\n"
                 "  --baud N              run the pseudo-terminal at the speed of an N baud serial line\n"
                 "                        (10 bit times a byte, 11 with parity)\n"
                 "  --model MODEL         model number (default 5203B): %s\n"
                 "  --options N           option number *OPT? reports (20 or 22: external input and FM)\n"
                 "  --load LOAD           what the outputs drive: none, resistive:OHMS (or OHMS),\n"
                 "                        rectifier:OHMS:FARADS (default resistive:100)\n"
                 "  --ext DEVICE          the device the external input sees, NAME=VALUE pairs separated by\n"
                 "                        commas: lag (degrees), gain, dropout (V rms), recovery (s), load (ohms)\n"
                 "  --serial TEXT         serial number in *IDN? (default EM000001)\n"
                 "  --reply-delay MS      send each reply MS milliseconds after its query arrived\n"
                 "  --harmonics N         harmonic array replies carry N values, DC first (default 51)\n"
                 "  --prologix            put a Prologix GPIB adapter in front: the TCP port and the\n"
                 "                        pseudo-terminal carry its ++ commands to the sources behind it\n"
                 "  --gpib LIST           with --prologix or --vxi11: the sources on the bus, ADDRESS[:MODEL[/OPTIONS]]\n"
                 "                        separated by commas (default 5); each has serial number EMGPIB<address>\n"
                 "                        unless --serial gives one for all\n"
                 "  --log                 print every command (->) and reply (<-) on standard error\n"
                 "  --help                show this text\n\n"
                 "Messages end with a newline; replies end with a newline. SIGINT or SIGTERM stops it.\n",
                 KnownModels().c_str());
}

bool ParsePort(const std::string& text, std::string& address, int& port)
{
    address = "127.0.0.1";
    std::string portText = text;
    const size_t colon = text.rfind(':');
    if (colon != std::string::npos) {
        address = text.substr(0, colon);
        portText = text.substr(colon + 1);
    }
    char* end = nullptr;
    const long value = std::strtol(portText.c_str(), &end, 10);
    if (portText.empty() || *end != '\0' || value < 0 || value > 65535)
        return false;
    port = static_cast<int>(value);
    return true;
}

// "5,7:5263" -> (5, default model), (7, 5263).
struct GpibDevice {
    int address;
    std::string model;
    int options = -1; // -1: those of --options
};

bool ParseGpibDevices(const std::string& text, const std::string& defaultModel, std::vector<GpibDevice>& devices)
{
    devices.clear();
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t colon = item.find(':');
        const std::string number = item.substr(0, colon);
        char* end = nullptr;
        const long address = std::strtol(number.c_str(), &end, 10);
        if (number.empty() || *end != '\0' || address < 0 || address > 30)
            return false;
        for (const GpibDevice& device : devices)
            if (device.address == address)
                return false;
        GpibDevice device{static_cast<int>(address), colon == std::string::npos ? defaultModel : item.substr(colon + 1)};
        // "7:5260/20": the model with its option number.
        if (const size_t slash = device.model.find('/'); slash != std::string::npos) {
            const std::string optionText = device.model.substr(slash + 1);
            device.options = static_cast<int>(std::strtol(optionText.c_str(), &end, 10));
            if (optionText.empty() || *end != '\0')
                return false;
            device.model.resize(slash);
        }
        devices.push_back(device);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return !devices.empty();
}

} // namespace

int main(int argc, char** argv)
{
    EmulatorConfig config;
    config.interface = HostInterface::Lan;
    bool tcp = false;
    bool pty = false;
    bool log = false;
    bool prologix = false;
    bool serialGiven = false;
    bool vxi11 = false;
    std::string gpibList = "5";
    long baud = 0;
    int replyDelayMs = 0;
    std::string address;
    int port = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "acsrc-emu: %s needs a value\n", option.c_str());
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (option == "--help" || option == "-h") {
            Usage(stdout);
            return 0;
        } else if (option == "--tcp") {
            if (!value(text) || !ParsePort(text, address, port)) {
                std::fprintf(stderr, "acsrc-emu: --tcp wants [ADDRESS:]PORT\n");
                return 2;
            }
            tcp = true;
        } else if (option == "--pty") {
            pty = true;
        } else if (option == "--baud") {
            char* end = nullptr;
            if (!value(text) || (baud = std::strtol(text.c_str(), &end, 10)) <= 0 || *end != '\0' || baud > 4000000) {
                std::fprintf(stderr, "acsrc-emu: --baud wants a rate in bits per second\n");
                return 2;
            }
        } else if (option == "--model") {
            if (!value(config.model))
                return 2;
        } else if (option == "--options") {
            if (!value(text))
                return 2;
            char* end = nullptr;
            config.options = static_cast<int>(std::strtol(text.c_str(), &end, 10));
            if (text.empty() || *end != '\0') {
                std::fprintf(stderr, "acsrc-emu: --options wants a number\n");
                return 2;
            }
        } else if (option == "--load") {
            if (!value(text) || !config.load.Parse(text)) {
                std::fprintf(stderr, "acsrc-emu: --load wants none, resistive:OHMS or rectifier:OHMS:FARADS\n");
                return 2;
            }
        } else if (option == "--ext") {
            if (!value(text) || !config.externalDevice.Parse(text)) {
                std::fprintf(stderr, "acsrc-emu: --ext wants NAME=VALUE pairs (lag, gain, dropout, recovery, load)\n");
                return 2;
            }
        } else if (option == "--serial") {
            if (!value(config.serialNumber))
                return 2;
            serialGiven = true;
        } else if (option == "--reply-delay" || option == "--harmonics") {
            if (!value(text))
                return 2;
            char* end = nullptr;
            const long number = std::strtol(text.c_str(), &end, 10);
            const long most = option == "--harmonics" ? 51 : 60000;
            if (text.empty() || *end != '\0' || number < (option == "--harmonics" ? 1 : 0) || number > most) {
                std::fprintf(stderr, "acsrc-emu: %s wants a number up to %ld\n", option.c_str(), most);
                return 2;
            }
            if (option == "--harmonics")
                config.harmonicCount = static_cast<int>(number);
            else
                replyDelayMs = static_cast<int>(number);
        } else if (option == "--log") {
            log = true;
        } else if (option == "--vxi11") {
            vxi11 = true;
        } else if (option == "--prologix") {
            prologix = true;
        } else if (option == "--gpib") {
            if (!value(gpibList))
                return 2;
        } else {
            std::fprintf(stderr, "acsrc-emu: unknown option %s\n", option.c_str());
            Usage(stderr);
            return 2;
        }
    }
    if (!tcp && !pty && !vxi11) {
        std::fprintf(stderr, "acsrc-emu: give --tcp PORT, --pty and/or --vxi11\n");
        Usage(stderr);
        return 2;
    }

    std::vector<GpibDevice> gpibDevices;
    if (!ParseGpibDevices(gpibList, config.model, gpibDevices)) {
        std::fprintf(stderr, "acsrc-emu: --gpib wants ADDRESS[:MODEL[/OPTIONS]] items (addresses 0 to 30, each once) "
                             "separated by commas\n");
        return 2;
    }

    SystemClock clock;
    config.clock = &clock;
    // Without an adapter or a gateway one source serves the hosts; with one,
    // a source at each GPIB address.
    std::vector<std::unique_ptr<CAcSourceEmulator>> sources;
    CPrologixAdapter adapter;
    try {
        if (!prologix && !vxi11) {
            sources.push_back(std::make_unique<CAcSourceEmulator>(config));
        } else {
            for (const GpibDevice& device : gpibDevices) {
                EmulatorConfig deviceConfig = config;
                deviceConfig.interface = HostInterface::Gpib;
                deviceConfig.model = device.model;
                if (device.options >= 0)
                    deviceConfig.options = device.options;
                if (!serialGiven)
                    deviceConfig.serialNumber = Format("EMGPIB%02d", device.address);
                sources.push_back(std::make_unique<CAcSourceEmulator>(deviceConfig));
                if (prologix)
                    adapter.AddDevice(device.address, *sources.back());
            }
            if (prologix)
                adapter.Reset();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "acsrc-emu: %s\n", error.what());
        return 2;
    }
    CAcSourceEmulator* emulator = sources.front().get();
    if (log) {
        for (size_t i = 0; i < sources.size(); ++i) {
            const std::string prefix = prologix || vxi11 ? Format("[%d] ", gpibDevices[i].address) : std::string();
            sources[i]->SetTrafficLog([prefix](std::string_view text, bool fromHost) {
                std::fprintf(stderr, "%s%s %.*s\n", prefix.c_str(), fromHost ? "->" : "<-",
                             static_cast<int>(text.size()), text.data());
            });
        }
    }

    // Ready for a stop before anyone learns where we listen: whoever reads
    // the lines below may signal at once, and the portmapper entry must go.
    if (::pipe2(g_stopPipe, O_CLOEXEC) != 0) {
        std::perror("acsrc-emu: pipe");
        return 1;
    }
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    CEmuServer server(*emulator);
    if (prologix)
        server.SetPrologixAdapter(&adapter);
    server.SetBaudRate(static_cast<int>(baud));
    server.SetReplyDelay(replyDelayMs);
    if (log)
        server.SetEventLog(LogEvent);
    if (tcp) {
        const std::string error = server.ListenTcp(address, port);
        if (!error.empty()) {
            std::fprintf(stderr, "acsrc-emu: %s\n", error.c_str());
            return 1;
        }
        std::printf("tcp %s:%d\n", address.c_str(), server.TcpPort());
    }
    if (pty) {
        const std::string error = server.OpenPty();
        if (!error.empty()) {
            std::fprintf(stderr, "acsrc-emu: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", server.PtyPath().c_str());
    }
    // A LAN instrument, or a LAN/GPIB gateway in front of the sources.
    CVxi11Server vxi11Server;
    if (vxi11) {
        vxi11Server.AddDevice("inst0", *sources.front());
        for (size_t i = 0; i < sources.size(); ++i)
            vxi11Server.AddDevice(Format("gpib0,%d", gpibDevices[i].address), *sources[i]);
        if (log)
            vxi11Server.SetEventLog(LogEvent);
        const std::string error = vxi11Server.Listen("127.0.0.1", 0);
        if (!error.empty()) {
            std::fprintf(stderr, "acsrc-emu: %s\n", error.c_str());
            return 1;
        }
        server.AddFrontEnd(vxi11Server);
        std::printf("vxi11 127.0.0.1:%d\n", vxi11Server.Port());
    }
    std::fflush(stdout);
    if (log)
        LogEvent(Format("%s, load %s, external device: %s", emulator->Identity().c_str(),
                        config.load.Describe().c_str(), config.externalDevice.Describe().c_str()));

    server.Run(g_stopPipe[0]);
    if (log)
        LogEvent("stopped");
    return 0;
}
