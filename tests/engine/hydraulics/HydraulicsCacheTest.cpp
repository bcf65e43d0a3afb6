// The hydraulics cache: the two files written and read back bit for bit in
// their own layouts, reads refused without touching the arrays when the
// counts or the size do not match, the fingerprint of the parameters the
// hydraulics depend on, and a cache hit that leaves the same hydraulics as the
// fresh computation that wrote it.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LatestFirst.h"
#include "NetworkModel.h"
#include "base/Checksum.h"
#include "base/FileIO.h"
#include "base/RecordingMessageSink.h"
#include "engine/hydraulics/BackwaterPass.h"
#include "engine/hydraulics/BackwaterProfile.h"
#include "engine/hydraulics/HydraulicsCache.h"
#include "engine/hydraulics/NetworkHydraulics.h"
#include "engine/hydraulics/Restrictions.h"
#include "support/TempDir.h"

namespace corvane {
namespace {

using engine::HydraulicsCacheState;
using engine::CacheOrigin;
using testing::NetworkModel;
using testing::PipeSpec;

template <class T>
bool sameBytes(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Every field the water file holds, as bytes, for one pipe step.
std::string waterFields(std::size_t p, std::size_t j) {
    const model::WaterHydraulicsType& w = model::WaterHydraulics[p][j];
    std::string s;
    const auto add = [&](const auto& v) { s.append(reinterpret_cast<const char*>(&v), sizeof v); };
    for (double v : {w.Qw, w.Aw, w.Br, w.PeriW, w.y_n, w.Vw, w.h0_Dw, w.h0_Up, w.Fr_Up, w.Fr_Dw, w.VolWater,
                     w.ResidenceTimeW, w.QrestrictionAffected, w.VwaterUnrestricted, w.VwMean, w.dwMean, w.AwMean,
                     w.PeriWMean, w.BrMean})
        add(v);
    for (bool b : {static_cast<bool>(w.HasBW), static_cast<bool>(w.HasSignificantBW),
                   static_cast<bool>(w.RestrictionAffected), static_cast<bool>(w.HydJump),
                   static_cast<bool>(w.IsFlowingFull)})
        add(b);
    add(model::VarParCstart[p][j].time);
    const model::VarParEndType& e = model::VarParEnd[p][j];
    for (double v : {e.TimeW, e.TimeG, e.Qw, e.Qg}) add(v);
    return s;
}

class CacheFilesTest : public NetworkModel {
protected:
    void SetUp() override {
        NetworkModel::SetUp();
        auto& record = model::ProjectSetupRecord;
        record.WaterHydFile.assignUtf8(dir.file("project_hydraulics.wHy"));
        record.GasHydFile.assignUtf8(dir.file("project_hydraulics.gHy"));
        record.FlowFileAge = 45123.25;
        record.HydraulicsStamp = 45123.25;
    }

    // Three pipes, 24 steps, every cached field filled with a value of its own
    // (odd doubles included: -0, a subnormal, infinity, a NaN).
    void fillRandom(std::uint32_t seed) {
        build({{"A", 0, 1}, {"B", 1, 2}, {"C", 2, 3}}, {10, 9.75, 9.5, 9.25}, 24, true);
        std::mt19937_64 rng(seed);
        std::uniform_real_distribution<double> u(-10, 10);
        const double odd[] = {-0.0, 4.9e-324, std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()};
        std::size_t k = 0;
        const auto value = [&]() { return (rng() % 17 == 0) ? odd[k++ % 4] : u(rng); };
        for (std::size_t p = 0; p < 3; ++p) {
            for (std::size_t j = 0; j <= 24; ++j) {
                model::WaterHydraulicsType& w = model::WaterHydraulics[p][j];
                for (double* f : {&w.Qw, &w.Aw, &w.Br, &w.PeriW, &w.y_n, &w.Vw, &w.h0_Dw, &w.h0_Up, &w.Fr_Up, &w.Fr_Dw,
                                  &w.VolWater, &w.ResidenceTimeW, &w.QrestrictionAffected, &w.VwaterUnrestricted,
                                  &w.VwMean, &w.dwMean, &w.AwMean, &w.PeriWMean, &w.BrMean})
                    *f = value();
                w.HasBW = rng() % 2;
                w.HasSignificantBW = rng() % 2;
                w.RestrictionAffected = rng() % 2;
                w.HydJump = rng() % 2;
                w.IsFlowingFull = rng() % 2;
                model::GasHydraulicsType& g = model::GasHydraulics[p][j];
                for (double* f : {&g.Qg, &g.Ag, &g.PeriC, &g.vg, &g.ResidenceTimeG, &g.FlowDivider, &g.AgMean, &g.PeriCMean})
                    *f = value();
                model::VarParCstart[p][j].time = value();
                model::VarParEndType& e = model::VarParEnd[p][j];
                for (double* f : {&e.TimeW, &e.TimeG, &e.Qw, &e.Qg}) *f = value();
            }
        }
    }

    struct Snapshot {
        std::vector<std::string> water;
        std::vector<model::GasHydraulicsType> gas;
    };
    static Snapshot snapshot(std::size_t columns) {
        Snapshot s;
        for (std::size_t p = 0; p < pipes(); ++p) {
            for (std::size_t j = 0; j < columns; ++j) {
                s.water.push_back(waterFields(p, j));
                s.gas.push_back(model::GasHydraulics[p][j]);
            }
        }
        return s;
    }
    static void expectSame(const Snapshot& a, const Snapshot& b) {
        ASSERT_EQ(a.water.size(), b.water.size());
        for (std::size_t i = 0; i < a.water.size(); ++i) {
            EXPECT_EQ(a.water[i], b.water[i]) << "water record " << i;
            EXPECT_TRUE(sameBytes(a.gas[i], b.gas[i])) << "gas record " << i;
        }
    }
    static void scramble() {
        for (auto& w : model::WaterHydraulics.all()) w = model::WaterHydraulicsType{};
        for (auto& g : model::GasHydraulics.all()) g = model::GasHydraulicsType{};
        for (auto& s : model::VarParCstart.all()) s.time = -1;
        for (auto& e : model::VarParEnd.all()) e = model::VarParEndType{};
    }

    static std::string waterPath() { return model::ProjectSetupRecord.WaterHydFile.utf8(); }
    static std::string gasPath() { return model::ProjectSetupRecord.GasHydFile.utf8(); }

    testing::TempDir dir;
};

TEST_F(CacheFilesTest, WrittenAndReadBackBitForBitInTheirLayouts) {
    fillRandom(11);
    engine::WriteWaterHydraulicsFile();
    engine::WriteGasHydraulicsFile();
    EXPECT_EQ(base::fileSize(waterPath()), 14192);
    EXPECT_EQ(base::fileSize(gasPath()), 4616);

    // The layout: the counts, then pipe 1 step 2's record at its offset.
    const std::string bytes = base::readWholeFile(waterPath());
    std::int32_t counts[2];
    std::memcpy(counts, bytes.data(), 8);
    EXPECT_EQ(counts[0], 3);
    EXPECT_EQ(counts[1], 24);
    const std::size_t at = 8 + (1 * 24 + 2) * 197;
    const model::WaterHydraulicsType& w = model::WaterHydraulics[1][2];
    double fr = 0, timeG = 0;
    std::memcpy(&fr, bytes.data() + at + 72, 8);
    std::memcpy(&timeG, bytes.data() + at + 173, 8);
    EXPECT_TRUE(sameBytes(fr, w.Fr_Dw));
    EXPECT_TRUE(sameBytes(timeG, model::VarParEnd[1][2].TimeG));
    EXPECT_EQ(bytes[at + 116], w.IsFlowingFull ? 1 : 0);

    const Snapshot written = snapshot(24);
    // The spare slot is not stored and not touched by the readers.
    model::WaterHydraulics[2][24].Qw = 77;
    scramble();
    model::WaterHydraulics[2][24].Qw = 77;
    ASSERT_TRUE(engine::ReadWaterHydraulicsFile());
    ASSERT_TRUE(engine::ReadGasHydraulicsFile());
    expectSame(snapshot(24), written);
    EXPECT_EQ(model::WaterHydraulics[2][24].Qw, 77);

    // Again through the reader of both files.
    scramble();
    ASSERT_TRUE(engine::readHydraulicsCache());
    expectSame(snapshot(24), written);
}

TEST_F(CacheFilesTest, ABooleanByteOtherThanZeroReadsAsTrue) {
    fillRandom(12);
    model::WaterHydraulics[0][0].HasBW = false;
    engine::WriteWaterHydraulicsFile();
    std::string bytes = base::readWholeFile(waterPath());
    bytes[8 + 96] = 7;
    base::writeFileAtomic(waterPath(), bytes);
    ASSERT_TRUE(engine::ReadWaterHydraulicsFile());
    EXPECT_TRUE(model::WaterHydraulics[0][0].HasBW);
    EXPECT_EQ(model::WaterHydraulics[0][0].HasBW.value, 1);
}

TEST_F(CacheFilesTest, OtherCountsOrAnotherSizeAreRefusedWithoutReading) {
    fillRandom(13);
    engine::writeHydraulicsCache();
    ASSERT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable);
    const std::string water = base::readWholeFile(waterPath());
    const std::string gas = base::readWholeFile(gasPath());

    // The readers of the bad file and of both files refuse and leave the
    // arrays as they were.
    const auto expectRefused = [&](HydraulicsCacheState state, const char* what, bool badWater) {
        SCOPED_TRACE(what);
        fillRandom(14);
        const Snapshot before = snapshot(25);
        EXPECT_EQ(engine::checkHydraulicsCache(), state);
        EXPECT_FALSE(engine::hydraulicsCacheUsable());
        EXPECT_FALSE(engine::readHydraulicsCache());
        EXPECT_FALSE(badWater ? engine::ReadWaterHydraulicsFile() : engine::ReadGasHydraulicsFile());
        expectSame(snapshot(25), before);
    };

    // A short water file: its last byte missing.
    base::writeFileAtomic(waterPath(), water.substr(0, water.size() - 1));
    expectRefused(HydraulicsCacheState::SizeMismatch, "short water file", true);
    // A gas file with a byte too many.
    base::writeFileAtomic(waterPath(), water);
    base::writeFileAtomic(gasPath(), gas + '\0');
    expectRefused(HydraulicsCacheState::SizeMismatch, "long gas file", false);
    // A file of 3 bytes: not even the counts.
    base::writeFileAtomic(gasPath(), "abc");
    expectRefused(HydraulicsCacheState::SizeMismatch, "no header", false);
    base::writeFileAtomic(gasPath(), gas);
    // A file with other counts but the right size (3 x 24 = 4 x 18).
    std::string other = water;
    const std::int32_t counts[2] = {4, 18};
    std::memcpy(other.data(), counts, 8);
    base::writeFileAtomic(waterPath(), other);
    expectRefused(HydraulicsCacheState::CountMismatch, "other counts", true);
    base::writeFileAtomic(waterPath(), water);
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable);
}

// A calculation the user loaded is held to its fit alone: read whatever its
// fingerprint says (and the fingerprint only tells whether it vouches for
// it), while the project's own cache keeps the fingerprint rule. Counts,
// sizes and the stamp refuse either.
TEST_F(CacheFilesTest, ALoadedCalculationIsReadWhenItFitsWhateverItsFingerprint) {
    fillRandom(18);
    engine::writeHydraulicsCache();
    const Snapshot written = snapshot(24);
    const std::string fingerprintFile = engine::hydraulicsFingerprintPath(waterPath());
    const std::string fingerprint = base::readWholeFile(fingerprintFile);
    const struct {
        const char* name;
        std::function<void()> spoil;
        HydraulicsCacheState madeFor;
    } cases[] = {
        {"fingerprint as written", [] {}, HydraulicsCacheState::Usable},
        {"another parameter", [] { model::kFric += 0.5; }, HydraulicsCacheState::FingerprintMismatch},
        {"no fingerprint", [&] { std::filesystem::remove(fingerprintFile); }, HydraulicsCacheState::FingerprintMismatch},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double kFric = model::kFric;
        c.spoil();
        EXPECT_EQ(engine::checkHydraulicsCache(CacheOrigin::Own), c.madeFor);
        EXPECT_EQ(engine::checkHydraulicsCache(CacheOrigin::Loaded), HydraulicsCacheState::Usable);
        EXPECT_EQ(engine::hydraulicsCacheUsable(nullptr, CacheOrigin::Own), c.madeFor == HydraulicsCacheState::Usable);
        EXPECT_TRUE(engine::hydraulicsCacheUsable(nullptr, CacheOrigin::Loaded));
        scramble();
        EXPECT_EQ(engine::readUsableHydraulicsCache(nullptr, {}, CacheOrigin::Loaded), HydraulicsCacheState::Usable);
        expectSame(snapshot(24), written);
        model::kFric = kFric;
        base::writeFileAtomic(fingerprintFile, fingerprint);
    }
    // The stamp, the counts and the sizes hold for a loaded calculation too.
    model::ProjectSetupRecord.HydraulicsStamp = 0;
    EXPECT_EQ(engine::checkHydraulicsCache(CacheOrigin::Loaded), HydraulicsCacheState::StampInvalid);
    model::ProjectSetupRecord.HydraulicsStamp = model::ProjectSetupRecord.FlowFileAge;
    const std::string water = base::readWholeFile(waterPath());
    base::writeFileAtomic(waterPath(), water.substr(0, water.size() - 197));
    fillRandom(19);
    const Snapshot before = snapshot(25);
    EXPECT_EQ(engine::readUsableHydraulicsCache(nullptr, {}, CacheOrigin::Loaded), HydraulicsCacheState::SizeMismatch);
    expectSame(snapshot(25), before);
    base::writeFileAtomic(waterPath(), water);
}

// What "Load a hydraulic calculation" refuses: a pair a run could not read
// safely. The gas file need not be there (a run finds it missing); when it
// is, it must fit as the water file must.
TEST_F(CacheFilesTest, APairToLoadMustFitTheProject) {
    fillRandom(20);
    engine::writeHydraulicsCache();
    const std::string water = base::readWholeFile(waterPath());
    const std::string gas = base::readWholeFile(gasPath());
    EXPECT_EQ(engine::checkHydraulicCalculationFits(waterPath(), gasPath()), HydraulicsCacheState::Usable);
    std::filesystem::remove(engine::hydraulicsFingerprintPath(waterPath()));
    EXPECT_EQ(engine::checkHydraulicCalculationFits(waterPath(), gasPath()), HydraulicsCacheState::Usable);
    std::filesystem::remove(gasPath());
    EXPECT_EQ(engine::checkHydraulicCalculationFits(waterPath(), gasPath()), HydraulicsCacheState::Usable);
    EXPECT_EQ(engine::checkHydraulicCalculationFits(waterPath() + ".none", gasPath()), HydraulicsCacheState::FileMissing);
    base::writeFileAtomic(gasPath(), gas + '\0');
    EXPECT_EQ(engine::checkHydraulicCalculationFits(waterPath(), gasPath()), HydraulicsCacheState::SizeMismatch);
    base::writeFileAtomic(gasPath(), gas);
    std::string other = water;
    const std::int32_t counts[2] = {4, 18};
    std::memcpy(other.data(), counts, 8);
    base::writeFileAtomic(waterPath(), other);
    EXPECT_EQ(engine::checkHydraulicCalculationFits(waterPath(), gasPath()), HydraulicsCacheState::CountMismatch);
}

TEST_F(CacheFilesTest, AProjectWithOtherCountsIsToldOfTheMismatchAndComputesAfresh) {
    fillRandom(15);
    engine::writeHydraulicsCache();
    // The project now has two pipes.
    model::ProjectSetupRecord.nPipes = 2;
    base::RecordingMessageSink sink;
    EXPECT_FALSE(engine::hydraulicsCacheUsable(&sink));
    ASSERT_EQ(sink.entries().size(), 1u);
    EXPECT_EQ(sink.entries()[0].text,
              "There is mismatch between the stored hydraulics and the network and flow files. This will cause the "
              "program to crash");
    // An invalid stamp decides first, without a message.
    sink.clear();
    model::ProjectSetupRecord.HydraulicsStamp = 0;
    EXPECT_FALSE(engine::hydraulicsCacheUsable(&sink));
    EXPECT_TRUE(sink.entries().empty());
}

TEST_F(CacheFilesTest, TheStampMustEqualTheFlowFileAgeAndNotBeZero) {
    fillRandom(16);
    engine::writeHydraulicsCache();
    EXPECT_TRUE(engine::hydraulicsCacheUsable());
    model::ProjectSetupRecord.FlowFileAge = 45123.26;
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::StampInvalid);
    model::ProjectSetupRecord.FlowFileAge = 0;
    model::ProjectSetupRecord.HydraulicsStamp = 0;
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::StampInvalid);
    // A valid stamp with a missing file: computed afresh.
    model::ProjectSetupRecord.FlowFileAge = 45123.25;
    model::ProjectSetupRecord.HydraulicsStamp = 45123.25;
    std::filesystem::remove(gasPath());
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FileMissing);
    EXPECT_FALSE(engine::readHydraulicsCache());
}

