/*
 * Builds the concrete code list and the network's pipe material table, both kept in shared lists.
 * FillConcreteCodes fills ConcreteCodes with the 19 built-in codes, lower-cased, and
 * isConcreteCode looks a lower-cased material up in that list, so it finds nothing before
 * FillConcreteCodes has run. FillDefaultPipeMaterials rebuilds PipeMaterials from the 43-row
 * default table and then walks the network's pipes: it marks each row whose ID matches a pipe's
 * material, ignoring letter case, and appends one row for each material the table lacks.
 */
#include "project/PipeMaterials.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

#include "base/Cp1252.h"
#include "model/Globals.h"

namespace corvane::project {


namespace {

// The codes as written here; FillConcreteCodes lower-cases them, so their letter case has no
// effect on matching.
constexpr std::string_view kConcreteCodes[] = {
    "AC",          "BR-CP",      "BR-GU", "CO",   "CONC", "CONCRETE", "Concrete (Normal)",
    "Concrete (Normal) MOUSE", "Concrete (Smooth)", "Beton", "Betong", "ConcOffer", "IS-CP",
    "RC",          "RCP",        "SRCP",  "TUNNL", "VC-CP", "VC-RC",
};
// Keeps the array in step with the count of 19 that the header promises.
static_assert(std::size(kConcreteCodes) == 19);

} // namespace

void FillConcreteCodes() {
    // Cleared first, so calling it again leaves the 19 codes rather than a doubled list.
    ConcreteCodes.clear();
    for (const std::string_view code : kConcreteCodes) ConcreteCodes.push_back(base::asciiLower(code));
}

bool isConcreteCode(std::string_view material) {
    // Both sides are lower-cased, so "Conc" becomes "conc" and equals the stored "conc" from
    // "CONC".
    const std::string lower = base::asciiLower(material);
    for (const std::string& code : ConcreteCodes)
        if (lower == code) return true;
    return false;
}

const std::vector<DefaultMaterial>& defaultMaterialTable() {
    // A function-local static, built once on the first call and shared by every caller after that.
    // kSand is in metres, and several names appear twice under different IDs, as with
    // "BRICK-PELiner" for BR-PE and BR-VC.
    static const std::vector<DefaultMaterial> table = {
        {"ASBESTOS Cement", "AC", 0.0001, true},
        {"Brick", "BR", 0.001, false},
        {"BRICK-CIPL Cast in Place Pipe", "BR-CP", 0.0001, true},
        {"BRICK-DIP", "BR-DI", 0.0001, false},
        {"BRICK-Gunite/sprayed mortar", "BR-GU", 0.0001, true},
        {"BRICK", "Brick", 0.001, false},
        {"BRICK-PELiner", "BR-PE", 1e-05, false},
        {"BRICK-PELiner", "BR-VC", 1e-05, false},
        {"Cast Iron Pipe", "CI", 0.0001, false},
        {"Cast Iron Pipe", "CIP", 0.0001, false},
        {"Cast Iron Pipe/Pe liner", "CI-PE", 1e-05, false},
        {"Cure In Place Pipe", "CIPP", 0.0001, false},
        {"Corregated Metal Pipe", "CMP", 0.0001, false},
        {"Concrete", "CO", 0.0001, true},
        {"Concrete", "CONC", 0.0001, true},
        {"Concrete", "CONCRETE", 0.0001, true},
        {"Ductile Iron", "DI", 0.0001, false},
        {"Ductile Iron", "DIP", 0.0001, false},
        {"FG-Fiberglass or Hobas", "FG", 1e-05, false},
        {"High Density PE", "HDPE", 1e-05, false},
        {"ISP-CIPP", "IS-CP", 0.0001, true},
        {"ISP-Iron Stone Pipe", "ISP", 0.0001, false},
        {"ISP-PEPipe sliplined", "IS-PE", 0.0001, false},
        {"ISP-PVC", "IS-PV", 1e-05, false},
        {"Polyethylene", "PE", 1e-05, false},
        {"Lined concrete", "Lined Concrete", 1e-05, false},
        {"Polyethylene", "PEP", 1e-05, false},
        {"Perforated VCP", "PRFVC", 1e-05, false},
        {"Polyvinyl Chloride", "PVC", 1e-05, false},
        {"Reinforced Concrete", "RC", 0.0001, true},
        {"Reinforced Concrete", "RCP", 0.0001, true},
        {"RCP-HDPE sliplined", "RC-PE", 1e-05, false},
        {"SRCP-Spun Reinforced Concrete Pipe", "SRCP", 0.0001, true},
        {"Steel", "ST", 0.0001, false},
        {"Steel", "STEEL", 0.0001, false},
        {"Stone", "STONE", 0.001, false},
        {"Concrete Reinforced Tunnel", "TUNNL", 0.0001, true},
        {"Unknown", "UNK", 0.0001, false},
        {"Unknown", "UNKN", 0.0001, false},
        {"Vitrified Clay", "VC", 0.0001, false},
        {"VCP-CIPL", "VC-CP", 0.0001, true},
        {"Vitrified Clay", "VCP", 0.0001, false},
        {"VCP-RCP", "VC-RC", 0.0001, true},
    };
    return table;
}

void FillDefaultPipeMaterials() {
    using model::PipeMaterials;
    PipeMaterials.clear();
    // Rows by lower-cased identifier; every row that matches a pipe's material is marked.
    std::unordered_map<std::string, std::vector<std::size_t>> rowsById;
    for (const DefaultMaterial& m : defaultMaterialTable()) {
        model::PipeMaterialTypes row{};
        row.name.assign(m.name);
        row.ID.assign(m.id);
        row.kSand = m.kSand;
        row.Corrodible = m.corrodible;
        row.MaterialInNet = false;
        // The index is taken before push_back, so it is the position the row is about to occupy.
        // Each key holds a list, so a material whose ID matches more than one row marks all of
        // them.
        rowsById[base::asciiLower(row.ID.view())].push_back(PipeMaterials.size());
        PipeMaterials.push_back(row);
    }
    // The smaller of the two counts, so a record that claims more pipes than the layout holds
    // never reads past its end.
    const std::size_t nPipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    for (std::size_t i = 0; i < nPipes; ++i) {
        const std::string_view material = model::PipeLayout[i].PipeMaterial.view();
        const std::string key = base::asciiLower(material);
        const auto it = rowsById.find(key);
        if (it != rowsById.end()) {
            for (const std::size_t r : it->second) PipeMaterials[r].MaterialInNet = true;
            continue;
        }
        // A material the table lacks gets a row with its own text as both name and ID, the default
        // roughness 0.0001 and no corrosion, already marked as in the network.
        model::PipeMaterialTypes row{};
        row.name.assign(material);
        row.ID.assign(material);
        row.kSand = 0.0001;
        row.Corrodible = false;
        row.MaterialInNet = true;
        // Registering the new row means a later pipe whose material is "CLAY" after "Clay" matches
        // it. No second row is added, and the row keeps the first spelling.
        rowsById[base::asciiLower(row.ID.view())].push_back(PipeMaterials.size());
        PipeMaterials.push_back(row);
    }
}

} // namespace corvane::project
