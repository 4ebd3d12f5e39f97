// The index walk of a location scan: the folder's directory index (the INDX
// buffers of its $INDEX_ALLOCATION and the entries of its $INDEX_ROOT) and
// those of every folder below it, depth first, into found files and folder
// nodes. Folders are walked from an explicit stack, so a deep or looping
// tree on a damaged volume cannot exhaust the thread's stack.
#include "fs/ntfs/NTFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/NodeChain.h"
#include "model/FoundModel.h"
#include "platform/FolderLocation.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <new>

namespace {

constexpr quint32 kRootRecord = 5;
constexpr quint32 kTypeIndexRoot = 0x90;
constexpr quint32 kTypeIndexAllocation = 0xA0;
// The fixed part of an index entry up to its name.
constexpr quint32 kEntryNameOffset = 82;
// No entry starts in the last 84 bytes of a buffer.
constexpr quint32 kEntryTail = 84;

// Attributes of a fixed-up record: the offset of the first attribute of
// `type`, 0 when there is none or the chain is damaged.
quint32 FindAttribute(const quint8 *record, quint32 bound, quint32 type)
{
    if (bound < 0x18)
        return 0;
    quint32 at = ReadLittleEndian16(record + 0x14);
    for (int i = 0; i < 64 && at + 16 <= bound; ++i) {
        const quint32 t = ReadLittleEndian32(record + at);
        const quint32 length = ReadLittleEndian32(record + at + 4);
        if (t == 0xFFFFFFFFu || length < 16 || length > bound - at)
            return 0;
        if (t == type)
            return at;
        at += length;
    }
    return 0;
}

// First entry of a resident $INDEX_ROOT (0 when its header is not inside
// the record).
quint32 IndexRootFirstEntry(const quint8 *record, quint32 bound)
{
    const quint32 at = FindAttribute(record, bound, kTypeIndexRoot);
    if (!at || record[at + 8] != 0 || at + 0x18 > bound)
        return 0;
    const quint32 value = at + ReadLittleEndian16(record + at + 0x14);
    if (value + 32 > bound)
        return 0;
    const quint32 first = value + 16 + ReadLittleEndian32(record + value + 16);
    return first < bound ? first : 0;
}

// End of the $INDEX_ROOT attribute inside the record (0 when not found).
quint32 IndexRootEnd(const quint8 *record, quint32 bound)
{
    const quint32 at = FindAttribute(record, bound, kTypeIndexRoot);
    return at ? at + ReadLittleEndian32(record + at + 4) : 0;
}

} // namespace

// One folder being walked: its index buffers in order, then its root.
struct NtfsIndexWalkState
{
    struct Extent
    {
        quint64 lcn = 0;
        quint64 clusters = 0;
        bool sparse = false;
    };
    quint32 folder = 0;        // the walked folder's record (0: not known yet)
    bool extentForm = false;   // extents came from the file system, not the record
    bool rootOnly = false;     // ScanIndexRootEntries: the whole index is in the root
    std::vector<Extent> extents;
    quint32 indexSize = 4096;
    quint64 indexCount = 0;
    quint64 nextIndex = 0;
    std::vector<quint8> buffer; // the current INDX record, or the folder record
    quint32 size = 0;           // bytes of `buffer` the entries may use
    quint32 at = 0;             // next entry
    bool inBuffer = false;
    bool inRoot = false;        // the buffer is the folder's own record
    quint8 deleted = 0;         // the walked folder's record is not in use
    std::vector<quint8> record; // the folder's record, for its root entries
    quint32 rootFirst = 0;      // 0: no root walk follows
    quint32 rootEnd = 0;        // end of the $INDEX_ROOT attribute; 0 not known
    bool done = false;
};

namespace {

// Builds the extents of one attribute's mapping pairs (each piece starts
// from an absolute cluster).
void AppendExtents(const std::vector<RunRecord> &runs, std::vector<NtfsIndexWalkState::Extent> &out)
{
    qint64 cluster = 0;
    for (const RunRecord &r : runs) {
        NtfsIndexWalkState::Extent e;
        e.clusters = r.length;
        e.sparse = r.offsetSize == 0;
        cluster = ApplyRunPosition(cluster, r.tag, r.offsetField, r.offsetSize);
        e.lcn = cluster < 0 ? 0 : quint64(cluster);
        out.push_back(e);
    }
}

} // namespace

