#include "engine/quality/SolvePH.h"

#include <algorithm>
#include <cmath>

#include "engine/numerics/Numerics.h"
#include "model/ParSetRecord.h"

namespace corvane::engine {

namespace {

// The parameter entry defaultpH.
constexpr int kDefaultPHEntry = 204;

// Molar masses that turn the state's mass concentrations into mol/L
// (g/m3 / (g/mol x 1000 L/m3)); acetate is counted as COD.
constexpr double kAcetateCODPerMol = 63500.0;
constexpr double kSulfurPerMol = 32000.0;
constexpr double kNitrogenPerMol = 14000.0;
constexpr double kMagnesiumPerMol = 24305.0;

// The dissociation constants, read once per call.
struct Constants {
    double carbonic1, carbonic2;
    double acetic1;
    double sulfide1, sulfide2;
    double phosphate1, phosphate2, phosphate3;
    double ammonium1, amino1, hydrogenSulfate1, nitric1;
};

Constants readConstants() {
    const auto& k = model::ParSetRecord.DissociationConsts;
    return {k[0][model::kCarbonicAcid], k[1][model::kCarbonicAcid],   k[0][model::kAceticAcid],
            k[0][model::kHydrogenSulfide], k[1][model::kHydrogenSulfide], k[0][model::kPhosphate],
            k[1][model::kPhosphate],     k[2][model::kPhosphate],     k[0][model::kAmmonia],
            k[0][model::kAminoGroups],   k[0][model::kSulfuricAcid],  k[0][model::kNitricAcid]};
}

// Speciates every acid-base system at H = s.MolH and returns the charge
// balance (positive: too many cations, so too many hydrogen ions).
double speciateAndBalance(StateVector& s, const Constants& k) {
    const double h = s.MolH;
    double x = s.HnCO2tot / (h * h + k.carbonic1 * h + k.carbonic1 * k.carbonic2);
    s.MolH2CO3 = x * h * h;
    s.MolHCO3 = x * k.carbonic1 * h;
    s.MolCO3 = x * k.carbonic1 * k.carbonic2;

    s.MolActot = s.SA / kAcetateCODPerMol;
    x = s.MolActot / (h + k.acetic1);
    s.MolHAc = x * h;
    s.MolAc = x * k.acetic1;

    s.MolStot = s.SH2Sdisw / kSulfurPerMol;
    x = s.MolStot / (h * h + k.sulfide1 * h + k.sulfide1 * k.sulfide2);
    s.MolH2S = x * h * h;
    s.MolHS = x * k.sulfide1 * h;
    s.MolS = x * k.sulfide1 * k.sulfide2;

    x = s.HnPO4tot / (h * h * h + k.phosphate1 * h * h + k.phosphate1 * k.phosphate2 * h +
                      k.phosphate1 * k.phosphate2 * k.phosphate3);
    s.MolH3PO4 = x * h * h * h;
    s.MolH2PO4 = x * k.phosphate1 * h * h;
    s.MolHPO4 = x * k.phosphate1 * k.phosphate2 * h;
    s.MolPO4 = x * k.phosphate1 * k.phosphate2 * k.phosphate3;

    x = s.HnNH3tot / (h + k.ammonium1);
    s.MolNH4 = x * h;
    s.MolNH3 = x * k.ammonium1;

    x = s.HnAmitot / (h + k.amino1);
    s.MolHAmi = x * h;
    s.MolAmi = x * k.amino1;

    s.MolSO4tot = s.SSO4 / kSulfurPerMol;
    x = s.MolSO4tot / (h + k.hydrogenSulfate1);
    s.MolHSO4 = x * h;
    s.MolSO4 = x * k.hydrogenSulfate1;

    s.MolNO3tot = s.SNO3 / kNitrogenPerMol;
    x = s.MolNO3tot / (h + k.nitric1);
    s.MolHNO3 = x * h;
    s.MolNO3 = x * k.nitric1;

    s.MolMg = s.SMg / kMagnesiumPerMol;

    // The amino groups count with their deprotonated form as one negative
    // charge; their protonated form carries none in the balance.
    return (s.Scat + s.MolNH4 + s.MolH + 2 * s.MolMg) - s.San -
           (s.MolOH + 2 * s.MolCO3 + s.MolHCO3 + s.MolAc + 2 * s.MolS + s.MolHS + 3 * s.MolPO4 + 2 * s.MolHPO4 +
            s.MolH2PO4 + s.MolAmi + 2 * s.MolSO4 + s.MolHSO4 + s.MolNO3);
}

// Two lanes of doubles: each operation is the scalar operation in each lane
// (the processor's paired division, IEEE-exact per lane).
using Pair = double __attribute__((vector_size(16)));

// The charged species of the balance at one H.
struct Charges {
    double co3, hco3, ac, s2, hs, po4, hpo4, h2po4, nh4, ami, so4, hso4, no3;
};

// The two sides of the balance: the positive charges and the negative ones.
struct Sides {
    double positive, negative;
};

// The charge balance of the search: the same arithmetic as
// speciateAndBalance, without storing the species. The totals are formed once
// (they do not change while the search runs), products of two constants are
// taken once, and the divisions of the acid-base systems run in pairs. Every
// operation is the one speciateAndBalance performs, so the balance at an H is
// exactly its balance there; the species are stored once, at the end.
class ChargeBalance {
public:
    ChargeBalance(const StateVector& s, const Constants& k)
        : m_k(k), m_cations(s.Scat), m_anions(s.San), m_magnesium(s.SMg / kMagnesiumPerMol) {
        m_totals1 = Pair{s.HnCO2tot, s.SH2Sdisw / kSulfurPerMol};
        m_first1 = Pair{k.carbonic1, k.sulfide1};
        m_product1 = Pair{k.carbonic1 * k.carbonic2, k.sulfide1 * k.sulfide2};
        m_phosphate12 = k.phosphate1 * k.phosphate2;
        m_phosphate123 = m_phosphate12 * k.phosphate3;
        m_totals2 = Pair{s.HnPO4tot, s.SA / kAcetateCODPerMol};
        m_totals3 = Pair{s.HnNH3tot, s.HnAmitot};
        m_constants3 = Pair{k.ammonium1, k.amino1};
        m_totals4 = Pair{s.SSO4 / kSulfurPerMol, s.SNO3 / kNitrogenPerMol};
        m_constants4 = Pair{k.hydrogenSulfate1, k.nitric1};
        const double totals[] = {m_totals1[0], m_totals1[1], m_totals2[0], m_totals2[1], m_totals3[0],
                                 m_totals3[1], m_totals4[0], m_totals4[1], m_magnesium};
        m_monotone = std::isfinite(m_cations) && std::isfinite(m_anions);
        for (const double t : totals) m_monotone = m_monotone && t >= 0 && std::isfinite(t);
        for (const double c : {k.carbonic1, k.carbonic2, k.acetic1, k.sulfide1, k.sulfide2, k.phosphate1, k.phosphate2,
                               k.phosphate3, k.ammonium1, k.amino1, k.hydrogenSulfate1, k.nitric1})
            m_monotone = m_monotone && c >= 0 && std::isfinite(c);
    }

