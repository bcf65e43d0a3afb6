#include "engine/hydraulics/HydraulicsCache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/Numbers.h"
#include "engine/hydraulics/FlowDivisionCheck.h"
#include "engine/hydraulics/NetworkArrays.h"
#include "model/Globals.h"
#include "model/ParameterDraws.h"
#include "model/ParameterTable.h"

namespace corvane::engine {

static_assert(std::endian::native == std::endian::little, "the cache files are little-endian");

namespace {

void putInt32(std::string& out, std::int32_t v) {
    char bytes[4];
    std::memcpy(bytes, &v, 4);
    out.append(bytes, 4);
}

void putDouble(std::string& out, double v) {
    char bytes[8];
    std::memcpy(bytes, &v, 8);
    out.append(bytes, 8);
}

void putBool(std::string& out, bool v) { out.push_back(v ? '\1' : '\0'); }

class Cursor {
public:
    explicit Cursor(const std::string& bytes, std::size_t at = 0) : m_bytes(bytes), m_at(at) {}
    std::int32_t int32() {
        std::int32_t v;
        std::memcpy(&v, m_bytes.data() + m_at, 4);
        m_at += 4;
        return v;
    }
    double real() {
        double v;
        std::memcpy(&v, m_bytes.data() + m_at, 8);
        m_at += 8;
        return v;
    }
    bool boolean() { return m_bytes[m_at++] != 0; }

private:
    const std::string& m_bytes;
    std::size_t m_at;
};

std::string waterFile() { return model::ProjectSetupRecord.WaterHydFile.utf8(); }
std::string gasFile() { return model::ProjectSetupRecord.GasHydFile.utf8(); }

// The counts as the file header holds them; false when they do not fit.
bool headerCounts(std::int32_t& pipes, std::int32_t& steps) {
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    constexpr auto limit = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
    if (P > limit || T > limit) return false;
    pipes = static_cast<std::int32_t>(P);
    steps = static_cast<std::int32_t>(T);
    return true;
}

std::string header() {
    std::int32_t pipes = 0, steps = 0;
    if (!headerCounts(pipes, steps)) throw std::length_error("hydraulics cache: counts beyond 32 bits");
    std::string out;
    putInt32(out, pipes);
    putInt32(out, steps);
    return out;
}

std::size_t expectedSize(std::size_t recordSize) { return kCacheHeaderSize + recordSize * pipeCount() * stepCount(); }

enum class FileCheck { Good, Missing, Counts, Size };

// Whether a file of `fileSize` bytes beginning with `bytes` (the whole file,
// or at least its header) holds the project's counts and exactly their
// records.
FileCheck checkBytes(const std::string& bytes, std::size_t fileSize, std::size_t recordSize) {
    if (fileSize < kCacheHeaderSize || bytes.size() < kCacheHeaderSize) return FileCheck::Size;
    std::int32_t pipes = 0, steps = 0;
    if (!headerCounts(pipes, steps)) return FileCheck::Counts;
    Cursor c(bytes);
    if (c.int32() != pipes || c.int32() != steps) return FileCheck::Counts;
    if (fileSize != expectedSize(recordSize)) return FileCheck::Size;
    return FileCheck::Good;
}

// The header of a file, without reading the rest.
FileCheck checkFile(const std::string& path, std::size_t recordSize) {
    if (path.empty() || !base::fileExists(path)) return FileCheck::Missing;
    const std::int64_t size = base::fileSize(path);
    if (size < 0) return FileCheck::Missing;
    if (static_cast<std::size_t>(size) < kCacheHeaderSize) return FileCheck::Size;
    try {
        base::FileReader reader(path);
        std::string head(kCacheHeaderSize, '\0');
        reader.readAll(head.data(), kCacheHeaderSize);
        return checkBytes(head, static_cast<std::size_t>(size), recordSize);
    } catch (const base::FileError&) {
        return FileCheck::Missing;
    }
}

bool arraysHoldEveryStep() {
    try {
        requireNetworkArrays();
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// The whole file, when it passes the checks; empty otherwise.
bool loadFile(const std::string& path, std::size_t recordSize, std::string& bytes) {
    if (path.empty() || !base::fileExists(path) || !arraysHoldEveryStep()) return false;
    try {
        bytes = base::readWholeFile(path);
    } catch (const base::FileError&) {
        return false;
    }
    return checkBytes(bytes, bytes.size(), recordSize) == FileCheck::Good;
}

void decodeWater(const std::string& bytes) {
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    Cursor c(bytes, kCacheHeaderSize);
    for (std::size_t p = 0; p < P; ++p) {
        const auto water = model::WaterHydraulics[p];
        const auto start = model::VarParCstart[p];
        const auto end = model::VarParEnd[p];
        for (std::size_t j = 0; j < T; ++j) {
            model::WaterHydraulicsType& w = water[j];
            w.Qw = c.real();
            w.Aw = c.real();
            w.Br = c.real();
            w.PeriW = c.real();
            w.y_n = c.real();
            w.Vw = c.real();
            w.h0_Dw = c.real();
            w.h0_Up = c.real();
            w.Fr_Up = c.real();
            w.Fr_Dw = c.real();
            w.VolWater = c.real();
            w.ResidenceTimeW = c.real();
            w.HasBW = c.boolean();
            w.HasSignificantBW = c.boolean();
            w.RestrictionAffected = c.boolean();
            w.HydJump = c.boolean();
            w.QrestrictionAffected = c.real();
            w.VwaterUnrestricted = c.real();
            w.IsFlowingFull = c.boolean();
            w.VwMean = c.real();
            w.dwMean = c.real();
            w.AwMean = c.real();
            w.PeriWMean = c.real();
            w.BrMean = c.real();
            start[j].time = c.real();
            end[j].TimeW = c.real();
            end[j].TimeG = c.real();
            end[j].Qw = c.real();
            end[j].Qg = c.real();
        }
    }
}

void decodeGas(const std::string& bytes) {
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    Cursor c(bytes, kCacheHeaderSize);
    for (std::size_t p = 0; p < P; ++p) {
        const auto gas = model::GasHydraulics[p];
        for (std::size_t j = 0; j < T; ++j) {
            model::GasHydraulicsType& g = gas[j];
            g.Qg = c.real();
            g.Ag = c.real();
            g.PeriC = c.real();
            g.vg = c.real();
            g.ResidenceTimeG = c.real();
            g.FlowDivider = c.real();
            g.AgMean = c.real();
            g.PeriCMean = c.real();
        }
    }
}

std::string hexBits(double v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto bits = std::bit_cast<std::uint64_t>(v);
    std::string s = "0x";
    for (int shift = 60; shift >= 0; shift -= 4) s.push_back(kDigits[(bits >> shift) & 0xF]);
    return s;
}

// The checksum of a cache file's bytes (FNV-1a, 64 bits), as the
// fingerprint file keeps it.
std::string contentChecksum(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (int shift = 60; shift >= 0; shift -= 4) out.push_back(kDigits[(h >> shift) & 0xF]);
    return out;
}

// The lines the fingerprint file ends with: what the two files hold.
std::string contentLines(std::string_view water, std::string_view gas) {
    return "water-content=" + contentChecksum(water) + "\ngas-content=" + contentChecksum(gas) + "\n";
}

std::string waterCacheBytes();
std::string gasCacheBytes();

} // namespace

void WriteWaterHydraulicsFile() { base::writeFileAtomic(waterFile(), waterCacheBytes()); }
void WriteGasHydraulicsFile() { base::writeFileAtomic(gasFile(), gasCacheBytes()); }

namespace {

std::string waterCacheBytes() {
    requireNetworkArrays();
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    std::string out = header();
    out.reserve(expectedSize(kWaterRecordSize));
    for (std::size_t p = 0; p < P; ++p) {
        const auto water = model::WaterHydraulics[p];
        const auto start = model::VarParCstart[p];
        const auto end = model::VarParEnd[p];
        for (std::size_t j = 0; j < T; ++j) {
            const model::WaterHydraulicsType& w = water[j];
            putDouble(out, w.Qw);
            putDouble(out, w.Aw);
            putDouble(out, w.Br);
            putDouble(out, w.PeriW);
            putDouble(out, w.y_n);
            putDouble(out, w.Vw);
            putDouble(out, w.h0_Dw);
            putDouble(out, w.h0_Up);
            putDouble(out, w.Fr_Up);
            putDouble(out, w.Fr_Dw);
            putDouble(out, w.VolWater);
            putDouble(out, w.ResidenceTimeW);
            putBool(out, w.HasBW);
            putBool(out, w.HasSignificantBW);
            putBool(out, w.RestrictionAffected);
            putBool(out, w.HydJump);
            putDouble(out, w.QrestrictionAffected);
            putDouble(out, w.VwaterUnrestricted);
            putBool(out, w.IsFlowingFull);
            putDouble(out, w.VwMean);
            putDouble(out, w.dwMean);
            putDouble(out, w.AwMean);
            putDouble(out, w.PeriWMean);
            putDouble(out, w.BrMean);
            putDouble(out, start[j].time);
            putDouble(out, end[j].TimeW);
            putDouble(out, end[j].TimeG);
            putDouble(out, end[j].Qw);
            putDouble(out, end[j].Qg);
        }
    }
    return out;
}

std::string gasCacheBytes() {
    requireNetworkArrays();
    const std::size_t P = pipeCount();
    const std::size_t T = stepCount();
    std::string out = header();
    out.reserve(expectedSize(kGasRecordSize));
    for (std::size_t p = 0; p < P; ++p) {
        const auto gas = model::GasHydraulics[p];
        for (std::size_t j = 0; j < T; ++j) {
            const model::GasHydraulicsType& g = gas[j];
            putDouble(out, g.Qg);
            putDouble(out, g.Ag);
            putDouble(out, g.PeriC);
            putDouble(out, g.vg);
            putDouble(out, g.ResidenceTimeG);
            putDouble(out, g.FlowDivider);
            putDouble(out, g.AgMean);
            putDouble(out, g.PeriCMean);
        }
    }
    return out;
}

} // namespace

bool ReadWaterHydraulicsFile() {
    std::string bytes;
    if (!loadFile(waterFile(), kWaterRecordSize, bytes)) return false;
    decodeWater(bytes);
    return true;
}

bool ReadGasHydraulicsFile() {
    std::string bytes;
    if (!loadFile(gasFile(), kGasRecordSize, bytes)) return false;
    decodeGas(bytes);
    return true;
}

bool readHydraulicsCache() {
    std::string water, gas;
    if (!loadFile(waterFile(), kWaterRecordSize, water) || !loadFile(gasFile(), kGasRecordSize, gas)) return false;
    decodeWater(water);
    decodeGas(gas);
    return true;
}

std::string hydraulicsFingerprint() {
    const auto& record = model::ProjectSetupRecord;
    std::string s = "Corvane hydraulics cache fingerprint\n";
    const auto count = [&](const char* key, std::uint64_t v) { s += std::string(key) + "=" + std::to_string(v) + "\n"; };
    const auto value = [&](const char* key, double v) {
        s += std::string(key) + "=" + base::formatShortest(v) + " " + hexBits(v) + "\n";
    };
    count("format", kHydraulicsCacheFormat);
    count("nPipes", record.nPipes);
    count("nSteps", record.nSteps);
    count("FlowVariation", record.FlowVariation ? 1 : 0);
    value("TimeStepSec", record.TimeStepSec);
    value("FlowFactor", model::FlowFactor);
    value("DxDefault", model::DxDefault);
    const int defaultDx = model::parameterIndex("defaultdx");
    value("defaultdx", defaultDx >= 0 ? model::ParSetRecord.Entries[static_cast<std::size_t>(defaultDx)].Mean : 0.0);
    value("T", model::T);
    value("kFric", model::kFric);
    value("CDrag", model::CDrag);
    value("DefaultChamberWaterDepth", model::DefaultChamberWaterDepth);
    value("Drop_min", model::Drop_min);
    value("HydJump_1_7", model::HydJump_1_7);
    value("HydJump_2_5", model::HydJump_2_5);
    value("HydJump_4_5", model::HydJump_4_5);
    value("HydJump_9_0", model::HydJump_9_0);
    value("BWgraphThreshold", model::ParSetRecord.BWgraphThreshold);
    value("RestrictionGravitySewer", model::ParSetRecord.RestrictionGravitySewer);
    value("RestrictionForceMain", model::ParSetRecord.RestrictionForceMain);
    return s;
}

std::string hydraulicsFingerprintPath(std::string_view waterCacheFile) {
    return std::string(waterCacheFile) + ".fingerprint";
}

void writeHydraulicsFingerprint() {
    base::writeFileAtomic(hydraulicsFingerprintPath(waterFile()),
                          hydraulicsFingerprint() +
                              contentLines(base::readWholeFile(waterFile()), base::readWholeFile(gasFile())));
}

HydraulicsCacheState checkHydraulicsCache() {
    const auto& record = model::ProjectSetupRecord;
    if (record.HydraulicsStamp == 0 || record.HydraulicsStamp != record.FlowFileAge)
        return HydraulicsCacheState::StampInvalid;
    const FileCheck water = checkFile(waterFile(), kWaterRecordSize);
    const FileCheck gas = checkFile(gasFile(), kGasRecordSize);
    if (water == FileCheck::Missing || gas == FileCheck::Missing) return HydraulicsCacheState::FileMissing;
    if (water == FileCheck::Counts || gas == FileCheck::Counts) return HydraulicsCacheState::CountMismatch;
    if (water == FileCheck::Size || gas == FileCheck::Size) return HydraulicsCacheState::SizeMismatch;
    const std::string fingerprintFile = hydraulicsFingerprintPath(waterFile());
    if (!base::fileExists(fingerprintFile)) return HydraulicsCacheState::FingerprintMismatch;
    try {
        // The fingerprint, then the checksums of what the two files hold: a
        // fingerprint without them (a cache of an earlier version) vouches
        // for nothing, and the hydraulics are computed afresh.
        const std::string text = base::readWholeFile(fingerprintFile);
        const std::string expected = hydraulicsFingerprint();
        if (text.compare(0, expected.size(), expected) != 0 || text.size() == expected.size())
            return HydraulicsCacheState::FingerprintMismatch;
        if (text.substr(expected.size()) !=
            contentLines(base::readWholeFile(waterFile()), base::readWholeFile(gasFile())))
            return HydraulicsCacheState::ContentMismatch;
    } catch (const base::FileError&) {
        return HydraulicsCacheState::FingerprintMismatch;
    }
    return HydraulicsCacheState::Usable;
}

bool hydraulicsCacheUsable(base::MessageSink* sink) {
    const HydraulicsCacheState state = checkHydraulicsCache();
    if (state == HydraulicsCacheState::CountMismatch && sink != nullptr) sink->warn(std::string(kCacheMismatchMessage));
    return state == HydraulicsCacheState::Usable;
}

std::vector<std::pair<std::string, std::string>> hydraulicsCacheFiles() {
    std::string water = waterCacheBytes();
    std::string gas = gasCacheBytes();
    std::string fingerprint = hydraulicsFingerprint() + contentLines(water, gas);
    const std::string name = waterFile();
    return {{name, std::move(water)}, {gasFile(), std::move(gas)}, {hydraulicsFingerprintPath(name), std::move(fingerprint)}};
}

void writeHydraulicsCache() {
    const std::string fingerprintFile = hydraulicsFingerprintPath(waterFile());
    if (base::fileExists(fingerprintFile) && !base::deleteFile(fingerprintFile))
        throw base::FileError(fingerprintFile, "cannot be removed before the hydraulics cache is rewritten");
    const std::string water = waterCacheBytes();
    const std::string gas = gasCacheBytes();
    base::writeFileAtomic(waterFile(), water);
    base::writeFileAtomic(gasFile(), gas);
    base::writeFileAtomic(fingerprintFile, hydraulicsFingerprint() + contentLines(water, gas));
}

void completeHydraulicsStage() {
    const std::size_t P = std::min({pipeCount(), model::WaterHydraulics.size(), model::GasHydraulics.size()});
    const std::size_t T = stepCount();
    for (std::size_t p = 0; p < P; ++p) {
        const auto water = model::WaterHydraulics[p];
        const auto gas = model::GasHydraulics[p];
        const std::size_t steps = std::min(T, water.size());
        for (std::size_t j = 0; j < steps; ++j)
            if (water[j].Qw == 0) water[j].IsFlowingFull = false;
        if (T >= 1 && T < water.size() && T < gas.size()) {
            water[T] = water[T - 1];
            gas[T] = gas[T - 1];
        }
    }
    for (auto& f : model::PipeFlowPar.all()) {
        f.dt = 0;
        f.AirBlock = false;
    }
    warnUnbalancedDivisions();
}

} // namespace corvane::engine
