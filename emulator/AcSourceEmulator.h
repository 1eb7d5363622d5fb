#pragma once
// CAcSourceEmulator: a software AC power source that speaks the instrument's
// SCPI dialect, for hosts that carry its messages over a real interface.
//
//   FakeClock clock;
//   EmulatorConfig config;          // model 5203B, resistive 100 ohm load, GPIB
//   config.model = "5263";          // three outputs
//   config.options = 20;            // *OPT? 20: external input and FM
//   config.load.Parse("rectifier:50:0.002");
//   config.clock = &clock;
//   CAcSourceEmulator source(config);
//   source.Write("VOLT 120;:OUTP ON;:MEAS:VOLT:AC?", true);
//   char reply[64]; bool end = false;
//   size_t n = source.Read(reply, sizeof reply, end);   // "120\n", end = true
//
// Configuration (EmulatorConfig): the model text and option number decide the
// ratings and which commands exist (a missing feature answers -113); the load
// and the external device are fixed for the emulator's life; the interface
// picks the exchange rules below; the clock drives everything in time.
//
// Hosts
//   * Message-oriented (a GPIB library): Write() the bytes of a program
//     message and say with `end` whether the last byte carries END (EOI).
//     A message ends at END or at a newline. Read() then returns the reply up
//     to a buffer's size and tells with `endOfMessage` when the last byte (the
//     reply's newline) went out. A new message while a reply is still unread
//     discards it and queues -410; reading when nothing is queued queues -420
//     and returns no bytes. A reply whose only unread byte is its final
//     newline is dropped silently: a binary block read by its exact length
//     leaves just that byte behind. DeviceClear() empties the input and output
//     buffers, as the interface's device clear does.
//   * Byte streams (TCP, pseudo-terminal): Write() with end = false;
//     messages end at newlines. TakeOutput() hands over every reply byte
//     produced so far; replies are never interrupted and reading never
//     queues -420.
//   The interface given in the configuration picks the mode; SYST:REM and
//   SYST:LOC only work on the serial interface (603 elsewhere).
//
// Time
//   Everything that happens in time (slews, lists, pulses, trigger delays,
//   the digitiser) runs on the configured Clock; tests give a FakeClock and
//   advance it. The emulator looks at the clock whenever a host writes or
//   reads. A fetch of a record that is not complete yet returns at once with
//   the record as it will be: the emulator's time runs ahead of the clock, as
//   if the query had taken that long, and the clock catches up later.
//
// Bounds
//   A message longer than maxMessageBytes is discarded with -223; the reply
//   queue holds at most kMaxOutputBytes (-430 beyond). No input makes the
//   emulator allocate without bound, block or crash.
//
// Not thread-safe: one host thread at a time.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "CommandTree.h"
#include "ErrorQueue.h"
#include "ExternalDevice.h"
#include "LoadNetwork.h"
#include "ModelTable.h"
#include "ScpiLexer.h"
#include "ScpiParams.h"
#include "SourceModel.h"

class Clock;

// A number as "%.*g" prints it under the C locale (the form of every numeric reply).
std::string FormatReal(double value, int digits);
// A numeric reply: seven significant digits, infinity as the SCPI 9.9e37.
std::string FormatNumber(double value);

enum class HostInterface { Gpib, Serial, Lan };

struct EmulatorConfig {
    std::string model = "5203B"; // model text of *IDN?: 5201 ... 5275, 5201B to 5203B
    int options = 0;             // *OPT? value; 20 or 22 add the external input and FM
    std::string serialNumber = "EM000001";
    std::string firmware = "E.01.04";
    LoadConfig load;                   // what each output drives
    ExternalDeviceConfig externalDevice; // what the external input sees
    HostInterface interface = HostInterface::Gpib;
    Clock* clock = nullptr;          // nullptr: the program-wide clock service
    size_t maxMessageBytes = 1 << 20;
    // Older firmware: features of the model (ModelFeature bits) it lacks; a
    // command of a missing feature answers -113.
    unsigned missingFeatures = 0;
    // How many harmonics (from DC on) an array reply carries; some firmware
    // sends fewer than the 51 the source computes.
    int harmonicCount = 51;
};

class CAcSourceEmulator {
public:
    static constexpr std::string_view kManufacturer = "ORBECK-TELLIMAR";
    static constexpr size_t kMaxOutputBytes = 4 << 20;

    // Throws std::invalid_argument for a model the emulator does not know.
    explicit CAcSourceEmulator(const EmulatorConfig& config);
    ~CAcSourceEmulator();
    CAcSourceEmulator(const CAcSourceEmulator&) = delete;
    CAcSourceEmulator& operator=(const CAcSourceEmulator&) = delete;

    // --- hosts ----------------------------------------------------------------
    void Write(const char* data, size_t size, bool end);
    void Write(std::string_view text, bool end) { Write(text.data(), text.size(), end); }
    size_t Read(char* buffer, size_t maxBytes, bool& endOfMessage);
    void DeviceClear();
    std::string TakeOutput();
    bool HasOutput() const { return m_outputPos < m_output.size(); }
    // The reply bytes not read yet (a host that stops at a character looks ahead).
    std::string_view PendingOutput() const { return std::string_view(m_output).substr(m_outputPos); }
    // The status byte as a serial poll reads it (the bits of *STB?).
    int StatusByte();
    // The interface's group execute trigger: the same as *TRG.
    void Trigger();
    // A program serving several interfaces switches before feeding each one's bytes.
    void SetInterface(HostInterface host) { m_config.interface = host; }
    // Brings the emulator's time up to the clock (a host may call it while idle).
    void Poll();
    // Switches the source off and on: power-on settings, queues emptied.
    void PowerCycle();

