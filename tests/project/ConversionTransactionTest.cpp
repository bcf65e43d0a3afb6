// The conversion transaction: files put in place together or not at all, the
// model put back whole on failure, and only the project's own earlier files
// deleted, with what could not be deleted reported.
#include "project/ConversionTransaction.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "base/Errors.h"
#include "project/ProjectFiles.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::buildertest;
using model::ProjectSetupRecord;
using project::ConversionTransaction;

namespace {

class Transaction : public ::testing::Test {
protected:
    void SetUp() override {
        startIn(dir.path());
        model::CurrentProjectRecord.ProjectFile.assign(project);
        ProjectSetupRecord = {};
        ProjectSetupRecord.NetworkFileName.assign(dir.file("links.txt"));
        // An earlier state: three files of the project's own names and a record.
        for (const char* ext : {".net", ".nof", ".ord"}) {
            const std::string f = project::recordFileName(dir.file("links.txt"), project, ext);
            base::writeFileAtomic(f, std::string("old") + ext);
        }
        ProjectSetupRecord.NetworkRecordFile.assign(dir.file("p_links.net"));
        ProjectSetupRecord.NodeFixedRecordFile.assign(dir.file("p_links.nof"));
        ProjectSetupRecord.CalcOrderFile.assign(dir.file("p_links.ord"));
        ProjectSetupRecord.nPipes = 3;
        base::writeSingleRecord(project, ProjectSetupRecord);
        model::PipeLayout.assign(3, {});
    }

    // The new state: the network file replaced, the order file no longer named.
    void newState(ConversionTransaction& tx) {
        ProjectSetupRecord.nPipes = 5;
        ProjectSetupRecord.CalcOrderFile.assign("");
        model::PipeLayout.assign(5, {});
        tx.stage(dir.file("p_links.net"), "new.net");
        tx.stage(dir.file("p_links.nof"), "new.nof");
    }

