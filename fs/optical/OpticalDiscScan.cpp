// The scan of an optical disc: its sessions and tracks as nodes of the
// result tree, each data track handed to the readers its session's volume
// structures call for, Mode 2 Form 2 tracks listed whole, and the ISO 9660
// and Joliet volume descriptors of a session turned into volume nodes with
// their trees. Nothing is ever written to the disc.
#include "fs/optical/CDFilesys.h"
#include "fs/optical/UDFileSys.h"
#include "fs/optical/HFSFileSys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "model/OpticalDiscNodes.h"
#include "platform/OpticalDevice.h"

#include <QCoreApplication>

#include <cstring>

namespace {

// Updates of the page's progress and texts a second, at most.
constexpr qint64 kUpdateMilliseconds = 100;

QString Tr(const char *text) { return QCoreApplication::translate("CDFilesys", text); }

// The length comes from the string's size and not from a terminator, so a NUL inside the name does
// not shorten the copy.
std::u16string Utf16(const QString &s)
{
    return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size()));
}

// A descriptor's volume identifier cut after its last non-blank character.
QString VolumeName(const quint8 *id, bool ucs2)
{
    // The identifier field is 32 bytes in both forms. As UCS-2 it holds 16 big-endian characters,
    // so the bytes 00 41 00 42 begin the name "AB"; otherwise each byte is one Latin-1 character.
    QString name;
    if (ucs2) {
        for (int i = 0; i + 1 < 32; i += 2)
            name.append(QChar(ushort(id[i] << 8 | id[i + 1])));
    } else {
        name = QString::fromLatin1(reinterpret_cast<const char *>(id), 32);
    }
    int end = name.size();
    while (end > 0 && (name.at(end - 1) == QLatin1Char(' ') || name.at(end - 1).unicode() == 0))
        --end;
    name.truncate(end);
    // The loop above removed only the blanks and NULs at the end, so a NUL found now has text
    // after it. That text is dropped: "AB", NUL, "CD" followed by spaces becomes "AB".
    const int nul = name.indexOf(QChar(0));
    if (nul >= 0)
        name.truncate(nul);
    return name;
}

// The block emptied and filled from a volume descriptor.
IsoVolumeBlock &FillVolume(IsoVolumeBlock &volume, const QByteArray &descriptor, quint8 kind)
{
    // The lists are freed before the blank block is assigned, because the assignment overwrites
    // what the old block referred to. Kind is set last, and anything else a caller wants to mark,
    // such as oldVolume, has to be set after this call because the block starts over here.
    CDFilesys::FreeVolumeLists(volume);
    volume = IsoVolumeBlock();
    volume.SetFromDescriptor(reinterpret_cast<const quint8 *>(descriptor.constData()), quint32(descriptor.size()));
    volume.kind = kind;
    return volume;
}

// One nonzero field among the four is enough. A descriptor with a valid signature but nothing in
// these fields still gets its volume node from ReadVolumeDescriptors, but its tree is not read.
bool HasContent(const IsoVolumeBlock &volume)
{
    return volume.pathTableSize || volume.volumeSpaceSize || volume.logicalBlockSize || volume.rootRecord[0];
}

} // namespace

// The counters are global and start at zero with each new scan object. RunScan and ScanAudioTracks
// both take a FoundEntryCount of 0 to mean that the disc root has not been created yet, so
// clearing them in mid-scan would produce a second root.
CDFilesys::CDFilesys(CCDInfo *info) : m_info(info)
{
    gApp.FoundFolderCount = 0;
    gApp.FoundEntryCount = 0;
    gApp.FoundFileCount = 0;
    gApp.FoundTotalBytes = 0;
}

CDFilesys::~CDFilesys() = default;

bool CDFilesys::Stopped()
{
    return WaitWhilePausedOrStopped();
}

void CDFilesys::Status(const QString &text)
{
    emit ProcessInfo(text);
    if (Info)
        Info(text);
}

// A true answer also restarts the timer, so it uses up the interval: whoever asks next within 100
// ms gets false. StepProgress and ProgressText share this one timer, and an update by either holds
// back the other. Before the timer has first been started the answer is true.
bool CDFilesys::UpdateDue()
{
    if (m_updateTimer.isValid() && m_updateTimer.elapsed() < kUpdateMilliseconds)
        return false;
    m_updateTimer.start();
    return true;
}

void CDFilesys::StepProgress()
{
    ++ProgressCount;
    if (UpdateDue())
        emit SetProgressValue(ProgressCount);
}

QString CDFilesys::EntriesFoundText() const
{
    return QString::number(gApp.FoundEntryCount) + QLatin1Char(' ') + Tr("Entries Found");
}

// The text is made by a callback so that it is not built for each entry when nobody will see it.
// The signals are held to the update interval, while Info, if set, receives the text on every
// call.
void CDFilesys::ProgressText(const std::function<QString()> &make)
{
    const bool due = UpdateDue();
    if (!due && !Info)
        return;
    const QString text = make();
    if (Info)
        Info(text);
    if (due) {
        emit SetProgressValue(ProgressCount);
        emit SetStatusMsg(false);
        emit ProcessInfo(text);
    }
}

void CDFilesys::EntryListed()
{
    ++ProgressCount;
    ProgressText([this] { return EntriesFoundText(); });
}

// Sends the totals whatever the timer says, since the last throttled update may have been dropped
// and the page would keep an old count. Restarting the timer keeps the next update a full interval
// away.
void CDFilesys::ShowProgressNow()
{
    emit SetProgressValue(ProgressCount);
    emit SetStatusMsg(false);
    emit ProcessInfo(EntriesFoundText());
    m_updateTimer.start();
}

