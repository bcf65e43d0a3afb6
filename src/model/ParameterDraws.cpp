/*
 * Keeps one seeded 64-bit Mersenne Twister, turns its output into uniform and normal numbers, and
 * uses them to draw each parameter entry's value from the distribution its text names.
 * ApplyParameterSet walks a fixed list of 250 entry indices. It writes each value through a
 * pointer table into the matching global working variable and derives KXf and KXm as soon as their
 * inputs are written. Each draw consumes generator numbers in list order, so the same seed and
 * entries give the same values, and reordering the list changes which random number every later
 * entry receives.
 */
#include "model/ParameterDraws.h"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <random>
#include <string_view>

namespace corvane::model {

// ---- Generator ---------------------------------------------------------------

namespace {

// A function-local static, built on first use, so every function here shares one generator state.
std::mt19937_64& generator() {
    // A fixed starting seed: a program that never calls seedRandom or seedRandomFromClock still
    // gets the same sequence each time it starts.
    static std::mt19937_64 gen(0x5eed);
    return gen;
}

} // namespace

void seedRandom(std::uint64_t seed) { generator().seed(seed); }

void seedRandomFromClock() {
    // A count of clock ticks since the clock's epoch, in the clock's own unit; two calls within
    // one tick give the same seed.
    const auto now = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    seedRandom(static_cast<std::uint64_t>(now));
}

// Worked bound: the shift leaves at most 2^53 - 1, which times 2^-53 gives 1 - 2^-53, the largest
// value returned.
double randomUniform() {
    // The top 53 bits give every double of [0, 1) on an even grid, never 1.
    return static_cast<double>(generator()() >> 11) * 0x1.0p-53;
}

// Each call consumes exactly two generator numbers and uses only the cosine branch. A spread of 0
// returns m; a negative spread mirrors the draw around m.
double randomNormal(double m, double s) {
    // Box-Muller; 1 - u lies in (0, 1], so the logarithm is finite.
    const double u1 = 1.0 - randomUniform();
    const double u2 = randomUniform();
    // Example: u1 = 0.5 and u2 = 0 give sqrt(-2 ln 0.5) ≈ 1.177 and cos 0 = 1, so z ≈ 1.177 and
    // the result is m + 1.177 s.
    const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * std::numbers::pi * u2);
    return m + s * z;
}

// ---- Working variables -----------------------------------------------------------

