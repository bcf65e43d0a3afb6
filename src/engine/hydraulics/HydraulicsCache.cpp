#include "engine/hydraulics/HydraulicsCache.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Checksum.h"
#include "base/Errors.h"
#include "base/FileIO.h"
#include "base/MappedFile.h"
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

class Cursor {
public:
    explicit Cursor(std::string_view bytes, std::size_t at = 0) : m_bytes(bytes), m_at(at) {}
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
    std::string_view m_bytes;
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
FileCheck checkBytes(std::string_view bytes, std::size_t fileSize, std::size_t recordSize) {
    if (fileSize < kCacheHeaderSize || bytes.size() < kCacheHeaderSize) return FileCheck::Size;
    std::int32_t pipes = 0, steps = 0;
    if (!headerCounts(pipes, steps)) return FileCheck::Counts;
    Cursor c(bytes);
    if (c.int32() != pipes || c.int32() != steps) return FileCheck::Counts;
    if (fileSize != expectedSize(recordSize)) return FileCheck::Size;
    return FileCheck::Good;
}

bool arraysHoldEveryStep() {
    try {
        requireNetworkArrays();
    } catch (const std::length_error&) {
        return false;
    }
    return true;
}

// A file mapped whole, when it passes the checks of its counts and size;
// null otherwise (`check` says why).
std::unique_ptr<base::MappedFile> mapFile(const std::string& path, std::size_t recordSize, FileCheck& check) {
    check = FileCheck::Missing;
    if (path.empty() || !base::fileExists(path)) return nullptr;
    std::unique_ptr<base::MappedFile> file;
    try {
        file = std::make_unique<base::MappedFile>(path);
    } catch (const base::FileError&) {
        return nullptr;
    }
    check = checkBytes(file->bytes(), file->size(), recordSize);
    if (check != FileCheck::Good) return nullptr;
    return file;
}

// The pipes in blocks, each block through `runner` (side by side when it
// runs them so): fn(first, end) for the pipes first .. end - 1.
constexpr std::size_t kPipesPerBlock = 64;

void forPipeBlocks(const BlockRunner& runner, std::size_t pipes,
                   const std::function<void(std::size_t, std::size_t)>& fn) {
    const std::size_t blocks = (pipes + kPipesPerBlock - 1) / kPipesPerBlock;
    const auto block = [&](std::size_t b) { fn(b * kPipesPerBlock, std::min(pipes, (b + 1) * kPipesPerBlock)); };
    if (runner && blocks > 1) {
        runner(blocks, block);
        return;
    }
    for (std::size_t b = 0; b < blocks; ++b) block(b);
}

void decodeWater(std::string_view bytes, const BlockRunner& runner) {
    const std::size_t T = stepCount();
    forPipeBlocks(runner, pipeCount(), [&](std::size_t first, std::size_t end) {
        Cursor c(bytes, kCacheHeaderSize + first * T * kWaterRecordSize);
        for (std::size_t p = first; p < end; ++p) {
            const auto water = model::WaterHydraulics[p];
            const auto start = model::VarParCstart[p];
            const auto out = model::VarParEnd[p];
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
                out[j].TimeW = c.real();
                out[j].TimeG = c.real();
                out[j].Qw = c.real();
                out[j].Qg = c.real();
            }
        }
    });
}

