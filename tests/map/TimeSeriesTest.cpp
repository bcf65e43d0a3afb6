// The pipe chart over time: the times of each end (a force main's hydraulics
// at its inlet times), the steps shown, the values of the rows with rules of
// their own, the water depth's walls, and the air displacement of a pipe and
// of a path checked against its closed form.
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "MapTestSupport.h"
#include "map/TimeSeries.h"
#include "model/Globals.h"

namespace corvane::map {
namespace {

class TimeSeriesTest : public maptest::MapModel {
protected:
    static constexpr std::size_t kSteps = 4;
    void SetUp() override {
        MapModel::SetUp();
        network({{"P", "Rising main", 0, 0, 100, 0}, {"G", "Conduit", 100, 0, 200, 0}}, 3, kSteps);
        auto& r = model::ProjectSetupRecord;
        r.TimeStepSec = 3600;
        r.FirstTimeHours = 2;
        model::VarParCstart.assign(2, kSteps + 1);
        model::PipeLoadedPar.assign(2, kSteps + 1);
        for (std::size_t p = 0; p < 2; ++p) {
            auto& l = model::PipeLayout[p];
            l.UpNodeIDno = static_cast<std::int32_t>(p);
            l.DwNodeIDno = static_cast<std::int32_t>(p + 1);
            l.Length = 100;
            l.UpZ = 5;
            l.DwZ = 4;
            l.Height = 0.4;
            for (std::size_t k = 0; k <= kSteps; ++k) {
                const double t = 3600.0 * static_cast<double>(k);
                model::VarParCstart[p][k].time = t;
                model::VarParCstartPlot[p][k].time = t + 60;
                model::VarParEnd[p][k].TimeW = t + 600;
                model::VarParEnd[p][k].SO = 1 + static_cast<double>(k);
                model::WaterHydraulics[p][k].Qw = 0.01 * static_cast<double>(k);
            }
        }
    }
    static std::vector<double> xs(const std::vector<ChartPoint>& points) {
        std::vector<double> out;
        for (const auto& p : points) out.push_back(p.x);
        return out;
    }
};

TEST_F(TimeSeriesTest, AForceMainsOutletFlowTakesTheInletTimesItsQualityTheOutletTimes) {
    EXPECT_EQ(xs(timeSeries(0, 17, false)), (std::vector<double>{2, 3, 4, 5}));
    const auto quality = xs(timeSeries(0, 4, false));
    ASSERT_EQ(quality.size(), kSteps);
    for (std::size_t k = 0; k < kSteps; ++k) EXPECT_DOUBLE_EQ(quality[k], (3600.0 * static_cast<double>(k) + 600) / 3600 + 2);
    EXPECT_EQ(timeSeries(0, 4, false)[2].y, 3);
    EXPECT_EQ(timeSeries(0, 17, false)[3].y, 30);
    // A gravity pipe's outlet flow at the outlet times; any inlet at the plotted inlet times.
    EXPECT_DOUBLE_EQ(xs(timeSeries(1, 17, false))[0], 600.0 / 3600 + 2);
    EXPECT_DOUBLE_EQ(xs(timeSeries(0, 17, true))[1], 3660.0 / 3600 + 2);
}

TEST_F(TimeSeriesTest, TheShownStepsStartAtIniHours) {
    model::ParSetRecord.IniHours = kSteps - 1;
    EXPECT_EQ(timeSeries(1, 4, true).size(), 1u);
    model::ParSetRecord.IniHours = kSteps;
    EXPECT_TRUE(timeSeries(1, 4, true).empty());
    EXPECT_TRUE(depthOverTime(1, true).bottom.empty());
}

TEST_F(TimeSeriesTest, RowsWithRulesOfTheirOwn) {
    auto& node = model::NodeVaried[1][2];
    node.pH2Sg = 2e-6;
    node.QgIntake = 0.5; // taking in air: no off-gas
    EXPECT_EQ(timeSeries(0, 16, false)[2].y, 0);
    node.QgIntake = -0.5;
    EXPECT_DOUBLE_EQ(timeSeries(0, 16, false)[2].y, 2);
    EXPECT_EQ(timeSeries(0, 15, false)[2].y, -500);
    // Methane in the gas in ppm, as along the pipe.
    model::VarParEnd[1][0].pCH4g = 3e-6;
    EXPECT_DOUBLE_EQ(timeSeries(1, 45, false)[0].y, 3);
    // The air pressure relative to the atmosphere of the settings.
    model::ParSetRecord.VentPatm = 101325;
    model::PipeLoadedPar[1][1].BKpDw = 101330;
    EXPECT_DOUBLE_EQ(timeSeries(1, 37, false)[1].y, 5);
    // A variable without a series: zeros.
    EXPECT_EQ(timeSeries(1, 50, true)[3].y, 0);

    // The inlet velocity of a restricted flow over the full area; a section without area gives 0.
    auto& w = model::WaterHydraulics[1][1];
    w.RestrictionAffected = true;
    w.QrestrictionAffected = 0.02;
    w.Vw = 9;
    model::PipeLayout[1].PipeShape.assign("Circ");
    model::PipeLayout[1].Di = 0.2;
    EXPECT_DOUBLE_EQ(timeSeries(1, 19, true)[1].y, 0.02 / (std::numbers::pi * 0.01));
    EXPECT_EQ(timeSeries(1, 19, false)[1].y, 9);
    model::PipeLayout[1].Di = 0;
    EXPECT_EQ(timeSeries(1, 19, true)[1].y, 0);
    model::PipeLayout[1].PipeShape.assign("Egg");
    model::PipeShapes.assign(1, model::PipeShapeType{}); // no cuts
    EXPECT_EQ(timeSeries(1, 19, true)[1].y, 0);
    model::PipeShapes[0].nCuts = 3;
    model::PipeShapes[0].Aw[2] = 0.5;
    EXPECT_DOUBLE_EQ(timeSeries(1, 19, true)[1].y, 0.04);
}

TEST_F(TimeSeriesTest, TheWaterDepthOverTimeHasHorizontalWalls) {
    const DepthOverTime d = depthOverTime(1, false);
    const double from = 600.0 / 3600 + 2, to = (3 * 3600.0 + 600) / 3600 + 2;
    EXPECT_EQ(d.bottom, (std::vector<ChartPoint>{{from, 4}, {to, 4}}));
    EXPECT_EQ(d.top, (std::vector<ChartPoint>{{from, 4.4}, {to, 4.4}}));
    EXPECT_DOUBLE_EQ(d.scale.minimum, 3.96);
    EXPECT_DOUBLE_EQ(d.scale.maximum, 4.44);
    EXPECT_EQ(d.scale.increment, 0.1);
}

TEST_F(TimeSeriesTest, AirDisplacementIsTheRiseOfTheWettedAreaTimesTheLengthPerSecond) {
    // Constant area: nothing moves, the last point 0.
    for (const auto& p : airDisplacement(1)) EXPECT_EQ(p.y, 0);
    // Rising by a per step: a Length / dt, the last point 0.
    const double a = 0.036;
    for (std::size_t p = 0; p < 2; ++p)
        for (std::size_t k = 0; k <= kSteps; ++k) model::WaterHydraulics[p][k].AwMean = a * static_cast<double>(k);
    const auto single = airDisplacement(1);
    ASSERT_EQ(single.size(), kSteps);
    for (std::size_t k = 0; k + 1 < kSteps; ++k) EXPECT_DOUBLE_EQ(single[k].y, a * 100 / 3600) << k;
    EXPECT_EQ(single.back().y, 0);
    EXPECT_DOUBLE_EQ(single[0].x, 300.0 / 3600 + 2); // the mean of inlet and outlet times
    // A step at time 0 or earlier is not drawn for one pipe.
    model::ProjectSetupRecord.FirstTimeHours = -300.0 / 3600;
    EXPECT_EQ(airDisplacement(1).size(), kSteps - 1);
    model::ProjectSetupRecord.FirstTimeHours = 2;

    // On a path the pipes' constant rates add up at every grid time.
    const auto path = pathAirDisplacement({0, 1});
    ASSERT_EQ(path.size(), kSteps);
    for (std::size_t k = 0; k + 1 < kSteps; ++k) {
        EXPECT_DOUBLE_EQ(path[k].x, 2 + static_cast<double>(k));
        EXPECT_NEAR(path[k].y, 2 * a * 100 / 3600, 1e-15) << k;
    }
    EXPECT_EQ(path.back().y, 0);
    // Equal mean times of two steps: the rate of the earlier step, not a division by zero.
    model::VarParCstart[1][2].time = model::VarParCstart[1][1].time;
    model::VarParEnd[1][2].TimeW = model::VarParEnd[1][1].TimeW;
    for (const auto& p : pathAirDisplacement({0, 1})) EXPECT_TRUE(std::isfinite(p.y));
}

} // namespace
} // namespace corvane::map