void CDFilesys::SetSource(bool image)
{
    const OpticalDriveRecord *drive = m_info ? m_info->SelectedDrive : nullptr;
    SetSourcePathText(drive ? drive->DeviceName : QString());
    ImageSource = image ? 1 : 0;
}

// The volume lists are freed while the session records still exist, and only then are the records
// dropped. CurrentScanSession points into ScanSessions, so it has to be cleared along with them.
// With the drive handle released, ReadTableOfContents returns an empty table.
void CDFilesys::ResetScanData()
{
    gApp.OpticalDriveHandle.reset();
    for (auto &session : ScanSessions) {
        FreeVolumeLists(session->IsoVolume);
        FreeVolumeLists(session->JolietVolume);
    }
    ScanSessions.clear();
    CurrentScanSession = nullptr;
    RebuiltVolume = nullptr;
    VisitedSectors.clear();
    m_viewSectors.clear();
    HistoryEntries.clear();
    m_historyLinks.clear();
}

// The node becomes the parent of what is listed next: its id is left in DiscVolumeIdCounter, which
// AddBootFile uses as the parent id. A volume node must therefore be added before its entries.
void CDFilesys::AddVolumeNode(const QString &name, quint8 kind, quint32 firstSector)
{
    ++gApp.FoundEntryCount;
    ++gApp.FoundFolderCount;
    FoundEntry record{};
    record.attributes = kAttrFolder;
    record.size = kDataSectorBytes;
    record.location = firstSector;
    record.rawDetail = SessionMode;
    record.recordSlot = CurrentScanSession ? CurrentScanSession->Session.SessionNumber : 0;
    record.detailFlags = kind;
    record.fsKind = FsOpticalNode;
    const FoundEntry *added = Feed ? AddDiscTrackItem(*Feed, record, kDiscNodeFileSystem, 0, Utf16(name)) : nullptr;
    // With no feed, or no item returned, the counter still moves on by one, so successive volumes
    // do not share an id.
    DiscVolumeIdCounter = added ? added->id : DiscVolumeIdCounter + 1;
    emit SetStatusMsg(false);
}

// Each session is scanned through a private copy in ScanSessions. The tracks and readers work on
// that copy through CurrentScanSession, and WriteBackSession then carries chosen results back to
// the drive's record. A stop ends the loop before the next session, but the final totals are still
// shown.
void CDFilesys::RunScan()
{
    OpticalDriveRecord *drive = m_info ? m_info->SelectedDrive : nullptr;
    if (!drive)
        return;
    VisitedSectors.clear();
    DamagedSearchDone = 0;
    MediaClassCopy = drive->MediaClass;
    DriveIndexCopy = drive->DriveIndex;

    // The progress range is one step for every 50 sectors, divided among the sessions: 360000
    // sectors give 7200 for one session and 3600 for two. With no sessions the range is 0, which
    // avoids a division by zero.
    const quint64 parts = quint64(drive->SessionCount) * 50;
    const quint64 maximum = parts ? drive->DiscSectors / parts : 0;
    Status(Tr("Searching critical information..."));
    emit SetMaxProgressValue((unsigned long)maximum);
    ProgressCount = 1;
    emit SetProgressValue(ProgressCount);

    DiscSessionRecord *session = drive->Sessions;
    for (quint32 n = 1; n <= drive->SessionCount && session; ++n, session = session->Next) {
        if (Stopped())
            break;
        IsoDirectoryCount = 0;
        JolietDirectoryCount = 0;
        auto record = std::make_unique<ScanSessionRecord>();
        record->Session = *session;
        // The copy is cut off from the drive's list, so following Next from it cannot run on into
        // the other sessions.
        record->Session.Next = nullptr;
        // The raw pointer is taken before the record is moved into the vector. It stays valid when
        // the vector grows, because only the owning pointers move and not the record itself.
        CurrentScanSession = record.get();
        ScanSessions.push_back(std::move(record));
        SessionMode = session->SessionMode;

        // True for the first session only, as the count is at least 1 from here on.
        if (gApp.FoundEntryCount == 0) {
            gApp.FoundEntryCount = 1;
            ++gApp.FoundFolderCount;
            if (Feed)
                CreateDiscRootItem(*Feed);
            emit SetStatusMsg(false);
        }
        ++gApp.FoundEntryCount;
        ++gApp.FoundFolderCount;
        FoundEntry node{};
        node.attributes = kAttrFolder;
        node.size = session->SessionLength;
        node.location = session->SessionStart;
        node.rawDetail = session->SessionMode;
        node.fsKind = FsOpticalNode;
        if (Feed)
            AddDiscTrackItem(*Feed, node, kDiscNodeSession, quint8(n), {});
        emit SetStatusMsg(false);

        ScanSessionTracks(*drive, CurrentScanSession->Session);
        // Runs even when the tracks were cut short by a stop, so whatever the readers had found by
        // then is kept in the drive's record.
        WriteBackSession(*session);
    }
    ShowProgressNow();
}

