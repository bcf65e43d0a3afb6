#pragma once
// The main window: the program's menu, the pipe list and result choices of the
// pipe view, the chart pages with the map tools, and the bottom bar with the
// run buttons. Its creation handler restores the last project.
#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QPointF>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/MessageSink.h"
#include "editing/UpstreamAndPath.h"
#include "engine/quality/EngineHost.h"
#include "engine/quality/RunContext.h"
#include "map/MarkerLayers.h"
#include "map/PipeChart.h"
#include "map/PipeDataList.h"
#include "project/StartupRestore.h"
#include "ui/platform/QtMessageSink.h"

class QAction;
class QButtonGroup;
class QCloseEvent;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QSpinBox;
class QTabWidget;

namespace corvane::ui {

class BuilderMainWindow;
class Chart;
class ChartSeries;
class ArrowSeries;
class PointSeries;
class LineSeries;
class BubbleSeries;
class FileChooser;
class RunWarningsWindow;

// Asked when the main window is closed while a series of runs is under way.
inline constexpr const char* kStopSeriesAndExitQuestion =
    "A series of runs is under way. Stop it and exit? Its output file keeps the whole runs finished so far, "
    "from the first without a gap; the runs under way are lost.";

class TCV_MainForm : public QMainWindow {
    Q_OBJECT
public:
    // Creates the window and runs its creation handler with `workingFolder` as
    // the working folder (empty: the current folder). Messages go to `sink`
    // (nullptr: message boxes).
    explicit TCV_MainForm(const std::string& workingFolder = {}, base::MessageSink* sink = nullptr,
                          QWidget* parent = nullptr);
    ~TCV_MainForm() override;

    // ---- Menu ----
    QMenu* File1 = nullptr;
    QAction* RunModelOnce = nullptr;
    QAction* About1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Input1 = nullptr;
    QAction* Buildinputfile1 = nullptr;
    QAction* Wastewaterquality1 = nullptr;
    QAction* Saveahydrauliccalculation1 = nullptr;
    QAction* Loadahydrauliccalculation1 = nullptr;
    QMenu* Output1 = nullptr;
    QAction* Stochastic1 = nullptr;
    QAction* Copytheselectedgraphtoclipboard1 = nullptr;
    QAction* Plotgraphtoenhancedmetafile1 = nullptr;
    QAction* Plotpipeprofiletofile1 = nullptr;
    QAction* QGISexport1 = nullptr;
    QAction* Plotflowpathtofile1 = nullptr;
    QAction* Writeoutputtotextfile1 = nullptr;
    QAction* Writeflowpathdatatotextfile1 = nullptr;
    QAction* FindlengthsOfCharacteristics = nullptr;
    QAction* Flowbalance = nullptr;
    QMenu* Tools1 = nullptr;
    QAction* Setup1 = nullptr;
    QAction* Resetallgraphs1 = nullptr;
    QAction* ExportparamtersToINIfile = nullptr;
    QAction* ImportparametersFromINIfile = nullptr;
    QAction* Extractpartofnetwork1 = nullptr;
    QAction* Modifyupstreamflow1 = nullptr;
    QAction* ModifyUpstreamQuality = nullptr;
    QAction* Exportmodifiednetwork1 = nullptr;
    QAction* CorrosionScenarious = nullptr;
    QAction* ViewNetworkFile = nullptr;
    QAction* ViewFlowFile = nullptr;
    QAction* ViewMatterFile = nullptr;
    QAction* ViewDosingfile = nullptr;
    QMenu* Automatics1 = nullptr;
    QAction* Autocalibratekeyconstants1 = nullptr;
    QAction* Autocalibratechemicaldosing1 = nullptr;
    QAction* Runbatchsimulations = nullptr;

