#include "core/SmallPartitionLimit.h"

quint64 SmallPartitionLimit = 0;