    // The balance at H = h with OH = oh, as speciateAndBalance computes it.
    double operator()(double h, double oh) const {
        const Charges c = charges(h);
        return (m_cations + c.nh4 + h + 2 * m_magnesium) - m_anions -
               (oh + 2 * c.co3 + c.hco3 + c.ac + 2 * c.s2 + c.hs + 3 * c.po4 + 2 * c.hpo4 + c.h2po4 + c.ami +
                2 * c.so4 + c.hso4 + c.no3);
    }

    // Its two sides, each a sum of non-negative terms (when monotone()).
    Sides sides(double h, double oh) const {
        const Charges c = charges(h);
        const double positive = std::max(m_cations, 0.0) + std::max(-m_anions, 0.0) + c.nh4 + h + 2 * m_magnesium;
        const double negative = std::max(m_anions, 0.0) + std::max(-m_cations, 0.0) + oh + 2 * c.co3 + c.hco3 + c.ac +
                                2 * c.s2 + c.hs + 3 * c.po4 + 2 * c.hpo4 + c.h2po4 + c.ami + 2 * c.so4 + c.hso4 +
                                c.no3;
        return {positive, negative};
    }

    // Every total and constant is finite and not negative: then every
    // positive charge grows with H and every negative one falls.
    bool monotone() const { return m_monotone; }

private:
    Charges charges(double h) const {
        const Constants& k = m_k;
        const Pair hh = {h, h};
        // Carbonic acid and hydrogen sulfide: x = c / (H^2 + K1 H + K1 K2).
        const Pair x1 = m_totals1 / (hh * hh + m_first1 * hh + m_product1);
        // Phosphoric acid: x = c / (H^3 + K1 H^2 + K1 K2 H + K1 K2 K3); acetic acid: x = c / (H + K1).
        const Pair d2 = {h * h * h + k.phosphate1 * h * h + m_phosphate12 * h + m_phosphate123, h + k.acetic1};
        const Pair x2 = m_totals2 / d2;
        // Ammonium and amino groups; hydrogen sulfate and nitric acid.
        const Pair x3 = m_totals3 / (hh + m_constants3);
        const Pair x4 = m_totals4 / (hh + m_constants4);
        Charges c;
        c.co3 = x1[0] * k.carbonic1 * k.carbonic2;
        c.hco3 = x1[0] * k.carbonic1 * h;
        c.s2 = x1[1] * k.sulfide1 * k.sulfide2;
        c.hs = x1[1] * k.sulfide1 * h;
        c.h2po4 = x2[0] * k.phosphate1 * h * h;
        c.hpo4 = x2[0] * k.phosphate1 * k.phosphate2 * h;
        c.po4 = x2[0] * k.phosphate1 * k.phosphate2 * k.phosphate3;
        c.ac = x2[1] * k.acetic1;
        c.nh4 = x3[0] * h;
        c.ami = x3[1] * k.amino1;
        c.hso4 = x4[0] * h;
        c.so4 = x4[0] * k.hydrogenSulfate1;
        c.no3 = x4[1] * k.nitric1;
        return c;
    }

