/*
 * Tests SolvePH, which finds the pH at which the charges of the dissolved species balance and
 * stores the species concentrations in run.state. Waters are described in mol/L by Water,
 * converted by load into the working state's units, and checked three ways. The first is an
 * independent long double bisection of the charge balance. The second is textbook cases:
 * bicarbonate, acetate buffer, phosphate. The third is a literal step-by-step search whose visited
 * concentrations the solver must reproduce bit for bit. Further tests cover failure on
 * non-numbers, the fixed default pH without the buffer system, zero allocation, and a round trip
 * through CalcSourceSpeciation.
 */
#include "engine/quality/SolvePH.h"

#include <cmath>
#include <cstring>
#include <random>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "QualityTestSupport.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/RunPreparation.h"
#include "engine/quality/TemperatureConstants.h"


using namespace corvane;
using engine::SolvePH;
using engine::StateVector;

namespace {

// A quiet NaN used to spoil one state field per failure case.
constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();

// ---- An independent reference: the charge balance of the water written out
// from the chemistry, solved by bisection in extended precision. -------------

struct Water {
    // Totals in mol/L for each acid-base system and for magnesium, in the order the aggregate
    // initialisers of kCompositions list them.
    double carbonate = 0, acetate = 0, sulfide = 0, phosphate = 0, ammonia = 0, amino = 0, sulfate = 0,
           nitrate = 0, magnesium = 0; // mol/L
    // Lumped monovalent cations and anions, which enter the balance as they are.
    double cations = 0, anions = 0;    // Scat, San
};

// Positive minus negative charge at hydrogen ion concentration h, from the same dissociation
// constants the solver reads. Two-step acids carry their mean charge from h² + K1 h + K1 K2,
// phosphate from the cubic, and one-step acids from K / (h + K). Ammonium is the protonated share
// of ammonia. Magnesium counts twice.
long double referenceBalance(const Water& w, long double h) {
    const auto& k = model::ParSetRecord.DissociationConsts;
    const long double kw = 1e-14L;
    auto share1 = [h](long double k1) { return k1 / (h + k1); }; // deprotonated share of a one-step acid
    const long double c1 = k[0][0], c2 = k[1][0];
    const long double dc = h * h + c1 * h + c1 * c2;
    const long double s1 = k[0][2], s2 = k[1][2];
    const long double ds = h * h + s1 * h + s1 * s2;
    const long double p1 = k[0][3], p2 = k[1][3], p3 = k[2][3];
    const long double dp = h * h * h + p1 * h * h + p1 * p2 * h + p1 * p2 * p3;
    const long double positive = w.cations + h + 2.0L * w.magnesium + w.ammonia * (1 - share1(k[0][4]));
    const long double negative =
        w.anions + kw / h + w.carbonate * (c1 * h + 2 * c1 * c2) / dc + w.acetate * share1(k[0][1]) +
        w.sulfide * (s1 * h + 2 * s1 * s2) / ds + w.phosphate * (p1 * h * h + 2 * p1 * p2 * h + 3 * p1 * p2 * p3) / dp +
        w.amino * share1(k[0][5]) + w.sulfate * (1 + share1(k[0][6])) + w.nitrate * share1(k[0][7]);
    return positive - negative;
}

// The sulfate row counts HSO4- once and SO4-- twice: total + deprotonated share.
double referencePH(const Water& w) {
    // The balance falls as pH rises: h and ammonium fall, hydroxide and the deprotonated shares
    // rise. So a positive balance means the root lies above mid. 200 halvings of the range [-2,
    // 16] narrow it below double precision.
    long double lo = -2.0L, hi = 16.0L; // pH; the balance falls as the pH rises
    for (int i = 0; i < 200; ++i) {
        const long double mid = (lo + hi) / 2;
        if (referenceBalance(w, std::pow(10.0L, -mid)) > 0) lo = mid;
        else hi = mid;
    }
    return static_cast<double>((lo + hi) / 2);
}

class PHSolver : public corvane::testing::FactoryModel {
protected:
    void SetUp() override {
        FactoryModel::SetUp();
        model::ParSetRecord.DopH = true;
        engine::TemperatureConstants(run);
        run.state = StateVector{};
        // Kw is fixed at 1e-14 so the neutral point is pH 7 and the reference balance, which uses
        // the same value, agrees with the solver.
        run.state.Kw = 1e-14;
        run.state.pH = 7.0;
    }
    // The state that holds `w`, in the units of the working state.
    void load(const Water& w) {
        StateVector& s = run.state;
        s.HnCO2tot = w.carbonate;
        // The multipliers convert mol/L into the units of the working state fields.
        // literalSpeciate divides by the same factors.
        s.SA = w.acetate * 63500;
        s.SH2Sdisw = w.sulfide * 32000;
        s.HnPO4tot = w.phosphate;
        s.HnNH3tot = w.ammonia;
        s.HnAmitot = w.amino;
        s.SSO4 = w.sulfate * 32000;
        s.SNO3 = w.nitrate * 14000;
        s.SMg = w.magnesium * 24305;
        s.Scat = w.cations;
        s.San = w.anions;
    }
    // Loads w, starts the search at `start` and returns the pH that SolvePH leaves in run.state.
    double solve(const Water& w, double start = 7.0) {
        load(w);
        run.state.pH = start;
        SolvePH(run);
        return run.state.pH;
    }
};

TEST_F(PHSolver, PureWaterIsNeutral) {
    // Equal cations and anions cancel, so only H and OH remain. From any start, including pH 0,
    // the result must be 7 and MolH · MolOH must equal Kw.
    for (double start : {7.0, 2.0, 12.0, 0.0}) {
        Water w;
        w.cations = 0.5;
        w.anions = 0.5;
        EXPECT_NEAR(solve(w, start), 7.00, 0.01) << start;
        EXPECT_NEAR(solve(w, start), 7.0, 1e-5) << start;
        EXPECT_NEAR(run.state.MolH * run.state.MolOH, 1e-14, 1e-19);
    }
}

TEST_F(PHSolver, BicarbonateGivesTheExactPHOfTheCarbonateSystem) {
    const auto& k = model::ParSetRecord.DissociationConsts;
    const long double k1 = k[0][0], k2 = k[1][0], kw = 1e-14L;
    for (double c : {1e-3, 5e-3, 2e-4}) {
        // Sodium bicarbonate: the proton condition H + H2CO3 = OH + CO3 gives
        // H^4 + (K1 + C) H^3 + (K1 K2 - Kw) H^2 - (Kw K1 + C K1 K2) H - Kw K1 K2 = 0.
        auto quartic = [&](long double h) {
            return h * h * h * h + (k1 + c) * h * h * h + (k1 * k2 - kw) * h * h - (kw * k1 + c * k1 * k2) * h -
                   kw * k1 * k2;
        };
        // Bisection on a log scale, since the root spans decades. Each step takes the geometric
        // mean, and 300 steps leave lo at the root to long double precision.
        long double lo = 1e-14L, hi = 1e-4L; // quartic(lo) < 0 < quartic(hi)
        for (int i = 0; i < 300; ++i) {
            const long double mid = std::sqrt(lo * hi);
            if (quartic(mid) < 0) lo = mid;
            else hi = mid;
        }
        const double exact = static_cast<double>(-std::log10(lo));
        Water w;
        w.carbonate = c;
        w.cations = c; // the sodium
        // Sodium at the carbonate total turns the water into a bicarbonate solution.
        EXPECT_NEAR(solve(w), exact, 1e-4) << c;
        if (c == 1e-3) {
            // The textbook shortcut (pK1 + pK2) / 2 is measurably off at 1 mmol/L.
            EXPECT_GT(std::fabs(exact - (6.38 + 10.32) / 2), 0.03);
            EXPECT_NEAR(exact, 8.31, 0.01);
        }
    }
}

TEST_F(PHSolver, AnAcetateBufferFollowsHendersonHasselbalch) {
    const double total = 0.2;
    // With sodium at ratio / (1 + ratio) of the total, acetate over acetic acid is about ratio.
    // For example, ratio 3 gives 0.15 mol/L sodium and pH ≈ 4.76 + log10 3 ≈ 5.24.
    for (double ratio : {0.25, 1.0, 3.0, 9.0}) { // acetate / acetic acid
        Water w;
        w.acetate = total;
        w.cations = total * ratio / (1 + ratio); // the sodium of the sodium acetate
        const double pH = solve(w);
        EXPECT_NEAR(pH, 4.76 + std::log10(ratio), 1e-3) << ratio;
        // Exactly, with the hydrogen and hydroxide ions in the two forms.
        const double base = w.cations + run.state.MolH - run.state.MolOH;
        const double acid = total - base;
        EXPECT_NEAR(pH, 4.76 + std::log10(base / acid), 2e-6) << ratio;
        EXPECT_NEAR(run.state.MolAc / run.state.MolHAc, base / acid, 1e-5 * base / acid);
    }
}

struct Composition {
    const char* name;
    Water water;
};

// Wastewater-like compositions (mol/L), each balanced by the cations or anions
// that make the reference pH land between 5 and 10.
const Composition kCompositions[] = {
    {"wastewater", {3e-3, 30.0 / 63500, 0, 2.26e-4, 2.14e-3, 2.5e-3, 25.0 / 32000, 0, 10.0 / 24305, 3e-3, 1e-3}},
    {"septic", {6e-3, 150.0 / 63500, 10.0 / 32000, 3e-4, 4e-3, 2.5e-3, 5.0 / 32000, 0, 5.0 / 24305, 5e-3, 0.5e-3}},
    {"nitrified", {5e-4, 0, 0, 1e-4, 0, 0, 40.0 / 32000, 20.0 / 14000, 20.0 / 24305, 2.6e-3, 0}},
    {"phosphate", {0, 0, 0, 5e-3, 0, 0, 0, 0, 0, 7.5e-3, 0}},
    {"ammonium", {0, 0, 0, 0, 5e-3, 0, 0, 0, 0, 0, 2.5e-3}},
};

// Lets gtest print a parameter by its name instead of its bytes.
void PrintTo(const Composition& c, std::ostream* os) { *os << c.name; }

class PHSolverCompositions : public PHSolver, public ::testing::WithParamInterface<Composition> {};

TEST_P(PHSolverCompositions, AgreesWithTheReferenceBalanceFromAnyStart) {
    const Water& w = GetParam().water;
    const double truth = referencePH(w);
    // Guards the fixture. The compositions are chosen so their reference pH lies in a range where
    // the solver is expected to converge.
    ASSERT_GT(truth, 4.0);
    ASSERT_LT(truth, 11.0);
    // The solver must land within 2e-6 of the reference whether it starts at the answer, at
    // neutral or at either extreme.
    for (double start : {truth, 7.0, 2.0, 13.0})
        EXPECT_NEAR(solve(w, start), truth, 2e-6) << "start " << start;
}

// Test names come from the composition names, so each must be unique and a valid identifier.
INSTANTIATE_TEST_SUITE_P(Cases, PHSolverCompositions, ::testing::ValuesIn(kCompositions),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(PHSolver, CationsRaiseAndAnionsLowerThePH) {
    const Water base = kCompositions[0].water;
    const double pH = solve(base);
    Water more = base;
    more.cations += 1e-3;
    // 1 mmol/L more of either lumped ion must move the pH by more than 0.05 in its direction.
    EXPECT_GT(solve(more), pH + 0.05);
    more = base;
    more.anions += 1e-3;
    EXPECT_LT(solve(more), pH - 0.05);
}

TEST_F(PHSolver, MagnesiumCountsTwiceItsMolarConcentration) {
    // 5e-4 mol/L of magnesium carries the same 1e-3 equivalents as the added cations, so both
    // waters must give the same pH.
    Water withMg = kCompositions[2].water;
    withMg.magnesium += 5e-4;
    Water withCations = kCompositions[2].water;
    withCations.cations += 1e-3;
    const double pHWithCations = solve(withCations);
    const double pHWithMg = solve(withMg);
    EXPECT_NEAR(pHWithMg, pHWithCations, 1e-5);
    EXPECT_NEAR(pHWithMg, referencePH(withMg), 2e-6);
    // The last solve was of withMg, so MolMg must equal its total after the round trip through the
    // units of load.
    EXPECT_DOUBLE_EQ(run.state.MolMg, withMg.magnesium);
}

TEST_F(PHSolver, PhosphateIonsCarryOneTwoAndThreeCharges) {
    // Phosphate 5e-3 with cations 7.5e-3: 1.5 equivalents per phosphate.
    Water w = kCompositions[3].water;
    solve(w);
    const StateVector& s = run.state;
    EXPECT_NEAR(s.MolH3PO4 + s.MolH2PO4 + s.MolHPO4 + s.MolPO4, w.phosphate, 1e-15);
    // Balanced by 1.5 equivalents per phosphate: H2PO4- and HPO4-- in equal parts, pH = pK2.
    EXPECT_NEAR(s.pH, 7.21, 0.01);
    // Charge balance of this water alone. The phosphate species weighted 1, 2 and 3 plus hydroxide
    // equal the cations plus hydrogen ions.
    EXPECT_NEAR(s.MolH2PO4 + 2 * s.MolHPO4 + 3 * s.MolPO4 + s.MolOH, w.cations + s.MolH, 5e-9);
}

TEST_F(PHSolver, WithoutTheBufferSystemThePHIsTheDefault) {
    // With DopH off, SolvePH sets pH to the stored mean at entry 204 and leaves every species as
    // it was. The MolH and MolHCO3 markers show nothing was recomputed.
    model::ParSetRecord.DopH = false;
    entry(204).Mean = 7.8;
    for (const Composition& c : kCompositions) {
        load(c.water);
        run.state.pH = 5.0;
        run.state.MolH = 0.123;
        run.state.MolHCO3 = 0.456;
        SolvePH(run);
        EXPECT_EQ(run.state.pH, 7.8) << c.name;
        EXPECT_EQ(run.state.MolH, 0.123);
        EXPECT_EQ(run.state.MolHCO3, 0.456);
    }
}

TEST_F(PHSolver, AStateThatIsNotANumberEndsWithAFailure) {
    struct Case {
        const char* name;
        Water water;
        void (*spoil)(StateVector&);
    };
    const Water pureWater{};
    const Case cases[] = {
        {"acetate", kCompositions[0].water, [](StateVector& s) { s.SA = kNotANumber; }},
        {"start pH", kCompositions[0].water, [](StateVector& s) { s.pH = kNotANumber; }},
        {"cations", kCompositions[0].water, [](StateVector& s) { s.Scat = std::numeric_limits<double>::infinity(); }},
        // Pure water without the ion product: the balance never turns, the
        // hydrogen ions fall until they vanish, and OH becomes 0 / 0.
        {"no ion product", pureWater, [](StateVector& s) { s.Kw = 0; }},
    };
    // Each case starts from a valid pH and Kw before its spoil. Flags are cleared before each call
    // so a failure cannot be carried over from the previous case.
    for (const Case& c : cases) {
        load(c.water);
        run.state.pH = 7.0;
        run.state.Kw = 1e-14;
        c.spoil(run.state);
        engine::clearArithmeticFlags();
        EXPECT_THROW(SolvePH(run), engine::ArithmeticFailure) << c.name;
    }
    // Clears the flags left by the last case so they cannot reach a later test.
    engine::clearArithmeticFlags();
}

TEST_F(PHSolver, AllocatesNothing) {
    load(kCompositions[1].water);
    // Counts heap allocations across three solves from different starts. The count must not
    // change.
    const long before = corvane::testing::allocationCount();
    for (double start : {7.0, 3.0, 11.0}) {
        run.state.pH = start;
        SolvePH(run);
    }
    EXPECT_EQ(corvane::testing::allocationCount(), before);
}

// ---- The search as written out step by step: every pass speciates, stores
// the species and takes the balance. The solver must visit the same hydrogen
// ion concentrations and end with exactly the same state, bit for bit. ------

void literalSpeciate(StateVector& s) {
    // Speciates at the current MolH in the order and form the solver is compared against. Each
    // total is divided by the system's denominator once, then multiplied by each species'
    // numerator. Any change in operation order changes the last bits, and the bit-for-bit
    // comparison then fails.
    const auto& k = model::ParSetRecord.DissociationConsts;
    const double h = s.MolH;
    const double c1 = k[0][0], c2 = k[1][0], a1 = k[0][1], s1 = k[0][2], s2 = k[1][2], p1 = k[0][3],
                 p2 = k[1][3], p3 = k[2][3], n1 = k[0][4], m1 = k[0][5], h1 = k[0][6], t1 = k[0][7];
    double x = s.HnCO2tot / (h * h + c1 * h + c1 * c2);
    s.MolH2CO3 = x * h * h;
    s.MolHCO3 = x * c1 * h;
    s.MolCO3 = x * c1 * c2;
    s.MolActot = s.SA / 63500.0;
    x = s.MolActot / (h + a1);
    s.MolHAc = x * h;
    s.MolAc = x * a1;
    s.MolStot = s.SH2Sdisw / 32000.0;
    x = s.MolStot / (h * h + s1 * h + s1 * s2);
    s.MolH2S = x * h * h;
    s.MolHS = x * s1 * h;
    s.MolS = x * s1 * s2;
    x = s.HnPO4tot / (h * h * h + p1 * h * h + p1 * p2 * h + p1 * p2 * p3);
    s.MolH3PO4 = x * h * h * h;
    s.MolH2PO4 = x * p1 * h * h;
    s.MolHPO4 = x * p1 * p2 * h;
    s.MolPO4 = x * p1 * p2 * p3;
    x = s.HnNH3tot / (h + n1);
    s.MolNH4 = x * h;
    s.MolNH3 = x * n1;
    x = s.HnAmitot / (h + m1);
    s.MolHAmi = x * h;
    s.MolAmi = x * m1;
    s.MolSO4tot = s.SSO4 / 32000.0;
    x = s.MolSO4tot / (h + h1);
    s.MolHSO4 = x * h;
    s.MolSO4 = x * h1;
    s.MolNO3tot = s.SNO3 / 14000.0;
    x = s.MolNO3tot / (h + t1);
    s.MolHNO3 = x * h;
    s.MolNO3 = x * t1;
    s.MolMg = s.SMg / 24305.0;
}

// Positive minus negative charge from the stored species, with the same weights as the reference
// balance.
double literalBalance(const StateVector& s) {
    return (s.Scat + s.MolNH4 + s.MolH + 2 * s.MolMg) - s.San -
           (s.MolOH + 2 * s.MolCO3 + s.MolHCO3 + s.MolAc + 2 * s.MolS + s.MolHS + 3 * s.MolPO4 + 2 * s.MolHPO4 +
            s.MolH2PO4 + s.MolAmi + 2 * s.MolSO4 + s.MolHSO4 + s.MolNO3);
}

// Returns the number of passes.
int literalSearch(StateVector& s) {
    // The first pass runs with step 0, so it evaluates the balance at the start pH itself.
    s.MolH = engine::Power(10.0, -s.pH);
    s.MolOH = s.Kw / s.MolH;
    double step = 0;
    bool first = true;
    int passes = 0;
    for (;;) {
        ++passes;
        s.MolH = s.MolH * (1 + step);
        s.MolOH = s.Kw / s.MolH;
        literalSpeciate(s);
        const double cb = literalBalance(s);
        if (first) {
            // The first balance chooses the direction. A surplus of positive charge lowers H by
            // 20% per pass (the pH rises); a deficit raises it.
            step = cb > 0 ? -0.2 : 0.2;
            first = false;
        }
        // Each crossing of the root reverses the step and halves it. From 0.2 it takes 18 halvings
        // to fall below 1e-6, where the search ends.
        if (step > 0 && cb > 0) step = -step / 2;
        if (step < 0 && cb < 0) step = -step / 2;
        if (std::fabs(step) < 1e-6) break;
    }
    // The pH is taken from the final MolH, after the last speciation at that MolH.
    s.pH = -std::log10(s.MolH);
    return passes;
}

// memcmp compares the bits of each double. NaN then matches NaN and -0 is told from +0, which
// EXPECT_EQ on doubles would not do.
#define EXPECT_SAME_FIELD(field) EXPECT_EQ(std::memcmp(&a.field, &b.field, sizeof(double)), 0) << #field << " " << a.field << " " << b.field
void expectSameSpeciation(const StateVector& a, const StateVector& b) {
    EXPECT_SAME_FIELD(pH);
    EXPECT_SAME_FIELD(MolH);
    EXPECT_SAME_FIELD(MolOH);
    EXPECT_SAME_FIELD(MolH2CO3);
    EXPECT_SAME_FIELD(MolHCO3);
    EXPECT_SAME_FIELD(MolCO3);
    EXPECT_SAME_FIELD(MolActot);
    EXPECT_SAME_FIELD(MolHAc);
    EXPECT_SAME_FIELD(MolAc);
    EXPECT_SAME_FIELD(MolStot);
    EXPECT_SAME_FIELD(MolH2S);
    EXPECT_SAME_FIELD(MolHS);
    EXPECT_SAME_FIELD(MolS);
    EXPECT_SAME_FIELD(MolH3PO4);
    EXPECT_SAME_FIELD(MolH2PO4);
    EXPECT_SAME_FIELD(MolHPO4);
    EXPECT_SAME_FIELD(MolPO4);
    EXPECT_SAME_FIELD(MolNH4);
    EXPECT_SAME_FIELD(MolNH3);
    EXPECT_SAME_FIELD(MolHAmi);
    EXPECT_SAME_FIELD(MolAmi);
    EXPECT_SAME_FIELD(MolSO4tot);
    EXPECT_SAME_FIELD(MolHSO4);
    EXPECT_SAME_FIELD(MolSO4);
    EXPECT_SAME_FIELD(MolNO3tot);
    EXPECT_SAME_FIELD(MolHNO3);
    EXPECT_SAME_FIELD(MolNO3);
    EXPECT_SAME_FIELD(MolMg);
}
#undef EXPECT_SAME_FIELD

TEST_F(PHSolver, VisitsTheSameConcentrationsAsTheSearchWrittenOut) {
    // Random waters: every total from 0 (a quarter of them) over six decades,
    // balancing ions of either sign, starts near the solution (as after a
    // reach step) and far from it, and now and then a start exactly at the
    // previous result. Also a second call on the same water, as a chamber
    // makes between passes.
    std::mt19937 rng(20240612u);
    // amount is 0 with probability 1/4, otherwise top · 10^-u with u uniform in [0, 6), covering
    // six decades.
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    auto amount = [&](double top) { return unit(rng) < 0.25 ? 0.0 : top * std::pow(10.0, -6.0 * unit(rng)); };
    int compared = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        Water w;
        w.carbonate = amount(1e-2);
        w.acetate = amount(5e-3);
        w.sulfide = amount(1e-3);
        w.phosphate = amount(1e-3);
        w.ammonia = amount(5e-3);
        w.amino = amount(5e-3);
        w.sulfate = amount(3e-3);
        w.nitrate = amount(2e-3);
        w.magnesium = amount(1e-3);
        // Lumped ions are drawn in [-0.006, 0.014) mol/L, so either sign can appear.
        w.cations = (unit(rng) - 0.3) * 2e-2;
        w.anions = (unit(rng) - 0.3) * 2e-2;
        load(w);
        // Half of the starts are anywhere in pH 2..13. The other half lie within ±0.01 of the
        // reference root.
        const double start = unit(rng) < 0.5 ? 2 + 11 * unit(rng) : referencePH(w) + 0.02 * (unit(rng) - 0.5);
        for (int call = 0; call < 2; ++call) {
            // The second call starts at the solver's own result on the same water.
            const double callStart = call == 0 ? start : run.state.pH;
            StateVector expected = run.state;
            expected.pH = callStart;
            int passes = 0;
            try {
                passes = literalSearch(expected);
            } catch (...) {
                continue;
            }
            // Waters where the literal search throws, exceeds 2000 passes or ends without a finite
            // pH are skipped rather than compared.
            if (passes > 2000 || !std::isfinite(expected.pH)) continue; // waters without a usable root
            run.state.pH = callStart;
            engine::clearArithmeticFlags();
            SolvePH(run);
            expectSameSpeciation(run.state, expected);
            EXPECT_FALSE(engine::arithmeticFailed()) << trial;
            ++compared;
            // Stops after the first mismatch so one difference does not repeat across thousands of
            // trials.
            if (HasFailure()) return;
        }
    }
    // At most 8000 comparisons are possible (4000 trials, two calls each). More than 7000 means
    // skipped waters stay rare.
    EXPECT_GT(compared, 7000);
}

// ---- Round trip: the source speciation sets Scat and San so that the balance
// is zero at the source pH; the solver must find that pH again. ---------------

struct RoundTripCase {
    Composition composition;
    double pH;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.composition.name << " at pH " << c.pH; }

class SourceRoundTrip : public PHSolver, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(SourceRoundTrip, TheSolverReturnsTheSourcePH) {
    const Water& w = GetParam().composition.water;
    const double sourcePH = GetParam().pH;
    model::ProjectSetupRecord.nPipes = 1;
    model::ProjectSetupRecord.nSteps = 1;
    // One pipe with two steps. Step 1 of pipe 0 holds the source water.
    model::runSource.assign(1, 2);
    model::VarParCstartType& e = model::runSource[0][1];
    e.HnCO2tot = w.carbonate;
    e.SA = w.acetate * 63500;
    e.SH2Sdisw = w.sulfide * 32000;
    e.HnPO4tot = w.phosphate;
    e.HnNH3tot = w.ammonia;
    e.HnAmitot = w.amino;
    e.SSO4 = w.sulfate * 32000;
    e.SNO3 = w.nitrate * 14000;
    e.SMg = w.magnesium * 24305;
    e.pH = sourcePH;
    // Speciates the source at its given pH. The Scat and San it leaves in the source entry are
    // read back below as the lumped ions.
    engine::CalcSourceSpeciation(run, 0, 1);
    EXPECT_EQ(run.state.pH, sourcePH);
    EXPECT_NEAR(run.state.MolH / std::pow(10.0, -sourcePH), 1.0, 1e-13);

