// Every window command that writes a file under a name the user chooses,
// driven offscreen after a run with the save dialog answered by the test: a
// name that is one of the project's own files (a converted file, the
// parameter file, the hydraulics cache, the project file, an input text, the
// calibration file, a parameter text file exported earlier, and the same
// files spelled another way), one of the files the program keeps beside the
// project file (its log, its lock, its commit and snapshot journals), and a
// symbolic link that leads to an own file not there are refused with the
// export's message before anything is written, and the file keeps its
// bytes; any other name is written, through a symbolic link the user put
// there too, whether the file it leads to exists or not. Another project's
// files in that folder are refused the same way. "Write an air flow file"
// writes the project's air-flow text again in each round with Brisko.
#include <QAction>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "automation/forms/AutoCalForm.h"
#include "automation/forms/CorrosionScenariousForm.h"
#include "automation/forms/DoseCalibrateForm.h"
#include "automation/forms/FindLengthsForm.h"
#include "automation/forms/StoOutputForm.h"
#include "base/FileIO.h"
#include "base/Paths.h"
#include "gis/forms/QGISForm.h"
#include "map/PickState.h"
#include "map/PipeNameIndex.h"
#include "model/Globals.h"
#include "project/CommitJournal.h"
#include "project/OwnFiles.h"
#include "project/ProjectFiles.h"
#include "project/ProjectLock.h"
#include "reports/FlowPathFile.h"
#include "reports/ResultsTable.h"
#include "reports/forms/ShowCharacteristicsForm.h"
#include "reports/forms/WriteFlowPathToFileForm.h"
#include "reports/forms/WriteOutputTxtFileForm.h"
#include "ui/main/MainFormFixture.h"
#include "ventilation/BriskoReadBack.h"
#include "ventilation/forms/BriskoForm.h"

using namespace corvane;

namespace {

class ChosenFileNames;

// A window command that writes under a chosen name.
struct Writer {
    const char* name;
    // The extension of a name it writes as chosen.
    const char* extension;
    // The file it writes for the name chosen (empty: it writes nothing and says nothing).
    std::string (*written)(const std::string& chosen);
    // Runs the command once; the chooser holds the name to answer.
    void (*write)(ChosenFileNames& t);
};

std::string asChosen(const std::string& chosen) { return chosen; }
std::string withTxtWhenBare(const std::string& chosen) {
    return base::hasExtension(chosen) ? chosen : chosen + ".txt";
}

class ChosenFileNames : public corvane::testing::MainFormWithBuilder, public ::testing::WithParamInterface<Writer> {
public:
    using MainFormWithBuilder::form;

