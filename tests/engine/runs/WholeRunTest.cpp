// Whole runs of small projects through cvtool, checked against what must hold
// of any run: flows add up at every pipe, a second run reads the hydraulics
// cache and gives the same results, a tracer without any process is carried
// and mixed without loss, sulfide builds up where the water turns anaerobic,
// and a failure in the process pass ends the pass at its pipe.
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "RunSupport.h"

namespace {

using namespace corvane::testing;

// The network of a converted project: per pipe its nodes, from the pipes dump.
struct Network {
    std::vector<std::string> names;
    std::vector<long> up, down;

    static Network of(const ProjectRun& p) {
        const ToolRun r = runCvtool({"dump", "net", p.file("p_divider.net")});
        const Table t = Table::parse(r.out);
        Network n;
        for (std::size_t k = 0; k < t.size(); ++k) {
            n.names.push_back(t.text(k, "PipeName"));
            n.up.push_back(std::stol(t.text(k, "UpNodeIDno")));
            n.down.push_back(std::stol(t.text(k, "DwNodeIDno")));
        }
        return n;
    }
    std::size_t size() const { return names.size(); }
    // The pipes that end at the upstream node of `pipe`.
    std::vector<std::size_t> upstreamOf(std::size_t pipe) const {
        std::vector<std::size_t> out;
        for (std::size_t u = 0; u < size(); ++u)
            if (down[u] == up[pipe]) out.push_back(u);
        return out;
    }
    // The pipes from whose downstream node no pipe leaves.
    std::vector<std::size_t> outlets() const {
        std::vector<std::size_t> out;
        for (std::size_t p = 0; p < size(); ++p) {
            bool leaves = false;
            for (std::size_t q = 0; q < size(); ++q) leaves = leaves || up[q] == down[p];
            if (!leaves) out.push_back(p);
        }
        return out;
    }
};

double relative(double a, double b) { return std::fabs(a - b) / std::max({std::fabs(a), std::fabs(b), 1e-300}); }

// A project of the network with a division (links/divider.txt): ten pipes,
// a division at N5 into a pumping station with its rising main and a branch.
void convertDividerNetwork(ProjectRun& p) { p.convert("network", fixturePath("links/divider.txt")); }

// ---- Steady run: the flows -------------------------------------------------------

class SteadyFlows : public ::testing::TestWithParam<double> {};

TEST_P(SteadyFlows, AddUpAtEveryPipeAndAtTheOutlets) {
    const double factor = GetParam();
    ProjectRun p;
    convertDividerNetwork(p);
    p.convert("flow", fixturePath("flow/average.txt"));
    p.setParameters({{"ModifyQ", std::to_string(factor)}});
    const ToolRun r = p.run({"water", "start", "end"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Table water = p.dump("water"), start = p.dump("start"), end = p.dump("end");
    const Network net = Network::of(p);
    ASSERT_EQ(net.size(), 10u);

    // At every pipe: the own inflow times the flow factor plus each upstream
    // pipe's outflow times the pipe's divider.
    std::vector<double> own(net.size()), expected(net.size(), -1);
    int dividing = 0;
    for (std::size_t pipe = 0; pipe < net.size(); ++pipe) {
        const long i = static_cast<long>(pipe);
        own[pipe] = factor * start.at(i, 0, "Qw");
        const double divider = water.at(i, 0, "FlowDivider");
        dividing += divider < 1;
        double q = own[pipe];
        for (const std::size_t u : net.upstreamOf(pipe)) q += end.at(static_cast<long>(u), 0, "Qw") * divider;
        const double qw = water.at(i, 0, "Qw");
        EXPECT_LE(relative(qw, q), 1e-9) << net.names[pipe] << ": " << qw << " against " << q;
        EXPECT_EQ(end.at(i, 0, "Qw"), qw) << net.names[pipe] << " passes on what it takes";
    }
    EXPECT_EQ(dividing, 2) << "the two pipes leaving N5 share its water";

    // At the outlets: every own inflow upstream times the dividers on its
    // way, summed over the network from its heads (the pipes come in an
    // order in which every pipe follows the pipes that feed it).
    for (int round = 0; round < 10; ++round)
        for (std::size_t pipe = 0; pipe < net.size(); ++pipe) {
            double q = own[pipe];
            bool known = true;
            for (const std::size_t u : net.upstreamOf(pipe)) {
                known = known && expected[u] >= 0;
                q += expected[u] * water.at(static_cast<long>(pipe), 0, "FlowDivider");
            }
            if (known) expected[pipe] = q;
        }
    double entering = 0, leaving = 0;
    for (std::size_t pipe = 0; pipe < net.size(); ++pipe) entering += own[pipe];
    for (const std::size_t o : net.outlets()) {
        EXPECT_LE(relative(water.at(static_cast<long>(o), 0, "Qw"), expected[o]), 1e-9) << net.names[o];
        leaving += water.at(static_cast<long>(o), 0, "Qw");
    }
    EXPECT_EQ(net.outlets().size(), 2u);
    EXPECT_LE(relative(leaving, entering), 1e-9) << "a division loses no water";
    EXPECT_LE(relative(entering, factor * (2.5 + 1.5 + 3 + 0.5 + 0.75) / 1000), 1e-12)
        << "the flow file's own inflows (N5 negative, N6 invalid, N8 zero and N99 unknown are left out)";
}

INSTANTIATE_TEST_SUITE_P(FlowFactors, SteadyFlows, ::testing::Values(1.0, 1.7),
                         [](const auto& p) { return p.param == 1.0 ? std::string("Unscaled") : std::string("Scaled"); });

// ---- The hydraulics cache ------------------------------------------------------------

// The divider network with 24 hourly steps of a diurnal flow, a flow factor
// of 1.3, a weir on P2 and a restriction with backwater (mode 1) on P4.
void convertCacheProject(ProjectRun& p) {
    convertDividerNetwork(p);
    p.convert("flow", fixturePath("flow/diurnal24.txt"), true);
    p.convert("restrictions", fixturePath("runs/checks/restrictions24.txt"));
    p.setParameters({{"ModifyQ", "1.3"}});
}

const std::vector<std::string> kComputed{"Calculating hydraulics", "Calculating backwater", "Calculating gas flows",
                                         "Preparing calculations", "Calculating processes"};

TEST(HydraulicsCache, ASecondRunReadsItAndGivesTheSameResults) {
    ProjectRun p;
    convertCacheProject(p);
    const ToolRun fresh = p.run({"water", "gas", "end", "nodes"});
    ASSERT_EQ(fresh.code, 0) << fresh.err;
    for (const auto& phase : kComputed) EXPECT_TRUE(contains(phases(fresh), phase)) << phase;
    const std::map<std::string, std::string> first{{"water", readText(p.dumpFile("water"))},
                                                   {"gas", readText(p.dumpFile("gas"))},
                                                   {"end", readText(p.dumpFile("end"))},
                                                   {"nodes", readText(p.dumpFile("nodes"))}};

    // The fixture exercises what the cache must bring back: the weir raises
    // P2's outlet, the restriction holds water back in a pipe above it.
    const Table water = Table::parse(first.at("water"));
    int affected = 0, capped = 0;
    for (std::size_t r = 0; r < water.size(); ++r) {
        affected += water.flag(r, "RestrictionAffected");
        if (water.text(r, "name") == "P4" && water.number(r, "step") < 24)
            capped += relative(water.number(r, "Qw"), 0.006) < 1e-9;
    }
    EXPECT_GT(affected, 0);
    EXPECT_GT(capped, 0) << "P4 passes no more than 6 l/s while it releases what it held back";
    const long p2 = water.indexOf("P2");
    EXPECT_GT(water.at(p2, 0, "h0_Dw"), 9.60 + 0.1) << "the weir of 0.1 m over P2's outlet invert";

    const ToolRun cached = p.run({"water", "gas", "end", "nodes"});
    ASSERT_EQ(cached.code, 0) << cached.err;
    EXPECT_FALSE(contains(phases(cached), "Calculating backwater"));
    EXPECT_FALSE(contains(phases(cached), "Calculating gas flows"));
    EXPECT_TRUE(contains(phases(cached), "Calculating processes"));
    for (const auto& [kind, text] : first) EXPECT_TRUE(readText(p.dumpFile(kind)) == text) << kind << " differs";
}

// A cache made by another version of the hydraulics, or by an engine of the
// time before the versions (its fingerprint names none), is not the
// project's cache: its fingerprint names this run's inputs and its files
// hold the bytes it vouches for, but their values are not what these
// hydraulics compute (those of another air temperature stand for them here).
// The run says so, computes the hydraulics afresh and gives the results of a
// fresh run; the next run reads the cache it wrote.
TEST(HydraulicsCache, OneOfAnotherVersionOrOfNoneIsComputedAfresh) {
    ProjectRun p;
    convertCacheProject(p);
    const std::vector<std::string> kinds{"water", "gas", "end", "nodes"};
    ASSERT_EQ(p.run(kinds).code, 0);
    std::map<std::string, std::string> fresh;
    for (const std::string& kind : kinds) fresh[kind] = readText(p.dumpFile(kind));
    const std::string water = p.file("p_hydraulics.wHy"), gas = p.file("p_hydraulics.gHy");
    const std::string fingerprint = water + ".fingerprint";
    const std::string own = readText(fingerprint);

    const std::string parameters = readText(p.file("p.par"));
    p.setParameters({{"T", "12"}});
    ASSERT_EQ(p.run().code, 0);
    const std::string otherWater = readText(water), otherGas = readText(gas), other = readText(fingerprint);
    writeText(p.file("p.par"), parameters);
    // This run's fingerprint, but for the checksums of the other files, and
    // without its version line.
    const std::size_t ownChecksums = own.find("water-content="), otherChecksums = other.find("water-content=");
    ASSERT_NE(ownChecksums, std::string::npos) << own;
    ASSERT_NE(otherChecksums, std::string::npos) << other;
    std::string unversioned = own.substr(0, ownChecksums) + other.substr(otherChecksums);
    if (const std::size_t at = unversioned.find("\nversion="); at != std::string::npos)
        unversioned.erase(at + 1, unversioned.find('\n', at + 1) - at);
    std::string anotherVersion = unversioned;
    const std::size_t format = anotherVersion.find("\nformat=");
    ASSERT_NE(format, std::string::npos) << own;
    anotherVersion.insert(anotherVersion.find('\n', format + 1) + 1, "version=1\n");

    for (const auto& [name, text] : {std::pair{"another version", anotherVersion}, {"no version", unversioned}}) {
        SCOPED_TRACE(name);
        writeText(water, otherWater);
        writeText(gas, otherGas);
        writeText(fingerprint, text);
        const ToolRun r = p.run(kinds);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(contains(phases(r), "Calculating backwater")) << r.err;
        EXPECT_NE(r.err.find("warning: The hydraulics cache " + water +
                             " was made by another version of the program's hydraulics; the hydraulics are computed "
                             "afresh\n"),
                  std::string::npos)
            << r.err;
        for (const auto& [kind, dump] : fresh) EXPECT_TRUE(readText(p.dumpFile(kind)) == dump) << kind << " differs";
        const ToolRun next = p.run();
        EXPECT_FALSE(contains(phases(next), "Calculating backwater")) << next.err;
        EXPECT_EQ(next.err.find("another version"), std::string::npos) << next.err;
    }
}

// A parameter that the hydraulics read, changed between two runs.
struct HydraulicsParameter {
    const char* key;
    const char* value;
    // Whether the fixture's hydraulics change with it (the roughness above
    // the water acts only on pipes without backwater, and every gravity pipe
    // of this fixture has backwater).
    bool changesResults;
};

class HydraulicsCacheParameter : public ::testing::TestWithParam<HydraulicsParameter> {};

TEST_P(HydraulicsCacheParameter, ChangedMakesTheNextRunRecompute) {
    ProjectRun p;
    convertCacheProject(p);
    ASSERT_EQ(p.run({"water", "gas"}).code, 0);
    const std::string before = readText(p.dumpFile("water")) + readText(p.dumpFile("gas"));
    ASSERT_FALSE(contains(phases(p.run()), "Calculating backwater")) << "the cache is used while nothing changes";
    p.setParameters({{GetParam().key, GetParam().value}});
    const ToolRun changed = p.run({"water", "gas"});
    ASSERT_EQ(changed.code, 0) << changed.err;
    EXPECT_TRUE(contains(phases(changed), "Calculating backwater"));
    EXPECT_TRUE(contains(phases(changed), "Calculating gas flows"));
    if (GetParam().changesResults) {
        EXPECT_FALSE(readText(p.dumpFile("water")) + readText(p.dumpFile("gas")) == before)
            << "the new hydraulics are not the cached ones";
    }
    EXPECT_FALSE(contains(phases(p.run()), "Calculating backwater")) << "and are cached in their turn";
}

INSTANTIATE_TEST_SUITE_P(Parameters, HydraulicsCacheParameter,
                         ::testing::Values(HydraulicsParameter{"kFric", "0.004", false},
                                           HydraulicsParameter{"T", "12", true},
                                           HydraulicsParameter{"CDrag", "0.01", true},
                                           HydraulicsParameter{"ModifyQ", "0.9", true}),
                         [](const auto& p) { return std::string(p.param.key); });

// ---- A run that fails ----------------------------------------------------------------

// Every file in the project's folder, by name, with its bytes.
std::map<std::string, std::string> folderFiles(const ProjectRun& p) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::directory_iterator(p.folder()))
        if (e.is_regular_file()) files[e.path().filename().string()] = readText(e.path().string());
    return files;
}

// A restriction with backwater, a new flow factor, and a reach length so
// short that the backwater pass cannot divide the pipe into segments.
TEST(FailingRun, LeavesTheProjectFilesAsTheyWereAndTheNextRunWritesThem) {
    ProjectRun p;
    p.convert("network", fixturePath("runs/restriction_mode1/links.txt"));
    p.convert("flow", fixturePath("runs/restriction_mode1/flow.txt"), true);
    p.convert("matter", fixturePath("runs/restriction_mode1/matter.txt"));
    p.convert("restrictions", fixturePath("runs/restriction_mode1/restrictions.txt"));
    p.setParameters({{"ModifyQ", "1.2"}, {"defaultdx", "1e-9"}});
    const auto before = folderFiles(p);

    const ToolRun failed = p.run();
    ASSERT_NE(failed.code, 0) << "the backwater pass must fail";
    const auto after = folderFiles(p);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) {
        ASSERT_TRUE(after.count(name)) << name << " is gone";
        EXPECT_TRUE(after.at(name) == bytes) << name << " was rewritten by the failing run";
    }

