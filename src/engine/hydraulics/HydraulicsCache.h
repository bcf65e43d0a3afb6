#pragma once
// The hydraulics cache: the water and air hydraulics of every pipe and time
// step kept in two binary files, so that a later run of the same network,
// flows and parameters reads them back instead of computing them again.
//
// The two files (names in the project record: WaterHydFile "…_hydraulics.wHy",
// GasHydFile "…_hydraulics.gHy"), little-endian, no gaps:
//   offset 0: nPipes (32-bit signed), offset 4: nSteps (32-bit signed),
//   offset 8: the records, pipe by pipe, steps 0 … nSteps - 1 within a pipe
//   (the spare slot nSteps of the arrays is not stored).
// Water record, 197 bytes: WaterHydraulics Qw, Aw, Br, PeriW, y_n, Vw, h0_Dw,
// h0_Up, Fr_Up, Fr_Dw, VolWater, ResidenceTimeW (doubles, 0…95), HasBW,
// HasSignificantBW, RestrictionAffected, HydJump (bytes, 96…99),
// QrestrictionAffected, VwaterUnrestricted (100, 108), IsFlowingFull (byte,
// 116), VwMean, dwMean, AwMean, PeriWMean, BrMean (117…149), then
// VarParCstart.time (157) and VarParEnd TimeW, TimeG, Qw, Qg (165…189).
// Gas record, 64 bytes: GasHydraulics Qg, Ag, PeriC, vg, ResidenceTimeG,
// FlowDivider, AgMean, PeriCMean.
// A Boolean byte reads back as true when it is not 0.
//
// Beside them, the fingerprint file (hydraulicsFingerprintPath: the water
// file's name with ".fingerprint" added) holds the layout number of its lines,
// the version of the hydraulics that computed the cached values, the counts
// and every parameter and setting the cached hydraulics depend on, the
// checksums of the files they were computed from and whether the network in
// memory was edited (hydraulicsFingerprint), then the warnings the hydraulics
// stage gave while it computed them ("warnings=" and one line each), then the
// checksums of the bytes of the two files ("water-content=" and
// "gas-content=", base::contentChecksumText). The project's own cache is used
// only when the fingerprint names this version of the hydraulics and matches,
// and the files hold the bytes it vouches for; a fingerprint of another
// version, or of none (an earlier engine's), or without the checksums of the
// sources, of the files or the stage's warnings, is not trusted and the
// hydraulics are computed afresh. A run that reads the cache gives the
// stage's warnings the fingerprint keeps where the computation gave them.
// A calculation the user saved and loaded ("Load a hydraulic calculation") is
// used as if computed for the project's current inputs whenever its files fit
// the project (counts and sizes), whatever its fingerprint says (its version
// included); the fingerprint then only tells whether it was computed for
// other inputs, and when it was computed for these, the run gives the stage's
// warnings it keeps.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/MessageSink.h"
#include "engine/hydraulics/IterationBounds.h"

