#pragma once
// A project on the fixture network "restrictions/split.txt" (the flow of N2
// divides among P2, P3 and P4, that of N3 among P5 and P6), with a flow of
// three steps or an average flow converted; the dosing and restriction tests
// run on it.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "model/Globals.h"

namespace corvane::conversiontest {

class SplitNetwork : public ::testing::Test {
protected:
    // With `variation` the flow of "restrictions/flow3.txt" (steps 0, 1, 2 h),
    // otherwise an average flow.
    void convertProject(bool variation) {
        buildertest::startIn(dir.path());
        ASSERT_EQ(project::createProjectFile(dir.file("p.cvp"), ui), project::CommandResult::Done);
        buildertest::copyFile(buildertest::fixture("restrictions/split.txt"), dir.file("links.txt"));
        ui.fileAnswers.push_back(dir.file("links.txt"));
        ASSERT_EQ(project::ConvertLinkFile(ui, false), project::ConversionResult::Converted);
        if (variation) {
            buildertest::copyFile(buildertest::fixture("restrictions/flow3.txt"), dir.file("flows.txt"));
        } else {
            write("flows.txt", {"Node\tQ", "Units\tL/s", "N1\t10"});
        }
        ui.fileAnswers.push_back(dir.file("flows.txt"));
        ASSERT_EQ(project::ConvertFlowFile(ui, false, variation), project::ConversionResult::Converted);
        ui.sink.clear();
        ui.processTexts.clear();
        ui.fileRequests.clear();
    }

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

    static std::size_t pipe(const std::string& name) {
        for (std::size_t k = 0; k < model::PipeLayout.size(); ++k)
            if (model::PipeLayout[k].PipeName.view() == name) return k;
        ADD_FAILURE() << "no pipe " << name;
        return 0;
    }

    std::vector<std::string> messages() const { return ui.messageTexts(); }

    // The lines of a log file named in the project record.
    static std::vector<std::string> logLines(const base::ShortStr<255>& name) {
        return buildertest::fileLines(name.utf8());
    }

    corvane::testing::TempDir dir;
    buildertest::RecordingBuilderUi ui;
};

// How often `line` stands in `lines`.
inline std::size_t countOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
}

} // namespace corvane::conversiontest
