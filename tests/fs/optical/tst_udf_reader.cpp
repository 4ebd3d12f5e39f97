// The UDF reader over discs of mkudffs, udfclient and genisoimage: trees
// against udfclient's listings, volume data against udfinfo, every file
// read back through its sector list against the source; packet-written
// discs with a VAT; edits no tool writes (a file in two extents through an
// allocation extent descriptor, a directory cut in two extents, a folder
// naming the root); and damaged descriptors.
#include "FakeOpticalDrives.h"
#include "FixtureRun.h"
#include "OpticalListings.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"
#include "fs/optical/QCDDVDScanThread.h"
#include "fs/optical/UDFileSys.h"
#include "fs/optical/VolumeDisc.h"
#include "disk/DriveList.h"
#include "disk/DriveRecords.h"
#include "disk/ImageVolumes.h"
#include "disk/SectorAccess.h"
#include "platform/DeviceEnumerators.h"
#include "platform/Platform.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "model/OpticalDiscNodes.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QSignalSpy>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

#include <cstring>
#include <memory>

namespace {

// Path below the volume -> (folder, size), from udfclient's "ls" blocks:
// the first block lists "/" (the volumes), the next ones `dirs` in order.
using KindListing = QMap<QString, QPair<bool, quint64>>;

// Each header line opens a new block, so an entry gets its folder from dirs[block - 1]: with {"/",
// "/dir1/"}, big.bin in block 2 becomes "/dir1/big.bin". The order of dirs must therefore follow
// the order of the listing's blocks. A file that can't be opened gives an empty listing, which
// callers have to tell from an empty tree.
KindListing UdfclientListing(const QString &path, const QStringList &dirs)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    KindListing listing;
    int block = -1;
    // Captures the kind letter, the size and the name. The name runs to the end of the line, so
    // names with spaces stay whole, and the two numbers before the size may be negative.
    static const QRegularExpression line(QStringLiteral("^([d-])\\S+\\s+-?\\d+\\s+-?\\d+\\s+(\\d+)\\s+(.+)$"));
    for (const QByteArray &raw : f.readAll().split('\n')) {
        const QString l = QString::fromUtf8(raw);
        if (l.contains(QLatin1String("Directory listing of"))) {
            ++block;
            continue;
        }
        const auto m = line.match(l);
        // Block 0 is the list of volumes and has no folder in dirs; a block past the last one
        // would index outside dirs.
        if (block < 1 || block > dirs.size() || !m.hasMatch())
            continue;
        const QString name = m.captured(3);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        listing.insert(dirs[block - 1] + name, {m.captured(1) == QLatin1String("d"), m.captured(2).toULongLong()});
    }
    return listing;
}

// The model's entries below the volume node `top`.
KindListing ModelKinds(quint32 top, bool sizes)
{
    // Parents are looked up by id, so the result doesn't depend on whether a folder comes before
    // or after its children in the found list.
    QHash<quint32, const FoundEntry *> byId;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        byId.insert(e->id, e);
    KindListing listing;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->id < 501)
            continue;
        QString path = EntryName(e);
        const FoundEntry *p = byId.value(e->parentId);
        // Climbs to the first ancestor with an id below 501, which is a volume node and not a
        // folder. The entry counts only if that ancestor is `top`, so the trees of several volumes
        // in one model stay apart; a parent id with no entry ends the climb with null and drops
        // the entry.
        for (; p && p->id >= 501; p = byId.value(p->parentId))
            path = EntryName(p) + QLatin1Char('/') + path;
        if (!p || p->id != top)
            continue;
        listing.insert(QLatin1Char('/') + path, {IsFolderEntry(*e), sizes ? e->size : 0});
    }
    return listing;
}

// The value stays text, and callers compare numbers as strings. The '=' is part of the match, so a
// key that merely begins a longer key does not match it. A missing file or key gives an empty
// string.
QString UdfinfoValue(const QString &path, const QString &key)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &raw : f.readAll().split('\n'))
        if (raw.startsWith(key.toLatin1() + '='))
            return QString::fromUtf8(raw.mid(key.size() + 1));
    return {};
}

// The "start=" of udfinfo's line of `type`.
quint32 UdfinfoStart(const QString &path, const QString &type)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The number begins after the 6 characters of "start=" and ends at the first comma: with the
    // comma at index 8, mid(6, 2) yields two digits such as "96". A type that isn't reported gives
    // 0, the same value as a missing file.
    for (const QByteArray &raw : f.readAll().split('\n'))
        if (raw.endsWith("type=" + type.toLatin1()) && raw.startsWith("start="))
            return raw.mid(6, raw.indexOf(',') - 6).toUInt();
    return 0;
}

// The first volume node of the kind in list order, which is the main session's where a disc has
// several. Volume ids begin at 201, so 0 can stand for "none" and callers test the result
// directly.
quint32 VolumeNode(quint8 kind)
{
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->id >= 201 && e->id < 500 && OpticalNodeKindOf(*e) == kind)
            return e->id;
    return 0;
}

const FoundEntry *EntryById(quint32 id)
{
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->id == id)
            return e;
    return nullptr;
}

// Builds paths the way ModelKinds does, so a key from there finds its entry here. The map is
// rebuilt on each call, and the result is null when the path doesn't exist below `top`.
const FoundEntry *EntryAt(quint32 top, const QString &path)
{
    QHash<quint32, const FoundEntry *> byId;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        byId.insert(e->id, e);
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->id < 501)
            continue;
        QString p = EntryName(e);
        const FoundEntry *up = byId.value(e->parentId);
        for (; up && up->id >= 501; up = byId.value(up->parentId))
            p = EntryName(up) + QLatin1Char('/') + p;
        if (up && up->id == top && QLatin1Char('/') + p == path)
            return e;
    }
    return nullptr;
}

// Recomputes the checksum of the 16-byte descriptor tag at `at`: the sum of its bytes modulo 256,
// leaving out byte 4, which holds the checksum itself. Call it after the last change to the tag,
// or the reader meets a bad checksum instead of the damage a test wants to show it.
void Seal(QByteArray &sector, int at)
{
    auto *d = reinterpret_cast<quint8 *>(sector.data()) + at;
    quint8 sum = 0;
    for (int i = 0; i < 16; ++i)
        if (i != 4)
            sum = quint8(sum + d[i]);
    d[4] = sum;
}

// Descriptor fields are little-endian and may lie at odd offsets within the sector. The sector
// must already reach past the field; nothing is grown here.
void Put32(QByteArray &sector, int at, quint32 v) { qToLittleEndian<quint32>(v, sector.data() + at); }
void Put16(QByteArray &sector, int at, quint16 v) { qToLittleEndian<quint16>(v, sector.data() + at); }

} // namespace

