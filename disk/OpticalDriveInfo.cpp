/*
 * Builds a linked list of optical drives and, for each disc, its sessions, tracks and file system
 * kind, using raw SCSI commands. AddDrive and AddVolumeDisc append a record through AppendRecord,
 * and ReadMediaInfo then fills it: profile, size, session and track counts, track information.
 * BuildSessions turns that into sessions and reads sectors through ProbeAt, which hands their
 * bytes to RecordStructures. Results travel through shared members, not return values: DriveCursor
 * must point at the record being read, and CurrentSession at its session, before structures are
 * probed. FreeDriveList releases the whole tree.
 */
#include "disk/OpticalDriveInfo.h"

#include "platform/OpticalDevice.h"

#include <cstring>

namespace {

constexpr quint32 kRawBytes = 2352;
constexpr quint32 kCookedBytes = 2048;
constexpr int kLabelCapacity = 63;       // session labels and other texts
constexpr int kDriveLabelCapacity = 260; // the drive's volume label

// Command answers and the Apple partition map hold numbers high byte first; the Little pair reads
// ISO 9660 and UDF fields. The bytes 01 02 give 258 with Big16 and 513 with Little16.
quint32 Big16(const quint8 *p) { return quint32(p[0]) << 8 | p[1]; }
quint32 Big32(const quint8 *p) { return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3]; }
quint32 Little16(const quint8 *p) { return quint32(p[0]) | quint32(p[1]) << 8; }
quint32 Little32(const quint8 *p) { return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24; }

void PutBig32(quint8 *p, quint32 v)
{
    p[0] = quint8(v >> 24);
    p[1] = quint8(v >> 16);
    p[2] = quint8(v >> 8);
    p[3] = quint8(v);
}

// Drops the error code, so callers see success or failure only. The session information step in
// ReadMediaInfo needs the code and calls the device directly.
bool Command(platform::OpticalDevice &device, const quint8 *cdb, int length, quint8 *data, quint32 bytes,
             quint32 timeout)
{
    int error = 0;
    return device.Command(cdb, length, data, bytes, timeout, &error);
}

// A volume identifier: bytes with NUL bytes skipped (the 16-bit Joliet form
// yields its low bytes), cut after the last non-space character.
QString VolumeIdentifier(const quint8 *p, int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        if (p[i])
            text.append(QChar::fromLatin1(char(p[i])));
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

// An OSTA compressed Unicode dstring of `size` bytes (its last byte the
// length used).
QString OstaText(const quint8 *p, int size)
{
    // The length counts the compression byte p[0] too: with 6 the 8-bit loop reads p[1] to p[5],
    // five characters. Zero, or a value that would reach into the length byte itself, is replaced
    // by the full field.
    int used = p[size - 1];
    if (used <= 0 || used > size - 1)
        used = size - 1;
    QString text;
    // 16 means two-byte units, high byte first, and 8 means single bytes. Fifteen units are what a
    // 32-byte field can hold between its first and last byte. Another value yields an empty text.
    if (p[0] == 16) {
        for (int i = 1; i + 1 < used && text.size() < 15; i += 2) {
            const quint16 unit = quint16(p[i] << 8 | p[i + 1]);
            if (!unit)
                break;
            text.append(QChar(unit));
        }
    } else if (p[0] == 8) {
        for (int i = 1; i < used; ++i) {
            if (!p[i])
                break;
            text.append(QChar::fromLatin1(char(p[i])));
        }
    }
    return text;
}

// Takes the head by value, so the caller's pointer dangles afterwards; FreeDriveList deletes the
// owner of the pointer right after the call.
template <typename T> void FreeChain(T *node)
{
    while (node) {
        T *next = node->Next;
        delete node;
        node = next;
    }
}

} // namespace

// The texts also steer the reading. ReadMediaInfo derives MediaClass from the first letter, and
// BuildSessions looks for "RW" and "RE" in them, so rewording one can change which commands are
// sent and which sectors are probed.
QString MediaProfileText(quint8 profile)
{
    switch (profile) {
    case 0x08: return QStringLiteral("CD-ROM");
    case 0x09: return QStringLiteral("CD-R");
    case 0x0A: return QStringLiteral("CD-RW");
    case 0x10: return QStringLiteral("DVD-ROM");
    case 0x11: return QStringLiteral("DVD-R");
    case 0x12: return QStringLiteral("DVD-RAM");
    case 0x13: return QStringLiteral("DVD-RW");
    case 0x14: return QStringLiteral("DVD RW");
    case 0x15: return QStringLiteral("DVD-R DL");
    case 0x16: return QStringLiteral("DVD-R LJ");
    case 0x1A: return QStringLiteral("DVD+RW");
    case 0x1B: return QStringLiteral("DVD+R");
    case 0x2A: return QStringLiteral("DVD+RW DL");
    case 0x2B: return QStringLiteral("DVD+R DL");
    case 0x40:
    case 0x41:
    case 0x42: return QStringLiteral("BD-R");
    case 0x43: return QStringLiteral("BD-RE");
    case 0x50: return QStringLiteral("HD DVD-ROM");
    case 0x51: return QStringLiteral("HD DVD-R");
    case 0x52: return QStringLiteral("HD DVD-RAM");
    case 0x53: return QStringLiteral("HD DVD-RW");
    case 0x58: return QStringLiteral("HD DVD-R DL");
    case 0x5A: return QStringLiteral("HD DVD-RW DL");
    default: return QString();
    }
}

CCDInfo::CCDInfo() = default;

CCDInfo::~CCDInfo()
{
    FreeDriveList();
}

// BuildSessions compares this code to decide how long it searches for a base sector; with "Win" it
// stops at the first track that can be read.
QString CCDInfo::GetWindowsVersionCode()
{
    // None of the older Windows versions: the code of every other system.
    return QStringLiteral("Win");
}

