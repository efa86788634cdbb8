#pragma once
// Allowed: down to the shared pieces, and within the folder.
#include "analysis/core/AnalysisContext.h"
#include "analysis/credit/Sideways.h"
#include "platform/system/Errors.h"
