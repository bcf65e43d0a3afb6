#pragma once
// The inputs and results of a run for every pipe and time step: the water and
// air state at a pipe's start and end, hydraulics, reach discretisation, air
// flows returned by Brisko, the cells of a pipe's profile, the inflow
// concentrations given per pipe, the per-pipe result sums, and the output
// points and calibration targets of the automation. Six of them are written
// whole into record files (".flw", ".pvf", "GasFlow.pix", ".pls", ".plv",
// "_AutoCalibration.aca"); their layout is a file format.
//
// The three per-step state records (VarParCstartType, VarParEndType,
// VarParCstartPlotType) carry the same state variables in three different
// orders. Each order is part of a file or of the code that reads it: do not
// reorder. Concentrations are in the units of the default-concentration
// parameters, partial pressures in ppm, molar totals in mol/L, times in s.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/RecordFile.h"
#include "base/ShortStr.h"

namespace corvane::model {

// The water and air entering a pipe in one time step, with the restriction
// and divider data of that step (".flw" file, sparse: each entry names its own
// pipe `i` and step `j`), 456 bytes.
struct VarParCstartType {
    double time{};                                   // time of the step, s
    double Qw{};                                     // inflow given at the pipe's start in this step, m3/s
    // Concentrations, in the units of the default-concentration parameters.
    double SF{};
    double SA{};
    double SMM{};
    double SH2{};
    double SCH4{};
    double SO{};
    double SNO3{};
    double SNO2{};
    double SSO4{};
    double SH2Sw{};
    double SH2Sdisw{};
    double SH2O2{};
    double SOCl{};
    double SMg{};
    double STracer{};
    double XHw{};
    double XHsulf{};
    double XHferm{};
    double XMA{};
    double XMH{};
    double XSf{};
    double XSm{};
    double XSs{};
    double XSi{};
    double XFeS{};
    double XS0{};
    double XFeOH3{};
    double XFePO4{};
    double XFeOH2{};
    double XFeLost{};
    double XMgOH2{};
    // Partial pressures in the air, ppm.
    double pO2g{};
    double pH2Sg{};
    double pCH4g{};
    double pMMg{};
    double pCO2g{};
    double pNH3g{};
    double pTracerg{};
    // Molar totals, mol/L: carbonate, ammonia, amino groups, phosphate.
    double HnCO2tot{};
    double HnNH3tot{};
    double HnAmitot{};
    double HnPO4tot{};
    double Scat{};                                   // cation term of the charge balance
    double San{};                                    // anion term of the charge balance
    double pH{};                                     // pH
    std::uint32_t i{};                               // the pipe index of this entry
    std::uint32_t j{};                               // the step index of this entry
    base::DelphiBool DoneStoreRestric{};             // the restricted flow of this step has been stored
    base::DelphiBool ISrestricted{};                 // the flow of this step is restricted
    std::array<std::uint8_t, 6> m_gap386{};
    double Qunrestricted{};                          // flow before the restriction, m3/s
    double Qrestriction{};                           // flow restriction given for this step
    double Hweir{};                                  // weir height given for this step, m
    base::DelphiBool HweirLoaded{};                  // Hweir came from the restriction file
    std::array<std::uint8_t, 7> m_gap417{};
    double QfromDividedNode{};                       // reserved for the flow from a dividing node; always 0
    base::DelphiBool RestrictionLoaded{};            // Qrestriction came from the restriction file
    std::array<std::uint8_t, 7> m_gap433{};
    double FlowDivider{};                            // flow share of the pipe at a division in this step
    base::DelphiBool FlowDividerLoaded{};            // FlowDivider was given (restriction file or a division edit)
    std::array<std::uint8_t, 7> m_gap449{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(VarParCstartType) == 456);
static_assert(offsetof(VarParCstartType, time) == 0);
static_assert(offsetof(VarParCstartType, Qw) == 8);
static_assert(offsetof(VarParCstartType, SF) == 16);
static_assert(offsetof(VarParCstartType, SA) == 24);
static_assert(offsetof(VarParCstartType, SMM) == 32);
static_assert(offsetof(VarParCstartType, SH2) == 40);
static_assert(offsetof(VarParCstartType, SCH4) == 48);
static_assert(offsetof(VarParCstartType, SO) == 56);
static_assert(offsetof(VarParCstartType, SNO3) == 64);
static_assert(offsetof(VarParCstartType, SNO2) == 72);
static_assert(offsetof(VarParCstartType, SSO4) == 80);
static_assert(offsetof(VarParCstartType, SH2Sw) == 88);
static_assert(offsetof(VarParCstartType, SH2Sdisw) == 96);
static_assert(offsetof(VarParCstartType, SH2O2) == 104);
static_assert(offsetof(VarParCstartType, SOCl) == 112);
static_assert(offsetof(VarParCstartType, SMg) == 120);
static_assert(offsetof(VarParCstartType, STracer) == 128);
static_assert(offsetof(VarParCstartType, XHw) == 136);
static_assert(offsetof(VarParCstartType, XHsulf) == 144);
static_assert(offsetof(VarParCstartType, XHferm) == 152);
static_assert(offsetof(VarParCstartType, XMA) == 160);
static_assert(offsetof(VarParCstartType, XMH) == 168);
static_assert(offsetof(VarParCstartType, XSf) == 176);
static_assert(offsetof(VarParCstartType, XSm) == 184);
static_assert(offsetof(VarParCstartType, XSs) == 192);
static_assert(offsetof(VarParCstartType, XSi) == 200);
static_assert(offsetof(VarParCstartType, XFeS) == 208);
static_assert(offsetof(VarParCstartType, XS0) == 216);
static_assert(offsetof(VarParCstartType, XFeOH3) == 224);
static_assert(offsetof(VarParCstartType, XFePO4) == 232);
static_assert(offsetof(VarParCstartType, XFeOH2) == 240);
static_assert(offsetof(VarParCstartType, XFeLost) == 248);
static_assert(offsetof(VarParCstartType, XMgOH2) == 256);
static_assert(offsetof(VarParCstartType, pO2g) == 264);
static_assert(offsetof(VarParCstartType, pH2Sg) == 272);
static_assert(offsetof(VarParCstartType, pCH4g) == 280);
static_assert(offsetof(VarParCstartType, pMMg) == 288);
static_assert(offsetof(VarParCstartType, pCO2g) == 296);
static_assert(offsetof(VarParCstartType, pNH3g) == 304);
static_assert(offsetof(VarParCstartType, pTracerg) == 312);
static_assert(offsetof(VarParCstartType, HnCO2tot) == 320);
static_assert(offsetof(VarParCstartType, HnNH3tot) == 328);
static_assert(offsetof(VarParCstartType, HnAmitot) == 336);
static_assert(offsetof(VarParCstartType, HnPO4tot) == 344);
static_assert(offsetof(VarParCstartType, Scat) == 352);
static_assert(offsetof(VarParCstartType, San) == 360);
static_assert(offsetof(VarParCstartType, pH) == 368);
static_assert(offsetof(VarParCstartType, i) == 376);
static_assert(offsetof(VarParCstartType, j) == 380);
static_assert(offsetof(VarParCstartType, DoneStoreRestric) == 384);
static_assert(offsetof(VarParCstartType, ISrestricted) == 385);
static_assert(offsetof(VarParCstartType, m_gap386) == 386);
static_assert(offsetof(VarParCstartType, Qunrestricted) == 392);
static_assert(offsetof(VarParCstartType, Qrestriction) == 400);
static_assert(offsetof(VarParCstartType, Hweir) == 408);
static_assert(offsetof(VarParCstartType, HweirLoaded) == 416);
static_assert(offsetof(VarParCstartType, m_gap417) == 417);
static_assert(offsetof(VarParCstartType, QfromDividedNode) == 424);
static_assert(offsetof(VarParCstartType, RestrictionLoaded) == 432);
static_assert(offsetof(VarParCstartType, m_gap433) == 433);
static_assert(offsetof(VarParCstartType, FlowDivider) == 440);
static_assert(offsetof(VarParCstartType, FlowDividerLoaded) == 448);
static_assert(offsetof(VarParCstartType, m_gap449) == 449);

// The state leaving a pipe in one time step, 400 bytes: arrival times of the
// water and the air (the end of an outlet series carries 1e12), flows, then the
// state. Here SH2Sdisw precedes SH2Sw and pMMg precedes pCH4g.
struct VarParEndType {
    double TimeW{};
    double TimeG{};
    double Qw{};
    double Qg{};
    double SF{};
    double SA{};
    double SMM{};
    double SH2{};
    double SCH4{};
    double SO{};
    double SNO3{};
    double SNO2{};
    double SSO4{};
    double SH2Sdisw{};
    double SH2Sw{};
    double SH2O2{};
    double SOCl{};
    double SMg{};
    double STracer{};
    double XHw{};
    double XHsulf{};
    double XHferm{};
    double XMA{};
    double XMH{};
    double XSf{};
    double XSm{};
    double XSs{};
    double XSi{};
    double XFeS{};
    double XS0{};
    double XFeOH3{};
    double XFePO4{};
    double XFeOH2{};
    double XFeLost{};
    double XMgOH2{};
    double pO2g{};
    double pH2Sg{};
    double pMMg{};
    double pCH4g{};
    double pCO2g{};
    double pNH3g{};
    double pTracerg{};
    double HnCO2tot{};
    double HnNH3tot{};
    double HnAmitot{};
    double HnPO4tot{};
    double Scat{};
    double San{};
    double pH{};
    double SurfaceCorrosion{};
};
static_assert(sizeof(VarParEndType) == 400);
static_assert(offsetof(VarParEndType, TimeW) == 0);
static_assert(offsetof(VarParEndType, TimeG) == 8);
static_assert(offsetof(VarParEndType, Qw) == 16);
static_assert(offsetof(VarParEndType, Qg) == 24);
static_assert(offsetof(VarParEndType, SF) == 32);
static_assert(offsetof(VarParEndType, SA) == 40);
static_assert(offsetof(VarParEndType, SMM) == 48);
static_assert(offsetof(VarParEndType, SH2) == 56);
static_assert(offsetof(VarParEndType, SCH4) == 64);
static_assert(offsetof(VarParEndType, SO) == 72);
static_assert(offsetof(VarParEndType, SNO3) == 80);
static_assert(offsetof(VarParEndType, SNO2) == 88);
static_assert(offsetof(VarParEndType, SSO4) == 96);
static_assert(offsetof(VarParEndType, SH2Sdisw) == 104);
static_assert(offsetof(VarParEndType, SH2Sw) == 112);
static_assert(offsetof(VarParEndType, SH2O2) == 120);
static_assert(offsetof(VarParEndType, SOCl) == 128);
static_assert(offsetof(VarParEndType, SMg) == 136);
static_assert(offsetof(VarParEndType, STracer) == 144);
static_assert(offsetof(VarParEndType, XHw) == 152);
static_assert(offsetof(VarParEndType, XHsulf) == 160);
static_assert(offsetof(VarParEndType, XHferm) == 168);
static_assert(offsetof(VarParEndType, XMA) == 176);
static_assert(offsetof(VarParEndType, XMH) == 184);
static_assert(offsetof(VarParEndType, XSf) == 192);
static_assert(offsetof(VarParEndType, XSm) == 200);
static_assert(offsetof(VarParEndType, XSs) == 208);
static_assert(offsetof(VarParEndType, XSi) == 216);
static_assert(offsetof(VarParEndType, XFeS) == 224);
static_assert(offsetof(VarParEndType, XS0) == 232);
static_assert(offsetof(VarParEndType, XFeOH3) == 240);
static_assert(offsetof(VarParEndType, XFePO4) == 248);
static_assert(offsetof(VarParEndType, XFeOH2) == 256);
static_assert(offsetof(VarParEndType, XFeLost) == 264);
static_assert(offsetof(VarParEndType, XMgOH2) == 272);
static_assert(offsetof(VarParEndType, pO2g) == 280);
static_assert(offsetof(VarParEndType, pH2Sg) == 288);
static_assert(offsetof(VarParEndType, pMMg) == 296);
static_assert(offsetof(VarParEndType, pCH4g) == 304);
static_assert(offsetof(VarParEndType, pCO2g) == 312);
static_assert(offsetof(VarParEndType, pNH3g) == 320);
static_assert(offsetof(VarParEndType, pTracerg) == 328);
static_assert(offsetof(VarParEndType, HnCO2tot) == 336);
static_assert(offsetof(VarParEndType, HnNH3tot) == 344);
static_assert(offsetof(VarParEndType, HnAmitot) == 352);
static_assert(offsetof(VarParEndType, HnPO4tot) == 360);
static_assert(offsetof(VarParEndType, Scat) == 368);
static_assert(offsetof(VarParEndType, San) == 376);
static_assert(offsetof(VarParEndType, pH) == 384);
static_assert(offsetof(VarParEndType, SurfaceCorrosion) == 392);

// The inlet state as kept for the charts, 376 bytes.
struct VarParCstartPlotType {
    double time{};
    double SF{};
    double SA{};
    double SH2{};
    double SMg{};
    double XHw{};
    double XHsulf{};
    double XHferm{};
    double XMA{};
    double XMH{};
    double XSf{};
    double XSm{};
    double XSs{};
    double XSi{};
    double SH2Sw{};
    double SH2Sdisw{};
    double XFeS{};
    double XFeOH3{};
    double XFePO4{};
    double XFeOH2{};
    double XFeLost{};
    double XS0{};
    double XMgOH2{};
    double SMM{};
    double STracer{};
    double SO{};
    double SNO3{};
    double SNO2{};
    double SH2O2{};
    double SOCl{};
    double SSO4{};
    double SCH4{};
    double pO2g{};
    double pH2Sg{};
    double pMMg{};
    double pCH4g{};
    double pCO2g{};
    double pNH3g{};
    double pTracerg{};
    double SurfaceCorrosion{};
    double HnCO2tot{};
    double HnNH3tot{};
    double HnAmitot{};
    double HnPO4tot{};
    double Scat{};
    double San{};
    double pH{};
};
static_assert(sizeof(VarParCstartPlotType) == 376);
static_assert(offsetof(VarParCstartPlotType, time) == 0);
static_assert(offsetof(VarParCstartPlotType, SF) == 8);
static_assert(offsetof(VarParCstartPlotType, SA) == 16);
static_assert(offsetof(VarParCstartPlotType, SH2) == 24);
static_assert(offsetof(VarParCstartPlotType, SMg) == 32);
static_assert(offsetof(VarParCstartPlotType, XHw) == 40);
static_assert(offsetof(VarParCstartPlotType, XHsulf) == 48);
static_assert(offsetof(VarParCstartPlotType, XHferm) == 56);
static_assert(offsetof(VarParCstartPlotType, XMA) == 64);
static_assert(offsetof(VarParCstartPlotType, XMH) == 72);
static_assert(offsetof(VarParCstartPlotType, XSf) == 80);
static_assert(offsetof(VarParCstartPlotType, XSm) == 88);
static_assert(offsetof(VarParCstartPlotType, XSs) == 96);
static_assert(offsetof(VarParCstartPlotType, XSi) == 104);
static_assert(offsetof(VarParCstartPlotType, SH2Sw) == 112);
static_assert(offsetof(VarParCstartPlotType, SH2Sdisw) == 120);
static_assert(offsetof(VarParCstartPlotType, XFeS) == 128);
static_assert(offsetof(VarParCstartPlotType, XFeOH3) == 136);
static_assert(offsetof(VarParCstartPlotType, XFePO4) == 144);
static_assert(offsetof(VarParCstartPlotType, XFeOH2) == 152);
static_assert(offsetof(VarParCstartPlotType, XFeLost) == 160);
static_assert(offsetof(VarParCstartPlotType, XS0) == 168);
static_assert(offsetof(VarParCstartPlotType, XMgOH2) == 176);
static_assert(offsetof(VarParCstartPlotType, SMM) == 184);
static_assert(offsetof(VarParCstartPlotType, STracer) == 192);
static_assert(offsetof(VarParCstartPlotType, SO) == 200);
static_assert(offsetof(VarParCstartPlotType, SNO3) == 208);
static_assert(offsetof(VarParCstartPlotType, SNO2) == 216);
static_assert(offsetof(VarParCstartPlotType, SH2O2) == 224);
static_assert(offsetof(VarParCstartPlotType, SOCl) == 232);
static_assert(offsetof(VarParCstartPlotType, SSO4) == 240);
static_assert(offsetof(VarParCstartPlotType, SCH4) == 248);
static_assert(offsetof(VarParCstartPlotType, pO2g) == 256);
static_assert(offsetof(VarParCstartPlotType, pH2Sg) == 264);
static_assert(offsetof(VarParCstartPlotType, pMMg) == 272);
static_assert(offsetof(VarParCstartPlotType, pCH4g) == 280);
static_assert(offsetof(VarParCstartPlotType, pCO2g) == 288);
static_assert(offsetof(VarParCstartPlotType, pNH3g) == 296);
static_assert(offsetof(VarParCstartPlotType, pTracerg) == 304);
static_assert(offsetof(VarParCstartPlotType, SurfaceCorrosion) == 312);
static_assert(offsetof(VarParCstartPlotType, HnCO2tot) == 320);
static_assert(offsetof(VarParCstartPlotType, HnNH3tot) == 328);
static_assert(offsetof(VarParCstartPlotType, HnAmitot) == 336);
static_assert(offsetof(VarParCstartPlotType, HnPO4tot) == 344);
static_assert(offsetof(VarParCstartPlotType, Scat) == 352);
static_assert(offsetof(VarParCstartPlotType, San) == 360);
static_assert(offsetof(VarParCstartPlotType, pH) == 368);

// The state at one computational cell of a pipe, in single precision, for the
// profile charts and reports, 188 bytes. The last six: water depth y (m),
// hydraulic mean depth dm (m), water velocity Vw (m/s), air cross-section Ag
// (m2), wall shear stress tau (Pa), corrosion accumulated at the cell CorrSum.
struct GasWaterVar {
    float SF{};
    float SA{};
    float SMM{};
    float SH2{};
    float SCH4{};
    float SO{};
    float SNO3{};
    float SNO2{};
    float SSO4{};
    float SH2Sdisw{};
    float SH2O2{};
    float SOCl{};
    float SMg{};
    float STracer{};
    float XHw{};
    float XHsulf{};
    float XHferm{};
    float XMA{};
    float XMH{};
    float XSf{};
    float XSm{};
    float XSs{};
    float XSi{};
    float XFeS{};
    float XS0{};
    float XFeOH3{};
    float XFePO4{};
    float XFeOH2{};
    float XFeLost{};
    float XMgOH2{};
    float pO2g{};
    float pH2Sg{};
    float pMMg{};
    float pCH4g{};
    float pCO2g{};
    float pNH3g{};
    float pTracerg{};
    float HnCO2tot{};
    float HnNH3tot{};
    float pH{};
    float SurfaceCorrosion{};
    float y{};
    float dm{};
    float Vw{};
    float Ag{};
    float tau{};
    float CorrSum{};
};
static_assert(sizeof(GasWaterVar) == 188);
static_assert(offsetof(GasWaterVar, SF) == 0);
static_assert(offsetof(GasWaterVar, SA) == 4);
static_assert(offsetof(GasWaterVar, SMM) == 8);
static_assert(offsetof(GasWaterVar, SH2) == 12);
static_assert(offsetof(GasWaterVar, SCH4) == 16);
static_assert(offsetof(GasWaterVar, SO) == 20);
static_assert(offsetof(GasWaterVar, SNO3) == 24);
static_assert(offsetof(GasWaterVar, SNO2) == 28);
static_assert(offsetof(GasWaterVar, SSO4) == 32);
static_assert(offsetof(GasWaterVar, SH2Sdisw) == 36);
static_assert(offsetof(GasWaterVar, SH2O2) == 40);
static_assert(offsetof(GasWaterVar, SOCl) == 44);
static_assert(offsetof(GasWaterVar, SMg) == 48);
static_assert(offsetof(GasWaterVar, STracer) == 52);
static_assert(offsetof(GasWaterVar, XHw) == 56);
static_assert(offsetof(GasWaterVar, XHsulf) == 60);
static_assert(offsetof(GasWaterVar, XHferm) == 64);
static_assert(offsetof(GasWaterVar, XMA) == 68);
static_assert(offsetof(GasWaterVar, XMH) == 72);
static_assert(offsetof(GasWaterVar, XSf) == 76);
static_assert(offsetof(GasWaterVar, XSm) == 80);
static_assert(offsetof(GasWaterVar, XSs) == 84);
static_assert(offsetof(GasWaterVar, XSi) == 88);
static_assert(offsetof(GasWaterVar, XFeS) == 92);
static_assert(offsetof(GasWaterVar, XS0) == 96);
static_assert(offsetof(GasWaterVar, XFeOH3) == 100);
static_assert(offsetof(GasWaterVar, XFePO4) == 104);
static_assert(offsetof(GasWaterVar, XFeOH2) == 108);
static_assert(offsetof(GasWaterVar, XFeLost) == 112);
static_assert(offsetof(GasWaterVar, XMgOH2) == 116);
static_assert(offsetof(GasWaterVar, pO2g) == 120);
static_assert(offsetof(GasWaterVar, pH2Sg) == 124);
static_assert(offsetof(GasWaterVar, pMMg) == 128);
static_assert(offsetof(GasWaterVar, pCH4g) == 132);
static_assert(offsetof(GasWaterVar, pCO2g) == 136);
static_assert(offsetof(GasWaterVar, pNH3g) == 140);
static_assert(offsetof(GasWaterVar, pTracerg) == 144);
static_assert(offsetof(GasWaterVar, HnCO2tot) == 148);
static_assert(offsetof(GasWaterVar, HnNH3tot) == 152);
static_assert(offsetof(GasWaterVar, pH) == 156);
static_assert(offsetof(GasWaterVar, SurfaceCorrosion) == 160);
static_assert(offsetof(GasWaterVar, y) == 164);
static_assert(offsetof(GasWaterVar, dm) == 168);
static_assert(offsetof(GasWaterVar, Vw) == 172);
static_assert(offsetof(GasWaterVar, Ag) == 176);
static_assert(offsetof(GasWaterVar, tau) == 180);
static_assert(offsetof(GasWaterVar, CorrSum) == 184);

// Which inflow concentrations were given for a pipe (matter file) and their
// means (".pvf" file), 384 bytes. CODtotLoaded: a total COD was given and split
// into fractions; SomeMatterLoaded: any component was given. An average of a
// component not given holds the value drawn for step 0 at run preparation.
// SO_Av precedes SCH4_Av.
struct PipeVarType {
    base::DelphiBool CODtotLoaded{};
    base::DelphiBool SFLoaded{};
    base::DelphiBool SALoaded{};
    base::DelphiBool SMMLoaded{};
    base::DelphiBool SH2Loaded{};
    base::DelphiBool SCH4Loaded{};
    base::DelphiBool SOLoaded{};
    base::DelphiBool SNO3Loaded{};
    base::DelphiBool SNO2Loaded{};
    base::DelphiBool SSO4Loaded{};
    base::DelphiBool SH2SdiswLoaded{};
    base::DelphiBool SH2O2Loaded{};
    base::DelphiBool SOClLoaded{};
    base::DelphiBool SMgLoaded{};
    base::DelphiBool StracerLoaded{};
    base::DelphiBool XHwLoaded{};
    base::DelphiBool XHsulfLoaded{};
    base::DelphiBool XHfermLoaded{};
    base::DelphiBool XMALoaded{};
    base::DelphiBool XMHLoaded{};
    base::DelphiBool XSfLoaded{};
    base::DelphiBool XSmLoaded{};
    base::DelphiBool XSsLoaded{};
    base::DelphiBool XSiLoaded{};
    base::DelphiBool XFeSLoaded{};
    base::DelphiBool XS0Loaded{};
    base::DelphiBool XFeOH3Loaded{};
    base::DelphiBool XFePO4Loaded{};
    base::DelphiBool XFeOH2Loaded{};
    base::DelphiBool XFeLostLoaded{};
    base::DelphiBool XMgOH2Loaded{};
    base::DelphiBool HnCO2totLoaded{};
    base::DelphiBool HnNH3totLoaded{};
    base::DelphiBool HnAmitotLoaded{};
    base::DelphiBool HnPO4totLoaded{};
    base::DelphiBool pHLoaded{};
    base::DelphiBool pO2gLoaded{};
    base::DelphiBool pH2SgLoaded{};
    base::DelphiBool pCH4gLoaded{};
    base::DelphiBool pMMgLoaded{};
    base::DelphiBool pCO2gLoaded{};
    base::DelphiBool pNH3gLoaded{};
    base::DelphiBool pTracergLoaded{};
    base::DelphiBool SomeMatterLoaded{};
    std::array<std::uint8_t, 4> m_gap44{};
    double SF_Av{};
    double SA_Av{};
    double SMM_Av{};
    double SH2_Av{};
    double SO_Av{};
    double SCH4_Av{};
    double SNO3_Av{};
    double SNO2_Av{};
    double SSO4_Av{};
    double SH2Sdisw_Av{};
    double SH2O2_Av{};
    double SOCl_Av{};
    double SMg_Av{};
    double STracer_Av{};
    double XHw_Av{};
    double XHsulf_Av{};
    double XHferm_Av{};
    double XMA_Av{};
    double XMH_Av{};
    double XSf_Av{};
    double XSm_Av{};
    double XSs_Av{};
    double XSi_Av{};
    double XFeS_Av{};
    double Xs0_Av{};
    double XFeOH3_Av{};
    double XFePO4_Av{};
    double XFeOH2_Av{};
    double XFeLost_Av{};
    double XMgOH2_Av{};
    double HnCO2tot_Av{};
    double HnNH3tot_Av{};
    double HnAmitot_Av{};
    double HnPO4tot_Av{};
    double pH_Av{};
    double pO2g_Av{};
    double pH2Sg_Av{};
    double pCH4g_Av{};
    double pMMg_Av{};
    double pCO2g_Av{};
    double pNH3g_Av{};
    double pTracerg_Av{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(PipeVarType) == 384);
static_assert(offsetof(PipeVarType, CODtotLoaded) == 0);
static_assert(offsetof(PipeVarType, SFLoaded) == 1);
static_assert(offsetof(PipeVarType, SALoaded) == 2);
static_assert(offsetof(PipeVarType, SMMLoaded) == 3);
static_assert(offsetof(PipeVarType, SH2Loaded) == 4);
static_assert(offsetof(PipeVarType, SCH4Loaded) == 5);
static_assert(offsetof(PipeVarType, SOLoaded) == 6);
static_assert(offsetof(PipeVarType, SNO3Loaded) == 7);
static_assert(offsetof(PipeVarType, SNO2Loaded) == 8);
static_assert(offsetof(PipeVarType, SSO4Loaded) == 9);
static_assert(offsetof(PipeVarType, SH2SdiswLoaded) == 10);
static_assert(offsetof(PipeVarType, SH2O2Loaded) == 11);
static_assert(offsetof(PipeVarType, SOClLoaded) == 12);
static_assert(offsetof(PipeVarType, SMgLoaded) == 13);
static_assert(offsetof(PipeVarType, StracerLoaded) == 14);
static_assert(offsetof(PipeVarType, XHwLoaded) == 15);
static_assert(offsetof(PipeVarType, XHsulfLoaded) == 16);
static_assert(offsetof(PipeVarType, XHfermLoaded) == 17);
static_assert(offsetof(PipeVarType, XMALoaded) == 18);
static_assert(offsetof(PipeVarType, XMHLoaded) == 19);
static_assert(offsetof(PipeVarType, XSfLoaded) == 20);
static_assert(offsetof(PipeVarType, XSmLoaded) == 21);
static_assert(offsetof(PipeVarType, XSsLoaded) == 22);
static_assert(offsetof(PipeVarType, XSiLoaded) == 23);
static_assert(offsetof(PipeVarType, XFeSLoaded) == 24);
static_assert(offsetof(PipeVarType, XS0Loaded) == 25);
static_assert(offsetof(PipeVarType, XFeOH3Loaded) == 26);
static_assert(offsetof(PipeVarType, XFePO4Loaded) == 27);
static_assert(offsetof(PipeVarType, XFeOH2Loaded) == 28);
static_assert(offsetof(PipeVarType, XFeLostLoaded) == 29);
static_assert(offsetof(PipeVarType, XMgOH2Loaded) == 30);
static_assert(offsetof(PipeVarType, HnCO2totLoaded) == 31);
static_assert(offsetof(PipeVarType, HnNH3totLoaded) == 32);
static_assert(offsetof(PipeVarType, HnAmitotLoaded) == 33);
static_assert(offsetof(PipeVarType, HnPO4totLoaded) == 34);
static_assert(offsetof(PipeVarType, pHLoaded) == 35);
static_assert(offsetof(PipeVarType, pO2gLoaded) == 36);
static_assert(offsetof(PipeVarType, pH2SgLoaded) == 37);
static_assert(offsetof(PipeVarType, pCH4gLoaded) == 38);
static_assert(offsetof(PipeVarType, pMMgLoaded) == 39);
static_assert(offsetof(PipeVarType, pCO2gLoaded) == 40);
static_assert(offsetof(PipeVarType, pNH3gLoaded) == 41);
static_assert(offsetof(PipeVarType, pTracergLoaded) == 42);
static_assert(offsetof(PipeVarType, SomeMatterLoaded) == 43);
static_assert(offsetof(PipeVarType, m_gap44) == 44);
static_assert(offsetof(PipeVarType, SF_Av) == 48);
static_assert(offsetof(PipeVarType, SA_Av) == 56);
static_assert(offsetof(PipeVarType, SMM_Av) == 64);
static_assert(offsetof(PipeVarType, SH2_Av) == 72);
static_assert(offsetof(PipeVarType, SO_Av) == 80);
static_assert(offsetof(PipeVarType, SCH4_Av) == 88);
static_assert(offsetof(PipeVarType, SNO3_Av) == 96);
static_assert(offsetof(PipeVarType, SNO2_Av) == 104);
static_assert(offsetof(PipeVarType, SSO4_Av) == 112);
static_assert(offsetof(PipeVarType, SH2Sdisw_Av) == 120);
static_assert(offsetof(PipeVarType, SH2O2_Av) == 128);
static_assert(offsetof(PipeVarType, SOCl_Av) == 136);
static_assert(offsetof(PipeVarType, SMg_Av) == 144);
static_assert(offsetof(PipeVarType, STracer_Av) == 152);
static_assert(offsetof(PipeVarType, XHw_Av) == 160);
static_assert(offsetof(PipeVarType, XHsulf_Av) == 168);
static_assert(offsetof(PipeVarType, XHferm_Av) == 176);
static_assert(offsetof(PipeVarType, XMA_Av) == 184);
static_assert(offsetof(PipeVarType, XMH_Av) == 192);
static_assert(offsetof(PipeVarType, XSf_Av) == 200);
static_assert(offsetof(PipeVarType, XSm_Av) == 208);
static_assert(offsetof(PipeVarType, XSs_Av) == 216);
static_assert(offsetof(PipeVarType, XSi_Av) == 224);
static_assert(offsetof(PipeVarType, XFeS_Av) == 232);
static_assert(offsetof(PipeVarType, Xs0_Av) == 240);
static_assert(offsetof(PipeVarType, XFeOH3_Av) == 248);
static_assert(offsetof(PipeVarType, XFePO4_Av) == 256);
static_assert(offsetof(PipeVarType, XFeOH2_Av) == 264);
static_assert(offsetof(PipeVarType, XFeLost_Av) == 272);
static_assert(offsetof(PipeVarType, XMgOH2_Av) == 280);
static_assert(offsetof(PipeVarType, HnCO2tot_Av) == 288);
static_assert(offsetof(PipeVarType, HnNH3tot_Av) == 296);
static_assert(offsetof(PipeVarType, HnAmitot_Av) == 304);
static_assert(offsetof(PipeVarType, HnPO4tot_Av) == 312);
static_assert(offsetof(PipeVarType, pH_Av) == 320);
static_assert(offsetof(PipeVarType, pO2g_Av) == 328);
static_assert(offsetof(PipeVarType, pH2Sg_Av) == 336);
static_assert(offsetof(PipeVarType, pCH4g_Av) == 344);
static_assert(offsetof(PipeVarType, pMMg_Av) == 352);
static_assert(offsetof(PipeVarType, pCO2g_Av) == 360);
static_assert(offsetof(PipeVarType, pNH3g_Av) == 368);
static_assert(offsetof(PipeVarType, pTracerg_Av) == 376);

// Per-pipe results of a run, 56 bytes: flags, the amounts dosed into the pipe
// (single precision) and the time spent calculating it.
struct PipeResultsType {
    base::DelphiBool CalcDone{};                     // the pipe has been calculated in this run
    base::DelphiBool QgMod{};                        // its air flow was modified
    base::DelphiBool DosingUpstream{};               // a dose is added upstream of it
    std::array<std::uint8_t, 1> m_gap3{};
    float SumDosedFeII{};
    float SumDosedFeIII{};
    float SumDosedNO3{};
    float SumDosedO2{};
    float SumDosedH2O2{};
    float SumDosedOCl{};
    float SumDosedMgOH2{};
    float SumDosedBase{};
    float SumDosedTracerW{};
    float SumDosedTracerG{};
    std::array<std::uint8_t, 4> m_gap44{};
    double CalcTime{};                               // time spent calculating the pipe

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(PipeResultsType) == 56);
static_assert(offsetof(PipeResultsType, CalcDone) == 0);
static_assert(offsetof(PipeResultsType, QgMod) == 1);
static_assert(offsetof(PipeResultsType, DosingUpstream) == 2);
static_assert(offsetof(PipeResultsType, m_gap3) == 3);
static_assert(offsetof(PipeResultsType, SumDosedFeII) == 4);
static_assert(offsetof(PipeResultsType, SumDosedFeIII) == 8);
static_assert(offsetof(PipeResultsType, SumDosedNO3) == 12);
static_assert(offsetof(PipeResultsType, SumDosedO2) == 16);
static_assert(offsetof(PipeResultsType, SumDosedH2O2) == 20);
static_assert(offsetof(PipeResultsType, SumDosedOCl) == 24);
static_assert(offsetof(PipeResultsType, SumDosedMgOH2) == 28);
static_assert(offsetof(PipeResultsType, SumDosedBase) == 32);
static_assert(offsetof(PipeResultsType, SumDosedTracerW) == 36);
static_assert(offsetof(PipeResultsType, SumDosedTracerG) == 40);
static_assert(offsetof(PipeResultsType, m_gap44) == 44);
static_assert(offsetof(PipeResultsType, CalcTime) == 48);

// Water hydraulics of a pipe in one step, 168 bytes.
struct WaterHydraulicsType {
    double Qw{};                                     // m3/s
    double Aw{};                                     // wetted area, m2
    double Br{};                                     // surface width, m
    double PeriW{};                                  // wetted perimeter, m
    double y_n{};                                    // normal depth, m
    double Vw{};                                     // velocity, m/s
    double h0_Dw{};                                  // water level at the downstream end, m
    double h0_Up{};                                  // water level at the upstream end, m
    double Fr_Up{};                                  // Froude number at the upstream end
    double Fr_Dw{};                                  // Froude number at the downstream end
    double VolWater{};                               // water volume, m3
    double ResidenceTimeW{};                         // s
    double FlowDivider{};                            // flow share at a division
    base::DelphiBool IsFlowingFull{};
    base::DelphiBool HasBW{};                        // has a backwater profile
    base::DelphiBool HasSignificantBW{};
    base::DelphiBool RestrictionAffected{};
    base::DelphiBool HydJump{};                      // hydraulic jump
    std::array<std::uint8_t, 3> m_gap109{};
    double QrestrictionAffected{};
    double VwaterUnrestricted{};
    double VwMean{};                                 // means over the pipe
    double dwMean{};
    double AwMean{};
    double PeriWMean{};
    double BrMean{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(WaterHydraulicsType) == 168);
static_assert(offsetof(WaterHydraulicsType, Qw) == 0);
static_assert(offsetof(WaterHydraulicsType, Aw) == 8);
static_assert(offsetof(WaterHydraulicsType, Br) == 16);
static_assert(offsetof(WaterHydraulicsType, PeriW) == 24);
static_assert(offsetof(WaterHydraulicsType, y_n) == 32);
static_assert(offsetof(WaterHydraulicsType, Vw) == 40);
static_assert(offsetof(WaterHydraulicsType, h0_Dw) == 48);
static_assert(offsetof(WaterHydraulicsType, h0_Up) == 56);
static_assert(offsetof(WaterHydraulicsType, Fr_Up) == 64);
static_assert(offsetof(WaterHydraulicsType, Fr_Dw) == 72);
static_assert(offsetof(WaterHydraulicsType, VolWater) == 80);
static_assert(offsetof(WaterHydraulicsType, ResidenceTimeW) == 88);
static_assert(offsetof(WaterHydraulicsType, FlowDivider) == 96);
static_assert(offsetof(WaterHydraulicsType, IsFlowingFull) == 104);
static_assert(offsetof(WaterHydraulicsType, HasBW) == 105);
static_assert(offsetof(WaterHydraulicsType, HasSignificantBW) == 106);
static_assert(offsetof(WaterHydraulicsType, RestrictionAffected) == 107);
static_assert(offsetof(WaterHydraulicsType, HydJump) == 108);
static_assert(offsetof(WaterHydraulicsType, m_gap109) == 109);
static_assert(offsetof(WaterHydraulicsType, QrestrictionAffected) == 112);
static_assert(offsetof(WaterHydraulicsType, VwaterUnrestricted) == 120);
static_assert(offsetof(WaterHydraulicsType, VwMean) == 128);
static_assert(offsetof(WaterHydraulicsType, dwMean) == 136);
static_assert(offsetof(WaterHydraulicsType, AwMean) == 144);
static_assert(offsetof(WaterHydraulicsType, PeriWMean) == 152);
static_assert(offsetof(WaterHydraulicsType, BrMean) == 160);

// Air hydraulics of a pipe in one step, 64 bytes.
struct GasHydraulicsType {
    double Qg{};                                     // air flow, m3/s
    double Ag{};                                     // air cross-section, m2
    double PeriC{};                                  // perimeter above the water, m
    double vg{};                                     // air velocity, m/s
    double ResidenceTimeG{};                         // s
    double FlowDivider{};
    double AgMean{};
    double PeriCMean{};
};
static_assert(sizeof(GasHydraulicsType) == 64);
static_assert(offsetof(GasHydraulicsType, Qg) == 0);
static_assert(offsetof(GasHydraulicsType, Ag) == 8);
static_assert(offsetof(GasHydraulicsType, PeriC) == 16);
static_assert(offsetof(GasHydraulicsType, vg) == 24);
static_assert(offsetof(GasHydraulicsType, ResidenceTimeG) == 32);
static_assert(offsetof(GasHydraulicsType, FlowDivider) == 40);
static_assert(offsetof(GasHydraulicsType, AgMean) == 48);
static_assert(offsetof(GasHydraulicsType, PeriCMean) == 56);

// Reach discretisation and transfer of a pipe in one step, 40 bytes.
struct PipeFlowParType {
    double dx{};                                     // length of a computational reach, m
    double dt{};                                     // process time step
    double dtGas{};                                  // air time step
    double KLa_O2{};                                 // oxygen transfer coefficient
    base::DelphiBool DropIncluded{};                 // a drop at the pipe has been included in this step
    base::DelphiBool AirBlock{};                     // the air space is blocked
    std::array<std::uint8_t, 6> m_gap34{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(PipeFlowParType) == 40);
static_assert(offsetof(PipeFlowParType, dx) == 0);
static_assert(offsetof(PipeFlowParType, dt) == 8);
static_assert(offsetof(PipeFlowParType, dtGas) == 16);
static_assert(offsetof(PipeFlowParType, KLa_O2) == 24);
static_assert(offsetof(PipeFlowParType, DropIncluded) == 32);
static_assert(offsetof(PipeFlowParType, AirBlock) == 33);
static_assert(offsetof(PipeFlowParType, m_gap34) == 34);

// Air flows and pressures read back from Brisko or the air-flow file, per pipe
// and step ("GasFlow.pix": nPipes x (nSteps + 1) records, pipe by pipe), 48 bytes.
struct PipeLoadedParType {
    double BKQg{};                                   // air flow from Brisko, m3/s
    double BKVg{};                                   // air velocity
    double BKpUp{};                                  // air pressure at the upstream end, Pa
    double BKpDw{};                                  // air pressure at the downstream end, Pa
    base::DelphiBool BKQgLoaded{};
    base::DelphiBool BKVgLoaded{};
    base::DelphiBool BKpUpLoaded{};
    base::DelphiBool BKpDwLoaded{};
    std::array<std::uint8_t, 4> m_gap36{};
    double GooseNeckQg{};                            // air flow through a goose-neck vent

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(PipeLoadedParType) == 48);
static_assert(offsetof(PipeLoadedParType, BKQg) == 0);
static_assert(offsetof(PipeLoadedParType, BKVg) == 8);
static_assert(offsetof(PipeLoadedParType, BKpUp) == 16);
static_assert(offsetof(PipeLoadedParType, BKpDw) == 24);
static_assert(offsetof(PipeLoadedParType, BKQgLoaded) == 32);
static_assert(offsetof(PipeLoadedParType, BKVgLoaded) == 33);
static_assert(offsetof(PipeLoadedParType, BKpUpLoaded) == 34);
static_assert(offsetof(PipeLoadedParType, BKpDwLoaded) == 35);
static_assert(offsetof(PipeLoadedParType, m_gap36) == 36);
static_assert(offsetof(PipeLoadedParType, GooseNeckQg) == 40);

// One segment of the backwater profile last computed, 128 bytes. yd is the
// segment's water depth (m); y its water level (m above datum); Vw, Vg water and air
// velocity (m/s); dt travel time; Aw, Ag areas (m2); PeriW, PeriC wetted and dry
// perimeter (m); Br surface width (m); dm hydraulic mean depth (m); Fr Froude
// number; tau wall shear (Pa); PipeTop, PipeInvert crown and invert levels (m).
struct BWhydraulicType {
    double yd{};
    double y{};
    double Vw{};
    double Vg{};
    double dt{};
    double Aw{};
    double Ag{};
    double PeriW{};
    double PeriC{};
    double Br{};
    double dm{};
    double Fr{};
    double tau{};
    double KLa_O2{};
    double PipeTop{};
    double PipeInvert{};
};
static_assert(sizeof(BWhydraulicType) == 128);
static_assert(offsetof(BWhydraulicType, yd) == 0);
static_assert(offsetof(BWhydraulicType, y) == 8);
static_assert(offsetof(BWhydraulicType, Vw) == 16);
static_assert(offsetof(BWhydraulicType, Vg) == 24);
static_assert(offsetof(BWhydraulicType, dt) == 32);
static_assert(offsetof(BWhydraulicType, Aw) == 40);
static_assert(offsetof(BWhydraulicType, Ag) == 48);
static_assert(offsetof(BWhydraulicType, PeriW) == 56);
static_assert(offsetof(BWhydraulicType, PeriC) == 64);
static_assert(offsetof(BWhydraulicType, Br) == 72);
static_assert(offsetof(BWhydraulicType, dm) == 80);
static_assert(offsetof(BWhydraulicType, Fr) == 88);
static_assert(offsetof(BWhydraulicType, tau) == 96);
static_assert(offsetof(BWhydraulicType, KLa_O2) == 104);
static_assert(offsetof(BWhydraulicType, PipeTop) == 112);
static_assert(offsetof(BWhydraulicType, PipeInvert) == 120);

// Working record of the process engine, 112 bytes: transfer coefficients,
// dissolved gases, molecular carbonic acid and ammonia, air velocity, concrete
// surface and water volume per air volume, and the air time step.
struct HnegType {
    double KLa_O2{};
    double KLa_CH4{};
    double KLa_H2S{};
    double SO2w{};
    double SCH4w{};
    double SH2Sw{};
    double SMMw{};
    double STracerw{};
    double HnH2CO3{};
    double HnNH3{};
    double vg{};
    double AconcVolg{};
    double VolwVolg{};
    double dtGas{};
};
static_assert(sizeof(HnegType) == 112);
static_assert(offsetof(HnegType, KLa_O2) == 0);
static_assert(offsetof(HnegType, KLa_CH4) == 8);
static_assert(offsetof(HnegType, KLa_H2S) == 16);
static_assert(offsetof(HnegType, SO2w) == 24);
static_assert(offsetof(HnegType, SCH4w) == 32);
static_assert(offsetof(HnegType, SH2Sw) == 40);
static_assert(offsetof(HnegType, SMMw) == 48);
static_assert(offsetof(HnegType, STracerw) == 56);
static_assert(offsetof(HnegType, HnH2CO3) == 64);
static_assert(offsetof(HnegType, HnNH3) == 72);
static_assert(offsetof(HnegType, vg) == 80);
static_assert(offsetof(HnegType, AconcVolg) == 88);
static_assert(offsetof(HnegType, VolwVolg) == 96);
static_assert(offsetof(HnegType, dtGas) == 104);

// Working record of the air balance at a node, 80 bytes: a pipe bringing air,
// its air flow and the partial pressures it brings.
struct NodeQgType {
    std::uint32_t PipeNo{};                          // the pipe bringing air
    std::array<std::uint8_t, 4> m_gap4{};
    double Qg{};
    double pO2g_Qg{};
    double pH2Sg_Qg{};
    double pCH4g_Qg{};
    double pMMg_Qg{};
    double pCO2g_Qg{};
    double pNH3g_Qg{};
    double pTracerg_Qg{};
    base::DelphiBool DwStrPipe{};                    // the pipe lies downstream of the node
    std::array<std::uint8_t, 7> m_gap73{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(NodeQgType) == 80);
static_assert(offsetof(NodeQgType, PipeNo) == 0);
static_assert(offsetof(NodeQgType, m_gap4) == 4);
static_assert(offsetof(NodeQgType, Qg) == 8);
static_assert(offsetof(NodeQgType, pO2g_Qg) == 16);
static_assert(offsetof(NodeQgType, pH2Sg_Qg) == 24);
static_assert(offsetof(NodeQgType, pCH4g_Qg) == 32);
static_assert(offsetof(NodeQgType, pMMg_Qg) == 40);
static_assert(offsetof(NodeQgType, pCO2g_Qg) == 48);
static_assert(offsetof(NodeQgType, pNH3g_Qg) == 56);
static_assert(offsetof(NodeQgType, pTracerg_Qg) == 64);
static_assert(offsetof(NodeQgType, DwStrPipe) == 72);
static_assert(offsetof(NodeQgType, m_gap73) == 73);

// One output point of the stochastic runs (".pls" file), 48 bytes.
struct PlotPointsSto {
    std::array<base::DelphiBool, 28> Parameter{};    // which of the 28 output quantities are written
    std::uint32_t PipeNumber{};
    double Position{};                               // distance along the pipe, m
    base::DelphiBool UpNode{};                       // also write the value at the upstream node
    std::uint8_t WhereAreWe{};                       // the kind of point chosen in the dialog
    std::array<std::uint8_t, 6> m_gap42{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(PlotPointsSto) == 48);
static_assert(offsetof(PlotPointsSto, Parameter) == 0);
static_assert(offsetof(PlotPointsSto, PipeNumber) == 28);
static_assert(offsetof(PlotPointsSto, Position) == 32);
static_assert(offsetof(PlotPointsSto, UpNode) == 40);
static_assert(offsetof(PlotPointsSto, WhereAreWe) == 41);
static_assert(offsetof(PlotPointsSto, m_gap42) == 42);

// One output point of the flow-variation runs (".plv" file), 32 bytes.
struct PlotPointsFvar {
    std::array<base::DelphiBool, 23> Parameter{};    // which of the 23 output quantities are written
    std::array<std::uint8_t, 1> m_gap23{};
    std::uint32_t PipeNumber{};
    std::uint8_t WhereAreWe{};
    std::array<std::uint8_t, 3> m_gap29{};

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(PlotPointsFvar) == 32);
static_assert(offsetof(PlotPointsFvar, Parameter) == 0);
static_assert(offsetof(PlotPointsFvar, m_gap23) == 23);
static_assert(offsetof(PlotPointsFvar, PipeNumber) == 24);
static_assert(offsetof(PlotPointsFvar, WhereAreWe) == 28);
static_assert(offsetof(PlotPointsFvar, m_gap29) == 29);

// One auto-calibration target ("_AutoCalibration.aca" file), 432 bytes. The six
// target quantities: total sulfide, dissolved sulfide, H2S gas, pH, mean
// corrosion depth, maximum corrosion depth.
struct CalTarget {
    base::DelphiBool TargetInclude{};                // the target takes part in the calibration
    base::DelphiBool UpDwEndOfPipe{};                // the pipe end the measurement belongs to
    base::ShortStr<50> TargetName{};                 // the pipe's name
    base::ShortStr<255> TargetComment{};             // free comment
    std::array<std::uint8_t, 3> m_gap309{};
    double TargetPweight{};                          // weight of the target
    std::array<double, 6> cTarget{};                 // measured value per target quantity
    std::array<double, 6> cActual{};                 // simulated value per target quantity
    std::uint8_t WhatToCal{};                        // the parameter calibrated when the target was stored
    std::uint8_t WhatToTarget{};                     // the target quantity (index into cTarget)
    std::uint8_t FittingMethod{};                    // the error measure
    std::array<std::uint8_t, 5> m_gap419{};
    double CalExponent{};                            // exponent of the error measure

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(CalTarget) == 432);
static_assert(offsetof(CalTarget, TargetInclude) == 0);
static_assert(offsetof(CalTarget, UpDwEndOfPipe) == 1);
static_assert(offsetof(CalTarget, TargetName) == 2);
static_assert(offsetof(CalTarget, TargetComment) == 53);
static_assert(offsetof(CalTarget, m_gap309) == 309);
static_assert(offsetof(CalTarget, TargetPweight) == 312);
static_assert(offsetof(CalTarget, cTarget) == 320);
static_assert(offsetof(CalTarget, cActual) == 368);
static_assert(offsetof(CalTarget, WhatToCal) == 416);
static_assert(offsetof(CalTarget, WhatToTarget) == 417);
static_assert(offsetof(CalTarget, FittingMethod) == 418);
static_assert(offsetof(CalTarget, m_gap419) == 419);
static_assert(offsetof(CalTarget, CalExponent) == 424);

// One pipe whose downstream level is raised by a flow restriction (memory only).
struct RestrictedType {
    std::uint32_t PipeNo = 0;             // the restricted pipe
    std::vector<double> delta_h0_dw;      // per step: rise of the downstream level, m
    std::vector<double> h0_dwOriginal;    // per step: downstream level before the restriction, m
    std::vector<std::int32_t> DwPipes;    // pipes downstream of the restriction
};

} // namespace corvane::model
