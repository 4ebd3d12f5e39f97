/*
 * Reads the UDF volumes of a disc session and lists their folders and files through the owning
 * CDFilesys. A scan goes from the anchor to a descriptor sequence, which gives the partition
 * layout, then to the file set, the root entry and the directory tree; MapBlock turns partition
 * blocks into readable addresses on the way. The steps share the volume state in the members, so
 * ReadAnchor clears it first and must succeed before ReadFileSet runs. The same path is then
 * repeated for older sessions that the drive's pointer leads to, overwriting that state.
 */
#include "fs/optical/UDFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"
#include "model/OpticalDiscNodes.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cstring>
#include <numeric>

namespace {

constexpr quint32 kDiscSector = 2048;
// Logical block sizes besides the disc's that an anchor is looked for in.
constexpr quint32 kOtherBlockSizes[] = {512, 1024, 4096};
constexpr qint64 kUpdateMilliseconds = 100;
// Descriptor tags.
constexpr quint16 kTagAnchor = 2;
constexpr quint16 kTagPartition = 5;
constexpr quint16 kTagLogicalVolume = 6;
constexpr quint16 kTagTerminating = 8;
constexpr quint16 kTagFileSet = 256;
constexpr quint16 kTagIdentifier = 257;
constexpr quint16 kTagAllocationExtent = 258;
constexpr quint16 kTagFileEntry = 261;
constexpr quint16 kTagExtendedEntry = 266;
// ICB file types.
constexpr quint8 kFileTypeRegular = 5;
constexpr quint8 kFileTypeStreamDirectory = 13;
constexpr quint8 kFileTypeVat = 248;
constexpr quint8 kFileTypeMetadata = 250;
// Partition kinds by map.
constexpr quint8 kPartPhysical = 1;
constexpr quint8 kPartVirtual = 2;
constexpr quint8 kPartSparable = 3;
constexpr quint8 kPartMetadata = 4;
// Bounds of what one volume may make the reader do.
constexpr quint32 kMaxSequenceSectors = 256;
// Counted back from the end of a session this covers end - 1 to end - 259, so both the last sector
// and the one 256 before it are within reach.
constexpr quint32 kAnchorCandidates = 259;
constexpr quint32 kFileSetSearch = 101;
constexpr quint32 kVatSequentialReads = 51;
constexpr quint32 kVatLaterReads = 5;
constexpr size_t kMaxExtents = 1u << 16;
// FileExtents counts hops from 0 up to and including this value, so the entry's own area and 1024
// continuations can be read.
constexpr int kMaxContinuations = 1024;
constexpr int kMaxDepth = 256;
// At four bytes an entry this allows a table of 16,777,216 blocks.
constexpr quint32 kMaxVatBytes = 64u << 20;
constexpr quint32 kMaxHistoryEntries = 4096;
constexpr quint32 kHistoryEntryHead = 88;
constexpr quint32 kIndexChunk = 32;
constexpr int kMaxNameCharacters = 260;

QString Tr(const char *text) { return QCoreApplication::translate("UDFileSys", text); }

std::u16string Utf16(const QString &s)
{
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}

const quint8 *Bytes(const QByteArray &a) { return reinterpret_cast<const quint8 *>(a.constData()); }

quint16 U16(const quint8 *p) { return ReadLittleEndian16(p); }
quint32 U32(const quint8 *p) { return ReadLittleEndian32(p); }

// Bytes of one allocation descriptor by type; 0 for embedded data.
quint32 DescriptorBytes(quint8 type)
{
    switch (type) {
    case 0: return 8;
    case 1: return 16;
    case 2: return 20;
    default: return 0;
    }
}

// Decodes one allocation descriptor of `type` at `d`; short descriptors
// lie in `partition`.
UdfExtent DecodeExtent(const quint8 *d, quint8 type, quint16 partition)
{
    UdfExtent e;
    // The top two bits are the kind and the low 30 the length in bytes: 0x40000800 gives kind 1
    // and 2048 bytes.
    const quint32 raw = U32(d);
    e.length = raw & 0x3FFFFFFF;
    e.kind = quint8(raw >> 30);
    e.partition = partition;
    if (type == 0) {
        e.block = U32(d + 4);
    } else if (type == 1) {
        e.block = U32(d + 4);
        e.partition = U16(d + 8);
    } else {
        // An extended descriptor has two further lengths between the first one and its address,
        // hence the later offsets.
        e.block = U32(d + 12);
        e.partition = U16(d + 16);
    }
    return e;
}

bool SameIdentifier(const quint8 *field, const char *text)
{
    // The text has to be the whole identifier, not a prefix of it: a shorter text must be followed
    // by a zero byte. "*UDF Virtual Partition" has 22 characters, so field[22] must be 0, while
    // the 23 characters of "*UDF Sparable Partition" fill the field and leave no byte to test.
    const size_t n = std::strlen(text);
    return std::memcmp(field, text, n) == 0 && (n >= 23 || field[n] == 0);
}

} // namespace

UDFileSys::UDFileSys() = default;

UDFileSys::~UDFileSys() { ResetScanData(); }

// The long loops poll this between reads. The owner's answer counts whenever an owner is set; the
// global flag is asked only without one.
bool UDFileSys::Stopped() { return OwnerScan ? OwnerScan->WaitWhilePausedOrStopped() : gApp.ScanStopRequested != 0; }

// Needs both OwnerScan and its CurrentScanSession; RunScan tests the two before it calls anything
// that gets here.
DiscSessionRecord &UDFileSys::Session() { return OwnerScan->CurrentScanSession->Session; }

// Null when there is no owner, no drive information or no selected drive, so callers have to test
// the result.
const OpticalDriveRecord *UDFileSys::Drive() const
{
    const CCDInfo *info = OwnerScan ? OwnerScan->DriveInfo() : nullptr;
    return info ? info->SelectedDrive : nullptr;
}

bool UDFileSys::ReadDiscSectors(quint32 first, quint32 count, QByteArray *out)
{
    // One more than a full read: blocks smaller than a sector may begin
    // inside the first one.
    if (count == 0 || count > kMaxReadSectors + 1 || quint64(first) + count > 0xFFFFFFFFull)
        return false;
    // A block source set on the owner replaces the device. A short buffer counts as a failure,
    // because callers index the whole range they asked for.
    if (OwnerScan->ReadBlocks)
        return OwnerScan->ReadBlocks(first, count, out) && quint32(out->size()) >= count * kDiscSector;
    // Mode 1 user data; the buffer has room for raw sectors all the same.
    QByteArray raw(int(count * kRawSectorBytes), '\0');
    // The result is compared in bytes, not sectors: three sectors need at least 6144.
    const quint32 got = OwnerScan->ReadDeviceSectors(first, count, reinterpret_cast<quint8 *>(raw.data()), kTrackMode1);
    if (got < count * kDiscSector)
        return false;
    // Callers step through the buffer at 2048 bytes a sector, so the spare room at its end is cut
    // off.
    raw.truncate(int(count * kDiscSector));
    *out = raw;
    return true;
}

// Keeps the byte size of a full read the same for every block size: 512-byte blocks allow four
// times as many blocks as sectors, 4096-byte blocks half as many.
quint32 UDFileSys::MaxReadBlocks() const { return kMaxReadSectors * kDiscSector / BlockBytes; }