    // A run that completes its hydraulics puts its files in place: the flow
    // factor and the cache stamp reach the project file, and the next run
    // reads the cache.
    p.setParameters({{"defaultdx", "1"}});
    const ToolRun done = p.run();
    ASSERT_EQ(done.code, 0) << done.err;
    const auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(p.project());
    EXPECT_EQ(record.LastFlowFactor, 1.2);
    EXPECT_NE(record.HydraulicsStamp, 0);
    EXPECT_EQ(record.HydraulicsStamp, record.FlowFileAge);
    EXPECT_FALSE(contains(phases(p.run()), "Calculating backwater"));
}

// A project file a few bytes longer than its record is damaged: the run, the
// parameter exchange and the dump all refuse it, name it, and leave it as it
// is.
TEST(DamagedProjectFile, IsRefusedByEveryReaderAndLeftAsItIs) {
    ProjectRun p;
    p.convert("network", fixturePath("runs/weir/links.txt"));
    p.convert("flow", fixturePath("runs/weir/flow.txt"));
    writeText(p.project(), readText(p.project()) + "xyz");
    const std::string damaged = readText(p.project());
    const std::vector<std::vector<std::string>> commands{
        {"run", p.project(), "--seed", "1"},
        {"params", "export", "--project", p.project(), p.file("parameters.txt")},
        {"dump", "cvp", p.project()},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        const ToolRun r = runCvtool(args);
        EXPECT_NE(r.code, 0);
        EXPECT_NE((r.out + r.err).find(p.project()), std::string::npos) << r.out << r.err;
        EXPECT_TRUE(readText(p.project()) == damaged) << "the project file was rewritten";
    }
}