    // ---- Left panel ----
    QLabel* ProjectNameLabel = nullptr;
    QLabel* HydNameLabel = nullptr;
    QListWidget* PipeListBox = nullptr;
    QListWidget* DataListBox = nullptr;
    QLabel* PipeOutputGroupLabel = nullptr;
    QCheckBox* UpDwCheckBox = nullptr;
    QTabWidget* PageControlGraphs = nullptr;
    QWidget* PhysicsTabSheet = nullptr;
    QWidget* QualityTabSheet = nullptr;
    QWidget* CODTabSheet = nullptr;
    QWidget* ChemicalsTabSheet = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QRadioButton* RadioButton3 = nullptr;
    QRadioButton* RadioButton4 = nullptr;
    QRadioButton* RadioButton5 = nullptr;
    QRadioButton* RadioButton6 = nullptr;
    QRadioButton* RadioButton7 = nullptr;
    QRadioButton* RadioButton8 = nullptr;
    QRadioButton* RadioButton9 = nullptr;
    QRadioButton* RadioButton10 = nullptr;
    QRadioButton* RadioButton11 = nullptr;
    QRadioButton* RadioButton12 = nullptr;
    QRadioButton* RadioButton13 = nullptr;
    QRadioButton* RadioButton14 = nullptr;
    QRadioButton* RadioButton15 = nullptr;
    QRadioButton* RadioButton16 = nullptr;
    QRadioButton* RadioButton17 = nullptr;
    QRadioButton* RadioButton18 = nullptr;
    QRadioButton* RadioButton19 = nullptr;
    QRadioButton* RadioButton20 = nullptr;
    QRadioButton* RadioButton21 = nullptr;
    QRadioButton* RadioButton22 = nullptr;
    QRadioButton* RadioButton23 = nullptr;
    QRadioButton* RadioButton24 = nullptr;
    QRadioButton* RadioButton25 = nullptr;
    QRadioButton* RadioButton26 = nullptr;
    QRadioButton* RadioButton27 = nullptr;
    QRadioButton* RadioButton28 = nullptr;
    QRadioButton* RadioButton29 = nullptr;
    QRadioButton* RadioButton30 = nullptr;
    QRadioButton* RadioButton31 = nullptr;
    QRadioButton* RadioButton32 = nullptr;
    QRadioButton* RadioButton33 = nullptr;
    QRadioButton* RadioButton34 = nullptr;
    QRadioButton* RadioButton35 = nullptr;
    QRadioButton* RadioButton36 = nullptr;
    QRadioButton* RadioButton37 = nullptr;
    QRadioButton* RadioButton38 = nullptr;
    QRadioButton* RadioButton39 = nullptr;
    QRadioButton* RadioButton40 = nullptr;
    QRadioButton* RadioButton41 = nullptr;
    QRadioButton* RadioButton42 = nullptr;
    QRadioButton* RadioButton43 = nullptr;
    QRadioButton* RadioButton44 = nullptr;
    QRadioButton* RadioButton45 = nullptr;
    QRadioButton* RadioButton46 = nullptr;
    QRadioButton* RadioButton47 = nullptr;
    QRadioButton* RadioButton48 = nullptr;
    QRadioButton* RadioButton49 = nullptr;
    QRadioButton* RadioButton50 = nullptr;
    QRadioButton* RadioButton51 = nullptr;
    QRadioButton* RadioButton52 = nullptr;
    QRadioButton* RadioButton53 = nullptr;
    QRadioButton* RadioButton54 = nullptr;
    QRadioButton* RadioButton55 = nullptr;
    QRadioButton* RadioButton56 = nullptr;
    QRadioButton* RadioButton57 = nullptr;
    QRadioButton* RadioButton58 = nullptr;
    QRadioButton* RadioButton59 = nullptr;
    QPushButton* DoseBitBtn = nullptr;
    QListWidget* DosePipeListBox = nullptr;
    QLabel* DosePipeLabel = nullptr;
    // The pop-up menu of DataListBox with its one command "Copy value to clipboard".
    QMenu* DataListboxPopupMenu = nullptr;
    QAction* CopyFlow = nullptr;

    // ---- Chart pages ----
    QTabWidget* PageControl1 = nullptr;
    QWidget* FlowQualityTabSheet = nullptr;
    QWidget* NetworkLayoutTabSheet = nullptr;
    Chart* Chart1 = nullptr; // the pipe and flow-path chart
    Chart* Chart2 = nullptr; // the network map
    QTabWidget* PageControl3 = nullptr;
    QWidget* PageATabSheet = nullptr;
    QWidget* PageBTabSheet = nullptr;
    QWidget* PageCTabSheet = nullptr;
    QWidget* DebugTabSheet = nullptr;
    // Page A
    QCheckBox* CheckBoxNet1 = nullptr;  // "Gravity pipes"
    QCheckBox* CheckBoxNet2 = nullptr;  // "Force mains"
    QCheckBox* CheckBoxNet18 = nullptr; // "Special structures"
    QCheckBox* CheckBoxNet4 = nullptr;  // "Nodes"
    QCheckBox* CheckBoxNet5 = nullptr;  // "Node names"
    QCheckBox* CheckBoxNet8 = nullptr;  // "Pipe names"
    QCheckBox* CheckBoxNet6 = nullptr;  // "Flow in pipes"
    QCheckBox* CheckBoxNet7 = nullptr;  // "Indicate flow direction"
    QCheckBox* CheckBoxNet14 = nullptr; // "Pipes with backwater"
    QCheckBox* CheckBoxNet15 = nullptr; // "Pipes with negative slope"
    QCheckBox* CheckBoxNet16 = nullptr; // "Pipes which are flowing full"
    QCheckBox* CheckBoxNet10 = nullptr; // "Highlight chosen pipe"
    QListWidget* CheckListBox1 = nullptr;
    QLabel* PipeValue3Label = nullptr;
    QScrollBar* PipeValue3ScrollBar = nullptr;
    QLineEdit* MinValueEdit = nullptr;
    QLineEdit* MaxValueEdit = nullptr;
    QLineEdit* MinFlowPipeShowEdit = nullptr;
    QCheckBox* IncludeFMCheckBox = nullptr;
    QLabel* Label17 = nullptr;
    QSpinBox* TimeToShowSpinEdit = nullptr;
    // Beside it: the step of the series the value shows ("= time step 12 (IniHours 12 + 0)").
    QLabel* TimeToShowStepLabel = nullptr;
    // Page A: the flow path
    QPushButton* FromPipeBitBtn = nullptr;            // "From pipe"
    QLabel* FromPipeLabel = nullptr;
    QPushButton* ToPipeBitBtn = nullptr;              // "To pipe"
    QLabel* ToPIpeLabel = nullptr;
    QPushButton* FromToPipeCalcSpeedButton = nullptr; // finds and shows the path
    QCheckBox* ShowNodesProfileCheckBox = nullptr;    // "Show nodes for profile"
    QPushButton* SpeedButton10 = nullptr;             // the colour of the node marks
    // Page B
    QCheckBox* CheckBoxNet17 = nullptr; // "Pipe sediments >"
    QLineEdit* PipeSedDepthEdit = nullptr;
    QLabel* PipeSedDepthUnitLabel = nullptr;
    QCheckBox* InFlowNodesCheckBox = nullptr;
    QCheckBox* InflowNodeNamesCheckBox = nullptr;
    QCheckBox* InflowNodeInflowCheckBox = nullptr;
    // Page C
    QCheckBox* CheckBoxNet9 = nullptr;  // "Zero air flow (excl. force mains)"
    QCheckBox* CheckBoxNet12 = nullptr; // "Gas in and out at nodes"
    QCheckBox* CheckBoxNet13 = nullptr; // the off-gas labels
    QGroupBox* OffGasRadioGroup = nullptr;
    QLineEdit* ScaleOffGasShowEdit = nullptr;
    QLineEdit* MinOffGasShowEdit = nullptr;
    QLineEdit* MaxOffGasShowEdit = nullptr;
    QLabel* Label24 = nullptr;
    QSpinBox* TimeShowSpinEdit = nullptr;
    QLabel* TimeShowStepLabel = nullptr; // as TimeToShowStepLabel
    QPushButton* BriskoBitBtn = nullptr;
    // Debug
    QCheckBox* NetCheckBox = nullptr; // "Show individual networks"
    QListWidget* IndividualNetsCheckListBox = nullptr; // one ticked row per individual network
    QLineEdit* HighlightNodeEdit = nullptr;
    QPushButton* HighlightNodeBitBtn = nullptr;
    QPushButton* SetNewRestrictionBitBtn = nullptr;
    QPushButton* AutoFindFlowRestrictionsBitBtn = nullptr;
    QPushButton* SavePoPnBitBtn = nullptr;
    QPushButton* CheckFlowDivisionValidBitBtn = nullptr;
    QPushButton* EditNetLayoutBitBtn = nullptr;
    QPushButton* ShowCharacteristicsBitBtn = nullptr;
    QPushButton* TruncateBitBtn = nullptr;

