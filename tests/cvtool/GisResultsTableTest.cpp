// "cvtool gis results" on a whole run of a small network (three gravity pipes,
// a rising main and a chamber; ages loaded for two pipes), each layer compared
// row by row with what the run's own dumps give: maxima over the cells, per-pipe
// values of the first step, units, decimals by mode, bands with both bounds in,
// the flow threshold, force mains, the gravity-only items and the age items.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/DateTime.h"
#include "base/Numbers.h"
#include "engine/runs/RunSupport.h"

namespace {

using corvane::testing::ProjectRun;
using corvane::testing::Table;
using corvane::testing::runCvtool;
using corvane::testing::ToolRun;
namespace base = corvane::base;

using Labels = std::vector<std::string>;

std::string shortest(double v) {
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
    return std::string(buffer, end);
}

// One pipe of the run as its dumps give it.
struct Pipe {
    std::string name;
    std::string type;
    double width = 0, height = 0;
    double age = 0;
    bool ageLoaded = false;
    bool corrodible = false;
    double qw = 0, vw = 0, qg = 0, vg = 0, shear = 0;
    double airPressure = 0; // the larger of the two end pressures of the air-flow file
    // Per cell: SH2Sdisw, pH2Sg, pMMg, SurfaceCorrosion, CorrSum, SO (singles).
    std::vector<std::array<float, 6>> cells;
};

class GisResultsTable : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_run = std::make_unique<ProjectRun>();
        ProjectRun& run = *s_run;
        const std::string fixtures = corvane::testing::fixturePath("gis/results/");
        run.convert("network", fixtures + "links.txt");
        run.convert("flow", fixtures + "flow.txt");
        run.convert("matter", fixtures + "matter.txt");
        run.editParameterFile([](corvane::model::ParSetRecordT& p) {
            p.LossToFailRatio = 0.01;
            p.LossToFailMax = 100;
            p.PeakCorrFactor = 2;
            p.Age = base::encodeDate(2020, 1, 1);
        });
        const ToolRun ran = run.run({"profile", "water", "gas", "means"});
        ASSERT_EQ(ran.code, 0) << ran.err;

        const auto record = base::readSingleRecord<corvane::model::ProjectSetupRecordT>(run.project());
        const Table net = Table::parse(runCvtool({"dump", "net", record.NetworkRecordFile.utf8()}).out);
        const Table water = run.dump("water"), gas = run.dump("gas"), means = run.dump("means");
        const Table profile = run.dump("profile");
        const auto loaded = base::readRecordFile<corvane::model::PipeLoadedParType>(record.GasFlowRecordFile.utf8());
        const std::size_t slots = std::size_t{record.nSteps} + 1;
        for (std::size_t p = 0; p < net.size(); ++p) {
            Pipe pipe;
            pipe.name = net.text(p, "PipeName");
            pipe.type = net.text(p, "PipeType");
            pipe.width = net.number(p, "Width");
            pipe.height = net.number(p, "Height");
            pipe.age = net.number(p, "Age");
            pipe.ageLoaded = net.flag(p, "AgeLoaded");
            pipe.corrodible = net.flag(p, "Corrodible");
            const long i = static_cast<long>(p);
            pipe.qw = water.at(i, 0, "Qw");
            pipe.vw = water.at(i, 0, "Vw");
            pipe.qg = gas.at(i, 0, "Qg");
            pipe.vg = gas.at(i, 0, "vg");
            pipe.shear = std::stof(means.text(means.find(i, 0), "WallShear"));
            const auto& ends = loaded.at(p * slots);
            pipe.airPressure = std::max(ends.BKpUp, ends.BKpDw);
            s_pipes.push_back(pipe);
        }
        const char* fields[] = {"SH2Sdisw", "pH2Sg", "pMMg", "SurfaceCorrosion", "CorrSum", "SO"};
        for (std::size_t r = 0; r < profile.size(); ++r) {
            std::array<float, 6> cell{};
            for (std::size_t f = 0; f < 6; ++f) cell[f] = std::stof(profile.text(r, fields[f]));
            s_pipes.at(std::stoul(profile.row(r)[0])).cells.push_back(cell);
        }
    }
    static void TearDownTestSuite() {
        s_run.reset();
        s_pipes.clear();
    }

    // Runs "gis results" with `args` after the project; returns its layer files by name.
    static std::map<std::string, Labels> results(const std::vector<std::string>& args) {
        std::vector<std::string> all{"gis", "results", s_run->project(), "--now", "2025-06-01", "--seed", "1"};
        all.insert(all.end(), args.begin(), args.end());
        const ToolRun r = runCvtool(all);
        EXPECT_EQ(r.code, 0) << r.err;
        std::map<std::string, Labels> layers;
        const std::filesystem::path folder = std::filesystem::path(s_run->folder()) / "QGIS data files";
        for (const auto& line : corvane::testing::splitLines(r.out)) {
            const std::string file = line.substr(0, line.find('\t'));
            const auto rows = corvane::testing::splitLines(corvane::testing::readText((folder / file).string()));
            EXPECT_EQ(rows.at(0), "Label;WKT_geom") << file;
            Labels labels;
            for (std::size_t k = 1; k < rows.size(); ++k) {
                EXPECT_NE(rows[k].find(";LINESTRING("), std::string::npos) << rows[k];
                labels.push_back(rows[k].substr(0, rows[k].find(';')));
            }
            layers[file] = labels;
        }
        return layers;
    }

    static std::string label(const Pipe& p, double v, int decimals, const char* unit) {
        return p.name + ": " + base::formatF(v, 15, decimals, '.') + unit;
    }
    static double maxOf(const Pipe& p, std::size_t field, double scale = 1) {
        double m = 0;
        for (const auto& c : p.cells) m = std::max(m, c[field] * scale);
        return m;
    }
    static double nowDays() { return base::encodeDate(2025, 6, 1); }
    static double remainingLife(const Pipe& p, double s) {
        const double loss = std::nearbyint(std::min(0.01 * 1000 * (p.width + p.height) / 2, 100.0));
        const double reference = p.ageLoaded ? p.age : base::encodeDate(2020, 1, 1);
        return (loss - 2 * s * (nowDays() - reference) / 365.26) / s;
    }

    static std::unique_ptr<ProjectRun> s_run;
    static std::vector<Pipe> s_pipes;
};

