// cvtool's project commands: "new" and "convert network" on the fixture link
// file, the files they write, and the dump kinds of those files.
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/ProjectSetupRecord.h"
#include "support/TempDir.h"
#include "support/RunCvtool.h"

using namespace corvane;
using corvane::testing::TempDir;

namespace {


using corvane::testing::ToolRun;
// Forwards the arguments only. The TempDir argument is ignored.
ToolRun runCvtool(const std::vector<std::string>& args, const TempDir&) { return corvane::testing::runCvtool(args); }

// getline stops at the end of the text, so a trailing newline adds no empty last line. This lets
// the row counts below equal data rows plus one header.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class ProjectCommands : public ::testing::Test {
protected:
    // Order matters here: "convert network" needs the project that "new" writes first. A missing
    // project makes convert exit 1, as the usage test shows.
    void SetUp() override {
        base::writeFileAtomic(dir.file("links.txt"),
                              base::readWholeFile(std::string(CORVANE_FIXTURES) + "/links/links.txt"));
        const ToolRun created = runCvtool({"new", dir.file("p.cvp")}, dir);
        ASSERT_EQ(created.code, 0) << created.err;
        const ToolRun converted = runCvtool({"convert", "network", dir.file("p.cvp"), dir.file("links.txt")}, dir);
        ASSERT_EQ(converted.code, 0) << converted.err;
        convertErr = converted.err;
        // The setup record supplies the pipe, node and shape counts from which the expected file
        // sizes and row counts are derived.
        record = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("p.cvp"));
    }

    TempDir dir;
    std::string convertErr;
    model::ProjectSetupRecordT record{};
};

TEST_F(ProjectCommands, NewAndConvertWriteTheNetworkFiles) {
    ASSERT_EQ(record.nPipes, 10u); // the fixture's ten links
    ASSERT_GT(record.nNodes, 0u);
    const auto pmaSize = base::fileSize(dir.file("p_links.pma"));
    ASSERT_GT(pmaSize, 0);
    // The pma file must hold a whole number of 120-byte records. The dump test derives its row
    // count from the same division.
    EXPECT_EQ(pmaSize % 120, 0);
    struct Expected {
        const char* file;
        std::int64_t size;
    };
    // Each size is a count times a per-record size. With ten pipes, p_links.net is 10 × 1208 =
    // 12080 bytes and p_links.ord is 40 bytes. p.par matches the 118704 bytes that new-par writes.
    const Expected files[] = {
        {"p_links.net", record.nPipes * 1208},  {"p_links.nof", record.nNodes * 336},
        {"p_links.nsh", record.nShapes * 3768}, {"p_links.ord", record.nPipes * 4},
        {"p_links.prb", record.nPipes * 60},    {"p_AutoDoseCal.adc", 3120},
        {"p_links.pls", 0},                     {"p_links.plv", 0},
        {"p.par", 118704},                      {"p.cvp", 11680},
    };
    for (const auto& f : files) EXPECT_EQ(base::fileSize(dir.file(f.file)), f.size) << f.file;
    // No shapes, so the p_links.nsh size above is 0 × 3768 = 0 bytes.
    EXPECT_EQ(record.nShapes, 0u);
    EXPECT_TRUE(base::fileExists(dir.file("p_links.pn1")));
    EXPECT_TRUE(base::fileExists(dir.file("p_links.pn2")));
    EXPECT_EQ(record.NetworkRecordFile.utf8(), dir.file("p_links.net"));
    EXPECT_EQ(record.DoseCalFile.utf8(), dir.file("p_AutoDoseCal.adc"));
    // The fixture's means are plausible: no message box was "shown".
    EXPECT_EQ(convertErr.find("message:"), std::string::npos) << convertErr;
}

