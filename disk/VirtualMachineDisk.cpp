/*
 * Opens virtual disk images (VMDK, VDI, VHD, VHDX, QCOW2) and reads them as if they were plain
 * disks. OpenVmImageFile resets the program-wide state in gApp, runs the opener for the image kind
 * and leaves the layout it found in gApp and a few file-level variables. ReadSectors then sends a
 * request either to a cluster image object or through MapSector, which turns each virtual sector
 * into a file position, a run of zeros or a failure. Open files and block tables are kept in one
 * mutex-guarded cache that compares itself with gApp before each request; code that changes the
 * layout must raise gStateSerial or call DropVmReadCache, or old tables may stay in use.
 */
#include "disk/VirtualMachineDisk.h"

#include "core/GlobalApp.h"
#include "disk/PartitionTables.h"
#include "disk/VmClusterImages.h"
#include "platform/RawDevice.h"

#include <QByteArray>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

using platform::RawDevice;

namespace {

constexpr quint32 kSparseMagic = 0x564D444B; // "KDMV" read little-endian
constexpr qint64 kTwoGiB = 2147483648LL;
// Sizes assumed for a numbered split extent, flat here and sparse below, when the extent's own
// size cannot be read or its file is absent.
constexpr qint64 kSplitFlatSectors = 4193792;
constexpr qint64 kSplitSparseSectors = 4192256;
// BuildSplitExtents ignores higher numbers, which also bounds the list it builds: one entry is
// added for every number up to the highest found.
constexpr int kMaxSplitNumber = 476;
const char kDescriptorMark[] = "# Disk DescriptorFile";
// The length of the mark without its terminating zero, because the text on disk runs on after it.
constexpr int kDescriptorMarkLength = 21;

const QString kMonolithicFlat = QStringLiteral("monolithicFlat");
const QString kSplitFlat = QStringLiteral("twoGbMaxExtentFlat");
const QString kMonolithicSparse = QStringLiteral("monolithicSparse");
const QString kSplitSparse = QStringLiteral("twoGbMaxExtentSparse");
const QString kStreamOptimized = QStringLiteral("streamOptimized");

// Built byte by byte, so the field may lie at an odd address, as the one at header offset 44 or 12
// may, and the host's byte order plays no part. The casts come before the shifts because a plain
// int could overflow at `<< 24`.
quint32 Le32(const quint8 *p)
{
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint64 Le64(const quint8 *p)
{
    return quint64(Le32(p)) | quint64(Le32(p + 4)) << 32;
}

quint32 Be32(const quint8 *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint64 Be64(const quint8 *p)
{
    return quint64(Be32(p)) << 32 | Be32(p + 4);
}

void PutLe64(quint8 *p, quint64 v)
{
    for (int i = 0; i < 8; ++i)
        p[i] = quint8(v >> (8 * i));
}

// `sector` must have at least 512 readable bytes; the two mark bytes are its last ones.
bool EndsWithBootMark(const quint8 *sector)
{
    return sector[510] == 0x55 && sector[511] == 0xAA;
}

bool HoldsDescriptorMark(const quint8 *sector)
{
    return std::memcmp(sector, kDescriptorMark, kDescriptorMarkLength) == 0;
}

// a * b + c as a file position; false when it does not fit.
bool Position(quint64 a, quint64 b, quint64 c, qint64 &out)
{
    // `out` is written on success only. Position(1112, 512, 0, out) gives 569344. The upper limit
    // is that of qint64, since file offsets are signed here and a larger sum would turn negative.
    quint64 product = 0, sum = 0;
    if (__builtin_mul_overflow(a, b, &product) || __builtin_add_overflow(product, c, &sum)
        || sum > quint64(std::numeric_limits<qint64>::max()))
        return false;
    out = qint64(sum);
    return true;
}

// A positioned read that leaves zeros where the file has no bytes: a read
// at or past the end delivers nothing and still counts as read; only an
// error of the read call fails.
bool ReadAt(const RawDevice &file, qint64 offset, void *buffer, qint64 bytes)
{
    if (offset < 0)
        return false;
    const qint64 got = file.ReadAt(offset, buffer, bytes);
    if (got < 0)
        return false;
    // The tail is cleared rather than left as it was, so a short header or table reads as zero
    // fields. Callers that must tell real zeros from absent bytes have to compare with the file
    // size themselves, as ReadThroughExtents does.
    if (got < bytes)
        std::memset(static_cast<char *>(buffer) + got, 0, size_t(bytes - got));
    return true;
}

QString FolderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

QString ExtentPath(const QString &folder, const QString &name)
{
    return folder + QLatin1Char('/') + name;
}

// The text of a file name from its last "-" up to the first "." after it
// ("-s003" of "disk-s003.vmdk"); empty without a "-".
QString SplitMarkOf(const QString &name)
{
    // The last dash counts, so "my-disk-f012.vmdk" gives "-f012". Without a dot after it the mark
    // runs to the end of the name.
    const int dash = name.lastIndexOf(QLatin1Char('-'));
    if (dash < 0)
        return {};
    const int dot = name.indexOf(QLatin1Char('.'), dash);
    return name.mid(dash, dot < 0 ? -1 : dot - dash);
}

// "disk-s003.vmdk" gives "disk"; a name without a dash comes back whole, suffix included.
// BuildSplitExtents compares these bases to decide which files belong to the same image.
QString SplitBaseOf(const QString &name)
{
    const int dash = name.lastIndexOf(QLatin1Char('-'));
    return dash < 0 ? name : name.left(dash);
}

// The types MapSector can follow through the extent list. streamOptimized is left out on purpose:
// its extent goes through OpenStreamVmdk and a cluster image instead.
bool IsReadableCreateType(const QString &type)
{
    return type == kMonolithicFlat || type == kSplitFlat || type == kMonolithicSparse || type == kSplitSparse;
}

// --- The read cache ---------------------------------------------------------------------

// Where a grain lies in a sparse extent file.
struct SparseLayout
{
    bool valid = false;
    quint64 grainSize = 0;   // sectors
    quint64 tableEntries = 0; // entries per grain table
    quint64 directory = 0;   // sector of the grain directory
};

// What the cache keeps for one VMDK extent. `tried` and `layoutRead` record the attempt, not its
// success, so a file that does not open or has a bad header is not tried again for every sector; a
// rebuilt cache starts them afresh.
struct ExtentFile
{
    bool tried = false;
    std::shared_ptr<RawDevice> device;
    qint64 bytes = 0; // the file's size when it was opened
    bool layoutRead = false;
    SparseLayout layout;
    QHash<quint64, quint32> directory;                     // directory index -> table sector
    QHash<quint64, std::shared_ptr<std::vector<quint32>>> tables; // table sector -> entries
};

// Largest grain table kept whole; larger ones are read an entry at a time.
constexpr quint64 kMaxCachedTableEntries = 65536;
// Tables kept before the cache starts again (about 8 MiB of default tables).
constexpr int kMaxCachedTables = 4096;

// What the reads of a VDI or VHD image keep: its tables, loaded whole the
// first time a read needs them.
struct ImageTables
{
    // Set before the load is tried. A load that fails leaves `usable` false, and reads keep
    // failing without touching the file again until Refresh replaces the tables.
    bool loaded = false;
    bool usable = false;
    std::vector<quint32> entries; // VDI block map or VHD BAT
    qint64 fileSize = 0;
    qint64 tableOffset = 0; // VHD
    quint32 blockSize = 0;
    quint32 tableEntries = 0;
};

// Largest VDI block map or VHD BAT kept (64 MiB of entries).
constexpr quint64 kMaxTableEntries = quint64(16) << 20;

// The state behind all table-driven reads. The mutex must be held for every use, also while a
// pointer from FileOf is in use. The scalar fields from `serial` to `firstOnly` copy the gApp
// values the cache was built for.
struct ReadCache
{
    QMutex mutex;
    // All bits set marks a cache that matches no state yet, so the first Refresh builds it.
    quint64 serial = ~quint64(0);
    quint32 imageType = 0;
    bool imageTried = false;
    std::shared_ptr<RawDevice> image; // the VDI, VHD or VHDX file
    qint64 imageBytes = 0;
    ImageTables tables;
    QString path, createType;
    int extentCount = -1;
    qint32 sizesInBytes = 0, firstOnly = 0;
    std::vector<ExtentFile> files;
    // One entry longer than `files`. Extents of 100, 0 and 200 sectors give 0, 100, 100, 300.
    std::vector<qint64> starts; // first virtual sector of every extent, and the end
};

ReadCache &Cache()
{
    static ReadCache cache;
    return cache;
}

// Raised whenever the layout in gApp changes in a way the field comparison in Refresh cannot see,
// such as a new extent list with as many entries as the old one.
std::atomic<quint64> gStateSerial{0};

// The image of the last open when its clusters are found through tables
// (streamOptimized VMDK, QCOW2), with the kind and path it was opened as.
struct ClusterImageState
{
    QMutex mutex;
    std::shared_ptr<VmClusterImage> image;
    quint32 kind = 0;
    QString path;
    QString problem; // why the last open refused its file
};

ClusterImageState &ClusterState()
{
    static ClusterImageState state;
    return state;
}

// The cluster image the program-wide state names, or null.
std::shared_ptr<VmClusterImage> CurrentClusterImage()
{
    // The kind and path are compared so that an image left from another open is not used for the
    // file gApp names now. The caller gets its own shared reference, which keeps the image alive
    // if another open replaces it during a read.
    ClusterImageState &st = ClusterState();
    QMutexLocker lock(&st.mutex);
    if (!st.image || st.kind != gApp.VmImageType || st.path != gApp.VmImagePath)
        return {};
    return st.image;
}

void SetClusterImage(std::shared_ptr<VmClusterImage> image, quint32 kind, const QString &path)
{
    // Callers pass a null image with kind 0 to forget the last one. This state has its own mutex,
    // so looking up the image does not wait for a read that holds the cache's mutex.
    ClusterImageState &st = ClusterState();
    QMutexLocker lock(&st.mutex);
    st.image = std::move(image);
    st.kind = kind;
    st.path = path;
}

void SetOpenProblem(const QString &sentence)
{
    ClusterImageState &st = ClusterState();
    QMutexLocker lock(&st.mutex);
    st.problem = sentence;
}

qint64 gVhdDiskSize = 0;     // of the VHD opened last, for the program-wide size
qint64 gVhdMissingBytes = 0; // of a fixed VHD whose footer claims more than its file holds

// Makes the cache follow the program-wide state; the caller holds the mutex.
void Refresh(ReadCache &c)
{
    const QList<VmdkExtent> &extents = gApp.VmdkExtents;
    const quint64 serial = gStateSerial.load();
    // A cache that still matches keeps its open files and tables, which is what makes small
    // consecutive reads cheap. A difference in any compared field throws all of it away below.
    if (c.serial == serial && c.imageType == gApp.VmImageType && c.path == gApp.VmImagePath
        && c.createType == gApp.VmdkCreateType
        && c.extentCount == extents.size() && c.sizesInBytes == gApp.VmdkSizesInBytes
        && c.firstOnly == gApp.VmdkFirstExtentOnly)
        return;
    c.serial = serial;
    c.imageType = gApp.VmImageType;
    c.imageTried = false;
    c.image.reset();
    c.tables = ImageTables();
    c.path = gApp.VmImagePath;
    c.createType = gApp.VmdkCreateType;
    c.extentCount = extents.size();
    c.sizesInBytes = gApp.VmdkSizesInBytes;
    c.firstOnly = gApp.VmdkFirstExtentOnly;
    // Clearing before resizing matters: a plain resize would keep the old entries, with their open
    // files and grain tables, for the new extents.
    c.files.clear();
    c.files.resize(size_t(extents.size()));
    c.starts.assign(size_t(extents.size()) + 1, 0);
    qint64 at = 0;
    for (int i = 0; i < extents.size(); ++i) {
        c.starts[size_t(i)] = at;
        qint64 sectors = qMax<qint64>(extents.at(i).Sectors, 0);
        // The extent sizes are then bytes, while `starts` counts sectors of 512 bytes.
        if (gApp.VmdkSizesInBytes)
            sectors /= 512;
        // Stops at the largest qint64 instead of wrapping, so `starts` stays in ascending order,
        // which the binary search in ExtentHolding needs.
        at = sectors > std::numeric_limits<qint64>::max() - at ? std::numeric_limits<qint64>::max() : at + sectors;
    }
    c.starts[size_t(extents.size())] = at;
}

// Extent number of the one image file of a VDI, VHD or VHDX disk.
constexpr int kImageFile = -2;

// Opens the file on first use and returns null when it cannot be opened. The pointer belongs to
// the cache: it holds only while the caller keeps the mutex and no Refresh rebuilds the cache.
// `extent` must be kImageFile or a valid index into `files`.
const RawDevice *FileOf(ReadCache &c, int extent)
{
    if (extent == kImageFile) {
        if (!c.imageTried) {
            c.imageTried = true;
            auto device = std::make_shared<RawDevice>(RawDevice::Open(c.path));
            if (device->IsOpen()) {
                c.imageBytes = device->Size();
                c.image = std::move(device);
            }
        }
        return c.image.get();
    }
    ExtentFile &f = c.files[size_t(extent)];
    if (!f.tried) {
        f.tried = true;
        const QString name = gApp.VmdkExtents.at(extent).FileName;
        if (!name.isEmpty()) {
            // Extent names are looked up in the folder of the chosen file, not in the current
            // directory.
            auto device = std::make_shared<RawDevice>(RawDevice::Open(ExtentPath(FolderOf(c.path), name)));
            if (device->IsOpen()) {
                f.bytes = device->Size();
                f.device = std::move(device);
            }
        }
    }
    return f.device.get();
}

// The size of a file FileOf opened.
qint64 FileBytesOf(const ReadCache &c, int extent)
{
    // Gives 0 until FileOf has opened that file, so FileOf has to come first.
    return extent == kImageFile ? c.imageBytes : c.files[size_t(extent)].bytes;
}

// Failed makes the piece unreadable, Zero means the image stores nothing there and the sector
// reads as zeros, and Data names a place in a file. The first is the default, so an early `return
// {}` in the mapping functions reports a failure.
enum class PieceKind { Failed, Zero, Data };

struct Piece
{
    PieceKind kind = PieceKind::Failed;
    int extent = -1;
    qint64 offset = 0; // byte offset in the extent's file
};

Piece Data(int extent, qint64 offset)
{
    return {PieceKind::Data, extent, offset};
}

// The extent that holds virtual sector `s` of a split image, or -1.
int ExtentHolding(const ReadCache &c, qint64 s)
{
    if (c.files.empty() || s >= c.starts.back())
        return -1;
    // The search leaves out the closing end entry. With starts 0, 100, 100, 300, sector 100 gives
    // the third entry, index 2, so an extent of no sectors is stepped over. `s` must not be
    // negative; MapSector checks that.
    const auto it = std::upper_bound(c.starts.begin(), c.starts.end() - 1, s);
    return int(it - c.starts.begin()) - 1;
}

bool ReadTableEntry(const RawDevice &file, quint64 sector, quint64 index, quint32 &value)
{
    qint64 at = 0;
    quint8 raw[4] = {};
    // An entry past the end of the file reads as 0, which the callers take as not allocated. Only
    // a position that does not fit or a failed read call returns false.
    if (!Position(sector, 512, index * 4, at) || !ReadAt(file, at, raw, 4))
        return false;
    value = Le32(raw);
    return true;
}

// Sector `s` of the sparse extent `extent`; `defaultDirectory` is the grain
// directory's sector when the file has no header.
Piece SparsePiece(ReadCache &c, int extent, quint64 s, quint64 defaultDirectory)
{
    // Two lookups: the grain directory gives the sector of a grain table, and the table gives the
    // sector of the grain. `s` counts from the start of this extent, not of the disk.
    const RawDevice *file = FileOf(c, extent);
    if (!file)
        return {};
    ExtentFile &f = c.files[size_t(extent)];
    if (!f.layoutRead) {
        f.layoutRead = true;
        quint8 header[512] = {};
        if (!ReadAt(*file, 0, header, 512))
            return {};
        // The values for a file without a header; a header with the magic replaces all but
        // `valid`.
        SparseLayout layout{true, 128, 512, defaultDirectory};
        if (Le32(header) == kSparseMagic) {
            layout.grainSize = Le64(header + 20);
            layout.tableEntries = Le32(header + 44);
            // The directory named at offset 48 is preferred; the one at offset 56 is used only
            // when the first is 0.
            const quint64 redundant = Le64(header + 48);
            layout.directory = redundant ? redundant : Le64(header + 56);
        }
        // A grain or table of that size can only be damage.
        if (layout.grainSize == 0 || layout.tableEntries == 0 || layout.grainSize > (quint64(1) << 31)
            || layout.tableEntries > (quint64(1) << 28))
            layout.valid = false;
        f.layout = layout;
    }
    const SparseLayout &l = f.layout;
    if (!l.valid)
        return {};
    // The limits above keep this product at or below 2^59. With 128-sector grains and 512 entries
    // it is 65536: sector 70000 has directory index 1, table index 4464 / 128 = 34, and is sector
    // 112 inside its grain.
    const quint64 span = l.grainSize * l.tableEntries;
    const quint64 directoryIndex = s / span;
    const quint64 tableIndex = (s % span) / l.grainSize;
    const quint64 inGrain = s % l.grainSize;

    quint32 table = 0;
    if (auto known = f.directory.constFind(directoryIndex); known != f.directory.constEnd()) {
        table = *known;
    } else {
        if (!ReadTableEntry(*file, l.directory, directoryIndex, table))
            return {};
        // Zero entries are remembered too, so an empty stretch costs one read of the directory and
        // not one per sector.
        f.directory.insert(directoryIndex, table);
    }
    // Without a table none of the grains it would list is stored.
    if (table == 0)
        return {PieceKind::Zero};

    quint32 grain = 0;
    if (l.tableEntries <= kMaxCachedTableEntries) {
        auto entries = f.tables.value(table);
        if (!entries) {
            // The whole set is dropped at once rather than the oldest table, which bounds the
            // memory without keeping an order of use.
            if (f.tables.size() >= kMaxCachedTables)
                f.tables.clear();
            entries = std::make_shared<std::vector<quint32>>(size_t(l.tableEntries), 0);
            // The buffer is sized by the header's entry count, at most kMaxCachedTableEntries * 4
            // = 256 KiB here.
            std::vector<quint8> raw(size_t(l.tableEntries) * 4, 0);
            qint64 at = 0;
            if (!Position(table, 512, 0, at) || !ReadAt(*file, at, raw.data(), qint64(raw.size())))
                return {};
            for (size_t i = 0; i < entries->size(); ++i)
                (*entries)[i] = Le32(raw.data() + 4 * i);
            f.tables.insert(table, entries);
        }
        grain = (*entries)[size_t(tableIndex)];
    } else if (!ReadTableEntry(*file, table, tableIndex, grain)) {
        // For tables too large to keep, each lookup reads its single entry of 4 bytes from the
        // file again.
        return {};
    }
    if (grain == 0)
        return {PieceKind::Zero};
    qint64 at = 0;
    // Grain entries are sector numbers in the extent's file. A grain at sector 1000 puts sector
    // 112 of the grain at 1112 * 512 = 569344.
    if (!Position(quint64(grain) + inGrain, 512, 0, at))
        return {};
    return Data(extent, at);
}

Piece FlatPiece(int extent, quint64 s)
{
    // The extent's Offset is the sector in its file where its data starts; a negative one counts
    // as 0. Nothing here checks the end of the file, so a piece may lie past it until
    // ReadThroughExtents compares the sizes.
    const qint64 first = qMax<qint64>(gApp.VmdkExtents.at(extent).Offset, 0);
    qint64 at = 0;
    if (!Position(quint64(first) + s, 512, 0, at))
        return {};
    return Data(extent, at);
}

// Reads `count` 32-bit entries at `offset` (little- or big-endian); those
// past the end of the file read as 0xFFFFFFFF, a block never allocated.
bool LoadEntries(const RawDevice &file, qint64 offset, quint64 count, bool bigEndian, std::vector<quint32> &out)
{
    // Checked before the allocation below, since `count` comes straight from the image's header.
    if (count > kMaxTableEntries || offset < 0)
        return false;
    std::vector<quint8> raw(size_t(count) * 4, 0xFF);
    // The file is read directly, not through the ReadAt helper, which would clear the tail to 0.
    // Here the 0xFF fill has to survive, because 0 is a valid block number.
    if (!raw.empty() && file.ReadAt(offset, raw.data(), qint64(raw.size())) < 0)
        return false;
    out.resize(size_t(count));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = bigEndian ? Be32(raw.data() + 4 * i) : Le32(raw.data() + 4 * i);
    return true;
}

// A VDI disk: every block through the block map (static images too).
Piece VdiPiece(ReadCache &c, quint64 s)
{
    const RawDevice *file = FileOf(c, kImageFile);
    if (!file)
        return {};
    // The header is the copy OpenVdi stored, not a fresh read, so a VDI must have gone through
    // OpenVdi before its blocks can be mapped.
    const quint8 *h = VdiHeader().data();
    ImageTables &t = c.tables;
    if (!t.loaded) {
        t.loaded = true;
        t.blockSize = Le32(h + 376);
        t.tableEntries = Le32(h + 384);
        t.usable = t.blockSize != 0 && LoadEntries(*file, Le32(h + 340), t.tableEntries, false, t.entries);
    }
    if (!t.usable)
        return {};
    // Cannot overflow: MapSector lets no sector above 2^54 through.
    const quint64 byte = s * 512;
    const quint64 block = byte / t.blockSize;
    if (block >= t.entries.size())
        return {}; // past the disk
    const quint32 entry = t.entries[size_t(block)];
    // Both of these entry values mean that the block has no data in the file, so it reads as
    // zeros.
    if (entry == 0xFFFFFFFFu || entry == 0xFFFFFFFEu)
        return {PieceKind::Zero};
    qint64 at = 0;
    // Entries count blocks from the data offset at header byte 344. With blocks of 1048576 bytes,
    // sector 5000 is byte 2560000: block 2, 462848 bytes into it. If entry 2 is 7, the data is at
    // 7340032 + 462848 plus that offset.
    if (!Position(entry, t.blockSize, quint64(Le32(h + 344)) + byte % t.blockSize, at))
        return {};
    return Data(kImageFile, at);
}

// A VHD disk: fixed as its bytes, dynamic through the BAT behind the
// dynamic disk header.
Piece VhdPiece(ReadCache &c, quint64 s)
{
    const RawDevice *file = FileOf(c, kImageFile);
    if (!file)
        return {};
    ImageTables &t = c.tables;
    if (!t.loaded) {
        t.loaded = true;
        t.fileSize = file->Size();
        // Type 3 goes through the table and type 2 directly; OpenVhd sets no other type but 0,
        // which stays unusable.
        if (gApp.VhdDiskType == 3) {
            quint8 header[1024] = {};
            if (ReadAt(*file, 512, header, sizeof header) && std::memcmp(header, "cxsparse", 8) == 0) {
                t.tableOffset = qint64(qMin<quint64>(Be64(header + 16), quint64(std::numeric_limits<qint64>::max())));
                t.tableEntries = Be32(header + 28);
                t.blockSize = Be32(header + 32);
                // A block size that is a multiple of 512 and at least 512 keeps `perBlock` below
                // from being 0 and the blocks on sector borders.
                t.usable = t.blockSize >= 512 && t.blockSize % 512 == 0
                           && LoadEntries(*file, t.tableOffset, t.tableEntries, true, t.entries);
            }
        } else {
            t.usable = gApp.VhdDiskType == 2 && t.fileSize >= 512;
        }
    }
    if (!t.usable)
        return {};
    if (gApp.VhdDiskType == 2) {
        // The footer behind the data is no sector of the disk, nor is
        // anything past the size the footer gives.
        if (s >= quint64(t.fileSize - 512) / 512 || s >= quint64(qMax<qint64>(gVhdDiskSize, 0)) / 512)
            return {};
        return Data(kImageFile, qint64(s * 512));
    }
    const quint64 perBlock = t.blockSize / 512;
    const quint64 block = s / perBlock;
    if (block >= t.entries.size())
        return {}; // past the table
    const quint32 entry = t.entries[size_t(block)];
    if (entry == 0xFFFFFFFFu)
        return {PieceKind::Zero};
    // Each block is preceded by a bitmap with one bit per sector, padded to whole sectors. A block
    // of 2097152 bytes needs 512 bytes, so (512 + 511) / 512 = 1 sector is skipped. The bits are
    // not read: a block in the table is taken from the file as a whole.
    const quint64 bitmapSectors = (quint64(t.blockSize) / 4096 + 511) / 512;
    qint64 at = 0;
    if (!Position(quint64(entry) + bitmapSectors + s % perBlock, 512, 0, at))
        return {};
    return Data(kImageFile, at);
}

// The file position of byte `byte` of a VHDX disk: -1 for an absent
// block, -2 past the disk.
qint64 VhdxByteOffset(quint64 byte)
{
    // Works on gApp's VHDX fields alone, without the cache or its mutex, so OpenVhdx can map
    // sectors while it is still collecting the partitions.
    const quint64 blockSize = quint64(qMax<qint64>(gApp.VhdxBlockSize, 0));
    if (blockSize == 0 || gApp.VhdxChunkRatio == 0 || byte >= quint64(qMax<qint64>(gApp.VhdxVirtualSize, 0)))
        return -2;
    const quint64 block = byte / blockSize;
    // Every chunk of payload blocks is followed by its sector-bitmap entry.
    const quint64 index = block + block / gApp.VhdxChunkRatio;
    if (index >= quint64(gApp.VhdxBat.size()))
        return -1;
    const qint64 offset = gApp.VhdxBat.at(int(index));
    if (offset < 0)
        return -1;
    qint64 at = 0;
    // A factor of 1 makes this a plain checked addition.
    if (!Position(quint64(offset), 1, byte % blockSize, at))
        return -2;
    return at;
}

// A VHDX disk in 512-byte sectors whatever its logical sector size: the
// sector's byte offset maps through the BAT.
Piece VhdxPiece(quint64 s)
{
    const qint64 at = VhdxByteOffset(s * 512);
    if (at == -2)
        return {};
    if (at == -1)
        return {PieceKind::Zero};
    return Data(kImageFile, at);
}

// The one place that picks a mapping by image kind. Kinds 2, 3 and 4 are one file with a block
// table; the rest fall through to the VMDK extents. The cache must have been refreshed under the
// mutex first.
Piece MapSector(ReadCache &c, qint64 s)
{
    // At 2^54 sectors the byte offset is 2^63, which still fits quint64, so the mapping functions
    // may multiply by 512 without a check of their own.
    if (s < 0 || quint64(s) > (quint64(1) << 54))
        return {};
    switch (gApp.VmImageType) {
    case 2:
        return VdiPiece(c, quint64(s));
    case 3:
        return VhdPiece(c, quint64(s));
    case 4:
        return VhdxPiece(quint64(s));
    default:
        break;
    }
    if (c.files.empty())
        return {};
    const QString &type = c.createType;
    if (type == kMonolithicFlat)
        return FlatPiece(0, quint64(s));
    // The last argument is the directory sector used only for a file without a header: 21 for a
    // single sparse file and 1 for split ones.
    if (type == kMonolithicSparse)
        return SparsePiece(c, 0, quint64(s), 21);
    // In this mode the extents after the first are not consulted, and the first receives the
    // disk's sector number unchanged.
    if (type == kSplitSparse && c.firstOnly)
        return SparsePiece(c, 0, quint64(s), 1);
    if (type == kSplitFlat || type == kSplitSparse) {
        const int i = ExtentHolding(c, s);
        if (i < 0)
            return {};
        const quint64 inExtent = quint64(s - c.starts[size_t(i)]);
        return type == kSplitFlat ? FlatPiece(i, inExtent) : SparsePiece(c, i, inExtent, 1);
    }
    return {};
}

// The pieces of one request through the extents; contiguous pieces of one
// file are read with one call. The result is that of the last piece.
int ReadThroughExtents(qint64 lba, quint8 *buffer, quint32 bytes)
{
    // The lock stays held for the whole request, file reads included. That serialises readers, but
    // a RawDevice pointer from FileOf cannot be dropped by another thread in the middle of a read.
    ReadCache &c = Cache();
    QMutexLocker lock(&c.mutex);
    Refresh(c);
    // A trailing part of a sector counts as a piece: 700 bytes make two, the second of 188 bytes.
    const quint32 pieces = (bytes + 511) / 512;
    int result = 0;
    quint32 k = 0;
    while (k < pieces) {
        const Piece first = MapSector(c, lba + k);
        quint32 end = k + 1;
        if (first.kind == PieceKind::Data) {
            // The run grows only while the next sector lies in the same file directly behind the
            // last one. A table lookup per sector is cheap here, since the tables are normally
            // cached by then.
            while (end < pieces) {
                const Piece next = MapSector(c, lba + end);
                if (next.kind != PieceKind::Data || next.extent != first.extent
                    || next.offset != first.offset + qint64(end - k) * 512)
                    break;
                ++end;
            }
        }
        const quint32 from = k * 512;
        // The last run is cut to the bytes asked for, so nothing is written past the caller's
        // buffer.
        const quint32 length = qMin<quint32>(end * 512, bytes) - from;
        switch (first.kind) {
        case PieceKind::Failed:
            result = 0;
            break;
        case PieceKind::Zero:
            // Nothing is written, because ReadSectors cleared the buffer before calling.
            result = 1;
            break;
        case PieceKind::Data: {
            // Data placed past the end of its file (a flat extent or a block
            // table that claims more than the file holds) is missing, not zeros.
            const RawDevice *file = FileOf(c, first.extent);
            // The size check has to come before ReadAt, which would fill the absent bytes with
            // zeros and report success.
            result = file && first.offset + qint64(length) <= FileBytesOf(c, first.extent)
                             && ReadAt(*file, first.offset, buffer + from, length)
                         ? 1
                         : 0;
            break;
        }
        }
        k = end;
    }
    return result;
}

// The bytes of the blocks a VDI, VHD or VHDX block table places wholly or
// partly past the end of the image file.
qint64 BlocksPastFileEnd()
{
    ReadCache &c = Cache();
    QMutexLocker lock(&c.mutex);
    Refresh(c);
    MapSector(c, 0); // loads the block table
    quint64 blockBytes = 0;
    quint64 blocks = 0;
    switch (gApp.VmImageType) {
    case 2:
    case 3:
        // A fixed VHD gets past this with an empty table and so counts no blocks;
        // VmDiskMissingBytes answers for that type without coming here.
        if (!c.tables.usable)
            return 0;
        blockBytes = c.tables.blockSize;
        blocks = c.tables.entries.size();
        break;
    case 4:
        // A block's table index is at least its number: the table bounds them.
        blockBytes = quint64(qMax<qint64>(gApp.VhdxBlockSize, 0));
        // The extra 1 covers a last block that is only partly used; a block number past the disk
        // maps to Failed and is skipped in the loop.
        blocks = blockBytes ? qMin<quint64>(quint64(qMax<qint64>(gApp.VhdxVirtualSize, 0)) / blockBytes + 1,
                                            quint64(gApp.VhdxBat.size()))
                            : 0;
        break;
    default:
        return 0;
    }
    // For a VHDX this call is what opens the file, as its mapping works from gApp alone. It has to
    // come before FileBytesOf.
    if (blockBytes == 0 || !FileOf(c, kImageFile))
        return 0;
    const qint64 fileBytes = FileBytesOf(c, kImageFile);
    quint64 missing = 0;
    for (quint64 i = 0; i < blocks; ++i) {
        // Mapping the first sector of a block is enough, since a block lies in one piece in the
        // file.
        const Piece p = MapSector(c, qint64(i * (blockBytes / 512)));
        if (p.kind != PieceKind::Data || p.offset > std::numeric_limits<qint64>::max() - qint64(blockBytes))
            continue;
        const qint64 end = p.offset + qint64(blockBytes);
        // A block of 1000 bytes placed at 4500 in a file of 5000 bytes ends at 5500, so 5500 -
        // max(4500, 5000) = 500 bytes count. A block wholly past the end counts in full.
        if (end > fileBytes)
            missing += quint64(end - qMax(p.offset, fileBytes));
    }
    return qint64(qMin<quint64>(missing, quint64(std::numeric_limits<qint64>::max())));
}

} // namespace

void DropVmReadCache()
{
    ReadCache &c = Cache();
    QMutexLocker lock(&c.mutex);
    // The new serial and the reset one below each force the next Refresh to rebuild. The extent
    // files are let go here at once, the single image file and its tables only in that Refresh.
    gStateSerial.fetch_add(1);
    c.files.clear();
    c.starts.clear();
    c.serial = ~quint64(0);
}

// --- The reader object --------------------------------------------------------------------

VirtualMachineZozozudi::VirtualMachineZozozudi(QObject *parent) : QObject(parent) {}

VirtualMachineZozozudi::~VirtualMachineZozozudi() = default;

// Returns 1 when the read succeeded and 0 when it did not. `lba` counts 512-byte sectors for every
// kind, also for a VHDX with larger logical sectors. `bytes` need not be a multiple of 512.
int VirtualMachineZozozudi::ReadSectors(qint64 lba, void *buffer, quint32 bytes, int /*write*/)
{
    if (!buffer || bytes == 0)
        return 0;
    // Comes before every check that can fail, so a failed read leaves zeros and not old contents.
    // Zero pieces depend on it as well.
    std::memset(buffer, 0, bytes);
    if (lba < 0 || !IsVmImageKind(gApp.VmImageType))
        return 0;
    // A cluster image goes first: a streamOptimized VMDK has kind 1 and read mode 1 too, and would
    // otherwise be sent through the plain extent mapping.
    if (const std::shared_ptr<VmClusterImage> image = CurrentClusterImage()) {
        if (quint64(lba) > std::numeric_limits<quint64>::max() / 512)
            return 0;
        return image->Read(quint64(lba) * 512, static_cast<quint8 *>(buffer), bytes) ? 1 : 0;
    }
    // A QCOW2 file is read through its cluster image only; without one there is no other way to
    // map it.
    if (gApp.VmImageType == kVmImageQcow2)
        return 0;
    if (gApp.VmImageType != 1 || gApp.VmdkReadMode == 1)
        return ReadThroughExtents(lba, static_cast<quint8 *>(buffer), bytes);
    if (gApp.VmdkReadMode != 0)
        return 0;
    // The chosen file itself, while its layout is being worked out.
    const RawDevice file = RawDevice::Open(gApp.VmImagePath);
    // Here virtual sectors are simply sectors of the chosen file, which is opened anew for each
    // call.
    qint64 at = 0;
    if (!file.IsOpen() || !Position(quint64(lba), 512, 0, at))
        return 0;
    return ReadAt(file, at, buffer, bytes) ? 1 : 0;
}

// Tests the sector already in SectorBuffer and, on success, copies it to SparseHeader, where the
// descriptor's position is later taken from. When it returns false, SparseHeader keeps what it
// held.
bool VirtualMachineZozozudi::IsSparseExtentHeader()
{
    if (Le32(SectorBuffer.data()) != kSparseMagic)
        return false;
    SparseHeader = SectorBuffer;
    return true;
}

bool VirtualMachineZozozudi::CheckVmdkDescriptor(const QString &path)
{
    EmbeddedDescriptor = 0;
    const RawDevice file = RawDevice::Open(path);
    if (!file.IsOpen())
        return false;
    SectorBuffer.fill(0);
    if (!ReadAt(file, 0, SectorBuffer.data(), 512))
        return false;
    if (IsSparseExtentHeader()) {
        // SectorBuffer can be reused for the second sector because the header is now in
        // SparseHeader.
        SectorBuffer.fill(0);
        if (!ReadAt(file, 512, SectorBuffer.data(), 512) || !HoldsDescriptorMark(SectorBuffer.data()))
            return false;
        EmbeddedDescriptor = 1;
        return true;
    }
    // With no sparse header the file counts as a descriptor only if it is the text itself,
    // starting with the mark at byte 0.
    return HoldsDescriptorMark(SectorBuffer.data());
}

// Reads the descriptor text into gApp.VmdkExtents and returns 1 if it named at least one usable
// extent. EmbeddedDescriptor, and SparseHeader when that is set, must be filled first, by
// CheckVmdkDescriptor or EmbedDescriptor.
int VirtualMachineZozozudi::ParseVmdkDescriptor(const QString &path)
{
    const RawDevice file = RawDevice::Open(path);
    if (!file.IsOpen())
        return 0;
    qint64 offset = 0, length = 0;
    if (EmbeddedDescriptor) {
        // Both fields count sectors: first 1 and length 20 mean 10240 bytes from byte 512 on. The
        // limit keeps a damaged length from causing a huge allocation.
        const quint64 first = Le64(SparseHeader.data() + 28);
        const quint64 sectors = Le64(SparseHeader.data() + 36);
        if (sectors > quint64(kMaxDescriptorBytes / 512) || !Position(first, 512, 0, offset))
            return 0;
        length = qint64(sectors) * 512;
    } else {
        length = file.Size();
        if (length < 0 || length > kMaxDescriptorBytes)
            return 0;
    }
    QByteArray raw(int(length), '\0');
    if (length && !ReadAt(file, offset, raw.data(), length))
        return 0;
    // An embedded descriptor is padded with zero bytes.
    if (const int end = raw.indexOf('\0'); end >= 0)
        raw.truncate(end);

    // Collected aside and handed to gApp only at the end, so a descriptor that is refused leaves
    // the extent list there as it was. The create type, in contrast, is stored as soon as its line
    // is met.
    QList<VmdkExtent> extents;
    bool tooLong = false;
    for (QByteArray line : raw.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QString text = QString::fromLatin1(line);
        if (text.contains(QLatin1String("createType"))) {
            // The value is what stands between the two quotes after the key:
            // createType="monolithicFlat" gives monolithicFlat. A line without both quotes changes
            // nothing.
            const int key = text.indexOf(QLatin1String("createType="));
            const int open = key < 0 ? -1 : text.indexOf(QLatin1Char('"'), key);
            const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
            if (close > open)
                gApp.VmdkCreateType = text.mid(open + 1, close - open - 1);
        }
        // A loose filter on access words anywhere in the line. What passes must still have a third
        // space and a quoted name to become an extent.
        if (!text.contains(QLatin1String("RW")) && !text.contains(QLatin1String("RDONLY"))
            && !text.contains(QLatin1String("NOACCESS")))
            continue;
        // access size type "file name" [offset], single spaces between
        int third = -1;
        for (int i = 0, spaces = 0; i < text.size(); ++i)
            if (text.at(i) == QLatin1Char(' ') && ++spaces == 3) {
                third = i;
                break;
            }
        if (third < 0 || third + 1 >= text.size())
            continue; // a ZERO extent without a file
        // RW 4192256 SPARSE "disk-s001.vmdk" is cut at its third space into RW, 4192256 and
        // SPARSE; the name is taken between the quotes, so it may itself hold spaces.
        const QStringList fields = text.left(third).split(QLatin1Char(' '));
        const int open = text.indexOf(QLatin1Char('"'), third + 1);
        const int close = open < 0 ? -1 : text.indexOf(QLatin1Char('"'), open + 1);
        if (close < 0)
            continue;
        VmdkExtent extent;
        bool number = false;
        // An unreadable number leaves the extent in the list with size 0, which keeps the order of
        // the files but gives it no sectors.
        extent.Sectors = fields.value(1).toLongLong(&number);
        if (!number)
            extent.Sectors = 0;
        extent.Type = fields.value(2);
        extent.FileName = text.mid(open + 1, close - open - 1);
        if (extent.Type == QLatin1String("FLAT")) {
            // Only FLAT lines have their offset read: the first word after the closing quote, in
            // sectors. No number, or a negative one, means 0.
            const QString rest = text.mid(close + 1).trimmed().section(QLatin1Char(' '), 0, 0);
            const qint64 first = rest.toLongLong(&number);
            extent.Offset = number && first > 0 ? first : 0;
        }
        // One name or type that is too long refuses the whole descriptor, not just its line, as
        // dropping one extent would shift all those after it.
        if (extent.Type.size() > kMaxNameLength || extent.FileName.size() > kMaxNameLength)
            tooLong = true;
        extents.append(extent);
    }
    if (extents.isEmpty() || tooLong)
        return 0;
    gApp.VmdkExtents = extents;
    // Without this a cache built for an old list with the same count and create type would still
    // look current.
    gStateSerial.fetch_add(1);
    return 1;
}

// Describes the chosen file as the disk's single extent and turns read mode 1 on. Always returns 1
// for the two monolithic types and 0, changing nothing, for others. `size` is in bytes for a flat
// file; for a sparse one it is stored unchanged, so a caller that passes bytes also needs
// VmdkSizesInBytes.
int VirtualMachineZozozudi::AddSingleExtent(const QString &createType, const QString &path, qint64 size,
                                            int descriptorParsed)
{
    VmdkExtent extent;
    extent.FileName = QFileInfo(path).fileName();
    if (createType == kMonolithicFlat) {
        extent.Sectors = size / 512;
        extent.Type = QStringLiteral("FLAT");
    } else if (createType == kMonolithicSparse) {
        extent.Sectors = size;
        extent.Type = QStringLiteral("SPARSE");
    } else {
        return 0;
    }
    gApp.VmdkCreateType = createType;
    // The extents of a parsed descriptor are kept for a sparse file, so adding this one would list
    // the file twice. If that parse produced none, the list stays empty and OpenVmImageFile
    // refuses the image.
    if (createType == kMonolithicFlat || !descriptorParsed)
        gApp.VmdkExtents.append(extent);
    gApp.VmdkReadMode = 1;
    gStateSerial.fetch_add(1);
    return 1;
}

int VirtualMachineZozozudi::ListVmdkFiles(const QString &folder)
{
    FileNames.clear();
    // Sub-folders are walked too but only bare names are kept, so one name can appear more than
    // once; BuildSplitExtents sorts that out.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // A stop request ends the walk early and the names found so far are still returned.
    while (it.hasNext() && !gApp.ScanStopRequested.load()) {
        it.next();
        const QString name = it.fileName();
        const int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0 && name.mid(dot + 1).toUpper() == QLatin1String("VMDK"))
            FileNames.append(name);
    }
    return FileNames.size();
}

// Rebuilds the extent list of a split image from the file names beside the chosen one, for when no
// descriptor is at hand. It appends to gApp.VmdkExtents and does not clear it, so an extent
// already there stays in front.
void VirtualMachineZozozudi::BuildSplitExtents(const QString &createType)
{
    const bool flat = createType == kSplitFlat;
    if (!flat && createType != kSplitSparse)
        return;
    const QString folder = FolderOf(gApp.VmImagePath);
    if (ListVmdkFiles(folder) == 0)
        return;
    const QString chosen = QFileInfo(gApp.VmImagePath).fileName();
    const QString base = SplitBaseOf(chosen);
    const QString mark = flat ? QStringLiteral("-f") : QStringLiteral("-s");

    SplitExtents.clear();
    int found = 0;
    for (const QString &name : qAsConst(FileNames)) {
        const QString text = SplitMarkOf(name);
        if (!text.startsWith(mark) || SplitBaseOf(name) != base)
            continue;
        bool number = false;
        // "-s003" without its first two characters is "003", number 3. A mark such as "-flat"
        // fails the conversion here and is skipped.
        const int n = text.mid(2).toInt(&number);
        if (!number || n < 1 || n > kMaxSplitNumber)
            continue;
        // Only this image's own folder holds its extents; a name met in a
        // sub-folder is another image's.
        const QString filePath = ExtentPath(folder, name);
        if (!QFileInfo(filePath).isFile())
            continue;
        SplitExtentFile node;
        node.Number = n;
        node.Name = name;
        const RawDevice file = RawDevice::Open(filePath);
        if (file.IsOpen()) {
            node.Size = qMax<qint64>(file.Size(), 0);
            // The extent's own size, when it can be read, places every later
            // extent right whatever size the writer chose.
            if (flat) {
                node.Sectors = node.Size / 512;
            } else {
                quint8 header[512] = {};
                // The header's capacity field counts sectors. When it cannot be read, Sectors
                // keeps its default and the loop below picks a size.
                if (ReadAt(file, 0, header, 512) && Le32(header) == kSparseMagic
                    && Le64(header + 12) <= quint64(std::numeric_limits<qint64>::max()))
                    node.Sectors = qint64(Le64(header + 12));
            }
        }
        SplitExtents.append(node);
        ++found;
    }
    // Repeated numbers: the first stays.
    QList<SplitExtentFile> unique;
    for (const SplitExtentFile &node : qAsConst(SplitExtents)) {
        // Needed because a file in a sub-folder can repeat a name of this folder, and because
        // "-s3" and "-s003" are the same number. The later walk expects each number at most once,
        // in ascending order.
        const bool seen = std::any_of(unique.cbegin(), unique.cend(),
                                      [&](const SplitExtentFile &u) { return u.Number == node.Number; });
        if (!seen)
            unique.append(node);
    }
    std::stable_sort(unique.begin(), unique.end(),
                     [](const SplitExtentFile &a, const SplitExtentFile &b) { return a.Number < b.Number; });
    SplitExtents = unique;

    const int highest = SplitExtents.isEmpty() ? 0 : SplitExtents.last().Number;
    int missing = 0;
    int next = 0;
    for (int m = 1; m <= highest; ++m) {
        VmdkExtent extent;
        extent.Type = flat ? QStringLiteral("FLAT") : QStringLiteral("SPARSE");
        if (next < SplitExtents.size() && SplitExtents.at(next).Number == m) {
            const SplitExtentFile &node = SplitExtents.at(next++);
            extent.FileName = node.Name;
            if (node.Sectors > 0)
                extent.Sectors = node.Sectors;
            else if (flat)
                extent.Sectors = (m == found || m == found + missing) ? node.Size / 512 : kSplitFlatSectors;
            else
                extent.Sectors = (found > 1 && m == found) ? qint64(found - 1) * 2048 : kSplitSparseSectors;
        } else {
            // A gap still takes up its usual size, so the extents behind it keep their place on
            // the disk. With only s001 and s003 found, s002 is listed as "disk-s002.vmdk", and
            // sectors there fail as long as no such file opens.
            extent.Sectors = flat ? kSplitFlatSectors : kSplitSparseSectors;
            extent.FileName = base + mark + QString::asprintf("%03d", m) + QStringLiteral(".vmdk");
            ++missing;
        }
        gApp.VmdkExtents.append(extent);
    }
    gApp.VmdkCreateType = createType;
    gApp.VmdkReadMode = 1;
    gStateSerial.fetch_add(1);
}

// For a file whose second sector starts the descriptor but whose header has no magic. The
// position, sector 1, and length, 20 sectors, are written into SparseHeader as if read from it.
// The parse result is not passed on; it shows in whether gApp.VmdkExtents has entries.
void VirtualMachineZozozudi::EmbedDescriptor(const QString &path)
{
    EmbeddedDescriptor = 1;
    PutLe64(SparseHeader.data() + 28, 1);
    PutLe64(SparseHeader.data() + 36, 20);
    ParseVmdkDescriptor(path);
}

// The test OpenVmdk uses to check a guessed layout: if the guess is right, virtual sector 0 should
// end in the boot mark. A failed read leaves zeros, which count as no boot record.
bool VirtualMachineZozozudi::VirtualSectorZeroIsBootRecord()
{
    SectorBuffer.fill(0);
    ReadSectors(0, SectorBuffer.data(), 512, 0);
    return EndsWithBootMark(SectorBuffer.data());
}

// Works out the layout of a VMDK that brought no descriptor CheckVmdkDescriptor would accept, from
// its first two sectors, its size and its name. A false result may leave guessed extents in gApp;
// a true one may come with an empty list, which the caller checks.
bool VirtualMachineZozozudi::OpenVmdk(const QString &path)
{
    FileNames.clear();
    SplitExtents.clear();
    SectorBuffer.fill(0);
    EmbeddedDescriptor = 0;
    qint64 size = 0;
    std::array<quint8, 512> second{};
    {
        const RawDevice file = RawDevice::Open(path);
        if (!file.IsOpen())
            return false;
        size = file.Size();
        if (size <= 0)
            return false;
        if (!ReadAt(file, 0, SectorBuffer.data(), 512) || !ReadAt(file, 512, second.data(), 512))
            return false;
    }
    // Kept apart because the later boot record tests read into SectorBuffer again.
    const std::array<quint8, 512> first = SectorBuffer;
    const bool bootRecord = EndsWithBootMark(first.data());
    const bool descriptorInSecond = HoldsDescriptorMark(second.data());
    const bool sparseHeader = IsSparseExtentHeader();
    // In sectors, as the header stores it; 0 without a header.
    const qint64 capacity =
        sparseHeader ? qint64(qMin<quint64>(Le64(SparseHeader.data() + 12), quint64(std::numeric_limits<qint64>::max())))
                     : 0;
    // The rules look at the file's name, never at the folders above it.
    const QString name = QFileInfo(path).fileName();

    if (size > kTwoGiB) {
        // Above 2 GiB the file name is not looked at: the contents alone pick a single-file
        // layout.
        if (bootRecord)
            return AddSingleExtent(kMonolithicFlat, path, size, 0);
        if (sparseHeader)
            return AddSingleExtent(kMonolithicSparse, path, capacity, 0);
        if (descriptorInSecond) {
            EmbedDescriptor(path);
            return AddSingleExtent(kMonolithicSparse, path, size, 1);
        }
        // Nothing in the file identifies it, so it is tried as a sparse file without a header,
        // whose directory defaults to sector 21. The size passed is the file's byte count, hence
        // VmdkSizesInBytes once the guess holds.
        AddSingleExtent(kMonolithicSparse, path, size, 0);
        if (VirtualSectorZeroIsBootRecord()) {
            gApp.VmdkSizesInBytes = 1;
            return true;
        }
        // The chosen file stays extent 0 in front of the numbered ones. Once the create type is
        // split sparse, the test below therefore reads the same file again with the directory at
        // sector 1.
        BuildSplitExtents(kSplitSparse);
        if (VirtualSectorZeroIsBootRecord()) {
            gApp.VmdkFirstExtentOnly = 1;
            // The size flag changes how reads are mapped, so later requests must not rely on the
            // state of the probe.
            gStateSerial.fetch_add(1);
            return true;
        }
        gApp.VmdkSizesInBytes = 1;
        return false;
    }

    const int flatMark = name.indexOf(QLatin1String("-flat"));
    // Has to come before the split tests, because the mark "-flat" of "disk-flat.vmdk" also starts
    // with "-f". The text from the first "-flat" on must be exactly "-flat.vmdk".
    if (flatMark >= 0 && name.mid(flatMark) == QLatin1String("-flat.vmdk")) {
        if (bootRecord)
            return AddSingleExtent(kMonolithicFlat, path, size, 0);
        gApp.VmdkSizesInBytes = 1;
        return false;
    }
    const QString split = SplitMarkOf(name);
    if (split.startsWith(QLatin1String("-f"))) {
        BuildSplitExtents(kSplitFlat);
        // True even when no numbered file was found; OpenVmImageFile rejects the empty list.
        return true;
    }
    if (split.startsWith(QLatin1String("-s"))) {
        BuildSplitExtents(kSplitSparse);
        return true;
    }
    if (sparseHeader)
        return AddSingleExtent(kMonolithicSparse, path, capacity, 0);
    if (bootRecord)
        return AddSingleExtent(kMonolithicFlat, path, size, 0);
    if (descriptorInSecond) {
        EmbedDescriptor(path);
        return AddSingleExtent(kMonolithicSparse, path, size, 1);
    }
    // Set before the test, as the size given to AddSingleExtent is the file's length in bytes.
    gApp.VmdkSizesInBytes = 1;
    AddSingleExtent(kMonolithicSparse, path, size, 0);
    return VirtualSectorZeroIsBootRecord();
}


// --- VDI, VHD and VHDX ------------------------------------------------------------------

namespace {


// A GUID as its text reads, in the byte order it is stored on disk.
QByteArray GuidBytes(const char *text)
{
    // The first three groups are stored little-endian and the last eight bytes in text order:
    // "2DC27766-F623-4200-9D64-..." becomes 66 77 C2 2D 23 F6 00 42 9D 64 and so on. The text must
    // hold all 32 hex digits, since the bytes are indexed unchecked.
    const QByteArray hex = QByteArray(text).replace('-', "");
    const QByteArray b = QByteArray::fromHex(hex);
    QByteArray out(16, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = b[3 - i];
    out[4] = b[5];
    out[5] = b[4];
    out[6] = b[7];
    out[7] = b[6];
    for (int i = 8; i < 16; ++i)
        out[i] = b[i];
    return out;
}

bool SameGuid(const quint8 *at, const QByteArray &guid)
{
    return std::memcmp(at, guid.constData(), 16) == 0;
}

constexpr qint64 kRegionTable = 0x30000;
// Entry 2047 ends at 16 + 2047 * 32 = 65520, inside the 64 KiB that are read for the table, so the
// limit also keeps the loop within its buffer.
constexpr quint32 kMaxRegionEntries = 2047;
constexpr quint32 kMaxMetadataEntries = 2047;
// Largest BAT taken (128 MiB of entries).
constexpr quint64 kMaxBatEntries = quint64(16) << 20;
// Boot records walked, GPT entry bytes read.
constexpr int kMaxBootRecords = 128;
constexpr qint64 kMaxGptEntryBytes = 1024 * 1024;

// Polled in the longer loops so that a damaged or very large image can be given up early; how a
// stop is reported differs between the callers.
bool Stopped()
{
    return gApp.ScanStopRequested.load() != 0;
}

// The 512 bytes at logical sector `sector` of the opened VHDX image; zeros
// where its block is absent.
bool ReadVhdxSector(const RawDevice &file, quint64 sector, quint8 *out)
{
    std::memset(out, 0, 512);
    // `sector` counts logical sectors of the image, 512 or 4096 bytes each, and only the first 512
    // bytes of one are read. MapVhdxSector gives -1 also past the end of the disk, so such a
    // sector reads as zeros too.
    const qint64 at = VirtualMachineZozozudi::MapVhdxSector(qint64(sector));
    if (at == -1)
        return true;
    return at >= 0 && ReadAt(file, at, out, 512);
}

// Returns 1 for FAT12 or FAT16, 2 for FAT32, 3 for exFAT, 5 for a GPT header, 7 for NTFS and 0 for
// anything else or a failed read. The GPT check is made only with `efiToo`, which the walk of the
// boot records sets.
quint8 VhdxFsCodeOf(const RawDevice &file, quint64 sector, bool efiToo)
{
    quint8 first[512];
    if (!ReadVhdxSector(file, sector, first))
        return 0;
    const auto starts = [&](const char *jump, const char *name, int length) {
        return std::memcmp(first, jump, 3) == 0 && std::memcmp(first + 3, name, size_t(length)) == 0;
    };
    if (starts("\xEB\x3C\x90", "MSDOS", 5))
        return 1;
    if (starts("\xEB\x58\x90", "MSDOS", 5))
        return 2;
    // Other formatters (mkfs.fat) write their own OEM name: the fields tell.
    if (const int fat = FatTypeOfBootSector(first, 512); fat >= 0)
        return fat == FatType32 ? 2 : 1;
    if (starts("\xEB\x76\x90", "EXFAT", 5))
        return 3;
    if (efiToo && std::memcmp(first, "EFI PART", 8) == 0)
        return 5;
    if (starts("\xEB\x52\x90", "NTFS ", 5))
        return 7;
    return 0;
}

} // namespace

// The first 512 bytes of the VDI opened last. OpenVdi writes them; VdiPiece and VmDiskSizeBytes
// take the block size, offsets and disk size from here.
std::array<quint8, 512> &VdiHeader()
{
    static std::array<quint8, 512> header{};
    return header;
}

bool VirtualMachineZozozudi::OpenVdi(const QString &path)
{
    gApp.VdiImageType = 0;
    const RawDevice file = RawDevice::Open(path);
    std::array<quint8, 512> header{};
    // Reads the device directly because a file shorter than 512 bytes must be refused; the ReadAt
    // helper would pad it with zeros.
    if (!file.IsOpen() || file.ReadAt(0, header.data(), 512) != 512)
        return false;
    VdiHeader() = header;
    // The block map in the cache was built from the old header and must not be used with this one.
    gStateSerial.fetch_add(1);
    // The signature decides; the text before it differs between writers.
    static const quint8 kSignature[4] = {0x7F, 0x10, 0xDA, 0xBE};
    if (std::memcmp(header.data() + 64, kSignature, 4) != 0)
        return false;
    gApp.VdiImageType = qint32(Le32(header.data() + 76));
    return true;
}

int VirtualMachineZozozudi::ReadVdiSector(qint64 lba, void *buffer, quint32 bytes)
{
    if (gApp.VmImageType != 2)
        return 0;
    // At most one sector per call, whatever size the caller asks for.
    return ReadSectors(lba, buffer, qMin<quint32>(bytes, 512), 0);
}

bool VirtualMachineZozozudi::OpenVhd(const QString &path)
{
    gApp.VhdDiskType = 0;
    VhdDiskSize = 0;
    gVhdDiskSize = 0;
    gVhdMissingBytes = 0;
    gStateSerial.fetch_add(1);
    const RawDevice file = RawDevice::Open(path);
    if (!file.IsOpen())
        return false;
    const qint64 size = file.Size();
    // Leaves room for the 512-byte footer and one more sector, so the reads at `size - 512` and at
    // 512 start inside the file.
    if (size < 1024)
        return false;
    SectorBuffer.fill(0);
    std::array<quint8, 512> first{};
    quint8 header[8] = {};
    if (!ReadAt(file, size - 512, SectorBuffer.data(), 512) || !ReadAt(file, 0, first.data(), 512)
        || !ReadAt(file, 512, header, 8))
        return false;
    // Without its footer a file is no VHD image, whatever its bytes hold.
    if (std::memcmp(SectorBuffer.data(), "conectix", 8) != 0)
        return false;
    // The disk's size is the footer's current size; the footer itself is
    // no part of the disk.
    const qint64 currentSize = qint64(qMin<quint64>(Be64(SectorBuffer.data() + 48), quint64(std::numeric_limits<qint64>::max())));
    // The footer alone is not used to tell the types apart. A boot mark in the first sector means
    // the data starts at byte 0, a fixed disk; a copy of the footer there, or a dynamic header at
    // byte 512, means type 3.
    if (EndsWithBootMark(first.data())) {
        gApp.VhdDiskType = 2;
        VhdDiskSize = currentSize;
        // A footer that says 1073741824 bytes in a file with 536870912 bytes before its footer
        // gives 536870912 missing.
        gVhdMissingBytes = qMax<qint64>(currentSize - (size - 512), 0);
    } else if (std::memcmp(first.data(), "conectix", 8) == 0) {
        gApp.VhdDiskType = 3;
        VhdDiskSize = qint64(qMin<quint64>(Be64(first.data() + 48), quint64(std::numeric_limits<qint64>::max())));
    } else if (std::memcmp(header, "cxsparse", 8) == 0) {
        gApp.VhdDiskType = 3;
        VhdDiskSize = currentSize;
    } else {
        return false;
    }
    // The file-level copy lets VhdPiece and VmDiskSizeBytes, which have no reader object, use the
    // size.
    gVhdDiskSize = VhdDiskSize;
    return true;
}

int VirtualMachineZozozudi::ReadVhdSector(qint64 lba, void *buffer, quint32 bytes)
{
    if (gApp.VmImageType != 3)
        return 0;
    return ReadSectors(lba, buffer, qMin<quint32>(bytes, 512), 0);
}

// Takes a logical sector number, unlike VhdxPiece, which counts 512 bytes. Absent blocks and
// sectors past the disk both come back as -1, so callers cannot tell them apart.
qint64 VirtualMachineZozozudi::MapVhdxSector(qint64 sector)
{
    const quint32 logical = gApp.VhdxLogicalSectorSize;
    if (sector < 0 || logical == 0 || quint64(sector) > std::numeric_limits<quint64>::max() / logical)
        return -1;
    const qint64 at = VhdxByteOffset(quint64(sector) * logical);
    return at < 0 ? -1 : at;
}

bool VirtualMachineZozozudi::OpenVhdx(const QString &path)
{
    // All results of an earlier VHDX are cleared before the file is even opened. The check after
    // ReadVhdxMetadata relies on it: an item that is not found must show as 0, not as the last
    // image's value.
    gApp.VhdxMbrPartitions.clear();
    gApp.VhdxGptRanges.clear();
    gApp.VhdxGptPartitions.clear();
    gApp.VhdxBat.clear();
    gApp.VhdxOpenFailed = 0;
    gApp.VhdxGptFound = 0;
    gApp.VhdxBlockSize = 0;
    gApp.VhdxVirtualSize = 0;
    gApp.VhdxLogicalSectorSize = 0;
    gApp.VhdxChunkRatio = 0;
    gApp.VhdxSectorsPerBlock = 0;
    VhdxDataBlocks = 0;
    VhdxBatEntryCount = 0;
    gStateSerial.fetch_add(1);
    const RawDevice file = RawDevice::Open(path);
    if (!file.IsOpen()) {
        gApp.VhdxOpenFailed = 1;
        return false;
    }
    ReadVhdxStructures(path, file);
    // Raised again because the block table and sizes have changed since the first time.
    gStateSerial.fetch_add(1);
    return !gApp.VhdxOpenFailed;
}

void VirtualMachineZozozudi::ReadVhdxStructures(const QString &, const RawDevice &file)
{
    // Failure is passed on through gApp.VhdxOpenFailed, which OpenVhdx turns into its result. A
    // stop request counts as a failure too, so a half-read table is not used.
    const auto fail = [] { gApp.VhdxOpenFailed = 1; };
    char identifier[8] = {};
    if (!ReadAt(file, 0, identifier, 8) || std::memcmp(identifier, "vhdxfile", 8) != 0)
        return fail();
    if (Stopped())
        return fail();
    // The region table: its entries in any order.
    std::vector<quint8> table(64 * 1024, 0);
    if (!ReadAt(file, kRegionTable, table.data(), qint64(table.size())) || std::memcmp(table.data(), "regi", 4) != 0)
        return fail();
    static const QByteArray kBat = GuidBytes("2DC27766-F623-4200-9D64-115E9BFD4A08");
    static const QByteArray kMetadata = GuidBytes("8B7CA206-4790-4B9A-B8FE-575F050F886E");
    const quint32 entries = qMin(Le32(table.data() + 8), kMaxRegionEntries);
    qint64 batOffset = -1, metadataOffset = -1;
    for (quint32 i = 0; i < entries; ++i) {
        // The entries follow a 16-byte header, 32 bytes each, with the GUID first and the file
        // offset at byte 16.
        const quint8 *entry = table.data() + 16 + 32 * i;
        const quint64 offset = Le64(entry + 16);
        if (offset > quint64(std::numeric_limits<qint64>::max()))
            continue;
        // The first entry of each kind counts; later ones with the same GUID are ignored.
        if (SameGuid(entry, kBat) && batOffset < 0)
            batOffset = qint64(offset);
        else if (SameGuid(entry, kMetadata) && metadataOffset < 0)
            metadataOffset = qint64(offset);
    }
    // Without both regions every read would give zeros: no image.
    if (batOffset < 0 || metadataOffset < 0)
        return fail();
    ReadVhdxMetadata(file, metadataOffset);
    const quint32 logical = gApp.VhdxLogicalSectorSize;
    const qint64 blockSize = gApp.VhdxBlockSize;
    // The metadata reader reports no errors of its own, so an unreadable or incomplete region is
    // caught here by its zero values. The checks also keep the divisions below from dividing by 0.
    if ((logical != 512 && logical != 4096) || blockSize < qint64(logical) || blockSize % logical != 0
        || gApp.VhdxVirtualSize <= 0 || Stopped())
        return fail();
    // The number of payload blocks one sector-bitmap block covers. With 512-byte sectors and 32
    // MiB blocks it is 4294967296 / 33554432 = 128.
    const quint64 ratio = (quint64(1) << 23) * logical / quint64(blockSize);
    if (ratio == 0)
        return fail();
    gApp.VhdxChunkRatio = quint32(ratio);
    gApp.VhdxSectorsPerBlock = quint32(quint64(blockSize) / logical);
    VhdxDataBlocks = qint64((quint64(gApp.VhdxVirtualSize) + quint64(blockSize) - 1) / quint64(blockSize));
    // One bitmap entry follows each full chunk that has more blocks behind it. With 300 blocks and
    // ratio 128 this is 300 + 299 / 128 = 302, and VhdxByteOffset puts the last block, 299, at
    // index 301.
    const quint64 count = quint64(VhdxDataBlocks) + (quint64(VhdxDataBlocks) - 1) / ratio;
    if (count > kMaxBatEntries)
        return fail();
    VhdxBatEntryCount = quint32(count);

    // The BAT: payload and sector-bitmap entries in file order.
    constexpr quint64 kChunk = 65536;
    std::vector<quint8> raw;
    for (quint64 first = 0; first < count; first += kChunk) {
        if (Stopped())
            return fail();
        const quint64 n = qMin(kChunk, count - first);
        raw.assign(size_t(n) * 8, 0);
        qint64 at = 0;
        // A table cut short by the end of the file reads as zeros, so its entries have state 0 and
        // count as absent.
        if (!Position(first, 8, quint64(batOffset), at) || !ReadAt(file, at, raw.data(), qint64(raw.size())))
            return fail();
        for (quint64 i = 0; i < n; ++i) {
            const quint64 entry = Le64(raw.data() + 8 * i);
            const quint32 state = quint32(entry & 7);
            const quint64 megabytes = entry >> 20;
            // Only states 6 and 7 carry data in this file, and the upper 44 bits are the place in
            // MiB: entry 0x500006 has state 6 and 5 MiB, offset 5242880. The limit keeps the shift
            // below within qint64.
            const bool present = (state == 6 || state == 7) && megabytes < (quint64(1) << 43);
            // Absent and bitmap entries are appended as well; leaving one out would shift the
            // index of every block after it.
            gApp.VhdxBat.append(present ? qint64(megabytes << 20) : -1);
        }
    }
    if (!gApp.VhdxBat.isEmpty())
        ListVhdxPartitions(file);
}

// Fills the block size, virtual size and logical sector size from the metadata region. It returns
// without a result; what it could not read keeps its old value, 0 after OpenVhdx's reset.
void VirtualMachineZozozudi::ReadVhdxMetadata(const RawDevice &file, qint64 regionOffset)
{
    quint8 header[32] = {};
    if (!ReadAt(file, regionOffset, header, 32) || std::memcmp(header, "metadata", 8) != 0)
        return;
    static const QByteArray kFileParameters = GuidBytes("CAA16737-FA36-4D43-B3B6-33F0AA44E76B");
    static const QByteArray kVirtualDiskSize = GuidBytes("2FA54224-CD1B-4876-B211-5DBED83BF4B8");
    static const QByteArray kLogicalSectorSize = GuidBytes("8141BF1D-A96F-4709-BA47-F233A8FAAB5F");
    // The entry count is a 16-bit little-endian field at byte 10; the limit holds the table to
    // 2047 * 32 = 65504 bytes.
    const quint32 entries = qMin<quint32>(quint32(header[10]) | quint32(header[11]) << 8, kMaxMetadataEntries);
    std::vector<quint8> table(size_t(entries) * 32, 0);
    if (!table.empty() && !ReadAt(file, regionOffset + 32, table.data(), qint64(table.size())))
        return;
    for (quint32 i = 0; i < entries && !Stopped(); ++i) {
        const quint8 *entry = table.data() + 32 * i;
        // Item offsets are relative to the region, in 64 bits.
        const qint64 item = regionOffset + qint64(Le32(entry + 16));
        quint8 value[8] = {};
        if (SameGuid(entry, kFileParameters)) {
            if (ReadAt(file, item, value, 4))
                gApp.VhdxBlockSize = Le32(value);
        } else if (SameGuid(entry, kVirtualDiskSize)) {
            if (ReadAt(file, item, value, 8))
                gApp.VhdxVirtualSize = qint64(qMin<quint64>(Le64(value), quint64(std::numeric_limits<qint64>::max())));
        } else if (SameGuid(entry, kLogicalSectorSize)) {
            if (ReadAt(file, item, value, 4))
                gApp.VhdxLogicalSectorSize = Le32(value);
        }
    }
}

// Collects the partitions of the opened image from the boot record chain and, if that has a 0xEE
// entry, from the GPT. The block table and sector size must be in gApp, and the table must not be
// empty.
void VirtualMachineZozozudi::ListVhdxPartitions(const RawDevice &file)
{
    quint8 record[512];
    // If the first block is absent there is no boot record to read, and the disk is left without
    // partitions.
    if (gApp.VhdxBat.at(0) < 0 || !ReadVhdxSector(file, 0, record) || !EndsWithBootMark(record))
        return;
    gApp.VhdxGptFound = 0;
    VhdxExtendedBase = 0;
    QSet<quint64> walked;
    quint64 sector = 0;
    bool mbr = true;
    for (int n = 0; n < kMaxBootRecords && !Stopped(); ++n) {
        // A damaged chain could point back to a record already seen and add the same partitions
        // until the limit.
        if (walked.contains(sector))
            break; // a chain that leads back
        walked.insert(sector);
        if (n > 0 && (!ReadVhdxSector(file, sector, record) || !EndsWithBootMark(record)))
            break;
        // Start sectors in a record count from the record itself, which is sector 0 for the MBR.
        const quint64 base = sector;
        qint64 next = -1;
        // All four entries count, also those behind an extended one.
        for (int e = 0; e < 4; ++e) {
            const quint8 *entry = record + 446 + 16 * e;
            const quint8 type = entry[4];
            const quint32 start = Le32(entry + 8);
            if (type == 0x05 || type == 0x0F) {
                if (next < 0) {
                    if (mbr)
                        VhdxExtendedBase = start;
                    // In the MBR the link is absolute; in later records it counts from the start
                    // of the extended partition. With that at 2048, a link of 204800 leads to
                    // sector 206848. Only the first extended entry of a record is followed.
                    next = qint64(mbr ? quint64(start) : quint64(start) + VhdxExtendedBase);
                }
                continue;
            }
            if (type != 0x06 && type != 0x07 && type != 0x0B && type != 0x0C && type != 0x0E && type != 0xEE)
                continue;
            const quint64 absolute = quint64(start) + base;
            // The absolute start has to fit back into the 32-bit field of the copied entry.
            if (absolute > 0xFFFFFFFFu)
                continue;
            VhdxPartitionRecord found;
            std::memcpy(found.Entry.data(), entry, 16);
            // The copied entry gets the absolute start in bytes 8 to 11, so its users need not
            // know which boot record it came from.
            for (int i = 0; i < 4; ++i)
                found.Entry[size_t(8 + i)] = quint8(absolute >> (8 * i));
            found.FsCode = VhdxFsCodeOf(file, absolute, true);
            if (type == 0xEE)
                gApp.VhdxGptFound = 1;
            gApp.VhdxMbrPartitions.append(found);
        }
        if (next < 0)
            break;
        sector = quint64(next);
        mbr = false;
    }
    if (!gApp.VhdxGptFound)
        return;

    static const QByteArray kBasicData = GuidBytes("EBD0A0A2-B9E5-4433-87C0-68B6B72699C7");
    const quint32 logical = gApp.VhdxLogicalSectorSize;
    for (const VhdxPartitionRecord &protective : qAsConst(gApp.VhdxMbrPartitions)) {
        if (protective.Type() != 0xEE)
            continue;
        quint8 header[512];
        if (!ReadVhdxSector(file, protective.StartSector(), header) || std::memcmp(header, "EFI PART", 8) != 0)
            continue;
        const quint64 entryLba = Le64(header + 72);
        quint32 entrySize = Le32(header + 84);
        quint64 count = Le32(header + 80);
        if (entrySize < 128 || entrySize > 4096 || entrySize % 8 != 0) {
            // An entry size that cannot be right is replaced by 128, and only one logical sector
            // of entries is read: 4 with 512-byte sectors, 32 with 4096-byte ones.
            entrySize = 128;
            count = logical / 128;
        }
        count = qMin<quint64>(count, quint64(kMaxGptEntryBytes) / entrySize);
        // The spare sector takes up the last read, which fetches whole sectors: five entries of
        // 128 bytes need 640 bytes but fill 1024.
        std::vector<quint8> entries(size_t(count) * entrySize + logical, 0);
        for (quint64 done = 0; done * logical < count * entrySize && !Stopped(); ++done) {
            // Logical sectors of 4096 bytes hold eight 512-byte pieces.
            for (quint32 piece = 0; piece < logical / 512; ++piece) {
                const qint64 at = MapVhdxSector(qint64(entryLba + done));
                // Sectors of absent blocks stay zero in the buffer, and a zero type GUID does not
                // match the one looked for.
                if (at >= 0)
                    ReadAt(file, at + piece * 512, entries.data() + done * logical + piece * 512, 512);
            }
        }
        for (quint64 i = 0; i < count; ++i) {
            const quint8 *entry = entries.data() + i * entrySize;
            // Only basic data partitions are taken over; the range holds the first and last
            // sector, both as logical sector numbers.
            if (SameGuid(entry, kBasicData))
                gApp.VhdxGptRanges.append({Le64(entry + 32), Le64(entry + 40)});
        }
    }
    for (const auto &range : qAsConst(gApp.VhdxGptRanges)) {
        VhdxPartitionRecord found;
        found.FirstLba = range.first;
        found.LastLba = range.second;
        found.FsCode = VhdxFsCodeOf(file, range.first, false);
        gApp.VhdxGptPartitions.append(found);
    }
    // On a GPT disk the boot record entries served only to find the GPT header, so the two lists
    // are not both filled.
    gApp.VhdxMbrPartitions.clear();
}

// --- Opening --------------------------------------------------------------------------------

namespace {

qint64 gVmdkMissingBytes = 0; // of the VMDK opened last

// A FLAT extent holds no more than its file: the bytes its line claims past
// the file's end are counted missing, and the last extent is cut to what
// its file holds so that the disk ends where its data does.
void BoundFlatExtents(const QString &path)
{
    // Runs after the extents are known and changes their sizes, so the read cache must be dropped
    // afterwards; OpenVmImageFile does that last.
    QList<VmdkExtent> &extents = gApp.VmdkExtents;
    const qint64 unit = gApp.VmdkSizesInBytes ? 1 : 512;
    for (int i = 0; i < extents.size(); ++i) {
        VmdkExtent &e = extents[i];
        if (e.Type != QLatin1String("FLAT") || (gApp.VmdkFirstExtentOnly && i == 0))
            continue;
        const RawDevice file = RawDevice::Open(ExtentPath(FolderOf(path), e.FileName));
        if (!file.IsOpen())
            continue; // a missing file reads as failed sectors
        const qint64 first = qMax<qint64>(e.Offset, 0);
        const qint64 fileBytes = qMax<qint64>(file.Size(), 0);
        // Comparing with `fileBytes / 512` first avoids multiplying an offset that could overflow.
        const qint64 have = first > fileBytes / 512 ? 0 : (fileBytes - first * 512) / unit;
        const qint64 declared = qMax<qint64>(e.Sectors, 0);
        if (declared <= have)
            continue;
        const qint64 lost = declared - have;
        // An extent of 2000 sectors whose file holds 1500 adds 500 * 512 = 256000 bytes.
        gVmdkMissingBytes = lost > std::numeric_limits<qint64>::max() / unit ? std::numeric_limits<qint64>::max()
                                                                             : gVmdkMissingBytes + lost * unit;
        // Cutting an extent in the middle would move all later ones to wrong sectors. Those keep
        // their declared size, and reads of the absent part fail in ReadThroughExtents.
        if (i == extents.size() - 1)
            e.Sectors = have;
    }
}

} // namespace

qint64 VmdkMissingBytes()
{
    return gVmdkMissingBytes;
}

// Each kind has its own source: cluster images count for themselves, OpenVhd and BoundFlatExtents
// stored their figure at open time, and the block-table kinds are counted anew at each call, which
// walks the whole table.
qint64 VmDiskMissingBytes()
{
    if (const std::shared_ptr<VmClusterImage> image = CurrentClusterImage())
        return qint64(qMin<quint64>(image->BytesPastFile(), quint64(std::numeric_limits<qint64>::max())));
    if (gApp.VmImageType == 3 && gApp.VhdDiskType == 2)
        return gVhdMissingBytes;
    return gApp.VmImageType == 1 ? gVmdkMissingBytes : BlocksPastFileEnd();
}

QString VmImageOpenProblem()
{
    ClusterImageState &st = ClusterState();
    QMutexLocker lock(&st.mutex);
    return st.problem;
}

QString VmClusterImageKind()
{
    const std::shared_ptr<VmClusterImage> image = CurrentClusterImage();
    return image ? image->KindText() : QString();
}

QList<VmImageSnapshot> VmImageSnapshots()
{
    const std::shared_ptr<VmClusterImage> image = CurrentClusterImage();
    return image ? image->Snapshots() : QList<VmImageSnapshot>();
}

QStringList VmImageBackingFiles()
{
    const std::shared_ptr<VmClusterImage> image = CurrentClusterImage();
    return image ? image->BackingFiles() : QStringList();
}

bool IsVmImageKind(quint32 kind)
{
    // A range test, so kVmImageQcow2 has to stay the highest kind and the numbers must have no
    // gaps.
    return kind >= 1 && kind <= kVmImageQcow2;
}

// The entry point for all kinds. gApp gets the kind and path before the file is examined, because
// OpenVmdk tests its guesses with ReadSectors, which goes by them. After a failure they still name
// the refused file.
bool OpenVmImageFile(VirtualMachineZozozudi &vm, quint32 kind, const QString &path)
{
    DropVmReadCache();
    gApp.VmdkExtents.clear();
    gApp.VmdkSizesInBytes = 0;
    gApp.VmdkFirstExtentOnly = 0;
    gApp.VmdkCreateType.clear();
    gApp.VmImageType = kind;
    gApp.VmImagePath = path;
    gVmdkMissingBytes = 0;
    // Must be gone before the openers run, since ReadSectors asks the cluster image first.
    SetClusterImage({}, 0, {});
    SetOpenProblem({});
    bool opened = false;
    QString problem;
    if (kind == 1) {
        if (!vm.CheckVmdkDescriptor(path)) {
            // Mode 0 makes ReadSectors read the chosen file directly until OpenVmdk settles on a
            // layout and switches to 1.
            gApp.VmdkReadMode = 0;
            opened = vm.OpenVmdk(path);
        } else {
            gApp.VmdkReadMode = 1;
            opened = vm.ParseVmdkDescriptor(path) == 1;
        }
        const auto tooLong = [](const VmdkExtent &e) {
            return e.Type.size() > VirtualMachineZozozudi::kMaxNameLength
                   || e.FileName.size() > VirtualMachineZozozudi::kMaxNameLength;
        };
        // The names are checked here once more because extents found by OpenVmdk do not pass the
        // check in ParseVmdkDescriptor.
        opened = opened && !gApp.VmdkExtents.isEmpty()
                 && std::none_of(gApp.VmdkExtents.cbegin(), gApp.VmdkExtents.cend(), tooLong);
        // One sparse extent of compressed grains: the streamOptimized layout,
        // whatever its descriptor calls it.
        // A file that is itself a compressed extent is read as it is, whatever
        // name its embedded descriptor gives (a renamed or copied file).
        const bool chosenIsExtent = IsCompressedVmdkExtent(path);
        const QString first = chosenIsExtent ? path
                              : opened       ? ExtentPath(FolderOf(path), gApp.VmdkExtents.at(0).FileName)
                                             : QString();
        // Taken when any one sign of compression is there, the create type or either file's own
        // header. If OpenStreamVmdk then refuses the file, the open fails and is not retried as a
        // plain sparse extent.
        if (opened && gApp.VmdkExtents.size() == 1 && gApp.VmdkExtents.at(0).Type == QLatin1String("SPARSE")
            && (gApp.VmdkCreateType == kStreamOptimized || chosenIsExtent || IsCompressedVmdkExtent(first))) {
            std::shared_ptr<VmClusterImage> image = OpenStreamVmdk(first, &problem);
            opened = image != nullptr;
            if (opened) {
                gApp.VmdkCreateType = kStreamOptimized;
                SetClusterImage(std::move(image), kind, path);
            }
        } else {
            opened = opened && IsReadableCreateType(gApp.VmdkCreateType);
            if (opened)
                BoundFlatExtents(path);
        }
    } else if (kind == 2) {
        opened = vm.OpenVdi(path);
    } else if (kind == 3) {
        opened = vm.OpenVhd(path);
    } else if (kind == 4) {
        opened = vm.OpenVhdx(path);
    } else if (kind == kVmImageQcow2) {
        std::shared_ptr<VmClusterImage> image = OpenQcow2(path, &problem);
        opened = image != nullptr;
        if (opened)
            SetClusterImage(std::move(image), kind, path);
    }
    // Only the two cluster openers supply a sentence; for the other kinds it stays empty even when
    // the open failed.
    SetOpenProblem(opened ? QString() : problem);
    // Lets go of whatever the probing reads cached, which can predate the final extent list and
    // sizes.
    DropVmReadCache();
    return opened;
}

qint64 VmdkDiskSizeBytes()
{
    const QList<VmdkExtent> &extents = gApp.VmdkExtents;
    qint64 total = 0;
    for (int i = 0; i < extents.size(); ++i) {
        const qint64 sectors = qMax<qint64>(extents.at(i).Sectors, 0);
        // Sizes are bytes for every extent in the one mode and for the chosen file alone in the
        // other, where numbered extents follow it.
        const bool bytes = gApp.VmdkSizesInBytes || (gApp.VmdkFirstExtentOnly && i == 0);
        qint64 add = 0;
        if (bytes)
            add = sectors;
        else if (!Position(quint64(sectors), 512, 0, add))
            return std::numeric_limits<qint64>::max();
        if (add > std::numeric_limits<qint64>::max() - total)
            return std::numeric_limits<qint64>::max();
        total += add;
    }
    return total;
}

qint64 VmDiskSizeBytes()
{
    // Has to come first: a streamOptimized VMDK has kind 1 as well, but its size comes from the
    // cluster image and not from the extent list.
    if (const std::shared_ptr<VmClusterImage> image = CurrentClusterImage())
        return qint64(qMin<quint64>(image->Size(), quint64(std::numeric_limits<qint64>::max())));
    switch (gApp.VmImageType) {
    case 1:
        return VmdkDiskSizeBytes();
    case 2:
        return qint64(qMin<quint64>(Le64(VdiHeader().data() + 368), quint64(std::numeric_limits<qint64>::max())));
    case 3:
        return gVhdDiskSize;
    case 4:
        return gApp.VhdxVirtualSize;
    default:
        return 0;
    }
}

quint32 VmImageKindOf(const QString &path)
{
    // The suffix alone decides for the named kinds; an image with a misleading suffix is refused
    // later by its opener. For the others IsQcow2File is asked, and what remains is taken as VMDK.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("vdi"))
        return 2;
    if (suffix == QLatin1String("vhd"))
        return 3;
    if (suffix == QLatin1String("vhdx"))
        return 4;
    // QCOW2 images go by many names (.qcow2, .img, none): their magic tells.
    if (suffix == QLatin1String("qcow2") || suffix == QLatin1String("qcow") || IsQcow2File(path))
        return kVmImageQcow2;
    return 1;
}

// One reader for the whole program, created on first use. Its sector buffers and file lists are
// shared by all callers and have no lock of their own.
VirtualMachineZozozudi &VmZozozudi()
{
    static VirtualMachineZozozudi reader;
    return reader;
}