// Adds to whatever the list already holds: without FreeDriveList in between, a second call lists
// the drives twice.
void CCDInfo::EnumerateOpticalDrives()
{
    platform::OpticalDriveSource &source = platform::OpticalDrives();
    for (const QString &name : source.Drives())
        AddDrive(name);
}

// The new record becomes DriveCursor, which ReadMediaInfo and the probes work on, so this has to
// run before any of them.
OpticalDriveRecord *CCDInfo::AppendRecord(const QString &name)
{
    auto *record = new OpticalDriveRecord;
    // FreeDriveList does not reset the counter: after a rescan the numbers go on from the last one
    // given.
    record->DriveIndex = NextDriveIndex++;
    record->DeviceName = name;
    OpticalDriveRecord *last = DriveListHead;
    while (last && last->Next)
        last = last->Next;
    if (last)
        last->Next = record;
    else
        DriveListHead = record;
    DriveCursor = record;
    return record;
}

// For a device the caller has already opened. VolumeDisc keeps the record out of DrivesWithTiles.
// The list owns the returned record, which is valid until FreeDriveList.
OpticalDriveRecord *CCDInfo::AddVolumeDisc(const QString &name, platform::OpticalDevice &device)
{
    OpticalDriveRecord *record = AppendRecord(name);
    record->VolumeDisc = 1;
    record->DeviceTypeText = QStringLiteral("Unknown");
    ReadMediaInfo(device);
    return record;
}

// The record is appended before the device is opened, so a drive that cannot be opened is still
// listed. If access was denied, DrivesWithTiles counts it even without a known medium.
void CCDInfo::AddDrive(const QString &name)
{
    OpticalDriveRecord *record = AppendRecord(name);

    int error = 0;
    std::unique_ptr<platform::OpticalDevice> device = platform::OpticalDrives().Open(name, &error);
    if (!device) {
        record->AccessDenied = platform::OpticalAccessDenied(error) ? 1 : 0;
        return;
    }
    // The drive's own kind: a DVD drive lists a DVD profile among those it
    // supports, whatever the disc in it.
    quint8 cdb[10] = {0x46, 0x00, 0, 0, 0, 0, 0, 0x08, 0x00, 0};
    // After an 8-byte header comes the first feature: its code in bytes 8 and 9, its length in
    // byte 11, and from byte 12 on four bytes per profile, if the code is 0 (the profile list).
    quint8 answer[2048] = {};
    if (Command(*device, cdb, 10, answer, sizeof answer, platform::kOpticalInfoTimeout)) {
        // A length of 8 means two profiles, at bytes 12 and 16. One number of 0x10 or more among
        // them is enough for "DVD"; with 0x08 and 0x09 the drive is a "CD-ROM".
        const quint32 length = qMin<quint32>(answer[11], sizeof answer - 12);
        bool dvd = false;
        if (Big16(answer + 8) == 0)
            for (quint32 i = 0; i + 4 <= length; i += 4)
                dvd = dvd || Big16(answer + 12 + i) >= 0x10;
        record->DeviceTypeText = length == 0 ? QStringLiteral("Unknown") : dvd ? QStringLiteral("DVD")
                                                                             : QStringLiteral("CD-ROM");
    }
    ReadMediaInfo(*device);
}

// The address type says what `number` counts: 1 a track, 2 a session. ReadMediaInfo uses both, for
// the track list and the session list.
void CCDInfo::ReadTrackInformation(platform::OpticalDevice &device, quint8 addressType, quint32 number,
                                   DiscTrackInfo *info)
{
    quint8 cdb[10] = {0x52, addressType, 0, 0, 0, 0, 0, 0, 68, 0};
    PutBig32(cdb + 2, number);
    quint8 a[68] = {};
    // A failed command leaves zeros in every field instead of a half-filled answer, and the caller
    // still appends the entry. Such a track has session number 0, which BuildSessions never
    // matches.
    if (!Command(device, cdb, 10, a, sizeof a, platform::kOpticalInfoTimeout))
        std::memset(a, 0, sizeof a);
    info->TrackNumber = a[2];
    info->SessionNumber = a[3];
    info->DataMode = a[6] & 0x0F;
    // These bits tell whether NextWritable and LastRecorded mean anything; both addresses are
    // stored regardless, so check the bit before using one.
    info->NwaValid = a[7] & 1;
    info->LraValid = (a[7] >> 1) & 1;
    info->TrackStart = Big32(a + 8);
    info->NextWritable = Big32(a + 12);
    info->TrackSize = Big32(a + 24);
    info->LastRecorded = Big32(a + 28);
}

namespace {

// An open track's size comes from its last recorded or next writable
// address instead of the reserved size the drive reports.
void ApplyOpenTrackRule(DiscTrackInfo *t, bool open)
{
    // State 3 stands for a closed track, whose reported size is kept, and 1 for an open one.
    if (!open) {
        t->TrackState = 3;
        return;
    }
    t->TrackState = 1;
    // With the track starting at 1000 and a next writable address of 1500 the size becomes 500. An
    // address at or below a nonzero start would give a negative size, so the reported size stays.
    auto derive = [t](quint32 address) {
        if (t->TrackStart == 0)
            t->TrackSize = address;
        else if (address > t->TrackStart)
            t->TrackSize = address - t->TrackStart;
    };
    // The last recorded address wins over the next writable one. An address of 0 counts as not
    // reported, even with its valid bit set.
    if (t->LraValid && t->LastRecorded != 0)
        derive(t->LastRecorded);
    else if (t->NwaValid && t->NextWritable != 0)
        derive(t->NextWritable);
}

// Walks the links rather than the nodes, so an empty list needs no special case. The node's own
// Next is not touched and must already be null.
template <typename T> void Append(T **head, T *node)
{
    T **at = head;
    while (*at)
        at = &(*at)->Next;
    *at = node;
}

} // namespace

