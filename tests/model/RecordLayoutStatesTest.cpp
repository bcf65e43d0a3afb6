// The record-layout pattern for the run-state and result records.
#include "RecordLayoutPattern.h"

namespace corvane::recordlayout {

using StatesTypes =
    ::testing::Types<VarParCstartType, VarParEndType, VarParCstartPlotType, GasWaterVar, PipeVarType, PipeResultsType,
                    WaterHydraulicsType, GasHydraulicsType, PipeFlowParType, PipeLoadedParType, BWhydraulicType, HnegType,
                    NodeQgType, PlotPointsSto, PlotPointsFvar, CalTarget>;
INSTANTIATE_TYPED_TEST_SUITE_P(States, FixedLayoutRecord, StatesTypes);

} // namespace corvane::recordlayout
