// Which converted files a record names are the project's own when they carry
// a name the project file had when they were made: the naming rule's names
// for that earlier name, beside the project file or beside their text files,
// and none while another project file claims one of them (its record names
// it or its naming rule gives it; one that cannot be read claims by its
// name). The names the rule gives for the present name stay own.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/ProjectSetupRecord.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"
#include "support/TempDir.h"

using namespace corvane;
namespace fs = std::filesystem;

namespace {

struct EarlierNameCase {
    const char* name;
    // The record's converted names (below the folder of the case) by field,
    // with the project file "proj/town.cvp" and its texts in "data".
    std::vector<std::pair<base::ShortStr<255> model::ProjectSetupRecordT::*, const char*>> named;
    // Further files and links the folder holds ("name", "name -> target" for
    // a symbolic link, "name => target" for a second name of a file).
    std::vector<const char*> present;
    // The files asked about, and whether each is the project's own.
    std::vector<std::pair<const char*, bool>> own;
    // Other project files that can be read, each with the names its record
    // holds (its parameter file and text files included).
    struct OtherProject {
        const char* file;
        std::vector<std::pair<base::ShortStr<255> model::ProjectSetupRecordT::*, const char*>> named;
    };
    std::vector<OtherProject> others = {};
    // The record's parameter file (below the folder of the case).
    const char* parameterFile = "proj/town.par";
};

void PrintTo(const EarlierNameCase& c, std::ostream* os) { *os << c.name; }

using PS = model::ProjectSetupRecordT;

const EarlierNameCase kCases[] = {
    {"ConvertedUnderTheEarlierName",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::FlowRecordFile, "data/p_flow.flw"},
      {&PS::GasFlowRecordFile, "proj/p_GasFlow.pix"}},
     {},
     {{"data/p_links.net", true}, {"data/p_flow.flw", true}, {"proj/p_GasFlow.pix", true},
      {"data/town_links.net", true}, {"data/q_links.net", false}}},
    // Received with every converted file beside the project file.
    {"BesideTheProjectFile",
     {{&PS::NetworkRecordFile, "proj/p_links.net"}, {&PS::FlowRecordFile, "proj/p_flow.flw"}},
     {},
     {{"proj/p_links.net", true}, {"proj/p_flow.flw", true}}},
    // Renamed twice, the flow converted between the two.
    {"OfTwoEarlierNames",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::FlowRecordFile, "data/q_flow.flw"}},
     {},
     {{"data/p_links.net", true}, {"data/q_flow.flw", true}, {"data/town_links.net", true}}},
    // A project of an earlier name made and converted since beside the
    // texts: it claims the files its naming rule gives there, and no file of
    // the earlier names is own.
    {"AConvertedProjectOfThatNameBesideTheTexts",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::FlowRecordFile, "data/q_flow.flw"}},
     {},
     {{"data/p_links.net", false}, {"data/q_flow.flw", false}},
     {{"data/q.cvp", {{&PS::ParFileName, "data/q.par"}, {&PS::FlowFileName, "data/flow.txt"}}}}},
    {"OfTwoEarlierNamesOneClaimed",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::FlowRecordFile, "data/q_flow.flw"}},
     {"data/q.cvp"},
     {{"data/p_links.net", false}, {"data/q_flow.flw", false}, {"data/town_links.net", true}}},
    // The present name's files beside the earlier name's: a flow converted
    // again after the project file was renamed.
    {"SomeConvertedAgainUnderThePresentName",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::FlowRecordFile, "data/town_flow.flw"}},
     {},
     {{"data/p_links.net", true}, {"data/town_flow.flw", true}}},
    {"InAFolderOfNeitherTheProjectNorItsTexts",
     {{&PS::NetworkRecordFile, "other/p_links.net"}, {&PS::FlowRecordFile, "data/p_flow.flw"}},
     {},
     {{"other/p_links.net", false}, {"data/p_flow.flw", false}}},
    {"NotTheNameOfItsField",
     {{&PS::NetworkRecordFile, "data/p_links.flw"}, {&PS::FlowRecordFile, "data/p_flow.flw"}},
     {},
     {{"data/p_links.flw", false}, {"data/p_flow.flw", false}}},
    {"AnotherProjectFileOfThatNameBesideTheProject",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::FlowRecordFile, "data/p_flow.flw"}},
     {"proj/p.cvp"},
     {{"data/p_links.net", false}, {"data/p_flow.flw", false}}},
    {"AnotherProjectFileOfThatNameBesideTheTexts",
     {{&PS::NetworkRecordFile, "data/p_links.net"}},
     {"data/p.cvp"},
     {{"data/p_links.net", false}}},
    // Made through the link "desk/p.cvp": the files it gave beside the link.
    {"ALinkOfThatNameToTheProjectFile",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::GasFlowRecordFile, "desk/p_GasFlow.pix"}},
     {"desk/p.cvp -> ../proj/town.cvp"},
     {{"data/p_links.net", true}, {"desk/p_GasFlow.pix", true}}},
    // A second name of the project file itself, of the earlier name.
    {"ASecondNameOfTheProjectFileOfThatName",
     {{&PS::NetworkRecordFile, "data/p_links.net"}},
     {"proj/p.cvp => proj/town.cvp"},
     {{"data/p_links.net", true}}},
    // The project file was copied from the project "A.cvp", whose record
    // names the same files and lies in the folder of the parameter file.
    {"ClaimedByTheProjectFileItWasCopiedFrom",
     {{&PS::NetworkRecordFile, "data/A_links.net"}, {&PS::NodeFixedRecordFile, "data/A_links.nof"}},
     {},
     {{"data/A_links.net", false}, {"data/A_links.nof", false}, {"data/town_links.net", true}},
     {{"other/A.cvp",
       {{&PS::ParFileName, "other/A.par"}, {&PS::NetworkFileName, "data/links.txt"},
        {&PS::NetworkRecordFile, "data/A_links.net"}, {&PS::NodeFixedRecordFile, "data/A_links.nof"}}}},
     "other/A.par"},
    // The same project file beside no folder of the record: not found.
    {"ItsClaimantInNoFolderLookedAt",
     {{&PS::NetworkRecordFile, "data/A_links.net"}},
     {},
     {{"data/A_links.net", true}},
     {{"other/A.cvp", {{&PS::NetworkFileName, "data/links.txt"}, {&PS::NetworkRecordFile, "data/A_links.net"}}}}},
    // A project file of that name beside the texts that was never converted
    // claims its parameter file and no converted file; one of another name
    // that converted the same texts claims its own names only.
    {"AnUnconvertedProjectOfThatName",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::WaterHydFile, "proj/p_hydraulics.wHy"}},
     {},
     {{"data/p_links.net", true}, {"proj/p_hydraulics.wHy", true}},
     {{"data/p.cvp", {{&PS::ParFileName, "data/p.par"}}},
      {"proj/q.cvp", {{&PS::NetworkFileName, "data/links.txt"}, {&PS::NetworkRecordFile, "data/q_links.net"}}}}},
    // A project of that name beside the project file claims the cache its
    // naming rule gives there: that cache is not this project's (its own
    // cache stands in its place), the network file it does not claim is.
    {"TheCacheClaimedByAProjectOfThatName",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::WaterHydFile, "proj/p_hydraulics.wHy"}},
     {},
     {{"data/p_links.net", true}, {"proj/p_hydraulics.wHy", false}, {"proj/town_hydraulics.wHy", true}},
     {{"proj/p.cvp", {{&PS::ParFileName, "proj/p.par"}}}}},
    // The program's own files are no project files, whatever they are named.
    {"AJournalOfThatNameClaimsNothing",
     {{&PS::NetworkRecordFile, "data/p_links.net"}},
     {"proj/.cvkeep-1-1-p.cvp", "data/.cvtmp-2-p.cvp"},
     {{"data/p_links.net", true}}},
    // A file that is no project file claims only the names the naming rule
    // gives a project of its name: "p_links.cvp" claims "p_links_....net",
    // never "p_links.net".
    {"AStrayFileNamedLikeAConvertedFile",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::FlowRecordFile, "data/p_flow.flw"}},
     {"proj/p_links.cvp", "data/p_flow.cvp"},
     {{"data/p_links.net", true}, {"data/p_flow.flw", true}}},
    // A calculation saved beside the project under a name of the cache's
    // form is one the user loaded: not the cache of an earlier name, and
    // never written; the files of the earlier name stay own.
    {"ASavedCalculationOfTheCachesForm",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::WaterHydFile, "proj/v1_hydraulics.wHy"},
      {&PS::GasHydFile, "proj/v1_hydraulics.gHy"}},
     {},
     {{"data/p_links.net", true}, {"proj/v1_hydraulics.wHy", false}, {"proj/v1_hydraulics.gHy", false},
      {"proj/town_hydraulics.wHy", true}}},
    // Copied from "other/town.cvp" (its parameter file there) with the text
    // files shared: the names of the present name beside the texts are the
    // original's, which names them.
    {"CopiedWithTheSameNameSharingTheTexts",
     {{&PS::NetworkRecordFile, "data/town_links.net"}, {&PS::FlowRecordFile, "data/town_flow.flw"}},
     {},
     {{"data/town_links.net", false}, {"data/town_flow.flw", false}, {"other/town.par", false},
      {"proj/town.par", true}},
     {{"other/town.cvp",
       {{&PS::ParFileName, "other/town.par"}, {&PS::NetworkFileName, "data/links.txt"},
        {&PS::NetworkRecordFile, "data/town_links.net"}, {&PS::FlowRecordFile, "data/town_flow.flw"}}}},
     "other/town.par"},
    // The original itself: a copy of it elsewhere is never looked at.
    {"TheOriginalOfACopySharingTheTexts",
     {{&PS::NetworkRecordFile, "data/town_links.net"}, {&PS::FlowRecordFile, "data/town_flow.flw"}},
     {},
     {{"data/town_links.net", true}, {"data/town_flow.flw", true}, {"proj/town.par", true}},
     {{"other/town.cvp",
       {{&PS::ParFileName, "proj/town.par"}, {&PS::NetworkFileName, "data/links.txt"},
        {&PS::NetworkRecordFile, "data/town_links.net"}, {&PS::FlowRecordFile, "data/town_flow.flw"}}}}},
    // A backup made by linking every file ("cp -al"): the project file in
    // the folder it was made from is a second name of this one, but another
    // project file, which claims the files of its name beside the texts.
    {"ABackupMadeByLinkingSharingTheTexts",
     {{&PS::NetworkRecordFile, "data/town_links.net"}},
     {"other/town.cvp => proj/town.cvp"},
     {{"data/town_links.net", false}},
     {},
     "other/town.par"},
    // A parameter file the record names that another project file claims
    // (the project file was copied beside its original) is never its own.
    {"AParameterFileAnotherProjectFileClaims",
     {{&PS::NetworkRecordFile, "data/town_links.net"}},
     {},
     {{"proj/Old.par", false}, {"data/town_links.net", true}},
     {{"proj/Old.cvp", {{&PS::ParFileName, "proj/Old.par"}}}},
     "proj/Old.par"},
    {"AParameterFileOfAnEarlierNameNoProjectFileClaims",
     {{&PS::NetworkRecordFile, "data/town_links.net"}},
     {},
     {{"proj/Old.par", true}},
     {},
     "proj/Old.par"},
};

