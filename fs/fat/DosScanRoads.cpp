// The FAT reader's scan roads. Each road reports through the reader's
// signals; until a road is in place here it lists nothing and returns.
#include "fs/fat/DosPartition.h"

void CDosPartition::QuickScan()
{
}

void CDosPartition::DeepScan()
{
}

void CDosPartition::RawScan()
{
}
