/*
 * Holds the factory default of each model parameter: one ParameterDefault per index with its key,
 * Mean, StDev, Min, Max, default distribution, unit, description and decimals. It also answers
 * lookups from index to key and from key to index. The written table passes through
 * computeDerivedCells at compile time, which overwrites the cells that follow from other entries,
 * and only the result, kTable, is read by the functions below. A static_assert makes each entry's
 * position equal its index, which both lookups rely on. parameterIndex builds its key-to-index
 * hash map once, on its first call.
 */
#include "model/ParameterTable.h"

#include <unordered_map>

namespace corvane::model {

namespace {

// The factory values, one line per entry:
// {index, key, Mean, StDev, Min, Max, default distribution, unit, description, decimals}.
// The cells of entries 12 to 15, and the Mean of entries 36, 37, 59, 103 to 114
// and 117 to 120, were always derived from earlier entries; they are shown here
// rounded and recomputed exactly by computeDerivedCells below.
constexpr std::array<ParameterDefault, kParameterCount> kWrittenTable{{
    {0, "myHO2", 6.0, 2.0, 2.0, 15.0, "Normal", "1/d", "Maximum growth rate of the heterotrophic biomass at 20°C (my)", 2},
    {1, "myHNO3", 1.0, 0.5, 0.2, 6.0, "Normal", "1/d", "Maximum growth rate of het. biomass utilizing NO3 at 20°C (my)", 2},
    {2, "myHNO2I", 1.5, 0.5, 0.2, 6.0, "Normal", "1/d", "Maximum growth rate of het. biomass utilizing NO2 in the presence of NO3 at 20°C (my)", 2},
    {3, "myHNO2II", 1.5, 0.5, 0.2, 6.0, "Normal", "1/d", "Maximum growth rate of het. biomass utilizing NO2 in the absence of NO3 at 20°C (my)", 2},
    {4, "myH2Sw", 0.5, 0.02, 0.01, 2.0, "Normal", "1/d", "Maximum growth rate of sulfate reducing biomass in bulk water at 20°C (my)", 2},
    {5, "YHwO2", 0.55, 0.05, 0.3, 0.8, "Normal", "mol e-eq/mol e-eq", "Yield constant for bulk water aerobic heterotrophic biomass (YHwO2)", 3},
    {6, "YHwNO", 0.45, 0.05, 0.1, 0.6, "Fixed", "mol e-eq/mol e-eq", "Yield constant for bulk water anoxic heterotrophic biomass (YHwNO)", 3},
    {7, "KSw", 1.0, 0.2, 0.1, 10.0, "Normal", "gCOD/m³", "Saturation constant for readily biodegradable substrate (KS)", 2},
    {8, "KO", 0.1, 0.05, 0.01, 1.0, "Normal", "gO2/m³", "Saturation constant for dissolved oxygen (KO)", 3},
    {9, "KNO3", 0.6, 0.2, 0.2, 10.0, "Normal", "gN/m³", "Saturation constant for het. growth on nitrate (KNO3)", 3},
    {10, "KNO2", 0.3, 0.1, 0.1, 10.0, "Normal", "gN/m³", "Saturation constant for het. growth on nitrite (KNO2)", 3},
    {11, "qmO2", 0.5, 0.2, 0.1, 2.0, "Normal", "1/d", "Maintenance energy rate constance at 20°C (qm)", 3},
    {12, "qmNO3", 0.08333333333, 0.05, 0.01, 0.8, "Fixed", "1/d", "Maintenance rate during NO3 respiration", 3},
    {13, "qmNO2I", 0.125, 0.05, 0.01, 0.8, "Fixed", "1/d", "Maintenance rate during NO2 respiration in the presence of NO3", 3},
    {14, "qmNO2II", 0.125, 0.05, 0.01, 0.8, "Fixed", "1/d", "Maintenance rate during NO2 respiration in the absence of NO3", 3},
    {15, "qmMin", 0.125, 0.05, 0.025, 0.5, "Fixed", "1/d", "Minimum maintenance energy rate constance at 20°C (qmMin)", 3},
    {16, "khf", 4.0, 2.0, 1.0, 15.0, "Normal", "1/d", "Rate constant for fast hydrolysable substrate at 20°C (kh,fast)", 3},
    {17, "KXf_slope", 0.23, 0.05, 0.05, 1.0, "Normal", "gCOD/gCOD", "Saturation constant (KX,fast) for kh,fast dependents on kh,fast with the slope (no dependency = zero)", 3},
    {18, "KXf_intersect", -0.5, 0.1, -1.0, -0.001, "Normal", "gCOD/gCOD", "  and with the intersection (if no dependency, then this is equal to KX,fast)", 3},
    {19, "khm", 1.0, 0.5, 0.5, 3.0, "Normal", "1/d", "Rate constant for medium hydrolysable substrate at 20°C (kh,med)", 3},
    {20, "KXm_slope", 0.23, 0.05, 0.0, 1.0, "Normal", "gCOD/gCOD", "Saturation constant (KX,med) for kh,med dependents on kh,med with the slope (no dependency = zero)", 3},
    {21, "KXm_intersect", -0.5, 0.1, -1.0, -0.001, "Normal", "gCOD/gCOD", "  and with the intersection (if no dependency, then this is equal to KX,med)", 3},
    {22, "khs", 0.5, 0.3, 0.1, 3.0, "Normal", "1/d", "Rate constant for slow hydrolysable substrate at 20°C (kh,slow)", 2},
    {23, "KXs", 0.9, 1.3, 0.01, 5.0, "Normal", "gCOD/gCOD", "Saturation constant for slow hydrolysable substrate (KX,slow)", 3},
    {24, "etaAnaHyd", 0.15, 0.025, 0.05, 0.4, "Fixed", "-", "Anaerobic hydrolysis efficiency constant (eta,h,anaerobic)", 3},
    {25, "epsF", 0.3, 0.1, 0.1, 0.6, "Fixed", "-", "Biofilm biomass effeciency constant (epsilon)", 2},
    {26, "XHf", 10.0, 1.0, 1.0, 100.0, "Fixed", "gCOD/m²", "Biofilm biomass concentration (XB,film)", 1},
    {27, "k12O2", 6.0, 2.0, 2.0, 100.0, "Normal", "(gO2/m)½ 1/d", "½ order rate constant for biolfilm, aerobic conditions (k½O2)", 3},
    {28, "k12NO3", 1.0, 0.5, 0.2, 10.0, "Normal", "(gN/m)½ 1/d", "½ order rate constant for biolfilm, NO3 reduction (k½NO3)", 3},
    {29, "k12NO2I", 1.5, 0.5, 0.3, 10.0, "Normal", "(gN/m)½ 1/d", "½ order rate constant for biolfilm, NO2 reduction in the presence of NO3(k½NO2I)", 3},
    {30, "k12NO2II", 1.5, 0.5, 0.3, 10.0, "Normal", "(gN/m)½ 1/d", "½ order rate constant for biolfilm, NO2 reduction in the absence of NO3(k½NO2II)", 3},
    {31, "YHfO2", 0.55, 0.05, 0.4, 0.8, "Normal", "gCOD/gCOD", "Yield constant for biofilm biomass, aerobic conditions (YHfO2)", 3},
    {32, "YHfNO", 0.37, 0.05, 0.2, 0.6, "Normal", "mol e-eq/mol e-eq", "Yield constant for biofilm biomass, anoxic conditions (YHfNO)", 3},
    {33, "KSf", 4.0, 2.0, 0.1, 20.0, "Normal", "gCOD/m³", "Saturation constant for biofilm organic substrate", 2},
    {34, "kSFfFerm", 15.0, 3.0, 1.5, 150.0, "Fixed", "(mgCOD/(m²h))^0.5", "Rate constant for biofilm fermentation on SF (kSFfFerm)", 2},
    {35, "kSFwFerm", 1.5, 0.3, 0.15, 15.0, "Fixed", "1/d", "Growth rate constant for bulk water fermentation on SF (myFSFw)", 3},
    {36, "kXSfwFerm", 0.15, 0.03, 0.015, 1.5, "Fixed", "1/d", "Growth rate constant for bulk water fermentation on XSf (myFXSfw)", 3},
    {37, "kXSffFerm", 1.5, 0.3, 0.15, 15.0, "Fixed", "(mgCOD/(m²h))^0.5", "Rate constant for biofilm fermentation on XSf (kXSffFerm)", 3},
    {38, "KFermW", 0.5, 0.15, 0.01, 10.0, "Fixed", "gCOD/m³", "Saturation constant for bulk water fermentation (KFermW)", 3},
    {39, "qMM", 0.002, 0.001, 0.0002, 0.02, "Fixed", "1/d", "Methyl mercaptan formation rate as fraction of the fermentation rate (qMM)", 4},
    {40, "oMM", 0.2, 0.1, 0.01, 0.6, "Fixed", "1/d", "Methyl mercaptan oxidation rate as fraction of the sum of all oxidation rates (oMM)", 4},
    {41, "etaAnoxHyd", 0.6, 0.1, 0.4, 1.0, "Fixed", "-", "Relative hydrolysis under anoxic conditions compared to oxic conditions (fnyNOh)", 2},
    {42, "KNO", 0.5, 0.1, 0.1, 2.0, "Normal", "gNO/m³", "Saturation constant under anoxic conditions (KNO)", 3},
    {43, "kH2S", 15.0, 4.5, 2.0, 100.0, "Normal", "(mgH2S/(m²h))^0.5", "Hydrogen sulfide formation rate constant on SF(+SA) (kH2S)", 2},
    {44, "kH2SincSed", 2.0, 0.6, 1.0, 5.0, "Fixed", "-", "The factor by which kH2S increases in the presense of sediments", 2},
    {45, "kH2SsedDepth", 0.01, 0.003, 0.0, 1.0, "Fixed", "m", "The sediment depth above which kH2S increases due to sediments", 3},
    {46, "tauZeroGrav", 0.0, 0.0, 0.0, 1.0, "Fixed", "-", "Fraction of sulfide formation rate (r/rMax) at zero shear stress (between 0 and 1) (gravity main)", 2},
    {47, "KtauGrav", 0.0, 0.0, 0.0, 2.0, "Fixed", "-", "Saturation constant shifting from the zero shear to indefinite shear (gravity main)", 2},
    {48, "tauZeroForce", 0.0, 0.0, 0.0, 1.0, "Fixed", "-", "Fraction of sulfide formation rate (r/rMax) at zero shear stress (between 0 and 1) (force main)", 2},
    {49, "KtauForce", 0.0, 0.0, 0.0, 2.0, "Fixed", "-", "Saturation constant shifting from the zero shear to indefinite shear (force main)", 2},
    {50, "kCH4incSed", 2.0, 0.6, 1.0, 5.0, "Fixed", "-", "The factor by which kCH4 increases in the presense of sediments", 2},
    {51, "kCH4sedDepth", 0.01, 0.003, 0.0, 1.0, "Fixed", "m", "The sediment depth above which kCH4 increases due to sediments", 3},
    {52, "tauZeroGravCH4", 0.0, 0.0, 0.0, 1.0, "Fixed", "-", "Fraction of methane formation rate (r/rMax) at zero shear stress (between 0 and 1) (gravity main)", 2},
    {53, "KtauGravCH4", 0.0, 0.0, 0.0, 2.0, "Fixed", "-", "Saturation constant shifting from the zero shear to indefinite shear (gravity main)", 2},
    {54, "tauZeroForceCH4", 0.0, 0.0, 0.0, 1.0, "Fixed", "-", "Fraction of methane formation rate (r/rMax) at zero shear stress (between 0 and 1) (force main)", 2},
    {55, "KtauForceCH4", 0.0, 0.0, 0.0, 2.0, "Fixed", "-", "Saturation constant shifting from the zero shear to indefinite shear (force main)", 2},
    {56, "kaConcH2Suptake", 0.0002, 6e-5, 2e-5, 0.002, "Normal", "(mgS/(m²h(ppmvH2S)^n)", "H2S uptake constant, concrete, \"ka\" in fH2S = ka * Re^m * pH2S^n", 7},
    {57, "mConcH2Suptake", 0.65, 0.1, 0.4, 0.8, "Fixed", "(-)", "H2S uptake reaction order, \"m\" in fH2S = ka * Re^m * pH2S^n", 3},
    {58, "nConcH2Suptake", 0.7, 0.1, 0.4, 1.0, "Fixed", "(-)", "H2S uptake reaction order, \"n\" in fH2S = ka * Re^m * pH2S^n", 3},
    {59, "fPlastH2Suptake", 6e-6, 1.8e-6, 6e-7, 6e-5, "Normal", "(mgS/(m²h(ppmvH2S)^n)", "H2S uptake constant for non-corrodible pipe", 7},
    {60, "kCorr_a", 0.6, 0.15, 0.03, 1.2, "Fixed", "(-)", "a in kCorrEfficiency=a*exp(-b*x)+c*exp(-d*x)+e", 3},
    {61, "kCorr_b", 0.5, 0.125, 0.025, 1.0, "Fixed", "(-)", "b in kCorrEfficiency=a*exp(-b*x)+c*exp(-d*x)+e", 3},
    {62, "kCorr_c", 0.2, 0.05, 0.01, 0.4, "Fixed", "(-)", "c in kCorrEfficiency=a*exp(-b*x)+c*exp(-d*x)+e", 3},
    {63, "kCorr_d", 0.05, 0.0125, 0.0025, 0.1, "Fixed", "(-)", "d in kCorrEfficiency=a*exp(-b*x)+c*exp(-d*x)+e", 3},
    {64, "kCorr_e", 0.0, 0.0, 0.0, 0.0, "Fixed", "(-)", "e in kCorrEfficiency=a*exp(-b*x)+c*exp(-d*x)+e", 3},
    {65, "kCorrMax", 10.0, 2.5, 2.5, 20.0, "Fixed", "(mm/y)", "Maximum annual corrosion rate", 1},
    {66, "YS", 0.08, 0.1, 0.1, 0.7, "Fixed", "(gCOD/gCOD)", "Yield constant for growth on SA+SF and sulfate when forming sulfides", 3},
    {67, "YF", 0.08, 0.024, 0.008, 0.4, "Fixed", "(gCOD/gCOD)", "Yield constant for fermenter growth on SF", 3},
    {68, "YM", 0.04, 0.012, 0.004, 0.2, "Fixed", "(gCOD/gCOD)", "Yield constant for methanogens", 3},
    {69, "Rea_a", 1.0, 0.1, 0.5, 2.0, "Fixed", "-", "Difference in reaeration rate, wastewater to clean water (alpha_rea)", 2},
    {70, "Rea_b", 1.0, 0.1, 0.5, 2.0, "Fixed", "-", "Difference in DO saturation concentration, wastewater to clean water (beta_rea)", 2},
    {71, "T", 20.0, 0.0, 0.0, 100.0, "Normal", "°C", "Temperature (T)", 2},
    {72, "KOH2Sf", 0.1, 0.01, 0.001, 1.0, "Fixed", "gO2/m³", "Saturation inhibition constant for biofilm sulfide formation, oxygen (KoH2Sf)", 3},
    {73, "KOH2Sw", 0.05, 0.005, 0.0005, 0.5, "Fixed", "gO2/m³", "Saturation inhibition constant for bulk water sulfide formation, oxygen (KoH2Sw)", 3},
    {74, "KNOH2Sf", 0.2, 0.02, 0.002, 2.0, "Fixed", "gN/m³", "Saturation inhibition constant for biofilm sulfide formation, nitrate/nitrite (KNOH2Sf)", 3},
    {75, "KNOH2Sw", 0.1, 0.01, 0.001, 1.0, "Fixed", "gN/m³", "Saturation inhibition constant for bulk water sulfide formation, nitrate/nitrite (KNOH2Sw)", 3},
    {76, "KH2O2H2Sf", 0.5, 0.1, 0.05, 5.0, "Fixed", "mgH2O2/L", "Saturation constant inhibiting biofilm sulfide formation in the presense of H2O2", 3},
    {77, "KH2O2H2Sw", 0.1, 0.02, 0.01, 1.0, "Fixed", "mgH2O2/L", "Saturation constant inhibiting bulk water sulfide formation in the presense of H2O2", 3},
    {78, "KOClH2Sf", 0.5, 0.1, 0.05, 5.0, "Fixed", "mgOCl/L", "Saturation constant inhibiting biofilm sulfide formation in the presense of OCl", 3},
    {79, "KOClH2Sw", 0.1, 0.02, 0.01, 1.0, "Fixed", "mgOCl/L", "Saturation constant inhibiting bulk water sulfide formation in the presense of OCl", 3},
    {80, "KOFermf", 0.1, 0.01, 0.001, 1.0, "Fixed", "gO2/m³", "Saturation inhibition constant for biofilm fermentation, oxygen (KOFermf)", 3},
    {81, "KOFermw", 0.05, 0.005, 0.0005, 0.5, "Fixed", "gO2/m³", "Saturation inhibition constant for bulk water fermentation, oxygen (KOFermw)", 3},
    {82, "KNOFermf", 0.2, 0.02, 0.002, 2.0, "Fixed", "gN/m³", "Saturation inhibition constant for biofilm fermentation, nitrate/nitrite (KNOFermf)", 3},
    {83, "KNOFermw", 0.1, 0.01, 0.001, 1.0, "Fixed", "gN/m³", "Saturation inhibition constant for bulk water fermentation, nitrate/nitrite (KNOFermw)", 3},
    {84, "KH2O2fermf", 0.5, 0.1, 0.05, 5.0, "Fixed", "mgH2O2/L", "Saturation constant inhibiting biofilm fermentation in the presense of H2O2", 3},
    {85, "KH2O2fermw", 0.1, 0.02, 0.01, 1.0, "Fixed", "mgH2O2/L", "Saturation constant inhibiting bulk water fermentation in the presense of H2O2", 3},
    {86, "KOClfermf", 0.5, 0.1, 0.05, 5.0, "Fixed", "mgOCl/L", "Saturation constant inhibiting biofilm fermentation in the presense of OCl", 3},
    {87, "KOClfermw", 0.1, 0.02, 0.01, 1.0, "Fixed", "mgOCl/L", "Saturation constant inhibiting bulk water fermentation in the presense of OCl", 3},
    {88, "kMACH4f", 0.5, 0.05, 0.005, 5.0, "Fixed", "(mgCOD/(m²h))^0.5", "Biofilm rate constant for biofilm methane formation on acetic acid (kMACH4f)", 3},
    {89, "kMHCH4f", 2.0, 0.2, 0.02, 20.0, "Fixed", "(mgCOD/(m²h))^0.5", "Biofilm rate constant for biofilm methane formation on hydrogen (kMHCH4f)", 3},
    {90, "myMACH4w", 0.2, 0.02, 0.002, 2.0, "Fixed", "1/d", "Growth rate constant for bulk water methane formation on acetic acid (myMACH4w)", 3},
    {91, "myMHCH4w", 1.0, 0.1, 0.01, 10.0, "Fixed", "1/d", "Growth rate constant for bulk water methane formation on hydrogen (myMHCH4w)", 3},
    {92, "KACH4w", 0.5, 0.05, 0.005, 5.0, "Fixed", "gCOD/m³", "Monod constant for methane formation on SA (KACH4w)", 2},
    {93, "KH2CH4w", 0.5, 0.05, 0.005, 5.0, "Fixed", "gCOD/m³", "Monod constant for methane formation on SH2 (KH2CH4w)", 2},
    {94, "KSO4CH4f", 5.0, 0.5, 0.05, 50.0, "Fixed", "gCOD/m³", "Saturation inhibition constant for biofilm methane formation in the presence of sulfate (KSO4CH4f)", 3},
    {95, "KOCH4f", 0.01, 0.001, 0.0001, 0.1, "Fixed", "gO2/m³", "Saturation inhibition constant for biofilm methane formation in the presence of oxygen (KoCH4f)", 3},
    {96, "KOCH4w", 0.005, 0.0005, 5e-5, 0.05, "Fixed", "gO2/m³", "Saturation inhibition constant for bulk water methane formation in the presence of oxygen (KoCH4w)", 3},
    {97, "KNOCH4f", 0.01, 0.001, 0.0001, 0.1, "Fixed", "gN/m³", "Saturation inhibition constant for biofilm methane formation in the presence of nitrate/nitrite (KNOCH4f)", 3},
    {98, "KNOCH4w", 0.005, 0.0005, 5e-5, 0.05, "Fixed", "gN/m³", "Saturation inhibition constant for bulk water methane formation in the presence of nitrate/nitrite (KNOCH4w)", 3},
    {99, "KH2O2CH4f", 0.05, 0.01, 0.005, 0.5, "Fixed", "mgH2O2/L", "Saturation constant inhibiting biofilm methanogenesis in the presense of H2O2", 3},
    {100, "KH2O2CH4w", 0.025, 0.005, 0.0025, 0.25, "Fixed", "mgH2O2/L", "Saturation constant inhibiting bulk water methanogenesis in the presense of H2O2", 3},
    {101, "KOClCH4f", 0.05, 0.01, 0.005, 0.5, "Fixed", "mgOCl/L", "Saturation constant inhibiting biofilm methanogenesis in the presense of OCl", 3},
    {102, "KOClCH4w", 0.025, 0.005, 0.0025, 0.25, "Fixed", "mgOCl/L", "Saturation constant inhibiting bulk water methanogenesis in the presense of OCl", 3},
    {103, "KOH2SfOff", 1.0, 0.1, 0.01, 10.0, "Fixed", "gO2/m³", "Turns off biofilm sulfide formation if oxygen is above", 3},
    {104, "KOH2SwOff", 0.5, 0.05, 0.005, 5.0, "Fixed", "gO2/m³", "Turns off bulk water sulfide formation if oxygen is above", 3},
    {105, "KNOH2SfOff", 2.0, 0.2, 0.02, 20.0, "Fixed", "gN/m³", "Turns off biofilm sulfide formation if nitrate/nitrite is above", 3},
    {106, "KNOH2SwOff", 1.0, 0.1, 0.01, 10.0, "Fixed", "gN/m³", "Turns off bulk water sulfide formation if nitrate/nitrite is above", 3},
    {107, "KOFermfOff", 1.0, 0.1, 0.01, 10.0, "Fixed", "gO2/m³", "Turns off biofilm fermentation if oxygen is above", 3},
    {108, "KOFermwOff", 0.5, 0.05, 0.005, 5.0, "Fixed", "gO2/m³", "Turns off bulk water fermentation if oxygen is above", 3},
    {109, "KNOFermfOff", 2.0, 0.2, 0.02, 20.0, "Fixed", "gN/m³", "Turns off biofilm fermentation if nitrate/nitrite is above", 3},
    {110, "KNOFermwOff", 1.0, 0.1, 0.01, 10.0, "Fixed", "gN/m³", "Turns off bulk water fermentation if nitrate/nitrite is above", 3},
    {111, "KOCH4fOff", 0.1, 0.01, 0.001, 1.0, "Fixed", "gO2/m³", "Turns off biofilm methane formation if oxygen is above", 3},
    {112, "KOCH4wOff", 0.05, 0.005, 0.0005, 0.5, "Fixed", "gO2/m³", "Turns off bulk water methane formation if oxygen is above", 3},
    {113, "KNOCH4fOff", 0.1, 0.01, 0.001, 1.0, "Fixed", "gN/m³", "Turns off biofilm methane formation if nitrate/nitrite is above", 3},
    {114, "KNOCH4wOff", 0.05, 0.005, 0.0005, 0.5, "Fixed", "gN/m³", "Turns off bulk water methane formation if nitrate/nitrite is above", 3},
    {115, "KSO4f", 3.0, 0.3, 0.03, 30.0, "Fixed", "gS/m³", "Saturation inhibition constant for biofilm sulfide formation with respect to sulfate (KSO4f)", 2},
    {116, "KSO4w", 0.5, 0.05, 0.005, 5.0, "Fixed", "gS/m³", "Saturation inhibition constant for bulk water sulfide formation with respect to sulfate (KSO4w)", 2},
    {117, "bXSulf", 0.05, 0.005, 0.0005, 0.5, "Fixed", "d-1", "Decay rate constant for sulfate reducers (bXS)", 2},
    {118, "bXferm", 0.15, 0.015, 0.0015, 1.5, "Fixed", "d-1", "Decay rate constant for fermenters (bXF)", 2},
    {119, "bXMA", 0.02, 0.002, 0.0002, 0.2, "", "d-1", "Decay rate constant for acetotrophic methanogens (bXMA)", 2},
    {120, "bXMH", 0.1, 0.01, 0.001, 1.0, "", "d-1", "Decay rate constant for hydrogenotrophic methanogens (bXMH)", 2},
    {121, "alfaHw", 1.07, 0.01, 1.0, 1.15, "Fixed", "-", "Arrhenius constant for the bulk water heterotrophic transformations (alphaHw)", 3},
    {122, "alfaRO2", 1.03, 0.01, 1.0, 1.1, "Fixed", "-", "Arrhenius constant for reaeration (alphaRO2)", 3},
    {123, "alfaRH2S", 1.03, 0.01, 1.0, 1.1, "Fixed", "-", "Arrhenius constant for the H2S emission (alphaRH2S)", 3},
    {124, "alfaFf", 1.03, 0.01, 1.0, 1.1, "Fixed", "-", "Arrhenius constant for the biofilm heterotrophic transformations (alphaHf)", 3},
    {125, "alfaSf", 1.03, 0.01, 1.0, 1.1, "Fixed", "-", "Arrhenius constant for the biofilm sulfide formation (alphaSf)", 3},
    {126, "alfaMf", 1.05, 0.02, 1.0, 1.1, "Fixed", "-", "Arrhenius constant for the biofilm methane formation (alphaMf)", 3},
    {127, "alfaMw", 1.1, 0.03, 1.0, 1.2, "Fixed", "-", "Arrhenius constant for the bulk water methane formation (alphaMw)", 3},
    {128, "alfaSoxchem", 1.07, 0.01, 1.0, 1.15, "Fixed", "-", "Arrhenius constant for the chemical oxidation of sulfide", 3},
    {129, "alfaSoxbio", 1.07, 0.01, 1.0, 1.1, "Fixed", "-", "Arrhenius constant for the biological oxidation of sulfide in the bulk water", 3},
    {130, "kH2SchemO2", 0.96, 0.24, 0.01, 100.0, "Normal", "gH2S-S/(m³d)", "Rate constant for chemical oxidation of H2S (oxidation with O2)", 3},
    {131, "kHSchemO2", 12.0, 2.4, 0.1, 100.0, "Normal", "gHS-S/(m³d)", "Rate constant for chemical oxidation of HS- (oxidation with O2)", 3},
    {132, "kSbioWO2", 12.0, 2.4, 0.1, 100.0, "Normal", "gH2S-S/(m³d)", "Rate constant for biological oxidation of sulfide", 3},
    {133, "kH2SchemNO", 0.0002, 0.0001, 0.0, 0.01, "Normal", "gH2S-S/(m³d)", "Rate constant for chemical oxidation of H2S (oxidation with NO2+NO3)", 6},
    {134, "kHSchemNO", 0.05, 0.01, 0.001, 1.0, "Normal", "gHS-S/(m³d)", "Rate constant for chemical oxidation of HS- (oxidation with NO2+NO3)", 6},
    {135, "kSbioWNO", 0.5, 0.1, 0.01, 10.0, "Normal", "gH2S-S/(m³d)", "Rate constant for biological oxidation of sulfide (oxidation with NO2+NO3)", 3},
    {136, "pHoptimum", 7.5, 1.0, 6.5, 8.5, "Fixed", "-", "pH optimum for heterotrophic and autotrophic processes", 1},
    {137, "OmegaSoxb", 25.0, 5.0, 10.0, 100.0, "Fixed", "-", "Parameter accouting for the width of the biological sulfide oxidation pH dependency", 2},
    {138, "OmegaH", 175.0, 20.0, 20.0, 1000.0, "Fixed", "-", "Parameter accouting for the width of the biological heterotrophic pH dependency", 2},
    {139, "defaultdx", 1.0, 0.0, 0.01, 10.0, "Fixed", "m", "Space step of the calculations. A smaller space step reduces noice.", 2},
    {140, "maxdt", 60.0, 0.0, 1.0, 1000.0, "Fixed", "s", "Max time step of the calculations. A smaller step increases accuracy.", 0},
    {141, "RCwO2c", 0.9, 0.1, 0.5, 2.0, "Normal", "gS/gO2", "Stoichiometric reaction coefficient of chemical sulfide oxidation - bulk water (ox with O2)", 3},
    {142, "RCwO2b", 2.0, 0.1, 0.5, 2.0, "Normal", "gS/gO2", "Stoichiometric reaction coefficient of biological sulfide oxidation - bulk water (ox with O2)", 3},
    {143, "RCfO2b", 2.0, 0.1, 0.5, 2.0, "Normal", "gS/gO2", "Stoichiometric reaction coefficient of chemical sulfide oxidation - biofilm (ox with O2)", 3},
    {144, "KS_IIfoxbO2", 2.4, 0.24, 0.24, 48.0, "Normal", "gS/(m²d)", "Sulfide biofilm biological oxidation rate (ox with O2)", 3},
    {145, "mwcO2", 1.0, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide bulk water chemical oxidation order with respect to sulfide (ox with O2)", 3},
    {146, "nwcO2", 0.1, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide bulk water chemical oxidation order with respect to oxygen (ox with O2)", 3},
    {147, "mwbO2", 1.0, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide bulk water biological oxidation order with respect to sulfide (ox with O2)", 3},
    {148, "nwbO2", 0.1, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide bulk water biological oxidation order with respect to oxygen (ox with O2)", 3},
    {149, "mfbO2", 0.5, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide biofilm oxidation order with respect to sulfide (ox with O2)", 3},
    {150, "nfbO2", 0.5, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide biofilm oxidation order with respect to oxygen (ox with O2)", 3},
    {151, "RCwNOc", 2.574, 0.286, 1.43, 5.72, "Normal", "gS/gNO", "Stoichiometric reaction coefficient of chemical sulfide oxidation - bulk water (ox with NO2+NO3)", 3},
    {152, "RCwNOb", 5.72, 0.286, 1.43, 5.72, "Normal", "gS/gNO", "Stoichiometric reaction coefficient of biological sulfide oxidation - bulk water (ox with NO2+NO3)", 3},
    {153, "RCfNOb", 5.72, 0.286, 1.43, 5.72, "Normal", "gS/gNO", "Stoichiometric reaction coefficient of chemical sulfide oxidation - biofilm (ox with NO2+NO3)", 3},
    {154, "KS_IIfoxbNO", 0.5, 0.05, 0.005, 5.0, "Normal", "gS/(m²d)", "Sulfide biofilm biological oxidation rate (ox with NO2+NO3)", 3},
    {155, "mwcNO", 1.0, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide bulk water chemical oxidation order with respect to sulfide (ox with NO2+NO3)", 3},
    {156, "nwcNO", 0.1, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide bulk water chemical oxidation order with respect to NO2+NO3 (ox with NO2+NO3)", 3},
    {157, "mwbNO", 1.0, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide bulk water biological oxidation order with respect to sulfide (ox with NO2+NO3)", 3},
    {158, "nwbNO", 0.1, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide bulk water biological oxidation order with respect to NO2+NO3 (ox with NO2+NO3)", 3},
    {159, "mfbNO", 0.5, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide biofilm oxidation order with respect to sulfide (ox with NO2+NO3)", 3},
    {160, "nfbNO", 0.5, 0.1, 0.0, 1.0, "Fixed", "-", "Sulfide biofilm oxidation order with respect to NO2+NO3 (ox with NO2+NO3)", 3},
    {161, "kFric", 0.001, 0.00025, 0.0001, 0.01, "Normal", "m", "Equivalent sand roughness above the water line", 5},
    {162, "CDrag", 0.00755, 0.0018875, 0.000755, 0.0755, "Normal", "-", "Water surface drag coefficient on air phase", 6},
    {163, "defaultSF", 30.0, 20.0, 0.1, 300.0, "Normal", "gCOD/m³", "Default SF concentration and distribution", 3},
    {164, "defaultSA", 30.0, 20.0, 0.1, 300.0, "Normal", "gCOD/m³", "Default SA concentration and distribution", 3},
    {165, "defaultSH2", 30.0, 20.0, 0.1, 300.0, "Fixed", "gCOD/m³", "Default SH2 concentration and distribution", 3},
    {166, "defaultSMMw", 0.0, 0.1, 0.0, 2.0, "Fixed", "gCOD/m³", "Default SMMw concentration and SMMw distribution (there is 2.328 gCOD/gMM)", 3},
    {167, "defaultSCH4", 0.0, 0.0, 0.0, 100.0, "Fixed", "mgCH4/L", "Default dissolved CH4 concentration and distribution", 2},
    {168, "defaultSO", 1.0, 0.5, 0.0, 6.0, "Normal", "gO2/m³", "Default SO concentration and SO distribution", 2},
    {169, "defaultSNO3", 0.0, 0.0, 0.0, 1000.0, "Normal", "gN/m³", "Default SNO3 concentration and SNO3 distribution", 2},
    {170, "defaultSNO2", 0.0, 0.0, 0.0, 1000.0, "Fixed", "gN/m³", "Default SNO2 concentration and SNO2 distribution", 2},
    {171, "defaultSSO4", 25.0, 5.0, 2.0, 1000.0, "Normal", "mgS/L", "Default SO4 concentration and distribution", 2},
    {172, "defaultSH2Stotw", 0.0, 1.0, 0.0, 1000.0, "Fixed", "gS/m³", "Default SH2Sdissolved in water and SH2Sdissolved distribution", 2},
    {173, "defaultSH2O2", 0.0, 1.0, 0.0, 1000.0, "Fixed", "gH2O2/m³", "Default SH2SO2 in water and SH2O2 distribution", 2},
    {174, "defaultSOCl", 0.0, 1.0, 0.0, 1000.0, "Fixed", "gOCl/m³", "Default SOCl in water and SOCl distribution", 2},
    {175, "defaultSMg", 10.0, 2.5, 1.0, 1000.0, "Normal", "gMg/m³", "Default magnesium concentration and distribution", 2},
    {176, "defaultSTracer", 0.0, 0.0, 0.0, 0.0, "Fixed", "g tracer/m³", "Default STracer concentration and STracer distribution", 3},
    {177, "defaultXHw", 25.0, 10.0, 10.0, 250.0, "Normal", "gCOD/m³", "Default XHw concentration and distribution", 3},
    {178, "defaultXHsulf", 0.0, 1.0, 0.0, 10.0, "Normal", "gCOD/m³", "Default XHsulf concentration and distribution", 3},
    {179, "defaultXHferm", 0.0, 1.0, 0.0, 10.0, "Normal", "gCOD/m³", "Default XHferm concentration and distribution", 3},
    {180, "defaultXMA", 0.0, 1.0, 0.0, 10.0, "Fixed", "gCOD/m³", "Default XMA concentration and distribution", 3},
    {181, "defaultXMH", 0.0, 1.0, 0.0, 10.0, "Fixed", "gCOD/m³", "Default XMH concentration and distribution", 3},
    {182, "defaultXSf", 150.0, 50.0, 10.0, 1500.0, "Normal", "gCOD/m³", "Default XSf concentration and distribution", 3},
    {183, "defaultXSm", 150.0, 50.0, 10.0, 1500.0, "Normal", "gCOD/m³", "Default XSm concentration and distribution", 3},
    {184, "defaultXSs", 300.0, 100.0, 100.0, 3500.0, "Normal", "gCOD/m³", "Default XSs concentration and distribution", 3},
    {185, "defaultXSi", 0.0, 400.0, 0.0, 4000.0, "Normal", "gCOD/m³", "Default XSi concentration and distribution", 3},
    {186, "defaultXFeS", 0.0, 0.0, 0.0, 10.0, "Normal", "gS/m³", "Default FeS bound and insoluble", 2},
    {187, "defaultXS0", 0.0, 0.0, 0.0, 10.0, "Fixed", "gS/m³", "Default S0 (elemental sulfur) in the water", 2},
    {188, "defaultXFeOH3", 0.0, 0.0, 0.0, 10.0, "Normal", "gFe/m³", "Default FeOH3 in the water", 2},
    {189, "defaultXFePO4", 0.0, 0.0, 0.0, 10.0, "Normal", "gFe/m³", "Default FePO4 in the water", 2},
    {190, "defaultXFeOH2", 0.0, 0.0, 0.0, 10.0, "Normal", "gFe/m³", "Default FeOH2 in the water", 2},
    {191, "defaultXFeLost", 0.0, 0.0, 0.0, 10.0, "Fixed", "gFe/m³", "Default Fe lost to unknown side reactions, typically from dosing iron", 2},
    {192, "defaultXMgOH2", 0.0, 0.0, 0.0, 10.0, "Fixed", "gMg/m³", "Default MgOH2 in the water", 2},
    {193, "defaultpO2g", 209500.0, 1000.0, 0.0, 1000000.0, "Fixed", "ppm O2 gas", "Default pO2g concentration in air intake from atmosphere (normally 209500)", 0},
    {194, "defaultpH2Sg", 0.0, 0.0, 0.0, 1000.0, "Fixed", "ppm H2S gas", "Default pH2Sg concentration in air intake from atmosphere (normally 0)", 2},
    {195, "defaultpCH4g", 0.0, 0.0, 0.0, 1000000.0, "Fixed", "ppm CH4 gas", "Default pCH4g concentration in air intake from atmosphere (normally 0)", 0},
    {196, "defaultpMMg", 0.0, 0.0, 0.0, 100.0, "Fixed", "ppm MM gas", "Default pMMg concentration aint air intake from atmosphere (normally 0)", 3},
    {197, "defaultpCO2g", 1000.0, 300.0, 400.0, 12000.0, "Normal", "ppm CO2 gas", "Default pCO2g concentration in air intake from atmosphere (accounts also for CO2 formation in laterals)", 0},
    {198, "defaultpNH3g", 0.0, 0.0, 0.0, 1000000.0, "Normal", "ppm NH3 gas", "Default pNH3g concentration in air intake from atmosphere (normally 0)", 0},
    {199, "defaultpTracerg", 0.0, 0.0, 0.0, 0.0, "Fixed", "ppm Tracer gas", "Default pTracerg concentration in air intake from atmosphere (normally 0)", 3},
    {200, "defaultHnCO2tot", 0.003, 0.001, 0.0001, 0.01, "Normal", "mol/L", "Default dissolved carbonate concentration and  distribution", 6},
    {201, "defaultHnNH3tot", 0.002142857143, 0.0003571428571, 0.0003571428571, 0.007142857143, "Normal", "mol/L", "Default NH3total concentration and  distribution", 6},
    {202, "defaultHnAmitot", 0.0025, 0.0005, 0.0005, 0.01, "Normal", "mol/L", "Default amino groups concentration and distribution", 6},
    {203, "defaultHnPO4tot", 0.0002258064516, 5.64516129e-5, 2.258064516e-5, 0.02258064516, "Normal", "mol/L", "Default PO4total concentration and distribution", 6},
    {204, "defaultpH", 7.8, 0.2, 5.0, 10.0, "Normal", "-", "Default pH values and pH distribution", 3},
    {205, "ModifyCOD", 1.0, 0.3, 0.2, 10.0, "Normal", "-", "Factor offsetting total COD, works on inlet COD to each node. All flow in one run is offset by same factor", 3},
    {206, "ModifyQ", 1.0, 0.3, 0.2, 10.0, "Normal", "-", "Factor offsetting total flow, works on inlet flow to each node. All flow in one run is offset by same factor", 3},
    {207, "ModifypH", 1.0, 0.12, 0.78, 1.33, "Normal", "-", "Factor offsetting total pH, works on inlet flow to each node. All pH in one run is offset by same factor", 3},
    {208, "kH2SoxH2O2", 50.0, 12.5, 5.0, 500.0, "Fixed", "1/d", "Process rate constant in sulfide oxidation with [H2O2]", 0},
    {209, "mH2SoxH2O2", 0.5, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of sulfide concentration in sulfide oxidation with [H2O2]", 3},
    {210, "nH2SoxH2O2", 0.1, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of H2O2 concentration in sulfide oxidation with [H2O2]", 3},
    {211, "YH2SoxH2O2pH7", 1.0, 0.0, 0.0, 1.0, "Fixed", "[S]/[H2O2]", "Yield constant for sulfide oxidation with H2O2 at pH 7", 3},
    {212, "YH2SoxH2O2pH9", 0.25, 0.0, 0.0, 1.0, "Fixed", "[S]/[H2O2]", "Yield constant for sulfide oxidation with H2O2 at pH 9", 3},
    {213, "kFeSoxH2O2", 150.0, 30.0, 15.0, 1500.0, "Fixed", "1/d", "Process rate constant for FeS oxidation with H2O2", 0},
    {214, "pFeSoxH2O2", 0.5, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of FeS concentration in FeS oxidation with H2O2", 3},
    {215, "qFeSoxH2O2", 0.1, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of H2O2 concentration in FeS oxidation with H2O2", 3},
    {216, "YFeSoxH2O2pH7", 0.5, 0.1, 0.0, 1.0, "Fixed", "[Fe]/[H2O2]", "Yield constant for FeS oxidation with H2O2 at pH 7", 3},
    {217, "YFeSoxH2O2pH9", 0.125, 0.1, 0.0, 1.0, "Fixed", "[Fe]/[H2O2]", "Yield constant for FeS oxidation with H2O2 at pH 9", 3},
    {218, "kCODoxH2O2", 4.0, 1.0, 0.4, 40.0, "Fixed", "1/d", "Process rate constant for COD oxidation with H2O2", 1},
    {219, "pCODoxH2O2", 0.5, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of COD concentration in COD oxidation with H2O2", 3},
    {220, "qCODoxH2O2", 0.1, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of H2O2 concentration in COD oxidation with H2O2", 3},
    {221, "YCODoxH2O2pH7", 0.5, 0.1, 0.0, 1.0, "Fixed", "[COD]/[H2O2]", "Yield constant for COD oxidation with H2O2 at pH 7", 3},
    {222, "YCODoxH2O2pH9", 0.125, 0.1, 0.0, 1.0, "Fixed", "[COD]/[H2O2]", "Yield constant for COD oxidation with H2O2 at pH 9", 3},
    {223, "kMMoxH2O2", 30.0, 7.5, 3.0, 300.0, "Fixed", "1/d", "Process rate constant for methyl mercaptan oxidation with H2O2", 1},
    {224, "pMMoxH2O2", 0.5, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of methyl mercaptan concentration in methyl mercaptan oxidation with H2O2", 3},
    {225, "qMMoxH2O2", 0.1, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of H2O2 concentration in methyl mercaptan oxidation with H2O2", 3},
    {226, "YMMoxH2O2pH7", 1.0, 0.1, 0.0, 1.0, "Fixed", "[MM]/[H2O2]", "Yield constant for methyl mercaptan oxidation with H2O2 at pH 7", 3},
    {227, "YMMoxH2O2pH9", 1.0, 0.1, 0.0, 1.0, "Fixed", "[MM]/[H2O2]", "Yield constant for methyl mercaptan oxidation with H2O2 at pH 9", 3},
    {228, "kH2SoxOCl", 600.0, 150.0, 60.0, 6000.0, "Fixed", "1/d", "Process rate constant in sulfide oxidation with [OCl-]", 0},
    {229, "mH2SoxOCl", 0.5, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of sulfide concentration in sulfide oxidation with [OCl-]", 3},
    {230, "nH2SoxOCl", 0.1, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of OCl concentration in sulfide oxidation with [OCl-]", 3},
    {231, "YH2SoxOClpH7", 0.5, 0.0, 0.0, 1.0, "Fixed", "[S]/[OCl-]", "Yield constant for sulfide oxidation with OCl- at pH 7", 3},
    {232, "YH2SoxOClpH9", 0.125, 0.0, 0.0, 1.0, "Fixed", "[S]/[OCl-]", "Yield constant for sulfide oxidation with OCl- at pH 9", 3},
    {233, "kFeSoxOCl", 750.0, 187.5, 75.0, 7500.0, "Fixed", "1/d", "Process rate constant for FeS oxidation with OCl", 0},
    {234, "pFeSoxOCl", 0.5, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of FeS concentration in FeS oxidation with OCl", 3},
    {235, "qFeSoxOCl", 0.1, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of OCl concentration in FeS oxidation with OCl", 3},
    {236, "YFeSoxOClpH7", 0.5, 0.1, 0.0, 1.0, "Fixed", "[Fe]/[OCl-]", "Yield constant for FeS oxidation with OCl at pH 7", 3},
    {237, "YFeSoxOClpH9", 0.125, 0.1, 0.0, 1.0, "Fixed", "[Fe]/[OCl-]", "Yield constant for FeS oxidation with OCl at pH 9", 3},
    {238, "kCODoxOCl", 20.0, 5.0, 2.0, 200.0, "Fixed", "1/d", "Process rate constant for COD with OCl", 3},
    {239, "pCODoxOCl", 0.5, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of COD concentration in COD oxidation with OCl", 3},
    {240, "qCODoxOCl", 0.1, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of OCl concentration in COD oxidation with OCl", 3},
    {241, "YCODoxOClpH7", 0.25, 0.1, 0.0, 1.0, "Fixed", "[COD]/[OCl-]", "Yield constant for COD oxidation with OCl at pH 7", 3},
    {242, "YCODoxOClpH9", 0.0625, 0.1, 0.0, 1.0, "Fixed", "[COD]/[OCl-]", "Yield constant for COD oxidation with OCl at pH 9", 3},
    {243, "kMMoxOCl", 150.0, 37.5, 15.0, 1500.0, "Fixed", "1/d", "Process rate constant for MM with OCl", 3},
    {244, "pMMoxOCl", 0.5, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of MM concentration in MM oxidation with OCl", 3},
    {245, "qMMoxOCl", 0.1, 0.0, 0.0, 1.0, "Fixed", "-", "Process order of OCl concentration in MM oxidation with OCl", 3},
    {246, "YMMoxOClpH7", 1.0, 0.1, 0.0, 1.0, "Fixed", "[MM]/[OCl-]", "Yield constant for MM oxidation with OCl at pH 7", 3},
    {247, "YMMoxOClpH9", 1.0, 0.1, 0.0, 1.0, "Fixed", "[MM]/[OCl-]", "Yield constant for MM oxidation with OCl at pH 9", 3},
    {248, "kFeSoxO2", 0.5, 0.1, 0.1, 1.5, "Fixed", "d-1", "Process rate constant for FeS oxidation with O2", 2},
    {249, "KFeO2O2", 0.5, 0.1, 0.1, 1.0, "Fixed", "gO2/m³", "Saturation constant for FeS oxidation with O2 with respect to O2", 2},
    {250, "KFeO2Fe", 0.5, 0.1, 0.0, 1.0, "Fixed", "gS/m³", "Saturation constant for FeS oxidation with O2 with respect to Fe", 2},
    {251, "minO2FeSox", 0.5, 0.1, 0.0, 1.0, "Fixed", "gO2/m³", "Minimum oxygen concentration to allow FeS oxidation to proceed by O2", 2},
    {252, "minFeSFeSox", 0.5, 0.1, 0.0, 1.0, "Fixed", "gS/m³", "Minimum FeS concentration to allow FeS oxidation to proceed by O2", 2},
    {253, "Drop_min", 0.025, 0.00625, 0.0025, 0.25, "Fixed", "m", "Minimum drop height", 3},
    {254, "AngleToUpstPipe", 0.175, 0.04375, 0.0175, 1.75, "Fixed", "-", "Minium angle between pipes (radians)", 4},
    {255, "VwMin", 0.5, 0.125, 0.05, 5.0, "Fixed", "-", "Minimum flow velocity (m/s)", 6},
    {256, "H2ScorrectionChamber", 1.0, 0.25, 0.1, 10.0, "Fixed", "-", "Correction factor for H2S-formation rate in nodes and chambers", 2},
    {257, "CH4correctionChamber", 1.0, 0.25, 0.1, 10.0, "Fixed", "-", "Correction factor for CH4-formation rate in nodes and chambers", 2},
    {258, "DefaultChamberWaterDepth", 0.5, 0.125, 0.05, 5.0, "Fixed", "m", "Default water depths in chambers", 2},
    {259, "DefaultChamberKLa", 0.0, 0.0, 0.0, 0.0, "Fixed", "1/d", "Default KLa in chambers", 2},
    {260, "AirTurbIncNodesChambers", 1.0, 0.25, 0.1, 10.0, "Fixed", "-", "Factor increasing air velocity in nodes and chambers (increases corrosion)", 1},
    {261, "H2ScorrectionRestricBW", 1.0, 0.25, 0.1, 10.0, "Fixed", "-", "Correction factor for H2S-formation rate in backwater pipes when restricting the flow diurnally", 2},
    {262, "CH4correctionRestricBW", 1.0, 0.25, 0.1, 10.0, "Fixed", "-", "Correction factor for CH4-formation rate in backwater pipes when restricting the flow diurnally", 2},
    {263, "DefaultFMdisDropHeight", 0.5, 0.125, 0.05, 5.0, "Fixed", "m", "Default drop height assumed at force main discharge to simulate turbulence (drop type = Fall)", 2},
    {264, "HydJump_1_7", 5.0, 1.25, 0.5, 50.0, "Fixed", "-", "Factor to multiply KLa when hydraulic jump Froude Number = 1.7 (weak jump)", 2},
    {265, "HydJump_2_5", 8.0, 2.0, 0.8, 80.0, "Fixed", "-", "Factor to multiply KLa when hydraulic jump Froude Number = 2.5 (oscillating jump)", 2},
    {266, "HydJump_4_5", 15.0, 3.75, 1.5, 150.0, "Fixed", "-", "Factor to multiply KLa when hydraulic jump Froude Number = 4.5 (stable clearly defined balanced jump)", 2},
    {267, "HydJump_9_0", 25.0, 6.25, 2.5, 250.0, "Fixed", "-", "Factor to multiply KLa when hydraulic jump Froude Number = 9.0 (clearly defined, turbulent, strong jump)", 2},
    {268, "FeII_OHred", 0.8, 0.1, 0.1, 1.0, "Fixed", "-", "Reduction factor for acid formation when dosing ferrous (FeII) compared to theoretical value", 2},
    {269, "FeIII_OHred", 0.8, 0.1, 0.1, 1.0, "Fixed", "-", "Reduction factor for acid formation when dosing ferric (Fe(III) compared to theoretical value", 2},
    {270, "Krm_AtpH65", 0.05, 0.0125, 0.005, 0.5, "Fixed", "-", "Krm at pH 6.5 [mol/mol]", 4},
    {271, "Krm_AtpH85", 0.005, 0.00125, 0.0005, 0.05, "Fixed", "-", "Krm at pH 8.5 [mol/mol]", 5},
    {272, "RmOffset", 0.01, 0.0025, 0.001, 0.1, "Fixed", "-", "Offset of Rm", 5},
    {273, "Psi_FeS", 1.15, 0.2875, 0.115, 11.5, "Fixed", "-", "The min ratio Psi in: RFe:S = Psi+a(pK-pH)^n (Molar Ratio of conversion)", 2},
    {274, "a_FeRatio", 0.5, 0.125, 0.05, 5.0, "Fixed", "-", "The factor a in: RFe:S = Psi+a(pK-pH)^n (Molar Ratio of conversion)", 2},
    {275, "pK_FeRatio", 8.0, 2.0, 0.8, 80.0, "Fixed", "-", "The constant pK in: RFe:S = Psi+a(pK-pH)^n (Molar Ratio of conversion)", 1},
    {276, "n_FeRatio", 2.0, 0.5, 0.2, 20.0, "Fixed", "-", "The exponent n in: RFe:S = Psi+a(pK-pH)^n (Molar Ratio of conversion)", 1},
    {277, "kFeSPrecip", 450.0, 112.5, 45.0, 4500.0, "Fixed", "-", "The constant k in: k*[Stot]^n*[FeOH2]^m (FeS precipitation)", 0},
    {278, "nFeSPrecip", 1.0, 0.25, 0.1, 10.0, "Fixed", "-", "The exponent n in: k*[Stot]^n*[FeOH2]^m (FeS precipitation)", 2},
    {279, "mFeSPrecip", 1.0, 0.25, 0.1, 10.0, "Fixed", "-", "The exponent m in: k*[Stot]^n*[FeOH2]^m (FeS precipitation)", 2},
    {280, "kFeIIIreduc", 450.0, 112.5, 45.0, 4500.0, "Fixed", "-", "The constant k in: k*[Stot]^n*[FeOH3]^m (FeOH3 reduction)", 0},
    {281, "nFeIIIreduc", 1.0, 0.25, 0.1, 10.0, "Fixed", "-", "The exponent n in: k*[Stot]^n*[FeOH3]^m (FeOH3 reduction)", 2},
    {282, "mFeIIIreduc", 1.0, 0.25, 0.1, 10.0, "Fixed", "-", "The exponent m in: k*[Stot]^n*[FeOH3]^m (FeOH3 reduction)", 2},
    {283, "Drop_Strength[0]", 0.2, 0.05, 0.02, 2.0, "Fixed", "-", "Type Fall: a (a factor)", 3},
    {284, "Drop_Strength[1]", 0.2, 0.05, 0.02, 2.0, "Fixed", "-", "Type Plunge: a (a factor)", 3},
    {285, "Drop_Strength[2]", 0.2, 0.05, 0.02, 2.0, "Fixed", "-", "Type Vortex: a (a factor)", 3},
    {286, "Drop_Strength[3]", 0.2, 0.05, 0.02, 2.0, "Fixed", "-", "Type Helix: a (a factor)", 3},
    {287, "aHeight[0]", 0.75, 0.1875, 0.075, 7.5, "Fixed", "-", "Type Fall: aDrop (the exponent for Hdrop)", 3},
    {288, "aHeight[1]", 0.75, 0.1875, 0.075, 7.5, "Fixed", "-", "Type Plunge: aDrop (the exponent for Hdrop)", 3},
    {289, "aHeight[2]", 0.75, 0.1875, 0.075, 7.5, "Fixed", "-", "Type Vortex: aDrop (the exponent for Hdrop)", 3},
    {290, "aHeight[3]", 0.75, 0.1875, 0.075, 7.5, "Fixed", "-", "Type Helix: aDrop (the exponent for Hdrop)", 3},
    {291, "aFlow[0]", -0.2, -0.05, -0.02, -2.0, "Fixed", "-", "Type Fall: aFlow (the exponent for Q)", 3},
    {292, "aFlow[1]", -0.2, -0.05, -0.02, -2.0, "Fixed", "-", "Type Plunge: aFlow (the exponent for Q)", 3},
    {293, "aFlow[2]", -0.2, -0.05, -0.02, -2.0, "Fixed", "-", "Type Vortex: aFlow (the exponent for Q)", 3},
    {294, "aFlow[3]", -0.2, -0.05, -0.02, -2.0, "Fixed", "-", "Type Helix: aFlow (the exponent for Q)", 3},
    {295, "aTail[0]", 0.1, 0.025, 0.01, 1.0, "Fixed", "-", "Type Fall: aTail (the exponent for Htail)", 3},
    {296, "aTail[1]", 0.1, 0.025, 0.01, 1.0, "Fixed", "-", "Type Plunge: aTail (the exponent for Htail)", 3},
    {297, "aTail[2]", 0.1, 0.025, 0.01, 1.0, "Fixed", "-", "Type Vortex: aTail (the exponent for Htail)", 3},
    {298, "aTail[3]", 0.1, 0.025, 0.01, 1.0, "Fixed", "-", "Type Helix: aTail (the exponent for Htail)", 3},
}};

// Cells that the factory values derive from entries written before them.
constexpr std::array<ParameterDefault, kParameterCount> computeDerivedCells(std::array<ParameterDefault, kParameterCount> t) {
    // Maintenance rates of the anoxic respirations scale with the growth rates:
    // each column of 12, 13, 14 = that column of 11 * that column of 1, 2, 3 / that column of 0.
    for (int k = 12; k <= 14; ++k) {
        // For k = 12, 13 and 14 this picks entry 1, 2 or 3, so each maintenance rate follows its
        // own growth rate, while entries 11 and 0 are read directly below. None of the entries
        // read here (0 to 3 and 11) is itself a derived cell, so the result does not depend on the
        // order in which k runs.
        const ParameterDefault& growth = t[static_cast<std::size_t>(k - 11)];
        // A reference into the local copy t. The writes below change the table this function
        // returns and leave kWrittenTable as written, because the function received it by value.
        ParameterDefault& e = t[static_cast<std::size_t>(k)];
        // Mean of entry 12 is 0.5 * 1.0 / 6.0 = 0.0833…, the exact value behind the rounded
        // 0.08333333333 in the table. Entries 13 and 14 get 0.5 * 1.5 / 6.0 = 0.125, because
        // entries 2 and 3 share the Mean 1.5.
        e.mean = t[11].mean * growth.mean / t[0].mean;
        // The spread scales with the spreads, not with the means. For entry 12 this is 0.2 * 0.5 /
        // 2.0 = 0.05, and entries 13 and 14 give the same 0.05 because entries 1 to 3 all have
        // StDev 0.5.
        e.stDev = t[11].stDev * growth.stDev / t[0].stDev;
        // Lower bound: 0.1 * 0.2 / 2.0 = 0.01 for all three entries, since entries 1, 2 and 3
        // share the Min 0.2.
        e.min = t[11].min * growth.min / t[0].min;
        // Upper bound: 2.0 * 6.0 / 15.0 = 0.8 for all three entries. The four divisions use the
        // Mean, StDev, Min and Max of entry 0 (6.0, 2.0, 2.0, 15.0). Because this runs in a
        // constant expression, a zero in any of those four cells would stop the build rather than
        // yield an infinity.
        e.max = t[11].max * growth.max / t[0].max;
    }
    // The minimum maintenance rate is a quarter of the aerobic one, column by column.
    t[15].mean = 0.25 * t[11].mean;
    // Spread of the minimum maintenance rate: 0.25 * 0.2 = 0.05.
    t[15].stDev = 0.25 * t[11].stDev;
    // Lower bound: 0.25 * 0.1 = 0.025.
    t[15].min = 0.25 * t[11].min;
    // Upper bound: 0.25 * 2.0 = 0.5. Together with the Mean set above, 0.25 * 0.5 = 0.125, all
    // four number cells of entry 15 reproduce the written ones exactly.
    t[15].max = 0.25 * t[11].max;
    // Mean values only.
    t[36].mean = 0.1 * t[35].mean;
    // Entry 37 takes a tenth of entry 34's Mean, 0.1 * 15.0 = 1.5. Entry 36 on the line above
    // takes a tenth of entry 35's, 0.1 * 1.5 = 0.15, so the pairing crosses over. Their StDev, Min
    // and Max keep the written values.
    t[37].mean = 0.1 * t[34].mean;
    // 0.03 * 0.0002 = 6e-6, the written Mean of entry 59. Its StDev, Min and Max, which are 0.03
    // times those of entry 56 in the written table, are not recomputed here.
    t[59].mean = 0.03 * t[56].mean;
    // Four passes, k = 0 to 3. Each pass fills one entry in each of the blocks 103–106, 107–110
    // and 111–114, from the source block entry at the same offset.
    for (int k = 0; k < 4; ++k) {
        // Converting the offset once to std::size_t lets the sums below index the std::array
        // without mixing signed and unsigned operands.
        const auto i = static_cast<std::size_t>(k);
        // Entries 103–106 come from 72–75: 10 * 0.1 = 1.0, 10 * 0.05 = 0.5, 10 * 0.2 = 2.0 and 10
        // * 0.1 = 1.0.
        t[103 + i].mean = 10 * t[72 + i].mean; // switch-off limits: 10 times the inhibition constants
        // Entries 107–110 come from 80–83, whose Means 0.1, 0.05, 0.2 and 0.1 give 1.0, 0.5, 2.0
        // and 1.0.
        t[107 + i].mean = 10 * t[80 + i].mean;
        // Entries 111–114 come from 95–98, whose Means 0.01, 0.005, 0.01 and 0.005 give 0.1, 0.05,
        // 0.1 and 0.05. Every source entry lies outside all three target blocks, so no pass reads
        // a value that an earlier pass wrote.
        t[111 + i].mean = 10 * t[95 + i].mean;
    }
    // Entry 117 comes from entry 4: 0.1 * 0.5 = 0.05.
    t[117].mean = 0.1 * t[4].mean; // decay rates: a tenth of the growth rates
    // Entry 118 comes from entry 35, the same source as entry 36: 0.1 * 1.5 = 0.15.
    t[118].mean = 0.1 * t[35].mean;
    // Entry 119 comes from entry 90: 0.1 * 0.2 = 0.02.
    t[119].mean = 0.1 * t[90].mean;
    // Entry 120 comes from entry 91: 0.1 * 1.0 = 0.1. As with the other Mean-only cells, StDev,
    // Min and Max of entries 117–120 keep their written values.
    t[120].mean = 0.1 * t[91].mean;
    // Returns the modified copy. Entries not named above come through unchanged, as do the index,
    // key, distribution, unit, description and decimals of every entry.
    return t;
}

// Being constexpr, the derivation runs during compilation, so kTable is a fixed table in static
// storage and the program does no work at startup to fill it. kWrittenTable is read only here. The
// keys still refer to the string literals of the written rows, which have static storage.
constexpr std::array<ParameterDefault, kParameterCount> kTable = computeDerivedCells(kWrittenTable);

// Walks kTable position by position and returns false at the first entry whose index differs from
// its position, so a skipped, repeated or swapped row is caught. computeDerivedCells never writes
// index, so checking kTable also checks the written order.
constexpr bool indexesInOrder() {
    // Covers every position up to kParameterCount, including any position the written list leaves
    // to default initialization.
    for (int k = 0; k < kParameterCount; ++k)
        if (kTable[static_cast<std::size_t>(k)].index != k) return false;
    // Reached only when every position matched, for example position 71 holding the entry written
    // with index 71, key "T".
    return true;
}
// Evaluated at compile time, so a table out of order stops the build instead of making the two
// lookups disagree at run time. parameterKey reads the entry at position index, while
// parameterIndex reports the index field it stored, and the two agree only under this check.
static_assert(indexesInOrder(), "the table lists the entries in index order");

} // namespace

// Gives read access to the derived table. The reference stays valid for the whole program because
// kTable has static storage, and entry i describes parameter i by the check above.
const std::array<ParameterDefault, kParameterCount>& parameterTable() { return kTable; }

// Maps an index to its key by direct subscript, which the order check makes correct. For example,
// parameterKey(71) yields "T" and parameterKey(283) yields "Drop_Strength[0]".
std::string_view parameterKey(int index) {
    // An index outside 0 to kParameterCount - 1, such as -1, gives a default-constructed empty
    // view instead of reading outside the array. Every key in the table is non-empty, so an empty
    // result shows the index was out of range.
    if (index < 0 || index >= kParameterCount) return {};
    // The view refers to the table's literal, so it stays valid after the call and no text is
    // copied.
    return kTable[static_cast<std::size_t>(index)].key;
}

// Does the reverse of parameterKey: returns the index whose key matches exactly, or -1. Matching
// is byte for byte, so "T" gives 71 while "t" or " T" gives -1. Bracketed keys must be given
// whole, as "aFlow[2]" for 293.
int parameterIndex(std::string_view key) {
    // A function-local static, built by the immediately invoked lambda on the first call only. The
    // language guarantees that this initialization runs once even if several threads make that
    // first call together; later calls only look up.
    static const std::unordered_map<std::string_view, int> byKey = [] {
        // The map holds views of the keys, not copies. That works only because the views refer to
        // kTable's literals, which exist for as long as the map does.
        std::unordered_map<std::string_view, int> m;
        // emplace leaves an existing key untouched, so if two entries ever shared a key the lower
        // index would be kept. The value stored is the entry's index field, which equals its
        // position by the static_assert.
        for (const auto& e : kTable) m.emplace(e.key, e.index);
        // After this the map is never modified; the lookups below only read it.
        return m;
    }();
    // A hash lookup on the view, constant time on average. The argument needs to exist only for
    // this call, because the map stores views of the table's keys, not of the argument.
    const auto it = byKey.find(key);
    // -1 means no entry has that key. An empty key also gives -1, since no key in the table is
    // empty.
    return it == byKey.end() ? -1 : it->second;
}

} // namespace corvane::model
