#pragma once
// The fixture network of 10 pipes (tests/fixtures/links/links.txt) and one of
// the fixture flow files, copied into a test's folder and converted by cvtool
// into the project "p.cvp" there.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "support/RunCvtool.h"
#include "support/TempDir.h"

namespace corvane::testing {

// Returns the project file; each cvtool step that fails is reported as a test
// failure.
inline std::string convertFixtureProject(const TempDir& dir, const std::string& flowFixture = "flow/average.txt",
                                         bool variation = false) {
    const std::string fixtures = std::string(CORVANE_FIXTURES) + "/";
    base::writeFileAtomic(dir.file("links.txt"), base::readWholeFile(fixtures + "links/links.txt"));
    base::writeFileAtomic(dir.file("flows.txt"), base::readWholeFile(fixtures + flowFixture));
    const std::string project = dir.file("p.cvp");
    std::vector<std::string> flow = {"convert", "flow", project, dir.file("flows.txt")};
    if (variation) flow.push_back("--variation");
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"new", project}, {"convert", "network", project, dir.file("links.txt")}, flow}) {
        const ToolRun r = runCvtool(args);
        EXPECT_EQ(r.code, 0) << r.err;
    }
    return project;
}

} // namespace corvane::testing
