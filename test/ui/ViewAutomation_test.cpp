// The main view's automation methods on a document opened by the
// automation Open, against an emulated source behind the fake GPIB library.
#include <gtest/gtest.h>

#include <QDialog>
#include <QSignalSpy>
#include <cstring>
#include <functional>

#include "GuiTestApplication.h"
#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "app/AutomationCallGate.h"
#include "app/DocumentAdaptor.h"
#include "app/InstrumentFactory.h"
#include "app/KestrixDoc.h"
#include "platform/Clock.h"
#include "platform/SharedLibrary.h"
#include "ui/mainview/AcsrcView.h"
#include "TestBuildPaths.h"

namespace {

// A call on the unopened session fails with the session's last error: the
// failed open's, in the GPIB library's words.
constexpr const char* kOpenFailure = " Invalid address";
constexpr const char* kOfferIo = "\nWould you like to edit the I/O Configuration parameters?";

class ViewAutomation : public testing::Test {
protected:
    ViewAutomation()
    {
        ::setenv("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, 1);
        std::string error;
        m_gpib.Load(ACSRC_FAKE_GPIB_VENDOR, error);
        m_gpib.Entry<int (*)(const char*)>("fakegpib_configure")("zqib7,5=5203B");
        m_view.show();
        m_view.OnInitialUpdate();
        m_prompt.Clear();
    }
    ~ViewAutomation() override { ::unsetenv("ACSRC_VENDOR_LIBRARY"); }

    // The emulated source's last voltage record, as samples.
    std::vector<double> VoltageRecord()
    {
        std::vector<char> block(1 << 16);
        const long count = m_gpib.Entry<long (*)(const char*, const char*, char*, unsigned long)>("fakegpib_query")(
            "zqib7,5", "FORM:DATA REAL;BORD SWAP;:FETC:ARR:VOLT?", block.data(), block.size());
        std::vector<double> samples;
        for (long offset = 7; offset + 4 <= count; offset += 4) {
            float sample;
            std::memcpy(&sample, block.data() + offset, sizeof sample);
            samples.push_back(sample);
        }
        return samples;
    }

    QApplication& m_application = GuiTestApplication();
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    ScopedScriptedPrompt m_prompt;
    SharedLibrary m_gpib;
    CKestrixDoc m_doc{&MakeInstrument};
    CACsrcView m_view{m_doc};
};

TEST_F(ViewAutomation, FailuresAreShownWithTheirContextAndGiveANeutralResult)
{
    // The automation Open on a missing interface: the doc shows nothing and
    // leaves an unopened source.
    ASSERT_FALSE(m_doc.Open(VendorGpib, "zqib9", 5, 5000));
    EXPECT_TRUE(m_prompt.Messages().empty());

    std::vector<double> samples{1, 2, 3};
    struct Case {
        const char* method;
        std::function<bool()> callFails; // true when the result is the neutral one
        const char* context;
    };
    const Case cases[] = {
        {"Reset", [&] { m_view.Reset(); return true; }, "Error measuring current from automation client"},
        {"MeasureVoltage", [&] { return m_view.MeasureVoltage() == 0.0; },
         "Error measuring current from automation client"},
        {"MeasureCurrent", [&] { return m_view.MeasureCurrent() == 0.0; },
         "Error measuring current from automation client"},
        // The arrays fail in the trigger set-up, which reports it itself.
        {"MeasureVoltageArray", [&] { return !m_view.MeasureVoltageArray(samples, 10, 0) && samples.empty(); },
         "Error setting trigger parameters:"},
        {"MeasureCurrentArray", [&] { return !m_view.MeasureCurrentArray(samples, 10, 0) && samples.empty(); },
         "Error setting trigger parameters:"},
    };
    for (const Case& c : cases) {
        m_prompt.Clear();
        m_prompt.QueueAnswer(PromptAnswer::No);
        EXPECT_TRUE(c.callFails()) << c.method;
        ASSERT_EQ(m_prompt.Messages().size(), 1u) << c.method;
        EXPECT_EQ(m_prompt.Messages()[0].text, std::string(c.context) + "\n" + kOpenFailure + kOfferIo) << c.method;
        EXPECT_EQ(m_prompt.Messages()[0].buttons, PromptButtons::YesNo);
    }

    // Yes asks for the I/O configuration.
    QSignalSpy asked(&m_view, &CACsrcView::IoConfigurationRequested);
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    EXPECT_EQ(m_view.MeasureVoltage(), 0.0);
    EXPECT_EQ(asked.count(), 1);
}

// While the user has a modal window open (the I/O configuration, say), an
// automation call is refused instead of replacing the source underneath it.
TEST_F(ViewAutomation, CallGateRefusesWhileAModalWindowIsOpen)
{
    CAutomationCallGate gate;
    CDocumentAdaptor adaptor(m_doc, gate);
    EXPECT_FALSE(gate.IsBusy());
    {
        QDialog dialog(&m_view);
        dialog.setModal(true);
        dialog.show();
        ASSERT_EQ(QApplication::activeModalWidget(), &dialog);
        EXPECT_TRUE(gate.IsBusy());
        EXPECT_STREQ(gate.BusyText(),
                     "The program's user has a dialog window open; try the call again when it is closed.");
        const CACPowerSource* before = &m_doc.Instrument();
        RecordingCommandLog log;
        EXPECT_FALSE(adaptor.Open(VendorGpib, QStringLiteral("zqib7"), 5, 5000));
        EXPECT_EQ(&m_doc.Instrument(), before);
        EXPECT_TRUE(log.Sent().empty());
        // A call in progress says so, whatever else is open.
        CAutomationCallGate::Call call(gate);
        EXPECT_STREQ(gate.BusyText(),
                     "Another automation call is still running: the program waits for its user to answer a message.");
    }
    EXPECT_FALSE(gate.IsBusy());
    EXPECT_TRUE(adaptor.Open(VendorGpib, QStringLiteral("zqib7"), 5, 5000));
}

TEST_F(ViewAutomation, ArraysDeliverAtMostTheSamplesAsked)
{
    ASSERT_TRUE(m_doc.Open(VendorGpib, "zqib7", 5, 5000));
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();

    std::vector<std::string> firstCommands;
    for (const short count : {1, 100, 4096}) {
        for (const short unused : {0, -7, 32767}) {
            RecordingCommandLog log;
            std::vector<double> samples;
            ASSERT_TRUE(m_view.MeasureVoltageArray(samples, count, unused)) << count;
            const std::vector<double> record = VoltageRecord();
            ASSERT_EQ(samples.size(), static_cast<size_t>(count));
            EXPECT_EQ(samples, std::vector<double>(record.begin(), record.begin() + count)) << count;
            // The third parameter changes nothing that is sent.
            if (firstCommands.empty())
                firstCommands = log.Sent();
            EXPECT_EQ(log.Sent(), firstCommands) << count << " " << unused;
        }
    }
    EXPECT_TRUE(m_prompt.Messages().empty());
}

TEST_F(ViewAutomation, ArrayCountsOutsideTheRecordAreRefused)
{
    ASSERT_TRUE(m_doc.Open(VendorGpib, "zqib7", 5, 5000));
    for (const short count : {0, -1, -32768}) {
        RecordingCommandLog log;
        std::vector<double> samples{1, 2};
        EXPECT_FALSE(m_view.MeasureCurrentArray(samples, count, 0)) << count;
        EXPECT_TRUE(samples.empty());
        EXPECT_TRUE(log.Sent().empty()) << count;
    }
    EXPECT_TRUE(m_prompt.Messages().empty());

    // More samples than the source's 4096-sample record: the block comes
    // short, the fetch reports it and nothing is delivered.
    std::vector<double> samples;
    EXPECT_FALSE(m_view.MeasureVoltageArray(samples, 32767, 0));
    EXPECT_TRUE(samples.empty());
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"Error fetching measured voltage waveform."}));
}

TEST_F(ViewAutomation, ResourceIdIsAPlainText)
{
    EXPECT_EQ(m_view.ResourceID(), QString());
    RecordingCommandLog log;
    m_view.SetResourceID(QStringLiteral("GPIB0::5::INSTR"));
    EXPECT_EQ(m_view.ResourceID(), QStringLiteral("GPIB0::5::INSTR"));
    EXPECT_TRUE(log.Sent().empty());
}

} // namespace
