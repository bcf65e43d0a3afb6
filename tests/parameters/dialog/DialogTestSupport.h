#pragma once
// Helpers of the parameter dialog tests: a project in a temporary folder with
// the factory parameter set saved as its parameter file, and access to cells.
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "parameters/dialog/ParameterDialog.h"
#include "support/TempDir.h"

namespace corvane::parameters::testing {

using model::ParSetRecordT;

// A project "City" whose project file and parameter file exist, with the
// factory parameter set in memory and on disk, "." as the decimal separator,
// and a dialog on a recording message sink.
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedSep = base::decimalSeparator();
        base::setDecimalSeparator('.');
        model::ParSetRecord = ParSetRecordT{};
        model::setFactoryParameterSet();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
        std::string error;
        ASSERT_TRUE(model::setPath(model::ProjectSetupRecord.ParFileName, parPath(), error)) << error;
        model::ProjectSetupRecord.FlowFileAge = 45000.5;
        model::ProjectSetupRecord.HydraulicsStamp = 45000.5;
        model::CurrentProjectRecord.ProjectFile.assignUtf8(projectPath());
        model::Tracers.clear();
        base::writeSingleRecord(parPath(), model::ParSetRecord);
        base::writeSingleRecord(projectPath(), model::ProjectSetupRecord);
        dialog = std::make_unique<ParameterDialog>(sink);
    }
    void TearDown() override {
        base::setDecimalSeparator(m_savedSep);
        model::CurrentProjectRecord.ProjectFile.assign("");
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
        model::Tracers.clear();
    }

    std::string parPath() const { return dir.file("City.par"); }
    std::string projectPath() const { return dir.file("City.cvp"); }
    std::string parBytes() const { return base::readWholeFile(parPath()); }
    std::unique_ptr<ParSetRecordT> savedParameters() const {
        return std::make_unique<ParSetRecordT>(base::readSingleRecord<ParSetRecordT>(parPath()));
    }
    std::unique_ptr<model::ProjectSetupRecordT> savedProject() const {
        return std::make_unique<model::ProjectSetupRecordT>(
            base::readSingleRecord<model::ProjectSetupRecordT>(projectPath()));
    }

    // The cell (column, row) of StringGridn.
    std::string& cell(int gridNumber, int column, int row) {
        return dialog->view().grid(GridNumber{gridNumber}).cell(column, row);
    }

    corvane::testing::TempDir dir;
    base::RecordingMessageSink sink;
    std::unique_ptr<ParameterDialog> dialog;

private:
    char m_savedSep = '.';
};

} // namespace corvane::parameters::testing
