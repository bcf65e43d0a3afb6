#include "engine/hydraulics/BackwaterProfile.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "engine/hydraulics/IterationBounds.h"
#include "engine/hydraulics/KeptProfiles.h"
#include "engine/hydraulics/Sections.h"
#include "engine/numerics/Numerics.h"
#include "model/Globals.h"
#include "model/ParSetRecord.h"
#include "model/ParameterDraws.h"

namespace corvane::engine {

std::vector<model::BWhydraulicType>& HydraulicsWork::BWsegments() const {
    return ownSegments ? *ownSegments : model::BWsegments;
}

std::uint32_t& HydraulicsWork::BWsegmentCount() const {
    return ownSegmentCount ? *ownSegmentCount : model::BWsegmentCount;
}

double currentStepTime(const HydraulicsWork& work) {
    return work.passClock ? work.StepTime : model::ProjectSetupRecord.CurrentTime;
}

namespace {

using model::BWhydraulicType;
using model::GasHydraulicsType;
using model::PipeFlowParType;
using model::PipeLayoutType;
using model::WaterHydraulicsType;

constexpr double kEnergyCoefficient = 1.1;  // alpha of the specific energy
constexpr double kUnitWeight = 9802;        // rho g of the shear stress, N/m3
constexpr double kReaerationGravity = 9.8;  // g inside the reaeration formula
constexpr double kSecondsPerDay = 86400;
constexpr double kFrictionSlopeTolerance = 1e-9;
constexpr double kMaxJumpKLa = 1e6;
// A segment counts as reached when the march has come within this share of a
// reach length of it: the positions j dx and the marched distance (a sum of
// steps) may differ in the last bit where they should be equal.
constexpr double kReachedShare = 1e-9;
// Depth steps within this share of the depth are not told apart (a few units
// of the last place of a double).
constexpr double kDepthResolution = 8 * std::numeric_limits<double>::epsilon();
// A march step travels at most this many reaches (the segments inside it are
// interpolated along it; the surface it follows bends little over them); a
// longer one is cut. After a cut step the next tries the last depth step scaled
// to a reach, and takes it as it is when it travels from the shorter to the
// longer of these shares of a reach.
constexpr double kLongestCutShare = 4;
constexpr double kShortestCutShare = 0.25;
// A downstream depth taken from a level the caller did not build from one of
// the profile's own depths, but that lies this close to the normal depth, is
// the normal depth: the level of a pipe below, marched up from its own normal
// depth, comes within a few units of its last place of the invert plus this
// pipe's normal depth where exact arithmetic makes them equal.
constexpr double kLevelResolution = 4 * std::numeric_limits<double>::epsilon();
// A surface within this share of the normal depth has reached it (a tenth of
// the smallest depth step the march starts with).
constexpr double kNormalDepthShare = 1e-3;

// The hydraulic state at one depth of the march.
struct State {
    double y = 0;
    double A = 0;
    double P = 0;
    double V = 0;
    double E = 0;
    double R = 0;
};

// |ΔE / (S0 − Sf)|, the length over which the specific energy changes by ΔE.
// Without a slope difference it is infinite (a step too long), or not a
// number when the energy does not change either; no division by zero is made.
double distanceStep(double dE, double dS) {
    if (dS == 0) return dE == 0 ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
    return std::abs(dE / dS);
}

// The depth step at depth y in direction s: s h y, limited to ±h.
double depthStep(double s, double h, double y) {
    const double dy = s * h * y;
    if (dy > h) return h;
    if (dy < -h) return -h;
    return dy;
}

double positiveQuotient(double numerator, double divisor) { return divisor > 0 ? numerator / divisor : 0.0; }

// The critical depth of the pipe's flow in the step (DownstreamBoundaryDepth
// without its memo).
double criticalDepth(std::uint32_t pipe, std::uint32_t step);

class Profile {
public:
    Profile(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step)
        : m_work(work),
          m_pipeIndex(pipe),
          m_stepIndex(step),
          m_pipe(model::PipeLayout.at(pipe)),
          m_water(model::WaterHydraulics.at(pipe, step)),
          m_gas(model::GasHydraulics.at(pipe, step)),
          m_flow(model::PipeFlowPar.at(pipe, step)) {
        const ResolvedSection resolved = resolveSection(m_pipe, model::PipeShapes, model::PipeSedShapes);
        warnSectionFallback(pipe, resolved.fallback);
        m_section = resolved.section;
        m_Q = m_water.Qw;
        m_L = m_pipe.Length;
        m_dx = m_flow.dx;
        // A reach length that was never set takes the discretisation's own
        // fallback, a quarter of the pipe.
        if (!(m_dx > 0) || !std::isfinite(m_dx)) m_dx = m_L > 0 ? m_L / 4 : 0.0;
        m_S0 = m_L > 0 ? (m_pipe.UpZ - m_pipe.DwZ) / m_L : 0.0;
        m_chamber = m_pipe.PipeType == std::string_view("C");
    }

