// Which names of a project record are taken to mean the files beside the
// project file: each name on its own evidence (its file is missing and this
// folder holds one in its place, or the record was written in the folder this
// one was copied from), never because a file of the same name merely lies
// beside the project.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "model/ProjectSetupRecord.h"
#include "project/ProjectFiles.h"
#include "support/TempDir.h"

using namespace corvane;
namespace fs = std::filesystem;

namespace {

class Adopt : public ::testing::Test {
protected:
    void write(const std::string& path) {
        fs::create_directories(fs::path(path).parent_path());
        base::writeFileAtomic(path, "x");
    }
    // A record written in `folder` for the project p.cvp there, its text files
    // and converted files in `inputs` (the folder itself or one below it).
    model::ProjectSetupRecordT recordIn(const std::string& folder, const std::string& inputs) {
        model::ProjectSetupRecordT r{};
        r.ParFileName.assignUtf8(folder + "/p.par");
        r.NetworkFileName.assignUtf8(inputs + "/links.txt");
        r.FlowFileName.assignUtf8(inputs + "/flow.txt");
        r.MatterFileName.assignUtf8(inputs + "/matter.txt");
        r.NetworkRecordFile.assignUtf8(inputs + "/p_links.net");
        r.FlowRecordFile.assignUtf8(inputs + "/p_flow.flw");
        return r;
    }
    void writeFilesOf(const model::ProjectSetupRecordT& r) {
        for (const auto* f : {&r.ParFileName, &r.NetworkFileName, &r.FlowFileName, &r.MatterFileName,
                              &r.NetworkRecordFile, &r.FlowRecordFile})
            write(f->utf8());
    }
    corvane::testing::TempDir dir;
};

TEST_F(Adopt, AStrayFileBesideAProjectWithInputsBelowItChangesNothing) {
    const std::string p = dir.file("p");
    model::ProjectSetupRecordT r = recordIn(p, p + "/sub");
    writeFilesOf(r);
    write(p + "/matter.txt"); // a file of the user's that happens to have the name
    write(p + "/links.txt");
    const model::ProjectSetupRecordT before = r;
    EXPECT_EQ(project::adoptFilesBesideProject(r, p + "/p.cvp"), std::vector<std::string>{});
    EXPECT_EQ(r.MatterFileName.utf8(), before.MatterFileName.utf8());
    EXPECT_EQ(r.NetworkFileName.utf8(), before.NetworkFileName.utf8());
    EXPECT_EQ(r.NetworkRecordFile.utf8(), before.NetworkRecordFile.utf8());
}

TEST_F(Adopt, AMissingFileIsTakenFromBesideTheProjectOnItsOwnEvidence) {
    // Written for a project of another name: no folder it came from is known.
    const std::string p = dir.file("p");
    model::ProjectSetupRecordT r = recordIn(dir.file("elsewhere"), dir.file("in"));
    r.ParFileName.assignUtf8(dir.file("elsewhere") + "/other.par");
    writeFilesOf(r);
    fs::remove(dir.file("in") + "/matter.txt");
    write(p + "/matter.txt");
    write(p + "/flow.txt"); // its named file exists: no evidence
    const auto lines = project::adoptFilesBesideProject(r, p + "/p.cvp");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], dir.file("in") + "/matter.txt -> " + p + "/matter.txt");
    EXPECT_EQ(r.MatterFileName.utf8(), p + "/matter.txt");
    EXPECT_EQ(r.FlowFileName.utf8(), dir.file("in") + "/flow.txt");
}

TEST_F(Adopt, ACopiedFolderTakesItsOwnFilesAlsoBelowItWhileTheOriginalStays) {
    const std::string original = dir.file("original");
    model::ProjectSetupRecordT r = recordIn(original, original + "/sub");
    writeFilesOf(r);
    const std::string copy = dir.file("copy");
    fs::copy(original, copy, fs::copy_options::recursive);
    const auto lines = project::adoptFilesBesideProject(r, copy + "/p.cvp");
    EXPECT_FALSE(lines.empty());
    EXPECT_EQ(r.ParFileName.utf8(), copy + "/p.par");
    EXPECT_EQ(r.NetworkFileName.utf8(), copy + "/sub/links.txt");
    EXPECT_EQ(r.MatterFileName.utf8(), copy + "/sub/matter.txt");
    EXPECT_EQ(r.NetworkRecordFile.utf8(), copy + "/sub/p_links.net");
    EXPECT_EQ(r.FlowRecordFile.utf8(), copy + "/sub/p_flow.flw");
    // The original's own record, opened where it was written, changes nothing.
    model::ProjectSetupRecordT own = recordIn(original, original + "/sub");
    EXPECT_EQ(project::adoptFilesBesideProject(own, original + "/p.cvp"), std::vector<std::string>{});
}

