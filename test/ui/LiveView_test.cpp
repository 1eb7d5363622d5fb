// The main view and the I/O configuration dialog against an emulated source
// behind the fake GPIB library, so instrument errors come from the
// instrument itself.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <algorithm>
#include <cstring>

#include "GuiTestApplication.h"
#include "RecordingCommandLog.h"
#include "ScriptedPrompt.h"
#include "app/KestrixDoc.h"
#include "io/IoConfigDlg.h"
#include "platform/Clock.h"
#include "platform/SharedLibrary.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/ViewControls.h"
#include "TestBuildPaths.h"

namespace {

class EmulatedGpib {
public:
    explicit EmulatedGpib(const char* devices)
    {
        ::setenv("ACSRC_VENDOR_LIBRARY", ACSRC_FAKE_GPIB_VENDOR, 1);
        ::setenv("ACSRC_NI488_LIBRARY", ACSRC_FAKE_GPIB_NI488, 1);
        // Each COM port variable is pointed at a path that names no device, so the program's
        // serial ports lead nowhere while this object lives.
        for (const char* port : kComPorts)
            ::setenv(port, "/dev/acsrc-no-such-port", 1);
        std::string error;
        for (SharedLibrary* library : {&m_vendor, &m_ni}) {
            library->Load(library == &m_vendor ? ACSRC_FAKE_GPIB_VENDOR : ACSRC_FAKE_GPIB_NI488, error);
            library->Entry<int (*)(const char*)>("fakegpib_configure")(devices);
        }
    }
    // The binary voltage or current record of the NI-488.2 instrument at
    // place, as samples.
    std::vector<double> Record(const char* place, const char* fetch)
    {
        // 65536 bytes holds the 4096-sample records the tests expect: 16384 bytes of floats plus
        // the block header.
        std::vector<char> block(1 << 16);
        // The format and byte order go in the same message as the fetch, so the reply is a block
        // of 4-byte reals whatever format the instrument held before.
        const std::string command = std::string("FORM:DATA REAL;BORD SWAP;:") + fetch;
        const long count = m_ni.Entry<long (*)(const char*, const char*, char*, unsigned long)>("fakegpib_query")(
            place, command.c_str(), block.data(), block.size());
        std::vector<double> samples;
        // Samples start at byte 7 and are taken four bytes at a time while a whole float still
        // fits within count. A count of 16391 gives offsets 7, 11, … 16387, that is 4096 samples.
        // A failed or empty query (count <= 0) yields none.
        for (long offset = 7; offset + 4 <= count; offset += 4) {
            float sample;
            // memcpy rather than a pointer cast, because offset 7 leaves the bytes unaligned for a
            // float.
            std::memcpy(&sample, block.data() + offset, sizeof sample);
            samples.push_back(sample);
        }
        return samples;
    }
    // Sends a message to the instrument at place behind the maker's library,
    // past the program.
    void Send(const char* place, const char* command)
    {
        // The reply is read into a scratch buffer and dropped. Send only sets instrument state, as
        // the older-firmware test does before the program connects.
        std::vector<char> reply(4096);
        m_vendor.Entry<long (*)(const char*, const char*, char*, unsigned long)>("fakegpib_query")(place, command,
                                                                                             reply.data(), reply.size());
    }
    // The variables are removed on destruction whatever they held. A second instance made inside a
    // test clears them when it goes out of scope, before the fixture's own instance does.
    ~EmulatedGpib()
    {
        ::unsetenv("ACSRC_VENDOR_LIBRARY");
        ::unsetenv("ACSRC_NI488_LIBRARY");
        for (const char* port : kComPorts)
            ::unsetenv(port);
    }

private:
    static constexpr const char* kComPorts[] = {"ACSRC_COM1", "ACSRC_COM2", "ACSRC_COM3", "ACSRC_COM4"};
    SharedLibrary m_vendor;
    SharedLibrary m_ni;
};

// Members are destroyed in reverse order of declaration, so the view and document go first, while
// the emulated instrument, the fake clock and the scripted prompt are still installed.
class LiveView : public testing::Test {
protected:
    LiveView() { GuiTestApplication(); }

