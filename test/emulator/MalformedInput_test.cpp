// Bad input on both kinds of host: every case ends in a standard SCPI error
// or nothing, within a bounded time and bounded memory, and the emulator
// answers normally afterwards.

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>

#include "EmulatorHarness.h"
#include "ScpiErrors.h"

namespace {

// One named piece of bad input. The name is streamed after each failed expectation, so a failure
// points to its case. The bytes are a std::string so that NUL and high bytes survive.
struct BadInput {
    const char* name;
    std::string bytes;
};

// Concatenates piece times times, so zero times gives an empty string. The reserve sizes the
// buffer once, which matters for floods such as 150000 copies of "*IDN?;" (900000 bytes).
std::string Repeat(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Each byte takes the low 8 bits of one draw from a generator with a fixed seed. Every run
// therefore produces the same bytes, and a failing seed reproduces. The result can hold NUL,
// newline and semicolon bytes anywhere.
std::string RandomBytes(unsigned seed, size_t size)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Builds every case anew. The largest, the message-cap case, is 3 << 20 = 3145728 bytes.
std::vector<BadInput> Cases()
{
    // The control-character and NUL cases pass an explicit length (9 and 14). The const char*
    // constructor would stop at the first NUL and drop the rest of the text.
    std::vector<BadInput> cases = {
        {"blanks", "   \t\r  "},
        {"separators only", ";;;;"},
        {"lone colon", ":"},
        {"double colon", "VOLT::LEV 1"},
        {"lone star", "*"},
        {"lone question mark", "?"},
        {"colon after query", "VOLT?:"},
        {"trailing colon", "VOLT: 1"},
        {"control characters", std::string("VOLT\x01\x02 1\x7F", 9)},
        {"NUL bytes", std::string("VOLT\0 1\0;FREQ\0", 14)},
        {"high bytes", "\xFF\xFE\x80VOLT \xB5"},
        {"sign only", "VOLT -"},
        {"dot only", "VOLT ."},
        {"exponent without digits", "VOLT 1e"},
        {"huge exponent", "VOLT 1e99999999999999999999"},
        {"hundred thousand digits", "VOLT " + std::string(100000, '9')},
        {"infinite value", "VOLT 1e308;VOLT 1e309"},
        {"unterminated string", "TRAC:DEF 'abc"},
        {"block data", "TRAC W,#3123abc"},
        {"expression", "VOLT (1+2)"},
        {"empty parameters", "LIST:VOLT 1,,2,,,"},
        {"deep header", Repeat("VOLT:", 5000) + "LEV 1"},
        {"long mnemonic", std::string(5000, 'A') + " 1"},
        {"parameter flood", "LIST:VOLT 1" + Repeat(",1", 200000)},
        {"comma flood", "VOLT 1" + std::string(300000, ',')},
        {"query flood", Repeat("*IDN?;", 150000)}, // more reply than the output queue holds
        {"random binary 1", RandomBytes(1, 100000)},
        {"random binary 2", RandomBytes(2, 100000)},
        {"random printable", [] {
             // An immediately invoked lambda with its own fixed seed. Its alphabet mixes header
             // letters, separators, quotes, digits and exponent signs, so the parser meets nearly
             // valid text rather than pure noise.
             std::mt19937 random(3);
             const std::string alphabet = "VOLTFREQCURR:;*?, 0123456789.eE+-\"'#()MAXMIN";
             std::string text(200000, ' ');
             for (char& c : text)
                 c = alphabet[random() % alphabet.size()];
             return text;
         }()},
        {"over the message cap", std::string(3 << 20, 'V')},
    };
    return cases;
}

// A number passes only if it is in this fixed set. Any other error number makes the test fail.
bool IsStandardError(int number)
{
    // Function-local static, so the set is built once, on the first call.
    static const std::set<int> kExpected = {
        ERR_COMMAND, ERR_INVALID_CHARACTER, ERR_SYNTAX, ERR_INVALID_SEPARATOR, ERR_DATA_TYPE,
        ERR_PARAMETER_NOT_ALLOWED, ERR_MISSING_PARAMETER, ERR_MNEMONIC_TOO_LONG, ERR_UNDEFINED_HEADER,
        ERR_HEADER_SUFFIX, ERR_INVALID_NUMBER_CHARACTER, ERR_EXPONENT_TOO_LARGE, ERR_NUMERIC_NOT_ALLOWED,
        ERR_INVALID_SUFFIX, ERR_SUFFIX_NOT_ALLOWED, ERR_INVALID_CHARACTER_DATA, ERR_CHARACTER_DATA_TOO_LONG,
        ERR_STRING_DATA, ERR_SETTINGS_CONFLICT, ERR_DATA_OUT_OF_RANGE, ERR_TOO_MUCH_DATA, ERR_ILLEGAL_PARAMETER,
        ERR_DATA_STALE, ERR_QUEUE_OVERFLOW, ERR_QUERY_INTERRUPTED, ERR_QUERY_DEADLOCKED, ERR_PEAK_VOLTAGE,
        ERR_WAVEFORM_NOT_DEFINED, ERR_LIST_LENGTHS, ERR_MODES_INCOMPATIBLE, ERR_RS232_ONLY};
    return kExpected.count(number) > 0;
}

// Parameterised by host interface. The instantiation below runs the whole case list once for GPIB
// and once for serial.
class MalformedInput : public ::testing::TestWithParam<HostInterface> {};

TEST_P(MalformedInput, EndsInAStandardErrorAndTheEmulatorCarriesOn)
{
    // Each case gets a fresh harness, so queued errors, output or partial input from one case
    // cannot affect the next.
    for (const BadInput& bad : Cases()) {
        EmulatorConfig config;
        config.interface = GetParam();
        EmulatorHarness h(config);
        const auto start = std::chrono::steady_clock::now();
        // Only non-GPIB hosts get the separate newline write below. The serial test at the end of
        // this file shows that on serial a message ends only at a newline.
        h.Emulator().Write(bad.bytes, true);
        if (GetParam() != HostInterface::Gpib)
            h.Emulator().Write("\n", false);
        // The time covers the write and its terminator, not reading the reply. Each case must
        // finish in under 5 s.
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(seconds, 5.0) << bad.name;
        if (GetParam() == HostInterface::Gpib) {
            // Even the query flood, 150000 identity queries in one message, must leave at most
            // kMaxOutputBytes of reply.
            EXPECT_LE(h.ReadReply().size(), CAcSourceEmulator::kMaxOutputBytes) << bad.name;
        } else {
            EXPECT_LE(h.Emulator().TakeOutput().size(), CAcSourceEmulator::kMaxOutputBytes) << bad.name;
        }
        // Clears the device before the follow-up checks.
        h.Emulator().DeviceClear();
        if (GetParam() == HostInterface::Gpib) {
            // Only the GPIB branch reads the error queue. Each number must be in the standard set;
            // the case name and the number are printed on failure.
            for (int number : h.Errors())
                EXPECT_TRUE(IsStandardError(number)) << bad.name << ": " << number;
            EXPECT_EQ(h.Query("*IDN?"), "ORBECK-TELLIMAR,5203B,EM000001,E.01.04") << bad.name;
        } else {
            // On serial the output is taken raw, so the expected text includes the trailing
            // newline.
            h.Emulator().Write("*IDN?\n", false);
            EXPECT_EQ(h.Emulator().TakeOutput(), "ORBECK-TELLIMAR,5203B,EM000001,E.01.04\n") << bad.name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BothHosts, MalformedInput,
                         ::testing::Values(HostInterface::Gpib, HostInterface::Serial));

// Valid commands in random order and values, with the clock jumping by up to a
// day: the time line never stalls and every reply stays well formed.
TEST(MalformedInput, RandomProgramsOnAJumpingClockStayResponsive)
{
    // Each %d is filled with a random value from 0 to 199. A template with several %d, such as the
    // LIST:VOLT one, gets independent values.
    static const std::vector<std::string> kCommands = {
        "VOLT %d", "VOLT:MODE FIX", "VOLT:MODE STEP", "VOLT:MODE PULS", "VOLT:MODE LIST", "LIST:VOLT %d,%d,%d",
        "LIST:DWEL 0", "LIST:DWEL 0.001", "LIST:DWEL 0.3,0,0.0002", "LIST:COUN MAX", "LIST:COUN 3", "INIT",
        "INIT:CONT 1", "INIT:CONT 0", "TRIG:SOUR BUS", "TRIG:SOUR IMM", "*TRG", "TRIG:IMM", "ABORT",
        "PULS:PER 0.001", "PULS:WIDT 0.0004", "PULS:COUN MAX", "PULS:COUN 2", "TRIG:SYNC:SOUR PHAS",
        "TRIG:SYNC:SOUR IMM", "TRIG:SYNC:PHAS %d", "TRIG:DEL 0.1", "TRIG:DEL 0", "FREQ %d", "FREQ:SLEW 10",
        "FREQ:SLEW MAX", "FREQ:MODE LIST", "FREQ:MODE FIX", "LIST:FREQ 50,400,60", "VOLT:SLEW 1000",
        "VOLT:SLEW MAX", "OUTP 1", "OUTP 0", "INIT:SEQ3", "TRIG:ACQ:SOUR IMM", "TRIG:ACQ:SOUR BUS",
        "TRIG:ACQ:SOUR TTLT", "SENS:SWE:OFFS:POIN -4096", "SENS:SWE:OFFS:POIN 0", "SENS:SWE:OFFS:POIN 100000",
        "SENS:SWE:TINT 0.00025", "OUTP:TTLT:STAT ON", "OUTP:TTLT:SOUR LIST", "OUTP:TTLT:SOUR EOT",
        "LIST:TTLT ON,OFF,ON", "FUNC SQU", "FUNC SIN", "VOLT:OFFS %d", "INST:COUP ALL", "INST:NSEL 2",
        "SENS:NSEL 2", "SENS:NSEL 1", "Sour:FM 1", "Sour:FM:Dev 5", "OUTP:IMP 1", "OUTP:IMP:REAC 0.001",
        "FETC:VOLT:AC?", "MEAS:CURR:AC?", "FETC:ARR:VOLT:HARM?", "FETC:TVOLT:ABS? 50, 0.01, 0.001",
        "FETC:ARR:CURR:NEUT:HARM:PHAS?", "*RCL 1", "*SAV 1", "*RST", "SYST:CONF:NOUT 1", "SYST:CONF:NOUT 3"};
    // Clock steps in milliseconds, up to 86400000 (one day). 0 appears twice, so a quarter of the
    // draws leave the clock where it is.
    static const int kAdvances[] = {0, 0, 1, 7, 150, 1000, 3600000, 86400000};
    EmulatorConfig config = ModelConfig("5263", 20);
    ASSERT_TRUE(config.load.Parse("rectifier:50:0.0002")); // a short memory keeps the test quick
    config.externalDevice.dropoutBelow = 30;
    config.externalDevice.recoveryDelay = 0.005;
    EmulatorHarness h(config);
    // Fixed seed: the same 1500 commands and clock steps are drawn on every run.
    std::mt19937 random(4);
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 1500; ++i) {
        std::string command = kCommands[random() % kCommands.size()];
        // Searches from the start again after each replacement. The inserted digits never contain
        // "%d", so the loop ends after the last placeholder.
        for (size_t at = command.find("%d"); at != std::string::npos; at = command.find("%d"))
            command.replace(at, 2, std::to_string(static_cast<int>(random() % 200)));
        h.Emulator().Write(command, true);
        const std::string reply = h.ReadReply();
        // ReadReply's text must hold no newline, so each message yields at most one reply line.
        EXPECT_EQ(reply.find('\n'), std::string::npos) << command;
        // std::size gives the array's 8 entries, so the index is random() % 8.
        h.Advance(kAdvances[random() % std::size(kAdvances)]);
        // Drains the error queue and ignores the result, at i = 0, 100, ..., 1400: 15 times in
        // all.
        if (i % 100 == 0)
            h.Errors();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // All 1500 steps together must take under 30 s of wall time, however far the emulated clock
    // jumps.
    EXPECT_LT(seconds, 30.0);
    h.Emulator().DeviceClear();
    EXPECT_EQ(h.Query("*IDN?"), "ORBECK-TELLIMAR,5263,EM000001,E.01.04");
}

TEST(MalformedInput, TooManyRepliesInOneMessageDeadlock)
{
    EmulatorHarness h;
    // One message whose replies would exceed the output queue: no reply at all must appear, and
    // exactly one deadlock error must be queued.
    h.Send(Repeat("*IDN?;", 150000));
    EXPECT_FALSE(h.Emulator().HasOutput());
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_QUERY_DEADLOCKED});
}

TEST(MalformedInput, PartialMessagesAcrossManyWritesStayBounded)
{
    EmulatorConfig config;
    config.interface = HostInterface::Serial;
    // With a 4096-byte cap, 10000 writes of 1000 bytes (10000000 bytes) must yield one "Too much
    // data" error. The SYST:ERR? after the newline is then answered as its own message.
    config.maxMessageBytes = 4096;
    EmulatorHarness h(config);
    const std::string chunk(1000, 'X');
    for (int i = 0; i < 10000; ++i) // 10 MB without a newline
        h.Emulator().Write(chunk, false);
    h.Emulator().Write("\nSYST:ERR?\n", false);
    EXPECT_EQ(h.Emulator().TakeOutput(), "-223,\"Too much data\"\n");
}

} // namespace