// A renamed project's folder copied whole: its record names the parameter
// file of the earlier name ("p.par"). The copy holds that file beside its
// project file, so the folder is a copy; unless another project file there
// claims that file (a project of that name beside it), which makes the file
// that project's and the names stay.
TEST_F(Adopt, ACopiedFolderOfARenamedProjectTakesItsOwnFilesUnlessItsParameterFileIsClaimed) {
    const std::string original = dir.file("original");
    for (const bool claimed : {false, true}) {
        SCOPED_TRACE(claimed ? "claimed" : "not claimed");
        model::ProjectSetupRecordT r = recordIn(original, original);
        writeFilesOf(r);
        const std::string copy = dir.file(claimed ? "claimed" : "copy");
        fs::copy(original, copy, fs::copy_options::recursive);
        if (claimed) base::writeFileAtomic(copy + "/p.cvp", "a project of that name");
        const auto lines = project::adoptFilesBesideProject(r, copy + "/T.cvp");
        const std::string folder = claimed ? original : copy;
        EXPECT_EQ(r.ParFileName.utf8(), folder + "/p.par");
        EXPECT_EQ(r.NetworkFileName.utf8(), folder + "/links.txt");
        EXPECT_EQ(r.NetworkRecordFile.utf8(), folder + "/p_links.net");
        EXPECT_EQ(lines.empty(), claimed);
    }
    // The original, renamed where it was written, changes nothing.
    model::ProjectSetupRecordT own = recordIn(original, original);
    EXPECT_EQ(project::adoptFilesBesideProject(own, original + "/T.cvp"), std::vector<std::string>{});
}

// The hydraulics cache named by the record. The cache of a name the project
// carries (its present name, or the name its converted files and parameter
// file carry from before it was renamed) in another folder is the cache of
// the folder it was copied from, and is replaced by the project's own; the
// message says so in its own words (the names differ), and says "another
// folder" only where one is. Beside the project file, the cache of an
// earlier name stays, unless a project file of that name there claims it. A
// pair of any other name, in any folder, is a calculation the user loaded,
// and stays named as loaded: another project's cache too.
TEST_F(Adopt, ACopysCacheIsReplacedAndALoadedCalculationStays) {
    const std::string p = dir.file("p");
    const std::string saved = dir.file("saved");
    const std::string project = p + "/town.cvp"; // renamed from "p.cvp": its files carry "p"
    struct Case {
        const char* name;
        std::string water, gas;     // named by the record
        std::string waterAfter;     // after the adoption
        std::string claimant = {};  // a project file beside the project, when one is there
        bool sameNames = false;     // the names replaced and replacing are the same
    };
    const Case cases[] = {
        {"the cache of its earlier name in the folder it was copied from", saved + "/p_hydraulics.wHy",
         saved + "/p_hydraulics.gHy", p + "/town_hydraulics.wHy"},
        {"the cache of its present name in the folder it was copied from", saved + "/town_hydraulics.wHy",
         saved + "/town_hydraulics.gHy", p + "/town_hydraulics.wHy", "", true},
        {"another project's cache loaded from another folder", saved + "/Harbour_hydraulics.wHy",
         saved + "/Harbour_hydraulics.gHy", saved + "/Harbour_hydraulics.wHy"},
        {"a loaded calculation", saved + "/run2.wHy", saved + "/run2.gHy", saved + "/run2.wHy"},
        {"a calculation saved beside it under a name of the cache's form", p + "/v1_hydraulics.wHy",
         p + "/v1_hydraulics.gHy", p + "/v1_hydraulics.wHy"},
        {"the cache of its earlier name beside it", p + "/p_hydraulics.wHy", p + "/p_hydraulics.gHy",
         p + "/p_hydraulics.wHy"},
        {"the cache of its earlier name beside it, claimed", p + "/p_hydraulics.wHy", p + "/p_hydraulics.gHy",
         p + "/town_hydraulics.wHy", p + "/p.cvp"},
        {"another project's cache beside it, loaded", p + "/q_hydraulics.wHy", p + "/q_hydraulics.gHy",
         p + "/q_hydraulics.wHy", p + "/q.cvp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        model::ProjectSetupRecordT r = recordIn(p, p);
        writeFilesOf(r);
        r.WaterHydFile.assignUtf8(c.water);
        r.GasHydFile.assignUtf8(c.gas);
        write(c.water);
        write(c.gas);
        for (const char* other : {"/p.cvp", "/q.cvp"}) fs::remove(p + other);
        if (!c.claimant.empty()) write(c.claimant);
        const auto lines = project::adoptFilesBesideProject(r, project);
        EXPECT_EQ(r.WaterHydFile.utf8(), c.waterAfter);
        if (c.waterAfter == c.water) {
            EXPECT_EQ(r.GasHydFile.utf8(), c.gas);
            EXPECT_TRUE(lines.empty());
            continue;
        }
        ASSERT_EQ(lines.size(), 2u);
        const std::string message = project::adoptedFilesMessage(project, lines);
        EXPECT_EQ(message.find("files of the same names") != std::string::npos, c.sameNames) << message;
        EXPECT_EQ(message.find("hydraulics cache of another project") != std::string::npos, !c.sameNames) << message;
        EXPECT_EQ(message.find("another folder") != std::string::npos, c.claimant.empty()) << message;
        EXPECT_NE(message.find(c.water + " -> " + p + "/town_hydraulics.wHy"), std::string::npos) << message;
    }
}

} // namespace
