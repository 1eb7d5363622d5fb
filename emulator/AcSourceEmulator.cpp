/*
 * The emulator's core turns host bytes into SCPI messages, runs them and queues the replies. Write
 * collects bytes into m_input until a newline or END, FinishMessage hands each message to
 * ProcessMessage, and ProcessMessage lexes it into units that ExecuteUnit resolves through the
 * command tree or ExecuteCommon handles. Joined replies are appended to m_output, which Read
 * drains through m_outputPos and TakeOutput hands over whole. Messages, reads, triggers and power
 * cycles first call Poll, so the source model has caught up with the clock before anything looks
 * at it.
 */
#include "AcSourceEmulator.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "EmulatorCommands.h"
#include "ScpiErrors.h"
#include "platform/Clock.h"
#include "platform/Format.h"
#include "platform/Text.h"

CAcSourceEmulator::CAcSourceEmulator(const EmulatorConfig& config) : m_config(config)
{
    std::optional<ModelInfo> model = LookUpModel(config.model, config.options);
    if (!model)
        throw std::invalid_argument("unknown model \"" + config.model + "\"; known models: " + KnownModels());
    // Features the configured firmware lacks are cleared here, so their commands fail the check in
    // ExecuteUnit with an undefined header.
    model->features &= ~config.missingFeatures;
    m_clock = config.clock != nullptr ? config.clock : &CurrentClock();
    // The first ClockSeconds call then counts only the time since construction.
    m_lastTicks = m_clock->NowTicks();
    m_model = std::make_unique<CSourceModel>(*model, config.load, config.externalDevice, m_errors);
    m_model->PowerOn();
}

CAcSourceEmulator::~CAcSourceEmulator() = default;

std::string CAcSourceEmulator::Identity() const
{
    return std::string(kManufacturer) + "," + m_model->Model().model + "," + m_config.serialNumber + "," +
           m_config.firmware;
}

double CAcSourceEmulator::ClockSeconds()
{
    const uint32_t now = m_clock->NowTicks();
    // The unsigned 32-bit difference survives tick wraparound: last 0xFFFFFFF0 and now 0x10 give
    // 0x20, 32 ms. The 64-bit total keeps growing past the 32-bit limit.
    m_clockMilliseconds += static_cast<uint32_t>(now - m_lastTicks);
    m_lastTicks = now;
    return static_cast<double>(m_clockMilliseconds) / 1000.0;
}

void CAcSourceEmulator::Poll() { m_model->AdvanceTo(ClockSeconds()); }

void CAcSourceEmulator::PowerCycle()
{
    // The model is brought up to the clock before it is powered on again.
    Poll();
    DeviceClear();
    m_errors.Clear();
    // Event bits raised before the cycle are taken and dropped, so only the power-on bit set below
    // is reported.
    m_errors.TakeEventBits();
    m_model->PowerOn();
    m_selected = 0;
    m_coupled = false;
    m_binary = false;
    m_swapped = false;
    m_eventStatus = 0x80; // power on
}

void CAcSourceEmulator::Log(std::string_view text, bool fromHost)
{
    if (m_log)
        m_log(text, fromHost);
}

// --- hosts ------------------------------------------------------------------------------

void CAcSourceEmulator::Write(const char* data, size_t size, bool end)
{
    size_t pos = 0;
    while (pos < size) {
        const auto* newline = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
        const size_t stop = newline != nullptr ? static_cast<size_t>(newline - data) : size;
        if (!m_inputOverflow) {
            // The room left is maxMessageBytes minus what is buffered, and m_input never grows
            // past that limit. With a limit of 10 and 8 bytes held, a 3-byte piece overflows. From
            // then on, bytes are dropped until the message ends.
            if (stop - pos > m_config.maxMessageBytes - m_input.size()) {
                m_inputOverflow = true;
                // Swapping with an empty string also releases the buffer's memory.
                std::string().swap(m_input);
            } else {
                m_input.append(data + pos, stop - pos);
            }
        }
        pos = stop;
        if (newline != nullptr) {
            ++pos;
            FinishMessage();
        }
    }
    // END alone, after a newline already finished the message, leaves nothing to process and makes
    // no empty message.
    if (end && (!m_input.empty() || m_inputOverflow))
        FinishMessage();
}

void CAcSourceEmulator::FinishMessage()
{
    std::string message;
    message.swap(m_input);
    if (m_inputOverflow) {
        m_inputOverflow = false;
        Poll();
        m_errors.Push(ERR_TOO_MUCH_DATA);
        Log("<message too long, discarded>", true);
        return;
    }
    ProcessMessage(message);
}

