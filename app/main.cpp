// The desktop program: style, title, the windows, the message loop. The
// program reads no command line but for its windowless worker mode (started
// by its own stochastic series); the working folder is the current folder.
#include <QApplication>
#include <string>
#include <string_view>
#include <vector>

#include "automation/SeriesWorker.h"

#include "base/ThreadBudget.h"
#include "automation/forms/AutoCalForm.h"
#include "automation/forms/BatchSimulationForm.h"
#include "automation/forms/CorrosionScenariousForm.h"
#include "automation/forms/FindLengthsForm.h"
#include "automation/forms/DoseCalibrateForm.h"
#include "automation/forms/DoseForm.h"

#include "automation/forms/FlowVarOutputForm.h"
#include "automation/forms/RunStochasticForm.h"
#include "automation/forms/StoOutputForm.h"

#include "editing/forms/ExportModNetForm.h"
#include "editing/forms/ConnectNodesForm.h"
#include "editing/forms/EditAPipeForm.h"
#include "editing/forms/JoinTwoPipesForm.h"
#include "editing/forms/SmoothPipesForm.h"
#include "editing/forms/DeletePipesForm.h"
#include "editing/forms/EditNetLayoutForm.h"
#include "editing/forms/ModifyPipeForm.h"
#include "editing/forms/SetRestrictionsForm.h"
#include "editing/forms/ShowFlowBalanceForm.h"
#include "editing/forms/UpstreamToolForms.h"
#include "editing/forms/SelectFlowPathForm.h"
#include "editing/forms/TruncateForm.h"
#include "engine/quality/RunCommands.h"
#include "gis/forms/QGISForm.h"
#include "parameters/dialog/IniFileCommands.h"
#include "parameters/settings/SetupMaterials.h"
#include "project/ConversionHooks.h"
#include "project/ProjectLock.h"
#include "project/forms/BuildInputForm.h"
#include "reports/forms/ShowCharacteristicsForm.h"
#include "reports/forms/ShowNodeInfoForm.h"
#include "reports/forms/WriteFlowPathToFileForm.h"
#include "reports/forms/WriteOutputTxtFileForm.h"
#include "ui/main/AboutForm.h"
#include "ui/main/MainForm.h"
#include "ui/main/RichTextForm.h"
#include "ui/parameters/HelpOnDistributionsForm.h"
#include "ui/parameters/ParInputForm.h"
#include "ui/parameters/SetupForm.h"
#include "ui/platform/CarbonStyle.h"
#include "ventilation/forms/BriskoForm.h"

