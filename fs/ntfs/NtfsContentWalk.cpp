// Walks over an NTFS file's data on the volume: run by run (LZNT1 units
// decoded, holes as zeros) or as one contiguous piece, each read retried
// sector by sector where it fails. The hashing, the saver and
// ReadFileContent take the bytes through a sink.
#include "fs/ntfs/NTFileSys.h"

#include "core/Lznt1.h"

#include <cstring>
#include <vector>

namespace {

constexpr quint32 kRunPieceBytes = 1u << 20;        // clusters of one run read together
constexpr quint32 kContiguousPieceBytes = 8u << 20; // files found by their content
constexpr quint32 kUnitClusters = 16;               // LZNT1 compression unit
constexpr quint64 kClusterLimit = quint64(1) << 48; // beyond any volume

// One piece of a compressed file in cluster units: data at `cluster`, or a hole.
struct Extent
{
    quint64 vcn;
    quint64 length;
    qint64 cluster; // -1 hole
};

// The 12-byte records as extents: split pieces continue their parent's
// clusters, tail pieces and sparse runs are holes.
std::vector<Extent> CompressedExtents(const QByteArray &runs)
{
    std::vector<Extent> extents;
    const int count = runs.size() / kCompressedRunRecordBytes;
    qint64 cluster = 0;
    qint64 parentStart = -1;
    quint64 parentKept = 0;
    quint64 vcn = 0;
    for (int i = 0; i < count; ++i) {
        CompressedRunRecord r;
        std::memcpy(&r, runs.constData() + qsizetype(i) * kCompressedRunRecordBytes, sizeof r);
        Extent e{vcn, r.length, -1};
        if (r.offsetSize != 0) {
            cluster = ApplyRunPosition(cluster, r.tag, r.offsetField, r.offsetSize);
            e.cluster = cluster >= 0 ? cluster : -1;
            parentStart = e.cluster;
            parentKept = r.length;
        } else if (r.tag == 'M' && r.compressed && r.offsetField != 0 && parentStart >= 0) {
            e.cluster = parentStart + qint64(parentKept);
            parentStart = -1;
        }
        extents.push_back(e);
        vcn += r.length;
    }
    return extents;
}

} // namespace

SectorRead NTFileSys::VolumeSectorRead()
{
    return [this](qint64 sector, quint8 *buffer, quint32 count) {
        return sector >= 0 && ReadVolumeSectors(quint64(sector), buffer, count * SectorBytes()) != 0;
    };
}

quint32 NTFileSys::ReadVolumeWithRetry(quint64 sector, quint8 *buffer, quint32 bytes)
{
    return ReadSectorsRetrying(VolumeSectorRead(), qint64(sector), buffer, bytes / SectorBytes(), SectorBytes());
}

ContentFeedResult NTFileSys::WalkContiguousContent(quint64 sector, quint64 size, const ContentSink &sink,
                                                   bool stopAtUnreadable)
{
    ContentFeedResult result;
    if (size == 0)
        return result;
    const quint64 sectors = (size + SectorBytes() - 1) / SectorBytes();
    if (sector >= kClusterLimit || (VolumeSectors > 0 && sector + sectors > quint64(VolumeSectors)))
        return result.Broken("the file lies outside the volume");
    std::vector<quint8> buffer;
    quint64 left = size;
    FeedSectorRun(VolumeSectorRead(), qint64(sector), size, kContiguousPieceBytes / SectorBytes(), SectorBytes(),
                  buffer, result, sink, stopAtUnreadable, left);
    return result;
}