std::unique_ptr<ProjectRun> GisResultsTable::s_run;
std::vector<Pipe> GisResultsTable::s_pipes;

TEST_F(GisResultsTable, EveryItemInNormalMode) {
    ASSERT_EQ(s_pipes.size(), 5u);
    const Pipe& p1 = s_pipes[0];
    const Pipe& p3 = s_pipes[4];
    ASSERT_EQ(p3.name, "P3");
    // Water flow: the band from P3's flow to P1's, both bounds exactly the values.
    const std::string lower = shortest(p3.qw * 1000), upper = shortest(p1.qw * 1000);
    const auto layers = results({"--items", "all",      "--band", "0=0:100000",  "--band", "1=2:1",
                                 "--band", "2=0:100000", "--band", "3=0:100000",  "--band", "4=0:100000",
                                 "--band", "5=" + lower + ":" + upper,            "--band", "6=0:100000",
                                 "--band", "7=0:100000", "--band", "8=-1000:1000", "--band", "9=-100:100",
                                 "--band", "10=-1:1000000", "--band", "11=0:2100", "--band", "12=0:1000",
                                 "--band", "13=0:1000"});

    struct Item {
        std::string file;
        std::function<double(const Pipe&)> value;
        int decimals;
        const char* unit;
        bool gravityOnly;
        double lo, hi;
    };
    const std::vector<Item> items = {
        {"QGIS_Par_Pipes_Dissolved Sulfide 0-100000.txt", [](const Pipe& p) { return maxOf(p, 0); }, 2, " mg/L", false, 0, 1e5},
        {"QGIS_Par_Pipes_H2Sgas 2-1.txt", [](const Pipe& p) { return maxOf(p, 1, 1e6); }, 2, " ppm", false, 2, 1},
        {"QGIS_Par_Pipes_MethylMercaptanGas 0-100000.txt", [](const Pipe& p) { return maxOf(p, 2, 1e6); }, 3, " ppm", false, 0, 1e5},
        {"QGIS_Par_Pipes_Corrosion 0-100000.txt", [](const Pipe& p) { return maxOf(p, 3); }, 2, " mm/y", false, 0, 1e5},
        {"QGIS_Par_Pipes_DO 0-100000.txt", [](const Pipe& p) { return maxOf(p, 5); }, 2, " mg/L", false, 0, 1e5},
        {"QGIS_Par_Pipes_Qwater " + lower + "-" + upper + ".txt", [](const Pipe& p) { return p.qw * 1000; }, 2, " L/s",
         false, p3.qw * 1000, p1.qw * 1000},
        {"QGIS_Par_Pipes_Vwater 0-100000.txt", [](const Pipe& p) { return p.vw; }, 3, " m/s", false, 0, 1e5},
        {"QGIS_Par_Pipes_ShearStress 0-100000.txt", [](const Pipe& p) { return p.shear; }, 3, " Pa", true, 0, 1e5},
        {"QGIS_Par_Pipes_Qgas -1000-1000.txt", [](const Pipe& p) { return p.qg * 1000; }, 3, " L/s", true, -1000, 1000},
        {"QGIS_Par_Pipes_Vgas -100-100.txt", [](const Pipe& p) { return p.vg; }, 3, " m/s", true, -100, 100},
        {"QGIS_Par_Pipes_AirPressure -1-1000000.txt", [](const Pipe& p) { return p.airPressure; }, 2, " Pa", true, -1,
         1e6},
        {"QGIS_Par_Pipes_Lost_Thickness 0-1000.txt",
         [](const Pipe& p) { return p.ageLoaded ? (nowDays() - p.age) * maxOf(p, 3) / 365.26 : 0.0; }, 2, " mm", false,
         0, 1000},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.file);
        Labels expected;
        for (const Pipe& p : s_pipes) {
            if (p.qw <= 0 || (item.gravityOnly && p.type != "G")) continue;
            const double v = item.value(p);
            if (item.lo <= v && v <= item.hi) expected.push_back(label(p, v, item.decimals, item.unit));
        }
        ASSERT_EQ(layers.count(item.file), 1u);
        EXPECT_EQ(layers.at(item.file), expected);
    }
    // The fixture shows what the table claims: P2's flow (P1's and P3's) lies
    // above the band, the gravity-only layers leave out the rising main and the chamber.
    EXPECT_EQ(layers.at(items[5].file).size(), 4u);
    EXPECT_EQ(layers.at(items[7].file).size(), 3u);
    EXPECT_TRUE(layers.at(items[1].file).empty());

    // The year bounds 0/2100 are tidied to 1/2100, placed on 1 January; a pipe
    // without an age in the file stands at 1 January of year 1 and is in.
    Labels years;
    for (const Pipe& p : s_pipes) {
        int year = 0, month = 0, day = 0;
        base::decodeDate(p.age, year, month, day);
        if (base::encodeDate(1, 1, 1) <= p.age && p.age <= base::encodeDate(2100, 1, 1))
            years.push_back(p.name + ": " + std::to_string(year) + " AD");
    }
    EXPECT_EQ(years.at(0), "P1: 2000 AD");
    EXPECT_EQ(years.at(1), "F1: 1990 AD");
    EXPECT_EQ(layers.at("QGIS_Par_Pipes_Year_Placed 1-2100.txt"), years);

    // Remaining life: the loaded age in one layer, the settings' date in the other.
    Labels known, unknown;
    for (const Pipe& p : s_pipes) {
        const double s = maxOf(p, 3);
        if (p.qw <= 0 || s <= 0) continue;
        (p.ageLoaded ? known : unknown).push_back(label(p, std::max(0.0, remainingLife(p, s)), 2, " y"));
    }
    EXPECT_LT(remainingLife(p1, maxOf(p1, 3)), 0); // P1 has lost more than its wall: 0.00
    EXPECT_EQ(known.at(0), "P1: 0.00 y");
    EXPECT_EQ(layers.at("QGIS_Par_Pipes_Remaining_Life 0-1000.txt"), known);
    EXPECT_EQ(layers.at("QGIS_Par_Pipes_Remaining_Life_Unknown 0-1000.txt"), unknown);
    // The rising main and P3 do not corrode: no remaining-life row.
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(unknown[0].rfind("C1: ", 0), 0u);
    EXPECT_EQ(unknown[1].rfind("P2: ", 0), 0u);
    EXPECT_EQ(maxOf(s_pipes[4], 3), 0);
}

