// What is left of an ISO 9660 file system when its descriptors or some of
// its directories cannot be read: the session is read sector by sector for
// root directories and path tables (SearchDamagedMedia), which rebuild a
// volume, and for directories no walk reached (SearchBrokenDirectories),
// each listed as "DIR_<sector>" below a lost-folder node. A disc whose
// information could not be read at all gets the sector sweep, which only
// reports progress. Every sector is outside input; nothing is written.
#include "fs/optical/CDFilesys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "model/OpticalDiscNodes.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// Strings are looked up under the class's translation context, which a free function has to name
// itself.
QString Tr(const char *text) { return QCoreApplication::translate("CDFilesys", text); }

std::u16string Utf16(const QString &s)
{
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}

// Path tables longer than this are not measured further.
constexpr quint32 kMaxPathTableSectors = 256;
// The cap is tested before a table is measured, as measuring one can read up to 255 sectors beyond
// its first.
constexpr int kMaxPathTableFinds = 4;
// Failed reads between two bad-sector notices.
constexpr quint32 kBadSectorNoticeEvery = 10;

// Kind 2 is Joliet; any other value counts as ISO 9660, here and in the choices made below.
QString KindName(quint8 kind) { return kind == 2 ? QStringLiteral("JOLIET") : QStringLiteral("ISO 9660"); }

} // namespace

void CDFilesys::SectorText(quint32 sector, quint32 end)
{
    ProgressText([&] {
        return Tr("Reading sector") + QString::number(sector) + QStringLiteral(" of ") + QLatin1Char(' ')
               + QString::number(end);
    });
}

// The caller owns the bad-sector counter, so it runs through one whole search. It is raised before
// the test: failures 1 to 9 pass quietly, the 10th and 20th give a notice.
bool CDFilesys::ReadSearchSector(quint32 sector, quint32 end, quint32 *bad, QByteArray *data)
{
    const bool read = ReadDataSectors(sector, 1, data);
    SectorText(sector, end);
    if (!read && ++*bad % kBadSectorNoticeEvery == 0)
        Status(Tr("Too many bad sectors found! Process may take time..."));
    return read;
}

// Empties the session's block for this kind and prepares it for a new tree walk. The reference
// points into the current scan session, and the next call for the same kind wipes what it refers
// to. A non-null dot must have at least sizeof rootRecord readable bytes; with null the root
// record keeps its default and the caller fills in a path table instead.
IsoVolumeBlock &CDFilesys::RebuildVolume(quint8 kind, const quint8 *dot)
{
    ScanSessionRecord &scan = *CurrentScanSession;
    IsoVolumeBlock &volume = kind == 2 ? scan.JolietVolume : scan.IsoVolume;
    FreeVolumeLists(volume);
    volume = IsoVolumeBlock();
    volume.kind = kind;
    if (dot)
        std::memcpy(volume.rootRecord, dot, sizeof volume.rootRecord);
    DiscSessionRecord &session = scan.Session;
    // The descriptor locations are assumed, not read: a session's volume descriptors start at its
    // 16th sector, and Joliet's is taken to be the next one.
    if (kind == 2)
        session.SupplementaryLocations[0] = session.SessionStart + 17;
    else
        session.PrimaryLocations[0] = session.SessionStart + 16;
    return volume;
}

