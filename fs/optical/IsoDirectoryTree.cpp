// The ISO 9660 and Joliet directory tree of one volume: path table, root,
// a depth-first walk of the directory records, names, times, and the
// sector tests that tell a directory's first sector. Everything read here
// comes from the disc: every length and offset is checked against the data
// in hand, and a directory already read (or on the current path) is never
// entered again.
#include "fs/optical/CDFilesys.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "model/OpticalDiscNodes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTextCodec>

#include <cstring>
#include <limits>

namespace {

// Directories and path tables longer than this are treated as damaged.
constexpr quint32 kMaxDirectorySectors = 8192;
// Nesting deeper than this is not followed.
constexpr int kMaxDepth = 256;
// Continuation areas followed for one Rock Ridge name.
constexpr int kMaxContinuationHops = 8;
// 33 fixed bytes (the name length is the last of them, at offset 32) plus a name of at least one
// byte.
constexpr quint32 kMinRecord = 34;

quint32 Le32(const quint8 *p) { return ReadLittleEndian32(p); }
quint32 Be32(const quint8 *p) { return ReadBigEndian32(p); }

QString Tr(const char *text) { return QCoreApplication::translate("CDFilesys", text); }

std::u16string FromQString(const QString &s) { return std::u16string(reinterpret_cast<const char16_t *>(s.utf16()), size_t(s.size())); }

// 8-bit names as the Windows ANSI page reads them.
QString Ansi(const quint8 *p, int n)
{
    // The codec is looked up once and kept. Latin-1 stands in when Qt has no such codec; the two
    // pages differ only in bytes 0x80 to 0x9F.
    static QTextCodec *codec = QTextCodec::codecForName("Windows-1252");
    const char *c = reinterpret_cast<const char *>(p);
    return codec ? codec->toUnicode(c, n) : QString::fromLatin1(c, n);
}

QString Ucs2Be(const quint8 *p, int n)
{
    QString s;
    s.reserve(n / 2);
    // An odd last byte is dropped: 5 bytes give two characters.
    for (int i = 0; i + 1 < n; i += 2)
        s.append(QChar(ushort(p[i] << 8 | p[i + 1])));
    return s;
}

// Rock Ridge names: UTF-8 when valid (what Linux mastering tools write),
// else the ANSI page.
QString RockRidgeText(const QByteArray &bytes)
{
    // The state is new for each name, so invalidChars counts this name's bad sequences alone. One
    // of them sends the whole name through the ANSI page, which keeps a name from mixing two
    // encodings.
    QTextCodec::ConverterState state;
    static QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
    const QString s = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars == 0)
        return s;
    return Ansi(reinterpret_cast<const quint8 *>(bytes.constData()), bytes.size());
}

void CutVersion(QString &name)
{
    // Only a one-character version is cut: "README.TXT;1" becomes "README.TXT", together with one
    // control character standing before the semicolon. Without a version, a single trailing
    // control character goes, so a name that is just byte 0 or 1 comes out empty.
    const int n = name.size();
    if (n >= 2 && name.at(n - 2) == QLatin1Char(';')) {
        int cut = n - 2;
        if (cut >= 1 && name.at(cut - 1).unicode() < 32)
            --cut;
        name.truncate(cut);
    } else if (n >= 1 && name.at(n - 1).unicode() < 32) {
        name.chop(1);
    }
}

// "." and ".." of a directory's first sector, checked for room.
bool DotRecords(const quint8 *data, quint32 bytes, quint32 *dotLength, quint32 *dotDotLength)
{
    // Each record's length is its first byte, so ".." starts where "." ends. The checks run in
    // this order because data[a] may be read only once a is known to leave room for a minimal
    // record. After success callers may read the fixed fields of both records; with the usual
    // lengths 34 and 34 the first real entry lies at offset 68.
    if (bytes < 2 * kMinRecord)
        return false;
    const quint32 a = data[0];
    if (a < kMinRecord || a + kMinRecord > bytes)
        return false;
    const quint32 b = data[a];
    if (b < kMinRecord || a + b > bytes)
        return false;
    *dotLength = a;
    *dotDotLength = b;
    return true;
}

