// The list of connected disks moved to fs/common, shared by every reader's restore.
#pragma once
#include "fs/common/PhysicalDrives.h"