    // The factory ignores its bool and always builds a source on the maker's interface "zqib7",
    // where the fixture's emulated 5203B sits at address 5. simulated is cleared before the view
    // is made, so OnInitialUpdate talks to the emulated instrument, and any prompt it raises lands
    // in m_prompt.
    void Connect()
    {
        m_doc = std::make_unique<CKestrixDoc>([](bool) {
            auto source = std::make_unique<CACPowerSource>();
            source->Session().SetInterface("zqib7", VendorGpib);
            return source;
        });
        m_doc->Settings().simulated = 0;
        m_view = std::make_unique<CACsrcView>(*m_doc);
        m_view->show();
        m_view->OnInitialUpdate();
    }
    QLineEdit* Edit(int id) { return m_view->ControlAs<QLineEdit>(id); }

    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    ScopedScriptedPrompt m_prompt;
    EmulatedGpib m_gpib{"zqib7,5=5203B"};
    std::unique_ptr<CKestrixDoc> m_doc;
    std::unique_ptr<CACsrcView> m_view;
};

TEST_F(LiveView, InstrumentErrorRestoresVoltageAndDcOffset)
{
    Connect();
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();
    // The values are taken before the edits so the test can show the view put them back after the
    // instrument refused them.
    const double voltageBefore = m_view->Values().voltage;
    const double offsetBefore = m_view->Values().dcOffset;

    // 250 V rms with 100 V DC asks for a peak the source cannot give.
    RecordingCommandLog log;
    m_view->ControlAs<QWidget>(IDC_SHAPE)->setFocus();
    // 250 V rms peaks at about 353.6 V; with 100 V of DC offset the output would reach about 453.6
    // V.
    for (const auto& [id, text] : {std::pair{IDC_VOLTAGE, "250"}, {IDC_DC_OFFSET, "100"}}) {
        Edit(id)->setText(QString::fromLatin1(text));
        // setText alone does not emit textEdited, which Qt emits only for user edits, so the
        // signal is emitted by hand to make the view treat the text as typed.
        emit Edit(id)->textEdited(QString::fromLatin1(text));
    }
    QTest::mouseClick(m_view->ControlAs<QPushButton>(IDC_ENTER), Qt::LeftButton);

    // Both settings are sent before any error check, and the error queue is then read twice. The
    // instrument's error 601 comes back as exactly one "Instrument Error" prompt.
    EXPECT_EQ(log.Sent(), (std::vector<std::string>{"volt   250.000", "volt:offset   100.000", "SYST:ERR?",
                                                     "SYST:ERR?"}));
    ASSERT_EQ(m_prompt.Messages().size(), 1u);
    EXPECT_EQ(m_prompt.Messages()[0].caption, "Instrument Error");
    EXPECT_EQ(m_prompt.Messages()[0].text,
              "Error number 601: Requested voltage and waveform exceeds peak voltage capability");
    EXPECT_DOUBLE_EQ(m_view->Values().voltage, voltageBefore);
    EXPECT_DOUBLE_EQ(m_view->Values().dcOffset, offsetBefore);
}

// Instead of using Connect, this test configures a 5203B at gpib0,5 and connects through the
// NI-488.2 interface.
TEST_F(LiveView, VoltageAndCurrentOfA5203BOverNi488UseBinaryBlocks)
{
    EmulatedGpib ni("gpib0,5=5203B");
    m_doc = std::make_unique<CKestrixDoc>([](bool) {
        auto source = std::make_unique<CACPowerSource>();
        source->Session().SetInterface("gpib0", NiGpib);
        return source;
    });
    m_doc->Settings().simulated = 0;
    m_view = std::make_unique<CACsrcView>(*m_doc);
    m_view->show();
    m_view->OnInitialUpdate();
    ASSERT_TRUE(m_prompt.Messages().empty()) << m_prompt.Texts().front();

    RecordingCommandLog log;
    m_view->OnMeasure();
    EXPECT_TRUE(m_prompt.Messages().empty());
    const auto& sent = log.Sent();
    // at gives a command's first index in the log, or sent.size() when the command is absent. The
    // ASSERT_LT thus proves the voltage fetch was sent, and the next line proves the format
    // command came directly before it.
    const auto at = [&](const char* command) { return std::find(sent.begin(), sent.end(), command) - sent.begin(); };
    ASSERT_LT(at("Fetch:arr:volt?"), static_cast<long>(sent.size()));
    EXPECT_EQ(at("form:data real;bord swap") + 1, at("Fetch:arr:volt?"));
    EXPECT_LT(at("Fetch:arr:curr?"), static_cast<long>(sent.size()));

    const CPlotChart& chart = m_view->ChartA();
    EXPECT_TRUE(chart.IsPlot1Shown());
    EXPECT_TRUE(chart.IsPlot2Shown());
    // The records are fetched again straight from the instrument through the NI library, past the
    // program, to compare with what the chart holds.
    const std::vector<double> volts = ni.Record("gpib0,5", "FETC:ARR:VOLT?");
    const std::vector<double> amps = ni.Record("gpib0,5", "FETC:ARR:CURR?");
    ASSERT_EQ(volts.size(), 4096u);
    ASSERT_GT(chart.GetCount(), 100);
    // Exact equality holds because both sides come from the same 4-byte floats. The first,
    // fiftieth and last points are checked, with the index printed on failure.
    for (const int i : {0, 50, chart.GetCount() - 1}) {
        EXPECT_EQ(chart.GetY(i), volts[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(chart.GetY2(i), amps[static_cast<size_t>(i)]) << i;
    }
}

TEST_F(LiveView, IoDialogEnablesFieldsByTypeAndAsksForSimulation)
{
    // The source is never opened; the dialog only reads it.
    CACPowerSource source;
    IoDialogValues values;
    values.ioType = VendorGpib;
    values.interfaceName = "zqib7";
    CIoConfigDlg dialog(source, values);
    struct Case {
        int type;
        bool timeout, name, board, address, serial;
    };
    // Each row gives, for one entry of the I/O type list, whether the timeout, interface name,
    // board, address and serial fields are enabled; index 3 disables every one. The loop ends on
    // index 3, which the accept below relies on.
    for (const Case& c : {Case{0, true, true, false, true, false}, Case{1, true, false, true, true, false},
                          Case{2, true, false, false, false, true}, Case{3, false, false, false, false, false}}) {
        dialog.IoTypeList()->setCurrentIndex(c.type);
        EXPECT_EQ(dialog.TimeoutSpin()->isEnabled(), c.timeout) << c.type;
        EXPECT_EQ(dialog.InterfaceEdit()->isEnabled(), c.name) << c.type;
        EXPECT_EQ(dialog.BoardSpin()->isEnabled(), c.board) << c.type;
        EXPECT_EQ(dialog.AddressSpin()->isEnabled(), c.address) << c.type;
        EXPECT_EQ(dialog.ComPortList()->isEnabled(), c.serial) << c.type;
        EXPECT_EQ(dialog.ParityList()->isEnabled(), c.serial) << c.type;
    }
    // "SIMULATION MODE" is selected now.
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    // With simulation selected, OK asks the question below. The queued Yes lets the dialog close
    // as accepted with ioType Simulation.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values().ioType, Simulation);
    EXPECT_EQ(m_prompt.Texts(),
              (std::vector<std::string>{"You did connect a none of Quorvan AC Sources. Are you continue?"}));
}

TEST_F(LiveView, AutoDetectOffersTheEmulatedSource)
{
    CACPowerSource source;
    CIoConfigDlg dialog(source, IoDialogValues{});
    m_prompt.QueueAnswer(PromptAnswer::Yes);
    // The probe finds the fixture's emulated 5203B at zqib7, address 5. The queued Yes accepts the
    // offer, which sets the maker's GPIB type and address 5 in the dialog.
    dialog.OnAutoDetect();
    EXPECT_EQ(m_prompt.Texts(), (std::vector<std::string>{"Found an Quorvan 5203B power supply on ZQIB, zqib7 address "
                                                          "5\nWould you like to use this power supply?"}));
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Values().ioType, VendorGpib);
    EXPECT_EQ(dialog.Values().address, 5);
    EXPECT_EQ(dialog.IoTypeList()->currentText().toStdString(), "GPIB(Quorvan)");
}

TEST_F(LiveView, AutoDetectWithNothingPresentKeepsTheDialogValues)
{
    // Both fake libraries are configured with an empty device list, so the probe finds no source.
    EmulatedGpib nothing("");
    CACPowerSource source;
    IoDialogValues values;
    values.address = 9;
    CIoConfigDlg dialog(source, values);
    dialog.OnAutoDetect();
    ASSERT_EQ(m_prompt.Texts().size(), 1u);
    // rfind from position 0 matches only at the start, so this checks how the message begins
    // without fixing the rest of its text.
    EXPECT_EQ(m_prompt.Texts()[0].rfind("Auto-Detect did not find any Quorvan AC Sources", 0), 0u);
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // Finding nothing leaves the address 9 the dialog was given and the type list at Simulation,
    // and the dialog is not accepted.
    EXPECT_EQ(dialog.AddressSpin()->value(), 9);
    EXPECT_EQ(dialog.IoTypeList()->currentIndex(), Simulation);
}

// A 5270 whose firmware lacks SYST:CONF does not answer the query: it still
// gets "SYST:CONF NORM", and the rest of its state is read.
TEST_F(LiveView, SourceWithoutSystemConfigurationStillReadsItsState)
{
    EmulatedGpib older("zqib7,5=5270-80");
    // The 5270-80 is given 117.5 V and 400 Hz directly before Connect, so the values the view
    // shows afterwards must have been read back from it.
    older.Send("zqib7,5", "VOLT 117.5;:FREQ 400");
    // The log starts before Connect so it records the traffic of connecting.
    RecordingCommandLog log;
    Connect();
    const std::vector<std::string>& sent = log.Sent();
    const auto query = std::find(sent.begin(), sent.end(), "SYST:CONF?");
    ASSERT_NE(query, sent.end());
    // query + 1 is checked to lie inside the log before it is dereferenced.
    ASSERT_NE(query + 1, sent.end());
    EXPECT_EQ(*(query + 1), "SYST:CONF NORM");
    EXPECT_DOUBLE_EQ(m_view->Values().voltage, 117.5);
    EXPECT_DOUBLE_EQ(m_view->Values().frequency, 400);
}

} // namespace
