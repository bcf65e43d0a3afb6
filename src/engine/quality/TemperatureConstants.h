#pragma once
// The constants that follow from the water temperature and from the working
// pH, which every process routine reads.
#include "engine/quality/RunContext.h"

namespace corvane::engine {

// For the water temperature T of the run (the working parameter `T`, degC):
// the Henry constants of the seven gases (van 't Hoff law about 298 K), the
// oxygen saturation concentration for atmospheric air, the pKa of hydrogen
// sulfide, the air-phase concentration factors, the temperature factors of
// the rates and the ion product of water (into run.temperature and
// run.state.Kw). Sets the working pO2g to 0.2095 on the way (the oxygen of
// atmospheric air), then calls SpeciationFractions. Needs the parameter set
// applied to the working values.
void TemperatureConstants(RunContext& run);

// For the working pH: the ratio of bisulfide to molecular hydrogen sulfide,
// the pH-weighted chemical sulfide-oxidation rate constants and the pH factors
// of the biological processes (into run.speciation). Needs run.state.pH and
// run.temperature.pKaH2S.
void SpeciationFractions(RunContext& run);

} // namespace corvane::engine
