// The measurement display of the main view: in simulated operation (the
// commands the simulated session logs), live over the fake vendor library
// (exact commands, a failing source, short and empty replies, and the binary
// block of a 5203B as the emulator produces it), and the chart interaction,
// scale lists, continuous measurement and printing.
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cmath>
#include <cstring>

#include "EmulatorHarness.h"
#include "RecordingCommandLog.h"
#include "ScopedWorkingDirectory.h"
#include "ViewFixture.h"
#include "app/InstrumentFactory.h"
#include "platform/Format.h"
#include "platform/Profile.h"

namespace {

// Used as the default main selection in both fixtures; tests that need chart B add an external
// selection separately, and tests of one trace pass a single mask instead.
constexpr int kVoltAndCurrent = 0x600433; // Vac, Vac+dc, Iac, Iac+dc, AC power, both waveforms
// Every failure box in FailuresAreReportedWithTheirContexts must contain this text somewhere after
// its opening context line.
constexpr const char* kEditIo = "\nWould you like to edit the I/O Configuration parameters?";

// A recording file: doubles, little-endian, no header.
std::string Recording(const std::vector<double>& values)
{
    // Eight bytes per value, copied in the host's byte order: ten values give an 80-byte string,
    // and an empty vector gives an empty string with a zero-length copy.
    std::string bytes(values.size() * sizeof(double), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

// Exact whole-string match, so "Fetch:arr:volt?" does not match "Fetch:arr:volt:harm?" and leading
// spaces in a command count.
bool Contains(const std::vector<std::string>& sent, const std::string& command)
{
    return std::find(sent.begin(), sent.end(), command) != sent.end();
}

// ---- simulated operation ----

class SimulatedDisplay : public testing::Test {
protected:
    // Runs after the members are built but before any widget exists, because the document and view
    // are only created in Start.
    SimulatedDisplay() { GuiTestApplication(); }

    // A new simulated document with the given selections; the view connects
    // and, in simulated operation, measures once at start-up.
    void Start(int mainMask = kVoltAndCurrent, int externalMask = 0)
    {
        // The instrument is opened and both masks are set before the view exists, so the start-up
        // measurement in OnInitialUpdate already uses these selections.
        m_doc = std::make_unique<CKestrixDoc>(&MakeInstrument);
        m_doc->NewDocument(true, nullptr);
        m_doc->Instrument().Open();
        m_doc->Settings().mainMeasurementMask = mainMask;
        m_doc->Settings().externalMeasurementMask = externalMask;
        m_view = std::make_unique<CACsrcView>(*m_doc);
        // At 1000 pixels wide the display area is at least 500 wide, so the scalar panel uses the
        // 10-point font that TwelveScalarsMakeThreeRowsOfFour measures against.
        m_view->resize(1000, 600);
        m_view->show();
        m_view->OnInitialUpdate();
        // Clearing after start-up leaves only the commands of the test's own actions in the log.
        m_log.Clear();
    }

    // In continuous mode the same click toggles between starting and stopping the run instead of
    // measuring once.
    void Measure() { QTest::mouseClick(m_view->Control(IDC_MEASURE), Qt::LeftButton); }
    QComboBox* List(int id) { return m_view->ControlAs<QComboBox>(id); }

    // Each scoped service replaces the global one for this test only; the profile captures the
    // scale indices that the view stores.
    FakeClock m_clock;
    ScopedService<Clock> m_clockScope{m_clock};
    MemoryProfile m_profile;
    ScopedService<Profile> m_profileScope{m_profile};
    ScopedScriptedPrompt m_prompt;
    RecordingCommandLog m_log;
    // Members are destroyed in reverse order, so the view goes before the document and before the
    // scoped services it may still use.
    std::unique_ptr<CKestrixDoc> m_doc;
    std::unique_ptr<CACsrcView> m_view;
};

// The expected list fixes the whole order, including a SYST:ERR? after each waveform fetch and the
// closing switch back to sens:nSel 1 after chart B.
TEST_F(SimulatedDisplay, MeasurementSendsTheSequenceInOrder)
{
    Start();
    Measure();
    EXPECT_EQ(m_log.Sent(), (std::vector<std::string>{
                                // trigger set-up; the simulator sends its voltage untriggered
                                "VOLT:MODE STEP;SLEW:MODE FIX", "FREQ:MODE FIX;SLEW:MODE FIX",
                                "VOLT:OFFS:MODE FIX;SLEW:MODE FIX", "CURR:PEAK:MODE FIX",
                                "PHAS:MODE FIX; :FUNC:MODE FIX", "OUTP:TTLT:SOUR BOT", "INIT:IMM:SEQ1",
                                "Sens:Swe:Offs:Poin 0", "INIT:IMM:SEQ3", "volt   120.000", "TRIG:IMM",
                                // the source's output: scalars, then the waveforms of chart A
                                "sens:nSel 1", "Fetch:Volt:AC?", "Fetch:Volt:ACDC?", "Fetch:Curr:AC?",
                                "Fetch:Curr:ACDC?", "Fetch:Power:AC?", "Sens:Swe:Tint?", "Fetch:arr:volt?",
                                "SYST:ERR?", "Fetch:arr:curr?", "SYST:ERR?",
                                // the external analyzer (the simulator has the option): chart B
                                "sens:nSel 2", "Sens:Swe:Tint?", "SYST:ERR?", "sens:nSel 1"}));
    EXPECT_EQ(m_view->ChartA().GetTitle(), "Output vs Time");
    EXPECT_EQ(m_view->ChartB().GetTitle(), "Ext Input vs Time");
    EXPECT_TRUE(m_view->ChartA().IsPlot1Shown());
    EXPECT_TRUE(m_view->ChartA().IsPlot2Shown());
    EXPECT_DOUBLE_EQ(m_view->MainResults()[MM_VOLT_AC], 120);
    EXPECT_DOUBLE_EQ(m_view->MainResults()[MM_CURR_AC], 1.6);
    // MM_VOLT_DC is not in kVoltAndCurrent, so its slot keeps the NOT_MEASURED marker instead of a
    // number.
    EXPECT_EQ(m_view->MainResults()[MM_VOLT_DC], NOT_MEASURED);
    EXPECT_EQ(m_prompt.Messages().size(), 0u);
}

TEST_F(SimulatedDisplay, FrequencyZeroUpdatesNoChart)
{
    Start();
    m_doc->Instrument().SetFrequency(0);
    m_doc->UpdateAllViews(HINT_REFRESH); // reads the frequency and resets the charts
    // Cleared after the refresh so that only the measurement's commands are checked.
    m_log.Clear();
    Measure();
    // With frequency zero neither the sweep interval nor any waveform is queried, yet the scalar
    // readings still go out and both charts keep their placeholder title.
    EXPECT_FALSE(Contains(m_log.Sent(), "Fetch:arr:volt?"));
    EXPECT_FALSE(Contains(m_log.Sent(), "Sens:Swe:Tint?"));
    EXPECT_TRUE(Contains(m_log.Sent(), "Fetch:Volt:AC?")); // the scalars are read
    EXPECT_EQ(m_view->ChartA().GetTitle(), "Press Measure to accquire a waveform");
    EXPECT_EQ(m_view->ChartB().GetTitle(), "Press Measure to accquire a waveform");
}

TEST_F(SimulatedDisplay, ShortRecordingRepeatsToFillTheSweep)
{
    ScopedWorkingDirectory folder;
    folder.WriteFile("Voltage", Recording({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    Start(MM_VOLT_WAVEFORM);
    Measure();
    const CPlotChart& chart = m_view->ChartA();
    ASSERT_EQ(chart.GetCount(), 480); // 2.0ms/div
    // One point per 1/600 s, and the first point sits at dt, not at zero: i = 255 gives Y = 255 %
    // 10 = 5 and X = 256/600 s; i = 479 gives Y = 9 and X = 0.8 s.
    const double dt = 1.0 / (10 * 60.0);
    for (const int i : {0, 9, 10, 255, 479}) {
        // The ten recorded values repeat in order across all 480 points, so point i holds value i
        // % 10.
        EXPECT_DOUBLE_EQ(chart.GetY(i), i % 10) << i;
        EXPECT_DOUBLE_EQ(chart.GetX(i), (i + 1) * dt) << i;
    }
    EXPECT_EQ(m_view->KeptPointCount(), 480);
}

TEST_F(SimulatedDisplay, MissingRecordingDrawsNoTraceAndDividesByNothing)
{
    ScopedWorkingDirectory folder;
    // The data directory variable points at the same folder that holds the empty Voltage file.
    ScopedEnvironment noData("ACSRC_DATA_DIR", folder.Path().c_str());
    folder.WriteFile("Voltage", ""); // an empty recording: no value at all
    Start(MM_VOLT_WAVEFORM);
    Measure();
    const CPlotChart& chart = m_view->ChartA();
    ASSERT_EQ(chart.GetCount(), 480);
    // With no recorded values every point is NaN, yet the view's time range must stay finite and
    // the view must still render.
    EXPECT_TRUE(std::isnan(chart.GetY(0)));
    double xMin, xMax, yMin, yMax;
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_TRUE(std::isfinite(xMax));
    EXPECT_FALSE(m_view->grab().isNull());
}

TEST_F(SimulatedDisplay, HarmonicsWithFrequencyLabelsSitAtTheirFrequencies)
{
    Start(MM_VOLT_HARMONICS | MM_VOLT_AC);
    Measure();
    const CPlotChart& chart = m_view->ChartA();
    EXPECT_EQ(chart.GetTitle(), "Voltage Harmonics");
    EXPECT_EQ(chart.GetAxisText(0), "Frequency (Hz)");
    EXPECT_EQ(chart.GetAxisText(1), "Amplitude (V)");
    EXPECT_EQ(chart.GetAxisText(3), "Hz");
    EXPECT_EQ(chart.GetPlotStyle(), CPlotChart::STYLE_BARS);
    ASSERT_EQ(chart.GetCount(), 51);
    // Bar j is the j-th harmonic at 60 Hz, so the last of the 51 bars, j = 50, sits at 3000 Hz,
    // the right edge of the view.
    for (int j = 0; j < 51; ++j)
        EXPECT_DOUBLE_EQ(chart.GetX(j), 60.0 * j) << j;
    double xMin, xMax, yMin, yMax;
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_EQ(xMin, 0);
    EXPECT_EQ(xMax, 3000);
    // 120 V rms has a peak near 170 V, so a fundamental above 100 shows the bar holds the
    // voltage's own amplitude.
    EXPECT_GT(chart.GetY(1), 100); // the fundamental of 120 V rms
    EXPECT_EQ(List(IDC_VOLT_SCALE)->currentText(), "Automatic");
    EXPECT_TRUE(Contains(m_log.Sent(), "Fetch:arr:volt:harm?"));

    // Harmonic numbers instead: 0 to 50.
    m_doc->SetFrequencyLabels(false);
    // The same chart reference is read again after this measurement, so the chart object outlives
    // a change of labels.
    Measure();
    EXPECT_EQ(chart.GetAxisText(0), "Harmonic Number");
    EXPECT_EQ(chart.GetX(7), 7);
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_EQ(xMax, 50);
}

TEST_F(SimulatedDisplay, TwelveScalarsMakeThreeRowsOfFour)
{
    const int twelve = MM_VOLT_DC | MM_VOLT_AC | MM_VOLT_ACDC | MM_VOLT_THD | MM_FREQUENCY | MM_CURR_DC | MM_CURR_AC |
                       MM_CURR_ACDC | MM_CURR_THD | MM_CURR_PEAK | MM_CURR_CREST | MM_POWER_DC;
    Start(twelve | MM_VOLT_WAVEFORM);
    Measure();
    QWidget* display = m_view->Control(IDC_DISPLAY_AREA);
    const QImage image = display->grab().toImage();
    // The panel's top edge is a grey line across the area.
    const QRect area = static_cast<QFrame*>(display)->contentsRect();
    // The search stops at the first row from the top where both the centre and a point 5 pixels in
    // from the left are mid grey, which picks a line across the area rather than a single grey
    // pixel.
    int greyRow = -1;
    for (int y = area.top(); y <= area.bottom() && greyRow < 0; ++y) {
        if (image.pixelColor(area.center().x(), y) == QColor(128, 128, 128) &&
            image.pixelColor(area.left() + 5, y) == QColor(128, 128, 128))
            greyRow = y;
    }
    ASSERT_GE(greyRow, 0);
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(QFont::Thin);
    // Integer arithmetic: at 96 dpi and a width of 500 or more this gives 96 * 10 / 72 = 13
    // pixels.
    font.setPixelSize(image.logicalDpiY() * (area.width() < 500 ? 9 : 10) / 72);
    const int h = QFontMetrics(font, display).height();
    // The panel, grey row included, is half a line of margin, three text rows and 4 pixels: a line
    // height of 16 gives 8 + 48 + 4 = 60 rows.
    EXPECT_EQ(area.bottom() + 1 - greyRow, h / 2 + 3 * h + 4);
    // The chart stops above the panel.
    EXPECT_LT(m_view->ChartA().PlotRect().bottom(), greyRow);
}

TEST_F(SimulatedDisplay, ContinuousMeasurementRunsOnTimer736)
{
    Start();
    m_doc->SetContinuousMeasurement(true);
    m_doc->UpdateAllViews(HINT_REDRAW);
    auto* button = m_view->ControlAs<QPushButton>(IDC_MEASURE);
    EXPECT_EQ(button->text(), "Start");

    struct Case {
        int rate;
        bool runs;
    };
    // Rates of 65 and -1 leave the button at Start and send nothing; 5 starts the run, and the
    // loop ends with the timer still active for the checks below.
    for (const Case c : {Case{65, false}, Case{-1, false}, Case{5, true}}) {
        m_doc->Settings().updateRate = c.rate;
        m_log.Clear();
        Measure();
        EXPECT_EQ(button->text(), c.runs ? "Stop" : "Start") << c.rate;
        EXPECT_EQ(m_view->MeasurementTimer().isActive(), c.runs) << c.rate;
        EXPECT_EQ(m_log.Sent().empty(), !c.runs) << c.rate;
    }
    // The interval is the rate in seconds times 1000: 5 gives 5000 ms.
    EXPECT_EQ(m_view->MeasurementTimer().interval(), 5000);

    // A tick measures and arms the timer again.
    m_log.Clear();
    // Calling the slot directly runs one tick without waiting for the timer.
    m_view->OnMeasureTimer();
    EXPECT_TRUE(Contains(m_log.Sent(), "TRIG:IMM"));
    EXPECT_TRUE(m_view->MeasurementTimer().isActive());

    // Stop: nothing is measured; a change of the document's settings also
    // ends the run.
    m_log.Clear();
    Measure();
    EXPECT_EQ(button->text(), "Start");
    EXPECT_FALSE(m_view->MeasurementTimer().isActive());
    EXPECT_TRUE(m_log.Sent().empty());
    Measure();
    ASSERT_EQ(button->text(), "Stop");
    // A redraw hint while running ends the run just as a Stop click does.
    m_doc->UpdateAllViews(HINT_REDRAW);
    EXPECT_EQ(button->text(), "Start");
    EXPECT_FALSE(m_view->MeasurementTimer().isActive());
    m_doc->SetContinuousMeasurement(false);
    m_doc->UpdateAllViews(HINT_REDRAW);
    EXPECT_EQ(button->text(), "Measure");
}

TEST_F(SimulatedDisplay, ScaleListsSetTheVerticalViews)
{
    Start();
    Measure();
    CPlotChart& chart = m_view->ChartA();
    QComboBox* volts = List(IDC_VOLT_SCALE);
    EXPECT_EQ(volts->count(), 13);
    EXPECT_EQ(volts->itemText(0), "50mV/div");
    EXPECT_EQ(volts->currentText(), "Automatic");
    EXPECT_EQ(List(IDC_AMP_SCALE)->itemText(11), "20A/div");

    // "Automatic" scaled the voltage symmetrically.
    double xMin, xMax, yMin, yMax, y2Min, y2Max;
    chart.GetView(xMin, xMax, yMin, yMax);
    // Automatic scaling is checked only for symmetry about zero, not for a particular height.
    EXPECT_DOUBLE_EQ(yMin, -yMax);

    // 50mV/div: -0.15 to 0.15 V; the time axis stays.
    const double keptXMax = xMax;
    volts->setCurrentIndex(0);
    emit volts->activated(0);
    chart.GetView(xMin, xMax, yMin, yMax);
    // Each choice spans three divisions above and below zero: 50 mV/div gives ±0.15 V, and later 1
    // A/div gives ±3 A and 200 V/div gives ±600 V.
    EXPECT_DOUBLE_EQ(yMin, -0.15);
    EXPECT_DOUBLE_EQ(yMax, 0.15);
    EXPECT_EQ(xMax, keptXMax);
    // The profile stores the list index under Settings, not the volts per division.
    EXPECT_EQ(m_profile.GetInt("Settings", "VertPerDiv", -1), 0);

    QComboBox* amps = List(IDC_AMP_SCALE);
    amps->setCurrentIndex(7); // 1A/div
    emit amps->activated(7);
    chart.GetView2(xMin, xMax, y2Min, y2Max);
    EXPECT_DOUBLE_EQ(y2Min, -3);
    EXPECT_DOUBLE_EQ(y2Max, 3);
    EXPECT_EQ(m_profile.GetInt("Settings", "AmpsPerDiv", -1), 7);

    // A measurement keeps the chosen scales.
    Measure();
    chart.GetView(xMin, xMax, yMin, yMax);
    EXPECT_DOUBLE_EQ(yMax, 0.15);
}

TEST_F(SimulatedDisplay, TimebaseChoiceSendsTheSweepAndSetsTheTimeAxis)
{
    Start();
    QComboBox* timebase = List(IDC_TIMEBASE);
    ASSERT_EQ(timebase->count(), 9);
    timebase->setCurrentIndex(8);
    emit timebase->activated(8);
    // Choosing a timebase sends the sweep interval alone, with no measurement following it.
    EXPECT_EQ(m_log.Sent(), (std::vector<std::string>{"Sens:Swe:Tint   0.00025"}));
    EXPECT_EQ(m_doc->Settings().pointCount, 4095);
    EXPECT_DOUBLE_EQ(m_doc->Settings().sampleInterval, 250e-6);
    EXPECT_EQ(m_doc->Settings().timebaseChoice, 8);
    double xMin, xMax, yMin, yMax;
    m_view->ChartA().GetView(xMin, xMax, yMin, yMax);
    EXPECT_EQ(xMin, 0);
    // The expected 1.02 s is a little under 4095 points × 250 µs = 1.024 s.
    EXPECT_DOUBLE_EQ(xMax, 170 * 0.006);
}

TEST_F(SimulatedDisplay, ClickingAChartHighlightsItAndShowsItsScales)
{
    Start(kVoltAndCurrent, MM_VOLT_WAVEFORM);
    Measure();
    QWidget* display = m_view->Control(IDC_DISPLAY_AREA);
    // Charts are only hit-tested after layout, so the view is grabbed before any click.
    m_view->grab(); // lays the charts out
    EXPECT_TRUE(m_view->ChartA().GetHighlight());
    EXPECT_EQ(&m_view->ActiveChart(), &m_view->ChartA());

    // Chart A keeps 50mV/div; chart B is picked and gets 200V/div.
    List(IDC_VOLT_SCALE)->setCurrentIndex(0);
    emit List(IDC_VOLT_SCALE)->activated(0);
    const QPoint inB = m_view->ChartB().PlotRect().center();
    QTest::mouseClick(display, Qt::LeftButton, {}, inB);
    EXPECT_TRUE(m_view->ChartB().GetHighlight());
    EXPECT_FALSE(m_view->ChartA().GetHighlight());
    EXPECT_EQ(&m_view->ActiveChart(), &m_view->ChartB());
    // Each chart keeps its own scale choice: chart B still shows Automatic after chart A was set
    // to 50 mV/div, and chart A shows its choice again when it is picked back.
    EXPECT_EQ(List(IDC_VOLT_SCALE)->currentText(), "Automatic");
    List(IDC_VOLT_SCALE)->setCurrentIndex(11);
    emit List(IDC_VOLT_SCALE)->activated(11);
    double xMin, xMax, yMin, yMax;
    m_view->ChartB().GetView(xMin, xMax, yMin, yMax);
    EXPECT_DOUBLE_EQ(yMax, 600);

    QTest::mouseClick(display, Qt::LeftButton, {}, m_view->ChartA().PlotRect().center());
    EXPECT_TRUE(m_view->ChartA().GetHighlight());
    EXPECT_EQ(List(IDC_VOLT_SCALE)->currentText(), "50mV/div");
}

TEST_F(SimulatedDisplay, ZoomClickRubberBandZoomOutAndAutoScale)
{
    Start(kVoltAndCurrent, MM_VOLT_WAVEFORM);
    Measure();
    m_view->grab();
    QWidget* display = m_view->Control(IDC_DISPLAY_AREA);
    CPlotChart& a = m_view->ChartA();
    CPlotChart& b = m_view->ChartB();
    double xMin, xMax, yMin, yMax;
    a.GetView(xMin, xMax, yMin, yMax);
    const double fullSpan = xMax - xMin;

    // Zoom In waits for a click; the click zooms 2x about it.
    m_view->OnZoomIn();
    EXPECT_TRUE(m_view->IsZoomClickPending());
    const QPoint centre = a.PlotRect().center();
    const double x = a.PixelToX(centre.x());
    QTest::mouseClick(display, Qt::LeftButton, {}, centre);
    EXPECT_FALSE(m_view->IsZoomClickPending());
    a.GetView(xMin, xMax, yMin, yMax);
    // The click halves the span and centres the new view on the data value under the click.
    EXPECT_NEAR(xMax - xMin, fullSpan / 2, 1e-12);
    EXPECT_NEAR((xMin + xMax) / 2, x, 1e-12);

    // Escape ends a pending zoom click.
    m_view->OnZoomIn();
    QTest::keyClick(m_view.get(), Qt::Key_Escape);
    EXPECT_FALSE(m_view->IsZoomClickPending());

    // A rubber band zooms to its rectangle; chart B takes the time axis.
    const QRect plot = a.PlotRect();
    const QPoint from = plot.topLeft() + QPoint(plot.width() / 4, plot.height() / 4);
    const QPoint to = plot.topLeft() + QPoint(plot.width() / 2, plot.height() / 2);
    const double expectLeft = a.PixelToX(from.x());
    // The right edge is taken one pixel past the release point, so the pixel under the release is
    // inside the new view.
    const double expectRight = a.PixelToX(to.x() + 1);
    QTest::mousePress(display, Qt::LeftButton, {}, from);
    QTest::mouseMove(display, to);
    QTest::mouseRelease(display, Qt::LeftButton, {}, to);
    a.GetView(xMin, xMax, yMin, yMax);
    EXPECT_DOUBLE_EQ(xMin, expectLeft);
    EXPECT_DOUBLE_EQ(xMax, expectRight);
    double bxMin, bxMax, byMin, byMax;
    b.GetView(bxMin, bxMax, byMin, byMax);
    // Chart B copies chart A's time range exactly, not just its width.
    EXPECT_EQ(bxMin, xMin);
    EXPECT_EQ(bxMax, xMax);

    // Zoom Out scales to the data again, chart B follows.
    m_view->OnZoomOut();
    a.GetView(xMin, xMax, yMin, yMax);
    // Zoom Out fits the time axis to the last data point and the voltage symmetrically again.
    EXPECT_DOUBLE_EQ(xMax, a.GetX(a.GetCount() - 1));
    EXPECT_DOUBLE_EQ(yMin, -yMax);
    b.GetView(bxMin, bxMax, byMin, byMax);
    EXPECT_EQ(bxMax, xMax);

    // AutoScale from the context menu (right button release).
    a.SetView(0, 0.001, -1, 1);
    // Queued before the click so that it runs while the context menu is open; the checks after the
    // click rely on AutoScale having run by then.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        EXPECT_EQ(texts, (QStringList{"Zoom In", "Zoom Out", "AutoScale"}));
        menu->actions().at(2)->trigger();
        menu->close();
    });
    QTest::mouseClick(display, Qt::RightButton, {}, centre);
    a.GetView(xMin, xMax, yMin, yMax);
    // AutoScale covers the voltage peak of about 170 V and more than the 1 ms set above.
    EXPECT_GT(yMax, 150);
    EXPECT_GT(xMax, 0.001);
}

TEST_F(SimulatedDisplay, ScrollBarsMoveTheTimeAxisOfBothCharts)
{
    Start(kVoltAndCurrent, MM_VOLT_WAVEFORM);
    Measure();
    m_view->grab();
    CPlotChart& a = m_view->ChartA();
    a.Zoom(false, QPoint(0, 0), {}); // half the time axis, in the middle
    m_view->ChartB().SyncXView(a);
    double before, xMax, yMin, yMax;
    a.GetView(before, xMax, yMin, yMax);
    QScrollBar* bar = a.HorizontalScrollBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // Only the chart under zoom shows a scroll bar, even though chart B's range follows it.
    EXPECT_EQ(m_view->ChartB().HorizontalScrollBar()->isVisible(), false);
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    double after;
    a.GetView(after, xMax, yMin, yMax);
    EXPECT_GT(after, before);
    double bMin, bMax;
    m_view->ChartB().GetView(bMin, bMax, yMin, yMax);
    EXPECT_EQ(bMin, after);
    // The bar runs from 0 to 1000 over the data: a view starting a quarter of the way to the last
    // point gives 250.
    EXPECT_EQ(bar->value(), static_cast<int>(after * 1000 / a.GetX(a.GetCount() - 1)));
}

TEST_F(SimulatedDisplay, PrintsToAPdfFileWithoutAPrinter)
{
    // For a 4800-wide page: a 480 margin on the left, top and right and a height of half the
    // width, so the rectangle is 3840 × 2400.
    EXPECT_EQ(CACsrcView::PrintRect(4800), QRect(QPoint(480, 480), QPoint(4800 - 480 - 1, 480 + 2400 - 1)));
    Start();
    Measure();
    ScopedWorkingDirectory folder;
    const QString path = QString::fromStdString((folder.Path() / "display.pdf").string());
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    m_view->PrintDisplay(printer);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF"));
    // A PDF of more than 5000 bytes shows the page holds more than an empty document.
    EXPECT_GT(bytes.size(), 5000);
}

// Printing lays the charts out on the page; afterwards they are laid out for
// the screen again, so that the mouse zooms where the user clicks.
TEST_F(SimulatedDisplay, AfterPrintingTheChartsFollowTheScreenAgain)
{
    Start(kVoltAndCurrent, MM_VOLT_WAVEFORM);
    Measure();
    m_view->grab();
    CPlotChart& a = m_view->ChartA();
    const QRect plotA = a.PlotRect();
    const QRect plotB = m_view->ChartB().PlotRect();
    double xMin, xMax, yMin, yMax;
    a.GetView(xMin, xMax, yMin, yMax);
    const double fullSpan = xMax - xMin;

    ScopedWorkingDirectory folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((folder.Path() / "display.pdf").string()));
    m_view->PrintDisplay(printer);
    // Both plot rectangles are back to their screen positions after the page layout.
    EXPECT_EQ(a.PlotRect(), plotA);
    EXPECT_EQ(m_view->ChartB().PlotRect(), plotB);

    m_view->OnZoomIn();
    QTest::mouseClick(m_view->Control(IDC_DISPLAY_AREA), Qt::LeftButton, {}, plotA.center());
    a.GetView(xMin, xMax, yMin, yMax);
    EXPECT_NEAR(xMax - xMin, fullSpan / 2, 1e-12);
}

// ---- live over the fake vendor library ----

class LiveDisplay : public ViewFixture {
protected:
    void ConnectLive(const SourceModel& model, int mainMask = kVoltAndCurrent)
    {
        // The replies are set before Connect so the fake answers both the connection and the later
        // measurement; 2.5e-5 s per point gives the 25 µs spacing checked on the X values.
        m_answers["Sens:Swe:Tint?"] = "+2.50000E-05\n";
        for (const char* query : {"Fetch:Volt:AC?", "Fetch:Volt:ACDC?", "Fetch:Curr:AC?", "Fetch:Curr:ACDC?",
                                  "Fetch:Power:AC?"})
            m_answers[query] = "+1.00000E+00\n";
        m_settings.mainMeasurementMask = mainMask;
        Connect(model);
        m_view->resize(1000, 600);
        // Clearing after connecting leaves only the measurement's commands and boxes in the
        // records.
        ClearRecords();
    }
    void Measure() { QTest::mouseClick(Control(IDC_MEASURE), Qt::LeftButton); }
};

TEST_F(LiveDisplay, SourceWithoutTheExternalOptionNeverHearsOfIt)
{
    ConnectLive(k5207);
    Measure();
    const auto sent = Sent();
    // A model without the external option never switches the sensor selection at all, not even
    // back to 1.
    EXPECT_FALSE(Contains(sent, "sens:nSel 2"));
    EXPECT_FALSE(Contains(sent, "sens:nSel 1"));
    EXPECT_TRUE(Contains(sent, "Fetch:arr:volt?"));
    // 5207: no DC offset and no peak current lines in the trigger set-up.
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 4),
              (std::vector<std::string>{"VOLT:MODE STEP;SLEW:MODE FIX", "FREQ:MODE FIX;SLEW:MODE FIX",
                                        "PHAS:MODE FIX; :FUNC:MODE FIX", "OUTP:TTLT:SOUR BOT"}));
}

TEST_F(LiveDisplay, FailuresAreReportedWithTheirContexts)
{
    struct Case {
        const char* what;
        const char* failingCommand;
        const char* context;
        bool reachedReading;
    };
    const Case cases[] = {
        {"trigger", "INIT:IMM:SEQ1", "Error setting trigger parameters:", false},
        {"scalar", "Fetch:Curr:AC?", "Error retrieving measurements: ", true},
    };
    for (const Case& c : cases) {
        // Each case connects afresh; the view of the previous case was destroyed at the end of its
        // iteration.
        ConnectLive(k5203B);
        m_doc->SetContinuousMeasurement(true);
        m_doc->UpdateAllViews(HINT_REDRAW);
        m_doc->Settings().updateRate = 5;
        ClearRecords();
        // Only the named command fails, with code 12; every other command gets its normal reply.
        m_fake.FailCommand(c.failingCommand, 12, "Device timeout");
        Measure();
        ASSERT_EQ(ShownTexts().size(), 1u) << c.what;
        // The box must start with the context followed by a newline; the scalar context keeps its
        // trailing space before that newline.
        EXPECT_EQ(ShownTexts()[0].rfind(std::string(c.context) + "\n", 0), 0u) << ShownTexts()[0];
        EXPECT_NE(ShownTexts()[0].find(kEditIo), std::string::npos) << c.what;
        // A trigger failure stops before any reading is fetched, while the scalar failure comes
        // after the voltage was read.
        EXPECT_EQ(Contains(Sent(), "Fetch:Volt:AC?"), c.reachedReading) << c.what;
        // Any failure ends continuous measurement, its message shown once.
        EXPECT_FALSE(m_view->MeasurementTimer().isActive()) << c.what;
        EXPECT_EQ(m_view->ControlAs<QPushButton>(IDC_MEASURE)->text(), "Start") << c.what;
        if (c.reachedReading) {
            // The scalars after the failure stay not measured.
            EXPECT_EQ(m_view->MainResults()[MM_CURR_ACDC], NOT_MEASURED);
            // Fetch:Volt:AC? answered 1.0 before Fetch:Curr:AC? failed, so only the readings after
            // the failure stay unmeasured.
            EXPECT_EQ(m_view->MainResults()[MM_VOLT_AC], 1.0);
        }
        // A tick still queued finds the run ended: no measurement, no box.
        ClearRecords();
        m_view->OnMeasureTimer();
        EXPECT_TRUE(ShownTexts().empty()) << c.what;
        EXPECT_TRUE(Sent().empty()) << c.what;
        // Destroying the view before the next case keeps its timer and controls from taking part
        // in the next connection.
        m_view.reset();
    }
}

TEST_F(LiveDisplay, ShortEmptyAndNonNumberRepliesDrawWhatTheyCan)
{
    struct Case {
        const char* what;
        const char* reply; // nullptr: the fetch fails
        std::vector<double> expected; // the first values; the rest are not drawn
    };
    const Case cases[] = {
        {"three values", "1.5, 2.5,3.5\n", {1.5, 2.5, 3.5}},
        {"not numbers", "nan,inf,-inf,4\n", {NAN, INFINITY, -INFINITY, 4}},
        {"failed fetch", nullptr, {}},
    };
    for (const Case& c : cases) {
        // The 5207 has no binary capability, so the waveform arrives as comma-separated text.
        ConnectLive(k5207, MM_VOLT_WAVEFORM); // text transfers: no binary capability
        if (c.reply)
            m_fake.SetAnswer("Fetch:arr:volt?", c.reply);
        else
            m_fake.FailCommand("Fetch:arr:volt?", 12, "Device timeout");
        Measure();
        const CPlotChart& chart = m_view->ChartA();
        ASSERT_EQ(chart.GetCount(), 480) << c.what;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            if (std::isnan(c.expected[i])) {
                EXPECT_TRUE(std::isnan(chart.GetY(int(i)))) << c.what;
            } else {
                // EXPECT_EQ compares infinities exactly; NaN needs the isnan branch because it
                // never compares equal.
                EXPECT_EQ(chart.GetY(int(i)), c.expected[i]) << c.what;
            }
        }
        // The point right after the last parsed value and the last point of the sweep are both
        // NaN, so a short reply is not padded with numbers.
        EXPECT_TRUE(std::isnan(chart.GetY(int(c.expected.size())))) << c.what;
        EXPECT_TRUE(std::isnan(chart.GetY(479))) << c.what;
        EXPECT_FALSE(m_view->grab().isNull());
        if (!c.reply) {
            // Only the failed fetch raises a box; short and non-number replies are drawn without
            // one.
            EXPECT_EQ(ShownTexts(), (std::vector<std::string>{"Error fetching measured voltage waveform."}));
        }
        m_view.reset();
    }
}

