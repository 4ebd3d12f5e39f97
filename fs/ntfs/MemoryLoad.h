// The memory-load helper moved to fs/common, shared by every reader.
#pragma once
#include "fs/common/MemoryLoad.h"