// Most tests go through Insert, which puts an image into gApp as the current disc, then Scan,
// which fills the model with the real scan thread, and then compare the found list with the
// reports of other tools. RunDirect is the second way in: it runs the UDF reader alone over an
// image with replaced sectors. The model, the drive and the reader are global state in gApp, so
// init and cleanup bracket each data row.
class TstUdfReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // gApp and the sector reader are given plain pointers to this object, so it has to outlive
    // them; see the order in cleanup.
    std::unique_ptr<CCDInfo> m_info;
    FoundTreeFeed m_page;

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    // Makes `image` the disc of a fake drive sr0 and the selected drive of the program. Returns
    // null when no drive was enumerated or the image can't be opened. The sessions hang on the
    // returned record, so it is valid only until m_info is replaced or reset.
    OpticalDriveRecord *Insert(const QString &image)
    {
        {
            fakes::FakeOpticalDrives drives;
            drives.Add(QStringLiteral("sr0"), Image(image));
            m_info = std::make_unique<CCDInfo>();
            m_info->EnumerateOpticalDrives();
        }
        OpticalDriveRecord *drive = m_info->DriveListHead;
        if (!drive)
            return nullptr;
        QString error;
        auto device = platform::DiscImageDevice::Open(Image(image), &error);
        if (!device)
            return nullptr;
        // gApp takes ownership of the open image. This comes after both checks, so a failed Insert
        // doesn't leave a new device without its drive record.
        gApp.OpticalDriveHandle = std::move(device);
        m_info->SelectedDrive = drive;
        gApp.OpticalDriveInfo = m_info.get();
        gApp.ScannedOpticalDrive = drive;
        return drive;
    }

    // Runs a whole scan and waits for it. The spy records signals in the thread that emits them,
    // so no event loop is needed while this thread blocks in wait(). Success means exactly one end
    // signal, its first argument true, and the UDF reader already gone from gApp.
    bool Scan()
    {
        // The sector reader of an earlier scan is replaced. The new one stays in gApp after the
        // scan because ReadBack reads through it and uses the extent lists the scan left behind.
        delete gApp.CdReader;
        gApp.CdReader = new CDFilesys(m_info.get());
        gApp.CdReader->Feed = &m_page;
        QCDDVDScanThread thread;
        QSignalSpy ended(&thread, &ReaderThread::ShowRootChildItems);
        thread.StartScan(1);
        thread.wait();
        return ended.count() == 1 && ended.first().first().toBool() && !gApp.UdfReader;
    }

    // The bytes of `e` read back through the sector reader.
    QByteArray ReadBack(const FoundEntry &e)
    {
        CDFilesys *reader = gApp.CdReader;
        // Either of the bits 0x30 means the file's data lies inside its own file entry, so one
        // read brings all of it to the front of the buffer. Bit 0x40, used below, marks a file in
        // several extents.
        const bool embedded = (e.detailFlags & 0x30) != 0;
        QByteArray out;
        QByteArray buffer(int(kRawSectorBytes), '\0');
        auto *b = reinterpret_cast<quint8 *>(buffer.data());
        if (embedded) {
            if (!reader->ReadSectors(quint32(e.location), 1, b, 1, 0, kTrackMode1))
                return {};
            return buffer.left(int(e.size));
        }
        // The file begins sectorOffset bytes into its first sector.
        const qint64 offset = e.sectorOffset;
        // The offset is added to the size so that the list reaches the file's last byte. With 600
        // bytes beginning 1536 bytes into a sector, 2136 bytes are needed, which is two sectors;
        // the size alone would give one and cut the file short.
        for (quint32 sector :
             reader->BuildSectorList(quint32(e.location), qint64(e.size) + offset, e.detailFlags & 0x40, 0)) {
            if (!reader->ReadSectors(sector, 1, b, 0, 0, kTrackMode1))
                return {};
            out.append(buffer.constData(), int(kDataSectorBytes));
        }
        // Whole sectors were collected, so both the bytes before the file and the rest of its last
        // sector are dropped here. Leaving either in would change the digest.
        return out.mid(int(offset), int(e.size));
    }

    // Each line has 64 hex digits, two separator characters and then the name, so the name begins
    // at 66 and shorter lines, such as the empty one after the last line break, are skipped. The
    // keys are file names as written there, which the tests look up by the entry's bare name.
    QHash<QString, QByteArray> SourceDigests()
    {
        QHash<QString, QByteArray> digests;
        QFile f(Image(QStringLiteral("src.sha256")));
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &raw : f.readAll().split('\n'))
                if (raw.size() > 66)
                    digests.insert(QString::fromUtf8(raw.mid(66)), raw.left(64));
        return digests;
    }

    // A direct run of the reader over `image` with sectors of `patches`
    // in place of the image's; only counts, no model.
    struct DirectRun
    {
        // The entry count includes the volume node: dvd201.iso gives 64, made of the volume node,
        // dir1 and 62 files.
        quint32 entries = 0, files = 0, folders = 0;
        quint32 rootEntry = 0, rootDir = 0, partitionStart = 0;
        // Ties a directory's entry sector to the sectors of its identifiers; damagedDescriptors
        // uses it to find which sectors of dir1 to change.
        std::vector<UdfDirExtent> extents;
    };
    // Works without a scan thread, a device or gApp.CdReader. Keys of `patches` are 2048-byte
    // sector numbers, and each value must be a full sector, or what follows it in the same read
    // would shift. `drive` may change the drive record before the scan starts, and `onText` gets
    // the reader's progress texts. An image that can't be opened gives all zeros.
    DirectRun RunDirect(const QString &image, const QHash<quint32, QByteArray> &patches,
                        const std::function<void(OpticalDriveRecord &)> &drive = {},
                        const std::function<void(const QString &)> &onText = {})
    {
        QFile file(Image(image));
        DirectRun result;
        if (!file.open(QIODevice::ReadOnly))
            return result;
        CCDInfo info;
        OpticalDriveRecord record;
        if (drive)
            drive(record);
        info.SelectedDrive = &record;
        CDFilesys reader(&info);
        reader.Info = onText;
        // The replacement is looked up before the file is touched, so the image on disk stays
        // unchanged. A sector past the end of the file, or a short one, fails the whole read.
        reader.ReadBlocks = [&](quint32 first, quint32 count, QByteArray *out) {
            out->clear();
            for (quint32 s = first; s < first + count; ++s) {
                if (patches.contains(s)) {
                    out->append(patches.value(s));
                    continue;
                }
                if (!file.seek(qint64(s) * 2048))
                    return false;
                const QByteArray one = file.read(2048);
                if (one.size() != 2048)
                    return false;
                out->append(one);
            }
            return true;
        };
        // No drive is enumerated here, so the one session the UDF reader needs is made by hand. It
        // covers the whole file, and SessionEnd is one past the last sector.
        reader.ScanSessions.push_back(std::make_unique<ScanSessionRecord>());
        reader.CurrentScanSession = reader.ScanSessions.back().get();
        DiscSessionRecord &session = reader.CurrentScanSession->Session;
        session.SessionEnd = quint32(file.size() / 2048);
        session.SessionState = 3;
        // The counters are global and keep the numbers of an earlier run. Without the reset the
        // second run of a test would report the sum of both.
        gApp.FoundEntryCount = gApp.FoundFileCount = gApp.FoundFolderCount = 0;
        UDFileSys udf;
        udf.RunScan(&reader);
        result.entries = gApp.FoundEntryCount;
        result.files = gApp.FoundFileCount;
        result.folders = gApp.FoundFolderCount;
        result.rootEntry = udf.RootEntryLocation;
        result.rootDir = udf.RootDirLocation;
        result.partitionStart = udf.PartitionStart;
        // Copied out because the reader is destroyed at the end of this function.
        result.extents = udf.DirectoryExtents;
        info.FreeDriveList();
        return result;
    }

    // Gives a private copy of an unpatched sector, which tests change and hand back to RunDirect
    // as a patch. It is empty if the image can't be opened.
    QByteArray Sector(const QString &image, quint32 sector)
    {
        QFile file(Image(image));
        if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(sector) * 2048))
            return {};
        return file.read(2048);
    }

