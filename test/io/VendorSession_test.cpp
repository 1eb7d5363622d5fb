// The session over the maker's GPIB library, loaded with dlopen from a fake
// library that records what the session sends and answers from a script.
#include <gtest/gtest.h>

#include "FakeVendorControl.h"
#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "io/AcSrcException.h"
#include "io/InstrumentIO.h"
#include "TestBuildPaths.h"

namespace {

// Each test gets a scripted prompt, a fake vendor library and a session set to the zqib7 interface
// on vendor GPIB; members are built in that order and destroyed in reverse.
class VendorSession : public testing::Test {
protected:
    void SetUp() override { m_io.SetInterface("zqib7", VendorGpib); }

    void OpenSession()
    {
        ASSERT_EQ(m_io.Open(), IO_OK);
    }

    ScopedScriptedPrompt m_prompt;
    FakeVendorControl m_fake;
    CInstrumentIO m_io;
};

TEST_F(VendorSession, OpenSendsNewlineWithEndAndAppliesTimeout)
{
    OpenSession();
    // Open addresses the device as "zqib7,5", sets a 5000 ms library timeout and writes one
    // newline with END as a probe.
    EXPECT_EQ(m_fake.LastAddress(), "zqib7,5");
    EXPECT_EQ(m_fake.LastTimeout(), 5000);
    EXPECT_EQ(m_fake.Writes(), (std::vector<VendorWrite>{{"\n", true}}));
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(VendorSession, WriteSendsCommandWithEndAndNoTerminator)
{
    OpenSession();
    EXPECT_EQ(m_io.Write("volt   120.000"), IO_OK);
    // Commands go out exactly as written with END set; unlike the serial session, no newline is
    // appended.
    EXPECT_EQ(m_fake.Writes().back(), (VendorWrite{"volt   120.000", true}));
}

TEST_F(VendorSession, QueryReplacesNewlinesAndLogs)
{
    RecordingCommandLog log;
    OpenSession();
    m_fake.QueueReply("1\n");
    std::string reply;
    EXPECT_EQ(m_io.Query("*TST?", reply, 256), IO_OK);
    // The reply "1\n" comes back with its newline replaced by a blank, the log shows that form,
    // and itermchr is called once for the query.
    EXPECT_EQ(reply, "1 ");
    EXPECT_EQ(m_fake.CallCount("itermchr"), 1);
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"-> *TST?", "<- 1 "}));
}

TEST_F(VendorSession, ReplyLongerThanRequestedIsCut)
{
    OpenSession();
    m_fake.QueueReply("ABCDEFGHIJ");
    // The library claims to have read 1000 bytes of a 10-byte reply, yet the session returns only
    // the 4 bytes asked for.
    m_fake.ClaimExtra(1000); // a library that claims more than the buffer holds
    std::string reply;
    EXPECT_EQ(m_io.Query("*IDN?", reply, 4), IO_OK);
    EXPECT_EQ(reply, "ABCD");
}

TEST_F(VendorSession, FailingCallsGiveStatusAndLibraryText)
{
    struct Case {
        const char* entry;
        int status;
    };
    // Each case fails a different step of Query: the write gives IO_WRITE_FAILED, and the read or
    // the termination-character call gives IO_READ_FAILED; in every case the library's code 15 and
    // its text become the last error.
    for (const Case& c : {Case{"iwrite", IO_WRITE_FAILED}, Case{"iread", IO_READ_FAILED},
                          Case{"itermchr", IO_READ_FAILED}}) {
        OpenSession();
        m_fake.FailNext(c.entry, 15, "Timeout occurred");
        std::string reply;
        EXPECT_EQ(m_io.Query("Volt?", reply, 256), c.status) << c.entry;
        EXPECT_EQ(m_io.GetLastErrorNumber(), 15);
        EXPECT_EQ(m_io.GetLastErrorText(), "Timeout occurred");
        // The next successful call clears the error.
        EXPECT_EQ(m_io.Write("*CLS"), IO_OK);
        EXPECT_EQ(m_io.GetLastErrorNumber(), 0);
        EXPECT_EQ(m_io.GetLastErrorText(), "");
        // Closed each round so that OpenSession at the top of the loop opens afresh.
        m_io.Close();
    }
}