// Fills the record at DriveCursor and is meant to run once per record, since the session and track
// information is appended to its lists. The early returns leave NoMedia at 1 and Sessions unbuilt.
void CCDInfo::ReadMediaInfo(platform::OpticalDevice &device)
{
    OpticalDriveRecord *drive = DriveCursor;
    if (!drive)
        return;
    drive->VolumeLabel = device.VolumeLabel().left(kDriveLabelCapacity);
    WindowsVersionCode = GetWindowsVersionCode();

    // Current profile from GET CONFIGURATION.
    bool configurationFailed = false;
    quint8 profile = 0;
    {
        quint8 cdb[10] = {0x46, 0x00, 0, 0, 0, 0, 0, 0x08, 0x00, 0};
        quint8 a[2048] = {};
        if (Command(device, cdb, 10, a, sizeof a, platform::kOpticalInfoTimeout)) {
            // An empty profile list leaves the profile at 0 and the text empty. MediaClass then
            // becomes 0, and sectors are read with the raw CD command.
            if (a[11] != 0) {
                profile = a[7];
                drive->MediaProfileText = MediaProfileText(profile);
            }
        } else {
            configurationFailed = true;
            // Provisional: once a disc is known to be present, ProbeMediaClass replaces it by 8 or
            // 16.
            profile = 1;
        }
    }

    quint64 size = 0;
    // A nonzero result is an error code. Any failure to get the size is taken as an empty drive.
    if (device.DiscSize(&size) != 0) {
        drive->MediaPresent = 0;
        drive->NoMedia = 1;
        return;
    }
    drive->DiscBytes = size;
    // Rounds up, so a partial sector counts: 4097 bytes make 3 sectors.
    drive->DiscSectors = (size + kCookedBytes - 1) / kCookedBytes;
    drive->MediaPresent = 1;
    ++DrivesWithMedia;
    drive->NoMedia = 0;

    // The drive did not name its profile, so the class is found by reading. The values 8 and 16
    // matter further down, where an erasable disc becomes "CD-RW" up to profile 10 and "DVD-RW"
    // above 15.
    if (configurationFailed) {
        if (ProbeMediaClass(device) == 1) {
            drive->MediaProfileText = QStringLiteral("CD-R");
            profile = 8;
        } else {
            drive->MediaProfileText = QStringLiteral("DVD-R");
            profile = 16;
        }
    }

    // Session information: the length first, then the whole answer.
    {
        quint8 cdb[10] = {0x43, 0x02, 0x01, 0, 0, 0, 0, 0, 2, 0};
        quint8 head[2] = {};
        int error = 0;
        const bool first = device.Command(cdb, 10, head, 2, platform::kOpticalInfoTimeout, &error);
        // A command that reports failure but leaves error code 0 still counts as answered, here
        // and for the second read.
        if (first || error == 0) {
            // The length field does not count its own two bytes: a value of 10 stands for 12 bytes
            // in total.
            const quint32 length = Big16(head) + 2;
            // At least the header and the one descriptor are looked at.
            QByteArray answer(int(qMax<quint32>(length, 12)), '\0');
            cdb[7] = quint8(length >> 8);
            cdb[8] = quint8(length);
            auto *a = reinterpret_cast<quint8 *>(answer.data());
            if (device.Command(cdb, 10, a, length, platform::kOpticalInfoTimeout, &error) || error == 0) {
                // Both counts are provisional; the disc information and the table of contents
                // below may change them.
                drive->SessionCount = a[3];
                drive->TrackCount = a[6];
            }
        }
    }

    // Must be settled before the first track is probed: ProbeAt chooses its read command by this
    // class. Classes 2 and 3 get plain 2048-byte reads, the others raw 2352-byte ones.
    const QChar initial = drive->MediaProfileText.isEmpty() ? QChar() : drive->MediaProfileText.at(0);
    drive->MediaClass = initial == QLatin1Char('B') ? 3 : initial == QLatin1Char('C') ? 1
                                                         : initial == QLatin1Char('D') ? 2 : 0;

    // Disc information, then the track information of each session.
    {
        quint8 cdb[10] = {0x51, 0, 0, 0, 0, 0, 0, 0, 35, 0};
        quint8 a[35] = {};
        if (Command(device, cdb, 10, a, sizeof a, platform::kOpticalInfoTimeout)) {
            // Byte 2 packs three values. 0x15, for example, means erasable, last session state 1
            // and disc status 1, that is, a disc still open for writing with an incomplete last
            // session.
            drive->Erasable = (a[2] >> 4) & 1;
            drive->DiscStatus = a[2] & 3;
            drive->LastSessionState = (a[2] >> 2) & 3;
            const quint8 n = a[4];
            const quint8 l = a[6];
            // On a disc left open the drive's counts are taken as they are, because the unfinished
            // session holds data too. For a single session the track count is capped at 2: a last
            // track of 5 gives 2.
            if (drive->SessionCount < n && drive->DiscStatus == 1 && drive->LastSessionState == 1) {
                drive->SessionCount = n;
                drive->TrackCount = n == 1 && l > 2 ? 2 : l;
            } else {
                // Otherwise the drive's numbers may include one session or track beyond those
                // recorded, so they count less one, and only if that raises the count. With one
                // session known, n = 2 changes nothing and n = 4 gives 3.
                if (n > drive->SessionCount + 1)
                    drive->SessionCount = quint8(n - 1);
                if (l > drive->TrackCount + 1)
                    drive->TrackCount = quint8(l - 1);
            }
            // Each entry is appended even if its command failed. The first one can supply the disc
            // size further down.
            for (quint32 s = 1; s <= drive->SessionCount; ++s) {
                auto *info = new DiscTrackInfo;
                ReadTrackInformation(device, 2, s, info);
                Append(&drive->SessionInfoList, info);
                FinishTrackInfo(device, info, s == drive->SessionCount);
            }
        }
    }

    // Only the disc information tells that a disc is erasable, so the text is corrected here. A
    // DVD is renamed only when its profile was guessed; a reported profile already has its exact
    // text.
    if (drive->Erasable && profile <= 10)
        drive->MediaProfileText = QStringLiteral("CD-RW");
    else if (drive->Erasable && profile > 15 && configurationFailed)
        drive->MediaProfileText = QStringLiteral("DVD-RW");

    const int kind = device.DiscKind();
    // Type 1 makes BuildSessions record an audio disc without probing it. Results outside 1 to 3
    // become 3, the type for which it also notes a range of audio tracks.
    drive->DiskType = quint8(kind >= 1 && kind <= 3 ? kind : 3);
    // A member shared by all drives, so it is cleared here lest the value of the previous disc
    // carry over.
    SizeFromTrackInfo = 0;

    // The table of contents.
    {
        // The allocation length 0x0324 is 804 bytes: a 4-byte header and 100 entries of 8 bytes,
        // enough for 99 tracks and the lead-out.
        quint8 cdb[10] = {0x43, 0x00, 0x00, 0, 0, 0, 0, 0x03, 0x24, 0};
        quint8 toc[804] = {};
        const bool tocRead = Command(device, cdb, 10, toc, sizeof toc, platform::kOpticalInfoTimeout);
        // Without a table of contents the disc is given up, except when its size is exactly one
        // sector: the drive may then be misreporting a disc whose size the next step can recover.
        if (!tocRead && drive->DiscBytes != kCookedBytes) {
            drive->NoMedia = 1;
            return;
        }
        if (drive->DiscBytes == kCookedBytes && drive->DiscStatus != 0 && drive->SessionInfoList
            && drive->SessionInfoList->TrackSize > 1) {
            // The drive reports a single sector: the size follows from the
            // first session's track information (in 64 bits: a DVD's
            // sector count times 2048 passes 4 GiB).
            const DiscTrackInfo *first = drive->SessionInfoList;
            // A next writable address of 300000 gives 614,400,000 bytes; only when it is 0 does
            // the track size stand in.
            const quint32 sectors = first->NextWritable ? first->NextWritable : first->TrackSize;
            drive->DiscBytes = quint64(sectors) * kCookedBytes;
            drive->DiscSectors = sectors;
            SizeFromTrackInfo = 1;
        }
        if (tocRead)
            drive->TrackCount = qMax(drive->TrackCount, toc[3]);
    }

    // The track information of each track.
    quint8 previousSession = 0;
    // The presets for DataMode come before FinishTrackInfo, which overwrites them with what it
    // reads from the disc. A failed probe therefore leaves a sensible mode.
    for (quint32 t = 1; t <= drive->TrackCount; ++t) {
        auto *info = new DiscTrackInfo;
        ReadTrackInformation(device, 1, t, info);
        Append(&drive->TrackInfoList, info);
        // Session numbers may rise by at most one from track to track: after a track of session 1,
        // a reported 5 becomes 2. This keeps a wrong answer from leaving sessions without tracks.
        info->SessionNumber = qMin<quint8>(info->SessionNumber, quint8(previousSession + 1));
        previousSession = info->SessionNumber;
        if (info->DataMode == 0x0F)
            info->DataMode = drive->DiskType == 3 ? kTrackModeMixedUnknown : kTrackModeUnknown;
        if (drive->MediaClass > 1)
            info->DataMode = kTrackMode1;
        FinishTrackInfo(device, info, t == drive->TrackCount);
    }

    drive->NoMedia = 0;
    BuildSessions(device);
}

