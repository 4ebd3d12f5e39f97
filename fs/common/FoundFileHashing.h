// Hashing a found file while a scan runs, the same for every reader: the
// reader walks the file's data once, every chosen algorithm takes it, and
// the digests go to FileHashTable by its storing rule.
#pragma once

#include "core/GlobalApp.h"
#include "fs/common/ContentFeed.h"

#include <atomic>
#include <functional>

struct FoundEntry;

// A system file for "IgnoreSystemFilesHash": detailFlags bit 7 or the
// system attribute.
bool IsSystemFileEntry(const FoundEntry &entry);

// Whether the scan hashes a file it has just filed: hashing while scanning
// is on, no scan-information file is being loaded, and the file is not a
// system file (detailFlags bit 7, or the system attribute) while
// "IgnoreSystemFilesHash" is on.
bool HashWhileScanning(const FoundEntry &entry);

// Hashes `entry` with every algorithm the scan took (ScanHashChoice) from
// one run of `feed` (which walks the file's data into the sink it gets; the
// sink stops it once `stop` is set). The values are stored under the entry's
// id, parent id, attributes and fsKind. A walk that a stop cut short, that
// could not locate the data or that left sectors unreadable stores nothing
// (its bytes are not the file's); the debug channel names the file and why.
// Without a chosen algorithm nothing is read. True when values were stored.
using FoundFileFeed = std::function<ContentFeedResult(const ContentSink &sink)>;
bool HashFoundEntry(const FoundEntry &entry, const FoundFileFeed &feed,
                    const std::atomic<quint8> &stop = gApp.ScanStopRequested);
