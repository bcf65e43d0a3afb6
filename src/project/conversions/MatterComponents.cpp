/*
 * Maps the columns of a matter file onto the model: a table of unit words with their factors and
 * kinds, a table of component keywords with the fields of a pipe's start state and its
 * given-components record that each fills, and a list of COD parts with their weights in the
 * parameter set. A reader looks up a line's unit with matterUnitOf and its component with
 * matterComponentOf, then calls storeMatterComponent once for each pipe and step; that call
 * converts the value by the component's class and writes into model::VarParCstart and
 * model::PipeVar. When the whole file is read, extendMatterIntoLastSlot copies each stored
 * component from the last step into slot nSteps.
 */
#include "project/conversions/MatterComponents.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "base/Cp1252.h"
#include "model/Globals.h"

namespace corvane::project {

namespace {

using S = model::VarParCstartType;
using V = model::PipeVarType;

// A value is multiplied by its unit's factor. For example 2 g/l becomes 2000 g/m3, and 36 kg/h
// becomes 10 g/s because the factor is 1000/3600. Load rows are divided by the intake flow
// afterwards.
constexpr MatterUnit kUnits[] = {
    {"g/m3", 1.0, MatterUnitKind::Concentration},
    {"mg/l", 1.0, MatterUnitKind::Concentration},
    {"g/l", 1000.0, MatterUnitKind::Concentration},
    {"mol/l", 1.0, MatterUnitKind::Concentration},
    {"mmol/l", 0.001, MatterUnitKind::Concentration},
    {"mol/m3", 0.001, MatterUnitKind::Concentration},
    {"ppm", 1.0, MatterUnitKind::Concentration},
    {"fraction", 1000000.0, MatterUnitKind::Concentration},
    {"g/s", 1.0, MatterUnitKind::Load},
    {"g/h", 1.0 / 3600.0, MatterUnitKind::Load},
    {"g/d", 1.0 / 86400.0, MatterUnitKind::Load},
    {"kg/s", 1000.0, MatterUnitKind::Load},
    {"kg/h", 1000.0 / 3600.0, MatterUnitKind::Load},
    {"kg/d", 1000.0 / 86400.0, MatterUnitKind::Load},
    {"mol/s", 1.0, MatterUnitKind::Load},
    {"mol/h", 1.0 / 3600.0, MatterUnitKind::Load},
    {"mol/d", 1.0 / 86400.0, MatterUnitKind::Load},
};

// Grams of methyl mercaptan per gram of its COD.
constexpr double kMethylMercaptanPerCod = 0.429553264604811;
// Molar totals in mass units are divided by these values to become moles. For example 28 g/m3
// gives 28 * 0.001 / 14.0067, which is about 0.002 mol/L.
constexpr double kNitrogenMolarMass = 14.0067;
constexpr double kPhosphorusMolarMass = 30.973762;

// Each array holds the lower-case aliases of one component. A keyword is matched whole against the
// lower-cased cell, so "SO4" and "sso4" reach the same row.
constexpr std::string_view kwCod[] = {"cod"};
constexpr std::string_view kwSF[] = {"sf"};
constexpr std::string_view kwSA[] = {"sa"};
constexpr std::string_view kwSMM[] = {"methyl mercaptan", "smm", "smmw"};
constexpr std::string_view kwSH2[] = {"h2", "sh2"};
constexpr std::string_view kwSCH4[] = {"ch4", "sch4"};
constexpr std::string_view kwSO[] = {"o2", "so"};
constexpr std::string_view kwSNO3[] = {"no3", "sno3"};
constexpr std::string_view kwSNO2[] = {"no2", "sno2"};
constexpr std::string_view kwSSO4[] = {"so4", "sso4"};
constexpr std::string_view kwSH2Sdisw[] = {"h2stot", "h2sdisw", "sh2sdisw"};
constexpr std::string_view kwSH2O2[] = {"h2o2", "sh2o2"};
constexpr std::string_view kwSOCl[] = {"ocl", "socl"};
constexpr std::string_view kwSMg[] = {"mg", "smg"};
constexpr std::string_view kwSTracer[] = {"stracer", "stracerw"};
constexpr std::string_view kwXHw[] = {"xhw"};
constexpr std::string_view kwXHsulf[] = {"xhsulf"};
constexpr std::string_view kwXHferm[] = {"xhferm"};
constexpr std::string_view kwXMA[] = {"xma"};
constexpr std::string_view kwXMH[] = {"xmh"};
constexpr std::string_view kwXSf[] = {"xsf"};
constexpr std::string_view kwXSm[] = {"xsm"};
constexpr std::string_view kwXSs[] = {"xss"};
constexpr std::string_view kwXSi[] = {"xsi"};
constexpr std::string_view kwXFeS[] = {"xfes"};
constexpr std::string_view kwXS0[] = {"xs0"};
constexpr std::string_view kwXFeOH3[] = {"xfeoh3"};
constexpr std::string_view kwXFePO4[] = {"xfepo4"};
constexpr std::string_view kwXFeOH2[] = {"xfeoh2"};
constexpr std::string_view kwXFeLost[] = {"xfelost"};
constexpr std::string_view kwXMgOH2[] = {"xmgoh2"};
constexpr std::string_view kwpO2g[] = {"po2", "po2g"};
constexpr std::string_view kwpCH4g[] = {"pch4", "pch4g"};
constexpr std::string_view kwpH2Sg[] = {"ph2s", "ph2sg"};
constexpr std::string_view kwpMMg[] = {"pmm", "pmmg"};
constexpr std::string_view kwpCO2g[] = {"pco2", "pco2g"};
constexpr std::string_view kwpNH3g[] = {"pnh3", "pnh3g"};
constexpr std::string_view kwpTracerg[] = {"ptracer", "ptracerg"};
constexpr std::string_view kwHnCO2tot[] = {"carbonate", "hnco2tot"};
constexpr std::string_view kwHnNH3tot[] = {"nh3", "hnnh3tot"};
constexpr std::string_view kwHnAmitot[] = {"amines", "hnamitot"};
constexpr std::string_view kwHnPO4tot[] = {"po4", "hnpo4tot"};
constexpr std::string_view kwpH[] = {"ph"};

using C = MatterClass;
// The order of these rows is the order extendMatterIntoLastSlot walks. Only the two MolarTotal
// rows carry a molar mass. The COD row has no state or average field, because its value goes to
// the parts listed in kCodComponents.
const MatterComponent kComponents[] = {
    {kwCod, nullptr, &V::CODtotLoaded, nullptr, C::CodSplit, 0},
    {kwSF, &S::SF, &V::SFLoaded, &V::SF_Av, C::Standard, 0},
    {kwSA, &S::SA, &V::SALoaded, &V::SA_Av, C::Standard, 0},
    {kwSMM, &S::SMM, &V::SMMLoaded, &V::SMM_Av, C::MethylMercaptan, 0},
    {kwSH2, &S::SH2, &V::SH2Loaded, &V::SH2_Av, C::Standard, 0},
    {kwSCH4, &S::SCH4, &V::SCH4Loaded, &V::SCH4_Av, C::Standard, 0},
    {kwSO, &S::SO, &V::SOLoaded, &V::SO_Av, C::Standard, 0},
    {kwSNO3, &S::SNO3, &V::SNO3Loaded, &V::SNO3_Av, C::Standard, 0},
    {kwSNO2, &S::SNO2, &V::SNO2Loaded, &V::SNO2_Av, C::Standard, 0},
    {kwSSO4, &S::SSO4, &V::SSO4Loaded, &V::SSO4_Av, C::Standard, 0},
    {kwSH2Sdisw, &S::SH2Sdisw, &V::SH2SdiswLoaded, &V::SH2Sdisw_Av, C::Standard, 0},
    {kwSH2O2, &S::SH2O2, &V::SH2O2Loaded, &V::SH2O2_Av, C::Standard, 0},
    {kwSOCl, &S::SOCl, &V::SOClLoaded, &V::SOCl_Av, C::Standard, 0},
    {kwSMg, &S::SMg, &V::SMgLoaded, &V::SMg_Av, C::Standard, 0},
    {kwSTracer, &S::STracer, &V::StracerLoaded, &V::STracer_Av, C::Standard, 0},
    {kwXHw, &S::XHw, &V::XHwLoaded, &V::XHw_Av, C::Standard, 0},
    {kwXHsulf, &S::XHsulf, &V::XHsulfLoaded, &V::XHsulf_Av, C::Standard, 0},
    {kwXHferm, &S::XHferm, &V::XHfermLoaded, &V::XHferm_Av, C::Standard, 0},
    {kwXMA, &S::XMA, &V::XMALoaded, &V::XMA_Av, C::Standard, 0},
    {kwXMH, &S::XMH, &V::XMHLoaded, &V::XMH_Av, C::Standard, 0},
    {kwXSf, &S::XSf, &V::XSfLoaded, &V::XSf_Av, C::Standard, 0},
    {kwXSm, &S::XSm, &V::XSmLoaded, &V::XSm_Av, C::Standard, 0},
    {kwXSs, &S::XSs, &V::XSsLoaded, &V::XSs_Av, C::Standard, 0},
    {kwXSi, &S::XSi, &V::XSiLoaded, &V::XSi_Av, C::Standard, 0},
    {kwXFeS, &S::XFeS, &V::XFeSLoaded, &V::XFeS_Av, C::Standard, 0},
    {kwXS0, &S::XS0, &V::XS0Loaded, &V::Xs0_Av, C::Standard, 0},
    {kwXFeOH3, &S::XFeOH3, &V::XFeOH3Loaded, &V::XFeOH3_Av, C::Standard, 0},
    {kwXFePO4, &S::XFePO4, &V::XFePO4Loaded, &V::XFePO4_Av, C::Standard, 0},
    {kwXFeOH2, &S::XFeOH2, &V::XFeOH2Loaded, &V::XFeOH2_Av, C::Standard, 0},
    {kwXFeLost, &S::XFeLost, &V::XFeLostLoaded, &V::XFeLost_Av, C::Standard, 0},
    {kwXMgOH2, &S::XMgOH2, &V::XMgOH2Loaded, &V::XMgOH2_Av, C::Standard, 0},
    {kwpO2g, &S::pO2g, &V::pO2gLoaded, &V::pO2g_Av, C::Gas, 0},
    {kwpCH4g, &S::pCH4g, &V::pCH4gLoaded, &V::pCH4g_Av, C::Gas, 0},
    {kwpH2Sg, &S::pH2Sg, &V::pH2SgLoaded, &V::pH2Sg_Av, C::Gas, 0},
    {kwpMMg, &S::pMMg, &V::pMMgLoaded, &V::pMMg_Av, C::Gas, 0},
    {kwpCO2g, &S::pCO2g, &V::pCO2gLoaded, &V::pCO2g_Av, C::Gas, 0},
    {kwpNH3g, &S::pNH3g, &V::pNH3gLoaded, &V::pNH3g_Av, C::Gas, 0},
    {kwpTracerg, &S::pTracerg, &V::pTracergLoaded, &V::pTracerg_Av, C::Gas, 0},
    {kwHnCO2tot, &S::HnCO2tot, &V::HnCO2totLoaded, &V::HnCO2tot_Av, C::Standard, 0},
    {kwHnNH3tot, &S::HnNH3tot, &V::HnNH3totLoaded, &V::HnNH3tot_Av, C::MolarTotal, kNitrogenMolarMass},
    {kwHnAmitot, &S::HnAmitot, &V::HnAmitotLoaded, &V::HnAmitot_Av, C::Standard, 0},
    {kwHnPO4tot, &S::HnPO4tot, &V::HnPO4totLoaded, &V::HnPO4tot_Av, C::MolarTotal, kPhosphorusMolarMass},
    {kwpH, &S::pH, &V::pHLoaded, &V::pH_Av, C::PH, 0},
};

// entry indexes par.Entries, and that entry's Mean is the share this part takes of a total COD.
// The methyl mercaptan row still receives a share, but its weight is left out of W.
const CodComponent kCodComponents[] = {
    {&S::SF, &V::SFLoaded, &V::SF_Av, 163, true},
    {&S::SA, &V::SALoaded, &V::SA_Av, 164, true},
    {&S::SH2, &V::SH2Loaded, &V::SH2_Av, 165, true},
    {&S::SMM, &V::SMMLoaded, &V::SMM_Av, 166, false},
    {&S::SCH4, &V::SCH4Loaded, &V::SCH4_Av, 167, true},
    {&S::XHw, &V::XHwLoaded, &V::XHw_Av, 177, true},
    {&S::XHsulf, &V::XHsulfLoaded, &V::XHsulf_Av, 178, true},
    {&S::XHferm, &V::XHfermLoaded, &V::XHferm_Av, 179, true},
    {&S::XMA, &V::XMALoaded, &V::XMA_Av, 180, true},
    {&S::XMH, &V::XMHLoaded, &V::XMH_Av, 181, true},
    {&S::XSf, &V::XSfLoaded, &V::XSf_Av, 182, true},
    {&S::XSm, &V::XSmLoaded, &V::XSm_Av, 183, true},
    {&S::XSs, &V::XSsLoaded, &V::XSs_Av, 184, true},
    {&S::XSi, &V::XSiLoaded, &V::XSi_Av, 185, true},
};

// A linear scan of the fourteen parts comparing member pointers. extendMatterIntoLastSlot uses it
// to treat a part filled by the COD split as given.
bool isCodComponent(double S::*state) {
    return std::any_of(std::begin(kCodComponents), std::end(kCodComponents),
                       [&](const CodComponent& c) { return c.state == state; });
}

// The standard store: the state of the step, the average in step 0, the flag.
void storeStandard(double S::*state, base::DelphiBool V::*flag, double V::*average, std::size_t pipe,
                   std::size_t step, double v, double a, double f, const MatterValue& value) {
    // A load such as g/s, divided by the intake in m3/s, gives g/m3. For example 10 g/s at 0.5
    // m3/s stores 20.
    const bool load = value.kind == MatterUnitKind::Load;
    model::VarParCstart[pipe][step].*state = load ? v * f / value.intake : v * f;
    model::PipeVarType& given = model::PipeVar[pipe];
    // The average is written only in step 0 and is divided by step 0's intake, not by the intake
    // of the current step.
    if (step == 0) given.*average = load ? a * f / value.intakeStep0 : a * f;
    given.*flag = true;
}

} // namespace

// The span views the static table, so it stays valid for the whole run.
std::span<const MatterUnit> matterUnits() { return kUnits; }

MatterUnit matterUnitOf(std::string_view unitCell) {
    // Only ASCII letters are lowered, and the whole cell must equal a unit word, so "mg/L " with a
    // trailing space finds nothing.
    const std::string lower = base::asciiLower(unitCell);
    for (const MatterUnit& u : kUnits)
        if (lower == u.word) return u;
    // An unknown unit keeps the value unchanged: it is treated as a concentration with factor 1
    // and an empty word.
    return {{}, 1.0, MatterUnitKind::Concentration};
}

std::span<const MatterComponent> matterComponents() { return kComponents; }

const MatterComponent* matterComponentOf(std::string_view lowerKeyword) {
    // Built once, on the first call. The keys view the constexpr keyword arrays, so they outlive
    // the map. If a keyword were repeated, emplace would keep the first row.
    static const std::unordered_map<std::string_view, const MatterComponent*> byKeyword = [] {
        std::unordered_map<std::string_view, const MatterComponent*> m;
        for (const MatterComponent& c : kComponents)
            for (std::string_view k : c.keywords) m.emplace(k, &c);
        return m;
    }();
    const auto it = byKeyword.find(lowerKeyword);
    return it == byKeyword.end() ? nullptr : it->second;
}

std::span<const CodComponent> codComponents() { return kCodComponents; }

// Adds the Means of the thirteen parts flagged inWeightSum. A result of zero makes the COD split
// impossible, and the caller then skips it.
double codWeightSum(const model::ParSetRecordT& par) {
    double w = 0;
    for (const CodComponent& c : kCodComponents)
        if (c.inWeightSum) w += par.Entries[static_cast<std::size_t>(c.entry)].Mean;
    return w;
}

void storeMatterComponent(const MatterComponent& c, std::size_t pipe, std::size_t step, const MatterValue& value,
                          const model::ParSetRecordT& par) {
    double v = value.v;
    double a = value.a;
    double f = value.factor;
    switch (c.kind) {
    case MatterClass::Standard: storeStandard(c.state, c.flag, c.average, pipe, step, v, a, f, value); return;
    case MatterClass::MethylMercaptan:
        storeStandard(c.state, c.flag, c.average, pipe, step, v / kMethylMercaptanPerCod,
                      a / kMethylMercaptanPerCod, f, value);
        return;
    case MatterClass::MolarTotal:
        // Only these three mass units are converted by the molar mass. f becomes 1 so that the
        // unit factor is not applied a second time. Any other unit, such as mmol/l, passes through
        // its own factor unchanged.
        if (value.lowerUnit == "g/m3" || value.lowerUnit == "mg/l") {
            v = v * 0.001 / c.molarMass;
            a = a * 0.001 / c.molarMass;
            f = 1;
        } else if (value.lowerUnit == "g/l") {
            v = v / c.molarMass;
            a = a / c.molarMass;
            f = 1;
        }
        storeStandard(c.state, c.flag, c.average, pipe, step, v, a, f, value);
        return;
    case MatterClass::Gas:
    case MatterClass::PH: {
        // Gas contents take the unit factor even for a load unit and are never divided by the
        // intake. pH is stored exactly as written.
        const double scale = c.kind == MatterClass::Gas ? f : 1.0;
        model::VarParCstart[pipe][step].*(c.state) = v * scale;
        model::PipeVarType& given = model::PipeVar[pipe];
        if (step == 0) given.*(c.average) = a * scale;
        given.*(c.flag) = true;
        return;
    }
    case MatterClass::CodSplit: {
        const bool load = value.kind == MatterUnitKind::Load;
        const double w = value.codWeights;
        model::VarParCstartType& state = model::VarParCstart[pipe][step];
        model::PipeVarType& given = model::PipeVar[pipe];
        for (const CodComponent& part : kCodComponents) {
            const double wx = par.Entries[static_cast<std::size_t>(part.entry)].Mean;
            // Each part receives v*f*wx/W. For example 100 g/m3 with wx 0.2 and W 0.8 gives 25. A
            // load is also divided by the step's intake.
            state.*(part.state) = load ? v * f * wx / (w * value.intake) : v * f * wx / w;
            if (step == 0) given.*(part.average) = load ? a * f * wx / (w * value.intakeStep0) : a * f * wx / w;
        }
        // Only CODtotLoaded is set here, and no part's own flag. For that reason
        // extendMatterIntoLastSlot asks isCodComponent.
        given.CODtotLoaded = true;
        return;
    }
    }
}

void extendMatterIntoLastSlot() {
    const std::size_t last = model::ProjectSetupRecord.nSteps;
    // Nothing is copied when there are no steps, or when the state table has no column at index
    // nSteps.
    if (last == 0 || model::VarParCstart.columns() <= last) return;
    // The pipe count is capped by the smallest of the project's pipe count and the two tables'
    // sizes, so a shorter table is never indexed past its end.
    const std::size_t pipes = std::min({static_cast<std::size_t>(model::ProjectSetupRecord.nPipes),
                                        model::PipeVar.size(), model::VarParCstart.size()});
    for (std::size_t p = 0; p < pipes; ++p) {
        const model::PipeVarType& given = model::PipeVar[p];
        auto row = model::VarParCstart[p];
        for (const MatterComponent& c : kComponents) {
            // The COD row has a null state pointer and must not be dereferenced. Its parts are
            // handled through their own rows.
            if (c.kind == MatterClass::CodSplit) continue;
            // A COD component filled by the split counts as given, like one of its own line.
            const bool stored = given.*(c.flag) || (given.CODtotLoaded && isCodComponent(c.state));
            // Slot nSteps takes the value of step nSteps - 1. A component that no line stored
            // keeps whatever that slot already held.
            if (stored) row[last].*(c.state) = row[last - 1].*(c.state);
        }
    }
}

} // namespace corvane::project