void decodeGas(std::string_view bytes, const BlockRunner& runner) {
    const std::size_t T = stepCount();
    forPipeBlocks(runner, pipeCount(), [&](std::size_t first, std::size_t end) {
        Cursor c(bytes, kCacheHeaderSize + first * T * kGasRecordSize);
        for (std::size_t p = first; p < end; ++p) {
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
    });
}

// Writes at a place of its own in storage sized beforehand.
class Writer {
public:
    explicit Writer(char* at) : m_at(at) {}
    void real(double v) {
        std::memcpy(m_at, &v, 8);
        m_at += 8;
    }
    void boolean(bool v) { *m_at++ = v ? '\1' : '\0'; }

private:
    char* m_at;
};

std::string waterCacheBytes(const BlockRunner& runner) {
    requireNetworkArrays();
    const std::size_t T = stepCount();
    std::string out = header();
    out.resize(expectedSize(kWaterRecordSize));
    forPipeBlocks(runner, pipeCount(), [&](std::size_t first, std::size_t end) {
        Writer w(out.data() + kCacheHeaderSize + first * T * kWaterRecordSize);
        for (std::size_t p = first; p < end; ++p) {
            const auto water = model::WaterHydraulics[p];
            const auto start = model::VarParCstart[p];
            const auto outlet = model::VarParEnd[p];
            for (std::size_t j = 0; j < T; ++j) {
                const model::WaterHydraulicsType& h = water[j];
                w.real(h.Qw);
                w.real(h.Aw);
                w.real(h.Br);
                w.real(h.PeriW);
                w.real(h.y_n);
                w.real(h.Vw);
                w.real(h.h0_Dw);
                w.real(h.h0_Up);
                w.real(h.Fr_Up);
                w.real(h.Fr_Dw);
                w.real(h.VolWater);
                w.real(h.ResidenceTimeW);
                w.boolean(h.HasBW);
                w.boolean(h.HasSignificantBW);
                w.boolean(h.RestrictionAffected);
                w.boolean(h.HydJump);
                w.real(h.QrestrictionAffected);
                w.real(h.VwaterUnrestricted);
                w.boolean(h.IsFlowingFull);
                w.real(h.VwMean);
                w.real(h.dwMean);
                w.real(h.AwMean);
                w.real(h.PeriWMean);
                w.real(h.BrMean);
                w.real(start[j].time);
                w.real(outlet[j].TimeW);
                w.real(outlet[j].TimeG);
                w.real(outlet[j].Qw);
                w.real(outlet[j].Qg);
            }
        }
    });
    return out;
}

std::string gasCacheBytes(const BlockRunner& runner) {
    requireNetworkArrays();
    const std::size_t T = stepCount();
    std::string out = header();
    out.resize(expectedSize(kGasRecordSize));
    forPipeBlocks(runner, pipeCount(), [&](std::size_t first, std::size_t end) {
        Writer w(out.data() + kCacheHeaderSize + first * T * kGasRecordSize);
        for (std::size_t p = first; p < end; ++p) {
            const auto gas = model::GasHydraulics[p];
            for (std::size_t j = 0; j < T; ++j) {
                const model::GasHydraulicsType& g = gas[j];
                w.real(g.Qg);
                w.real(g.Ag);
                w.real(g.PeriC);
                w.real(g.vg);
                w.real(g.ResidenceTimeG);
                w.real(g.FlowDivider);
                w.real(g.AgMean);
                w.real(g.PeriCMean);
            }
        }
    });
    return out;
}

std::string hexBits(double v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    const auto bits = std::bit_cast<std::uint64_t>(v);
    std::string s = "0x";
    for (int shift = 60; shift >= 0; shift -= 4) s.push_back(kDigits[(bits >> shift) & 0xF]);
    return s;
}

// The lines the fingerprint file ends with: what the two files hold.
std::string contentLines(std::string_view water, std::string_view gas) {
    return "water-content=" + base::contentChecksumText(water) + "\ngas-content=" + base::contentChecksumText(gas) +
           "\n";
}

// The checksum of the file a project record names, as a source line gives it:
// "none" for no name, "missing" for a file that is not there.
std::string fileChecksum(const base::ShortStr<255>& name) {
    if (name.empty()) return "none";
    const std::string path = name.utf8();
    if (!base::fileExists(path)) return "missing";
    try {
        const base::MappedFile file(path);
        return base::contentChecksumText(file.bytes());
    } catch (const base::FileError&) {
        return "unreadable";
    }
}

// The network in memory when it has been edited there: its pipes and its
// calculation order, which no file holds.
std::string editedNetworkChecksum() {
    if (model::EditState == model::NetworkEditState::None) return "none";
    const std::size_t pipes = std::min<std::size_t>(model::ProjectSetupRecord.nPipes, model::PipeLayout.size());
    std::string bytes(reinterpret_cast<const char*>(model::PipeLayout.data()), pipes * sizeof(model::PipeLayoutType));
    bytes.append(reinterpret_cast<const char*>(model::CalcOrder.data()), model::CalcOrder.size() * sizeof(std::uint32_t));
    return (model::EditState == model::NetworkEditState::Values ? "values " : "structure ") +
           base::contentChecksumText(bytes);
}

std::string fingerprintWithSources(const std::string* flowChecksum) {
    return hydraulicsParameterLines() + hydraulicsSourceLines(flowChecksum);
}

constexpr std::string_view kFingerprintTitle = "Corvane hydraulics cache fingerprint\n";
constexpr std::string_view kVersionKey = "version=";

// The stage's warnings: their count, then one line each, by the way the run
// entered it: once (a line its list holds already is not repeated) or
// repeated.
constexpr std::string_view kWarningsKey = "warnings=";
constexpr std::string_view kOnceKey = "warning=";
constexpr std::string_view kRepeatedKey = "warning-repeated=";

// A warning on one line of the fingerprint: a backslash, a line feed and a
// carriage return written as \\, \n and \r.
void appendEscaped(std::string& out, std::string_view line) {
    for (const char c : line) {
        if (c == '\\') out += "\\\\";
        else if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else out += c;
    }
}

bool unescape(std::string_view text, std::string& line) {
    line.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            line += text[i];
            continue;
        }
        if (++i == text.size()) return false;
        if (text[i] == '\\') line += '\\';
        else if (text[i] == 'n') line += '\n';
        else if (text[i] == 'r') line += '\r';
        else return false;
    }
    return true;
}

