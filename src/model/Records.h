#pragma once
// All record types of the model data.
#include "model/CurrentProjectRecord.h"
#include "model/ParSetRecord.h"
#include "model/PipeRecords.h"
#include "model/ProjectSetupRecord.h"
#include "model/RunRecords.h"
#include "model/TableRecords.h"