// The number t is the one shown on the track nodes and advances only for tracks that are listed.
// With disc type 3, a track that is neither mixed nor Mode 2 Form 2 is read as data whatever its
// mode; otherwise only Mode 1 and Mode 2 Form 1 are read as data, and tracks of other modes are
// passed over without using a number.
void CDFilesys::ScanSessionTracks(OpticalDriveRecord &drive, DiscSessionRecord &session)
{
    quint32 t = 1;
    for (const DiscTrackRecord *track = session.Tracks; track; track = track->Next) {
        if (Stopped())
            return;
        if (drive.DiskType == 3) {
            if (track->TrackMode == kTrackModeMixedUnknown) {
                ScanAudioTracks(true, session.FirstAudioTrack, session.LastAudioTrack);
                // On past the audio tracks to the last of them.
                while (track->Next && track->TrackNumber < session.LastAudioTrack)
                    track = track->Next;
                // Numbering resumes behind the audio tracks. With audio tracks 2 to 5, the loop
                // above leaves track at number 5, the for statement steps on to track 6, and t is
                // 6 to match.
                t = quint32(session.LastAudioTrack) + 1;
                continue;
            }
            if (track->TrackMode == kTrackMode2Form2) {
                // A video CD track: from here the disc is read as a data disc.
                drive.DiskType = 2;
                // The type was changed in the drive's own record, so the remaining tracks of this
                // session and all later sessions take the branch at the bottom of the loop.
                AddWholeTrackEntry(*track, quint8(t++));
                continue;
            }
            ReadDataTrack(*track, quint8(t++));
            continue;
        }
        if (track->TrackMode == kTrackMode1 || track->TrackMode == kTrackMode2Form1)
            ReadDataTrack(*track, quint8(t++));
        else if (track->TrackMode == kTrackMode2Form2)
            AddWholeTrackEntry(*track, quint8(t++));
    }
}

// Each call uses up an id from NextEntryId, so it should be called once for each entry that is
// really listed. Session, track and volume nodes are built without it.
FoundEntry CDFilesys::NewDiscEntry(quint8 attributes, quint64 size, quint32 location, quint32 parentId,
                                   quint8 rawDetail)
{
    FoundEntry record{};
    record.attributes = attributes;
    record.size = size;
    record.location = location;
    record.parentId = parentId;
    record.id = NextEntryId++;
    record.rawDetail = rawDetail;
    record.fsKind = FsOpticalNode;
    return record;
}

// The track is listed as one entry and no file system is looked for in it. Its parent is the
// feed's current session counter, so the session node has to be added first, as RunScan does.
void CDFilesys::AddWholeTrackEntry(const DiscTrackRecord &track, quint8 number)
{
    FoundEntry record = NewDiscEntry(0x80, quint64(track.TrackSize) * kDataSectorBytes, track.TrackStart,
                                     Feed ? Feed->DiscSessionCounter : 0, kTrackMode2Form2);
    ++gApp.FoundEntryCount;
    ++gApp.FoundFolderCount;
    gApp.FoundTotalBytes += record.size;
    if (Feed)
        AddDiscSessionItem(*Feed, record, Utf16(Tr("Track") + QLatin1Char(' ') + QString::number(number)));
    EntryListed();
}

// Adds the track's node first, so that volumes found by the readers come after it in the tree, and
// then picks the readers by what was found for the whole session.
void CDFilesys::ReadDataTrack(const DiscTrackRecord &track, quint8 number)
{
    ++gApp.FoundEntryCount;
    ++gApp.FoundFolderCount;
    FoundEntry node{};
    node.attributes = kAttrFolder;
    node.size = track.TrackSize;
    node.location = track.TrackStart;
    node.rawDetail = track.TrackMode;
    node.fsKind = FsOpticalNode;
    if (Feed)
        AddDiscTrackItem(*Feed, node, kDiscNodeTrack, number, {});
    emit SetStatusMsg(false);

    const DiscSessionRecord &session = CurrentScanSession->Session;
    // A session with only ISO structures is read whatever the track's Readable flag says. Once UDF
    // is present the flag decides for both: on an unreadable track neither the ISO descriptors nor
    // the UDF reader are tried.
    if (!session.UdfFound && session.IsoFound) {
        ReadVolumeDescriptors();
    } else if (session.UdfFound && track.Readable) {
        if (session.IsoFound)
            ReadVolumeDescriptors();
        RunUdfReader();
    }
    // Independent of the choice above, so a hybrid disc lists its HFS volume in addition to its
    // ISO or UDF one.
    if (session.HfsFound)
        RunHfsReader();
}

// The UDF and HFS fields are copied only if that file system was found, so the drive's record
// keeps its earlier values otherwise.
void CDFilesys::WriteBackSession(DiscSessionRecord &session) const
{
    const ScanSessionRecord &scan = *CurrentScanSession;
    const DiscSessionRecord &copy = scan.Session;
    if (copy.UdfFound) {
        session.UdfBlockBytes = copy.UdfBlockBytes;
        session.UdfVirtual = copy.UdfVirtual;
        session.UdfMetadata = copy.UdfMetadata;
        session.UdfDescriptorStart = copy.UdfDescriptorStart;
        session.UdfPartitionStart = copy.UdfPartitionStart;
        session.UdfFsdLocation = copy.UdfFsdLocation;
        session.UdfRootEntryLocation = copy.UdfRootEntryLocation;
        session.UdfRootDirLocation = copy.UdfRootDirLocation;
        session.UdfVatLocation = copy.UdfVatLocation;
        session.UdfMetadataLocation = copy.UdfMetadataLocation;
        session.UdfOldDescriptorStarts = copy.UdfOldDescriptorStarts;
        session.UdfRevisionText = copy.UdfRevisionText;
        session.UdfOldRevisionTexts = copy.UdfOldRevisionTexts;
    }
    if (copy.HfsFound) {
        session.HfsVolumeKind = copy.HfsVolumeKind;
        session.HfsVolumeStart = copy.HfsVolumeStart;
        session.HfsCatalogStart = copy.HfsCatalogStart;
        session.HfsExtentsStart = copy.HfsExtentsStart;
        session.HfsBlockSize = copy.HfsBlockSize;
        session.HfsNodeSize = copy.HfsNodeSize;
        session.HfsTotalBlocks = copy.HfsTotalBlocks;
    }
    // Blocks an earlier session's descriptor took over keep the places
    // this session's own volumes had.
    const auto place = [](const IsoVolumeBlock &volume, quint32 keptRoot, quint32 keptTable, quint32 &root,
                          quint32 &table) {
        // The kept values are those ReadVolumeDescriptors saved in the session copy just before it
        // walked the history chain. Without them, an old volume's root and path table would be
        // reported as the session's current ones.
        root = volume.oldVolume ? keptRoot : volume.RootExtent();
        table = volume.oldVolume ? keptTable : volume.pathTableL;
    };
    place(scan.IsoVolume, copy.IsoRootExtent, copy.IsoPathTableSector, session.IsoRootExtent,
          session.IsoPathTableSector);
    place(scan.JolietVolume, copy.JolietRootExtent, copy.JolietPathTableSector, session.JolietRootExtent,
          session.JolietPathTableSector);
}