    double run();

private:
    double downstreamDepth() const;

    State at(double y) const {
        State s;
        s.y = y;
        const Wetted w = WettedSection(m_section, y);
        s.A = w.A;
        s.P = w.P;
        s.V = positiveQuotient(m_Q, s.A);
        s.E = y + kEnergyCoefficient * s.V * s.V / kTwoG;
        s.R = positiveQuotient(s.A, s.P);
        return s;
    }

    double frictionSlope(const State& s) {
        const FrictionSlopeResult f = FrictionSlope(s.V, s.R, m_pipe.k_wet);
        if (!f.converged)
            addRunWarning(iterationBoundWarning(m_pipeIndex, m_stepIndex, "friction factor", kMaxFrictionSteps));
        return f.Sf;
    }

    void chooseDepthStep();
    void march();
    double tryDepthStep(double d);
    double cutStep(double dy, double dX);
    void fillSegment(double t);
    void fillUniformRemainder();
    void complete();
    void noWater();
    void pipeResults();
    void hydraulicJumps();

    HydraulicsWork& m_work;
    std::uint32_t m_pipeIndex;
    std::uint32_t m_stepIndex;
    const PipeLayoutType& m_pipe;
    WaterHydraulicsType& m_water;
    GasHydraulicsType& m_gas;
    PipeFlowParType& m_flow;
    PipeSection m_section;
    double m_Q = 0;
    double m_L = 0;
    double m_dx = 0;
    double m_S0 = 0;
    bool m_chamber = false;

    std::size_t m_count = 0; // segments
    std::size_t m_n = 0;     // index of the downstream segment
    double m_yn = 0;
    double m_yc = 0;
    double m_downDepth = 0; // the depth at the downstream end (downstreamDepth)
    double m_y0 = 0;
    double m_s = 1;
    double m_h = 0.01;

