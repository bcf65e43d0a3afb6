#pragma once
// The components of the matter file: the keywords that name them, the field of
// a pipe's start state (VarParCstartType) and of its record of given
// components (PipeVarType) that each fills, the conversion of a value on its
// way (by the component's class), the split of a total COD into its fourteen
// components, and the copy of the last step into the slot after it.
//
// Units: a value is multiplied by its unit's factor (masses per volume to
// g/m3, moles per volume to mol/L, gas contents to ppm, loads to g/s or mol/s);
// a value in a load unit becomes a concentration by division by the node's
// intake flow of the step. A unit that is not in the table counts as a
// concentration with factor 1.
#include <cstddef>
#include <span>
#include <string_view>

#include "base/ShortStr.h"
#include "model/ParSetRecord.h"
#include "model/RunRecords.h"

namespace corvane::project {

enum class MatterUnitKind { Concentration, Load };

struct MatterUnit {
    std::string_view word; // lower case
    double factor;
    MatterUnitKind kind;
};
std::span<const MatterUnit> matterUnits();
// The unit whose word equals the lower-cased `unitCell` as a whole; factor 1
// and a concentration when none does.
MatterUnit matterUnitOf(std::string_view unitCell);

// How a component's value is stored.
enum class MatterClass {
    Standard,        // v*f, or v*f/Q for a load
    Gas,             // v*f whatever the unit's kind (partial pressures in ppm)
    PH,              // v as written
    MethylMercaptan, // as standard after v / 0.429553264604811 (g to gCOD)
    MolarTotal,      // g/m3, mg/l and g/l become mol/L by the molar mass, then standard
    CodSplit,        // the total COD shared among the fourteen COD components
};

// One row of the component table.
struct MatterComponent {
    std::span<const std::string_view> keywords; // lower case
    double model::VarParCstartType::*state;     // nullptr for the COD split
    base::DelphiBool model::PipeVarType::*flag;
    double model::PipeVarType::*average;        // nullptr for the COD split
    MatterClass kind;
    double molarMass; // g/mol of the molar totals (N or P), else 0
};
std::span<const MatterComponent> matterComponents();
// The row of a lower-cased keyword (matched exactly), or nullptr.
const MatterComponent* matterComponentOf(std::string_view lowerKeyword);

// One of the fourteen components a total COD is split into, with the
// parameter entry whose Mean is its weight.
struct CodComponent {
    double model::VarParCstartType::*state;
    base::DelphiBool model::PipeVarType::*flag;
    double model::PipeVarType::*average;
    int entry;
    bool inWeightSum; // the methyl mercaptan weight is not summed
};
std::span<const CodComponent> codComponents();
// W: the sum of the thirteen summed COD weights of `par` as they stand.
double codWeightSum(const model::ParSetRecordT& par);

// One value of a matter line for one pipe and step: the step value v, the
// line's average a, the unit's factor and kind, the lower-cased unit cell, the
// node's intake in this step (above 0) and in step 0, and the COD weight sum.
struct MatterValue {
    double v = 0;
    double a = 0;
    double factor = 1;
    MatterUnitKind kind = MatterUnitKind::Concentration;
    std::string_view lowerUnit;
    double intake = 0;      // Q of the step, m3/s
    double intakeStep0 = 0; // Q of step 0, m3/s
    double codWeights = 0;  // W
};

// Stores `c` for `pipe` in slot `step`: the state field of the step, the
// average when the step is 0, the flag. The COD split needs W != 0 (the caller
// skips it otherwise).
void storeMatterComponent(const MatterComponent& c, std::size_t pipe, std::size_t step, const MatterValue& value,
                          const model::ParSetRecordT& par);

// After the whole file: for every pipe, every component that some step stored
// (its flag, or for the COD components also CODtotLoaded) is copied from the
// last step into the slot after it (slot nSteps).
void extendMatterIntoLastSlot();

} // namespace corvane::project
