// The walk over a volume's allocation bitmap that the readers' deep scans
// make to examine the free clusters only. Bit b of bitmap byte i stands for
// cluster first + 8 x i + b; a set bit is a cluster in use.
//
// The bitmap is read one sector at a time and handed to WalkSector in order;
// the running cluster number carries over from sector to sector. The bytes
// of a bitmap sector fall into blocks whose clusters fill one data window
// (8 MiB, or one cluster when clusters are larger): a window is read only
// when its block holds a free cluster (in pieces of 1 MiB as its clusters
// are examined, which keeps them in the cache; pieces that only hold
// clusters passed over are not read), and a byte 0xFF (eight clusters in
// use) is passed over without a look at its bits. Every 64 x units blocks
// is a check point (progress text, bad-sector and low-memory questions).
//
// When the examination of a free cluster finds a file that covers q
// clusters, those clusters are passed over: inside the bitmap byte by bits,
// beyond it by whole bytes (the byte the file ends in is examined again).
// The window never holds more than it was allocated for, whatever the
// cluster size (sectors per cluster need not be a power of two).
//
// The window's pieces go through one buffer of a piece, the look-ahead and
// a cluster: before a piece is read, the clusters still ahead of the one
// examined move to the buffer's front. The buffer is small and the same
// memory for the whole walk, so it stays in the cache, and fresh memory
// (each page of which costs the system a fault) is touched only once.
#pragma once

#include <QtGlobal>

#include <memory>

class FreeClusterWalk
{
public:
    class Host
    {
    public:
        virtual ~Host() = default;
        // Waits while the scan is paused; true once a stop is requested.
        virtual bool Stopped() = 0;
        // A check point at cluster `cluster`: the progress text, and when
        // `ask` is set the bad-sector and low-memory questions.
        virtual void CheckPoint(quint64 cluster, bool ask) = 0;
        // Reads `count` clusters from `firstCluster` into `buffer`, all of
        // it (what lies past the volume's end as zeros). False when the read
        // failed: the walk then takes those clusters as zeros.
        virtual bool ReadClusters(quint64 firstCluster, quint64 count, quint8 *buffer) = 0;
        // Examines the free cluster `cluster` (`available` bytes of the
        // window from `data`, at least one cluster). Returns the clusters a
        // found file covers from this one on when it is more than one,
        // else 0.
        virtual quint64 Examine(quint64 cluster, const quint8 *data, quint64 available) = 0;
    };

    struct Geometry
    {
        quint32 sectorBytes = 512;
        quint32 units = 1;           // sector bytes / 512
        quint32 sectorsPerCluster = 1;
        quint64 firstCluster = 0;    // the cluster of bit 0 of the first bitmap byte
        quint64 endCluster = 0;      // one past the last cluster walked
    };

    FreeClusterWalk(Host &host, const Geometry &geometry);

    // Allocates the window's buffer (not cleared: only what was read is ever
    // examined); false when it cannot be allocated.
    bool Prepare();
    // Walks one bitmap sector (sectorBytes bytes); false once the walk is
    // over (a stop, or the end of the clusters).
    bool WalkSector(const quint8 *bitmap);

    // Bitmap bytes per block, clusters per window and clusters the buffer
    // holds at most.
    quint32 BlockBytes() const { return m_blockBytes; }
    quint64 WindowClusters() const { return m_windowClusters; }
    quint64 BufferClusters() const { return m_bufferClusters; }
    quint64 Cluster() const { return m_cluster; }
    // Windows read so far (each in one piece or more).
    quint64 WindowReads() const { return m_windowReads; }

private:
    void StartBlock(bool ask);
    const quint8 *ClusterData(quint64 cluster, quint64 *available);

    Host &m_host;
    Geometry m_geo;
    quint64 m_clusterBytes = 0;
    quint32 m_blockBytes = 1;
    quint64 m_windowClusters = 1;
    std::unique_ptr<quint8[]> m_buffer;
    quint64 m_bufferClusters = 1;
    quint64 m_bufferStart = 0;   // the cluster at the buffer's front

    quint64 m_cluster = 0;       // the running cluster number
    quint32 m_blockCounter = 0;  // blocks since the last check point
    quint64 m_blockStart = 0;    // first cluster of the current block
    bool m_windowRead = false;
    quint64 m_windowStart = 0;
    quint64 m_windowCount = 0;
    quint64 m_readEnd = 0;       // the window is read up to this cluster
    quint64 m_pieceClusters = 1;
    quint64 m_lookAheadClusters = 1;
    quint64 m_windowReads = 0;
    bool m_over = false;
};
