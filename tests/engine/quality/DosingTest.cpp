/*
 * Checks how pipe dosing changes the water state and the tracer-gas partial pressure, and how it
 * keeps the pipe's dosed totals. The fixture gives pipe 1 fixed water and air flows over 24 steps
 * and fills the temperature constants. Each test fills model::DosingPoints and often the start
 * state, then calls engine::DoseWater or engine::DoseTracerGas for pipe 1 at one step. It then
 * reads run.state and model::PipeResults[1]. Dosing points, hydraulics and results are shared
 * globals, so each test sets them before it doses.
 */
#include "engine/quality/Dosing.h"

#include <gtest/gtest.h>

#include "ProcessPassSupport.h"
#include "engine/quality/TemperatureConstants.h"
#include "model/ParameterDraws.h"

using namespace corvane;
using model::DosingType;

namespace {

// One amount per series, the same in every step.
DosingType point(std::uint32_t pipe, bool flowProp, std::size_t steps, double fe2, double fe3, double no3, double o2,
                 double h2o2, double ocl, double mgoh2, double base, double tracerW, double tracerG) {
    DosingType d;
    d.n = pipe;
    d.FlowProp = flowProp;
    // Each series gets `steps` equal entries, so any step below `steps` reads the same amount.
    d.Fe2.assign(steps, fe2);
    d.Fe3.assign(steps, fe3);
    d.NO3.assign(steps, no3);
    d.O2.assign(steps, o2);
    d.H2O2.assign(steps, h2o2);
    d.OCl.assign(steps, ocl);
    d.MgOH2.assign(steps, mgoh2);
    d.dBase.assign(steps, base);
    d.TracerW.assign(steps, tracerW);
    d.TracerG.assign(steps, tracerG);
    return d;
}

class Dosing : public corvane::testing::ProcessNetwork {
protected:
    void SetUp() override {
        ProcessNetwork::SetUp();
        // Only pipe 1 is dosed, so only its flows are set: water 0.037 and air 0.09 in every step.
        // The worked totals below use these values.
        network(2, 0, 24);
        for (std::size_t j = 0; j < 24; ++j) {
            model::WaterHydraulics[1][j].Qw = 0.037;
            // A divider of 1 leaves a mass-flow tracer gas unscaled; one test lowers it to 0.5.
            model::WaterHydraulics[1][j].FlowDivider = 1;
            model::GasHydraulics[1][j].Qg = 0.09;
        }
        // This fills run.temperature, whose MolarTracerg the tracer-gas checks divide by. It must
        // run again whenever TracerMolarWeight changes.
        engine::TemperatureConstants(run);
    }
    // Nonzero start values make each closed form show a dose added to a known amount, e.g. XFeOH2
    // = 0.1 + fe2 / Qw.
    static void startState(engine::StateVector& s) {
        s.XFeOH2 = 0.1;
        s.XFeOH3 = 0.2;
        s.SNO3 = 0.3;
        s.SO = 0.4;
        s.SH2O2 = 0.5;
        s.SOCl = 0.6;
        s.XMgOH2 = 0.7;
        s.STracer = 0.8;
        s.Scat = 0.0123;
        s.San = 0.0117;
    }
};

// ---- A mass point and the flow-proportional point it equals ---------------------------

struct AmountCase {
    const char* name;
    double fe2, fe3, no3, o2, h2o2, ocl, mgoh2, base, tracer;
};

// gtest prints the case's name rather than its bytes.
void PrintTo(const AmountCase& c, std::ostream* os) { *os << c.name; }

class MassAndProportional : public Dosing, public ::testing::WithParamInterface<AmountCase> {};

TEST_P(MassAndProportional, AMassFlowDosesAsItsConcentrationInTheFlow) {
    const AmountCase& c = GetParam();
    // 0.037, the water flow of the dosed step.
    const double qw = model::WaterHydraulics[1][5].Qw;
    // a g/s (mol/s for the base) at a mass point...
    model::DosingPoints = {point(1, false, 24, c.fe2, c.fe3, c.no3, c.o2, c.h2o2, c.ocl, c.mgoh2, c.base, c.tracer, 0)};
    startState(run.state);
    engine::DoseWater(run, 1, 5);
    // Copied, because the second dose overwrites run.state. `proportional` below is only a
    // reference to it.
    const engine::StateVector mass = run.state;

    // ... and a / Qw g/m3 (a / Qw / 1000 mol/L for the base) flowing with the water.
    model::DosingPoints = {point(1, true, 24, c.fe2 / qw, c.fe3 / qw, c.no3 / qw, c.o2 / qw, c.h2o2 / qw, c.ocl / qw,
                                 c.mgoh2 / qw, c.base / qw / 1000, c.tracer / qw, 0)};
    startState(run.state);
    engine::DoseWater(run, 1, 5);
    const engine::StateVector& proportional = run.state;

    // Member pointers compare every dosed field exactly, so both kinds of point must give the same
    // doubles. For "iron", XFeOH2 = 0.1 + 2.5 / 0.037, about 67.67.
    for (auto field : {&engine::StateVector::XFeOH2, &engine::StateVector::XFeOH3, &engine::StateVector::SNO3,
                       &engine::StateVector::SO, &engine::StateVector::SH2O2, &engine::StateVector::SOCl,
                       &engine::StateVector::XMgOH2, &engine::StateVector::STracer, &engine::StateVector::Scat,
                       &engine::StateVector::San})
        EXPECT_EQ(mass.*field, proportional.*field);

    // And against the closed form of the mass point.
    EXPECT_DOUBLE_EQ(mass.XFeOH2, 0.1 + c.fe2 / qw);
    EXPECT_DOUBLE_EQ(mass.STracer, 0.8 + c.tracer / qw);
    // Iron in g/m3 divided by 55845 gives mol/L, since iron weighs 55.845 g/mol. Each form's
    // factor turns that into anion equivalents.
    EXPECT_DOUBLE_EQ(mass.San, 0.0117 + model::FeII_OHred * c.fe2 / qw / 55845 +
                                   model::FeIII_OHred * c.fe3 / qw / 55845);
    // A positive nitrate dose in g N/m3, divided by 14000, gives mol/L of cations. A zero or
    // negative dose adds none.
    const double nitrateCation = c.no3 > 0 ? c.no3 / qw / 14000 : 0.0;
    EXPECT_DOUBLE_EQ(mass.Scat, 0.0123 + nitrateCation + c.base / qw / 1000);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MassAndProportional,
    ::testing::Values(AmountCase{"iron", 2.5, 1.25, 0, 0, 0, 0, 0, 0, 0},
                      AmountCase{"everything", 0.3, 0.2, 0.7, 1.1, 0.05, 0.02, 0.9, 0.004, 0.013},
                      // A negative amount lowers the concentrations; nitrate then adds no cations.
                      AmountCase{"negative", -0.3, -0.2, -0.7, -1.1, -0.05, -0.02, -0.9, -0.004, -0.013},
                      AmountCase{"tracerOnly", 0, 0, 0, 0, 0, 0, 0, 0, 1.7}),
    [](const auto& p) { return std::string(p.param.name); });

// ---- Totals --------------------------------------------------------------------------------

TEST_F(Dosing, WithoutFlowVariationTheTotalsAreTheAmountsPerDay) {
    // Flow-proportional, with no flow variation, at step 3.
    model::DosingPoints = {point(1, true, 24, 2, 0, 0, 0, 0, 0, 0, 0.001, 0.5, 0)};
    engine::DoseWater(run, 1, 3);
    const auto& r = model::PipeResults[1];
    // 2 g/m3 x 0.037 m3/s x 86400 s = 6393.6 g per day.
    EXPECT_FLOAT_EQ(r.SumDosedFeII, static_cast<float>(2 * 0.037 * 86400));
    EXPECT_FLOAT_EQ(r.SumDosedTracerW, static_cast<float>(0.5 * 0.037 * 86400));
    // The base of a flow-proportional point in equivalents per day, as a mass point's.
    EXPECT_FLOAT_EQ(r.SumDosedBase, static_cast<float>(0.001 * 1000 * 0.037 * 86400));
    EXPECT_EQ(r.SumDosedFeIII, 0.0f);

    model::DosingPoints = {point(1, false, 24, 2, 0, 0, 0, 0, 0, 0, 0.001, 0, 0)};
    engine::DoseWater(run, 1, 4);
    // The second call sets the total to 2 g/s x 86400 = 172800 rather than adding to 6393.6:
    // without flow variation each dose replaces the totals.
    EXPECT_FLOAT_EQ(r.SumDosedFeII, static_cast<float>(2 * 86400));
    EXPECT_FLOAT_EQ(r.SumDosedBase, static_cast<float>(0.001 * 86400));
}

TEST_F(Dosing, WithFlowVariationTheTotalsCountFromStepIniHoursAndStartAtStepZero) {
    model::ProjectSetupRecord.FlowVariation = true;
    model::ParSetRecord.IniHours = 12;
    // This leftover must be cleared at step 0.
    model::PipeResults[1].SumDosedFeII = 55; // from an earlier run
    model::DosingPoints = {point(1, false, 24, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0)};
    for (std::uint32_t j = 0; j < 12; ++j) {
        engine::DoseWater(run, 1, j);
        EXPECT_EQ(model::PipeResults[1].SumDosedFeII, 0.0f) << j;
    }
    for (std::uint32_t j = 12; j < 24; ++j) engine::DoseWater(run, 1, j);
    // The steps from IniHours on add 2 g/s over 3600 s each: 12 x 7200 = 86400.
    EXPECT_FLOAT_EQ(model::PipeResults[1].SumDosedFeII, static_cast<float>(12 * 2 * 3600.0));
}

TEST_F(Dosing, APipeWithoutADosingPointIsLeftAlone) {
    // The only point names pipe 0, so pipe 1 has none.
    model::DosingPoints = {point(0, true, 24, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2)};
    model::PipeResults[1].SumDosedFeII = 7;
    startState(run.state);
    const engine::StateVector before = run.state;
    engine::DoseWater(run, 1, 0);
    EXPECT_EQ(run.state.XFeOH2, before.XFeOH2);
    EXPECT_EQ(model::PipeResults[1].SumDosedFeII, 7.0f);

    // Marked as dosed, but no point names it: nothing is applied; the
    // totals of the run start again at step 0 and stay 0.
    model::PipeResults[1].DosingUpstream = true;
    run.state.pTracerg = 0.3;
    engine::DoseWater(run, 1, 0);
    engine::DoseTracerGas(run, 1, 0);
    EXPECT_EQ(run.state.XFeOH2, before.XFeOH2);
    EXPECT_EQ(run.state.Scat, before.Scat);
    EXPECT_EQ(model::PipeResults[1].SumDosedFeII, 0.0f);
    EXPECT_EQ(run.state.pTracerg, 0); // no dose: no dosed tracer gas
}

TEST_F(Dosing, OnlyTheFirstPointNamingThePipeIsApplied) {
    // The pipe-0 point is passed over. Of the two naming pipe 1, only the first, with 2, is
    // applied and not the later 5.
    model::DosingPoints = {point(0, true, 24, 9, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                           point(1, true, 24, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                           point(1, true, 24, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0)};
    run.state.XFeOH2 = 0;
    engine::DoseWater(run, 1, 0);
    EXPECT_EQ(run.state.XFeOH2, 2);
}

// ---- Tracer gas -------------------------------------------------------------------------

TEST_F(Dosing, AFlowProportionalTracerGasIsItsConcentrationInTheAir) {
    model::DosingPoints = {point(1, true, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.25)};
    // The dose replaces this pressure rather than adding to it.
    run.state.pTracerg = 1; // discarded
    engine::DoseTracerGas(run, 1, 2);
    EXPECT_DOUBLE_EQ(run.state.pTracerg, 0.25 / run.temperature.MolarTracerg);
    // 0.25 g/m3 x 0.09 m3/s x 86400 = 1944.
    EXPECT_FLOAT_EQ(model::PipeResults[1].SumDosedTracerG, static_cast<float>(0.25 * 0.09 * 86400));
    // Also without air flow.
    model::GasHydraulics[1][2].Qg = 0;
    engine::DoseTracerGas(run, 1, 2);
    EXPECT_DOUBLE_EQ(run.state.pTracerg, 0.25 / run.temperature.MolarTracerg);
}

TEST_F(Dosing, AMassFlowOfTracerGasMixesIntoTheAirFlowAndItsOwnVolume) {
    model::DosingPoints = {point(1, false, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0.002)};
    // Halves the tracer mass that reaches the air. The daily total below is not halved.
    model::WaterHydraulics[1][2].FlowDivider = 0.5;
    engine::DoseTracerGas(run, 1, 2);
    const double mw = model::ParSetRecord.TracerMolarWeight;
    ASSERT_GT(mw, 0);
    // The tracer's own gas volume per second by the ideal-gas law: mol/s x 8.20576e-5 m3 atm/(mol
    // K) x absolute temperature.
    const double vt = 0.002 / mw * 8.20576e-5 * (model::T + 273.15);
    EXPECT_DOUBLE_EQ(run.state.pTracerg, 0.002 * 0.5 / ((0.09 + vt) * run.temperature.MolarTracerg));
    EXPECT_FLOAT_EQ(model::PipeResults[1].SumDosedTracerG, static_cast<float>(0.002 * 86400));

    // No air flow: no partial pressure, the amount still counted.
    model::GasHydraulics[1][2].Qg = 0;
    model::PipeResults[1].SumDosedTracerG = 0;
    engine::DoseTracerGas(run, 1, 2);
    EXPECT_EQ(run.state.pTracerg, 0);
    EXPECT_FLOAT_EQ(model::PipeResults[1].SumDosedTracerG, static_cast<float>(0.002 * 86400));

    // A tracer without molar weight has no partial pressure.
    model::GasHydraulics[1][2].Qg = 0.09;
    model::ParSetRecord.TracerMolarWeight = 0;
    // Refreshes MolarTracerg after the molar weight is set to 0.
    engine::TemperatureConstants(run);
    engine::DoseTracerGas(run, 1, 2);
    EXPECT_EQ(run.state.pTracerg, 0);
}

} // namespace