    void SetUp() override {
        MainFormWithBuilder::SetUp();
        form->setFileChooser(&chooser);
        outputDialog = std::make_unique<ui::TCV_WriteOutputTxtFileForm>(form.get());
        form->setOutputDialog([this] { outputDialog->show(); });
        flowPathWindow = std::make_unique<ui::TCV_WriteFlowPathToFileForm>(form.get());
        characteristics = std::make_unique<ui::TCV_ShowCharacteristicsForm>(form.get());
        lengths = std::make_unique<ui::TCV_FindLengthsForm>(form.get(), form.get());
        corrosion = std::make_unique<ui::TCV_CorrosionScenariousForm>(form.get(), form.get());
        stoOutput = std::make_unique<ui::TCV_StoOutputForm>(*form);
        autoCal = std::make_unique<ui::TCV_AutoCalForm>(form.get(), &sink, &chooser);
        doseCal = std::make_unique<ui::TCV_DoseCalibrateForm>(*form, [] {});
        qgis = std::make_unique<ui::TCV_QGISform>(form.get());
        brisko = std::make_unique<ui::TCV_BriskoForm>(form.get(), &sink);
        brisko->setSaveChooser([this](const std::string&, const std::string&, const std::string&,
                                      const std::string&) { return chooser.chooseFileToSave({}); });
        convertedProject();
        form->RunBitBtn->click();
        ASSERT_GT(form->PipeListBox->count(), 0);
        // The path P1 to P9 shown, for the path's files.
        choosePipe("P1");
        form->FromPipeBitBtn->click();
        choosePipe("P9");
        form->ToPipeBitBtn->click();
        form->FromToPipeCalcSpeedButton->click();
        ASSERT_TRUE(map::FlowPathShown);
        for (const auto& e : sink.entries()) ADD_FAILURE() << e.text;
        sink.clear();
    }
    void TearDown() override {
        brisko.reset();
        qgis.reset();
        doseCal.reset();
        autoCal.reset();
        stoOutput.reset();
        corrosion.reset();
        lengths.reset();
        characteristics.reset();
        flowPathWindow.reset();
        outputDialog.reset();
        form->setFileChooser(nullptr);
        reports::OutputFlags.fill(false);
        MainFormWithBuilder::TearDown();
    }
    void choosePipe(const char* name) {
        for (std::size_t p = 0; p < model::PipeLayout.size(); ++p)
            if (model::PipeLayout[p].PipeName.view() == name)
                form->PipeListBox->setCurrentRow(static_cast<int>(*map::focusRow(static_cast<std::int32_t>(p))));
    }
    // The text of every message since `from`.
    std::vector<std::string> messagesFrom(std::size_t from) const {
        std::vector<std::string> texts;
        for (std::size_t k = from; k < sink.entries().size(); ++k) texts.push_back(sink.entries()[k].text);
        return texts;
    }
    // The writer run with the name `chosen`, which it must refuse with the
    // export's message naming `named` (the name it writes, with links at it
    // not followed) before a byte is written there.
    void expectRefused(const Writer& w, const std::string& chosen, const std::string& named) {
        SCOPED_TRACE(chosen);
        const bool existed = std::filesystem::exists(std::filesystem::symlink_status(named));
        const std::string before = base::fileExists(named) ? base::readWholeFile(named) : std::string();
        const std::size_t from = sink.entries().size();
        chooser.answers.push_back(chosen);
        w.write(*this);
        EXPECT_TRUE(chooser.answers.empty()) << "the save dialog was not shown";
        chooser.answers.clear();
        EXPECT_EQ(messagesFrom(from), std::vector<std::string>{project::ownProjectFileMessage(named)});
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(named)), existed);
        if (base::fileExists(named)) {
            EXPECT_TRUE(base::readWholeFile(named) == before) << "its bytes were changed";
        }
    }

    std::unique_ptr<ui::TCV_WriteOutputTxtFileForm> outputDialog;
    std::unique_ptr<ui::TCV_WriteFlowPathToFileForm> flowPathWindow;
    std::unique_ptr<ui::TCV_ShowCharacteristicsForm> characteristics;
    std::unique_ptr<ui::TCV_FindLengthsForm> lengths;
    std::unique_ptr<ui::TCV_CorrosionScenariousForm> corrosion;
    std::unique_ptr<ui::TCV_StoOutputForm> stoOutput;
    std::unique_ptr<ui::TCV_AutoCalForm> autoCal;
    std::unique_ptr<ui::TCV_DoseCalibrateForm> doseCal;
    std::unique_ptr<ui::TCV_QGISform> qgis;
    std::unique_ptr<ui::TCV_BriskoForm> brisko;
};