// Every value the hydraulics depend on is in the fingerprint: changing any one
// makes the cache unusable, putting it back makes it usable again.
struct Fingerprinted {
    const char* name;
    std::function<double&()> value;
};

TEST_F(CacheFilesTest, AChangedParameterMakesTheCacheUnusable) {
    fillRandom(17);
    model::T = 18;
    model::kFric = 0.001;
    model::CDrag = 0.00755;
    model::DxDefault = 1;
    model::Drop_min = 0.3;
    engine::writeHydraulicsCache();
    ASSERT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable);
    const std::vector<Fingerprinted> values = {
        {"T", []() -> double& { return model::T; }},
        {"kFric", []() -> double& { return model::kFric; }},
        {"CDrag", []() -> double& { return model::CDrag; }},
        {"DefaultChamberWaterDepth", []() -> double& { return model::DefaultChamberWaterDepth; }},
        {"DxDefault", []() -> double& { return model::DxDefault; }},
        {"defaultdx", []() -> double& { return model::ParSetRecord.Entries[139].Mean; }},
        {"Drop_min", []() -> double& { return model::Drop_min; }},
        {"HydJump_1_7", []() -> double& { return model::HydJump_1_7; }},
        {"HydJump_2_5", []() -> double& { return model::HydJump_2_5; }},
        {"HydJump_4_5", []() -> double& { return model::HydJump_4_5; }},
        {"HydJump_9_0", []() -> double& { return model::HydJump_9_0; }},
        {"BWgraphThreshold", []() -> double& { return model::ParSetRecord.BWgraphThreshold; }},
        {"RestrictionGravitySewer", []() -> double& { return model::ParSetRecord.RestrictionGravitySewer; }},
        {"RestrictionForceMain", []() -> double& { return model::ParSetRecord.RestrictionForceMain; }},
        {"FlowFactor", []() -> double& { return model::FlowFactor; }},
        {"TimeStepSec", []() -> double& { return model::ProjectSetupRecord.TimeStepSec; }},
    };
    for (const Fingerprinted& f : values) {
        double& v = f.value();
        const double kept = v;
        v = kept * 1.0000001 + 1e-300; // the smallest of changes counts
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch) << f.name;
        v = kept;
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable) << f.name;
    }
    model::ProjectSetupRecord.FlowVariation = false;
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch);
    model::ProjectSetupRecord.FlowVariation = true;

    // The fingerprint names the engine's format.
    const std::string fingerprintFile = engine::hydraulicsFingerprintPath(waterPath());
    EXPECT_EQ(fingerprintFile, waterPath() + ".fingerprint");
    std::string text = base::readWholeFile(fingerprintFile);
    EXPECT_NE(text.find("format=" + std::to_string(engine::kHydraulicsCacheFormat) + "\n"), std::string::npos);
    const std::size_t at = text.find("format=");
    text.replace(at, text.find('\n', at) - at, "format=0");
    base::writeFileAtomic(fingerprintFile, text);
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch);
    // A cache without fingerprint (of an earlier engine) is not used.
    std::filesystem::remove(fingerprintFile);
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch);
}

