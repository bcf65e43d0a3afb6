// Every window command that writes a file under a name the user chooses,
// driven offscreen after a run with the save dialog answered by the test: a
// name that is one of the project's own files (a converted file, the
// parameter file, the hydraulics cache, the project file, an input text, the
// calibration file, a parameter text file exported earlier, and the same
// files spelled another way) is refused with the export's message before
// anything is written, and the file keeps its bytes; any other name is
// written.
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
#include "project/ProjectFiles.h"
#include "reports/FlowPathFile.h"
#include "reports/ResultsTable.h"
#include "reports/forms/ShowCharacteristicsForm.h"
#include "reports/forms/WriteFlowPathToFileForm.h"
#include "reports/forms/WriteOutputTxtFileForm.h"
#include "ui/main/MainFormFixture.h"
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

INSTANTIATE_TEST_SUITE_P(EveryWriter, ChosenFileNames, ::testing::ValuesIn(kWriters),
                         [](const ::testing::TestParamInfo<Writer>& p) { return std::string(p.param.name); });

} // namespace
