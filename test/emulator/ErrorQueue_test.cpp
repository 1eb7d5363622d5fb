// The error queue and the message exchange rules of the two kinds of host.

#include <gtest/gtest.h>

#include "EmulatorHarness.h"
#include "ErrorQueue.h"
#include "ScpiErrors.h"

namespace {

TEST(ErrorQueue, AnswersNumberAndQuotedTextThenNoError)
{
    EmulatorHarness h;
    // The first failure does not stop the message, so FOO still runs and adds the second error
    // behind -222.
    h.Send("VOLT 999;FOO");
    EXPECT_EQ(h.Query("SYST:ERR?"), "-222,\"Data out of range\"");
    // The long form SYSTEM:ERROR:NEXT? reads from the same queue as SYST:ERR?.
    EXPECT_EQ(h.Query("SYSTEM:ERROR:NEXT?"), "-113,\"Undefined header\"");
    EXPECT_EQ(h.Query("SYST:ERR?"), "0,\"No error\"");
    // An empty queue keeps answering 0 as many times as it is asked.
    EXPECT_EQ(h.Query("SYST:ERR?"), "0,\"No error\"");
}

TEST(ErrorQueue, OverflowReplacesTheNewestEntryWithQueueOverflow)
{
    EmulatorHarness h;
    // This makes five more errors than the queue can hold.
    for (size_t i = 0; i < CErrorQueue::kCapacity + 5; ++i)
        h.Send("VOLT 999");
    const std::vector<int> errors = h.Errors();
    // The queue keeps exactly kCapacity entries. Its last slot holds the overflow marker, and the
    // errors that came after it are lost.
    ASSERT_EQ(errors.size(), CErrorQueue::kCapacity);
    for (size_t i = 0; i + 1 < errors.size(); ++i)
        EXPECT_EQ(errors[i], ERR_DATA_OUT_OF_RANGE);
    EXPECT_EQ(errors.back(), ERR_QUEUE_OVERFLOW);
    EXPECT_EQ(h.Query("SYST:ERR?"), "0,\"No error\"");
}

TEST(ErrorQueue, ClsEmptiesTheQueueAndTheEventStatus)
{
    EmulatorHarness h;
    h.Send("VOLT 999;FOO");
    // 48 = 32 (command error, from FOO) + 16 (execution error, from VOLT 999).
    EXPECT_EQ(h.Query("*ESR?"), "48"); // execution and command error bits
    h.Send("VOLT 999");
    h.Send("*CLS");
    // *CLS clears the event status register along with the queue, including the error queued just
    // before it.
    EXPECT_EQ(h.Query("*ESR?"), "0");
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(ErrorQueue, SourceErrorsCarryTheirOwnTexts)
{
    EmulatorHarness h;
    h.Send("VOLT 300;VOLT:OFFS 100"); // 300 V rms sine peaks at 424 V: no room for 100 V DC
    // Three list voltages against two dwell times give lists of different lengths, and INIT
    // reports that.
    h.Send("VOLT:MODE LIST;:LIST:VOLT 1,2,3;:LIST:DWEL 1,2;:INIT");
    // Errors come out in the order the messages were sent, so the offset error from the first
    // message is read first.
    EXPECT_EQ(h.Query("SYST:ERR?"), "601,\"Requested voltage and waveform exceeds peak voltage capability\"");
    EXPECT_EQ(h.Query("SYST:ERR?"), "600,\"Systems in mode:list have different lengths\"");
}

TEST(MessageHost, NewMessageBeforeTheReplyIsReadInterruptsIt)
{
    EmulatorHarness h;
    h.Send("*IDN?");
    // The unread *IDN? reply is thrown away. VOLT 5 still runs, as VOLT? shows below.
    h.Send("VOLT 5");
    EXPECT_FALSE(h.Emulator().HasOutput());
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_QUERY_INTERRUPTED});
    EXPECT_EQ(h.Query("VOLT?"), "5");
}

TEST(MessageHost, ReadingWithNothingQueuedIsUnterminated)
{
    EmulatorHarness h;
    char buffer[16];
    bool end = true;
    // When nothing is queued, a read gives no bytes and a cleared END flag.
    EXPECT_EQ(h.Emulator().Read(buffer, sizeof buffer, end), 0u);
    EXPECT_FALSE(end);
    h.Emulator().Write("VOLT?", false); // no END, no newline: incomplete
    // "VOLT?" without END or a newline has not run yet, so this read finds no reply, just like the
    // first one.
    EXPECT_EQ(h.Emulator().Read(buffer, sizeof buffer, end), 0u);
    h.Emulator().DeviceClear();
    // Each of the two empty reads queues one unterminated error. DeviceClear then drops the
    // pending "VOLT?", so it never runs.
    EXPECT_EQ(h.Errors(), (std::vector<int>{ERR_QUERY_UNTERMINATED, ERR_QUERY_UNTERMINATED}));
}

TEST(MessageHost, ReadsInPiecesAndFlagsTheLastByte)
{
    EmulatorHarness h;
    h.Send("*IDN?");
    char buffer[10];
    bool end = true;
    std::string reply;
    size_t count = h.Emulator().Read(buffer, sizeof buffer, end);
    // The 39-byte reply comes in pieces of 10, 10, 10 and 9 bytes. END is set only with the last
    // piece.
    EXPECT_EQ(count, 10u);
    EXPECT_FALSE(end);
    reply.append(buffer, count);
    while (!end)
        reply.append(buffer, h.Emulator().Read(buffer, sizeof buffer, end));
    EXPECT_EQ(reply, "ORBECK-TELLIMAR,5203B,EM000001,E.01.04\n");
}