quint32 UDFileSys::BlockOfDiscSector(quint32 sector) const
{
    // Session bounds are kept in 2048-byte sectors, while the volume counts its own blocks: sector
    // 100 is block 400 at 512 bytes and block 50 at 4096. The result is capped at the largest
    // 32-bit number.
    return quint32(qMin<quint64>(quint64(sector) * kDiscSector / BlockBytes, 0xFFFFFFFFull));
}

void UDFileSys::PlaceRecord(FoundEntry &record, quint64 byte)
{
    // Records count in disc sectors whatever the block size: byte 5120 becomes sector 2 with
    // offset 1024.
    record.location = byte / kDiscSector;
    record.sectorOffset = quint16(byte % kDiscSector);
}

bool UDFileSys::ReadBlocks(quint32 first, quint32 count, QByteArray *out)
{
    // Both arguments count blocks of BlockBytes, so the meaning of an address changes with that
    // member. The sum is formed in 64 bits so that it cannot wrap past the check.
    if (count == 0 || count > MaxReadBlocks() || quint64(first) + count > 0xFFFFFFFFull)
        return false;
    if (BlockBytes == kDiscSector)
        return ReadDiscSectors(first, count, out);
    // The disc sectors that hold the blocks, cut to them.
    const quint64 begin = quint64(first) * BlockBytes;
    const quint64 bytes = quint64(count) * BlockBytes;
    const quint64 sector = begin / kDiscSector;
    // Rounds the end up to a whole sector. Two 512-byte blocks from block 5 cover bytes 2560 to
    // 3583: that is sector 1, one sector, and the result is cut from offset 512 in it.
    const quint64 sectors = (begin + bytes + kDiscSector - 1) / kDiscSector - sector;
    QByteArray data;
    if (sector > 0xFFFFFFFFull || !ReadDiscSectors(quint32(sector), quint32(sectors), &data))
        return false;
    *out = data.mid(int(begin - sector * kDiscSector), int(bytes));
    return out->size() == int(bytes);
}

// Success leaves BlockBytes at the size that matched, and all later reads and conversions depend
// on it. Failure puts back the disc's 2048, which the search that follows in ReadAnchor relies on.
bool UDFileSys::FindOtherBlockAnchor(quint32 base, QByteArray *anchor)
{
    const DiscSessionRecord &session = Session();
    for (const quint32 size : kOtherBlockSizes) {
        BlockBytes = size;
        // Block 256, then the last block and the one 256 before it.
        const quint64 start = quint64(base) * kDiscSector / size;
        const quint64 end = quint64(session.SessionEnd) * kDiscSector / size;
        for (const quint64 at : {start + 256, end - 1, end - 257}) {
            if (Stopped())
                break;
            // In a short session end - 257 wraps to a huge value, which the upper bound rejects
            // together with positions outside the session.
            if (at <= start || at >= end || at > 0xFFFFFFFFull)
                continue;
            // The tag's own location decides the block size. An anchor at byte 131072 is block 256
            // at 512 bytes but block 128 at 1024, so only the right size makes the stored number
            // equal the one tried.
            if (ReadBlocks(quint32(at), 1, anchor) && IsTag(Bytes(*anchor), kTagAnchor)
                && U32(Bytes(*anchor) + 12) == at)
                return true;
        }
    }
    BlockBytes = kDiscSector;
    return false;
}

// Needs 16 readable bytes at d. The checksum is the sum, modulo 256, of the tag's bytes other than
// the checksum byte itself. A zero-filled block never matches, since every identifier looked for
// here is nonzero.
bool UDFileSys::IsTag(const quint8 *d, quint16 id)
{
    if (U16(d) != id)
        return false;
    quint8 sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum = quint8(sum + d[i]);
    return sum == d[4];
}

QString UDFileSys::RevisionTextOf(quint8 major, quint8 minor)
{
    // The two bytes hold decimal digits in hexadecimal form, so they are printed in base 16: 2 and
    // 0x50 give "2.50", 2 and 0x01 give "2.01".
    return QString::number(major, 16) + QLatin1Char('.') + (minor < 10 ? QStringLiteral("0") : QString())
           + QString::number(minor, 16);
}

QString UDFileSys::DecodeDString(const quint8 *source, quint32 length)
{
    QString name;
    if (length < 1)
        return name;
    // The first byte tells how characters are stored: 8 for one byte each, 16 for two with the
    // high byte first. Any other value gives an empty name. An odd byte left at the end of a
    // two-byte name is dropped.
    const quint8 compression = source[0];
    if (compression == 8) {
        for (quint32 i = 1; i < length && name.size() < kMaxNameCharacters; ++i)
            name.append(QChar::fromLatin1(char(source[i])));
    } else if (compression == 16) {
        for (quint32 i = 1; i + 1 < length && name.size() < kMaxNameCharacters; i += 2)
            name.append(QChar(ushort(source[i] << 8 | source[i + 1])));
    }
    return name;
}

QString UDFileSys::DecodeDStringField(const quint8 *field, quint32 size)
{
    if (size < 2)
        return {};
    // The last byte of the fixed field holds the used length, counting the compression byte. It is
    // limited to size - 1 so that the length byte is never read as text: 127 at most in a 128-byte
    // field.
    const quint32 used = field[size - 1];
    QString name = DecodeDString(field, qMin(used, size - 1));
    const int nul = name.indexOf(QChar(0));
    if (nul >= 0)
        name.truncate(nul);
    return name;
}

// Needs nine readable bytes at t. On an invalid date or time it returns false and leaves both
// outputs as they were.
bool UDFileSys::ConvertTimestamp(const quint8 *t, quint32 *hhmmss, quint32 *ddmmyyyy)
{
    const quint16 typeAndZone = U16(t);
    const QDate date(int(U16(t + 2)), t[4], t[5]);
    const QTime time(t[6], t[7], t[8]);
    if (!date.isValid() || !time.isValid())
        return false;
    // The zone is a signed 12-bit count of minutes. 0xFC4 is 4036, less 4096 makes -60, and 12:00
    // in that zone is stored as 13:00 universal time before the local conversion.
    int zone = typeAndZone & 0x0FFF;
    if (zone & 0x800)
        zone -= 0x1000;
    // -2047: no zone recorded; the time is taken as universal time.
    if ((typeAndZone >> 12) != 1 || zone == -2047 || zone < -1440 || zone > 1440)
        zone = 0;
    CDFilesys::StoreLocalTime(QDateTime(date, time, Qt::UTC).addSecs(-qint64(zone) * 60), hhmmss, ddmmyyyy);
    return true;
}

// Also drops what ClearVolume keeps: the directory extents gathered over all volumes and the
// history entries.
void UDFileSys::ResetScanData()
{
    DirectoryExtents.clear();
    MetadataMap.clear();
    VatEntries.clear();
    UdfHistoryEntries.clear();
    m_pathSectors.clear();
    m_entryIndex.clear();
    m_entryIndexBuilt = false;
}

// Forgets one volume before the next anchor is read. UdfHistoryEntries must stay, because
// ReadHistoryChain gets here through ReadOldSession in the middle of its loop and bounds that loop
// by the list's size.
void UDFileSys::ClearVolume()
{
    VolumeIdentifier.clear();
    VirtualPartition = SparablePartition = MetadataPartition = false;
    MetadataMultiExtent = false;
    PartitionStart = PartitionLength = 0;
    FsdBlock = 0;
    FsdPartition = 0;
    MetadataFileLocation = MetadataMirrorLocation = 0;
    FsdLocation = RootEntryLocation = RootDirLocation = 0;
    VatEntryLocation = VatDataLocation = 0;
    VatEntries.clear();
    MetadataMap.clear();
    PartitionKinds.clear();
    MainSequenceLength = MainSequenceLocation = 0;
    ReserveSequenceLength = ReserveSequenceLocation = 0;
    // Walked directories and indexed entries are known by block addresses of one volume and would
    // give wrong matches in the next.
    m_pathSectors.clear();
    m_entryIndex.clear();
    m_entryIndexBuilt = false;
}