private slots:
    // The images are made once for all tests. A skip here skips every test function, so a machine
    // without the needed tools reports a skip and not failures.
    void initTestCase()
    {
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_udf_fixtures.sh"), {m_dir.path()}, 120000, &error))
            QSKIP(qPrintable(error));
    }
    void init() { ResetDiscModel(m_page); }
    // Runs after every data row, also after a failed check, so tests may return early without
    // freeing anything of the scan. The scan is released before m_info goes, because the sector
    // reader was built on that object.
    void cleanup()
    {
        ReleaseDiscScan();
        m_info.reset();
        ClearFoundModel();
        ClearFileTypeView(m_page);
    }

    void treeMatchesUdfclient_data();
    void treeMatchesUdfclient();
    void vatVolumes_data();
    void vatVolumes();
    void folderNamingTheRoot();
    void olderSessions();
    void damagedDescriptors_data();
    void damagedDescriptors();
    void stopEndsTheWalk();
    void revisionTexts_data();
    void revisionTexts();
    void names();
    void blockSizes_data();
    void blockSizes();
    void anchorOfOtherBlocksAtTheEnd_data();
    void anchorOfOtherBlocksAtTheEnd();
    void extentListsInDiscSectors_data();
    void extentListsInDiscSectors();
    void udfVolumeOfADisk_data();
    void udfVolumeOfADisk();

private:
    bool MakeBlockSizes();
    // The scanned volume of udf<blockBytes>.img against the fixture's
    // udfinfo report, udfclient listing and source files.
    void CompareWithBlockSizeFixture(const OpticalDriveRecord &drive, quint32 blockBytes);
    int m_blockSizesMade = -1;
};

void TstUdfReader::treeMatchesUdfclient_data()
{
    // `image` and `listing` differ for the edited images: these are compared with the reports of
    // the disc they were made from, because an edit changes where things lie and not what the tree
    // shows. `dirs` names the folders in the order of the listing's blocks.
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("listing");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("dirs");
    QTest::addColumn<bool>("folderSizes");
    QTest::addColumn<bool>("bridge");
    QTest::addColumn<QString>("metadata"); // the revision of a metadata-partition edit
    const QStringList dvdDirs{"/", "/dir1/"};
    QTest::newRow("dvd 2.01") << "dvd201.iso" << "dvd201" << "BIGDVD" << dvdDirs << true << false << QString();
    QTest::newRow("hd 1.02") << "hd102.iso" << "hd102" << "HD102" << dvdDirs << true << false << QString();
    QTest::newRow("cdrw 1.50, sparable map") << "cdrw150.iso" << "cdrw150" << "CDRW150" << dvdDirs << true << false << QString();
    QTest::newRow("bridge, genisoimage -udf")
        << "bridge.iso" << "bridge" << "BRIDGE" << QStringList{"/", "/docs/", "/docs/deeper/"} << true << true << QString();
    // big.bin in two extents, the second through a continuation descriptor.
    QTest::newRow("fragmented file") << "fragment.iso" << "dvd201" << "BIGDVD" << dvdDirs << true << false << QString();
    // big.bin's entry claims 2^40 bytes: listed as its extents' 300000, marked.
    QTest::newRow("size past the extents") << "oversize.iso" << "dvd201" << "BIGDVD" << dvdDirs << true << false << QString();
    // dir1's second extent elsewhere: an identifier cut by the extent end.
    QTest::newRow("directory in two extents") << "splitdir.iso" << "dvd201" << "BIGDVD" << dvdDirs << false << false << QString();
    // File set, entries and folders only through the metadata file's map.
    QTest::newRow("metadata partition, one extent")
        << "meta1.iso" << "dvd201" << "BIGDVD" << dvdDirs << true << false << QString("2.50");
    QTest::newRow("metadata partition, two extents apart")
        << "meta2.iso" << "dvd201" << "BIGDVD" << dvdDirs << true << false << QString("2.50");
}

// The volume node, every name, kind and size against udfclient, the counts
// against udfinfo, the descriptor and partition places written back into
// the session, and every file's bytes read back equal to the source.
void TstUdfReader::treeMatchesUdfclient()
{
    QFETCH(QString, image);
    QFETCH(QString, listing);
    QFETCH(QString, label);
    QFETCH(QStringList, dirs);
    QFETCH(bool, folderSizes);
    QFETCH(bool, bridge);
    QFETCH(QString, metadata);
    OpticalDriveRecord *drive = Insert(image);
    QVERIFY(drive);
    // The UDF volume has to be recognised when the drive is enumerated, before any scan has run.
    QVERIFY(drive->Sessions && drive->Sessions->UdfFound);
    QVERIFY(Scan());

    const quint32 volume = VolumeNode(OpticalUdf);
    QVERIFY(volume);
    const FoundEntry *node = EntryById(volume);
    QCOMPARE(EntryName(node), label);
    // A bridge disc carries the same files under two file systems, and its ISO 9660 node must have
    // been made first. The other discs must not show such a node at all.
    if (bridge)
        QVERIFY(VolumeNode(OpticalIso9660) && VolumeNode(OpticalIso9660) < volume);
    else
        QVERIFY(!VolumeNode(OpticalIso9660));

    KindListing expected = UdfclientListing(Image(listing + ".ls"), dirs);
    // A missing listing and a scan that found nothing are both empty and would compare equal.
    QVERIFY(!expected.isEmpty());
    // The hidden file of a rewritable disc's defective blocks: udfclient
    // leaves it out, udfinfo counts it.
    if (listing == "cdrw150")
        expected.insert("/Non-Allocatable Space", {false, 0});
    // Where folder sizes don't count they are zeroed on both sides, so a folder is still compared
    // by name and kind.
    if (!folderSizes)
        for (auto it = expected.begin(); it != expected.end(); ++it)
            if (it.value().first)
                it.value().second = 0;
    KindListing ours = ModelKinds(volume, true);
    if (!folderSizes)
        for (auto it = ours.begin(); it != ours.end(); ++it)
            if (it.value().first)
                it.value().second = 0;
    QCOMPARE(ours, expected);

    const QString info = Image(listing + ".udfinfo");
    const DiscSessionRecord *session = drive->Sessions;
    if (QFile::exists(info)) {
        int files = 0, folders = 0;
        for (const auto &v : ours)
            v.first ? ++folders : ++files;
        QCOMPARE(QString::number(files), UdfinfoValue(info, "numfiles"));
        // udfinfo counts the root as a directory, while the model shows it as the volume node and
        // not as a folder. For dvd201 the one folder dir1 therefore stands against 2.
        QCOMPARE(QString::number(folders + 1), UdfinfoValue(info, "numdirs"));
        // The report describes the disc before the edit, so a metadata-partition image brings its
        // own expected revision. The report's places hold for the edited images too; they can be
        // compared directly as the blocks here are as large as the disc's sectors.
        QCOMPARE(session->UdfRevisionText, metadata.isEmpty() ? UdfinfoValue(info, "udfrev") : metadata);
        QCOMPARE(session->UdfDescriptorStart, UdfinfoStart(info, "MVDS"));
        QCOMPARE(session->UdfPartitionStart, UdfinfoStart(info, "PSPACE"));
        QCOMPARE(quint32(node->location), session->UdfDescriptorStart);
    }
    QVERIFY(session->UdfRootEntryLocation);
    QCOMPARE(session->UdfVirtual, 0u);
    QCOMPARE(session->UdfMetadata, metadata.isEmpty() ? 0u : 1u);

    // Every file back through its sector list.
    const QHash<QString, QByteArray> digests = SourceDigests();
    int compared = 0, embedded = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        // Leaves out files without a source, such as "/Non-Allocatable Space". The check of the
        // kind keeps a bridge disc's ISO 9660 copies out, which have the same names but were not
        // read by the UDF reader.
        if (e->id < 501 || IsFolderEntry(*e) || !digests.contains(EntryName(e)) || OpticalNodeKindOf(*e) != OpticalUdf)
            continue;
        const QByteArray bytes = ReadBack(*e);
        QVERIFY2(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex() == digests.value(EntryName(e)),
                 qPrintable(EntryName(e)));
        embedded += (e->detailFlags & 0x30) == 0x10;
        ++compared;
    }
    // The loop above passes when no name matches at all, so a minimum of compared files is
    // required.
    QVERIFY(compared >= 2);
    const FoundEntry *big = EntryAt(volume, bridge ? "/docs/big.bin" : "/dir1/big.bin");
    QVERIFY(big);
    QCOMPARE(big->size, quint64(300000));
    // The size is 300000 in every row, also where the entry claims 2^40 bytes, so only this mark
    // tells the oversized entry from a sound one.
    QCOMPARE(bool(big->entryFlags & kEntrySizeBeyondData), image == "oversize.iso");
    // Written by this run: the modification date lies in these years.
    QVERIFY(big->modifiedTimeHigh % 10000 >= 2020 && big->modifiedTimeHigh / 1000000 >= 1);
    const bool fragmented = image == "fragment.iso";
    QCOMPARE(bool(big->detailFlags & 0x40), fragmented);
    if (fragmented) {
        // big.bin is the one file of the fixture in several extents, so there must be exactly one
        // node. Its key is the file's first sector, which is how the sector reader gets from a
        // found entry to its extent list.
        const DiscExtentNode *n = m_info->ExtentListHead;
        QVERIFY(n && !n->Next);
        QCOMPARE(n->FileKey, quint32(big->location));
        QCOMPARE(n->ExtentCount, 2u);
        QCOMPARE(n->TotalLength, quint64(300000));
    } else {
        // A file in one piece needs no extent list; a node here would mean that the reader took a
        // contiguous file for a fragmented one.
        QVERIFY(!m_info->ExtentListHead);
    }
    if (!bridge) {
        QVERIFY(embedded >= 60); // udfclient keeps the small files in their entries
        // ... and the root's identifiers in the root's entry.
        QCOMPARE(session->UdfRootDirLocation, session->UdfRootEntryLocation);
    }
}