// Name kind from the first record after "." and "..".
quint8 NameKindOf(const quint8 *data, quint32 bytes, quint32 start)
{
    // Kind 2 means 16-bit big-endian names, kind 1 means 8-bit names. The high byte of each pair
    // is tested: 00 41 00 42 gives 2, while 41 42 gives 1 at its first byte. With no usable third
    // record the answer is 2.
    if (start + kMinRecord > bytes || data[start] < kMinRecord)
        return 2;
    const quint32 len = qMin<quint32>(data[start + 32], bytes - start - 33);
    for (quint32 i = 0; i < len; i += 2)
        if (data[start + 33 + i] != 0)
            return 1;
    return 2;
}

// The model's record of a folder or file of a volume of `kind`.
FoundEntry EntryOf(const DirectoryNode &node, bool folder, quint8 kind, quint8 sessionMode)
{
    // The times are not set here. WalkRecords fills them in when the recording time converts.
    FoundEntry record{};
    record.size = node.size;
    record.location = node.extent;
    record.parentId = node.parentId;
    record.id = node.id;
    record.attributes = folder ? kAttrFolder : kAttrFile;
    record.rawDetail = sessionMode;
    record.detailFlags = kind;
    record.fsKind = FsOpticalNode;
    return record;
}

} // namespace

bool IsoVolumeBlock::SetFromDescriptor(const quint8 *sector, quint32 bytes)
{
    // 190 is 156 + 34, the end of the root directory record, so the reads below stay inside the
    // sector. Types 1 and 2 are the primary and the supplementary descriptor. The volume's kind is
    // not set here, although the tree code chooses the name decoding by it.
    if (bytes < 190 || (sector[0] != 1 && sector[0] != 2) || std::memcmp(sector + 1, "CD001", 5) != 0)
        return false;
    volumeSpaceSize = Le32(sector + 80);
    logicalBlockSize = ReadLittleEndian16(sector + 128);
    std::memcpy(volumeIdentifier, sector + 40, sizeof volumeIdentifier);
    pathTableSize = Le32(sector + 132);
    pathTableL = Le32(sector + 140);
    pathTableM = Be32(sector + 148);
    std::memcpy(rootRecord, sector + 156, sizeof rootRecord);
    // Makes ReadPathTable try the little-endian table first.
    pathTableMOnly = false;
    return true;
}

quint32 IsoVolumeBlock::RootExtent() const
{
    // ISO 9660 reserves sectors 0 to 15 as the system area, so a lower number cannot be the root
    // and the big-endian copy of the field is taken instead. That copy may still be 0, which
    // ReadRoot rejects.
    const quint32 extent = Le32(rootRecord + 2);
    return extent < 16 ? Be32(rootRecord + 6) : extent;
}

void CDFilesys::FreeVolumeLists(IsoVolumeBlock &volume)
{
    // Swapping with an empty vector releases the memory too; clear() would keep the capacity.
    std::vector<PathTableNode>().swap(volume.PathTableEntries);
}

bool CDFilesys::ReadDataSectors(quint32 first, quint32 count, QByteArray *out)
{
    // The limit stops a damaged length from asking for a huge buffer and keeps the byte counts
    // within the int that QByteArray takes: 8192 sectors of 2048 bytes are 16 MiB.
    if (count == 0 || count > kMaxDirectorySectors)
        return false;
    // When ReadBlocks is set it replaces the drive. A short result counts as failure, so after
    // success callers can rely on `count` full sectors being there.
    if (ReadBlocks)
        return ReadBlocks(first, count, out) && quint32(out->size()) >= count * kDataSectorBytes;
    // The buffer has room for raw sectors, but only the data bytes count: fewer than `count` data
    // sectors is a failure, and the surplus is cut off before the result is handed over.
    QByteArray raw(int(count * kRawSectorBytes), '\0');
    const quint32 got = ReadSectors(first, count, reinterpret_cast<quint8 *>(raw.data()), 0, 0, SessionMode);
    if (got < count * kDataSectorBytes)
        return false;
    raw.truncate(int(count * kDataSectorBytes));
    *out = raw;
    return true;
}