void UDFileSys::AddVolumeNode(const QString &name, quint32 firstSector)
{
    ++gApp.FoundEntryCount;
    ++gApp.FoundFolderCount;
    const DiscSessionRecord &session = Session();
    FoundEntry record{};
    record.attributes = kAttrFolder;
    record.size = kDiscSector;
    // Despite its name, firstSector counts blocks of the volume, and is turned into a byte
    // position here.
    PlaceRecord(record, quint64(firstSector) * BlockBytes);
    record.rawDetail = session.SessionMode;
    record.recordSlot = session.SessionNumber;
    record.detailFlags = OpticalUdf;
    record.fsKind = FsOpticalNode;
    const FoundEntry *added = OwnerScan->Feed
                                  ? AddDiscTrackItem(*OwnerScan->Feed, record, kDiscNodeFileSystem, 0, Utf16(name))
                                  : nullptr;
    // ReadFileSet hands this id to the root's entries as their parent, so the node has to be added
    // before the file set is read. Without an added item the counter still moves on, which keeps
    // volumes apart.
    OwnerScan->DiscVolumeIdCounter = added ? added->id : OwnerScan->DiscVolumeIdCounter + 1;
    emit SetStatusMsg(false);
}

// Every entry is counted, but the signals go out at most once in 100 milliseconds. The timer is
// invalid before the first entry, which is therefore reported at once.
void UDFileSys::EntryListed()
{
    ++OwnerScan->ProgressCount;
    if (m_updateTimer.isValid() && m_updateTimer.elapsed() < kUpdateMilliseconds)
        return;
    m_updateTimer.start();
    const QString text = QString::number(gApp.FoundEntryCount) + QLatin1Char(' ') + Tr("Entries Found");
    emit SetStatusMsg(false);
    emit SetProgressValue((unsigned long)OwnerScan->ProgressCount);
    emit ProcessInfo(text);
    if (OwnerScan->Info)
        OwnerScan->Info(text);
}

void UDFileSys::RunScan(CDFilesys *owner)
{
    OwnerScan = owner;
    if (!OwnerScan || !OwnerScan->CurrentScanSession)
        return;
    // ReadAnchor raises the index before using it, so the first older session gets slot 0.
    OldSessionIndex = -1;
    MissingSession = false;
    m_sessionBases.clear();
    // Enters the current session as already seen, so that a pointer leading back to it does not
    // list it a second time.
    m_sessionBases.insert(Session().SessionStart);
    if (!ReadAnchor(false))
        return;
    DiscSessionRecord &session = Session();
    AddVolumeNode(VolumeIdentifier.isEmpty() ? Tr("UDF Volume") : VolumeIdentifier, session.UdfDescriptorStart);
    ReadFileSet();
    // These copies must wait for ReadFileSet, which settles the file set and root locations, and
    // must come before any older session is read, since that overwrites the members.
    session.UdfBlockBytes = BlockBytes;
    session.UdfVirtual = VirtualPartition ? 1 : 0;
    session.UdfMetadata = MetadataPartition ? 1 : 0;
    session.UdfPartitionStart = PartitionStart;
    session.UdfFsdLocation = FsdLocation;
    session.UdfRootEntryLocation = RootEntryLocation;
    session.UdfRootDirLocation = RootDirLocation;
    session.UdfVatLocation = VatDataLocation;
    session.UdfMetadataLocation = MetadataFileLocation;
    session.UdfRevisionText = RevisionText;

    // Older sessions: the history chain the drive's pointer names, and the
    // session the pointer's length field names (rewritable discs: a volume
    // of other blocks has none).
    const OpticalDriveRecord *drive = Drive();
    if (!drive || Stopped() || BlockBytes != kDiscSector)
        return;
    if (drive->PointerMarkerFound) {
        VatMissing = false;
        MissingSession = false;
        ReadHistoryChain(drive->PointerLocation);
    }
    if ((drive->PointerMarkerFound || drive->PointerEmpty) && !Stopped()) {
        QByteArray data;
        // PointerLength is used as a sector address here, not a size. The sector 15 after it must
        // carry 'M' and 'S' at bytes 3 and 4 before the address is taken as the base of another
        // session.
        if (quint64(drive->PointerLength) + 15 > 0xFFFFFFFFull || !ReadBlocks(drive->PointerLength + 15, 1, &data))
            return;
        if (data.at(3) == 'M' && data.at(4) == 'S') {
            // Changes only the ending that ReadOldSession puts on the volume's name.
            MissingSession = true;
            OldSessionBase = drive->PointerLength;
            ReadOldSession();
            MissingSession = false;
        }
    }
}

bool UDFileSys::ReadAnchor(bool older)
{
    ClearVolume();
    BlockBytes = kDiscSector;
    DiscSessionRecord &session = Session();
    quint32 base;
    if (older) {
        base = OldSessionBase;
        // Raised before the search, so slots count attempts: a session whose anchor is not found
        // still uses one up.
        ++OldSessionIndex;
    } else {
        base = session.SessionStart;
    }
    // The anchor is expected 256 sectors after the base. A location already known to the session
    // replaces that for the current volume, but not for older ones.
    const quint32 first = !older && session.AnchorLocation ? session.AnchorLocation : base + 256;
    QByteArray data;
    bool found = false;
    if (ReadBlocks(first, 1, &data) && IsTag(Bytes(data), kTagAnchor))
        found = true;
    // A disk or an image of other blocks: its anchor where it names itself.
    if (!found && !older)
        found = FindOtherBlockAnchor(base, &data);
    if (!found) {
        // Backwards from the end of the session (or from the first candidate
        // for an older session or a known anchor).
        const quint32 start = !older && session.AnchorLocation == 0 ? session.SessionEnd : first;
        // With a session end of 1000 this tries 999 down to 741; for an older base of 5000, where
        // 5256 has failed, 5255 down to 4997. The test against start keeps the subtraction from
        // going below zero.
        for (quint32 n = 1; n <= kAnchorCandidates && n <= start; ++n) {
            if (Stopped())
                return false;
            const quint32 candidate = start - n;
            if (ReadBlocks(candidate, 1, &data) && IsTag(Bytes(data), kTagAnchor)
                && U32(Bytes(data) + 12) == candidate) {
                found = true;
                break;
            }
        }
    }
    if (!found)
        return false;
    const quint8 *a = Bytes(data);
    // The anchor gives each sequence's length in bytes and its location in blocks.
    MainSequenceLength = U32(a + 16);
    MainSequenceLocation = U32(a + 20);
    ReserveSequenceLength = U32(a + 24);
    ReserveSequenceLocation = U32(a + 28);
    AnchorBase = base;
    // The reserve copy is read only when the main one does not yield both descriptors.
    // SetUpPartitions needs the maps and the partition start found here.
    if (!ReadDescriptorSequence(false, older) && !ReadDescriptorSequence(true, older))
        return false;
    SetUpPartitions();
    return true;
}

