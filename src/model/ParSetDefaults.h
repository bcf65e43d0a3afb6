#pragma once
// Factory values of the parameter set and its settings, the wastewater presets
// and the distribution switches. All of them change the global ParSetRecord in
// memory only; the caller writes the parameter file when it wants them kept.
namespace corvane::model {

// The factory values of the roughness settings DefaultRoughness and
// MaxRoughness, m (also the network check's fallbacks for settings below
// 0.1 mm).
inline constexpr double kFactoryDefaultRoughness = 0.0014;
inline constexpr double kFactoryMaxRoughness = 0.01;

// The settings tail: unit choices, default network values, velocity limits,
// graph scaling, residence-time limit, dissociation constants, corrosion and
// chamber settings, air-flow defaults. Empties the last-project path of
// CurrentProjectRecord when no file exists under it.
void SetGeneralSettingsDefaults();

// The default boundary values of the air-flow model.
void SetAirFlowDefaults();

// The default tracer substance (ethanol).
void SetDefaultTracer();

// Turns the ten unit-choice bytes into conversion factors and labels; a code
// outside a group's list leaves that group's factor and label unchanged.
void SetDisplayUnits();

// Strength presets, from strong and warm to weak and cold wastewater.
void ApplyHighPreset();
void ApplyMediumHighPreset();
void ApplyMediumPreset();
void ApplyMediumLowPreset();
void ApplyLowPreset();

// Site preset "Harborview": its wastewater and US customary data-file units.
void ApplySiteAPreset();

// "Fixed" on every entry except 119 and 120.
void FixAllDistributions();

// "Normal" on the entries whose default distribution is normal, "Fixed" on the
// others, except 119 and 120.
void SetDefaultDistributions();

// The "General default": the factory parameter table, a group of model and
// display settings, the default tracer, the "Medium" preset and "Fixed"
// distributions.
void SetGeneralDefaultParameters();

// The full factory state that start-up uses when there is no parameter file,
// built on a blank record: SetGeneralDefaultParameters, SetGeneralSettingsDefaults, FixAllDistributions.
void setFactoryParameterSet();

} // namespace corvane::model