// Works in a fixed order: primary volume, its Rock Ridge view, supplementary volume, boot record,
// history chain. The chain comes last because ReadOldVolume refills the same two volume blocks the
// earlier steps use.
void CDFilesys::ReadVolumeDescriptors()
{
    ScanSessionRecord &scan = *CurrentScanSession;
    DiscSessionRecord &session = scan.Session;
    // A session with UDF but no ISO descriptors does not start the damaged-media search, since its
    // files are reached through the UDF reader.
    if (!session.PrimaryCount && !session.SupplementaryCount && !session.UdfFound) {
        // Descriptors gone: what is left of the file system is searched
        // for once per scan.
        if (!DamagedSearchDone) {
            DamagedSearchDone = 1;
            // The directory search is the second resort and runs only when the first search
            // returned 0.
            if (SearchDamagedMedia(0) == 0)
                SearchBrokenDirectories(0);
        }
    } else {
        if (Stopped())
            return;
        QByteArray data;
        if (session.PrimaryCount && ReadVolumeDescriptor(session.PrimaryLocations[0], 1, &data)) {
            IsoVolumeBlock *volume = &FillVolume(scan.IsoVolume, data, OpticalIso9660);
            const QString name = VolumeName(volume->volumeIdentifier, false);
            AddVolumeNode(name.isEmpty() ? Tr("ISO Volume") : name, OpticalIso9660, session.PrimaryLocations[0]);
            if (HasContent(*volume)) {
                ReadVolumeTree(*volume, false);
                // A Rock Ridge disc shows its primary volume a second time,
                // with the long names.
                if (!Stopped() && IsRockRidgeVolume(*volume)) {
                    // The block is refilled from the same descriptor bytes so that the second
                    // reading starts from a fresh block. The name was copied out beforehand and is
                    // used again for the second node.
                    volume = &FillVolume(scan.IsoVolume, data, OpticalRockRidgeOrLostIso);
                    AddVolumeNode(name.isEmpty() ? Tr("RockRidge Volume") : name, OpticalRockRidgeOrLostIso,
                                  session.PrimaryLocations[0]);
                    ReadVolumeTree(*volume, true);
                }
            }
        }
        if (session.SupplementaryCount && !Stopped()
            && ReadVolumeDescriptor(session.SupplementaryLocations[0], 2, &data)) {
            // The block is filled even if the volume is then skipped for sharing the primary's
            // root, so WriteBackSession still has its root and path table to report.
            IsoVolumeBlock &volume = FillVolume(scan.JolietVolume, data, OpticalJoliet);
            // A supplementary descriptor sharing the primary's root (ISO
            // 9660:1999) is another view of the same tree.
            if (session.SupplementaryRootExtent != session.PrimaryRootExtent) {
                const QString name = VolumeName(volume.volumeIdentifier, true);
                AddVolumeNode(name.isEmpty() ? Tr("JOLIET Volume") : name, OpticalJoliet,
                              session.SupplementaryLocations[0]);
                if (HasContent(volume))
                    ReadVolumeTree(volume, false);
            }
        }
    }
    if (Stopped())
        return;
    // Without both boot reads the history chain is not walked either.
    if (session.BootRecordFound && !ReadBootRecord())
        return;
    const OpticalDriveRecord *drive = m_info ? m_info->SelectedDrive : nullptr;
    if (drive && drive->PointerMarkerFound && !Stopped()) {
        // Saved before the walk, because an old volume replaces the contents of these blocks.
        // WriteBackSession falls back on these values for every block marked oldVolume.
        session.IsoRootExtent = scan.IsoVolume.RootExtent();
        session.IsoPathTableSector = scan.IsoVolume.pathTableL;
        session.JolietRootExtent = scan.JolietVolume.RootExtent();
        session.JolietPathTableSector = scan.JolietVolume.pathTableL;
        ReadHistoryChain(drive->PointerLocation);
    }
}

