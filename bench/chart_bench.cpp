// Redrawing a waveform chart with its axes, grid, labels and traces into an
// offscreen 1200 x 700 image with antialiasing off: our CPlotChart beside the
// two charts a Qt developer would pick instead, Qt Charts (QChartView with
// QLineSeries) and QCustomPlot, on the same data.
//
// Three data sets: a 4096-sample voltage and current pair (the source's
// record, current on the right axis), and one voltage trace of 65,536 and of
// 1,000,000 samples. Each iteration is one full redraw of the chart.
//
// Run with --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
// for medians.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <numbers>
#include <vector>

// Each peer is compiled in only when the build found it.
#ifdef ACSRC_BENCH_QTCHARTS
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#endif
#ifdef ACSRC_BENCH_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include "ui/chart/PlotChart.h"

namespace {

// Every chart is drawn into an image of this size, and the QCustomPlot widget and the Qt Charts
// view are resized to it, so all three lay out the same area.
constexpr int kWidth = 1200;
constexpr int kHeight = 700;
// This step is used only for the 4096-sample record, whose last sample falls at 4095 x 25 µs =
// 0.102375 s.
constexpr double kSampleInterval = 25e-6;
constexpr double kPeakVolts = 169.7;
constexpr double kPeakAmps = 12;

// A 60 Hz voltage and the peaky current of a rectifier load.
struct Record {
    // Sample times in seconds, ascending from 0. v and i hold one value per time, except that i
    // stays empty when withCurrent is false.
    std::vector<double> t;
    std::vector<double> v;
    std::vector<double> i;
    bool withCurrent;
    // This is the right end of every time axis. An empty record gives 1, so the axis never gets a
    // zero span.
    double duration() const { return t.empty() ? 1 : t.back(); }
};

Record MakeRecord(int samples, bool withCurrent)
{
    Record record{{}, {}, {}, withCurrent};
    record.t.resize(samples);
    record.v.resize(samples);
    record.i.resize(withCurrent ? samples : 0);
    // The whole record spans 0.1 s whatever its length, as a display of
    // 6 divisions would.
    const double dt = samples > 4096 ? 0.1 / samples : kSampleInterval;
    for (int k = 0; k < samples; ++k) {
        const double t = k * dt;
        const double phase = 2 * std::numbers::pi * 60 * t;
        record.t[k] = t;
        // A 2 V seventh harmonic rides on the fundamental, so the voltage stays within ±171.7 V,
        // inside the ±200 V axis all three charts use.
        record.v[k] = kPeakVolts * std::sin(phase) + 2 * std::sin(7 * phase);
        // The ninth power keeps the sign of the sine but narrows each half cycle to a spike near
        // its crest. It reaches ±12 A, inside the ±15 A right axis.
        if (withCurrent)
            record.i[k] = kPeakAmps * std::pow(std::sin(phase), 9);
    }
    return record;
}

const Record& RecordOf(int samples)
{
    // These are function-local statics. The first call, made before any timed loop, builds all
    // three records, the million-sample one included, and later calls reuse them.
    static const Record pair = MakeRecord(4096, true);
    static const Record medium = MakeRecord(65536, false);
    static const Record large = MakeRecord(1000000, false);
    // Any size other than 4096 or 65536 gets the million-sample record.
    return samples == 4096 ? pair : samples == 65536 ? medium : large;
}

QImage Target()
{
    // The image is made once per benchmark, outside the timed loop. Each iteration draws over
    // whatever the previous one left.
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return image;
}

void BM_PlotChart(benchmark::State& state)
{
    const Record& record = RecordOf(static_cast<int>(state.range(0)));
    const int n = static_cast<int>(record.t.size());
    CPlotChart chart;
    chart.Init(nullptr, n, 0, record.duration(), -200, 200, CPlotChart::EDIT_NONE);
    chart.SetTitle("Output vs Time");
    chart.SetAxisText(1, "Voltage (V)");
    chart.SetXDigits(1);
    // All points are loaded before the timed loop, so an iteration measures Draw alone.
    for (int k = 0; k < n; ++k)
        chart.SetPoint(k, record.t[k], record.v[k]);
    if (record.withCurrent) {
        chart.ShowPlot2(true);
        chart.SetAxisText(2, "Current (A)");
        chart.SetView2(-15, 15);
        for (int k = 0; k < n; ++k)
            chart.SetPoint2(k, record.t[k], record.i[k]);
    }
    QImage image = Target();
    for (auto _ : state) {
        QPainter painter(&image);
        chart.Draw(painter, image.rect(), Qt::white);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    // The rate counts the samples of one trace per redraw. For the 4096 pair, the second trace's
    // samples are not included, and the peers count the same way.
    state.SetItemsProcessed(state.iterations() * n);
}

void Sizes(benchmark::internal::Benchmark* benchmark)
{
    // UseRealTime reports the loop's wall-clock time rather than the CPU time of the benchmark
    // thread.
    benchmark->Arg(4096)->Arg(65536)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_PlotChart)->Apply(Sizes);

#ifdef ACSRC_BENCH_QCUSTOMPLOT
void BM_QCustomPlot(benchmark::State& state)
{
    const Record& record = RecordOf(static_cast<int>(state.range(0)));
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    // Turns antialiasing off for every element, matching the other two charts.
    plot.setNotAntialiasedElements(QCP::aeAll);
    // The title goes in a new top row of the layout, and the layout takes ownership of the text
    // element.
    plot.plotLayout()->insertRow(0);
    plot.plotLayout()->addElement(0, 0, new QCPTextElement(&plot, QStringLiteral("Output vs Time")));
    QCPGraph* voltage = plot.addGraph();
    voltage->setPen(QPen(Qt::blue));
    // The third argument says the keys are already sorted, which holds because t ascends, so no
    // sort is done. The QVector copies are made here, outside the timing.
    voltage->setData(QVector<double>(record.t.begin(), record.t.end()),
                     QVector<double>(record.v.begin(), record.v.end()), true);
    plot.xAxis->setLabel(QStringLiteral("Time"));
    plot.xAxis->setRange(0, record.duration());
    plot.yAxis->setLabel(QStringLiteral("Voltage (V)"));
    plot.yAxis->setRange(-200, 200);
    if (record.withCurrent) {
        // The current graph is bound to the right axis, which QCustomPlot hides by default and
        // which is made visible below.
        QCPGraph* current = plot.addGraph(plot.xAxis, plot.yAxis2);
        current->setPen(QPen(Qt::red));
        current->setData(QVector<double>(record.t.begin(), record.t.end()),
                         QVector<double>(record.i.begin(), record.i.end()), true);
        plot.yAxis2->setVisible(true);
        plot.yAxis2->setLabel(QStringLiteral("Current (A)"));
        plot.yAxis2->setRange(-15, 15);
    }
    QImage image = Target();
    for (auto _ : state) {
        // toPainter takes QCustomPlot's own QPainter subclass, so a plain QPainter will not do
        // here.
        QCPPainter painter(&image);
        plot.toPainter(&painter, kWidth, kHeight);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(record.t.size()));
}

BENCHMARK(BM_QCustomPlot)->Apply(Sizes);
#endif

#ifdef ACSRC_BENCH_QTCHARTS
void BM_QtCharts(benchmark::State& state)
{
    const Record& record = RecordOf(static_cast<int>(state.range(0)));
    // These objects pass into Qt ownership below: addAxis and addSeries give them to the chart,
    // and the view built from the chart takes the chart itself.
    auto* chart = new QChart;
    chart->setTitle(QStringLiteral("Output vs Time"));
    chart->legend()->hide();
    auto* axisX = new QValueAxis;
    axisX->setTitleText(QStringLiteral("Time"));
    axisX->setRange(0, record.duration());
    auto* axisV = new QValueAxis;
    axisV->setTitleText(QStringLiteral("Voltage (V)"));
    axisV->setRange(-200, 200);
    chart->addAxis(axisX, Qt::AlignBottom);
    chart->addAxis(axisV, Qt::AlignLeft);
    // Builds the whole point list first and hands it over in a single replace call. A series must
    // be added to the chart before attachAxis can bind it to axes.
    const auto addSeries = [&](const std::vector<double>& y, QValueAxis* axisY, const QColor& colour) {
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(y.size()));
        for (size_t k = 0; k < y.size(); ++k)
            points.append(QPointF(record.t[k], y[k]));
        auto* series = new QLineSeries;
        series->replace(points);
        series->setPen(QPen(colour, 1));
        chart->addSeries(series);
        series->attachAxis(axisX);
        series->attachAxis(axisY);
    };
    addSeries(record.v, axisV, Qt::blue);
    if (record.withCurrent) {
        auto* axisI = new QValueAxis;
        axisI->setTitleText(QStringLiteral("Current (A)"));
        axisI->setRange(-15, 15);
        chart->addAxis(axisI, Qt::AlignRight);
        addSeries(record.i, axisI, Qt::red);
    }
    QChartView view(chart);
    // Antialiasing is off, as for the other two charts. The view is sized to the image so that
    // render fills all of it.
    view.setRenderHint(QPainter::Antialiasing, false);
    view.resize(kWidth, kHeight);
    QImage image = Target();
    for (auto _ : state) {
        QPainter painter(&image);
        view.render(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(record.t.size()));
}
BENCHMARK(BM_QtCharts)->Apply(Sizes);
#endif

} // namespace
