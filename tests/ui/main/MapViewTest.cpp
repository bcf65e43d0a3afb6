// The network map of the main window: drawn when a project is opened or its
// network converted, the layers of the refresh and the senders that rebuild
// them, the colouring by a map variable from result arrays, the node marks,
// the chart commands, and the window's fit to the screen.
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTest>
#include <QXmlStreamReader>
#include <deque>
#include <set>

#include <gtest/gtest.h>

#include "TestApp.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "base/RecordingMessageSink.h"
#include "map/MapColouring.h"
#include "map/MapLayers.h"
#include "map/MapState.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"
#include "model/ProjectSetupRecord.h"
#include "project/forms/BuildInputForm.h"
#include "support/ScriptedChooser.h"
#include "support/TempDir.h"
#include "ui/main/MainForm.h"
#include "ui/main/RichTextForm.h"
#include "ui/platform/WindowPlacement.h"
#include "ui/platform/Chart.h"

using namespace corvane;

namespace {

using corvane::testing::ScriptedChooser;

// Kinds of the pipes of tests/fixtures/map/links.txt: seven conduits and the
// treatment pipe, which the network check makes a gravity pipe that keeps its
// long kind "treatment"; two rising mains; a wet well and a chamber.
constexpr int kGravity = 8, kForceMains = 2, kChambers = 2, kTreatment = 1, kNodes = 13;

// The main window with its project builder in a fresh folder, the map fixture
// converted into the project "Town" and opened again.
class MapView : public ::testing::Test {
protected:
    corvane::testing::TempDir dir;
    base::RecordingMessageSink sink;
    ScriptedChooser chooser;
    std::unique_ptr<ui::TCV_MainForm> form;
    std::unique_ptr<ui::TCV_RichTextForm> text;
    std::unique_ptr<ui::TCV_BuildInputForm> builder;

    void SetUp() override {
        corvane::testing::qtApp();
        base::setDecimalSeparator('.');
        model::liveModel() = model::ModelData{};
        form = std::make_unique<ui::TCV_MainForm>(dir.path(), &sink);
        text = std::make_unique<ui::TCV_RichTextForm>(form.get());
        builder = std::make_unique<ui::TCV_BuildInputForm>(&form->builderLink(), form.get());
        ui::CV_RichTextForm = text.get();
        ui::CV_BuildInputForm = builder.get();
        builder->setMessageSink(&sink);
        builder->setFileChooser(&chooser);
        form->setFileChooser(&chooser);
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        ui::CV_RichTextForm = nullptr;
        ui::CV_BuildInputForm = nullptr;
        builder.reset();
        text.reset();
        form.reset();
        model::liveModel() = model::ModelData{};
    }

    void createAndConvert() {
        chooser.answers.push_back(dir.file("Town"));
        builder->ProjectCreateBitBtn->click();
        base::writeFileAtomic(dir.file("links.txt"),
                              base::readWholeFile(std::string(CORVANE_FIXTURES) + "/map/links.txt"));
        chooser.answers.push_back(dir.file("links.txt"));
        builder->ConvertLinkBitBtn->click();
        sink.clear();
    }
    void openTown() {
        chooser.answers.push_back(dir.file("Town.cvp"));
        builder->ProjectLoadBitBtn->click();
    }