int main(int argc, char** argv) {
    using namespace corvane::ui;
    // A worker of a series: whole runs without any window or GUI.
    if (argc > 1 && std::string_view(argv[1]) == corvane::automation::kSeriesWorkerWord)
        return corvane::automation::runSeriesWorker(std::vector<std::string>(argv + 2, argv + argc));
    QApplication app(argc, argv);
    // What a command refused on a project this window is writing is told.
    corvane::project::setLockHolderName("the Corvane window");
    // Without the style the program keeps the default look; nothing is reported.
    applyCarbonStyle(app);
    QApplication::setApplicationName(QStringLiteral("Corvane"));

    // Every window once, the main window first: its creation handler runs while
    // no other window exists. The others live hidden until a command shows them.
    CV_MainForm = new TCV_MainForm();
    CV_RichTextForm = new TCV_RichTextForm(CV_MainForm);
    CV_AboutForm = new TCV_AboutForm(CV_MainForm);
    CV_BuildInputForm = new TCV_BuildInputForm(&CV_MainForm->builderLink(), CV_MainForm);
    CV_SetupForm = new TCV_SetupForm(CV_MainForm, CV_MainForm);
    CV_ParInputForm = new TCV_ParInputForm(CV_MainForm);
    CV_HelpOnDistributionsForm = new TCV_HelpOnDistributionsForm(CV_ParInputForm);
    CV_SelectFlowPathForm = new TCV_SelectFlowPathForm(CV_MainForm->searchDisplay(), CV_MainForm);
    CV_WriteOutputTxtFileForm = new TCV_WriteOutputTxtFileForm(CV_MainForm, CV_MainForm);
    CV_ShowNodeInfoForm = new TCV_ShowNodeInfoForm(CV_MainForm);
    CV_WriteFlowPathToFileForm = new TCV_WriteFlowPathToFileForm(CV_MainForm, CV_MainForm);
    CV_ShowCharacteristicsForm = new TCV_ShowCharacteristicsForm(CV_MainForm, CV_MainForm);
    CV_ExportModNetForm = new TCV_ExportModNetForm(CV_MainForm->messageSink(), CV_MainForm->fileChooser(), CV_MainForm);
    CV_QGISform = new TCV_QGISform(CV_MainForm, CV_MainForm);
    CV_BriskoForm = new TCV_BriskoForm(CV_MainForm, &CV_MainForm->messageSink(), CV_MainForm);
    CV_DeletePipesForm = new TCV_DeletePipesForm(CV_MainForm);
    CV_EditNetLayoutForm = new TCV_EditNetLayoutForm(CV_MainForm, CV_DeletePipesForm);
    CV_ShowFlowBalanceForm = new TCV_ShowFlowBalanceForm(CV_MainForm);
    CV_ModifyPipeForm = new TCV_ModifyPipeForm(CV_MainForm, CV_MainForm->messageSink());
    CV_SetRestrictionsForm = new TCV_SetRestrictionsForm(CV_MainForm->messageSink(), CV_MainForm);
    CV_TruncateForm =
        new TCV_TruncateForm(*CV_MainForm, CV_MainForm->messageSink(), CV_MainForm->fileChooser(), CV_MainForm);
    auto* CV_ExtractForm = new TCV_ExtractForm(CV_MainForm);
    auto* CV_ModFlowForm = new TCV_ModFlowForm(CV_MainForm);
    auto* CV_ModQualityForm = new TCV_ModQualityForm(CV_MainForm);
    // Closing the main window ends the program, whatever else is open.
    for (QWidget* w : std::initializer_list<QWidget*>{CV_RichTextForm, CV_AboutForm, CV_BuildInputForm, CV_SetupForm,
                                                      CV_ParInputForm, CV_HelpOnDistributionsForm, CV_SelectFlowPathForm,
                                                      CV_WriteOutputTxtFileForm, CV_ShowNodeInfoForm,
                                                      CV_WriteFlowPathToFileForm, CV_ShowCharacteristicsForm,
                                                      CV_ExportModNetForm, CV_QGISform, CV_BriskoForm,
                                                      CV_DeletePipesForm, CV_EditNetLayoutForm, CV_ShowFlowBalanceForm,
                                                      CV_ModifyPipeForm, CV_SetRestrictionsForm, CV_TruncateForm,
                                                      CV_ExtractForm, CV_ModFlowForm, CV_ModQualityForm})
        w->setAttribute(Qt::WA_QuitOnClose, false);
    // The settings dialog, shown modally by the main window's "Default network
    // and flow settings" and the builder's settings button, and on its pipe
    // materials by the readers of the wall-loss list.
    CV_MainForm->setSettingsDialog([] { CV_SetupForm->exec(); });
    corvane::settings::setSetupDialogShower([] { CV_SetupForm->exec(); });
    // The parameter dialog, shown modally by "Set model parameters"; its "Load
    // INI file" refits the unit labels as the settings dialog does.
    CV_MainForm->setParameterDialog([] { CV_ParInputForm->exec(); });
    // The parameter text file's export and import of the Tools menu.
    {
        using namespace corvane::parameters;
        CV_MainForm->setIniFileCommands({std::string(kIniSaveFilter), std::string(kIniSaveTitle),
                                         std::string(kIniLoadFilter), std::string(kIniLoadTitle),
                                         exportParametersToIniFile, importParametersFromIniFile});
    }
    // The fork dialog of the flow-path search.
    CV_MainForm->setForkChooser(CV_SelectFlowPathForm);
    // The output selection dialog, modeless, shown by "Write output to text file".
    CV_MainForm->setOutputDialog([] {
        CV_WriteOutputTxtFileForm->show();
        CV_WriteOutputTxtFileForm->raise();
        CV_WriteOutputTxtFileForm->activateWindow();
    });
    // The node information window: a node double-click with no tool armed
    // fills it for InfoNodeName and shows it modeless.
    CV_MainForm->toolHooks().showNodeInformation = [] {
        CV_ShowNodeInfoForm->PopulateData(CV_MainForm);
        CV_ShowNodeInfoForm->show();
        CV_ShowNodeInfoForm->raise();
    };
    // The flow-path data window, modal.
    CV_MainForm->setFlowPathFileDialog([] { CV_WriteFlowPathToFileForm->exec(); });
    // The export window of the modified network, modal.
    CV_MainForm->setExportModifiedNetworkDialog([] { CV_ExportModNetForm->showModal(); });
    // The flow-balance window (modeless) and the two dialogs of the flow divisions.
    CV_MainForm->setFlowDivisionWindows({[] { CV_ShowFlowBalanceForm->showModeless(); },
                                         [] { CV_ModifyPipeForm->showModal(); },
                                         [] { CV_SetRestrictionsForm->showModal(); }});
    // The restriction conversion ends with the check of the flow divisions,
    // in the mode whose window closes itself when it finds no error.
    setFlowDivisionCheckHook(CV_MainForm);
    // The truncation window, modeless, shown by "Truncate network".
    CV_MainForm->setTruncateWindow([] { CV_TruncateForm->showModeless(); });
    // The characteristics window, modeless, shown by "Information on network".
    CV_MainForm->setCharacteristicsWindow([] {
        CV_ShowCharacteristicsForm->show();
        CV_ShowCharacteristicsForm->raise();
        CV_ShowCharacteristicsForm->activateWindow();
    });
    // The GIS window, modeless, shown by "QGIS export".
    CV_MainForm->setQgisWindow([] {
        CV_QGISform->show();
        CV_QGISform->raise();
        CV_QGISform->activateWindow();
    });
    // The ventilation window, modeless, shown by "Brisko integration" after a run.
    CV_MainForm->setBriskoWindow([] {
        CV_BriskoForm->show();
        CV_BriskoForm->raise();
        CV_BriskoForm->activateWindow();
    });
    // The conversions run the ventilation window's close steps, shown or not.
    corvane::project::conversionHooks().closeVentilationWindow = [] {
        if (CV_BriskoForm->isVisible()) CV_BriskoForm->close();
        else CV_BriskoForm->FormClose(CV_BriskoForm);
    };
    // The upstream tools' windows, modeless, shown by their menu items.
    const auto shower = [](QWidget* w) {
        return [w] {
            w->show();
            w->raise();
            w->activateWindow();
        };
    };
    CV_MainForm->setUpstreamToolWindows(shower(CV_ExtractForm), shower(CV_ModFlowForm), shower(CV_ModQualityForm));
    // The layout-editing window, modeless, shown by "Edit, delete, connect
    // network". Its "Export modified network" and the buttons of the other
    // editing tools take their windows through setToolWindows as they come.
    CV_MainForm->setEditLayoutWindow([] {
        CV_EditNetLayoutForm->show();
        CV_EditNetLayoutForm->raise();
        CV_EditNetLayoutForm->activateWindow();
    });
    // The windows of the join, the reversal, the edit of one pipe, the new
    // pipe between two nodes and the smoothing, modeless, shown by the
    // layout-editing window; they take the main window's picks while open.
    CV_JoinTwoPipesForm = new TCV_JoinTwoPipesForm(CV_MainForm);
    CV_EditAPipeForm = new TCV_EditAPipeForm(CV_MainForm);
    CV_ConnectNodesForm = new TCV_ConnectNodesForm(CV_MainForm);
    CV_SmoothPipesForm = new TCV_SmoothPipesForm(CV_MainForm);
    for (QWidget* w : std::initializer_list<QWidget*>{CV_JoinTwoPipesForm, CV_EditAPipeForm, CV_ConnectNodesForm,
                                                      CV_SmoothPipesForm})
        w->setAttribute(Qt::WA_QuitOnClose, false);
    {
        TCV_EditNetLayoutForm::ToolWindows tools;
        tools.showExportModNet = [] { CV_ExportModNetForm->showModal(); };
        tools.showConnectNodes = shower(CV_ConnectNodesForm);
        tools.showJoin = [] { CV_JoinTwoPipesForm->showJoin(); };
        tools.swapUpDwNodes = [](const QObject* sender) { CV_JoinTwoPipesForm->SwapUpDwNodes(sender); };
        tools.showEditAPipe = shower(CV_EditAPipeForm);
        tools.showSmooth = shower(CV_SmoothPipesForm);
        CV_EditNetLayoutForm->setToolWindows(std::move(tools));
    }
    // The runs of the window compute their process pass on every core.
    CV_MainForm->runContext().parallel.threads = corvane::base::threadsPerProcess(0, 1);
    // The conversions start a run's flags and draws as the run command does.
    corvane::project::conversionHooks().InitialiseRun = [] {
        corvane::engine::InitialiseRun(CV_MainForm->runContext());
    };
    // The dosing windows: the dose dialog (modal, "Dose to:") and the dosing
    // calibration (modeless); both refill the main window's dosing list and
    // clear all dosing through the project builder.
    {
        const auto clearAllDosing = [] { CV_BuildInputForm->ClearDosingBitBtnClick(); };
        CV_DoseForm = new TCV_DoseForm(
            CV_MainForm->messageSink(), [] { CV_MainForm->FillDosingOverview(); }, clearAllDosing, CV_MainForm);
        CV_DoseCalibrateForm = new TCV_DoseCalibrateForm(*CV_MainForm, clearAllDosing, CV_MainForm);
        CV_DoseCalibrateForm->setAttribute(Qt::WA_QuitOnClose, false);
        CV_MainForm->setDosingWindows([] { CV_DoseForm->showModal(); },
                                      [] {
                                          CV_DoseCalibrateForm->show();
                                          CV_DoseCalibrateForm->raise();
                                          CV_DoseCalibrateForm->activateWindow();
                                      });
    }
    // The stochastic series: the run window ("Run stochastic") and the output
    // points of the project's mode ("What to plot Stochastic" and the run
    // window's "What to plot"), all modeless; a pipe double-clicked on the map
    // is selected in the open stochastic output window too.
    {
        auto* stoOutput = new TCV_StoOutputForm(*CV_MainForm, CV_MainForm);
        auto* flowVarOutput = new TCV_FlowVarOutputForm(*CV_MainForm, CV_MainForm);
        const auto whatToPlot = [stoOutput, flowVarOutput] { showOutputPointWindow(*stoOutput, *flowVarOutput); };
        auto* runStochastic = new TCV_RunStochasticForm(*CV_MainForm, whatToPlot, CV_MainForm);
        for (QWidget* w : std::initializer_list<QWidget*>{stoOutput, flowVarOutput, runStochastic})
            w->setAttribute(Qt::WA_QuitOnClose, false);
        CV_MainForm->setStochasticWindows(
            [runStochastic] {
                runStochastic->show();
                runStochastic->raise();
                runStochastic->activateWindow();
            },
            whatToPlot);
        CV_MainForm->toolHooks().stochasticOutputPipeListBoxClick = [stoOutput](int row) {
            stoOutput->selectPipeListRow(row);
        };
    }
    CV_ParInputForm->fitUnits = [] { CV_SetupForm->FitUnits(); };
    // The scenario windows: length statistics (modal), batch sweeps
    // (modeless) and corrosion scenarios (modal).
    CV_FindLengthsForm = new TCV_FindLengthsForm(CV_MainForm, CV_MainForm);
    CV_BatchSimulationForm = new TCV_BatchSimulationForm(CV_MainForm, CV_FindLengthsForm, CV_MainForm);
    CV_CorrosionScenariousForm = new TCV_CorrosionScenariousForm(CV_MainForm, CV_MainForm);
    for (QWidget* w : std::initializer_list<QWidget*>{CV_FindLengthsForm, CV_BatchSimulationForm,
                                                      CV_CorrosionScenariousForm})
        w->setAttribute(Qt::WA_QuitOnClose, false);
    CV_MainForm->setScenarioWindows([] { CV_FindLengthsForm->exec(); }, shower(CV_BatchSimulationForm),
                                    [] { CV_CorrosionScenariousForm->exec(); });
    // Start-up: the main window's creation has read or repaired the parameter file.
    CV_SetupForm->FitUnits();

    // The auto-calibration window, modeless, shown by "Auto calibrate key constants".
    CV_AutoCalForm = new TCV_AutoCalForm(CV_MainForm, nullptr, nullptr, CV_MainForm);
    CV_AutoCalForm->setAttribute(Qt::WA_QuitOnClose, false);
    // The calibration shows its try count on the stochastic run window's progress bar.
    if (auto* runStochastic = CV_MainForm->findChild<TCV_RunStochasticForm*>())
        CV_AutoCalForm->setStochasticProgressBar(runStochastic->ProgressBar1);
    CV_MainForm->setAutoCalWindow([] {
        CV_AutoCalForm->show();
        CV_AutoCalForm->raise();
        CV_AutoCalForm->activateWindow();
    });

    CV_MainForm->show();
    const int code = QApplication::exec();
    delete CV_MainForm; // the other windows go with it
    CV_MainForm = nullptr;
    CV_RichTextForm = nullptr;
    CV_AboutForm = nullptr;
    CV_BuildInputForm = nullptr;
    CV_SetupForm = nullptr;
    corvane::settings::setSetupDialogShower(nullptr);
    CV_ParInputForm = nullptr;
    CV_HelpOnDistributionsForm = nullptr;
    CV_SelectFlowPathForm = nullptr;
    CV_WriteOutputTxtFileForm = nullptr;
    CV_ShowNodeInfoForm = nullptr;
    CV_WriteFlowPathToFileForm = nullptr;
    CV_ShowCharacteristicsForm = nullptr;
    CV_QGISform = nullptr;
    CV_BriskoForm = nullptr;
    corvane::project::conversionHooks().closeVentilationWindow = nullptr;
    CV_DeletePipesForm = nullptr;
    CV_EditNetLayoutForm = nullptr;
    CV_ExportModNetForm = nullptr;
    CV_ShowFlowBalanceForm = nullptr;
    CV_ModifyPipeForm = nullptr;
    CV_SetRestrictionsForm = nullptr;
    corvane::project::conversionHooks().checkFlowDivisions = nullptr;
    CV_TruncateForm = nullptr;
    CV_AutoCalForm = nullptr;
    CV_FindLengthsForm = nullptr;
    CV_BatchSimulationForm = nullptr;
    CV_CorrosionScenariousForm = nullptr;
    CV_JoinTwoPipesForm = nullptr;
    CV_EditAPipeForm = nullptr;
    CV_ConnectNodesForm = nullptr;
    CV_SmoothPipesForm = nullptr;
    CV_DoseForm = nullptr;
    CV_DoseCalibrateForm = nullptr;
    return code;
}