// Recognises a path table by its first two records. The root's record takes 10 bytes (8, a
// one-byte name, a pad byte), so the second starts at byte 10 and its parent number lies at 16.
// That parent must be 1, the root, so a table holding the root alone is not recognised. After a
// match the records are followed to measure the table.
bool CDFilesys::CheckPathTableSector(const quint8 *data, quint32 bytes, quint32 sector, PathTableFind *find)
{
    // 18 bytes cover the 10-byte root record and the 8 fixed bytes of the second.
    if (bytes < 18 || data[0] != 1 || data[11] != data[1])
        return false;
    bool bigEndian;
    // The four bytes at 6 are the root's parent number, its zero name byte and the pad; the
    // position of the 1 gives the byte order.
    if (std::memcmp(data + 6, "\x01\x00\x00\x00", 4) == 0 && data[16] == 1 && data[17] == 0)
        bigEndian = false;
    else if (std::memcmp(data + 6, "\x00\x01\x00\x00", 4) == 0 && data[16] == 0 && data[17] == 1)
        bigEndian = true;
    else
        return false;

    PathTableFind found;
    found.tableSector = sector;
    found.bigEndian = bigEndian ? 1 : 0;
    found.rootExtent = bigEndian ? ReadBigEndian32(data + 2) : ReadLittleEndian32(data + 2);
    QByteArray table(reinterpret_cast<const char *>(data), int(bytes));
    quint32 next = sector + 1;
    quint32 at = 0;
    for (;;) {
        if (Stopped())
            break;
        // A record running past the data in hand: the next sector.
        while (at + 8 > quint32(table.size()) && next - sector < kMaxPathTableSectors) {
            QByteArray more;
            // A failed read leaves the table short, so the size test after this loop ends the
            // measuring with the records already counted.
            if (!ReadDataSectors(next++, 1, &more))
                break;
            table.append(more);
        }
        if (at + 8 > quint32(table.size()))
            break;
        const auto *r = reinterpret_cast<const quint8 *>(table.constData()) + at;
        const quint8 nameLength = r[0];
        const quint32 extent = bigEndian ? ReadBigEndian32(r + 2) : ReadLittleEndian32(r + 2);
        const quint16 parent = bigEndian ? ReadBigEndian16(r + 6) : ReadLittleEndian16(r + 6);
        // An all-zero record is the padding behind the last entry and is not counted in the
        // length.
        if (nameLength == 0 && extent == 0 && parent == 0)
            break;
        // Names of odd length carry a pad byte: a 5-byte name gives 8 + 5 + 1 = 14, an 8-byte name
        // 16.
        const quint32 length = 8 + nameLength + (nameLength & 1);
        while (at + length > quint32(table.size()) && next - sector < kMaxPathTableSectors) {
            QByteArray more;
            if (!ReadDataSectors(next++, 1, &more))
                break;
            table.append(more);
        }
        if (at + length > quint32(table.size()))
            break;
        // Appending may have moved the table's bytes, so the pointer is taken again; the fields
        // read earlier are copies.
        r = reinterpret_cast<const quint8 *>(table.constData()) + at;
        // Joliet names are big-endian UTF-16, whose Latin letters have a zero high byte: 00 41 00
        // 42 stays kind 2, 41 42 gives kind 1. Each record overwrites the result, so the last one
        // measured decides.
        quint8 kind = 2;
        for (quint32 i = 0; i < nameLength; i += 2)
            if (r[8 + i])
                kind = 1;
        found.nameKind = kind;
        at += length;
        if (nameLength == 0)
            break;
    }
    // The length is the bytes of whole records passed: the root's 10 and one 5-byte name make 24.
    // After a stop or a failed read it covers the part measured so far.
    found.tableLength = at;
    if (find)
        *find = found;
    return true;
}