size_t CAcSourceEmulator::Read(char* buffer, size_t maxBytes, bool& endOfMessage)
{
    endOfMessage = false;
    Poll();
    const size_t available = m_output.size() - m_outputPos;
    // Only a GPIB host gets -420 for reading with nothing queued. Stream hosts just receive no
    // bytes.
    if (available == 0) {
        if (!StreamHost())
            m_errors.Push(ERR_QUERY_UNTERMINATED);
        return 0;
    }
    const size_t count = std::min(available, maxBytes);
    std::memcpy(buffer, m_output.data() + m_outputPos, count);
    m_outputPos += count;
    // Once the last byte has gone out, the buffer resets, so the next reply starts at offset 0 and
    // endOfMessage marks exactly one reply's end.
    if (m_outputPos == m_output.size()) {
        endOfMessage = true;
        m_output.clear();
        m_outputPos = 0;
    }
    return count;
}

std::string CAcSourceEmulator::TakeOutput()
{
    std::string taken = m_output.substr(m_outputPos);
    m_output.clear();
    m_outputPos = 0;
    return taken;
}

int CAcSourceEmulator::StatusByte()
{
    // Pending error-queue event bits are folded into the event register first, so reading the
    // status byte does not lose them.
    m_eventStatus |= m_errors.TakeEventBits();
    int status = 0;
    if (!m_errors.Empty())
        status |= 0x04;
    if (HasOutput())
        status |= 0x10;
    if (m_eventStatus & m_eventStatusEnable)
        status |= 0x20;
    // The service-request bit summarises the others: with errors queued and an SRE of 4, the
    // result is 0x04|0x40 = 0x44.
    if (status & m_serviceRequestEnable)
        status |= 0x40;
    return status;
}

void CAcSourceEmulator::Trigger()
{
    Poll();
    m_model->TriggerTransient(true);
    m_model->TriggerAcquisition(true);
}

void CAcSourceEmulator::DeviceClear()
{
    std::string().swap(m_input);
    m_inputOverflow = false;
    m_output.clear();
    m_outputPos = 0;
    // Clearing the path makes the next header start from the root.
    m_path.clear();
}

// --- messages ---------------------------------------------------------------------------

namespace {

bool IsPrintable(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 0x20 && u < 0x7F) || c == '\t';
    });
}

} // namespace

void CAcSourceEmulator::ProcessMessage(std::string_view message)
{
    Poll();
    // A blank message does nothing, and it does not discard an unread reply.
    if (TrimBoth(message).empty())
        return;
    if (!StreamHost() && HasOutput()) {
        // The controller sent a new message without reading the whole reply.
        if (std::string_view(m_output).substr(m_outputPos) != "\n")
            m_errors.Push(ERR_QUERY_INTERRUPTED);
        m_output.clear();
        m_outputPos = 0;
    }
    Log(message, true);
    // Each message starts its relative headers from the root.
    m_path.clear();

    CScpiLexer lexer(message);
    ScpiUnit unit;
    int lexError = ERR_NONE;
    std::string reply;
    bool anyReply = false;
    bool binary = false;
    while (lexer.Next(unit, lexError)) {
        Call call{unit, {}, false};
        const int error = ExecuteUnit(unit, call);
        // A query that succeeded always answers, if only with an empty list.
        if (unit.query && (error == ERR_NONE || !call.reply.empty())) {
            if (anyReply)
                reply += ';';
            reply += call.reply;
            anyReply = true;
            binary = binary || call.binary;
        }
        // Units already run keep their effects. Past the output limit, the message's whole reply
        // is dropped and its remaining units are skipped.
        if (m_output.size() - m_outputPos + reply.size() > kMaxOutputBytes) {
            m_errors.Push(ERR_QUERY_DEADLOCKED);
            reply.clear();
            anyReply = false;
            break;
        }
        if (error != ERR_NONE) {
            m_errors.Push(error);
            // A command error stops the message. Other errors are queued and the later units still
            // run.
            if (IsCommandError(error))
                break;
        }
    }
    // The lexer's error is queued after the errors of the units it did deliver.
    if (lexError != ERR_NONE)
        m_errors.Push(lexError);
    if (!anyReply)
        return;
    reply += '\n';
    if (m_log) {
        // The log leaves out the final newline, but the byte count of a binary reply includes it.
        const std::string_view text = std::string_view(reply).substr(0, reply.size() - 1);
        if (!binary && IsPrintable(text))
            Log(text, false);
        else
            Log(Format("<%zu bytes of binary data>", reply.size()), false);
    }
    m_output += reply;
}

int CAcSourceEmulator::ExecuteUnit(const ScpiUnit& unit, Call& call)
{
    if (unit.common)
        return ExecuteCommon(unit, call);
    std::vector<ScpiToken> header;
    if (!unit.absolute)
        header = m_path;
    // A relative unit extends the path left by the previous unit: after "SOUR:VOLT 1", "CURR 2"
    // looks up SOUR:CURR.
    header.insert(header.end(), unit.tokens.begin(), unit.tokens.end());
    const int id = Tree().Find(header);
    // The path becomes the header without its last token, even when the lookup fails.
    header.pop_back();
    m_path = std::move(header);
    if (id < 0)
        return ERR_UNDEFINED_HEADER;
    const CommandDef& def = Commands()[static_cast<size_t>(id)];
    if (def.feature != 0 && !m_model->Model().Has(def.feature))
        return ERR_UNDEFINED_HEADER;
    // A command without a set form, or without a query form, rejects that form as an undefined
    // header.
    if (unit.query ? !def.query : !def.set)
        return ERR_UNDEFINED_HEADER;
    return (this->*def.handler)(call, def.arg);
}

