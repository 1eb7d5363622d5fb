// The LAN raw socket beside other clients of the same emulator: a query
// round trip (*IDN?) and a 4096-value binary waveform fetch (16 kB block)
// through
//   Ours     the program's session on the LAN type (CInstrumentIO)
//   Bare     a bare C++ client: blocking send and recv on a TCP socket
//   PyVisa   PyVISA with pyvisa-py, run as a subprocess that times each
//            operation itself (perf_counter around a loop), so the
//            interpreter's start is not counted
// All talk to one acsrc-emu --tcp on 127.0.0.1, one client at a time.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <cstdio>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "EmuProcess.h"
#include "io/InstrumentIO.h"

namespace {

constexpr int kSamples = 4096;
constexpr int kBlockBytes = 4 * kSamples + 7; // "#516384" and the floats
// MEAS:ARR:VOLT? takes an acquisition and answers in text. The rest switches replies to floats
// with swapped byte order, so FETC:ARR:VOLT? then returns that acquisition as a block.
constexpr const char* kSetup = "MEAS:ARR:VOLT?;:FORM:DATA REAL;BORD SWAP";
constexpr const char* kFetch = "FETC:ARR:VOLT?";
// Timed operations per PyVISA subprocess run.
constexpr int kPyVisaOperations = 200;

// One emulator for the whole run.
class Emulator {
public:
    // Started on first use and kept until the process ends. Every benchmark talks to this same
    // emulator, so each must leave the emulator's state as it found it.
    static Emulator& Get()
    {
        static Emulator emulator;
        return emulator;
    }
    int Port() const { return m_port; }
    std::string Address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    // Port 0 lets the system pick a free port. The emulator prints the port it got, which is read
    // here as the digits after the last colon.
    Emulator() : m_emu(ACSRC_EMU_PATH, {"--tcp", "0"})
    {
        const std::string line = m_emu.Line();
        m_port = std::atoi(line.c_str() + line.rfind(':') + 1);
    }
    EmuProcess m_emu;
    int m_port = 0;
};

void OurQuery(benchmark::State& state)
{
    CInstrumentIO io;
    if (io.OpenGpib(Lan, Emulator::Get().Address(), 5, 5000) != IO_OK) {
        state.SkipWithError(io.GetLastErrorText().c_str());
        return;
    }
    std::string reply;
    for (auto _ : state) {
        if (io.Query("*IDN?", reply, 256) != IO_OK)
            state.SkipWithError(io.GetLastErrorText().c_str());
        benchmark::DoNotOptimize(reply);
    }
}

void OurBlock(benchmark::State& state)
{
    CInstrumentIO io;
    if (io.OpenGpib(Lan, Emulator::Get().Address(), 5, 5000) != IO_OK) {
        state.SkipWithError(io.GetLastErrorText().c_str());
        return;
    }
    std::string reply;
    io.Query(kSetup, reply, 1 << 20); // an acquisition to fetch from (its text reply is dropped)
    std::vector<uint8_t> block(kBlockBytes);
    for (auto _ : state) {
        int count = 0;
        // ReadRaw must return exactly kBlockBytes, 16391 bytes. A short read or any failed step
        // skips the benchmark.
        if (io.Write(kFetch) != IO_OK || io.ReadRaw(block.data(), kBlockBytes, count) != IO_OK || count != kBlockBytes)
            state.SkipWithError(io.GetLastErrorText().c_str());
        benchmark::DoNotOptimize(block.data());
    }
    // Restores text replies on the shared emulator for the benchmarks that follow.
    io.Write("FORM:DATA ASCII");
}

// A blocking TCP client with no more than the protocol needs.
class BareClient {
public:
    BareClient()
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(Emulator::Get().Port()));
        ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        // TCP_NODELAY is set before connecting, so each short query goes out at once instead of
        // waiting to coalesce with later data.
        const int yes = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // On failure the descriptor is closed and set to -1, so Ok() reports false and the
        // destructor closes nothing.
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~BareClient()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }
    // Makes a single send call and returns true only when that call accepted the whole text.
    bool Send(const std::string& text) { return ::send(m_fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()); }
    // Up to and including a newline.
    bool ReceiveLine(std::string& line)
    {
        line.clear();
        char buffer[4096];
        // Keeps reading until the data ends in a newline. recv returning 0 (peer closed) or an
        // error fails the line.
        while (line.empty() || line.back() != '\n') {
            const ssize_t n = ::recv(m_fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return false;
            line.append(buffer, static_cast<size_t>(n));
        }
        return true;
    }
    // Loops over partial receives until all size bytes have arrived, since a block can come in
    // several pieces.
    bool ReceiveExactly(char* data, size_t size)
    {
        size_t got = 0;
        while (got < size) {
            const ssize_t n = ::recv(m_fd, data + got, size - got, 0);
            if (n <= 0)
                return false;
            got += static_cast<size_t>(n);
        }
        return true;
    }

private:
    int m_fd = -1;
};