const Writer kWriters[] = {
    {"ResultsTable", ".prn", asChosen,
     [](ChosenFileNames& t) {
         t.form->Writeoutputtotextfile1->trigger();
         t.outputDialog->OKBitBtn->click();
     }},
    {"FlowPathData", ".prn", [](const std::string& c) { return reports::flowPathFileName(c); },
     [](ChosenFileNames& t) { t.flowPathWindow->WriteFlowPathToTextBitBtn->click(); }},
    {"SavedPipes", ".txt", withTxtWhenBare,
     [](ChosenFileNames& t) { t.characteristics->SavePipesBitBtn->click(); }},
    {"Graph", ".svg", asChosen, [](ChosenFileNames& t) { t.form->Plotgraphtoenhancedmetafile1->trigger(); }},
    {"PathPipeNames", ".txt", withTxtWhenBare, [](ChosenFileNames& t) { t.form->Plotflowpathtofile1->trigger(); }},
    {"PathProfile", ".txt", withTxtWhenBare, [](ChosenFileNames& t) { t.form->Plotpipeprofiletofile1->trigger(); }},
    {"HydraulicCalculation", ".wHy",
     // The project's own pair by its own name is the project's: nothing is copied then.
     [](const std::string& c) {
         return c == model::ProjectSetupRecord.WaterHydFile.utf8() ? std::string() : base::withExtension(c, ".wHy");
     },
     // The menu item is enabled at start-up when the cache is there; its handler is what it runs.
     [](ChosenFileNames& t) { t.form->Saveahydrauliccalculation1Click(); }},
    {"LengthStatistics", ".txt",
     [](const std::string& c) { return std::filesystem::absolute(c).lexically_normal().string(); }, [](ChosenFileNames& t) { t.lengths->SaveToFileBitBtn->click(); }},
    {"StochasticOutputPoints", ".pls", asChosen, [](ChosenFileNames& t) { t.stoOutput->SaveSetBitBtn->click(); }},
    {"CorrosionScenario", ".cos", [](const std::string& c) { return base::hasExtension(c) ? c : c + ".cos"; },
     [](ChosenFileNames& t) { t.corrosion->SaveScenarioBitBtn->click(); }},
    {"CorrosionGrid", ".grd", [](const std::string& c) { return base::hasExtension(c) ? c : c + ".grd"; },
     [](ChosenFileNames& t) { t.corrosion->BitBtn2->click(); }},
    {"CalibrationTargets", ".txt",
     [](const std::string& c) { return c.find(".txt") == std::string::npos ? c + ".txt" : c; },
     [](ChosenFileNames& t) { t.autoCal->SaveDataBitBtn->click(); }},
    {"DoseCalibrationDataset", ".adc",
     [](const std::string& c) { return std::filesystem::path(c).replace_extension(".adc").string(); },
     [](ChosenFileNames& t) { t.doseCal->SaveDatasetBitBtn->click(); }},
    {"MapTransformation", ".pam",
     [](const std::string& c) { return std::filesystem::path(c).replace_extension(".pam").string(); },
     [](ChosenFileNames& t) { t.qgis->SaveSettingsBitBtn->click(); }},
    {"NodeVents", ".prn", asChosen, [](ChosenFileNames& t) { t.brisko->SaveNodeFileBitBtn->click(); }},
    {"AirFlowFile", ".txt", withTxtWhenBare, [](ChosenFileNames& t) { t.brisko->WriteCVairFlowFileBitBtn->click(); }},
};

TEST_P(ChosenFileNames, AProjectsOwnFileIsRefusedAndAnotherNameWritten) {
    const Writer& w = GetParam();
    auto& r = model::ProjectSetupRecord;
    // A parameter text file exported earlier under a name of this kind is the project's too.
    const std::string parameterText = dir.file(std::string("parameters") + w.extension);
    base::writeFileAtomic(parameterText, "ini=exported earlier\r\n");
    r.ParTextFileName.assignUtf8(parameterText);
    const auto respelt = [&](const std::string& path) {
        return dir.path() + "/./" + std::filesystem::path(path).filename().string();
    };
    const std::vector<std::string> own = {r.FlowRecordFile.utf8(),        r.ParFileName.utf8(),
                                          r.WaterHydFile.utf8(),          project::currentProjectFile(),
                                          r.NetworkFileName.utf8(),       r.DoseCalFile.utf8(),
                                          parameterText,                  respelt(r.FlowRecordFile.utf8()),
                                          respelt(r.WaterHydFile.utf8()), respelt(r.ParFileName.utf8())};
    std::size_t refused = 0;
    for (const std::string& name : own) {
        const std::string target = w.written(name);
        if (name.empty() || target != name) continue;
        SCOPED_TRACE(name);
        const bool existed = base::fileExists(name);
        const std::string before = existed ? base::readWholeFile(name) : std::string();
        const std::size_t from = sink.entries().size();
        chooser.answers.push_back(name);
        w.write(*this);
        EXPECT_TRUE(chooser.answers.empty()) << "the save dialog was not shown";
        const std::vector<std::string> said = messagesFrom(from);
        EXPECT_EQ(said, std::vector<std::string>{project::ownProjectFileMessage(name)});
        ASSERT_EQ(base::fileExists(name), existed);
        if (existed) {
            EXPECT_TRUE(base::readWholeFile(name) == before) << "its bytes were changed";
        }
        chooser.answers.clear();
        ++refused;
    }
    // At least the parameter text; every file of the project whose name the command keeps.
    EXPECT_GE(refused, 1u);

    const std::string mine = dir.file(std::string("mine") + w.extension);
    const std::size_t from = sink.entries().size();
    chooser.answers.push_back(mine);
    w.write(*this);
    EXPECT_TRUE(base::fileExists(w.written(mine)));
    for (const std::string& text : messagesFrom(from)) EXPECT_EQ(text.find("own files"), std::string::npos) << text;
}

