// Creating and opening projects, the parameter file they accept, the close
// handling of the builder, the forced recalculation and the log files.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "base/DateTime.h"
#include "base/RecordFile.h"
#include "model/CurrentProjectRecord.h"
#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/NetworkConversion.h"
#include "project/ProjectBuilder.h"
#include "project/ProjectFiles.h"
#include "support/TempDir.h"

using namespace corvane;
using namespace corvane::buildertest;
using model::CurrentProjectRecord;
using model::ParSetRecord;
using model::ProjectSetupRecord;
using project::CommandResult;

namespace {

// A name whose last component has no extension gets ".cvp" appended. A name ending exactly in
// ".cvp" is kept. Any other extension gives nullopt, including ".CVP" and a ".cvp" followed by a
// further extension.
TEST(ProjectFileName, TakesCvpOrAddsIt) {
    struct Case {
        const char* chosen;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"/p/City", "/p/City.cvp"},
        {"/p/City.cvp", "/p/City.cvp"},
        {"/p.d/City", "/p.d/City.cvp"}, // a dot in the folder is no extension
        {"/p/City.txt", std::nullopt},
        {"/p/City.CVP", std::nullopt}, // compared exactly
        {"/p/City.cvp.bak", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(project::projectFileNameFor(c.chosen), c.result) << c.chosen;
}

class ProjectBuilder : public ::testing::Test {
protected:
    // SetUp calls startIn on a fresh temporary folder for each test, so General.dat and the
    // project files of one test never meet those of another.
    void SetUp() override { startIn(dir.path()); }

    // A project with a converted network.
    void convertedProject(const std::string& name) {
        // The link file is queued as the answer to the file dialog that ConvertLinkFile opens. The
        // sink is cleared afterwards, so a test sees only the messages its own steps produce.
        ASSERT_EQ(project::createProjectFile(dir.file(name + ".cvp"), ui), CommandResult::Done);
        copyFile(fixture("links/links.txt"), dir.file("links.txt"));
        ui.fileAnswers.push_back(dir.file("links.txt"));
        ASSERT_EQ(project::ConvertLinkFile(ui, false), project::ConversionResult::Converted);
        ui.sink.clear();
    }

    // General.dat holds the current-project record. Comparing its bytes before and after an
    // operation shows whether that operation switched the current project.
    std::string general() const { return base::readWholeFile(dir.file("General.dat")); }

    corvane::testing::TempDir dir;
    RecordingBuilderUi ui;
};

TEST_F(ProjectBuilder, CreatingWritesTheProjectAndItsFactoryParameterFile) {
    // The load flags are set and a parameter value is changed in memory first. This shows that
    // creating a project clears the flags and writes the factory set whatever memory held.
    model::NetworkLoaded = model::FlowLoaded = true;
    ParSetRecord.Entries[3].Mean = 123.0; // whatever was in memory before
    ASSERT_EQ(project::createProjectFile(dir.file("City"), ui), CommandResult::Done);
    EXPECT_TRUE(ui.sink.entries().empty());

    EXPECT_EQ(base::fileSize(dir.file("City.cvp")), 11680);
    EXPECT_EQ(base::fileSize(dir.file("City.par")), 118704);
    EXPECT_EQ(project::currentProjectFile(), dir.file("City.cvp"));
    EXPECT_EQ(base::readSingleRecord<model::CurrentProjectRecordT>(dir.file("General.dat")).ProjectFile.utf8(),
              dir.file("City.cvp"));
    EXPECT_EQ(ProjectSetupRecord.ParFileName.utf8(), dir.file("City.par"));
    EXPECT_EQ(ProjectSetupRecord.nSteps, 1u);
    EXPECT_TRUE(ProjectSetupRecord.NetworkFileName.empty());
    // The .cvp file holds exactly the bytes of the in-memory setup record and nothing else.
    EXPECT_EQ(base::readWholeFile(dir.file("City.cvp")), bytesOf(ProjectSetupRecord));
    EXPECT_FALSE(model::NetworkLoaded);
    EXPECT_FALSE(model::FlowLoaded);

    // The parameter file is the factory set.
    model::ParSetRecordT factory{};
    // Swapping the zeroed record in lets setFactoryParameterSet build the factory set in place.
    // Swapping back leaves that set in factory and restores ParSetRecord to what createProjectFile
    // left.
    std::swap(factory, ParSetRecord);
    model::setFactoryParameterSet();
    std::swap(factory, ParSetRecord);
    EXPECT_EQ(base::readWholeFile(dir.file("City.par")), bytesOf(factory));
    EXPECT_EQ(project::projectCaption(), "Project: City");
}

TEST_F(ProjectBuilder, TheSaveDialogIsPresetAndCancellingChangesNothing) {
    ASSERT_EQ(project::createProjectFile(dir.file("City.cvp"), ui), CommandResult::Done);
    const std::string before = general();
    // The recording UI has no queued file answer, so each dialog comes back cancelled. The test
    // then checks what the dialog was preset with.
    EXPECT_EQ(project::ProjectCreate(ui), CommandResult::Cancelled);
    ASSERT_EQ(ui.fileRequests.size(), 1u);
    EXPECT_EQ(ui.fileRequests[0].filter, "Create a new project file (*.cvp)|*.cvp");
    EXPECT_EQ(ui.fileRequests[0].title, "Create a new Corvane project file");
    // The create dialog opens in the working folder with an empty name. The load dialog below is
    // preset with the current project file instead.
    EXPECT_EQ(ui.fileRequests[0].folder, dir.path());
    EXPECT_TRUE(ui.fileRequests[0].fileName.empty());
    EXPECT_EQ(general(), before);

    EXPECT_EQ(project::ProjectLoad(ui), CommandResult::Cancelled);
    ASSERT_EQ(ui.fileRequests.size(), 2u);
    EXPECT_EQ(ui.fileRequests[1].filter, "Load a project file (*.cvp)|*.cvp");
    EXPECT_EQ(ui.fileRequests[1].title, "Open a Corvane project file");
    EXPECT_EQ(ui.fileRequests[1].fileName, dir.file("City.cvp"));
}

TEST_F(ProjectBuilder, ANameWithAnotherExtensionIsRefused) {
    for (const bool create : {true, false}) {
        for (const char* name : {"x.txt", "x.CVP"}) {
            SCOPED_TRACE(std::string(name) + (create ? " create" : " open"));
            // The file gets the same size as the project file written on creation, so the refusal
            // can only come from the extension. Refusing must also leave no current project and no
            // parameter file.
            base::writeFileAtomic(dir.file(name), std::string(11680, '\0'));
            ui.sink.clear();
            const auto result = create ? project::createProjectFile(dir.file(name), ui)
                                       : project::openProjectFile(dir.file(name), ui);
            EXPECT_EQ(result, CommandResult::Refused);
            EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{std::string(project::kExtensionMessage)});
            EXPECT_TRUE(project::currentProjectFile().empty());
            EXPECT_FALSE(base::fileExists(dir.file("x.par")));
        }
    }
}

TEST_F(ProjectBuilder, CreatingOverAProjectAsksAndDeletesItsConvertedFiles) {
    convertedProject("City");
    const auto converted = project::convertedFileNames(ProjectSetupRecord);
    ASSERT_FALSE(converted.empty());
    base::writeFileAtomic(dir.file("City_AutoCalibration.aca"), "targets");
    base::writeFileAtomic(dir.file("City_hydraulics.wHy"), "cache");
    project::storeName(ProjectSetupRecord.WaterHydFile, dir.file("City_hydraulics.wHy"));
    project::writeProjectFile();
    // A snapshot of every file's bytes in the folder, used to prove that answering No writes and
    // deletes nothing.
    const auto files = folderBytes(dir.path());

    // No: nothing is deleted or written.
    ui.sink.script(base::kMbNo);
    EXPECT_EQ(project::createProjectFile(dir.file("City.cvp"), ui), CommandResult::Cancelled);
    ASSERT_EQ(ui.sink.entries().size(), 1u);
    EXPECT_EQ(ui.sink.entries()[0].text, project::kOverwriteQuestion);
    EXPECT_EQ(ui.sink.entries()[0].buttons, unsigned(base::kMbYes | base::kMbNo));
    EXPECT_EQ(folderBytes(dir.path()), files);

    // Yes: the converted files, logs, output points and caches go; the calibration files stay.
    ui.sink.script(base::kMbYes);
    // The network problem-log button is set to red beforehand. Re-creating the project must set it
    // back to WindowText.
    ui.colours[project::BuilderButton::ProblemLogNetwork] = project::FontColour::Red;
    EXPECT_EQ(project::createProjectFile(dir.file("City.cvp"), ui), CommandResult::Done);
    // Every converted file and the hydraulics cache stored in the record are deleted. The
    // calibration files and the source link file survive.
    for (const std::string& f : converted) EXPECT_FALSE(base::fileExists(f)) << f;
    EXPECT_FALSE(base::fileExists(dir.file("City_hydraulics.wHy")));
    EXPECT_TRUE(base::fileExists(dir.file("City_AutoCalibration.aca")));
    EXPECT_TRUE(base::fileExists(dir.file("City_AutoDoseCal.adc")));
    EXPECT_TRUE(base::fileExists(dir.file("links.txt")));
    EXPECT_TRUE(ProjectSetupRecord.NetworkRecordFile.empty());
    EXPECT_TRUE(model::PipeLayout.empty());
    EXPECT_EQ(ui.colours[project::BuilderButton::ProblemLogNetwork], project::FontColour::WindowText);
}

TEST_F(ProjectBuilder, CreatingOverAProjectThatCannotBeWrittenChangesNothing) {
    // Another project with its converted files on disk.
    convertedProject("Other");
    std::vector<std::string> otherFiles;
    for (const std::string& f : project::convertedFileNames(ProjectSetupRecord))
        if (base::fileExists(f)) otherFiles.push_back(f);
    // The other project must have at least five converted files on disk; otherwise the check that
    // none of them is deleted would prove little.
    ASSERT_GE(otherFiles.size(), 5u);
    // The open project, with its network in memory.
    convertedProject("City");
    model::NetworkLoaded = true;
    const auto pipes = model::PipeLayout;
    const std::string record = bytesOf(ProjectSetupRecord);
    const std::string generalBefore = general();
    const auto files = folderBytes(dir.path());
    // The parameter file of the new project cannot be written: a folder stands there.
    std::filesystem::remove(dir.file("Other.par"));
    // Replacing Other.par with a folder makes the write of the new parameter file fail only after
    // the user has answered Yes to the overwrite question.
    std::filesystem::create_directory(dir.file("Other.par"));

    ui.sink.script(base::kMbYes);
    EXPECT_EQ(project::createProjectFile(dir.file("Other.cvp"), ui), CommandResult::Failed);
    for (const std::string& f : otherFiles) EXPECT_TRUE(base::fileExists(f)) << f;
    auto after = folderBytes(dir.path());
    auto expected = files;
    // Other.par was a file when the snapshot was taken and is now a folder, so it is dropped from
    // the expectation. Every other file must be unchanged byte for byte.
    expected.erase("Other.par");
    EXPECT_EQ(after, expected);
    // A failed create must leave the open project's record, General.dat, the pipe layout and the
    // load flag exactly as they were.
    EXPECT_EQ(bytesOf(ProjectSetupRecord), record);
    EXPECT_EQ(project::currentProjectFile(), dir.file("City.cvp"));
    EXPECT_EQ(general(), generalBefore);
    ASSERT_EQ(model::PipeLayout.size(), pipes.size());
    EXPECT_TRUE(model::NetworkLoaded);
}

TEST_F(ProjectBuilder, CreatingOverAProjectDeletesOnlyItsOwnFiles) {
    convertedProject("City");
    // A record whose names point at files that are not the project's own.
    base::writeFileAtomic(dir.file("thesis.docx"), "years of work");
    base::writeFileAtomic(dir.file("Other_links.net"), "another project's pipes");
    // The record now names files that do not belong to the project. Deletion must go by the
    // project's own names, so only files like City_links.nof are removed.
    project::storeName(ProjectSetupRecord.NetworkInfoLogFile, dir.file("thesis.docx"));
    project::storeName(ProjectSetupRecord.NetworkRecordFile, dir.file("Other_links.net"));
    project::writeProjectFile();

    ui.sink.script(base::kMbYes);
    ASSERT_EQ(project::createProjectFile(dir.file("City.cvp"), ui), CommandResult::Done);
    EXPECT_EQ(base::readWholeFile(dir.file("thesis.docx")), "years of work");
    EXPECT_EQ(base::readWholeFile(dir.file("Other_links.net")), "another project's pipes");
    EXPECT_FALSE(base::fileExists(dir.file("City_links.nof"))); // its own files are gone
}

TEST_F(ProjectBuilder, ARecordOfAnotherSystemGetsTheProjectsOwnParameterFile) {
    ASSERT_EQ(project::createProjectFile(dir.file("City.cvp"), ui), CommandResult::Done);
    // The stored parameter file name is a Windows path. On opening, it must be replaced by
    // City.par beside the .cvp.
    ProjectSetupRecord.ParFileName.assign("C:\\Users\\eng\\w.par");
    project::writeProjectFile();
    std::filesystem::remove(dir.file("City.par"));
    // City.par is gone and memory holds -1. After opening, the new City.par must hold the
    // in-memory record, and that record must no longer be the -1 value.
    ParSetRecord.Entries[5].Mean = -1;
    ui.sink.clear();

    ASSERT_EQ(project::openProjectFile(dir.file("City.cvp"), ui), CommandResult::Done);
    EXPECT_EQ(ProjectSetupRecord.ParFileName.utf8(), dir.file("City.par"));
    EXPECT_EQ(base::readWholeFile(dir.file("City.par")), bytesOf(ParSetRecord));
    EXPECT_NE(ParSetRecord.Entries[5].Mean, -1);
    // No file of the foreign name anywhere: neither in the project folder nor in the working folder.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find('\\'), std::string::npos) << e.path();
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::current_path()))
        EXPECT_EQ(e.path().filename().string().find("w.par"), std::string::npos) << e.path();
}