// Succeeds as soon as one partition descriptor and one logical volume descriptor, in either order,
// have tag locations equal to the blocks they were read from. A stop, a terminating descriptor or
// the end of the sequence before that gives false.
bool UDFileSys::ReadDescriptorSequence(bool reserve, bool older)
{
    const quint32 location = reserve ? ReserveSequenceLocation : MainSequenceLocation;
    const quint32 sectors =
        qMin((reserve ? ReserveSequenceLength : MainSequenceLength) / BlockBytes, kMaxSequenceSectors);
    if (sectors == 0)
        return false;
    DiscSessionRecord &session = Session();
    // Recorded before the read, so when the main sequence fails the reserve's location replaces
    // it. Older sessions past the size of the arrays are still read but get no slot.
    if (!older)
        session.UdfDescriptorStart = location;
    else if (OldSessionIndex >= 0 && OldSessionIndex < kOldUdfSessions)
        session.UdfOldDescriptorStarts[size_t(OldSessionIndex)] = location;
    QByteArray all;
    if (!ReadBlocks(location, sectors, &all)) {
        // One sector after the other: a sequence may hold unreadable ones.
        all.clear();
        // An unreadable block is replaced by zeros rather than left out, so that block i stays at
        // i * BlockBytes. The zeros match no tag and are passed over.
        for (quint32 i = 0; i < sectors; ++i) {
            QByteArray one;
            all.append(ReadBlocks(location + i, 1, &one) ? one : QByteArray(int(BlockBytes), '\0'));
        }
    }
    bool partitionValid = false, volumeValid = false;
    for (quint32 i = 0; i < sectors; ++i) {
        if (Stopped())
            return false;
        const quint8 *d = Bytes(all) + size_t(i) * BlockBytes;
        const quint32 sector = location + i;
        if (IsTag(d, kTagTerminating))
            break;
        if (IsTag(d, kTagLogicalVolume)) {
            // This is the address part of the file set's descriptor; its partition number can be
            // turned into a sector only once SetUpPartitions has run.
            FsdBlock = U32(d + 252);
            FsdPartition = U16(d + 256);
            RevisionMinor = d[240];
            RevisionMajor = d[241];
            const QString text = RevisionTextOf(RevisionMajor, RevisionMinor);
            if (!older)
                RevisionText = text;
            else if (OldSessionIndex >= 0 && OldSessionIndex < kOldUdfSessions)
                session.UdfOldRevisionTexts[size_t(OldSessionIndex)] = text;
            VolumeIdentifier = DecodeDStringField(d + 84, 128);
            // The partition maps, each bounded by the table and the sector.
            VirtualPartition = SparablePartition = MetadataPartition = false;
            // The maps of a later logical volume descriptor replace those of an earlier one
            // instead of being added to them.
            PartitionKinds.clear();
            // A table length larger than the block is cut to it, so that no map is read past its
            // end. Two maps of 6 and 64 bytes start at 440 and 446, and the table ends at 510.
            const quint32 tableEnd = 440 + qMin<quint32>(U32(d + 264), BlockBytes - 440);
            const quint32 count = U32(d + 268);
            for (quint32 at = 440, n = 0; n < count && at + 2 <= tableEnd; ++n) {
                const quint8 *map = d + at;
                const quint32 length = map[1];
                // A length of 0 or 1 could not carry the walk past the map's own type and length
                // bytes, so it ends the table.
                if (length < 2 || at + length > tableEnd)
                    break;
                quint8 kind = kPartPhysical;
                // The identifier's 23 characters start at byte 5, and this length makes sure they
                // lie inside the map.
                if (map[0] == 2 && length > 30) {
                    const quint8 *id = map + 5;
                    if (SameIdentifier(id, "*UDF Virtual Partition")) {
                        VirtualPartition = true;
                        kind = kPartVirtual;
                    } else if (SameIdentifier(id, "*UDF Sparable Partition")) {
                        SparablePartition = true;
                        kind = kPartSparable;
                    } else if (SameIdentifier(id, "*UDF Metadata Partition") && length >= 48) {
                        MetadataPartition = true;
                        kind = kPartMetadata;
                        // The 48 bytes required above reach just to the end of the second
                        // location, at bytes 44 to 47.
                        MetadataFileLocation = U32(map + 40);
                        MetadataMirrorLocation = U32(map + 44);
                    }
                }
                // A map of an unknown kind is kept as physical, not skipped: partition numbers
                // elsewhere are indexes into this list, and a gap would shift those after it.
                PartitionKinds.push_back(kind);
                at += length;
            }
            volumeValid = U32(d + 12) == sector;
        } else if (IsTag(d, kTagPartition)) {
            PartitionStart = U32(d + 188);
            PartitionLength = U32(d + 192);
            partitionValid = U32(d + 12) == sector;
        }
        if (partitionValid && volumeValid)
            return true;
    }
    return false;
}

// Walks the runs of the metadata file to the one that holds the block. With runs of 10 blocks at
// 100 and 20 at 500 and a partition start of 272, block 12 is the third of the second run: 272 +
// 500 + 2 = 774. A result of 0 means that no run holds it.
quint32 UDFileSys::MapMetadataBlock(quint32 block) const
{
    quint64 sum = 0;
    for (const UdfMapNode &node : MetadataMap) {
        if (block < sum + node.length)
            return quint32(quint64(PartitionStart) + node.firstSector + (block - sum));
        sum += node.length;
    }
    return 0;
}

bool UDFileSys::MapBlock(quint16 partition, quint32 block, quint32 *sector) const
{
    // Numbers past the table count as physical. The VAT and the metadata file rely on this by
    // passing 0xFFFF, as their own blocks must not go through the mapping they provide.
    const quint8 kind = partition < PartitionKinds.size() ? PartitionKinds[partition] : kPartPhysical;
    quint64 s;
    switch (kind) {
    case kPartVirtual:
        if (VatMissing || block >= VatEntries.size())
            return false;
        // The table gives the block's present place within the partition: with entry 7 holding 300
        // and a start of 272, virtual block 7 is sector 572.
        s = quint64(PartitionStart) + VatEntries[block];
        break;
    case kPartMetadata:
        s = MapMetadataBlock(block);
        if (s == 0)
            return false;
        break;
    default:
        s = quint64(PartitionStart) + block;
        break;
    }
    // An unused table entry of 0xFFFFFFFF also ends here, since adding a nonzero partition start
    // takes it past 32 bits. The output is left alone on failure.
    if (s > 0xFFFFFFFFull)
        return false;
    *sector = quint32(s);
    return true;
}