// The files the program keeps beside the real project file: its log (with
// the history of its recoveries), its lock and its commit and snapshot
// journals (which the next command would find and act on).
TEST_P(ChosenFileNames, TheLogLockAndJournalsAreRefused) {
    const Writer& w = GetParam();
    const std::string real = project::realProjectPath(project::currentProjectFile());
    const std::string log = project::projectLogPath(real);
    base::writeFileAtomic(log, "2026-01-02 03:04:05\tA commit cut short was finished.\n");
    std::size_t refused = 0;
    for (const std::string& name : {log, project::lockPathFor(real), project::journalPathFor(real),
                                    project::snapshotJournalPathFor(real)}) {
        // (A command that gives the file its own extension never writes these names.)
        if (w.written(name) != name) continue;
        expectRefused(w, name, name);
        ++refused;
    }
    EXPECT_EQ(refused, w.written(log) == log ? 4u : 0u);
    EXPECT_FALSE(base::fileExists(project::journalPathFor(real)));
    EXPECT_FALSE(base::fileExists(project::snapshotJournalPathFor(real)));
}

// A symbolic link the user chose is written through, to the file it leads
// to, whether that exists yet or not; the link stays.
TEST_P(ChosenFileNames, ALinkTheUserChoseIsWrittenThrough) {
    const Writer& w = GetParam();
    const std::string chosen = dir.file(std::string("linked") + w.extension);
    const std::string at = w.written(chosen);
    std::filesystem::create_directory(dir.file("mine"));
    const std::string target = dir.file("mine/target" + std::filesystem::path(at).extension().string());
    std::filesystem::create_symlink("mine/" + std::filesystem::path(target).filename().string(), at);
    // Runs the writer; a question whether to replace the file is answered
    // with its affirmative button. No message says that a link is refused.
    const auto writeThrough = [&] {
        const std::size_t from = sink.entries().size();
        chooser.answers.push_back(chosen);
        w.write(*this);
        for (std::size_t k = from; k < sink.entries().size(); ++k) {
            const auto& e = sink.entries()[k];
            EXPECT_EQ(e.text.find("symbolic link"), std::string::npos) << e.text;
            EXPECT_EQ(e.text.find("own files"), std::string::npos) << e.text;
            if (e.kind == base::MsgKind::Confirmation && e.answer != base::kMbYes && e.answer != base::kMbOk) {
                sink.script((e.buttons & base::kMbYes) ? base::kMbYes : base::kMbOk);
                chooser.answers.push_back(chosen);
                w.write(*this);
                break;
            }
        }
        EXPECT_TRUE(std::filesystem::is_symlink(at));
    };
    {
        SCOPED_TRACE("the target not there yet");
        writeThrough();
        EXPECT_TRUE(base::fileExists(target));
    }
    {
        SCOPED_TRACE("the target there");
        base::writeFileAtomic(target, "earlier");
        writeThrough();
        ASSERT_TRUE(base::fileExists(target));
        EXPECT_NE(base::readWholeFile(target), "earlier");
    }
}