double myHO2 = 0, myHNO3 = 0, myHNO2I = 0, myHNO2II = 0, myH2Sw = 0, YHwO2 = 0, YHwNO = 0, KSw = 0;
// Every working variable holds 0 until ApplyParameterSet writes it.
double KO = 0, KNO3 = 0, KNO2 = 0, qmO2 = 0, qmNO3 = 0, qmNO2I = 0, qmNO2II = 0, qmMin = 0;
double khf = 0, KXf_slope = 0, KXf_intersect = 0, khm = 0, KXm_slope = 0, KXm_intersect = 0, khs = 0, KXs = 0;
double etaAnaHyd = 0, epsF = 0, XHf = 0, k12O2 = 0, k12NO3 = 0, k12NO2I = 0, k12NO2II = 0, YHfO2 = 0;
double YHfNO = 0, KSf = 0, kSFfFerm = 0, kSFwFerm = 0, kXSfwFerm = 0, kXSffFerm = 0, KFermW = 0, qMM = 0;
double oMM = 0, etaAnoxHyd = 0, KNO = 0, kH2S = 0, kH2SincSed = 0, kH2SsedDepth = 0, tauZeroGrav = 0, KtauGrav = 0;
double tauZeroForce = 0, KtauForce = 0, kCH4incSed = 0, kCH4sedDepth = 0, tauZeroGravCH4 = 0, KtauGravCH4 = 0, tauZeroForceCH4 = 0, KtauForceCH4 = 0;
double kaConcH2Suptake = 0, mConcH2Suptake = 0, nConcH2Suptake = 0, fPlastH2Suptake = 0, kCorr_a = 0, kCorr_b = 0, kCorr_c = 0, kCorr_d = 0;
double kCorr_e = 0, kCorrMax = 0, YS = 0, YF = 0, YM = 0, Rea_a = 0, Rea_b = 0, T = 0;
double KOH2Sf = 0, KOH2Sw = 0, KNOH2Sf = 0, KNOH2Sw = 0, KH2O2H2Sf = 0, KH2O2H2Sw = 0, KOClH2Sf = 0, KOClH2Sw = 0;
double KOFermf = 0, KOFermw = 0, KNOFermf = 0, KNOFermw = 0, KH2O2fermf = 0, KH2O2fermw = 0, KOClfermf = 0, KOClfermw = 0;
double kMACH4f = 0, kMHCH4f = 0, myMACH4w = 0, myMHCH4w = 0, KACH4w = 0, KH2CH4w = 0, KSO4CH4f = 0, KOCH4f = 0;
double KOCH4w = 0, KNOCH4f = 0, KNOCH4w = 0, KH2O2CH4f = 0, KH2O2CH4w = 0, KOClCH4f = 0, KOClCH4w = 0, KOH2SfOff = 0;
double KOH2SwOff = 0, KNOH2SfOff = 0, KNOH2SwOff = 0, KOFermfOff = 0, KOFermwOff = 0, KNOFermfOff = 0, KNOFermwOff = 0, KOCH4fOff = 0;
double KOCH4wOff = 0, KNOCH4fOff = 0, KNOCH4wOff = 0, KSO4f = 0, KSO4w = 0, bXSulf = 0, bXferm = 0, bXMA = 0;
double bXMH = 0, alfaHw = 0, alfaRO2 = 0, alfaRH2S = 0, alfaFf = 0, alfaSf = 0, alfaMf = 0, alfaMw = 0;
double alfaSoxchem = 0, alfaSoxbio = 0, kH2SchemO2 = 0, kHSchemO2 = 0, kSbioWO2 = 0, kH2SchemNO = 0, kHSchemNO = 0, kSbioWNO = 0;
double pHoptimum = 0, OmegaSoxb = 0, OmegaH = 0, RCwO2c = 0, RCwO2b = 0, RCfO2b = 0, KS_IIfoxbO2 = 0, mwcO2 = 0;
double nwcO2 = 0, mwbO2 = 0, nwbO2 = 0, mfbO2 = 0, nfbO2 = 0, RCwNOc = 0, RCwNOb = 0, RCfNOb = 0;
double KS_IIfoxbNO = 0, mwcNO = 0, nwcNO = 0, mwbNO = 0, nwbNO = 0, mfbNO = 0, nfbNO = 0, kH2SoxH2O2 = 0;
double mH2SoxH2O2 = 0, nH2SoxH2O2 = 0, YH2SoxH2O2pH7 = 0, YH2SoxH2O2pH9 = 0, kFeSoxH2O2 = 0, pFeSoxH2O2 = 0, qFeSoxH2O2 = 0, YFeSoxH2O2pH7 = 0;
double YFeSoxH2O2pH9 = 0, kCODoxH2O2 = 0, pCODoxH2O2 = 0, qCODoxH2O2 = 0, YCODoxH2O2pH7 = 0, YCODoxH2O2pH9 = 0, kMMoxH2O2 = 0, pMMoxH2O2 = 0;
double qMMoxH2O2 = 0, YMMoxH2O2pH7 = 0, YMMoxH2O2pH9 = 0, kH2SoxOCl = 0, mH2SoxOCl = 0, nH2SoxOCl = 0, YH2SoxOClpH7 = 0, YH2SoxOClpH9 = 0;
double kFeSoxOCl = 0, pFeSoxOCl = 0, qFeSoxOCl = 0, YFeSoxOClpH7 = 0, YFeSoxOClpH9 = 0, kCODoxOCl = 0, pCODoxOCl = 0, qCODoxOCl = 0;
double YCODoxOClpH7 = 0, YCODoxOClpH9 = 0, kMMoxOCl = 0, pMMoxOCl = 0, qMMoxOCl = 0, YMMoxOClpH7 = 0, YMMoxOClpH9 = 0, kFeSoxO2 = 0;
double KFeO2O2 = 0, KFeO2Fe = 0, minO2FeSox = 0, minFeSFeSox = 0, Drop_min = 0, AngleToUpstPipe = 0, VwMin = 0, H2ScorrectionChamber = 0;
double CH4correctionChamber = 0, DefaultChamberWaterDepth = 0, DefaultChamberKLa = 0, AirTurbIncNodesChambers = 0, H2ScorrectionRestricBW = 0, CH4correctionRestricBW = 0, DefaultFMdisDropHeight = 0, HydJump_1_7 = 0;
double HydJump_2_5 = 0, HydJump_4_5 = 0, HydJump_9_0 = 0, FeII_OHred = 0, FeIII_OHred = 0, Krm_AtpH65 = 0, Krm_AtpH85 = 0, RmOffset = 0;
double Psi_FeS = 0, a_FeRatio = 0, pK_FeRatio = 0, n_FeRatio = 0, kFeSPrecip = 0, nFeSPrecip = 0, mFeSPrecip = 0, kFeIIIreduc = 0;
double nFeIIIreduc = 0, mFeIIIreduc = 0;

