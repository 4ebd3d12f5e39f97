/*
 * Decides whether a found file is hashed during a scan, and turns one pass over its data into
 * stored digests. HashFoundEntry does not ask HashWhileScanning itself, so that test is left to
 * its caller.
 */
#include "fs/common/FoundFileHashing.h"

#include "core/FileHashing.h"
#include "core/ForensicSettings.h"
#include "model/FoundEntry.h"

namespace {

constexpr quint8 kSystemFileMark = 0x80; // FoundEntry::detailFlags bit 7

} // namespace

bool IsSystemFileEntry(const FoundEntry &entry)
{
    return (entry.detailFlags & kSystemFileMark) || (entry.attributes & kAttrSystem);
}

bool HashWhileScanning(const FoundEntry &entry)
{
    // A load never hashes; asked first, since the job's choice is a copy
    // (with its list of algorithms) made for every file filed.
    if (gApp.ScanInfoLoadActive)
        return false;
    const HashJobChoice job = ScanHashChoice();
    return job.duringScanning && !(job.ignoreSystemFiles && IsSystemFileEntry(entry));
}

bool HashFoundEntry(const FoundEntry &entry, const FoundFileFeed &feed, const std::atomic<quint8> &stop)
{
    // An empty feed is refused before the call below, since calling an empty std::function throws.
    FileHasher hasher(ScanHashChoice().codes);
    if (!hasher.HasAlgorithms() || !feed)
        return false;
    // The stop is looked at after each block is added, so it takes effect between blocks. The sink
    // refers to locals and must not outlive this call.
    const ContentFeedResult result = feed([&hasher, &stop](const quint8 *data, quint32 bytes) {
        hasher.Add(data, bytes);
        return stop.load() == 0;
    });
    if (!result.Whole()) {
        // A broken walk's own reason comes before a stop; unreadable sectors are what remains.
        const char *why = result.broken                ? result.broken
                          : result.stopped             ? "the scan was stopped before its end"
                                                       : "sectors stayed unreadable";
        qCDebug(lcFileHash).nospace() << "File Id: " << entry.id << " not hashed: " << why;
        return false;
    }
    RecordFileDigests(qint32(entry.id), qint32(entry.parentId), entry.attributes, entry.fsKind, hasher.Finish());
    return true;
}
