/*
 * Gives the dose-calibration rows their default values, states the limits a row's fields must keep
 * through a base::RecordCheck, and moves whole arrays of rows to and from the calibration file.
 * Writing goes through calibrationFileRefusal, then the project lock, then base::writeRecordFile.
 * Reading takes the vector from base::readRecordFile and requires exactly kDoseCalRowCount rows
 * before copying them into a fixed array. fieldsOf lists the row's fields in declaration order for
 * the model's field table.
 */
#include "project/DoseCalRows.h"

#include <algorithm>

#include "base/Errors.h"
#include "base/FileIO.h"
#include "project/ProjectFiles.h"

namespace corvane::project {


// Only the integer fields have ranges here. -1 means an unresolved pipe, no chemical or no unit;
// chemicals run 0..7 and units 0..1. The doubles are not range-checked.
void DoseCalRow::validate(base::RecordCheck& c) const {
    c.str(InjectionPipeName, "InjectionPipeName");
    c.str(TargetPipeName, "TargetPipeName");
    c.boolean(DoseInclude, "DoseInclude");
    c.boolean(TargetAtUpstream, "TargetAtUpstream");
    c.range(InjectionPipeNo, -1, INT32_MAX, "InjectionPipeNo");
    c.range(TargetPipeNo, -1, INT32_MAX, "TargetPipeNo");
    c.range(ChemicalNo, -1, 7, "ChemicalNo");
    c.range(AmountUnitNo, -1, 1, "AmountUnitNo");
}

// Both pipe numbers start at -1, so a fresh row names no resolved pipe. The chemical and the unit
// start at 0, which validate accepts.
DoseCalRow defaultDoseCalRow() {
    DoseCalRow row;
    row.InjectionPipeName.assign("");
    row.TargetPipeName.assign("");
    row.DoseInclude = false;
    row.TargetAtUpstream = false;
    row.InjectionPipeNo = -1;
    row.TargetPipeNo = -1;
    row.StepFactor = 0.25;
    row.LastDoseDirection = 0;
    row.DoseDirection = 0;
    row.MaxSulfideTarget = 0.05;
    row.MinChemTarget = 0;
    row.MaxChemTarget = 1.0;
    row.InjectAmount = 0;
    row.QwInjection = 0;
    row.ChemActual = 0;
    row.SulfideActual = 0.1;
    row.ChemicalNo = 0;
    row.AmountUnitNo = 0;
    row.ScaleBy = 1.0;
    return row;
}

// Every row gets the same default, so all 15 rows compare equal after a reset.
void ResetDoseCalRows() { DoseCalRows.fill(defaultDoseCalRow()); }

void writeDoseCalFile(const std::string& path, std::span<const DoseCalRow, kDoseCalRowCount> rows,
                      base::LinkAtName links) {
    // The refusal is checked before the lock is taken, so a refused path throws FileError even
    // while another command holds the project.
    if (const std::string refusal = calibrationFileRefusal(path); !refusal.empty())
        throw base::FileError(path, refusal);
    // The lock is held until the function returns, so the record write below runs under it.
    const OpenProjectLock lock;
    base::writeRecordFile<DoseCalRow>(path, std::span<const DoseCalRow>(rows.data(), rows.size()), links);
}

std::array<DoseCalRow, kDoseCalRowCount> readDoseCalFile(const std::string& path) {
    const std::vector<DoseCalRow> read = base::readRecordFile<DoseCalRow>(path);
    // A wrong count is refused as a whole; a row is never padded or cut. For example, a vector of
    // 14 rows throws "holds 14 rows instead of 15".
    if (read.size() != kDoseCalRowCount)
        throw base::FileError(path, "holds " + std::to_string(read.size()) + " rows instead of " +
                                        std::to_string(kDoseCalRowCount));
    std::array<DoseCalRow, kDoseCalRowCount> rows{};
    std::copy(read.begin(), read.end(), rows.begin());
    return rows;
}

} // namespace corvane::project

namespace corvane::model {

// Lists all 19 fields of DoseCalRow in the order they are declared.
template <>
std::span<const FieldInfo> fieldsOf<project::DoseCalRow>() {
    using project::DoseCalRow;
    // The array is static constexpr, so it lives for the whole program and the returned span stays
    // valid.
    static constexpr std::array kFields{
        CORVANE_FIELD(DoseCalRow, InjectionPipeName), CORVANE_FIELD(DoseCalRow, TargetPipeName),
        CORVANE_FIELD(DoseCalRow, DoseInclude),       CORVANE_FIELD(DoseCalRow, TargetAtUpstream),
        CORVANE_FIELD(DoseCalRow, InjectionPipeNo),   CORVANE_FIELD(DoseCalRow, TargetPipeNo),
        CORVANE_FIELD(DoseCalRow, StepFactor),        CORVANE_FIELD(DoseCalRow, LastDoseDirection),
        CORVANE_FIELD(DoseCalRow, DoseDirection),     CORVANE_FIELD(DoseCalRow, MaxSulfideTarget),
        CORVANE_FIELD(DoseCalRow, MinChemTarget),     CORVANE_FIELD(DoseCalRow, MaxChemTarget),
        CORVANE_FIELD(DoseCalRow, InjectAmount),      CORVANE_FIELD(DoseCalRow, QwInjection),
        CORVANE_FIELD(DoseCalRow, ChemActual),        CORVANE_FIELD(DoseCalRow, SulfideActual),
        CORVANE_FIELD(DoseCalRow, ChemicalNo),        CORVANE_FIELD(DoseCalRow, AmountUnitNo),
        CORVANE_FIELD(DoseCalRow, ScaleBy),
    };
    return kFields;
}

} // namespace corvane::model
