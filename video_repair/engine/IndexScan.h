// What the index scans of the ISO BMFF road hand on while they walk a
// damaged movie: each sample they find, where it lies and how long it is,
// and how far they have come. The road's routes write the samples to the
// job's index file; tests and fuzz targets collect them.
#pragma once

#include "video_repair/engine/IndexLog.h"

#include <QtGlobal>

#include <atomic>
#include <functional>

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