void CDFilesys::ReportReadError(const QString &what, quint32 sector)
{
    Status(what + Tr("Disk Read Error on sector no ") + QString::number(sector));
}

bool CDFilesys::CheckRootDirectorySector(const quint8 *data, quint32 bytes, quint32 sector, quint8 *nameKind)
{
    quint32 a, b;
    if (!DotRecords(data, bytes, &a, &b))
        return false;
    const quint8 *dot = data, *dotDot = data + a;
    // In a root both "." and ".." point at the root itself, so each must name the sector being
    // tested.
    if (Le32(dot + 2) != sector || Be32(dot + 6) != sector)
        return false;
    if (Le32(dotDot + 2) != Be32(dotDot + 6) || Le32(dotDot + 2) != sector)
        return false;
    // The lengths may pass in two ways: each record's little- and big-endian copies agree, or the
    // two records carry the same values as each other. A disc that writes one byte order wrongly,
    // but the same way in both records, therefore still passes.
    const bool bothAgree = Le32(dot + 10) == Be32(dot + 14) && Le32(dotDot + 10) == Be32(dotDot + 14);
    const bool equal = Le32(dot + 10) == Le32(dotDot + 10) && Be32(dot + 14) == Be32(dotDot + 14);
    if (!bothAgree && !equal)
        return false;
    if (nameKind)
        *nameKind = NameKindOf(data, bytes, a + b);
    return true;
}

bool CDFilesys::CheckDirectorySector(const quint8 *data, quint32 bytes, quint32 sector, quint32 *length,
                                     quint8 *nameKind)
{
    quint32 a, b;
    if (!DotRecords(data, bytes, &a, &b))
        return false;
    const quint8 *dot = data, *dotDot = data + a;
    // Unlike in the root, ".." names another directory here, so its sector only has to agree
    // between its two byte orders. "." must name this very sector, which is what marks it as the
    // directory's first.
    if (Le32(dot + 2) != sector || Be32(dot + 6) != sector || Le32(dotDot + 2) != Be32(dotDot + 6)
        || Le32(dot + 10) != Be32(dot + 14) || Le32(dotDot + 10) != Be32(dotDot + 14))
        return false;
    // Every sector that passes is counted by its name kind, also when the caller asks for neither
    // the length nor the kind.
    const quint8 kind = NameKindOf(data, bytes, a + b);
    (kind == 2 ? JolietDirectoryCount : IsoDirectoryCount) += 1;
    if (length)
        *length = Le32(dot + 10);
    if (nameKind)
        *nameKind = kind;
    return true;
}

void CDFilesys::StoreLocalTime(const QDateTime &utc, quint32 *hhmmss, quint32 *ddmmyyyy)
{
    // The zone's offset in force at that time. Asking the system for every
    // record costs a look at the zone file each time; the offset only
    // changes on quarter hours, and a disc's times lie close together.
    struct ZoneOffset
    {
        // A value no real time gives, so the first call looks the offset up.
        qint64 quarter = std::numeric_limits<qint64>::min();
        int seconds = 0;
    };
    // One cache per thread, so no lock is needed.
    thread_local ZoneOffset last;
    const qint64 secs = utc.toSecsSinceEpoch();
    // Rounds down for times before 1970 as well, where plain division would round towards zero: -1
    // gives (-1 - 899) / 900 = -1, and -901 gives -2. Otherwise the quarters on both sides of 1970
    // would share number 0.
    const qint64 quarter = secs >= 0 ? secs / 900 : (secs - 899) / 900;
    if (quarter != last.quarter) {
        last.quarter = quarter;
        last.seconds = utc.toLocalTime().offsetFromUtc();
    }
    // The shifted value still counts as UTC; only its clock and calendar digits are used. They are
    // packed as decimal numbers: 14:05:09 becomes 140509 and 7 March 2001 becomes 7032001.
    const QDateTime local = utc.addSecs(last.seconds);
    const QDate d = local.date();
    const QTime h = local.time();
    *hhmmss = quint32(h.hour() * 10000 + h.minute() * 100 + h.second());
    *ddmmyyyy = quint32(d.day() * 1000000 + d.month() * 10000 + d.year());
}

