/*
 * Declares one explicit specialisation of fieldsOf per record type, each returning a span of
 * FieldInfo entries; only declarations stand here, so each must be defined once elsewhere and
 * visible before any use of fieldsOf with that type, as the language requires of explicit
 * specialisations. Covering several headers' records in one place lets a single generic lister or
 * checker walk any record type through the same call.
 */
#pragma once
// The field tables of the fixed-layout records: every field with its name,
// offset and type, in file order. cvtool lists record files through them and
// the tests check whole records with them. A record type added later gets its
// table by one more specialisation here.
#include <span>

#include "model/CurrentProjectRecord.h"
#include "model/FieldTable.h"
#include "model/PipeRecords.h"
#include "model/ProjectSetupRecord.h"
#include "model/RunRecords.h"
#include "model/TableRecords.h"

namespace corvane::model {

// The returned span does not own the table it views, so that table must outlive every caller's use
// of the span.
template <>
std::span<const FieldInfo> fieldsOf<CurrentProjectRecordT>();
template <>
std::span<const FieldInfo> fieldsOf<PipeLayoutType>();
template <>
std::span<const FieldInfo> fieldsOf<NodeFixedType>();
template <>
std::span<const FieldInfo> fieldsOf<NodeVariedType>();
template <>
std::span<const FieldInfo> fieldsOf<PipeShapeType>();
template <>
std::span<const FieldInfo> fieldsOf<PipeSedShapeType>();
template <>
std::span<const FieldInfo> fieldsOf<PipeMaterialTypes>();
template <>
std::span<const FieldInfo> fieldsOf<XYcalloutsType>();
template <>
std::span<const FieldInfo> fieldsOf<NodeCalloutsType>();
template <>
std::span<const FieldInfo> fieldsOf<GasEqCalloutsType>();
template <>
std::span<const FieldInfo> fieldsOf<TracerType>();
template <>
std::span<const FieldInfo> fieldsOf<DropConfigType>();
template <>
std::span<const FieldInfo> fieldsOf<BriskoSentToCloudRecord>();
template <>
std::span<const FieldInfo> fieldsOf<PipeTypesAutoDevide>();
template <>
std::span<const FieldInfo> fieldsOf<DeletePipesList>();
template <>
std::span<const FieldInfo> fieldsOf<VarParCstartType>();
template <>
std::span<const FieldInfo> fieldsOf<VarParEndType>();
// VarParCstartPlotType keeps the state variables in an order of its own, unlike the other two
// per-step records, so its table cannot be shared with theirs.
template <>
std::span<const FieldInfo> fieldsOf<VarParCstartPlotType>();
template <>
std::span<const FieldInfo> fieldsOf<GasWaterVar>();
template <>
std::span<const FieldInfo> fieldsOf<PipeVarType>();
template <>
std::span<const FieldInfo> fieldsOf<PipeResultsType>();
template <>
std::span<const FieldInfo> fieldsOf<WaterHydraulicsType>();
template <>
std::span<const FieldInfo> fieldsOf<GasHydraulicsType>();
template <>
std::span<const FieldInfo> fieldsOf<PipeFlowParType>();
template <>
std::span<const FieldInfo> fieldsOf<PipeLoadedParType>();
template <>
std::span<const FieldInfo> fieldsOf<BWhydraulicType>();
template <>
std::span<const FieldInfo> fieldsOf<HnegType>();
template <>
std::span<const FieldInfo> fieldsOf<NodeQgType>();
template <>
std::span<const FieldInfo> fieldsOf<PlotPointsSto>();
template <>
std::span<const FieldInfo> fieldsOf<PlotPointsFvar>();
template <>
std::span<const FieldInfo> fieldsOf<CalTarget>();
// Each record type needs its own entry; a type added to the model gets no table until a
// declaration like this one and its definition exist.
template <>
std::span<const FieldInfo> fieldsOf<ProjectSetupRecordT>();

} // namespace corvane::model