void TstUdfReader::vatVolumes_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("label");
    QTest::newRow("cdr 1.50 (trailing identifier)") << "vat150" << "VAT150";
    QTest::newRow("cdr 2.01 (2.00 header)") << "vat201" << "VAT201";
    QTest::newRow("bdr 2.50 (2.00 header, extended entries)") << "vat250" << "VAT250";
}

// The VAT found at the end of the open track; the root from it.
void TstUdfReader::vatVolumes()
{
    QFETCH(QString, image);
    QFETCH(QString, label);
    OpticalDriveRecord *drive = Insert(image + ".iso");
    QVERIFY(drive);
    QVERIFY(Scan());
    const quint32 volume = VolumeNode(OpticalUdf);
    QVERIFY(volume);
    const FoundEntry *node = EntryById(volume);
    QCOMPARE(EntryName(node), label);
    const DiscSessionRecord *session = drive->Sessions;
    const QString info = Image(image + ".udfinfo");
    QCOMPARE(session->SessionState, quint8(1)); // the layout leaves the track open
    QCOMPARE(session->UdfVirtual, 1u);
    QCOMPARE(session->UdfRevisionText, UdfinfoValue(info, "udfrev"));
    QCOMPARE(session->UdfDescriptorStart, UdfinfoStart(info, "MVDS"));
    QCOMPARE(session->UdfPartitionStart, UdfinfoStart(info, "PSPACE"));
    const quint32 last = quint32(QFileInfo(Image(image + ".iso")).size() / 2048) - 1;
    // The table's entry is expected in the very last sector of the image: for a file of N sectors
    // that is N - 1.
    QCOMPARE(session->UdfVatLocation, last);
    // The root's entry is a directory entry the VAT names.
    const QByteArray root = Sector(image + ".iso", session->UdfRootEntryLocation);
    const quint16 tag = ReadLittleEndian16(root.constData());
    // Tag 261 is a file entry and 266 an extended one; a root may be either. Byte 27 is the file
    // type in the entry's ICB tag, where 4 means a directory.
    QVERIFY(tag == 261 || tag == 266);
    QCOMPARE(quint8(root.at(27)), quint8(4));
    // These volumes hold no files, so the root must be found and read without adding anything
    // below the volume node.
    QVERIFY(ModelKinds(volume, false).isEmpty());
}

// dir1's first identifier names the root as a folder: listed, not walked.
void TstUdfReader::folderNamingTheRoot()
{
    QVERIFY(Insert("ancestor.iso"));
    QVERIFY(Scan());
    const quint32 volume = VolumeNode(OpticalUdf);
    const KindListing ours = ModelKinds(volume, false);
    KindListing expected = UdfclientListing(Image("dvd201.ls"), {"/", "/dir1/"});
    // Only the number of entries can agree: the edit replaced one identifier of dir1, so that
    // entry's kind differs from the listing.
    QCOMPARE(ours.size(), expected.size());
    int loops = 0;
    for (auto it = ours.begin(); it != ours.end(); ++it)
        if (it.key().startsWith("/dir1/") && it.value().first) {
            ++loops;
            // If the walk entered this folder, the root's own entries would show up below it, and
            // dir1 again among them.
            for (const QString &k : ours.keys())
                QVERIFY2(!k.startsWith(it.key() + "/"), qPrintable(k));
        }
    QCOMPARE(loops, 1);
}

// A rewritable disc whose sector 15 names a history chain: the session the
// chain names is an " [Old]" volume, the one the pointer's length names a
// " [Missing]" one, each with its own tree and its places recorded.
void TstUdfReader::olderSessions()
{
    OpticalDriveRecord *drive = Insert("sessions.iso");
    QVERIFY(drive);
    QVERIFY(drive->PointerMarkerFound);
    QCOMPARE(drive->PointerLocation, 24u);
    QCOMPARE(drive->PointerLength, 320000u);
    QVERIFY(Scan());
    QStringList captions;
    QList<quint32> volumes;
    // List order matters from here on: the main volume comes first, then the old one, then the
    // missing one, and the comparisons below use volumes[1] and volumes[2] by that order.
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->id >= 201 && e->id < 500 && OpticalNodeKindOf(*e) == OpticalUdf) {
            captions << EntryName(e);
            volumes << e->id;
        }
    QCOMPARE(captions.join("|"), QStringLiteral("BIGDVD|HD102 [Old]|CDRW150 [Missing]"));
    const DiscSessionRecord *session = drive->Sessions;
    QCOMPARE(session->UdfDescriptorStart, 96u);
    // Each session has its descriptors 96 sectors after its base, like the main one: 163840 + 96 =
    // 163936 and 320000 + 96 = 320096, where 320000 is the pointer's length checked above. The
    // slot after the last older session stays 0.
    QCOMPARE(session->UdfOldDescriptorStarts[0], 163936u);
    QCOMPARE(session->UdfOldDescriptorStarts[1], 320096u);
    QCOMPARE(session->UdfOldDescriptorStarts[2], 0u);
    QCOMPARE(session->UdfOldRevisionTexts[0], QStringLiteral("1.02"));
    QCOMPARE(session->UdfOldRevisionTexts[1], QStringLiteral("1.50"));
    // The main session's fields stay those of the main session.
    QCOMPARE(session->UdfRevisionText, QStringLiteral("2.01"));
    QCOMPARE(session->UdfPartitionStart, 257u);
    const QStringList dirs{"/", "/dir1/"};
    QCOMPARE(ModelKinds(volumes[1], true), UdfclientListing(Image("hd102.ls"), dirs));
    KindListing missing = UdfclientListing(Image("cdrw150.ls"), dirs);
    missing.insert("/Non-Allocatable Space", {false, 0});
    QCOMPARE(ModelKinds(volumes[2], true), missing);
    // The older sessions' files come from their own places.
    const QHash<QString, QByteArray> digests = SourceDigests();
    for (quint32 v : {volumes[1], volumes[2]}) {
        const FoundEntry *big = EntryAt(v, "/dir1/big.bin");
        // The older sessions begin at 163840 and 320000, so a place above 160000 shows that the
        // file was not taken from the main session in front of them.
        QVERIFY(big && big->location > 160000);
        QCOMPARE(QCryptographicHash::hash(ReadBack(*big), QCryptographicHash::Sha256).toHex(), digests.value("big.bin"));
        const FoundEntry *small = EntryAt(v, "/dir1/f_7.txt");
        // big.bin is read through its sectors and f_7.txt from inside its entry, so both ways of
        // storing a file are tried in an older session.
        QVERIFY(small && (small->detailFlags & 0x30) == 0x10);
        QCOMPARE(QCryptographicHash::hash(ReadBack(*small), QCryptographicHash::Sha256).toHex(), digests.value("f_7.txt"));
    }
}