std::string warningLines(const RunWarningBuffer& warnings) {
    std::string s(kWarningsKey);
    s += std::to_string(warnings.entries.size()) + "\n";
    for (const RunWarningBuffer::Entry& e : warnings.entries) {
        s += e.deduplicated ? kOnceKey : kRepeatedKey;
        appendEscaped(s, e.line);
        s += '\n';
    }
    return s;
}

// Reads the warning lines that begin at `at` in `text` into `warnings` and
// moves `at` past them; false when they are not as warningLines writes them.
bool readWarningLines(std::string_view text, std::size_t& at, RunWarningBuffer& warnings) {
    const auto nextLine = [&](std::string_view& line) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) return false;
        line = text.substr(at, end - at);
        at = end + 1;
        return true;
    };
    std::string_view line;
    if (!nextLine(line) || !line.starts_with(kWarningsKey)) return false;
    const std::string_view count = line.substr(kWarningsKey.size());
    if (count.empty() || count.size() > 18 ||
        !std::all_of(count.begin(), count.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::uint64_t n = std::stoull(std::string(count));
    warnings.entries.clear();
    std::string warning;
    for (std::uint64_t k = 0; k < n; ++k) {
        if (!nextLine(line)) return false;
        const bool once = line.starts_with(kOnceKey);
        if (!once && !line.starts_with(kRepeatedKey)) return false;
        if (!unescape(line.substr(once ? kOnceKey.size() : kRepeatedKey.size()), warning)) return false;
        warnings.entries.push_back({warning, once});
    }
    return true;
}

// The fingerprint's parameter lines, with or without the version line.
std::string parameterLines(bool version) {
    std::string lines = hydraulicsParameterLines();
    if (!version) {
        const std::size_t at = lines.find("\n" + std::string(kVersionKey));
        lines.erase(at + 1, lines.find('\n', at + 1) - at);
    }
    return lines;
}

} // namespace

void WriteWaterHydraulicsFile() { base::writeFileAtomic(waterFile(), waterCacheBytes({})); }
void WriteGasHydraulicsFile() { base::writeFileAtomic(gasFile(), gasCacheBytes({})); }

bool ReadWaterHydraulicsFile() {
    if (!arraysHoldEveryStep()) return false;
    FileCheck check;
    const auto file = mapFile(waterFile(), kWaterRecordSize, check);
    if (!file) return false;
    decodeWater(file->bytes(), {});
    return true;
}

bool ReadGasHydraulicsFile() {
    if (!arraysHoldEveryStep()) return false;
    FileCheck check;
    const auto file = mapFile(gasFile(), kGasRecordSize, check);
    if (!file) return false;
    decodeGas(file->bytes(), {});
    return true;
}

bool readHydraulicsCache() {
    if (!arraysHoldEveryStep()) return false;
    FileCheck waterCheck, gasCheck;
    const auto water = mapFile(waterFile(), kWaterRecordSize, waterCheck);
    const auto gas = mapFile(gasFile(), kGasRecordSize, gasCheck);
    if (!water || !gas) return false;
    decodeWater(water->bytes(), {});
    decodeGas(gas->bytes(), {});
    return true;
}

