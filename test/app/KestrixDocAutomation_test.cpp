// The document's automation methods below the bus, with a scripted GPIB
// library where a failure has to be made to order.
#include <gtest/gtest.h>

#include "FakeVendorControl.h"
#include "ScriptedPrompt.h"
#include "app/InstrumentFactory.h"
#include "app/KestrixDoc.h"
#include "instrument/AcPowerSourceSimulator.h"

namespace {

// Message carried by the IO_NOT_OPEN exception that Reset throws on a session that never opened.
constexpr const char* kNotOpen =
    "Error: The connection to the AC Source has not been opened. Please check the IO settings.";

class DocumentAutomation : public testing::Test {
protected:
    DocumentAutomation()
    {
        // Each update hint the document sends to its views is appended here, so tests compare the
        // exact sequence of hints.
        m_doc.AddView([this](int hint) { m_hints.push_back(hint); });
    }

    ScopedScriptedPrompt m_prompt;
    FakeVendorControl m_fake;
    CKestrixDoc m_doc{&MakeInstrument};
    std::vector<int> m_hints;
};

TEST_F(DocumentAutomation, OpenReplacesTheSimulatorByALiveSourceAndRefreshes)
{
    // A fresh document holds the simulator and reports the simulated choice before any Open.
    ASSERT_NE(dynamic_cast<CACPowerSourceSimulator*>(&m_doc.Instrument()), nullptr);
    ASSERT_TRUE(m_doc.IsSimulated());

    EXPECT_TRUE(m_doc.Open(VendorGpib, "zqib7", 9, 3000));

    EXPECT_EQ(dynamic_cast<CACPowerSourceSimulator*>(&m_doc.Instrument()), nullptr);
    // The fake saw the session address "interface,address" and the timeout passed to Open.
    EXPECT_EQ(m_fake.LastAddress(), "zqib7,9");
    EXPECT_EQ(m_fake.LastTimeout(), 3000);
    EXPECT_EQ(m_hints, (std::vector<int>{HINT_REFRESH}));
    // The simulated choice and the modified flag stay as they were.
    EXPECT_TRUE(m_doc.IsSimulated());
    EXPECT_FALSE(m_doc.IsModified());
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(DocumentAutomation, FailedOpenKeepsTheUnopenedSourceAndRefreshesNothing)
{
    struct Case {
        int ioType;
        int status; // what the session's open answered
    };
    // Types 7 and -1 are not IO types, so opening gives IO_BAD_TYPE; the VendorGpib case fails
    // inside iopen. All three run on one document, each replacing the previous case's instrument.
    for (const Case& c : {Case{7, IO_BAD_TYPE}, Case{-1, IO_BAD_TYPE}, Case{VendorGpib, 0}}) {
        if (c.ioType == VendorGpib)
            m_fake.FailNext("iopen", -1, "no such interface");
        m_hints.clear();
        EXPECT_FALSE(m_doc.Open(c.ioType, "zqib7", 5, 5000)) << c.ioType;
        EXPECT_TRUE(m_hints.empty()) << c.ioType;
        EXPECT_EQ(dynamic_cast<CACPowerSourceSimulator*>(&m_doc.Instrument()), nullptr);
        // The unopened instrument keeps the requested type, even one that is not valid.
        EXPECT_EQ(m_doc.Instrument().GetIoType(), c.ioType);
        // Open is called again only for the bad types; the VendorGpib failure was queued for one
        // call only, so a second open would reach the fake afresh.
        if (c.status) {
            EXPECT_EQ(m_doc.Instrument().Session().Open(), c.status);
        }

        // Every later call meets the session's not-open error.
        double voltage = -1, current = -1;
        // Both calls report failure by return value, while Reset lets the exception through to the
        // caller.
        EXPECT_FALSE(m_doc.MeasureVoltCurr(voltage, current));
        EXPECT_FALSE(m_doc.SetOutput(100, 1, 1));
        try {
            m_doc.Reset();
            ADD_FAILURE() << "Reset did not throw";
        } catch (const CAcSrcException& e) {
            EXPECT_EQ(e.GetNumber(), IO_NOT_OPEN);
            EXPECT_EQ(e.GetMessage(), kNotOpen);
        }
    }
    // None of the failures put up a message box.
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(DocumentAutomation, MeasureVoltCurrKeepsTheVoltageWhenTheCurrentFails)
{
    ASSERT_TRUE(m_doc.Open(VendorGpib, "zqib7", 5, 5000));
    // Voltage is measured first, then the current fetched.
    m_fake.Answer("Meas:Volt:AC?", "120.25\n");
    m_fake.Answer("Fetch:Curr:AC?", "1.5\n");
    double voltage = -1, current = -1;
    EXPECT_TRUE(m_doc.MeasureVoltCurr(voltage, current));
    EXPECT_EQ(voltage, 120.25);
    EXPECT_EQ(current, 1.5);

    m_fake.FailCommand("Fetch:Curr:AC?", -5, "timeout");
    voltage = current = -1;
    // When the fetch fails, the voltage already read stays in its output, and the current keeps
    // its -1.
    EXPECT_FALSE(m_doc.MeasureVoltCurr(voltage, current));
    EXPECT_EQ(voltage, 120.25);
    EXPECT_EQ(current, -1);
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(DocumentAutomation, SetOutputGoesOnPastARefusedValueAndFailsOnTransfer)
{
    ASSERT_TRUE(m_doc.Open(VendorGpib, "zqib7", 5, 5000));
    m_hints.clear();
    // Counts the writes made by Open, so only SetOutput's own writes are compared.
    const size_t before = m_fake.Writes().size();
    // An unidentified live source allows at most 300 V.
    EXPECT_TRUE(m_doc.SetOutput(1000, 2.5, 7));
    auto writes = m_fake.Writes();
    EXPECT_EQ(std::vector<VendorWrite>(writes.begin() + static_cast<long>(before), writes.end()),
              (std::vector<VendorWrite>{{"curr:lev     2.500", true}, {"OUTP:STAT 1", true}}));
    // The views read back what the source holds now.
    EXPECT_EQ(m_hints, (std::vector<int>{HINT_OUTPUT}));

    m_hints.clear();
    m_fake.FailCommand("OUTP:STAT 0", -5, "timeout");
    // 100 V is within the limit; the failure comes from the output write, and no hint is sent.
    EXPECT_FALSE(m_doc.SetOutput(100, 2.5, 0));
    EXPECT_TRUE(m_hints.empty());
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(DocumentAutomation, ResetClearsResetsAbortsAndRefreshes)
{
    ASSERT_TRUE(m_doc.Open(VendorGpib, "zqib7", 5, 5000));
    m_hints.clear();
    const size_t before = m_fake.Writes().size();
    // Reset clears the device once, then writes *RST and ABORT in that order before refreshing the
    // views.
    m_doc.Reset();
    EXPECT_EQ(m_fake.CallCount("iclear"), 1);
    auto writes = m_fake.Writes();
    EXPECT_EQ(std::vector<VendorWrite>(writes.begin() + static_cast<long>(before), writes.end()),
              (std::vector<VendorWrite>{{"*RST", true}, {"ABORT", true}}));
    EXPECT_EQ(m_hints, (std::vector<int>{HINT_REFRESH}));

    // A failed clear goes to the caller, and nothing is refreshed.
    m_hints.clear();
    m_fake.FailNext("iclear", -5, "timeout");
    EXPECT_THROW(m_doc.Reset(), CAcSrcException);
    EXPECT_TRUE(m_hints.empty());
}

} // namespace
