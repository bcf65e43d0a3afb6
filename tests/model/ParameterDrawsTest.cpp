/*
 * Exercises drawing single parameter values and applying the whole parameter set.
 * DrawParameterValue picks Normal, LogNormal or Linear by the exact entry name, clamps the result,
 * falls back to the clamped value when a draw is not finite, and sets ValueDrawn; any other name,
 * or run 0, returns the mean untouched. ApplyParameterSet walks the entries in a fixed order,
 * writes each value into its working variable and then derives KXf and KXm. The tests share the
 * globals ParSetRecord, RunNumber, ValueDrawn and the random generator, so the fixture resets them
 * around each test.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/ParSetDefaults.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"
#include "model/ParameterTable.h"

using namespace corvane::model;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Sets only the five fields a draw reads; all other fields keep their defaults.
ParameterEntry makeEntry(const char* dist, double mean, double sd, double min, double max) {
    ParameterEntry e;
    e.Distribution = dist;
    e.Mean = mean;
    e.StDev = sd;
    e.Min = min;
    e.Max = max;
    return e;
}

// Gives write access to entry k of the global ParSetRecord that ApplyParameterSet reads.
ParameterEntry& drawEntry(int k) { return ParSetRecord.Entries[static_cast<std::size_t>(k)]; }

// Every test starts from run 1 of a series with a known seed and ends at run 0.
class Draws : public ::testing::Test {
protected:
    void SetUp() override {
        RunNumber = 1;
        ValueDrawn = false;
        seedRandom(20240611);
    }
    // Resetting to run 0 keeps one test's run number from carrying into the next.
    void TearDown() override { RunNumber = 0; }
};

// The order in which entries receive their random numbers.
std::vector<int> applyOrder() {
    // Covers entries 0..298 except those without a working variable, 250 in all. The single
    // entries 283..298 interleave four four-element arrays: index 0 of Drop_Strength, aHeight,
    // aFlow and aTail, then index 1 of each, and so on.
    const int ranges[][2] = {{0, 34},    {37, 37},   {35, 35},   {36, 36},   {38, 75},   {80, 83},
                             {88, 138},  {141, 160}, {208, 227}, {84, 87},   {78, 79},   {228, 247},
                             {76, 77},   {248, 253}, {283, 283}, {287, 287}, {291, 291}, {295, 295},
                             {284, 284}, {288, 288}, {292, 292}, {296, 296}, {285, 285}, {289, 289},
                             {293, 293}, {297, 297}, {286, 286}, {290, 290}, {294, 294}, {298, 298},
                             {254, 282}};
    std::vector<int> out;
    for (const auto& r : ranges)
        for (int k = r[0]; k <= r[1]; ++k) out.push_back(k);
    return out;
}

// Entries 139, 140, 161, 162 and 163..207 have no working variable: 49 of the 299, leaving 250.
bool hasWorkingVariable(int k) { return !(k == 139 || k == 140 || k == 161 || k == 162 || (k >= 163 && k <= 207)); }

} // namespace

// ---- Single draws ------------------------------------------------------------------

struct FixedOutcome {
    const char* what;
    ParameterEntry entry;
    double expected;
};

TEST_F(Draws, ClampOrderAndDegenerateSpreads) {
    // The crossed-bounds cases show the minimum is applied first and the maximum last: -0.2 is
    // raised to -0.02, then lowered to -2. A degenerate spread still counts as a draw, so
    // ValueDrawn must be set.
    const FixedOutcome cases[] = {
        {"normal, no spread, above the bounds", makeEntry("Normal", 5, 0, 0, 3), 3},
        {"normal, no spread, below the bounds", makeEntry("Normal", -1, 0, 0, 3), 0},
        {"normal, no spread, inside", makeEntry("Normal", 2, 0, 0, 3), 2},
        {"normal, negative spread acts as none", makeEntry("Normal", 2, -1, 0, 3), 2},
        {"normal, crossed bounds: the maximum wins", makeEntry("Normal", -0.2, -0.05, -0.02, -2), -2},
        {"log-normal, median 0 gives 0, then the minimum", makeEntry("LogNormal", 0, 1, 0.5, 3), 0.5},
        {"log-normal, negative median gives 0", makeEntry("LogNormal", -4, 1, -5, 5), 0},
        {"log-normal, negative spread gives 0", makeEntry("LogNormal", 4, -1, -5, 5), 0},
        {"log-normal, no spread gives the median", makeEntry("LogNormal", 7, 0, 0, 10), 7},
        {"log-normal, no spread, clamped", makeEntry("LogNormal", 7, 0, 0, 5), 5},
        {"log-normal, crossed bounds: the maximum wins", makeEntry("LogNormal", 0, 1, 4, 2), 2},
    };
    for (const FixedOutcome& c : cases) {
        ValueDrawn = false;
        EXPECT_EQ(DrawParameterValue(c.entry), c.expected) << c.what;
        EXPECT_TRUE(ValueDrawn) << c.what;
    }
}

TEST_F(Draws, DrawsStayWithinTheirRanges) {
    struct Case {
        const char* what;
        ParameterEntry entry;
        double lo, hi;   // every draw lies in [lo, hi]
        bool hiIncluded; // false: [lo, hi)
    };
    // Linear is half-open, [2, 6), and ignores mean and spread; with bounds 6 and 2 it still draws
    // between them, because no clamp follows.
    const Case cases[] = {
        {"normal clamped", makeEntry("Normal", 1, 5, 0, 2), 0, 2, true},
        {"normal, crossed bounds always the maximum", makeEntry("Normal", -0.2, 0.05, -0.02, -2), -2, -2, true},
        {"log-normal clamped", makeEntry("LogNormal", 1, 5, 0.5, 2), 0.5, 2, true},
        {"linear ignores the mean", makeEntry("Linear", 100, 3, 2, 6), 2, 6, false},
        {"linear is not clamped when the bounds cross", makeEntry("Linear", 0, 0, 6, 2), 2, 6, true},
    };
    for (const Case& c : cases) {
        double seenLo = kInf, seenHi = -kInf;
        for (int i = 0; i < 2000; ++i) {
            const double x = DrawParameterValue(c.entry);
            seenLo = std::min(seenLo, x);
            seenHi = std::max(seenHi, x);
            ASSERT_GE(x, c.lo) << c.what;
            if (c.hiIncluded) {
                ASSERT_LE(x, c.hi) << c.what;
            } else {
                ASSERT_LT(x, c.hi) << c.what;
            }
        }
        // A distribution with room actually spreads over it.
        if (c.hi > c.lo) {
            // Over 2000 draws the observed spread must exceed half the range, e.g. more than 2 for
            // [2, 6), so a draw stuck near one value fails.
            EXPECT_GT(seenHi - seenLo, 0.5 * (c.hi - c.lo)) << c.what;
        }
    }
}

TEST_F(Draws, NonFiniteDrawFallsBackToTheValueWithinTheBounds) {
    // Infinite or NaN spreads and bounds must never yield inf or NaN: the result is the mean
    // clamped to the bounds, and it still counts as drawn. With a NaN minimum and a maximum of 5,
    // the value 7 becomes 5.
    const FixedOutcome cases[] = {
        {"normal, infinite spread", makeEntry("Normal", 4, kInf, 0, 10), 4},
        {"normal, infinite spread, value below the minimum", makeEntry("Normal", 4, kInf, 5, 10), 5},
        {"normal, NaN spread acts as none", makeEntry("Normal", 4, kNaN, 0, 10), 4},
        {"log-normal, infinite spread", makeEntry("LogNormal", 4, kInf, 0, 10), 4},
        {"log-normal, NaN spread acts as none", makeEntry("LogNormal", 4, kNaN, 0, 10), 4},
        {"linear, infinite upper bound", makeEntry("Linear", 3, 0, 0, kInf), 3},
        {"linear, infinite lower bound", makeEntry("Linear", 0.5, 0, -kInf, 1), 0.5},
        {"linear, NaN bound, value above the maximum", makeEntry("Linear", 7, 0, kNaN, 5), 5},
    };
    for (const FixedOutcome& c : cases) {
        // Fifty repeats with fresh random numbers show the fallback does not depend on the random
        // number used.
        for (int i = 0; i < 50; ++i) {
            ValueDrawn = false;
            const double x = DrawParameterValue(c.entry);
            ASSERT_EQ(x, c.expected) << c.what;
            ASSERT_TRUE(ValueDrawn) << c.what;
        }
    }
}

TEST_F(Draws, SampleStatisticsMatchTheDistributions) {
    constexpr int n = 20000;
    // Normal: mean 10, spread 2.
    {
        double sum = 0, sumSq = 0;
        for (int i = 0; i < n; ++i) {
            const double x = DrawNormal(10, 2, -1e9, 1e9);
            sum += x;
            sumSq += x * x;
        }
        const double mean = sum / n;
        const double sd = std::sqrt(sumSq / n - mean * mean);
        // The tolerance is five standard errors: 5*2/sqrt(20000), about 0.071.
        EXPECT_NEAR(mean, 10, 5 * 2 / std::sqrt(n));
        EXPECT_NEAR(sd, 2, 0.05);
    }
    // Log-normal: median 10 and spread 5, so log10(15) lies one deviation above
    // log10(10): half the draws below 10, about 84.13 % below 15.
    {
        int below10 = 0, below15 = 0;
        for (int i = 0; i < n; ++i) {
            const double x = DrawLogNormal(10, 5, 0, 1e9);
            below10 += x < 10;
            below15 += x < 15;
        }
        EXPECT_NEAR(below10 / double(n), 0.5, 0.015);
        // 0.841345 is the standard normal probability of falling below one deviation.
        EXPECT_NEAR(below15 / double(n), 0.841345, 0.015);
    }
    // Linear: uniform on [2, 6).
    {
        double sum = 0;
        int lowerQuarter = 0;
        for (int i = 0; i < n; ++i) {
            const double x = DrawLinear(0, 0, 2, 6);
            sum += x;
            lowerQuarter += x < 3;
        }
        // A uniform of width 4 has deviation 4/sqrt(12), about 1.155, giving a tolerance near
        // 0.041; one quarter of the draws should fall below 3.
        EXPECT_NEAR(sum / n, 4, 5 * (4 / std::sqrt(12.0)) / std::sqrt(n));
        EXPECT_NEAR(lowerQuarter / double(n), 0.25, 0.015);
    }
}

TEST_F(Draws, OtherDistributionNamesAndRunZeroDrawNothing) {
    struct Case {
        const char* dist;
        std::uint16_t run;
    };
    // Names must match exactly, case included: lowercase, upper case, a trailing space, an empty
    // name and unknown names draw nothing, and so do valid names in run 0.
    const Case cases[] = {{"normal", 1}, {"Fixed ", 1}, {"", 1},       {"Gamma", 1},
                          {"LOGNORMAL", 1}, {"Fixed", 1}, {"Normal", 0}, {"Linear", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.dist + "' in run " + std::to_string(c.run));
        RunNumber = c.run;
        ValueDrawn = false;
        seedRandom(99);
        EXPECT_EQ(DrawParameterValue(makeEntry(c.dist, 5, 1, 6, 7)), 5); // not even clamped
        EXPECT_FALSE(ValueDrawn);
        // No random number was used up.
        const double next = randomUniform();
        // Reseeding and comparing the first uniform with the one taken after the call shows the
        // call consumed none.
        seedRandom(99);
        EXPECT_EQ(next, randomUniform());
    }
}

TEST_F(Draws, SameSeedSameSequence) {
    std::vector<double> a, b;
    seedRandom(5);
    for (int i = 0; i < 10; ++i) a.push_back(DrawNormal(0, 1, -10, 10));
    seedRandom(5);
    for (int i = 0; i < 10; ++i) b.push_back(DrawNormal(0, 1, -10, 10));
    EXPECT_EQ(a, b);
    seedRandom(6);
    // A different seed must already change the first draw.
    EXPECT_NE(DrawNormal(0, 1, -10, 10), a[0]);
}

// ---- Applying the parameter set ------------------------------------------------------------

TEST_F(Draws, RunZeroCopiesEveryMeanIntoItsWorkingVariable) {
    ParSetRecord = ParSetRecordT{};
    SetGeneralDefaultParameters();
    SetDefaultDistributions(); // "Normal" on many entries: still no draw in run 0
    // A mean of 1000+k makes each working variable show which entry filled it, e.g. T holding 1071
    // came from entry 71.
    for (int k = 0; k < kParameterCount; ++k) drawEntry(k).Mean = 1000 + k;
    RunNumber = 0;
    ApplyParameterSet();
    EXPECT_FALSE(ValueDrawn);

    // Each entry with a variable must map to its own address; the 250 distinct pointers match the
    // length of applyOrder.
    std::set<double*> distinct;
    for (int k = 0; k < kParameterCount; ++k) {
        double* v = workingVariable(k);
        if (!hasWorkingVariable(k)) {
            EXPECT_EQ(v, nullptr) << k;
            continue;
        }
        ASSERT_NE(v, nullptr) << k;
        EXPECT_TRUE(distinct.insert(v).second) << k;
        EXPECT_EQ(*v, 1000 + k) << k;
    }
    EXPECT_EQ(distinct.size(), 250u);
    // Indices outside 0..298 must give nullptr rather than an address.
    EXPECT_EQ(workingVariable(-1), nullptr);
    EXPECT_EQ(workingVariable(299), nullptr);

    // The variables carry the keys' names.
    EXPECT_EQ(myHO2, 1000);
    EXPECT_EQ(T, 1071);
    EXPECT_EQ(YS, 1066);
    EXPECT_EQ(KS_IIfoxbO2, 1144);
    EXPECT_EQ(kH2SoxH2O2, 1208);
    EXPECT_EQ(Drop_min, 1253);
    EXPECT_EQ(AngleToUpstPipe, 1254);
    EXPECT_EQ(mFeIIIreduc, 1282);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(Drop_Strength[i], 1283 + i);
        EXPECT_EQ(aHeight[i], 1287 + i);
        EXPECT_EQ(aFlow[i], 1291 + i);
        EXPECT_EQ(aTail[i], 1295 + i);
    }
}

TEST_F(Draws, EntriesReceiveTheirRandomNumbersInTheFixedOrder) {
    ParSetRecord = ParSetRecordT{};
    // Each applied entry draws u itself: Linear on [0, 1).
    for (int k = 0; k < kParameterCount; ++k) drawEntry(k) = makeEntry("Linear", -1, 0, 0, 1);
    const std::vector<int> order = applyOrder();
    ASSERT_EQ(order.size(), 250u);
    // The hand-written order must agree element by element with the one the library exposes.
    ASSERT_TRUE(std::equal(order.begin(), order.end(), parameterApplyOrder().begin()));

    seedRandom(31);
    ApplyParameterSet();
    EXPECT_TRUE(ValueDrawn);
    seedRandom(31);
    for (const int k : order) EXPECT_EQ(*workingVariable(k), randomUniform()) << "entry " << k;
}

TEST_F(Draws, SaturationConstantsDerivedAfterTheirEntries) {
    struct Case {
        double kh, slope, intersect, expected;
    };
    // The expected values follow kh*slope+intersect: 4*0.23-0.5 gives 0.42, 2*0.23-0.5 gives -0.04
    // and is replaced by 0.001, and 2*0.25-0.5 is exactly 0 and kept.
    const Case cases[] = {
        {4, 0.23, -0.5, 0.42},   // positive: kept
        {2, 0.23, -0.5, 0.001},  // negative: replaced
        {2, 0.25, -0.5, 0},      // exactly zero stays zero
        {0, 0, 0.7, 0.7},
    };
    for (const Case& c : cases) {
        ParSetRecord = ParSetRecordT{};
        // Both entry triples, 16..18 and 19..21, get the same inputs, so KXf and KXm must both
        // equal the expected value.
        drawEntry(16).Mean = drawEntry(19).Mean = c.kh;
        drawEntry(17).Mean = drawEntry(20).Mean = c.slope;
        drawEntry(18).Mean = drawEntry(21).Mean = c.intersect;
        ApplyParameterSet(); // all entries "Fixed" by their empty names
        EXPECT_NEAR(KXf, c.expected, 1e-15) << c.kh << " " << c.slope;
        EXPECT_NEAR(KXm, c.expected, 1e-15) << c.kh << " " << c.slope;
        // EXPECT_NEAR would accept a tiny residue, so the zero case is also checked for exact
        // equality.
        if (c.expected == 0) {
            EXPECT_EQ(KXf, 0);
            EXPECT_EQ(KXm, 0);
        }
    }
}

TEST_F(Draws, FlowExponentsWithCrossedBoundsDrawTheirMaximum) {
    ParSetRecord = ParSetRecordT{};
    SetGeneralDefaultParameters();
    // Entries 291..294 fill aFlow[0..3]; with the general defaults and a Normal distribution,
    // every run must give the maximum -2, as the crossed-bounds single draws do.
    for (int k = 291; k <= 294; ++k) drawEntry(k).Distribution = "Normal";
    for (int run = 1; run <= 5; ++run) {
        RunNumber = static_cast<std::uint16_t>(run);
        ApplyParameterSet();
        for (double a : aFlow) EXPECT_EQ(a, -2);
    }
}