// The fingerprint names the version of the hydraulics that computed the
// cache. The project's own cache of another version, or of none (as the
// engines before the versions wrote it: no version line, no stage warnings),
// is not used and nothing of it is read, whatever else it matches; a loaded
// calculation is used whatever version made it, and its fingerprint still
// tells that it was computed for this run's inputs.
TEST_F(CacheFilesTest, TheOwnCacheOfAnotherVersionOrOfNoneIsNotUsed) {
    fillRandom(22);
    engine::writeHydraulicsCache();
    ASSERT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable);
    const std::string fingerprintFile = engine::hydraulicsFingerprintPath(waterPath());
    const std::string fingerprint = base::readWholeFile(fingerprintFile);
    const std::string versionLine = "\nversion=" + std::to_string(engine::kHydraulicsVersion) + "\n";
    const std::size_t versionAt = fingerprint.find(versionLine);
    ASSERT_NE(versionAt, std::string::npos) << fingerprint;
    EXPECT_EQ(fingerprint.find("\nversion=", versionAt + 1), std::string::npos) << "one version line";
    const auto withVersion = [&](const std::string& line) {
        std::string text = fingerprint;
        text.replace(versionAt, versionLine.size(), line.empty() ? "\n" : "\n" + line + "\n");
        return text;
    };
    std::string earlier = withVersion("");
    const std::size_t warningsAt = earlier.find("\nwarnings=0\n");
    ASSERT_NE(warningsAt, std::string::npos) << fingerprint;
    earlier.erase(warningsAt + 1, std::string_view("warnings=0\n").size());
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"an earlier engine's, without a version", earlier},
        {"no version line", withVersion("")},
        {"the version before", withVersion("version=" + std::to_string(engine::kHydraulicsVersion - 1))},
        {"the version after", withVersion("version=" + std::to_string(engine::kHydraulicsVersion + 1))},
        {"a version of other digits", withVersion("version=0" + std::to_string(engine::kHydraulicsVersion))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base::writeFileAtomic(fingerprintFile, c.text);
        EXPECT_EQ(engine::checkHydraulicsCache(CacheOrigin::Own), HydraulicsCacheState::VersionMismatch);
        EXPECT_EQ(engine::checkHydraulicsCacheFiles(waterPath(), gasPath(), CacheOrigin::Own),
                  HydraulicsCacheState::VersionMismatch);
        EXPECT_FALSE(engine::hydraulicsCacheUsable(nullptr, CacheOrigin::Own));
        fillRandom(23);
        const Snapshot before = snapshot(25);
        engine::RunWarningBuffer warnings;
        warnings.entries.push_back({"left as it was", true});
        EXPECT_EQ(engine::readUsableHydraulicsCache(nullptr, {}, CacheOrigin::Own, &warnings),
                  HydraulicsCacheState::VersionMismatch);
        expectSame(snapshot(25), before);
        ASSERT_EQ(warnings.entries.size(), 1u);
        // As a loaded calculation: read, and made for this run's inputs.
        EXPECT_EQ(engine::checkHydraulicsCache(CacheOrigin::Loaded), HydraulicsCacheState::Usable);
        EXPECT_EQ(engine::loadedCalculationMadeFor(&warnings), HydraulicsCacheState::Usable);
        EXPECT_TRUE(warnings.entries.empty());
        fillRandom(22);
    }
    // Written again by this engine: its own cache once more.
    engine::writeHydraulicsFingerprint();
    EXPECT_EQ(base::readWholeFile(fingerprintFile), fingerprint);
    EXPECT_EQ(engine::checkHydraulicsCache(CacheOrigin::Own), HydraulicsCacheState::Usable);
}