    // The march: the marched distance before and after the current step, the
    // states at both ends of the step and its friction slope, the segments
    // filled and the position of the next.
    double m_Xprev = 0;
    double m_X = 0;
    double m_lastDx = 0;
    State m_start;
    State m_end;
    double m_Sf = 0;
    std::size_t m_j = 0;
    double m_xs = 0;
    double m_lastCutLength = 0; // the length of the last cut step
};

double Profile::run() {
    m_count = backwaterSegmentCount(m_L, m_dx);
    m_n = m_count - 1;
    auto& segments = m_work.BWsegments();
    segments.assign(m_count, BWhydraulicType{});
    m_work.BWsegmentCount() = static_cast<std::uint32_t>(m_count);
    ++m_work.profilesComputed;

    double result = 0;
    if (m_Q > 0) {
        m_yn = m_water.y_n;
        m_yc = DownstreamBoundaryDepth(m_work, m_pipeIndex, m_stepIndex);
        m_downDepth = downstreamDepth();
        m_y0 = m_downDepth;
        if (m_yc >= m_y0) m_y0 = std::min(m_yn, m_yc);
        m_s = m_y0 > m_yn ? -1 : 1;
        m_h = 0.01;
        chooseDepthStep();
        march();
        fillUniformRemainder();
        complete();
        result = segments[0].y;
    } else {
        noWater();
        result = m_pipe.UpZ;
    }
    if (m_work.CalculatingHydraulics) pipeResults();
    if (!m_work.CalculatingHydraulics && m_work.FindHydJumps && m_Q > 0) hydraulicJumps();
    return result;
}

// The depth of the water above the invert at the downstream end, from the
// level there (h0_Dw). The backwater pass builds that level as the invert
// plus a depth, which the start of the march then compares with the depths
// it may have been built from: the critical depth (a free outfall, a free
// fall into a pipe below, the entry to a pressure main: a supercritical pipe
// starts at its normal depth, since the critical depth reaches the start
// depth), the normal depth, and the full section (whose level a critical
// depth found at the crown gives as well). The level less the invert gives
// such a depth back only to the rounding of the level, above or below it as
// the last bits of the invert and the depth fall, and which of two equal
// depths is the larger would go by those bits. A level that is, to the last
// bit, the invert plus one of these depths gives back that depth itself, as
// exact arithmetic does. The test is the pass's own sum computed again, so
// it holds wherever the level is read (the pass, the hydraulics cache, the
// process pass, the pipe view).
double Profile::downstreamDepth() const {
    const double level = m_water.h0_Dw;
    const double invert = m_pipe.DwZ;
    for (const double built : {m_yc, m_yn, m_pipe.Di})
        if (invert + built == level) return built;
    const double depth = level - invert;
    if (std::abs(depth - m_yn) <= kLevelResolution * std::max(std::abs(level), std::abs(invert))) return m_yn;
    return depth;
}

void Profile::chooseDepthStep() {
    for (int trial = 1;; ++trial) {
        double dy = depthStep(m_s, m_h, m_y0);
        m_y0 -= dy;
        m_s = m_y0 > m_yn ? -1 : 1;
        dy = depthStep(m_s, m_h, m_y0);
        m_y0 += dy;
        if (m_y0 < 0) m_y0 = m_yc;
        double y2 = m_y0 + dy;
        if (y2 <= 0) y2 = m_yn;
        const double ym = (m_y0 + y2) / 2;
        const State s0 = at(m_y0);
        const State sm = at(ym);
        const State s2 = at(y2);
        const double sf = frictionSlope(sm);
        const double dX = distanceStep(s0.E - s2.E, m_S0 - sf);
        if (std::isnan(dX) || !(dX > m_dx)) return;
        if (trial == kMaxDepthStepTrials) {
            addRunWarning(iterationBoundWarning(m_pipeIndex, m_stepIndex, "depth step of the backwater profile",
                                                kMaxDepthStepTrials));
            return;
        }
        m_h *= 0.75;
    }
}

void Profile::march() {
    const std::size_t maxSteps = std::max(kMinMarchSteps, kMarchStepsPerSegment * m_count);
    const double reachedTolerance = kReachedShare * m_dx;
    m_X = 0;
    m_j = 0;
    m_xs = 0;
    // After a cut step the next starts where it ended, and tries first the
    // depth step that the last one's length suggests for a reach.
    bool resume = false;
    double cutDepth = 0, cutLength = 0;
    for (std::size_t stepCount = 1;; ++stepCount) {
        m_s = m_y0 > m_yn ? -1 : 1;
        const double dy = depthStep(m_s, m_h, m_y0);
        if (!resume) m_y0 += dy;
        if (m_y0 < 0) m_y0 = m_yc;
        double y2 = m_y0 + dy;
        bool last = false;
        if (y2 <= 0) {
            y2 = m_yn;
            last = true;
        }
        double ym = (m_y0 + y2) / 2;
        if (m_chamber) {
            m_y0 = m_downDepth;
            ym = m_y0;
            y2 = m_y0;
        }
        m_start = resume ? m_end : at(m_y0);
        double dX = 0;
        bool cut = false;
        if (resume && !last && cutLength > 0) {
            const double guess = cutDepth * m_dx / cutLength;
            if ((guess > 0) == (dy > 0) && std::abs(guess) < std::abs(dy)) {
                dX = tryDepthStep(guess);
                cut = !std::isnan(dX) && dX >= kShortestCutShare * m_dx && dX <= kLongestCutShare * m_dx;
                if (cut) y2 = m_y0 + guess;
            }
        }
        if (!cut) {
            m_end = at(y2);
            m_Sf = frictionSlope(at(ym));
            dX = distanceStep(m_start.E - m_end.E, m_S0 - m_Sf);
            if (!m_chamber && !last && !std::isnan(dX) && dX > kLongestCutShare * m_dx) {
                // The full depth step would carry the surface over more than a
                // few reaches: the depth step is cut with it, so that every
                // step keeps to the energy equation over its own length.
                // Where the surface flattens (flat and adverse pipes, the
                // tails of M1 and M2 curves) a full depth step taken over one
                // reach would raise or lower the depth by it in every reach,
                // whatever the equation says.
                const double d = cutStep(dy, dX);
                y2 = m_y0 + d;
                dX = m_lastCutLength;
                cut = true;
            }
        }
        resume = cut;
        if (cut) {
            cutDepth = y2 - m_y0;
            cutLength = dX;
        }
        // A step keeps its own length (a chamber's one step, and the last
        // step to the normal depth, take a reach when theirs is longer).
        if (std::isnan(dX) || dX == 0 || (dX > m_dx && (m_chamber || last))) dX = m_dx;
        m_Xprev = m_X;
        m_X += dX;
        m_lastDx = dX;

        while (m_X >= m_xs - reachedTolerance && m_j < m_count) {
            const double span = m_X - m_Xprev;
            fillSegment(span > 0 ? (m_xs - m_Xprev) / span : 0.0);
        }

        const bool normal = std::abs(y2 - m_yn) <= kNormalDepthShare * m_yn;
        const bool finished = last || normal || (m_s == -1 && y2 < m_yn) || (m_s == 1 && y2 > m_yn) ||
                              m_X >= m_L || m_chamber;
        if (finished) break;
        if (resume) m_y0 = y2;
        if (stepCount == maxSteps) {
            addRunWarning(iterationBoundWarning(m_pipeIndex, m_stepIndex, "backwater march", maxSteps));
            // The segments not reached keep the state the march arrived at.
            while (m_j < m_count) fillSegment(1.0);
            break;
        }
    }
    m_work.lastDistanceStep = m_lastDx;
}

// The length over which the surface changes by the depth step d from
// m_start; leaves the step's end state in m_end and its friction slope in m_Sf.
double Profile::tryDepthStep(double d) {
    const double y0 = m_start.y;
    m_end = at(y0 + d);
    m_Sf = frictionSlope(at(y0 + d / 2));
    return distanceStep(m_start.E - m_end.E, m_S0 - m_Sf);
}

// A depth step, of the sign of dy and shorter, over which the surface travels
// about a reach from m_start (the full step dy travels dX, too far): each
// trial scales the step by the reach over the length the last one travelled,
// until the length is at most kLongestCutShare reaches. The step keeps its own
// length (m_lastCutLength), so it holds the energy equation whatever length it
// comes to; the bound only keeps the segments inside it fit to interpolate.
double Profile::cutStep(double dy, double dX) {
    double d = dy;
    double length = dX;
    for (int trial = 1;; ++trial) {
        // A length that is no finite number (no change of energy, or of the
        // slopes) is halved; it is never compared, which would raise the
        // invalid flag.
        d = std::isfinite(length) ? d * m_dx / length : d / 2;
        length = tryDepthStep(d);
        if (!std::isnan(length) && length <= kLongestCutShare * m_dx) break;
        // Next to the normal depth the step shrinks to the last bits of the
        // depth, where no length can be resolved: the step is a reach.
        if (std::abs(d) <= kDepthResolution * std::abs(m_start.y)) {
            length = m_dx;
            break;
        }
        if (trial == kMaxCutStepTrials) {
            addRunWarning(iterationBoundWarning(m_pipeIndex, m_stepIndex, "cut step of the backwater march",
                                                static_cast<std::size_t>(kMaxCutStepTrials)));
            length = m_dx;
            break;
        }
    }
    m_lastCutLength = std::isnan(length) || length == 0 ? m_dx : length;
    return d;
}

// Fills segment n − j at the position xs = j dx, a share t of the way from the
// start to the end of the current march step.
void Profile::fillSegment(double t) {
    BWhydraulicType& g = m_work.BWsegments()[m_n - m_j];
    const double depth = m_start.y + t * (m_end.y - m_start.y);
    g.yd = depth;
    g.y = depth;
    g.Vw = m_start.V + t * (m_end.V - m_start.V);
    g.Aw = m_start.A + t * (m_end.A - m_start.A);
    g.PeriW = m_start.P + t * (m_end.P - m_start.P);
    g.dt = positiveQuotient(m_dx, g.Vw) / kSecondsPerDay;
    const GasSide gas = SegmentGasSection(m_section, depth, g.Aw, g.PeriW);
    g.Br = gas.Br;
    g.Ag = gas.Ag;
    g.PeriC = gas.PeriC;
    g.dm = g.Br > 0 ? g.Aw / g.Br : 0.0;
    g.y = depth + m_pipe.DwZ + static_cast<double>(m_j) * m_dx * m_S0;
    g.PipeInvert = m_pipe.DwZ + m_pipe.Slope * m_xs;
    g.PipeTop = m_pipe.DwZ + m_pipe.Height + m_pipe.Slope * m_xs;
    if (!m_work.CalculatingHydraulics && (g.Ag <= 0 || g.dm <= 0)) m_flow.KLa_O2 = 0;
    g.tau = g.PeriW > 0 ? kUnitWeight * g.Aw / g.PeriW * m_Sf : 0.0;
    ++m_j;
    m_xs = static_cast<double>(m_j) * m_dx;
}

void Profile::fillUniformRemainder() {
    auto& segments = m_work.BWsegments();
    const double dm = m_water.Br > 0 ? m_water.Aw / m_water.Br : 0.0;
    const double tau = m_water.PeriW > 0 ? kUnitWeight * m_water.Aw / m_water.PeriW * m_S0 : 0.0;
    for (std::size_t k = m_j; k <= m_n; ++k) {
        BWhydraulicType& g = segments[m_n - k];
        const double kd = static_cast<double>(k);
        g.yd = m_yn;
        g.y = m_pipe.DwZ + m_yn + kd * m_dx * m_S0;
        g.Vw = m_water.Vw;
        g.Aw = m_water.Aw;
        g.PeriW = m_water.PeriW;
        g.Br = m_water.Br;
        g.Ag = m_gas.Ag;
        g.PeriC = m_gas.PeriC;
        g.dt = m_flow.dt;
        g.KLa_O2 = m_flow.KLa_O2;
        g.dm = dm;
        g.PipeInvert = m_pipe.DwZ + m_pipe.Slope * kd * m_dx;
        g.PipeTop = m_pipe.DwZ + m_pipe.Height + m_pipe.Slope * kd * m_dx;
        g.tau = tau;
    }
    if (m_chamber) {
        // A chamber's surface is flat: every segment carries the downstream
        // segment's water, on its own invert and crown. The one march step may
        // have filled a second segment, whose level it put a reach higher
        // along the invert's slope; that one is levelled too.
        const BWhydraulicType down = segments[m_n];
        for (std::size_t k = 1; k <= m_n; ++k) {
            BWhydraulicType& g = segments[m_n - k];
            const double invert = g.PipeInvert;
            const double top = g.PipeTop;
            const double vg = g.Vg;
            const double fr = g.Fr;
            g = down;
            g.PipeInvert = invert;
            g.PipeTop = top;
            g.Vg = vg;
            g.Fr = fr;
        }
    }
}

void Profile::complete() {
    auto& segments = m_work.BWsegments();
    const std::size_t n = m_n;
    const double count = static_cast<double>(m_count);

    // Reaeration of every segment from the slope of the water surface.
    if (!m_work.CalculatingHydraulics) {
        const auto level = [&](std::size_t i) { return segments[i].y; };
        for (std::size_t i = 0; i <= n; ++i) {
            double ss = 0;
            if (n >= 2) {
                if (i == 0)
                    ss = (level(0) - level(2)) / (2 * m_dx);
                else if (i == n)
                    ss = (level(n - 2) - level(n)) / (2 * m_dx);
                else
                    ss = (level(i - 1) - level(i + 1)) / (2 * m_dx);
            } else if (n == 1) {
                // Two segments: the one slope between them.
                ss = (level(0) - level(1)) / m_dx;
            }
            if (ss < 0) ss = 0;
            BWhydraulicType& g = segments[i];
            if (g.Ag > 0 && g.dm > 0) {
                const double fr = g.Vw / std::sqrt(kReaerationGravity * g.dm);
                g.KLa_O2 = (1 + 0.2 * fr * fr) * 20.64 * Power(ss * g.Vw, 0.375) / g.dm;
            } else {
                m_flow.KLa_O2 = 0;
            }
        }
    }

    if (m_work.CalculatingHydraulics && m_pipe.Slope <= 0) {
        double vw = 0, aw = 0, br = 0, periW = 0;
        for (const BWhydraulicType& g : segments) {
            vw += g.Vw;
            aw += g.Aw;
            br += g.Br;
            periW += g.PeriW;
        }
        m_water.Vw = vw / count;
        m_water.Aw = aw / count;
        m_water.Br = br / count;
        m_water.PeriW = periW / count;
    }

    m_work.BWnoGasSpace = false;
    for (BWhydraulicType& g : segments) {
        if (g.Ag > 0) {
            g.Vg = m_gas.Qg / g.Ag;
        } else {
            g.Vg = 0;
            m_work.BWnoGasSpace = true;
        }
    }

    if (m_flow.dt == 0) {
        double sum = 0;
        for (const BWhydraulicType& g : segments) sum += g.dt;
        m_flow.dt = sum / count;
    }

    double residence = 0;
    for (const BWhydraulicType& g : segments) residence += positiveQuotient(m_dx, g.Vw);
    m_water.ResidenceTimeW = residence;

    const double stepTime = currentStepTime(m_work);
    model::VarParEndType& end = model::VarParEnd.at(m_pipeIndex, m_stepIndex);
    end.TimeW = stepTime + m_water.ResidenceTimeW;
    end.TimeG = stepTime + m_gas.ResidenceTimeG;

    if (m_work.CalculatingHydraulics) m_water.HasBW = true;
}

void Profile::noWater() {
    for (BWhydraulicType& g : m_work.BWsegments()) {
        g.y = m_pipe.DwZ;
        g.Vw = 0;
        g.dt = m_flow.dt;
        g.Aw = 0;
        g.Ag = m_gas.Ag;
        g.PeriW = 0;
        g.PeriC = m_gas.PeriC;
        g.Br = 0;
        g.KLa_O2 = 0;
    }
    m_water.ResidenceTimeW = 0;
    m_gas.ResidenceTimeG = 0;
}

void Profile::pipeResults() {
    const auto& segments = m_work.BWsegments();
    const std::size_t n = m_n;
    const double upLevel = segments[0].y;
    const double downLevel = segments[n].y;
    bool full = upLevel > m_pipe.UpZ + m_pipe.Height || downLevel > m_pipe.DwZ + m_pipe.Height;
    if (sectionKindOf(m_pipe.PipeShape.view()) == SectionKind::Circular)
        full = full || upLevel > m_pipe.UpZ + m_pipe.Di || downLevel > m_pipe.DwZ + m_pipe.Di;
    else
        full = full || downLevel >= m_pipe.DwZ + m_pipe.Height;
    m_water.IsFlowingFull = full;

    bool significant = m_water.y_n == kFullSectionDepth;
    const double threshold = model::ParSetRecord.BWgraphThreshold * m_water.y_n;
    for (const BWhydraulicType& g : segments)
        if (g.yd > threshold) significant = true;
    m_water.HasSignificantBW = significant;

    double volume = 0;
    for (std::size_t i = 0; i < n; ++i) volume += (segments[i].Aw + segments[i + 1].Aw) / 2 * m_dx;
    m_water.VolWater = volume;

    double vw = 0, dw = 0, aw = 0, periW = 0, br = 0, ag = 0, periC = 0;
    for (const BWhydraulicType& g : segments) {
        vw += g.Vw;
        dw += g.yd;
        aw += g.Aw;
        periW += g.PeriW;
        br += g.Br;
        ag += g.Ag;
        periC += g.PeriC;
    }
    const double count = static_cast<double>(m_count);
    m_water.VwMean = vw / count;
    m_water.dwMean = dw / count;
    m_water.AwMean = aw / count;
    m_water.PeriWMean = periW / count;
    m_water.BrMean = br / count;
    m_gas.AgMean = ag / count;
    m_gas.PeriCMean = periC / count;

    const auto froude = [](const BWhydraulicType& g) { return g.dm > 0 ? g.Vw / std::sqrt(kGravity * g.dm) : 0.0; };
    m_water.Fr_Up = froude(segments[0]);
    m_water.Fr_Dw = froude(segments[n >= 1 ? n - 1 : 0]);
}

void Profile::hydraulicJumps() {
    auto& segments = m_work.BWsegments();
    const std::size_t n = m_n;
    for (BWhydraulicType& g : segments) g.Fr = g.dm > 0 ? g.Vw / std::sqrt(kGravity * g.dm) : 0.0;

    // The jump start: the largest Froude number above 1.7 followed within
    // three segments downstream by one below 1 (the first on ties).
    double frMax = 0;
    std::size_t kJ = 0;
    for (std::size_t gap = 1; gap <= 3; ++gap) {
        if (m_count < gap + 2) continue;
        for (std::size_t k = 0; k + gap + 1 <= n; ++k) {
            const double fr = segments[k].Fr;
            if (fr > 1.7 && segments[k + gap].Fr < 1 && fr > frMax) {
                frMax = fr;
                kJ = k;
            }
        }
    }

    const double dX = m_lastDx;
    if (frMax > 0) {
        // The jump end: the largest fall of the Froude number to the next
        // segment downstream (the first on ties).
        double largest = 0;
        std::size_t kD = 0;
        for (std::size_t k = 0; k + 1 <= n; ++k) {
            const double drop = segments[k].Fr - segments[k + 1].Fr;
            if (drop > largest) {
                largest = drop;
                kD = k;
            }
        }
        const double F = hydJumpFactor(frMax);
        // A jump has no negative length, whatever the depths downstream of it.
        const double lj = std::max(0.0, (segments[n - 1].dm - segments[kJ].dm) * (7.6 - 0.1 * frMax));
        const double r = positiveQuotient(lj, dX);
        const double kla = dX > lj ? segments[kJ].KLa_O2 * (F * r + 1 - r) : F * r * segments[kJ].KLa_O2;
        segments[kD].KLa_O2 = std::min(kla, kMaxJumpKLa);
        const double share = static_cast<double>(kD) / static_cast<double>(n);
        m_work.HydJumpList.push_back({static_cast<double>(m_pipeIndex), m_pipe.UpX + (m_pipe.DwX - m_pipe.UpX) * share,
                                      m_pipe.UpY + (m_pipe.DwY - m_pipe.UpY) * share});
    }

    if (m_water.HydJump) {
        const double frDw = m_water.Fr_Dw;
        const double F = hydJumpFactor(frDw);
        const double lj = std::max(0.0, segments[n].dm * (7.6 - 0.1 * frDw));
        const double r = positiveQuotient(lj, dX);
        BWhydraulicType& g = segments[n >= 1 ? n - 1 : 0];
        const double kla = dX > lj ? g.KLa_O2 * (F * r + 1 - r) : F * r * g.KLa_O2;
        g.KLa_O2 = std::min(kla, kMaxJumpKLa);
        m_work.HydJumpList.push_back({static_cast<double>(m_pipeIndex), m_pipe.DwX, m_pipe.DwY});
    }

    if (m_chamber) {
        auto row = model::PipeFlowPar[m_pipeIndex];
        const std::size_t lastSlot = std::min<std::size_t>(model::ProjectSetupRecord.nSteps, row.size() - 1);
        for (std::size_t s = 0; s <= lastSlot; ++s) row[s].KLa_O2 = m_pipe.Chamber_KLa;
        for (BWhydraulicType& g : segments) g.KLa_O2 = m_pipe.Chamber_KLa;
    }
}

// ---- The critical depth ------------------------------------------------------------

// The search state for Froude number 1: depth, relative step, previous
// Froude number.
struct CriticalSearch {
    double y = 0;
    double r = 0.25;
    double Fp = 1;
};

double froudeOf(double Q, double A, double B) {
    if (!(A > 0)) return std::numeric_limits<double>::infinity(); // no area yet: deeper
    if (!(B > 0)) return 0;                                          // closed above: shallower
    return Q / (A * std::sqrt(kGravity * A / B));
}

bool crossed(double Fr, double Fp) { return (Fr > 1 && Fp < 1) || (Fr < 1 && Fp > 1); }

} // namespace

FrictionSlopeResult FrictionSlope(double V, double R, double k) {
    FrictionSlopeResult f;
    if (!(V > 0) || !(R > 0)) return f;
    const double re = V * R / kKinematicViscosity;
    const FrictionFactor x = colebrookFactor(R, k, re, kFrictionSlopeTolerance, kMaxFrictionSteps);
    f.converged = x.converged;
    f.Sf = x.x * x.x * V * V / (kTwoG * R);
    return f;
}

std::uint32_t backwaterSegmentCount(double length, double dx) {
    if (!(length > 0) || !(dx > 0)) return 1;
    const double count = roundHalfEven(length / dx + 1);
    if (!(count <= static_cast<double>(std::numeric_limits<std::uint32_t>::max())))
        throw std::length_error("backwater profile: too many segments");
    return std::max<std::uint32_t>(1, static_cast<std::uint32_t>(count));
}

double hydJumpFactor(double Fr) {
    if (Fr >= 9) return model::HydJump_9_0;
    if (Fr >= 4.5) return model::HydJump_4_5 + (Fr - 4.5) * (model::HydJump_9_0 - model::HydJump_4_5) / 4.5;
    if (Fr >= 2.5) return model::HydJump_2_5 + (Fr - 2.5) * (model::HydJump_4_5 - model::HydJump_2_5) / 2;
    if (Fr >= 1.7) return model::HydJump_1_7 + (Fr - 1.7) * (model::HydJump_2_5 - model::HydJump_1_7) / 0.8;
    return model::HydJump_1_7;
}

double BackwaterProfile(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step) {
    // A profile of the hydraulics stage is kept for the air flows, with the
    // inputs it was marched from.
    const bool keep = work.keptProfiles != nullptr && work.CalculatingHydraulics && !work.FindHydJumps;
    const ProfileInputs inputs = keep ? profileInputsOf(pipe, step) : ProfileInputs{};
    Profile profile(work, pipe, step);
    const double level = profile.run();
    if (keep) work.keptProfiles->keep(work, pipe, step, inputs);
    return level;
}

double DownstreamBoundaryDepth(HydraulicsWork& work, std::uint32_t pipe, std::uint32_t step) {
    const double Q = model::WaterHydraulics.at(pipe, step).Qw;
    HydraulicsWork::CriticalDepthMemo& memo = work.criticalDepthMemo;
    const bool kept = memo.active && step < memo.depth.size();
    if (kept && memo.pipe == pipe && memo.known[step] && memo.Qw[step] == Q) return memo.depth[step];
    const double depth = criticalDepth(pipe, step);
    if (kept) {
        if (memo.pipe != pipe) {
            memo.pipe = pipe;
            std::fill(memo.known.begin(), memo.known.end(), 0);
        }
        memo.known[step] = 1;
        memo.Qw[step] = Q;
        memo.depth[step] = depth;
    }
    return depth;
}

namespace {

double criticalDepth(std::uint32_t pipe, std::uint32_t step) {
    const PipeLayoutType& p = model::PipeLayout.at(pipe);
    const double Q = model::WaterHydraulics.at(pipe, step).Qw;
    if (!(Q > 0)) return 0;

    const SectionKind kind = sectionKindOf(p.PipeShape.view());
    const bool sediment = p.SedimentDepth > 0 && p.SedShapeNo < model::PipeSedShapes.size() &&
                          usableTable(model::PipeSedShapes[p.SedShapeNo]);
    if (p.SedimentDepth > 0 && !sediment) warnSectionFallback(pipe, SectionFallback::MissingSedimentTable);
    const bool customTable = needsCustomSection(p) &&
                             p.ShapeNo < model::PipeShapes.size() && usableTable(model::PipeShapes[p.ShapeNo]);
    const bool circle = kind == SectionKind::Circular || (kind == SectionKind::Custom && !customTable);
    if (needsCustomSection(p) && !customTable)
        warnSectionFallback(pipe, SectionFallback::MissingCustomTable);

    const auto boundReached = [&] {
        addRunWarning(iterationBoundWarning(pipe, step, "critical depth", kMaxCriticalDepthSteps));
    };

    // The search starts at 0.05 Width; a section without width starts from its
    // other size, and one without any size has no critical depth.
    double start = 0.05 * p.Width;
    if (!(start > 0)) start = 0.05 * (circle ? p.Di : p.Height);
    if (!(start > 0) && !sediment) return 0;
    double y = start;

    if (circle && !sediment) {
        const double D = p.Di;
        const double half = D / 2;
        CriticalSearch c{y};
        for (int it = 1;; ++it) {
            if (c.y >= D) {
                c.y = D;
                break;
            }
            const double theta = std::acos(1 - 2 * c.y / D);
            const double A = D * D / 8 * (2 * theta - std::sin(2 * theta));
            const double fromCentre = half - c.y;
            const double B = 2 * std::sqrt(std::max(0.0, half * half - fromCentre * fromCentre));
            const double Fr = froudeOf(Q, A, B);
            if (std::abs(Fr - 1) < 0.01) break;
            c.y = Fr < 1 ? c.y * (1 - c.r) : c.y * (1 + c.r);
            if (crossed(Fr, c.Fp)) c.r /= 2;
            c.Fp = Fr;
            if (c.y >= D) {
                c.y = D;
                break;
            }
            if (it == kMaxCriticalDepthSteps) {
                boundReached();
                break;
            }
        }
        y = c.y;
    }

    if (kind == SectionKind::Rectangular) {
        // The critical depth of a rectangle: Fr = Q / (W y sqrt(g y)) = 1.
        y = p.Width > 0 ? Power(Q * Q / (kGravity * p.Width * p.Width), 1.0 / 3.0) : 0.0;
    }

    if (kind == SectionKind::Trapezoidal && p.Height > y) {
        const double b0 = std::max(0.0, p.Width - 0.5 * p.Height);
        CriticalSearch c{y};
        for (int it = 1;; ++it) {
            const double B = b0 + 0.5 * c.y;
            const double A = (B + b0) / 2 * c.y;
            const double Fr = froudeOf(Q, A, B);
            if (std::abs(Fr - 1) < 0.01) break;
            c.y = Fr < 1 ? c.y * (1 - c.r) : c.y * (1 + c.r);
            if (crossed(Fr, c.Fp)) c.r /= 2;
            c.Fp = Fr;
            if (c.y >= p.Height) break;
            if (it == kMaxCriticalDepthSteps) {
                boundReached();
                break;
            }
        }
        y = c.y;
    }

    if (customTable && !sediment && p.Height > y) {
        const CutTable t = cutTable(model::PipeShapes[p.ShapeNo]);
        CriticalSearch c{y};
        for (int it = 1;; ++it) {
            const TableCut cut = tableAt(t, c.y);
            const double Fr = froudeOf(Q, cut.A, cut.B);
            if (std::abs(Fr - 1) < 0.01) break;
            if (crossed(Fr, c.Fp)) c.r /= 2;
            c.y = Fr < 1 ? c.y * (1 - c.r) : c.y * (1 + c.r);
            c.Fp = Fr;
            if (c.y >= p.Height) break;
            if (it == kMaxCriticalDepthSteps) {
                boundReached();
                break;
            }
        }
        y = c.y;
    }

    if (sediment) {
        const double sed = p.SedimentDepth;
        const CutTable t = cutTable(model::PipeSedShapes[p.SedShapeNo]);
        CriticalSearch c{sed + 0.05 * (p.Height - sed)};
        for (int it = 1;; ++it) {
            const TableCut cut = tableAt(t, c.y);
            const double Fr = froudeOf(Q, cut.A, cut.B);
            if (std::abs(Fr - 1) < 0.01) break;
            if (crossed(Fr, c.Fp)) c.r /= 2;
            c.y = Fr < 1 ? c.y * (1 - c.r) : c.y * (1 + c.r);
            if (c.y <= sed) {
                c.r /= 2;
                c.y = sed + c.r * sed;
            }
            c.Fp = Fr;
            // The search may pass through cut levels: every level evaluates
            // safely, so only the height ends it early.
            if (c.y >= p.Height - sed) break;
            if (it == kMaxCriticalDepthSteps) {
                boundReached();
                break;
            }
        }
        y = c.y;
    }

    return std::min(y, p.Height);
}

} // namespace

} // namespace corvane::engine