// One element per drop type; targets() maps four consecutive entries onto the four elements of
// each array.
std::array<double, 4> Drop_Strength{};
std::array<double, 4> aHeight{};
std::array<double, 4> aFlow{};
std::array<double, 4> aTail{};
// Not in the entry table: only ApplyParameterSet writes these, from the three entries they derive
// from.
double KXf = 0, KXm = 0;
// No entry points here (161 and 162 have no table slot), so ApplyParameterSet never writes these.
double kFric = 0, CDrag = 0;

// ---- Draws -------------------------------------------------------------------------

namespace {

// Lower bound first, then upper bound: the upper bound wins when they cross.
double clampLowThenHigh(double x, double min, double max) {
    // Example: x = 4, min = 5, max = 3 rises to 5, then drops to 3.
    if (min > x) x = min;
    if (x > max) x = max;
    return x;
}

} // namespace

double DrawNormal(double mean, double sd, double min, double max) {
    // A spread of 0, a negative one or NaN fails the test, so the mean is used and no generator
    // numbers are consumed. This shifts which numbers later entries receive.
    double x = sd > 0 ? randomNormal(mean, sd) : mean;
    // A spread or mean that cannot be evaluated (infinite, NaN) gives no number:
    // keep the entry's value rather than pass NaN or infinity into a run.
    if (!std::isfinite(x)) x = mean;
    x = clampLowThenHigh(x, min, max);
    // Set whenever a draw function runs, even when the generator was not used.
    ValueDrawn = true;
    return x;
}

double DrawLogNormal(double median, double sd, double min, double max) {
    double x;
    // The 0 is still clamped below, so a min above 0 lifts it to min.
    if (median <= 0 || sd < 0) {
        x = 0;
    } else if (sd > 0) {
        const double m = std::log10(median);
        // The spread is measured in decades. Example: median 10 and sd 90 give m = 1 and s =
        // log10(100) - 1 = 1. A normal value of +1 then gives 100, and -1 gives 1.
        const double s = std::log10(median + sd) - m;
        const double logValue = randomNormal(m, s);
        // An infinite or NaN spread, or a value beyond the range of a double,
        // gives no number: keep the median.
        x = std::isfinite(logValue) ? std::pow(10.0, logValue) : logValue;
        // pow overflows to infinity for large logarithms; that case also falls back to the median.
        if (!std::isfinite(x)) x = median;
    } else {
        // No spread: the median itself, as the normal draw gives its mean.
        x = median;
    }
    x = clampLowThenHigh(x, min, max);
    ValueDrawn = true;
    return x;
}

double DrawLinear(double mean, double /*sd*/, double min, double max) {
    // Always consumes one generator number, even when min equals max. The result is not clamped,
    // so it stays below max only while max - min is finite and non-negative.
    double x = min + (max - min) * randomUniform();
    // Infinite or NaN bounds give no number: fall back to the entry's value,
    // moved into the bounds as the other draws do.
    if (!std::isfinite(x)) x = clampLowThenHigh(mean, min, max);
    // Set even when the fallback replaced the draw.
    ValueDrawn = true;
    return x;
}

double DrawParameterValue(ParameterEntry entry) {
    // The base run returns the entry as entered. It draws nothing, does not clamp to Min and Max,
    // and leaves ValueDrawn unchanged.
    if (RunNumber == 0) return entry.Mean;
    // Comparison is exact and case-sensitive: "normal" or "Normal " falls through to Mean.
    const std::string_view dist = entry.Distribution.view();
    if (dist == "Normal") return DrawNormal(entry.Mean, entry.StDev, entry.Min, entry.Max);
    if (dist == "LogNormal") return DrawLogNormal(entry.Mean, entry.StDev, entry.Min, entry.Max);
    if (dist == "Linear") return DrawLinear(entry.Mean, entry.StDev, entry.Min, entry.Max);
    // Leaves ValueDrawn untouched, as the run-0 path does.
    return entry.Mean; // "Fixed" and any other text
}