// The warnings the hydraulics stage gave are kept in the fingerprint, never
// in the cache files (whose sizes stay those of their records): read back
// with the cache, in their order and with the way each was entered, odd
// characters included. A fingerprint whose warning lines are damaged or
// missing does not vouch for the cache.
TEST_F(CacheFilesTest, TheStageWarningsAreKeptInTheFingerprintAndReadBackWithTheCache) {
    fillRandom(24);
    engine::RunWarningBuffer given;
    given.entries = {{"The normal depth of the pipe A in time step 3 reached its limit of 1000 iterations; the last "
                      "value is used.",
                      true},
                     {"The air velocity of the pipe B in time step 1 reached its limit of 100 iterations.", false},
                     {"The air velocity of the pipe B in time step 1 reached its limit of 100 iterations.", false},
                     {"a back\\slash, a line\nfeed, a return\r, \\n as typed, and Sk\xc3\xa6rb\xc3\xa6k", true},
                     {"", false}};
    engine::writeHydraulicsCache(given);
    EXPECT_EQ(base::fileSize(waterPath()), 14192);
    EXPECT_EQ(base::fileSize(gasPath()), 4616);
    const Snapshot written = snapshot(24);
    const auto expectKept = [&](const engine::RunWarningBuffer& read) {
        ASSERT_EQ(read.entries.size(), given.entries.size());
        for (std::size_t k = 0; k < given.entries.size(); ++k) {
            EXPECT_EQ(read.entries[k].line, given.entries[k].line) << k;
            EXPECT_EQ(read.entries[k].deduplicated, given.entries[k].deduplicated) << k;
        }
    };
    scramble();
    engine::RunWarningBuffer read;
    EXPECT_EQ(engine::readUsableHydraulicsCache(nullptr, {}, CacheOrigin::Own, &read), HydraulicsCacheState::Usable);
    expectSame(snapshot(24), written);
    expectKept(read);
    engine::RunWarningBuffer madeFor;
    EXPECT_EQ(engine::loadedCalculationMadeFor(&madeFor), HydraulicsCacheState::Usable);
    expectKept(madeFor);
    // The run's files: the same lines.
    const std::string flowChecksum = "none";
    for (const auto& [path, bytes] : engine::hydraulicsCacheFiles(flowChecksum, given)) {
        if (path != engine::hydraulicsFingerprintPath(waterPath())) continue;
        EXPECT_EQ(bytes, base::readWholeFile(path));
    }

    const std::string fingerprintFile = engine::hydraulicsFingerprintPath(waterPath());
    const std::string fingerprint = base::readWholeFile(fingerprintFile);
    const std::size_t at = fingerprint.find("\nwarnings=5\n");
    ASSERT_NE(at, std::string::npos) << fingerprint;
    const std::size_t secondLine = fingerprint.find("\nwarning-repeated=", at);
    ASSERT_NE(secondLine, std::string::npos) << fingerprint;
    const auto replaced = [&](std::size_t from, std::string_view what, std::string_view by) {
        std::string text = fingerprint;
        text.replace(from, what.size(), by);
        return text;
    };
    constexpr HydraulicsCacheState kOther = HydraulicsCacheState::FingerprintMismatch;
    const struct {
        const char* name;
        std::string text;
        HydraulicsCacheState state;
    } damaged[] = {
        {"a count above the lines", replaced(at, "\nwarnings=5", "\nwarnings=6"), kOther},
        // The last warning line stands where the checksums belong.
        {"a count below the lines", replaced(at, "\nwarnings=5", "\nwarnings=4"), HydraulicsCacheState::ContentMismatch},
        {"no count", replaced(at, "\nwarnings=5", "\nwarnings="), kOther},
        {"a line of another kind", replaced(secondLine, "\nwarning-repeated=", "\nwarning-twice="), kOther},
        {"an escape of nothing", replaced(secondLine, "\nwarning-repeated=", "\nwarning-repeated=\\q"), kOther},
        {"no warning lines",
         fingerprint.substr(0, at + 1) + fingerprint.substr(fingerprint.find("\nwater-content=") + 1), kOther},
    };
    for (const auto& c : damaged) {
        SCOPED_TRACE(c.name);
        base::writeFileAtomic(fingerprintFile, c.text);
        EXPECT_EQ(engine::checkHydraulicsCache(CacheOrigin::Own), c.state);
        EXPECT_FALSE(engine::hydraulicsCacheUsable(nullptr, CacheOrigin::Own));
    }
    base::writeFileAtomic(fingerprintFile, fingerprint);
    EXPECT_EQ(engine::checkHydraulicsCache(CacheOrigin::Own), HydraulicsCacheState::Usable);
}

