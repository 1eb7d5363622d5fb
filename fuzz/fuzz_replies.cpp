// The driver's readers of instrument replies. The first byte picks the
// reader, the rest is the reply:
//   0  a value list (ParseValueList; the next byte is the number of values
//      wanted, the delimiters are ", ")
//   1  a binary block (ParseBinaryBlock; the next byte is the number of
//      samples wanted)
//   2  the replies of a source over the serial transport, one per line, to
//      the identification (*IDN? and *opt?), the waveform catalogue
//      (data:cat?) and the error queue (SYST:ERR?, read until a reply 0);
//      the source stands behind a pseudo-terminal.
// No reply may crash the program, read out of bounds or hang it.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

#include "instrument/AcPowerSource.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"

namespace {

constexpr size_t kMaxSerialReplies = 2048; // fits the terminal's buffer with the line ends
constexpr int kComPort = 9;

class NoWaitClock : public Clock {
public:
    uint32_t NowTicks() override { return 0; }
    void Sleep(int) override {}
    std::tm LocalTime() override { return {}; }
};

class SilentPrompt : public Prompt {
public:
    PromptAnswer Show(const std::string&, PromptIcon, PromptButtons buttons, const std::string&) override
    {
        return FirstButtonOf(buttons);
    }
};

// A source on COM9 whose replies the fuzzer writes into the terminal.
class SerialSource {
public:
    SerialSource()
    {
        Service<Clock>::Install(&m_clock);
        Service<Prompt>::Install(&m_prompt);
        int slave = -1;
        char name[256] = {};
        if (::openpty(&m_master, &slave, name, nullptr, nullptr) != 0)
            std::abort();
        termios raw{};
        ::tcgetattr(m_master, &raw);
        ::cfmakeraw(&raw);
        ::tcsetattr(m_master, TCSANOW, &raw);
        ::fcntl(m_master, F_SETFL, O_NONBLOCK);
        m_slaveHold = slave;
        ::setenv("ACSRC_COM9", name, 1);
        if (m_source.OpenWithSettings(SerialPort, "", 5, 0, 0, 9600, 0, kComPort) != 0)
            std::abort();
    }

    void Run(const uint8_t* data, size_t size)
    {
        std::string replies(reinterpret_cast<const char*>(data), std::min(size, kMaxSerialReplies));
        // Every query finds a line; the error queue is read at most 100 times.
        replies.append(110, '\n');
        if (::write(m_master, replies.data(), replies.size()) != static_cast<ssize_t>(replies.size()))
            std::abort();
        try {
            const std::string identity = m_source.Identify();
            CACPowerSource::IsSupportedIdentity(identity);
            std::vector<std::string> names;
            m_source.GetWaveformCatalog(names);
            std::string message;
            m_source.ReadErrorMessage(message);
        } catch (const CAcSrcException&) {
        }
        // Drop what the source did not get to read, and the commands.
        m_source.DeviceClear();
        char buffer[4096];
        while (::read(m_master, buffer, sizeof buffer) > 0) {
        }
    }

private:
    NoWaitClock m_clock;
    SilentPrompt m_prompt;
    int m_master = -1;
    int m_slaveHold = -1;
    CACPowerSource m_source;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t reader = data[0] % 3;
    if (reader == 2) {
        static SerialSource source;
        source.Run(data + 1, size - 1);
        return 0;
    }
    if (size < 2)
        return 0;
    const short wanted = data[1];
    std::vector<double> values(wanted + 1u, -1.0);
    const uint8_t* reply = data + 2;
    const size_t length = size - 2;
    if (reader == 0) {
        const short count = CACPowerSource::ParseValueList(
            std::string_view(reinterpret_cast<const char*>(reply), length), values.data(), wanted, ", ");
        if (count < 0 || count > wanted || values[static_cast<size_t>(wanted)] != -1.0)
            std::abort();
    } else {
        CACPowerSource::ParseBinaryBlock(reply, length, values.data(), wanted);
        if (values[static_cast<size_t>(wanted)] != -1.0)
            std::abort();
    }
    return 0;
}