// The binary block of a 5203B as the emulator sends it: the same trigger
// sequence the view sends, then "form:data real;bord swap" and the fetch.
std::string EmulatorBlock(EmulatorHarness& h, const char* fetch)
{
    // The fetch is framed by the same two format commands the view sends, and ascii is restored so
    // later sends get text replies.
    h.Send("form:data real;bord swap");
    h.Send(fetch);
    std::string block = h.Emulator().TakeOutput();
    h.Send("form:data ascii");
    return block;
}

TEST_F(LiveDisplay, BinaryBlocksOfA5203BDrawBothTraces)
{
    // The emulator is driven through the same trigger set-up as the view so that its blocks match
    // what a measurement would return.
    EmulatorHarness h(ModelConfig("5203B"));
    h.Send("VOLT 115;:FREQ 60;:CURR 10;:OUTP ON");
    for (const char* command : {"TRIG:TRAN:SOUR BUS", "OUTP:TTLT:STAT ON", "TRIG:SYNC:SOUR PHASE;PHAS 0.0",
                                "TRIG:TRAN:DEL 0", "TRIG:ACQ:SOUR TTLT", "Sens:Swe:Tint   2.5e-05",
                                "VOLT:MODE STEP;SLEW:MODE FIX", "FREQ:MODE FIX;SLEW:MODE FIX",
                                "VOLT:OFFS:MODE FIX;SLEW:MODE FIX", "CURR:PEAK:MODE FIX",
                                "PHAS:MODE FIX; :FUNC:MODE FIX", "OUTP:TTLT:SOUR BOT", "INIT:IMM:SEQ1",
                                "Sens:Swe:Offs:Poin 0", "INIT:IMM:SEQ3", "volt:trig   115.000", "TRIG:IMM"})
        h.Send(command);
    // An empty error list shows the emulator accepted every command of the sequence.
    ASSERT_EQ(h.Errors(), std::vector<int>{});
    const std::string volts = EmulatorBlock(h, "Fetch:arr:volt?");
    const std::string amps = EmulatorBlock(h, "Fetch:arr:curr?");
    // The definite-length block header: '#', then 5 digits, then 16384 bytes, i.e. 4096 four-byte
    // floats starting at offset 7.
    ASSERT_EQ(volts.substr(0, 7), "#516384");
    const auto sample = [](const std::string& block, int i) {
        float value;
        std::memcpy(&value, block.data() + 7 + 4 * i, 4);
        return double(value);
    };

    // The emulator's blocks become the fake's replies before connecting, so the view parses real
    // block data.
    m_answers["Fetch:arr:volt?"] = volts;
    m_answers["Fetch:arr:curr?"] = amps;
    ConnectLive(k5203B);
    // 1A/div: the current (1.6 A peak) does not cover the voltage trace.
    auto* amps1 = m_view->ControlAs<QComboBox>(IDC_AMP_SCALE);
    amps1->setCurrentIndex(7);
    emit amps1->activated(7);
    Measure();
    const auto sent = Sent();
    const auto at = [&](const char* command) { return std::find(sent.begin(), sent.end(), command) - sent.begin(); };
    // The binary format must be set directly before the voltage fetch and reset directly after it,
    // with no other command between.
    EXPECT_EQ(at("form:data real;bord swap") + 1, at("Fetch:arr:volt?"));
    EXPECT_EQ(at("Fetch:arr:volt?") + 1, at("form:data ascii"));
    EXPECT_TRUE(Contains(sent, "Fetch:arr:curr?"));
    EXPECT_TRUE(ShownTexts().empty());

    const CPlotChart& chart = m_view->ChartA();
    ASSERT_EQ(chart.GetCount(), 480);
    EXPECT_TRUE(chart.IsPlot1Shown());
    EXPECT_TRUE(chart.IsPlot2Shown());
    for (const int i : {0, 70, 240, 479}) {
        EXPECT_EQ(chart.GetY(i), sample(volts, i)) << i;
        EXPECT_EQ(chart.GetY2(i), sample(amps, i)) << i;
        // The spacing comes from the 2.5e-5 s sweep interval answered in ConnectLive.
        EXPECT_DOUBLE_EQ(chart.GetX(i), (i + 1) * 25e-6) << i;
    }
    // The peak of 115 V rms is 115 × 1.414 ≈ 162.6 V, checked to within 1 V.
    EXPECT_NEAR(chart.GetY(166), 115 * std::sqrt(2.0), 1.0); // a quarter of 60 Hz is 166.7 samples

    // Both traces are on the screen: blue voltage and red current pixels.
    const QImage image = Control(IDC_DISPLAY_AREA)->grab().toImage();
    int blue = 0, red = 0;
    // Every pixel is tested for exactly pure blue or pure red; antialiased edges do not count
    // toward either total.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            blue += colour == QColor(0, 0, 255);
            red += colour == QColor(255, 0, 0);
        }
    EXPECT_GT(blue, 300);
    EXPECT_GT(red, 300);
}

} // namespace