    Water balanced = w;
    balanced.cations = e.Scat;
    balanced.anions = e.San;
    // The reference balance is zero there too.
    EXPECT_NEAR(referencePH(balanced), sourcePH, 1e-6);
    for (double start : {7.0, sourcePH + 2, sourcePH - 2, sourcePH})
        EXPECT_NEAR(solve(balanced, start), sourcePH, 1e-4) << "start " << start;
}

std::vector<RoundTripCase> roundTripCases() {
    std::vector<RoundTripCase> out;
    for (const Composition& c : kCompositions) {
        // 11 pH values per composition: 5.0, 5.5, ... 10.0.
        for (int k = 0; k <= 10; ++k) out.push_back({c, 5.0 + 0.5 * k});
    }
    // Pure water at three pHs: the lumped ions alone must make up the charge of H and OH.
    out.push_back({{"purewater", Water{}}, 5.0});
    out.push_back({{"purewater", Water{}}, 7.0});
    out.push_back({{"purewater", Water{}}, 10.0});
    return out;
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceRoundTrip, ::testing::ValuesIn(roundTripCases()), [](const auto& p) {
    // Names take pH · 10 as an integer, so 7.5 gives "_pH75". Each 0.5 step is exact in binary, so
    // the cast does not truncate wrongly.
    return std::string(p.param.composition.name) + "_pH" + std::to_string(static_cast<int>(p.param.pH * 10));
});

} // namespace