    // ---- Bottom bar ----
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* ProgressLabel = nullptr;
    QLabel* TimePassedLabel = nullptr;
    QLabel* PipeNameLabel = nullptr;
    QLabel* UpStrNodeLabel = nullptr;
    QLabel* DwStrNodeLabel = nullptr;
    QLabel* NodePosSelectedLabel = nullptr;
    QLabel* xyPositionLabel = nullptr;
    QPushButton* AbortBitBtn = nullptr;
    QPushButton* RunStochasticBitBtn = nullptr;
    QPushButton* RunBitBtn = nullptr;

    // Result choice n (1..59) of the pipe view.
    QRadioButton* resultChoice(int n) const;
    // The chosen item of OffGasRadioGroup, -1 when none.
    int offGasItemIndex() const;
    // What the project builder changes on this window.
    BuilderMainWindow& builderLink();
    // What the start-up found.
    const project::StartupOutcome& startupOutcome() const { return m_startup; }
    // Who answers the window's file dialogs (nullptr: the file dialogs).
    void setFileChooser(FileChooser* chooser);

    // The chart reset before every run (the run's chart reset calls it): empties
    // the result and marker series of both charts and sets MapFitPending.
    void resetChartSeries();
    // A project was created or opened: its converted network, when it has
    // one, is loaded and drawn; otherwise the map is emptied.
    void showOpenedProject();
    // The network was converted: the map shows the new network, fitted anew.
    void showConvertedNetwork();
    // Before an edit of the network: loads the converted inputs that are not in
    // memory (editing::loadInputsBeforeEdit), progress on ProgressLabel, its
    // messages to the window's sink. False: nothing is to be edited.
    bool loadInputsBeforeEdit();
    // Empties every view of the pipes, nodes and results of the project or
    // network left behind (the pipe list, the data list, the pipe chart, the
    // pipe labels, the dosing overview, the progress texts), forgets the picks
    // and disables the commands a run enabled.
    void emptyProjectViews();
    // Rebuilds DosePipeListBox from DosingPoints; row i doses the pipe in entry
    // i of DosedPipeIndexes. The run command calls it when it ends.
    void FillDosingOverview();
    std::vector<std::uint32_t> DosedPipeIndexes;

    // ---- Series of the pipe chart (Chart1), in drawing order ----
    LineSeries* SedimentBedSeries = nullptr;
    LineSeries* AllFlowQualitySeries = nullptr;
    LineSeries* PipeWallBottomSeries = nullptr;
    LineSeries* PipeWallTopSeries = nullptr;
    PointSeries* PipeProfileCalloutsSeries = nullptr;
    ArrowSeries* NodeLevelsSeries = nullptr; // vertical bars from a high to a low value
    PointSeries* NodeQualitySeries = nullptr;
    ArrowSeries* NodesPosSeries = nullptr;   // vertical bars from a high to a low value
    LineSeries* FlowVelShearSeries = nullptr;

    // ---- Pop-up commands of the map and of xyPositionLabel ----
    QAction* CopyXYpositionToClipTAB = nullptr;
    QAction* CopyXYpositionToClipCSV = nullptr;
    QMenu* xyPositionPopupMenu = nullptr;

