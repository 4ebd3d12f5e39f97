// What the index scans of the ISO BMFF road hand on while they walk a
// damaged movie: each sample they find, where it lies and how long it is,
// and how far they have come. The road's routes write the samples to the
// job's index file; tests and fuzz targets collect them.
#pragma once

#include "video_repair/engine/IndexLog.h"

#include <QtGlobal>

#include <atomic>
#include <cstring>
#include <functional>

class WindowReader;

struct IndexScanSink
{
    // A sample found; false when it could not be recorded, which ends the scan.
    std::function<bool(SampleKind kind, quint64 offset, quint64 size)> record;
    std::function<void(quint32 range)> setRange;
    std::function<void(quint32 value)> setValue;
    // Raised: the scan ends at its next check, the samples so far recorded.
    const std::atomic<bool> *stop = nullptr;

    bool Stopped() const { return stop && *stop; }
};

// Progress over `size` bytes on a bar whose range is at most 2^30: the
// range, then one value for every MiB the scan moves on.
class IndexScanProgress
{
public:
    IndexScanProgress(const IndexScanSink &sink, quint64 size);
    void At(quint64 position);

private:
    const IndexScanSink &m_sink;
    quint64 m_size;
    quint32 m_range;
    quint64 m_next = 0;
};

// The four bytes at `w` are the box type `type`.
inline bool TypeIs(const quint8 *w, const char *type)
{
    return std::memcmp(w, type, 4) == 0;
}

// Box types the sample scans step over by their size when they meet them
// between samples: "free", "wide", "pict", "meta", "meco", "uuid", "pdin",
// "mdat" and "ftyp".
bool IsSteppedOverBoxType(const quint8 *w);

// The 32-bit size in front of the type at `typeAt` (0 when it would lie
// before the file).
quint32 SizeBeforeType(WindowReader &file, quint64 typeAt);

// How far a scan on the type at `typeAt` of a box it steps over moves: an
// "mdat" by `largeMdatStep` when its size is 1 (a 64-bit size follows) and
// by 4 otherwise (its samples are scanned); any other box by its size, at
// least 1.
quint64 BoxStep(WindowReader &file, quint64 typeAt, quint64 largeMdatStep);
