// The emulated Prologix adapter in front of several sources: its ++ commands,
// escaping, reads until EOI, and input that must not upset it.
#include <gtest/gtest.h>

#include "AcSourceEmulator.h"
#include "PrologixAdapter.h"
#include "platform/Clock.h"

namespace {

class PrologixAdapterTest : public testing::Test {
protected:
    static EmulatorConfig Config(const char* model, const char* serial, FakeClock& clock)
    {
        EmulatorConfig config;
        config.model = model;
        config.serialNumber = serial;
        config.clock = &clock;
        return config;
    }
    void SetUp() override
    {
        m_adapter.AddDevice(5, m_five);
        m_adapter.AddDevice(7, m_seven);
        m_adapter.Reset();
    }
    std::string Send(const std::string& bytes) { return m_adapter.Receive(bytes.data(), bytes.size()); }

    FakeClock m_clock;
    CAcSourceEmulator m_five{Config("5203B", "EMGPIB05", m_clock)};
    CAcSourceEmulator m_seven{Config("5263", "EMGPIB07", m_clock)};
    CPrologixAdapter m_adapter;
};

TEST_F(PrologixAdapterTest, AnswersByAddressAndReadsUntilEoi)
{
    EXPECT_EQ(Send("++mode 1\n++auto 0\n++eoi 1\n++eos 3\n++ver\n"),
              "acsrc-emu GPIB adapter emulation version 1.0\n");
    EXPECT_EQ(Send("++addr\n"), "5\n");
    EXPECT_EQ(Send("*IDN?\n"), "");
    EXPECT_EQ(Send("++read eoi\n"), "ORBECK-TELLIMAR,5203B,EMGPIB05,E.01.04\n");
    EXPECT_EQ(Send("++addr 7\n*IDN?\n++read eoi\n"), "ORBECK-TELLIMAR,5263,EMGPIB07,E.01.04\n");
    EXPECT_EQ(Send("++addr\n"), "7\n");
    // Nobody at address 9: a read brings nothing, as a real bus times out.
    EXPECT_EQ(Send("++addr 9\n*IDN?\n++read eoi\n"), "");
    // Out-of-range settings change nothing.
    EXPECT_EQ(Send("++addr 31\n++addr\n"), "9\n");
    EXPECT_EQ(Send("++frobnicate\n"), "Unrecognized command\n");
}

TEST_F(PrologixAdapterTest, BinaryBlocksAndEscapedBytesPassUnchanged)
{
    // "+" inside a command goes escaped; an unescaped "++" starts a command
    // only at the beginning of a line.
    EXPECT_EQ(Send("VOLT \x1b+100\n"), "");
    EXPECT_EQ(Send("VOLT?\n++read eoi\n"), "100\n");
    EXPECT_EQ(Send("FORM:DATA REAL;BORD SWAP;:MEAS:ARR:VOLT?\n++read eoi\n").size(), 4 * 4096 + 8u);
    // With auto on, every command is followed by a read.
    EXPECT_EQ(Send("FORM:DATA ASCII\n++auto 1\nSYST:ERR?\n"), "0,\"No error\"\n");
    EXPECT_EQ(Send("++eot_enable 1\n++eot_char 33\nVOLT?\n"), "100\n!");
}

TEST_F(PrologixAdapterTest, ClearResetAndOversizedLines)
{
    EXPECT_EQ(Send("*IDN?\n++clr\n++read eoi\n"), "");
    // A read of nothing queues "Query UNTERMINATED" in the source, as on GPIB.
    EXPECT_EQ(Send("SYST:ERR?\n++read eoi\n"), "-420,\"Query UNTERMINATED\"\n");
    // A line longer than the bound is dropped whole; the next one works.
    const std::string huge(CPrologixAdapter::kMaxLineBytes + 10, 'A');
    EXPECT_EQ(Send(huge + "\n"), "");
    EXPECT_EQ(Send("SYST:ERR?\n++read eoi\n"), "0,\"No error\"\n");
    // A host that goes away mid-line leaves nothing behind.
    Send("VOLT 999"); // out of range: would queue -222 if it ever arrived
    m_adapter.Reset();
    EXPECT_EQ(Send("SYST:ERR?\n++read eoi\n"), "0,\"No error\"\n");
}

} // namespace