ContentFeedResult NTFileSys::WalkRunContent(const QByteArray &runs, bool compressed, quint64 size,
                                            const ContentSink &sink, bool stopAtUnreadable)
{
    ContentFeedResult result;
    if (size == 0)
        return result;
    const quint64 clusterBytes = quint64(SectorBytes()) * SectorsPerCluster;
    if (clusterBytes == 0)
        return result.Broken("the volume's cluster size is not known");
    auto inside = [this](qint64 cluster, quint64 clusters) {
        return cluster >= 0 && quint64(cluster) < kClusterLimit && clusters < kClusterLimit
               && (VolumeSectors <= 0
                   || (quint64(cluster) + clusters) * SectorsPerCluster <= quint64(VolumeSectors));
    };
    std::vector<quint8> buffer;
    quint64 left = size;
    const SectorRead read = VolumeSectorRead();

    if (!compressed) {
        qint64 cluster = 0;
        const int count = runs.size() / kRunRecordBytes;
        for (int i = 0; i < count && left > 0; ++i) {
            RunRecord r;
            std::memcpy(&r, runs.constData() + qsizetype(i) * kRunRecordBytes, sizeof r);
            cluster = ApplyRunPosition(cluster, r.tag, r.offsetField, r.offsetSize);
            const quint64 want = qMin<quint64>(quint64(r.length) * clusterBytes, left);
            if (r.offsetSize == 0) {
                if (!FeedZeros(want, result, sink, left))
                    return result;
                continue;
            }
            if (!inside(cluster, r.length))
                return result.Broken("a run lies outside the volume");
            if (!FeedSectorRun(read, qint64(ClusterToSector(quint64(cluster))), want, kRunPieceBytes / SectorBytes(),
                               SectorBytes(), buffer, result, sink, stopAtUnreadable, left))
                return result;
        }
        return left > 0 ? result.Broken("the runs end before the file's size") : result;
    }

    // Compression units of 16 clusters: a unit with holes holds LZNT1 in its
    // data clusters, a unit without holes is stored as it is, a unit of
    // holes only reads as zeros.
    const std::vector<Extent> extents = CompressedExtents(runs);
    quint64 fileClusters = 0;
    for (const Extent &e : extents)
        fileClusters = qMax(fileClusters, e.vcn + e.length);
    const quint64 unitBytes = kUnitClusters * clusterBytes;
    std::vector<quint8> packed(size_t(unitBytes), 0);
    std::vector<quint8> unpacked(size_t(unitBytes), 0);
    size_t cursor = 0;
    for (quint64 first = 0; left > 0 && first < fileClusters; first += kUnitClusters) {
        const quint64 last = first + kUnitClusters; // exclusive
        while (cursor < extents.size() && extents[cursor].vcn + extents[cursor].length <= first)
            ++cursor;
        quint64 dataClusters = 0;
        bool hole = false;
        std::fill(packed.begin(), packed.end(), 0);
        for (size_t i = cursor; i < extents.size() && extents[i].vcn < last; ++i) {
            const Extent &e = extents[i];
            const quint64 from = qMax(e.vcn, first);
            const quint64 to = qMin(e.vcn + e.length, last);
            if (from >= to)
                continue;
            if (e.cluster < 0) {
                hole = true;
                continue;
            }
            const qint64 cluster = e.cluster + qint64(from - e.vcn);
            // The whole run, not only the unit's part of it: a run that
            // claims clusters past the volume is damaged.
            if (!inside(e.cluster, e.length))
                return result.Broken("a run lies outside the volume");
            const quint32 unreadable = ReadVolumeWithRetry(
                ClusterToSector(quint64(cluster)), packed.data() + dataClusters * clusterBytes,
                quint32((to - from) * clusterBytes));
            result.unreadableSectors += unreadable;
            if (unreadable && stopAtUnreadable)
                return result;
            dataClusters += to - from;
        }
        const quint8 *out = packed.data();
        if (dataClusters > 0 && hole) {
            std::fill(unpacked.begin(), unpacked.end(), 0);
            quint32 length = quint32(unitBytes);
            ::DecompressLznt1(unpacked.data(), &length, packed.data(), quint32(dataClusters * clusterBytes));
            out = unpacked.data();
        }
        const quint32 piece = quint32(qMin<quint64>(unitBytes, left));
        left -= piece;
        if (!result.Feed(sink, out, piece, left))
            return result;
    }
    return left > 0 ? result.Broken("the runs end before the file's size") : result;
}
