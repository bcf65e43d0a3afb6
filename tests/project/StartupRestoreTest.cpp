// Start-up of the remembered project in a temporary working folder: what is
// read, what is repaired, and what is written.
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordFile.h"
#include "base/RecordingMessageSink.h"
#include "model/CurrentProjectRecord.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/StartupRestore.h"
#include "support/TempDir.h"

using namespace corvane;
using corvane::testing::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t kGeneralSize = 768;
constexpr std::size_t kProjectSize = 11680;
constexpr std::size_t kParSize = 118704;

template <class T>
std::string bytesOf(const T& rec) {
    return std::string(reinterpret_cast<const char*>(&rec), sizeof(T));
}

template <class T>
T recordFrom(const std::string& bytes) {
    T rec{};
    EXPECT_GE(bytes.size(), sizeof(T));
    std::memcpy(static_cast<void*>(&rec), bytes.data(), std::min(bytes.size(), sizeof(T)));
    return rec;
}

model::CurrentProjectRecordT generalRecord(const std::string& project, const std::string& spare,
                                           const std::string& brisko) {
    model::CurrentProjectRecordT r{};
    r.ProjectFile.assignUtf8(project);
    r.Spare.assignUtf8(spare);
    r.BKRootDir.assignUtf8(brisko);
    return r;
}

// A project record as the builder leaves it, with the names given.
model::ProjectSetupRecordT projectRecord(const std::string& parFile) {
    model::ProjectSetupRecordT r{};
    r.ParFileName.assignUtf8(parFile);
    r.NetworkFileName.assignUtf8("/nowhere/links.txt");
    r.FlowFileName.assignUtf8("/nowhere/flow.txt");
    r.NetworkRecordFile.assignUtf8("/nowhere/p_links.net");
    r.nPipes = 42;
    r.nSteps = 24;
    r.FlowVariation = true;
    r.TimeStepSec = 1800;
    r.TimeStepHours = 0.5;
    r.BKRootDir.assignUtf8("/opt/own-brisko");
    r.BKLocalDir.assignUtf8("/opt/local");
    return r;
}

// The factory parameter set of a fresh process.
model::ParSetRecordT factoryParameters() {
    model::ParSetRecord = model::ParSetRecordT{};
    model::SetGeneralDefaultParameters();
    model::SetGeneralSettingsDefaults();
    model::FixAllDistributions();
    return model::ParSetRecord;
}

std::set<std::string> folderContent(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// An old modification time, so that a rewrite shows.
void backdate(const std::string& path) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
}

TEST(StartupRestore, EmptyFolderGetsBlankGeneralFileAndDefaultsInMemoryOnly) {
    TempDir dir;
    const model::ParSetRecordT factory = factoryParameters();
    // Leftovers of an earlier project in memory must not survive.
    model::ProjectSetupRecord.nPipes = 99;
    model::ProjectSetupRecord.ParFileName.assign("/old/old.par");

    base::RecordingMessageSink sink;
    const project::StartupOutcome out = project::StartupRestore(dir.path(), sink);

    EXPECT_TRUE(sink.entries().empty());
    EXPECT_EQ(folderContent(dir.path()), std::set<std::string>{"General.dat"});
    const std::string general = base::readWholeFile(dir.file("General.dat"));
    ASSERT_EQ(general.size(), kGeneralSize);
    const auto rec = recordFrom<model::CurrentProjectRecordT>(general);
    EXPECT_EQ(rec.ProjectFile.len, 0);
    EXPECT_EQ(rec.Spare.len, 0);
    EXPECT_EQ(rec.BKRootDir.len, 0);
    EXPECT_EQ(out.generalFile, fs::path(dir.file("General.dat")).lexically_normal().string());
    EXPECT_EQ(project::generalFilePath(), out.generalFile);

    EXPECT_FALSE(out.projectExists);
    EXPECT_TRUE(out.projectName.empty());
    EXPECT_FALSE(out.projectRewritten);
    EXPECT_FALSE(out.parametersRewritten);
    EXPECT_TRUE(model::ProjectSetupRecord.ParFileName.empty());
    EXPECT_EQ(model::ProjectSetupRecord.nPipes, 0u);
    EXPECT_EQ(model::ProjectSetupRecord.nSteps, 1u);
    EXPECT_EQ(model::ProjectSetupRecord.TimeStepSec, 3600.0);
    EXPECT_EQ(model::ProjectSetupRecord.BKRHsewer, 100.0);
    EXPECT_EQ(bytesOf(model::ParSetRecord), bytesOf(factory));
    EXPECT_TRUE(project::projectFilePath().empty());
}