// On false the entry is unchanged. True means only that the tag matched: the descriptors may still
// be empty.
bool UDFileSys::ReadFileEntry(quint32 sector, quint16 partition, UdfFileEntry *entry)
{
    QByteArray data;
    if (!ReadBlocks(sector, 1, &data))
        return false;
    const quint8 *d = Bytes(data);
    quint32 attributesAt, lengthAt, areaAt, modifiedAt;
    if (IsTag(d, kTagFileEntry)) {
        attributesAt = 168;
        lengthAt = 172;
        areaAt = 176;
        modifiedAt = 84;
        entry->tag = kTagFileEntry;
    } else if (IsTag(d, kTagExtendedEntry)) {
        // The extended entry has further fields, which move the time by 8 bytes and the lengths
        // and the area by 40; the fields read below at fixed offsets are at the same place in
        // both.
        attributesAt = 208;
        lengthAt = 212;
        areaAt = 216;
        modifiedAt = 92;
        entry->tag = kTagExtendedEntry;
    } else {
        return false;
    }
    entry->sector = sector;
    entry->partition = partition;
    entry->fileType = d[27];
    // 0 to 2 select the descriptor format, while 3 means that the area holds the file's data
    // itself.
    entry->adType = d[34] & 0x07;
    entry->informationLength = ReadLittleEndian64(d + 56);
    std::memcpy(entry->modified, d + modifiedAt, sizeof entry->modified);
    // The area is cut at the end of the sector; extended attributes that
    // run past it leave no descriptors.
    const quint64 start = quint64(areaAt) + U32(d + attributesAt);
    entry->descriptors.clear();
    entry->areaOffset = 0;
    // In a file entry with 40 bytes of extended attributes the area starts at 176 + 40 = 216. A
    // start at or past the block's end leaves the area empty, and callers take an entry without
    // descriptors as having no content.
    if (start < BlockBytes) {
        const quint32 length = quint32(qMin<quint64>(U32(d + lengthAt), BlockBytes - start));
        entry->descriptors = data.mid(int(start), int(length));
        entry->areaOffset = quint32(start);
    }
    CurrentEntrySector = sector;
    return true;
}

// Follows the descriptor list through its continuation blocks. Kinds 0 to 2 are all returned, so
// the caller has to choose which it can use; embedded data give an empty list.
std::vector<UdfExtent> UDFileSys::FileExtents(const UdfFileEntry &entry)
{
    std::vector<UdfExtent> extents;
    const quint32 size = DescriptorBytes(entry.adType);
    if (size == 0)
        return extents;
    QByteArray area = entry.descriptors;
    quint16 partition = entry.partition;
    QSet<quint32> continued;
    for (int hops = 0; hops <= kMaxContinuations; ++hops) {
        bool next = false;
        UdfExtent link;
        // Whole descriptors only: a remainder is no descriptor.
        const quint32 count = quint32(area.size()) / size;
        for (quint32 i = 0; i < count && extents.size() < kMaxExtents; ++i) {
            const UdfExtent e = DecodeExtent(Bytes(area) + size_t(i) * size, entry.adType, partition);
            // A zero length ends the whole list, even when more descriptors or a continuation
            // follow.
            if (e.length == 0)
                return extents;
            // Kind 3 is no data but the address of the block where the list goes on; what comes
            // after it in this area is ignored.
            if (e.kind == 3) {
                link = e;
                next = true;
                break;
            }
            extents.push_back(e);
        }
        if (!next || Stopped())
            return extents;
        quint32 sector;
        QByteArray data;
        // The set of blocks already followed stops a chain that leads back to itself. On any
        // failure the extents gathered so far are returned.
        if (!MapBlock(link.partition, link.block, &sector) || continued.contains(sector)
            || !ReadBlocks(sector, 1, &data) || !IsTag(Bytes(data), kTagAllocationExtent))
            return extents;
        continued.insert(sector);
        // The continuation block has a 24-byte head with the length of its descriptors at byte 20;
        // the length is cut to the block.
        const quint32 length = qMin<quint32>(U32(Bytes(data) + 20), BlockBytes - 24);
        area = data.mid(24, int(length));
        // Short descriptors carry no partition number, so those read next belong to the partition
        // that the link pointed into.
        partition = link.partition;
    }
    return extents;
}

void UDFileSys::LoadDirectoryExtents(const UdfFileEntry &entry, const std::vector<UdfExtent> &extents)
{
    for (const UdfExtent &e : extents) {
        UdfDirExtent d;
        // Packs the kind back into the top two bits, the same form as on the disc.
        d.length = e.length | quint32(e.kind) << 30;
        // Stays 0 when the block cannot be mapped; the extent is recorded all the same.
        quint32 sector = 0;
        MapBlock(e.partition, e.block, &sector);
        d.firstSector = sector;
        d.entrySector = entry.sector;
        d.holderSector = entry.sector;
        d.type = entry.adType;
        DirectoryExtents.push_back(d);
    }
}

// Reads the content of a directory or of the VAT into one buffer, so that an identifier crossing
// from one extent into the next can be parsed in one piece. A failed read or mapping returns what
// came before it.
QByteArray UDFileSys::JoinSplitIdentifier(const UdfFileEntry &entry, const std::vector<UdfExtent> &extents)
{
    if (entry.adType == 3)
        return entry.descriptors;
    // An entry that gives no length is bounded by its extents alone, and nothing grows past the
    // bytes of one full read.
    const quint64 limit = qMin<quint64>(entry.informationLength ? entry.informationLength : ~0ull,
                                        quint64(MaxReadBlocks()) * BlockBytes);
    QByteArray data;
    for (const UdfExtent &e : extents) {
        // The content must stay gapless, so it ends at the first extent without recorded data
        // instead of joining what lies on either side.
        if (quint64(data.size()) >= limit || e.kind != 0 || Stopped())
            break;
        const quint32 bytes = quint32(qMin<quint64>(e.length, limit - quint64(data.size())));
        // Blocks of a virtual or metadata partition need not lie side by
        // side: each run of neighbouring sectors is read at once.
        quint32 done = 0;
        while (done < bytes) {
            quint32 sector;
            if (!MapBlock(e.partition, e.block + done / BlockBytes, &sector))
                return data;
            quint32 run = 1;
            const quint32 blocks = (bytes - done + BlockBytes - 1) / BlockBytes;
            quint32 next;
            // With blocks that map to 900, 901 and 950 the first read takes two and the next one
            // starts at 950.
            while (run < blocks && run < MaxReadBlocks()
                   && MapBlock(e.partition, e.block + done / BlockBytes + run, &next) && next == sector + run)
                ++run;
            QByteArray part;
            if (!ReadBlocks(sector, run, &part))
                return data;
            // The last block is read whole but only its used part kept: an extent of 3000 bytes
            // reads 4096 and appends 3000. Other runs add whole blocks, which keeps done /
            // BlockBytes exact.
            const quint32 take = qMin(run * BlockBytes, bytes - done);
            data.append(part.constData(), int(take));
            done += take;
        }
    }
    return data;
}

