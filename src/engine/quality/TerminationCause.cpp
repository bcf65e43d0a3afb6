/*
 * Builds the warning line for a pass that ended at a pipe. firstNonFinite reads the real fields of
 * the pipe's stored records through the field tables of model::fieldsOf, step by step, then the
 * profile points and last the working state, and stops at the first value that is not finite.
 * terminationCauseWarning turns that find into a sentence; when nothing is found it falls back on
 * the guard's FaultRecord and its floating-point flags. warnOfTerminationCause appends the
 * sentence to the run warnings.
 */
#include "engine/quality/TerminationCause.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "base/Numbers.h"
#include "engine/hydraulics/IterationBounds.h"
#include "model/Globals.h"
#include "model/RecordFields.h"

namespace corvane::engine {

namespace {

using model::FieldInfo;
using model::FieldType;

// The first quantity found that is not a finite number.
struct Found {
    bool found = false;
    std::string name;        // the field (with its element for an array)
    std::string_view where;  // the record it is kept in
    double value = 0;
    std::uint32_t step = 0;

    // Returns true so that each search can hand its result straight back and end the search.
    bool set(std::string n, std::string_view w, double v, std::uint32_t s) {
        found = true;
        name = std::move(n);
        where = w;
        value = v;
        step = s;
        return true;
    }
};

// The first real field of `record` that is not a finite number, into `out`.
template <class T>
bool searchRecord(const T& record, std::string_view where, std::uint32_t step, Found& out) {
    // Fields are read by byte offset from the field table; memcpy copies each element into a
    // local, so the field's alignment within the record does not matter.
    const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
    for (const FieldInfo& f : model::fieldsOf<T>()) {
        if (f.type != FieldType::Double && f.type != FieldType::Single) continue;
        // Elements are 8 bytes for Double and 4 for Single; e.g. a Double array at offset 16 is
        // read at bytes 16, 24, 32.
        for (std::size_t i = 0; i < f.count; ++i) {
            double v = 0;
            if (f.type == FieldType::Double) {
                std::memcpy(&v, bytes + f.offset + i * 8, 8);
            } else {
                float x = 0;
                std::memcpy(&x, bytes + f.offset + i * 4, 4);
                v = x;
            }
            if (std::isfinite(v)) continue;
            // A maximum inflow beyond every number is no limit, not a fault.
            if constexpr (std::is_same_v<T, model::VarParCstartType>)
                if (v > 0 && f.name == "Qrestriction") continue;
            std::string name(f.name);
            // An array field is named with its element, e.g. "Q[2]"; a single field keeps its bare
            // name.
            if (f.count > 1) name += "[" + std::to_string(i) + "]";
            return out.set(std::move(name), where, v, step);
        }
    }
    return false;
}

// The record of pipe p and step j of a per-step array, when the array holds it.
template <class T>
const T* entryOf(const model::PipeStepArray<T>& a, std::size_t p, std::size_t j) {
    // A pipe or step beyond the array's rows or columns gives nullptr, so it is passed over
    // instead of read.
    return p < a.size() && j < a.columns() ? &a[p][j] : nullptr;
}

template <class T>
bool searchEntry(const model::PipeStepArray<T>& a, std::size_t p, std::uint32_t j, std::string_view where,
                 Found& out) {
    const T* e = entryOf(a, p, j);
    return e != nullptr && searchRecord(*e, where, j, out);
}

// The results of the process pass per pipe step kept in single precision.
struct StepResult {
    const char* name;
    model::PipeStepArray<float>* array;
};

bool searchStepResults(std::size_t p, std::uint32_t j, Found& out) {
    const StepResult results[] = {
        {"WallShear", &model::WallShear},         {"StepCorrosionMax", &model::StepCorrosionMax},
        {"StepCorrosionMean", &model::StepCorrosionMean}, {"StepVwMean", &model::StepVwMean},
        {"StepVgMean", &model::StepVgMean},       {"StepDepthMean", &model::StepDepthMean},
    };
    for (const StepResult& r : results)
        if (const float* v = entryOf(*r.array, p, j); v != nullptr && !std::isfinite(*v))
            return out.set(r.name, "step results", *v, j);
    return false;
}

// The working state, by the names the records give its values.
struct StateValue {
    const char* name;
    double StateVector::*value;
};

// The macro pairs each member's spelled name with a member pointer; the order of this table
// decides which bad value is named first.
#define CORVANE_STATE(name) StateValue{#name, &StateVector::name}
constexpr StateValue kStateValues[] = {
    CORVANE_STATE(SF),       CORVANE_STATE(SA),       CORVANE_STATE(SMM),      CORVANE_STATE(SH2),
    CORVANE_STATE(SCH4),     CORVANE_STATE(SO),       CORVANE_STATE(SNO3),     CORVANE_STATE(SNO2),
    CORVANE_STATE(SSO4),     CORVANE_STATE(SH2Sdisw), CORVANE_STATE(SH2Sw),    CORVANE_STATE(SH2O2),
    CORVANE_STATE(SOCl),     CORVANE_STATE(SMg),      CORVANE_STATE(STracer),  CORVANE_STATE(XHw),
    CORVANE_STATE(XHsulf),   CORVANE_STATE(XHferm),   CORVANE_STATE(XMA),      CORVANE_STATE(XMH),
    CORVANE_STATE(XSf),      CORVANE_STATE(XSm),      CORVANE_STATE(XSs),      CORVANE_STATE(XSi),
    CORVANE_STATE(XFeS),     CORVANE_STATE(XS0),      CORVANE_STATE(XFeOH3),   CORVANE_STATE(XFePO4),
    CORVANE_STATE(XFeOH2),   CORVANE_STATE(XFeLost),  CORVANE_STATE(XMgOH2),   CORVANE_STATE(pO2g),
    CORVANE_STATE(pH2Sg),    CORVANE_STATE(pCH4g),    CORVANE_STATE(pMMg),     CORVANE_STATE(pCO2g),
    CORVANE_STATE(pNH3g),    CORVANE_STATE(pTracerg), CORVANE_STATE(SurfaceCorrosion), CORVANE_STATE(HnCO2tot),
    CORVANE_STATE(HnNH3tot), CORVANE_STATE(HnAmitot), CORVANE_STATE(HnPO4tot), CORVANE_STATE(Scat),
    CORVANE_STATE(San),      CORVANE_STATE(MolH),     CORVANE_STATE(MolOH),    CORVANE_STATE(pH),
};
#undef CORVANE_STATE

Found firstNonFinite(std::uint32_t pipe, std::uint32_t step, const StateVector& state) {
    Found out;
    const std::size_t p = pipe;
    // The pipe's layout is searched once, before any step, and reported with the step being
    // computed.
    if (p < model::PipeLayout.size() && searchRecord(model::PipeLayout[p], "pipe data", step, out)) return out;
    const std::uint32_t steps = model::ProjectSetupRecord.nSteps;
    // The loop stops at `step` and at nSteps. The || chain stops at the first hit, so any value of
    // an earlier step is named before every value of a later one, whatever its record.
    for (std::uint32_t j = 0; j < steps && j <= step; ++j) {
        if (searchEntry(model::WaterHydraulics, p, j, "water hydraulics", out) ||
            searchEntry(model::GasHydraulics, p, j, "air hydraulics", out) ||
            searchEntry(model::VarParCstart, p, j, "inflow", out) ||
            searchEntry(model::PipeLoadedPar, p, j, "air flows read back", out) || searchStepResults(p, j, out) ||
            searchEntry(model::VarParCstartPlot, p, j, "inlet state", out) ||
            searchEntry(model::PipeFlowPar, p, j, "reach values", out) ||
            searchEntry(model::VarParEnd, p, j, "outlet state", out))
            return out;
    }
    if (p < model::GasWater.size()) {
        const auto& points = model::GasWater[p];
        for (std::size_t k = 0; k < points.size(); ++k)
            if (searchRecord(points[k], "profile", step, out)) {
                // The index of the profile point follows the field name, e.g. "Depth of point 3".
                out.name += " of point " + std::to_string(k);
                return out;
            }
    }
    for (const StateValue& v : kStateValues)
        if (!std::isfinite(state.*v.value)) {
            out.set(v.name, "working state", state.*v.value, step);
            return out;
        }
    // With every value finite, out.found stays false.
    return out;
}

// The failure a value that is not finite comes from, as the flags raised
// by then say: "" when none is raised (and for a finite value, noted as no
// sound result).
std::string failureOf(double value, int flags) {
    if (std::isfinite(value)) return "";
    // A NaN is put down to an invalid operation only when FE_INVALID was raised by the note.
    if (std::isnan(value)) return (flags & FE_INVALID) != 0 ? ", an invalid operation" : "";
    // An infinity with both flags raised is put down to the division by zero, not the overflow.
    if ((flags & FE_DIVBYZERO) != 0) return ", a division by zero";
    if ((flags & FE_OVERFLOW) != 0) return ", an overflow";
    return "";
}

// The failures the flags name, joined.
std::string failuresOf(int flags) {
    std::string out;
    const auto add = [&](int flag, const char* text) {
        if ((flags & flag) == 0) return;
        if (!out.empty()) out += " and ";
        out += text;
    };
    // The order is fixed, e.g. FE_INVALID with FE_OVERFLOW gives "an invalid operation and an
    // overflow".
    add(FE_DIVBYZERO, "a division by zero");
    add(FE_INVALID, "an invalid operation");
    add(FE_OVERFLOW, "an overflow");
    return out;
}

} // namespace

std::string terminationCauseWarning(std::uint32_t pipe, std::uint32_t step, const StateVector& state,
                                    const FaultRecord& fault) {
    const Found f = firstNonFinite(pipe, step, state);
    const std::string where = "The run ended at the pipe " + pipeNameForMessage(pipe) + " in time step ";
    if (f.found)
        return where + std::to_string(std::uint64_t{f.step} + 1) + ": the value " + f.name + " of its " +
               std::string(f.where) + " is " + base::formatG(f.value, 6, 0, base::decimalSeparator()) +
               ", not a finite number.";
    const std::string at = where + std::to_string(std::uint64_t{step} + 1);
    // The noted value is described with the flags as they stood when it was noted, not with the
    // flags at the end.
    if (fault.arithmeticEnd() && fault.name != nullptr)
        return at + ": computing " + fault.kind + " " + fault.name + " gave " +
               base::formatG(fault.value, 6, 0, base::decimalSeparator()) +
               failureOf(fault.value, fault.flagsAtNote) + ".";
    // Without a noted quantity, every flag raised by the end is named together with the check that
    // found it.
    if (fault.arithmeticEnd())
        return at + ": " + failuresOf(fault.flags) + ", found by the check \"" + fault.check + "\".";
    // Reached only when the end was not an arithmetic failure and every value searched was finite.
    return at + "; every quantity of the pipe the run keeps is a finite number.";
}

void warnOfTerminationCause(std::uint32_t pipe, std::uint32_t step, const StateVector& state,
                            const FaultRecord& fault) {
    appendRunWarning(terminationCauseWarning(pipe, step, state, fault));
}

} // namespace corvane::engine