    // ---- Series of the map (Chart2), in drawing order ----
    ArrowSeries* NetGravPipeSeries = nullptr;
    ArrowSeries* NetForcePipeSeries = nullptr;
    ArrowSeries* NetChamberSeries = nullptr;
    ArrowSeries* NetSeries = nullptr;
    ArrowSeries* BackWaterSeries = nullptr;
    ArrowSeries* NegativeSlopeSeries = nullptr;
    ArrowSeries* FullFlowPipesSeries = nullptr;
    ArrowSeries* SedimentDepthSeries = nullptr;
    ArrowSeries* ZeroGasFlowSeries = nullptr;
    ArrowSeries* H2S_Corr_Series = nullptr;
    ArrowSeries* MarkPipesSeries = nullptr;
    ArrowSeries* ModiPipesSeries = nullptr;
    ArrowSeries* DoublePipeSeries = nullptr;
    ArrowSeries* DropHeightSeries = nullptr;
    ArrowSeries* PipeSelectedSeries = nullptr;
    BubbleSeries* OffGasSeries = nullptr;
    BubbleSeries* OffGasRadiusSeries = nullptr;
    PointSeries* NodeSeries = nullptr;
    PointSeries* PipeNameSeries = nullptr;
    PointSeries* PipeFlowSeries = nullptr;
    PointSeries* InflowNodeSeries = nullptr;
    PointSeries* EndNodeSeries = nullptr;
    PointSeries* DropHeightTextSeries = nullptr;
    PointSeries* DosingLocationsSeries = nullptr;
    PointSeries* GasEqCalloutSeries = nullptr;
    PointSeries* HydJumpSeries = nullptr;
    PointSeries* ModPipesSeries = nullptr;
    PointSeries* XYcalloutsSeries = nullptr;
    PointSeries* BorderLineC2Series = nullptr;

    // The layers of the map refresh that only some senders rebuild; the tool
    // windows of the editing, scenario and ventilation Parts register their
    // lists and buttons here when they are built.
    enum class MapTrigger { ArrowHeads, ChosenPipe, ConditionLayers, Highlight };
    void addMapTrigger(MapTrigger layer, const QObject* sender);

    // The dialog of default network and flow settings, which lies above this
    // window's layer: the program gives the command that shows it modally, and
    // Setup1 is offered from then on.
    void setSettingsDialog(std::function<void()> showModal);
    // The parameter dialog likewise, offered by "Set model parameters" (while a
    // project exists).
    void setParameterDialog(std::function<void()> showModal);
    // The output selection dialog, shown modeless by "Write output to text
    // file", which is enabled only while the results of the loaded project
    // are available (engine::resultsAvailable()).
    void setOutputDialog(std::function<void()> show);
    // The GIS window, shown modeless by "QGIS export" (enabled by the run).
    void setQgisWindow(std::function<void()> show);
    // The three upstream tools' windows, shown by their menu items.
    void setUpstreamToolWindows(std::function<void()> extract, std::function<void()> modifyFlow,
                                std::function<void()> modifyQuality);
    void Extractpartofnetwork1Click();
    void Modifyupstreamflow1Click();
    void ModifyUpstreamQualityClick();
    void QGISexport1Click();
    // The windows of the length statistics (modal), the batch sweeps
    // (modeless) and the corrosion scenarios (modal), shown by their menu
    // items once a run has enabled them.
    void setScenarioWindows(std::function<void()> findLengths, std::function<void()> batch,
                            std::function<void()> corrosion);
    void FindlengthsOfCharacteristicsClick();
    void Runbatchsimulations1Click();
    void CorrosionScenariousClick();
    // The characteristics window, shown modeless by "Information on network"
    // when a converted network is loaded.
    void setCharacteristicsWindow(std::function<void()> show);
    void ShowCharacteristicsBitBtnClick();
    // The ventilation window, shown modeless by "Brisko integration" after a run.
    void setBriskoWindow(std::function<void()> show);
    void BriskoBitBtnClick();
    // The layout-editing window, shown modeless by "Edit, delete, connect network".
    void setEditLayoutWindow(std::function<void()> show);
    // The auto-calibration window, shown modeless by "Auto calibrate key constants".
    void setAutoCalWindow(std::function<void()> show);
    void Autocalibratekeyconstants1Click();
    // The pipe of the selected row of PipeListBox, or nothing.
    std::optional<std::int32_t> selectedListPipe() const;
    void EditNetLayoutBitBtnClick();
    // The truncation window, modeless, shown by "Truncate network".
    void setTruncateWindow(std::function<void()> show);
    void TruncateBitBtnClick();
    void Writeoutputtotextfile1Click();
    // The flow-path data window, shown modally by "Write flow path data to
    // text file" (enabled while a flow path is shown).
    void setFlowPathFileDialog(std::function<void()> showModal);
    // The export window of the modified network, shown modally by "Export
    // network, flow, restrictions, chemicals".
    void setExportModifiedNetworkDialog(std::function<void()> showModal);
    void Exportmodifiednetwork1Click();
    // The windows of the flow divisions: the flow-balance window (modeless)
    // and the flow-divider and automatic-divisions dialogs (modal). Setting
    // them enables "Flow balance" (after a run) and the three buttons.
    struct FlowDivisionWindows {
        std::function<void()> showFlowBalance;
        std::function<void()> showFlowDivider;
        std::function<void()> showAutoDivisions;
    };
    void setFlowDivisionWindows(FlowDivisionWindows windows);
    void FlowbalanceClick();
    void CheckFlowDivisionValidBitBtnClick();
    void SetNewRestrictionBitBtnClick();
    void AutoFindFlowRestrictionsBitBtnClick();
    void Writeflowpathdatatotextfile1Click();
    // Enables "Write output to text file" by whether results are available.
    void refreshOutputCommand();
    // The message sink and the file chooser of the main window, for the
    // windows it shows.
    base::MessageSink& messageSink() { return *m_sink; }
    FileChooser& fileChooser() { return *m_chooser; }