// A project file whose step count no computer could hold (nSteps =
// 0xFFFFFFFF) is refused by the run with the count named, not with a bare
// "std::bad_alloc", and left as it is.
TEST(DamagedProjectFile, AnAbsurdStepCountIsRefusedNamingIt) {
    ProjectRun p;
    p.convert("network", fixturePath("runs/weir/links.txt"));
    p.convert("flow", fixturePath("runs/weir/flow.txt"));
    auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(p.project());
    record.nSteps = 0xFFFFFFFFu;
    corvane::base::writeSingleRecord(p.project(), record);
    const std::string damaged = readText(p.project());
    const ToolRun r = runCvtool({"run", p.project(), "--seed", "1"});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("gives nSteps = 4294967295 time steps"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("bad_alloc"), std::string::npos) << r.err;
    EXPECT_TRUE(readText(p.project()) == damaged) << "the project file was rewritten";
}

// A project folder copied whole: its record still names the original's files.
// The copy's runs and parameter changes use the files beside its own project
// file, say so, and leave the original's folder as it was.
TEST(CopiedProject, UsesItsOwnFilesAndLeavesTheOriginalAlone) {
    ProjectRun original;
    original.convert("network", fixturePath("runs/weir/links.txt"));
    original.convert("flow", fixturePath("runs/weir/flow.txt"));
    original.convert("restrictions", fixturePath("runs/weir/restrictions.txt"));
    ASSERT_EQ(original.run().code, 0);
    TempDir copyDir;
    std::filesystem::copy(original.folder(), copyDir.path(), std::filesystem::copy_options::recursive);
    const std::string copy = copyDir.file("p.cvp");
    const auto before = folderFiles(original);
    std::map<std::string, std::filesystem::file_time_type> times;
    for (const auto& e : std::filesystem::directory_iterator(original.folder())) times[e.path().string()] = e.last_write_time();

    // A new flow factor (written to the parameter file) makes the next run
    // compute and write its start states, cache and project file afresh.
    const std::string ini = copyDir.file("parameters.txt");
    const ToolRun exported = runCvtool({"params", "export", "--project", copy, ini});
    ASSERT_EQ(exported.code, 0);
    const std::string said = exported.out + exported.err;
    const std::size_t first = said.find("names files in another folder");
    EXPECT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find("names files in another folder", first + 1), std::string::npos) << "said once";
    std::string text;
    for (const std::string& line : splitLines(readText(ini))) {
        auto cells = splitCells(line);
        if (cells[0] == "ini=ModifyQ") cells[3] = "1.4";
        std::string joined;
        for (std::size_t c = 0; c < cells.size(); ++c) joined += (c ? "\t" : "") + cells[c];
        text += joined + "\r\n";
    }
    writeText(ini, text);
    ASSERT_EQ(runCvtool({"params", "import", ini, "--project", copy}).code, 0);
    const ToolRun run = runCvtool({"run", copy, "--seed", "1"});
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(contains(phases(run), "Calculating backwater"));

    const auto after = folderFiles(original);
    EXPECT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name) && after.at(name) == bytes) << name;
    for (const auto& [path, time] : times) EXPECT_EQ(std::filesystem::last_write_time(path), time) << path;

    // The copy's record now names only files of its own folder.
    const ToolRun dump = runCvtool({"dump", "cvp", copy});
    ASSERT_EQ(dump.code, 0);
    EXPECT_EQ(dump.out.find(original.folder()), std::string::npos) << dump.out;
    const auto record = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(copy);
    EXPECT_EQ(record.LastFlowFactor, 1.4);
}