    template <class T>
    T* control(const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    void setChecked(QCheckBox* box, bool on) {
        const QSignalBlocker block(box);
        box->setChecked(on);
    }
    // The network's pipes of a kind, read from the model.
    static int pipesOf(const char* kind) {
        int n = 0;
        for (std::size_t p = 0; p < model::ProjectSetupRecord.nPipes; ++p) n += model::PipeLayout[p].PipeType == kind;
        return n;
    }
};

TEST_F(MapView, AnOpenedProjectIsDrawnOnTheMap) {
    createAndConvert();
    // The converted network is on the map at once.
    EXPECT_EQ(form->NetGravPipeSeries->count(), kGravity);

    // Opening the project again reads the converted files.
    model::liveModel() = model::ModelData{};
    form->resetChartSeries();
    openTown();
    EXPECT_TRUE(sink.entries().empty()) << sink.entries().front().text;
    ASSERT_TRUE(model::NetworkLoaded);
    ASSERT_EQ(model::ProjectSetupRecord.nPipes, static_cast<std::uint32_t>(kGravity + kForceMains + kChambers));
    ASSERT_EQ(model::ProjectSetupRecord.nNodes, static_cast<std::uint32_t>(kNodes));

    // One arrow per pipe of each kind; the special structures add the treatment pipe in teal.
    EXPECT_EQ(form->NetGravPipeSeries->count(), pipesOf("G"));
    EXPECT_EQ(form->NetGravPipeSeries->count(), kGravity);
    EXPECT_EQ(form->NetForcePipeSeries->count(), kForceMains);
    EXPECT_EQ(form->NetChamberSeries->count(), kChambers + kTreatment);
    int teal = 0;
    for (int i = 0; i < form->NetChamberSeries->count(); ++i) {
        const int p = form->NetChamberSeries->label(i).toInt();
        const bool treatment = model::PipeLayout[static_cast<std::size_t>(p)].PipeTypeLong == "treatment";
        EXPECT_EQ(form->NetChamberSeries->itemColor(i) == QColor(0, 128, 128), treatment) << i;
        teal += treatment;
    }
    EXPECT_EQ(teal, kTreatment);
    // Every arrow carries its pipe index and runs from the pipe's upstream end.
    for (int i = 0; i < form->NetGravPipeSeries->count(); ++i) {
        const auto& pipe = model::PipeLayout[form->NetGravPipeSeries->label(i).toUInt()];
        EXPECT_EQ(form->NetGravPipeSeries->x(i), pipe.UpX);
        EXPECT_EQ(form->NetGravPipeSeries->y1(i), pipe.DwY);
    }
    EXPECT_TRUE(form->NodeSeries->isEmpty());

    // "Nodes": one point per node, named.
    control<QCheckBox>("CheckBoxNet4")->setChecked(true);
    ASSERT_EQ(form->NodeSeries->count(), kNodes);
    std::set<QString> names;
    for (int i = 0; i < kNodes; ++i) names.insert(form->NodeSeries->label(i));
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kNodes));
    EXPECT_TRUE(form->NodeSeries->pointerVisible());
    EXPECT_FALSE(form->NodeSeries->labelsVisible());
    // Unticking hides the points but keeps them.
    control<QCheckBox>("CheckBoxNet4")->setChecked(false);
    EXPECT_EQ(form->NodeSeries->count(), kNodes);
    EXPECT_FALSE(form->NodeSeries->pointerVisible());
    // Unticking a pipe kind hides its layer.
    control<QCheckBox>("CheckBoxNet2")->setChecked(false);
    EXPECT_FALSE(form->NetForcePipeSeries->isActive());
    control<QCheckBox>("CheckBoxNet2")->setChecked(true);

    // The map was fitted: its border points span the chart's aspect ratio around the network.
    EXPECT_FALSE(map::MapFitPending);
    ASSERT_EQ(form->BorderLineC2Series->count(), 4);
    EXPECT_EQ(map::MapExtent.X[0], 0);
    EXPECT_EQ(map::MapExtent.X[2], 625);
    EXPECT_EQ(map::MapExtent.Y[0], 50);
    EXPECT_EQ(map::MapExtent.Y[1], 320);

    // A picture of the map, with the gravity pipes' green on it.
    const QImage picture = form->Chart2->toImage();
    ASSERT_TRUE(picture.save(QString::fromStdString(dir.file("map.png"))));
    EXPECT_GT(base::fileSize(dir.file("map.png")), 0);
    int green = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) green += QColor(picture.pixel(x, y)) == QColor(0, 128, 0);
    EXPECT_GT(green, 20);

    // A new project has no network: the map is emptied.
    chooser.answers.push_back(dir.file("Empty"));
    builder->ProjectCreateBitBtn->click();
    EXPECT_TRUE(form->NetGravPipeSeries->isEmpty());
    EXPECT_TRUE(form->NetChamberSeries->isEmpty());
    control<QCheckBox>("CheckBoxNet4")->setChecked(true);
    EXPECT_TRUE(form->NodeSeries->isEmpty());
}