class EarlierProjectName : public ::testing::TestWithParam<EarlierNameCase> {};

TEST_P(EarlierProjectName, ItsConvertedFilesAreOwnOnlyByTheRule) {
    const EarlierNameCase& c = GetParam();
    corvane::testing::TempDir dir;
    for (const char* folder : {"proj", "data", "desk", "other"}) fs::create_directories(dir.file(folder));
    const std::string project = dir.file("proj/town.cvp");
    model::ProjectSetupRecordT r{};
    r.ParFileName.assignUtf8(dir.file(c.parameterFile));
    r.NetworkFileName.assignUtf8(dir.file("data/links.txt"));
    r.FlowFileName.assignUtf8(dir.file("data/flow.txt"));
    for (const auto& [field, name] : c.named) {
        (r.*field).assignUtf8(dir.file(name));
        base::writeFileAtomic(dir.file(name), "converted");
    }
    base::writeFileAtomic(project, "the project");
    base::writeFileAtomic(dir.file(c.parameterFile), "parameters");
    for (const std::string entry : c.present) {
        const std::size_t arrow = entry.find(" -> "), second = entry.find(" => ");
        if (arrow != std::string::npos)
            fs::create_symlink(entry.substr(arrow + 4), dir.file(entry.substr(0, arrow)));
        else if (second != std::string::npos)
            fs::create_hard_link(dir.file(entry.substr(second + 4)), dir.file(entry.substr(0, second)));
        else
            base::writeFileAtomic(dir.file(entry), "another project");
    }
    for (const auto& other : c.others) {
        model::ProjectSetupRecordT o{};
        for (const auto& [field, name] : other.named) (o.*field).assignUtf8(dir.file(name));
        base::writeSingleRecord(dir.file(other.file), o);
    }
    const project::OwnFiles own(project, {r});
    for (const auto& [name, expected] : c.own) EXPECT_EQ(own.has(dir.file(name)), expected) << name;
}