bool NTFileSys::WalkFromIndexRoot(quint8 *record, quint32 firstEntry, bool rootOnly)
{
    const quint32 bound = RecordBound();
    if (!record || std::memcmp(record, "FILE", 4) != 0 || (record[4] != '*' && record[4] != '0')
        || bound < kEntryTail || firstEntry >= bound - kEntryTail)
        return false;
    if (!ApplyRecordFixup(record, true))
        return false;
    NtfsIndexWalkState w;
    w.record.assign(record, record + bound);
    w.rootFirst = firstEntry;
    w.rootEnd = IndexRootEnd(record, bound);
    w.rootOnly = rootOnly;
    w.deleted = record[22] == 2 ? 1 : 0;
    RunIndexWalk(std::move(w));
    return true;
}

bool NTFileSys::ScanIndexRoot(quint8 *record, quint32 firstEntry)
{
    return WalkFromIndexRoot(record, firstEntry, false);
}

bool NTFileSys::ScanIndexRootEntries(quint8 *record, quint32 firstEntry)
{
    return WalkFromIndexRoot(record, firstEntry, true);
}

quint32 NTFileSys::ScanIndexAllocation(const quint8 *runs, quint32 runBytes, quint32 folderRecord)
{
    NtfsIndexWalkState w;
    w.folder = folderRecord;
    if (!runs)
        return 0;
    if (runBytes != 0 || folderRecord != 0) {
        std::vector<RunRecord> list(runBytes / sizeof(RunRecord));
        std::memcpy(list.data(), runs, list.size() * sizeof(RunRecord));
        AppendExtents(list, w.extents);
    } else {
        // Extent list: u32 count (8 bytes with padding), starting vcn, then
        // {next vcn, lcn} pairs; at most 100 are taken.
        const quint32 count = qMin<quint32>(ReadLittleEndian32(runs), 100);
        quint64 vcn = ReadLittleEndian64(runs + 8);
        for (quint32 i = 0; i < count; ++i) {
            const quint64 next = ReadLittleEndian64(runs + 16 + i * 16);
            const quint64 lcn = ReadLittleEndian64(runs + 24 + i * 16);
            if (next <= vcn)
                break;
            w.extents.push_back({lcn, next - vcn, lcn == ~quint64(0)});
            vcn = next;
        }
        w.extentForm = true;
    }
    return RunIndexWalk(std::move(w));
}

int NTFileSys::ScanFolderRecord(quint32 record)
{
    NtfsIndexWalkState w;
    if (PrepareFolderWalk(record, w))
        RunIndexWalk(std::move(w));
    return 1;
}

bool NTFileSys::PrepareFolderWalk(quint32 folder, NtfsIndexWalkState &w)
{
    w = NtfsIndexWalkState{};
    w.folder = folder;
    quint32 slot = 0;
    std::vector<quint8> buffer;
    if (!ReadMftRecord(folder, buffer, &slot))
        return false;
    const quint32 bound = RecordBound();
    if (slot + bound > buffer.size())
        return false;
    w.record.assign(buffer.begin() + slot, buffer.begin() + slot + bound);
    quint8 *rec = w.record.data();
    FileRecordInfo info{};
    if (!ParseFileRecordLoose(rec, &info) || info.stream != 0x10)
        return false;
    w.deleted = rec[22] == 2 ? 1 : 0;
    const quint32 first = IndexRootFirstEntry(rec, bound);
    // The allocation's pieces (the base record's and, with an attribute
    // list, those of its extension records), put in order of their first
    // virtual cluster.
    std::vector<std::pair<quint64, std::vector<NtfsIndexWalkState::Extent>>> pieces;
    auto takePieces = [&](quint8 *r) {
        quint32 at = ReadLittleEndian16(r + 0x14);
        for (int i = 0; i < 64 && at + 0x22 <= bound; ++i) {
            const quint32 type = ReadLittleEndian32(r + at);
            const quint32 length = ReadLittleEndian32(r + at + 4);
            if (type == 0xFFFFFFFFu || length < 16 || length > bound - at)
                return;
            if (type == kTypeIndexAllocation && r[at + 8] == 1 && length >= 0x40) {
                quint64 covered = 0;
                std::vector<NtfsIndexWalkState::Extent> piece;
                AppendExtents(DecodeRunListNodes(r, quint16(at + ReadLittleEndian16(r + at + 0x20)), &covered),
                              piece);
                if (!piece.empty())
                    pieces.emplace_back(ReadLittleEndian64(r + at + 0x10), std::move(piece));
            }
            at += length;
        }
    };
    takePieces(rec);
    const bool hasList = HasAttributeList != 0;
    if (hasList) {
        ExtensionRecordNode *list = GetExtensionRecords(rec);
        QSet<quint32> seen{folder};
        for (ExtensionRecordNode *n = list; n; n = n->next) {
            if (seen.contains(n->recordNumber))
                continue;
            seen.insert(n->recordNumber);
            std::vector<quint8> x;
            quint32 xslot = 0;
            if (!ReadMftRecord(n->recordNumber, x, &xslot) || xslot + bound > x.size())
                break;
            quint8 *xr = x.data() + xslot;
            FileRecordInfo xinfo{};
            if (!ParseFileRecordLoose(xr, &xinfo))
                break;
            takePieces(xr);
        }
        FreeExtensionRecords(list);
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const auto &l, const auto &r) { return l.first < r.first; });
    quint64 vcn = 0;
    for (auto &piece : pieces) {
        if (piece.first < vcn)
            continue; // a piece repeated or overlapping: the first one counts
        if (piece.first > vcn)
            w.extents.push_back({0, piece.first - vcn, true}); // a gap reads as zeros
        for (const auto &e : piece.second) {
            w.extents.push_back(e);
            vcn += e.clusters;
        }
    }
    if (w.extents.empty())
        w.rootOnly = true;
    // The root's entries follow the buffers (a root with only its end entry
    // gives nothing).
    w.rootFirst = first && first + 16 <= bound ? first : 0;
    w.rootEnd = IndexRootEnd(rec, bound);
    return true;
}

