// Early write-back of a file being written: the data written so far is
// handed to the disk while the writer goes on, so that the sync that ends
// the file finds little left to do instead of all of it.
#pragma once

#include <QtGlobal>

namespace platform {

// Asks the system to start writing `bytes` at `offset` of the open file
// `handle` to its disk, without waiting for it; nothing where the system
// has no such request. Never a sync: the caller still syncs at the end.
void StartWriteBack(int handle, qint64 offset, qint64 bytes);

} // namespace platform