// Returns the preset when the sector cannot be read, because ProbeAt leaves before it touches the
// mode. Callers choose the preset as their fallback.
quint8 CCDInfo::ProbeTrackMode(platform::OpticalDevice &device, quint32 start, quint8 preset)
{
    // A Form 2 answer at the very start may be a lead-in sector of a video
    // disc: sector 16, where the volume descriptors are, decides then.
    quint8 mode = preset;
    ProbeDiscSector(device, start, &mode);
    if (start < 16 && mode == kTrackMode2Form2)
        ProbeDiscSector(device, 16, &mode);
    return mode;
}

void CCDInfo::FinishTrackInfo(platform::OpticalDevice &device, DiscTrackInfo *info, bool last)
{
    const OpticalDriveRecord *drive = DriveCursor;
    // A track is open if it is the last one on an unfinished disc, or if a one-session disc is
    // smaller than the track claims to be: 1000 sectors on the disc against a track size of 2000.
    // A disc size of one sector is no evidence and is left out.
    const bool open = (last && drive->DiscStatus == 1 && drive->LastSessionState == 1)
                      || (drive->SessionCount == 1 && 1 < drive->DiscSectors && drive->DiscSectors < info->TrackSize);
    ApplyOpenTrackRule(info, open);
    // A mode of 0 keeps the DataMode set by the caller.
    if (const quint8 mode = ProbeTrackMode(device, info->TrackStart, kTrackModeUnknown))
        info->DataMode = mode;
}