// ---- A cache hit against the fresh computation -------------------------------------------

class CacheHitTest : public CacheFilesTest {
protected:
    // A network with a weir, a restriction with backwater, a flat gravity pipe
    // (no capacity: its hydraulics come from the backwater profile) and a
    // flow factor, in a flow-variation run.
    void buildNetwork() {
        build({{"A", 0, 1, "G", 0.8, 0.001, 600},
               {"R", 1, 2, "G", 0.5, 0.003, 20},
               {"F", 2, 3, "G", 0.8, 0.0, 40},
               {"W", 3, 4, "G", 1.0, 0.002, 60, "RECT", 1.0, 1.0},
               {"E", 4, 5, "G", 1.0, 0.003, 50}},
              {20, 19.4, 19.34, 19.2, 19.08, 18.93}, 12, true, 600, 1.5);
        model::PipeLayout[1].FlowRestrictionMode = 1;
        model::PipeLayout[3].FlowRestrictionMode = 2;
        const double q[12] = {0.014, 0.014, 0.04, 0.053, 0.053, 0.047, 0.027, 0.014, 0.007, 0.007, 0.007, 0.007};
        for (std::size_t j = 0; j < 12; ++j) {
            setInflow(0, j, q[j]);
            setInflow(2, j, 0.002);
            model::VarParCstart[1][j].Qrestriction = 0.05;
            model::VarParCstart[1][j].RestrictionLoaded = true;
            model::VarParCstart[3][j].Hweir = 0.3;
        }
        setDefaultRestrictions();
    }

