#pragma once
// The working state of the process model: the water parcel and the sewer air
// above it as the engine follows them along a pipe. Every process routine
// reads and writes it in place; the inlet mixing fills it, the stores copy it
// into the result arrays.
//
// Units: COD components g COD/m3; SO g O2/m3; SNO3, SNO2 g N/m3; sulfur
// species g S/m3; SH2O2, SOCl, SMg, STracer and the solids g/m3 of their own
// basis; gases mole fractions (ppm x 1e-6); SurfaceCorrosion mm per year; the
// acid-base totals, their species, Scat, San, MolH, MolOH mol/L; Kw (mol/L)^2.
namespace corvane::engine {

struct StateVector {
    // ---- Process components, in the order of VarParEndType ---------------------
    double SF = 0;       // fermentable soluble organic matter
    double SA = 0;       // acetate
    double SMM = 0;      // methyl mercaptan
    double SH2 = 0;      // hydrogen
    double SCH4 = 0;     // dissolved methane
    double SO = 0;       // dissolved oxygen
    double SNO3 = 0;     // nitrate
    double SNO2 = 0;     // nitrite
    double SSO4 = 0;     // sulfate
    double SH2Sdisw = 0; // total dissolved sulfide
    double SH2Sw = 0;    // molecular hydrogen sulfide: SH2Sdisw / (1 + HSToH2SRatio)
    double SH2O2 = 0;    // hydrogen peroxide
    double SOCl = 0;     // hypochlorite
    double SMg = 0;      // dissolved magnesium
    double STracer = 0;  // tracer in the water
    double XHw = 0;      // heterotrophic biomass
    double XHsulf = 0;   // sulfate reducers
    double XHferm = 0;   // fermenters
    double XMA = 0;      // acetotrophic methanogens
    double XMH = 0;      // hydrogenotrophic methanogens
    double XSf = 0;      // fast hydrolysable substrate
    double XSm = 0;      // medium hydrolysable substrate
    double XSs = 0;      // slowly hydrolysable substrate
    double XSi = 0;      // inert particulate matter
    double XFeS = 0;     // iron sulfide
    double XS0 = 0;      // elemental sulfur
    double XFeOH3 = 0;   // ferric hydroxide
    double XFePO4 = 0;   // ferric phosphate
    double XFeOH2 = 0;   // ferrous hydroxide
    double XFeLost = 0;  // iron lost to side reactions
    double XMgOH2 = 0;   // magnesium hydroxide
    double pO2g = 0;     // sewer air, mole fractions
    double pH2Sg = 0;
    double pCH4g = 0;
    double pMMg = 0;
    double pCO2g = 0;
    double pNH3g = 0;
    double pTracerg = 0;
    double SurfaceCorrosion = 0; // corrosion rate of the wall of the current segment

    // ---- Acid-base totals ----------------------------------------------------------
    double HnCO2tot = 0; // carbonate
    double HnNH3tot = 0; // ammonia
    double HnAmitot = 0; // amino groups
    double HnPO4tot = 0; // phosphate

    // ---- Species of the last pH solution (or source speciation) -------------------
    double MolH2CO3 = 0, MolHCO3 = 0, MolCO3 = 0;
    double MolActot = 0, MolHAc = 0, MolAc = 0;
    double MolStot = 0, MolH2S = 0, MolHS = 0, MolS = 0;
    double MolH3PO4 = 0, MolH2PO4 = 0, MolHPO4 = 0, MolPO4 = 0;
    double MolNH4 = 0, MolNH3 = 0;
    double MolHAmi = 0, MolAmi = 0;
    double MolSO4tot = 0, MolHSO4 = 0, MolSO4 = 0;
    double MolNO3tot = 0, MolHNO3 = 0, MolNO3 = 0;
    double MolMg = 0;

    // ---- Charge balance ----------------------------------------------------------
    double Scat = 0;  // balancing cation equivalents carried with the water
    double San = 0;   // balancing anion equivalents carried with the water
    double MolH = 0;  // hydrogen ions
    double MolOH = 0; // hydroxide ions
    double Kw = 0;    // ion product of water (set by TemperatureConstants)
    double pH = 0;    // the working pH
};

} // namespace corvane::engine
