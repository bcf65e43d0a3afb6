/*
 * Saves the rows one pipe may write and puts them back. forEachRow walks the rows in one fixed
 * order, and take packs each row as 8-byte words, keeping only the words that are not zero plus
 * one presence bit per word. putBack walks the same rows with a cursor to unpack them, then
 * restores the GasWater profile copies. Rows must keep the same sizes between take and putBack,
 * since unpacking finds each word only by its place in that walk.
 */
#include "engine/quality/PassRowSaves.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>

#include "model/Globals.h"

namespace corvane::engine {

namespace {

constexpr std::size_t kWord = sizeof(std::uint64_t);

// The row of `array` for `row` as bytes, empty when the array has no such row.
template <class Array>
std::span<std::byte> rowOf(Array& array, std::uint32_t row) {
    // A row the array lacks gives an empty span: it packs nothing and unpacks nothing, so save and
    // restore skip it alike.
    if (row >= array.size()) return {};
    return std::as_writable_bytes(array[row]);
}

// A single element of a flat per-pipe vector, as bytes, treated as a row.
template <class T>
std::span<std::byte> entryOf(std::vector<T>& v, std::uint32_t row) {
    if (row >= v.size()) return {};
    return std::as_writable_bytes(std::span<T>(&v[row], 1));
}

// The marks of `pipe` as bytes: writable when `air` is.
template <class Air>
auto marksOf(Air& air, std::uint32_t pipe) {
    using Mark = std::remove_reference_t<decltype(air.marks[0])>;
    std::span<Mark> marks;
    // The marks are used only when the pipe's whole block fits: with steps 4, pipe 2 needs at
    // least 12 marks and takes elements 8 to 11.
    if (air.steps > 0 && (static_cast<std::size_t>(pipe) + 1) * air.steps <= air.marks.size())
        marks = std::span<Mark>(air.marks.data() + pipe * air.steps, air.steps);
    // A const `air` gives read-only bytes, so bytesNeeded and take can walk a const RunContext.
    if constexpr (std::is_const_v<Mark>)
        return std::as_bytes(marks);
    else
        return std::as_writable_bytes(marks);
}

// Every row of a save, in the order it is packed: the pipe's own rows, the
// upstream pipes' rows the pass writes, the nodes' rows.
template <class Air, class F>
void forEachRow(const PipeRows& rows, Air& air, F&& f) {
    // The order here is the packed layout; putBack replays it, so take and putBack must see the
    // same row lists.
    for (const std::uint32_t p : rows.pipes) {
        f(rowOf(model::PipeFlowPar, p));
        f(rowOf(model::GasHydraulics, p));
        f(rowOf(model::VarParEnd, p));
        f(rowOf(model::VarParCstartPlot, p));
        for (auto* a : {&model::WallShear, &model::StepCorrosionMax, &model::StepCorrosionMean, &model::StepVwMean,
                        &model::StepVgMean, &model::StepDepthMean})
            f(rowOf(*a, p));
        f(entryOf(model::PipeResults, p));
        f(entryOf(model::PipeRefVelocity, p));
        f(marksOf(air, p));
    }
    for (const std::uint32_t u : rows.upstream) {
        f(rowOf(model::PipeFlowPar, u));
        f(rowOf(model::GasHydraulics, u));
        f(rowOf(model::VarParEnd, u));
        f(entryOf(model::PipeResults, u));
        f(marksOf(air, u));
    }
    for (const std::uint32_t n : rows.nodes) f(rowOf(model::NodeVaried, n));
}

} // namespace

std::uint64_t SavedRows::bytesNeeded(const PipeRows& rows, const RunContext& run) {
    std::uint64_t bytes =
        sizeof(SavedRows) + (rows.pipes.size() + rows.upstream.size() + rows.nodes.size()) * sizeof(std::uint32_t);
    forEachRow(rows, run.assignedAir, [&bytes](auto row) {
        // For example, a 20-byte row is 3 words: at most 24 bytes of values, plus (3 + 63) / 64 =
        // 1 presence word of 8 bytes.
        const std::size_t words = (row.size() + kWord - 1) / kWord;
        bytes += words * kWord + (words + 63) / 64 * kWord;
    });
    for (const std::uint32_t p : rows.pipes)
        if (p < model::GasWater.size()) bytes += model::GasWater[p].size() * sizeof(model::GasWaterVar);
    return bytes;
}

void SavedRows::pack(const void* from, std::size_t bytes) {
    const auto* in = static_cast<const std::byte*>(from);
    // A last partial word is zero-padded on packing, and unpack copies back only its real bytes.
    for (std::size_t at = 0; at < bytes; at += kWord) {
        std::uint64_t word = 0;
        std::memcpy(&word, in + at, std::min(kWord, bytes - at));
        // A new presence word starts at every 64th word.
        if (m_words % 64 == 0) m_present.push_back(0);
        if (word != 0) {
            m_present.back() |= std::uint64_t{1} << (m_words % 64);
            m_values.push_back(word);
        }
        ++m_words;
    }
}

void SavedRows::unpack(void* to, std::size_t bytes, Cursor& at) const {
    auto* out = static_cast<std::byte*>(to);
    for (std::size_t offset = 0; offset < bytes; offset += kWord, ++at.word) {
        std::uint64_t word = 0;
        // The value cursor advances only past present words; absent ones unpack as zero.
        if ((m_present[at.word / 64] >> (at.word % 64)) & 1) word = m_values[at.value++];
        std::memcpy(out + offset, &word, std::min(kWord, bytes - offset));
    }
}

void SavedRows::take(const PipeRows& rows, const RunContext& run) {
    // Resetting first means a retaken save does not append to an older one.
    release();
    m_rows = rows;
    // Sized first, so that a save takes one block of each kind and leaves no
    // trail of outgrown ones behind in the allocator.
    std::size_t words = 0, values = 0;
    forEachRow(m_rows, run.assignedAir, [&](auto row) {
        // This first walk counts words and nonzero words so both buffers are reserved once, at
        // their exact size.
        for (std::size_t at = 0; at < row.size(); at += kWord, ++words) {
            std::uint64_t word = 0;
            std::memcpy(&word, row.data() + at, std::min(kWord, row.size() - at));
            values += word != 0;
        }
    });
    m_present.reserve((words + 63) / 64);
    m_values.reserve(values);
    forEachRow(m_rows, run.assignedAir, [this](auto row) { pack(row.data(), row.size()); });
    for (const std::uint32_t p : m_rows.pipes)
        m_profiles.push_back(p < model::GasWater.size() ? model::GasWater[p] : std::vector<model::GasWaterVar>{});
    m_taken = true;
}

void SavedRows::putBack(RunContext& run) const {
    // A save never taken restores nothing.
    if (!m_taken) return;
    Cursor at;
    forEachRow(m_rows, run.assignedAir, [&](std::span<std::byte> row) { unpack(row.data(), row.size(), at); });
    for (std::size_t i = 0; i < m_rows.pipes.size(); ++i)
        if (m_rows.pipes[i] < model::GasWater.size()) model::GasWater[m_rows.pipes[i]] = m_profiles[i];
}

// Assigning a fresh object replaces the vectors and so frees their buffers.
void SavedRows::release() { *this = SavedRows{}; }

// Capacities are counted, not sizes, so reserved but unused memory counts too.
std::uint64_t SavedRows::bytes() const {
    std::uint64_t bytes = sizeof(SavedRows) +
                          (m_rows.pipes.capacity() + m_rows.upstream.capacity() + m_rows.nodes.capacity()) * sizeof(std::uint32_t) +
                          (m_present.capacity() + m_values.capacity()) * kWord;
    for (const auto& profile : m_profiles) bytes += sizeof(profile) + profile.capacity() * sizeof(model::GasWaterVar);
    return bytes;
}

} // namespace corvane::engine