    // What the run preparation leaves before the hydraulics stage.
    static void prepareRun() {
        const std::size_t P = pipes();
        const std::size_t columns = steps() + 1;
        std::vector<double> dx(P);
        for (std::size_t p = 0; p < P; ++p) dx[p] = model::PipeFlowPar[p][0].dx;
        model::WaterHydraulics.assign(P, columns);
        model::GasHydraulics.assign(P, columns);
        model::PipeFlowPar.assign(P, columns);
        for (std::size_t p = 0; p < P; ++p)
            for (auto& f : model::PipeFlowPar[p]) f.dx = dx[p];
        for (auto& e : model::VarParEnd.all()) e = model::VarParEndType{};
        for (auto& s : model::VarParCstart.all()) {
            s.DoneStoreRestric = false;
            s.ISrestricted = false;
            s.Qunrestricted = 0;
        }
        model::RestrictionListMode1.clear();
        model::RestrictionListMode2.clear();
        setDividers();
    }

    void freshStage() {
        work.CalculatingHydraulics = true;
        engine::CalculateHydraulics(work);
        engine::BuildRestrictionLists();
        engine::CalculateBackwater(work, false);
        for (auto& w : model::WaterHydraulics.all()) w.VwaterUnrestricted = w.VolWater;
        engine::IterateRestrictions(work);
        engine::completeHydraulicsStage();
        engine::writeHydraulicsCache();
        work.CalculatingHydraulics = false;
    }