void TstUdfReader::damagedDescriptors_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<int>("minEntries");
    QTest::addColumn<int>("maxEntries");
    // The volume node, dir1 and 62 files when whole.
    QTest::newRow("sound") << "none" << 64 << 64;
    QTest::newRow("anchor pointing to itself") << "anchor" << 0 << 0;
    // Only the volume node is left when the root's entry can't be used, because its identifiers
    // are reached through that entry.
    QTest::newRow("root EA length past the sector") << "rootEa" << 1 << 1;
    QTest::newRow("dir1 AD length past the sector") << "dirAd" << 3 << 64;
    QTest::newRow("dir1 AD length not a multiple") << "dirAdOdd" << 3 << 64;
    // The third identifier is the damaged one. The one file read before it makes 3 entries with
    // the volume node and dir1, so 3 means the directory ended at the damage. The upper bound of
    // 63 means that at least the damaged identifier is missing.
    QTest::newRow("identifier L_IU past the directory") << "liu" << 3 << 63;
    QTest::newRow("identifier L_FI past the directory") << "lfi" << 3 << 63;
    QTest::newRow("bad tag checksum ends the directory") << "checksum" << 3 << 63;
    // The identifier's length comes from its own fields, not the CRC length.
    QTest::newRow("identifier CRC length past the sector") << "crc" << 64 << 64;
    QTest::newRow("history entry of length 0") << "history0" << 64 << 64;
    // Reading the session a second time would list its entries again and raise the count above 64.
    QTest::newRow("history chain naming this session again") << "historyLoop" << 64 << 64;
}

// Damage gives a partial result and ends: no hang, nothing read out of
// bounds (the ASan build runs this too).
void TstUdfReader::damagedDescriptors()
{
    QFETCH(QString, what);
    QFETCH(int, minEntries);
    QFETCH(int, maxEntries);
    const QString image = "dvd201.iso";
    // The sound run comes first for two reasons: it supplies the sectors to damage, and it proves
    // the full count that the rows' ranges are measured against.
    const DirectRun sound = RunDirect(image, {});
    QCOMPARE(sound.entries, 64u);
    QCOMPARE(sound.files, 62u);
    // The disc has two directories, the root and dir1, so an extent whose entry isn't the root's
    // belongs to dir1.
    quint32 dirEntry = 0;
    for (const UdfDirExtent &e : sound.extents)
        if (e.entrySector != sound.rootEntry)
            dirEntry = e.entrySector;
    QVERIFY(dirEntry);
    quint32 dirData = 0;
    for (const UdfDirExtent &e : sound.extents)
        if (e.entrySector == dirEntry)
            dirData = e.firstSector;

    QHash<quint32, QByteArray> patches;
    std::function<void(OpticalDriveRecord &)> drive;
    if (what == "anchor") {
        QByteArray a = Sector(image, 256);
        // Offsets 20 and 28 hold the places of the main and the reserve descriptor sequence. Both
        // now name sector 256, the anchor itself, so neither leads to a volume.
        Put32(a, 20, 256);
        Put32(a, 28, 256);
        Seal(a, 0);
        patches.insert(256, a);
        // The backward search finds the end anchors: damage them too.
        const quint32 end = quint32(QFileInfo(Image(image)).size() / 2048);
        for (quint32 s : {end - 1, end - 257})
            patches.insert(s, a);
    } else if (what == "rootEa") {
        QByteArray r = Sector(image, sound.rootEntry);
        // The length of the extended attributes is at 208 in an extended file entry and at 168 in
        // a plain one; both are set, so the root's kind needn't be known. The value is chosen to
        // tempt a 32-bit sum: 0xFFFFFFF0 plus the 176 bytes before the attributes of a plain entry
        // wraps to 160, which looks in range.
        Put32(r, 208, 0xFFFFFFF0u);
        Put32(r, 168, 0xFFFFFFF0u);
        Seal(r, 0);
        patches.insert(sound.rootEntry, r);
    } else if (what == "dirAd" || what == "dirAdOdd") {
        QByteArray r = Sector(image, dirEntry);
        const bool extended = ReadLittleEndian16(r.constData()) == 266;
        // The length of the allocation descriptors is at 212 or 172, depending on the kind of
        // entry. 0x7FFFFFFF reaches far past the sector, while 17 leaves one byte over whether the
        // descriptors take 8 or 16 bytes.
        Put32(r, extended ? 212 : 172, what == "dirAd" ? 0x7FFFFFFFu : 17u);
        Seal(r, 0);
        patches.insert(dirEntry, r);
    } else if (what == "liu" || what == "lfi" || what == "checksum" || what == "crc") {
        QByteArray d = Sector(image, dirData);
        // The third identifier of dir1 (after the parent and one more).
        int r = 0;
        // An identifier takes 38 bytes plus the implementation use (length at 36) plus the name
        // (length at 19), rounded up to a multiple of 4. A parent without a name gives (38 + 0 + 0
        // + 3) & ~3 = 40, and one with an 8-byte name gives 48, so the third would begin at 88.
        for (int n = 0; n < 2; ++n) {
            const auto *f = reinterpret_cast<const quint8 *>(d.constData()) + r;
            r += int((38 + ReadLittleEndian16(f + 36) + f[19] + 3) & ~3);
        }
        // A name length of 255 could still lie inside the directory, so the "lfi" case also sets
        // the implementation use to 4000, which makes an identifier of 4296 bytes. The "liu" case
        // needs only its one field, with 65535.
        if (what == "liu")
            Put16(d, r + 36, 0xFFFF);
        else if (what == "lfi")
            d[r + 19] = char(0xFF), Put16(d, r + 36, 4000);
        else if (what == "crc")
            Put16(d, r + 10, 0xFFFF);
        // In the checksum case the checksum alone is wrong. The other cases are sealed again so
        // that the reader accepts the tag and really comes upon the damaged length.
        if (what == "checksum")
            d[r + 4] = char(d[r + 4] + 1);
        else
            Seal(d, r);
        patches.insert(dirData, d);
    } else if (what == "history0" || what == "historyLoop") {
        // Sector 20 holds the chain: one entry naming this session's base
        // (+257) again, or an entry of length 0.
        QByteArray h(2048, '\0');
        // The sector is filled with 20-byte entries, 102 of them with the last at 2020, so
        // whichever entry the reader takes names the same session. For "history0" the sector stays
        // zero: a reader that advances by the entry's length would stand still there.
        if (what == "historyLoop") {
            for (int at = 0; at + 20 <= 2048; at += 20) {
                Put16(h, at + 8, 20);
                Put32(h, at + 16, 257);
            }
        }
        patches.insert(20, h);
        // RunDirect enumerates no drive, so the pointer that olderSessions gets from the disc is
        // set by hand. A length of 0 keeps a missing session out of the count.
        drive = [](OpticalDriveRecord &d) {
            d.PointerMarkerFound = 1;
            d.PointerLocation = 20;
            d.PointerLength = 0;
        };
    }
    const DirectRun run = RunDirect(image, patches, drive);
    QVERIFY2(int(run.entries) >= minEntries && int(run.entries) <= maxEntries, qPrintable(QString::number(run.entries)));
}

