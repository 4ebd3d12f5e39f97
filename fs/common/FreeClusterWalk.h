// The walk over a volume's allocation bitmap that the readers' deep scans
// make to examine the free clusters only. Bit b of bitmap byte i stands for
// cluster first + 8 x i + b (bit 7 - b with Geometry::msbFirst, as HFS+
// stores its bitmap); a set bit is a cluster in use.
//
// The bitmap is read one sector at a time and handed to WalkSector in order;
// the running cluster number carries over from sector to sector. The bytes
// of a bitmap sector fall into blocks whose clusters fill one data window
// (8 MiB, or one cluster when clusters are larger): a window is read only
// when its block holds a free cluster (in pieces of 1 MiB as its clusters
// are examined, which keeps them in the cache; pieces that only hold
// clusters passed over are not read, but for those read ahead), and a byte
// 0xFF (eight clusters in use) is passed over without a look at its bits.
// Every 64 x units blocks is a check point (progress text, bad-sector and
// low-memory questions).
//
// When the examination of a free cluster finds a file that covers q
// clusters, those clusters are passed over (by bits, then by whole bitmap
// bytes, also into the sectors that follow): the next one examined is the
// first after them.
// A buffer never holds more than it was allocated for, whatever the
// cluster size (sectors per cluster need not be a power of two).
//
// A window's pieces go through buffers of a piece and the look-ahead each.
// Consecutive pieces overlap by the look-ahead, so the clusters ahead of the
// one examined are always in the same buffer. When the host can read on
// several threads at once, reading threads fill the buffers ahead of the
// examination with the pieces to come (the next ones of the window, then
// those of the next windows the bitmap sector walked shows), each read
// shared among them; otherwise the pieces are read in turn on the walking
// thread. A reading thread also asks the host whether each cluster it read
// can hold anything at all (while the bytes are still in its cache); a
// cluster that cannot is passed over as if examined, and, when the host has
// a sizing ahead, sizes the files its clusters may begin there
// (SizingAhead). The examination itself always runs on the walking thread,
// cluster after cluster, and takes those finds where it dispatches the same
// sectors.
#pragma once

#include <QtGlobal>

#include "fs/common/SizingAhead.h"

#include <memory>
#include <mutex>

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
        // True when ReadClusters may run on several threads at once (on
        // parts of one buffer each).
        virtual bool ReadsConcurrently() { return false; }
        // Examines the free cluster `cluster` (`available` bytes of the
        // window from `data`, at least one cluster). Returns the clusters a
        // found file covers from this one on when it is more than one,
        // else 0.
        virtual quint64 Examine(quint64 cluster, const quint8 *data, quint64 available) = 0;
        // True when Examine would find nothing in this cluster's bytes (one
        // cluster) whatever else: it is then not called. Asked on the
        // reading threads, several at once, so it reads nothing but the bytes
        // and what does not change during the walk.
        virtual bool HoldsNothing(const quint8 *data) { Q_UNUSED(data); return false; }
        // The reader's sizing ahead, or null: with reading threads, the files
        // of the clusters they read are sized there (SizingAhead), and the
        // examination takes their finds. Asked once, by Prepare.
        virtual SizingAhead *Sizing() { return nullptr; }
        // The absolute sector of a cluster's first sector (the clusters'
        // sectors follow one another), for the sizing ahead.
        virtual qint64 FirstSectorOf(quint64 cluster) { Q_UNUSED(cluster); return -1; }
        // True when the examination looks for files at a cluster's first
        // sector only: the others are not sized ahead.
        virtual bool FilesStartClusters() { return false; }
    };

    struct Geometry
    {
        quint32 sectorBytes = 512;
        quint32 units = 1;           // sector bytes / 512
        quint32 sectorsPerCluster = 1;
        quint64 firstCluster = 0;    // the cluster of bit 0 of the first bitmap byte
        quint64 endCluster = 0;      // one past the last cluster walked
        bool msbFirst = false;       // the byte's first cluster in its high bit
    };

    FreeClusterWalk(Host &host, const Geometry &geometry);
    // Reading threads of the walks made from now on when the host reads
    // concurrently; -1 (the default): one less than the cores, at most 6,
    // none on fewer than 3 cores.
    static void SetReaderThreads(int threads);
    // The reading threads that setting gives on this machine.
    static int ReaderThreads();
    // An examination's step through the `sectorsPerCluster` sectors of a
    // free cluster once sector `*sector` went to the signature search
    // (`found` 1 and `size` bytes: the file it found). A file that ends two
    // clusters on or further gives the clusters from this one to the one it
    // ends in (what Examine returns: the next examined is the one it ends
    // in, whole, so that a file starting there is found), *sector
    // unchanged; else 0 with *sector the next sector to look at: past a
    // file of more than one sector, past the cluster's end when the file
    // reaches beyond it, else the next.
    static quint64 StepPastFoundFile(quint8 found, qint64 size, quint32 sectorBytes, quint32 sectorsPerCluster,
                                     quint32 *sector);
    // Waits for reads still running.
    ~FreeClusterWalk();

    // Allocates the buffers (not cleared: only what was read is ever
    // examined) and starts the reading threads; false when the buffers
    // cannot be allocated.
    bool Prepare();
    // Walks one bitmap sector (sectorBytes bytes); false once the walk is
    // over (a stop, or the end of the clusters).
    bool WalkSector(const quint8 *bitmap);

    // Bitmap bytes per block, clusters per window and clusters a buffer
    // holds at most.
    quint32 BlockBytes() const { return m_blockBytes; }
    quint64 WindowClusters() const { return m_windowClusters; }
    quint64 BufferClusters() const { return m_bufferClusters; }
    quint64 Cluster() const { return m_cluster; }
    // Windows read so far (each in one piece or more).
    quint64 WindowReads() const { return m_windowReads; }