// Returns how many bytes of the file can be reached, and leaves an extent node with the drive
// information when they lie in more than one run.
quint64 UDFileSys::AddFileExtents(const std::vector<UdfExtent> &extents, quint32 key, bool *fragmented)
{
    *fragmented = false;
    // The extents as runs of neighbouring blocks: their first bytes and
    // lengths.
    std::vector<quint64> starts;
    std::vector<quint32> lengths;
    quint64 total = 0;
    for (const UdfExtent &e : extents) {
        if (Stopped())
            break;
        quint32 done = 0;
        while (done < e.length) {
            quint32 block;
            // A block that cannot be mapped ends the file here; later extents are not joined
            // across the hole.
            if (!MapBlock(e.partition, e.block + done / BlockBytes, &block))
                break;
            quint32 run = 1;
            const quint32 blocks = (e.length - done + BlockBytes - 1) / BlockBytes;
            quint32 next;
            while (run < blocks && MapBlock(e.partition, e.block + done / BlockBytes + run, &next)
                   && next == block + run)
                ++run;
            const quint32 take = quint32(qMin<quint64>(quint64(run) * BlockBytes, e.length - done));
            const quint64 start = quint64(block) * BlockBytes;
            // Joins extents that follow each other on the disc: 4096 bytes at block 100 and 2048
            // at block 102 become one run of 6144. A run that ends inside a block cannot be
            // continued, and the joined length has to fit 32 bits.
            if (!lengths.empty() && lengths.back() % BlockBytes == 0 && starts.back() + lengths.back() == start
                && quint64(lengths.back()) + take <= 0xFFFFFFFFull) {
                lengths.back() += take;
            } else {
                starts.push_back(start);
                lengths.push_back(take);
            }
            done += take;
            total += take;
        }
        if (done < e.length)
            break;
    }
    // A single run is fully described by the record's own location and size and needs no node.
    if (lengths.size() <= 1)
        return total;
    // The sector reader lists whole disc sectors: a run of smaller blocks
    // that begins inside one, or one before the last that ends inside one,
    // cannot be listed; the file is then what lies before it.
    for (size_t i = 0; i < lengths.size(); ++i)
        if (starts[i] % kDiscSector != 0 || (i + 1 < lengths.size() && lengths[i] % kDiscSector != 0))
            return i == 0 ? lengths[0] : std::accumulate(lengths.begin(), lengths.begin() + long(i), quint64(0));
    CCDInfo *info = OwnerScan->DriveInfo();
    if (!info)
        return total;
    auto *node = new DiscExtentNode;
    // Converted just as PlaceRecord converts the same first block, so the key equals the location
    // of the file's record.
    node->FileKey = quint32(quint64(key) * BlockBytes / kDiscSector);
    node->ExtentCount = quint32(lengths.size());
    node->ExtentLengths = new quint32[lengths.size()];
    node->ExtentSectors = new quint32[lengths.size()];
    for (size_t i = 0; i < lengths.size(); ++i) {
        node->ExtentLengths[i] = lengths[i];
        node->ExtentSectors[i] = quint32(starts[i] / kDiscSector);
    }
    node->TotalLength = total;
    info->AppendExtentNode(node);
    *fragmented = true;
    return total;
}

// Makes the mapping usable: loads the VAT or the metadata map, then works out where the file set
// is. It must follow ReadDescriptorSequence, and MapBlock gives no results for virtual or metadata
// partitions before it.
void UDFileSys::SetUpPartitions()
{
    VatMissing = false;
    DiscSessionRecord &session = Session();
    if (VirtualPartition) {
        // The VAT's file entry is the last one written: backwards from the
        // end of the session, then around the last recorded address.
        const quint32 sessionEnd = BlockOfDiscSector(session.SessionEnd);
        const quint32 sessionStart = BlockOfDiscSector(session.SessionStart);
        const quint32 end = session.SessionState == 1 ? sessionEnd : sessionEnd - 1;
        std::vector<quint32> candidates;
        // A session end of 5000 in a state other than 1 gives 4999 down to 4949. The tests keep
        // the subtraction from wrapping and the candidates inside the session.
        for (quint32 i = 0; i < kVatSequentialReads && end >= i && end - i > sessionStart; ++i)
            candidates.push_back(end - i);
        // The last recorded address is preferred; the next writable one stands in when it is 0.
        const quint32 later = BlockOfDiscSector(session.LastRecorded ? session.LastRecorded : session.NextWritable);
        for (quint32 i = 0; later && i < kVatLaterReads && later >= i && later - i > sessionStart; ++i)
            candidates.push_back(later - i);
        bool found = false;
        UdfFileEntry vat;
        for (quint32 sector : candidates) {
            if (Stopped())
                break;
            if (session.SessionEnd == 0)
                break;
            // Type 248 marks a VAT outright. Type 0 is accepted as a candidate too, and its data
            // are checked below.
            if (ReadFileEntry(sector, 0, &vat) && (vat.fileType == 0 || vat.fileType == kFileTypeVat)) {
                found = true;
                break;
            }
        }
        bool read = false;
        if (found) {
            VatEntryLocation = VatDataLocation = vat.sector;
            // The VAT's data: in the entry or in its extents (blocks of the
            // physical partition).
            QByteArray data;
            if (vat.adType == 3) {
                data = vat.descriptors;
            } else {
                std::vector<UdfExtent> extents = FileExtents(vat);
                // The VAT's own blocks are physical, whatever the map says.
                for (UdfExtent &e : extents)
                    e.partition = 0xFFFF;
                UdfFileEntry physical = vat;
                // Only the copy is shortened; the length recorded in the entry still cuts the
                // result afterwards.
                physical.informationLength = qMin<quint64>(vat.informationLength, kMaxVatBytes);
                if (!extents.empty()) {
                    quint32 sector = 0;
                    MapBlock(0xFFFF, extents.front().block, &sector);
                    VatDataLocation = sector;
                }
                data = JoinSplitIdentifier(physical, extents);
            }
            data.truncate(int(qMin<quint64>(vat.informationLength, quint64(data.size()))));
            const quint8 *d = Bytes(data);
            // The form with a header starts with two lengths that differ by its fixed 152 bytes:
            // 152 and 0, or 160 and 8 with eight bytes of extra data. Data without such a header
            // are tried in the other form only for type 0.
            const bool form200 = data.size() >= 152 && U16(d) >= U16(d + 2) && U16(d) - U16(d + 2) == 152;
            if (form200)
                read = ReadVirtualAllocationTable(data, true);
            else if (vat.fileType == 0)
                read = ReadVirtualAllocationTable(data, false);
        }
        if (!read) {
            // From here LocateEntry finds entries by their tag location instead. PartitionKinds
            // keeps the virtual kind, as that is how it recognises the entries concerned.
            VatMissing = true;
            VirtualPartition = false;
            VatEntries.clear();
        }
    } else if (MetadataPartition && RevisionMinor >= 0x50) {
        // The metadata file (its mirror when the main copy is unreadable).
        for (quint32 location : {MetadataFileLocation, MetadataMirrorLocation}) {
            UdfFileEntry entry;
            if (quint64(PartitionStart) + location > 0xFFFFFFFFull)
                continue;
            // 0xFFFF makes the entry's own blocks physical; the metadata map that would otherwise
            // be needed is only being built from it. An empty map lets the loop go on to the
            // mirror.
            if (ReadFileEntry(PartitionStart + location, 0xFFFF, &entry) && entry.fileType == kFileTypeMetadata
                && !entry.descriptors.isEmpty()) {
                LoadMetadataMap(entry);
                if (!MetadataMap.empty())
                    break;
            }
        }
    }
    // Blocks of the virtual partition point at nothing without the VAT:
    // the file set is then looked for in the physical partition.
    if (VatMissing)
        FsdPartition = 0xFFFF;
    quint32 sector = 0;
    // An address that cannot be mapped is read as physical. It need only be near, as ReadFileSet
    // searches forward from it.
    FsdLocation = MapBlock(FsdPartition, FsdBlock, &sector) ? sector : PartitionStart + FsdBlock;
}