// Needs the finished track list and the session count from ReadMediaInfo. An audio disc becomes
// one session with all tracks; otherwise each session collects its tracks, finds its base sector,
// and is then probed for volumes.
void CCDInfo::BuildSessions(platform::OpticalDevice &device)
{
    OpticalDriveRecord *drive = DriveCursor;
    if (drive->DiskType == 1) {
        auto *session = new DiscSessionRecord;
        session->SessionNumber = drive->SessionCount;
        session->SessionState = drive->LastSessionState;
        session->SessionMode = kTrackModeMixedUnknown;
        session->TrackCount = drive->TrackCount;
        session->FileSystemText = QStringLiteral("CDDA");
        session->VolumeLabel = QStringLiteral("Audio CD");
        drive->TrackModeText = QStringLiteral("Audio Mode");
        drive->ElToritoFound = 0;
        DiscTrackRecord *last = nullptr;
        for (const DiscTrackInfo *info = drive->TrackInfoList; info; info = info->Next) {
            auto *track = new DiscTrackRecord;
            track->TrackNumber = info->TrackNumber;
            track->TrackMode = info->DataMode;
            track->TrackStart = info->TrackStart;
            track->TrackSize = info->TrackSize;
            track->TrackEnd = info->TrackStart + info->TrackSize;
            Append(&session->Tracks, track);
            last = track;
        }
        if (last) {
            session->SessionEnd = last->TrackEnd;
            session->NextWritable = last->NextWritable;
            session->LastRecorded = last->LastRecorded;
        }
        session->SessionLength = session->SessionEnd + 1;
        drive->Sessions = session;
        return;
    }

    for (quint32 s = 1; s <= drive->SessionCount; ++s) {
        auto *session = new DiscSessionRecord;
        session->SessionNumber = quint8(s);
        Append(&drive->Sessions, session);
        // Set before any probe, since RecordStructures and DetectHfsVolume write what they find
        // into this session.
        CurrentSession = session;
        bool first = true;
        for (const DiscTrackInfo *info = drive->TrackInfoList; info; info = info->Next) {
            if (info->SessionNumber != s)
                continue;
            ++session->TrackCount;
            // Overwritten by each further track, so end, state and addresses are those of the
            // session's last track in the end.
            session->SessionEnd = info->TrackStart + info->TrackSize;
            session->SessionState = info->TrackState;
            session->NextWritable = info->NextWritable;
            session->LastRecorded = info->LastRecorded;
            quint8 mode = info->DataMode;
            // Form 1 and unknown modes are read once more. The preset is now Mode 1, so a track
            // that cannot be read ends up as Mode 1 rather than unknown.
            if (mode == kTrackMode2Form1 || mode == kTrackModeUnknown)
                mode = ProbeTrackMode(device, info->TrackStart, kTrackMode1);
            if (first) {
                // Start and mode come from the first track alone. RecordStructures uses
                // SessionMode to tell where the user data begins in a raw sector.
                session->SessionStart = info->TrackStart;
                session->SessionMode = mode;
                first = false;
            }
            auto *track = new DiscTrackRecord;
            track->TrackNumber = info->TrackNumber;
            track->TrackMode = mode;
            track->NwaValid = info->NwaValid;
            track->LraValid = info->LraValid;
            track->TrackSize = info->TrackSize;
            track->NextWritable = info->NextWritable;
            track->LastRecorded = info->LastRecorded;
            track->TrackStart = info->TrackStart;
            track->TrackEnd = info->TrackStart + info->TrackSize;
            // An address that is marked valid yet 0 is taken to mean that nothing has been
            // written, and the base search below skips the track.
            track->Readable = (info->NwaValid && info->NextWritable == 0) || (info->LraValid && info->LastRecorded == 0)
                                  ? 0
                                  : 1;
            Append(&session->Tracks, track);
            // Tests the mode from the track information, not the one probed again above. The
            // unknown modes therefore count as audio too.
            if (drive->DiskType == 3 && info->DataMode != kTrackMode1 && info->DataMode != kTrackMode2Form1
                && info->DataMode != kTrackMode2Form2) {
                if (!session->FirstAudioTrack)
                    session->FirstAudioTrack = info->TrackNumber;
                session->LastAudioTrack = info->TrackNumber;
            }
        }
        session->SessionLength = session->SessionEnd - session->SessionStart + 1;
        session->AnchorLocation = 0;
        session->UdfFound = 0;
        session->IsoFound = 0;
        session->BaseSector = session->SessionStart;

        // Base search: the first readable track on this system.
        for (DiscTrackRecord *track = session->Tracks; track; track = track->Next) {
            if (!track->Readable)
                continue;
            // From here on the flag means that the track's first sector was really read. Tracks
            // behind the one that ends the search keep their earlier value.
            track->Readable = 0;
            // Set before the probe, because RecordStructures looks for the anchor and for HFS only
            // where the sector equals BaseSector. If no track can be read, the start of the last
            // one tried remains.
            session->BaseSector = track->TrackStart;
            if (ProbeDiscSector(device, track->TrackStart, nullptr)) {
                track->Readable = 1;
                if ((WindowsVersionCode == QLatin1String("Vista") && drive->MediaProfileText.startsWith(QLatin1Char('B')))
                    || SizeFromTrackInfo == 1 || WindowsVersionCode == QLatin1String("Win")
                    || WindowsVersionCode == QLatin1String("XP") || WindowsVersionCode == QLatin1String("2000"))
                    break;
            }
        }

        // Volume probes.
        const QString &media = drive->MediaProfileText;
        // Sector 15 is probed for rewritable DVD and BD media such as "DVD+RW" or "BD-RE"; "CD-RW"
        // is kept out by its first letter. RecordStructures looks there for a pointer to another
        // sector.
        if ((!media.startsWith(QLatin1Char('C')) && media.contains(QLatin1String("RW")))
            || media.contains(QLatin1String("RE")))
            ProbeDiscSector(device, 15, nullptr);
        // Volume descriptors start 16 sectors after the base. Rising order matters: the primary
        // descriptor must be seen before a supplementary one for its label to win.
        for (quint32 i = 16; i <= 31; ++i)
            ProbeDiscSector(device, session->BaseSector + i, nullptr);
        ProbeDiscSector(device, session->BaseSector, nullptr);
        // A UDF anchor lies at sector 256; RecordStructures follows its pointer to the volume
        // descriptors.
        ProbeDiscSector(device, session->BaseSector + 256, nullptr);
        // Earlier probes of the base sector may have set the flag already. Now the last one
        // decides, and if that read fails, the flag stays 0.
        session->HfsFound = 0;
        ProbeDiscSector(device, session->BaseSector, nullptr);

        QString text;
        if (session->UdfFound) {
            text = session->IsoFound && session->HfsFound ? QStringLiteral("HFS/UDF/ISO 9660")
                   : session->IsoFound                    ? QStringLiteral("ISO 9660/UDF")
                   : session->HfsFound                    ? QStringLiteral("HFS/UDF")
                                                          : QStringLiteral("UDF");
        } else if (session->HfsFound) {
            text = session->IsoFound ? QStringLiteral("HFS/ISO 9660") : QStringLiteral("HFS");
        } else if (session->IsoFound) {
            // Both descriptor kinds with one root directory extent mean a single tree, as in ISO
            // 9660:1999. Joliet keeps a directory tree of its own, so there the extents differ.
            if (session->PrimaryCount)
                text = !session->SupplementaryCount ? QStringLiteral("ISO 9660")
                       : session->PrimaryRootExtent == session->SupplementaryRootExtent
                           ? QStringLiteral("ISO 9660:1999")
                           : QStringLiteral("ISO 9660+Joliet");
            else if (session->SupplementaryCount)
                text = QStringLiteral("Joliet");
        } else {
            text = QStringLiteral("CDFS");
        }
        session->FileSystemText = text;
    }
}