void BareQuery(benchmark::State& state)
{
    BareClient client;
    if (!client.Ok()) {
        state.SkipWithError("no connection");
        return;
    }
    std::string reply;
    for (auto _ : state) {
        if (!client.Send("*IDN?\n") || !client.ReceiveLine(reply))
            state.SkipWithError("query failed");
        benchmark::DoNotOptimize(reply);
    }
}

void BareBlock(benchmark::State& state)
{
    BareClient client;
    if (!client.Ok()) {
        state.SkipWithError("no connection");
        return;
    }
    std::string reply;
    client.Send(std::string(kSetup) + "\n");
    // Consumes the setup query's text reply so that it is not taken for the start of the first
    // block.
    client.ReceiveLine(reply);
    // 16391 + 1 = 16392 bytes, so each fetch also consumes its newline and the next fetch starts
    // on a block header.
    std::vector<char> block(kBlockBytes + 1); // and the newline after it
    for (auto _ : state) {
        if (!client.Send(std::string(kFetch) + "\n") || !client.ReceiveExactly(block.data(), block.size()))
            state.SkipWithError("fetch failed");
        benchmark::DoNotOptimize(block.data());
    }
    client.Send("FORM:DATA ASCII\n");
}

// Seconds per operation, as the PyVISA client measured them; <0 on failure.
double PyVisaSecondsPerOperation(bool block)
{
    const std::string port = std::to_string(Emulator::Get().Port());
    // datatype "f" reads 4-byte floats, and is_big_endian=False reads them low byte first.
    const std::string operation = block ? std::string("s.query_binary_values(\"") + kFetch +
                                              "\", datatype=\"f\", is_big_endian=False)"
                                        : std::string("s.query(\"*IDN?\")");
    // The script sets newline terminations and sends the same setup query. It makes one untimed
    // warm-up call, prints the mean seconds of kPyVisaOperations calls, then restores text
    // replies.
    const std::string script = "import time, pyvisa\n"
                               "rm = pyvisa.ResourceManager(\"@py\")\n"
                               "s = rm.open_resource(\"TCPIP0::127.0.0.1::" + port + "::SOCKET\")\n"
                               "s.read_termination = \"\\n\"\n"
                               "s.write_termination = \"\\n\"\n"
                               "s.timeout = 5000\n"
                               "s.query(\"" + std::string(kSetup) + "\")\n"
                               "op = lambda: " + operation + "\n"
                               "op()\n"
                               "start = time.perf_counter()\n"
                               "for _ in range(" + std::to_string(kPyVisaOperations) + "):\n"
                               "    op()\n"
                               "print((time.perf_counter() - start) / " + std::to_string(kPyVisaOperations) + ")\n"
                               "s.write(\"FORM:DATA ASCII\")\n"
                               "s.close()\n";
    // The process id keeps concurrent runs from sharing one script file.
    const std::string path = "/tmp/acsrc-lan-bench-" + std::to_string(::getpid()) + ".py";
    if (FILE* file = std::fopen(path.c_str(), "w")) {
        std::fputs(script.c_str(), file);
        std::fclose(file);
    }
    // stderr is discarded. If python3 or pyvisa is missing, nothing numeric is printed and the
    // result stays -1.
    FILE* pipe = ::popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r");
    double seconds = -1;
    if (pipe) {
        if (std::fscanf(pipe, "%lf", &seconds) != 1)
            seconds = -1;
        ::pclose(pipe);
    }
    ::unlink(path.c_str());
    return seconds;
}

void PyVisa(benchmark::State& state, bool block)
{
    // Each iteration runs a whole subprocess. SetIterationTime reports PyVISA's own per-operation
    // mean, so the result is time per operation, not the subprocess's run time.
    for (auto _ : state) {
        const double seconds = PyVisaSecondsPerOperation(block);
        if (seconds < 0) {
            state.SkipWithError("PyVISA with pyvisa-py failed (python3-pyvisa-py installed?)");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void PyVisaQuery(benchmark::State& state) { PyVisa(state, false); }
void PyVisaBlock(benchmark::State& state) { PyVisa(state, true); }

} // namespace

BENCHMARK(OurQuery)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareQuery)->Unit(benchmark::kMicrosecond);
// Three iterations mean three subprocesses of 200 timed operations each. Manual time keeps the
// interpreter's start out of the figure.
BENCHMARK(PyVisaQuery)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3);
BENCHMARK(OurBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(PyVisaBlock)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(3);
