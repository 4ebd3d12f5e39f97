/*
 * Presents the virtual disk inside a sparse VMDK extent or a QCOW2 image as a flat range of bytes.
 * The open functions check the header, load the top-level table and hand back a reader. Its Read
 * walks the range cluster by cluster, asks the format's Locate where a cluster lies, and then
 * copies file data, inflates, leaves zeros or turns to the backing image. Second-level tables and
 * inflated clusters are cached under one mutex per image, which is why Locate runs with that mutex
 * held. A QCOW2 image owns its backing image, so a chain of files is opened recursively and read
 * downwards.
 */
#include "disk/VmClusterImages.h"

#include "platform/RawDevice.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <zlib.h>
#include <zstd.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using platform::RawDevice;

VmClusterImage::~VmClusterImage() = default;

namespace {

// The readers assemble values byte by byte, so a field may sit at an odd offset and the result
// does not depend on the host's byte order. Widening before the shift keeps a high top byte out of
// the sign bit of an int.
quint32 Le32(const quint8 *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 Le64(const quint8 *p)
{
    return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32;
}

quint16 Be16(const quint8 *p)
{
    return quint16(quint16(p[0]) << 8 | p[1]);
}

quint32 Be32(const quint8 *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint64 Be64(const quint8 *p)
{
    return quint64(Be32(p)) << 32 | Be32(p + 4);
}

// File positions are passed to RawDevice as qint64, so larger offsets cannot be expressed and are
// refused before the cast turns them negative.
constexpr quint64 kMaxOffset = quint64(std::numeric_limits<qint64>::max());

// `bytes` at `offset` of `file`; past its end zeros. False only when the
// read call fails or the offset cannot be a file position.
bool ReadAt(const RawDevice &file, quint64 offset, void *out, quint64 bytes)
{
    if (offset > kMaxOffset || bytes > kMaxOffset)
        return false;
    const qint64 got = file.ReadAt(qint64(offset), out, qint64(bytes));
    if (got < 0)
        return false;
    // A short read is filled up with zeros and still counts as success. Callers that must tell a
    // truncated file from real zeros therefore compare with the file size first.
    if (quint64(got) < bytes)
        std::memset(static_cast<quint8 *>(out) + got, 0, size_t(bytes - quint64(got)));
    return true;
}

enum class Codec { Zlib, Deflate, Zstd };

// Where one cluster of the virtual disk lies (for QCOW2 images with
// subclusters: one subcluster).
struct Where
{
    // A default-constructed Where is Failed, so a place that was not filled in cannot pass for
    // data. Zero and Below differ: Zero hides whatever the backing image holds there, Below lets
    // it show through.
    enum Kind { Failed, Zero, Data, Compressed, Below } kind = Failed;
    quint64 offset = 0;   // byte in the file
    quint64 length = 0;   // compressed bytes
    quint64 inflated = 0; // bytes the compressed data inflates to (0: one cluster)
    quint64 skip = 0;     // where this piece starts in them
};

// Decompressed clusters kept for reads that come back to them: up to 8,
// and no more than 32 MiB of them.
constexpr int kKeptClusters = 8;
// The size limit outweighs the count for big clusters: 8 MiB clusters leave 32 / 8 = 4 slots,
// while 2 MiB clusters would allow 16 and are held to 8.
constexpr quint64 kMaxKeptBytes = quint64(32) << 20;
// Largest table entries kept before the table cache starts again (32 MiB).
constexpr quint64 kMaxCachedEntries = quint64(4) << 20;

// What the two formats share: the cluster walk, whole clusters read in
// runs, compressed ones inflated and kept, the disk below for clusters the
// image leaves to it.
class ClusterReader : public VmClusterImage
{
public:
    // Returns false when part of the range fails, but carries on with the clusters behind it, so
    // the caller still gets what could be read. Bytes past the disk's end are zeros and also make
    // the result false.
    bool Read(quint64 offset, quint8 *out, quint64 bytes) override
    {
        // Zeroing up front lets the Zero case do nothing, and leaves zeros where the backing image
        // ends early or a compressed cluster does not inflate.
        std::memset(out, 0, size_t(bytes));
        if (offset >= m_size)
            return bytes == 0;
        bool all = true;
        if (bytes > m_size - offset) {
            bytes = m_size - offset;
            all = false;
        }
        // The lock covers Locate and Inflated, which change the table cache, the kept clusters and
        // the shared input buffer.
        QMutexLocker lock(&m_mutex);
        quint64 done = 0;
        while (done < bytes) {
            const quint64 at = offset + done;
            const quint64 cluster = at / m_clusterBytes;
            const quint64 inCluster = at % m_clusterBytes;
            // The first piece runs to the end of its cluster, later ones start on a boundary. With
            // 65536-byte clusters, a read of 100000 bytes at 65000 begins with 536 bytes and then
            // a full cluster.
            quint64 length = qMin(m_clusterBytes - inCluster, bytes - done);
            const Where w = Locate(cluster);
            switch (w.kind) {
            case Where::Failed:
                all = false;
                break;
            case Where::Zero:
                break;
            case Where::Below: {
                // Runs of clusters the image leaves to the disk below.
                while (done + length < bytes && Locate(cluster + (inCluster + length) / m_clusterBytes).kind == Where::Below)
                    length = qMin(length + m_clusterBytes, bytes - done);
                // The disk below has its own locking and may be slow, so this image's mutex is
                // released for the call. The values used meanwhile are locals; no pointer into the
                // caches is held across the gap.
                lock.unlock();
                // The read stands before the && so that it still runs after an earlier piece has
                // failed; the data case below keeps the same order.
                all = ReadBelow(at, out + done, length) && all;
                lock.relock();
                break;
            }
            case Where::Data: {
                // Clusters that lie one behind the other in the file: one read.
                quint64 next = cluster + 1;
                // The run grows while the next cluster is data at exactly the following file
                // position. With 64 KiB clusters and the first at 0x50000, the next must be at
                // 0x60000 to join; a gap or another kind ends the run.
                while (done + length < bytes) {
                    const Where n = Locate(next);
                    if (n.kind != Where::Data || n.offset != w.offset + (next - cluster) * m_clusterBytes)
                        break;
                    length = qMin(length + m_clusterBytes, bytes - done);
                    ++next;
                }
                const quint64 from = w.offset + inCluster;
                // The range is held against the file size here because ReadAt would turn a missing
                // tail into zeros and report success. A run that reaches past the end fails as a
                // whole.
                all = from <= m_fileBytes && length <= m_fileBytes - from && ReadAt(m_file, from, out + done, length)
                      && all;
                break;
            }
            case Where::Compressed: {
                // The pointer leads into a kept slot that a later call may overwrite, so the bytes
                // are copied out before the lock goes. Inflated has already checked that a whole
                // cluster fits behind `skip`.
                const std::vector<quint8> *data = Inflated(w);
                if (data)
                    std::memcpy(out + done, data->data() + w.skip + inCluster, size_t(length));
                else
                    all = false;
                break;
            }
            }
            done += length;
        }
        return all;
    }

protected:
    // A size the device cannot tell becomes 0, after which the bounds checks refuse tables and
    // data instead of working with a negative number.
    explicit ClusterReader(RawDevice file) : m_file(std::move(file)) { m_fileBytes = quint64(qMax<qint64>(m_file.Size(), 0)); }
    ~ClusterReader() override
    {
        if (m_zstd)
            ZSTD_freeDCtx(m_zstd);
    }

    // Where cluster `cluster` lies; called with the mutex held.
    virtual Where Locate(quint64 cluster) = 0;
    // For derived methods that use the table cache outside Read. Locate must not take it: Read
    // already holds it, and a plain QMutex cannot be locked twice by one thread.
    QMutex &Mutex() { return m_mutex; }
    // Bytes the image leaves to the disk below it (none: zeros).
    virtual bool ReadBelow(quint64, quint8 *, quint64) { return true; }

    RawDevice m_file;
    quint64 m_fileBytes = 0;
    // The step in which Read walks the disk and the unit Locate counts in. Open sets it from the
    // header before the first read; the starting value keeps the division in Read defined.
    quint64 m_clusterBytes = 512;
    Codec m_codec = Codec::Zlib;
    // A stream may end before the cluster does (VMDK grains at the disk's end).
    bool m_shortStreamReadsAsZeros = false;

private:
    // The compressed cluster's bytes, inflated; null when its data cannot be
    // read or does not inflate to exactly its size.
    const std::vector<quint8> *Inflated(const Where &w)
    {
        const quint64 bytes = w.inflated ? w.inflated : m_clusterBytes;
        // Written as a subtraction so that a large `skip` cannot wrap around. It guarantees that
        // one full cluster can be copied from the returned buffer.
        if (w.skip > bytes || m_clusterBytes > bytes - w.skip)
            return nullptr;
        // Position and inflated size together identify a kept cluster. With subclusters, the
        // pieces of one compressed cluster share both, so reading them in turn inflates the
        // cluster once.
        for (const Kept &k : m_kept)
            if (k.valid && k.at == w.offset && k.bytes.size() == bytes)
                return &k.bytes;
        if (w.offset >= m_fileBytes)
            return nullptr;
        // The recorded length can be an upper bound, rounded up to sectors or simply estimated, so
        // at the end of the file it is cut down rather than refused. The decoder decides whether
        // the stream was complete.
        const quint64 length = qMin(w.length, m_fileBytes - w.offset);
        m_input.resize(size_t(length));
        if (!ReadAt(m_file, w.offset, m_input.data(), length))
            return nullptr;
        // Slots are reused in turn, not by last use. Those beyond the permitted number are emptied
        // below, which gives their memory back.
        const int keptSlots = int(qBound<quint64>(1, kMaxKeptBytes / bytes, kKeptClusters));
        if (m_nextSlot >= keptSlots)
            m_nextSlot = 0;
        for (int i = keptSlots; i < kKeptClusters; ++i)
            m_kept[i] = Kept();
        Kept &slot = m_kept[size_t(m_nextSlot)];
        m_nextSlot = (m_nextSlot + 1) % keptSlots;
        // Marked invalid before the buffer is overwritten: if inflating fails, half-filled bytes
        // must not be found under the old position by a later read.
        slot.valid = false;
        // Filled with zeros because a VMDK stream may stop early, and the rest of the grain then
        // has to read as zeros.
        slot.bytes.assign(size_t(bytes), 0);
        if (!(m_codec == Codec::Zstd ? UnZstd(slot.bytes) : UnDeflate(slot.bytes)))
            return nullptr;
        slot.valid = true;
        slot.at = w.offset;
        return &slot.bytes;
    }

    bool UnDeflate(std::vector<quint8> &out)
    {
        z_stream z{};
        // Window bits of 15 expect the zlib header and checksum that VMDK grains carry; -15 means
        // a bare deflate stream, as QCOW2 stores it.
        if (inflateInit2(&z, m_codec == Codec::Zlib ? 15 : -15) != Z_OK)
            return false;
        z.next_in = m_input.data();
        z.avail_in = uInt(qMin<size_t>(m_input.size(), std::numeric_limits<uInt>::max()));
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        int r = inflate(&z, Z_FINISH);
        bool ok = false;
        // The stream ended by itself. Input left over behind it is ignored, which matters because
        // the given length may take in bytes after the stream. Unfilled output is accepted just
        // for formats that allow short streams.
        if (r == Z_STREAM_END) {
            ok = z.avail_out == 0 || m_shortStreamReadsAsZeros;
        } else if ((r == Z_BUF_ERROR || r == Z_OK) && z.avail_out == 0) {
            // The cluster is full: a stream that still gives bytes holds more
            // than one cluster.
            quint8 extra = 0;
            // One spare byte of output is offered. If the decoder fills it, avail_out drops to 0
            // and the cluster is refused as too long; if it stays 1, the stream had nothing more
            // to give.
            z.next_out = &extra;
            z.avail_out = 1;
            r = inflate(&z, Z_FINISH);
            ok = z.avail_out == 1;
        }
        inflateEnd(&z);
        return ok;
    }

    bool UnZstd(std::vector<quint8> &out)
    {
        // Created at the first zstd cluster and reused after that; the destructor frees it.
        if (!m_zstd && !(m_zstd = ZSTD_createDCtx()))
            return false;
        // A previous cluster may have stopped in the middle of a frame or with an error. Without
        // the reset its remaining state would be applied to this stream.
        ZSTD_DCtx_reset(m_zstd, ZSTD_reset_session_only);
        ZSTD_inBuffer in{m_input.data(), m_input.size(), 0};
        ZSTD_outBuffer o{out.data(), out.size(), 0};
        size_t r = 1;
        while (o.pos < o.size) {
            const size_t before = in.pos + o.pos;
            r = ZSTD_decompressStream(m_zstd, &o, &in);
            if (ZSTD_isError(r))
                return false;
            // A result of 0 means the frame is complete. A round that neither consumes nor
            // produces anything means the input ran out, and going on would loop forever.
            if (r == 0 || in.pos + o.pos == before)
                break;
        }
        if (o.pos != o.size)
            return false;
        // The output is full but the frame has not been reported as finished. A request for one
        // more byte tells a pending frame end from surplus data; an error at this point is
        // tolerated, since the cluster is already complete.
        if (r != 0) {
            quint8 extra = 0;
            ZSTD_outBuffer more{&extra, 1, 0};
            r = ZSTD_decompressStream(m_zstd, &more, &in);
            if (!ZSTD_isError(r) && more.pos > 0)
                return false;
        }
        return true;
    }

    struct Kept
    {
        bool valid = false;
        quint64 at = 0; // the compressed data's place in the file
        std::vector<quint8> bytes;
    };
    QMutex m_mutex;
    Kept m_kept[kKeptClusters];
    int m_nextSlot = 0;
    // Compressed input of the cluster being inflated, a member so that its memory is reused.
    // Inflated fills it before either decoder runs.
    std::vector<quint8> m_input;
    ZSTD_DCtx *m_zstd = nullptr;
};

// A table of 32- or 64-bit entries read whole from the file the first time
// it is needed, kept by its file position.
template <typename Entry>
class TableCache
{
public:
    // Null when the table does not lie in the file.
    const std::vector<Entry> *Get(const RawDevice &file, quint64 fileBytes, quint64 offset, quint64 entries,
                                  bool bigEndian)
    {
        // The position alone is the key, so one cache must be used with a single table size and
        // byte order. Both readers keep to that.
        if (auto it = m_tables.constFind(offset); it != m_tables.constEnd())
            return it->get();
        const quint64 bytes = entries * sizeof(Entry);
        if (offset > fileBytes || bytes > fileBytes - offset)
            return nullptr;
        std::vector<quint8> raw(static_cast<size_t>(bytes));
        if (!ReadAt(file, offset, raw.data(), bytes))
            return nullptr;
        // The whole cache is dropped at the limit, and pointers returned earlier die with it; use
        // a table before asking for the next one. QCOW2 tables of 8192 entries reach the limit
        // after 512 tables.
        if (m_entries + entries > kMaxCachedEntries) {
            m_tables.clear();
            m_entries = 0;
        }
        auto table = std::make_shared<std::vector<Entry>>(size_t(entries));
        for (size_t i = 0; i < table->size(); ++i) {
            const quint8 *p = raw.data() + i * sizeof(Entry);
            if constexpr (sizeof(Entry) == 8)
                (*table)[i] = bigEndian ? Be64(p) : Le64(p);
            else
                (*table)[i] = bigEndian ? Be32(p) : Le32(p);
        }
        m_entries += entries;
        // The vector lives behind a shared pointer, so the returned address stays good when the
        // hash grows and moves its nodes.
        return m_tables.insert(offset, table)->get();
    }

private:
    QHash<quint64, std::shared_ptr<std::vector<Entry>>> m_tables;
    quint64 m_entries = 0;
};

// --- streamOptimized VMDK ------------------------------------------------------------------

constexpr quint32 kSparseMagic = 0x564D444B; // "KDMV" read little-endian
constexpr quint32 kFlagCompressed = 1u << 16;
constexpr quint32 kFlagMarkers = 1u << 17;
// Stored in place of the directory's position when a writer that streams its output could not know
// it yet; the copy of the header near the file's end then has the real one.
constexpr quint64 kDirectoryAtEnd = ~quint64(0);
constexpr quint32 kMarkerFooter = 3;
constexpr quint32 kMarkerEndOfStream = 0;
// Largest grain taken (8 MiB; writers use 64 KiB) and grain tables per
// directory.
constexpr quint64 kMaxGrainSectors = quint64(1) << 14;
constexpr quint64 kMaxDirectoryEntries = quint64(16) << 20;

// Reads sparse extents with a two-level map: a directory of grain tables, whose entries are sector
// numbers of grains. It takes compressed grains as well as plain ones, and has no disk below it.
class StreamVmdk : public ClusterReader
{
public:
    explicit StreamVmdk(RawDevice file) : ClusterReader(std::move(file)) {}

    // Must succeed before Read is used, as it sets the geometry and loads the directory. On
    // failure `why` says what was wrong; it must not be null here.
    bool Open(QString *why)
    {
        quint8 header[512] = {};
        if (!ReadAt(m_file, 0, header, 512) || Le32(header) != kSparseMagic) {
            *why = QStringLiteral("The file does not begin with a VMDK sparse extent header.");
            return false;
        }
        if (Le64(header + 56) == kDirectoryAtEnd) {
            // The footer: a footer marker, the header again, the end-of-stream marker.
            quint8 footer[1536] = {};
            // The last three sectors are tested: marker type at byte 12 of the first, header in
            // the second, marker type in the third. A footer that again points to the end is
            // refused, as it would leave the directory without a position.
            if (m_fileBytes < 1536 + 512 || !ReadAt(m_file, m_fileBytes - 1536, footer, 1536)
                || Le32(footer + 12) != kMarkerFooter || Le32(footer + 512) != kSparseMagic
                || Le32(footer + 1024 + 12) != kMarkerEndOfStream || Le64(footer + 512 + 56) == kDirectoryAtEnd) {
                *why = QStringLiteral("The VMDK file's grain directory is at its end, but the footer that "
                                      "places it is missing or damaged (the file may be cut short).");
                return false;
            }
            // From here on the footer's header counts, so the fields below are read the same way
            // for both layouts.
            std::memcpy(header, footer + 512, 512);
        }
        // The header is packed: the 64-bit capacity starts at byte 12 and the compression method
        // at the odd byte 77. That is why fields are taken by offset rather than through a struct.
        const quint32 flags = Le32(header + 8);
        const quint64 capacity = Le64(header + 12);
        const quint64 grainSectors = Le64(header + 20);
        const quint64 tableEntries = Le32(header + 44);
        // The directory at byte 56 is preferred; if that field is zero, the redundant copy named
        // at byte 48 is used.
        const quint64 directory = Le64(header + 56) ? Le64(header + 56) : Le64(header + 48);
        const quint16 algorithm = quint16(header[77] | header[78] << 8);
        // Besides refusing nonsense, these limits keep later arithmetic in range: grain size times
        // table entries stays at or below 2^30 sectors, and the capacity in bytes fits a qint64.
        if (grainSectors == 0 || grainSectors > kMaxGrainSectors || (grainSectors & (grainSectors - 1)) != 0
            || tableEntries == 0 || tableEntries > 65536 || capacity > kMaxOffset / 512) {
            *why = QStringLiteral("The VMDK header's grain size (%1 sectors) or grain table size (%2 entries) "
                                  "cannot be right.")
                       .arg(grainSectors)
                       .arg(tableEntries);
            return false;
        }
        m_compressed = flags & kFlagCompressed;
        m_markers = flags & kFlagMarkers;
        if (m_compressed && algorithm != 1) {
            *why = QStringLiteral("The VMDK file's grains are compressed with method %1; only deflate is read.").arg(algorithm);
            return false;
        }
        m_clusterBytes = grainSectors * 512;
        m_tableEntries = tableEntries;
        m_size = capacity * 512;
        // Sectors covered by one directory entry. Grains of 128 sectors and tables of 512 entries
        // give 65536 sectors (32 MiB), so a disk of 100000 sectors needs 2 entries.
        const quint64 span = grainSectors * tableEntries;
        const quint64 directoryEntries = (capacity + span - 1) / span;
        // The sector number is limited first, so that multiplying it by 512 in the following tests
        // cannot overflow.
        if (directoryEntries > kMaxDirectoryEntries || directory > kMaxOffset / 512
            || directory * 512 > m_fileBytes || directoryEntries * 4 > m_fileBytes - directory * 512) {
            *why = QStringLiteral("The VMDK grain directory (%1 entries at sector %2) does not lie in the file.")
                       .arg(directoryEntries)
                       .arg(directory);
            return false;
        }
        std::vector<quint8> raw(static_cast<size_t>(directoryEntries * 4));
        if (!ReadAt(m_file, directory * 512, raw.data(), raw.size())) {
            *why = QStringLiteral("The VMDK grain directory cannot be read.");
            return false;
        }
        m_directory.resize(size_t(directoryEntries));
        for (size_t i = 0; i < m_directory.size(); ++i)
            m_directory[i] = Le32(raw.data() + 4 * i);
        m_codec = Codec::Zlib;
        m_shortStreamReadsAsZeros = true;
        m_kindText = m_compressed ? QStringLiteral("streamOptimized") : QStringLiteral("monolithicSparse");
        return true;
    }

protected:
    Where Locate(quint64 grain) override
    {
        // Grain 1000 with 512 entries per table is entry 488 of the table that directory entry 1
        // names. A directory entry of zero means that the whole span was not written.
        const quint64 index = grain / m_tableEntries;
        if (index >= m_directory.size())
            return {Where::Zero};
        const quint32 table = m_directory[size_t(index)];
        if (table == 0)
            return {Where::Zero};
        const std::vector<quint32> *entries =
            m_tables.Get(m_file, m_fileBytes, quint64(table) * 512, m_tableEntries, false);
        if (!entries)
            return {Where::Failed};
        const quint32 entry = (*entries)[size_t(grain % m_tableEntries)];
        if (entry <= 1) // never written, or a grain of zeros
            return {Where::Zero};
        const quint64 at = quint64(entry) * 512;
        if (at >= m_fileBytes)
            return {Where::Failed};
        if (!m_compressed)
            return {Where::Data, at};
        // Without markers the compressed length is unknown. Two grains and a sector are offered as
        // input, and inflating stops at the end of the stream.
        if (!m_markers)
            return {Where::Compressed, at, 2 * m_clusterBytes + 512};
        // The grain marker: the grain's first sector and the compressed length.
        quint8 marker[12] = {};
        // The marker repeats the first sector the grain belongs to: with 128-sector grains, grain
        // 10 must say 1280. A mismatch means the table points at something else, and the read
        // fails instead of returning another grain's data.
        if (!ReadAt(m_file, at, marker, 12) || Le64(marker) != grain * (m_clusterBytes / 512))
            return {Where::Failed};
        const quint64 length = Le32(marker + 8);
        if (length == 0 || length > 2 * m_clusterBytes + 4096)
            return {Where::Failed};
        // The compressed bytes follow directly after the 12-byte marker.
        return {Where::Compressed, at + 12, length};
    }

    // Estimates how much of the disk a truncated file has lost. A grain counts in full if it
    // starts at or past the file's end; one that is merely cut there is not counted.
    quint64 BytesPastFile() override
    {
        QMutexLocker lock(&Mutex());
        quint64 missing = 0;
        for (const quint32 table : m_directory) {
            if (table == 0)
                continue;
            const std::vector<quint32> *entries =
                m_tables.Get(m_file, m_fileBytes, quint64(table) * 512, m_tableEntries, false);
            if (!entries) {
                missing += m_tableEntries * m_clusterBytes; // the table itself is past the end
                continue;
            }
            for (const quint32 entry : *entries)
                if (entry > 1 && quint64(entry) * 512 >= m_fileBytes)
                    missing += m_clusterBytes;
        }
        // Tables describe full spans, and the last one can reach beyond the disk, so the sum is
        // held to the disk's size.
        return qMin(missing, m_size);
    }

private:
    bool m_compressed = false;
    bool m_markers = false;
    quint64 m_tableEntries = 512;
    std::vector<quint32> m_directory;
    TableCache<quint32> m_tables;
};

// --- QCOW2 -------------------------------------------------------------------------------

constexpr quint32 kQcowMagic = 0x514649FB; // "QFI\xfb"
// Keeps bits 9 to 55 of an L1 or L2 entry, the file offset, and strips the flags at both ends.
constexpr quint64 kOffsetMask = 0x00FFFFFFFFFFFE00ULL;
constexpr quint64 kCompressedFlag = 1ULL << 62;
constexpr quint64 kZeroFlag = 1ULL;
// Incompatible features: dirty and corrupt (they concern writers), the
// compression type field, extended L2 entries (32 subclusters a cluster);
// external data files are refused by name.
constexpr quint64 kFeatureDirty = 1, kFeatureCorrupt = 2, kFeatureExternalData = 4, kFeatureCompressionType = 8,
                  kFeatureExtendedL2 = 16;
constexpr quint32 kExtensionBackingFormat = 0xE2792ACA;
constexpr quint32 kExtensionEnd = 0;
// Largest L1 table taken (32 MiB of entries, the largest a writer makes).
constexpr quint64 kMaxL1Entries = quint64(4) << 20;
constexpr quint32 kMaxSnapshots = 65536;
constexpr quint64 kMaxSnapshotTableBytes = quint64(64) << 20;
constexpr int kMaxBackingDepth = 16;

// What an open of a chain shares: the folder every file must lie in and the
// files already opened.
struct ChainContext
{
    // Set from the first image and kept for the whole chain, so a backing file further down is
    // measured against the same folder.
    QString folder; // canonical
    QSet<QString> opened; // canonical paths
    int depth = 0;
};

// Declared ahead because the two call each other: opening an image opens its backing file, which
// may be another image with a backing file.
std::unique_ptr<VmClusterImage> OpenChainMember(const QString &path, ChainContext &chain, QString *why);

// A raw backing file: its bytes, zeros past its end.
class RawBacking : public VmClusterImage
{
public:
    explicit RawBacking(RawDevice file) : m_file(std::move(file))
    {
        m_size = quint64(qMax<qint64>(m_file.Size(), 0));
        m_kindText = QStringLiteral("raw");
    }
    bool Read(quint64 offset, quint8 *out, quint64 bytes) override { return ReadAt(m_file, offset, out, bytes); }

private:
    RawDevice m_file;
};

// Maps a cluster through the L1 table, held in memory, and L2 tables, read on demand. Clusters
// without an entry come from the backing image, which this object owns, or read as zeros when
// there is none.
class Qcow2 : public ClusterReader
{
public:
    explicit Qcow2(RawDevice file) : ClusterReader(std::move(file)) {}

    // Checks the header before deriving shifts from it, then loads the L1 table and the snapshots,
    // and opens the backing file last. `path` is needed for messages and to resolve a relative
    // backing name.
    bool Open(const QString &path, ChainContext &chain, QString *why)
    {
        const QString name = QFileInfo(path).fileName();
        quint8 h[112] = {};
        if (!ReadAt(m_file, 0, h, sizeof h) || Be32(h) != kQcowMagic) {
            *why = QStringLiteral("%1 is no QCOW2 image.").arg(name);
            return false;
        }
        const quint32 version = Be32(h + 4);
        if (version != 2 && version != 3) {
            *why = QStringLiteral("%1 is a QCOW2 image of version %2; versions 2 and 3 are read.").arg(name).arg(version);
            return false;
        }
        const quint64 backingOffset = Be64(h + 8);
        const quint32 backingLength = Be32(h + 16);
        const quint32 clusterBits = Be32(h + 20);
        m_size = Be64(h + 24);
        const quint32 encryption = Be32(h + 32);
        const quint32 l1Entries = Be32(h + 36);
        const quint64 l1Offset = Be64(h + 40);
        const quint32 snapshotCount = Be32(h + 60);
        const quint64 snapshotOffset = Be64(h + 64);
        quint64 incompatible = 0;
        // Version 2 headers end at byte 72 and lack the feature fields, so those defaults stand.
        // The compression byte at 104 is used when the header is long enough and the feature bit
        // announces it.
        quint32 headerLength = 72;
        quint8 compression = 0;
        if (version == 3) {
            incompatible = Be64(h + 72);
            headerLength = Be32(h + 100);
            if (headerLength > 104 && (incompatible & kFeatureCompressionType))
                compression = h[104];
        }
        if (encryption != 0) {
            *why = QStringLiteral("%1 is encrypted (%2); encrypted images are not read.")
                       .arg(name, encryption == 1 ? QStringLiteral("AES") : encryption == 2 ? QStringLiteral("LUKS")
                                                                                             : QStringLiteral("method %1").arg(encryption));
            return false;
        }
        if (incompatible & kFeatureExternalData) {
            *why = QStringLiteral("%1 keeps its data in a separate data file; such images are not read.").arg(name);
            return false;
        }
        // An incompatible feature changes how the image must be read, so an unknown bit has to
        // stop the open. Dirty and corrupt images are accepted.
        if (const quint64 unknown =
                incompatible & ~(kFeatureDirty | kFeatureCorrupt | kFeatureCompressionType | kFeatureExtendedL2)) {
            *why = QStringLiteral("%1 needs features this reader does not know (incompatible feature bits 0x%2).")
                       .arg(name, QString::number(unknown, 16));
            return false;
        }
        // The cluster bits are tested first, which keeps the shift in the last test defined.
        // Accepted clusters run from 512 bytes to 2 MiB, and a version 3 header must fit into the
        // first one.
        if (clusterBits < 9 || clusterBits > 21 || (version == 3 && (headerLength < 104 || headerLength > (1u << clusterBits)))) {
            *why = QStringLiteral("%1 has a header that cannot be right (cluster bits %2, header length %3).")
                       .arg(name)
                       .arg(clusterBits)
                       .arg(headerLength);
            return false;
        }
        if (compression > 1) {
            *why = QStringLiteral("%1 compresses its clusters with method %2; zlib and zstd are read.").arg(name).arg(compression);
            return false;
        }
        m_subBits = (incompatible & kFeatureExtendedL2) ? 5 : 0;
        if (m_subBits && clusterBits < 14) {
            *why = QStringLiteral("%1 has subclusters in clusters of %2 bytes; they need 16 KiB at least.")
                       .arg(name)
                       .arg(quint64(1) << clusterBits);
            return false;
        }
        m_fullClusterBytes = quint64(1) << clusterBits;
        // Reads go by subcluster when the image has them.
        m_clusterBytes = m_fullClusterBytes >> m_subBits;
        // An L2 table fills one cluster, with 8 bytes per entry or 16 when extended. For 64 KiB
        // clusters that gives 13 bits (8192 entries), or 12 bits (4096).
        m_l2Bits = clusterBits - (m_subBits ? 4 : 3);
        m_codec = compression == 1 ? Codec::Zstd : Codec::Deflate;
        // A compressed entry splits its lower 62 bits between offset and sector count, and the
        // split moves with the cluster size. With 16 cluster bits the offset takes 54 bits and the
        // count 8 (mask 0xFF); with 9 they take 61 and 1.
        m_compressedShift = 62 - (clusterBits - 8);
        m_compressedCountMask = (quint64(1) << (clusterBits - 8)) - 1;
        if (m_size > kMaxOffset) {
            *why = QStringLiteral("%1 claims a disk of %2 bytes.").arg(name).arg(m_size);
            return false;
        }
        // Disk bytes behind one L1 entry: 64 KiB clusters with 8192 entries cover 512 MiB, so a
        // 100 GiB disk needs 200. A longer table is accepted, but just the needed part is loaded.
        const quint64 l1Span = m_fullClusterBytes << m_l2Bits;
        const quint64 l1Needed = (m_size + l1Span - 1) / l1Span;
        if (l1Entries > kMaxL1Entries || l1Entries < l1Needed) {
            *why = QStringLiteral("%1's L1 table claims %2 entries where its disk needs %3; the image is damaged.")
                       .arg(name)
                       .arg(l1Entries)
                       .arg(l1Needed);
            return false;
        }
        if (l1Offset % m_fullClusterBytes != 0 || l1Offset > m_fileBytes || l1Needed * 8 > m_fileBytes - l1Offset) {
            *why = QStringLiteral("%1's L1 table does not lie in the file.").arg(name);
            return false;
        }
        std::vector<quint8> raw(static_cast<size_t>(l1Needed * 8));
        if (!ReadAt(m_file, l1Offset, raw.data(), raw.size())) {
            *why = QStringLiteral("%1's L1 table cannot be read.").arg(name);
            return false;
        }
        m_l1.resize(size_t(l1Needed));
        for (size_t i = 0; i < m_l1.size(); ++i)
            m_l1[i] = Be64(raw.data() + 8 * i);
        // Snapshots are for information; a damaged list shortens what is reported and does not
        // stop the image from opening.
        ReadSnapshots(snapshotOffset, snapshotCount);
        m_kindText = QStringLiteral("QCOW2 v%1%2%3")
                         .arg(version)
                         .arg(compression == 1 ? QStringLiteral(" zstd") : QString())
                         .arg(m_subBits ? QStringLiteral(" subclusters") : QString());

        if (backingOffset != 0 || backingLength != 0)
            return OpenBacking(path, headerLength, backingOffset, backingLength, chain, why);
        return true;
    }

protected:
    Where Locate(quint64 unit) override
    {
        // Reads count in subclusters if there are any. With 64 KiB clusters of 32 subclusters,
        // unit 200005 is subcluster 5 of cluster 6250, found through L1 entry 1 and L2 entry 2154,
        // which starts at word 4308.
        const quint64 cluster = unit >> m_subBits;
        const quint64 sub = unit & ((quint64(1) << m_subBits) - 1);
        const quint64 l1Index = cluster >> m_l2Bits;
        if (l1Index >= m_l1.size())
            return {Where::Failed};
        const quint64 table = m_l1[size_t(l1Index)] & kOffsetMask;
        if (table == 0)
            return {Where::Below};
        if (table % m_fullClusterBytes != 0)
            return {Where::Failed};
        const std::vector<quint64> *words = m_tables.Get(m_file, m_fileBytes, table, m_fullClusterBytes / 8, true);
        if (!words)
            return {Where::Failed};
        // Extended entries are two words: the entry, then the subcluster bitmap.
        const size_t index = size_t(cluster & ((quint64(1) << m_l2Bits) - 1)) << (m_subBits ? 1 : 0);
        const quint64 entry = (*words)[index];
        // Tested before anything else, because in a compressed entry the low bits belong to the
        // offset and neither the zero flag nor the subcluster bitmap applies.
        if (entry & kCompressedFlag) {
            const quint64 at = entry & ((quint64(1) << m_compressedShift) - 1);
            const quint64 sectors = ((entry >> m_compressedShift) & m_compressedCountMask) + 1;
            // The count covers 512-byte sectors, the first of them from `at` onwards. An offset of
            // 0x50123 with a stored count of 2 means 3 sectors less 291 bytes, 1245 in all. `skip`
            // picks the subcluster out of the inflated cluster.
            return {Where::Compressed, at, sectors * 512 - (at & 511), m_fullClusterBytes, sub * m_clusterBytes};
        }
        const quint64 at = entry & kOffsetMask;
        if (m_subBits) {
            const quint64 bitmap = (*words)[index + 1];
            // The low 32 bits of the bitmap mark subclusters with data, the high 32 those that
            // read as zeros. With neither bit set, the subcluster is left to the backing image.
            if (bitmap >> sub & 1) {
                if (at == 0 || at % m_fullClusterBytes != 0)
                    return {Where::Failed};
                return {Where::Data, at + sub * m_clusterBytes};
            }
            return {bitmap >> (32 + sub) & 1 ? Where::Zero : Where::Below};
        }
        // Comes before the offset tests since a zero cluster may still have space reserved in the
        // file, whose old content must not be shown.
        if (entry & kZeroFlag)
            return {Where::Zero};
        if (at == 0)
            return {Where::Below};
        if (at % m_fullClusterBytes != 0)
            return {Where::Failed};
        return {Where::Data, at};
    }

    quint64 BytesPastFile() override
    {
        // The backing image is asked before this image's mutex is taken, so the two locks are not
        // held together.
        quint64 missing = m_backing ? m_backing->BytesPastFile() : 0;
        QMutexLocker lock(&Mutex());
        const quint64 l2Entries = quint64(1) << m_l2Bits;
        const size_t step = m_subBits ? 2 : 1;
        for (const quint64 l1Entry : m_l1) {
            const quint64 table = l1Entry & kOffsetMask;
            if (table == 0)
                continue;
            const std::vector<quint64> *words =
                table % m_fullClusterBytes == 0 ? m_tables.Get(m_file, m_fileBytes, table, m_fullClusterBytes / 8, true) : nullptr;
            if (!words) {
                missing += l2Entries * m_fullClusterBytes;
                continue;
            }
            for (size_t i = 0; i < words->size(); i += step) {
                const quint64 entry = (*words)[i];
                // Compressed data is judged by its start alone: its length is rounded up to
                // sectors and may go past the end of an intact file.
                if (entry & kCompressedFlag) {
                    if ((entry & ((quint64(1) << m_compressedShift) - 1)) >= m_fileBytes)
                        missing += m_fullClusterBytes;
                    continue;
                }
                const quint64 at = entry & kOffsetMask;
                // The bytes of the cluster that hold data: with subclusters up
                // to the last one allocated (a file may end there).
                quint64 held = at != 0 && !(entry & kZeroFlag) ? m_fullClusterBytes : 0;
                if (m_subBits) {
                    // The highest allocated subcluster decides how far the data reaches. A bitmap
                    // of 0xFF has 24 leading zeros, so 8 subclusters are held, 16 KiB at 2 KiB
                    // each. Zero is tested first because __builtin_clz is undefined for it.
                    const quint32 allocated = quint32((*words)[i + 1]);
                    held = allocated ? quint64(32 - __builtin_clz(allocated)) * m_clusterBytes : 0;
                }
                if (held && (at >= m_fileBytes || held > m_fileBytes - at))
                    missing += held;
            }
        }
        return qMin(missing, m_size);
    }

protected:
    bool ReadBelow(quint64 offset, quint8 *out, quint64 bytes) override
    {
        // A backing disk may be smaller than the image above it. What lies past its end needs no
        // work, as Read has already zeroed the buffer.
        if (!m_backing || offset >= m_backing->Size())
            return true;
        return m_backing->Read(offset, out, qMin(bytes, m_backing->Size() - offset));
    }

private:
    void ReadSnapshots(quint64 offset, quint32 count)
    {
        quint64 at = offset;
        for (quint32 i = 0; i < qMin(count, kMaxSnapshots); ++i) {
            quint8 fixed[40] = {};
            // The number of records comes from the file, so the bytes walked are limited too, and
            // the fixed part must lie wholly within the file.
            if (at - offset > kMaxSnapshotTableBytes || at > m_fileBytes || 40 > m_fileBytes - at
                || !ReadAt(m_file, at, fixed, 40))
                return; // a damaged table: the snapshots read so far
            const quint32 extra = Be32(fixed + 36);
            const quint16 idLength = Be16(fixed + 12);
            const quint16 nameLength = Be16(fixed + 14);
            if (extra > 1024)
                return;
            // The variable part holds the extra data, then the ID, then the name, without
            // terminators; the two lengths give the borders.
            std::vector<quint8> rest(size_t(extra) + idLength + nameLength);
            if (!rest.empty() && !ReadAt(m_file, at + 40, rest.data(), rest.size()))
                return;
            VmImageSnapshot s;
            s.DateSeconds = Be32(fixed + 16);
            // The disk may have been resized since the snapshot. Its own size stands at byte 8 of
            // the extra data; records too short to hold it get the image's present size.
            s.DiskBytes = extra >= 16 ? qint64(qMin(Be64(rest.data() + 8), kMaxOffset)) : qint64(m_size);
            s.Id = QString::fromUtf8(reinterpret_cast<const char *>(rest.data()) + extra, idLength);
            s.Name = QString::fromUtf8(reinterpret_cast<const char *>(rest.data()) + extra + idLength, nameLength);
            m_snapshots.append(s);
            // Records start on multiples of 8 bytes. With 16 bytes of extra data, a 1-byte ID and
            // a 5-byte name, 40 + 22 = 62 is rounded up to 64.
            at += (40 + rest.size() + 7) / 8 * 8;
        }
    }

    // Finds, vets and opens the file below. It needs the cluster size that Open has set, and
    // extends `chain` so that the next level is checked against the files above it.
    bool OpenBacking(const QString &path, quint32 headerLength, quint64 nameOffset, quint32 nameLength,
                     ChainContext &chain, QString *why)
    {
        const QString name = QFileInfo(path).fileName();
        if (nameLength == 0 || nameLength > 1023 || nameOffset > m_fullClusterBytes || nameOffset + nameLength > m_fileBytes) {
            *why = QStringLiteral("%1 names a backing file that cannot be read.").arg(name);
            return false;
        }
        QByteArray backingName(int(nameLength), '\0');
        if (!ReadAt(m_file, nameOffset, backingName.data(), nameLength)) {
            *why = QStringLiteral("%1 names a backing file that cannot be read.").arg(name);
            return false;
        }
        const QString below = QString::fromUtf8(backingName);
        // The format the header extensions name, if any.
        QString format;
        std::vector<quint8> first(static_cast<size_t>(m_fullClusterBytes));
        if (ReadAt(m_file, 0, first.data(), first.size())) {
            // Header extensions follow the header as type, length and data padded to 8 bytes: a
            // 5-byte name takes 8 + 8 = 16 bytes. A length running past the cluster ends the walk,
            // and the format then stays as found so far.
            quint64 at = headerLength;
            while (at + 8 <= first.size()) {
                const quint32 type = Be32(first.data() + at);
                const quint32 length = Be32(first.data() + at + 4);
                if (type == kExtensionEnd || length > first.size() - at - 8)
                    break;
                if (type == kExtensionBackingFormat)
                    format = QString::fromLatin1(reinterpret_cast<const char *>(first.data()) + at + 8, int(length));
                at += 8 + (quint64(length) + 7) / 8 * 8;
            }
        }
        // A relative name is resolved from the folder of the image that mentions it, not from the
        // program's working directory.
        const QFileInfo info(QDir::isAbsolutePath(below) ? below : QFileInfo(path).absolutePath() + QLatin1Char('/') + below);
        // Resolving links first means that the folder and loop tests below look at the real file,
        // not at a link lying beside the image. The result is empty when the file does not exist.
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty()) {
            *why = QStringLiteral("The backing file %1 of %2 is not found.").arg(below, name);
            return false;
        }
        if (QFileInfo(canonical).absolutePath() != chain.folder) {
            *why = QStringLiteral("The backing file %1 of %2 lies outside the image's folder; only backing files "
                                  "beside the image are opened.")
                       .arg(below, name);
            return false;
        }
        if (chain.opened.contains(canonical)) {
            *why = QStringLiteral("The backing files of %1 form a loop (%2 comes back).").arg(name, below);
            return false;
        }
        // Limits the recursion as well: 16 backing files are accepted, and the 17th is refused
        // before it is opened.
        if (++chain.depth > kMaxBackingDepth) {
            *why = QStringLiteral("%1 has more than %2 backing files.").arg(name).arg(kMaxBackingDepth);
            return false;
        }
        if (!format.isEmpty() && format != QLatin1String("qcow2") && format != QLatin1String("raw")) {
            *why = QStringLiteral("The backing file %1 is a %2 image; QCOW2 and raw backing files are read.").arg(below, format);
            return false;
        }
        // A declared format is followed even if the content looks different. Without one the
        // file's magic decides, and a file lacking it is taken as raw, which ends the chain.
        if (format == QLatin1String("raw") || (format.isEmpty() && !IsQcow2File(canonical))) {
            RawDevice file = RawDevice::Open(canonical);
            if (!file.IsOpen()) {
                *why = QStringLiteral("The backing file %1 cannot be opened.").arg(below);
                return false;
            }
            m_backing = std::make_unique<RawBacking>(std::move(file));
        } else {
            m_backing = OpenChainMember(canonical, chain, why);
            if (!m_backing)
                return false;
        }
        // Names are listed from the nearest backing file downwards; the level below has already
        // collected its own.
        m_backingFiles = QStringList{QFileInfo(canonical).fileName()} + m_backing->BackingFiles();
        return true;
    }

    std::vector<quint64> m_l1;
    TableCache<quint64> m_tables;
    // The starting values of this group describe 64 KiB clusters without subclusters; Open
    // replaces them from the header.
    quint64 m_fullClusterBytes = 65536;
    quint32 m_subBits = 0; // 5 with extended L2 entries
    quint32 m_l2Bits = 13;
    quint32 m_compressedShift = 54;
    quint64 m_compressedCountMask = 0xFF;
    std::unique_ptr<VmClusterImage> m_backing;
};

std::unique_ptr<VmClusterImage> OpenChainMember(const QString &path, ChainContext &chain, QString *why)
{
    RawDevice file = RawDevice::Open(path);
    if (!file.IsOpen()) {
        *why = QStringLiteral("%1 cannot be opened.").arg(QFileInfo(path).fileName());
        return nullptr;
    }
    // Recorded before the image's own backing file is looked at, so that an image naming itself is
    // recognised as a loop.
    chain.opened.insert(QFileInfo(path).canonicalFilePath());
    auto image = std::make_unique<Qcow2>(std::move(file));
    if (!image->Open(path, chain, why))
        return nullptr;
    return image;
}

// True only if all the bytes were there. Unlike the ReadAt helper it does not pad with zeros, so a
// file that is too short does not match.
bool FirstBytes(const QString &path, quint8 *out, quint64 bytes)
{
    const RawDevice file = RawDevice::Open(path);
    return file.IsOpen() && file.ReadAt(0, out, qint64(bytes)) == qint64(bytes);
}

} // namespace

bool IsCompressedVmdkExtent(const QString &path)
{
    // Twelve bytes reach from the magic to the end of the flags at byte 8. An uncompressed sparse
    // extent gives false, and so does a file that cannot be opened.
    quint8 header[12] = {};
    return FirstBytes(path, header, sizeof header) && Le32(header) == kSparseMagic && (Le32(header + 8) & kFlagCompressed);
}

std::unique_ptr<VmClusterImage> OpenStreamVmdk(const QString &path, QString *why)
{
    QString local;
    // The caller may pass null when the reason does not matter; the code below can then write
    // through `why` without testing it.
    why = why ? why : &local;
    RawDevice file = RawDevice::Open(path);
    if (!file.IsOpen()) {
        *why = QStringLiteral("%1 cannot be opened.").arg(QFileInfo(path).fileName());
        return nullptr;
    }
    auto image = std::make_unique<StreamVmdk>(std::move(file));
    if (!image->Open(why))
        return nullptr;
    return image;
}

bool IsQcow2File(const QString &path)
{
    quint8 magic[4] = {};
    return FirstBytes(path, magic, sizeof magic) && Be32(magic) == kQcowMagic;
}

std::unique_ptr<VmClusterImage> OpenQcow2(const QString &path, QString *why)
{
    QString local;
    why = why ? why : &local;
    ChainContext chain;
    // The folder is that of the real file, with links resolved, because backing files are compared
    // by their canonical paths as well.
    chain.folder = QFileInfo(QFileInfo(path).canonicalFilePath()).absolutePath();
    return OpenChainMember(path, chain, why);
}