    struct RunState {
        Snapshot hydraulics;
        std::vector<model::PipeFlowParType> flow;
        std::vector<std::vector<std::int32_t>> below;
    };
    static RunState state() {
        RunState s{snapshot(steps() + 1), {}, {}};
        for (const auto& f : model::PipeFlowPar.all()) s.flow.push_back(f);
        for (const auto* list : {&model::RestrictionListMode1, &model::RestrictionListMode2})
            for (const auto& e : *list) s.below.push_back(e.DwPipes);
        return s;
    }
};

TEST_F(CacheHitTest, AHitLeavesTheHydraulicsOfTheFreshComputation) {
    buildNetwork();
    prepareRun();
    freshStage();
    ASSERT_FALSE(model::RestrictionListMode1.empty());
    ASSERT_EQ(model::PipeLayout[2].Qfull, 0.0);
    ASSERT_TRUE(model::WaterHydraulics[2][3].HasBW);
    // The outlet series of the fresh run end in the sentinel; on a hit the
    // driver's SetOutletSentinels puts it there.
    for (std::size_t p = 0; p < pipes(); ++p) model::VarParEnd[p][steps()].TimeW = 0;
    const RunState fresh = state();

    // The next run of the series: prepared again, the cache is valid.
    prepareRun();
    ASSERT_TRUE(engine::hydraulicsCacheUsable());
    ASSERT_TRUE(engine::readHydraulicsCache());
    engine::completeHydraulicsStage();
    engine::BuildRestrictionLists();
    const RunState hit = state();

    expectSame(hit.hydraulics, fresh.hydraulics);
    ASSERT_EQ(hit.flow.size(), fresh.flow.size());
    for (std::size_t i = 0; i < hit.flow.size(); ++i)
        EXPECT_TRUE(sameBytes(hit.flow[i], fresh.flow[i])) << "PipeFlowPar entry " << i;
    EXPECT_EQ(hit.below, fresh.below);

    // From here both paths run alike: the first profile of the process pass
    // sets the time step of the flat pipe the same way.
    engine::BackwaterProfile(work, 2, 3);
    const double dtHit = model::PipeFlowPar[2][3].dt;
    EXPECT_GT(dtHit, 0);
}

// The fingerprint vouches for the bytes of the two files: values overwritten
// under a fingerprint left as it was (a velocity of 1.8e-32 where 0.19
// belongs) are not read, nor is a cache whose fingerprint has no checksums
// (one of an earlier version): both are computed afresh.
TEST_F(CacheFilesTest, ValuesChangedUnderTheFingerprintAreNotUsed) {
    fillRandom(17);
    engine::writeHydraulicsCache();
    ASSERT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable);
    const std::string water = base::readWholeFile(waterPath());
    const std::string gas = base::readWholeFile(gasPath());
    const std::string fingerprintFile = engine::hydraulicsFingerprintPath(waterPath());
    const std::string fingerprint = base::readWholeFile(fingerprintFile);
    EXPECT_NE(fingerprint.find("\nwater-content="), std::string::npos) << fingerprint;
    EXPECT_NE(fingerprint.find("\ngas-content="), std::string::npos) << fingerprint;

    const struct {
        const char* what;
        std::size_t offset; // in the water file, or the gas file when gas
        bool gas;
    } cases[] = {
        {"Vw of pipe 0, step 0", 8 + 40, false},
        {"Qw of the outflow of the last record", water.size() - 16, false},
        {"Qg of pipe 1, step 3", 8 + (1 * 24 + 3) * 64, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.gas ? gas : water;
        const double tiny = 1.8e-32;
        std::memcpy(bytes.data() + c.offset, &tiny, 8);
        base::writeFileAtomic(c.gas ? gasPath() : waterPath(), bytes);
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::ContentMismatch);
        EXPECT_FALSE(engine::hydraulicsCacheUsable());
        base::writeFileAtomic(c.gas ? gasPath() : waterPath(), c.gas ? gas : water);
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable);
    }

    // A fingerprint of the earlier kind: right for this run but without checksums.
    base::writeFileAtomic(fingerprintFile, engine::hydraulicsFingerprint());
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch);
    // A checksum line cut short.
    base::writeFileAtomic(fingerprintFile, fingerprint.substr(0, fingerprint.size() - 3));
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::ContentMismatch);
    // Written again by the writer of the fingerprint alone: usable again.
    engine::writeHydraulicsFingerprint();
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable);
}

