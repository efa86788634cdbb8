#pragma once
// Up: the platform must know nothing of the data components.
#include "data/BranchList.h"