    // The look that the settings dialog gives the map's and the chart's
    // series: the marks fonts of NodeSeries, PipeNameSeries and OffGasSeries,
    // the label and title fonts of Chart1's left and bottom axes, and the
    // colours of H2S_Corr_Series and FlowVelShearSeries. The series take it
    // when they are built and keep following it.
    struct SeriesLook {
        int NodeSeriesMarksFontSize = 8;
        int PipeNameSeriesMarksFontSize = 8;
        int OffGasSeriesMarksFontSize = 8;
        int AxisLableFontSize = 8;
        int AxisTitleFontSize = 8;
        QColor H2S_Corr_SeriesColor;    // invalid: the series' own colour
        QColor FlowVelShearSeriesColor; // invalid: the series' own colour
    };
    const SeriesLook& seriesLook() const { return m_seriesLook; }
    // Takes the five font sizes from ParSetRecord for the series.
    void applyDisplaySettings();
    // A colour picked for H2S_Corr_Series or FlowVelShearSeries, at once.
    void setH2S_Corr_SeriesColor(const QColor& colour);
    void setFlowVelShearSeriesColor(const QColor& colour);

    // The windows of the editing, scenario, ventilation and report tools that
    // take part in the map's picks and the pipe view. Each is set when its
    // window exists; until then the pick goes on without it.
    struct ToolHooks {
        // Pipe tools, in the order a pipe pick hands the pipe on (Sender: the
        // picked series or PipeListBox).
        std::function<void(const QObject* sender)> deletePipesMakeListOfPipes;
        std::function<void(const QObject* sender)> editAPipeMakeListOfPipes;
        std::function<void(const QObject* sender)> insertNodeIntoPipe;  // reads PickedPipe, MapCursorX/Y
        std::function<void(const std::string& pipeName)> setPipeToModifyNode;
        std::function<void(int pipeListRow)> stochasticOutputPipeListBoxClick;
        // The ventilation window.
        std::function<void(int net)> selectAirFlowNet;
        std::function<void(const std::string& pipeName, double kDry)> showLinkPipe;
        std::function<void(const QObject* sender)> editNodeDataPopulate; // for PickedNode
        // "Un-mark" of the ventilation window, before every run.
        std::function<void()> clearAirFlowNets;
        // Whether a new break node's vent area is proportional to the air space
        // of its leaving pipes ("Upstream gravity mains"), and what follows a
        // toggle: the node layer refilled, the mode disarmed, the break list refilled.
        std::function<bool()> breakNodeVentProportional;
        std::function<void()> breakNodeToggled;
        // Node tools (SelectedNode, SelectedNodeName and SelectedNodePoint are set first).
        std::function<void()> deleteNodes;
        std::function<void()> deleteNodeModeEnded;
        std::function<void(const std::string& nodeName)> setMoveNode;
        std::function<void(const std::string& nodeName)> setNodeToModifyPipe;
        // A node picked while ConnectNodesMode is armed (after SelectedNode is set).
        std::function<void()> connectNodePicked;
        std::function<void()> markTruncNodes;     // reads TruncPickedPoint
        std::function<void()> enableTruncating;
        std::function<void()> disableTruncating;
        // The node information window, for InfoNodeName.
        std::function<void()> showNodeInformation;
        // Map double-clicks: the name of the node to create, the end of
        // create-node mode, the move of node SelectedNode, the off-gas circle.
        std::function<std::string()> newNodeName;
        std::function<void()> createNodeModeEnded;
        std::function<void(const QObject* sender)> moveNode;
        std::function<void(const QObject* sender)> calcAccumulatedOffGas;
        // A pipe-wall point of the flow-path profile picked while SmoothMode
        // is armed: its position in FlowPath, before the pipe is focused.
        std::function<void(int flowPathPosition)> smoothPipePicked;
    };
    ToolHooks& toolHooks() { return m_toolHooks; }


    // Before a run: returns the selected row of PipeListBox (-1 when none)
    // and empties PipeListBox and PipeNameIndexList.
    int emptyPipeList();
    // After a run (and whenever the pipes changed): rebuilds PipeNameIndexList
    // and PipeListBox from the network and selects `rememberedRow` when it is
    // a row of the new list, else row 0. The caller then shows the selected
    // pipe with PipeListBoxClick(Sender).
    void fillPipeList(int rememberedRow);
    // After an edit of the network's pipes: the pipe list and the name index
    // rebuilt (the selected row kept when it is still a row, else row 0) and
    // the selected pipe shown.
    void RefillPipeLists();
    // After an edit of the network's pipes: the three pipe layers of the map
    // and the pipes' name and flow labels emptied and filled again as the map
    // fills them (fillPipeLayers, fillPipeLabels).
    void RedrawPipeLayers();
    // Fills the empty name and flow label layers whose boxes are ticked; the
    // flow labels show the step of "Show parameters at time".
    void fillPipeLabels();
    // Fills each empty pipe layer whose box is ticked (while no individual
    // networks are shown) with its pipes, the chambers with their treatment
    // colour, and shows each layer exactly when its box is ticked.
    void fillPipeLayers();

    // ---- Handlers ----
    // The pipe view: the data list of the selected pipe, Chart1, the map
    // refresh with `Sender` and the pipe labels. Nothing while no row of
    // PipeListBox is selected.
    void PipeListBoxClick(const QObject* Sender);
    void PipeListBoxDblClick(const QObject* Sender);
    void CopyFlowClick();
    void DataListBoxDblClick(const QObject* Sender);
    // Selects the row of PickedPipe in PipeListBox and shows it.
    void FocusClickedPipeSBClick(const QObject* Sender);
    // Picks on the map (the index of the double-clicked item, the pixel under the pointer).
    void NetGravPipeSeriesDblClick(int ValueIndex, QPointF pixel);
    void NetForcePipeSeriesDblClick(int ValueIndex, QPointF pixel);
    void NetChamberSeriesDblClick(int ValueIndex, QPointF pixel);
    void NetSeriesDblClick(int ValueIndex);
    void ModPipesSeriesDblClick(int ValueIndex);
    void NodeSeriesDblClick(int ValueIndex);
    void NodesPosSeriesDblClick(int ValueIndex);
    void Chart2Click(QPointF pixel);
    void Chart2DblClick(const QObject* Sender, QPointF pixel);
    void CopyXYpositionToClipTABClick();
    void CopyXYpositionToClipCSVClick();
    void NetCheckBoxClick();

