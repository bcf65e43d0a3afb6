// The network map of the main window, drawn offscreen: a full refresh of a
// generated 10,000-pipe network with node names and the highlight from result
// arrays, a repaint of the cached picture, a full redraw of it, and a chart of
// 100,000 arrows. Only reports; the aims are a refresh under 100 ms and a
// repaint under 50 ms.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cmath>
#include <random>

#include <benchmark/benchmark.h>

#include "base/RecordingMessageSink.h"
#include "map/MapState.h"
#include "model/Globals.h"
#include "model/ProjectSetupRecord.h"
#include "ui/main/MainForm.h"
#include "ui/platform/Chart.h"

using namespace corvane;

namespace {

constexpr int kPipes = 10000;

QApplication& app() {
    static int argc = 1;
    static char arg0[] = "bench_ui_map";
    static char* argv[] = {arg0, nullptr};
    static QApplication* instance = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// A tree of 10,000 pipes on a 100 x 100 grid of nodes 50 m apart: every node
// drains to its left neighbour, the left column drains down to the outfall.
// Every pipe flows and has a profile of ten points with a sulfide peak.
void generateNetwork() {
    model::liveModel() = model::ModelData{};
    auto& r = model::ProjectSetupRecord;
    const int side = 100;
    r.nPipes = kPipes;
    r.nNodes = side * side + 1;
    r.nSteps = 1;
    r.FlowVariation = false;
    model::NodeFixed.assign(r.nNodes, model::NodeFixedType{});
    for (int i = 0; i < side * side; ++i) {
        auto& n = model::NodeFixed[static_cast<std::size_t>(i)];
        n.Name.assign("MH" + std::to_string(i));
        n.X = (i % side) * 50.0;
        n.Y = (i / side) * 50.0;
    }
    model::NodeFixed.back().Name.assign("OUTFALL");
    model::NodeFixed.back().Y = -50;
    model::PipeLayout.assign(kPipes, model::PipeLayoutType{});
    model::WaterHydraulics.assign(kPipes, 2);
    model::GasHydraulics.assign(kPipes, 2);
    model::GasWater.assign(kPipes, std::vector<model::GasWaterVar>(10));
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> u(0, 10);
    for (int i = 0; i < side * side; ++i) {
        const int col = i % side;
        const int down = col > 0 ? i - 1 : (i >= side ? i - side : side * side);
        auto& p = model::PipeLayout[static_cast<std::size_t>(i)];
        const auto& a = model::NodeFixed[static_cast<std::size_t>(i)];
        const auto& b = model::NodeFixed[static_cast<std::size_t>(down)];
        p.PipeName.assign("P" + std::to_string(i));
        p.PipeType.assign(i % 97 == 0 ? "P" : (i % 89 == 0 ? "C" : "G"));
        p.UpX = a.X, p.UpY = a.Y, p.DwX = b.X, p.DwY = b.Y;
        p.Slope = 0.003;
        model::WaterHydraulics[static_cast<std::size_t>(i)][0].Qw = 0.001 + 0.0001 * (i % 50);
        for (auto& k : model::GasWater[static_cast<std::size_t>(i)]) k.SH2Sdisw = u(rng);
    }
}

struct Map {
    QTemporaryDir folder;
    base::RecordingMessageSink sink;
    ui::TCV_MainForm form;
    Map() : form(folder.path().toStdString(), &sink) {
        form.resize(1500, 900);
        form.show();
        QCoreApplication::processEvents();
        generateNetwork();
        form.CheckBoxNet4->setChecked(true);
        form.CheckBoxNet5->setChecked(true); // 10,000 node names
        form.CheckBoxNet7->setChecked(true);
        form.CheckBoxNet9->setChecked(true);
        map::MapVariable = 1;                // the highlight: dissolved sulfide above 2.5
    }
};

Map& theMap() {
    app();
    static Map* map = new Map;
    return *map;
}

// Everything the refresh at the end of a run rebuilds, from empty layers.
void BM_MapFullRefresh(benchmark::State& state) {
    Map& m = theMap();
    for (auto _ : state) {
        state.PauseTiming();
        m.form.resetChartSeries();
        state.ResumeTiming();
        m.form.ShowGraphThings(m.form.RunBitBtn);
    }
    state.counters["arrows"] = m.form.NetGravPipeSeries->count();
    state.counters["highlighted"] = m.form.H2S_Corr_Series->count();
    state.counters["labels"] = m.form.NodeSeries->count();
}
BENCHMARK(BM_MapFullRefresh)->Unit(benchmark::kMillisecond);

// A refresh by a control that rebuilds nothing expensive.
void BM_MapLightRefresh(benchmark::State& state) {
    Map& m = theMap();
    m.form.ShowGraphThings(m.form.RunBitBtn);
    for (auto _ : state) m.form.ShowGraphThings(m.form.CheckBoxNet4);
}
BENCHMARK(BM_MapLightRefresh)->Unit(benchmark::kMillisecond);

// The map drawn afresh (after a change, a zoom, a pan or a resize).
void BM_MapRedraw(benchmark::State& state) {
    Map& m = theMap();
    m.form.ShowGraphThings(m.form.RunBitBtn);
    for (auto _ : state) m.form.Chart2->renderNow();
}
BENCHMARK(BM_MapRedraw)->Unit(benchmark::kMillisecond);

// A repaint that changes nothing: the cached picture is copied.
void BM_MapRepaint(benchmark::State& state) {
    Map& m = theMap();
    m.form.ShowGraphThings(m.form.RunBitBtn);
    m.form.Chart2->repaint();
    for (auto _ : state) m.form.Chart2->repaint();
}
BENCHMARK(BM_MapRepaint)->Unit(benchmark::kMillisecond);

// A chart of 100,000 arrows with heads, drawn afresh.
void BM_ChartRedraw100kArrows(benchmark::State& state) {
    app();
    static ui::Chart* chart = [] {
        auto* c = new ui::Chart;
        c->resize(1200, 800);
        c->setAspectRatio(1);
        auto* s = c->addArrowSeries(QStringLiteral("Arrows"));
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> u(0, 10000);
        for (int i = 0; i < 100000; ++i) {
            const double x = u(rng), y = u(rng);
            s->addArrow(x, y, x + 40, y + 25, QString::number(i));
        }
        return c;
    }();
    for (auto _ : state) chart->renderNow();
}
BENCHMARK(BM_ChartRedraw100kArrows)->Unit(benchmark::kMillisecond);

} // namespace