TEST_F(ProjectBuilder, CreatingOverAnUnreadableFileReportsItAndGoesOn) {
    // "short" is not a valid setup record. Creating over it still asks the overwrite question,
    // then reports the format problem, then goes on and writes a full-size project file.
    base::writeFileAtomic(dir.file("Old.cvp"), "short");
    ui.sink.script(base::kMbYes);
    EXPECT_EQ(project::createProjectFile(dir.file("Old.cvp"), ui), CommandResult::Done);
    const auto texts = ui.messageTexts();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], project::kOverwriteQuestion);
    // rfind with position 0 tests whether the text starts with the format message. The message
    // must also name the file.
    EXPECT_EQ(texts[1].rfind(project::kSetupFormatMessage, 0), 0u) << texts[1];
    EXPECT_NE(texts[1].find(dir.file("Old.cvp")), std::string::npos) << texts[1];
    EXPECT_EQ(base::fileSize(dir.file("Old.cvp")), 11680);
}

TEST_F(ProjectBuilder, OpeningReadsTheRecordOfTheFile) {
    convertedProject("City");
    const std::string record = bytesOf(ProjectSetupRecord);
    // Another project in between.
    ASSERT_EQ(project::createProjectFile(dir.file("Other.cvp"), ui), CommandResult::Done);
    model::NetworkLoaded = model::FlowLoaded = true;

    // The name is given without an extension and resolves to City.cvp. A normal open shows no
    // message and clears both load flags.
    ASSERT_EQ(project::openProjectFile(dir.file("City"), ui), CommandResult::Done);
    EXPECT_TRUE(ui.sink.entries().empty());
    EXPECT_EQ(bytesOf(ProjectSetupRecord), record);
    EXPECT_EQ(project::currentProjectFile(), dir.file("City.cvp"));
    EXPECT_EQ(base::readSingleRecord<model::CurrentProjectRecordT>(dir.file("General.dat")).ProjectFile.utf8(),
              dir.file("City.cvp"));
    EXPECT_FALSE(model::NetworkLoaded);
    EXPECT_FALSE(model::FlowLoaded);
}