TEST_F(VendorSession, OpenFailures)
{
    // When iopen fails, Open returns IO_OPEN_FAILED with the library's number and text.
    m_fake.FailNext("iopen", 3, "Invalid address");
    EXPECT_EQ(m_io.Open(), IO_OPEN_FAILED);
    EXPECT_EQ(m_io.GetLastErrorNumber(), 3);
    EXPECT_EQ(m_io.GetLastErrorText(), "Invalid address");
    EXPECT_FALSE(m_io.IsOpen());

    // No listener: the newline write fails and the id is closed again.
    m_fake.FailNext("iwrite", 8, "No listeners");
    EXPECT_EQ(m_io.Open(), IO_OPEN_FAILED);
    // The probe write fails, so the id just opened is closed once and the session stays closed.
    EXPECT_EQ(m_fake.CallCount("iclose"), 1);
    EXPECT_FALSE(m_io.IsOpen());
}

TEST_F(VendorSession, DeviceClearFailureThrowsLibraryError)
{
    OpenSession();
    EXPECT_NO_THROW(m_io.DeviceClear());
    // The first clear succeeded; with iclear now set to fail, the next clear throws
    // CAcSrcException carrying the library's number and text.
    m_fake.FailNext("iclear", 9, "Bus error");
    try {
        m_io.DeviceClear();
        FAIL() << "expected an exception";
    } catch (const CAcSrcException& e) {
        EXPECT_EQ(e.GetNumber(), 9);
        EXPECT_EQ(e.GetMessage(), "Bus error");
    }
}

TEST_F(VendorSession, CloseRules)
{
    // Never loaded.
    EXPECT_EQ(m_io.Close(), IO_NOT_OPEN);
    // Closing before any library was loaded returns IO_NOT_OPEN with a fixed text.
    EXPECT_EQ(m_io.GetLastErrorText(), "Close failed; attempt to free KOLT DLL thru null handle.");

    OpenSession();
    EXPECT_EQ(m_io.Close(), IO_OK);
    EXPECT_EQ(m_fake.CallCount("iclose"), 1);
    EXPECT_FALSE(m_io.IsOpen());
    // Closing again: the library was unloaded with the first close.
    EXPECT_EQ(m_io.Close(), IO_NOT_OPEN);
}

TEST_F(VendorSession, ReadRawKeepsEveryByte)
{
    OpenSession();
    // The reply holds two NUL bytes and 0xFF; ReadRaw returns all 8 bytes untouched, so buffer[5]
    // is 0xFF and no newline is replaced.
    m_fake.QueueReply(std::string("#5\0\0\x01\xFF\n", 8));
    uint8_t buffer[16] = {};
    int count = -1;
    EXPECT_EQ(m_io.ReadRaw(buffer, sizeof buffer, count), IO_OK);
    EXPECT_EQ(count, 8);
    EXPECT_EQ(buffer[5], 0xFF);
}

TEST_F(VendorSession, SetTimeoutGoesToLibraryAtOnce)
{
    OpenSession();
    m_io.SetTimeout(64000);
    EXPECT_EQ(m_fake.LastTimeout(), 64000);
    // 64000 reaches the library as is; after asking for 64001, the library's last timeout is still
    // 64000.
    m_io.SetTimeout(64001);
    EXPECT_EQ(m_fake.LastTimeout(), 64000);
}