    corvane::testing::TempDir dir;
    const std::string project = dir.file("p.cvp");
};

TEST_F(Transaction, ACommitPutsEverythingInPlaceAndRetiresWhatIsNoLongerNamed) {
    {
        ConversionTransaction tx(project);
        newState(tx);
        // Nothing has changed on disk before the commit.
        EXPECT_EQ(base::readWholeFile(dir.file("p_links.net")), "old.net");
        EXPECT_TRUE(tx.commit().empty());
    }
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.net")), "new.net");
    EXPECT_EQ(base::readWholeFile(dir.file("p_links.nof")), "new.nof");
    EXPECT_FALSE(base::fileExists(dir.file("p_links.ord")));
    EXPECT_EQ(base::readSingleRecord<model::ProjectSetupRecordT>(project).nPipes, 5u);
    EXPECT_EQ(model::PipeLayout.size(), 5u); // memory keeps the new state
    // Only the project's files are in the folder: no temporaries or backups remain.
    EXPECT_EQ(folderBytes(dir.path()).size(), 4u); // p.cvp, .net, .nof, General.dat
}

TEST_F(Transaction, AFailureAtAnyRenamePutsBackFilesAndMemory) {
    const auto before = folderBytes(dir.path());
    const std::string recordBefore = bytesOf(ProjectSetupRecord);
    // Fail before the first, the second and the last (the project file) rename.
    for (int failAt = 0; failAt < 3; ++failAt) {
        SCOPED_TRACE(failAt);
        int renames = 0;
        try {
            ConversionTransaction tx(project);
            newState(tx);
            tx.beforeRename = [&](const std::string& path) {
                if (renames++ == failAt) throw base::FileError(path, "forced failure");
            };
            tx.commit();
            FAIL() << "the commit went through";
        } catch (const base::FileError& e) {
            EXPECT_NE(std::string(e.what()).find("forced failure"), std::string::npos);
        }
        EXPECT_EQ(folderBytes(dir.path()), before);
        EXPECT_EQ(bytesOf(ProjectSetupRecord), recordBefore);
        EXPECT_EQ(model::PipeLayout.size(), 3u);
    }
}

TEST_F(Transaction, AnExceptionOfTheConversionRollsBack) {
    const auto before = folderBytes(dir.path());
    try {
        ConversionTransaction tx(project);
        newState(tx);
        throw std::runtime_error("the reader failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(folderBytes(dir.path()), before);
    EXPECT_EQ(model::PipeLayout.size(), 3u);
    EXPECT_EQ(ProjectSetupRecord.nPipes, 3u);
}

TEST_F(Transaction, FilesThatCannotBeDeletedAreReturned) {
    ConversionTransaction tx(project);
    newState(tx);
    tx.removeFile = [](const std::string&) { return false; };
    const auto left = tx.commit();
    EXPECT_EQ(left, std::vector<std::string>{dir.file("p_links.ord")});
    EXPECT_NE(project::notDeletedMessage(left).find(dir.file("p_links.ord")), std::string::npos);
}

TEST_F(Transaction, AWriteProtectedFileIsNotReplaced) {
    ASSERT_EQ(::chmod(dir.file("p_links.nof").c_str(), 0444), 0);
    const auto before = folderBytes(dir.path());
    ConversionTransaction tx(project);
    EXPECT_THROW(newState(tx), base::FileError);
    tx.rollback();
    EXPECT_EQ(folderBytes(dir.path()), before);
}

// The large per-step arrays a command rebuilds are set aside without a copy,
// and those it leaves alone stay where they are; a failure puts every array
// back as it was.
TEST_F(Transaction, RebuiltArraysAreSetAsideAndUntouchedOnesStayInPlace) {
    model::VarParCstart.assign(3, 4);
    model::VarParCstart[1][2].Qw = 0.5;
    model::NodeVaried.assign(2, 3);
    model::NodeVaried[1][1].QwIntake = 0.25;
    model::VarParEnd.assign(3, 4);
    model::VarParEnd[2][3].Qw = 0.75;
    const auto* endBlock = model::VarParEnd.all().data();
    using project::StepArray;
    for (const bool commit : {false, true}) {
        SCOPED_TRACE(commit);
        {
            ConversionTransaction tx(project, ConversionTransaction::Start::FromLiveModel,
                                     StepArray::VarParCstart | StepArray::NodeVaried, StepArray::VarParEnd);
            // Rebuilt: empty in the live model. Untouched: the same block, not a copy.
            EXPECT_TRUE(model::VarParCstart.empty());
            EXPECT_TRUE(model::NodeVaried.empty());
            EXPECT_EQ(model::VarParEnd.all().data(), endBlock);
            model::VarParCstart.assign(3, 2);
            model::NodeVaried.assign(2, 1);
            if (commit) tx.commit();
        }
        EXPECT_EQ(model::VarParEnd.all().data(), endBlock);
        EXPECT_EQ(model::VarParEnd[2][3].Qw, 0.75);
        if (!commit) {
            ASSERT_EQ(model::VarParCstart.columns(), 4u);
            EXPECT_EQ(model::VarParCstart[1][2].Qw, 0.5);
            ASSERT_EQ(model::NodeVaried.columns(), 3u);
            EXPECT_EQ(model::NodeVaried[1][1].QwIntake, 0.25);
        } else {
            EXPECT_EQ(model::VarParCstart.columns(), 2u);
            EXPECT_EQ(model::NodeVaried.columns(), 1u);
        }
    }
}

TEST_F(Transaction, AnArrayIsEitherRebuiltOrUntouched) {
    using project::StepArray;
    const std::string before = bytesOf(ProjectSetupRecord);
    EXPECT_THROW(ConversionTransaction(project, ConversionTransaction::Start::FromLiveModel,
                                       StepArray::VarParCstart | StepArray::VarParEnd, StepArray::VarParEnd),
                 std::invalid_argument);
    EXPECT_EQ(bytesOf(ProjectSetupRecord), before);
}

} // namespace
