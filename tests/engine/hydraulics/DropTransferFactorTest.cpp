/*
 * Checks engine::DropTransferFactor against the closed form
 * exp(strength·H^aHeight·Q^aFlow·Ht^aTail), using the coefficient row of each pipe's drop
 * structure. It also checks that limit and failing inputs return fixed values without leaving
 * arithmetic flags set. The fixture gives pipes 0–3 the structure types 0–3 and pipe 4 an unknown
 * type.
 */
#include <cmath>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "AirModel.h"
#include "engine/hydraulics/DropTransferFactor.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"

using namespace corvane;

namespace {

class DropTransferFactorModel : public corvane::testing::AirModel {
protected:
    void SetUp() override {
        AirModel::SetUp();
        sizeModel(5, 0, 1);
        // Pipe c gets type c, so pipe c reads coefficient row c.
        for (std::uint8_t c = 0; c < 4; ++c) model::PipeLayout[c].DropConfigType = c;
        // No coefficient row exists for this type, so the UnknownStructure case expects 0.
        model::PipeLayout[4].DropConfigType = 7; // no such structure
    }
    // The formula with the library's power, for coefficients row i.
    static double closedForm(double H, double Q, double Ht, std::size_t i) {
        // Indexes the coefficient rows by i directly, which matches a pipe's result only because
        // SetUp maps pipe c to type c.
        return std::exp(model::Drop_Strength[i] * std::pow(H, model::aHeight[i]) * std::pow(Q, model::aFlow[i]) *
                        std::pow(Ht, model::aTail[i]));
    }
};

} // namespace

TEST_F(DropTransferFactorModel, FollowsTheFormulaOfEachDropStructure) {
    model::Drop_Strength = {0.2, 0.35, 0.5, 0.8};
    model::aHeight = {0.75, 0.9, 1.0, 1.2};
    model::aFlow = {-0.2, -0.3, -0.1, -0.25};
    model::aTail = {0.1, 0.2, 0.05, 0.3};
    // Covers 4 structures × 4 heights × 3 flows × 2 tail depths, which is 96 combinations.
    for (std::uint32_t pipe = 0; pipe < 4; ++pipe)
        for (const double H : {0.025, 0.3, 1.0, 4.5})
            for (const double Q : {0.001, 0.05, 1.2})
                for (const double Ht : {0.05, 0.4}) {
                    const double r = engine::DropTransferFactor(H, Q, Ht, pipe);
                    // The tolerance is relative to r, so large and small results are held to the
                    // same precision.
                    EXPECT_NEAR(r, closedForm(H, Q, Ht, pipe), 1e-13 * r) << pipe << " " << H << " " << Q;
                    // Every factor of the exponent is positive here, so the exponent is positive
                    // and the ratio exceeds 1.
                    EXPECT_GT(r, 1.0);
                }
    // Factory values, a 1 m fall of 10 l/s into 0.2 m of water.
    model::Drop_Strength.fill(0.2);
    model::aHeight.fill(0.75);
    model::aFlow.fill(-0.2);
    model::aTail.fill(0.1);
    // With H = 1 the height term is 1. The exponent is 0.2·2.512·0.851 ≈ 0.428, giving about 1.53.
    EXPECT_NEAR(engine::DropTransferFactor(1.0, 0.01, 0.2, 0),
                std::exp(0.2 * std::pow(0.01, -0.2) * std::pow(0.2, 0.1)), 1e-14);
    // A higher drop lowers the deficit more.
    EXPECT_GT(engine::DropTransferFactor(2.0, 0.01, 0.2, 0), engine::DropTransferFactor(1.0, 0.01, 0.2, 0));
}

struct NoTransferCase {
    const char* name;
    double H, Q, Ht;
    std::uint32_t pipe;
    double result;
};
// Makes gtest print each case by its name instead of dumping raw bytes.
void PrintTo(const NoTransferCase& c, std::ostream* os) { *os << c.name; }

class DropTransferFactorLimits : public DropTransferFactorModel,
                                 public ::testing::WithParamInterface<NoTransferCase> {};

TEST_P(DropTransferFactorLimits, GiveTheirValueWithoutArithmeticFailure) {
    const NoTransferCase c = GetParam();
    // Flags are cleared first so that arithmeticFailed reflects only this call.
    engine::clearArithmeticFlags();
    // An exact comparison is used because every expected value is exactly 0 or 1.
    EXPECT_EQ(engine::DropTransferFactor(c.H, c.Q, c.Ht, c.pipe), c.result);
    EXPECT_FALSE(engine::arithmeticFailed());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DropTransferFactorLimits,
    ::testing::Values(NoTransferCase{"BelowTheMinimumHeight", 0.0249, 0.01, 0.2, 0, 0.0},
                      NoTransferCase{"NoHeight", 0.0, 0.01, 0.2, 0, 0.0},
                      NoTransferCase{"NegativeHeight", -1.0, 0.01, 0.2, 0, 0.0},
                      // A zero flow to a negative power fails.
                      NoTransferCase{"NoFlow", 1.0, 0.0, 0.2, 0, 0.0},
                      NoTransferCase{"NegativeFlow", 1.0, -0.01, 0.2, 0, 0.0},
                      NoTransferCase{"NegativeTailDepth", 1.0, 0.01, -0.2, 0, 0.0},
                      // 0^0.1 = 0: the exponent is 0 and the ratio 1.
                      NoTransferCase{"NoTailWater", 1.0, 0.01, 0.0, 0, 1.0},
                      NoTransferCase{"UnknownStructure", 1.0, 0.01, 0.2, 4, 0.0}),
    [](const ::testing::TestParamInfo<NoTransferCase>& c) { return std::string(c.param.name); });

TEST_F(DropTransferFactorModel, ZeroWhereTheFormulaFails) {
    // Overflow of the exponential.
    model::Drop_Strength[1] = 2.0;
    model::aHeight[1] = 7.5;
    engine::clearArithmeticFlags();
    // With Ht = 1 the tail term is 1, and 100^7.5 alone is 1e15, far past what exp can return.
    EXPECT_EQ(engine::DropTransferFactor(100.0, 0.001, 1.0, 1), 0.0);
    EXPECT_FALSE(engine::arithmeticFailed());
    // A whole exponent takes a negative base as the repeated product.
    model::aTail[2] = 1.0;
    // std::pow takes a negative base to a whole power, so the closed form gives the same value.
    EXPECT_NEAR(engine::DropTransferFactor(1.0, 0.01, -0.2, 2), closedForm(1.0, 0.01, -0.2, 2), 1e-14);
    // The minimum height is the working value: with none, a tiny drop counts.
    model::Drop_min = 0.0;
    // With Drop_min set to 0, a 1 mm fall still produces transfer.
    EXPECT_GT(engine::DropTransferFactor(0.001, 0.01, 0.2, 0), 1.0);
    // A zero height still yields 0, even when the minimum is 0.
    EXPECT_EQ(engine::DropTransferFactor(0.0, 0.01, 0.2, 0), 0.0);
    // Pipe index 5 lies past the pipes the fixture laid out, so the call throws std::out_of_range.
    EXPECT_THROW(engine::DropTransferFactor(1.0, 0.01, 0.2, 5), std::out_of_range);
}