    // The map refresh: brings every layer up to date; the layers that cost a
    // pass over the results are rebuilt only when `Sender` is one of their
    // triggers (compared by identity).
    void ShowGraphThings(const QObject* Sender);
    void CheckListBox1Click(const QObject* Sender);
    void IncludeFMCheckBoxClick();
    void HighlightNodeBitBtnClick();
    void InFlowNodesCheckBoxClick();
    void TimeToShowSpinEditChange();
    void Resetallgraphs1Click();
    // "Run once" (and the menu's "Run"): the run of the loaded project, then
    // the pipe list, the selected pipe and the map. `Sender` is passed on to
    // the map refresh.
    void RunBitBtnClick(const QObject* Sender);
    void RunModelOnceClick();
    // The chart reset before a run.
    void ZeroGraphs();
    // The end of a series of runs shown by another window (the stochastic
    // series): the bottom bar full with the series' `seconds`, and the map,
    // the pipe list and the charts showing the last run, as after "Run once".
    void showSeriesEnd(double seconds);
    // The warnings of the last "Run once", shown after it when it gave any.
    RunWarningsWindow* runWarningsWindow() const { return m_runWarnings; }
    // The engine's view of this window, for the run command and the windows
    // that run the model.
    engine::EngineHost& runHost();
    engine::RunContext& runContext() { return m_run; }
    void Copytheselectedgraphtoclipboard1Click();
    void Plotgraphtoenhancedmetafile1Click();
    void ActiveDeactive();
    void Setup1Click();
    void Buildinputfile1Click();
    void Wastewaterquality1Click();
    void AbortBitBtnClick();
    void About1Click();
    void Exit1Click();
    void ViewNetworkFileClick();
    void ViewFlowFileClick();
    void ViewMatterFileClick();
    void ViewDosingfileClick();
    void PageControl1Change();

    // ---- File commands ----
    void Saveahydrauliccalculation1Click();
    void Loadahydrauliccalculation1Click();
    void ExportparamtersToINIfileClick();
    void ImportparametersFromINIfileClick();
    void SavePoPnBitBtnClick();
    void Plotpipeprofiletofile1Click();
    // The parameter text file's export and import, which lie above this
    // window: the program gives them, with their dialogs' texts, and the two
    // Tools items are offered from then on.
    struct IniFileCommands {
        std::string saveFilter, saveTitle, loadFilter, loadTitle;
        std::function<bool(const std::string& chosen, base::MessageSink& sink)> exportTo;
        std::function<bool(const std::string& chosen, base::MessageSink& sink)> importFrom;
    };
    void setIniFileCommands(IniFileCommands commands);

    // ---- The flow path ----
    void FromPipeBitBtnClick();
    void ToPipeBitBtnClick();
    void FromToPipeCalcSpeedButtonClick(const QObject* Sender);
    void Plotflowpathtofile1Click();
    // A double-click on a wall point of the path chart (either wall): the path pipe of its label.
    void PipeWallBottomSeriesDblClick(const QObject* Sender, int ValueIndex);
    void DosePipeListBoxClick(const QObject* Sender);
    void SpeedButton10Click();
    // Node callouts and dosing marks are switched on (their map boxes set them).
    bool NodeCalloutsShown = false;
    bool DosingShown = false;
    // The fork dialog of the flow-path search (nullptr: the first branch is taken).
    void setForkChooser(editing::ForkChooser* chooser) { m_forkChooser = chooser; }
    // The map layer and chart titles the searches draw into.
    editing::SearchDisplay& searchDisplay();
    // The project changed: no flow path is chosen or shown.
    void forgetFlowPath();
    // A run of the window is going on (the commands that would act under it are disabled).
    bool running() const { return m_running; }

    // ---- Series of runs started from other windows ----
    // Runs `body` (a run command: a series, a calibration) as Run does: the
    // commands that start or would act under a run are disabled meanwhile,
    // and closing the window waits for its end. False, and nothing run, while
    // another run command is under way.
    bool runGuarded(const std::function<void()>& body);
    // The stochastic run window ("Run stochastic") and the output-point
    // window of the project's mode ("What to plot Stochastic").
    void setStochasticWindows(std::function<void()> showRunWindow, std::function<void()> showWhatToPlot);
    void RunStochasticBitBtnClick();
    void Stochastic1Click();
    // A command of another window that starts a run: disabled while any runs.
    void addRunCommand(QObject* command) { m_runCommandsElsewhere.push_back(command); }

