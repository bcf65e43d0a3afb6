#pragma once
// The phases of one sub-step of the kinetics step, in the order ProcessStep
// calls them:
//   1. SOsat and rRea (from the second sub-step on);
//   2. SH2Sw from SH2Sdisw; CODsumW and SMM0; negative SO and partial
//      pressures set to 0 (startSubStep);
//   3. the biochemical rates (biochemicalRates);
//   4. the transfer rates and the wall uptake of hydrogen sulfide
//      (transferRates);
//   5. the nitrification rate (nitrificationRate);
//   6. the water-phase balances, with the iron and oxidant chemistry
//      (waterBalances);
//   7. the sewer-air update and the corrosion rate (sewerAirBalance);
//   8. SH2Sw again, then the nitrate and nitrite balances (nitrogenBalances).
// Each reads the segment values, the temperature and speciation constants and
// the working parameters, and reads and writes run.state and run.rates in
// place; the sub-step lengths are run.segment.SegDt (water) and SegDtGas
// (air), in days. The per-call values of run.kinetics (corrosion settings,
// SOSfactor, the wall's transfer factor) are set by ProcessStep at its entry.
//
// The rates that the step protects become 0 when they fail; every other
// expression is unprotected, and its failure raises the failure flags, which
// ProcessStep turns into ArithmeticFailure at the end of the sub-step (or the
// next protected group, whichever comes first). An unprotected rate, balance
// or count that comes out not finite notes itself in run.fault
// (FaultRecord.h), so that the end can name it.
#include "engine/quality/RunContext.h"

namespace corvane::engine {

// SOsat := 1777853.328 / HenryO2 x pO2g x SOSfactor (the saturation of the
// current air, including the pipe's factor).
void oxygenSaturation(RunContext& run);
// rRea := KLaO2 Rea_a (SOsat Rea_b - SO) TempFactorRO2.
void reaerationRate(RunContext& run);

// SH2Sw; CODsumW and SMM0; SO, pO2g ... pTracerg raised to 0 where negative.
void startSubStep(RunContext& run);

// Hydrolysis, heterotrophic growth and maintenance in the water and the
// biofilm, fermentation, methyl mercaptan, sulfide formation, sulfide
// oxidation, methane formation and the decay of the specialised biomasses.
void biochemicalRates(RunContext& run);

// rEmH2S, rEmCH4, rEmMM; rEmCO2 (damped when its sign flips against the
// previous sub-step's) and rEmNH3 (the mean rate of the sub-step's exchange,
// limited to 5 % of the free ammonia of the water or the air); rEmTracer (the
// mean rate likewise, limited likewise); the wall uptake rWallH2S.
void transferRates(RunContext& run);

// rNitrif, only while SF + SA + XSf + XSm < 2.
void nitrificationRate(RunContext& run);

// The limits (oxygen, particulate substrate), the balances of the organic
// matter, methane, methyl mercaptan, oxygen with nitrification, biomass, the
// iron and oxidant chemistry, dissolved sulfide, sulfate, tracer and
// carbonate, in this order.
void waterBalances(RunContext& run);

// The sewer air: with an air space, oxygen, methane, hydrogen sulfide (four
// passes with the wall uptake), methyl mercaptan, carbon dioxide and ammonia,
// then the corrosion rate; without one, the default air; stagnant air (SegQg
// exactly 0 with SegAg above 0) is set to equilibrium with the water, with
// the hydrogen sulfide level at which emission and wall uptake agree.
void sewerAirBalance(RunContext& run);

// The nitrate and nitrite balances; a sub-step that would overdraw either
// leaves it unchanged and zeroes the rates that draw on it.
void nitrogenBalances(RunContext& run);

// The stagnant-air search: the hydrogen sulfide level (ppm) at which the
// emission from the water per m3 of air equals the wall uptake. Ends when the
// step size falls below 0.001, when emission and uptake are both 0 to six
// decimals, when they are exactly equal, or after kMaxStagnantSearchPasses
// passes; returns the level and the uptake of the last pass.
struct StagnantSearchResult {
    double pH2Sppm = 0;
    double uptake = 0;
    int passes = 0;
};
inline constexpr int kMaxStagnantSearchPasses = 10000;
StagnantSearchResult stagnantHydrogenSulfide(const RunContext& run, double startPpm);

} // namespace corvane::engine
