#pragma once
// The converted flow file (".flw"): the start states of the pipes
// (VarParCstart) that carry something the runs need, each entry naming its
// own pipe `i` and step `j`. Every command that rewrites the file writes it
// through these functions, so all of them keep the same entries.
//
// An entry of pipe p and slot j (0 .. nSteps, nSteps + 1 slots per pipe) is
// written when it carries an inflow (Qw above 0), a restriction or a weir
// (RestrictionLoaded, HweirLoaded), a given division (FlowDividerLoaded), an
// air flow or velocity read back from the ventilation model (BKQgLoaded or
// BKVgLoaded of the PipeLoadedPar entry of the same pipe and slot), or when
// the pipe received matter (SomeMatterLoaded of its PipeVar record). The
// inflows are written as they were converted: a run scales a copy of them by
// its flow factor, never the entries this file is written from. The share of
// a division (FlowDivider) is written only for an entry with a given division
// (FlowDividerLoaded); any other entry is written with share 0, as an entry
// the file does not hold is loaded, so that the file's bytes do not depend on
// whether the flow was converted in the same session (the runs take the
// pipe's own share for such an entry).
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace corvane::project {

class ConversionTransaction;

// Whether the entry of `pipe` and `slot` belongs in the file.
bool startStateEntryWritten(std::size_t pipe, std::size_t slot);

// Sets `i` and `j` of every entry that belongs in the file (in VarParCstart)
// and hands the file's bytes to `use`: the entries pipe by pipe, slots in
// order. The bytes are valid during the call only.
void withStartStateBytes(const std::function<void(std::string_view)>& use);

// Stages the file under `path` in `tx`.
void stageStartStateFile(ConversionTransaction& tx, const std::string& path);

// The number of entries the file holds for the model as it stands.
std::size_t startStateEntryCount();

} // namespace corvane::project
