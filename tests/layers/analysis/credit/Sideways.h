#pragma once
// Sideways: the credit picture and the decision stand side by side.
#include "analysis/decision/Decision.h"