bool CDFilesys::ConvertRecordingTime(const quint8 *t, quint32 *hhmmss, quint32 *ddmmyyyy)
{
    // The year byte counts from 1900, so 101 is 2001. An unset date has month 0 and fails the
    // test, and the caller's values then stay as they were.
    const QDate date(1900 + t[0], t[1], t[2]);
    const QTime time(t[3], t[4], t[5]);
    if (!date.isValid() || !time.isValid())
        return false;
    // A signed count of quarter hours ahead of GMT, subtracted to reach UTC: 12:00 with offset 4
    // is 11:00 UTC.
    const int offsetQuarters = qint8(t[6]);
    StoreLocalTime(QDateTime(date, time, Qt::UTC).addSecs(-qint64(offsetQuarters) * 15 * 60), hhmmss, ddmmyyyy);
    return true;
}

std::u16string CDFilesys::RockRidgeName(const quint8 *area, quint32 bytes, int hops)
{
    QByteArray name;
    bool found = false;
    // True until a name piece without the continue flag has been read, so the first NM entry is
    // accepted and entries after the last piece are ignored.
    bool more = true;
    quint32 at = 0;
    quint32 ceBlock = 0, ceOffset = 0, ceLength = 0;
    while (at + 4 <= bytes) {
        const quint8 *e = area + at;
        const quint32 len = e[2];
        // Four bytes are the signature, length and version. A smaller length would stall the loop
        // or step into the middle of an entry, so the walk ends and keeps what it has.
        if (len < 4 || at + len > bytes)
            break;
        if (e[0] == 'N' && e[1] == 'M' && len >= 5 && more) {
            const quint8 flags = e[4];
            if (!(flags & 0x06)) { // not "." or ".."
                name.append(reinterpret_cast<const char *>(e + 5), int(len - 5));
                found = true;
            }
            more = (flags & 0x01) != 0;
        } else if (e[0] == 'C' && e[1] == 'E' && len >= 28) {
            // Only remembered here: the rest of this area is read first, because its name pieces
            // come before those in the continuation.
            ceBlock = Le32(e + 4);
            ceOffset = Le32(e + 12);
            ceLength = Le32(e + 20);
        } else if (e[0] == 'S' && e[1] == 'T') {
            break;
        }
        at += len;
    }
    // The continuation costs a disc read, so it is followed only while the name is absent or
    // unfinished. The hop limit ends areas that point at each other in a circle.
    if (ceLength && hops < kMaxContinuationHops && (!found || more)) {
        QByteArray block;
        // The area must lie inside one sector. Testing the offset first keeps the subtraction from
        // wrapping, and a sum of two disc values, which could overflow, is avoided.
        if (ceOffset < kDataSectorBytes && ceLength <= kDataSectorBytes - ceOffset && ReadDataSectors(ceBlock, 1, &block)) {
            const std::u16string rest =
                RockRidgeName(reinterpret_cast<const quint8 *>(block.constData()) + ceOffset, ceLength, hops + 1);
            if (!rest.empty())
                return FromQString(RockRidgeText(name)) + rest;
        }
    }
    return found ? FromQString(RockRidgeText(name)) : std::u16string();
}

std::u16string CDFilesys::RecordName(const quint8 *record, quint32 recordBytes, quint8 nameKind, bool rockRidge)
{
    const quint32 nameLength = record[32];
    if (33 + nameLength > recordBytes)
        return std::u16string();
    if (rockRidge) {
        // A pad byte follows names of even length so that the system use area starts at an even
        // offset: lengths 4 and 5 both lead to 38.
        const quint32 su = 33 + nameLength + ((nameLength & 1) ? 0 : 1);
        if (su >= recordBytes)
            return std::u16string();
        return RockRidgeName(record + su, recordBytes - su, 0);
    }
    QString name = nameKind == 2 ? Ucs2Be(record + 33, int(nameLength)) : Ansi(record + 33, int(nameLength));
    CutVersion(name);
    return FromQString(name);
}

