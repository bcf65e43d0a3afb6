#pragma once
// The rows of the automatic dose calibration: up to 15 pairs of an injection
// pipe, where a chemical is dosed, and a target pipe, where its effect is
// judged, with the chemical, the dose and the limits at the target. The
// project's dose-calibration file ("_AutoDoseCal.adc") is exactly these 15
// records written whole, 3120 bytes, without header.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/RecordFile.h"
#include "base/ShortStr.h"
#include "model/FieldTable.h"

namespace corvane::project {

// One calibration row, 208 bytes; the fields follow one another without gaps.
struct DoseCalRow {
    base::ShortStr<50> InjectionPipeName{}; // the pipe the chemical is dosed into
    base::ShortStr<50> TargetPipeName{};    // the pipe where the limits apply
    base::DelphiBool DoseInclude{};         // the row takes part in a calibration
    // the target quantities are taken at the target pipe's upstream node; false: at its downstream end
    base::DelphiBool TargetAtUpstream{};
    std::int32_t InjectionPipeNo{};         // index of the injection pipe in PipeLayout; -1 not resolved
    std::int32_t TargetPipeNo{};            // index of the target pipe; -1 not resolved
    double StepFactor{};                    // relative size of the next dose change
    double LastDoseDirection{};             // direction of the previous change: -1, 0 or +1
    double DoseDirection{};                 // direction of the current change: -1, 0 or +1
    double MaxSulfideTarget{};              // largest allowed dissolved sulfide at the target, mg/L
    // smallest allowed concentration of the chemical at the target, mg/L (a pH for base)
    double MinChemTarget{};
    // largest allowed concentration of the chemical at the target, mg/L (a pH for base)
    double MaxChemTarget{};
    // the dose in the unit of AmountUnitNo; for base the entered value divided by 1000
    double InjectAmount{};
    double QwInjection{};                   // water flow of the injection pipe in the last run, m3/s
    double ChemActual{};                    // the chemical's quantity at the target in the last run (pH for base)
    double SulfideActual{};                 // dissolved sulfide at the target in the last run
    std::int32_t ChemicalNo{};              // chemical 0..7 (Fe2, Fe3, NO3, O2, H2O2, OCl, Mg(OH)2, base); -1 none
    // 0 per second (not flow-proportional), 1 per volume of flow (flow-proportional); -1 none
    std::int32_t AmountUnitNo{};
    double ScaleBy{};                       // factor of the "Scaled" column and of the export

    void validate(base::RecordCheck& c) const;
};
static_assert(sizeof(DoseCalRow) == 208);
static_assert(offsetof(DoseCalRow, InjectionPipeName) == 0);
static_assert(offsetof(DoseCalRow, TargetPipeName) == 51);
static_assert(offsetof(DoseCalRow, DoseInclude) == 102);
static_assert(offsetof(DoseCalRow, TargetAtUpstream) == 103);
static_assert(offsetof(DoseCalRow, InjectionPipeNo) == 104);
static_assert(offsetof(DoseCalRow, TargetPipeNo) == 108);
static_assert(offsetof(DoseCalRow, StepFactor) == 112);
static_assert(offsetof(DoseCalRow, LastDoseDirection) == 120);
static_assert(offsetof(DoseCalRow, DoseDirection) == 128);
static_assert(offsetof(DoseCalRow, MaxSulfideTarget) == 136);
static_assert(offsetof(DoseCalRow, MinChemTarget) == 144);
static_assert(offsetof(DoseCalRow, MaxChemTarget) == 152);
static_assert(offsetof(DoseCalRow, InjectAmount) == 160);
static_assert(offsetof(DoseCalRow, QwInjection) == 168);
static_assert(offsetof(DoseCalRow, ChemActual) == 176);
static_assert(offsetof(DoseCalRow, SulfideActual) == 184);
static_assert(offsetof(DoseCalRow, ChemicalNo) == 192);
static_assert(offsetof(DoseCalRow, AmountUnitNo) == 196);
static_assert(offsetof(DoseCalRow, ScaleBy) == 200);

// A project always has this many rows.
inline constexpr std::size_t kDoseCalRowCount = 15;
// Size of a dose-calibration file.
inline constexpr std::size_t kDoseCalFileSize = kDoseCalRowCount * sizeof(DoseCalRow);

// The rows of the program, index 0..14. Every byte is 0 until a network
// conversion or a load fills them.
extern std::array<DoseCalRow, kDoseCalRowCount>& DoseCalRows; // member of ProjectState

// The row every field of which has its default value.
DoseCalRow defaultDoseCalRow();

// Sets all 15 rows of DoseCalRows to their defaults.
void ResetDoseCalRows();

// Writes the 15 rows, row 0 first, as a dose-calibration file (whole,
// atomically), under the open project's lock; throws base::FileError when it
// cannot (ProjectBusy when another command holds the project), or when the
// open project's record names `path` outside its folder and not by its naming
// rule (calibrationFileRefusal). A symbolic link at `path` is refused (the
// project's own file) or followed (a data set the user named) by `links`.
void writeDoseCalFile(const std::string& path, std::span<const DoseCalRow, kDoseCalRowCount> rows,
                      base::LinkAtName links = base::LinkAtName::Refuse);

// Reads a dose-calibration file; throws base::FileError naming the file when
// it does not hold exactly 15 valid rows.
std::array<DoseCalRow, kDoseCalRowCount> readDoseCalFile(const std::string& path);

} // namespace corvane::project

namespace corvane::model {
template <>
std::span<const FieldInfo> fieldsOf<project::DoseCalRow>();
} // namespace corvane::model
