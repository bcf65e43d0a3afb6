// The repairs that complete missing invert levels and sizes from the pipes at
// a node visit only the pipes next to a change. They are held here against a
// literal transcription of the passes over all pipes, on random networks with
// incomplete rows, and must give the same values.
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "model/Globals.h"
#include "model/SortedNameList.h"
#include "project/NetworkCheck.h"

using namespace corvane;
using model::PipeLayoutType;

namespace {

// Names are compared case-folded, so "n3" and "N3" are one node.
std::string fold(const base::ShortStr<50>& s) { return model::SortedNameList::foldCase(s.view()); }

// One pass over every pipe for the missing levels, as the repair is defined.
bool literalLevelPass(std::vector<PipeLayoutType>& pipes) {
    // For each missing end level, all other pipes at that node are scanned: a pipe's upstream
    // level overwrites the value, and a downstream level is taken only if nothing is set yet or if
    // it is lower. So a node with A up 3 then B down 2 gives 2, and B then A gives 3. Values
    // filled earlier in the pass are seen later in the same pass.
    const std::size_t n = pipes.size();
    bool changed = false;
    for (std::size_t i = 0; i < n; ++i) {
        PipeLayoutType& p = pipes[i];
        for (const bool upEnd : {true, false}) {
            double& level = upEnd ? p.UpZ : p.DwZ;
            base::DelphiBool& loaded = upEnd ? p.UpZLoaded : p.DwZLoaded;
            if (loaded) continue;
            const std::string node = fold(upEnd ? p.UpNodeName : p.DwNodeName);
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i) continue;
                const PipeLayoutType& o = pipes[j];
                if (fold(o.UpNodeName) == node && o.UpZLoaded) {
                    level = o.UpZ;
                    loaded = true;
                }
                if (fold(o.DwNodeName) == node && o.DwZLoaded) {
                    if (!loaded) {
                        level = o.DwZ;
                        loaded = true;
                    } else if (o.DwZ < level) {
                        level = o.DwZ;
                    }
                }
            }
            // The check at the top skips ends that were already loaded, so this is true only when
            // this pass filled the end.
            changed = changed || loaded;
        }
    }
    for (PipeLayoutType& p : pipes) {
        // A length of zero or less becomes 1.0 whether or not it was loaded, and it is not flagged
        // as loaded.
        if (p.Length <= 0) {
            p.Length = 1.0;
            changed = true;
        }
        if (!p.UpZLoaded && p.DwZLoaded && p.LengthLoaded && p.SlopeLoaded) {
            // For example DwZ 5.0, Length 10 and Slope 0.001 give UpZ 5.01.
            p.UpZ = p.DwZ + p.Length * p.Slope;
            p.UpZLoaded = true;
            changed = true;
        }
        if (!p.DwZLoaded && p.UpZLoaded && p.LengthLoaded && p.SlopeLoaded) {
            p.DwZ = p.UpZ - p.Length * p.Slope;
            p.DwZLoaded = true;
            changed = true;
        }
        if (!p.SlopeLoaded && p.UpZLoaded && p.DwZLoaded && p.LengthLoaded) {
            p.Slope = (p.UpZ - p.DwZ) / p.Length;
            p.SlopeLoaded = true;
            changed = true;
        }
    }
    return changed;
}

bool literalSizePass(std::vector<PipeLayoutType>& pipes) {
    const std::size_t n = pipes.size();
    bool filled = false;
    for (std::size_t i = 0; i < n; ++i) {
        PipeLayoutType& p = pipes[i];
        // Only a pipe with some dimension at zero is visited, and only its zero dimensions are
        // filled.
        if (p.Di != 0 && p.Width != 0 && p.Height != 0) continue;
        double sum[3] = {0, 0, 0};
        int count[3] = {0, 0, 0};
        // Neighbours are gathered at both end nodes, so a pipe touching both of them, or a pipe
        // whose two ends share a name, counts twice in the mean.
        for (const std::string& node : {fold(p.UpNodeName), fold(p.DwNodeName)})
            for (std::size_t j = 0; j < n; ++j) {
                if (j == i) continue;
                const PipeLayoutType& o = pipes[j];
                if (fold(o.UpNodeName) != node && fold(o.DwNodeName) != node) continue;
                const double v[3] = {o.Di, o.Width, o.Height};
                for (int k = 0; k < 3; ++k)
                    if (v[k] > 0) sum[k] += v[k], ++count[k];
            }
        double* own[3] = {&p.Di, &p.Width, &p.Height};
        for (int k = 0; k < 3; ++k)
            if (*own[k] == 0 && count[k] > 0) {
                *own[k] = sum[k] / count[k];
                filled = true;
            }
    }
    return filled;
}