private:
    class Readers;
    // One buffer: clusters [start, end) are in it (or being read into it).
    struct Piece
    {
        std::unique_ptr<quint8[]> data;
        std::unique_ptr<quint8[]> nothing;   // per cluster: HoldsNothing's answer
        quint64 start = 0;
        quint64 end = 0;
        bool valid = false;
        bool asked = false;      // `nothing` holds the answers
        int batch = -1;          // the running read, -1 when none
        quint64 windowEnd = 0;   // the end of the window it was read for
        // The files sized ahead in it, in the order the parts of its read
        // ended; sorted by sector when the read is settled.
        std::mutex sizedMutex;
        SizingAhead::Finds sized;
    };
    static constexpr int kPieces = 4;

    void StartBlock(bool ask);
    const quint8 *ClusterData(quint64 cluster, quint64 *available, bool *holdsNothing);
    void Fill(Piece &piece, quint64 start, quint64 end, quint64 windowEnd, bool wait);
    void ReadAhead(quint64 cluster);
    void Settle(Piece &piece);
    bool Serves(const Piece &piece, quint64 cluster, quint64 need) const;
    bool NextWindowRead(quint64 after, quint64 *start, quint64 *end, quint64 *windowEnd) const;
    // Cluster b (0 to 7) of a bitmap byte is in use.
    bool InUse(quint8 byte, quint32 b) const { return ((m_geo.msbFirst ? byte >> (7 - b) : byte >> b) & 1) != 0; }

    Host &m_host;
    Geometry m_geo;
    quint64 m_clusterBytes = 0;
    quint32 m_blockBytes = 1;
    quint64 m_windowClusters = 1;
    Piece m_pieces[kPieces];
    int m_pieceCount = 0;        // buffers in use: 2, or kPieces with reading threads
    int m_current = -1;          // the piece examined
    int m_ahead[kPieces] = {};   // the pieces read ahead, in order
    int m_aheadCount = 0;
    quint64 m_bufferClusters = 1;
    SizingAhead *m_sizing = nullptr;
    std::unique_ptr<Readers> m_readers;   // after the buffers: gone first

    const quint8 *m_bitmap = nullptr;  // the bitmap sector walked
    quint64 m_bitmapFirst = 0;   // the cluster of its first bit
    quint64 m_cluster = 0;       // the running cluster number
    quint64 m_passTo = 0;        // clusters below it lie inside a found file
    quint32 m_blockCounter = 0;  // blocks since the last check point
    quint64 m_blockStart = 0;    // first cluster of the current block
    bool m_windowRead = false;
    quint64 m_windowStart = 0;
    quint64 m_windowCount = 0;
    quint64 m_lookAheadClusters = 1;
    quint64 m_windowReads = 0;
    bool m_over = false;
};