// "General.dat" as found, and what start-up makes of it.
struct GeneralCase {
    const char* name;
    std::size_t fileSize;       // bytes written (0: a whole record)
    bool projectExists;         // the remembered project file is created
    const char* projectPath;    // remembered path; "%" stands for the project in the folder
    std::size_t sizeAfter;
    bool projectKept;
    bool spareKept;
};

void PrintTo(const GeneralCase& c, std::ostream* os) { *os << c.name; }

class GeneralFileCases : public ::testing::TestWithParam<GeneralCase> {};

TEST_P(GeneralFileCases, ReadOrRepaired) {
    const GeneralCase& c = GetParam();
    TempDir dir;
    const std::string projectPath = dir.file("Harbour.cvp");
    if (c.projectExists) base::writeSingleRecord(projectPath, projectRecord(dir.file("Harbour.par")));
    const std::string remembered = std::string(c.projectPath) == "%" ? projectPath : c.projectPath;
    const auto written = generalRecord(remembered, "kept spare", "/opt/brisko");
    std::string bytes = bytesOf(written);
    if (c.fileSize) bytes.resize(c.fileSize, 'x');
    base::writeFileAtomic(dir.file("General.dat"), bytes);

    base::RecordingMessageSink sink;
    const project::StartupOutcome out = project::StartupRestore(dir.path(), sink);

    EXPECT_TRUE(sink.entries().empty());
    const std::string after = base::readWholeFile(dir.file("General.dat"));
    ASSERT_EQ(after.size(), c.sizeAfter);
    const auto rec = recordFrom<model::CurrentProjectRecordT>(after);
    const auto& mem = model::CurrentProjectRecord;
    if (c.projectKept) {
        EXPECT_EQ(rec.ProjectFile.utf8(), remembered);
        EXPECT_EQ(rec.BKRootDir.utf8(), "/opt/brisko");
        EXPECT_EQ(mem.ProjectFile.utf8(), remembered);
        EXPECT_TRUE(out.projectExists);
        EXPECT_EQ(out.projectName, "Harbour");
    } else {
        EXPECT_EQ(rec.ProjectFile.len, 0);
        EXPECT_EQ(rec.BKRootDir.len, 0);
        EXPECT_EQ(mem.ProjectFile.len, 0);
        EXPECT_EQ(mem.BKRootDir.len, 0);
        EXPECT_FALSE(out.projectExists);
    }
    if (c.spareKept) {
        EXPECT_EQ(rec.Spare.utf8(), "kept spare");
    } else {
        EXPECT_EQ(rec.Spare.len, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    StartupRestore, GeneralFileCases,
    ::testing::Values(
        GeneralCase{"ProjectPresent", 0, true, "%", kGeneralSize, true, true},
        GeneralCase{"ShortFileIsBlanked", 100, true, "%", kGeneralSize, false, false},
        GeneralCase{"ProjectGoneKeepsSpare", 0, false, "%", kGeneralSize, false, true},
        GeneralCase{"PathOfAnotherSystemIsGone", 0, false, "C:\\Projects\\Harbour.cvp", kGeneralSize, false, true},
        GeneralCase{"LongerFileReadNotRewritten", 800, true, "%", 800, true, true}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A project file of a size other than the record's, or unreadable.
class DamagedProjectFile : public ::testing::TestWithParam<std::size_t> {};

TEST_P(DamagedProjectFile, IsResetAndRewrittenWithParName) {
    TempDir dir;
    const std::string projectPath = dir.file("Harbour.cvp");
    std::string bytes = bytesOf(projectRecord(dir.file("Other.par")));
    bytes.resize(GetParam(), '\0');
    base::writeFileAtomic(projectPath, bytes);
    base::writeSingleRecord(dir.file("General.dat"), generalRecord(projectPath, "", "/opt/brisko"));

    base::RecordingMessageSink sink;
    const project::StartupOutcome out = project::StartupRestore(dir.path(), sink);

    // What the file held is kept beside it before the repair, and the user is told where.
    const bool kept = GetParam() > 0;
    const std::string copy = projectPath + ".unreadable";
    if (kept) {
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Warning);
        EXPECT_NE(sink.entries()[0].text.find(copy), std::string::npos) << sink.entries()[0].text;
        EXPECT_EQ(base::readWholeFile(copy), bytes);
    } else {
        EXPECT_TRUE(sink.entries().empty());
    }
    EXPECT_TRUE(out.projectRewritten);
    const std::string after = base::readWholeFile(projectPath);
    ASSERT_EQ(after.size(), kProjectSize);
    const auto rec = recordFrom<model::ProjectSetupRecordT>(after);
    EXPECT_EQ(rec.ParFileName.utf8(), dir.file("Harbour.par"));
    EXPECT_EQ(rec.NetworkFileName.len, 0);
    EXPECT_EQ(rec.FlowFileName.len, 0);
    EXPECT_EQ(rec.NetworkRecordFile.len, 0);
    EXPECT_EQ(rec.nPipes, 0u);
    EXPECT_EQ(rec.nSteps, 1u);
    EXPECT_FALSE(rec.FlowVariation);
    EXPECT_EQ(rec.BKRootDir.utf8(), "/opt/brisko");
    EXPECT_EQ(rec.BKPatmGround, 101325.0);
    // Memory holds what the file holds.
    EXPECT_EQ(bytesOf(model::ProjectSetupRecord), after);
    EXPECT_EQ(project::projectFilePath(), projectPath);
    // The ".par" it now names does not exist: the factory set stays in memory, nothing more is written.
    std::set<std::string> expected{"General.dat", "Harbour.cvp"};
    if (kept) expected.insert("Harbour.cvp.unreadable");
    EXPECT_EQ(folderContent(dir.path()), expected);
}

INSTANTIATE_TEST_SUITE_P(StartupRestore, DamagedProjectFile,
                         ::testing::Values(kProjectSize - 1, kProjectSize + 1, std::size_t{0}, std::size_t{300}));

// A project file of the right size whose Boolean byte is neither 0 nor 1 cannot
// be trusted and is repaired like a damaged one.
TEST(StartupRestore, InvalidProjectRecordIsRepaired) {
    TempDir dir;
    const std::string projectPath = dir.file("Harbour.cvp");
    std::string bytes = bytesOf(projectRecord(dir.file("Other.par")));
    bytes[offsetof(model::ProjectSetupRecordT, FlowVariation)] = 2;
    base::writeFileAtomic(projectPath, bytes);
    base::writeSingleRecord(dir.file("General.dat"), generalRecord(projectPath, "", ""));

    base::RecordingMessageSink sink;
    const project::StartupOutcome out = project::StartupRestore(dir.path(), sink);

    EXPECT_TRUE(out.projectRewritten);
    const auto rec = recordFrom<model::ProjectSetupRecordT>(base::readWholeFile(projectPath));
    EXPECT_EQ(rec.FlowVariation.value, 0);
    EXPECT_EQ(rec.nPipes, 0u);
    EXPECT_EQ(rec.ParFileName.utf8(), dir.file("Harbour.par"));
}

// A sound project file is read, not written; its Brisko folder comes from
// "General.dat" only when it names none.
TEST(StartupRestore, SoundProjectFileIsReadNotRewritten) {
    struct Case {
        const char* ownFolder;
        const char* expected;
    };
    for (const Case& c : {Case{"/opt/own-brisko", "/opt/own-brisko"}, Case{"", "/opt/brisko"}}) {
        SCOPED_TRACE(c.ownFolder);
        TempDir dir;
        const std::string projectPath = dir.file("Harbour.cvp");
        auto written = projectRecord(dir.file("Harbour.par"));
        written.BKRootDir.assignUtf8(c.ownFolder);
        base::writeSingleRecord(projectPath, written);
        backdate(projectPath);
        const auto stamp = fs::last_write_time(projectPath);
        base::writeSingleRecord(dir.file("General.dat"), generalRecord(projectPath, "", "/opt/brisko"));

        base::RecordingMessageSink sink;
        const project::StartupOutcome out = project::StartupRestore(dir.path(), sink);

        EXPECT_FALSE(out.projectRewritten);
        EXPECT_EQ(fs::last_write_time(projectPath), stamp);
        EXPECT_EQ(base::readWholeFile(projectPath), bytesOf(written));
        EXPECT_EQ(model::ProjectSetupRecord.BKRootDir.utf8(), c.expected);
        EXPECT_EQ(model::ProjectSetupRecord.nPipes, 42u);
        EXPECT_EQ(model::ProjectSetupRecord.nSteps, 24u);
        EXPECT_TRUE(model::ProjectSetupRecord.FlowVariation);
        EXPECT_EQ(model::ProjectSetupRecord.NetworkFileName.utf8(), "/nowhere/links.txt");
    }
}

// A folder with a sound project whose parameter file is `parBytes` and, when
// `ini` is not empty, a remembered parameter text file with that content.
struct ParFolder {
    TempDir dir;
    std::string projectPath = dir.file("Harbour.cvp");
    std::string parPath = dir.file("Harbour.par");
    std::string iniPath = dir.file("Harbour.ini");

    ParFolder(const std::string& parBytes, const std::string& ini) {
        auto project = projectRecord(parPath);
        project.ParTextFileName.assignUtf8(iniPath);
        base::writeSingleRecord(projectPath, project);
        base::writeFileAtomic(parPath, parBytes);
        if (!ini.empty()) base::writeFileAtomic(iniPath, ini);
        base::writeSingleRecord(dir.file("General.dat"), generalRecord(projectPath, "", ""));
    }
};

// A parameter set that differs from the factory set where the text file can show it.
model::ParSetRecordT changedParameters(const model::ParSetRecordT& factory) {
    model::ParSetRecordT changed = factory;
    changed.Entries[71].Mean = 17.25; // temperature
    changed.Entries[139].Mean = 3.5;  // space step
    changed.IniHours = 7;
    return changed;
}

TEST(StartupRestore, WrongSizeParameterFileTakesFactorySetAndRememberedTextFile) {
    const model::ParSetRecordT factory = factoryParameters();
    const model::ParSetRecordT changed = changedParameters(factory);
    const std::string iniText = exchange::writeParameterText(changed, base::decimalSeparator());

    struct Case {
        const char* name;
        bool withIni;
    };
    for (const Case& c : {Case{"without text file", false}, Case{"with text file", true}}) {
        SCOPED_TRACE(c.name);
        const std::string damaged(100, '\x7f');
        ParFolder f(damaged, c.withIni ? iniText : std::string());

        base::RecordingMessageSink sink;
        const project::StartupOutcome out = project::StartupRestore(f.dir.path(), sink);

        // The damaged file is kept beside it, and the user is told so.
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Warning);
        EXPECT_NE(sink.entries()[0].text.find(f.parPath + ".unreadable"), std::string::npos);
        // It names what replaced the file: the text file's values only when they were imported.
        const std::string replaced = c.withIni ? "; the parameters are the factory values with those of " + f.iniPath + "."
                                               : "; the parameters are the factory values.";
        EXPECT_NE(sink.entries()[0].text.find(replaced), std::string::npos) << sink.entries()[0].text;
        EXPECT_EQ(base::readWholeFile(f.parPath + ".unreadable"), damaged);
        EXPECT_TRUE(out.parametersRewritten);
        EXPECT_EQ(out.parametersImported, c.withIni);
        EXPECT_EQ(exchange::IniFileName, f.iniPath);
        const std::string after = base::readWholeFile(f.parPath);
        ASSERT_EQ(after.size(), kParSize);
        EXPECT_EQ(after, bytesOf(model::ParSetRecord));
        const auto rec = recordFrom<model::ParSetRecordT>(after);
        const model::ParSetRecordT& expected = c.withIni ? changed : factory;
        EXPECT_EQ(rec.Entries[71].Mean, expected.Entries[71].Mean);
        EXPECT_EQ(rec.Entries[139].Mean, expected.Entries[139].Mean);
        EXPECT_EQ(rec.IniHours, expected.IniHours);
        for (int k : {0, 70, 163, 298}) {
            EXPECT_EQ(rec.Entries[static_cast<std::size_t>(k)].Distribution.str(), "Fixed") << k;
        }
        if (!c.withIni) {
            EXPECT_EQ(after, bytesOf(factory));
        }
        // The project file is sound and keeps its size.
        EXPECT_EQ(base::fileSize(f.projectPath), static_cast<std::int64_t>(kProjectSize));
        EXPECT_FALSE(out.projectRewritten);
    }
}

// The repair of a damaged parameter file from the remembered parameter text
// file keeps every value the text file holds, also values outside the ranges
// the dialogs accept (as an earlier writer may have stored them): they are
// loaded over the factory set and named in one warning, and the repaired
// parameter file holds them.
TEST(StartupRestore, TheRepairKeepsValuesOutsideTheDialogRanges) {
    const model::ParSetRecordT factory = factoryParameters();
    model::ParSetRecordT stored = changedParameters(factory);
    stored.Entries[0].Mean = 7;                  // myHO2, which the factory set has at 6
    stored.RestrictionGravitySewer = -3;         // the dialogs ask for a limit above 0
    stored.RestrictionForceMain = 0;
    stored.DefaultRoughness = -0.5;              // and a roughness of 0 or more
    stored.DefaultOvFlwElevation = 25000;        // and a level within 10000 m
    stored.Entries[161].Mean = -0.001;           // kFric
    const std::string iniText = exchange::writeParameterText(stored, base::decimalSeparator());
    ParFolder f(std::string(100, '\x7f'), iniText);

    base::RecordingMessageSink sink;
    const project::StartupOutcome out = project::StartupRestore(f.dir.path(), sink);

    EXPECT_TRUE(out.parametersImported);
    EXPECT_TRUE(out.parametersRewritten);
    const auto rec = recordFrom<model::ParSetRecordT>(base::readWholeFile(f.parPath));
    // The numbers of the file: 15 significant digits.
    const auto digits15 = [](double x) { return base::formatG(x, 15, 0, '.'); };
    for (const model::ParSetRecordT* r : {static_cast<const model::ParSetRecordT*>(&model::ParSetRecord), &rec}) {
        for (std::size_t k = 0; k < r->Entries.size(); ++k) {
            if (k == 119 || k == 120) continue; // no line carries them
            EXPECT_EQ(digits15(r->Entries[k].Mean), digits15(stored.Entries[k].Mean)) << k;
            EXPECT_EQ(digits15(r->Entries[k].StDev), digits15(stored.Entries[k].StDev)) << k;
            EXPECT_EQ(digits15(r->Entries[k].Min), digits15(stored.Entries[k].Min)) << k;
            EXPECT_EQ(digits15(r->Entries[k].Max), digits15(stored.Entries[k].Max)) << k;
        }
        EXPECT_EQ(r->Entries[0].Mean, 7.0);
        EXPECT_EQ(r->Entries[161].Mean, -0.001);
        EXPECT_EQ(r->RestrictionGravitySewer, -3.0);
        EXPECT_EQ(r->RestrictionForceMain, 0.0);
        EXPECT_EQ(r->DefaultRoughness, -0.5);
        EXPECT_EQ(r->DefaultOvFlwElevation, 25000.0);
        EXPECT_EQ(r->IniHours, 7);
    }
    // The kept copy, then one warning naming the values outside the ranges.
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_NE(sink.entries()[0].text.find("; the parameters are the factory values with those of " + f.iniPath + "."),
              std::string::npos)
        << sink.entries()[0].text;
    const std::string& said = sink.entries()[1].text;
    EXPECT_EQ(sink.entries()[1].kind, base::MsgKind::Warning);
    EXPECT_EQ(said.rfind("The parameter text file " + f.iniPath + " was loaded. Check these lines:", 0), 0u) << said;
    for (const char* key : {"(ini=RestrictionGravitySewer)", "(ini=RestrictionForceMain)", "(ini=DefaultRoughness)",
                            "(ini=DefaultOvFlwElevation)", "(ini=kFric)"})
        EXPECT_NE(said.find(key), std::string::npos) << key << "\n" << said;
}

TEST(StartupRestore, SoundParameterFileIsReadNotRewritten) {
    const model::ParSetRecordT changed = changedParameters(factoryParameters());
    ParFolder f(bytesOf(changed), "");
    backdate(f.parPath);
    const auto stamp = fs::last_write_time(f.parPath);
    model::ParSetRecord = model::ParSetRecordT{};

    base::RecordingMessageSink sink;
    const project::StartupOutcome out = project::StartupRestore(f.dir.path(), sink);

    EXPECT_FALSE(out.parametersRewritten);
    EXPECT_EQ(fs::last_write_time(f.parPath), stamp);
    EXPECT_EQ(bytesOf(model::ParSetRecord), bytesOf(changed));
}

// A parameter file with a byte too many or too few (an editor, a copy cut
// short), a second time over a kept copy, and one whose copy cannot be
// written: no repair ever destroys the user's values.
TEST(StartupRestore, AnUnreadableParameterFileIsKeptBeforeItIsReplaced) {
    const std::string sound = bytesOf(changedParameters(factoryParameters()));
    struct Case {
        const char* name;
        std::string bytes;
        bool copyFails;
        const char* copyName; // "" when no copy can be made
    };
    const Case cases[] = {
        {"a byte appended", sound + "x", false, ".unreadable"},
        {"cut short", sound.substr(0, sound.size() - 1), false, ".unreadable"},
        {"the copy's name taken", sound + "x", false, ".unreadable-2"},
        {"the copy cannot be written", sound + "x", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ParFolder f(c.bytes, "");
        if (std::string(c.copyName) == ".unreadable-2") base::writeFileAtomic(f.parPath + ".unreadable", "earlier");
        if (c.copyFails)
            base::setFileStepHook([](base::FileStep step, const std::string& file) {
                return (step == base::FileStep::Write || step == base::FileStep::Rename) &&
                               file.find(".unreadable") != std::string::npos
                           ? ENOSPC
                           : 0;
            });
        base::RecordingMessageSink sink;
        const project::StartupOutcome out = project::StartupRestore(f.dir.path(), sink);
        base::setFileStepHook(nullptr);

        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(bytesOf(model::ParSetRecord), bytesOf(factoryParameters()));
        if (c.copyFails) {
            EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Error);
            EXPECT_EQ(base::readWholeFile(f.parPath), c.bytes);
            EXPECT_FALSE(out.parametersRewritten);
            continue;
        }
        const std::string copy = f.parPath + c.copyName;
        EXPECT_NE(sink.entries()[0].text.find(copy), std::string::npos) << sink.entries()[0].text;
        EXPECT_EQ(base::readWholeFile(copy), c.bytes);
        EXPECT_EQ(base::readWholeFile(f.parPath), bytesOf(factoryParameters()));
        EXPECT_TRUE(out.parametersRewritten);
    }
}

// A project folder received from elsewhere may name a parameter file
// outside it, or hold a link to one. Such a file is read when it is sound;
// when it is not, it is left as it is (no copy kept, nothing written there),
// the message names it, and the factory set stands in memory.
TEST(StartupRestore, AParameterFileOutsideTheProjectsFolderIsReadButNeverRepaired) {
    const std::string sound = bytesOf(changedParameters(factoryParameters()));
    const std::string thesis(kParSize, 't');
    struct Case {
        const char* name;
        std::string bytes; // of the file outside
        bool throughLink;  // the record names "Harbour.par" beside it, a link to the file outside
    };
    const Case cases[] = {
        {"a sound file outside", sound, false},
        {"an unreadable file outside", thesis, false},
        {"a link in the folder to an unreadable file outside", thesis + "x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir outside;
        const std::string victim = outside.file("thesis.txt");
        base::writeFileAtomic(victim, c.bytes);
        ParFolder f(sound, "");
        if (c.throughLink) {
            fs::remove(f.parPath);
            fs::create_symlink(victim, f.parPath);
        } else {
            auto project = projectRecord(victim);
            base::writeSingleRecord(f.projectPath, project);
        }
        model::ParSetRecord = model::ParSetRecordT{};

        base::RecordingMessageSink sink;
        const project::StartupOutcome out = project::StartupRestore(f.dir.path(), sink);

        EXPECT_FALSE(out.parametersRewritten);
        EXPECT_EQ(base::readWholeFile(victim), c.bytes);
        EXPECT_EQ(std::distance(fs::directory_iterator(outside.path()), fs::directory_iterator()), 1);
        EXPECT_FALSE(fs::exists(f.parPath + ".unreadable"));
        if (c.bytes == sound) {
            EXPECT_TRUE(sink.entries().empty());
            EXPECT_EQ(bytesOf(model::ParSetRecord), sound);
            continue;
        }
        const std::string named = c.throughLink ? f.parPath : victim;
        ASSERT_EQ(sink.entries().size(), 1u);
        EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Warning);
        EXPECT_NE(sink.entries()[0].text.find(named + " cannot be read as a parameter file"), std::string::npos)
            << sink.entries()[0].text;
        EXPECT_NE(sink.entries()[0].text.find("outside the project's folder"), std::string::npos)
            << sink.entries()[0].text;
        EXPECT_EQ(bytesOf(model::ParSetRecord), bytesOf(factoryParameters()));
    }
}

// A parameter text file that cannot be imported does not stop the start-up:
// it is reported once, the factory set stays and is written.
TEST(StartupRestore, FailedImportKeepsFactorySetAndGoesOn) {
    const model::ParSetRecordT factory = factoryParameters();
    std::string iniText = exchange::writeParameterText(changedParameters(factory), base::decimalSeparator());
    // Spoil the value (the fourth field) of the first line.
    std::size_t field = 0;
    for (int tabs = 0; tabs < 3; ++tabs) field = iniText.find('\t', field) + 1;
    const std::size_t fieldEnd = iniText.find('\t', field);
    ASSERT_LT(fieldEnd, iniText.find('\n'));
    iniText.replace(field, fieldEnd - field, "1x7");
    ParFolder f(std::string(100, '\0'), iniText);

    base::RecordingMessageSink sink;
    const project::StartupOutcome out = project::StartupRestore(f.dir.path(), sink);

    // The warning that the damaged file was kept, then the failed import. The
    // warning does not promise the text file's values that never arrived.
    ASSERT_EQ(sink.entries().size(), 2u);
    EXPECT_EQ(sink.entries()[0].kind, base::MsgKind::Warning);
    EXPECT_EQ(sink.entries()[0].text.find("with those of"), std::string::npos) << sink.entries()[0].text;
    EXPECT_NE(sink.entries()[0].text.find("; the parameters are the factory values: the parameter text file " +
                                          f.iniPath + " could not be imported."),
              std::string::npos)
        << sink.entries()[0].text;
    EXPECT_EQ(sink.entries()[1].kind, base::MsgKind::Error);
    EXPECT_NE(sink.entries()[1].text.find("1x7"), std::string::npos) << sink.entries()[1].text;
    EXPECT_FALSE(out.parametersImported);
    EXPECT_TRUE(out.parametersRewritten);
    EXPECT_EQ(bytesOf(model::ParSetRecord), bytesOf(factory));
    EXPECT_EQ(base::readWholeFile(f.parPath), bytesOf(factory));
    EXPECT_TRUE(out.projectExists);
}

// A record that cannot be written is reported; the start-up goes on with the
// repaired record in memory.
TEST(StartupRestore, UnwritableGeneralFileIsReportedAndStartUpGoesOn) {
    TempDir dir;
    fs::create_directory(dir.file("General.dat")); // no file can take its place
    model::ProjectSetupRecord.nPipes = 5;

    base::RecordingMessageSink sink;
    const project::StartupOutcome out = project::StartupRestore(dir.path(), sink);

    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find("General.dat"), std::string::npos);
    EXPECT_FALSE(out.projectExists);
    EXPECT_EQ(model::ProjectSetupRecord.nPipes, 0u);
    EXPECT_EQ(model::ProjectSetupRecord.nSteps, 1u);
    // The failed write left nothing behind.
    EXPECT_EQ(folderContent(dir.path()), std::set<std::string>{"General.dat"});
}

// The commands that depend on files of the project.
TEST(StartupRestore, ReportsWhichProjectFilesExist) {
    struct Case {
        bool water, gas, network, flow, matter, dosing;
    };
    const Case cases[] = {
        {true, true, true, false, true, false},
        {true, false, false, true, false, true},
        {false, true, true, true, true, true},
        {false, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        TempDir dir;
        auto project = projectRecord("");
        auto name = [&](base::ShortStr<255>& field, const char* file, bool create) {
            field.assignUtf8(dir.file(file));
            if (create) base::writeFileAtomic(dir.file(file), "x");
        };
        name(project.WaterHydFile, "Harbour_hydraulics.wHy", c.water);
        name(project.GasHydFile, "Harbour_hydraulics.gHy", c.gas);
        name(project.NetworkFileName, "links.txt", c.network);
        name(project.FlowFileName, "flow.txt", c.flow);
        name(project.MatterFileName, "matter.txt", c.matter);
        name(project.DosingFileName, "dosing.txt", c.dosing);
        base::writeSingleRecord(dir.file("Harbour.cvp"), project);
        base::writeSingleRecord(dir.file("General.dat"), generalRecord(dir.file("Harbour.cvp"), "", ""));

        base::RecordingMessageSink sink;
        const project::StartupOutcome out = project::StartupRestore(dir.path(), sink);

        EXPECT_EQ(out.hydraulicsCacheExists, c.water && c.gas);
        EXPECT_EQ(out.hydraulicsName, "Harbour_hydraulics");
        EXPECT_EQ(out.networkFileExists, c.network);
        EXPECT_EQ(out.flowFileExists, c.flow);
        EXPECT_EQ(out.matterFileExists, c.matter);
        EXPECT_EQ(out.dosingFileExists, c.dosing);
    }
}

TEST(StartupRestore, FileNameHelpers) {
    struct Case {
        const char* path;
        const char* withPar;
        const char* baseName;
    };
    const Case cases[] = {
        {"/data/Harbour.cvp", "/data/Harbour.par", "Harbour"},
        {"C:\\Data\\Harbour.v2.cvp", "C:\\Data\\Harbour.v2.par", "Harbour.v2"},
        {"/data.d/Harbour", "/data.d/Harbour.par", "Harbour"},
        {"Harbour.cvp", "Harbour.par", "Harbour"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(project::changeFileExt(c.path, ".par"), c.withPar) << c.path;
        EXPECT_EQ(project::baseNameWithoutExtension(c.path), c.baseName) << c.path;
    }
}

} // namespace

namespace {

// The remembered project is a copy of another project's folder: start-up takes
// the files beside it, says so once, and writes nothing.
TEST(StartupRestore, ACopiedProjectTakesTheFilesBesideIt) {
    TempDir original, copy;
    auto record = projectRecord(original.file("Harbour.par"));
    record.NetworkFileName.assignUtf8(original.file("links.txt"));
    record.NetworkRecordFile.assignUtf8(original.file("Harbour_links.net"));
    base::writeSingleRecord(original.file("Harbour.cvp"), record);
    for (const char* name : {"links.txt", "Harbour_links.net"}) base::writeFileAtomic(original.file(name), "x");
    fs::copy(original.path(), copy.path(), fs::copy_options::recursive);
    base::writeSingleRecord(copy.file("General.dat"), generalRecord(copy.file("Harbour.cvp"), "", ""));
    const std::string projectBytes = base::readWholeFile(copy.file("Harbour.cvp"));

    base::RecordingMessageSink sink;
    const project::StartupOutcome out = project::StartupRestore(copy.path(), sink);
    EXPECT_FALSE(out.projectRewritten);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_NE(sink.entries()[0].text.find(copy.file("Harbour_links.net")), std::string::npos);
    EXPECT_EQ(model::ProjectSetupRecord.NetworkFileName.utf8(), copy.file("links.txt"));
    EXPECT_EQ(model::ProjectSetupRecord.NetworkRecordFile.utf8(), copy.file("Harbour_links.net"));
    EXPECT_EQ(model::ProjectSetupRecord.FlowFileName.utf8(), "/nowhere/flow.txt"); // no copy explains it
    // The parameter file the copy lacks is its own, not the original's.
    EXPECT_EQ(model::ProjectSetupRecord.ParFileName.utf8(), copy.file("Harbour.par"));
    EXPECT_EQ(base::readWholeFile(copy.file("Harbour.cvp")), projectBytes);
}

} // namespace