// A random network with incomplete rows: node names from a small pool in mixed
// letter case, so that nodes join several pipes and names fold.
std::vector<PipeLayoutType> randomNetwork(std::mt19937& rng, std::size_t n) {
    // The pool of n/2 + 3 names is small, so most nodes join several pipes; for n = 1 there are
    // three names, 0 to 2.
    std::uniform_int_distribution<int> node(0, static_cast<int>(n / 2 + 2));
    std::uniform_real_distribution<double> level(0, 20), size(0.1, 2);
    std::bernoulli_distribution half(0.5), few(0.15);
    std::vector<PipeLayoutType> pipes(n);
    for (auto& p : pipes) {
        const auto name = [&](int k) { return (half(rng) ? "n" : "N") + std::to_string(k); };
        p.UpNodeName = name(node(rng));
        p.DwNodeName = name(node(rng));
        // About 15% of lengths are zero, and LengthLoaded is drawn on its own, so a loaded length
        // may be zero and an unloaded one may be set.
        p.Length = few(rng) ? 0.0 : 10 + level(rng);
        p.LengthLoaded = !few(rng);
        p.Slope = 0.001 * level(rng);
        p.SlopeLoaded = half(rng);
        // Levels are seldom present, so most ends must be filled by the repair.
        p.UpZLoaded = few(rng);
        p.DwZLoaded = few(rng);
        if (p.UpZLoaded) p.UpZ = level(rng);
        if (p.DwZLoaded) p.DwZ = level(rng);
        p.Di = few(rng) ? size(rng) : 0.0;
        p.Width = few(rng) ? size(rng) : 0.0;
        p.Height = few(rng) ? size(rng) : 0.0;
    }
    return pipes;
}

// Only the fields the repairs write are compared, and they must be exactly equal, not merely near.
void expectSame(const std::vector<PipeLayoutType>& a, const std::vector<PipeLayoutType>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].UpZ, b[i].UpZ);
        EXPECT_EQ(a[i].DwZ, b[i].DwZ);
        EXPECT_EQ(bool(a[i].UpZLoaded), bool(b[i].UpZLoaded));
        EXPECT_EQ(bool(a[i].DwZLoaded), bool(b[i].DwZLoaded));
        EXPECT_EQ(a[i].Slope, b[i].Slope);
        EXPECT_EQ(a[i].Length, b[i].Length);
        EXPECT_EQ(a[i].Di, b[i].Di);
        EXPECT_EQ(a[i].Width, b[i].Width);
        EXPECT_EQ(a[i].Height, b[i].Height);
    }
}

TEST(NetworkRepairPasses, SameLevelsAndSizesAsPassesOverAllPipes) {
    // A fixed seed makes the 300 networks the same on every run; their sizes cycle from 1 to 40
    // pipes.
    std::mt19937 rng(20261212);
    for (int round = 0; round < 300; ++round) {
        const std::size_t n = 1 + static_cast<std::size_t>(round % 40);
        const auto network = randomNetwork(rng, n);

        auto literal = network;
        // Each literal pass is repeated until it changes nothing, capped at 4n + 2 level passes
        // and 3n + 1 size passes.
        for (std::size_t pass = 0; pass < 4 * n + 2 && literalLevelPass(literal); ++pass) {
        }
        for (std::size_t pass = 0; pass < 3 * n + 1 && literalSizePass(literal); ++pass) {
        }

        // The repairs work on the global PipeLayout and take the pipe count; levels come before
        // sizes, as in the literal passes.
        model::PipeLayout = network;
        project::completeMissingLevels(n);
        project::completeMissingSizes(n);
        SCOPED_TRACE(round);
        expectSame(literal, model::PipeLayout);
    }
}

TEST(NetworkRepairPasses, AChainAgainstTheFlowIsRepairedEndToEnd) {
    // Pipe k runs from node k to node k + 1 with a given slope; only the outlet
    // pipe has levels, so the levels travel one pipe upstream per pass.
    const std::size_t n = 500;
    std::vector<PipeLayoutType> pipes(n);
    for (std::size_t k = 0; k < n; ++k) {
        pipes[k].UpNodeName = "N" + std::to_string(k);
        pipes[k].DwNodeName = "N" + std::to_string(k + 1);
        pipes[k].Length = 10;
        pipes[k].LengthLoaded = true;
        pipes[k].Slope = 0.001;
        pipes[k].SlopeLoaded = true;
    }
    // Only the last pipe has levels and sizes; every other pipe must get them through the chain.
    pipes.back().UpZLoaded = pipes.back().DwZLoaded = true;
    pipes.back().UpZ = 5.01;
    pipes.back().DwZ = 5.0;
    pipes.back().Di = pipes.back().Width = pipes.back().Height = 0.3;
    model::PipeLayout = pipes;
    project::completeMissingLevels(n);
    project::completeMissingSizes(n);
    for (std::size_t k = 0; k < n; ++k) {
        const auto& p = model::PipeLayout[k];
        EXPECT_TRUE(p.UpZLoaded && p.DwZLoaded);
        // Each pipe rises 10 × 0.001 = 0.01 m, so pipe 498 takes DwZ 5.01 from the outlet pipe's
        // UpZ and gets UpZ 5.02.
        EXPECT_NEAR(p.UpZ, 5.01 + 0.01 * static_cast<double>(n - 1 - k), 1e-9);
        // The diameter reaches each pipe as the mean of its neighbours' positive values, which is
        // always 0.3.
        EXPECT_DOUBLE_EQ(p.Di, 0.3);
    }
}

} // namespace