    // Called with every complete message received and every reply produced
    // (fromHost false); binary replies are summarised.
    using TrafficLog = std::function<void(std::string_view text, bool fromHost)>;
    void SetTrafficLog(TrafficLog log) { m_log = std::move(log); }

    // --- diagnostics for tests ------------------------------------------------------
    CSourceModel& Model() { return *m_model; }
    const EmulatorConfig& Config() const { return m_config; }
    const CErrorQueue& Errors() const { return m_errors; }
    std::string Identity() const;

    // A call to one command: its parameters and the reply it builds.
    struct Call {
        const ScpiUnit& unit;
        std::string reply;
        bool binary = false;
        const std::vector<ScpiParam>& Params() const { return unit.params; }
    };

private:
    struct CommandDef;
    using Handler = int (CAcSourceEmulator::*)(Call&, int arg);

    void FinishMessage();
    void ProcessMessage(std::string_view message);
    int ExecuteUnit(const ScpiUnit& unit, Call& call);
    int ExecuteCommon(const ScpiUnit& unit, Call& call);
    double ClockSeconds();
    void Log(std::string_view text, bool fromHost);
    bool StreamHost() const { return m_config.interface != HostInterface::Gpib; }

    static std::vector<CommandDef> BuildCommands();
    static const std::vector<CommandDef>& Commands();
    static const CCommandTree& Tree();

    // Targets of a setting: every active output when coupled, else the selected one.
    std::vector<int> SettingOutputs() const;
    static int ExpectParams(const Call& call, size_t count);
    static int ExpectParams(const Call& call, size_t min, size_t max);
    NumericRange RangeFor(int param) const;

    // Source settings (EmulatorSourceCommands.cpp)
    int CmdLevel(Call& call, int param);
    int CmdTriggered(Call& call, int param);
    // The immediate (CmdLevel) or triggered (CmdTriggered) value of a parameter.
    int LevelCommand(Call& call, int param, bool triggered);
    int CmdMode(Call& call, int param);
    int CmdList(Call& call, int param);
    int CmdListPoints(Call& call, int param);
    int CmdCurrentLimit(Call& call, int);
    int CmdRange(Call& call, int);
    int CmdClippedSine(Call& call, int);
    int CmdDwell(Call& call, int);
    int CmdListTtlt(Call& call, int);
    int CmdListCount(Call& call, int);
    int CmdListStep(Call& call, int);
    int CmdPulse(Call& call, int which);
    int CmdFm(Call& call, int which);
    int CmdInstrumentSelect(Call& call, int);
    int CmdInstrumentCouple(Call& call, int);
    int CmdOutputState(Call& call, int);
    int CmdOutputCoupling(Call& call, int);
    int CmdPowerOn(Call& call, int);
    int CmdTtltState(Call& call, int);
    int CmdTtltSource(Call& call, int);
    int CmdImpedance(Call& call, int which);
    int ApplyLevel(int param, bool triggered, double value, int shape);
    std::string ShapeName(double id) const;
    int ParseShape(const ScpiParam& param, int& id) const;

    // Trigger system and measurements (EmulatorMeasureCommands.cpp)
    int CmdInitiate(Call& call, int sequence);
    int CmdInitContinuous(Call& call, int);
    int CmdTrigger(Call& call, int sequence);
    int CmdTriggerSource(Call& call, int sequence);
    int CmdTriggerDelay(Call& call, int);
    int CmdSyncSource(Call& call, int);
    int CmdSyncPhase(Call& call, int);
    int CmdAbort(Call& call, int);
    int CmdSampleInterval(Call& call, int);
    int CmdOffsetPoints(Call& call, int);
    int CmdInputSelect(Call& call, int);
    int CmdFormat(Call& call, int);
    int CmdByteOrder(Call& call, int);
    int CmdScalar(Call& call, int what);
    int CmdHarmonicScalar(Call& call, int what);
    int CmdRank(Call& call, int);
    int CmdCrossing(Call& call, int);
    int CmdAbsoluteCrossing(Call& call, int);
    int CmdArray(Call& call, int what);
    int PrepareRecord(int arg);
    std::vector<double> ArrayValues(int quantity, int input);
    void AppendArray(Call& call, const std::vector<double>& values) const;

    // System, common and waveform commands (EmulatorSystemCommands.cpp)
    int CmdSystemError(Call& call, int);
    int CmdSystemVersion(Call& call, int);
    int CmdSystemConfig(Call& call, int);
    int CmdOutputCount(Call& call, int);
    int CmdRemote(Call& call, int);
    int CmdTraceData(Call& call, int);
    int CmdTraceDefine(Call& call, int);
    int CmdTraceDelete(Call& call, int);
    int CmdTraceCatalog(Call& call, int);
    bool ShapeInUse(int id) const;

    EmulatorConfig m_config;
    Clock* m_clock = nullptr;
    uint32_t m_lastTicks = 0;
    uint64_t m_clockMilliseconds = 0;
    CErrorQueue m_errors;
    std::unique_ptr<CSourceModel> m_model;

    std::string m_input;
    bool m_inputOverflow = false;
    std::string m_output;
    size_t m_outputPos = 0;
    std::vector<ScpiToken> m_path;
    TrafficLog m_log;

    // Settings of the SCPI front end itself.
    int m_selected = 0;       // INST:NSEL - 1
    bool m_coupled = false;   // INST:COUP ALL
    bool m_binary = false;    // FORM:DATA REAL
    bool m_swapped = false;   // FORM:BORD SWAP
    int m_eventStatusEnable = 0;
    int m_serviceRequestEnable = 0;
    int m_eventStatus = 0;
};