TEST_F(GisResultsTable, ThresholdForceMainsAndYearsReversed) {
    const Pipe& p3 = s_pipes.at(4);
    ASSERT_EQ(p3.qw, 0.5 * 0.001); // the threshold below is exactly P3's flow
    const auto layers = results({"--items", "5,7,11", "--above", "0.5", "--no-force-mains", "--band", "5=0:100000",
                                 "--band", "7=0:100000", "--band", "11=2000:1990"});
    Labels flows;
    for (const Pipe& p : s_pipes)
        if (p.type != "P" && p.qw > 0.0005) flows.push_back(label(p, p.qw * 1000, 2, " L/s"));
    EXPECT_EQ(layers.at("QGIS_Par_Pipes_Qwater 0-100000.txt"), flows);
    EXPECT_EQ(flows.size(), 3u); // P1, C1, P2
    EXPECT_EQ(layers.at("QGIS_Par_Pipes_ShearStress 0-100000.txt").size(), 2u);
    EXPECT_EQ(layers.at("QGIS_Par_Pipes_Year_Placed 2000-2001.txt"), (Labels{"P1: 2000 AD"}));
}

TEST_F(GisResultsTable, HighResolutionCellByCell) {
    const auto layers = results({"--items", "0,2,5", "--high-res", "--band", "0=0:100000", "--band", "2=0:100000",
                                 "--band", "5=0:100000"});
    Labels sulfide, mercaptan, flows;
    for (const Pipe& p : s_pipes) {
        if (p.qw <= 0) continue;
        // The last three cells are not drawn.
        for (std::size_t j = 0; j + 3 < p.cells.size(); ++j) {
            sulfide.push_back(label(p, p.cells[j][0], 2, " mg/L"));
            mercaptan.push_back(label(p, p.cells[j][2] * 1e6, 2, " ppm"));
        }
        flows.push_back(label(p, p.qw * 1000, 2, " L/s"));
    }
    EXPECT_GT(sulfide.size(), flows.size());
    EXPECT_EQ(layers.at("QGIS_Par_Pipes_Dissolved Sulfide 0-100000.txt"), sulfide);
    EXPECT_EQ(layers.at("QGIS_Par_Pipes_MethylMercaptanGas 0-100000.txt"), mercaptan);
    EXPECT_EQ(layers.at("QGIS_Par_Pipes_Qwater 0-100000.txt"), flows);
}

