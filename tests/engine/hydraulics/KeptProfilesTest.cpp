// When a kept backwater profile stands for a profile marched now: its
// inputs the same bit for bit, the reach's time step by its own rule.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "engine/hydraulics/KeptProfiles.h"

using corvane::engine::ProfileInputs;
using corvane::engine::sameInputs;

namespace {

ProfileInputs inputs() {
    ProfileInputs in;
    in.Qw = 0.24;
    in.y_n = 0.184;
    in.h0_Dw = 10.18;
    in.Vw = 1.87;
    in.Aw = 0.128;
    in.Br = 1.02;
    in.PeriW = 1.107;
    in.Ag = 1.88;
    in.PeriC = 3.92;
    in.dx = 0.9877;
    in.dt = 8.0e-8;
    return in;
}

double nextUp(double v) { return std::nextafter(v, std::numeric_limits<double>::infinity()); }

TEST(KeptProfiles, StandForAProfileOnlyWhereEveryInputIsTheSameBitForBit) {
    EXPECT_TRUE(sameInputs(inputs(), inputs()));
    double ProfileInputs::*fields[] = {&ProfileInputs::Qw, &ProfileInputs::y_n, &ProfileInputs::h0_Dw,
                                       &ProfileInputs::Vw, &ProfileInputs::Aw,  &ProfileInputs::Br,
                                       &ProfileInputs::PeriW, &ProfileInputs::Ag, &ProfileInputs::PeriC,
                                       &ProfileInputs::dx};
    for (double ProfileInputs::*field : fields) {
        ProfileInputs now = inputs();
        now.*field = nextUp(now.*field);
        EXPECT_FALSE(sameInputs(inputs(), now)) << "one unit in the last place of field " << (&field - fields);
    }
    // A negative zero is not the zero the profile was marched from.
    ProfileInputs zero = inputs(), negative = inputs();
    zero.Ag = 0.0;
    negative.Ag = -0.0;
    EXPECT_FALSE(sameInputs(zero, negative));
}

// The profile reads the reach's time step only where it is 0, to write the
// mean of its segments' in its place.
TEST(KeptProfiles, TakeTheReachTimeStepByItsOwnRule) {
    struct Case {
        double kept, now;
        bool same;
        const char* why;
    };
    const Case cases[] = {
        {8e-8, 8e-8, true, "the same step"},
        {8e-8, 9e-8, true, "a step that is not 0 is read for nothing"},
        {0.0, 9e-8, true, "kept where the profile wrote its step, which stands now"},
        {0.0, 0.0, true, "both write the same mean"},
        {0.0, -0.0, true, "a negative zero is 0 to the profile too"},
        {8e-8, 0.0, false, "the profile now would write a mean the kept one did not"},
    };
    for (const Case& c : cases) {
        ProfileInputs kept = inputs(), now = inputs();
        kept.dt = c.kept;
        now.dt = c.now;
        EXPECT_EQ(sameInputs(kept, now), c.same) << c.why;
    }
}

} // namespace