// Loads the next buffer of a walk (an INDX record, then the root); false
// when the walk is over.
bool NTFileSys::NextIndexBuffer(NtfsIndexWalkState &w)
{
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    const quint64 clusterBytes = quint64(sectorBytes) * qMax<quint16>(SectorsPerCluster, 1);
    if (!w.inRoot && !w.extents.empty() && w.indexCount == 0 && w.nextIndex == 0) {
        quint64 total = 0;
        for (const auto &e : w.extents)
            total += e.clusters * clusterBytes;
        // 2048-byte index records: a first extent under 8 sectors, or "IN"
        // 2048 bytes into the first 4096 bytes.
        w.indexSize = 4096;
        const auto &e0 = w.extents.front();
        if (e0.clusters * qMax<quint16>(SectorsPerCluster, 1) * SectorUnits < 8) {
            w.indexSize = 2048;
        } else if (!e0.sparse) {
            std::vector<quint8> probe(4096, 0);
            ReadVolumeSectors(ClusterToSector(e0.lcn), probe.data(), 4096);
            if (probe[2048] == 'I' && probe[2049] == 'N')
                w.indexSize = 2048;
        }
        w.indexCount = (total + w.indexSize - 1) / w.indexSize;
    }
    while (w.nextIndex < w.indexCount) {
        if (WaitWhilePausedOrStopped())
            return false;
        // The record's bytes through the extents, so a record that
        // straddles two runs is read as one.
        w.buffer.assign(w.indexSize, 0);
        const quint64 begin = w.nextIndex * w.indexSize;
        ++w.nextIndex;
        quint64 base = 0;
        quint32 filled = 0;
        for (const auto &e : w.extents) {
            const quint64 bytes = e.clusters * clusterBytes;
            if (filled < w.indexSize && begin + filled < base + bytes && begin + filled >= base) {
                const quint64 into = begin + filled - base;
                const quint32 take = quint32(qMin<quint64>(bytes - into, w.indexSize - filled));
                if (!e.sparse)
                    ReadVolumeSectors(ClusterToSector(e.lcn) + into / sectorBytes, w.buffer.data() + filled,
                                      take);
                filled += take;
            }
            base += bytes;
        }
        quint8 *b = w.buffer.data();
        if (std::memcmp(b, "INDX", 4) != 0) {
            w.nextIndex = w.indexCount; // an unused buffer ends this index
            break;
        }
        for (quint32 n = 0; n < w.indexSize / 512; ++n) {
            const quint32 fix = 42 + 2 * n;
            b[n * 512 + 510] = b[fix];
            b[n * 512 + 511] = b[fix + 1];
        }
        w.size = w.indexSize;
        w.at = 24 + b[24];
        w.inBuffer = true;
        return true;
    }
    if (!w.inRoot && w.rootFirst) {
        w.inRoot = true;
        w.buffer = w.record;
        w.size = quint32(w.buffer.size());
        w.at = w.rootFirst;
        w.inBuffer = true;
        return true;
    }
    return false;
}