TEST(MessageHost, EndFlagOrNewlineEndsAMessageAndEmptyMessagesAreIgnored)
{
    EmulatorHarness h;
    // An empty message adds no error, as the empty list at the end of this test confirms.
    h.Emulator().Write("\n", true); // what a GPIB library sends when it opens the device
    h.Emulator().Write("VOL", false);
    // Input is gathered across writes until END, so these two writes run as the single message
    // "VOLT 7".
    h.Emulator().Write("T 7", true);
    // The newline ends "VOLT:SLEW 3" inside one write, and END ends the query after it.
    h.Emulator().Write("VOLT:SLEW 3\nVOLT:SLEW?", true);
    EXPECT_EQ(h.ReadReply(), "3");
    EXPECT_EQ(h.Query("VOLT?"), "7");
    EXPECT_EQ(h.Errors(), std::vector<int>{});
}

TEST(MessageHost, AQueryAlwaysAnswersEvenWithAnEmptyList)
{
    EmulatorHarness h;
    h.Send("LIST:VOLT?");
    char buffer[8];
    bool end = false;
    // A query on an empty list still answers: just a newline, with END set.
    EXPECT_EQ(h.Emulator().Read(buffer, sizeof buffer, end), 1u);
    EXPECT_EQ(buffer[0], '\n');
    EXPECT_TRUE(end);
    // A query that fails answers nothing.
    h.Send("VOLT? FOO");
    EXPECT_FALSE(h.Emulator().HasOutput());
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_ILLEGAL_PARAMETER});
}

TEST(MessageHost, DeviceClearDropsPartialInputAndUnreadOutput)
{
    EmulatorHarness h;
    h.Send("*IDN?");
    // Without END this write stays in the input buffer, unrun.
    h.Emulator().Write("VOLT:SLEW 12", false);
    h.Emulator().DeviceClear();
    EXPECT_FALSE(h.Emulator().HasOutput());
    h.Send("0"); // would have completed "VOLT:SLEW 120"
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_SYNTAX});
    // The slew rate still reads 9.9e+37, so the dropped "VOLT:SLEW 12" never took effect.
    EXPECT_EQ(h.Query("VOLT:SLEW?"), "9.9e+37");
}

TEST(MessageHost, OverlongMessageIsDiscardedWithTooMuchData)
{
    EmulatorConfig config;
    config.maxMessageBytes = 1000;
    EmulatorHarness h(config);
    const std::string chunk(600, ' ');
    h.Emulator().Write("VOLT 5", false);
    h.Emulator().Write(chunk, false);
    h.Emulator().Write(chunk, false);
    // The message grew to 1206 bytes against a limit of 1000, so it is dropped with a single
    // error. The text after its newline starts a new message, which runs normally.
    h.Emulator().Write("\nVOLT 6\n", false);
    EXPECT_EQ(h.Errors(), std::vector<int>{ERR_TOO_MUCH_DATA});
    EXPECT_EQ(h.Query("VOLT?"), "6");
}

TEST(StreamHost, RepliesAccumulateWithoutInterruptionsAndNoUnterminatedError)
{
    EmulatorConfig config;
    config.interface = HostInterface::Lan;
    EmulatorHarness h(config);
    // On a stream host every reply is added to the output, and a new message does not interrupt an
    // earlier one that has not been read.
    h.Emulator().Write("*IDN?\nVOLT 3\nVOLT?\n", false);
    EXPECT_EQ(h.Emulator().TakeOutput(), "ORBECK-TELLIMAR,5203B,EM000001,E.01.04\n3\n");
    char buffer[4];
    bool end = false;
    // TakeOutput has already emptied the output, so Read finds nothing left.
    EXPECT_EQ(h.Emulator().Read(buffer, sizeof buffer, end), 0u);
    h.Emulator().Write("SYST:ERR?\n", false);
    EXPECT_EQ(h.Emulator().TakeOutput(), "0,\"No error\"\n");
}

TEST(StreamHost, RemoteAndLocalOnlyApplyToTheSerialInterface)
{
    for (HostInterface host : {HostInterface::Gpib, HostInterface::Lan, HostInterface::Serial}) {
        EmulatorConfig config;
        config.interface = host;
        EmulatorHarness h(config);
        h.Emulator().Write("SYST:REM\nSYST:LOC\nSYST:ERR?\n", false);
        const std::string expected = host == HostInterface::Serial
                                         ? "0,\"No error\""
                                         : "603,\"Command only applies to RS-232 interface\"";
        // The GPIB host hands back its reply through Read, while the stream hosts collect theirs
        // for TakeOutput.
        std::string output = host == HostInterface::Gpib ? h.ReadReply() : h.Emulator().TakeOutput();
        if (!output.empty() && output.back() == '\n')
            output.pop_back();
        // On the other interfaces SYST:REM and SYST:LOC each queue error 603, but only the oldest
        // one is read here.
        EXPECT_EQ(output, expected);
    }
}

TEST(MessageHost, TrafficLogSeesEveryMessageAndReply)
{
    EmulatorHarness h;
    std::vector<std::string> lines;
    h.Emulator().SetTrafficLog([&](std::string_view text, bool fromHost) {
        lines.push_back((fromHost ? "-> " : "<- ") + std::string(text));
    });
    h.Query("VOLT 1;VOLT?");
    h.Send("form:data real;bord swap");
    h.Query("MEAS:ARR:VOLT?");
    // The message sent by Send has no "<-" line because it asks nothing.
    EXPECT_EQ(lines, (std::vector<std::string>{"-> VOLT 1;VOLT?", "<- 1", "-> form:data real;bord swap",
                                               "-> MEAS:ARR:VOLT?", "<- <16392 bytes of binary data>"}));
}

} // namespace
