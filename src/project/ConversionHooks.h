#pragma once
// Calls from the conversions into parts of the program that stand above the
// project library: the run start of the process engine and the close handling
// of the ventilation window. Those parts set the hooks when the program starts;
// a hook that is not set does nothing.
#include <functional>

namespace corvane::project {

struct ConversionHooks {
    // InitialiseRun: clears the run flags (StopRun, RunAborted), seeds the
    // random generator and draws the run's reach length and friction working
    // values. The flow and matter conversions call it before they reload the
    // node records.
    std::function<void()> InitialiseRun;
    // The ventilation window's close handling, which runs whether the window
    // is shown or not: it clears the ventilation layers of the map, keeps the
    // nodes' vent types, rewrites the node and pipe files when node records are
    // loaded, and prunes the run register. The flow and node conversions
    // call it before they start, the restriction conversion at its end.
    std::function<void()> closeVentilationWindow;
    // The automatic check of the flow divisions: FlowBalanceMode := 2, then
    // the main window's "Check validity of flow divisions"
    // (TCV_MainForm.CheckFlowDivisionValidBitBtnClick), which shows the
    // flow-balance window; it lists the groups of pipes leaving one node whose
    // shares do not sum to one and closes itself when there is none. The
    // restriction conversion calls it after it has written its files.
    std::function<void()> checkFlowDivisions;
};

// The hooks of the program (one set for the process).
ConversionHooks& conversionHooks();

// Call the hooks when they are set.
void callInitialiseRun();
void callCloseVentilationWindow();
void callCheckFlowDivisions();

} // namespace corvane::project