namespace corvane::engine {

// The layout of the fingerprint file's lines ("format=").
inline constexpr std::uint32_t kHydraulicsCacheFormat = 1;
// The version of the hydraulics whose values a cache holds ("version=").
// Raise it with every change of what the hydraulics compute into the cached
// values (a rule, a bound, the order of an operation), so that a cache of an
// engine that computed them otherwise is computed afresh. Fingerprints of the
// engines before the first version name none.
inline constexpr std::uint32_t kHydraulicsVersion = 2;

inline constexpr std::size_t kCacheHeaderSize = 8;
inline constexpr std::size_t kWaterRecordSize = 197;
inline constexpr std::size_t kGasRecordSize = 64;

// The message shown when a valid stamp names a cache of other counts; the
// cache is then not read and the hydraulics are computed afresh.
inline constexpr std::string_view kCacheMismatchMessage =
    "There is mismatch between the stored hydraulics and the network and flow files. This will cause the program "
    "to crash";

// Writes the file named by WaterHydFile (GasHydFile) from the arrays, whole
// and atomically (base::writeFileAtomic); throws base::FileError when it
// cannot.
void WriteWaterHydraulicsFile();
void WriteGasHydraulicsFile();

// Runs item(0) … item(n - 1), each once, in any order and possibly side by
// side; the items write to places of their own. An empty runner runs them in
// order on the calling thread.
using BlockRunner = std::function<void(std::size_t n, const std::function<void(std::size_t)>& item)>;

// Reads the file named by WaterHydFile (GasHydFile) back into the arrays.
// Nothing is read, and false returned, when the file is missing or
// unreadable, when its counts differ from the project's, when its size is
// not exactly that of its records, or when the arrays do not hold every pipe
// and step; so a read never passes the file's end nor puts records on other
// pipes or steps. Slot nSteps of the arrays is not changed.
bool ReadWaterHydraulicsFile();
bool ReadGasHydraulicsFile();

// The fingerprint of the hydraulics the arrays hold now: the parameter lines
// and the source lines below.
std::string hydraulicsFingerprint();
// One line per value,
// "key=value hexadecimal-bits", of kHydraulicsCacheFormat, kHydraulicsVersion, nPipes, nSteps,
// FlowVariation, TimeStepSec, and the working values the hydraulics stage
// reads: FlowFactor (the run's inflows), DxDefault and the stored defaultdx
// (the reach lengths of the backwater profiles), T, kFric and CDrag (the air
// flow), DefaultChamberWaterDepth (chambers), Drop_min (the hydraulic jumps
// the driver marks), HydJump_1_7 … HydJump_9_0, BWgraphThreshold
// (HasSignificantBW), RestrictionGravitySewer and RestrictionForceMain (the
// default limits).
std::string hydraulicsParameterLines();
// What the hydraulics were computed from, one line each: the checksums of the
// converted network (".net"), calculation order (".ord"), start states
// (".flw": `flowChecksum` when given, the checksum of bytes about to replace
// the file), custom and sediment cross-sections, nodes, node states (the
// inflows at the nodes the run derives the pipes' own from) and the air flows read
// back from the ventilation model ("none" for a file the project does not
// name, "missing" for one that is not there), and "edited=none", or the
// checksum of the pipes and calculation order in memory when the network
// there was edited and differs from its files. So a cache of another
// network, another flow or an edited network that was dropped is never used.
std::string hydraulicsSourceLines(const std::string* flowChecksum = nullptr);
std::string hydraulicsFingerprintPath(std::string_view waterCacheFile);
// Writes hydraulicsFingerprint(), the stage's warnings `stageWarnings` and
// the checksums of the two files as they are on disk beside the water file,
// atomically.
void writeHydraulicsFingerprint(const RunWarningBuffer& stageWarnings = {});

// Whose cache the project record names: the project's own (named after the
// project file, "…_hydraulics.wHy"), or a calculation the user loaded under
// another name.
enum class CacheOrigin { Own, Loaded };

// Why the cache may or may not be used, in the order it is checked.
enum class HydraulicsCacheState {
    Usable,
    StampInvalid,         // HydraulicsStamp is 0 or differs from FlowFileAge
    FileMissing,          // a cache file does not exist or cannot be read
    CountMismatch,        // a file's counts differ from the project's
    SizeMismatch,         // a file's size is not that of its records
    FingerprintMismatch,  // no fingerprint file, or another fingerprint (format included), or no checksums
    VersionMismatch,      // the fingerprint names another version of the hydraulics, or none
    ContentMismatch,      // the files do not hold the bytes the fingerprint's checksums vouch for
};
// The cache the project record names, by the rule of its origin: the stamp,
// both files with the project's counts and sizes, and for the project's own
// cache the fingerprint (parameters included) and the checksums of the files.
HydraulicsCacheState checkHydraulicsCache(CacheOrigin origin = CacheOrigin::Own);
// The checks of a pair `waterFile` and `gasFile` (with the fingerprint beside
// the water file) for the project as it is loaded, by the rule of `origin`:
// the counts and the sizes, and for the project's own cache the fingerprint's
// format, version, counts and sources and the checksums of the two files; not the
// stamp, nor the parameter values (a run sets the working values, and
// compares them).
HydraulicsCacheState checkHydraulicsCacheFiles(const std::string& waterFile, const std::string& gasFile,
                                               CacheOrigin origin = CacheOrigin::Own);
// Whether a pair the user names for "Load a hydraulic calculation" fits the
// project, so that a run can read it safely: the water file there with the
// project's pipe and step counts and exactly the size of their records, and
// the gas file so too when it is there (whether it is there is a run's to
// find). FileMissing (no water file), CountMismatch or SizeMismatch when not.
HydraulicsCacheState checkHydraulicCalculationFits(const std::string& waterFile, const std::string& gasFile);
// Why a cache in `state` is not used (for Usable: that it fits), in words.
std::string_view hydraulicsCacheStateText(HydraulicsCacheState state);

// The driver's decision: true when the cache can be read, that is the stamp
// rule holds (HydraulicsStamp = FlowFileAge, and not 0), both files exist with
// the project's counts and exactly the size of their records, and, for the
// project's own cache, the fingerprint file holds the fingerprint of this run
// and the checksums of the bytes the two files hold. On a count mismatch
// (with a valid stamp) the mismatch message is shown through `sink` when one
// is given. False means: compute the hydraulics afresh.
bool hydraulicsCacheUsable(base::MessageSink* sink = nullptr, CacheOrigin origin = CacheOrigin::Own);

// Both files read and checked before either is put into the arrays; false
// (nothing changed) when either fails the checks of the readers.
bool readHydraulicsCache();

// The driver's decision and the read in one: every check of
// hydraulicsCacheUsable (with its message) on each file mapped once, and,
// when the cache is usable, its files read from the same mapping into the
// arrays, pipe blocks through `runner`, and the project's own cache's stage
// warnings from its fingerprint into `stageWarnings` (when given). Any state
// but Usable: nothing read; compute the hydraulics afresh. A loaded
// calculation is read whatever its fingerprint says; loadedCalculationMadeFor
// then tells what it says.
HydraulicsCacheState readUsableHydraulicsCache(base::MessageSink* sink, const BlockRunner& runner,
                                               CacheOrigin origin = CacheOrigin::Own,
                                               RunWarningBuffer* stageWarnings = nullptr);

// What the fingerprint beside the pair the project record names says of it:
// Usable when it shows the pair computed for this run's inputs (the rule of
// the project's own cache, the parameters included, but whichever version of
// the hydraulics computed it: a loaded calculation is used as it is), and
// then the stage's warnings it keeps go into `stageWarnings` (none when it
// keeps none); otherwise why not.
HydraulicsCacheState loadedCalculationMadeFor(RunWarningBuffer* stageWarnings = nullptr);

// The three files of the cache as the arrays hold it now, as (name, bytes):
// the water file, the gas file and the fingerprint with the warnings the
// stage gave (`stageWarnings`) and their checksums, for a command that puts
// them in place together with the start-state file whose new bytes have the
// checksum `flowChecksum` (base::contentChecksumText). The files are
// formatted in pipe blocks through `runner`.
std::vector<std::pair<std::string, std::string>> hydraulicsCacheFiles(const std::string& flowChecksum,
                                                                      const RunWarningBuffer& stageWarnings = {},
                                                                      const BlockRunner& runner = {});

// The cache written after a fresh computation that gave the warnings
// `stageWarnings`: the fingerprint file removed, the water and the gas file
// written, the fingerprint written last, so that a write that stops half-way
// leaves a cache that is not used.
void writeHydraulicsCache(const RunWarningBuffer& stageWarnings = {});

// The end of the hydraulics stage, the same on both paths (after a fresh
// computation before the cache is written, and after a cache read):
// IsFlowingFull cleared where Qw is 0, every step; step nSteps - 1 of
// WaterHydraulics and GasHydraulics copied into the spare slot nSteps;
// PipeFlowPar dt and AirBlock cleared for every pipe and step, as a cache hit
// finds them (the profiles of the hydraulics stage set dt only where it was
// 0, so the reach preparation and the first profile of the process pass set
// it alike on both paths; AirBlock is read only inside the hydraulics stage).
// Then the run is warned of every node whose pipes' shares of its water do
// not add up to 1 (warnUnbalancedDivisions), whichever path it took.
void completeHydraulicsStage();

} // namespace corvane::engine
