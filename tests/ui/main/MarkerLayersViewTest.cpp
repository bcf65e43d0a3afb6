// The marker layers and the sewer-air display of the main window after a run
// of the fixture network: the scroll display's pressures and air flows, the
// off-gas circle, "Un-mark", the chart reset before the next run, the picks on
// the node layers and the modified-pipe flags shown for a picked pipe.
#include <QCheckBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>

#include "MainFormFixture.h"
#include "map/MapLayers.h"
#include "map/MarkerLayers.h"
#include "model/ParSetRecord.h"
#include "model/ProjectSetupRecord.h"
#include "model/SortedNameList.h"
#include "ui/platform/Chart.h"
#include "ui/platform/ChartSeries.h"

using namespace corvane;

namespace {

// Fixture for the tests below; its helpers assume the fixture network and the builder from the
// base class.
class MarkerView : public corvane::testing::MainFormWithBuilder {
protected:
    // Converts the project and runs it, and stops if the run aborted or left three nodes or fewer,
    // so the tests can index nodes and pipes by their results.
    void runProject() {
        convertedProject();
        form->RunBitBtn->click();
        ASSERT_FALSE(model::RunAborted);
        ASSERT_GT(model::NodeFixed.size(), 3u);
    }
    // Finds the radio button by object name; for example, item 2 looks for
    // "BKshowRadioGroupItem2". It asserts the button exists before clicking it.
    void chooseItem(int item) {
        auto* r = form->BKshowRadioGroup->findChild<QRadioButton*>(QStringLiteral("BKshowRadioGroupItem%1").arg(item));
        ASSERT_NE(r, nullptr);
        r->click();
    }
    // Gives the index of the first node that map::nodesNamed returns, or -1 when there is none, so
    // callers assert the result is not negative before using it as an index.
    std::int32_t nodeNamed(const char* name) {
        const auto nodes = map::nodesNamed(name);
        return nodes.empty() ? -1 : static_cast<std::int32_t>(nodes[0]);
    }
};

// Only N5 is set below atmospheric pressure, so the pressure display should show exactly one
// point: light coral, at N5's X, with the unit "Pa".
TEST_F(MarkerView, PressuresBelowAtmosphericAreMarkedInLightCoral) {
    runProject();
    const double patm = model::ProjectSetupRecord.BKPatmGround;
    for (std::size_t n = 0; n < model::NodeFixed.size(); ++n) {
        // Every node starts exactly at atmospheric pressure with some inflow, so none of them
        // counts as below it except the one lowered afterwards.
        model::NodeVaried[n][0].BK_p = patm;
        model::NodeVaried[n][0].QwToNode = 0.01;
    }
    const std::int32_t low = nodeNamed("N5");
    ASSERT_GE(low, 0);
    // N5 is set 7 Pa under atmospheric, which is enough to mark it.
    model::NodeVaried[static_cast<std::size_t>(low)][0].BK_p = patm - 7;
    // Item 1 picks the pressure display, and the scroll bar is expected to stay at 0.
    chooseItem(1);
    ASSERT_EQ(form->pNodeScrollBar->value(), 0);
    ASSERT_EQ(form->BriskoNodesSeries->count(), 1);
    EXPECT_EQ(form->BriskoNodesSeries->itemColor(0), QColor(240, 128, 128));
    EXPECT_DOUBLE_EQ(form->BriskoNodesSeries->x(0), model::NodeFixed[static_cast<std::size_t>(low)].X);
    EXPECT_EQ(form->UnitLabel->text(), QStringLiteral("Pa"));
    EXPECT_TRUE(form->BKvalueLabel->text().startsWith(QStringLiteral("Pressure <")));

    // A point labelled with a pressure never picks a node, even with the break-node tool armed.
    map::BriskoNodeLayerLive = true;
    // With the live layer and the break-node tool both on, a pick that resolves to a node would
    // flag it, so an unchanged NodeFixed shows the pick resolved to nothing.
    map::BreakNodeMode = true;
    form->BriskoNodesSeries->addPoint(0, 0, QStringLiteral("101325"));
    // A copy of the nodes, so the BreakNode flags can be compared after the double-click.
    const auto before = model::NodeFixed;
    form->BriskoNodesSeriesDblClick(1); // no node kept beside this point
    for (std::size_t n = 0; n < before.size(); ++n) EXPECT_EQ(model::NodeFixed[n].BreakNode, before[n].BreakNode);
    // The scroll display's own point carries its node: the pick toggles that node.
    form->BriskoNodesSeriesDblClick(0);
    EXPECT_EQ(map::PickedNode, low);
    EXPECT_TRUE(model::NodeFixed[static_cast<std::size_t>(low)].BreakNode);
    EXPECT_EQ(model::NodeFixed[static_cast<std::size_t>(low)].VentType, 10);
}

// Every pipe gets gas flowing at -0.05 against water at 0.01, which puts every gravity pipe on the
// negative-flow layer.
TEST_F(MarkerView, AirAgainstTheWaterPointsUpstreamAndForceMainsNeverShow) {
    runProject();
    for (std::size_t p = 0; p < map::mapPipeCount(); ++p) {
        model::GasHydraulics[p][0].Qg = -0.05;
        model::WaterHydraulics[p][0].Qw = 0.01;
    }
    chooseItem(2);
    form->ScrollMinMaxEdit->setText(QStringLiteral("1"));
    form->pNodeScrollBar->setValue(1); // threshold 0.01: every gravity pipe lies below
    // The arrows follow the order of pipesOfKind('G'). Each one runs from the downstream X to the
    // upstream X, which is what pointing upstream means here.
    const auto gravity = map::pipesOfKind('G');
    ASSERT_EQ(form->NegativeGasFlowSeries->count(), static_cast<int>(gravity.size()));
    for (int i = 0; i < form->NegativeGasFlowSeries->count(); ++i) {
        const auto& l = model::PipeLayout[gravity[static_cast<std::size_t>(i)]];
        EXPECT_DOUBLE_EQ(form->NegativeGasFlowSeries->x(i), l.DwX);
        EXPECT_DOUBLE_EQ(form->NegativeGasFlowSeries->x1(i), l.UpX);
    }
    // The fixture does have force mains, so a count equal to the gravity pipes alone shows the
    // force mains were left out.
    EXPECT_FALSE(map::pipesOfKind('P').empty());
}

TEST_F(MarkerView, TheOffGasCircleFillsTheLabelsAndUnMarkClearsIt) {
    runProject();
    const auto& node = model::NodeFixed[0];
    // Node 0 gets a negative intake and a nonzero H2S partial pressure, so the circle around it
    // has an off-gas amount to add up.
    model::NodeVaried[0][0].QgIntake = -0.01;
    model::NodeVaried[0][0].pH2Sg = 1e-4;
    form->OffGasAccBitBtn->click();
    ASSERT_TRUE(map::OffGasCircleMode);
    // The click lands on node 0 and the distance is 0.5, so the circles drawn have radius 0.5 and
    // radius 1, twice the distance.
    form->OffGasDistanceEdit->setText(QStringLiteral("0.5"));
    map::MapClickX = node.X;
    map::MapClickY = node.Y;
    // Calls the tool hook directly with Chart2 as the sender, the same way a map click in circle
    // mode would.
    form->toolHooks().calcAccumulatedOffGas(form->Chart2);
    EXPECT_TRUE(form->Label7->text().startsWith(QStringLiteral("Acc. offgas air [m3/d]: ")));
    EXPECT_EQ(form->OffGasRadiusSeries->count(), 2);
    EXPECT_DOUBLE_EQ(form->OffGasRadiusSeries->radius(0), 0.5);
    EXPECT_DOUBLE_EQ(form->OffGasRadiusSeries->radius(1), 1);
    // The whole network keeps the circle as it was.
    form->BitBtn1->click();
    EXPECT_EQ(form->OffGasRadiusSeries->count(), 2);

    // Both a CalcDone flag and a marked-pipe arrow are set up, so Un-mark has something to clear
    // in each place, as well as the circle.
    model::PipeResults[0].CalcDone = true;
    form->MarkPipesSeries->addArrow(0, 0, 1, 1);
    form->UnMarkBitBtn->click();
    EXPECT_EQ(form->MarkPipesSeries->count(), 0);
    EXPECT_EQ(form->OffGasRadiusSeries->count(), 0);
    EXPECT_FALSE(model::PipeResults[0].CalcDone);
}

TEST_F(MarkerView, TheOffGasOfAFlowVariationTakesTheShownStepWithinTheSteps) {
    runProject();
    // Three steps, the first two left out of the graphs: the time control's
    // largest value, 1, shows the last step (2), never one past it.
    auto& r = model::ProjectSetupRecord;
    r.FlowVariation = true;
    r.nSteps = 3;
    const auto iniHours = model::ParSetRecord.IniHours;
    model::ParSetRecord.IniHours = 2;
    // Each node gets three steps, and only step 2 of node 0 carries an intake. If a step other
    // than 2 were shown, the label would read something other than 864.
    model::NodeVaried.assign(model::NodeFixed.size(), 3);
    model::NodeVaried[0][2].QgIntake = -0.01;
    form->TimeToShowSpinEdit->setMaximum(1);
    {
        // The blocker sets the value without running its change handler, so the only redraw is the
        // one from BitBtn1.
        const QSignalBlocker quiet(form->TimeToShowSpinEdit);
        form->TimeToShowSpinEdit->setValue(1);
    }
    form->BitBtn1->click();
    EXPECT_EQ(map::MapTimeStep, 2);
    // An intake of 0.01 m3/s times 86400 s per day gives 864 m3/d; the sign of the negative intake
    // is dropped.
    EXPECT_EQ(form->Label7->text(), QStringLiteral("Acc. offgas air [m3/d]: 864"));
    // ParSetRecord is global, so IniHours is put back for the tests that run after this one.
    model::ParSetRecord.IniHours = iniHours;
}

TEST_F(MarkerView, ANodeCalloutPickMarksItsOwnNode) {
    runProject();
    form->NodeSeries->clear();
    // Three white nodes, N0 to N2. The callouts carry the tags 2 and 99, and 99 is not in the
    // layer.
    for (int i = 0; i < 3; ++i) form->NodeSeries->addPoint(i, i, QStringLiteral("N%1").arg(i), Qt::white);
    form->NodeCalloutsSeries->addPoint(2, 2, QStringLiteral("callout"));
    form->NodeCalloutsSeries->addPoint(0, 0, QStringLiteral("outside"));
    form->NodeCalloutTags = {2, 99};
    form->NodeCalloutsSeriesDblClick(0); // the ventilation window asks for no picks: nothing
    EXPECT_EQ(form->NodeSeries->itemColor(2), QColor(Qt::white));
    // Once the air-flow node layer is live, callout 0's tag, 2, turns node 2 red and leaves the
    // other nodes white.
    map::BriskoNodeLayerLive = true;
    form->NodeCalloutsSeriesDblClick(0);
    EXPECT_EQ(form->NodeSeries->itemColor(2), QColor(255, 0, 0));
    EXPECT_EQ(form->NodeSeries->itemColor(0), QColor(Qt::white));
    form->NodeCalloutsSeriesDblClick(1); // a node outside the layer: nothing
    // Index 7 is past both callouts, so it changes nothing.
    form->NodeCalloutsSeriesDblClick(7);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(form->NodeSeries->itemColor(i), QColor(Qt::white));
}

TEST_F(MarkerView, TheNextRunClearsSomeLayersAndKeepsOthers) {
    runProject();
    form->ShowPumpStationsCheckBox->click();
    ASSERT_EQ(form->PumpStationSeries->count(), 1);
    form->ShowFMdischargesCheckBox->click();
    ASSERT_EQ(form->FMdischargeSeries->count(), 1);
    form->DischargeNodeCheckBox->click();
    ASSERT_GT(form->EndNodeSeries->count(), 0);
    form->ShowFlowDiversionsCheckbox->click();
    // The ModDi flag on pipe 0 makes exactly one modified pipe to draw.
    model::PipeLayout[0].ModDi = true;
    form->ShowModPipesBitBtn->click();
    ASSERT_EQ(form->ModiPipesSeries->count(), 1);
    EXPECT_EQ(form->ShowModPipesBitBtn->text(), QStringLiteral("Clear modified pipes"));
    EXPECT_TRUE(form->ModPipesShown);

    // A second run empties the end-node layer but keeps the pump stations, the discharges and the
    // drawn modified pipe. It does reset ModPipesShown and the button caption.
    form->RunBitBtn->click();
    EXPECT_EQ(form->EndNodeSeries->count(), 0);
    EXPECT_EQ(form->PumpStationSeries->count(), 1);
    EXPECT_EQ(form->FMdischargeSeries->count(), 1);
    EXPECT_EQ(form->ModiPipesSeries->count(), 1);
    EXPECT_FALSE(form->ModPipesShown);
    EXPECT_EQ(form->ShowModPipesBitBtn->text(), QStringLiteral("Show modified pipes"));
}

TEST_F(MarkerView, APickedPipeShowsItsModifiedFlagsInBold) {
    runProject();
    // Only ModSlope is set, and the test expects box 3 alone to be bold.
    model::PipeLayout[1].ModSlope = true;
    form->ShowModPipesBitBtn->click();
    map::PickedPipe = 1;
    form->FocusClickedPipeSBClick(form->Chart2);
    for (std::size_t i = 0; i < form->ModBoxes.size(); ++i)
        EXPECT_EQ(form->ModBoxes[i]->font().bold(), i == 3) << form->ModBoxes[i]->objectName().toStdString();
}

TEST_F(MarkerView, LoadedNodesTogglePairAndItsPick) {
    runProject();
    // Node 2 is the only loaded node, and the hook counts how often the node information opens.
    model::NodeFixed[2].ZinvLoaded = true;
    int shown = 0;
    form->toolHooks().showNodeInformation = [&shown] { ++shown; };
    form->AllLoadedNodesCheckBox->click();
    ASSERT_EQ(form->LoadedNodesSeries->count(), 1);
    EXPECT_TRUE(form->LoadedNodesShown);
    form->LoadedNodesSeriesDblClick(0);
    EXPECT_EQ(shown, 1);
    // InfoNodeName holds the case-folded name, not the name as it was entered.
    EXPECT_EQ(map::InfoNodeName, model::SortedNameList::foldCase(model::NodeFixed[2].Name.view()));
    // The other box takes the layer over and unticks this one.
    form->LoadedNodesWithWCheckBox->click();
    EXPECT_FALSE(form->AllLoadedNodesCheckBox->isChecked());
    EXPECT_FALSE(form->LoadedNodesShown);
    EXPECT_TRUE(form->WaterNodesShown);
}

TEST_F(MarkerView, LayerColourButtonsTakeTheChosenColour) {
    runProject();
    // The colour chooser is replaced by lambdas. One returns a fixed colour, and an empty optional
    // stands for a cancelled dialog.
    form->setColourChooser([](const QColor&) { return std::optional<QColor>(QColor(1, 2, 3)); });
    form->SpeedButton8->click();
    EXPECT_EQ(form->LayerColours.PumpStationColour, map::rgb(1, 2, 3));
    form->ShowPumpStationsCheckBox->click();
    ASSERT_EQ(form->PumpStationSeries->count(), 1);
    EXPECT_EQ(form->PumpStationSeries->itemColor(0), QColor(1, 2, 3));
    form->setColourChooser([](const QColor&) { return std::optional<QColor>(); });
    form->SpeedButton9->click(); // cancelled: the colour stays
    // After the cancel, the discharge colour keeps the value it had before, (255, 215, 0).
    EXPECT_EQ(form->LayerColours.FMdischargeColour, map::rgb(255, 215, 0));
    // The profile's node marks and the marked pipes open at their own colour.
    QColor offered;
    form->setColourChooser([&offered](const QColor& current) {
        offered = current;
        return std::optional<QColor>(QColor(4, 5, 6));
    });
    form->SpeedButton10->click();
    EXPECT_EQ(offered, QColor(189, 183, 107));
    EXPECT_EQ(map::ProfileNodeColour, map::rgb(4, 5, 6));
    // ProfileNodeColour is global, so it is put back to the colour that was offered, for the tests
    // that come later.
    map::ProfileNodeColour = map::rgb(189, 183, 107);
}

} // namespace