// The export of the map holds one path per drawn arrow.
TEST_F(MapView, SvgOfTheMapHoldsOnePathPerPipeArrow) {
    createAndConvert();
    const QByteArray svg = form->Chart2->toSvg();
    QXmlStreamReader xml(svg);
    int paths = 0;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QStringLiteral("path")) ++paths;
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_EQ(paths, kGravity + kForceMains + kChambers + kTreatment);

    // The menu's metafile command exports the pipe chart.
    chooser.answers.push_back(dir.file("Graph.svg"));
    control<QAction>("Plotgraphtoenhancedmetafile1")->trigger();
    const std::string written = base::readWholeFile(dir.file("Graph.svg"));
    EXPECT_NE(written.find("<svg"), std::string::npos);
    EXPECT_EQ(written.find("<path"), std::string::npos); // the pipe chart holds no arrows
    // A cancelled dialog writes nothing.
    control<QAction>("Plotgraphtoenhancedmetafile1")->trigger();
    EXPECT_TRUE(sink.entries().empty());
}

// A run's results, put into the arrays by the test: choosing a map variable
// colours the pipes whose value passes the threshold.
TEST_F(MapView, ChoosingAMapVariableColoursThePipesAboveTheThreshold) {
    createAndConvert();
    const std::size_t n = model::ProjectSetupRecord.nPipes;
    model::GasWater.assign(n, {});
    for (std::size_t p = 0; p < n; ++p) {
        // Profiles with a sulfide peak of 0.8 x p g/m3 somewhere along the pipe.
        model::GasWaterVar a{}, b{}, c{};
        a.SH2Sdisw = 0.1f;
        b.SH2Sdisw = 0.8f * static_cast<float>(p);
        c.SH2Sdisw = 0.4f * static_cast<float>(p);
        model::GasWater[p] = {a, b, c};
        model::WaterHydraulics[p][0].Qw = p == 3 ? 0.00005 : 0.02; // pipe 3 carries too little water
    }
    auto* list = control<QListWidget>("CheckListBox1");
    list->item(1)->setCheckState(Qt::Checked); // "Dissolved sulfide [g-S/m³]"
    EXPECT_EQ(map::MapVariable, 1);
    for (int i = 0; i < list->count(); ++i) EXPECT_EQ(list->item(i)->checkState() == Qt::Checked, i == 1) << i;
    EXPECT_EQ(map::HighlightColour, map::rgb(0xFF, 0x63, 0x47));
    EXPECT_EQ(form->H2S_Corr_Series->color(), QColor(0xFF, 0x63, 0x47));

    // The count follows from the arrays: lo + 25 % of (hi - lo), force mains
    // left out, pipes with less than the least flow left out.
    auto expectedCount = [&](bool includeForceMains) {
        const double lo = form->MinValueEdit->text().toDouble();
        const double hi = form->MaxValueEdit->text().toDouble();
        const double t = lo + form->PipeValue3ScrollBar->value() / 100.0 * (hi - lo);
        const double least = form->MinFlowPipeShowEdit->text().toDouble();
        int count = 0;
        for (std::size_t p = 0; p < n; ++p) {
            if (!includeForceMains && model::PipeLayout[p].PipeType == "P") continue;
            if (model::WaterHydraulics[p][0].Qw < least) continue;
            float peak = 0;
            for (const auto& k : model::GasWater[p]) peak = std::max(peak, k.SH2Sdisw);
            count += peak >= t;
        }
        return count;
    };
    EXPECT_EQ(form->MinValueEdit->text(), QStringLiteral("0.0"));
    EXPECT_EQ(form->MaxValueEdit->text(), QStringLiteral("10.0"));
    const int atQuarter = expectedCount(false);
    ASSERT_GT(atQuarter, 0);
    EXPECT_EQ(form->H2S_Corr_Series->count(), atQuarter);
    EXPECT_EQ(form->PipeValue3Label->text(), QStringLiteral("Show pipes ≥ 2.50"));

    form->PipeValue3ScrollBar->setValue(60);
    EXPECT_EQ(form->H2S_Corr_Series->count(), expectedCount(false));
    EXPECT_LT(form->H2S_Corr_Series->count(), atQuarter);
    form->IncludeFMCheckBox->setChecked(true);
    EXPECT_EQ(form->H2S_Corr_Series->count(), expectedCount(true));
    EXPECT_GT(form->H2S_Corr_Series->count(), expectedCount(false));
    form->MaxValueEdit->setText(QStringLiteral("20"));
    EXPECT_EQ(form->H2S_Corr_Series->count(), expectedCount(true));
    // Every coloured arrow is a pipe of the network.
    for (int i = 0; i < form->H2S_Corr_Series->count(); ++i) EXPECT_TRUE(form->H2S_Corr_Series->label(i).isEmpty());

    // Unticking the chosen item keeps it chosen; "Show nothing" clears the colouring.
    list->item(1)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(map::MapVariable, 1);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Checked);
    list->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(map::MapVariable, 0);
    EXPECT_TRUE(form->H2S_Corr_Series->isEmpty());
    EXPECT_TRUE(form->PipeValue3Label->text().startsWith(QStringLiteral("Show pipes ≥ ")));
}