    // ---- Marker layers of the map and its sewer-air display ----
    // Who answers the colour buttons (nullptr chooser: the colour dialog).
    using ColourChooser = std::function<std::optional<QColor>(const QColor& current)>;
    void setColourChooser(ColourChooser chooser) { m_colourChooser = std::move(chooser); }
    map::LayerColours LayerColours;
    bool XYCalloutsShown = false, GasEqCalloutsShown = false, ModPipesShown = false;
    bool XYCalloutLabelClick = false, NodeCalloutLabelClick = false;
    bool WaterNodesShown = false, LoadedNodesShown = false, LoadedNodesUpdating = false;
    double ScrollRange = 0;
    bool ScrollShowBelow = false, ScrollWithFlowOnly = true;
    // The node each point of BriskoNodesSeries stands for (-1: none), beside its points.
    std::vector<std::int32_t> BriskoNodeTags;
    // The node each point of NodeCalloutsSeries stands for.
    std::vector<std::int32_t> NodeCalloutTags;
    ArrowSeries* NegativeGasFlowSeries = nullptr;
    PointSeries* NodeCalloutsSeries = nullptr;
    PointSeries* PumpStationSeries = nullptr;
    PointSeries* FMdischargeSeries = nullptr;
    PointSeries* LoadedNodesSeries = nullptr;
    PointSeries* BriskoNodesSeries = nullptr;
    QPushButton *MarkBitBtn = nullptr, *UnMarkBitBtn = nullptr, *UnMarkNodeBitBtn = nullptr, *ShowModPipesBitBtn = nullptr;
    QLineEdit* n_selectedEdit = nullptr;
    QCheckBox *MarkMultipleCheckBox = nullptr, *ShowFlowDiversionsCheckbox = nullptr, *ShowNodeCalloutsCheckBox = nullptr,
              *ShowNodeCalloutLabelCheckBox = nullptr, *ShowXYcalloutsCheckBox = nullptr,
              *ShowXYcalloutLabelCheckBox = nullptr, *ShowGasEqCalloutsCheckBox = nullptr,
              *ShowChemDosingCheckBox = nullptr, *ShowTypeOfChemCheckBox = nullptr, *ShowHydJumpsCheckBox = nullptr,
              *ShowPumpStationsCheckBox = nullptr, *ShowFMdischargesCheckBox = nullptr, *DischargeNodeCheckBox = nullptr,
              *DischargeNodeWithFlowCheckBox = nullptr, *DischargeFlowAndNameCheckBox = nullptr,
              *CheckBoxNetDrops = nullptr, *ShowDropHeightTextCheckBox = nullptr, *UpStepCheckBox = nullptr,
              *LoadedNodesWithWCheckBox = nullptr, *AllLoadedNodesCheckBox = nullptr, *ParallelPipesCheckBox = nullptr,
              *CounterCurrentPipesCheckBox = nullptr, *BKshowWithFlowCheckBox = nullptr;
    // The fourteen boxes of "Select modified pipes to show", in the order of map::modifiedFlags.
    std::array<QCheckBox*, 14> ModBoxes{};
    QSpinBox* FlowDivNoSpinEdit = nullptr;
    QLineEdit *DropHeigthShowEdit = nullptr, *ScrollMinMaxEdit = nullptr, *OffGasDistanceEdit = nullptr;
    QLabel *Label13 = nullptr, *UnitLabel = nullptr, *BKvalueLabel = nullptr, *Label7 = nullptr, *Label8 = nullptr,
           *Label14 = nullptr, *Label18 = nullptr, *Label16 = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton3 = nullptr, *SpeedButton11 = nullptr, *SpeedButton4 = nullptr,
                *SpeedButton5 = nullptr, *SpeedButton6 = nullptr, *SpeedButton7 = nullptr, *SpeedButton8 = nullptr,
                *SpeedButton9 = nullptr, *OffGasAccBitBtn = nullptr, *BitBtn1 = nullptr;
    QGroupBox* BKshowRadioGroup = nullptr;
    QScrollBar* pNodeScrollBar = nullptr;
    int bkShowItem() const;
    void setBkShowItem(int item);
    void n_selectedEditEnter();
    void MarkBitBtnClick();
    void UnMarkBitBtnClick();
    void ShowFlowDiversionsCheckboxClick();
    void ShowNodeCalloutsCheckBoxClick();
    void ShowNodeCalloutLabelCheckBoxClick();
    void ShowXYcalloutsCheckBoxClick();
    void ShowXYcalloutLabelCheckBoxClick();
    void ShowGasEqCalloutsCheckBoxClick();
    void ShowChemDosingCheckBoxClick();
    void ShowHydJumpsCheckBoxClick();
    void ShowPumpStationsCheckBoxClick();
    void ShowFMdischargesCheckBoxClick();
    void DischargeNodeCheckBoxClick();
    void DischargeNodeWithFlowCheckBoxClick();
    void DischargeFlowAndNameCheckBoxClick();
    void CheckBoxNetDropsClick(const QObject* Sender);
    void UpStepCheckBoxClick();
    void LoadedNodesWithWCheckBoxClick();
    void AllLoadedNodesCheckBoxClick();
    void ParallelPipesCheckBoxClick();
    void CounterCurrentPipesCheckBoxClick();
    void ShowModPipesBitBtnClick();
    void UnMarkNodeBitBtnClick();
    void SpeedButton3Click();
    void SpeedButton11Click();
    void BKshowRadioGroupClick(const QObject* Sender);
    void pNodeScrollBarChange(const QObject* Sender);
    void SpeedButton1Click();
    void BKshowWithFlowCheckBoxClick();
    void OffGasAccBitBtnClick();
    void CalcAccumulatedOffGas(const QObject* Sender);
    void LoadedNodesSeriesDblClick(int ValueIndex);
    void BriskoNodesSeriesDblClick(int ValueIndex);
    void NodeCalloutsSeriesDblClick(int ValueIndex);
    // Shows the flags of PickedPipe in bold on the fourteen boxes while the modified pipes are shown.
    void showModifiedFlagsOfPickedPipe();
    // The marker layers' part of the chart reset.
    void resetMarkerLayers();