bool CCDInfo::ProbeDiscSector(platform::OpticalDevice &device, quint32 sector, quint8 *mode)
{
    return ProbeAt(device, sector, mode, 0);
}

// Works in two ways. With `mode` it only classifies the sector; without it, the content goes to
// RecordStructures. `depth` is 0 for direct calls and 1 for a sector reached through a pointer on
// the disc.
bool CCDInfo::ProbeAt(platform::OpticalDevice &device, quint32 sector, quint8 *mode, int depth)
{
    OpticalDriveRecord *drive = DriveCursor;
    const bool cooked = drive && (drive->MediaClass == 2 || drive->MediaClass == 3);
    // The raw sector image, with room for the user data at either offset.
    quint8 raw[kRawBytes + 32] = {};
    if (cooked) {
        quint8 cdb[12] = {0x28, 0, 0, 0, 0, 0, 0, 0, 1, 0x10, 0, 0};
        PutBig32(cdb + 2, sector);
        // The user data goes to offset 16, and byte 15 is set to 1 below. The buffer then looks
        // like a raw Mode 1 sector, and RecordStructures can treat both kinds of read alike.
        if (!Command(device, cdb, 10, raw + 16, kCookedBytes, platform::kOpticalReadTimeout))
            return false;
        raw[15] = 1;
    } else {
        // Asks for one complete sector of 2352 bytes, with sync, headers and error correction,
        // whatever the sector type.
        quint8 cdb[12] = {0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0xF8, 0, 0};
        PutBig32(cdb + 2, sector);
        if (!Command(device, cdb, 12, raw, kRawBytes, platform::kOpticalReadTimeout))
            return false;
    }
    if (mode) {
        // Only a data sector carries the sync pattern and a header; the
        // bytes of a CD-DA frame are samples, whatever byte 15 holds.
        static const quint8 kSync[12] = {0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
        const bool audio = !cooked && std::memcmp(raw, kSync, sizeof kSync) != 0;
        // Byte 15 of the header is the sector's mode. In Mode 2 the submode byte 18 follows, whose
        // bit 0x20 marks Form 2.
        if (cooked) {
            *mode = kTrackMode1;
        } else if (audio || raw[15] == 0) {
            *mode = kTrackAudio;
            if (drive)
                drive->TrackModeText = QStringLiteral("Raw Mode");
        } else if (raw[15] == 2) {
            *mode = raw[18] & 0x20 ? kTrackMode2Form2 : kTrackMode2Form1;
        } else {
            *mode = kTrackMode1;
        }
        return true;
    }
    if (drive && CurrentSession)
        RecordStructures(device, sector, raw, depth);
    return true;
}

// Recognises a sector by its content and notes it in the session and drive. Several tests may
// match one sector, and later ones can replace the label set by earlier ones.
void CCDInfo::RecordStructures(platform::OpticalDevice &device, quint32 sector, const quint8 *raw, int depth)
{
    OpticalDriveRecord *drive = DriveCursor;
    DiscSessionRecord *session = CurrentSession;
    if (raw[15] == 1) {
        if (drive->MediaClass == 2)
            drive->TrackModeText = QStringLiteral("DVD Mode");
        else if (drive->MediaClass == 3)
            drive->TrackModeText = QStringLiteral("BD Mode");
        else if (session->SessionMode == kTrackMode1)
            drive->TrackModeText = QStringLiteral("Mode 1");
    } else if (raw[15] == 2 && session->SessionMode == kTrackMode2Form1) {
        drive->TrackModeText = QStringLiteral("Mode 2 Form1");
    }
    const QString &text = drive->TrackModeText;
    // User data starts after 12 sync and 4 header bytes, at 16; Mode 2 adds 8 subheader bytes,
    // hence 24. With another mode text the offset of the previous sector is kept.
    quint8 offset = SectorLayout.UserData;
    if (text == QLatin1String("Mode 1") || text == QLatin1String("DVD Mode") || text == QLatin1String("BD Mode"))
        offset = 16;
    else if (text == QLatin1String("Mode 2 Form1"))
        offset = 24;
    SectorLayout.UserData = offset;
    // Positions of ISO 9660 descriptor fields within the raw sector: for Mode 1 the volume
    // identifier is at 56 and the root extent at 174.
    SectorLayout.BootSystemStart = quint8(offset + 7);
    SectorLayout.BootSystemEnd = quint8(offset + 41);
    SectorLayout.RootExtent = quint8(offset + 158);
    SectorLayout.VolumeIdentifier = quint8(offset + 40);

    const quint8 *d = raw + offset;
    const size_t size = kCookedBytes;
    const bool follow = depth == 0; // pointers read from the disc are followed one level

    if (std::memcmp(d + 1, "CD001", 5) == 0) {
        session->IsoFound = 1;
        if (d[0] == 1) {
            // Only the first kKeptDescriptors locations are stored while the count goes on, so a
            // loop over the locations must not run up to PrimaryCount unchecked.
            if (session->PrimaryCount < kKeptDescriptors)
                session->PrimaryLocations[session->PrimaryCount] = sector;
            ++session->PrimaryCount;
            // Only the first primary descriptor, and only at its regular place, names the volume:
            // sector 16 for a base of 0.
            if (sector == session->BaseSector + 16 && session->PrimaryCount == 1) {
                session->VolumeLabel = VolumeIdentifier(d + 40, 32).left(kLabelCapacity);
                session->PrimaryRootExtent = Little32(d + 158);
            }
        } else if (d[0] == 2) {
            if (session->SupplementaryCount < kKeptDescriptors)
                session->SupplementaryLocations[session->SupplementaryCount] = sector;
            ++session->SupplementaryCount;
            if (session->SupplementaryCount == 1) {
                session->SupplementaryRootExtent = Little32(d + 158);
                // The primary descriptor's label takes precedence; this one is used only if none
                // came before it.
                if (session->PrimaryCount == 0)
                    session->VolumeLabel = VolumeIdentifier(d + 40, 32).left(kLabelCapacity);
            }
        } else if (d[0] == 0 && sector == 17) {
            session->BootRecordFound = 1;
            session->BootRecordLocation = 17;
        } else if (d[0] == 255) {
            session->TerminatorFound = 1;
            session->TerminatorLocation = sector;
        }
    } else if (std::memcmp(d + 1, "BEA01", 5) == 0) {
        session->UdfFound = 1;
        session->BeaLocation = sector;
        // A placeholder, until the UDF primary volume descriptor is read and brings the real name.
        if (!session->IsoFound && session->VolumeLabel.isEmpty())
            session->VolumeLabel = QStringLiteral("UDF");
    } else if (std::memcmp(d + 1, "NSR0", 4) == 0) {
        session->NsrLocation = sector;
        // "NSR02" gives version 2 and "NSR03" version 3; other digits leave the version as it was.
        if (d[5] == '2' || d[5] == '3')
            session->NsrVersion = quint8(d[5] - '0');
    } else if (std::memcmp(d + 1, "TEA01", 5) == 0) {
        session->TeaLocation = sector;
    }

    if (sector == session->BaseSector + 17 && session->BootRecordFound) {
        static const char kElTorito[] = "EL TORITO SPECIFICATION";
        // The name has 23 characters from byte 7, so byte 30 must end it with NUL or a space; a
        // longer name that merely begins this way is refused.
        const bool named = std::memcmp(d + 7, kElTorito, sizeof kElTorito - 1) == 0
                           && (d[7 + sizeof kElTorito - 1] == 0 || d[7 + sizeof kElTorito - 1] == ' ');
        drive->ElToritoFound = d[0] == 0 && named ? 1 : 0;
    }

    // A UDF descriptor begins with a tag: its id, and at byte 12 the sector it belongs to.
    // Comparing that with the sector just read rejects data that resembles a tag by chance.
    const quint32 tagId = Little16(d);
    const quint32 tagLocation = Little32(d + 12);
    if (sector == session->BaseSector && tagId == 2 && tagLocation == sector) {
        session->AnchorLocation = sector;
        // Bytes 20 to 23 of an anchor hold the start of the main volume descriptor sequence. The
        // nested probe has its own buffer, so `d` is still good afterwards.
        if (follow)
            ProbeAt(device, Little32(d + 20), nullptr, depth + 1);
    }

    if (sector == 15) {
        if (d[3] == 'M' && d[4] == 'S') {
            drive->PointerLocation = Little32(d + 32);
            drive->PointerLength = Little32(d + 36);
            drive->PointerEmpty = drive->PointerLocation == 0 && drive->PointerLength > 32 ? 1 : 0;
            if (follow)
                ProbeAt(device, drive->PointerLocation, nullptr, depth + 1);
        }
        // Sector 15 is used for this pointer only and never reaches the UDF and HFS tests below.
        return;
    }

    // Usually met in the nested probe started from sector 15, which has just set PointerLocation.
    if (sector == drive->PointerLocation && std::memcmp(d, "CSMVPSMV", 8) == 0)
        drive->PointerMarkerFound = 1;

    // Followed without testing the anchor's tag; the sector it leads to must still pass the tag
    // test below to count.
    if (sector == session->BaseSector + 256 && follow)
        ProbeAt(device, Little32(d + 20), nullptr, depth + 1);

    if (tagLocation == sector && tagId == 1) {
        // The name field is 32 bytes at offset 24. It replaces an ISO 9660 label or the
        // placeholder "UDF".
        session->VolumeLabel = OstaText(d + 24, 32);
        session->UdfFound = 1;
    }

    if (sector == session->BaseSector)
        session->HfsFound = DetectHfsVolume(d, size) ? 1 : 0;
}

// Checks the 512-byte blocks of the base sector for an Apple partition map in block 1 and a volume
// header in block 2, hence the minimum of 1536 bytes. A volume header overrides the map's result.
bool CCDInfo::DetectHfsVolume(const quint8 *data, size_t size)
{
    DiscSessionRecord *session = CurrentSession;
    if (!session || size < 1536)
        return false;
    bool result = false;
    if (data[512] == 'P' && data[513] == 'M') {
        session->VolumeLabel = QStringLiteral("HFS Disc");
        // The map's entries follow one another in 512-byte blocks; the
        // first entry names the map itself, so the HFS partition is looked
        // for among all of them, as far as this sector reaches.
        const quint32 entries = Big32(data + 512 + 4);
        // Values of the map's first entry, replaced below when an HFS partition is found.
        session->HfsStartBlock = Big32(data + 520);
        session->HfsBlockCount = Big32(data + 524);
        // With 2048 bytes three entries fit, in blocks 1 to 3, however many the map claims.
        for (quint32 i = 0; i < entries && 512 + (i + 1) * 512 <= size; ++i) {
            const quint8 *entry = data + 512 + i * 512;
            if (entry[0] != 'P' || entry[1] != 'M')
                break;
            // Accepts "Apple_HFS" and "Apple_HFSX". The byte after the name is checked so that
            // other longer type names do not match.
            const bool hfs = std::memcmp(entry + 48, "Apple_HFS", 9) == 0
                             && (entry[57] == 0 || (entry[57] == 'X' && entry[58] == 0));
            if (hfs) {
                session->HfsStartBlock = Big32(entry + 8);
                session->HfsBlockCount = Big32(entry + 12);
                result = true;
                break;
            }
        }
    }
    if (data[510] == 0x55 && data[511] == 0xAA && data[1024] == 'B' && data[1025] == 'D') {
        // The name is stored with its length in front, at most 27 characters; a larger length byte
        // is cut to that.
        const int length = qMin<int>(data[1060], 27);
        QString name;
        for (int i = 0; i < length; ++i)
            name.append(QChar::fromLatin1(char(data[1061 + i])));
        session->VolumeLabel = name;
        session->HfsStartBlock = 0;
        return true;
    }
    // HFS Plus and HFSX keep the volume name out of this header, so a fixed label is used.
    if (data[510] == 0x55 && data[511] == 0xAA && data[1024] == 'H' && (data[1025] == '+' || data[1025] == 'X')) {
        session->VolumeLabel = QStringLiteral("HFS Disc");
        session->HfsStartBlock = 0;
        return true;
    }
    return result;
}

// Sends the raw CD read to the first 50 sectors, and the first one that answers decides. A nonzero
// byte among its first 16, such as the sync pattern of a data sector, means CD (1). Zeros there,
// or no answer at all, mean DVD (2).
quint8 CCDInfo::ProbeMediaClass(platform::OpticalDevice &device)
{
    for (quint32 sector = 0; sector < 50; ++sector) {
        quint8 cdb[12] = {0xBE, 0, 0, 0, 0, 0, 0, 0, 1, 0xF8, 0, 0};
        PutBig32(cdb + 2, sector);
        quint8 raw[kRawBytes] = {};
        if (!Command(device, cdb, 12, raw, kRawBytes, platform::kOpticalReadTimeout))
            continue;
        for (int i = 0; i < 16; ++i)
            if (raw[i])
                return 1;
        return 2;
    }
    return 2;
}

int CCDInfo::DrivesWithTiles() const
{
    int count = 0;
    // A drive that refused access counts although its medium is unknown; discs added by
    // AddVolumeDisc do not.
    for (const OpticalDriveRecord *d = DriveListHead; d; d = d->Next)
        if ((d->MediaPresent || d->AccessDenied) && !d->VolumeDisc)
            ++count;
    return count;
}

// Each Next is read before its node is deleted, and tracks go before the session that owns them.
// Pointers to records held elsewhere are invalid afterwards.
void CCDInfo::FreeDriveList()
{
    OpticalDriveRecord *drive = DriveListHead;
    while (drive) {
        OpticalDriveRecord *next = drive->Next;
        FreeChain(drive->TrackInfoList);
        FreeChain(drive->SessionInfoList);
        for (DiscSessionRecord *s = drive->Sessions; s;) {
            DiscSessionRecord *following = s->Next;
            FreeChain(s->Tracks);
            delete s;
            s = following;
        }
        delete drive;
        drive = next;
    }
    // With DriveCursor null, ReadMediaInfo returns at once instead of writing into a deleted
    // record.
    DriveListHead = nullptr;
    DriveCursor = nullptr;
    CurrentSession = nullptr;
    // The lock covers the extent list only. The drive list above is freed without it, so no other
    // thread may be walking that list.
    QMutexLocker lock(&ExtentLock);
    for (DiscExtentNode *node = ExtentListHead; node;) {
        DiscExtentNode *next = node->Next;
        delete[] node->ExtentLengths;
        delete[] node->ExtentSectors;
        delete node;
        node = next;
    }
    ExtentListHead = nullptr;
    ExtentListTail = nullptr;
}

// Hands the node to the list: FreeDriveList later deletes it and its two arrays, so they must come
// from new and new[]. A node may be added only once, since its Next is reset here.
void CCDInfo::AppendExtentNode(DiscExtentNode *node)
{
    QMutexLocker lock(&ExtentLock);
    node->Next = nullptr;
    if (ExtentListTail)
        ExtentListTail->Next = node;
    else
        ExtentListHead = node;
    ExtentListTail = node;
}