// Which senders rebuild which of the gated layers.
TEST_F(MapView, EachLayerIsRebuiltOnlyByItsTriggers) {
    createAndConvert();
    const std::size_t n = model::ProjectSetupRecord.nPipes;
    for (std::size_t p = 0; p < n; ++p) model::WaterHydraulics[p][0].Qw = 0.01 * static_cast<double>(p + 1);
    model::WaterHydraulics[0][0].HasSignificantBW = true;
    map::ViewedPipe = 2;
    map::MapVariable = 6; // the flow: every pipe above the threshold
    setChecked(form->CheckBoxNet7, true);
    setChecked(form->CheckBoxNet10, true);
    setChecked(form->CheckBoxNet14, true);
    {
        const QSignalBlocker block(form->MaxValueEdit);
        form->MaxValueEdit->setText(QStringLiteral("0"));
    }
    QObject extra;
    form->addMapTrigger(ui::TCV_MainForm::MapTrigger::Highlight, &extra);

    struct Case {
        const char* name;
        const QObject* sender;
        bool heads, chosen, backwater, highlight;
    };
    const Case cases[] = {
        {"RunBitBtn", form->RunBitBtn, true, true, true, true},
        {"CheckBoxNet7", form->CheckBoxNet7, true, false, false, false},
        {"CheckBoxNet10", form->CheckBoxNet10, false, true, false, false},
        {"CheckBoxNet14", form->CheckBoxNet14, false, false, true, false},
        {"PipeListBox", form->PipeListBox, false, true, true, false},
        {"DosePipeListBox", form->DosePipeListBox, false, true, false, false},
        {"NetGravPipeSeries", form->NetGravPipeSeries, false, true, false, false},
        {"PipeValue3ScrollBar", form->PipeValue3ScrollBar, false, false, false, true},
        {"CheckListBox1", form->CheckListBox1, false, false, false, true},
        {"MinValueEdit", form->MinValueEdit, false, false, false, true},
        {"MaxValueEdit", form->MaxValueEdit, false, false, false, true},
        {"MinFlowPipeShowEdit", form->MinFlowPipeShowEdit, false, false, false, true},
        {"TimeToShowSpinEdit", form->TimeToShowSpinEdit, false, false, false, true},
        {"IncludeFMCheckBox", form->IncludeFMCheckBox, false, false, false, true},
        {"a registered tool control", &extra, false, false, false, true},
        {"CheckBoxNet4", form->CheckBoxNet4, false, false, false, false},
        {"CheckBoxNet15", form->CheckBoxNet15, false, false, false, false},
        {"RunModelOnce", form->RunModelOnce, false, false, false, false},
        {"no sender", nullptr, false, false, false, false},
    };
    for (const Case& c : cases) {
        form->NetGravPipeSeries->setArrowHeadSize(0, 0);
        form->PipeSelectedSeries->clear();
        form->BackWaterSeries->clear();
        form->H2S_Corr_Series->clear();
        form->ShowGraphThings(c.sender);
        EXPECT_EQ(form->NetGravPipeSeries->arrowHeadWidth() == 5, c.heads) << c.name;
        EXPECT_EQ(form->PipeSelectedSeries->count() == 1, c.chosen) << c.name;
        EXPECT_EQ(form->BackWaterSeries->count() == 1, c.backwater) << c.name;
        EXPECT_EQ(form->H2S_Corr_Series->count() == pipesOf("G") + pipesOf("C"), c.highlight)
            << c.name;
    }
    // An unticked box clears its layer whatever the sender.
    setChecked(form->CheckBoxNet14, false);
    setChecked(form->CheckBoxNet10, false);
    form->ShowGraphThings(nullptr);
    EXPECT_TRUE(form->BackWaterSeries->isEmpty());
    EXPECT_TRUE(form->PipeSelectedSeries->isEmpty());
}

