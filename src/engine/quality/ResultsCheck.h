#pragma once
// The check every results reader makes before it trusts the result arrays:
// were they computed by a run that ended without abort, on the project and
// network that are loaded now?
namespace corvane::engine {

// True when the last run that ended without abort was of the loaded project
// (same project file, pipe and step counts, and no fewer nodes: nodes created
// on the map after the run have no results) and every result array still
// holds the recorded pipes, nodes and steps.
bool resultsAvailable();

// Records the loaded project and its counts as the last completed run (the
// run driver, at the end of a run that ended without abort).
void recordCompletedRun();

} // namespace corvane::engine
