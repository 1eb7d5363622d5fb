// Every measurement over every transport that reaches the emulator: the
// waveforms at the sizes the program asks for (1, the 480 of a 2 ms/div
// timebase, the whole 4096-sample record), a harmonic series and a scalar,
// each compared with the emulator's record as the test read it past the
// program, and an identification after every fetch to show that nothing of
// the reply was left behind. Transports differ in how a reply ends (EOI,
// newline, a definite-length block read over a stream), which is where
// short fetches used to break. Runs under with-rpcbind.sh for VXI-11.

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <string>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "EmuProcess.h"
#include "FakeGpibLibrary.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSource.h"
#include "io/Vxi11Transport.h"
#include "platform/Clock.h"
#include "TestBuildPaths.h"

namespace {

constexpr int kRecord = 4096;
constexpr int kHarmonics = 51;

// The source as the test reaches it past the program, and how the program
// opens it.
class Endpoint {
public:
    virtual ~Endpoint() = default;
    // A command without a reply.
    virtual void Tell(const std::string& command) = 0;
    // The whole reply to a query, a binary block included.
    virtual std::string Ask(const std::string& command) = 0;
    // Lets go of the test's own channel before the program opens.
    virtual void Release() {}
    virtual int Open(CACPowerSource& source) = 0;
};

class GpibLibraryEndpoint : public Endpoint {
public:
    GpibLibraryEndpoint(int ioType, const char* variable, const char* library, const char* board)
        : m_ioType(ioType), m_board(board), m_place(std::string(board) + ",5"),
          m_library(variable, library, (m_place + "=5203B").c_str())
    {
    }
    void Tell(const std::string& command) override { m_library.Query(m_place.c_str(), command.c_str()); }
    std::string Ask(const std::string& command) override { return m_library.Query(m_place.c_str(), command.c_str()); }
    int Open(CACPowerSource& source) override
    {
        return source.OpenWithSettings(m_ioType, m_board, 5, 5000, 0, 9600, 0, 1);
    }

private:
    int m_ioType;
    std::string m_board;
    std::string m_place;
    FakeGpibLibrary m_library;
};

// acsrc-emu on its TCP port or its pseudo-terminal, optionally behind its
// Prologix adapter; the test talks over a socket or the terminal of its own.
class StreamEndpoint : public Endpoint {
public:
    enum class Kind { Tcp, Pty };
    StreamEndpoint(Kind kind, bool prologix, std::string model = "5203B")
        : m_kind(kind), m_prologix(prologix), m_model(std::move(model)), m_emu(ACSRC_EMU_PATH, Arguments())
    {
        const std::string line = m_emu.Line();
        m_place = line.substr(0, line.size() - 1);
        if (m_kind == Kind::Tcp) {
            m_place = m_place.substr(m_place.find(' ') + 1);
            const int port = std::stoi(m_place.substr(m_place.rfind(':') + 1));
            m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(static_cast<uint16_t>(port));
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                throw std::runtime_error("cannot connect to " + line);
        } else {
            m_fd = ::open(m_place.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
            termios modes{};
            ::tcgetattr(m_fd, &modes);
            ::cfmakeraw(&modes);
            ::tcsetattr(m_fd, TCSANOW, &modes);
        }
        if (m_prologix)
            WriteAll(m_fd, "++mode 1\n++auto 0\n++eoi 1\n++eos 3\n++addr 5\n");
    }
    ~StreamEndpoint() override { Release(); }
    void Tell(const std::string& command) override { WriteAll(m_fd, command + "\n"); }
    std::string Ask(const std::string& command) override
    {
        WriteAll(m_fd, command + (m_prologix ? "\n++read eoi\n" : "\n"));
        std::string reply = ReadReply(m_fd, 2);
        if (reply == "#5")
            return reply + ReadReply(m_fd, 5 + 4 * kRecord + 1);
        return reply + ReadReply(m_fd);
    }
    void Release() override
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int Open(CACPowerSource& source) override
    {
        if (m_prologix)
            return source.OpenWithSettings(Prologix, m_place, 5, 5000, 0, 9600, 0, 1);
        if (m_kind == Kind::Tcp)
            return source.OpenWithSettings(Lan, m_place, 5, 5000, 0, 9600, 0, 1);
        ::setenv("ACSRC_COM3", m_place.c_str(), 1);
        return source.OpenWithSettings(SerialPort, "", 5, 5000, 0, 115200, 0, 3);
    }

private:
    std::vector<std::string> Arguments() const
    {
        std::vector<std::string> arguments{m_kind == Kind::Tcp ? "--tcp" : "--pty"};
        if (m_kind == Kind::Tcp)
            arguments.push_back("0");
        if (m_prologix)
            arguments.push_back("--prologix");
        arguments.insert(arguments.end(), {"--model", m_model});
        return arguments;
    }

    Kind m_kind;
    bool m_prologix;
    std::string m_model;
    EmuProcess m_emu;
    std::string m_place;
    int m_fd = -1;
};

class Vxi11Endpoint : public Endpoint {
public:
    Vxi11Endpoint() : m_emu(ACSRC_EMU_PATH, {"--vxi11"}), m_line(m_emu.Line()), m_transport(m_error, "127.0.0.1", "inst0")
    {
        TransportSettings settings;
        if (m_line.rfind("vxi11 127.0.0.1:", 0) != 0 || m_transport.Open(settings) != 0)
            throw std::runtime_error("no VXI-11 emulator: " + m_line + m_error.text);
    }
    ~Vxi11Endpoint() override
    {
        m_transport.Close();
        m_emu.Stop(SIGTERM); // takes its entry out of the portmapper
    }
    void Tell(const std::string& command) override { m_transport.Write(command); }
    std::string Ask(const std::string& command) override
    {
        m_transport.Write(command);
        std::vector<uint8_t> reply(4 * kRecord + 64);
        int count = 0;
        m_transport.ReadRaw(reply.data(), static_cast<int>(reply.size()), count);
        return std::string(reply.begin(), reply.begin() + std::max(count, 0));
    }
    int Open(CACPowerSource& source) override
    {
        return source.OpenWithSettings(Lan, "127.0.0.1", 5, 5000, 0, 9600, 0, 1);
    }

private:
    EmuProcess m_emu;
    std::string m_line;
    IoLastError m_error;
    CVxi11Transport m_transport;
};

std::vector<double> TextValues(const std::string& reply)
{
    std::vector<double> values;
    const char* text = reply.c_str();
    while (*text && *text != '\n') {
        char* end = nullptr;
        values.push_back(std::strtod(text, &end));
        if (end == text)
            break;
        text = *end == ',' ? end + 1 : end;
    }
    return values;
}

std::vector<double> BlockValues(const std::string& block)
{
    std::vector<double> values;
    for (size_t offset = 7; offset + 4 <= block.size() && values.size() < kRecord; offset += 4) {
        float value;
        std::memcpy(&value, block.data() + offset, sizeof value);
        values.push_back(value);
    }
    return values;
}

// The emulator's record as the program must deliver it: binary floats, or
// the text the serial port carries.
std::vector<double> Record(Endpoint& endpoint, const char* array, bool text)
{
    if (text)
        return TextValues(endpoint.Ask(std::string("FETC:ARR:") + array + "?"));
    const std::vector<double> values =
        BlockValues(endpoint.Ask(std::string("FORM:DATA REAL;BORD SWAP;:FETC:ARR:") + array + "?"));
    endpoint.Tell("FORM:DATA ASCII");
    return values;
}

std::string Line(std::string reply)
{
    while (!reply.empty() && (reply.back() == '\n' || reply.back() == '\r' || reply.back() == ' '))
        reply.pop_back();
    return reply;
}

struct Transport {
    const char* name;
    std::function<std::unique_ptr<Endpoint>()> start;
    bool textWaveforms; // the serial port fetches text, the others binary blocks where the model has them 
};

TEST(TransportMatrix, EveryMeasurementOverEveryTransport)
{
    FakeClock clock; // the program's fixed waits cost nothing
    ScopedService<Clock> clockScope(clock);
    using Kind = StreamEndpoint::Kind;
    const Transport transports[] = {
        {"maker's GPIB library",
         [] {
             return std::make_unique<GpibLibraryEndpoint>(VendorGpib, "ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR,
                                                          "zqib7");
         },
         false},
        {"NI-488.2",
         [] {
             return std::make_unique<GpibLibraryEndpoint>(NiGpib, "ACSRC_NI488_LIBRARY", ACSRC_FAKE_GPIB_NI488,
                                                          "gpib0");
         },
         false},
        {"serial port on a pty", [] { return std::make_unique<StreamEndpoint>(Kind::Pty, false); }, true},
        {"raw socket", [] { return std::make_unique<StreamEndpoint>(Kind::Tcp, false); }, false},
        {"VXI-11", [] { return std::make_unique<Vxi11Endpoint>(); }, false},
        {"Prologix on a pty", [] { return std::make_unique<StreamEndpoint>(Kind::Pty, true); }, false},
        {"Prologix over TCP", [] { return std::make_unique<StreamEndpoint>(Kind::Tcp, true); }, false},
        // A model without binary transfers fetches text over the socket too.
        {"raw socket, text waveforms", [] { return std::make_unique<StreamEndpoint>(Kind::Tcp, false, "5207"); },
         true},
    };
    for (const Transport& transport : transports) {
        SCOPED_TRACE(transport.name);
        ScopedScriptedPrompt prompt;
        const std::unique_ptr<Endpoint> endpoint = transport.start();

        // One record with something on it, taken by the test.
        endpoint->Tell("VOLT 120;:FREQ 60;:OUTP ON");
        const std::string identity = Line(endpoint->Ask("*IDN?"));
        const double voltageAc = std::strtod(endpoint->Ask("MEAS:VOLT:AC?").c_str(), nullptr);
        const std::vector<double> voltage = Record(*endpoint, "VOLT", transport.textWaveforms);
        const std::vector<double> current = Record(*endpoint, "CURR", transport.textWaveforms);
        const std::vector<double> harmonics = TextValues(endpoint->Ask("FETC:ARR:VOLT:HARM?"));
        ASSERT_EQ(voltage.size(), static_cast<size_t>(kRecord));
        ASSERT_EQ(current.size(), static_cast<size_t>(kRecord));
        ASSERT_EQ(harmonics.size(), static_cast<size_t>(kHarmonics));
        ASSERT_GT(voltageAc, 100.0);
        ASSERT_NE(current[kRecord - 1], 0.0);
        endpoint->Release();

        CACPowerSource source;
        ASSERT_EQ(endpoint->Open(source), 0) << source.Session().GetLastErrorText();
        ASSERT_EQ(Line(source.Identify()), identity); // as the program does after opening
        for (const int n : {1, 480, kRecord}) {
            for (const bool isCurrent : {false, true}) {
                SCOPED_TRACE(std::to_string(n) + (isCurrent ? " current" : " voltage") + " samples");
                std::vector<double> values(static_cast<size_t>(n), std::nan(""));
                const short fetched = isCurrent ? source.FetchCurrentWaveform(values.data(), static_cast<short>(n))
                                                : source.FetchVoltageWaveform(values.data(), static_cast<short>(n));
                ASSERT_EQ(fetched, n) << source.Session().GetLastErrorText();
                const std::vector<double>& record = isCurrent ? current : voltage;
                EXPECT_EQ(values, std::vector<double>(record.begin(), record.begin() + n));
                EXPECT_EQ(Line(source.Identify()), identity);
            }
        }
        std::vector<double> spectrum(kHarmonics);
        EXPECT_EQ(source.FetchVoltageHarmonics(spectrum.data(), kHarmonics), kHarmonics);
        EXPECT_EQ(spectrum, harmonics);
        EXPECT_EQ(source.FetchVoltageAc(), voltageAc);
        EXPECT_EQ(Line(source.Identify()), identity);
        EXPECT_EQ(prompt.Texts(), std::vector<std::string>{});
        source.Close();
        ::unsetenv("ACSRC_COM3");
    }
}

} // namespace
