// The size at or below which the lost-partition search hides the partitions
// it finds while hiding is on ("HideSmallDisk" in the user store), in
// 512-byte sectors; 0 hides nothing. Only the general settings page writes
// it (from "SmallDiskSize" whenever it loads, saves or changes language);
// the lost-partition search reads it when it starts. Both run in the GUI
// thread.
#pragma once

#include <QtGlobal>

extern quint64 SmallPartitionLimit;