// ---- A tracer without any process ----------------------------------------------------

// Every rate constant of the process model 0, and a tracer that stays in the
// water: no Henry constant (no exchange with the air) and no decay.
void stopEveryProcess(ProjectRun& p) {
    std::map<std::string, std::string> rates;
    for (const char* key :
         {"myHO2", "myHNO3", "myHNO2I", "myHNO2II", "myH2Sw", "qmO2", "qmNO3", "qmNO2I", "qmNO2II", "qmMin", "khf",
          "khm", "khs", "k12O2", "k12NO3", "k12NO2I", "k12NO2II", "kSFwFerm", "kXSfwFerm", "qMM", "oMM", "myMACH4w",
          "myMHCH4w", "bXSulf", "bXferm", "kH2SoxH2O2", "kFeSoxH2O2", "kCODoxH2O2", "kMMoxH2O2", "kH2SoxOCl",
          "kFeSoxOCl", "kCODoxOCl", "kMMoxOCl", "kFeSoxO2"})
        rates[key] = "0";
    p.setParameters(rates);
    p.editParameterFile([](corvane::model::ParSetRecordT& s) {
        s.TracerHenrysConst = 0;
        s.TracerFirstW = 0;
        s.TracerFirstG = 0;
    });
}

TEST(TracerConservation, ASteadyRunMixesItByFlowAtEveryPipe) {
    ProjectRun p;
    convertDividerNetwork(p);
    p.convert("flow", fixturePath("flow/average.txt"));
    p.convert("matter", fixturePath("runs/checks/tracer_matter.txt"));
    stopEveryProcess(p);
    const ToolRun r = p.run({"water", "start", "end", "plot"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Table water = p.dump("water"), start = p.dump("start"), end = p.dump("end"), plot = p.dump("plot");
    const Network net = Network::of(p);
    int withTracer = 0, mixed = 0;
    for (std::size_t pipe = 0; pipe < net.size(); ++pipe) {
        const long i = static_cast<long>(pipe);
        const double qw = water.at(i, 0, "Qw");
        if (!(qw > 0)) continue;
        const double divider = water.at(i, 0, "FlowDivider");
        double load = start.at(i, 0, "Qw") * start.at(i, 0, "STracer");
        const auto upstream = net.upstreamOf(pipe);
        for (const std::size_t u : upstream)
            load += end.at(static_cast<long>(u), 0, "Qw") * divider * end.at(static_cast<long>(u), 0, "STracer");
        const double inlet = plot.at(i, 0, "STracer");
        EXPECT_LE(relative(inlet, load / qw), 1e-9) << net.names[pipe] << ": " << inlet << " against " << load / qw;
        EXPECT_LE(relative(end.at(i, 0, "STracer"), inlet), 1e-9) << net.names[pipe] << " keeps its tracer";
        withTracer += inlet > 0;
        mixed += upstream.size() > 1 || (upstream.size() == 1 && start.at(i, 0, "Qw") > 0);
    }
    EXPECT_GE(withTracer, 8);
    EXPECT_GE(mixed, 2) << "the fixture mixes waters of different tracer at junctions";
}

TEST(TracerConservation, TwentyFourStepsCarryTheMassFromTheInletsToTheOutlets) {
    ProjectRun p;
    convertDividerNetwork(p);
    p.convert("flow", fixturePath("runs/checks/constant24_flow.txt"), true);
    p.convert("matter", fixturePath("runs/checks/tracer24_matter.txt"));
    stopEveryProcess(p);
    const ToolRun r = p.run({"start", "end"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Table start = p.dump("start"), end = p.dump("end");
    const Network net = Network::of(p);
    // Entering: the own inflow of every pipe with its tracer (the same in
    // every step).
    std::vector<double> entering(24, 0.0);
    for (std::size_t pipe = 0; pipe < net.size(); ++pipe)
        for (long j = 0; j < 24; ++j)
            entering[static_cast<std::size_t>(j)] +=
                start.at(static_cast<long>(pipe), j, "Qw") * start.at(static_cast<long>(pipe), j, "STracer");
    EXPECT_NEAR(entering[0], (2.5 * 10 + 3 * 4 + 0.75 * 7) / 1000, 1e-15);
    // Leaving: each outlet's outflow with its tracer, once the network is
    // filled (the mixing takes the first outlet entry before the first water
    // arrives, so the first hours are no test).
    const auto outlets = net.outlets();
    ASSERT_EQ(outlets.size(), 2u);
    for (long j = 6; j < 24; ++j) {
        double leaving = 0;
        for (const std::size_t o : outlets)
            leaving += end.at(static_cast<long>(o), j, "Qw") * end.at(static_cast<long>(o), j, "STracer");
        EXPECT_LE(relative(leaving, entering[static_cast<std::size_t>(j)]), 1e-4) << "step " << j;
    }
}

// ---- Sulfide --------------------------------------------------------------------------

TEST(SulfideBuildUp, InAnAnaerobicGravityMainButNotInAShortAeratedPipe) {
    ProjectRun p;
    p.convert("network", fixturePath("runs/checks/mains.txt"));
    p.convert("flow", fixturePath("runs/checks/mains_flow.txt"));
    p.convert("matter", fixturePath("runs/checks/mains_matter.txt"));
    const ToolRun r = p.run({"end"});
    ASSERT_EQ(r.code, 0) << r.err;
    const Table end = p.dump("end");
    // Five 400 m pipes of a main with 900 g COD/m3 and no oxygen, some two
    // hours of flow: dissolved sulfide grows along it, the air above carries
    // hydrogen sulfide, and the concrete corrodes.
    double previous = 0;
    for (const char* name : {"M1", "M2", "M3", "M4", "M5"}) {
        const long i = end.indexOf(name);
        const double sulfide = end.at(i, 0, "SH2Sdisw");
        EXPECT_GT(sulfide, previous) << name;
        previous = sulfide;
        EXPECT_GT(end.at(i, 0, "pH2Sg"), 0) << name;
        EXPECT_GT(end.at(i, 0, "SurfaceCorrosion"), 0) << name;
    }
    const long last = end.indexOf("M5");
    EXPECT_GT(end.at(last, 0, "SH2Sdisw"), 0.5) << "g S/m3 at the end of the main";
    EXPECT_GT(end.at(last, 0, "pH2Sg"), 1e-6) << "more than 1 ppm in the air";
    EXPECT_LT(end.at(last, 0, "SO"), 0.2) << "the water stays nearly free of oxygen";
    // A 20 m pipe at 5 % with water of 8 g O2/m3 and little COD: none of it.
    const long aerated = end.indexOf("S1");
    EXPECT_EQ(end.at(aerated, 0, "SH2Sdisw"), 0);
    EXPECT_EQ(end.at(aerated, 0, "pH2Sg"), 0);
    EXPECT_EQ(end.at(aerated, 0, "SurfaceCorrosion"), 0);
    EXPECT_GT(end.at(aerated, 0, "SO"), 6);
}

// ---- A run in which no pipe carries water ---------------------------------------------

// Velocity limits of 0 (a parameter file written before they were refused)
// leave every pipe without water: the run says so instead of ending as if
// all were well. A run with water has no such warning.
TEST(NoWaterRun, TheRunSaysNoPipeCarriesWater) {
    ProjectRun p;
    p.convert("network", fixturePath("runs/weir/links.txt"));
    p.convert("flow", fixturePath("runs/weir/flow.txt"));
    const std::string kWarning = "warning: No pipe of the network carries water in any time step of this run";
    const ToolRun wet = p.run({"water"});
    ASSERT_EQ(wet.code, 0) << wet.err;
    EXPECT_EQ(wet.err.find(kWarning), std::string::npos) << wet.err;

    const auto project = corvane::base::readSingleRecord<corvane::model::ProjectSetupRecordT>(p.project());
    const std::string par = project.ParFileName.utf8();
    auto parameters = corvane::base::readSingleRecord<corvane::model::ParSetRecordT>(par);
    parameters.RestrictionGravitySewer = 0;
    parameters.RestrictionForceMain = 0;
    corvane::base::writeSingleRecord(par, parameters);
    const ToolRun dry = p.run({"water"});
    EXPECT_NE(dry.err.find(kWarning), std::string::npos) << dry.err;
    const Table water = p.dump("water");
    ASSERT_GT(water.size(), 0u);
    for (std::size_t r = 0; r < water.size(); ++r) EXPECT_LE(water.number(r, "Qw"), 0) << r;
}

// ---- A failure in the process pass --------------------------------------------------

TEST(ProcessFault, EndsThePassAtItsPipeAndTheRunGoesOn) {
    ProjectRun p;
    p.convert("network", fixturePath("runs/checks/mains.txt"));
    p.convert("flow", fixturePath("runs/checks/mains_flow.txt"));
    p.convert("matter", fixturePath("runs/checks/mains_matter.txt"));
    // So much base dosed into M3 that no hydrogen-ion concentration balances
    // the charges: its pH cannot be solved.
    p.convert("dosing", fixturePath("runs/checks/fault_dosing.txt"));
    const ToolRun r = p.run({"end", "water"});
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find("message: The program terminated at pipe M3\n"), std::string::npos) << r.err;
    EXPECT_TRUE(contains(phases(r), "Calculating processes"));
    // The run went on to its end: the results are there, those of the pipes
    // before M3 in the calculation order complete, M3 and the pipes after it
    // without results of this run.
    const Table end = p.dump("end"), water = p.dump("water");
    EXPECT_EQ(water.size(), 6u * 2);
    for (const char* name : {"M1", "M2"}) EXPECT_GT(end.at(end.indexOf(name), 0, "pH"), 6) << name;
    for (const char* name : {"M3", "M4", "M5", "S1"}) {
        EXPECT_EQ(end.at(end.indexOf(name), 0, "pH"), 0) << name;
        EXPECT_EQ(end.at(end.indexOf(name), 0, "SF"), 0) << name;
    }
    EXPECT_GT(water.at(water.indexOf("M5"), 0, "Qw"), 0) << "the hydraulics of every pipe stand";
    // Every quantity the run keeps is finite; the dosed total of the day,
    // kept in single precision, is what overflowed.
    EXPECT_NE(r.err.find("warning: The run ended at the pipe M3 in time step 1: computing the dosed total SumDosedBase "
                         "gave INF, an overflow.\n"),
              std::string::npos)
        << r.err;
}

// Finite but absurd inputs that the readers take end the run at a pipe; its
// warnings then name the pipe, the step and the first quantity of the pipe
// that is no finite number (the termination message itself stays as it is).
struct InputEndingARun {
    const char* kind;    // the file of the edit fixture changed: "network", "matter" or "dosing"
    const char* from;    // a text of that file ("" : a dosing file `to` alone)
    const char* to;      // what replaces it
    const char* pipe;    // the pipe the run ends at
    const char* warning; // the warning of the run
};

class RunEndingInputs : public ::testing::TestWithParam<InputEndingARun> {};

TEST_P(RunEndingInputs, NameTheFirstQuantityThatIsNoNumber) {
    const InputEndingARun& c = GetParam();
    const auto input = [&](const std::string& kind, const std::string& file) {
        std::string text = readText(fixturePath("edits/" + file));
        if (c.kind == kind) {
            const std::size_t at = text.find(c.from);
            if (at == std::string::npos) throw std::runtime_error(std::string("no text ") + c.from + " in " + file);
            text.replace(at, std::string(c.from).size(), c.to);
        }
        return text;
    };
    ProjectRun p;
    // The inputs are written into a folder of their own and copied from there into the project's.
    std::filesystem::create_directories(p.file("in"));
    p.convert("network", p.writeIn("in/links.txt", input("network", "links.txt")));
    p.convert("flow", fixturePath("edits/flow.txt"));
    p.convert("matter", p.writeIn("in/matter.txt", input("matter", "matter.txt")));
    if (std::string(c.kind) == "dosing") p.convert("dosing", p.writeIn("in/dosing.txt", c.to));
    const ToolRun r = p.run();
    EXPECT_NE(r.code, 0);
    EXPECT_NE(r.err.find(std::string("message: The program terminated at pipe ") + c.pipe + "\n"), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(std::string("warning: ") + c.warning + "\n"), std::string::npos) << r.err;
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, RunEndingInputs,
    ::testing::Values(
        // A link of 1e-300 m: a slope of 4e299 and a wall shear stress beyond every number.
        InputEndingARun{"network", "0.5000\t80\t12.00\t11.60\t80\t0\t160", "0.5000\t1e-300\t12.00\t11.60\t80\t0\t160",
                        "D1",
                        "The run ended at the pipe D1 in time step 1: the value WallShear of its step results is INF, "
                        "not a finite number."},
        InputEndingARun{"matter", "A1\tcod\tg/m3\t500", "A1\tcod\tg/m3\t1e308", "U1",
                        "The run ended at the pipe U1 in time step 1: the value SF of its inflow is INF, not a finite "
                        "number."},
        InputEndingARun{"dosing", "", "Pipe\tChemical\tUnit\tAverage\nU3\tbase\tmol/s\t1e308\n", "U3",
                        "The run ended at the pipe U3 in time step 1: the value Scat of its working state is INF, not "
                        "a finite number."}),
    [](const ::testing::TestParamInfo<InputEndingARun>& param) { return std::string(param.param.kind); });

// Parameter values the import takes that end the run on a failure of the
// arithmetic while every quantity the run keeps stays finite: the warnings
// name the pipe, the step and the rate or count whose computation failed, the
// same on one thread and on several. A default maximum inflow beyond single
// precision (INF, no limit) is never named.
struct ParametersEndingARun {
    const char* name;
    std::map<std::string, std::string> parameters;
    const char* warning; // after "The run ended at the pipe U1 in time step 1: "
};

class RunEndingParameters : public ::testing::TestWithParam<ParametersEndingARun> {};

TEST_P(RunEndingParameters, NameTheComputationThatFailed) {
    const ParametersEndingARun& c = GetParam();
    ProjectRun p;
    p.convert("network", fixturePath("edits/links.txt"));
    p.convert("flow", fixturePath("edits/flow.txt"));
    p.convert("matter", fixturePath("edits/matter.txt"));
    p.setParameters(c.parameters);
    const std::string expected = std::string("warning: The run ended at the pipe U1 in time step 1: ") + c.warning;
    std::vector<std::string> lines;
    for (const char* threads : {"1", "3"}) {
        const ToolRun r = p.run({}, {"--threads", threads});
        EXPECT_NE(r.code, 0) << threads;
        EXPECT_NE(r.err.find("message: The program terminated at pipe U1\n"), std::string::npos) << r.err;
        std::string line;
        for (const std::string& l : splitLines(r.err))
            if (l.rfind("warning: The run ended", 0) == 0) line = l;
        EXPECT_EQ(line, expected) << threads << " threads\n" << r.err;
        lines.push_back(line);
    }
    EXPECT_EQ(lines[0], lines[1]) << "one thread and several";
}

INSTANTIATE_TEST_SUITE_P(
    Parameters, RunEndingParameters,
    ::testing::Values(
        // A half-saturation constant of 0 over water without the substrate: 0 / 0.
        ParametersEndingARun{"KSwZero", {{"KSw", "0"}}, "computing the process rate rMMox gave NAN, an invalid operation."},
        ParametersEndingARun{"KOH2SfZero", {{"KOH2Sf", "0"}},
                             "computing the process rate rH2Sf gave NAN, an invalid operation."},
        ParametersEndingARun{"KSwZeroWithoutLimit",
                             {{"KSw", "0"}, {"RestrictionGravitySewer", "1e40"}},
                             "computing the process rate rMMox gave NAN, an invalid operation."},
        // A wall uptake constant whose transfer factor overflows: 0 where the
        // uptake is protected, the end where it is not.
        ParametersEndingARun{"UptakeConstantBeyondRange", {{"kaConcH2Suptake", "1e308"}},
                             "computing the wall's transfer factor WallTransferFactor gave INF."},
        // The longest process step of 0 s: the reach divided by nothing.
        ParametersEndingARun{"MaxdtZero", {{"maxdt", "0"}},
                             "computing the sub-step count of the longest step maxdt gave INF, a division by zero."},
        ParametersEndingARun{"MaxdtNegative", {{"maxdt", "-1"}},
                             "computing the sub-step count of the longest step maxdt gave 0."}),
    [](const ::testing::TestParamInfo<ParametersEndingARun>& param) { return std::string(param.param.name); });

} // namespace