// A link the user chose that leads to an own file which is not there (the
// sediment sections of a project without a sediment file, the dosing plan
// of a project without dosing): judged by where it leads, and refused.
TEST_P(ChosenFileNames, ADanglingLinkToAMissingOwnFileIsRefused) {
    const Writer& w = GetParam();
    const auto& r = model::ProjectSetupRecord;
    for (const std::string& missing :
         {r.SedShapeRecordFile.utf8(),
          project::defaultDosingPlanName(r.NetworkFileName.utf8(), project::currentProjectFile())}) {
        ASSERT_FALSE(std::filesystem::exists(missing)) << missing;
        const std::string chosen =
            dir.file("dangling-" + std::filesystem::path(missing).filename().string() + w.extension);
        const std::string at = w.written(chosen);
        std::filesystem::create_symlink(missing, at);
        expectRefused(w, chosen, at);
        EXPECT_FALSE(std::filesystem::exists(missing));
    }
}

// Another project's files in the folder of the chosen name: its project
// file, the files its naming rule gives (not there yet), its journal, lock
// and log, the files the naming rule gives a project file that cannot be
// read, and a project file of any name (here one of the writer's extension);
// refused as the open project's own.
TEST_P(ChosenFileNames, AnotherProjectsFilesInTheFolderAreRefused) {
    const Writer& w = GetParam();
    const std::string other = dir.file("Other.cvp");
    std::filesystem::copy_file(project::currentProjectFile(), other);
    const std::string record = dir.file(std::string("Record") + w.extension);
    std::filesystem::copy_file(project::currentProjectFile(), record);
    base::writeFileAtomic(dir.file("Broken.cvp"), "no project");
    std::size_t refused = 0;
    for (const std::string& name :
         {other, dir.file("Other.par"), dir.file("Other_links.net"), dir.file("Other_hydraulics.wHy"),
          project::journalPathFor(other), project::lockPathFor(other), project::projectLogPath(other),
          dir.file("Broken.par"), dir.file("Broken_links.net"), record}) {
        if (w.written(name) != name) continue;
        expectRefused(w, name, name);
        ++refused;
    }
    EXPECT_GE(refused, 1u);
    EXPECT_FALSE(std::filesystem::exists(dir.file("Other_links.net")));
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ChosenFileNames, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& p) { return std::string(p.param.name); });

} // namespace

namespace {

// The round trip with Brisko in the window, twice: its output loaded, "Write
// an air flow file" answered with the name it proposes in the folder it
// opens in (the project's name and " Air Flow.txt" beside the network text),
// the file converted by the builder; from the second round on that name is
// the project's own air-flow text, and it is written again.
class ChosenAirFlowText : public ChosenFileNames {};

TEST_F(ChosenAirFlowText, TheProposedNameIsWrittenAgainInEveryRound) {
    std::string proposedPath;
    brisko->setSaveChooser([&](const std::string& folder, const std::string&, const std::string& proposed,
                               const std::string&) {
        proposedPath = (std::filesystem::path(folder) / proposed).string();
        return std::optional<std::string>(proposedPath);
    });
    const std::string heads = "ASSET_ID\tus_node_id\tds_node_id\tq_pipe\tu\tq_vent\tp_up\tp_dn\tu_err\n";
    const std::string first = model::PipeLayout[0].PipeName.utf8();
    for (const char* flow : {"0.5", "0.25", "0.125"}) {
        SCOPED_TRACE(flow);
        base::writeFileAtomic(dir.file("brisko.txt"), heads + first + "\tN1\tN2\t" + flow +
                                                          "\t1\t0.01\t101000\t100900\t0.25\n");
        ventilation::BriskoLoadOptions options;
        const ventilation::BriskoLoadResult loaded = ventilation::GetBKoutput({dir.file("brisko.txt")}, options, sink);
        ASSERT_EQ(loaded.filesLoaded, 1u);
        sink.clear();
        brisko->WriteCVairFlowFileBitBtn->click();
        for (const std::string& text : messagesFrom(0)) ADD_FAILURE() << text;
        ASSERT_EQ(proposedPath, dir.file("Town Air Flow.txt"));
        const std::string text = base::readWholeFile(proposedPath);
        EXPECT_NE(text.find(first + "\t" + flow), std::string::npos) << text;
        chooser.answers.push_back(proposedPath);
        builder->ConvertGasFlowBitBtn->click();
        ASSERT_EQ(model::ProjectSetupRecord.AirFlowFileName.utf8(), proposedPath);
        sink.clear();
    }
}

} // namespace