quint32 NTFileSys::RunIndexWalk(NtfsIndexWalkState &&first)
{
    std::vector<NtfsIndexWalkState> stack;
    stack.push_back(std::move(first));
    quint32 walkedFolder = 0;
    const bool locationMode = gApp.LocationScanKind != 0;
    // Every folder is walked once: a loop or a folder named by two indexes
    // on a damaged volume is not walked again.
    QSet<quint32> walked;
    if (stack.back().folder)
        walked.insert(stack.back().folder);
    while (!stack.empty()) {
        NtfsIndexWalkState &w = stack.back();
        if (WaitWhilePausedOrStopped())
            break;
        if (!w.inBuffer && !NextIndexBuffer(w)) {
            stack.pop_back();
            continue;
        }
        quint8 *b = w.buffer.data();
        const quint32 at = w.at;
        // End of this buffer: past the tail, no length, or record 0 (the
        // last entry). The root's entries end with their attribute (a test
        // of the next byte for the following attribute's type would also
        // stop at a record number such as 160).
        const bool rootLoose = w.inRoot && w.rootOnly;
        const bool pastEnd = w.size < kEntryTail
                             || (rootLoose ? at > w.size - kEntryTail : at >= w.size - kEntryTail)
                             || at + kEntryNameOffset + 4 > w.size || (w.inRoot && w.rootEnd && at >= w.rootEnd);
        if (pastEnd) {
            w.inBuffer = false;
            if (w.inRoot)
                w.rootFirst = 0;
            continue;
        }
        const quint32 record = ReadLittleEndian32(b + at);
        const quint16 length = ReadLittleEndian16(b + at + 8);
        const bool last = (ReadLittleEndian16(b + at + 12) & 0x02) != 0;
        if (length == 0 || last || (record == 0 && !(b[at + kEntryNameOffset] == '$' && b[at + 84] == 'M'))) {
            w.inBuffer = false;
            if (w.inRoot)
                w.rootFirst = 0;
            continue;
        }
        w.at = at + length;
        // $MFT (record 0) is the root's first entry: passed over, the walk
        // goes on.
        if (record == 0)
            continue;
        const quint8 nameSpace = b[at + 81];
        if (nameSpace == 2 || nameSpace > 3 || record == kRootRecord)
            continue;
        const quint32 parent = ReadLittleEndian32(b + at + 16);
        if ((w.extentForm || w.inRoot) && LocationStartRecord == 0)
            LocationStartRecord = parent;
        if (w.extentForm)
            walkedFolder = parent;
        // The name only when it lies inside the entry and the buffer.
        const quint32 nameUnits = b[at + 80];
        if (at + kEntryNameOffset + nameUnits * 2 > w.size || kEntryNameOffset + nameUnits * 2 > length)
            continue;
        char16_t name[260] = {};
        for (quint32 i = 0; i < nameUnits; ++i)
            name[i] = char16_t(ReadLittleEndian16(b + at + kEntryNameOffset + i * 2));
        const bool folder = b[at + 75] != 0 || (b[at + 76] & 0x0F) != 0;
        if (folder) {
            if (locationMode && FindFolderNode(record, FsNtfs))
                continue;
            auto *node = new (std::nothrow) NtfsFolderNode;
            if (!node)
                continue;
            node->record = node->key = record;
            node->parent = parent;
            node->fsKind = FsNtfs;
            node->createdLow = ReadLittleEndian32(b + at + 24);
            node->createdHigh = ReadLittleEndian32(b + at + 28);
            node->modifiedLow = ReadLittleEndian32(b + at + 32);
            node->modifiedHigh = ReadLittleEndian32(b + at + 36);
            if (w.inRoot && w.deleted)
                node->flags |= 0x01;
            const QString text = nameUnits == 0 || nameUnits >= 254
                                     ? QString::number(record)
                                     : QString::fromUtf16(name, int(nameUnits));
            node->name = NewNameBuffer(text);
            node->nameBytes = quint32(text.size()) * 2;
            AppendToChain(FolderHead, FolderTail, node);
            LinkFolderNode(node);
            // Depth first: the subfolder now, then the rest of this folder.
            if (!walked.contains(record)) {
                walked.insert(record);
                NtfsIndexWalkState sub;
                if (PrepareFolderWalk(record, sub)) {
                    stack.push_back(std::move(sub));
                }
            }
            continue;
        }
        FoundEntry e{};
        e.size = ReadLittleEndian64(b + at + 64);
        e.location = e.id = record;
        e.parentId = parent;
        e.attributes = kAttrFile;
        e.modifiedTimeLow = ReadLittleEndian32(b + at + 32);
        e.modifiedTimeHigh = ReadLittleEndian32(b + at + 36);
        e.createdTimeLow = ReadLittleEndian32(b + at + 24);
        e.createdTimeHigh = ReadLittleEndian32(b + at + 28);
        e.entryFlags = b[at + 73] == 0x08 ? 0x02 : b[at + 73] == 0x40 ? 0x08 : 0;
        e.fsKind = FsNtfs;
        AddFoundFile(e, name);
    }
    return walkedFolder;
}

