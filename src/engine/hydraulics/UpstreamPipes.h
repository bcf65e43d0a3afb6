#pragma once
// The pipes upstream of a pipe, for the flow-restriction iteration of the
// hydraulics and for the network-editing tools.
#include <cstddef>
#include <cstdint>

namespace corvane::engine {

// Fills row `row` of UpstreamPipeLists and UpstreamPipeCounts[row] with every
// pipe from which water reaches `pipe`, in ascending index order: pipe b is
// directly upstream of pipe a when b's DwNodeIDno equals a's UpNodeIDno
// (a node number below 0 matches nothing). A pressure main ("P") is neither
// listed nor searched through, so the list stops at pressure mains; `pipe`
// itself is never listed, even where a circular connection leads back to it.
// On return CalcDone of PipeResults is set exactly for `pipe` and the listed
// pipes. Both arrays grow to hold the row when they are shorter. Throws
// std::out_of_range for a pipe outside the network.
// The search indexes the pipes by downstream node once per call.
void BuildUpstreamPipeList(std::uint16_t row, std::uint32_t pipe);

// The same for a row number beyond 16 bits (the restriction iteration has one
// row per mode-1 restriction, however many there are).
void buildUpstreamPipeRow(std::size_t row, std::uint32_t pipe);

} // namespace corvane::engine
