// cvtool's "dose", "dosecal" and "autodose --save" on a converted project:
// a dose at the first of two points on a pipe reaches the next run's dosed
// sums, a warning is answered Cancel unless --yes, and the calibrated doses
// reach the dose-calibration file, the dosing plan and the export.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "model/ParSetRecord.h"
#include "project/DoseCalRows.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"
#include "support/TsvRows.h"

using namespace corvane;
using corvane::testing::runCvtool;
using corvane::testing::TempDir;
using corvane::testing::ToolRun;

namespace {

// Splits on '\n' with getline and strips one trailing '\r' from each line, so CRLF files such as
// the dosing plan compare line by line. A last line without a newline is still kept, and empty
// text gives no lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

// SetUp copies the links and average-flow fixtures into the temp dir under bare names. It then
// creates p.cvp and converts the network before the flow. Finally it rewrites p.par with every
// parameter entry's Distribution set to "Fixed".
class DoseCommands : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"links/links.txt", "flow/average.txt"}) {
            // Keeps what follows the first '/', so "flow/average.txt" is written as "average.txt".
            const std::string name = std::string(f).substr(std::string(f).find('/') + 1);
            base::writeFileAtomic(dir.file(name), base::readWholeFile(std::string(CORVANE_FIXTURES) + "/" + f));
        }
        run({"new", project()});
        run({"convert", "network", project(), dir.file("links.txt")});
        run({"convert", "flow", project(), dir.file("average.txt")});
        auto par = base::readSingleRecord<model::ParSetRecordT>(dir.file("p.par"));
        for (auto& e : par.Entries) e.Distribution = "Fixed";
        base::writeSingleRecord(dir.file("p.par"), par);
    }

    // A wrong exit code adds a non-fatal failure naming the subcommand and its stderr. The run is
    // returned either way, so a test can still inspect its output.
    ToolRun run(const std::vector<std::string>& args, int expected = 0) {
        const ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, expected) << args[0] << ": " << r.err;
        return r;
    }
    std::string project() const { return dir.file("p.cvp"); }

    // One cell of a pipe's row in a dump after a run.
    std::string dumped(const std::string& kind, const std::string& pipeName, const std::string& column) {
        // Each call does a full run and writes the dump to <kind>.tsv, so two calls mean two runs.
        // Only the pipe's step "0" row is used. A missing pipe adds a failure and returns "",
        // which the caller's parseNumber then rejects.
        run({"run", project(), "--dump", kind, dir.file(kind + ".tsv")});
        for (const auto& row : corvane::testing::tsvRows(base::readWholeFile(dir.file(kind + ".tsv"))))
            if (row.at("name") == pipeName && row.at("step") == "0") return row.at(column);
        ADD_FAILURE() << "no row of " << pipeName;
        return "";
    }

    TempDir dir;
};

TEST_F(DoseCommands, ADoseAtTheFirstOfTwoPointsReachesTheNextRun) {
    // A plan naming P3 twice: the dosing file gives one point, the plan is
    // then written with a copy of it holding another dose.
    base::writeFileAtomic(dir.file("dosing.txt"), "Pipe\tChemical\tUnit\tAverage\nP3\tfe3\tg/m3\t1\n");
    run({"convert", "dosing", project(), dir.file("dosing.txt")});
    const std::string planPath = dir.file("p_DefaultDosing.dos");
    std::vector<std::string> plan = lines(base::readWholeFile(planPath));
    ASSERT_EQ(plan.size(), 22u);
    std::string twice;
    for (int copy = 0; copy < 2; ++copy)
        for (std::size_t k = 0; k < plan.size(); ++k)
            twice += (copy == 1 && k == 3 ? std::string(" 7.00000000000000E+0000") : plan[k]) + "\r\n";
    base::writeFileAtomic(planPath, twice);

    // The new NO3 dose is listed only under the first P3 point, beside its Fe(III) 1. The overview
    // lists both points, so the 7 of the second copy appears there alone.
    const ToolRun r = run({"dose", project(), "P3", "NO3", "2", "--per-m3"});
    EXPECT_EQ(r.out, "list\tP3 receives 1 g/m3 of Fe(III)\nlist\tP3 receives 2 g/m3 of NO3-N\n"
                     "overview\tP3 receives 1.00000 g/m3 of Fe(III)\noverview\tP3 receives 2.00000 g/m3 of NO3-N\n"
                     "overview\tP3 receives 7.00000 g/m3 of Fe(III)\n");

    // The dosed sum is 2 per m3 times 86400 seconds of Qw. For example, Qw = 0.01 gives 1728. The
    // tolerance is relative, 1e-9 of the sum.
    double qw = 0, dosed = 0;
    ASSERT_TRUE(base::parseNumber(dumped("start", "P3", "Qw"), '.', qw));
    ASSERT_TRUE(base::parseNumber(dumped("results", "P3", "SumDosedNO3"), '.', dosed));
    EXPECT_GT(qw, 0);
    EXPECT_NEAR(dosed, 2 * 86400 * qw, 1e-9 * dosed);
}

