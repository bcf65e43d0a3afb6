#pragma once
// The material codes that make a pipe corrodible concrete, and the material
// table of the network: a default table of 43 materials, extended by every
// material of the network that the table lacks.
#include <string>
#include <string_view>
#include <vector>

namespace corvane::project {

// The concrete codes, lower case (19 entries after FillConcreteCodes).
extern std::vector<std::string>& ConcreteCodes; // member of ProjectState

// Sets ConcreteCodes to the 19 codes, each lower-cased, in their order.
void FillConcreteCodes();

// True when the lower-cased material equals one of ConcreteCodes.
bool isConcreteCode(std::string_view material);

// One row of the default material table.
struct DefaultMaterial {
    std::string_view name;
    std::string_view id;
    double kSand; // m
    bool corrodible;
};

// The 43 rows of the default material table, in table order.
const std::vector<DefaultMaterial>& defaultMaterialTable();

// Rebuilds PipeMaterials from the default table, marks the rows the network
// uses (a pipe's material matched against the row's ID without regard to
// letter case) and appends every material the table lacks, once, in the order
// of first use.
void FillDefaultPipeMaterials();

} // namespace corvane::project
