/*
 * Gives the engine tests a fixture that rebuilds the global model before each test. SetUp frees
 * the model arrays, resets the project records, the abort flag and the run number, and then fills
 * in and applies the factory parameter set. TearDown resets the same globals except the parameter
 * set, which the next SetUp rebuilds.
 */
#pragma once
// A clean model with the factory parameter set applied, for the engine tests.
#include <gtest/gtest.h>

#include "engine/quality/RunContext.h"
#include "model/CurrentProjectRecord.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"
#include "model/ProjectSetupRecord.h"

namespace corvane::testing {

class FactoryModel : public ::testing::Test {
protected:
    void SetUp() override {
        model::releaseModelArrays();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
        model::CurrentProjectRecord = model::CurrentProjectRecordT{};
        model::RunAborted = false;
        model::RunNumber = 0;
        model::ParSetRecord = model::ParSetRecordT{};
        model::setFactoryParameterSet();
        model::ApplyParameterSet();
    }
    void TearDown() override {
        model::releaseModelArrays();
        model::ProjectSetupRecord = model::ProjectSetupRecordT{};
        model::CurrentProjectRecord = model::CurrentProjectRecordT{};
        model::RunAborted = false;
        model::RunNumber = 0;
    }

    // Lets a test change one parameter entry, such as its mean, after the factory set has been
    // applied.
    static model::ParameterEntry& entry(int k) { return model::ParSetRecord.Entries[static_cast<std::size_t>(k)]; }

    engine::RunContext run;
};

} // namespace corvane::testing