// A stop asked for while the tree is walked ends it there; what was listed
// stays.
void TstUdfReader::stopEndsTheWalk()
{
    // The text callback runs inside the scan, on this same thread, so the stop is requested at the
    // first progress text and found by the walk's next check.
    int texts = 0;
    const DirectRun run = RunDirect("dvd201.iso", {}, {}, [&texts](const QString &) {
        ++texts;
        gApp.ScanStopRequested = 1;
    });
    // The flag is global; left set, it would end the scans of the tests that follow.
    gApp.ScanStopRequested = 0;
    QVERIFY(texts >= 1);
    // At least the volume node and one more entry stay listed, and fewer than 10 shows that the
    // walk ended early, since a full run gives 64.
    QVERIFY(run.entries >= 2 && run.entries < 10);
}

// The minor number is written in hexadecimal digits: 0x50 is shown as "50" and not as 80, and a
// single digit is filled up to two, so 2 gives "02".
void TstUdfReader::revisionTexts_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<int>("minor");
    QTest::addColumn<QString>("text");
    QTest::newRow("1.02") << 1 << 2 << "1.02";
    QTest::newRow("1.50") << 1 << 0x50 << "1.50";
    QTest::newRow("2.01") << 2 << 1 << "2.01";
    QTest::newRow("2.50") << 2 << 0x50 << "2.50";
    QTest::newRow("2.60") << 2 << 0x60 << "2.60";
}

void TstUdfReader::revisionTexts()
{
    QFETCH(int, major);
    QFETCH(int, minor);
    QFETCH(QString, text);
    QCOMPARE(UDFileSys::RevisionTextOf(quint8(major), quint8(minor)), text);
}

// Compression 8 and 16, others empty, at most 260 characters.
void TstUdfReader::names()
{
    // The first byte is the compression and not part of the name. With 8 each byte is one
    // character, so 0xE9 is an e with an acute accent; with 16 each character has two bytes, the
    // high one first, so 04 14 is U+0414.
    const quint8 eight[] = {8, 'a', 0xE9, 'z'};
    QCOMPARE(UDFileSys::DecodeDString(eight, 4), QString::fromUtf8("a\xC3\xA9z"));
    const quint8 sixteen[] = {16, 0x04, 0x14, 0x00, 'x', 0x00};
    QCOMPARE(UDFileSys::DecodeDString(sixteen, 6), QString::fromUtf8("\xD0\x94x"));
    const quint8 other[] = {254, 'a', 'b'};
    QVERIFY(UDFileSys::DecodeDString(other, 3).isEmpty());
    // 600 characters after the compression byte must be cut to 260.
    QByteArray longName(1 + 600, 'n');
    longName[0] = 8;
    QCOMPARE(UDFileSys::DecodeDString(reinterpret_cast<const quint8 *>(longName.constData()), 601).size(), 260);
}

void TstUdfReader::blockSizes_data()
{
    QTest::addColumn<quint32>("blockBytes");
    QTest::newRow("512-byte blocks") << 512u;
    QTest::newRow("1024-byte blocks") << 1024u;
    QTest::newRow("2048-byte blocks on an image file") << 2048u;
    QTest::newRow("4096-byte blocks") << 4096u;
}

// mkudffs volumes of each logical block size, filled by udfclient: the
// block size and the descriptor and partition places as udfinfo finds
// them, the tree against udfclient (or the files put in), the counts
// against udfinfo, and every file read back through the sector reader
// equal to its source.
void TstUdfReader::blockSizes()
{
    QFETCH(quint32, blockBytes);
    QVERIFY2(MakeBlockSizes(), "make_udf_block_sizes.sh failed (see the warning)");
    const QString name = QStringLiteral("blocks/udf%1").arg(blockBytes);
    OpticalDriveRecord *drive = Insert(name + QStringLiteral(".img"));
    QVERIFY(drive);
    QVERIFY(drive->Sessions && drive->Sessions->UdfFound);
    QVERIFY(Scan());
    CompareWithBlockSizeFixture(*drive, blockBytes);
}

// A failed check returns from this helper only. The test is marked as failed, but its caller goes
// on, so udfVolumeOfADisk still releases the disc after a mismatch.
void TstUdfReader::CompareWithBlockSizeFixture(const OpticalDriveRecord &drive, quint32 blockBytes)
{
    const QString name = QStringLiteral("blocks/udf%1").arg(blockBytes);
    const quint32 volume = VolumeNode(OpticalUdf);
    QVERIFY(volume);
    const FoundEntry *node = EntryById(volume);
    QCOMPARE(EntryName(node), QStringLiteral("U%1").arg(blockBytes));

    const QString info = Image(name + QStringLiteral(".udfinfo"));
    const DiscSessionRecord *session = drive.Sessions;
    QVERIFY(session);
    QCOMPARE(QString::number(session->UdfBlockBytes), UdfinfoValue(info, "blocksize"));
    QCOMPARE(session->UdfDescriptorStart, UdfinfoStart(info, "MVDS"));
    QCOMPARE(session->UdfPartitionStart, UdfinfoStart(info, "PSPACE"));
    // udfinfo counts in the volume's blocks and the node in 2048-byte sectors plus an offset, so
    // both are compared in bytes. A descriptor at block 97 of 512 bytes would lie at 49664, which
    // is sector 24 and 512 bytes into it.
    QCOMPARE(node->location * 2048 + node->sectorOffset, quint64(session->UdfDescriptorStart) * blockBytes);

    // The tree: udfclient's listing, or what the fixture put in where
    // udfclient could not list it here.
    KindListing expected;
    const QString listing = Image(name + QStringLiteral(".ls"));
    if (QFile::exists(listing)) {
        expected = UdfclientListing(listing, {"/", "/d1/"});
    } else {
        qWarning("no udfclient listing of %s: the files put in are the oracle", qPrintable(name));
        QFile tree(Image(QStringLiteral("blocks/tree.txt")));
        QVERIFY(tree.open(QIODevice::ReadOnly));
        for (const QByteArray &line : tree.readAll().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() == 3)
                expected.insert(QLatin1Char('/') + QString::fromUtf8(f[2]), {f[0] == "d", f[1].toULongLong()});
        }
    }
    // The folder d1 and the 14 files whose digests are compared below. The fixed number also
    // catches a listing that was read only in part, whichever of the two sources it came from.
    QCOMPARE(expected.size(), 15);
    KindListing ours = ModelKinds(volume, true);
    for (KindListing *l : {&expected, &ours})
        for (auto it = l->begin(); it != l->end(); ++it)
            if (it.value().first)
                it.value().second = 0;
    QCOMPARE(ours, expected);
    int files = 0, folders = 0;
    for (const auto &v : ours)
        v.first ? ++folders : ++files;
    QCOMPARE(QString::number(files), UdfinfoValue(info, "numfiles"));
    QCOMPARE(QString::number(folders + 1), UdfinfoValue(info, "numdirs"));

    QFile sums(Image(QStringLiteral("blocks/src.sha256")));
    QVERIFY(sums.open(QIODevice::ReadOnly));
    int compared = 0;
    for (const QByteArray &raw : sums.readAll().split('\n')) {
        // These lines carry paths relative to the volume, unlike the bare names the other fixture
        // is looked up by, so each file is found by its full path and a missing one fails here.
        if (raw.size() <= 66)
            continue;
        const QString path = QLatin1Char('/') + QString::fromUtf8(raw.mid(66));
        const FoundEntry *e = EntryAt(volume, path);
        QVERIFY2(e, qPrintable(path));
        QVERIFY2(QCryptographicHash::hash(ReadBack(*e), QCryptographicHash::Sha256).toHex() == raw.left(64),
                 qPrintable(path));
        ++compared;
    }
    QCOMPARE(compared, 14);
}