TEST_F(ProjectCommands, DumpKindsListTheConvertedFiles) {
    struct Case {
        const char* kind;
        const char* file;
        const char* firstColumns; // the header begins so
        std::size_t rows;         // data rows
    };
    // Expected row counts: prb has one row per pipe, adc has 15 default rows, and pma has file
    // size / 120 rows.
    const Case cases[] = {
        {"prb", "p_links.prb", "index\tcode0\tcode1\t", record.nPipes},
        {"adc", "p_AutoDoseCal.adc", "index\tInjectionPipeName\tTargetPipeName\tDoseInclude\t", 15},
        {"nsh", "p_links.nsh", "index\t", 0},
        {"pma", "p_links.pma",
         "index\t", static_cast<std::size_t>(base::fileSize(dir.file("p_links.pma")) / 120)},
        {"pls", "p_links.pls", "index\t", 0},
        {"plv", "p_links.plv", "index\t", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const ToolRun r = runCvtool({"dump", c.kind, dir.file(c.file)}, dir);
        ASSERT_EQ(r.code, 0) << r.err;
        const auto out = lines(r.out);
        ASSERT_EQ(out.size(), c.rows + 1);
        EXPECT_EQ(out[0].rfind(c.firstColumns, 0), 0u) << out[0];
        // Every data row starts with its zero-based index and a TAB, so output line k begins with
        // k-1.
        for (std::size_t k = 1; k < out.size(); ++k) EXPECT_EQ(out[k].rfind(std::to_string(k - 1) + "\t", 0), 0u);
    }
    // The rows of the dose calibration are the defaults.
    const auto adc = lines(runCvtool({"dump", "adc", dir.file("p_AutoDoseCal.adc")}, dir).out);
    // Each of the 15 calibration rows must equal the same default values, with only the leading
    // index differing.
    for (std::size_t k = 1; k < adc.size(); ++k)
        EXPECT_EQ(adc[k],
                  std::to_string(k - 1) + "\t\t\tfalse\tfalse\t-1\t-1\t0.25\t0\t0\t0.05\t0\t1\t0\t0\t0\t0.1\t0\t0\t1");
    // A file that does not fit its record is refused.
    base::writeFileAtomic(dir.file("bad.adc"), std::string(208 * 14, '\0'));
    EXPECT_EQ(runCvtool({"dump", "adc", dir.file("bad.adc")}, dir).code, 1);
    // 61 bytes is not a multiple of the 60-byte prb record, so the dump fails with exit 1.
    base::writeFileAtomic(dir.file("bad.prb"), std::string(61, '\0'));
    EXPECT_EQ(runCvtool({"dump", "prb", dir.file("bad.prb")}, dir).code, 1);
}

TEST_F(ProjectCommands, ABrokenLinkFileIsReportedAndChangesNoFile) {
    // Byte snapshots of six files taken before the failed conversion are compared one by one
    // afterwards.
    std::vector<std::string> before;
    for (const char* f : {"p.cvp", "p.par", "p_links.net", "p_links.nof", "p_links.pn2", "p_AutoDoseCal.adc"})
        before.push_back(base::readWholeFile(dir.file(f)));
    base::writeFileAtomic(dir.file("broken.txt"),
                          base::readWholeFile(std::string(CORVANE_FIXTURES) + "/links/missing_width.txt"));
    const ToolRun r = runCvtool({"convert", "network", dir.file("p.cvp"), dir.file("broken.txt")}, dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("message: "), std::string::npos) << r.err;
    std::size_t k = 0;
    for (const char* f : {"p.cvp", "p.par", "p_links.net", "p_links.nof", "p_links.pn2", "p_AutoDoseCal.adc"})
        EXPECT_EQ(base::readWholeFile(dir.file(f)), before[k++]) << f;
    // The failed conversion must leave no network file named after the broken link file.
    EXPECT_FALSE(base::fileExists(dir.file("p_broken.net")));
}

// Create at a name the program gives its own files beside a project (the
// journals and the lock of "p.cvp", or of a project not there, a temporary,
// a kept copy) is refused before anything is written, with the message a
// chosen name of a project's file gets: a project file there would be taken
// for the journal, and "p" would stop opening.
TEST_F(ProjectCommands, CreateAtANameOfTheProgramsOwnFilesIsRefused) {
    const std::string before = base::readWholeFile(dir.file("p.cvp"));
    for (const char* name : {".cvjournal-p.cvp", ".cvsnapshot-p.cvp", ".cvlock-p.cvp", ".cvjournal-q.cvp",
                             ".cvsnapshot-q.cvp", ".cvtmp-99-1.cvp", ".cvold-99-1-p.cvp", ".cvkeep-99-1-p.cvp"}) {
        SCOPED_TRACE(name);
        const ToolRun r = runCvtool({"new", dir.file(name)}, dir);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("is one of the project's own files and is not overwritten"), std::string::npos) << r.err;
        std::string stem = name;
        // Strips ".cvp" so that the files a create would write can be checked. For example,
        // ".cvtmp-99-1.cvp" gives the stem ".cvtmp-99-1", and neither ".cvtmp-99-1.cvp" nor
        // ".cvtmp-99-1.par" may exist.
        if (stem.size() > 4 && stem.compare(stem.size() - 4, 4, ".cvp") == 0) stem.resize(stem.size() - 4);
        for (const std::string& written : {stem + ".cvp", stem + ".par"})
            EXPECT_FALSE(base::fileExists(dir.file(written))) << written;
        // After each refusal, project "p" must still open, shown by a project-form export exiting
        // 0.
        const ToolRun opened = runCvtool({"params", "export", "--project", dir.file("p.cvp"), dir.file("p.ini")}, dir);
        EXPECT_EQ(opened.code, 0) << opened.err;
    }
    // Only the size of p.cvp is compared, because the exports above rewrite its stored text-file
    // name in place.
    EXPECT_EQ(base::readWholeFile(dir.file("p.cvp")).size(), before.size());
}

TEST(ProjectCommandsUsage, WrongCallsAreRefused) {
    TempDir dir;
    // Unknown convert kinds, missing arguments and a stray option are usage errors with exit 2.
    EXPECT_EQ(runCvtool({"convert", "bananas", "a.cvp", "b.txt"}, dir).code, 2);
    EXPECT_EQ(runCvtool({"convert", "network", "a.cvp"}, dir).code, 2);
    EXPECT_EQ(runCvtool({"convert", "flow", "a.cvp"}, dir).code, 2);
    EXPECT_EQ(runCvtool({"convert", "matter", "a.cvp", "b.txt", "--variation"}, dir).code, 2);
    EXPECT_EQ(runCvtool({"new"}, dir).code, 2);
    // A project that does not exist cannot take a network.
    const ToolRun r = runCvtool({"convert", "network", dir.file("none.cvp"), dir.file("links.txt")}, dir);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("A file with this name does not exist?"), std::string::npos) << r.err;
}

} // namespace