// Tests the same RunNumber and names as DrawParameterValue, so a distribution name added there
// must be added here too.
bool drawsFromGenerator(const ParameterEntry& entry) {
    if (RunNumber == 0) return false;
    const std::string_view dist = entry.Distribution.view();
    return dist == "Normal" || dist == "LogNormal" || dist == "Linear";
}

// ---- Application ------------------------------------------------------------------

namespace {

// Evaluated at compile time for kApplyOrder. The ranges must add up to exactly 250. A write past
// the end stops the constant evaluation from compiling, and a shortfall leaves trailing zeros that
// would apply entry 0 again.
constexpr std::array<int, 250> makeApplyOrder() {
    std::array<int, 250> order{};
    std::size_t n = 0;
    auto range = [&](int from, int to) {
        for (int k = from; k <= to; ++k) order[n++] = k;
    };
    range(0, 34);
    // The order is not ascending: 37 precedes 35 and 36, and later blocks jump back to 84..87,
    // 78..79 and 76..77. Each position fixes which generator numbers an entry consumes, so moving
    // one changes every later draw under the same seed.
    range(37, 37);
    range(35, 35);
    range(36, 36);
    range(38, 75);
    range(80, 83);
    range(88, 138);
    range(141, 160);
    range(208, 227);
    range(84, 87);
    range(78, 79);
    range(228, 247);
    range(76, 77);
    range(248, 253);
    // Drop coefficients by drop type: strength, height, flow and tail exponents.
    for (int type = 0; type < 4; ++type)
        for (int group = 0; group < 4; ++group) order[n++] = 283 + 4 * group + type;
    // The loop above is type-major: type 0 emits 283, 287, 291 and 295 (strength, height, flow,
    // tail), then type 1 emits 284, 288, 292 and 296, and so on. Entries 254..282 come last.
    range(254, 282);
    return order;
}

constexpr std::array<int, 250> kApplyOrder = makeApplyOrder();

// Pairs an entry index with the global it fills. The list order does not matter, because each
// pointer is stored at its own index.
struct Target {
    int index;
    double* variable;
};

// Built once on the first call. Slots not listed stay nullptr: 139, 140 and 161..207.
// ApplyParameterSet dereferences the slot of every index in kApplyOrder without checking, so each
// of those must be filled.
const std::array<double*, kParameterCount>& targets() {
    static const std::array<double*, kParameterCount> table = [] {
        std::array<double*, kParameterCount> t{};
        const Target list[] = {
        {0, &myHO2},
        {1, &myHNO3},
        {2, &myHNO2I},
        {3, &myHNO2II},
        {4, &myH2Sw},
        {5, &YHwO2},
        {6, &YHwNO},
        {7, &KSw},
        {8, &KO},
        {9, &KNO3},
        {10, &KNO2},
        {11, &qmO2},
        {12, &qmNO3},
        {13, &qmNO2I},
        {14, &qmNO2II},
        {15, &qmMin},
        {16, &khf},
        {17, &KXf_slope},
        {18, &KXf_intersect},
        {19, &khm},
        {20, &KXm_slope},
        {21, &KXm_intersect},
        {22, &khs},
        {23, &KXs},
        {24, &etaAnaHyd},
        {25, &epsF},
        {26, &XHf},
        {27, &k12O2},
        {28, &k12NO3},
        {29, &k12NO2I},
        {30, &k12NO2II},
        {31, &YHfO2},
        {32, &YHfNO},
        {33, &KSf},
        {34, &kSFfFerm},
        {35, &kSFwFerm},
        {36, &kXSfwFerm},
        {37, &kXSffFerm},
        {38, &KFermW},
        {39, &qMM},
        {40, &oMM},
        {41, &etaAnoxHyd},
        {42, &KNO},
        {43, &kH2S},
        {44, &kH2SincSed},
        {45, &kH2SsedDepth},
        {46, &tauZeroGrav},
        {47, &KtauGrav},
        {48, &tauZeroForce},
        {49, &KtauForce},
        {50, &kCH4incSed},
        {51, &kCH4sedDepth},
        {52, &tauZeroGravCH4},
        {53, &KtauGravCH4},
        {54, &tauZeroForceCH4},
        {55, &KtauForceCH4},
        {56, &kaConcH2Suptake},
        {57, &mConcH2Suptake},
        {58, &nConcH2Suptake},
        {59, &fPlastH2Suptake},
        {60, &kCorr_a},
        {61, &kCorr_b},
        {62, &kCorr_c},
        {63, &kCorr_d},
        {64, &kCorr_e},
        {65, &kCorrMax},
        {66, &YS},
        {67, &YF},
        {68, &YM},
        {69, &Rea_a},
        {70, &Rea_b},
        {71, &T},
        {72, &KOH2Sf},
        {73, &KOH2Sw},
        {74, &KNOH2Sf},
        {75, &KNOH2Sw},
        {76, &KH2O2H2Sf},
        {77, &KH2O2H2Sw},
        {78, &KOClH2Sf},
        {79, &KOClH2Sw},
        {80, &KOFermf},
        {81, &KOFermw},
        {82, &KNOFermf},
        {83, &KNOFermw},
        {84, &KH2O2fermf},
        {85, &KH2O2fermw},
        {86, &KOClfermf},
        {87, &KOClfermw},
        {88, &kMACH4f},
        {89, &kMHCH4f},
        {90, &myMACH4w},
        {91, &myMHCH4w},
        {92, &KACH4w},
        {93, &KH2CH4w},
        {94, &KSO4CH4f},
        {95, &KOCH4f},
        {96, &KOCH4w},
        {97, &KNOCH4f},
        {98, &KNOCH4w},
        {99, &KH2O2CH4f},
        {100, &KH2O2CH4w},
        {101, &KOClCH4f},
        {102, &KOClCH4w},
        {103, &KOH2SfOff},
        {104, &KOH2SwOff},
        {105, &KNOH2SfOff},
        {106, &KNOH2SwOff},
        {107, &KOFermfOff},
        {108, &KOFermwOff},
        {109, &KNOFermfOff},
        {110, &KNOFermwOff},
        {111, &KOCH4fOff},
        {112, &KOCH4wOff},
        {113, &KNOCH4fOff},
        {114, &KNOCH4wOff},
        {115, &KSO4f},
        {116, &KSO4w},
        {117, &bXSulf},
        {118, &bXferm},
        {119, &bXMA},
        {120, &bXMH},
        {121, &alfaHw},
        {122, &alfaRO2},
        {123, &alfaRH2S},
        {124, &alfaFf},
        {125, &alfaSf},
        {126, &alfaMf},
        {127, &alfaMw},
        {128, &alfaSoxchem},
        {129, &alfaSoxbio},
        {130, &kH2SchemO2},
        {131, &kHSchemO2},
        {132, &kSbioWO2},
        {133, &kH2SchemNO},
        {134, &kHSchemNO},
        {135, &kSbioWNO},
        {136, &pHoptimum},
        {137, &OmegaSoxb},
        {138, &OmegaH},
        {141, &RCwO2c},
        {142, &RCwO2b},
        {143, &RCfO2b},
        {144, &KS_IIfoxbO2},
        {145, &mwcO2},
        {146, &nwcO2},
        {147, &mwbO2},
        {148, &nwbO2},
        {149, &mfbO2},
        {150, &nfbO2},
        {151, &RCwNOc},
        {152, &RCwNOb},
        {153, &RCfNOb},
        {154, &KS_IIfoxbNO},
        {155, &mwcNO},
        {156, &nwcNO},
        {157, &mwbNO},
        {158, &nwbNO},
        {159, &mfbNO},
        {160, &nfbNO},
        {208, &kH2SoxH2O2},
        {209, &mH2SoxH2O2},
        {210, &nH2SoxH2O2},
        {211, &YH2SoxH2O2pH7},
        {212, &YH2SoxH2O2pH9},
        {213, &kFeSoxH2O2},
        {214, &pFeSoxH2O2},
        {215, &qFeSoxH2O2},
        {216, &YFeSoxH2O2pH7},
        {217, &YFeSoxH2O2pH9},
        {218, &kCODoxH2O2},
        {219, &pCODoxH2O2},
        {220, &qCODoxH2O2},
        {221, &YCODoxH2O2pH7},
        {222, &YCODoxH2O2pH9},
        {223, &kMMoxH2O2},
        {224, &pMMoxH2O2},
        {225, &qMMoxH2O2},
        {226, &YMMoxH2O2pH7},
        {227, &YMMoxH2O2pH9},
        {228, &kH2SoxOCl},
        {229, &mH2SoxOCl},
        {230, &nH2SoxOCl},
        {231, &YH2SoxOClpH7},
        {232, &YH2SoxOClpH9},
        {233, &kFeSoxOCl},
        {234, &pFeSoxOCl},
        {235, &qFeSoxOCl},
        {236, &YFeSoxOClpH7},
        {237, &YFeSoxOClpH9},
        {238, &kCODoxOCl},
        {239, &pCODoxOCl},
        {240, &qCODoxOCl},
        {241, &YCODoxOClpH7},
        {242, &YCODoxOClpH9},
        {243, &kMMoxOCl},
        {244, &pMMoxOCl},
        {245, &qMMoxOCl},
        {246, &YMMoxOClpH7},
        {247, &YMMoxOClpH9},
        {248, &kFeSoxO2},
        {249, &KFeO2O2},
        {250, &KFeO2Fe},
        {251, &minO2FeSox},
        {252, &minFeSFeSox},
        {253, &Drop_min},
        {254, &AngleToUpstPipe},
        {255, &VwMin},
        {256, &H2ScorrectionChamber},
        {257, &CH4correctionChamber},
        {258, &DefaultChamberWaterDepth},
        {259, &DefaultChamberKLa},
        {260, &AirTurbIncNodesChambers},
        {261, &H2ScorrectionRestricBW},
        {262, &CH4correctionRestricBW},
        {263, &DefaultFMdisDropHeight},
        {264, &HydJump_1_7},
        {265, &HydJump_2_5},
        {266, &HydJump_4_5},
        {267, &HydJump_9_0},
        {268, &FeII_OHred},
        {269, &FeIII_OHred},
        {270, &Krm_AtpH65},
        {271, &Krm_AtpH85},
        {272, &RmOffset},
        {273, &Psi_FeS},
        {274, &a_FeRatio},
        {275, &pK_FeRatio},
        {276, &n_FeRatio},
        {277, &kFeSPrecip},
        {278, &nFeSPrecip},
        {279, &mFeSPrecip},
        {280, &kFeIIIreduc},
        {281, &nFeIIIreduc},
        {282, &mFeIIIreduc},
        };
        // Every index must be below kParameterCount; if an index appeared twice, the later pointer
        // would replace the earlier.
        for (const Target& x : list) t[static_cast<std::size_t>(x.index)] = x.variable;
        // Example: i = 2 fills slots 285, 289, 293 and 297 with the third element of each drop
        // array.
        for (std::size_t i = 0; i < 4; ++i) {
            t[283 + i] = &Drop_Strength[i];
            t[287 + i] = &aHeight[i];
            t[291 + i] = &aFlow[i];
            t[295 + i] = &aTail[i];
        }
        return t;
    }();
    return table;
}

} // namespace

