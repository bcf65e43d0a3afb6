#pragma once
// The fields of the working state as the result records hold them. The three
// per-step records, the node record and the profile point keep the same state
// variables in different orders and with different members; these tables pair
// each working value with its field in every record that carries it, so that a
// routine copying state walks one table instead of naming every field.
#include <array>
#include <cstddef>

#include "engine/quality/StateVector.h"
#include "model/PipeRecords.h"
#include "model/RunRecords.h"

namespace corvane::engine::fields {

using model::GasWaterVar;
using model::NodeVariedType;
using model::VarParCstartPlotType;
using model::VarParCstartType;
using model::VarParEndType;

// ---- The mixed water components --------------------------------------------------------

// One component mixed at a pipe inlet: the working value, the field of the
// inflow and of the outlet series, the parameter entry of its source-water
// default, and its field in the node record (nullptr: the node keeps none).
struct MixedComponent {
    double StateVector::*state;
    double VarParCstartType::*inflow;
    double VarParEndType::*outlet;
    int defaultEntry;                  // -1: no default (Scat, San)
    double NodeVariedType::*node;
    bool clamped;                      // set to 0 when the mixture comes out negative
    const char* name;                  // as the dumps and messages name it
};

#define CORVANE_MIXED(name, entry, node, clamped) \
    MixedComponent { &StateVector::name, &VarParCstartType::name, &VarParEndType::name, entry, node, clamped, #name }
#define CORVANE_WATER(name, entry) CORVANE_MIXED(name, entry, &NodeVariedType::name, true)

// The 14 dissolved and 16 particulate components (the 30 water components),
// the four molar totals and the charge terms: 36 in all.
inline constexpr std::size_t kWaterComponentCount = 30;
inline constexpr std::array<MixedComponent, 36> kMixedComponents = {
    CORVANE_WATER(SF, 163),       CORVANE_WATER(SA, 164),      CORVANE_WATER(SMM, 166),
    CORVANE_WATER(SH2, 165),      CORVANE_WATER(SCH4, 167),    CORVANE_WATER(SO, 168),
    CORVANE_WATER(SNO3, 169),     CORVANE_WATER(SNO2, 170),    CORVANE_WATER(SSO4, 171),
    CORVANE_WATER(SH2Sdisw, 172), CORVANE_WATER(SH2O2, 173),   CORVANE_WATER(SOCl, 174),
    CORVANE_WATER(SMg, 175),      CORVANE_WATER(STracer, 176), CORVANE_WATER(XHw, 177),
    CORVANE_WATER(XHsulf, 178),   CORVANE_WATER(XHferm, 179),  CORVANE_WATER(XMA, 180),
    CORVANE_WATER(XMH, 181),      CORVANE_WATER(XSf, 182),     CORVANE_WATER(XSm, 183),
    CORVANE_WATER(XSs, 184),      CORVANE_WATER(XSi, 185),     CORVANE_WATER(XFeS, 186),
    CORVANE_WATER(XS0, 187),      CORVANE_WATER(XFeOH3, 188),  CORVANE_WATER(XFePO4, 189),
    CORVANE_WATER(XFeOH2, 190),   CORVANE_WATER(XFeLost, 191), CORVANE_WATER(XMgOH2, 192),
    // The molar totals; of them only the carbonate is kept at the node.
    CORVANE_MIXED(HnCO2tot, 200, &NodeVariedType::HnCO2tot, true),
    CORVANE_MIXED(HnNH3tot, 201, nullptr, true),
    CORVANE_MIXED(HnAmitot, 202, nullptr, true),
    CORVANE_MIXED(HnPO4tot, 203, nullptr, true),
    CORVANE_MIXED(Scat, -1, nullptr, false),
    CORVANE_MIXED(San, -1, nullptr, false),
};

#undef CORVANE_WATER
#undef CORVANE_MIXED

// ---- The seven gases -----------------------------------------------------------------------

// One gas of the sewer air: the working value (a fraction), its fields in the
// records (fractions, except the inflow, which holds ppm), and the parameter
// entry of its atmospheric value (ppm).
struct Gas {
    double StateVector::*state;
    double VarParEndType::*outlet;
    double VarParCstartType::*inflowPpm;
    double NodeVariedType::*node;
    double VarParCstartPlotType::*inlet;
    float GasWaterVar::*point;
    int atmosphereEntry;
};

#define CORVANE_GAS(name, entry)                                                                       \
    Gas {                                                                                              \
        &StateVector::name, &VarParEndType::name, &VarParCstartType::name, &NodeVariedType::name,      \
            &VarParCstartPlotType::name, &GasWaterVar::name, entry                                     \
    }

// In the order the engine handles them.
inline constexpr std::array<Gas, 7> kGases = {
    CORVANE_GAS(pO2g, 193), CORVANE_GAS(pH2Sg, 194), CORVANE_GAS(pCH4g, 195), CORVANE_GAS(pMMg, 196),
    CORVANE_GAS(pCO2g, 197), CORVANE_GAS(pNH3g, 198), CORVANE_GAS(pTracerg, 199),
};

#undef CORVANE_GAS

inline constexpr std::size_t kTracerGas = 6; // the tracer's place in kGases

// ---- The outlet series -------------------------------------------------------------------

// The 45 series fields of an outlet entry (the water fields, the gases and
// the corrosion rate; not the times, flows and pH), each with its working value.
struct OutletField {
    double StateVector::*state;
    double VarParEndType::*outlet;
    bool water; // a water field (the gases are not)
};

#define CORVANE_OUT(name, water) OutletField{&StateVector::name, &VarParEndType::name, water}

inline constexpr std::array<OutletField, 45> kOutletFields = {
    CORVANE_OUT(SF, true),       CORVANE_OUT(SA, true),       CORVANE_OUT(SMM, true),
    CORVANE_OUT(SH2, true),      CORVANE_OUT(SCH4, true),     CORVANE_OUT(SO, true),
    CORVANE_OUT(SNO3, true),     CORVANE_OUT(SNO2, true),     CORVANE_OUT(SSO4, true),
    CORVANE_OUT(SH2Sdisw, true), CORVANE_OUT(SH2Sw, true),    CORVANE_OUT(SH2O2, true),
    CORVANE_OUT(SOCl, true),     CORVANE_OUT(SMg, true),      CORVANE_OUT(STracer, true),
    CORVANE_OUT(XHw, true),      CORVANE_OUT(XHsulf, true),   CORVANE_OUT(XHferm, true),
    CORVANE_OUT(XMA, true),      CORVANE_OUT(XMH, true),      CORVANE_OUT(XSf, true),
    CORVANE_OUT(XSm, true),      CORVANE_OUT(XSs, true),      CORVANE_OUT(XSi, true),
    CORVANE_OUT(XFeS, true),     CORVANE_OUT(XS0, true),      CORVANE_OUT(XFeOH3, true),
    CORVANE_OUT(XFePO4, true),   CORVANE_OUT(XFeOH2, true),   CORVANE_OUT(XFeLost, true),
    CORVANE_OUT(XMgOH2, true),   CORVANE_OUT(HnCO2tot, true), CORVANE_OUT(HnNH3tot, true),
    CORVANE_OUT(HnAmitot, true), CORVANE_OUT(HnPO4tot, true), CORVANE_OUT(Scat, true),
    CORVANE_OUT(San, true),      CORVANE_OUT(pO2g, false),    CORVANE_OUT(pH2Sg, false),
    CORVANE_OUT(pMMg, false),    CORVANE_OUT(pCH4g, false),   CORVANE_OUT(pCO2g, false),
    CORVANE_OUT(pNH3g, false),   CORVANE_OUT(pTracerg, false), CORVANE_OUT(SurfaceCorrosion, true),
};

#undef CORVANE_OUT

// ---- The stored inlet state ----------------------------------------------------------------

// The 46 state fields of a plotted inlet entry (all but `time`), each with its
// working value.
struct InletField {
    double StateVector::*state;
    double VarParCstartPlotType::*inlet;
};

#define CORVANE_IN(name) InletField{&StateVector::name, &VarParCstartPlotType::name}

inline constexpr std::array<InletField, 46> kInletFields = {
    CORVANE_IN(SF),       CORVANE_IN(SA),       CORVANE_IN(SH2),      CORVANE_IN(SMg),
    CORVANE_IN(XHw),      CORVANE_IN(XHsulf),   CORVANE_IN(XHferm),   CORVANE_IN(XMA),
    CORVANE_IN(XMH),      CORVANE_IN(XSf),      CORVANE_IN(XSm),      CORVANE_IN(XSs),
    CORVANE_IN(XSi),      CORVANE_IN(SH2Sw),    CORVANE_IN(SH2Sdisw), CORVANE_IN(XFeS),
    CORVANE_IN(XFeOH3),   CORVANE_IN(XFePO4),   CORVANE_IN(XFeOH2),   CORVANE_IN(XFeLost),
    CORVANE_IN(XS0),      CORVANE_IN(XMgOH2),   CORVANE_IN(SMM),      CORVANE_IN(STracer),
    CORVANE_IN(SO),       CORVANE_IN(SNO3),     CORVANE_IN(SNO2),     CORVANE_IN(SH2O2),
    CORVANE_IN(SOCl),     CORVANE_IN(SSO4),     CORVANE_IN(SCH4),     CORVANE_IN(pO2g),
    CORVANE_IN(pH2Sg),    CORVANE_IN(pMMg),     CORVANE_IN(pCH4g),    CORVANE_IN(pCO2g),
    CORVANE_IN(pNH3g),    CORVANE_IN(pTracerg), CORVANE_IN(SurfaceCorrosion), CORVANE_IN(HnCO2tot),
    CORVANE_IN(HnNH3tot), CORVANE_IN(HnAmitot), CORVANE_IN(HnPO4tot), CORVANE_IN(Scat),
    CORVANE_IN(San),      CORVANE_IN(pH),
};

#undef CORVANE_IN

// ---- The profile point ---------------------------------------------------------------------

// The 41 state fields of a profile point, each with its working value.
struct PointField {
    double StateVector::*state;
    float GasWaterVar::*point;
};

#define CORVANE_PT(name) PointField{&StateVector::name, &GasWaterVar::name}

inline constexpr std::array<PointField, 41> kPointFields = {
    CORVANE_PT(SF),      CORVANE_PT(SA),       CORVANE_PT(SMM),      CORVANE_PT(SH2),     CORVANE_PT(SCH4),
    CORVANE_PT(SO),      CORVANE_PT(SNO3),     CORVANE_PT(SNO2),     CORVANE_PT(SSO4),    CORVANE_PT(SH2Sdisw),
    CORVANE_PT(SH2O2),   CORVANE_PT(SOCl),     CORVANE_PT(SMg),      CORVANE_PT(STracer), CORVANE_PT(XHw),
    CORVANE_PT(XHsulf),  CORVANE_PT(XHferm),   CORVANE_PT(XMA),      CORVANE_PT(XMH),     CORVANE_PT(XSf),
    CORVANE_PT(XSm),     CORVANE_PT(XSs),      CORVANE_PT(XSi),      CORVANE_PT(XFeS),    CORVANE_PT(XS0),
    CORVANE_PT(XFeOH3),  CORVANE_PT(XFePO4),   CORVANE_PT(XFeOH2),   CORVANE_PT(XFeLost), CORVANE_PT(XMgOH2),
    CORVANE_PT(pO2g),    CORVANE_PT(pH2Sg),    CORVANE_PT(pMMg),     CORVANE_PT(pCH4g),   CORVANE_PT(pCO2g),
    CORVANE_PT(pNH3g),   CORVANE_PT(pTracerg), CORVANE_PT(HnCO2tot), CORVANE_PT(HnNH3tot), CORVANE_PT(pH),
    CORVANE_PT(SurfaceCorrosion),
};

#undef CORVANE_PT

} // namespace corvane::engine::fields