INSTANTIATE_TEST_SUITE_P(Records, EarlierProjectName, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The parameter file a copy reads and writes: its own copy beside it only
// where a folder was copied whole while its original stands (the project
// file of its name in the folder its record names claims the file the
// record names), and no other project file beside it claims that copy.
struct CopiedParameterCase {
    const char* name;
    const char* project;           // below the case's folder
    const char* recordParameters;  // the parameter file the project's record names
    std::vector<const char*> files; // further files ("name", "name -> target" for a symbolic link)
    // Other project files, each with the parameter file its record names.
    std::vector<std::pair<const char*, const char*>> others;
    const char* expected; // the copy's own parameter file; "" when the record's is read
};

void PrintTo(const CopiedParameterCase& c, std::ostream* os) { *os << c.name; }

const CopiedParameterCase kCopiedParameterCases[] = {
    {"AFolderCopiedWhole", "copy/p.cvp", "orig/p.par", {"copy/p.par", "orig/p.par"}, {{"orig/p.cvp", "orig/p.par"}},
     "copy/p.par"},
    // Its project file renamed "T.cvp" before the copy: the record names
    // the parameter file of the name it had.
    {"AFolderOfARenamedProjectCopiedWhole", "copy/T.cvp", "orig/p.par", {"copy/p.par", "orig/p.par"},
     {{"orig/T.cvp", "orig/p.par"}}, "copy/p.par"},
    // The project file copied under another name with its original's
    // parameter file: it stays the original's.
    {"AProjectFileCopiedUnderAnotherName", "projD/D.cvp", "projA/A.par", {"projD/A.par", "projA/A.par"},
     {{"projA/A.cvp", "projA/A.par"}}, ""},
    {"AProjectFileCopiedBesideItsOriginal", "t/Copy.cvp", "t/Town.par", {"t/Town.par"}, {{"t/Town.cvp", "t/Town.par"}},
     ""},
    {"NoCopyOfTheParameterFileBesideIt", "copy/p.cvp", "orig/p.par", {"orig/p.par"}, {{"orig/p.cvp", "orig/p.par"}},
     ""},
    {"ALinkToTheOriginalsParameterFileBesideIt", "copy/p.cvp", "orig/p.par", {"orig/p.par", "copy/p.par -> ../orig/p.par"},
     {{"orig/p.cvp", "orig/p.par"}}, ""},
    // The original is gone: the opening takes the file beside it for the record's.
    {"TheOriginalGone", "copy/p.cvp", "orig/p.par", {"copy/p.par"}, {}, ""},
    // Another project file beside the copy names that file.
    {"AnotherProjectFileBesideItClaimsIt", "copy/p.cvp", "orig/p.par", {"copy/p.par", "orig/p.par"},
     {{"orig/p.cvp", "orig/p.par"}, {"copy/q.cvp", "copy/p.par"}}, ""},
};

class CopiedParameterFile : public ::testing::TestWithParam<CopiedParameterCase> {};

TEST_P(CopiedParameterFile, IsTheCopysOwnOnlyInAFolderCopiedWhole) {
    const CopiedParameterCase& c = GetParam();
    corvane::testing::TempDir dir;
    for (const char* folder : {"copy", "orig", "projA", "projD", "t"}) fs::create_directories(dir.file(folder));
    for (const std::string entry : c.files) {
        const std::size_t arrow = entry.find(" -> ");
        if (arrow != std::string::npos)
            fs::create_symlink(entry.substr(arrow + 4), dir.file(entry.substr(0, arrow)));
        else
            base::writeFileAtomic(dir.file(entry), "parameters of " + entry);
    }
    for (const auto& [file, par] : c.others) {
        model::ProjectSetupRecordT o{};
        o.ParFileName.assignUtf8(dir.file(par));
        base::writeSingleRecord(dir.file(file), o);
    }
    model::ProjectSetupRecordT r{};
    r.ParFileName.assignUtf8(dir.file(c.recordParameters));
    base::writeSingleRecord(dir.file(c.project), r);
    const std::string expected = *c.expected ? dir.file(c.expected) : std::string();
    EXPECT_EQ(project::copiedParameterFile(r, dir.file(c.project)), expected);
    EXPECT_EQ(project::parameterFileOf(r, dir.file(c.project)), *c.expected ? expected : dir.file(c.recordParameters));
    // Its own for the gate: written and recovered as the project's.
    if (*c.expected) {
        EXPECT_TRUE(project::OwnFiles(dir.file(c.project), {r}).has(expected));
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, CopiedParameterFile, ::testing::ValuesIn(kCopiedParameterCases),
                         [](const auto& param) { return std::string(param.param.name); });

// A same-name copy of a renamed project ("orig/T.cvp", whose record names
// "p_..." files beside the texts in "data") converting another network
// text: the calibration file its rule gives, "data/T_AutoDoseCal.adc", is the
// one the original's rule gives too. The refusal says the command would
// write it (the record names "p_AutoDoseCal.adc"), and advises another name,
// for converting again would give the same name.
TEST(NotOwnRefusal, ACollisionByTheNamingRuleAdvisesAnotherName) {
    corvane::testing::TempDir dir;
    for (const char* folder : {"orig", "copy", "data"}) fs::create_directories(dir.file(folder));
    model::ProjectSetupRecordT stored{};
    stored.ParFileName.assignUtf8(dir.file("orig/p.par"));
    stored.NetworkFileName.assignUtf8(dir.file("data/links.txt"));
    stored.NetworkRecordFile.assignUtf8(dir.file("data/p_links.net"));
    stored.DoseCalFile.assignUtf8(dir.file("data/p_AutoDoseCal.adc"));
    base::writeSingleRecord(dir.file("orig/T.cvp"), stored);
    base::writeSingleRecord(dir.file("copy/T.cvp"), stored);
    model::ProjectSetupRecordT converted = stored;
    converted.NetworkFileName.assignUtf8(dir.file("data/links2.txt"));
    converted.NetworkRecordFile.assignUtf8(dir.file("data/T_links2.net"));
    converted.DoseCalFile.assignUtf8(dir.file("data/T_AutoDoseCal.adc"));
    const std::string refusal =
        project::notOwnRefusal(dir.file("data/T_AutoDoseCal.adc"), converted, dir.file("copy/T.cvp"), {stored});
    EXPECT_NE(refusal.find("the command would write this file as the DoseCalFile"), std::string::npos) << refusal;
    EXPECT_EQ(refusal.find("names this file as its"), std::string::npos) << refusal;
    EXPECT_NE(refusal.find(dir.file("orig/T.cvp")), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("give this project file another name"), std::string::npos) << refusal;
    // A file the stored record names is told as such.
    const std::string named = project::notOwnRefusal(dir.file("data/p_links.net"), converted, dir.file("copy/T.cvp"),
                                                     {stored});
    EXPECT_NE(named.find("names this file as its NetworkRecordFile"), std::string::npos) << named;
}


// The project files of a folder are compared with a name asked about by its
// last name first; whatever their names, every file one claims is found: the
// names its naming rule gives under its name (one holding a colon or a
// second dot too) and under the name a link of another name there leads to,
// the files its record names under names unlike the project's, and a name of
// its record the gate takes whole (a folder); no other file.
TEST(OtherProjectFiles, EveryFileAProjectFileClaimsIsFound) {
    corvane::testing::TempDir dir;
    for (const char* folder : {"f", "f/sub", "texts"}) fs::create_directories(dir.file(folder));
    const auto recordFor = [&](const std::string& project) {
        model::ProjectSetupRecordT r{};
        r.ParFileName.assignUtf8(base::withExtension(project, ".par"));
        r.NetworkFileName.assignUtf8(dir.file("texts/links.txt"));
        r.FlowFileName.assignUtf8(dir.file("texts/flows.txt"));
        r.DosingFileName.assignUtf8(dir.file("texts/dosing.txt"));
        r.XYCalloutFileName.assignUtf8(dir.file("texts/xy.txt"));
        for (const project::NamingRuleField& f : project::namingRuleFields(r, project))
            if (!f.names.empty()) (r.*f.member).assignUtf8(f.names.front());
        return r;
    };
    // The names a project file `project` claims by its naming rule.
    const auto ruleNames = [](const model::ProjectSetupRecordT& r, const std::string& project) {
        std::vector<std::string> names;
        for (const project::NamingRuleField& f : project::namingRuleFields(r, project))
            names.insert(names.end(), f.names.begin(), f.names.end());
        const std::string water = project::hydraulicsCacheFileName(project, project::kWaterHydraulicsSuffix);
        for (const std::string& n : {base::withExtension(project, ".par"), project::gasFlowFileName(project), water,
                                     water + ".fingerprint",
                                     project::hydraulicsCacheFileName(project, project::kGasHydraulicsSuffix)})
            names.push_back(n);
        return names;
    };
    std::vector<std::pair<std::string, std::string>> claimed; // file, a project file that claims it
    for (const char* name : {"f/a:b.cvp", "f/x.y.cvp"}) {
        const std::string project = dir.file(name);
        const model::ProjectSetupRecordT r = recordFor(project);
        base::writeSingleRecord(project, r);
        for (const std::string& n : ruleNames(r, project)) claimed.emplace_back(n, project);
    }
    // Its record names files of names unlike its own, and a folder.
    const std::string plain = dir.file("f/plain.cvp");
    model::ProjectSetupRecordT r = recordFor(plain);
    r.AutoCalFile.assignUtf8(dir.file("f/targets of mine.txt"));
    r.DoseCalFile.assignUtf8(dir.file("f/sub/"));
    r.ParFileName.assignUtf8(dir.file("texts/shared.par"));
    base::writeSingleRecord(plain, r);
    for (const char* n : {"f/targets of mine.txt", "f/sub", "texts/shared.par", "f/plain.par"})
        claimed.emplace_back(dir.file(n), plain);
    // A link of another name beside the project file it leads to: it
    // claims what that one claims, and the names of its own name too.
    const std::string alias = dir.file("f/alias.cvp");
    fs::create_symlink("plain.cvp", alias);
    for (const std::string& n : ruleNames(r, alias)) claimed.emplace_back(n, alias);

    project::OtherProjectFiles others("");
    for (const auto& [file, claimant] : claimed) {
        SCOPED_TRACE(file);
        const std::string found = others.claimantOf(file, {base::folderOfPath(file), dir.file("f")});
        EXPECT_TRUE(found == claimant || (claimant == plain && found == alias)) << found;
    }
    for (const char* n : {"f/b.par", "f/x.par", "f/y_links.net", "texts/b_x.y_links.net", "f/targets.txt",
                          "texts/plain.par", "f/sub/plain.par"}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(others.claimantOf(dir.file(n), {base::folderOfPath(dir.file(n)), dir.file("f")}), "");
    }
}

} // namespace
