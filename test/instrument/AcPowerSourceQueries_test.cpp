/*
 * Drives the vendor AC source through a fixture whose fake session records every write and hands
 * back queued replies or scripted failures. Each test checks which query text went out and how the
 * reply became a number, string, list, status or exception. Replies are used in the order they
 * were queued, so each QueueReply must come before the call it feeds. Sent() and SentTexts() grow
 * over a whole test, so checks either read back() or compare a whole sequence. The last test uses
 * a source opened with no arguments, where queries read as zero or empty.
 */
#include <functional>

#include "VendorSourceFixture.h"

namespace {

using AcPowerSourceQueries = VendorSourceFixture;

TEST_F(AcPowerSourceQueries, GettersSendQueryAndConvertReply)
{
    // One row per getter: the reply to queue, the query the getter must send and the double the
    // reply must convert to. Bool and integer getters widen to double so that one table covers
    // them all.
    struct Case {
        const char* query;
        const char* reply;
        std::function<double(CACPowerSource&)> call;
        double expected;
    };
    // Conversions traced through the rows: "+1.20000E+02\n" reads as 120 despite its trailing
    // newline. For trigger offset points, "-99.9" gives -99, so the value is cut toward zero, not
    // rounded. "ALL" and "RCL0" read as 1, "NONE" and "RST" as 0, and an empty reply reads as 0.
    const Case cases[] = {
        {"Volt?", "+1.20000E+02\n", [](auto& s) { return s.GetVoltage(); }, 120},
        {"Curr?", "13.1", [](auto& s) { return s.GetCurrentLimit(); }, 13.1},
        {"Freq?", "60", [](auto& s) { return s.GetFrequency(); }, 60},
        {"Phase?", "-120", [](auto& s) { return s.GetPhase(); }, -120},
        {"Curr:Peak?", "40", [](auto& s) { return s.GetPeakCurrentLimit(); }, 40},
        {"Volt:Rang?", "150", [](auto& s) { return s.GetVoltageRange(); }, 150},
        {"Volt:Slew?", "9.9E+37", [](auto& s) { return s.GetVoltageSlew(); }, 9.9e37},
        {"Freq:slew?", "5", [](auto& s) { return s.GetFrequencySlew(); }, 5},
        {"Volt:Offset?", "-1.5", [](auto& s) { return s.GetDcOffset(); }, -1.5},
        {"Volt:Offset:Slew?", "2", [](auto& s) { return s.GetDcOffsetSlew(); }, 2},
        {"Func:Csin?", "10", [](auto& s) { return s.GetClippedSine(); }, 10},
        {"Sens:Swe:Offs:Poin?", "-99.9", [](auto& s) { return s.GetTriggerOffsetPoints(); }, -99},
        {"Sens:Swe:Tint?", "2.5E-05", [](auto& s) { return s.GetSampleInterval(); }, 2.5e-5},
        {"Syst:Conf:Nout?", "3", [](auto& s) { return s.GetNumberOfOutputs(); }, 3},
        {"Sour:FM:Freq?", "0.5", [](auto& s) { return s.GetFmFrequency(); }, 0.5},
        {"Sour:FM:Dev?", "2", [](auto& s) { return s.GetFmDeviation(); }, 2},
        {"Sour:FM?", "1", [](auto& s) { return s.GetFmState(); }, 1},
        {"Inst:Coup?", "ALL", [](auto& s) { return s.IsCoupledAll(); }, 1},
        {"Inst:Coup?", "NONE", [](auto& s) { return s.IsCoupledAll(); }, 0},
        {"Outp:Pon:Stat?", "RST", [](auto& s) { return s.GetPowerOnState(); }, 0},
        {"Outp:Pon:Stat?", "RCL0", [](auto& s) { return s.GetPowerOnState(); }, 1},
        {"outp:coup?", "DC", [](auto& s) { return s.IsDcCoupled(); }, 1},
        {"*TST?", "0", [](auto& s) { return s.SelfTest(); }, 0},
        {"OUTP:STAT?", "1", [](auto& s) { return s.GetOutputState(); }, 1},
        {"Volt?", "", [](auto& s) { return s.GetVoltage(); }, 0},
    };
    // Each reply is queued just before its call because the fake hands replies out in order. The
    // streamed query and reply name the failing row.
    for (const Case& c : cases) {
        m_fake.QueueReply(c.reply);
        EXPECT_DOUBLE_EQ(c.call(m_source), c.expected) << c.query << " " << c.reply;
        // Only the last sent text is compared, because Sent keeps growing across the loop.
        EXPECT_EQ(SentTexts().back(), c.query);
    }
}

TEST_F(AcPowerSourceQueries, GetterFailureThrowsSessionError)
{
    // The next read fails with this text. A getter reports that through a thrown CAcSrcException,
    // not a return code.
    m_fake.FailNext("iread", 15, "Timeout occurred");
    try {
        m_source.GetVoltage();
        FAIL() << "expected an exception";
    } catch (const CAcSrcException& e) {
        // The plain getter passes the session's status and text through unchanged.
        EXPECT_EQ(e.GetNumber(), IO_READ_FAILED);
        EXPECT_EQ(e.GetMessage(), "Timeout occurred");
    }
    m_fake.FailNext("iread", 15, "Timeout occurred");
    try {
        m_source.GetPowerOnState();
        FAIL() << "expected an exception";
    } catch (const CAcSrcException& e) {
        // GetPowerOnState puts its own context, starting with a newline, in front of the session
        // text.
        EXPECT_EQ(e.GetMessage(), "\nError while querying OUTP:PON state. Timeout occurred");
    }
}

TEST_F(AcPowerSourceQueries, DcCouplingWithoutCapabilitySendsNothing)
{
    // With only CAP_PEAK_CURRENT set, the DC coupling capability is absent. IsDcCoupled must then
    // answer false from the flags alone, without any I/O.
    m_source.SetCapabilities(CAP_PEAK_CURRENT);
    EXPECT_FALSE(m_source.IsDcCoupled());
    EXPECT_TRUE(Sent().empty());
}

TEST_F(AcPowerSourceQueries, ErrorQueueDrainReturnsLastNonzero)
{
    // SYST:ERR? is sent until a reply with code 0 arrives, and the last nonzero code is returned.
    // Here -222, then -102, then 0 gives -102 after three queries.
    m_fake.QueueReply("-222,\"Data out of range\"\n");
    m_fake.QueueReply("-102,\"Syntax error\"\n");
    m_fake.QueueReply("+0,\"No error\"\n");
    EXPECT_EQ(m_source.ReadErrorQueue(), -102);
    EXPECT_EQ(SentTexts(), (std::vector<std::string>(3, "SYST:ERR?")));
}

TEST_F(AcPowerSourceQueries, ErrorMessageFromFirstReply)
{
    // The message comes from the first reply, -222: the text after the comma, quotes kept, behind
    // a fixed prefix.
    m_fake.QueueReply("-222,\"Data out of range\"");
    m_fake.QueueReply("0,\"No error\"");
    std::string message;
    EXPECT_EQ(m_source.ReadErrorMessage(message), -222);
    EXPECT_EQ(message, "Error returned from AC source:\"Data out of range\"");
}

TEST_F(AcPowerSourceQueries, ErrorQueueThatNeverEmptiesIsCut)
{
    // 150 nonzero replies would never end the drain, so the loop stops after 100 queries and still
    // returns the code it read.
    for (int i = 0; i < 150; ++i)
        m_fake.QueueReply("-100,\"Command error\"");
    EXPECT_EQ(m_source.ReadErrorQueue(), -100);
    EXPECT_EQ(SentTexts().size(), 100u);
}

// GetErrorText is a static lookup that needs no session. An unlisted code such as -109 gets a
// fixed fallback text.
TEST(InstrumentErrorText, Table)
{
    EXPECT_EQ(CInstrument::GetErrorText(0), "No error.");
    EXPECT_EQ(CInstrument::GetErrorText(-420), "Query unterminated; incomplete programming message recieved");
    EXPECT_EQ(CInstrument::GetErrorText(601), "Requested voltage and waveform exceeds peak voltage capability");
    EXPECT_EQ(CInstrument::GetErrorText(-109), "Error string not listed.");
    // 65536 - 222 cast to short wraps to -222, so this finds the same entry as -222.
    EXPECT_EQ(CInstrument::GetErrorText(static_cast<short>(65536 - 222)), "Data out of range");
}

// QueryTextLong lengthens the session timeout for the read according to the expected length, then
// puts 5000 back. A length of 65536 ran the read at 64000, and 32000 at 32000.
TEST_F(AcPowerSourceQueries, LongQueryRaisesTimeoutAndRestoresAlsoOnFailure)
{
    m_fake.QueueReply("1,2,3");
    EXPECT_EQ(m_source.QueryTextLong("fetch:curr:harm?", 65536), "1,2,3");
    EXPECT_EQ(m_fake.TimeoutAtLastRead(), 64000);
    EXPECT_EQ(m_fake.LastTimeout(), 5000);

    // Even when the read throws, the timeout is restored, both in the source's own value and at
    // the fake.
    m_fake.FailNext("iread", 15, "Timeout occurred");
    EXPECT_THROW(m_source.QueryTextLong("fetch:curr:harm?", 32000), CAcSrcException);
    EXPECT_EQ(m_fake.TimeoutAtLastRead(), 32000);
    EXPECT_EQ(m_source.GetTimeout(), 5000);
    EXPECT_EQ(m_fake.LastTimeout(), 5000);

    m_fake.QueueReply("x");
    m_source.QueryTextLong("q?", 256); // shorter than the timeout: unchanged
    EXPECT_EQ(m_fake.TimeoutAtLastRead(), 5000);
}

TEST_F(AcPowerSourceQueries, WriteLongRaisesOnlyForLongCommands)
{
    // Calls are counted from this point, so the fixture's own setup calls are left out.
    const int before = m_fake.CallCount("isettimeout");
    // A 300-character command is too short to lengthen the timeout, yet WriteLong still sets it
    // once.
    EXPECT_EQ(m_source.WriteLong(std::string(300, 'x')), 0);
    EXPECT_EQ(m_fake.CallCount("isettimeout"), before + 1); // restore only
    EXPECT_EQ(m_source.GetTimeout(), 5000);
}

TEST_F(AcPowerSourceQueries, ModelFromIdn)
{
    // The model is the second comma-separated field of the *IDN? reply. A reply with no comma
    // gives an empty string.
    m_fake.QueueReply("ORBECK-TELLIMAR,5203B,0,B.00.13\n");
    EXPECT_EQ(m_source.GetModelFromIdn(), "5203B");
    m_fake.QueueReply("NOCOMMA");
    EXPECT_EQ(m_source.GetModelFromIdn(), "");
}

TEST_F(AcPowerSourceQueries, WaveformCatalog)
{
    // The data:cat? reply is split at commas, and each name loses its quotes and the trailing
    // newline.
    m_fake.QueueReply("\"SINUSOID\",\"SQUARE\",\"CSINUSOID\",\"W1\"\n");
    EXPECT_EQ(m_source.RefreshWaveformList(), 0);
    EXPECT_EQ(m_source.GetWaveformNames(), (std::vector<std::string>{"SINUSOID", "SQUARE", "CSINUSOID", "W1"}));
    EXPECT_EQ(SentTexts().back(), "data:cat?");
    // A line end left on the reply (as the serial port leaves it) is no name.
    m_fake.QueueReply("\"SINUSOID\",\"W2\"\r\n");
    EXPECT_EQ(m_source.RefreshWaveformList(), 0);
    EXPECT_EQ(m_source.GetWaveformNames(), (std::vector<std::string>{"SINUSOID", "W2"}));
    // Names the source's syntax does not allow are left out: the list feeds
    // commands ("Func NAME", "LIST:SHAP").
    m_fake.QueueReply("\"SINUSOID\",\"SIN;*RST\",\"MY_WAVE\",\"9LIVES\",\"THIRTEENCHARS\",\"W3\"\n");
    EXPECT_EQ(m_source.RefreshWaveformList(), 0);
    EXPECT_EQ(m_source.GetWaveformNames(), (std::vector<std::string>{"SINUSOID", "MY_WAVE", "W3"}));

    m_fake.FailNext("iread", 15, "Timeout");
    std::vector<std::string> names{"old"};
    // On a failed read, the catalog returns the session status and leaves the caller's vector
    // empty, dropping its old entry.
    EXPECT_EQ(m_source.GetWaveformCatalog(names), IO_READ_FAILED);
    EXPECT_TRUE(names.empty());
    // IsBuiltInShape is static and needs no session. "CSINUSOID" passes; lower-case "square" does
    // not.
    EXPECT_TRUE(CACPowerSource::IsBuiltInShape("CSINUSOID"));
    EXPECT_FALSE(CACPowerSource::IsBuiltInShape("square"));
}

TEST_F(AcPowerSourceQueries, ReadLimitsInOrderAndStopsAtFirstFailure)
{
    // Replies follow query order, max before min, for current, frequency, voltage, peak current,
    // DC offset and phase. So 270 becomes the voltage maximum and -300 the DC offset minimum.
    const char* replies[] = {"20", "0", "500", "45", "270", "0", "100", "0", "300", "-300", "180", "-180"};
    for (const char* reply : replies)
        m_fake.QueueReply(reply);
    EXPECT_EQ(m_source.ReadLimits(), 0);
    EXPECT_EQ(SentTexts(), (std::vector<std::string>{"Curr? max", "Curr? min", "Freq? max", "Freq? min", "Volt? max",
                                                     "Volt? min", "Curr:Peak? max", "Curr:Peak? min",
                                                     "Volt:Offset? max", "Volt:Offset? min", "Phase? max",
                                                     "Phase? min"}));
    EXPECT_EQ(m_source.GetVoltageMax(), 270);
    EXPECT_EQ(m_source.GetDcOffsetMin(), -300);
    EXPECT_EQ(m_source.GetPhaseMin(), -180);

    // Without peak current and DC offset, a failure at "Freq? min".
    TestableSource other;
    // Capabilities 0 drop the peak current and DC offset pairs. The replies queued on m_fake feed
    // this second source.
    other.SetCapabilities(0);
    ASSERT_EQ(other.OpenGpib(VendorGpib, "zqib7", 5, 5000), 0);
    m_fake.QueueReply("5");
    m_fake.QueueReply("0.5");
    m_fake.QueueReply("999");
    // The three replies fill current max, current min and frequency max. The fourth read,
    // frequency min, fails, so ReadLimits stops there and returns the session status.
    m_fake.FailAfter("iread", 3, 15, "Timeout");
    EXPECT_EQ(other.ReadLimits(), IO_READ_FAILED);
    EXPECT_EQ(other.GetCurrentMax(), 5);
    EXPECT_EQ(other.GetFrequencyMax(), 999);
    // The frequency minimum reads 0.001, a value that came from no reply.
    EXPECT_EQ(other.GetFrequencyMin(), 0.001);
}

TEST(AcPowerSourceSimulation, QueriesAnswerEmpty)
{
    // Opened with no arguments, the source answers each query with an empty reply, which reads as
    // 0 or an empty string.
    CACPowerSource source;
    ASSERT_EQ(source.Open(), 0);
    EXPECT_EQ(source.SelfTest(), 0);
    EXPECT_EQ(source.GetOutputState(), 0);
    EXPECT_EQ(source.ReadErrorQueue(), 0);
    EXPECT_EQ(source.Identify(), "");
}

} // namespace