void CDFilesys::WalkRecords(IsoVolumeBlock &volume, const QByteArray &data, quint32 ownExtent, quint32 parentId,
                            quint8 nameKind, bool rockRidge, int depth)
{
    const auto *bytes = reinterpret_cast<const quint8 *>(data.constData());
    const quint32 total = quint32(data.size());
    quint32 a, b;
    if (!DotRecords(bytes, total, &a, &b))
        return;
    // The first entry after "." and "..", which are not listed.
    quint32 at = a + b;
    while (at < total) {
        if (Stopped())
            return;
        // Records never cross a sector boundary, so a record starting at 2100 must end by 4096.
        const quint32 sectorEnd = (at / kDataSectorBytes + 1) * kDataSectorBytes;
        const quint32 len = bytes[at];
        if (len == 0 || len < kMinRecord || at + len > sectorEnd) {
            // The rest of this sector is padding (or damage): go on with
            // the next sector.
            at = sectorEnd;
            continue;
        }
        const quint8 *r = bytes + at;
        // Numbers are stored in both byte orders. The big-endian copy serves when the
        // little-endian one points into the system area or, for the size, is 0.
        quint32 extent = Le32(r + 2);
        if (extent < 16)
            extent = Be32(r + 6);
        quint32 size = Le32(r + 10);
        if (size == 0)
            size = Be32(r + 14);
        const quint8 nameLength = r[32];
        if (extent == 0 && size == 0 && nameLength == 0)
            return;
        DirectoryNode node;
        node.recordLength = quint8(len);
        node.extent = extent;
        node.size = size;
        std::memcpy(node.recordingTime, r + 18, 7);
        node.fileFlags = r[25];
        node.nameLength = nameLength;
        node.parentId = parentId;
        // Taken before the record is fully accepted, so skipped records use up ids and the
        // sequence can have gaps.
        node.id = NextEntryId++;
        // Advanced before the tests below, whose `continue` would otherwise meet the same record
        // again.
        at += len;
        if (nameLength == 0) {
            if (extent == 0)
                return;
            continue;
        }
        // A name running past its record is skipped, as is an entry that points back at the
        // directory being read.
        if (33u + nameLength > len || extent == ownExtent)
            continue;
        node.name = RecordName(r, len, nameKind, rockRidge);

        const bool folder = (node.fileFlags & 0x02) != 0;
        FoundEntry record = EntryOf(node, folder, volume.kind, SessionMode);
        // A file reaches no further than the disc: a size past its end has
        // no data behind the rest.
        const OpticalDriveRecord *drive = DriveInfo() ? DriveInfo()->SelectedDrive : nullptr;
        // The extent equals a disc sector only with 2048-byte blocks, so the cut is left out for
        // other block sizes; 0 is treated as 2048.
        if (!folder && drive && drive->DiscSectors && (volume.logicalBlockSize == 0 || volume.logicalBlockSize == 2048)) {
            // On a disc of 1000 sectors a file at 998 has 2 * 2048 = 4096 bytes behind it, and one
            // at or past 1000 has none.
            const quint64 behind = node.extent < drive->DiscSectors
                                       ? (drive->DiscSectors - node.extent) * kDataSectorBytes
                                       : 0;
            if (CutSizeToData(record, behind))
                node.size = quint32(record.size);
        }
        // The record is packed: its times are written through locals.
        quint32 timeLow = record.modifiedTimeLow;
        quint32 timeHigh = record.modifiedTimeHigh;
        if (ConvertRecordingTime(node.recordingTime, &timeLow, &timeHigh)) {
            record.modifiedTimeLow = timeLow;
            record.modifiedTimeHigh = timeHigh;
        }
        if (folder)
            ++gApp.FoundFolderCount;
        else
            ++gApp.FoundFileCount;
        ++gApp.FoundEntryCount;
        // A folder is handed on before ReadDirectory goes into it, so a parent comes before the
        // children that carry its id.
        if (Feed)
            AddDiscSessionItem(*Feed, record, node.name);
        EntryListed();
        if (!folder)
            gApp.FoundTotalBytes += node.size;
        else
            ReadDirectory(volume, node, nameKind, rockRidge, depth + 1);
    }
}