bool UDFileSys::ReadVirtualAllocationTable(const QByteArray &data, bool form200)
{
    const quint8 *d = Bytes(data);
    quint32 begin = 0, end = quint32(data.size());
    if (form200) {
        // The first field is the length of the header, and so also the offset of the first entry.
        begin = U16(d);
        if (begin > end)
            return false;
    } else {
        // The older form has no header but a 36-byte trailer, whose identifier starts after one
        // flag byte. Data of 436 bytes thus hold 100 entries.
        if (end < 36 || !SameIdentifier(d + end - 36 + 1, "*UDF Virtual Alloc Tbl"))
            return false;
        end -= 36;
    }
    VatEntries.clear();
    VatEntries.reserve((end - begin) / 4);
    for (quint32 at = begin; at + 4 <= end; at += 4)
        VatEntries.push_back(U32(d + at));
    // Entry 1 is taken as the root's, so a shorter table is of no use; the caller clears the
    // entries on false.
    if (VatEntries.size() < 2)
        return false;
    // A root whose entry is a stream directory is the next entry's.
    UdfFileEntry root;
    RootEntryLocation = PartitionStart + VatEntries[1];
    if (ReadFileEntry(RootEntryLocation, 0xFFFF, &root) && root.fileType == kFileTypeStreamDirectory
        && VatEntries.size() > 2)
        RootEntryLocation = PartitionStart + VatEntries[2];
    return true;
}

void UDFileSys::LoadMetadataMap(const UdfFileEntry &entry)
{
    MetadataMap.clear();
    UdfFileEntry physical = entry;
    const std::vector<UdfExtent> extents = FileExtents(physical);
    for (const UdfExtent &e : extents) {
        if (e.kind != 0)
            continue;
        // Lengths are rounded up to blocks, so 5000 bytes make 3 blocks of 2048. Positions stay
        // relative to the partition; MapMetadataBlock adds its start.
        MetadataMap.push_back({(e.length + BlockBytes - 1) / BlockBytes, e.block});
    }
    MetadataMultiExtent = MetadataMap.size() > 1;
}

void UDFileSys::IndexFileEntries()
{
    // Set before the sweep, so that one that was stopped is not started again for every entry
    // looked up.
    m_entryIndexBuilt = true;
    const DiscSessionRecord &session = Session();
    const quint32 end = BlockOfDiscSector(session.SessionEnd);
    for (quint32 s = qMax(PartitionStart, BlockOfDiscSector(session.SessionStart)); s < end; s += kIndexChunk) {
        if (Stopped())
            return;
        const quint32 count = qMin(kIndexChunk, end - s);
        QByteArray data;
        // An unreadable chunk is passed over as a whole, and entries in it will not be found.
        if (!ReadBlocks(s, count, &data))
            continue;
        for (quint32 i = 0; i < count; ++i) {
            const quint8 *d = Bytes(data) + size_t(i) * BlockBytes;
            // The latest copy of an entry is the one written last.
            if (IsTag(d, kTagFileEntry) || IsTag(d, kTagExtendedEntry))
                m_entryIndex.insert(U32(d + 12), s + i);
        }
    }
}

bool UDFileSys::FindDescriptor(quint32 tagLocation, quint32 *sector)
{
    // The first lookup sweeps the session from the partition's start to its end; later ones only
    // ask the index.
    if (!m_entryIndexBuilt)
        IndexFileEntries();
    const auto it = m_entryIndex.constFind(tagLocation);
    if (it == m_entryIndex.constEnd())
        return false;
    *sector = it.value();
    return true;
}

// For file entries only. Data extents go through MapBlock, which refuses virtual blocks when the
// VAT is missing, because data carry no tag to search by.
bool UDFileSys::LocateEntry(quint16 partition, quint32 block, quint32 *sector)
{
    // Without the VAT an entry of the virtual partition is looked for by
    // its tag location.
    if (VatMissing && partition < PartitionKinds.size() && PartitionKinds[partition] == kPartVirtual)
        return FindDescriptor(block, sector);
    return MapBlock(partition, block, sector);
}

void UDFileSys::ReadFileSet()
{
    if (Stopped())
        return;
    QByteArray data;
    quint32 at = FsdLocation;
    bool found = false;
    // Offsets 0 to 101 are tried, 102 blocks in all, for a file set that is not exactly where the
    // volume descriptor puts it.
    for (quint32 i = 0; i <= kFileSetSearch && quint64(FsdLocation) + i <= 0xFFFFFFFFull; ++i) {
        if (Stopped())
            return;
        if (ReadBlocks(FsdLocation + i, 1, &data) && IsTag(Bytes(data), kTagFileSet)) {
            at = FsdLocation + i;
            found = true;
            break;
        }
    }
    if (!found)
        return;
    // Keeps the place where it was really found, which RunScan then copies to the session.
    FsdLocation = at;
    const quint8 *fsd = Bytes(data);
    const quint32 block = U32(fsd + 404);
    quint16 partition = U16(fsd + 408);
    quint32 sector = 0;
    if (!LocateEntry(partition, block, &sector))
        return;
    // The root found through the VAT is preferred to the file set's address, provided that the
    // table was read and gave one.
    RootEntryLocation = VirtualPartition && !MetadataPartition && RootEntryLocation ? RootEntryLocation : sector;
    UdfFileEntry root;
    if (!ReadFileEntry(RootEntryLocation, partition, &root) || root.descriptors.isEmpty())
        return;
    // A plain file entry must name the block the file set asked for, or the mapping led to a
    // different file. This is not asked with a VAT, where the root may have come from the table.
    if (root.tag == kTagFileEntry && !VirtualPartition) {
        QByteArray raw;
        if (!ReadBlocks(RootEntryLocation, 1, &raw) || U32(Bytes(raw) + 12) != block)
            return;
    }
    const std::vector<UdfExtent> extents = FileExtents(root);
    LoadDirectoryExtents(root, extents);
    if (root.adType == 3) {
        // An embedded root directory has no extent of its own; its data lie in the entry.
        RootDirLocation = RootEntryLocation;
    } else {
        if (extents.empty() || !MapBlock(extents.front().partition, extents.front().block, &RootDirLocation))
            return;
    }
    const QByteArray directory = JoinSplitIdentifier(root, extents);
    if (directory.isEmpty())
        return;
    m_pathSectors.clear();
    // Enters the root under the same key as a folder walked below, so an entry that points back to
    // it is listed but not walked again.
    m_pathSectors.insert(RootDirLocation);
    ReadDirectory(directory, OwnerScan->DiscVolumeIdCounter, 0);
}