// Decides from the "." record of the root directory alone, returning 1 or 0. A root that is zero,
// unreadable or fails the directory check counts as plain ISO 9660.
int CDFilesys::IsRockRidgeVolume(const IsoVolumeBlock &volume)
{
    const quint32 root = volume.RootExtent();
    QByteArray data;
    if (root == 0 || !ReadDataSectors(root, 1, &data))
        return 0;
    const auto *d = reinterpret_cast<const quint8 *>(data.constData());
    if (!CheckRootDirectorySector(d, kDataSectorBytes, root, nullptr))
        return 0;
    // The record's length is its first byte, so it cannot exceed 255 and all reads below stay
    // within the sector. More than 48 bytes are required because the fixed part with its one-byte
    // name takes 34 and the SP entry another 7, which leaves at least 8 for a further entry.
    const quint32 length = d[0];
    if (length <= 48 || d[32] != 1)
        return 0;
    // The system-use area of "." begins with the SUSP "SP" entry (check
    // bytes BE EF); a Rock Ridge entry must follow it. genisoimage writes
    // RR then PX, xorriso PX without RR.
    const quint8 *sp = d + 34;
    if (sp[0] != 'S' || sp[1] != 'P' || sp[2] != 7 || sp[4] != 0xBE || sp[5] != 0xEF)
        return 0;
    // Walks the entries behind SP, starting at byte 41. With a record of 136 bytes and a 36-byte
    // PX entry at 41, the first pass already returns 1; an entry of another kind moves the walk on
    // by its own length.
    for (quint32 at = 34 + 7; at + 4 <= length;) {
        const quint8 *e = d + at;
        const quint32 len = e[2];
        // A length under 4 could not cover the entry's own header, and 0 would keep the loop in
        // place forever. An entry running past the record also ends the walk.
        if (len < 4 || at + len > length)
            break;
        if ((e[0] == 'R' && e[1] == 'R') || (e[0] == 'P' && e[1] == 'X') || (e[0] == 'N' && e[1] == 'M'))
            return 1;
        // Byte 4 of an ER entry is the length of the identifier that starts at byte 8. For
        // "RRIP_1991A" it is 10, so the entry must be at least 18 bytes long before the identifier
        // is compared.
        if (e[0] == 'E' && e[1] == 'R' && len >= 8 && quint32(8) + e[4] <= len) {
            const QByteArray id(reinterpret_cast<const char *>(e + 8), e[4]);
            if (id == "RRIP_1991A" || id == "IEEE_P1282" || id == "IEEE_1282")
                return 1;
        }
        at += len;
    }
    return 0;
}

// A media type not listed here gives 0. ReadBootRecord still lists the image then, at its start
// sector but with no length.
quint64 CDFilesys::BootImageBytes(quint8 mediaType)
{
    switch (mediaType) {
    case 0: return 2048;
    case 1: return 1228800;
    case 2: return 1474560;
    case 3: return 2949120;
    case 4: return 2048000;
    default: return 0;
    }
}

// NUL bytes are left out wherever they stand, and trailing spaces are cut afterwards. "DEMO"
// padded with 20 NULs becomes "DEMO.img"; a field of nothing but NULs and spaces becomes
// "BootImage.img".
QString CDFilesys::BootImageName(const quint8 *idString)
{
    QByteArray id;
    for (int i = 0; i < 24; ++i)
        if (idString[i])
            id.append(char(idString[i]));
    QString name = QString::fromLatin1(id);
    int end = name.size();
    while (end > 0 && name.at(end - 1) == QLatin1Char(' '))
        --end;
    name.truncate(end);
    return name.isEmpty() ? QStringLiteral("BootImage.img") : name + QStringLiteral(".img");
}

// Hangs the entry under the volume node added last, so the "Bootable Disc" node has to exist
// before this is called.
void CDFilesys::AddBootFile(const QString &name, quint32 firstSector, quint64 size)
{
    FoundEntry record = NewDiscEntry(kAttrFile, size, firstSector, DiscVolumeIdCounter, SessionMode);
    record.detailFlags = OpticalBoot;
    ++gApp.FoundEntryCount;
    ++gApp.FoundFolderCount;
    if (Feed)
        AddDiscSessionItem(*Feed, record, Utf16(name));
    EntryListed();
}

// Two reads are chained: the boot record gives the sector of the boot catalog, and the catalog
// gives the image's name, media type and start. If either fails the result is false, and
// ReadVolumeDescriptors stops there.
bool CDFilesys::ReadBootRecord()
{
    constexpr quint32 kBootRecordSector = 17;
    BootRecord &boot = CurrentScanSession->Boot;
    boot = BootRecord();
    QByteArray data;
    if (!ReadDataSectors(kBootRecordSector, 1, &data)) {
        ReportReadError(Tr("BVD "), kBootRecordSector);
        return false;
    }
    const auto *d = reinterpret_cast<const quint8 *>(data.constData());
    boot.type = d[0];
    std::memcpy(boot.identifier, d + 1, 5);
    boot.version = d[6];
    std::memcpy(boot.bootSystemIdentifier, d + 7, 32);
    boot.catalogSector = ReadLittleEndian32(d + 71);
    // Added before the catalog is read, so a disc whose catalog cannot be read still shows that it
    // has a boot record.
    AddVolumeNode(Tr("Bootable Disc"), OpticalBoot, kBootRecordSector);

    const OpticalDriveRecord *drive = m_info ? m_info->SelectedDrive : nullptr;
    // The catalog sector comes from the disc, so it is checked against the disc's size before
    // being read. If the size is unknown the read is simply tried.
    const bool onDisc = !drive || !drive->DiscSectors || boot.catalogSector < drive->DiscSectors;
    if (!onDisc || !ReadDataSectors(boot.catalogSector, 1, &data)) {
        ReportReadError(Tr("BVD "), boot.catalogSector);
        return false;
    }
    // The second read reused the buffer, so the pointer is taken again. The first 32 bytes are the
    // catalog's validation entry and the next 32 its default boot entry, which is why the media
    // type is at 33 and the image's start at 40.
    d = reinterpret_cast<const quint8 *>(data.constData());
    boot.headerId = d[0];
    boot.platformId = d[1];
    std::memcpy(boot.idString, d + 4, 24);
    boot.keyBytes[0] = d[30];
    boot.keyBytes[1] = d[31];
    boot.bootIndicator = d[32];
    boot.mediaType = d[33];
    boot.loadRba = ReadLittleEndian32(d + 40);
    AddBootFile(QStringLiteral("BootCatalog.cat"), boot.catalogSector, kDataSectorBytes);
    AddBootFile(BootImageName(boot.idString), boot.loadRba, BootImageBytes(boot.mediaType));
    return true;
}