void CDFilesys::ReadDirectory(IsoVolumeBlock &volume, DirectoryNode &node, quint8 nameKind, bool rockRidge, int depth)
{
    if (depth > kMaxDepth || Stopped())
        return;
    // A directory naming one already read in this view (an ancestor among
    // them) is not walked again.
    if (m_viewSectors.contains(node.extent))
        return;
    // Widened to 64 bits because a size near 4 GiB would wrap when rounded up. Size 0 is still
    // read as one sector below, as the "." record may give a real length.
    const quint32 sectors = (quint64(node.size) + kDataSectorBytes - 1) / kDataSectorBytes;
    QByteArray data;
    if (!ReadDataSectors(node.extent, qMax<quint32>(sectors, 1), &data)) {
        ReportReadError(Tr("Directory "), node.extent);
        ++BrokenDirectoryCount;
        return;
    }
    quint32 length = 0;
    // Proves that the extent is the start of a directory before any record is trusted, and fetches
    // the length from ".".
    if (!CheckDirectorySector(reinterpret_cast<const quint8 *>(data.constData()), quint32(data.size()), node.extent,
                              &length, nullptr)) {
        ++BrokenDirectoryCount;
        return;
    }
    node.size = length;
    // The "." record knows the directory's real length: a folder taken
    // from the path table is first read as one sector only.
    const quint32 full = (quint64(length) + kDataSectorBytes - 1) / kDataSectorBytes;
    quint32 read = qMax<quint32>(sectors, 1);
    // For example, a listed size of 2048 with 6144 in "." makes `full` 3 against 1, and the
    // directory is read again whole. If that read fails, `read` keeps the old count and no further
    // sectors are marked.
    if (full > read && ReadDataSectors(node.extent, full, &data))
        read = full;
    // Marked before the walk below, so a descendant that names this directory is turned away at
    // once. m_viewSectors is emptied for each view, while VisitedSectors is not cleared between
    // views here.
    for (quint32 s = 0; s < read; ++s) {
        VisitedSectors.insert(node.extent + s);
        m_viewSectors.insert(node.extent + s);
    }
    WalkRecords(volume, data, node.extent, node.id, nameKind, rockRidge, depth);
}

void CDFilesys::ReadPathTableDirectories(IsoVolumeBlock &volume)
{
    // A copy, so the loop does not depend on the volume's list staying unchanged while directories
    // are read.
    const std::vector<PathTableNode> table = volume.PathTableEntries;
    for (size_t i = 1; i < table.size(); ++i) {
        if (Stopped())
            return;
        const PathTableNode &p = table[i];
        // Entry 1 is the root, so these are its direct children. Deeper folders are reached
        // through their parents' records and would be listed twice if taken from here as well.
        if (p.parentNumber != 1)
            continue;
        DirectoryNode node;
        node.extent = p.extent;
        // The path table holds no lengths. One sector is enough to reach ".", from which
        // ReadDirectory takes the real one.
        node.size = kDataSectorBytes;
        node.parentId = DiscVolumeIdCounter;
        node.id = NextEntryId++;
        node.name = p.name;
        ++gApp.FoundEntryCount;
        ++gApp.FoundFolderCount;
        FoundEntry record = EntryOf(node, true, volume.kind, SessionMode);
        if (Feed)
            AddDiscSessionItem(*Feed, record, node.name);
        EntryListed();
        ReadDirectory(volume, node, volume.kind, false, 1);
    }
    // Counts failures at any depth since ReadVolumeTree reset it, not just among the folders of
    // this loop.
    if (BrokenDirectoryCount)
        SearchBrokenDirectories(volume.kind);
}