TEST_F(ProjectBuilder, AProjectThatCannotBeOpenedChangesNothing) {
    convertedProject("City");
    model::NetworkLoaded = model::FlowLoaded = true;
    const std::string record = bytesOf(ProjectSetupRecord);
    const std::string parameters = bytesOf(ParSetRecord);
    const std::string generalBefore = general();
    std::string damaged(11680, '\0');
    damaged[11672] = 7; // a Boolean that is neither 0 nor 1
    struct Case {
        const char* name;
        std::string bytes;
        std::string_view message;
    };
    const Case cases[] = {
        {"shorter than a record", std::string(11679, '\0'), project::kSetupFormatMessage},
        {"a damaged record", damaged, project::kSetupFormatMessage},
        // A sound record with a few bytes behind it is no project file either.
        {"longer than a record", record + "xyz", project::kSetupFormatMessage},
        {"missing", "", project::kNoSuchProjectMessage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // &c - cases is the index of the case, so each case uses its own file, Bad0.cvp to
        // Bad3.cvp.
        const std::string path = dir.file(std::string("Bad") + std::to_string(&c - cases) + ".cvp");
        // The "missing" case writes no file, so openProjectFile must report kNoSuchProjectMessage.
        if (!c.bytes.empty()) base::writeFileAtomic(path, c.bytes);
        ui.sink.clear();
        // Whatever the fault, the open must leave the current project, both records, General.dat
        // and the load flags untouched, and must leave the bad file as it was.
        EXPECT_NE(project::openProjectFile(path, ui), CommandResult::Done);
        const auto texts = ui.messageTexts();
        ASSERT_EQ(texts.size(), 1u);
        // The message, and for a file that exists the file and its problem.
        EXPECT_EQ(texts[0].rfind(c.message, 0), 0u) << texts[0];
        if (!c.bytes.empty()) {
            EXPECT_NE(texts[0].find(path), std::string::npos) << texts[0];
            EXPECT_EQ(base::readWholeFile(path), c.bytes) << "the file is left as it was";
        }
        EXPECT_EQ(general(), generalBefore);
        EXPECT_EQ(project::currentProjectFile(), dir.file("City.cvp"));
        EXPECT_EQ(bytesOf(ProjectSetupRecord), record);
        EXPECT_EQ(bytesOf(ParSetRecord), parameters);
        EXPECT_TRUE(model::NetworkLoaded);
        EXPECT_TRUE(model::FlowLoaded);
    }
}

TEST_F(ProjectBuilder, OpeningACopiedFolderTakesTheFilesBesideItsProjectFile) {
    convertedProject("City");
    // A text file of another folder that the copy does not hold stays named.
    corvane::testing::TempDir elsewhere;
    base::writeFileAtomic(elsewhere.file("matter.txt"), "x");
    ProjectSetupRecord.MatterFileName.assignUtf8(elsewhere.file("matter.txt"));
    project::writeProjectFile();
    corvane::testing::TempDir copy;
    // The copy holds the same relative names, but the record inside it still points into the
    // original folder.
    std::filesystem::copy(dir.path(), copy.path(), std::filesystem::copy_options::recursive);
    ui.sink.clear();

    ASSERT_EQ(project::openProjectFile(copy.file("City.cvp"), ui), CommandResult::Done);
    const auto texts = ui.messageTexts();
    // Opening the copy rewrites each path that points into the original folder to the same name in
    // the copy, and lists every rewrite as "old -> new" in a single message. The matter file lies
    // outside the original folder and keeps its path.
    ASSERT_EQ(texts.size(), 1u) << "said once";
    EXPECT_NE(texts[0].find(dir.file("City_links.net") + " -> " + copy.file("City_links.net")), std::string::npos)
        << texts[0];
    const auto& r = ProjectSetupRecord;
    EXPECT_EQ(r.ParFileName.utf8(), copy.file("City.par"));
    EXPECT_EQ(r.NetworkFileName.utf8(), copy.file("links.txt"));
    EXPECT_EQ(r.NetworkRecordFile.utf8(), copy.file("City_links.net"));
    EXPECT_EQ(r.CalcOrderFile.utf8(), copy.file("City_links.ord"));
    EXPECT_EQ(r.MatterFileName.utf8(), elsewhere.file("matter.txt"));
    // The original's own project opens as it is, without a word.
    ui.sink.clear();
    // The original project's paths already point beside its own file, so nothing is rewritten and
    // nothing is said.
    ASSERT_EQ(project::openProjectFile(dir.file("City.cvp"), ui), CommandResult::Done);
    EXPECT_TRUE(ui.sink.entries().empty());
    EXPECT_EQ(ProjectSetupRecord.NetworkRecordFile.utf8(), dir.file("City_links.net"));
}

TEST_F(ProjectBuilder, OpeningAcceptsTheParameterFileByTheStartUpRule) {
    ASSERT_EQ(project::createProjectFile(dir.file("City.cvp"), ui), CommandResult::Done);
    model::ParSetRecordT factory = ParSetRecord;
    // A parameter text file the project remembers, holding one changed value.
    model::ParSetRecordT changed = factory;
    changed.Entries[5].Mean = 42.125;
    base::writeFileAtomic(dir.file("City.ini"), exchange::writeParameterText(changed, '.'));

    struct Case {
        const char* name;
        std::optional<std::string> parBytes; // nothing: no parameter file
        bool rememberText;
        double entry5; // the value entry 5 ends with
    };
    model::ParSetRecordT own = factory;
    own.Entries[5].Mean = 7.5;
    // A parameter file of exactly one record is used as it stands. Otherwise the remembered text
    // file is used if there is one, and the factory set if not.
    const Case cases[] = {
        {"exactly one record", bytesOf(own), true, 7.5},
        {"missing, no text file", std::nullopt, false, factory.Entries[5].Mean},
        {"missing, text file remembered", std::nullopt, true, 42.125},
        {"longer than a record", bytesOf(own) + "x", true, 42.125},
        {"shorter than a record", bytesOf(own).substr(0, 1000), false, factory.Entries[5].Mean},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The project on disk remembers the text file, or not.
        ProjectSetupRecord.ParTextFileName.assign(c.rememberText ? dir.file("City.ini") : "");
        project::writeProjectFile();
        std::filesystem::remove(dir.file("City.par"));
        if (c.parBytes) base::writeFileAtomic(dir.file("City.par"), *c.parBytes);
        ParSetRecord.Entries[5].Mean = -1; // what an earlier project left in memory
        ui.sink.clear();

        ASSERT_EQ(project::openProjectFile(dir.file("City.cvp"), ui), CommandResult::Done);
        // A file that is there but cannot be used is kept beside it, with one warning.
        const bool unusable = c.parBytes && c.parBytes->size() != bytesOf(own).size();
        if (unusable) {
            ASSERT_EQ(ui.sink.entries().size(), 1u) << ::testing::PrintToString(ui.messageTexts());
            const std::string& text = ui.sink.entries()[0].text;
            // The warning contains " kept as <copy>;". The 9 skipped characters are " kept as ",
            // and the path runs up to the first ';'. The copy must hold the rejected bytes; it is
            // removed so later cases start clean.
            const std::string copy = text.substr(text.find(" kept as ") + 9, text.find(';') - text.find(" kept as ") - 9);
            EXPECT_EQ(base::readWholeFile(copy), *c.parBytes);
            std::filesystem::remove(copy);
        } else {
            EXPECT_TRUE(ui.sink.entries().empty()) << ::testing::PrintToString(ui.messageTexts());
        }
        EXPECT_EQ(ParSetRecord.Entries[5].Mean, c.entry5);
        // The parameter file holds one record: the one in memory.
        EXPECT_EQ(base::readWholeFile(dir.file("City.par")), bytesOf(ParSetRecord));
    }
}

TEST_F(ProjectBuilder, ClosingStoresTheFlowFileAgeAndTheCacheNames) {
    convertedProject("City");
    // A converted flow file of a known age.
    base::writeFileAtomic(dir.file("City_flows.flw"), "");
    project::storeName(ProjectSetupRecord.FlowRecordFile, dir.file("City_flows.flw"));
    ProjectSetupRecord.HydraulicsStamp = 45000.5;
    ProjectSetupRecord.FlowFileAge = 45000.5;
    project::writeProjectFile();
    base::DateTime age = 0;
    ASSERT_TRUE(base::fileAge(dir.file("City_flows.flw"), age));

    // ForceRecalc zeroes the flow-file age and the hydraulics stamp in memory only. The project
    // file still holds 45000.5 until the builder is closed.
    project::ForceRecalc();
    EXPECT_EQ(ProjectSetupRecord.FlowFileAge, 0.0);
    EXPECT_EQ(ProjectSetupRecord.HydraulicsStamp, 0.0);
    // Only memory changed.
    EXPECT_EQ(base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("City.cvp")).HydraulicsStamp, 45000.5);

    // Closing writes the record with the flow file's actual modification age, keeps the stamp at
    // 0, and stores the water and gas cache names built from the project name. It returns the
    // caption built from the hydraulics name.
    const auto caption = project::closeBuilder(false, ui.sink);
    ASSERT_TRUE(caption);
    EXPECT_EQ(*caption, "Hydraulic file: City_hydraulics");
    EXPECT_TRUE(ui.sink.entries().empty());
    const auto stored = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("City.cvp"));
    EXPECT_EQ(stored.FlowFileAge, age);
    EXPECT_EQ(stored.HydraulicsStamp, 0.0);
    EXPECT_EQ(stored.WaterHydFile.utf8(), dir.file("City_hydraulics.wHy"));
    EXPECT_EQ(stored.GasHydFile.utf8(), dir.file("City_hydraulics.gHy"));

    // Without the flow file the age is 0; a changed flow-variation box is reported and changes nothing.
    std::filesystem::remove(dir.file("City_flows.flw"));
    // The flow file is now missing, so the stored age becomes 0. Passing true produces
    // kFlowVariationChangedMessage but leaves FlowVariation false.
    ASSERT_TRUE(project::closeBuilder(true, ui.sink));
    EXPECT_EQ(ui.messageTexts(), std::vector<std::string>{std::string(project::kFlowVariationChangedMessage)});
    const auto again = base::readSingleRecord<model::ProjectSetupRecordT>(dir.file("City.cvp"));
    EXPECT_EQ(again.FlowFileAge, 0.0);
    EXPECT_FALSE(again.FlowVariation);
}