// A depth that is no number is told and skipped; the refresh goes on.
TEST_F(MapView, AnUnreadableSedimentDepthIsToldAndTheRefreshGoesOn) {
    createAndConvert();
    model::WaterHydraulics[1][0].Qw = 0.01; // water, and no air: on the zero-air-flow layer
    model::PipeLayout[4].SedimentDepth = 0.08;
    form->PipeSedDepthEdit->setText(QStringLiteral("5 cm"));
    setChecked(form->CheckBoxNet9, true);
    form->CheckBoxNet17->setChecked(true);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text, "'5 cm' is not a valid floating point value");
    EXPECT_TRUE(form->SedimentDepthSeries->isEmpty());
    EXPECT_EQ(form->ZeroGasFlowSeries->count(), 1);

    // In the data files' pipe-dimension unit (mm in the factory set).
    model::ParSetRecord.UnitsPipedim = 0.001;
    form->PipeSedDepthEdit->setText(QStringLiteral("50"));
    form->ShowGraphThings(form->CheckBoxNet17);
    EXPECT_EQ(form->SedimentDepthSeries->count(), 1);
    EXPECT_EQ(sink.entries().size(), 1u);
}

// Flow variation: the off-gas bubbles and the inflow nodes read their own time
// controls, kept within the computed steps.
TEST_F(MapView, OffGasAndInflowNodesStayWithinTheComputedSteps) {
    createAndConvert();
    auto& r = model::ProjectSetupRecord;
    r.FlowVariation = true;
    r.nSteps = 24;
    model::ParSetRecord.IniHours = 12;
    model::NodeVaried.assign(r.nNodes, 24);
    model::NodeVaried[5][23].QgIntake = -0.002;
    model::NodeVaried[5][23].pH2Sg = 200e-6;
    model::NodeVaried[7][23].QwIntake = 0.004;
    model::T = 20;
    form->TimeShowSpinEdit->setRange(0, map::timeControlMaximum(r.nSteps, 12));
    form->TimeToShowSpinEdit->setRange(0, map::timeControlMaximum(r.nSteps, 12));
    {
        const QSignalBlocker a(form->TimeShowSpinEdit), b(form->TimeToShowSpinEdit);
        form->TimeShowSpinEdit->setValue(12); // 12 + IniHours = 24: one past the last step
        form->TimeToShowSpinEdit->setValue(12);
    }
    form->CheckBoxNet12->setChecked(true);
    control<QRadioButton>("OffGasRadioGroupItem0")->click(); // H2S
    EXPECT_EQ(map::MapTimeStep, 23);
    ASSERT_EQ(form->OffGasSeries->count(), 1);
    EXPECT_EQ(form->OffGasSeries->x(0), model::NodeFixed[5].X);
    EXPECT_TRUE(form->CheckBoxNet13->isEnabled());
    EXPECT_EQ(form->CheckBoxNet13->text(), QStringLiteral("Air label [g/day]"));
    control<QRadioButton>("OffGasRadioGroupItem4")->click(); // air release
    EXPECT_EQ(form->CheckBoxNet13->text(), QStringLiteral("Air label [m3/day]"));
    ASSERT_EQ(form->OffGasSeries->count(), 1);
    EXPECT_EQ(form->OffGasSeries->label(0), QStringLiteral("172.80")); // 0.002 m3/s for a day
    form->CheckBoxNet13->setChecked(true);
    EXPECT_TRUE(form->OffGasSeries->labelsVisible());

    // A scale of 0 is refused once, and the circles keep size 1.
    form->ScaleOffGasShowEdit->setText(QStringLiteral("0"));
    form->ShowGraphThings(nullptr);
    form->ShowGraphThings(nullptr);
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(form->OffGasSeries->radius(0), 172.8);
    EXPECT_EQ(form->OffGasSeries->label(0), QStringLiteral("172.80"));

    // The colouring follows its own page's time control, kept within the steps too.
    model::VarParEnd.assign(r.nPipes, 25);
    model::VarParCstartPlot.assign(r.nPipes, 25);
    model::VarParEnd[0][23].SH2Sdisw = 9;
    model::VarParEnd[1][12].SH2Sdisw = 9;
    model::VarParEnd[2][24].SH2Sdisw = 9; // the slot after the last step: never shown
    map::MapVariable = 1;
    form->MinFlowPipeShowEdit->setText(QStringLiteral("0"));
    ASSERT_EQ(form->H2S_Corr_Series->count(), 1);
    EXPECT_EQ(form->H2S_Corr_Series->x(0), model::PipeLayout[0].UpX);
    form->TimeToShowSpinEdit->setValue(0); // step 12
    ASSERT_EQ(form->H2S_Corr_Series->count(), 1);
    EXPECT_EQ(form->H2S_Corr_Series->x(0), model::PipeLayout[1].UpX);
    EXPECT_EQ(map::MapTimeStep, 23); // the off-gas page's step stays the map's step
    form->TimeToShowSpinEdit->setValue(12);

    form->InflowNodeInflowCheckBox->setChecked(true);
    form->InFlowNodesCheckBox->setChecked(true);
    ASSERT_EQ(form->InflowNodeSeries->count(), 1);
    EXPECT_EQ(form->InflowNodeSeries->label(0), QStringLiteral("4.0000 L/s"));
    EXPECT_TRUE(form->InflowNodeSeries->labelsVisible());
    EXPECT_TRUE(form->InflowNodeSeries->pointerVisible());
    form->InFlowNodesCheckBox->setChecked(false);
    EXPECT_TRUE(form->InflowNodeSeries->isEmpty());
}

