// The run register: byte-exact round trip, refusal of a damaged file, and the
// compaction and pruning rules.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "support/TempDir.h"
#include "ventilation/RunRegister.h"

using namespace corvane::ventilation;
using corvane::testing::TempDir;

namespace {

// SentTime is a fixed value so that written bytes repeat from run to run, and DoScaling is true
// exactly when the scale is not 1.
BriskoSentToCloudRecord record(const std::string& sent, const std::string& received, double scale = 1.0) {
    BriskoSentToCloudRecord r;
    r.SentName.assign(sent);
    r.ReceivedName.assign(received);
    r.SentTime = 0x5A8C6000;
    r.Scale = scale;
    r.DoScaling = scale != 1.0;
    return r;
}

std::vector<std::string> sentNames(const RunRegister& recs) {
    std::vector<std::string> out;
    for (const auto& r : recs) out.push_back(r.SentName.str());
    return out;
}

// Two records must take exactly 2 × 536 bytes. Reading them back and rewriting them must give the
// same bytes, including ReceivedTime −1 and the empty received name.
TEST(RunRegister, RoundTripsByteForByte) {
    TempDir dir;
    const std::string path = runRegisterPath(dir.path());
    RunRegister recs = {record("/in/a.txt", "/out/a.txt", 2.0), record("/in/b.txt", "")};
    recs[1].ReceivedTime = -1;
    writeRunRegister(path, recs);
    const std::string bytes = corvane::base::readWholeFile(path);
    ASSERT_EQ(bytes.size(), 2 * 536u);
    writeRunRegister(path, readRunRegister(path));
    EXPECT_EQ(corvane::base::readWholeFile(path), bytes);
}

// 537 bytes is not a whole number of 536-byte records. The error must name the register file and
// the record size.
TEST(RunRegister, RefusesADamagedFileNamingIt) {
    TempDir dir;
    const std::string path = runRegisterPath(dir.path());
    std::ofstream(path, std::ios::binary) << std::string(537, '\0');
    try {
        readRunRegister(path);
        FAIL() << "a 537-byte register was read";
    } catch (const corvane::base::FileError& e) {
        EXPECT_NE(std::string(e.what()).find(kRunRegisterFileName), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("536"), std::string::npos) << e.what();
    }
    std::string bytes(536, '\0');
    // A file of the right size is still refused when the DoScaling byte holds 2 rather than 0 or
    // 1.
    bytes[520] = 2; // DoScaling
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    EXPECT_THROW(readRunRegister(path), corvane::base::FileError);
}

// One row of the table: the records, the paths that exist, and the SentNames that compaction and
// pruning must keep, in order.
struct KeepCase {
    const char* name;
    RunRegister records;
    std::set<std::string> existing;
    std::vector<std::string> compacted; // SentName of what compaction keeps
    std::vector<std::string> pruned;    // and pruning
};

class RegisterKeeping : public ::testing::TestWithParam<KeepCase> {};

TEST_P(RegisterKeeping, KeepsWhatCanStillBeUsed) {
    const KeepCase& c = GetParam();
    // Only the paths listed in the row count as existing.
    const FileExists exists = [&](const std::string& p) { return c.existing.count(p) > 0; };
    EXPECT_EQ(sentNames(compactedRunRegister(c.records, exists)), c.compacted);
    EXPECT_EQ(sentNames(prunedRunRegister(c.records, exists)), c.pruned);
}

// The rows show how the two rules differ. A received record whose output is gone is dropped by
// compaction but kept by pruning while its input exists, and a waiting or empty record without an
// existing input goes under both.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterKeeping,
    ::testing::Values(
        KeepCase{"received", {record("A", "a")}, {"a"}, {"A"}, {"A"}},
        // A run still out: kept while its input exists.
        KeepCase{"waiting", {record("A", "")}, {"A"}, {"A"}, {"A"}},
        KeepCase{"waitingInputGone", {record("A", "")}, {}, {}, {}},
        // Shared received file: the last record keeps it, with its scale.
        KeepCase{"shared", {record("A", "x"), record("B", ""), record("C", "X")}, {"x", "X"}, {"C"}, {"A", "C"}},
        KeepCase{"outputGone", {record("A", "a")}, {"A"}, {}, {"A"}},
        KeepCase{"bothGone", {record("A", "a")}, {}, {}, {}},
        KeepCase{"emptyRecord", {record("", "")}, {}, {}, {}}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(RunRegister, SharedFileKeepsTheLastScale) {
    const RunRegister recs = {record("A", "/o/x.txt", 4.0), record("B", "/o/x.txt", 2.0)};
    // Both records name one output, so compaction keeps one, and it must carry the later scale of
    // 2.0, not 4.0.
    const RunRegister kept = compactedRunRegister(recs, [](const std::string&) { return true; });
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Scale, 2.0);
}

TEST(RunRegister, CompactionOnFilesRewritesOnlyWhenARecordGoes) {
    TempDir dir;
    EXPECT_EQ(CompactSentRegister(dir.path()), 0u); // no register: nothing
    const std::string input = dir.file("in.txt"), output = dir.file("out.txt");
    std::ofstream(input) << "x";
    std::ofstream(output) << "y";
    const std::string path = runRegisterPath(dir.path());
    writeRunRegister(path, {record(input, output), record(dir.file("gone.txt"), ""), record(input, "")});
    // Only the waiting record whose input gone.txt does not exist is dropped, so 1 is returned and
    // the two in.txt records stay, in order.
    EXPECT_EQ(CompactSentRegister(dir.path()), 1u);
    EXPECT_EQ(sentNames(readRunRegister(path)), (std::vector<std::string>{input, input}));
    std::filesystem::remove(input);
    std::filesystem::remove(output);
    // With in.txt and out.txt removed, nothing the last two records name exists, so pruning drops
    // both and leaves an empty register.
    EXPECT_EQ(pruneSentRegister(dir.path()), 2u);
    EXPECT_TRUE(readRunRegister(path).empty());
}

// Several writers add their records to one register at once (as two program
// instances do): every read-change-write holds the register's lock, so no
// record is lost; without it, a writer that read before another wrote
// overwrites that one's records.
TEST(RunRegister, WritersAtOnceLoseNoRecord) {
    TempDir dir;
    const std::string path = dir.file("bkSentFileRecord.bks");
    constexpr int kWriters = 4, kEach = 25;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            for (int k = 0; k < kEach; ++k)
                updateRunRegister(path, [&](RunRegister& reg) {
                    BriskoSentToCloudRecord r{};
                    r.SentName.assignUtf8("writer" + std::to_string(w) + "_" + std::to_string(k) + ".bki");
                    r.Scale = 1;
                    reg.push_back(r);
                    return true;
                });
        });
    for (std::thread& t : writers) t.join();
    const RunRegister reg = readRunRegister(path);
    // Both the count and the number of distinct names must be 4 × 25 = 100, so a lost record or a
    // duplicated one fails the test.
    EXPECT_EQ(reg.size(), static_cast<std::size_t>(kWriters * kEach));
    std::set<std::string> names;
    for (const auto& r : reg) names.insert(r.SentName.utf8());
    EXPECT_EQ(names.size(), static_cast<std::size_t>(kWriters * kEach));
}

} // namespace
