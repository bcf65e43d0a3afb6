// The one writer of the converted flow file: which entries it keeps, the
// pipe and step each entry names, and that every condition keeps its entry.
#include "project/conversions/StartStateFile.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "model/Globals.h"

using namespace corvane;

namespace {

class StartStateFile : public ::testing::Test {
protected:
    void SetUp() override {
        model::ProjectSetupRecord.nPipes = 3;
        model::ProjectSetupRecord.nSteps = 2;
        model::VarParCstart.assign(3, 3);
        model::PipeLoadedPar.assign(3, 3);
        model::PipeVar.assign(3, {});
    }
    void TearDown() override { model::releaseModelArrays(); }

    static std::vector<model::VarParCstartType> fileEntries() {
        std::vector<model::VarParCstartType> out;
        project::withStartStateBytes([&](std::string_view bytes) {
            out.resize(bytes.size() / sizeof(model::VarParCstartType));
            if (!bytes.empty()) std::memcpy(static_cast<void*>(out.data()), bytes.data(), bytes.size());
        });
        return out;
    }
};

TEST_F(StartStateFile, EachConditionKeepsItsEntry) {
    const struct {
        const char* name;
        void (*set)(std::size_t pipe, std::size_t slot);
    } conditions[] = {
        {"inflow", [](std::size_t p, std::size_t j) { model::VarParCstart[p][j].Qw = 1e-6; }},
        {"restriction", [](std::size_t p, std::size_t j) { model::VarParCstart[p][j].RestrictionLoaded = true; }},
        {"weir", [](std::size_t p, std::size_t j) { model::VarParCstart[p][j].HweirLoaded = true; }},
        {"division", [](std::size_t p, std::size_t j) { model::VarParCstart[p][j].FlowDividerLoaded = true; }},
        {"airFlow", [](std::size_t p, std::size_t j) { model::PipeLoadedPar[p][j].BKQgLoaded = true; }},
        {"airVelocity", [](std::size_t p, std::size_t j) { model::PipeLoadedPar[p][j].BKVgLoaded = true; }},
    };
    for (const auto& c : conditions) {
        SCOPED_TRACE(c.name);
        SetUp();
        EXPECT_EQ(project::startStateEntryCount(), 0u);
        c.set(2, 1);
        EXPECT_TRUE(project::startStateEntryWritten(2, 1));
        const auto entries = fileEntries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].i, 2u);
        EXPECT_EQ(entries[0].j, 1u);
        // The entry in memory names its pipe and step too.
        EXPECT_EQ(model::VarParCstart[2][1].i, 2u);
    }
    // A negative inflow, a restriction value without its flag or air pressures alone keep nothing.
    SetUp();
    model::VarParCstart[0][0].Qw = -1;
    model::VarParCstart[0][1].Qrestriction = 3;
    model::PipeLoadedPar[0][2].BKpUpLoaded = true;
    EXPECT_EQ(project::startStateEntryCount(), 0u);
    EXPECT_TRUE(fileEntries().empty());
}

TEST_F(StartStateFile, MatterKeepsEverySlotOfItsPipeWhateverTheFlow) {
    // Matter after a flow conversion, before any run: every Qw is still 0.
    model::PipeVar[1].SomeMatterLoaded = true;
    model::VarParCstart[1][0].SF = 12;
    model::VarParCstart[2][2].RestrictionLoaded = true;
    const auto entries = fileEntries();
    ASSERT_EQ(entries.size(), 4u);
    const std::pair<std::uint32_t, std::uint32_t> expected[] = {{1, 0}, {1, 1}, {1, 2}, {2, 2}};
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(entries[k].i, expected[k].first);
        EXPECT_EQ(entries[k].j, expected[k].second);
    }
    EXPECT_EQ(entries[0].SF, 12);
}

TEST_F(StartStateFile, WhenEveryEntryIsKeptTheFileIsTheWholeArray) {
    for (auto& given : model::PipeVar) given.SomeMatterLoaded = true;
    model::VarParCstart[2][2].pH = 7.5;
    const auto entries = fileEntries();
    ASSERT_EQ(entries.size(), 9u);
    for (std::uint32_t k = 0; k < 9; ++k) {
        EXPECT_EQ(entries[k].i, k / 3);
        EXPECT_EQ(entries[k].j, k % 3);
    }
    EXPECT_EQ(entries[8].pH, 7.5);
}

TEST_F(StartStateFile, AShareIsWrittenOnlyWhereADivisionWasGiven) {
    // In memory every entry holds its pipe's share; the file carries it only
    // for a given division, so that it reads the same whether the flow was
    // converted in this session or loaded from an earlier one.
    for (auto& e : model::VarParCstart.all()) e.FlowDivider = 1;
    model::VarParCstart[0][1].RestrictionLoaded = true;
    model::VarParCstart[1][2].FlowDividerLoaded = true;
    model::VarParCstart[1][2].FlowDivider = 0.4;
    auto entries = fileEntries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].FlowDivider, 0);
    EXPECT_TRUE(entries[0].RestrictionLoaded);
    EXPECT_EQ(entries[1].FlowDivider, 0.4);
    EXPECT_EQ(model::VarParCstart[0][1].FlowDivider, 1);

    // Also when every entry is written.
    for (auto& given : model::PipeVar) given.SomeMatterLoaded = true;
    entries = fileEntries();
    ASSERT_EQ(entries.size(), 9u);
    for (const auto& e : entries) EXPECT_EQ(e.FlowDivider, e.FlowDividerLoaded ? 0.4 : 0.0);
    EXPECT_EQ(model::VarParCstart[2][2].FlowDivider, 1);
}

} // namespace
