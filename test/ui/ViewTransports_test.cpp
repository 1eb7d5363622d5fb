// The main view's measurement over the stream transports, where the source's
// 4096-sample block is longer than a short timebase asks for: at three
// timebases the charts show the first samples of the record, nothing is
// reported, and the next reply is the source's own.
#include <gtest/gtest.h>

#include <QComboBox>
#include <cstring>

#include "EmuProcess.h"
#include "GuiTestApplication.h"
#include "ScriptedPrompt.h"
#include "app/KestrixDoc.h"
#include "platform/Clock.h"
#include "ui/mainview/AcsrcView.h"
#include "ui/mainview/MeasurementModel.h"
#include "ui/mainview/ViewControls.h"
#include "TestBuildPaths.h"

namespace {

// The source's whole record of an array, read through the session.
std::vector<double> Record(CACPowerSource& source, const char* fetch)
{
    source.Session().Write(std::string("FORM:DATA REAL;BORD SWAP;:") + fetch);
    // Seven header bytes followed by 4096 four-byte floats.
    std::vector<uint8_t> block(4 * 4096 + 7);
    int count = 0;
    source.Session().ReadRaw(block.data(), static_cast<int>(block.size()), count);
    // Back to text replies, so the view's later queries are not answered in binary.
    source.Session().Write("FORM:DATA ASCII");
    std::vector<double> samples;
    // count is the number of bytes actually read; a short block simply yields fewer samples.
    for (int offset = 7; offset + 4 <= count; offset += 4) {
        float sample;
        std::memcpy(&sample, block.data() + offset, sizeof sample);
        samples.push_back(sample);
    }
    return samples;
}

TEST(ViewTransports, ChartsShowTheRecordAtEveryTimebase)
{
    GuiTestApplication();
    FakeClock clock;
    ScopedService<Clock> clockScope(clock);
    struct Transport {
        const char* name;
        std::vector<std::string> emulator;
        int ioType;
    };
    const Transport transports[] = {
        {"raw socket", {"--tcp", "0"}, Lan},
        {"Prologix over TCP", {"--tcp", "0", "--prologix"}, Prologix},
    };
    struct Timebase {
        const char* entry;
        int points;
    };
    // The slowest timebase asks for 4095 points, one fewer than the 4096-sample record.
    const Timebase timebases[] = {{"0.5ms/div", 120}, {"2.0ms/div", 480}, {"170ms/div", 4095}};
    for (const Transport& transport : transports) {
        SCOPED_TRACE(transport.name);
        ScopedScriptedPrompt prompt;
        EmuProcess emu(ACSRC_EMU_PATH, transport.emulator);
        const std::string line = emu.Line();
        ASSERT_EQ(line.rfind("tcp 127.0.0.1:", 0), 0u) << line;
        // The emulator was started on port 0 and announces its address; this drops the "tcp "
        // prefix and the line's last character, leaving host:port.
        const std::string address = line.substr(4, line.size() - 5);
        CKestrixDoc doc([&](bool) {
            auto source = std::make_unique<CACPowerSource>();
            source->Session().SetInterface(address, transport.ioType);
            return source;
        });
        // Not simulated, so the session really talks to the emulator.
        doc.Settings().simulated = 0;
        doc.Settings().mainMeasurementMask = MM_VOLT_WAVEFORM | MM_CURR_WAVEFORM | MM_VOLT_AC;
        CACsrcView view(doc);
        view.show();
        view.OnInitialUpdate();
        ASSERT_EQ(prompt.Texts(), std::vector<std::string>{});
        auto* list = view.ControlAs<QComboBox>(IDC_TIMEBASE);
        for (const Timebase& timebase : timebases) {
            SCOPED_TRACE(timebase.entry);
            list->setCurrentIndex(list->findText(QString::fromLatin1(timebase.entry)));
            // setCurrentIndex does not emit activated, so the test emits it as a user's choice
            // would.
            emit list->activated(list->currentIndex());
            view.OnMeasure();
            EXPECT_EQ(prompt.Texts(), std::vector<std::string>{});
            EXPECT_EQ(doc.Settings().pointCount, timebase.points);
            const CPlotChart& chart = view.ChartA();
            ASSERT_EQ(chart.GetCount(), timebase.points);
            const std::vector<double> volts = Record(doc.Instrument(), "FETC:ARR:VOLT?");
            const std::vector<double> amps = Record(doc.Instrument(), "FETC:ARR:CURR?");
            // The source always holds a full record, whatever number of points the view asked for.
            ASSERT_EQ(volts.size(), 4096u);
            for (int i = 0; i < timebase.points; ++i) {
                ASSERT_EQ(chart.GetY(i), volts[static_cast<size_t>(i)]) << i;
                ASSERT_EQ(chart.GetY2(i), amps[static_cast<size_t>(i)]) << i;
            }
            // Had unread bytes of the long block stayed in the stream, this reply would start with
            // them instead of the identity.
            EXPECT_EQ(doc.Instrument().Identify().rfind("ORBECK-TELLIMAR,5203B,", 0), 0u);
        }
    }
}

} // namespace