// --- Location scans ------------------------------------------------------------------

namespace {

// The entry's name as text when it lies inside the entry and the buffer.
bool EntryName(const quint8 *b, quint32 size, quint32 at, quint16 length, QString *name)
{
    const quint32 units = b[at + 80];
    if (at + kEntryNameOffset + units * 2 > size || kEntryNameOffset + units * 2 > length)
        return false;
    QString text;
    text.reserve(int(units));
    for (quint32 i = 0; i < units; ++i)
        text += QChar(ReadLittleEndian16(b + at + kEntryNameOffset + i * 2));
    *name = text;
    return true;
}

} // namespace

quint32 NTFileSys::ResolveFolderByName(const QString &relative)
{
    quint32 folder = kRootRecord;
    for (const QString &part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        NtfsIndexWalkState w;
        if (!PrepareFolderWalk(folder, w))
            return 0;
        quint32 exact = 0;
        quint32 folded = 0;
        while (!exact && NextIndexBuffer(w)) {
            const quint8 *b = w.buffer.data();
            for (quint32 at = w.at; w.size >= kEntryTail && at < w.size - kEntryTail;) {
                const quint32 record = ReadLittleEndian32(b + at);
                const quint16 length = ReadLittleEndian16(b + at + 8);
                if (length == 0 || (ReadLittleEndian16(b + at + 12) & 0x02) != 0)
                    break;
                QString name;
                const bool isFolder = b[at + 75] != 0 || (b[at + 76] & 0x0F) != 0;
                if (record >= 16 && isFolder && b[at + 81] != 2 && EntryName(b, w.size, at, length, &name)) {
                    if (name == part)
                        exact = record;
                    else if (!folded && name.compare(part, Qt::CaseInsensitive) == 0)
                        folded = record;
                }
                at += length;
            }
            w.inBuffer = false;
            if (w.inRoot)
                w.rootFirst = 0;
        }
        folder = exact ? exact : folded;
        if (!folder)
            return 0;
    }
    return folder;
}

quint32 NTFileSys::ScanSubfoldersForIndex(const QString &)
{
    // A folder's own extents are a Windows file-system query; the folders
    // of this system are found by name instead (ScanLocationFolder).
    return 0;
}

quint32 NTFileSys::ScanLocationFolder(int mode, const QString &chosen)
{
    LocationError.clear();
    const QString path = mode == 3 ? chosen : platform::Locations().SpecialFolder(mode);
    platform::MountedPath where;
    // The folder must lie on the scanned source.
    const bool same = !path.isEmpty() && platform::Locations().Locate(path, &where) && MountedFromSource(where);
    if (!same) {
        LocationError = tr("This folder is not on the selected drive.");
        emit ProcessInfo(LocationError);
        return 0;
    }
    quint32 count = 0;
    if (where.relative.isEmpty()) {
        const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
        count = quint32(quint64(MftSectors) * sectorBytes / qMax(MftRecordBytes, 1024u));
    } else {
        QDirIterator it(path, QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            it.next();
            const QFileInfo info = it.fileInfo();
            if (info.isDir() || gApp.ScanCategoryFlags[ScanAll]
                || IsExtensionSelected(reinterpret_cast<const char16_t *>(info.fileName().utf16())))
                ++count;
        }
    }
    LocationEntryCount = count;
    const quint32 folder = ResolveFolderByName(where.relative);
    if (!folder) {
        LocationError = tr("This folder is not on the selected drive.");
        emit ProcessInfo(LocationError);
        return 0;
    }
    LocationFolderRecord = folder;
    LocationStartRecord = folder;
    NtfsIndexWalkState w;
    if (PrepareFolderWalk(folder, w))
        RunIndexWalk(std::move(w));
    return count;
}

