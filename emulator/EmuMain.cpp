// acsrc-emu: an emulated AC source on a TCP port and/or a pseudo-terminal, so
// the control program (or any SCPI client) can be tried without hardware.

#include <algorithm>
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
                 "  --vxi11               serve VXI-11 on 127.0.0.1 as device inst0 and as gpib0,N behind a\n"
                 "                        LAN/GPIB gateway, registered with this machine's portmapper\n"
                 "                        (rpcbind); prints \"vxi11 127.0.0.1:PORT\" on standard output\n"
                 "  --gpib-address N      the source's GPIB address behind the gateway (default 5)\n"
                 "  --gateway N=MODEL[/OPTIONS]  another source behind the gateway, at GPIB address N\n"
                 "                        (gpib0,N); may be given several times\n"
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

// A source behind the VXI-11 gateway: "7=5260/20".
struct GatewaySource {
    int address = 0;
    std::string model;
    int options = 0;
};

bool ParseGatewaySource(const std::string& text, GatewaySource& source)
{
    const size_t equals = text.find('=');
    if (equals == std::string::npos)
        return false;
    char* end = nullptr;
    const std::string addressText = text.substr(0, equals);
    source.address = static_cast<int>(std::strtol(addressText.c_str(), &end, 10));
    if (addressText.empty() || *end != '\0' || source.address < 0 || source.address > 30)
        return false;
    source.model = text.substr(equals + 1);
    const size_t slash = source.model.find('/');
    if (slash != std::string::npos) {
        const std::string optionText = source.model.substr(slash + 1);
        source.options = static_cast<int>(std::strtol(optionText.c_str(), &end, 10));
        if (optionText.empty() || *end != '\0')
            return false;
        source.model.resize(slash);
    }
    return !source.model.empty();
}

} // namespace

int main(int argc, char** argv)
{
    EmulatorConfig config;
    config.interface = HostInterface::Lan;
    bool tcp = false;
    bool pty = false;
    bool vxi11 = false;
    int gpibAddress = 5;
    std::vector<GatewaySource> gatewaySources;
    bool log = false;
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
        } else if (option == "--vxi11") {
            vxi11 = true;
        } else if (option == "--gpib-address") {
            GatewaySource parsed;
            if (!value(text) || !ParseGatewaySource(text + "=x", parsed)) {
                std::fprintf(stderr, "acsrc-emu: --gpib-address wants an address from 0 to 30\n");
                return 2;
            }
            gpibAddress = parsed.address;
        } else if (option == "--gateway") {
            GatewaySource parsed;
            if (!value(text) || !ParseGatewaySource(text, parsed)) {
                std::fprintf(stderr, "acsrc-emu: --gateway wants ADDRESS=MODEL[/OPTIONS], the address from 0 to 30\n");
                return 2;
            }
            gatewaySources.push_back(parsed);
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

    SystemClock clock;
    config.clock = &clock;
    std::unique_ptr<CAcSourceEmulator> emulator;
    try {
        emulator = std::make_unique<CAcSourceEmulator>(config);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "acsrc-emu: %s\n", error.what());
        return 2;
    }
    if (log) {
        emulator->SetTrafficLog([](std::string_view text, bool fromHost) {
            std::fprintf(stderr, "%s %.*s\n", fromHost ? "->" : "<-", static_cast<int>(text.size()), text.data());
        });
    }

    // The other sources behind the gateway share the main one's load and clock.
    std::vector<std::unique_ptr<CAcSourceEmulator>> gatewayEmulators;
    for (const GatewaySource& source : gatewaySources) {
        if (source.address == gpibAddress || std::count_if(gatewaySources.begin(), gatewaySources.end(), [&](const GatewaySource& other) {
                return other.address == source.address;
            }) > 1) {
            std::fprintf(stderr, "acsrc-emu: two sources at GPIB address %d\n", source.address);
            return 2;
        }
        EmulatorConfig sourceConfig = config;
        sourceConfig.interface = HostInterface::Gpib;
        sourceConfig.model = source.model;
        sourceConfig.options = source.options;
        sourceConfig.serialNumber = Format("EMG%05d", source.address);
        try {
            gatewayEmulators.push_back(std::make_unique<CAcSourceEmulator>(sourceConfig));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "acsrc-emu: %s\n", error.what());
            return 2;
        }
        if (log) {
            const int address = source.address;
            gatewayEmulators.back()->SetTrafficLog([address](std::string_view text, bool fromHost) {
                std::fprintf(stderr, "gpib0,%d %s %.*s\n", address, fromHost ? "->" : "<-", static_cast<int>(text.size()),
                             text.data());
            });
        }
    }

    CEmuServer server(*emulator);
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
    CVxi11Server vxi11Server;
    if (vxi11) {
        vxi11Server.AddDevice("inst0", *emulator);
        vxi11Server.AddDevice(Format("gpib0,%d", gpibAddress), *emulator);
        for (size_t i = 0; i < gatewaySources.size(); ++i)
            vxi11Server.AddDevice(Format("gpib0,%d", gatewaySources[i].address), *gatewayEmulators[i]);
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

    server.Run(g_stopPipe[0]);
    if (log)
        LogEvent("stopped");
    return 0;
}