// The marked layer holds what "cvtool upstream" marks, the path layer the
// pipes "cvtool path" walks, in its order; a search that finds no path writes
// no layer.
TEST_F(GisResultsTable, MarkedAndPathLayersFollowTheSearches) {
    const std::filesystem::path folder = std::filesystem::path(s_run->folder()) / "QGIS data files";
    const auto labelsOf = [&](const std::string& file) {
        Labels labels;
        const auto rows = corvane::testing::splitLines(corvane::testing::readText((folder / file).string()));
        for (std::size_t k = 1; k < rows.size(); ++k) labels.push_back(rows[k].substr(0, rows[k].find(';')));
        return labels;
    };
    const ToolRun upstream = runCvtool({"upstream", s_run->project(), "P2"});
    ASSERT_EQ(upstream.code, 0) << upstream.err;
    Labels marked;
    for (const auto& line : corvane::testing::splitLines(upstream.out))
        if (line != "pipe\tname") marked.push_back(line.substr(line.find('\t') + 1));
    EXPECT_EQ(marked, (Labels{"P1", "F1", "C1", "P2", "P3"}));
    const ToolRun layer = runCvtool({"gis", "marked", s_run->project(), "P2"});
    ASSERT_EQ(layer.code, 0) << layer.err;
    EXPECT_EQ(labelsOf("QGIS_MarkedPipes.txt"), marked);

    const ToolRun path = runCvtool({"path", s_run->project(), "P1", "P2"});
    ASSERT_EQ(path.code, 0) << path.err;
    Labels walked;
    for (const auto& line : corvane::testing::splitLines(path.out))
        if (line.rfind("path\t", 0) == 0) walked.push_back(line.substr(5));
    EXPECT_EQ(walked, (Labels{"P1", "F1", "C1", "P2"}));
    const ToolRun pathLayer = runCvtool({"gis", "path", s_run->project(), "P1", "P2"});
    ASSERT_EQ(pathLayer.code, 0) << pathLayer.err;
    EXPECT_EQ(labelsOf("QGIS_FlowPath.txt"), walked);

    // P3 lies on no way down from P1: no path, no layer, the layer before kept.
    const std::string before = corvane::testing::readText((folder / "QGIS_FlowPath.txt").string());
    const ToolRun none = runCvtool({"gis", "path", s_run->project(), "P1", "P3"});
    EXPECT_NE(none.err.find("No flow path was selected"), std::string::npos) << none.err;
    EXPECT_EQ(corvane::testing::readText((folder / "QGIS_FlowPath.txt").string()), before);
}

} // namespace
