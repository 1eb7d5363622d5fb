// acsrc-emu: an emulated AC source on a TCP port and/or a pseudo-terminal, so
// the control program (or any SCPI client) can be tried without hardware.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "AcSourceEmulator.h"
#include "AcsrcVersion.h"
#include "EmuOptions.h"
#include "EmuServer.h"
#include "PrologixAdapter.h"
#include "Vxi11Server.h"
#include "platform/Clock.h"
#include "platform/Format.h"

namespace {

// A self-pipe: the signal handler writes one byte to the write end, and the server's run loop is
// handed the read end, so a stop is noticed without doing more work inside the handler.
int g_stopPipe[2] = {-1, -1};

void OnStopSignal(int)
{
    const char byte = 1;
    // Only write is called here because the handler runs asynchronously; a failed write is
    // ignored.
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
}

void LogEvent(const std::string& text) { std::fprintf(stderr, "# %s\n", text.c_str()); }

// "5,7:5263" -> (5, default model), (7, 5263).
struct GpibDevice {
    int address;
    std::string model;
    // A value of -1 keeps the option number from the main configuration; any other value replaces
    // it for this device.
    int options = -1; // -1: those of --options
};

// Splits the list at commas into devices. It returns false for an empty or non-numeric address,
// one outside 0 to 30, a repeated address, or an empty or non-numeric option number after a slash.
// Empty text or a trailing comma yields an empty item and fails. "5,7:5263/20" gives (5, default
// model, -1) and (7, "5263", 20).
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
        // Checking that end reached the terminator rejects items such as "5x", which strtol would
        // read as 5.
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
            // The model name is cut at the slash so that only the part before the options remains.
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

// Exits with 2 for usage and configuration errors, 1 when a pipe or listener cannot be set up, and
// 0 after a normal stop.
int main(int argc, char** argv)
{
    std::string error;
    const std::optional<EmuSettings> parsed = ParseEmuArguments(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!parsed) {
        std::fprintf(stderr, "acsrc-emu: %s\nTry acsrc-emu --help.\n", error.c_str());
        return 2;
    }
    if (parsed->help) {
        std::fputs(EmuHelpText().c_str(), stdout);
        return 0;
    }
    if (parsed->version) {
        std::printf("acsrc-emu %s\n%s", ACSRC_VERSION, ACSRC_VERSION_NOTICE);
        return 0;
    }
    if (!parsed->tcp && !parsed->pty && !parsed->vxi11) {
        std::fprintf(stderr, "acsrc-emu: give --tcp PORT, --pty and/or --vxi11\nTry acsrc-emu --help.\n");
        return 2;
    }
    EmulatorConfig config = parsed->config;
    const bool tcp = parsed->tcp;
    const bool pty = parsed->pty;
    const bool log = parsed->log;
    const bool prologix = parsed->prologix;
    const bool vxi11 = parsed->vxi11;
    const bool serialGiven = parsed->serialGiven;
    const std::string& gpibList = parsed->gpibList;
    const long baud = parsed->baud;
    const int replyDelayMs = parsed->replyDelayMs;
    const std::string& address = parsed->address;
    const int port = parsed->port;

    std::vector<GpibDevice> gpibDevices;
    // The list is checked even when no GPIB front end is used, so a malformed --gpib is refused in
    // every mode.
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
                // Each bus device starts from the common configuration and overrides only the
                // interface, model, options and, unless --serial was given, the serial number.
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
            // The adapter is reset only after every device has been added to it.
            if (prologix)
                adapter.Reset();
        }
    } catch (const std::exception& error) {
        // Building a source or registering it can throw; the message is printed and the program
        // exits as for a usage error.
        std::fprintf(stderr, "acsrc-emu: %s\n", error.what());
        return 2;
    }
    // sources is never empty here: the first branch adds one source, and the GPIB branch adds one
    // per entry of a list that parsing guarantees is non-empty.
    CAcSourceEmulator* emulator = sources.front().get();
    if (log) {
        for (size_t i = 0; i < sources.size(); ++i) {
            // sources[i] and gpibDevices[i] refer to the same device because sources were created
            // in list order. In single-source mode gpibDevices is not indexed.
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
    // Ignoring SIGPIPE makes a write to a peer that has closed fail with an error instead of
    // ending the process.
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
        // TcpPort reports the port actually bound, so "--tcp 0" prints the free port that was
        // picked.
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
        // The first source answers both as inst0 and under its own gpib0,N name.
        vxi11Server.AddDevice("inst0", *sources.front());
        for (size_t i = 0; i < sources.size(); ++i)
            vxi11Server.AddDevice(Format("gpib0,%d", gpibDevices[i].address), *sources[i]);
        if (log)
            vxi11Server.SetEventLog(LogEvent);
        // Port 0 lets the system pick a free port, which Port then reports.
        const std::string error = vxi11Server.Listen("127.0.0.1", 0);
        if (!error.empty()) {
            std::fprintf(stderr, "acsrc-emu: %s\n", error.c_str());
            return 1;
        }
        server.AddFrontEnd(vxi11Server);
        std::printf("vxi11 127.0.0.1:%d\n", vxi11Server.Port());
    }
    // Flushing makes the printed addresses reach a reader through a pipe before Run blocks.
    std::fflush(stdout);
    if (log)
        LogEvent(Format("%s, load %s, external device: %s", emulator->Identity().c_str(),
                        config.load.Describe().c_str(), config.externalDevice.Describe().c_str()));

    // Run receives the read end of the stop pipe, which SIGINT or SIGTERM makes readable through
    // OnStopSignal.
    server.Run(g_stopPipe[0]);
    if (log)
        LogEvent("stopped");
    return 0;
}
