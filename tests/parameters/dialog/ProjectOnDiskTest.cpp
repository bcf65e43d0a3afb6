// The parameter dialog and the parameter text file commands write the
// project's files only under the project's lock, never over a change another
// program made after the project was read, never over one of the project's
// own files, and not while the network's structure is edited in memory.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "DialogTestSupport.h"
#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "model/Globals.h"
#include "parameters/dialog/IniFileCommands.h"
#include "project/ProjectDiskWatch.h"
#include "support/LockHolder.h"

namespace corvane::parameters::testing {
namespace {

class ProjectOnDisk : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        project::watchProjectsOnDisk(true);
        project::noteProjectOnDisk(projectPath());
    }
    void TearDown() override {
        project::watchProjectsOnDisk(false);
        model::EditState = model::NetworkEditState::None;
        DialogTest::TearDown();
    }

    bool told(const std::string& what) const {
        for (const auto& e : sink.entries())
            if (e.text.find(what) != std::string::npos) return true;
        return false;
    }
};

TEST_F(ProjectOnDisk, OkAfterAnotherProgramSavedParametersSavesNothingAndShowsTheirs) {
    ASSERT_TRUE(dialog->show());
    // Another program saves other parameters meanwhile.
    ParSetRecordT theirs = model::ParSetRecord;
    theirs.Entries[71].Mean = 17.25;
    base::writeSingleRecord(parPath(), theirs);
    const std::string saved = parBytes();

    EXPECT_FALSE(dialog->readBack());
    EXPECT_EQ(parBytes(), saved) << "the dialog's parameters were written over the other program's";
    EXPECT_TRUE(told("was changed by another program after this window read it"));
    EXPECT_TRUE(dialog->takeShownAgain());
    EXPECT_EQ(dialog->workingCopy().Entries[71].Mean, 17.25);

    // OK again: the parameters as they are now are saved.
    sink.clear();
    EXPECT_TRUE(dialog->readBack());
    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(savedParameters()->Entries[71].Mean, 17.25);
}

// A command that rebuilds the parameter set, refused because another program
// saved parameters meanwhile: memory, the dialog and the file all hold the
// other program's parameters, not the set from before the command nor the
// command's own.
TEST_F(ProjectOnDisk, APresetAfterAnotherProgramSavedParametersLeavesTheirsInMemory) {
    struct Case {
        const char* name;
        bool (*command)(ParameterDialog&);
    };
    const Case cases[] = {
        {"preset", [](ParameterDialog& d) { return d.applyPreset(Preset::High); }},
        {"general default", [](ParameterDialog& d) { return d.generalDefault(); }},
        {"fixed distributions", [](ParameterDialog& d) { return d.fixAllDistributions(); }},
    };
    double mean = 17.25;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(dialog->show());
        ParSetRecordT theirs = model::ParSetRecord;
        theirs.Entries[71].Mean = mean;
        theirs.Entries[5].Distribution = "Normal";
        base::writeSingleRecord(parPath(), theirs);
        const std::string saved = parBytes();
        sink.clear();
        EXPECT_FALSE(c.command(*dialog));
        EXPECT_TRUE(told("was changed by another program after this window read it"));
        EXPECT_TRUE(dialog->takeShownAgain());
        EXPECT_EQ(parBytes(), saved);
        EXPECT_TRUE(std::memcmp(&model::ParSetRecord, &theirs, sizeof theirs) == 0)
            << "memory holds other parameters than the file it was read from again";
        EXPECT_EQ(dialog->workingCopy().Entries[71].Mean, mean);
        project::noteProjectOnDisk(projectPath());
        mean += 1;
    }
}

TEST_F(ProjectOnDisk, OkWhileAnotherCommandHoldsTheProjectSavesNothing) {
    ASSERT_TRUE(dialog->show());
    const std::string saved = parBytes();
    cell(1, 2, 1) = "0.123456"; // an edit of the user's
    corvane::testing::LockHolder holder(projectPath(), "cvtool reload");
    EXPECT_FALSE(dialog->readBack());
    EXPECT_TRUE(told("in use by cvtool reload"));
    EXPECT_EQ(parBytes(), saved);
    holder.end();
    sink.clear();
    EXPECT_TRUE(dialog->readBack());
    EXPECT_NE(parBytes(), saved);
}

// The parameter text file is never written over one of the project's own
// files, as the network export refuses them; the project's own text file,
// and a name of the user's, are written.
TEST_F(ProjectOnDisk, TheTextFileIsNeverWrittenOverTheProjectsOwnFiles) {
    auto& r = model::ProjectSetupRecord;
    r.NetworkFileName.assignUtf8(dir.file("links.txt"));
    r.NetworkRecordFile.assignUtf8(dir.file("City_links.net"));
    r.FlowRecordFile.assignUtf8(dir.file("City_flow.flw"));
    for (const char* f : {"links.txt", "City_links.net", "City_flow.flw"}) base::writeFileAtomic(dir.file(f), f);
    base::writeSingleRecord(projectPath(), r);
    std::filesystem::create_symlink(projectPath(), dir.file("alias.ini"));
    project::noteProjectOnDisk(projectPath());

    for (const char* name : {"City.par", "City.cvp", "City_links.net", "City_flow.flw", "links.txt", "alias.ini"}) {
        SCOPED_TRACE(name);
        sink.clear();
        const std::string path = dir.file(name);
        const std::string before = base::readWholeFile(path);
        EXPECT_FALSE(exportParametersToIniFile(path, sink));
        EXPECT_TRUE(told("is one of the project's own files and is not overwritten"));
        EXPECT_EQ(base::readWholeFile(path), before);
    }
    sink.clear();
    EXPECT_TRUE(exportParametersToIniFile(dir.file("City.ini"), sink));
    EXPECT_TRUE(exportParametersToIniFile(dir.file("City.ini"), sink)); // the project's own text file, again
    EXPECT_TRUE(exportParametersToIniFile(dir.file("Other"), sink));
    EXPECT_TRUE(base::fileExists(dir.file("Other.ini")));
    EXPECT_TRUE(sink.entries().empty());
}

// After an edit of the network's structure the project record counts the
// edited network: neither command writes it.
TEST_F(ProjectOnDisk, SaveAndLoadAreRefusedWhileTheStructureIsEdited) {
    ASSERT_TRUE(exportParametersToIniFile(dir.file("City.ini"), sink));
    const std::string project = base::readWholeFile(projectPath());
    const std::string par = parBytes();
    model::ProjectSetupRecord.nPipes += 1; // what an added pipe does to the record in memory
    model::EditState = model::NetworkEditState::Structure;
    struct Case {
        const char* name;
        bool (*command)(const std::string&, base::MessageSink&);
        const char* file;
    };
    for (const Case& c : {Case{"save", exportParametersToIniFile, "Edited.ini"},
                          Case{"load", importParametersFromIniFile, "City.ini"}}) {
        SCOPED_TRACE(c.name);
        sink.clear();
        EXPECT_FALSE(c.command(dir.file(c.file), sink));
        EXPECT_TRUE(told(model::kStructureEditedMessage));
        EXPECT_EQ(base::readWholeFile(projectPath()), project);
        EXPECT_EQ(parBytes(), par);
    }
    EXPECT_FALSE(base::fileExists(dir.file("Edited.ini")));
}

} // namespace
} // namespace corvane::parameters::testing
