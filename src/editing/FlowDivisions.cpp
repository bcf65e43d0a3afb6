/*
 * Builds the flow balance report and checks, edits and fills in the flow divisions of pipes that
 * leave the same upstream node. upNodeGroups gathers pipes by upstream node, and both the division
 * check and the automatic divisions work group by group on it. Both first clear every pipe's
 * CalcDone mark and then mark only the groups they report or set. setPipeShare is the one writer
 * of a share: storePipeShare parses text before calling it, and the automatic divisions call it
 * directly. The balance report reads the node lists and, after a run, the hydraulics from the
 * model globals, and it refills FlowEnteringNetwork as a side effect.
 */
#include "editing/FlowDivisions.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/Numbers.h"
#include "editing/NetworkEdits.h"
#include "engine/quality/NodeWater.h"
#include "model/Globals.h"
#include "project/InputText.h"

namespace corvane::editing {

std::uint8_t FlowBalanceMode = 0;

namespace {

std::size_t pipeCount() { return model::PipeLayout.size(); }

bool validPipe(std::int32_t p) { return p >= 0 && static_cast<std::size_t>(p) < pipeCount(); }

// PipeResults may be shorter than PipeLayout; an index past its end is ignored rather than
// written.
void setCalcDone(std::size_t p, bool done) {
    if (p < model::PipeResults.size()) model::PipeResults[p].CalcDone = base::DelphiBool(done);
}

// Converts m³/s to L/s with 6 decimals, e.g. 0.0125 becomes "12.500000" (with '.' as sep).
std::string flowValue(double m3s, char sep) { return base::formatFixed(m3s * 1000.0, 6, sep); }

} // namespace

// Groups are numbered in the order their upstream node first appears in a scan by pipe index, and
// each group lists its pipes in ascending order. For example, pipes 0, 1 and 2 with up nodes 7, 9
// and 7 give groups {0,2} and {1}, and groupOfPipe becomes 0, 1, 0.
UpNodeGroups upNodeGroups() {
    UpNodeGroups g;
    const std::size_t pipes = pipeCount();
    g.groupOfPipe.resize(pipes);
    std::unordered_map<std::int32_t, std::uint32_t> groupOfNode;
    groupOfNode.reserve(pipes);
    for (std::size_t p = 0; p < pipes; ++p) {
        // try_emplace keeps an existing group index, so the offered next index only takes effect,
        // and a new group is only appended, for a node not seen before.
        const auto [it, added] =
            groupOfNode.try_emplace(model::PipeLayout[p].UpNodeIDno, static_cast<std::uint32_t>(g.groups.size()));
        if (added) g.groups.emplace_back();
        g.groups[it->second].push_back(static_cast<std::int32_t>(p));
        g.groupOfPipe[p] = it->second;
    }
    return g;
}

// Linear scan for one pipe; the result includes the pipe itself and is empty for an index outside
// the layout.
std::vector<std::int32_t> pipesSharingUpNode(std::int32_t pipe) {
    std::vector<std::int32_t> group;
    if (!validPipe(pipe)) return group;
    const std::int32_t node = model::PipeLayout[static_cast<std::size_t>(pipe)].UpNodeIDno;
    for (std::size_t j = 0; j < pipeCount(); ++j)
        if (model::PipeLayout[j].UpNodeIDno == node) group.push_back(static_cast<std::int32_t>(j));
    return group;
}

// The check's tolerance is 1e-4. A sum of 0.99995 passes here but fails editedSumValid, whose
// tolerance of 1e-8 judges the shares computed by autoFindDivisions.
bool divisionSumValid(double sum) { return sum >= 0.9999 && sum <= 1.0001; }

bool editedSumValid(double sum) { return sum >= 0.99999999 && sum <= 1.00000001; }

// Indices outside the layout add nothing to the sum.
double shareSum(const std::vector<std::int32_t>& pipes) {
    double sum = 0;
    for (const std::int32_t p : pipes)
        if (validPipe(p)) sum += model::PipeLayout[static_cast<std::size_t>(p)].FlowQdivider;
    return sum;
}

// ---- The balance report ------------------------------------------------------------------

std::vector<std::string> flowBalanceReport(char sep) {
    const auto& record = model::ProjectSetupRecord;
    // Nodes are limited to the shorter of the two node lists. Steps are capped by the node columns
    // and, after a run, by the hydraulics columns.
    const std::size_t nodes = std::min<std::size_t>(model::NodeFixed.size(), model::NodeVaried.size());
    std::size_t steps = record.nSteps;
    if (nodes > 0) steps = std::min(steps, model::NodeVaried.columns());
    // Before a run there are no pipe flows: the steps of the node lists stand.
    const bool flows = model::WaterHydraulics.size() > 0 && model::WaterHydraulics.columns() > 0;
    if (flows) steps = std::min(steps, model::WaterHydraulics.columns());

    std::vector<std::string> lines;
    // The array holds nSteps entries, but only the first `steps` are summed; the rest stay 0 and
    // are still printed.
    model::FlowEnteringNetwork.assign(record.nSteps, 0.0);
    for (std::size_t k = 0; k < nodes; ++k)
        for (std::size_t s = 0; s < steps; ++s)
            model::FlowEnteringNetwork[s] += model::NodeVaried.at(k, s).QwIntake * model::FlowFactor;

    // The header row appears only when the flow varies. Its hours are FirstTimeHours +
    // s·TimeStepSec/3600; with a start of 0 and a step of 900 s it reads 0.00, 0.25, 0.50, and so
    // on.
    if (record.FlowVariation) {
        std::string line = "Time step:\t\t";
        for (std::size_t s = 0; s < record.nSteps; ++s)
            line += base::formatFixed(record.FirstTimeHours + static_cast<double>(s) * record.TimeStepSec / 3600.0, 2,
                                      sep) + '\t';
        lines.push_back(std::move(line));
    }
    {
        std::string line = "Flow entering network [L/s]:\t\t";
        for (const double q : model::FlowEnteringNetwork) line += flowValue(q, sep) + '\t';
        lines.push_back(std::move(line));
    }
    lines.emplace_back();

    // The totals cover all nSteps. `difference` covers only `steps` and is overwritten for each
    // node before its values are printed.
    std::vector<double> discharge(record.nSteps, 0.0), loss(record.nSteps, 0.0), difference(steps, 0.0);
    std::vector<std::string> lossLines, dischargeLines;
    const std::size_t pipes = pipeCount();
    for (std::size_t k = 0; k < nodes; ++k) {
        bool dischargeNode = false, lossNode = false;
        for (std::size_t s = 0; s < steps; ++s) {
            engine::NodeWater w;
            // Without a run, the scaled intake is the only inflow taken into account.
            if (flows) {
                w = engine::nodeWaterInOut(k, s);
            } else {
                w.in = model::NodeVaried.at(k, s).QwIntake * model::FlowFactor;
            }
            const double d = w.in - w.out;
            difference[s] = d;
            if (d == 0) continue; // a NaN goes on: it counts as a difference
            const model::NodeVariedType& v = model::NodeVaried.at(k, s);
            bool discharged = false, lost = false;
            // Per step, a node adds its difference once to discharge if any outgoing pipe is an
            // end pipe, and once to loss if any outgoing pipe is not an end pipe. A node can
            // therefore count as both.
            for (std::size_t e = 0; e < std::min<std::size_t>(v.nQwTo, v.QwToNodePipes.size()); ++e) {
                const std::int32_t p = v.QwToNodePipes[e];
                if (p < 0 || static_cast<std::size_t>(p) >= pipes) continue;
                if (model::PipeLayout[static_cast<std::size_t>(p)].IsEndPipe) {
                    if (!discharged) {
                        discharge[s] += d;
                        dischargeNode = discharged = true;
                    }
                } else if (!lost) {
                    lost = true;
                    // Rounding noise of the run is no loss: the flow-loss marks' tolerance.
                    if (!(std::fabs(d) <= engine::kFlowLossTolerance)) {
                        loss[s] += d;
                        lossNode = true;
                    }
                }
            }
        }
        // Nodes with neither a discharge nor a loss in any step get no line.
        if (!dischargeNode && !lossNode) continue;
        std::string values;
        for (std::size_t s = 0; s < steps; ++s) values += flowValue(difference[s], sep) + '\t';
        std::string names;
        // The pipe names come from the outgoing list of step 0 only.
        if (model::NodeVaried.columns() > 0) {
            const model::NodeVariedType& v = model::NodeVaried.at(k, 0);
            for (std::size_t e = 0; e < std::min<std::size_t>(v.nQwTo, v.QwToNodePipes.size()); ++e) {
                const std::int32_t p = v.QwToNodePipes[e];
                if (p < 0 || static_cast<std::size_t>(p) >= pipes) continue;
                names += model::PipeLayout[static_cast<std::size_t>(p)].PipeName.utf8() + '\t';
            }
        }
        const std::string name = model::NodeFixed[k].Name.utf8();
        if (dischargeNode)
            dischargeLines.push_back("Discharge node:\t" + name + "\tFlow exiting [L/s]:\t" + values +
                                     "Discharge pipes: \t" + names);
        if (lossNode)
            lossLines.push_back("Loss node:\t" + name + "\tFlow lost [L/s]:\t" + values + "Loss pipes: \t" + names);
    }

    // The loss section is printed only when it has lines, but the discharge section is always
    // printed, with a fixed sentence when it is empty.
    if (!lossLines.empty()) {
        lines.emplace_back("Water lost due to errors in the network:");
        lines.insert(lines.end(), lossLines.begin(), lossLines.end());
        lines.emplace_back();
    }
    lines.emplace_back("Water discharged from the network:");
    if (dischargeLines.empty())
        lines.emplace_back("There is no flow in the network");
    else
        lines.insert(lines.end(), dischargeLines.begin(), dischargeLines.end());
    lines.emplace_back();
    std::string total = "Total discharge flow [L/s]:\t";
    for (const double q : discharge) total += flowValue(q, sep) + '\t';
    lines.push_back(std::move(total));
    std::string lost = "Total lost flow [L/s]:\t";
    for (const double q : loss) lost += flowValue(q, sep) + '\t';
    lines.push_back(std::move(lost));
    lines.emplace_back();

    // Pipe types other than "G" and "P" count only toward the total length. km() prints 2500 m as
    // "2.500".
    double length = 0, gravityLength = 0, forceLength = 0;
    std::size_t gravityPipes = 0, forceMains = 0;
    for (const model::PipeLayoutType& p : model::PipeLayout) {
        length += p.Length;
        if (p.PipeType == "G") {
            gravityLength += p.Length;
            ++gravityPipes;
        } else if (p.PipeType == "P") {
            forceLength += p.Length;
            ++forceMains;
        }
    }
    const auto km = [sep](double m) { return base::formatFixed(m / 1000.0, 3, sep); };
    lines.push_back("Total length of pipes in the network:\t" + km(length) + "\tkm");
    lines.push_back("Total length of gravity pipes in the network:\t" + km(gravityLength) + "\tkm");
    lines.push_back("Total length of force mains in the network:\t" + km(forceLength) + "\tkm");
    lines.emplace_back();
    // The pipe and node counts come from the project record, not from the list sizes.
    lines.push_back("Total number of pipes in the network:\t" + std::to_string(record.nPipes));
    lines.push_back("Total number of nodes in the network:\t" + std::to_string(record.nNodes));
    lines.push_back("Total number of gravity pipe segments in the network:\t" + std::to_string(gravityPipes));
    lines.push_back("Total number of force main pipe segments in the network:\t" + std::to_string(forceMains));
    return lines;
}

// ---- The division check ------------------------------------------------------------------

DivisionCheck checkFlowDivisionValid(char sep) {
    DivisionCheck check;
    // Clearing every mark first leaves marked only the pipes of the groups reported below.
    for (auto& r : model::PipeResults) r.CalcDone = base::DelphiBool(false);
    const UpNodeGroups g = upNodeGroups();
    // Each invalid group is reported once, at its lowest-index pipe, because the scan reaches that
    // pipe first. The line names that pipe and its CountFlowDividing.
    std::vector<char> reported(g.groups.size(), 0);
    for (std::size_t i = 0; i < pipeCount(); ++i) {
        const std::uint32_t gi = g.groupOfPipe[i];
        if (reported[gi]) continue;
        const std::vector<std::int32_t>& group = g.groups[gi];
        const double sum = shareSum(group);
        if (divisionSumValid(sum)) continue;
        reported[gi] = 1;
        const model::PipeLayoutType& pipe = model::PipeLayout[i];
        check.lines.push_back("The flowdividers for upstream pipe \t" + pipe.PipeName.utf8() + "\t with " +
                              std::to_string(pipe.CountFlowDividing) + " dividing pipes adds up to " +
                              base::formatFixed(sum, 3, sep) + ". It must be 1");
        for (const std::int32_t p : group) {
            const auto member = static_cast<std::size_t>(p);
            // The reported pipe gets a colour of its own; the other members of its group share the
            // member colour.
            check.arrows.push_back(
                map::pipeArrow(member, "", member == i ? kReportedDivisionColour : kDivisionMemberColour));
            setCalcDone(member, true);
        }
    }
    // With no errors, the single line kNoDivisionErrors is returned and errorsFound is false.
    check.errorsFound = !check.lines.empty();
    if (!check.errorsFound) check.lines.emplace_back(kNoDivisionErrors);
    return check;
}

// ---- One pipe's share ----------------------------------------------------------------

void setPipeShare(std::int32_t pipe, double share) {
    // An invalid pipe is ignored, and no edit is marked.
    if (!validPipe(pipe)) return;
    const auto p = static_cast<std::size_t>(pipe);
    model::PipeLayoutType& layout = model::PipeLayout[p];
    layout.FlowDividerLoaded = base::DelphiBool(true);
    layout.FlowQdivider = share;
    // The share and the loaded flag are copied into every VarParCstart entry of the pipe, as long
    // as the pipe has a row there.
    if (p < model::VarParCstart.size())
        for (model::VarParCstartType& s : model::VarParCstart[p]) {
            s.FlowDividerLoaded = layout.FlowDividerLoaded;
            s.FlowDivider = share;
        }
    markValueEdit();
}

std::optional<std::string> storePipeShare(std::int32_t pipe, const std::string& text, char sep) {
    double value = 0;
    // Unparsable and non-finite text both leave the share unchanged. The message says "out of
    // range" only when project::numberOutOfRange says so.
    if (!base::parseNumber(text, sep, value) || !std::isfinite(value))
        return "\"" + text + "\" " +
               (project::numberOutOfRange(text, sep) ? "is out of range" : "is not a valid number") +
               ": the flow division is not changed";
    setPipeShare(pipe, value);
    return std::nullopt;
}

// ---- The automatic divisions ----------------------------------------------------------

std::vector<AutoDivideType> autoDivideTypes() {
    // Produces one entry per distinct PipeTypeLong, in order of first appearance, with the second
    // field set to 0.
    std::vector<AutoDivideType> types;
    std::unordered_map<std::string, std::size_t> known;
    for (const model::PipeLayoutType& p : model::PipeLayout) {
        std::string text(p.PipeTypeLong.view());
        if (known.try_emplace(text, types.size()).second) types.push_back({std::move(text), 0});
    }
    return types;
}

// Returns the number of groups whose shares were set.
std::size_t autoFindDivisions(const std::vector<AutoDivideType>& types, base::MessageSink& sink) {
    const std::size_t pipes = pipeCount();
    for (auto& r : model::PipeResults) r.CalcDone = base::DelphiBool(false);
    // The entry of every pipe's type (-1 none); the first equal entry decides.
    std::unordered_map<std::string_view, std::size_t> entryOf;
    // When two entries have the same type text, try_emplace keeps the first one.
    for (std::size_t e = 0; e < types.size(); ++e) entryOf.try_emplace(types[e].PipeTypeLong, e);
    std::vector<std::int64_t> entryOfPipe(pipes, -1);
    std::vector<std::vector<std::int32_t>> dividersOfEntry(types.size());
    for (std::size_t p = 0; p < pipes; ++p) {
        const auto it = entryOf.find(model::PipeLayout[p].PipeTypeLong.view());
        if (it == entryOf.end()) continue;
        entryOfPipe[p] = static_cast<std::int64_t>(it->second);
        if (model::PipeLayout[p].IsDivider) dividersOfEntry[it->second].push_back(static_cast<std::int32_t>(p));
    }
    // A pipe whose type has no entry gets preference -1; otherwise it gets its entry's
    // PrefDivider.
    const auto preference = [&](std::size_t p) {
        return entryOfPipe[p] < 0 ? -1 : int(types[static_cast<std::size_t>(entryOfPipe[p])].PrefDivider);
    };

    bool anyClosed = false;
    for (const AutoDivideType& t : types) anyClosed = anyClosed || t.PrefDivider == 1;
    // Without a type preferring 1, the function returns 0, with the marks already cleared.
    if (!anyClosed) return 0;

    const UpNodeGroups g = upNodeGroups();
    std::vector<char> treated(g.groups.size(), 0);
    std::size_t set = 0;
    // Groups are reached through divider pipes of the types preferring 1, in entry order, and each
    // group is set only once.
    for (std::size_t e = 0; e < types.size(); ++e) {
        if (types[e].PrefDivider != 1) continue;
        for (const std::int32_t i : dividersOfEntry[e]) {
            const std::uint32_t gi = g.groupOfPipe[static_cast<std::size_t>(i)];
            if (treated[gi]) continue;
            treated[gi] = 1;
            ++set;
            const std::vector<std::int32_t>& group = g.groups[gi];
            // Example: a group of three with preferences 1, 0, 0 has two open members and gets
            // shares 0, 0.5, 0.5.
            std::size_t open = 0;
            for (const std::int32_t m : group) {
                setCalcDone(static_cast<std::size_t>(m), true);
                if (preference(static_cast<std::size_t>(m)) == 0) ++open;
            }
            for (const std::int32_t m : group) {
                const int pref = preference(static_cast<std::size_t>(m));
                // With no open member, every member gets 1/size, including a member whose type has
                // no entry, so three members get 1/3 each.
                if (open == 0)
                    setPipeShare(m, 1.0 / static_cast<double>(group.size()));
                else if (pref == 1)
                    setPipeShare(m, 0.0);
                else if (pref == 0)
                    setPipeShare(m, 1.0 / static_cast<double>(open));
                // A member whose type has no entry keeps its share and its flag.
            }
            // The warning fires when the group's sum misses 1 by more than 1e-8, for example when
            // a kept share or a preference other than 0 or 1 remains in the group.
            if (!editedSumValid(shareSum(group)))
                sink.warn("There is an error in the sum of dividers for pipe " +
                          model::PipeLayout[static_cast<std::size_t>(i)].PipeName.utf8());
        }
    }
    return set;
}

} // namespace corvane::editing