    const Constants& m_k;
    double m_cations, m_anions, m_magnesium;
    Pair m_totals1, m_first1, m_product1;
    double m_phosphate12, m_phosphate123;
    Pair m_totals2, m_totals3, m_constants3, m_totals4, m_constants4;
    bool m_monotone = false;
};

// Where the balance of the search has a sign known without computing it.
//
// The positive charges P(H) grow with H and the negative ones N(H) fall, so
// the exact balance P - N grows with H. The balance as computed differs from
// the exact one by at most a few dozen roundings of P + N (every species is a
// handful of products and one quotient, and the sums add up to 20 terms);
// kNoise bounds that by a factor of some hundreds. Where N(H) (1 - kNoise) >
// P(H) (1 + kNoise), the computed balance is below 0 at H and at every lower
// H (where N is larger and P smaller); where P (1 - kNoise) > N (1 + kNoise),
// it is above 0 there and at every higher H. A bracket [below, above] tight
// around the root, each end certified so (with the roundings of the sides
// themselves counted once more), gives the search the sign of every pass
// outside it without the pass: the very sign the balance would have given,
// so the search visits the same H and ends at the same one.
//
// Within [kLowest, kHighest] no species overflows and no division fails, so a
// pass left out raises no failure flag either.
constexpr double kNoise = 1e-12;
constexpr double kLowest = 1e-100;
constexpr double kHighest = 1e100;

struct KnownSigns {
    bool valid = false;
    double below = 0, above = 0; // the balance is < 0 at H <= below and > 0 at H >= above
    // -1, 1, or 0 where the sign is not known; computed without branches (a
    // search's passes fall on either side without a pattern).
    int signAt(double h) const {
        const bool inRange = (h >= kLowest) & (h <= kHighest);
        return static_cast<int>(valid & inRange & (h >= above)) - static_cast<int>(valid & inRange & (h <= below));
    }
};

bool certainlyNegative(const Sides& s) {
    return s.negative * (1 - kNoise) * (1 - kNoise) > s.positive * (1 + kNoise) * (1 + kNoise);
}
bool certainlyPositive(const Sides& s) {
    return s.positive * (1 - kNoise) * (1 - kNoise) > s.negative * (1 + kNoise) * (1 + kNoise);
}

// Finds the root near `h0` by the secant rule and certifies a bracket around
// it. Leaves the failure flags as they were.
KnownSigns findKnownSigns(const ChargeBalance& balance, double kw, double h0) {
    KnownSigns known;
    if (!balance.monotone() || !(kw > 0) || !std::isfinite(kw) || !(h0 >= kLowest && h0 <= kHighest)) return known;
    const int flags = raisedFlags();
    auto at = [&](double h) { return balance(h, kw / h); };
    double hPrevious = h0, fPrevious = at(h0);
    double h = h0 * (fPrevious > 0 ? 1 - 1e-6 : 1 + 1e-6), f = at(h);
    bool found = std::isfinite(fPrevious) && std::isfinite(f);
    for (int i = 0; found && i < 60 && f != 0 && f != fPrevious; ++i) {
        // A step of at most a factor 4 either way.
        const double next = std::clamp(h - f * (h - hPrevious) / (f - fPrevious), h / 4, h * 4);
        const bool close = std::fabs(next - h) < 1e-9 * h;
        hPrevious = h;
        fPrevious = f;
        h = next;
        if (close) break;
        if (!(h >= kLowest && h <= kHighest)) found = false;
        else f = at(h);
        found = found && std::isfinite(f);
    }
    if (found) {
        // Any certified bracket gives the search the same path; a tighter one
        // only spares it a pass or two near the root. In buffered wastewater
        // the balance changes less than its own rounding over a relative
        // 1e-8 of H, so a bracket that tight is hardly ever certified and
        // trying it would cost more than the passes it spares.
        for (const double width : {1e-6, 1e-4}) {
            const double below = h * (1 - width), above = h * (1 + width);
            if (below >= kLowest && above <= kHighest && certainlyNegative(balance.sides(below, kw / below)) &&
                certainlyPositive(balance.sides(above, kw / above))) {
                known = {true, below, above};
                break;
            }
        }
    }
    setRaisedFlags(flags);
    return known;
}

} // namespace

void SolvePH(RunContext& run) {
    StateVector& s = run.state;
    if (!model::ParSetRecord.DopH) {
        s.pH = model::ParSetRecord.Entries[kDefaultPHEntry].Mean;
        return;
    }
    const Constants k = readConstants();

    const ChargeBalance balanceAt(s, k);
    s.MolH = powerOfTen(-s.pH);
    s.MolOH = s.Kw / s.MolH;
    const KnownSigns known = findKnownSigns(balanceAt, s.Kw, s.MolH);
    // The species of the last H the search visited.
    auto speciateLast = [&] {
        s.MolOH = s.Kw / s.MolH;
        speciateAndBalance(s, k);
    };
    // The search runs on a local H, stored back where a balance or the end
    // needs it.
    double h = s.MolH;
    double step = 0.0;
    bool first = true;
    for (int pass = 0;; ++pass) {
        if (pass == kMaxPHPasses) {
            s.MolH = h;
            speciateLast();
            throw ArithmeticFailure("SolvePH: the charge balance has no solution");
        }
        h = h * (1.0 + step); // the first pass evaluates the start unchanged
        // A pass with a known sign needs neither OH nor the balance.
        const int sign = known.signAt(h);
        double balance = sign;
        if (sign == 0) {
            s.MolH = h;
            s.MolOH = s.Kw / h;
            balance = balanceAt(h, s.MolOH);
            if (!std::isfinite(balance)) {
                speciateLast();
                throw ArithmeticFailure("SolvePH: the charge balance is not a number");
            }
        }
        if (first) {
            step = balance > 0 ? -0.2 : 0.2;
            first = false;
        }
        // A step towards the side of the balance's sign is halved and
        // reversed (written as one selection: the signs alternate without a
        // pattern, which a branch would keep guessing wrong). Halving and
        // multiplying by 0.5 are the same exact operation.
        const bool reverse = ((step > 0) & (balance > 0)) | ((step < 0) & (balance < 0));
        step *= reverse ? -0.5 : 1.0;
        if (std::fabs(step) < 1e-6) break;
    }
    s.MolH = h;
    speciateLast();
    s.pH = -std::log10(s.MolH);
}

} // namespace corvane::engine
