// The concrete codes and the material table of the network.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LinkTestSupport.h"
#include "base/Cp1252.h"
#include "project/PipeMaterials.h"

using namespace corvane;
using namespace corvane::project;
using model::PipeMaterials;

TEST(PipeMaterials, ConcreteCodesAreTheNineteenLowerCasedCodes) {
    const std::vector<std::string> expected = {
        "ac",     "br-cp",     "br-gu", "co",    "conc",  "concrete", "concrete (normal)", "concrete (normal) mouse",
        "concrete (smooth)", "beton", "betong", "concoffer", "is-cp", "rc", "rcp", "srcp", "tunnl", "vc-cp", "vc-rc"};
    // FillConcreteCodes runs twice here, yet the list must still hold exactly the nineteen codes,
    // so a second fill replaces the list instead of appending to it.
    FillConcreteCodes();
    FillConcreteCodes();
    EXPECT_EQ(ConcreteCodes, expected);
    struct Case {
        const char* material;
        bool concrete;
    };
    // Matching ignores case, so "RCP" and "rcp" are both codes, but it does not trim: "RCP " with
    // a trailing space is not a code. The empty string is not a code either.
    const Case cases[] = {{"Concrete (Normal) MOUSE", true}, {"ConcOffer", true}, {"RCP", true}, {"rcp", true},
                          {"PVC", false}, {"RCP ", false}, {"Concrete", true}, {"", false}};
    for (const Case& c : cases) EXPECT_EQ(isConcreteCode(c.material), c.concrete) << c.material;
}

TEST(PipeMaterials, TheDefaultTableMarksExactlyTheConcreteIdentifiersCorrodible) {
    // The table's corrodible flags are checked against isConcreteCode, so the code list must be
    // filled before the comparison.
    FillConcreteCodes();
    const auto& table = defaultMaterialTable();
    ASSERT_EQ(table.size(), 43u);
    // Each of the 43 rows must be corrodible exactly when its identifier is a concrete code, and
    // no other row may be.
    for (const DefaultMaterial& m : table) EXPECT_EQ(m.corrodible, isConcreteCode(m.id)) << m.id;
    // Rows kept as they stand in the table.
    EXPECT_EQ(table[5].name, "BRICK");
    EXPECT_EQ(table[5].id, "Brick");
    EXPECT_EQ(table[7].name, "BRICK-PELiner");
    EXPECT_EQ(table[7].id, "BR-VC");
    EXPECT_EQ(table[25].id, "Lined Concrete");
    EXPECT_EQ(table[25].kSand, 1e-05);
    EXPECT_EQ(table[42].id, "VC-RC");
}

TEST(PipeMaterials, TheNetworkMarksItsMaterialsAndAddsTheMissingOnesOnce) {
    struct Case {
        std::vector<std::string> materials;
        std::vector<std::size_t> used;      // default rows marked
        std::vector<std::string> added;     // appended rows, in order
    };
    // Repeats that differ only in case add one row: the three spellings of "Clay Brick" give a
    // single "Clay Brick" row, spelled as first seen. An empty material is still appended as a row
    // of its own.
    const Case cases[] = {
        {{"RCP", "rcp", "PVC"}, {28, 30}, {}},
        {{"Clay Brick", "Clay Brick", "clay brick"}, {}, {"Clay Brick"}},
        {{"Concrete (Normal) MOUSE", "Steel", "Ductile"}, {34}, {"Concrete (Normal) MOUSE", "Ductile"}},
        {{""}, {}, {""}},
        {{"brick"}, {5}, {}}, // matched against the identifier, not the name
    };
    for (const Case& c : cases) {
        // The model is reset for every case, so rows appended by an earlier case cannot carry over
        // into the size check.
        linktest::resetModel();
        linktest::makeNetwork(c.materials.size());
        for (std::size_t i = 0; i < c.materials.size(); ++i) linktest::pipeAt(i).PipeMaterial.assign(c.materials[i]);
        FillDefaultPipeMaterials();
        // The table always holds the 43 default rows first, followed by one row for each added
        // material.
        ASSERT_EQ(PipeMaterials.size(), 43 + c.added.size());
        for (std::size_t r = 0; r < 43; ++r) {
            const bool used = std::find(c.used.begin(), c.used.end(), r) != c.used.end();
            EXPECT_EQ(bool(PipeMaterials[r].MaterialInNet), used) << "row " << r;
            // Default rows keep their identifier and kSand from defaultMaterialTable. Only the
            // MaterialInNet flag depends on the network.
            EXPECT_EQ(PipeMaterials[r].ID.str(), defaultMaterialTable()[r].id);
            EXPECT_EQ(PipeMaterials[r].kSand, defaultMaterialTable()[r].kSand);
        }
        for (std::size_t k = 0; k < c.added.size(); ++k) {
            const auto& row = PipeMaterials[43 + k];
            EXPECT_EQ(row.name.str(), c.added[k]);
            EXPECT_EQ(row.ID.str(), c.added[k]);
            // An appended row takes its name and identifier from the pipe's material text. Its
            // kSand is 0.0001, which is compared exactly.
            EXPECT_EQ(row.kSand, 0.0001);
            EXPECT_FALSE(row.Corrodible) << "corrodibility comes from the concrete codes, not from this table";
            EXPECT_TRUE(row.MaterialInNet);
        }
    }
}