TEST_F(DoseCommands, AWarningIsAnsweredCancelUnlessYes) {
    // The NO3 dose at P2 comes first, so the later Fe2 dose there meets a warning. Without --yes
    // the warning is answered Cancel: exit 1, "cancelled" in the output and the plan byte-for-byte
    // unchanged.
    run({"dose", project(), "P2", "NO3", "2", "--per-m3"});
    const std::string plan = base::readWholeFile(dir.file("p_DefaultDosing.dos"));
    const ToolRun cancelled = run({"dose", project(), "P2", "Fe2", "1.5"}, 1);
    EXPECT_NE(cancelled.out.find("cancelled"), std::string::npos);
    EXPECT_EQ(base::readWholeFile(dir.file("p_DefaultDosing.dos")), plan);
    const ToolRun yes = run({"dose", project(), "P2", "Fe2", "1.5", "--yes"});
    EXPECT_NE(yes.out.find("list\tP2 receives 2 g/s of NO3-N"), std::string::npos) << yes.out;
    // A non-numeric amount and an unknown pipe exit 1, while an unknown chemical exits 2.
    run({"dose", project(), "P2", "Fe2", "x"}, 1);
    run({"dose", project(), "P77", "Fe2", "1"}, 1);
    run({"dose", project(), "P2", "salt", "1"}, 2);
}

TEST_F(DoseCommands, CalibratedDosesReachTheFileThePlanAndTheExport) {
    // Two included rows inject at P1 and target P2: chemical 2 with 0.05 and chemical 0 with 0.5,
    // each limited to 0.1 sulfide and 5 chemical. All other rows keep their defaults.
    std::array<project::DoseCalRow, project::kDoseCalRowCount> rows;
    rows.fill(project::defaultDoseCalRow());
    for (std::size_t r = 0; r < 2; ++r) {
        auto& row = rows[r];
        row.DoseInclude = true;
        row.InjectionPipeName = "P1";
        row.TargetPipeName = "P2";
        row.ChemicalNo = r == 0 ? 2 : 0;
        row.AmountUnitNo = 1;
        row.InjectAmount = r == 0 ? 0.05 : 0.5;
        row.MaxSulfideTarget = 0.1;
        row.MaxChemTarget = 5;
    }
    rows[1].TargetAtUpstream = true;
    project::writeDoseCalFile(dir.file("p_AutoDoseCal.adc"), rows);

    // Exit 1 is accepted beside 0, and --save rewrites the calibration file either way.
    const ToolRun r = runCvtool({"autodose", project(), "--max-runs", "3", "--save"});
    ASSERT_TRUE(r.code == 0 || r.code == 1) << r.err;
    const auto saved = project::readDoseCalFile(dir.file("p_AutoDoseCal.adc"));
    // The file holds the doses found, as the grid shows them (5 decimals).
    std::istringstream in(r.out.substr(r.out.find("\n0\tP1\tP2\t") + 1));
    std::string index, injection, target;
    double dose = 0;
    in >> index >> injection >> target >> dose;
    EXPECT_NE(saved[0].InjectAmount, 0.05);
    EXPECT_NEAR(saved[0].InjectAmount, dose, 5e-6);
    // The saved dose must already be rounded to 5 decimals. For example, 0.123457 passes because
    // nearbyint(12345.7) / 1e5 gives it back.
    EXPECT_EQ(saved[0].InjectAmount, std::nearbyint(saved[0].InjectAmount * 1e5) / 1e5);

    // After transfer, the overview shows the saved dose formatted with 5 decimals. That is the
    // chemical-2 row, named NO3-N.
    const ToolRun t = run({"dosecal", project(), "transfer"});
    EXPECT_NE(t.out.find("overview\tP1 receives " + base::formatFixed(saved[0].InjectAmount, 5, '.') +
                         " g/m3 of NO3-N"),
              std::string::npos)
        << t.out;

    run({"dosecal", project(), "export", dir.file("InjectIterate.txt")});
    const auto exported = lines(base::readWholeFile(dir.file("InjectIterate.txt")));
    // Expects three lines with "Scaled by 1" somewhere in the file. The third line has ten cells
    // and is the upstream-targeted chemical-0 row, shown as Fe2.
    ASSERT_EQ(exported.size(), 3u);
    EXPECT_NE(base::readWholeFile(dir.file("InjectIterate.txt")).find("Scaled by 1\r\n"), std::string::npos);
    EXPECT_EQ(exported[0].rfind("Injection pipe\tTarget pipe\tChemical\tDosing\tUnit\t", 0), 0u);
    const auto cells = corvane::testing::tsvCells(exported[2]);
    ASSERT_EQ(cells.size(), 10u);
    EXPECT_EQ(cells[2], "Fe2");
    EXPECT_EQ(cells[4], "g/m3");
    EXPECT_EQ(cells[8], "Upstream node");
    // "merge" given no further argument exits 2.
    run({"dosecal", project(), "merge"}, 2);
}

} // namespace