void UDFileSys::ReadDirectory(const QByteArray &data, quint32 parentId, int depth)
{
    // Bounds the recursion, in which every level keeps its directory's data in memory.
    if (depth > kMaxDepth)
        return;
    const quint8 *d = Bytes(data);
    const quint32 length = quint32(data.size());
    const DiscSessionRecord &session = Session();
    quint32 r = 0;
    while (r + 38 <= length) {
        if (Stopped())
            return;
        const quint8 *f = d + r;
        // The next identifier can be found only through this one's lengths, so a bad tag ends the
        // directory.
        if (!IsTag(f, kTagIdentifier))
            return;
        const quint32 nameLength = f[19];
        const quint32 useLength = U16(f + 36);
        const quint64 used = 38ull + useLength + nameLength;
        // An identifier cut by the end of the directory ends it.
        if (r + used > length)
            return;
        // Identifiers are padded to four bytes: one at 0 with an 11-byte name takes 49 bytes, and
        // the next starts at 52. Moving on here lets every later continue go to the next one.
        r = quint32((r + used + 3) & ~3ull);
        const quint8 characteristics = f[18];
        // Bit 0x08 marks the link to the parent directory and 0x04 a deleted entry; neither is
        // listed.
        if (nameLength == 0 || (characteristics & 0x08) || (characteristics & 0x04))
            continue;
        const QString name = DecodeDString(f + 38 + useLength, nameLength);
        const bool folder = (characteristics & 0x02) != 0;

        const quint32 block = U32(f + 24);
        const quint16 partition = U16(f + 28);
        quint32 sector = 0;
        if (!LocateEntry(partition, block, &sector))
            continue;

        FoundEntry record{};
        record.attributes = folder ? kAttrFolder : kAttrFile;
        record.parentId = parentId;
        // Taken here, not from the feed, because the folder's children need it as their parent id
        // even when there is no feed.
        record.id = OwnerScan->NextEntryId++;
        record.rawDetail = session.SessionMode;
        record.recordSlot = session.SessionNumber;
        record.detailFlags = OpticalUdf;
        record.fsKind = FsOpticalNode;

        UdfFileEntry entry;
        QByteArray directory;
        bool walk = false;
        quint32 walkKey = 0;
        // An entry that was located but cannot be read is still listed, with its name but no time,
        // place or size.
        if (ReadFileEntry(sector, partition, &entry) && !entry.descriptors.isEmpty()) {
            // The record is packed: its times are written through locals.
            quint32 timeLow = record.modifiedTimeLow;
            quint32 timeHigh = record.modifiedTimeHigh;
            if (ConvertTimestamp(entry.modified, &timeLow, &timeHigh)) {
                record.modifiedTimeLow = timeLow;
                record.modifiedTimeHigh = timeHigh;
            }
            if (entry.adType == 3) {
                // In a disc's 2048-byte block the sector reader takes the
                // data out of the entry; in blocks of other sizes the data
                // are named where they lie.
                if (BlockBytes == kDiscSector) {
                    record.detailFlags |= 0x10;
                    record.location = sector;
                } else {
                    PlaceRecord(record, quint64(sector) * BlockBytes + entry.areaOffset);
                }
                record.size = quint64(entry.descriptors.size());
                if (folder) {
                    directory = entry.descriptors;
                    walk = true;
                    walkKey = sector;
                }
            } else {
                const std::vector<UdfExtent> extents = FileExtents(entry);
                quint32 first = 0;
                if (!extents.empty())
                    MapBlock(extents.front().partition, extents.front().block, &first);
                PlaceRecord(record, quint64(first) * BlockBytes);
                if (folder) {
                    LoadDirectoryExtents(entry, extents);
                    // Only the first extent is shown as the folder's size, though the walk uses
                    // all of them.
                    record.size = extents.empty() ? 0 : extents.front().length;
                    directory = JoinSplitIdentifier(entry, extents);
                    walk = !extents.empty();
                    walkKey = first;
                } else if (entry.fileType == kFileTypeRegular || entry.fileType == 0) {
                    bool fragmented = false;
                    quint64 size = AddFileExtents(extents, first, &fragmented);
                    // Extents may reach past the end of the data. With 6144 bytes of extents a
                    // length of 5000 gives size 5000; a length of 9000 keeps 6144 and sets the
                    // flag below. A length of 0 leaves the extents' size.
                    if (entry.informationLength && entry.informationLength < size)
                        size = entry.informationLength;
                    // A length past the extents has no data behind the rest.
                    if (entry.informationLength > size)
                        record.entryFlags |= kEntrySizeBeyondData;
                    record.size = size;
                    if (fragmented)
                        record.detailFlags |= 0x40;
                } else {
                    record.size = extents.empty() ? 0 : extents.front().length;
                }
            }
        }
        if (folder)
            ++gApp.FoundFolderCount;
        else
            ++gApp.FoundFileCount;
        ++gApp.FoundEntryCount;
        if (OwnerScan->Feed)
            AddDiscSessionItem(*OwnerScan->Feed, record, Utf16(name));
        EntryListed();
        if (!folder)
            gApp.FoundTotalBytes += record.size;
        // A directory already walked in this volume (an ancestor named
        // again, or one named twice) is listed, not walked again.
        if (walk && !directory.isEmpty() && !m_pathSectors.contains(walkKey)) {
            // Must be entered before the descent, so that a folder further down naming this one
            // does not start it again.
            m_pathSectors.insert(walkKey);
            ReadDirectory(directory, record.id, depth + 1);
        }
    }
}

// Walks a chain of entries of varying length that may cross sector boundaries, reading each older
// session as its address turns up. It counts in 2048-byte sectors, which is why RunScan does not
// call it for other block sizes.
void UDFileSys::ReadHistoryChain(quint32 sector)
{
    UdfHistoryEntries.clear();
    const DiscSessionRecord &session = Session();
    const OpticalDriveRecord *drive = Drive();
    // The disc's size is the better bound, as the chain may run past this session; 0 means no
    // bound but a failed read.
    const quint64 end = drive && drive->DiscSectors ? drive->DiscSectors : quint64(session.SessionEnd);
    QByteArray bytes;
    if (!ReadBlocks(sector, 1, &bytes))
        return;
    quint32 next = sector + 1;
    quint32 offset = 0;
    // Makes sure that need bytes lie in the buffer from offset on. With offset 4090 in 4096 bytes
    // and need 20 it drops the first sector, moves offset to 2042 and appends the next sector.
    // Pointers into the buffer are invalid after a call.
    const auto hold = [&](quint32 need) {
        while (quint64(offset) + need > quint64(bytes.size())) {
            const quint32 passed = offset / kDiscSector;
            if (passed) {
                bytes.remove(0, int(passed * kDiscSector));
                offset -= passed * kDiscSector;
            }
            QByteArray more;
            if (next == 0 || (end && next >= end) || !ReadBlocks(next, 1, &more))
                return false;
            bytes.append(more);
            ++next;
        }
        return true;
    };
    while (UdfHistoryEntries.size() < kMaxHistoryEntries) {
        // Twenty bytes cover the length at 8 and the address at 16.
        if (Stopped() || !hold(20))
            return;
        const quint32 length = U16(Bytes(bytes) + offset + 8);
        // An entry shorter than its own fields ends the chain.
        if (length < 20 || !hold(length))
            return;
        const quint8 *e = Bytes(bytes) + offset;
        UdfHistoryEntries.push_back(QByteArray(reinterpret_cast<const char *>(e), int(qMin(length, kHistoryEntryHead))));
        // This mark ends the chain; its entry is stored but its address is not followed.
        if (std::memcmp(e + 5, "CES", 3) == 0)
            return;
        const quint32 value = U32(e + 16);
        offset += length;
        // The address lies 257 sectors past the base of its session: 10257 gives base 10000, whose
        // anchor is expected at 10256. A smaller value would wrap below zero.
        if (value >= 257) {
            OldSessionBase = value - 257;
            ReadOldSession();
        }
    }
}

void UDFileSys::ReadOldSession()
{
    if (Stopped() || m_sessionBases.contains(OldSessionBase))
        return;
    // Entered before the read, so that a base whose anchor cannot be found is not tried again when
    // another entry names it.
    m_sessionBases.insert(OldSessionBase);
    if (!ReadAnchor(true))
        return;
    const DiscSessionRecord &session = Session();
    QString name = VolumeIdentifier;
    if (!name.isEmpty())
        name += MissingSession ? Tr(" [Missing]") : Tr(" [Old]");
    // Sessions beyond the slots fall back to the main sequence's location for their node.
    const quint32 first = OldSessionIndex >= 0 && OldSessionIndex < kOldUdfSessions
                              ? session.UdfOldDescriptorStarts[size_t(OldSessionIndex)]
                              : MainSequenceLocation;
    AddVolumeNode(name.isEmpty() ? Tr("UDF Volume") : name, first);
    ReadFileSet();
}