// The starting sector is entered as already visited, so an entry that links back to the start does
// not walk the chain again.
void CDFilesys::ReadHistoryChain(quint32 sector)
{
    HistoryEntries.clear();
    m_historyLinks.clear();
    m_historyLinks.insert(sector);
    WalkHistoryChain(sector, 0);
}

// Reads entries of varying length one after another from the given sector. Every entry is
// recorded; one not marked CES may link to a further chain, which is walked at once by recursion,
// while a CES entry may carry an old volume descriptor. The visited links and entry list are
// shared by all levels, but each level has its own buffer and position.
void CDFilesys::WalkHistoryChain(quint32 sector, int depth)
{
    // Ends of a chain that never reaches its closing entry: the entries
    // read, the links nested, the bytes one entry may span.
    constexpr size_t kMaxHistoryEntries = 4096;
    constexpr int kMaxHistoryDepth = 64;
    constexpr quint32 kMaxEntryBytes = 16 * kDataSectorBytes;
    constexpr quint32 kCesEntryBytes = 16 + kDataSectorBytes;
    if (depth > kMaxHistoryDepth)
        return;
    QByteArray bytes;
    if (!ReadDataSectors(sector, 1, &bytes)) {
        ReportReadError(QString(), sector);
        return;
    }
    quint32 base = sector; // the sector bytes[0] lies in
    quint32 next = sector + 1;
    quint32 offset = 0;
    // Joins the following sectors until `need` bytes from `offset` are held.
    const auto hold = [&](quint32 need) {
        // Compared in 64 bits so that offset plus need cannot wrap. Letting go of passed sectors
        // lowers offset and raises base by the same number of sectors, so base + offset /
        // kDataSectorBytes still names the same place on the disc.
        while (quint64(offset) + need > quint64(bytes.size())) {
            // Whole sectors already passed are let go first.
            const quint32 passed = offset / kDataSectorBytes;
            if (passed) {
                bytes.remove(0, int(passed * kDataSectorBytes));
                offset -= passed * kDataSectorBytes;
                base += passed;
            }
            QByteArray more;
            // next becomes 0 only when the sector number has wrapped past its largest value. The
            // walk ends there instead of going on from the start of the disc.
            if (next == 0 || !ReadDataSectors(next, 1, &more)) {
                ReportReadError(QString(), next);
                return false;
            }
            bytes.append(more);
            ++next;
        }
        return true;
    };
    while (HistoryEntries.size() < kMaxHistoryEntries) {
        // The first 16 bytes hold the length at 8 and the value at 12. They must be in the buffer
        // before either is read.
        if (Stopped() || !hold(16))
            return;
        const auto *e = reinterpret_cast<const quint8 *>(bytes.constData()) + offset;
        const quint32 length = ReadLittleEndian32(e + 8);
        // A zero length would never advance the walk, and an overlong one would pull in sectors
        // without need. Either is taken as the end of this chain.
        if (length == 0 || length > kMaxEntryBytes)
            return;
        const quint32 entrySector = base + offset / kDataSectorBytes;
        if (!hold(length))
            return;
        // Joining more sectors can move the buffer and change offset, so the earlier pointer must
        // not be used any longer.
        e = reinterpret_cast<const quint8 *>(bytes.constData()) + offset;
        const quint32 value = ReadLittleEndian32(e + 12);
        HistoryEntry entry;
        std::memcpy(entry.head, e, qMin<quint32>(length, sizeof entry.head));
        entry.sector = value;
        HistoryEntries.push_back(entry);

        if (std::memcmp(e + 5, "CES", 3) != 0) {
            // Links below sector 16 are not followed. A link already visited is skipped, which
            // stops chains that refer to each other from recursing without end.
            if (value >= 16 && !m_historyLinks.contains(value)) {
                m_historyLinks.insert(value);
                WalkHistoryChain(value, depth + 1);
                // The nested walk adds to the same list, so the limit may have been reached in
                // there. This check stops here before another entry is processed.
                if (HistoryEntries.size() >= kMaxHistoryEntries)
                    return;
            }
        } else if (value != 15) {
            // ReadOldVolume copies a whole sector from byte 16 on, so a shorter entry must not get
            // that far. A CES entry with value 15 is not held to this: it is recorded and passed
            // without reading a volume.
            if (length < kCesEntryBytes)
                return;
            const quint8 *descriptor = e + 16;
            if (descriptor[0] == 1 && std::memcmp(descriptor + 1, "CD0", 3) == 0)
                ReadOldVolume(entrySector, descriptor, 1);
            else if (descriptor[0] == 2 && std::memcmp(descriptor + 1, "CD0", 3) == 0)
                ReadOldVolume(entrySector, descriptor, 2);
            else
                return;
        }
        // Entries follow one another without alignment, so the next may begin in the middle of a
        // sector or straddle two.
        offset += length;
    }
}

