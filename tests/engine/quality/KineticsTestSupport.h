#pragma once
// One pipe with one step of hydraulics, the factory parameters at 20 degC,
// and a reach segment and a wastewater that the kinetics tests start from.
#include <cstdint>

#include "AllocationCounter.h"
#include "QualityTestSupport.h"
#include "engine/numerics/Numerics.h"
#include "engine/quality/KineticsPhases.h"
#include "engine/quality/ProcessStep.h"
#include "engine/quality/SegmentHydraulics.h"
#include "engine/quality/TemperatureConstants.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

namespace corvane::testing {

class KineticsModel : public FactoryModel {
protected:
    static constexpr std::uint32_t kPipe = 0;
    static constexpr std::uint32_t kStep = 0;
    // The maximum process step of the factory set, 60 s, in days.
    static constexpr double kMaxDt = 60.0 / 86400.0;

    void SetUp() override {
        FactoryModel::SetUp();
        model::PipeLayout.assign(1, model::PipeLayoutType{});
        model::PipeLayout[0].PipeName.assignUtf8("P-1");
        model::PipeLayout[0].PipeType.assign("G");
        model::PipeLayout[0].SOSfactor = 1.0;
        model::PipeLayout[0].Corrodible = true;
        model::PipeLayout[0].sigmaConc = 2400000;
        model::PipeLayout[0].EqAlk = 0.2;
        model::PipeFlowPar.assign(1, 2);
        model::WaterHydraulics.assign(1, 2);
        model::GasHydraulics.assign(1, 2);
        model::WallShear.assign(1, 1);
        model::PipeFlowPar[0][0].dx = 1.0;

        model::T = 20.0;
        run.state.pH = 7.0;
        engine::TemperatureConstants(run);
        run.scalars.MaxDtDays = kMaxDt;
        run.scalars.FactorTwoThirds = 2.0 / 3.0;
        run.scalars.FactorOneThird = 1.0 / 3.0;
        model::PipeRefVelocity.assign(1, -1.0);
        typicalSegment();
        wastewater();
        engine::clearArithmeticFlags();
    }

    // A half-full 0.5 m circular gravity sewer with moving air: wall area per
    // water volume and air perimeter per air area 8 1/m, water area equal to
    // air area, one-minute steps.
    void typicalSegment() {
        auto& g = run.segment;
        g.SegDt = g.SegDtGas = kMaxDt;
        g.WallAreaPerVolume = 8.0;
        g.SegGasWallPerArea = 8.0;
        g.SegAwPerAg = 1.0;
        g.SegVg = 0.3;
        g.KLaO2 = 10.0;
        engine::TransferCoefficients(run);
        g.SulfideFormationFactor = 1.0;
        g.MethaneFormationFactor = 1.0;
        model::GasHydraulics[0][0].Qg = 0.03;
        model::GasHydraulics[0][0].Ag = 0.0982;
    }

    // Raw wastewater without oxygen or nitrate.
    void wastewater() {
        auto& s = run.state;
        s.SF = 40;
        s.SA = 30;
        s.XSf = 60;
        s.XSm = 100;
        s.XSs = 150;
        s.XSi = 50;
        s.XHw = 50;
        s.XHsulf = 5;
        s.XHferm = 5;
        s.XMA = 1;
        s.XMH = 1;
        s.SSO4 = 15;
        s.HnCO2tot = 0.005;
        s.HnNH3tot = 0.002;
        s.MolH2CO3 = 0.0008;
        s.MolNH3 = 1e-5;
        s.pO2g = 0.2095;
        s.pCO2g = 1000e-6;
    }

    // Every biological rate and every sulfide oxidation 0; the wall takes up
    // no hydrogen sulfide.
    void biologyOff() {
        using namespace corvane::model;
        for (double* k : {&myHO2, &myHNO3, &myHNO2I, &myHNO2II, &myH2Sw, &qmO2, &qmNO3, &qmNO2I, &qmNO2II, &qmMin,
                          &khf, &khm, &khs, &k12O2, &k12NO3, &k12NO2I, &k12NO2II, &kSFfFerm, &kSFwFerm, &kXSfwFerm,
                          &kXSffFerm, &qMM, &oMM, &kH2S, &kMACH4f, &kMHCH4f, &myMACH4w, &myMHCH4w, &bXSulf, &bXferm,
                          &bXMA, &bXMH, &kH2SchemO2, &kHSchemO2, &kH2SchemNO, &kHSchemNO, &kSbioWO2, &kSbioWNO,
                          &KS_IIfoxbO2, &KS_IIfoxbNO, &kaConcH2Suptake, &fPlastH2Suptake})
            *k = 0;
        engine::SpeciationFractions(run);
    }

    void step() { engine::ProcessStep(run, kPipe, kStep); }
};

} // namespace corvane::testing
