// The record-layout pattern for the table and project records.
#include "RecordLayoutPattern.h"

namespace corvane::recordlayout {

using TablesTypes =
    ::testing::Types<PipeLayoutType, NodeFixedType, NodeVariedType, PipeShapeType, PipeSedShapeType, PipeMaterialTypes,
                    XYcalloutsType, NodeCalloutsType, GasEqCalloutsType, TracerType, DropConfigType,
                    BriskoSentToCloudRecord, PipeTypesAutoDevide, DeletePipesList, ProjectSetupRecordT, CurrentProjectRecordT>;
INSTANTIATE_TYPED_TEST_SUITE_P(Tables, FixedLayoutRecord, TablesTypes);

} // namespace corvane::recordlayout