// The descriptor must point to a full data sector of bytes. They are copied first, so nothing
// below depends on the caller's buffer.
void CDFilesys::ReadOldVolume(quint32 sector, const quint8 *descriptor, quint8 kind)
{
    if (Stopped())
        return;
    ScanSessionRecord &scan = *CurrentScanSession;
    const QByteArray data(reinterpret_cast<const char *>(descriptor), int(kDataSectorBytes));
    if (kind == 1) {
        IsoVolumeBlock &volume = FillVolume(scan.IsoVolume, data, OpticalIso9660);
        // Set after FillVolume, which would have cleared it. The mark tells WriteBackSession not
        // to report this block's places as the session's own.
        volume.oldVolume = 1;
        AddVolumeNode(VolumeName(volume.volumeIdentifier, false) + Tr(" [Old]"), OpticalIso9660, sector);
        ReadVolumeTree(volume, false);
        return;
    }
    IsoVolumeBlock &volume = FillVolume(scan.JolietVolume, data, OpticalJoliet);
    volume.oldVolume = 1;
    const DiscSessionRecord &session = scan.Session;
    if (session.SupplementaryRootExtent != session.PrimaryRootExtent) {
        AddVolumeNode(VolumeName(volume.volumeIdentifier, true) + Tr(" [Old]"), OpticalJoliet, sector);
        ReadVolumeTree(volume, false);
    }
}

// True means that data holds a sector with the wanted type and the "CD001" signature. In every
// other case the error is reported and the damaged-media searches for that type run before it
// returns, so a false result may still have added entries.
bool CDFilesys::ReadVolumeDescriptor(quint32 sector, quint8 type, QByteArray *data)
{
    const bool read = ReadDataSectors(sector, 1, data);
    const auto *d = reinterpret_cast<const quint8 *>(data->constData());
    // The read result is tested first, so the bytes are not looked at after a failed read.
    if (read && d[0] == type && std::memcmp(d + 1, "CD001", 5) == 0)
        return true;
    ReportReadError(type == 2 ? Tr("SVD ") : Tr("PVD "), sector);
    if (SearchDamagedMedia(type) == 0)
        SearchBrokenDirectories(type);
    return false;
}

QByteArray CDFilesys::ReadTableOfContents()
{
    // Room for a full table: a 4-byte header and 100 entries of 8 bytes, that is 99 tracks and the
    // lead-out.
    constexpr quint32 kTocBytes = 804;
    platform::OpticalDevice *device = gApp.OpticalDriveHandle.get();
    if (!device)
        return {};
    // The READ TOC command with times given as minutes, seconds and frames, the form
    // ScanAudioTracks converts. The allocation length is big-endian: 804 is sent as 3 and 36.
    const quint8 cdb[10] = {0x43, 0x02, 0x00, 0, 0, 0, 0, quint8(kTocBytes >> 8), quint8(kTocBytes & 0xFF), 0};
    QByteArray toc(int(kTocBytes), '\0');
    if (!device->Command(cdb, 10, reinterpret_cast<quint8 *>(toc.data()), kTocBytes, platform::kOpticalInfoTimeout,
                         nullptr))
        return {};
    const auto *t = reinterpret_cast<const quint8 *>(toc.constData());
    // The data length counts the bytes after itself: whole entries only.
    const quint32 length = qMin<quint32>(quint32(t[0]) << 8 | t[1], kTocBytes - 2);
    // Two of the counted bytes are the first and last track numbers. Three tracks and the lead-out
    // give a data length of 34, so (34 - 2) / 8 = 4 entries, and the table is cut to 36 bytes.
    const quint32 entries = length >= 2 ? (length - 2) / 8 : 0;
    if (entries == 0)
        return {};
    toc.truncate(int(4 + entries * 8));
    return toc;
}