void CDFilesys::ReadPathTable(IsoVolumeBlock &volume)
{
    const quint32 tableSectors = (quint64(volume.pathTableSize) + kDataSectorBytes - 1) / kDataSectorBytes;
    if (tableSectors == 0)
        return;
    QByteArray table;
    bool bigEndian = volume.pathTableMOnly;
    // The little-endian table is tried first; the big-endian one serves when that read fails or
    // when the volume is marked as having only that table.
    bool read = !bigEndian && ReadDataSectors(volume.pathTableL, tableSectors, &table);
    if (!read) {
        bigEndian = true;
        read = ReadDataSectors(volume.pathTableM, tableSectors, &table);
        if (!read)
            ReportReadError(Tr("Path table "), volume.pathTableM);
    }
    if (!read)
        return;
    const auto *t = reinterpret_cast<const quint8 *>(table.constData());
    const quint32 end = qMin<quint32>(volume.pathTableSize, quint32(table.size()));
    quint32 at = 0;
    quint16 number = 1;
    // The fixed part of an entry is 8 bytes. The limit on `number` keeps the 16-bit counter from
    // wrapping.
    while (at + 8 <= end && number < 0xFFFF) {
        const quint8 nameLength = t[at];
        const quint32 extent = bigEndian ? Be32(t + at + 2) : Le32(t + at + 2);
        const quint16 parent = bigEndian ? ReadBigEndian16(t + at + 6) : ReadLittleEndian16(t + at + 6);
        if (at == 0 && nameLength == 0 && extent == 0 && parent == 0)
            break;
        // Stops at the first damaged entry, since the next one cannot be located without its
        // length; the entries before it are kept.
        if (nameLength == 0 || at + 8 + nameLength > end)
            break;
        PathTableNode node;
        node.nameLength = nameLength;
        node.extent = extent;
        node.parentNumber = parent;
        // Numbered from 1 in table order, the numbering parentNumber refers to.
        node.entryNumber = number++;
        node.name = FromQString(volume.kind == 2 ? Ucs2Be(t + at + 8, nameLength) : Ansi(t + at + 8, nameLength));
        volume.PathTableEntries.push_back(std::move(node));
        // Names are padded to an even length: a 5-byte name takes 8 + 5 + 1 = 14 bytes.
        at += 8 + nameLength + (nameLength & 1);
    }
}

bool CDFilesys::ReadRoot(IsoVolumeBlock &volume, bool rockRidge)
{
    const quint32 rootExtent = volume.RootExtent();
    quint32 rootLength = Le32(volume.rootRecord + 10);
    if (rootLength == 0)
        rootLength = Be32(volume.rootRecord + 14);
    if (rootExtent == 0 || rootLength == 0)
        return false;
    const quint32 sectors = (quint64(rootLength) + kDataSectorBytes - 1) / kDataSectorBytes;
    QByteArray data;
    if (!ReadDataSectors(rootExtent, sectors, &data)) {
        ReportReadError(Tr("Root directory "), rootExtent);
        return false;
    }
    // Failing here lets ReadVolumeTree fall back on the path table. Once the root passes, the
    // result is true even if folders below it turn out broken.
    if (!CheckRootDirectorySector(reinterpret_cast<const quint8 *>(data.constData()), quint32(data.size()), rootExtent,
                                  nullptr))
        return false;
    for (quint32 s = 0; s < sectors; ++s) {
        VisitedSectors.insert(rootExtent + s);
        m_viewSectors.insert(rootExtent + s);
    }
    WalkRecords(volume, data, rootExtent, DiscVolumeIdCounter, volume.kind, rockRidge, 0);
    if (BrokenDirectoryCount)
        SearchBrokenDirectories(volume.kind);
    return true;
}

void CDFilesys::ReadVolumeTree(IsoVolumeBlock &volume, bool rockRidge)
{
    BrokenDirectoryCount = 0;
    FreeVolumeLists(volume);
    // Each view of a volume (ISO 9660 names, then Rock Ridge names) reads
    // the same directories again.
    m_viewSectors.clear();
    // Read before the root so the fallback is ready. The Rock Ridge view goes without it, because
    // the path table holds only the plain ISO names; if its root fails, the search below is what
    // remains.
    if (!rockRidge)
        ReadPathTable(volume);
    if (ReadRoot(volume, rockRidge))
        return;
    if (!volume.PathTableEntries.empty())
        ReadPathTableDirectories(volume);
    else
        SearchBrokenDirectories(volume.kind);
}