TEST_F(MapView, HighlightANodeByName) {
    createAndConvert();
    form->HighlightNodeEdit->setText(QStringLiteral("a3"));
    form->HighlightNodeBitBtn->click();
    ASSERT_EQ(form->XYcalloutsSeries->count(), 1);
    EXPECT_EQ(form->XYcalloutsSeries->label(0), QStringLiteral("a3"));
    EXPECT_EQ(form->XYcalloutsSeries->x(0), 120);
    EXPECT_EQ(form->XYcalloutsSeries->y(0), 200);
    EXPECT_EQ(form->XYcalloutsSeries->itemColor(0), QColor(0xFF, 0x14, 0x93));
    form->HighlightNodeEdit->setText(QStringLiteral("nowhere"));
    form->HighlightNodeBitBtn->click();
    EXPECT_TRUE(form->XYcalloutsSeries->isEmpty());
    EXPECT_TRUE(sink.entries().empty());
}

// The map waits for a chart it can measure before it fits.
TEST_F(MapView, TheFitWaitsForAChartWithArea) {
    createAndConvert();
    form->resetChartSeries();
    form->hide();
    form->Chart2->setMinimumSize(0, 0);
    form->Chart2->resize(400, 0);
    form->ShowGraphThings(nullptr);
    EXPECT_TRUE(map::MapFitPending);
    EXPECT_TRUE(form->BorderLineC2Series->isEmpty());
    EXPECT_FALSE(form->NetGravPipeSeries->isEmpty());
    form->Chart2->resize(400, 300);
    form->ShowGraphThings(nullptr);
    EXPECT_FALSE(map::MapFitPending);
    EXPECT_EQ(form->BorderLineC2Series->count(), 4);
}