    // ---- The dosing windows ----
    // The dose dialog (modal; "Dose to:" shows it while a network is loaded)
    // and the dosing calibration dialog (modeless; "Auto calibrate chemical
    // dosing"). Without them the button and the item stay disabled.
    void setDosingWindows(std::function<void()> showDoseModal, std::function<void()> showDoseCalibration);
    void DoseBitBtnClick();
    void Autocalibratechemicaldosing1Click();

protected:
    // Closing during a run stops the run and closes after it.
    void closeEvent(QCloseEvent* event) override;

private:
    void runOnce(const QObject* Sender);
    void buildPathControls(QWidget* page);
    void connectPathControls();
    void showCalloutMarks();
    void enableFlowPathCommands();
    // While the network holds edits no export wrote, "Export network, flow,
    // restrictions, chemicals" is enabled: the messages about such edits name it.
    void enableExportOfEdits();
    // The step captions beside the two time controls: their texts, each shown
    // exactly while its control is.
    void refreshTimeStepLabels();
    // The path chart (water depth: the axis of its walls) and the chart over time (water depth: its axis).
    std::optional<map::AxisScale> drawPathChart(int variable);
    std::optional<map::AxisScale> drawTimeSeries(std::size_t pipe, int variable);
    // The commands disabled while a run lets window messages through.
    std::vector<QObject*> commandsLockedByRun() const;
    void FormCreate();
    void buildMenu();
    void buildLeftPanel(QWidget* panel);
    void buildChartPages();
    QWidget* buildBottomBar();
    // Enables a command only when its rule allows it and it is one of
    // m_builtCommands: the window's own commands and those whose window or
    // command the program has given through their setter.
    void setCommandEnabled(QAction* item, bool ruleAllows);
    // Disables the commands that need a run's results or a flow path; the run,
    // the calibration and the flow-path search enable them.
    void disableResultCommands();
    // The caption over the pipe view's result choices for the run mode.
    void showOutputGroupCaption(bool flowVariation);
    void showTextFile(const std::string& path);
    // The map's pages and series, and the map refresh's parts.
    void buildMapPages();
    void buildChartSeries();
    void connectMapControls();
    void fitToScreen();
    void clearMapLayers();
    void rebuildHighlight(double leastFlow);
    void rebuildOffGas();
    void fitMapToChart();
    bool isTrigger(MapTrigger layer, const QObject* sender) const;
    // The pipe view's and the picks' parts.
    void buildPipeViewControls();
    void connectPipeView();
    void drawPipeChart(std::size_t pipe);
    void pipePicked(ArrowSeries* series, int index, std::int32_t& arrowIndex, QPointF pixel);
    // The pipe index an arrow label names; a label that is none is told.
    std::optional<int> labelledPipe(const QString& label);
    void chart2DoubleClicked(QPointF pixel);
    void copyXYPosition(bool csv);

    std::string m_workingFolder;
    QtMessageSink m_defaultSink;
    base::MessageSink* m_sink;
    project::StartupOutcome m_startup;
    std::array<QRadioButton*, 60> m_resultChoices{};
    QButtonGroup* m_resultGroup = nullptr;
    QButtonGroup* m_offGasGroup = nullptr;
    std::set<const QAction*> m_builtCommands;
    std::function<void()> m_showSettingsDialog;
    std::function<void()> m_showParameterDialog;
    std::function<void()> m_showOutputDialog;
    std::function<void()> m_showQgisWindow;
    std::function<void()> m_showFindLengths, m_showBatch, m_showCorrosionScenarios;
    std::function<void()> m_showExtract, m_showModifyFlow, m_showModifyQuality;
    std::function<void()> m_showFlowPathFileDialog;
    std::function<void()> m_showCharacteristics;
    std::function<void()> m_showTruncate;
    std::function<void()> m_showExportModifiedNetwork;
    std::function<void()> m_showBrisko;
    std::function<void()> m_showEditLayout;
    std::function<void()> m_showAutoCal;
    std::function<void()> m_showDose, m_showDoseCalibration;
    std::function<void()> m_showRunStochastic, m_showWhatToPlotStochastic;
    std::vector<QPointer<QObject>> m_runCommandsElsewhere; // a window closed for good drops out
    FlowDivisionWindows m_flowDivisionWindows;
    class RunHost;
    std::unique_ptr<engine::EngineHost> m_runHost;
    engine::RunContext m_run; // the working state of the runs made from this window
    SeriesLook m_seriesLook;
    std::set<const QObject*> m_mapTriggers[4];
    std::string m_refusedScaleText; // the off-gas scale last refused with a message
    bool m_choosingMapVariable = false;
    std::int32_t m_flowLabelStep = 0; // the step the flow labels were filled for
    ToolHooks m_toolHooks;
    QPointF m_popupPixel;        // where the map's pop-up menu was opened
    bool m_popupOnMap = false;   // the pop-up was opened on the map (not on xyPositionLabel)
    std::unique_ptr<FileChooser> m_defaultChooser;
    FileChooser* m_chooser = nullptr;
    class BuilderLink;
    std::unique_ptr<BuilderLink> m_builderLink;
    class PathDisplay;
    std::unique_ptr<editing::SearchDisplay> m_pathDisplay;
    editing::ForkChooser* m_forkChooser = nullptr;
    IniFileCommands m_iniCommands;
    bool m_running = false;
    bool m_closeAfterRun = false;
    RunWarningsWindow* m_runWarnings = nullptr; // a child window, alive with this one
    ColourChooser m_colourChooser;
    void buildMarkerControls();
    std::optional<QColor> chooseColour(const QColor& current);
    void chooseLayerColour(map::Rgb& colour, bool presetToCurrent);
    void drawItems(ChartSeries& series, const std::vector<map::MarkItem>& items);
    QColor m_lastDialogColour = Qt::white;
};

// The one instance, created first at start-up.
extern TCV_MainForm* CV_MainForm;

} // namespace corvane::ui