// The files the cached hydraulics were computed from, and an edit of the
// network in memory, are part of the fingerprint: a cache of another network
// or flow (here: each file changed by one byte, the start states cut by one
// record or gone) is never usable, and the files put back make it usable
// again.
TEST_F(CacheFilesTest, TheSourceFilesAndTheEditStateAreFingerprinted) {
    fillRandom(18);
    auto& r = model::ProjectSetupRecord;
    r.nShapes = 1;
    r.nSedShapes = 1;
    struct Source {
        const char* name;
        base::ShortStr<255>* field;
        std::size_t size;
    };
    const Source sources[] = {
        {"network", &r.NetworkRecordFile, 3 * 1208},  {"order", &r.CalcOrderFile, 12},
        {"start states", &r.FlowRecordFile, 4 * 456}, {"shapes", &r.ShapeRecordFile, 100},
        {"sediment shapes", &r.SedShapeRecordFile, 100}, {"nodes", &r.NodeFixedRecordFile, 200},
        {"node states", &r.NodeVariedRecordFile, 400},
        {"air flows", &r.GasFlowRecordFile, 300},
    };
    std::mt19937 rng(5);
    for (const Source& f : sources) {
        std::string bytes(f.size, '\0');
        for (char& b : bytes) b = static_cast<char>(rng());
        f.field->assignUtf8(dir.file(std::string(f.name) + ".bin"));
        base::writeFileAtomic(f.field->utf8(), bytes);
    }
    engine::writeHydraulicsCache();
    ASSERT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable);
    for (const Source& f : sources) {
        SCOPED_TRACE(f.name);
        const std::string path = f.field->utf8();
        const std::string kept = base::readWholeFile(path);
        std::string changed = kept;
        changed[f.size / 2] = static_cast<char>(changed[f.size / 2] ^ 0x10);
        base::writeFileAtomic(path, changed);
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch);
        base::writeFileAtomic(path, kept.substr(0, kept.size() - (f.size == 4 * 456 ? 456 : 1)));
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch);
        std::filesystem::remove(path);
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch);
        base::writeFileAtomic(path, kept);
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable);
    }
    // The network edited in memory: its cache is of that network alone.
    for (const auto state : {model::NetworkEditState::Values, model::NetworkEditState::Structure}) {
        model::EditState = state;
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch);
        engine::writeHydraulicsCache();
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable);
        model::PipeLayout[1].Length += 0.5; // another edit
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch);
        model::PipeLayout[1].Length -= 0.5;
        model::EditState = model::NetworkEditState::None;
        EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch);
        engine::writeHydraulicsCache();
    }
    // The run's files name the checksum of the start states it is about to
    // put in place: usable once those bytes are the file's.
    const std::string next(4 * 456, '\7');
    const auto files = engine::hydraulicsCacheFiles(base::contentChecksumText(next));
    for (const auto& [path, bytes] : files) base::writeFileAtomic(path, bytes);
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::FingerprintMismatch);
    base::writeFileAtomic(r.FlowRecordFile.utf8(), next);
    EXPECT_EQ(engine::checkHydraulicsCache(), HydraulicsCacheState::Usable);
    r.nShapes = 0;
    r.nSedShapes = 0;
    for (const Source& f : sources) f.field->assign("");
}

// The driver's read: the checks and the read on one mapping of each file,
// pipe blocks in any order giving the arrays of the read in order; nothing
// read when the cache is not usable.
TEST_F(CacheFilesTest, TheReadInBlocksGivesTheArraysOfTheReadInOrder) {
    // More pipes than one block holds.
    std::vector<PipeSpec> specs;
    std::vector<double> z;
    for (int p = 0; p < 150; ++p) {
        specs.push_back({"P" + std::to_string(p), p, p + 1});
        z.push_back(20 - 0.05 * p);
    }
    z.push_back(20 - 0.05 * 150);
    build(specs, z, 5, true);
    std::mt19937_64 rng(21);
    for (auto& w : model::WaterHydraulics.all()) w.Vw = static_cast<double>(rng() % 1000) / 7;
    for (auto& g : model::GasHydraulics.all()) g.Ag = static_cast<double>(rng() % 1000) / 11;
    for (auto& e : model::VarParEnd.all()) e.TimeW = static_cast<double>(rng() % 1000) / 3;
    engine::writeHydraulicsCache();
    const Snapshot written = snapshot(5);
    const engine::SideBySide sideBySide = testing::latestFirst(3);
    const engine::BlockRunner blocks = [&](std::size_t n, const std::function<void(std::size_t)>& item) {
        sideBySide(n, nullptr, [&](std::size_t k, std::uint32_t) { item(k); });
    };
    for (auto& w : model::WaterHydraulics.all()) w.Vw = -1;
    for (auto& g : model::GasHydraulics.all()) g.Ag = -1;
    for (auto& e : model::VarParEnd.all()) e.TimeW = -1;
    EXPECT_EQ(engine::readUsableHydraulicsCache(nullptr, blocks), HydraulicsCacheState::Usable);
    expectSame(snapshot(5), written);
    // A cache that is not usable is not read.
    model::FlowFactor += 1;
    for (auto& w : model::WaterHydraulics.all()) w.Vw = -1;
    const Snapshot before = snapshot(5);
    EXPECT_EQ(engine::readUsableHydraulicsCache(nullptr, blocks), HydraulicsCacheState::FingerprintMismatch);
    expectSame(snapshot(5), before);
    model::FlowFactor -= 1;
}

} // namespace
} // namespace corvane