// The same compile-time list ApplyParameterSet iterates, so callers see the exact draw order.
const std::array<int, 250>& parameterApplyOrder() { return kApplyOrder; }

double* workingVariable(int index) {
    // Out-of-range indices return nullptr before the table is touched. In-range entries without a
    // variable also return nullptr, from the table.
    if (index < 0 || index >= kParameterCount) return nullptr;
    return targets()[static_cast<std::size_t>(index)];
}

void ApplyParameterSet() {
    // Reset so that afterwards it is true only if some entry went through a draw function during
    // this call.
    ValueDrawn = false;
    const auto& t = targets();
    for (const int k : kApplyOrder) {
        *t[static_cast<std::size_t>(k)] = DrawParameterValue(ParSetRecord.Entries[static_cast<std::size_t>(k)]);
        // Index 18 comes after 16 and 17 in the order, so all three inputs are current. Example:
        // khf 2, slope 0.5 and intersect 0.1 give KXf = 1.1.
        if (k == 18) {
            KXf = khf * KXf_slope + KXf_intersect;
            // Only negative results are replaced; an exact 0 is kept.
            if (KXf < 0) KXf = 0.001;
        } else if (k == 21) {
            // As for KXf: 19 and 20 precede 21 in the order, and a negative result becomes 0.001.
            KXm = khm * KXm_slope + KXm_intersect;
            if (KXm < 0) KXm = 0.001;
        }
    }
}

} // namespace corvane::model
