// The I/O configuration dialog's checks, against the fake GPIB library and
// pseudo-terminals.
#include "app/IoConfigCheck.h"

#include <gtest/gtest.h>

#include "FakeVendorControl.h"
#include "EmuProcess.h"
#include "ScriptedPrompt.h"
#include "instrument/AcPowerSource.h"
#include "TestBuildPaths.h"

namespace {

// Text of the question that TestIoChoice asks in two cases: when the choice is Simulation, and
// when a serial port answers with an identity that detection does not accept.
constexpr const char* kNoneOfOurs = "You did connect a none of Quorvan AC Sources. Are you continue?";
// AutoDetectSource shows this text when no listener gives an identity it accepts.
constexpr const char* kNothingFound =
    "Auto-Detect did not find any Quorvan AC Sources connected to this computer Please check the interface "
    "connections and make sure the proper drivers are installed and working.";

// Nothing answers on NI-488.2 or the serial ports unless a test says so.
class IoConfigCheck : public testing::Test {
protected:
    // Points the NI-488.2 library variable at a missing file and each COM port variable at a
    // missing device, so an unplanned lookup finds nothing instead of real hardware.
    void SetUp() override
    {
        ::setenv("ACSRC_NI488_LIBRARY", "/nonexistent/libgpib.so.0", 1);
        for (const char* port : kComPorts)
            ::setenv(port, "/dev/acsrc-no-such-port", 1);
    }
    // Unsets the same names, including any port a test pointed elsewhere, so the next test starts
    // from SetUp's values again.
    void TearDown() override
    {
        ::unsetenv("ACSRC_NI488_LIBRARY");
        for (const char* port : kComPorts)
            ::unsetenv(port);
    }
    // The four port variables that SetUp and TearDown both walk; COM ports 1 to 4 are covered.
    static constexpr const char* kComPorts[] = {"ACSRC_COM1", "ACSRC_COM2", "ACSRC_COM3", "ACSRC_COM4"};

    // Records each message text shown and hands out the answers queued with QueueAnswer, one per
    // question, in order.
    ScopedScriptedPrompt m_prompt;
    FakeVendorControl m_fake;
    CACPowerSource m_source;
};

// Each Simulation check asks the same question and returns the queued answer: No gives false, Yes
// gives true, so the prompt holds the text twice.
TEST_F(IoConfigCheck, SimulationAsksWhetherToContinue)
{
    IoDialogValues values;
    values.ioType = Simulation;
    m_prompt.QueueAnswer(PromptAnswer::No);
    EXPECT_FALSE(TestIoChoice(m_source, values));
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    EXPECT_TRUE(TestIoChoice(m_source, values));
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{kNoneOfOurs, kNoneOfOurs}));
}

// The queued identity reply is used up by the first check; the second check fails at iopen and
// never reaches an identity query.
TEST_F(IoConfigCheck, GpibChoiceOpensAndJudgesIdentity)
{
    IoDialogValues values;
    values.ioType = VendorGpib;
    values.interfaceName = "zqib7";
    values.address = 5;

    m_fake.QueueReply("ORBECK-TELLIMAR,5203B,0,B.00.13\n");
    EXPECT_TRUE(TestIoChoice(m_source, values));
    // The session address is built as "interface,address" from the dialog values.
    EXPECT_EQ(m_fake.LastAddress(), "zqib7,5");
    EXPECT_EQ(m_source.GetTimeout(), 2000);
    EXPECT_TRUE(m_prompt.Messages().empty());

    m_fake.FailNext("iopen", 3, "Invalid address");
    EXPECT_FALSE(TestIoChoice(m_source, values));
    EXPECT_EQ(m_prompt.Texts().back(), "You did not connect any Quorvan AC Sources.");
}

// Two replies are queued because detection queries the identity twice: once while scanning the
// listener, once to read the model shown in the question.
TEST_F(IoConfigCheck, AutoDetectFindsVendorSourceAndAsks)
{
    m_fake.AddListener("zqib8,12");
    m_fake.QueueReply("ORBECK-TELLIMAR,5203B,0,B.00.13\n"); // *IDN? of the scan
    m_fake.QueueReply("ORBECK-TELLIMAR,5203B,0,B.00.13\n"); // *IDN? for the model
    IoDialogValues values;
    ASSERT_TRUE(AutoDetectSource(m_source, values));
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"Found an Quorvan 5203B power supply on ZQIB, zqib8 address "
                                                          "12\nWould you like to use this power supply?"}));
    EXPECT_EQ(values.ioType, VendorGpib);
    EXPECT_EQ(values.interfaceName, "zqib8");
    EXPECT_EQ(values.address, 12);
    EXPECT_TRUE(values.autoDetected);
    EXPECT_TRUE(TestIoChoice(m_source, values)); // accepted at once
}

// Nothing answers at the only listener, so detection fails and puts back the interface, type and
// address the source held before, then reopens its simulated session.
TEST_F(IoConfigCheck, AutoDetectWithNothingPresentRestoresSettings)
{
    m_fake.AddListener("nowhere,0");
    m_source.Session().SetInterface("zqib9", Simulation);
    m_source.Session().SetAddress(7);
    IoDialogValues values;
    values.address = 7;
    EXPECT_FALSE(AutoDetectSource(m_source, values));
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{kNothingFound}));
    EXPECT_EQ(m_source.GetIoType(), Simulation);
    EXPECT_EQ(m_source.GetInterfaceName(), "zqib9");
    EXPECT_EQ(m_source.GetAddress(), 7);
    EXPECT_TRUE(m_source.Session().IsOpen()); // simulated operation reopened
    EXPECT_FALSE(values.autoDetected);
}

// Runs the emulator behind a pseudo-terminal and points COM1 at it, so only port 1 reaches a
// source.
TEST_F(IoConfigCheck, SerialChoiceWithUnsupportedIdentity)
{
    // Model 5263 answers but is not one that detection accepts.
    EmuProcess emu(ACSRC_EMU_PATH, {"--pty", "--model", "5263"});
    // The emulator's first output line is the pseudo-terminal path; the substr drops its last
    // character, the line end.
    const std::string pty = emu.Line();
    ASSERT_EQ(pty.rfind("/dev/", 0), 0u) << pty;
    ::setenv("ACSRC_COM1", pty.substr(0, pty.size() - 1).c_str(), 1);
    m_fake.AddListener("nowhere,0");
    IoDialogValues values;
    values.ioType = SerialPort;
    values.comPort = 1;
    values.baudRate = 9600;
    values.parity = 0;
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    EXPECT_TRUE(TestIoChoice(m_source, values));
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{kNoneOfOurs}));

    // Another COM port than the one where the source answers: refused with
    // its own message.
    values.comPort = 2;
    EXPECT_FALSE(TestIoChoice(m_source, values));
    EXPECT_EQ(m_prompt.Texts().back(), "You did connect a none of Quorvan AC Sources with wrong information.");
}

} // namespace
