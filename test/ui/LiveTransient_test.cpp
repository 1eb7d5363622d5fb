// A transient list run from the editor on an emulated 5203B behind the fake
// GPIB library (the maker's I/O library entries): the source takes the list,
// the acquisition triggered by the list's TTL pulse at step 2 is fetched and
// drawn by the main view, and ABORT stops the list.
#include <gtest/gtest.h>

#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <unistd.h>

#include "GuiTestApplication.h"
#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "app/KestrixDoc.h"
#include "platform/Clock.h"
#include "platform/SharedLibrary.h"
#include "transient/TransientEditorDlg.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/MeasurementModel.h"
#include "TestBuildPaths.h"

namespace {

class EmulatedVendorGpib {
public:
    explicit EmulatedVendorGpib(const char* devices)
    {
        ::setenv("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, 1);
        std::string error;
        m_library.Load(ACSRC_FAKE_GPIB_VENDOR, error);
        m_library.Entry<int (*)(const char*)>("fakegpib_configure")(devices);
    }
    ~EmulatedVendorGpib() { ::unsetenv("ACSRC_VENDOR_LIBRARY"); }
    // A query straight to the instrument, beside the program's session.
    std::string Query(const char* command)
    {
        char reply[256] = {};
        const long count = m_library.Entry<long (*)(const char*, const char*, char*, unsigned long)>(
            "fakegpib_query")("zqib7,5", command, reply, sizeof reply - 1);
        return count > 0 ? std::string(reply, static_cast<size_t>(count)) : std::string();
    }

private:
    SharedLibrary m_library;
};

class LiveTransient : public testing::Test {
protected:
    LiveTransient()
    {
        GuiTestApplication();
        m_doc = std::make_unique<CKestrixDoc>([](bool) {
            auto source = std::make_unique<CACPowerSource>();
            source->Session().SetInterface("zqib7", VendorGpib);
            return source;
        });
        m_doc->Settings().simulated = 0;
        m_view = std::make_unique<CACsrcView>(*m_doc);
        m_view->show();
        m_view->OnInitialUpdate();
        m_doc->Instrument().SetOutputState(true);
        m_editor = std::make_unique<CTransientEditorDlg>(*m_doc);
        m_editor->SetMeasurementFetcher([this] { m_view->TakeMeasurement(); });
        m_view->SetTransientEditorOpen(true);
    }
    QPushButton* StartButton() { return m_editor->ControlAs<QPushButton>(CTransientEditorDlg::IDC_START); }

    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    ScopedScriptedPrompt m_prompt;
    EmulatedVendorGpib m_gpib{"zqib7,5=5203B"};
    std::unique_ptr<CKestrixDoc> m_doc;
    std::unique_ptr<CACsrcView> m_view;
    std::unique_ptr<CTransientEditorDlg> m_editor;
};

TEST_F(LiveTransient, ListRunsAndTheMeasurementAtStepTwoIsDrawn)
{
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
    const double volts[] = {50, 100, 150};
    const double durations[] = {0.2, 0.2, 0.2};
    m_editor->LoadGeneratedList(3, volts, durations, nullptr, nullptr, nullptr, 2);

    RecordingCommandLog log;
    StartButton()->click();
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
    EXPECT_EQ(StartButton()->text(), "ABORT");
    const auto& sent = log.Sent();
    EXPECT_NE(std::find(sent.begin(), sent.end(), "LIST:VOLT       50,      100,      150"), sent.end());
    EXPECT_NE(std::find(sent.begin(), sent.end(), "LIST:TTLT OFF,ON,OFF"), sent.end());
    EXPECT_EQ(sent.back(), "TRIG:IMM");

    // Half a second later the record that step 2's pulse started is fetched:
    // the source was at 100 V while it was taken.
    m_clock.Advance(500);
    m_editor->OnTransientTimer();
    EXPECT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
    EXPECT_NEAR(m_view->MainResults()[MM_VOLT_AC], 100, 2);
    CPlotChart& chart = m_view->ChartA();
    double peak = 0;
    for (int i = 0; i < chart.GetCount(); ++i)
        peak = std::max(peak, std::fabs(chart.GetY(i)));
    EXPECT_NEAR(peak, 100 * std::sqrt(2.0), 5);
    EXPECT_EQ(StartButton()->text(), "ABORT"); // 0.6 s list

    m_clock.Advance(500);
    m_editor->OnTransientTimer();
    EXPECT_EQ(StartButton()->text(), "Start Transient");
}

TEST_F(LiveTransient, AbortStopsTheList)
{
    const double volts[] = {50, 100, 150};
    const double durations[] = {5, 5, 5};
    m_editor->LoadGeneratedList(3, volts, durations, nullptr, nullptr, nullptr, -1);
    StartButton()->click();
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
    const double immediate = std::stod(m_gpib.Query("VOLT?"));
    // Step 1 lasts 5 s: once the list has started (at the next zero
    // crossing), the output is at its 50 V.
    ::usleep(50000);
    EXPECT_NEAR(std::stod(m_gpib.Query("MEAS:VOLT:AC?")), 50, 2);
    RecordingCommandLog log;
    StartButton()->click();
    EXPECT_EQ(log.Sent(), (std::vector<std::string>{"INIT:CONT:SEQ1 0", "TRIG:TRAN:SOUR BUS", "ABORT"}));
    EXPECT_EQ(StartButton()->text(), "Start Transient");
    // Back at the immediate level, with no list running.
    EXPECT_NEAR(std::stod(m_gpib.Query("MEAS:VOLT:AC?")), immediate, 2);
}

} // namespace