// Returns 1 when a root directory was found, 2 when there were path tables but no root, whether or
// not two of them paired, and 0 otherwise. A nameKind of 0 accepts both kinds.
int CDFilesys::SearchDamagedMedia(quint8 nameKind)
{
    if (!CurrentScanSession)
        return 0;
    DiscSessionRecord &session = CurrentScanSession->Session;
    if (Stopped())
        return 0;
    Status(Tr("Searching directories..."));
    emit SetMaxProgressValue(session.SessionLength);
    ProgressCount = 1;
    emit SetProgressValue(ProgressCount);

    std::vector<PathTableFind> finds;
    int roots = 0;
    quint32 bad = 0;
    // The search starts behind the two descriptor sectors and ends before SessionEnd, which is
    // exclusive. The 64-bit counter keeps the additions from wrapping.
    for (quint64 s = quint64(session.SessionStart) + 18; s + 1 <= session.SessionEnd; ++s) {
        if ((session.SessionEnd - s) % 10 == 0)
            StepProgress();
        if (Stopped())
            break;
        QByteArray data;
        if (!ReadSearchSector(quint32(s), session.SessionEnd, &bad, &data))
            continue;
        const auto *d = reinterpret_cast<const quint8 *>(data.constData());
        quint8 kind = 0;
        if (CheckRootDirectorySector(d, quint32(data.size()), quint32(s), &kind)) {
            // A root of the other kind ends the whole sweep, not just this sector; tables
            // collected before it can still be used below.
            if (nameKind && kind != nameKind)
                break;
            AddVolumeNode(KindName(kind), kind, session.SessionStart + (kind == 2 ? 17 : 16));
            IsoVolumeBlock &volume = RebuildVolume(kind, d);
            ReadVolumeTree(volume, false);
            if (++roots == 2)
                break;
            continue;
        }
        // The path tables of a volume stand before its root: the search
        // goes on past them, a root giving the whole tree.
        PathTableFind find;
        if (!roots && int(finds.size()) < kMaxPathTableFinds
            && CheckPathTableSector(d, quint32(data.size()), quint32(s), &find))
            finds.push_back(find);
    }
    Status(QString());
    if (roots)
        return 1;
    if (finds.empty())
        return 0;

    // A type-L and a type-M table of one volume name the same root: the
    // longer of each such pair rebuilds the volume, a table alone nothing.
    std::vector<PathTableFind> taken;
    std::vector<bool> paired(finds.size(), false);
    for (size_t i = 0; i < finds.size() && taken.size() < 2; ++i) {
        if (paired[i])
            continue;
        // With tables L and M naming root 100 and another two naming root 130, two entries are
        // taken. At equal lengths the earlier table is kept.
        for (size_t j = i + 1; j < finds.size(); ++j) {
            if (paired[j] || finds[j].rootExtent != finds[i].rootExtent)
                continue;
            paired[i] = paired[j] = true;
            taken.push_back(finds[j].tableLength > finds[i].tableLength ? finds[j] : finds[i]);
            break;
        }
    }
    for (const PathTableFind &find : taken) {
        if (Stopped())
            break;
        // This is an absolute sector number, so it can match only the first sector searched in a
        // session that starts at 0.
        if (find.tableSector <= 18)
            continue;
        const quint8 kind = find.nameKind == 2 ? 2 : 1;
        AddVolumeNode(KindName(kind), kind, session.SessionStart + (kind == 2 ? 17 : 16));
        IsoVolumeBlock &volume = RebuildVolume(kind, nullptr);
        volume.pathTableSize = find.tableLength;
        // One table stands in for both, so both locations name it and pathTableMOnly carries its
        // byte order.
        volume.pathTableL = find.tableSector;
        volume.pathTableM = find.tableSector;
        volume.pathTableMOnly = find.bigEndian != 0;
        if (kind == 2)
            session.SupplementaryRootExtent = find.rootExtent;
        else
            session.PrimaryRootExtent = find.rootExtent;
        ReadVolumeTree(volume, false);
    }
    return 2;
}