std::string hydraulicsParameterLines() {
    const auto& record = model::ProjectSetupRecord;
    std::string s = "Corvane hydraulics cache fingerprint\n";
    const auto count = [&](const char* key, std::uint64_t v) { s += std::string(key) + "=" + std::to_string(v) + "\n"; };
    const auto value = [&](const char* key, double v) {
        s += std::string(key) + "=" + base::formatShortest(v) + " " + hexBits(v) + "\n";
    };
    count("format", kHydraulicsCacheFormat);
    count("version", kHydraulicsVersion);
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

std::string hydraulicsSourceLines(const std::string* flowChecksum) {
    const auto& r = model::ProjectSetupRecord;
    std::string s;
    s += "network=" + fileChecksum(r.NetworkRecordFile) + "\n";
    s += "order=" + fileChecksum(r.CalcOrderFile) + "\n";
    s += "flow=" + (flowChecksum != nullptr ? *flowChecksum : fileChecksum(r.FlowRecordFile)) + "\n";
    s += "shapes=" + (r.nShapes > 0 ? fileChecksum(r.ShapeRecordFile) : std::string("none")) + "\n";
    s += "sediment-shapes=" + (r.nSedShapes > 0 ? fileChecksum(r.SedShapeRecordFile) : std::string("none")) + "\n";
    s += "nodes=" + fileChecksum(r.NodeFixedRecordFile) + "\n";
    s += "node-states=" + fileChecksum(r.NodeVariedRecordFile) + "\n";
    s += "air-flows=" + fileChecksum(r.GasFlowRecordFile) + "\n";
    s += "edited=" + editedNetworkChecksum() + "\n";
    return s;
}

std::string hydraulicsFingerprint() { return fingerprintWithSources(nullptr); }

std::string hydraulicsFingerprintPath(std::string_view waterCacheFile) {
    return std::string(waterCacheFile) + ".fingerprint";
}

void writeHydraulicsFingerprint(const RunWarningBuffer& stageWarnings) {
    const base::MappedFile water(waterFile());
    const base::MappedFile gas(gasFile());
    base::writeFileAtomic(hydraulicsFingerprintPath(waterFile()),
                          hydraulicsFingerprint() + warningLines(stageWarnings) +
                              contentLines(water.bytes(), gas.bytes()));
}

namespace {

// Whether a fingerprint file's `text` begins with the fingerprint of the
// hydraulics the project would compute now, then the stage's warnings (kept
// in `warnings`); `contentAt` is where the checksums of the two files follow.
// With `parameters` false only the format, the version, the counts and the
// source lines are compared: the working parameter values are set by a run,
// and a run compares them. With `version` false the version line is passed
// over, and a fingerprint without the stage's warnings (an earlier engine's)
// keeps none.
HydraulicsCacheState fingerprintFits(std::string& text, bool parameters, bool version, std::size_t& contentAt,
                                     RunWarningBuffer& warnings) {
    constexpr HydraulicsCacheState kOther = HydraulicsCacheState::FingerprintMismatch;
    std::size_t sourcesAt = text.find("\nnetwork=");
    if (text.compare(0, kFingerprintTitle.size(), kFingerprintTitle) != 0 || sourcesAt == std::string::npos)
        return kOther;
    ++sourcesAt;
    // The version line among the lines before the sources.
    const std::size_t versionAt = std::string_view(text.data(), sourcesAt).find("\n" + std::string(kVersionKey));
    if (version) {
        const std::string line = "\n" + std::string(kVersionKey) + std::to_string(kHydraulicsVersion) + "\n";
        if (versionAt == std::string::npos || text.compare(versionAt, line.size(), line) != 0)
            return HydraulicsCacheState::VersionMismatch;
    } else if (versionAt != std::string::npos) {
        text.erase(versionAt + 1, text.find('\n', versionAt + 1) - versionAt);
    }
    const std::string sources = hydraulicsSourceLines();
    if (parameters) {
        const std::string lines = parameterLines(version);
        if (text.compare(0, lines.size(), lines) != 0) return kOther;
        sourcesAt = lines.size();
    } else {
        sourcesAt = text.find("\nnetwork=") + 1;
        const std::string_view head(text.data(), sourcesAt);
        const auto& r = model::ProjectSetupRecord;
        for (const std::string& line : {"format=" + std::to_string(kHydraulicsCacheFormat), "nPipes=" + std::to_string(r.nPipes),
                                        "nSteps=" + std::to_string(r.nSteps)})
            if (head.find("\n" + line + "\n") == std::string_view::npos) return kOther;
    }
    if (text.compare(sourcesAt, sources.size(), sources) != 0) return kOther;
    contentAt = sourcesAt + sources.size();
    if (text.compare(contentAt, kWarningsKey.size(), kWarningsKey) == 0) {
        if (!readWarningLines(text, contentAt, warnings)) return kOther;
    } else if (version) {
        return kOther;
    }
    // A fingerprint without the checksums of the files vouches for nothing.
    return contentAt < text.size() ? HydraulicsCacheState::Usable : kOther;
}

// What a pair of cache files holds for the project: Usable when both files
// are there with the project's counts and exactly the size of their records
// (so that they can be read safely); FileMissing, CountMismatch or
// SizeMismatch otherwise. A gas file that is not there is passed over when
// `gasMayBeMissing`.
HydraulicsCacheState fitOf(FileCheck water, FileCheck gas, bool gasMayBeMissing) {
    if (water == FileCheck::Missing || (gas == FileCheck::Missing && !gasMayBeMissing))
        return HydraulicsCacheState::FileMissing;
    if (water == FileCheck::Counts || gas == FileCheck::Counts) return HydraulicsCacheState::CountMismatch;
    if (water == FileCheck::Size || gas == FileCheck::Size) return HydraulicsCacheState::SizeMismatch;
    return HydraulicsCacheState::Usable;
}

// Whether the fingerprint beside `waterName` vouches for the two files as
// hydraulics of the project's inputs: Usable, FingerprintMismatch (no
// fingerprint, another one, or one without the checksums of the files or the
// stage's warnings), VersionMismatch (another version of the hydraulics, or
// none; only when `version`) or ContentMismatch (the files changed under it).
// `parameters`: the working parameter values are compared too (a run's
// check). When Usable, the stage's warnings it keeps go into `warnings` when
// given.
HydraulicsCacheState fingerprintOf(const std::string& waterName, const base::MappedFile& water,
                                   const base::MappedFile& gas, bool parameters, bool version,
                                   RunWarningBuffer* warnings) {
    const std::string fingerprintFile = hydraulicsFingerprintPath(waterName);
    if (!base::fileExists(fingerprintFile)) return HydraulicsCacheState::FingerprintMismatch;
    try {
        // The fingerprint, then the checksums of what the two files hold: a
        // fingerprint without them (a cache of an earlier version) vouches
        // for nothing.
        std::string text = base::readWholeFile(fingerprintFile);
        std::size_t contentAt = 0;
        RunWarningBuffer kept;
        if (const HydraulicsCacheState fits = fingerprintFits(text, parameters, version, contentAt, kept);
            fits != HydraulicsCacheState::Usable)
            return fits;
        if (std::string_view(text).substr(contentAt) != contentLines(water.bytes(), gas.bytes()))
            return HydraulicsCacheState::ContentMismatch;
        if (warnings != nullptr) *warnings = std::move(kept);
    } catch (const base::FileError&) {
        return HydraulicsCacheState::FingerprintMismatch;
    }
    return HydraulicsCacheState::Usable;
}

// Every check of the cache in the files `waterName` and `gasName`, each file
// mapped once (the stamp's first when `stamp`, and then the working parameter
// values in the fingerprint too); when `runner` is given and the cache is
// usable, its two files are read into the arrays. The project's own cache is
// usable only when its fingerprint vouches for it (by this version of the
// hydraulics unless `version` is false), and then its stage warnings go into
// `warnings` when given; a loaded calculation whenever its files fit the
// project.
HydraulicsCacheState checkAndRead(const std::string& waterName, const std::string& gasName, bool stamp,
                                  CacheOrigin origin, const BlockRunner* runner, RunWarningBuffer* warnings = nullptr,
                                  bool version = true) {
    const auto& record = model::ProjectSetupRecord;
    if (stamp && (record.HydraulicsStamp == 0 || record.HydraulicsStamp != record.FlowFileAge))
        return HydraulicsCacheState::StampInvalid;
    FileCheck waterCheck, gasCheck;
    const auto water = mapFile(waterName, kWaterRecordSize, waterCheck);
    const auto gas = mapFile(gasName, kGasRecordSize, gasCheck);
    if (const HydraulicsCacheState fit = fitOf(waterCheck, gasCheck, false); fit != HydraulicsCacheState::Usable)
        return fit;
    if (origin == CacheOrigin::Own)
        if (const HydraulicsCacheState vouched = fingerprintOf(waterName, *water, *gas, stamp, version, warnings);
            vouched != HydraulicsCacheState::Usable)
            return vouched;
    if (runner != nullptr) {
        if (!arraysHoldEveryStep()) return HydraulicsCacheState::SizeMismatch;
        decodeWater(water->bytes(), *runner);
        decodeGas(gas->bytes(), *runner);
    }
    return HydraulicsCacheState::Usable;
}

} // namespace

HydraulicsCacheState checkHydraulicsCache(CacheOrigin origin) {
    return checkAndRead(waterFile(), gasFile(), true, origin, nullptr);
}

HydraulicsCacheState checkHydraulicsCacheFiles(const std::string& waterName, const std::string& gasName,
                                               CacheOrigin origin) {
    return checkAndRead(waterName, gasName, false, origin, nullptr);
}

HydraulicsCacheState checkHydraulicCalculationFits(const std::string& waterName, const std::string& gasName) {
    FileCheck waterCheck, gasCheck;
    mapFile(waterName, kWaterRecordSize, waterCheck);
    mapFile(gasName, kGasRecordSize, gasCheck);
    return fitOf(waterCheck, gasCheck, true);
}

std::string_view hydraulicsCacheStateText(HydraulicsCacheState state) {
    switch (state) {
    case HydraulicsCacheState::Usable:
        return "the hydraulic calculation fits the project";
    case HydraulicsCacheState::StampInvalid:
        return "the network or the flow changed since the hydraulic calculation was made";
    case HydraulicsCacheState::FileMissing:
        return "the pair of files (.wHy and .gHy) is not complete or cannot be read";
    case HydraulicsCacheState::CountMismatch:
        return "the files hold another number of pipes or time steps than the project";
    case HydraulicsCacheState::SizeMismatch:
        return "the files are not of the size their pipes and time steps give";
    case HydraulicsCacheState::FingerprintMismatch:
        return "the calculation was made for another network, flow or parameters, or has no fingerprint";
    case HydraulicsCacheState::VersionMismatch:
        return "the calculation was made by another version of the program's hydraulics";
    case HydraulicsCacheState::ContentMismatch:
        return "the files do not hold the bytes their fingerprint vouches for";
    }
    return "unknown";
}

bool hydraulicsCacheUsable(base::MessageSink* sink, CacheOrigin origin) {
    const HydraulicsCacheState state = checkHydraulicsCache(origin);
    if (state == HydraulicsCacheState::CountMismatch && sink != nullptr) sink->warn(std::string(kCacheMismatchMessage));
    return state == HydraulicsCacheState::Usable;
}

HydraulicsCacheState readUsableHydraulicsCache(base::MessageSink* sink, const BlockRunner& runner, CacheOrigin origin,
                                               RunWarningBuffer* stageWarnings) {
    const HydraulicsCacheState state = checkAndRead(waterFile(), gasFile(), true, origin, &runner, stageWarnings);
    if (state == HydraulicsCacheState::CountMismatch && sink != nullptr) sink->warn(std::string(kCacheMismatchMessage));
    return state;
}

HydraulicsCacheState loadedCalculationMadeFor(RunWarningBuffer* stageWarnings) {
    return checkAndRead(waterFile(), gasFile(), true, CacheOrigin::Own, nullptr, stageWarnings, false);
}

std::vector<std::pair<std::string, std::string>> hydraulicsCacheFiles(const std::string& flowChecksum,
                                                                      const RunWarningBuffer& stageWarnings,
                                                                      const BlockRunner& runner) {
    std::string water = waterCacheBytes(runner);
    std::string gas = gasCacheBytes(runner);
    std::string fingerprint =
        fingerprintWithSources(&flowChecksum) + warningLines(stageWarnings) + contentLines(water, gas);
    const std::string name = waterFile();
    return {{name, std::move(water)}, {gasFile(), std::move(gas)}, {hydraulicsFingerprintPath(name), std::move(fingerprint)}};
}

void writeHydraulicsCache(const RunWarningBuffer& stageWarnings) {
    const std::string fingerprintFile = hydraulicsFingerprintPath(waterFile());
    if (base::fileExists(fingerprintFile) && !base::deleteFile(fingerprintFile))
        throw base::FileError(fingerprintFile, "cannot be removed before the hydraulics cache is rewritten");
    const std::string water = waterCacheBytes({});
    const std::string gas = gasCacheBytes({});
    base::writeFileAtomic(waterFile(), water);
    base::writeFileAtomic(gasFile(), gas);
    base::writeFileAtomic(fingerprintFile, hydraulicsFingerprint() + warningLines(stageWarnings) + contentLines(water, gas));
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