void NTFileSys::QuickScanLocation()
{
    if (!LoadMftRunList())
        return;
    BeginPhase(tr("Phase 1 of 2"), 5);
    if (ScanLocationFolder(gApp.LocationScanKind, gApp.LocationScanPath) == 0)
        return;
    // The chain of folders from the location up to the root.
    QSet<quint32> visited;
    quint32 record = LocationStartRecord;
    while (record != kRootRecord && record != 0 && !visited.contains(record)) {
        visited.insert(record);
        quint32 slot = 0;
        std::vector<quint8> buffer;
        if (!ReadMftRecord(record, buffer, &slot) || slot + RecordBound() > buffer.size())
            break;
        quint8 *rec = buffer.data() + slot;
        // ntfs-3g may move a folder's $FILE_NAME into an extension record.
        std::vector<quint8> extension;
        quint8 *nameRec = FileNameRecord(rec, record, extension);
        char16_t *name = GetLongFileName(nameRec);
        if (!name)
            break;
        quint32 parent = 0;
        GetParentRecordNumber(nameRec, &parent);
        if (!FindFolderNode(record, FsNtfs)) {
            auto *node = new (std::nothrow) NtfsFolderNode;
            if (!node) {
                delete[] name;
                break;
            }
            node->record = node->key = record;
            node->parent = parent;
            node->fsKind = FsNtfs;
            GetStandardInfo(rec, &node->createdHigh, &node->createdLow, &node->modifiedHigh, &node->modifiedLow,
                            &node->system);
            const int length = GetNameLength(name);
            if (length == 0 || length >= 254) {
                delete[] name;
                name = NewNameBuffer(QString::number(record));
            }
            node->name = name;
            node->nameBytes = name ? quint32(GetNameLength(name)) * 2 : 0;
            if (rec[22] == 2)
                node->flags |= 0x01;
            AppendToChain(FolderHead, FolderTail, node);
            LinkFolderNode(node);
        } else {
            delete[] name;
        }
        record = parent;
    }
    if (!gApp.ScanStopRequested)
        AddDeletedLocationFiles();
    BeginPhase(tr("Phase 2 of 2"), 2);
    FinishScan(false);
}

bool NTFileSys::BelowLocationFolder(quint32 record) const
{
    if (record == LocationFolderRecord)
        return true;
    QSet<quint32> visited;
    for (const NtfsFolderNode *node = FindFolderNode(record, FsNtfs); node && !visited.contains(node->record);
         node = FindFolderNode(node->parent, FsNtfs)) {
        if (node->record == LocationFolderRecord)
            return true;
        visited.insert(node->record);
    }
    return false;
}

void NTFileSys::AddDeletedLocationFiles()
{
    if (!LocationFolderRecord || (!MftRunCount && !LoadMftRunList()))
        return;
    const quint32 sectorBytes = qMax(SectorUnits, 1u) * 512u;
    const quint64 recordCount = MftRunCovered * sectorBytes / (MftRecordBytes ? MftRecordBytes : 1024u);
    std::vector<quint8> extension;
    WalkMftRuns(QStringLiteral("Processing METADATA %1 of %2"), recordCount,
                [&](quint8 *rec, quint64 sector, quint32 at) {
                    MftRecordFacts f;
                    if (!ReadRecordFacts(rec, f, extension) || f.IsFolder() || f.number < 16
                        || !BelowLocationFolder(f.parent))
                        return;
                    FoundEntry e{};
                    char16_t *name = nullptr;
                    quint8 kind = 0;
                    if (ReadRecordFileEntry(rec, f, f.number, e, &name, &kind) == RecordEntry::Listed
                        && (e.entryFlags & kEntryDeleted)) {
                        e.location = f.number;
                        e.recordSlot = quint8(at / 1024u);
                        m_recordInHand = {rec, sector, at, f.number};
                        AddFoundFile(e, name);
                        m_recordInHand = {};
                    }
                    delete[] name;
                });
}

quint8 *NTFileSys::FileNameRecord(quint8 *record, quint32 number, std::vector<quint8> &extension)
{
    quint32 parent = 0;
    GetParentRecordNumber(record, &parent);
    if (parent)
        return record;
    for (quint32 other : FileNameRecords(record, number)) {
        quint32 slot = 0;
        if (!ReadMftRecord(other, extension, &slot) || slot + RecordBound() > extension.size())
            continue;
        quint8 *x = extension.data() + slot;
        GetParentRecordNumber(x, &parent);
        if (parent)
            return x;
    }
    return record;
}