// Every test that reads from blocks/ calls this first, so each can be run alone. The images lie
// below m_dir and are removed with it.
bool TstUdfReader::MakeBlockSizes()
{
    return MakeFixtureOnce(m_blockSizesMade, QStringLiteral("make_udf_block_sizes.sh"), Image(QStringLiteral("blocks")),
                           120000);
}

void TstUdfReader::udfVolumeOfADisk_data()
{
    // 0 goes through a disk image and needs no rights; 1 to 3 attach a loop device and are skipped
    // without root. From 2 on the volume begins at sector 0 of its disk, and 3 alone uses the
    // image with 4096-byte blocks.
    QTest::addColumn<int>("road");
    QTest::newRow("partition of a disk image, its image drive") << 0;
    QTest::newRow("partition of a loop disk, the drive list's volume") << 1;
    QTest::newRow("loop disk formatted whole, the drive list's volume") << 2;
    QTest::newRow("4096-byte-sector loop disk formatted whole, 4096-byte blocks") << 3;
}

// mkudffs on a partition of an MBR disk (the fixture's udfdisk.img, its
// 512-byte-block volume): the disk image's drive, or the drive list built
// by the system's enumerators over the disk on a loop device, names the
// volume UDF where sfdisk puts the partition (or, the partition alone on
// a loop device, over the whole disk as on a stick formatted whole; the
// volume of 4096-byte blocks on a loop disk of 4096-byte sectors);
// opened as a disc it is read by the UDF reader, and the tree, the counts
// and every file's bytes are those of the volume alone (udfinfo, udfclient
// and the files put in).
void TstUdfReader::udfVolumeOfADisk()
{
    QFETCH(int, road);
    QVERIFY2(MakeBlockSizes(), "make_udf_block_sizes.sh failed (see the warning)");
    const QString disk = Image(QStringLiteral("blocks/udfdisk.img"));
    QFile dump(Image(QStringLiteral("blocks/udfdisk.sfdisk")));
    QVERIFY(dump.open(QIODevice::ReadOnly));
    // Takes the first partition of type 83 in sfdisk's dump. Start and size are in 512-byte
    // sectors, which is why they are multiplied by 512 for losetup.
    const auto part = QRegularExpression(QStringLiteral("start=\\s*(\\d+), size=\\s*(\\d+), type=83"))
                          .match(QString::fromUtf8(dump.readAll()));
    QVERIFY(part.hasMatch());
    const qint64 partStart = part.captured(1).toLongLong();
    const bool large = road == 3;
    const quint32 blockBytes = large ? 4096 : 512;
    const QString wholeImage = Image(QStringLiteral("blocks/udf4096.img"));
    // In the volume's sectors, which are its blocks here.
    const qint64 count = large ? QFileInfo(wholeImage).size() / 4096 : part.captured(2).toLongLong();
    const qint64 start = road >= 2 ? 0 : partStart;

    QString loop;
    // Runs on every way out, including skips and failed checks. It holds `loop` by reference, so
    // it sees the name assigned later, and an empty name means nothing was attached. Being
    // declared before the enumerators, it runs after they are gone, and it drops the drive list
    // before detaching the device the list refers to.
    const auto detach = qScopeGuard([&loop] {
        FreeDriveListState();
        gApp.ImageFileMode = 0;
        gApp.ImageFilePath.clear();
        if (!loop.isEmpty())
            RunFixtureProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), loop}, 30000, nullptr);
    });
    platform::LinuxDiskEnumerator disks;
    platform::LinuxVolumeEnumerator volumes;
    std::unique_ptr<platform::ScopedDisks> useDisks;
    std::unique_ptr<platform::ScopedVolumes> useVolumes;
    Drive *udf = nullptr;
    if (road != 0) {
        if (::geteuid() != 0)
            QSKIP("needs root and a free loop device");
        // Attached read-only: nothing the test does could write to it.
        QStringList args{QStringLiteral("-r"), QStringLiteral("--show"), QStringLiteral("-f")};
        // Road 1 asks the kernel to show the disk's partitions. Road 2 shows the partition alone,
        // cut out by byte offset and size: a start at sector 2048 would become offset 1048576.
        // Road 3 presents the disk with 4096-byte sectors.
        if (road == 1)
            args << QStringLiteral("-P");
        else if (road == 2)
            args << QStringLiteral("-o") << QString::number(partStart * 512) << QStringLiteral("--sizelimit")
                 << QString::number(count * 512);
        else
            args << QStringLiteral("-b") << QStringLiteral("4096");
        QProcess attach;
        attach.start(QStringLiteral("losetup"), args << (large ? wholeImage : disk));
        attach.closeWriteChannel();
        QVERIFY(attach.waitForFinished(30000));
        loop = QString::fromUtf8(attach.readAllStandardOutput()).trimmed();
        if (attach.exitCode() != 0 || !loop.startsWith(QLatin1String("/dev/loop")))
            QSKIP("no free loop device");
        if (road == 1) {
            // The partition nodes appear some time after losetup returns, so there is a pause
            // before looking for the first one.
            QTest::qWait(500);
            if (!QFileInfo::exists(loop + QStringLiteral("p1")))
                QSKIP("the kernel shows no partitions of loop devices here");
        }
        // Both enumerators must be in place before the drive list is built, which asks them for
        // the system's disks and volumes.
        useDisks = std::make_unique<platform::ScopedDisks>(&disks);
        useVolumes = std::make_unique<platform::ScopedVolumes>(&volumes);
        {
            CCreateDiskDriveList builder;
            builder.CreateDriveList();
        }
        for (Drive *d = gApp.DriveList; d; d = d->Next) {
            // The path of the disk and the start sector together identify the volume, so real
            // drives of the machine that are in the same list aren't taken for it.
            const VolumeRecord *v = d->Volume();
            if (v && d->Kind == DriveKindVolume && DriveNodePath(v->DriveNumber) == loop && v->StartSector == start)
                udf = d;
        }
        if (!udf && volumes.ListVolumes().size() > 26)
            QSKIP("this system has more than 26 volumes; the loop disk got no letter");
        QVERIFY(udf);
        QCOMPARE(udf->Volume()->GetLabel(), QStringLiteral("U%1").arg(blockBytes));
        // The sector size in units of 512 bytes: 1 for the 512-byte volume and 8 for the one on
        // 4096-byte sectors.
        QCOMPARE(udf->Volume()->SectorUnits, blockBytes / 512);
    } else {
        AddImageDrives(disk, 1);
        for (Drive *d = gApp.DriveList; d; d = d->Next)
            if (d->Kind == DriveKindImageVolume && d->GetImagePath() == disk && d->Volume()->StartSector == start)
                udf = d;
        QVERIFY(udf);
    }
    const VolumeRecord &v = *udf->Volume();
    QCOMPARE(v.GetFsName(), QStringLiteral("UDF"));
    QCOMPARE(int(v.FileSysKind), int(FileSysUdf));
    QCOMPARE(qint64(v.SectorCount), count);

    m_info = std::make_unique<CCDInfo>();
    gApp.OpticalDriveInfo = m_info.get();
    gApp.SelectedDrive = udf;
    QString error;
    QVERIFY2(OpenUdfVolumeAsDisc(*udf, &error), qPrintable(error));
    QVERIFY(gApp.OpticalSourceSelected);
    // The disc has no tile beside the volume's.
    QCOMPARE(m_info->DrivesWithTiles(), 0);
    OpticalDriveRecord *drive = m_info->SelectedDrive;
    QVERIFY(drive && drive->VolumeDisc && drive->Sessions && drive->Sessions->UdfFound);
    QCOMPARE(drive->DiscBytes, quint64(count) * blockBytes);
    QVERIFY(Scan());
    CompareWithBlockSizeFixture(*drive, blockBytes);
    // Releasing is part of what is tested: both the selection of the optical source and the open
    // device must be gone from gApp afterwards.
    ReleaseUdfVolumeDisc();
    QVERIFY(!gApp.OpticalSourceSelected && !gApp.OpticalDriveHandle);
    gApp.SelectedDrive = nullptr;
}