// Lists each directory no walk has reached and walks its records as if it were the root of a
// rebuilt volume. Returns true once a directory of an accepted kind was met, even if reading its
// full extent then fails.
bool CDFilesys::SearchBrokenDirectories(quint8 nameKind)
{
    if (!CurrentScanSession || Stopped())
        return false;
    DiscSessionRecord &session = CurrentScanSession->Session;
    if (session.UdfFound)
        return false;
    RebuiltVolume = nullptr;
    Status(Tr("Searching broken directories..."));
    emit SetMaxProgressValue(session.SessionLength);
    ProgressCount = 1;
    emit SetProgressValue(ProgressCount);
    // What any walk of this scan read is neither listed nor entered again.
    m_viewSectors = VisitedSectors;

    bool found = false;
    quint32 bad = 0;
    for (quint64 s = quint64(session.SessionStart) + 19; s + 1 <= session.SessionEnd; ++s) {
        if ((session.SessionEnd - s) % 10 == 0)
            StepProgress();
        if (Stopped())
            break;
        // The set grows during the loop: the sectors of each folder read below are added, so the
        // rest of its extent is passed without a read.
        if (VisitedSectors.contains(quint32(s)))
            continue;
        QByteArray data;
        if (!ReadSearchSector(quint32(s), session.SessionEnd, &bad, &data))
            continue;
        const auto *d = reinterpret_cast<const quint8 *>(data.constData());
        quint32 length = 0;
        quint8 kind = 0;
        if (!CheckDirectorySector(d, quint32(data.size()), quint32(s), &length, &kind))
            continue;
        if (nameKind && kind != nameKind)
            break;
        found = true;
        const bool firstOfKind = kind == 2 ? (JolietDirectoryCount == 1 && !session.SupplementaryCount)
                                           : (IsoDirectoryCount == 1 && !session.PrimaryCount);
        const quint32 first = session.SessionStart + (kind == 2 ? 17 : 16);
        if (firstOfKind)
            AddVolumeNode(KindName(kind), kind, first);
        // The count serves as a flag: resetting it lets the following directories share this
        // lost-folder node until the count is raised again.
        if (BrokenDirectoryCount) {
            BrokenDirectoryCount = 0;
            AddVolumeNode(kind == 2 ? Tr("JOLIET Lost Folder") : Tr("ISO 9660 Lost Folder"),
                          kind == 2 ? OpticalHfsOrLostJoliet : OpticalRockRidgeOrLostIso, first);
        }
        // Each directory starts from an emptied block, its own "." record taking the root record's
        // place.
        RebuiltVolume = &RebuildVolume(kind, d);

        DirectoryNode folder;
        folder.extent = quint32(s);
        folder.size = length;
        folder.fileFlags = 0x02;
        // The parent is taken after the nodes above were added, so the folder hangs below the
        // newest of them.
        folder.parentId = DiscVolumeIdCounter;
        // Two ids are used up per folder: with NextEntryId at 40 the folder gets 41 and the
        // counter moves to 42.
        folder.id = NextEntryId + 1;
        NextEntryId += 2;
        folder.name = Utf16(QStringLiteral("DIR_") + QString::number(s));
        FoundEntry record{};
        record.attributes = kAttrFolder;
        record.size = length;
        record.location = quint32(s);
        record.parentId = folder.parentId;
        record.id = folder.id;
        record.rawDetail = SessionMode;
        record.detailFlags = kind;
        record.fsKind = FsOpticalNode;
        ++gApp.FoundEntryCount;
        ++gApp.FoundFolderCount;
        if (Feed)
            AddDiscSessionItem(*Feed, record, folder.name);
        EntryListed();

        // Rounds up to whole 2048-byte sectors: 5000 bytes give 3, and a length of 0 still gives
        // 1. The sum is 64-bit so that a huge length cannot wrap.
        const quint32 sectors = qMax<quint32>(1, quint32((quint64(length) + kDataSectorBytes - 1) / kDataSectorBytes));
        QByteArray directory;
        // The folder is already listed and stays so without its contents. Its sectors are not
        // marked, so the loop goes on to examine the ones behind this.
        if (!ReadDataSectors(quint32(s), sectors, &directory)) {
            ReportReadError(Tr("Directory "), quint32(s));
            continue;
        }
        // Marked before the walk, so that a record leading back to this directory does not enter
        // it again.
        for (quint32 i = 0; i < sectors; ++i) {
            VisitedSectors.insert(quint32(s) + i);
            m_viewSectors.insert(quint32(s) + i);
        }
        WalkRecords(*RebuiltVolume, directory, quint32(s), folder.id, kind, false, 1);
    }
    Status(QString());
    return found;
}

void CDFilesys::RunDeepScan()
{
    SectorsPerRead = 1;
    SweepSectors();
}

// Resets the found totals and reads the disc in pairs of sectors. Without a selected drive the
// length is 0 and no sector is read.
void CDFilesys::SweepSectors()
{
    gApp.FoundTotalBytes = 0;
    gApp.FoundFileCount = 0;
    gApp.FoundFolderCount = 0;
    gApp.FoundEntryCount = 0;
    const OpticalDriveRecord *drive = m_info ? m_info->SelectedDrive : nullptr;
    SweepStart = 0;
    SweepLength = drive ? drive->DiscSectors : 0;
    // One progress step stands for two sectors, hence half the length.
    emit SetMaxProgressValue((unsigned long)quint32(SweepLength / 2));
    ProgressCount = 1;
    emit SetProgressValue(ProgressCount);
    std::vector<quint8> buffer(2 * kRawSectorBytes);
    for (quint64 i = SweepStart; i < SweepStart + SweepLength; i += 2) {
        if (Stopped())
            break;
        StepProgress();
        ProgressText([&] {
            return Tr("Reading sector") + QString::number(i) + QLatin1Char(' ') + QStringLiteral(" of ")
                   + QLatin1Char(' ') + QString::number(SweepLength);
        });
        // An odd length leaves one sector for the last round: of 101 sectors, the round at 100
        // reads 1, not past the end.
        const quint32 count = SweepStart + SweepLength - i >= 2 ? 2 : 1;
        // The data are not examined: the sweep tells the user how far the
        // disc can be read.
        ReadDeviceSectors(quint32(i), count, buffer.data(), 1);
    }
}