TEST_F(MapView, ResetCopyAndPopupMenus) {
    createAndConvert();
    setChecked(form->CheckBoxNet4, true);
    form->ShowGraphThings(nullptr);
    ASSERT_FALSE(form->NodeSeries->isEmpty());
    form->MarkPipesSeries->addArrow(0, 0, 1, 1);

    // "Reset all graphs" empties the series and redraws the base layers.
    control<QAction>("Resetallgraphs1")->trigger();
    EXPECT_TRUE(form->MarkPipesSeries->isEmpty());
    EXPECT_EQ(form->NetGravPipeSeries->count(), kGravity);
    EXPECT_EQ(form->NodeSeries->count(), kNodes);

    // The selected page's chart goes to the clipboard.
    control<QAction>("Copytheselectedgraphtoclipboard1")->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), form->Chart2->size());
    QGuiApplication::clipboard()->clear();
    auto* copy = form->Chart1->findChild<QAction*>(QStringLiteral("Chart1CopyGraphToClipboard"));
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->image().size(), form->Chart1->size());
    // A right click on the map opens its menu.
    auto* menu = form->Chart2->findChild<QMenu*>(QStringLiteral("Chart2PopupMenu"));
    ASSERT_NE(menu, nullptr);
    QTest::mouseClick(form->Chart2, Qt::RightButton, {}, QPoint(50, 50));
    EXPECT_TRUE(menu->isVisible());
    menu->close();
}

struct PlacementCase {
    const char* name;
    QRect available;
    QSize minimum;
    QRect client;
};

TEST(WindowPlacement, TheWindowFitsTheScreensAvailableArea) {
    const QMargins frame(8, 31, 8, 8);
    const PlacementCase cases[] = {
        // Room enough: the designed outer size, centred.
        {"wide", QRect(0, 0, 1920, 1040), QSize(900, 600), QRect(QPoint(205 + 8, 55 + 31), QSize(1494, 891))},
        // 1400 x 900 with a taskbar: bounded, the menus on the screen.
        {"small", QRect(0, 40, 1400, 860), QSize(900, 600), QRect(QPoint(8, 40 + 31), QSize(1384, 821))},
        // A window that cannot shrink enough keeps its left and top edges on the area.
        {"tiny", QRect(100, 0, 800, 600), QSize(1000, 700), QRect(QPoint(108, 31), QSize(1000, 700))},
    };
    for (const PlacementCase& c : cases)
        EXPECT_EQ(ui::fitWindowToScreen(QSize(1510, 930), c.available, frame, c.minimum), c.client) << c.name;
}

TEST(WindowPlacement, TheMainWindowFits1366By768WithALongProjectName) {
    corvane::testing::qtApp();
    corvane::testing::TempDir dir;
    base::RecordingMessageSink sink;
    ui::TCV_MainForm form(dir.path(), &sink);
    const QString name = QStringLiteral("Project: ") + QString(241, QLatin1Char('n'));
    form.ProjectNameLabel->setText(name);
    form.HydNameLabel->setText(QStringLiteral("Hydraulic file: ") + QString(234, QLatin1Char('h')));
    // Its frame (8 + 8 by 31 + 8 pixels) within 1366 x 768 less a panel of 28 pixels.
    const QSize least = form.minimumSizeHint();
    EXPECT_LE(least.width() + 16, 1366);
    EXPECT_LE(least.height() + 39, 768 - 28);
    const QRect client = ui::fitWindowToScreen(QSize(1510, 930), QRect(0, 28, 1366, 740), ui::typicalWindowFrame(),
                                               least);
    EXPECT_TRUE(QRect(0, 28, 1366, 740).contains(client.marginsAdded(ui::typicalWindowFrame())));
    EXPECT_EQ(form.ProjectNameLabel->text(), name);
}

TEST(WindowPlacement, TheMainWindowFitsA1400By900ScreenAndItsChartsGrowWithIt) {
    corvane::testing::qtApp();
    corvane::testing::TempDir dir;
    base::RecordingMessageSink sink;
    ui::TCV_MainForm form(dir.path(), &sink);
    const QSize least = form.minimumSizeHint();
    EXPECT_LE(least.width() + 16, 1400);
    EXPECT_LE(least.height() + 39, 860);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    form.resize(1200, 820);
    QCoreApplication::processEvents();
    const QSize before = form.Chart2->size();
    form.resize(1400, 860);
    QCoreApplication::processEvents();
    EXPECT_GT(form.Chart2->width(), before.width());
    EXPECT_GT(form.Chart2->height(), before.height());
}

} // namespace
