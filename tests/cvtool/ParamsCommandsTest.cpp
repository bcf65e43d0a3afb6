// cvtool params: a parameter file through the parameter text file and back.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "support/FixtureProject.h"
#include "support/TempDir.h"
#include "support/RunCvtool.h"

namespace {

using corvane::base::readWholeFile;

// Runs cvtool with `args`; returns its exit code and fills `out` with stdout and stderr.
int runCvtool(const std::vector<std::string>& args, std::string& out) {
    const auto r = corvane::testing::runCvtool(args);
    out = r.out + r.err;
    return r.code;
}

std::string run(const std::vector<std::string>& args) {
    std::string out;
    EXPECT_EQ(runCvtool(args, out), 0) << args.front() << "\n" << out;
    return out;
}

std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

bool asNumber(const std::string& cell, double& v) { return corvane::base::parseNumber(cell, '.', v); }

// Two "dump par" listings agree when every cell is equal, numbers to the 15
// significant digits that the text file keeps.
void expectSameParameterSet(const std::string& expected, const std::string& actual) {
    const auto e = split(expected, '\n');
    const auto a = split(actual, '\n');
    ASSERT_EQ(e.size(), a.size());
    for (std::size_t i = 0; i < e.size(); ++i) {
        const auto ec = split(e[i], '\t');
        const auto ac = split(a[i], '\t');
        ASSERT_EQ(ec.size(), ac.size()) << e[i];
        for (std::size_t k = 0; k < ec.size(); ++k) {
            double x = 0, y = 0;
            if (asNumber(ec[k], x) && asNumber(ac[k], y)) {
                EXPECT_EQ(corvane::base::formatG(y, 15, 0, '.'), corvane::base::formatG(x, 15, 0, '.')) << e[i];
            } else {
                EXPECT_EQ(ac[k], ec[k]) << e[i];
            }
        }
    }
}

// A text file in which every value differs from the one given.
std::string changeEveryValue(const std::string& ini) {
    std::string out;
    for (const auto& line : split(ini, '\n')) {
        if (line.empty()) continue;
        auto f = split(line.substr(0, line.size() - 1), '\t'); // without the CR
        for (std::size_t k = 1; k < f.size(); ++k) {
            double v = 0;
            if (f.size() == 8 && (k == 1 || k == 2 || k == 7)) {
                f[k] = "changed " + f[k];
            } else if (f.size() == 8) {
                asNumber(f[k], v);
                f[k] = corvane::base::formatGeneral(v * 2 + 1, '.');
            } else if (f[k] == "TRUE" || f[k] == "FALSE") {
                f[k] = f[k] == "TRUE" ? "FALSE" : "TRUE";
            } else if (f[k].size() == 23 && f[k][17] == 'E' && asNumber(f[k], v)) {
                f[k] = corvane::base::formatReal23(v + 1.5);
            } else if (long long n = 0; corvane::base::parseInteger(f[k], n)) {
                f[k] = std::to_string(n + 1);
            } else {
                f[k] = "zz" + f[k].substr(0, 3);
            }
        }
        std::string joined = f[0];
        for (std::size_t k = 1; k < f.size(); ++k) joined += "\t" + f[k];
        out += joined + "\r\n";
    }
    return out;
}

int differingLines(const std::string& a, const std::string& b) {
    const auto x = split(a, '\n');
    const auto y = split(b, '\n');
    int n = 0;
    for (std::size_t i = 0; i < std::min(x.size(), y.size()); ++i) n += x[i] != y[i];
    return n;
}

// new-par, export, change every carried value of a copy, import the export
// into the copy: the copy equals the original and exports byte for byte the same.
TEST(CvtoolParams, RoundTripThroughTheTextFile) {
    corvane::testing::TempDir dir;
    const std::string a = dir.file("a.par"), b = dir.file("b.par"), aIni = dir.file("a.ini"),
                      changedIni = dir.file("changed.ini"), bIni = dir.file("b.ini");
    run({"new-par", a});
    run({"params", "export", a, aIni});
    const std::string text = readWholeFile(aIni);
    ASSERT_EQ(split(text, '\n').size(), 373u); // 372 lines and nothing after the last line end

    corvane::base::writeFileAtomic(b, readWholeFile(a));
    corvane::base::writeFileAtomic(changedIni, changeEveryValue(text));
    run({"params", "import", changedIni, b});
    const std::string dumpA = run({"dump", "par", a});
    // Every carried line of the listing differs now: 297 entries, 21 dissociation
    // constants and 67 further settings (dtChamber stands on two lines of the file).
    EXPECT_EQ(differingLines(dumpA, run({"dump", "par", b})), 297 + 21 + 67);

    run({"params", "import", aIni, b});
    expectSameParameterSet(dumpA, run({"dump", "par", b}));
    run({"params", "export", b, bIni});
    EXPECT_EQ(readWholeFile(bIni), text);
}

// The project form works on the parameter file the project names and records
// the text file's name at byte 3328 of the project file.
TEST(CvtoolParams, ProjectFormRemembersTheTextFile) {
    corvane::testing::TempDir dir;
    const std::string par = dir.file("p.par"), cvp = dir.file("p.cvp"), plainIni = dir.file("plain.ini"),
                      ini = dir.file("project.ini"), changedIni = dir.file("changed.ini");
    run({"new-par", par});
    run({"params", "export", par, plainIni});
    std::string project(11680, '\0');
    project[0] = static_cast<char>(par.size());
    project.replace(1, par.size(), par);
    corvane::base::writeFileAtomic(cvp, project);

    const auto nameInProject = [&] {
        const std::string bytes = readWholeFile(cvp);
        return bytes.substr(3329, static_cast<unsigned char>(bytes[3328]));
    };
    run({"params", "export", "--project", cvp, ini});
    EXPECT_EQ(readWholeFile(ini), readWholeFile(plainIni));
    EXPECT_EQ(nameInProject(), ini);
    EXPECT_EQ(readWholeFile(cvp).substr(0, 3328), project.substr(0, 3328));

    const std::string dumpBefore = run({"dump", "par", par});
    corvane::base::writeFileAtomic(changedIni, changeEveryValue(readWholeFile(ini)));
    run({"params", "import", changedIni, "--project", cvp});
    EXPECT_EQ(nameInProject(), changedIni);
    EXPECT_GE(differingLines(dumpBefore, run({"dump", "par", par})), 297);
}

// A refused field ends the import with its line and field, and the parameter file stays as it was.
TEST(CvtoolParams, RefusedFieldLeavesTheParameterFile) {
    corvane::testing::TempDir dir;
    const std::string par = dir.file("p.par"), bad = dir.file("bad.ini");
    run({"new-par", par});
    const std::string before = readWholeFile(par);
    corvane::base::writeFileAtomic(bad, "ini=myHO2\tchanged\tu\t1\t1\t1\t1\tFixed\r\nini=DoCH4\tmaybe\r\n");
    std::string out;
    EXPECT_EQ(runCvtool({"params", "import", bad, par}, out), 1);
    EXPECT_NE(out.find("line 2, field 1: 'maybe' is not a valid boolean value"), std::string::npos) << out;
    EXPECT_EQ(readWholeFile(par), before);

    EXPECT_EQ(runCvtool({"params", "import", dir.file("missing.ini"), par}, out), 1);
    EXPECT_NE(out.find("File not found"), std::string::npos) << out;
    EXPECT_EQ(runCvtool({"params", "export", par}, out), 2);
    EXPECT_EQ(readWholeFile(par), before);
}

// A parameter file holding values the dialogs refuse (a velocity limit of
// -3, as earlier builds accepted) exports, and the export imports again: the
// import loads the values as they stand and prints, as warnings, the values
// outside the dialogs' ranges and the lines that gave one value two values
// (of which the later one stands).
TEST(CvtoolParams, WhatTheExportWritesTheImportReadsBack) {
    corvane::testing::TempDir dir;
    const std::string a = dir.file("a.par"), b = dir.file("b.par"), old = dir.file("old.ini"),
                      aIni = dir.file("a.ini"), bIni = dir.file("b.ini");
    run({"new-par", a});
    run({"new-par", b});
    corvane::base::writeFileAtomic(old, "ini=RestrictionGravitySewer\t-3.00000000000000E+0000\r\n"
                                        "ini=myHO2\tgrowth\td-1\t7\t0\t0\t10\tFixed\r\n"
                                        "ini=dtChamber\t0.5\r\n"
                                        "ini=dtSpecialStructure\t0.25\r\n");
    const std::string imported = run({"params", "import", old, a});
    EXPECT_NE(imported.find("warning: " + old + ": line 1, field 1: '-3.00000000000000E+0000' "
                            "(ini=RestrictionGravitySewer) lies outside the range the dialogs accept for the maximum "
                            "water velocity of gravity sewers (above 0 m/s); it is loaded as it stands\n"),
              std::string::npos)
        << imported;
    EXPECT_NE(imported.find("warning: " + old + ": line 4, field 1: ini=dtSpecialStructure gives '0.25' where line 3 "
                            "(ini=dtChamber) gave '0.5' for the same value; the later line's value stands\n"),
              std::string::npos)
        << imported;

    run({"params", "export", a, aIni});
    const std::string text = readWholeFile(aIni);
    EXPECT_NE(text.find("ini=RestrictionGravitySewer\t-3.00000000000000E+0000\r\n"), std::string::npos);
    EXPECT_NE(text.find("ini=dtChamber\t 2.50000000000000E-0001\r\n"), std::string::npos);
    const std::string again = run({"params", "import", aIni, b});
    EXPECT_NE(again.find("(ini=RestrictionGravitySewer) lies outside the range"), std::string::npos) << again;
    EXPECT_EQ(again.find("gives"), std::string::npos) << again;
    run({"params", "export", b, bIni});
    EXPECT_EQ(readWholeFile(bIni), text);
}

// "Load parameters from ini file" as the window runs it, from a file whose
// value lies outside the dialogs' range: the import warns and replaces the
// parameter set all the same, so the command says what it wrote and ends
// with 0 (it said "not written" and 1 after writing the file).
TEST(CvtoolParams, TheWindowsIniLoadThatOnlyWarnedSaysWhatItWrote) {
    corvane::testing::TempDir dir;
    const std::string project = corvane::testing::convertFixtureProject(dir);
    const std::string ini = dir.file("limits.ini"), back = dir.file("back.ini");
    corvane::base::writeFileAtomic(ini, "ini=RestrictionGravitySewer\t-3.00000000000000E+0000\r\n");
    std::string out;
    ASSERT_EQ(runCvtool({"window", project, "--op", "ini-load " + ini}, out), 0) << out;
    EXPECT_NE(out.find("(ini=RestrictionGravitySewer) lies outside the range the dialogs accept"), std::string::npos)
        << out;
    EXPECT_NE(out.find("loaded " + ini + " into the parameter file " + dir.file("p.par") + "\n"), std::string::npos)
        << out;
    EXPECT_NE(out.find("written\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("not written"), std::string::npos) << out;
    run({"params", "export", dir.file("p.par"), back});
    EXPECT_NE(readWholeFile(back).find("ini=RestrictionGravitySewer\t-3.00000000000000E+0000\r\n"), std::string::npos);

    // A file that is not there writes nothing, and says so.
    ASSERT_EQ(runCvtool({"window", project, "--op", "ini-load " + dir.file("none.ini")}, out), 1) << out;
    EXPECT_NE(out.find("not written"), std::string::npos) << out;
}

// A CR that no LF follows, in a file of LF line ends, is dropped: the line it
// stands in loads whole. Only in a file without any LF does a CR end a line.
TEST(CvtoolParams, ACarriageReturnEndsALineOnlyInAFileWithoutLineFeeds) {
    corvane::testing::TempDir dir;
    const std::string par = dir.file("p.par"), lf = dir.file("lf.ini"), cr = dir.file("cr.ini"),
                      out = dir.file("out.ini");
    run({"new-par", par});
    corvane::base::writeFileAtomic(lf, "ini=kSFfFerm\tRate\r\tu\t30\t1\t0\t40\tFixed\n"
                                       "ini=IniHours\t5\r\n");
    run({"params", "import", lf, par});
    run({"params", "export", par, out});
    std::string text = readWholeFile(out);
    EXPECT_NE(text.find("\r\nini=kSFfFerm\tRate\tu\t30\t1\t0\t40\tFixed\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nini=IniHours\t5\r\n"), std::string::npos);

    corvane::base::writeFileAtomic(cr, "ini=kSFfFerm\tRate\tu\t31\t1\t0\t40\tFixed\rini=IniHours\t6\r");
    run({"params", "import", cr, par});
    run({"params", "export", par, out});
    text = readWholeFile(out);
    EXPECT_NE(text.find("\r\nini=kSFfFerm\tRate\tu\t31\t1\t0\t40\tFixed\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nini=IniHours\t6\r\n"), std::string::npos);
}

// The text file is never written over one of the project's own files (its
// parameter file, project file, record files or input files), as the network
// export refuses them; the project's own text file is written again.
TEST(CvtoolParams, ExportNeverReplacesTheProjectsOwnFiles) {
    corvane::testing::TempDir dir;
    const std::string project = corvane::testing::convertFixtureProject(dir);
    const std::string ini = dir.file("p.ini");
    run({"params", "export", "--project", project, ini});
    for (const std::string name : {"p.par", "p.cvp", "p_links.net", "p_flows.flw", "links.txt", "flows.txt"}) {
        SCOPED_TRACE(name);
        const std::string target = dir.file(name);
        const std::string before = readWholeFile(target);
        std::string out;
        EXPECT_EQ(runCvtool({"params", "export", "--project", project, target}, out), 1);
        EXPECT_NE(out.find("is one of the project's own files and is not overwritten"), std::string::npos) << out;
        EXPECT_EQ(readWholeFile(target), before);
    }
    // Without a project, the parameter file itself.
    const std::string par = dir.file("p.par");
    const std::string before = readWholeFile(par);
    std::string out;
    EXPECT_EQ(runCvtool({"params", "export", par, par}, out), 1);
    EXPECT_EQ(readWholeFile(par), before);
    // The project's own text file again, and the project still opens and runs.
    run({"params", "export", "--project", project, ini});
    run({"run", project, "--seed", "1"});
}

} // namespace
