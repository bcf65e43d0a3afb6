#pragma once
// The working state of the engine: every value a run computes and reads back
// between routines, apart from the model arrays (model/Globals.h), which hold
// the network, its inputs and the results.
//
// One RunContext lives as long as the program (its owner is whoever runs the
// engine: the run commands of the main window, cvtool, a test) and is passed
// by reference to every engine routine. Nothing in the engine keeps state of
// its own elsewhere: no function-static values, no engine globals.
//
// Lifetime of the values. Nothing is reset wholesale between runs. Each value
// is set by the routine named beside it, immediately before it is used, and
// stays until that routine runs again, so a value may carry over from an
// earlier pipe, step or run exactly where the engine relies on that (the
// derived constants of the water temperature, the biofilm factors of a pipe
// kind without its own). A fresh context holds zeros and false.
//
// Adding to it. Each area of the engine has its own sub-struct below, named
// after what it holds; a routine that needs new working values adds them to
// its area's struct (or adds a struct for a new area, as a member here),
// documents who sets and who resets each value, and keeps the verbatim names
// of the model. Storage that grows (lists, histories) is sized once per run
// or per pipe and reused, never allocated per cell or sub-step.
#include "engine/hydraulics/HydraulicsWork.h"
#include "engine/quality/StateVector.h"

namespace corvane::engine {

// The constants of the water temperature T. Set by TemperatureConstants once
// per run (and per trial of the calibration and dosing runs); constant during
// a run except SOsat, which the kinetics step recomputes from the current air.
struct TemperatureValues {
    // Henry constants at T, atm per mole fraction in the water.
    double HenryO2 = 0, HenryH2S = 0, HenryCH4 = 0, HenryMM = 0, HenryCO2 = 0, HenryNH3 = 0, HenryTracer = 0;
    double SOsat = 0;  // oxygen saturation concentration, g O2/m3
    double pKaH2S = 0; // first acidity constant of hydrogen sulfide at T, as pKa
    // Mass concentration in the sewer air of a gas at unit mole fraction, g/m3
    // (for CO2 and NH3 formed with 0.001 in place of the molar mass).
    double MolarO2g = 0, MolarH2Sg = 0, MolarCH4g = 0, MolarMMg = 0, MolarTracerg = 0, MolarCO2g = 0,
           MolarNH3g = 0;
    // Rate multipliers alfa^(T - 20).
    double TempFactorHw = 0, TempFactorFf = 0, TempFactorRO2 = 0, TempFactorSf = 0, TempFactorMf = 0,
           TempFactorMw = 0, TempFactorRH2S = 0, TempFactorSoxchem = 0, TempFactorSoxbio = 0;
};

// The values that follow the working pH. Set by SpeciationFractions, which the
// driver calls after every pH solution; stale between a change of pH and the
// next call.
struct SpeciationValues {
    double HSToH2SRatio = 0; // bisulfide per molecular hydrogen sulfide, 10^(pH - pKaH2S)
    double kSchemO2 = 0;     // chemical sulfide oxidation with oxygen, weighted over H2S and HS-
    double kSchemNO = 0;     // the same with nitrate and nitrite
    double pHFactorSoxb = 0; // pH factor of the biological sulfide oxidation
    double pHFactorH = 0;    // pH factor of the heterotrophic processes
};

// The reach segment that the kinetics step integrates next. Set per segment
// by the segment hydraulics and the transfer coefficients; SegQg and SegAg by
// the kinetics step itself from the pipe's air flow (or by the wet-well model
// in wet-well mode). The two formation factors are chosen per pipe step by
// pipe kind; a kind without its own keeps those of the pipe before.
struct SegmentValues {
    double SegDt = 0, SegDtGas = 0;  // time steps of the water and of the air, days
    double WallAreaPerVolume = 0;    // wetted wall area per water volume, 1/m
    double SegGasWallPerArea = 0;    // air-space wall perimeter per air area, 1/m
    double SegAwPerAg = 0;           // water area per air area
    double SegVg = 0;                // air velocity, m/s
    double SegQg = 0, SegAg = 0;     // air flow, m3/s, and air cross-section, m2
    double KLaO2 = 0, KLaH2S = 0, KLaCH4 = 0, KLaMM = 0, KLaCO2 = 0, KLaNH3 = 0, KLaTracer = 0; // 1/d
    double SulfideFormationFactor = 0;
    double MethaneFormationFactor = 0;
};

// Where the parcel is on its way through the current pipe step. Both are set
// to 0 at the start of every pipe step by the driver and advanced per reach.
struct RunClocks {
    double ReachDistance = 0;   // distance from the pipe inlet, m
    double ReachTravelTime = 0; // travel time since the pipe inlet, s
};

// Switches of the current run.
struct RunFlags {
    bool BackwardGasPass = false; // some pipe step carries air upstream; cleared with the run's result arrays
    bool WetWellMode = false;     // the kinetics step integrates a wet well; cleared by the reach preparation
    bool UpNodeHasWater = false;  // the upstream node holds water in the current step; set per pipe step
};

// Numbers fixed for the run.
struct RunScalars {
    double MaxDtDays = 0;        // longest process step, days: stored maxdt / 86400 (reach preparation)
    double FactorTwoThirds = 0;  // 2/3 and 1/3, set by InitialiseRun
    double FactorOneThird = 0;
};

struct RunContext {
    StateVector state;             // the working state (also Kw and the pH)
    TemperatureValues temperature; // TemperatureConstants
    SpeciationValues speciation;   // SpeciationFractions
    SegmentValues segment;         // the segment being integrated
    RunClocks clocks;
    RunFlags flags;
    RunScalars scalars;
    HydraulicsWork hydraulics;     // the working state of the hydraulics
};

} // namespace corvane::engine
