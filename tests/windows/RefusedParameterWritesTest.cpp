// Every window command that writes the parameter set, on a project file
// copied beside its original (Copy.cvp of Town.cvp, the texts and converted
// files beside both, the copy's record naming Town.par, which Town claims):
// the write is refused and nothing is written; the parameters in memory stay
// the ones the copy had, the original's, and the window shows again what it
// showed before the command (the parameters as they are, and what the user
// typed there). The network conversion the refusal advises then gives the
// copy its own parameter file, Copy.par, holding the original's parameters
// byte for byte, and Town.par keeps its bytes.
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <filesystem>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/FileIO.h"
#include "base/RecordFile.h"
#include "gis/forms/QGISForm.h"
#include "model/Globals.h"
#include "model/ParSetDefaults.h"
#include "parameters/exchange/ParameterExchange.h"
#include "project/ProjectFiles.h"
#include "ui/main/MainFormFixture.h"
#include "ui/parameters/ParInputForm.h"
#include "ui/parameters/SetupForm.h"
#include "ventilation/forms/BriskoForm.h"

using namespace corvane;

namespace refusedparameterwrites {
namespace {

std::string parameterBytes() {
    return std::string(base::recordBytes(std::span<const model::ParSetRecordT>(&model::ParSetRecord, 1)));
}

// What a window shows of values: the texts of its edit fields and of its
// grids' cells, by their objects' names and places.
std::vector<std::string> shownValues(const QWidget* window) {
    std::vector<std::string> shown;
    for (const QLineEdit* edit : window->findChildren<QLineEdit*>())
        shown.push_back(edit->objectName().toStdString() + "=" + edit->text().toStdString());
    for (const QTableWidget* grid : window->findChildren<QTableWidget*>())
        for (int row = 0; row < grid->rowCount(); ++row)
            for (int column = 0; column < grid->columnCount(); ++column)
                if (const QTableWidgetItem* item = grid->item(row, column))
                    shown.push_back(grid->objectName().toStdString() + "[" + std::to_string(row) + "," +
                                    std::to_string(column) + "]=" + item->text().toStdString());
    return shown;
}

class CopiedProjectParameters;

// A window command that writes the parameter set.
struct ParameterWriter {
    const char* name;
    // The window the command is in, opened.
    QWidget* (*window)(CopiedProjectParameters& t);
    // What the user does in the window before the command (may be nothing).
    void (*prepare)(CopiedProjectParameters& t);
    void (*command)(CopiedProjectParameters& t);
};

void PrintTo(const ParameterWriter& w, std::ostream* os) { *os << w.name; }

class CopiedProjectParameters : public corvane::testing::MainFormWithBuilder,
                                public ::testing::WithParamInterface<ParameterWriter> {
public:
    using MainFormWithBuilder::chooser;

    void SetUp() override {
        MainFormWithBuilder::SetUp();
        convertedProject();
        // The original's parameters are not the factory ones: a preset, and
        // settings of each dialog that writes them.
        model::ApplyHighPreset();
        model::ParSetRecord.RestrictionGravitySewer = 4.5;
        model::ParSetRecord.RestrictionForceMain = 3;
        model::ParSetRecord.UnitNoFlow = 3;
        model::SetDisplayUnits();
        model::ParSetRecord.VentCd = 0.7;
        model::ParSetRecord.Northing = 1000;
        project::writeParameterFile();
        original = base::readWholeFile(dir.file("Town.par"));
        ASSERT_EQ(parameterBytes(), original);

        std::filesystem::copy_file(dir.file("Town.cvp"), dir.file("Copy.cvp"));
        chooser.answers.push_back(dir.file("Copy.cvp"));
        builder->ProjectLoadBitBtn->click();
        ASSERT_EQ(project::currentProjectFile(), dir.file("Copy.cvp"));
        ASSERT_EQ(model::ProjectSetupRecord.ParFileName.utf8(), dir.file("Town.par"));
        ASSERT_EQ(parameterBytes(), original) << "the copy opened with other parameters than its original's";
        sink.clear();

        setup = std::make_unique<ui::TCV_SetupForm>(form.get());
        setup->setMessageSink(&sink);
        parameters = std::make_unique<ui::TCV_ParInputForm>(form.get());
        parameters->setMessageSink(&sink);
        parameters->setFileChooser(&chooser);
        qgis = std::make_unique<ui::TCV_QGISform>(form.get());
        brisko = std::make_unique<ui::TCV_BriskoForm>(form.get(), &sink);
    }
    void TearDown() override {
        brisko.reset();
        qgis.reset();
        parameters.reset();
        setup.reset();
        MainFormWithBuilder::TearDown();
    }

    // A parameter text file of the factory parameters, to import.
    std::string factoryText() {
        const auto kept = std::make_unique<model::ParSetRecordT>(model::ParSetRecord);
        model::setFactoryParameterSet();
        const std::string text = exchange::writeParameterText(model::ParSetRecord, '.');
        model::ParSetRecord = *kept;
        const std::string path = dir.file("factory.ini");
        base::writeFileAtomic(path, text);
        return path;
    }

    std::string original; // the bytes of Town.par
    std::unique_ptr<ui::TCV_SetupForm> setup;
    std::unique_ptr<ui::TCV_ParInputForm> parameters;
    std::unique_ptr<ui::TCV_QGISform> qgis;
    std::unique_ptr<ui::TCV_BriskoForm> brisko;
};

void typeGravityLimit(CopiedProjectParameters& t) {
    t.setup->findChild<QLineEdit*>(QStringLiteral("GravMaxEdit"))->setText(QStringLiteral("7"));
}

const ParameterWriter kParameterWriters[] = {
    {"SettingsReset", [](CopiedProjectParameters& t) -> QWidget* { return t.setup.get(); }, nullptr,
     [](CopiedProjectParameters& t) { t.setup->ResetToFactoryBitBtn->click(); }},
    {"SettingsOk", [](CopiedProjectParameters& t) -> QWidget* { return t.setup.get(); }, typeGravityLimit,
     [](CopiedProjectParameters& t) { t.setup->OKBitBtn->click(); }},
    {"ParameterPreset", [](CopiedProjectParameters& t) -> QWidget* { return t.parameters.get(); }, nullptr,
     [](CopiedProjectParameters& t) { t.parameters->LowValuesBitBtn->click(); }},
    {"ParameterGeneralDefault", [](CopiedProjectParameters& t) -> QWidget* { return t.parameters.get(); }, nullptr,
     [](CopiedProjectParameters& t) { t.parameters->DefaultBitBtn->click(); }},
    {"ParameterDefaultDistributions", [](CopiedProjectParameters& t) -> QWidget* { return t.parameters.get(); },
     nullptr, [](CopiedProjectParameters& t) { t.parameters->DefDistriBitBtn->click(); }},
    {"ParameterOk", [](CopiedProjectParameters& t) -> QWidget* { return t.parameters.get(); },
     [](CopiedProjectParameters& t) {
         t.parameters->grid(parameters::GridNumber{5})->item(1, 2)->setText(QStringLiteral("0.123"));
     },
     [](CopiedProjectParameters& t) { t.parameters->OKBitBtn->click(); }},
    {"ParameterIniImport", [](CopiedProjectParameters& t) -> QWidget* { return t.parameters.get(); }, nullptr,
     [](CopiedProjectParameters& t) {
         t.chooser.answers.push_back(t.factoryText());
         t.parameters->LoadIniFileBitBtn->click();
     }},
    {"MapTransformationSave", [](CopiedProjectParameters& t) -> QWidget* { return t.qgis.get(); },
     [](CopiedProjectParameters& t) { t.qgis->QGISparStringGrid->item(1, 1)->setText(QStringLiteral("2500")); },
     [](CopiedProjectParameters& t) { t.qgis->SaveToParameterFileBitBtn->click(); }},
    {"AirFlowDefaults", [](CopiedProjectParameters& t) -> QWidget* { return t.brisko.get(); }, nullptr,
     [](CopiedProjectParameters& t) { t.brisko->DefaultAirFlowBitBtn->click(); }},
    {"AirFlowBoundaryConditions", [](CopiedProjectParameters& t) -> QWidget* { return t.brisko.get(); },
     [](CopiedProjectParameters& t) {
         t.brisko->findChild<QTableWidget*>(QStringLiteral("VentilationDefaultStringGrid"))
             ->item(7, 1)
             ->setText(QStringLiteral("0.650"));
     },
     [](CopiedProjectParameters& t) { t.brisko->GenGasBoCoBitBtn->click(); }},
};

TEST_P(CopiedProjectParameters, ARefusedWriteLeavesTheParametersAndTheConversionStoresThem) {
    const ParameterWriter& w = GetParam();
    QWidget* window = w.window(*this);
    window->show();
    if (w.prepare) w.prepare(*this);
    const std::vector<std::string> shownBefore = shownValues(window);
    sink.clear();
    w.command(*this);

    // Refused, naming the project file that claims the parameter file.
    std::vector<std::string> errors;
    for (const auto& e : sink.entries())
        if (e.kind == base::MsgKind::Error) errors.push_back(e.text);
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("nothing was written"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(dir.file("Town.cvp")), std::string::npos) << errors[0];
    EXPECT_EQ(base::readWholeFile(dir.file("Town.par")), original);
    EXPECT_FALSE(base::fileExists(dir.file("Copy.par")));
    EXPECT_TRUE(parameterBytes() == original) << "the parameters in memory changed although nothing was written";
    // The window shows what it showed before the command: the parameters as
    // they are (not those of a reset or a preset), and what the user typed,
    // for another try.
    EXPECT_EQ(shownValues(window), shownBefore);
    window->hide();

    // The conversion the refusal advises gives the copy a parameter file of
    // its own, holding the parameters it had.
    sink.clear();
    chooser.answers.push_back(dir.file("links.txt"));
    builder->ConvertLinkBitBtn->click();
    ASSERT_EQ(model::ProjectSetupRecord.ParFileName.utf8(), dir.file("Copy.par"));
    ASSERT_TRUE(base::fileExists(dir.file("Copy.par")));
    EXPECT_TRUE(base::readWholeFile(dir.file("Copy.par")) == original)
        << "the copy's own parameter file holds other values than the ones it had";
    EXPECT_EQ(base::readWholeFile(dir.file("Town.par")), original);
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, CopiedProjectParameters, ::testing::ValuesIn(kParameterWriters),
                         [](const ::testing::TestParamInfo<ParameterWriter>& p) { return std::string(p.param.name); });

} // namespace
} // namespace refusedparameterwrites