int CAcSourceEmulator::ExpectParams(const Call& call, size_t count) { return ExpectParams(call, count, count); }

int CAcSourceEmulator::ExpectParams(const Call& call, size_t min, size_t max)
{
    // Too many parameters is checked before too few, so a count above max answers -108 even when
    // min is larger.
    if (call.Params().size() > max)
        return ERR_PARAMETER_NOT_ALLOWED;
    if (call.Params().size() < min)
        return ERR_MISSING_PARAMETER;
    return ERR_NONE;
}

std::string FormatNumber(double value)
{
    // NaN is not below zero, so it is also sent as the positive value.
    if (!std::isfinite(value))
        value = value < 0 ? -kImmediateSlew : kImmediateSlew;
    return FormatReal(value, 7);
}

std::string FormatReal(double value, int digits)
{
    // Like "%.*g", without the cost of the locale-safe printf.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, digits);
    return std::string(text, result.ptr);
}

std::vector<int> CAcSourceEmulator::SettingOutputs() const
{
    // Coupled settings go to every output from 0 to Outputs()-1.
    if (!m_coupled)
        return {m_selected};
    std::vector<int> outputs;
    for (int output = 0; output < m_model->Outputs(); ++output)
        outputs.push_back(output);
    return outputs;
}

// --- common commands --------------------------------------------------------------------

int CAcSourceEmulator::ExecuteCommon(const ScpiUnit& unit, Call& call)
{
    const std::string& name = unit.tokens.front().keyword;
    // Common commands take no numeric suffix: *RST1 is undefined.
    if (unit.tokens.front().suffix >= 0)
        return ERR_UNDEFINED_HEADER;
    // ESE and SRE take a byte, while SAV and RCL take a slot index below kSavedStates.
    const NumericRange byte{0, 255, 0, Unit::None};
    const NumericRange slot{0, CSourceModel::kSavedStates - 1, 0, Unit::None};
    auto noParams = [&] { return ExpectParams(call, 0); };
    if (unit.query) {
        if (const int error = noParams())
            return error;
        if (name == "IDN")
            call.reply = Identity();
        else if (name == "OPT")
            call.reply = Format("%d", m_config.options);
        else if (name == "TST")
            call.reply = "0";
        else if (name == "OPC")
            call.reply = "1";
        else if (name == "ESE")
            call.reply = Format("%d", m_eventStatusEnable);
        else if (name == "SRE")
            call.reply = Format("%d", m_serviceRequestEnable);
        else if (name == "ESR") {
            m_eventStatus |= m_errors.TakeEventBits();
            // Reading *ESR? clears the event register.
            call.reply = Format("%d", std::exchange(m_eventStatus, 0));
        } else if (name == "STB") {
            call.reply = Format("%d", StatusByte());
        } else
            return ERR_UNDEFINED_HEADER;
        return ERR_NONE;
    }
    if (name == "RST" || name == "CLS" || name == "TRG" || name == "OPC" || name == "WAI") {
        if (const int error = noParams())
            return error;
        // *RST resets the front-end settings too, but it leaves the status enable registers as
        // they were.
        if (name == "RST") {
            m_model->Reset();
            m_selected = 0;
            m_coupled = false;
            m_binary = false;
            m_swapped = false;
        } else if (name == "CLS") {
            m_errors.Clear();
            m_errors.TakeEventBits();
            m_eventStatus = 0;
        } else if (name == "TRG") {
            Trigger();
        } else if (name == "OPC") {
            m_eventStatus |= 0x01;
        }
        return ERR_NONE;
    }
    if (name == "SAV" || name == "RCL" || name == "ESE" || name == "SRE") {
        if (const int error = ExpectParams(call, 1))
            return error;
        int value = 0;
        if (const int error = ToInteger(call.Params()[0], name == "SAV" || name == "RCL" ? slot : byte, value))
            return error;
        if (name == "SAV")
            return m_model->SaveState(value);
        if (name == "RCL") {
            const int error = m_model->RecallState(value);
            // A recalled state may have fewer outputs, so the selection is clamped to the last
            // one.
            m_selected = std::min(m_selected, m_model->Outputs() - 1);
            return error;
        }
        (name == "ESE" ? m_eventStatusEnable : m_serviceRequestEnable) = value;
        return ERR_NONE;
    }
    return ERR_UNDEFINED_HEADER;
}
