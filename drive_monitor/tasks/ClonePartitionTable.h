// The partitions of a disk's MBR (with its extended chain) or GPT, as the
// kernel would list them, for a destination disk whose kernel reads no
// partition table itself: after a copy they are handed to it one by one.
// Numbers follow the kernel's: MBR entries 1 to 4, logical partitions from
// 5; GPT entries by their place in the array, from 1.
#pragma once

#include <QtGlobal>

#include <functional>
#include <vector>

struct TablePartition
{
    int number;
    qint64 start;  // bytes
    qint64 length; // bytes
};

// Reads `bytes` at byte `offset` of the disk into `buffer`; false when it
// cannot.
using TableReader = std::function<bool(qint64 offset, char *buffer, qint64 bytes)>;

// The partitions of the table the disk holds; empty without a valid table.
// Entries that reach past `diskBytes` or lie before the table are left out.
std::vector<TablePartition> ReadPartitionTable(const TableReader &read, quint32 sectorBytes, qint64 diskBytes);
