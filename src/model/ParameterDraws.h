#pragma once
// Parameter draws and the working variables of a run. Before a run the engines
// do not read the parameter entries directly: ApplyParameterSet copies each
// entry's value into a global working variable named by the entry's key, and
// during a run of a series it first draws the value from the entry's
// distribution.
#include <array>
#include <cstdint>
#include <string_view>

#include "model/Globals.h"
#include "model/ParSetRecord.h"

namespace corvane::model {

// ---- The program's one pseudo-random generator -------------------------------

// Seeds the generator; the same seed gives the same sequence of draws.
void seedRandom(std::uint64_t seed);
// Seeds the generator from the clock (the start of a run series does this).
void seedRandomFromClock();
// A uniform number in [0, 1).
double randomUniform();
// A normal number with mean m and standard deviation s.
double randomNormal(double m, double s);

// The draws read RunNumber (values are drawn from distributions only when it is
// above 0) and set ValueDrawn; both are declared with the model globals.

// ---- Draws ---------------------------------------------------------------------

// The distribution names the editor marks, in this order; "Linear" is drawn too
// but never marked.
inline constexpr std::array<std::string_view, 3> DistributionNames{"Fixed", "Normal", "LogNormal"};

// A normal draw around `mean`, clamped first to `min`, then to `max` (so `max`
// wins when `min` lies above it). A spread of 0 or less gives `mean` itself.
double DrawNormal(double mean, double sd, double min, double max);
// A draw whose common logarithm is normal: `median` in plain units, `sd` the
// plain-unit distance above the median. A median not above 0 or a negative
// spread gives 0; a spread of 0 gives the median. Clamped as DrawNormal.
double DrawLogNormal(double median, double sd, double min, double max);
// A uniform draw in [min, max), not clamped; `sd` is not used, `mean` only as
// the fallback when the bounds give no finite number.
double DrawLinear(double mean, double sd, double min, double max);

// The value of one entry for the current run: its Mean when RunNumber is 0 or
// the distribution is "Fixed" or any text other than "Normal", "LogNormal" and
// "Linear" (compared exactly); otherwise a draw from that distribution. A draw
// that comes out non-finite falls back to Mean, clamped to the bounds.
double DrawParameterValue(ParameterEntry entry);

// Whether DrawParameterValue(entry) takes numbers from the generator now:
// RunNumber above 0 and the distribution "Normal", "LogNormal" or "Linear".
// Otherwise its value is the entry's Mean.
bool drawsFromGenerator(const ParameterEntry& entry);

// Fills every working variable from the global ParSetRecord, in the fixed order
// that decides which random number each entry receives.
void ApplyParameterSet();

// The entries ApplyParameterSet applies, in the order it draws them.
const std::array<int, 250>& parameterApplyOrder();

// The working variable of entry `index`, or nullptr for an entry that has none
// (139, 140, 161, 162, 163 to 207) or an index outside 0..298.
double* workingVariable(int index);

// ---- Working variables (one per applied entry, named by its key) ----------------

// Entry index and unit of each.
extern double myHO2;                    //   0  1/d
extern double myHNO3;                   //   1  1/d
extern double myHNO2I;                  //   2  1/d
extern double myHNO2II;                 //   3  1/d
extern double myH2Sw;                   //   4  1/d
extern double YHwO2;                    //   5  mol e-eq/mol e-eq
extern double YHwNO;                    //   6  mol e-eq/mol e-eq
extern double KSw;                      //   7  gCOD/m³
extern double KO;                       //   8  gO2/m³
extern double KNO3;                     //   9  gN/m³
extern double KNO2;                     //  10  gN/m³
extern double qmO2;                     //  11  1/d
extern double qmNO3;                    //  12  1/d
extern double qmNO2I;                   //  13  1/d
extern double qmNO2II;                  //  14  1/d
extern double qmMin;                    //  15  1/d
extern double khf;                      //  16  1/d
extern double KXf_slope;                //  17  gCOD/gCOD
extern double KXf_intersect;            //  18  gCOD/gCOD
extern double khm;                      //  19  1/d
extern double KXm_slope;                //  20  gCOD/gCOD
extern double KXm_intersect;            //  21  gCOD/gCOD
extern double khs;                      //  22  1/d
extern double KXs;                      //  23  gCOD/gCOD
extern double etaAnaHyd;                //  24  -
extern double epsF;                     //  25  -
extern double XHf;                      //  26  gCOD/m²
extern double k12O2;                    //  27  (gO2/m)½ 1/d
extern double k12NO3;                   //  28  (gN/m)½ 1/d
extern double k12NO2I;                  //  29  (gN/m)½ 1/d
extern double k12NO2II;                 //  30  (gN/m)½ 1/d
extern double YHfO2;                    //  31  gCOD/gCOD
extern double YHfNO;                    //  32  mol e-eq/mol e-eq
extern double KSf;                      //  33  gCOD/m³
extern double kSFfFerm;                 //  34  (mgCOD/(m²h))^0.5
extern double kSFwFerm;                 //  35  1/d
extern double kXSfwFerm;                //  36  1/d
extern double kXSffFerm;                //  37  (mgCOD/(m²h))^0.5
extern double KFermW;                   //  38  gCOD/m³
extern double qMM;                      //  39  1/d
extern double oMM;                      //  40  1/d
extern double etaAnoxHyd;               //  41  -
extern double KNO;                      //  42  gNO/m³
extern double kH2S;                     //  43  (mgH2S/(m²h))^0.5
extern double kH2SincSed;               //  44  -
extern double kH2SsedDepth;             //  45  m
extern double tauZeroGrav;              //  46  -
extern double KtauGrav;                 //  47  -
extern double tauZeroForce;             //  48  -
extern double KtauForce;                //  49  -
extern double kCH4incSed;               //  50  -
extern double kCH4sedDepth;             //  51  m
extern double tauZeroGravCH4;           //  52  -
extern double KtauGravCH4;              //  53  -
extern double tauZeroForceCH4;          //  54  -
extern double KtauForceCH4;             //  55  -
extern double kaConcH2Suptake;          //  56  (mgS/(m²h(ppmvH2S)^n)
extern double mConcH2Suptake;           //  57  (-)
extern double nConcH2Suptake;           //  58  (-)
extern double fPlastH2Suptake;          //  59  (mgS/(m²h(ppmvH2S)^n)
extern double kCorr_a;                  //  60  (-)
extern double kCorr_b;                  //  61  (-)
extern double kCorr_c;                  //  62  (-)
extern double kCorr_d;                  //  63  (-)
extern double kCorr_e;                  //  64  (-)
extern double kCorrMax;                 //  65  (mm/y)
extern double YS;                       //  66  (gCOD/gCOD)
extern double YF;                       //  67  (gCOD/gCOD)
extern double YM;                       //  68  (gCOD/gCOD)
extern double Rea_a;                    //  69  -
extern double Rea_b;                    //  70  -
extern double T;                        //  71  °C
extern double KOH2Sf;                   //  72  gO2/m³
extern double KOH2Sw;                   //  73  gO2/m³
extern double KNOH2Sf;                  //  74  gN/m³
extern double KNOH2Sw;                  //  75  gN/m³
extern double KH2O2H2Sf;                //  76  mgH2O2/L
extern double KH2O2H2Sw;                //  77  mgH2O2/L
extern double KOClH2Sf;                 //  78  mgOCl/L
extern double KOClH2Sw;                 //  79  mgOCl/L
extern double KOFermf;                  //  80  gO2/m³
extern double KOFermw;                  //  81  gO2/m³
extern double KNOFermf;                 //  82  gN/m³
extern double KNOFermw;                 //  83  gN/m³
extern double KH2O2fermf;               //  84  mgH2O2/L
extern double KH2O2fermw;               //  85  mgH2O2/L
extern double KOClfermf;                //  86  mgOCl/L
extern double KOClfermw;                //  87  mgOCl/L
extern double kMACH4f;                  //  88  (mgCOD/(m²h))^0.5
extern double kMHCH4f;                  //  89  (mgCOD/(m²h))^0.5
extern double myMACH4w;                 //  90  1/d
extern double myMHCH4w;                 //  91  1/d
extern double KACH4w;                   //  92  gCOD/m³
extern double KH2CH4w;                  //  93  gCOD/m³
extern double KSO4CH4f;                 //  94  gCOD/m³
extern double KOCH4f;                   //  95  gO2/m³
extern double KOCH4w;                   //  96  gO2/m³
extern double KNOCH4f;                  //  97  gN/m³
extern double KNOCH4w;                  //  98  gN/m³
extern double KH2O2CH4f;                //  99  mgH2O2/L
extern double KH2O2CH4w;                // 100  mgH2O2/L
extern double KOClCH4f;                 // 101  mgOCl/L
extern double KOClCH4w;                 // 102  mgOCl/L
extern double KOH2SfOff;                // 103  gO2/m³
extern double KOH2SwOff;                // 104  gO2/m³
extern double KNOH2SfOff;               // 105  gN/m³
extern double KNOH2SwOff;               // 106  gN/m³
extern double KOFermfOff;               // 107  gO2/m³
extern double KOFermwOff;               // 108  gO2/m³
extern double KNOFermfOff;              // 109  gN/m³
extern double KNOFermwOff;              // 110  gN/m³
extern double KOCH4fOff;                // 111  gO2/m³
extern double KOCH4wOff;                // 112  gO2/m³
extern double KNOCH4fOff;               // 113  gN/m³
extern double KNOCH4wOff;               // 114  gN/m³
extern double KSO4f;                    // 115  gS/m³
extern double KSO4w;                    // 116  gS/m³
extern double bXSulf;                   // 117  d-1
extern double bXferm;                   // 118  d-1
extern double bXMA;                     // 119  d-1
extern double bXMH;                     // 120  d-1
extern double alfaHw;                   // 121  -
extern double alfaRO2;                  // 122  -
extern double alfaRH2S;                 // 123  -
extern double alfaFf;                   // 124  -
extern double alfaSf;                   // 125  -
extern double alfaMf;                   // 126  -
extern double alfaMw;                   // 127  -
extern double alfaSoxchem;              // 128  -
extern double alfaSoxbio;               // 129  -
extern double kH2SchemO2;               // 130  gH2S-S/(m³d)
extern double kHSchemO2;                // 131  gHS-S/(m³d)
extern double kSbioWO2;                 // 132  gH2S-S/(m³d)
extern double kH2SchemNO;               // 133  gH2S-S/(m³d)
extern double kHSchemNO;                // 134  gHS-S/(m³d)
extern double kSbioWNO;                 // 135  gH2S-S/(m³d)
extern double pHoptimum;                // 136  -
extern double OmegaSoxb;                // 137  -
extern double OmegaH;                   // 138  -
extern double RCwO2c;                   // 141  gS/gO2
extern double RCwO2b;                   // 142  gS/gO2
extern double RCfO2b;                   // 143  gS/gO2
extern double KS_IIfoxbO2;              // 144  gS/(m²d)
extern double mwcO2;                    // 145  -
extern double nwcO2;                    // 146  -
extern double mwbO2;                    // 147  -
extern double nwbO2;                    // 148  -
extern double mfbO2;                    // 149  -
extern double nfbO2;                    // 150  -
extern double RCwNOc;                   // 151  gS/gNO
extern double RCwNOb;                   // 152  gS/gNO
extern double RCfNOb;                   // 153  gS/gNO
extern double KS_IIfoxbNO;              // 154  gS/(m²d)
extern double mwcNO;                    // 155  -
extern double nwcNO;                    // 156  -
extern double mwbNO;                    // 157  -
extern double nwbNO;                    // 158  -
extern double mfbNO;                    // 159  -
extern double nfbNO;                    // 160  -
extern double kH2SoxH2O2;               // 208  1/d
extern double mH2SoxH2O2;               // 209  -
extern double nH2SoxH2O2;               // 210  -
extern double YH2SoxH2O2pH7;            // 211  [S]/[H2O2]
extern double YH2SoxH2O2pH9;            // 212  [S]/[H2O2]
extern double kFeSoxH2O2;               // 213  1/d
extern double pFeSoxH2O2;               // 214  -
extern double qFeSoxH2O2;               // 215  -
extern double YFeSoxH2O2pH7;            // 216  [Fe]/[H2O2]
extern double YFeSoxH2O2pH9;            // 217  [Fe]/[H2O2]
extern double kCODoxH2O2;               // 218  1/d
extern double pCODoxH2O2;               // 219  -
extern double qCODoxH2O2;               // 220  -
extern double YCODoxH2O2pH7;            // 221  [COD]/[H2O2]
extern double YCODoxH2O2pH9;            // 222  [COD]/[H2O2]
extern double kMMoxH2O2;                // 223  1/d
extern double pMMoxH2O2;                // 224  -
extern double qMMoxH2O2;                // 225  -
extern double YMMoxH2O2pH7;             // 226  [MM]/[H2O2]
extern double YMMoxH2O2pH9;             // 227  [MM]/[H2O2]
extern double kH2SoxOCl;                // 228  1/d
extern double mH2SoxOCl;                // 229  -
extern double nH2SoxOCl;                // 230  -
extern double YH2SoxOClpH7;             // 231  [S]/[OCl-]
extern double YH2SoxOClpH9;             // 232  [S]/[OCl-]
extern double kFeSoxOCl;                // 233  1/d
extern double pFeSoxOCl;                // 234  -
extern double qFeSoxOCl;                // 235  -
extern double YFeSoxOClpH7;             // 236  [Fe]/[OCl-]
extern double YFeSoxOClpH9;             // 237  [Fe]/[OCl-]
extern double kCODoxOCl;                // 238  1/d
extern double pCODoxOCl;                // 239  -
extern double qCODoxOCl;                // 240  -
extern double YCODoxOClpH7;             // 241  [COD]/[OCl-]
extern double YCODoxOClpH9;             // 242  [COD]/[OCl-]
extern double kMMoxOCl;                 // 243  1/d
extern double pMMoxOCl;                 // 244  -
extern double qMMoxOCl;                 // 245  -
extern double YMMoxOClpH7;              // 246  [MM]/[OCl-]
extern double YMMoxOClpH9;              // 247  [MM]/[OCl-]
extern double kFeSoxO2;                 // 248  d-1
extern double KFeO2O2;                  // 249  gO2/m³
extern double KFeO2Fe;                  // 250  gS/m³
extern double minO2FeSox;               // 251  gO2/m³
extern double minFeSFeSox;              // 252  gS/m³
extern double Drop_min;                 // 253  m
extern double AngleToUpstPipe;          // 254  -
extern double VwMin;                    // 255  -
extern double H2ScorrectionChamber;     // 256  -
extern double CH4correctionChamber;     // 257  -
extern double DefaultChamberWaterDepth; // 258  m
extern double DefaultChamberKLa;        // 259  1/d
extern double AirTurbIncNodesChambers;  // 260  -
extern double H2ScorrectionRestricBW;   // 261  -
extern double CH4correctionRestricBW;   // 262  -
extern double DefaultFMdisDropHeight;   // 263  m
extern double HydJump_1_7;              // 264  -
extern double HydJump_2_5;              // 265  -
extern double HydJump_4_5;              // 266  -
extern double HydJump_9_0;              // 267  -
extern double FeII_OHred;               // 268  -
extern double FeIII_OHred;              // 269  -
extern double Krm_AtpH65;               // 270  -
extern double Krm_AtpH85;               // 271  -
extern double RmOffset;                 // 272  -
extern double Psi_FeS;                  // 273  -
extern double a_FeRatio;                // 274  -
extern double pK_FeRatio;               // 275  -
extern double n_FeRatio;                // 276  -
extern double kFeSPrecip;               // 277  -
extern double nFeSPrecip;               // 278  -
extern double mFeSPrecip;               // 279  -
extern double kFeIIIreduc;              // 280  -
extern double nFeIIIreduc;              // 281  -
extern double mFeIIIreduc;              // 282  -

// Drop coefficients per drop type: 0 Fall, 1 Plunge, 2 Vortex, 3 Helix.
extern std::array<double, 4> Drop_Strength; // entries 283..286
extern std::array<double, 4> aHeight;       // entries 287..290
extern std::array<double, 4> aFlow;         // entries 291..294
extern std::array<double, 4> aTail;         // entries 295..298

// Derived: the saturation constants KX,fast and KX,med.
extern double KXf, KXm;

// Working values of entries 161 and 162, drawn by the run initialisation.
extern double kFric, CDrag;

} // namespace corvane::model
