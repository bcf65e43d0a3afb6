#pragma once
// A project with the fixture network converted, on which the flow and matter
// conversions of the tests run, and helpers to look at the model and the
// files they leave.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../BuilderTestSupport.h"
#include "base/FileIO.h"
#include "model/Globals.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/conversions/FlowConversion.h"
#include "project/conversions/MatterConversion.h"
#include "support/TempDir.h"

namespace corvane::conversiontest {

using buildertest::RecordingBuilderUi;

class ConvertedNetwork : public ::testing::Test {
protected:
    void SetUp() override {
        buildertest::startIn(dir.path());
        ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), ui), project::CommandResult::Done);
        buildertest::copyFile(buildertest::fixture("links/divider.txt"), dir.file("links.txt"));
        ui.fileAnswers.push_back(dir.file("links.txt"));
        ASSERT_EQ(project::ConvertLinkFile(ui, false), project::ConversionResult::Converted);
        ui.sink.clear();
        ui.processTexts.clear();
        ui.fileRequests.clear();
    }

    // A file of the test folder with `text` (lines joined by CR LF).
    std::string write(const std::string& name, const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        base::writeFileAtomic(dir.file(name), text);
        return dir.file(name);
    }
    std::string copyFixture(const std::string& relative, const std::string& name) {
        buildertest::copyFile(buildertest::fixture(relative), dir.file(name));
        return dir.file(name);
    }

    project::ConversionResult convertFlow(const std::string& file, bool variation) {
        ui.fileAnswers.push_back(file);
        return project::ConvertFlowFile(ui, false, variation);
    }
    project::ConversionResult convertMatter(const std::string& file) {
        ui.fileAnswers.push_back(file);
        return project::ConvertMatterFile(ui, false, model::ProjectSetupRecord.FlowVariation);
    }

    // The index of a node or pipe by its name (exact).
    static std::size_t node(const std::string& name) {
        for (std::size_t k = 0; k < model::NodeFixed.size(); ++k)
            if (model::NodeFixed[k].Name.view() == name) return k;
        ADD_FAILURE() << "no node " << name;
        return 0;
    }
    static std::size_t pipe(const std::string& name) {
        for (std::size_t k = 0; k < model::PipeLayout.size(); ++k)
            if (model::PipeLayout[k].PipeName.view() == name) return k;
        ADD_FAILURE() << "no pipe " << name;
        return 0;
    }

    std::vector<std::string> messages() const { return ui.messageTexts(); }

    corvane::testing::TempDir dir;
    RecordingBuilderUi ui;
};

// Whether `lines` holds `line`.
inline bool holds(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Two folders' files compared by name and bytes, reporting only the names that differ.
inline void expectSameFiles(const std::map<std::string, std::string>& expected,
                            const std::map<std::string, std::string>& actual) {
    for (const auto& [name, bytes] : expected) {
        const auto it = actual.find(name);
        if (it == actual.end())
            ADD_FAILURE() << name << " is gone";
        else if (it->second != bytes)
            ADD_FAILURE() << name << " changed";
    }
    for (const auto& [name, bytes] : actual)
        if (!expected.count(name)) ADD_FAILURE() << name << " is new";
}

// The bytes of a span of records.
template <class T>
std::string bytesOfAll(std::span<const T> records) {
    return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
}

} // namespace corvane::conversiontest