TEST_F(ProjectBuilder, ClosingWithoutAProjectWritesNothing) {
    const auto files = folderBytes(dir.path());
    // With no project open, closeBuilder returns no caption, shows nothing and writes no file.
    EXPECT_FALSE(project::closeBuilder(true, ui.sink));
    EXPECT_TRUE(ui.sink.entries().empty());
    EXPECT_EQ(folderBytes(dir.path()), files);
}

TEST_F(ProjectBuilder, LogButtonsShowOnlyExistingLogs) {
    convertedProject("City");
    using project::BuilderButton;
    // A log is offered only when the record names it and the file exists. An unnamed log, or a
    // named log missing from disk, gives nothing.
    EXPECT_EQ(project::logFileToShow(BuilderButton::InfoLogNetwork), dir.file("City_links.pn1"));
    EXPECT_EQ(project::logFileToShow(BuilderButton::ProblemLogNetwork), dir.file("City_links.pn2"));
    EXPECT_FALSE(project::logFileToShow(BuilderButton::InfoLogFlow)); // no name
    project::storeName(ProjectSetupRecord.FlowProblemLogFile, dir.file("City_flows.pf2"));
    EXPECT_FALSE(project::logFileToShow(BuilderButton::ProblemLogFlow)); // named, missing
    base::writeFileAtomic(dir.file("City_flows.pf2"), "x\r\n");
    EXPECT_EQ(project::logFileToShow(BuilderButton::ProblemLogFlow), dir.file("City_flows.pf2"));
}

} // namespace

// The results in memory belong to the project that was run: creating,
// converting and opening a project each forget them.
TEST_F(ProjectBuilder, CreatingConvertingAndOpeningForgetTheLastRunsResults) {
    // Simulates a finished run by replacing the results with a fresh record marked valid before
    // each step.
    const auto ranAlready = [] {
        model::LastRunResults = model::RunResultsRecord{};
        model::LastRunResults.valid = true;
    };
    ranAlready();
    // convertedProject both creates and converts. The next two steps check converting alone and
    // then opening alone.
    convertedProject("City"); // creates, then converts
    EXPECT_FALSE(model::LastRunResults.valid);
    ranAlready();
    copyFile(fixture("links/links.txt"), dir.file("links.txt"));
    ui.fileAnswers.push_back(dir.file("links.txt"));
    ASSERT_EQ(project::ConvertLinkFile(ui, false), project::ConversionResult::Converted);
    EXPECT_FALSE(model::LastRunResults.valid);
    ranAlready();
    ASSERT_EQ(project::openProjectFile(dir.file("City.cvp"), ui), CommandResult::Done);
    EXPECT_FALSE(model::LastRunResults.valid);
}