void TstUdfReader::anchorOfOtherBlocksAtTheEnd_data()
{
    QTest::addColumn<quint32>("blockBytes");
    QTest::addColumn<bool>("lastToo");
    QTest::newRow("512: block 256 zeroed") << 512u << false;
    QTest::newRow("4096: block 256 and the last block zeroed") << 4096u << true;
}

// The anchor at block 256 zeroed (and the last block's): the volume is
// found by the anchor at the end, as udfinfo finds it.
void TstUdfReader::anchorOfOtherBlocksAtTheEnd()
{
    QFETCH(quint32, blockBytes);
    QFETCH(bool, lastToo);
    QVERIFY2(MakeBlockSizes(), "make_udf_block_sizes.sh failed (see the warning)");
    const QString copy = QStringLiteral("end%1.img").arg(blockBytes);
    QString why;
    const QString original = Image(QStringLiteral("blocks/udf%1.img").arg(blockBytes));
    // A copy is damaged because the original images are shared with the other tests; sparse
    // copying keeps the empty parts of the volume from taking up disk space.
    const QStringList args{QStringLiteral("--sparse=always"), original, Image(copy)};
    QVERIFY2(RunFixtureProgram(QStringLiteral("cp"), args, 60000, &why), qPrintable(why));
    {
        // The block limits the life of the file object, so it is closed and its data written out
        // before Insert opens the same image.
        QFile f(Image(copy));
        QVERIFY(f.open(QIODevice::ReadWrite));
        const qint64 blocks = f.size() / blockBytes;
        // Block 256 is counted in the volume's own blocks: byte 131072 with 512-byte blocks, byte
        // 1048576 with 4096-byte ones.
        QVERIFY(f.seek(256 * qint64(blockBytes)) && f.write(QByteArray(int(blockBytes), '\0')) == blockBytes);
        if (lastToo)
            QVERIFY(f.seek((blocks - 1) * blockBytes) && f.write(QByteArray(int(blockBytes), '\0')) == blockBytes);
    }
    OpticalDriveRecord *drive = Insert(copy);
    QVERIFY(drive);
    QVERIFY(Scan());
    const quint32 volume = VolumeNode(OpticalUdf);
    QVERIFY(volume);
    QCOMPARE(drive->Sessions->UdfBlockBytes, blockBytes);
    QCOMPARE(ModelKinds(volume, false).size(), 15);
    QVERIFY(EntryAt(volume, QStringLiteral("/d1/big.bin")));
}

void TstUdfReader::extentListsInDiscSectors_data()
{
    // `extents` goes in as pairs of length and block. `size` is the number of bytes the reader
    // must accept, and `listed` the pairs expected in the extent list, empty when no list may be
    // made.
    QTest::addColumn<quint32>("blockBytes");
    QTest::addColumn<QVector<quint32>>("extents"); // length, block, ...
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QVector<quint32>>("listed"); // length, disc sector, ...
    QTest::newRow("2048: two extents") << 2048u << QVector<quint32>{4096, 100, 10, 300} << quint64(4106)
                                       << QVector<quint32>{4096, 100, 10, 300};
    // Blocks are turned into sectors by size: block 10 of 4096 bytes is sector 20. With 512-byte
    // blocks four make a sector, so block 204 is sector 51, while 203 falls inside sector 50 and
    // can't be named.
    QTest::newRow("4096: blocks are two sectors") << 4096u << QVector<quint32>{4096, 10, 100, 20} << quint64(4196)
                                                  << QVector<quint32>{4096, 20, 100, 40};
    QTest::newRow("512: extents on sector bounds") << 512u << QVector<quint32>{2048, 100, 600, 204} << quint64(2648)
                                                   << QVector<quint32>{2048, 25, 600, 51};
    // What the sector list cannot name: the file ends before it.
    QTest::newRow("512: second extent inside a sector") << 512u << QVector<quint32>{2048, 100, 600, 203}
                                                        << quint64(2048) << QVector<quint32>{};
    // The first extent is half a sector long, so the next bytes of the file would have to follow
    // in the middle of a sector, and only the first 1024 bytes count.
    QTest::newRow("512: first extent ends inside a sector") << 512u << QVector<quint32>{1024, 100, 600, 204}
                                                            << quint64(1024) << QVector<quint32>{};
    // The first extent alone is read from its offset into its sector.
    QTest::newRow("512: first extent begins inside a sector") << 512u << QVector<quint32>{2048, 101, 600, 204}
                                                              << quint64(2048) << QVector<quint32>{};
}

// A file in several extents of a volume's blocks: its extent list in disc
// sectors for the sector reader, keyed by its first sector.
void TstUdfReader::extentListsInDiscSectors()
{
    QFETCH(quint32, blockBytes);
    QFETCH(QVector<quint32>, extents);
    QFETCH(quint64, size);
    QFETCH(QVector<quint32>, listed);
    CCDInfo info;
    OpticalDriveRecord record;
    info.SelectedDrive = &record;
    CDFilesys reader(&info);
    UDFileSys udf;
    // The owner and the block size are set by hand because no scan runs that would find them on a
    // disc.
    udf.OwnerScan = &reader;
    udf.BlockBytes = blockBytes;
    std::vector<UdfExtent> list;
    for (int i = 0; i + 1 < extents.size(); i += 2) {
        UdfExtent e;
        e.length = extents[i];
        e.block = extents[i + 1];
        list.push_back(e);
    }
    bool fragmented = false;
    const quint64 got = udf.AddFileExtents(list, list.front().block, &fragmented);
    QCOMPARE(fragmented, !listed.isEmpty());
    // With no list the file is read as one contiguous run from its first sector, so the accepted
    // size has to stop at the end of the first extent.
    if (listed.isEmpty()) {
        QVERIFY(!info.ExtentListHead);
        QCOMPARE(got, size);
        return;
    }
    QCOMPARE(got, size);
    const DiscExtentNode *node = info.ExtentListHead;
    QVERIFY(node && !node->Next);
    // The key is the sector the file begins in, for example 100 * 512 / 2048 = 25. BuildSectorList
    // is given the same number below and has to find the node by it.
    QCOMPARE(node->FileKey, quint32(quint64(list.front().block) * blockBytes / 2048));
    QCOMPARE(node->TotalLength, size);
    QCOMPARE(int(node->ExtentCount), listed.size() / 2);
    for (int i = 0; i < listed.size() / 2; ++i) {
        QCOMPARE(node->ExtentLengths[i], listed[2 * i]);
        QCOMPARE(node->ExtentSectors[i], listed[2 * i + 1]);
    }
    // Each extent is rounded up to whole sectors by itself: 4096 and 100 bytes give 2 + 1 = 3
    // sectors.
    QCOMPARE(reader.BuildSectorList(node->FileKey, qint64(size), true, 0).size(),
             size_t((listed[0] + 2047) / 2048 + (listed[2] + 2047) / 2048));
    info.FreeDriveList();
}

// Runs on a core application without a GUI, so the test needs no display. The moc file included
// after it is needed because the class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TstUdfReader)
#include "tst_udf_reader.moc"

