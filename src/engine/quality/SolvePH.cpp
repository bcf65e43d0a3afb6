#include "engine/quality/SolvePH.h"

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

} // namespace

void SolvePH(RunContext& run) {
    StateVector& s = run.state;
    if (!model::ParSetRecord.DopH) {
        s.pH = model::ParSetRecord.Entries[kDefaultPHEntry].Mean;
        return;
    }
    const Constants k = readConstants();

    s.MolH = Power(10.0, -s.pH);
    s.MolOH = s.Kw / s.MolH;
    double step = 0.0;
    bool first = true;
    for (int pass = 0;; ++pass) {
        if (pass == kMaxPHPasses) throw ArithmeticFailure("SolvePH: the charge balance has no solution");
        s.MolH = s.MolH * (1.0 + step); // the first pass evaluates the start unchanged
        s.MolOH = s.Kw / s.MolH;
        const double balance = speciateAndBalance(s, k);
        if (!std::isfinite(balance)) throw ArithmeticFailure("SolvePH: the charge balance is not a number");
        if (first) {
            step = balance > 0 ? -0.2 : 0.2;
            first = false;
        }
        if (step > 0 && balance > 0) step = -step / 2;
        if (step < 0 && balance < 0) step = -step / 2;
        if (std::fabs(step) < 1e-6) break;
    }
    s.pH = -std::log10(s.MolH);
}

} // namespace corvane::engine