// Lists audio tracks from the table of contents alone, without reading their sectors. With
// fromSession set, the caller's track range is used and the caller shows the final totals;
// otherwise the range comes from the table's header and the totals are shown here. An empty table
// lists nothing.
void CDFilesys::ScanAudioTracks(bool fromSession, int firstTrack, int lastTrack)
{
    // The scan thread owns the job and stop flags: a stop asked for before
    // a mixed disc's audio tracks still ends the scan.
    const QByteArray toc = ReadTableOfContents();
    if (toc.isEmpty())
        return;
    const auto *t = reinterpret_cast<const quint8 *>(toc.constData());
    const int entries = (toc.size() - 4) / 8;
    if (!fromSession) {
        firstTrack = t[2];
        lastTrack = t[3];
    }
    const OpticalDriveRecord *drive = m_info ? m_info->SelectedDrive : nullptr;
    const quint8 firstMode = drive && drive->Sessions ? drive->Sessions->SessionMode : SessionMode;
    Status(Tr("Reading Audio Tracks..."));
    AudioTrack = AudioTrackState();
    AudioTrack.lastTrack = quint32(qMax(lastTrack, 0));
    // Turns minutes, seconds and frames into a sector number, at 75 frames a second and less the
    // 150-sector lead-in offset. 00:02:00 gives 0, and 03:10:20 gives 13500 + 750 + 20 - 150 =
    // 14120. The result is signed so that an address below the offset shows as negative and can be
    // rejected.
    const auto sectorOf = [](const quint8 *entry) {
        return qint64(entry[5]) * 4500 + qint64(entry[6]) * 75 + entry[7] - 150;
    };
    for (int n = qMax(firstTrack, 1); n <= lastTrack && n <= 99; ++n) {
        if (Stopped())
            break;
        // The track's entry by its number; its length runs to the next entry
        // (the next track or the lead-out).
        int at = -1;
        // The last entry is never matched, since a track's length needs the entry behind it.
        for (int i = 0; i + 1 < entries; ++i)
            if (t[4 + 8 * i + 2] == n) {
                at = i;
                break;
            }
        if (at < 0)
            continue;
        const quint8 *entry = t + 4 + 8 * at;
        const quint8 *next = entry + 8;
        const qint64 start = sectorOf(entry);
        const qint64 end = sectorOf(next);
        if (start < 0 || end < start)
            continue;
        AudioTrack.trackNumber = quint8(n);
        AudioTrack.startSector = quint32(start);
        AudioTrack.lengthSectors = quint32(end - start);
        // Whole seconds only: 14120 sectors are 188 seconds, and the 20 frames left over are
        // dropped.
        AudioTrack.lengthSeconds = AudioTrack.lengthSectors / 75;
        AudioTrack.lengthBytes = quint64(AudioTrack.lengthSectors) * kRawSectorBytes;
        std::memcpy(AudioTrack.startAddress, entry + 5, 3);
        std::memcpy(AudioTrack.nextAddress, next + 5, 3);
        AudioTrack.trackName = Tr("Track") + QLatin1Char(' ') + QString::number(n);

        // On a mixed disc RunScan has already added the root and session, so this is passed over.
        // Otherwise it runs for the first track listed, and the count is nonzero afterwards.
        if (gApp.FoundEntryCount == 0) {
            // An audio CD: the root and its one session.
            emit SetMaxProgressValue((unsigned long)AudioTrack.lastTrack);
            ProgressCount = 1;
            emit SetProgressValue(ProgressCount);
            ++gApp.FoundEntryCount;
            ++gApp.FoundFolderCount;
            if (Feed)
                CreateDiscRootItem(*Feed);
            FoundEntry session{};
            session.attributes = kAttrFolder;
            session.size = AudioTrack.lengthBytes;
            session.location = AudioTrack.startSector;
            session.rawDetail = firstMode;
            session.fsKind = FsOpticalNode;
            if (Feed)
                AddDiscTrackItem(*Feed, session, kDiscNodeSession, 1, {});
            emit SetStatusMsg(false);
        }
        FoundEntry record = NewDiscEntry(kEntryAudioTrack, AudioTrack.lengthBytes, AudioTrack.startSector,
                                         Feed ? Feed->DiscSessionCounter : 0, firstMode);
        ++gApp.FoundEntryCount;
        ++gApp.FoundFileCount;
        if (Feed)
            AddDiscSessionItem(*Feed, record, Utf16(AudioTrack.trackName));
        ++ProgressCount;
        emit SetProgressValue(ProgressCount);
        emit SetStatusMsg(false);
        Status(EntriesFoundText());
        gApp.FoundTotalBytes += AudioTrack.lengthBytes;
    }
    if (!fromSession)
        ShowProgressNow();
}

// Runs the UDF reader to its end within this call. Given this scan as its argument, it works
// beside it, and its signals are passed on so that the page needs to listen to one object only.
void CDFilesys::RunUdfReader()
{
    // A reader still registered from before is reset and deleted first, as the assignment below
    // would lose the only pointer held here.
    if (gApp.UdfReader) {
        gApp.UdfReader->ResetScanData();
        delete gApp.UdfReader;
    }
    auto *reader = new UDFileSys;
    gApp.UdfReader = reader;
    connect(reader, &FileSystemReader::SetMaxProgressValue, this, &FileSystemReader::SetMaxProgressValue);
    connect(reader, &FileSystemReader::SetProgressValue, this, &FileSystemReader::SetProgressValue);
    connect(reader, &FileSystemReader::ProcessInfo, this, &FileSystemReader::ProcessInfo);
    connect(reader, &FileSystemReader::SetStatusMsg, this, &FileSystemReader::SetStatusMsg);
    connect(reader, &FileSystemReader::StopProcess, this, &FileSystemReader::StopProcess);
    reader->RunScan(this);
    reader->ResetScanData();
    // The global pointer is cleared before the reader is deleted, so it does not refer to a
    // destroyed object.
    gApp.UdfReader = nullptr;
    delete reader;
}

// Called once for each data track of a session with HFS. The reader is registered in gApp only
// while it runs, then reset, unregistered and deleted in that order.
void CDFilesys::RunHfsReader()
{
    // One reader for the track, its signals passed on as the scan's own.
    auto *reader = new HFSFileSys;
    gApp.OpticalHfsReader = reader;
    connect(reader, &FileSystemReader::SetMaxProgressValue, this, &FileSystemReader::SetMaxProgressValue);
    connect(reader, &FileSystemReader::SetProgressValue, this, &FileSystemReader::SetProgressValue);
    connect(reader, &FileSystemReader::ProcessInfo, this, &FileSystemReader::ProcessInfo);
    connect(reader, &FileSystemReader::SetStatusMsg, this, &FileSystemReader::SetStatusMsg);
    connect(reader, &FileSystemReader::StopProcess, this, &FileSystemReader::StopProcess);
    reader->RunScan(this);
    reader->ResetScanData();
    gApp.OpticalHfsReader = nullptr;
    delete reader;
}
