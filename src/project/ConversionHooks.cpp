/*
 * Keeps the process's single set of conversion hooks and calls each one only when it has been set,
 * so an unset hook does nothing.
 */
#include "project/ConversionHooks.h"

namespace corvane::project {

ConversionHooks& conversionHooks() {
    // Built on first use and shared for the rest of the process.
    static ConversionHooks hooks;
    return hooks;
}

void callInitialiseRun() {
    if (conversionHooks().InitialiseRun) conversionHooks().InitialiseRun();
}

void callCloseVentilationWindow() {
    if (conversionHooks().closeVentilationWindow) conversionHooks().closeVentilationWindow();
}

void callCheckFlowDivisions() {
    if (conversionHooks().checkFlowDivisions) conversionHooks().checkFlowDivisions();
}

} // namespace corvane::project
