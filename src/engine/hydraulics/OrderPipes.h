#pragma once
// The calculation order: every pipe after all pipes that end at its upstream
// node, so that each pass over the network finds its inflows already computed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace corvane::engine {

// The value in the slots of CalcOrder after the last ordered pipe. It names no
// pipe, so a slot holding it can never be taken for a pipe to compute, and the
// ordered part of a stored order is the run of leading slots that hold a pipe.
inline constexpr std::int32_t kNotOrdered = -1;

struct OrderResult {
    // The ordered pipes, upstream first.
    std::vector<std::int32_t> order;
    // The number of ordered pipes (the size of `order`).
    std::size_t orderedCount = 0;
    // The pipes left out because they lie in or below a circular flow pattern,
    // in ascending index order: the order in which they are reported.
    std::vector<std::int32_t> unordered;
    // The number of sweeps in index order that taking the pipes one by one
    // needs, the last sweep without progress included when pipes are left out.
    std::int32_t sweepCount = 0;
};

// Orders the pipes given by their upstream and downstream node numbers (equal
// lengths; pipe i is entry i of both). The order is the one of repeated sweeps
// over the pipes in ascending index order, in which a pipe is taken as soon as
// no pipe still untaken ends at its upstream node, and a pipe taken counts as
// ordered at once for the pipes visited after it in the same sweep. A negative
// node number means "no node" and matches nothing: a pipe without an upstream
// node is ready at once. Runs in O(pipes + nodes) time (sparse node numbers add
// a sort).
// Throws std::invalid_argument when the two spans differ in length.
OrderResult orderPipesCore(std::span<const std::int32_t> upNode, std::span<const std::int32_t> dwNode);

// The number of leading slots of a stored calculation order that hold a pipe of
// a network of `pipeCount` pipes; the slots from there on are not to be
// computed. A slot ends the ordered part when it holds no pipe of the network
// (kNotOrdered, an index out of range) or repeats an earlier slot's pipe.
std::size_t orderedSlotCount(std::span<const std::int32_t> calcOrder, std::size_t pipeCount);
// The same for the slots as the model keeps them (kNotOrdered reads as 2^32 − 1).
std::size_t orderedSlotCount(std::span<const std::uint32_t> calcOrder, std::size_t pipeCount);

// ---- The calculation order of the model -------------------------------------

// One arrow on the network map for a pipe left out of the order: from the
// pipe's upstream end to its downstream end, without label, in red.
struct CircularFlowArrow {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    std::string label;         // always empty
    std::int32_t colour = 255; // colour value of red (blue-green-red byte order)
};

// Where OrderPipes draws the arrows of the pipes it leaves out. Empty means no
// arrows are drawn (the normal case). The main window's circular-flow command
// sets it for the duration of its call (or installs it once and ignores calls
// while its own circular-flow option is off); the engine knows no window.
using CircularFlowArrowSink = std::function<void(const CircularFlowArrow&)>;
extern CircularFlowArrowSink circularFlowArrowSink;

// The message that reports a pipe left out of the order.
std::string circularFlowMessage(const std::string& pipeName);

// Rebuilds the calculation order of the model's network:
// - CalcOrder is sized to nPipes of the project record; its first
//   orderedPipeCount slots hold the ordered pipes, upstream first, and every
//   slot after them holds kNotOrdered, so no pass can mistake such a slot for
//   a pipe (and the stored ".ord" file keeps nPipes entries whose ordered part
//   a reader can tell with orderedSlotCount);
// - CalcDone of PipeResults is true exactly for the ordered pipes;
// - every pipe left out gets its line appended to CircularFlowMessages (the
//   list is not emptied first; CircularFlowCount grows with it), in ascending
//   index order, and an arrow through circularFlowArrowSink when that is set.
// PipeLayout is not changed. Should PipeLayout or PipeResults hold fewer
// entries than nPipes, only the pipes present in both are ordered.
void OrderPipes();

} // namespace corvane::engine
