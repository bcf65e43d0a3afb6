// Which converted files a record names are the project's own when they carry
// the name the project file had when they were made: the naming rule's names
// for that earlier name, beside the project file or beside their text files,
// all of one earlier name, and none when another project file of that name
// lies there. The names the rule gives for the present name stay own.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "model/ProjectSetupRecord.h"
#include "project/OwnFiles.h"
#include "support/TempDir.h"

using namespace corvane;
namespace fs = std::filesystem;

namespace {

struct EarlierNameCase {
    const char* name;
    // The record's converted names (below the folder of the case) by field,
    // with the project file "proj/town.cvp" and its texts in "data".
    std::vector<std::pair<base::ShortStr<255> model::ProjectSetupRecordT::*, const char*>> named;
    // Further files and links the folder holds ("name" or "name -> target").
    std::vector<const char*> present;
    // The files asked about, and whether each is the project's own.
    std::vector<std::pair<const char*, bool>> own;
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
    {"OfTwoEarlierNames",
     {{&PS::NetworkRecordFile, "data/p_links.net"}, {&PS::FlowRecordFile, "data/q_flow.flw"}},
     {},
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
};

class EarlierProjectName : public ::testing::TestWithParam<EarlierNameCase> {};

TEST_P(EarlierProjectName, ItsConvertedFilesAreOwnOnlyByTheRule) {
    const EarlierNameCase& c = GetParam();
    corvane::testing::TempDir dir;
    for (const char* folder : {"proj", "data", "desk", "other"}) fs::create_directories(dir.file(folder));
    const std::string project = dir.file("proj/town.cvp");
    model::ProjectSetupRecordT r{};
    r.ParFileName.assignUtf8(dir.file("proj/town.par"));
    r.NetworkFileName.assignUtf8(dir.file("data/links.txt"));
    r.FlowFileName.assignUtf8(dir.file("data/flow.txt"));
    for (const auto& [field, name] : c.named) {
        (r.*field).assignUtf8(dir.file(name));
        base::writeFileAtomic(dir.file(name), "converted");
    }
    for (const std::string entry : c.present) {
        const std::size_t arrow = entry.find(" -> ");
        if (arrow == std::string::npos)
            base::writeFileAtomic(dir.file(entry), "another project");
        else
            fs::create_symlink(entry.substr(arrow + 4), dir.file(entry.substr(0, arrow)));
    }
    base::writeFileAtomic(project, "the project");
    const project::OwnFiles own(project, {r});
    for (const auto& [name, expected] : c.own) EXPECT_EQ(own.has(dir.file(name)), expected) << name;
}

INSTANTIATE_TEST_SUITE_P(Records, EarlierProjectName, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

} // namespace