// The fake's command-tied answers, which the longer sequences of the views
// rely on: they win over the queue, come in turn and the last one repeats.
TEST_F(VendorSession, FakeAnswersFollowTheCommandAndFailingCommandsFailOnce)
{
    OpenSession();
    m_fake.Answer("SYST:ERR?", "-222,\"Data out of range\"");
    m_fake.Answer("SYST:ERR?", "+0,\"No error\"");
    m_fake.QueueReply("queued");
    // The two SYST:ERR? answers come in order and then the last one repeats; "Volt?" takes the
    // queued reply once and gets an empty reply once the queue is empty.
    const char* const kQueries[][2] = {
        {"SYST:ERR?", "-222,\"Data out of range\""},
        {"SYST:ERR?", "+0,\"No error\""},
        {"SYST:ERR?", "+0,\"No error\""},
        {"Volt?", "queued"},
        {"Volt?", ""},
    };
    for (const auto& query : kQueries) {
        std::string reply;
        EXPECT_EQ(m_io.Query(query[0], reply, 256), IO_OK) << query[0];
        EXPECT_EQ(reply, query[1]) << query[0];
    }

    // FailCommand fails only the matching text and only once: the other voltage succeeds, the
    // first matching write fails with "Timeout", and the repeat goes through.
    m_fake.FailCommand("volt   120.000", 3, "Timeout");
    EXPECT_EQ(m_io.Write("volt   119.000"), IO_OK);
    EXPECT_EQ(m_io.Write("volt   120.000"), IO_WRITE_FAILED);
    EXPECT_EQ(m_io.GetLastErrorText(), "Timeout");
    EXPECT_EQ(m_io.Write("volt   120.000"), IO_OK);
    EXPECT_EQ(m_fake.WrittenTexts().back(), "volt   120.000");
}

TEST(VendorLibraryLoading, MissingLibraryShowsLoadMessage)
{
    ScopedScriptedPrompt prompt;
    ::setenv("ACSRC_VENDOR_LIBRARY", "/nonexistent/libkolt32.so", 1);
    CInstrumentIO io;
    io.SetInterface("zqib7", VendorGpib);
    // With the library path pointing nowhere, Open returns IO_LIB_LOAD_FAILED and shows one
    // prompt; the path itself appears only in the last error text.
    EXPECT_EQ(io.Open(), IO_LIB_LOAD_FAILED);
    ::unsetenv("ACSRC_VENDOR_LIBRARY");
    ASSERT_EQ(prompt.Texts().size(), 1u);
    EXPECT_EQ(prompt.Texts()[0], "Failed to connect to GPIB device/board;\nFile \\\"kolt32.dll\\\" load failed.");
    EXPECT_NE(io.GetLastErrorText().find("/nonexistent/libkolt32.so"), std::string::npos);
    EXPECT_FALSE(io.IsOpen());
}

TEST(VendorLibraryLoading, MissingEntryShowsCorruptMessage)
{
    ScopedScriptedPrompt prompt;
    FakeVendorControl fake(ACSRC_FAKE_VENDOR_CORRUPT_LIBRARY);
    CInstrumentIO io;
    io.SetInterface("zqib7", VendorGpib);
    // The corrupt library lacks a required entry, iread according to the error text, so Open
    // returns IO_LIB_CORRUPT with its own prompt.
    EXPECT_EQ(io.Open(), IO_LIB_CORRUPT);
    ASSERT_EQ(prompt.Texts().size(), 1u);
    EXPECT_EQ(prompt.Texts()[0], "Failed to connect to GPIB device/board;\nFile \\\"kolt32.dll\\\" corrupted.");
    EXPECT_NE(io.GetLastErrorText().find("iread"), std::string::npos);
}

TEST(VendorLibraryLoading, OptionalEntriesMayBeMissing)
{
    ScopedScriptedPrompt prompt;
    FakeVendorControl fake(ACSRC_FAKE_VENDOR_MINIMAL_LIBRARY);
    CInstrumentIO io;
    io.SetInterface("zqib7", VendorGpib);
    ASSERT_EQ(io.Open(), IO_OK);
    // The minimal library lacks the optional entries, yet Open and SetTimeout succeed without any
    // prompt, and GetTimeout reports the 2000 ms asked for.
    EXPECT_EQ(io.SetTimeout(2000), IO_OK);
    EXPECT_EQ(io.GetTimeout(), 2000);
    EXPECT_TRUE(prompt.Messages().empty());
}

} // namespace
