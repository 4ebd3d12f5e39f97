// Scans of whole discs through QCDDVDScanThread, the drive list CCDInfo
// makes of them and the real model: genisoimage and xorriso discs against
// isoinfo, the video CD against cd-info, copies damaged by dd (descriptors,
// roots, path tables), unreadable directories, a stop between sessions and
// the sweep of a disc whose information could not be read.
#include "FakeOpticalDrives.h"
#include "FixtureRun.h"
#include "OpticalListings.h"

#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"
#include "fs/optical/QCDDVDScanThread.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "model/OpticalDiscNodes.h"

#include <QMutex>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cerrno>
#include <cstring>

#include <memory>

namespace {

using Adjust = std::function<void(platform::DiscImageLayout &)>;

// A node of the disc above the entries: session, track or volume.
struct DiscNode
{
    quint32 id;
    quint32 parentId;
    QString caption;
    quint8 kind;
    quint32 location;
};

QList<DiscNode> DiscNodes()
{
    QList<DiscNode> nodes;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->id > 1 && e->id < 500)
            nodes.append({e->id, e->parentId, EntryName(e), OpticalNodeKindOf(*e), quint32(e->location)});
    return nodes;
}

// The volume node captioned `caption`: its id, 0 when there is none.
quint32 VolumeId(const QString &caption)
{
    for (const DiscNode &n : DiscNodes())
        if (n.id >= 201 && n.caption == caption)
            return n.id;
    return 0;
}

QStringList Captions()
{
    QStringList list;
    for (const DiscNode &n : DiscNodes())
        list << n.caption;
    return list;
}

} // namespace

class TstOpticalDiscScan : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<CCDInfo> m_info;
    FoundTreeFeed m_page;
    QMutex m_textLock;
    QStringList m_texts;

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    // Lists `image` as the one drive, selects it and puts it in the drive
    // handle (both with `adjust` applied).
    OpticalDriveRecord *Insert(const QString &image, const Adjust &adjust = {})
    {
        {
            fakes::FakeOpticalDrives drives;
            drives.Add(QStringLiteral("sr0"), Image(image), adjust);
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
        if (adjust)
            adjust(device->Layout());
        gApp.OpticalDriveHandle = std::move(device);
        m_info->SelectedDrive = drive;
        gApp.OpticalDriveInfo = m_info.get();
        gApp.ScannedOpticalDrive = drive;
        return drive;
    }

    // Runs one scan in the thread; returns what ShowRootChildItems said.
    bool Scan(const std::function<void(const QString &)> &onText = {})
    {
        delete gApp.CdReader;
        gApp.CdReader = new CDFilesys(m_info.get());
        gApp.CdReader->Feed = &m_page;
        gApp.CdReader->Info = [this, onText](const QString &text) {
            {
                QMutexLocker lock(&m_textLock);
                m_texts << text;
            }
            if (onText)
                onText(text);
        };
        QCDDVDScanThread thread;
        QSignalSpy ended(&thread, &ReaderThread::ShowRootChildItems);
        thread.StartScan(1);
        thread.wait();
        return ended.count() == 1 && ended.first().first().toBool();
    }

    bool SawText(const QString &text)
    {
        QMutexLocker lock(&m_textLock);
        return m_texts.contains(text);
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_optical_fixtures.sh"), {m_dir.path()}, 120000, &error))
            QSKIP(qPrintable(error));
    }
    void init()
    {
        ResetDiscModel(m_page);
        m_texts.clear();
    }
    void cleanup()
    {
        ReleaseDiscScan();
        m_info.reset();
        ClearFoundModel();
        ClearFileTypeView(m_page);
    }

    void discMatchesIsoinfo_data();
    void discMatchesIsoinfo();
    void elTorito_data();
    void elTorito();
    void bootReadFailures_data();
    void bootReadFailures();
    void historyChain();
    void historyChainBounds_data();
    void historyChainBounds();
    void audioCd();
    void dataAndAudioTracks();
    void tableOfContents_data();
    void tableOfContents();
    void videoCd_data();
    void videoCd();
    void damagedDiscs_data();
    void damagedDiscs();
    void unreadablePrimaryDescriptor();
    void unreadableDirectory();
    void stopBetweenSessions();
    void unreadableDisc();
    void udfSessionGetsNoSearch();
};

void TstOpticalDiscScan::discMatchesIsoinfo_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("isoName");
    QTest::addColumn<QString>("jolietName");
    QTest::newRow("genisoimage") << "deep_geniso.iso" << "DEEPGEN" << "DEEPGEN";
    QTest::newRow("xorriso (SP then PX, no RR entry)") << "deep_xorriso.iso" << "DEEPXOR" << "DEEPXOR";
    QTest::newRow("xorriso without Joliet") << "plain.iso" << "PLAINISO" << "";
    // The supplementary descriptor shares the primary's root: no Joliet
    // node; no Rock Ridge either.
    QTest::newRow("ISO 9660:1999, no Rock Ridge") << "iso1999.iso" << "NINETY" << "";
    QTest::newRow("blank volume identifier") << "boot_noname.iso" << "" << "";
}

// Session 1, track 1, the primary volume, its Rock Ridge view when isoinfo
// finds the signatures and the Joliet volume, each tree equal to
// isoinfo's; the root extents written back into the session.
void TstOpticalDiscScan::discMatchesIsoinfo()
{
    QFETCH(QString, image);
    QFETCH(QString, isoName);
    QFETCH(QString, jolietName);
    const QByteArray info = ToolOutput(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), Image(image)});
    const bool rockRidge = info.contains("Rock Ridge signatures");
    const bool joliet = info.contains("Joliet with UCS level");
    OpticalDriveRecord *drive = Insert(image);
    QVERIFY(drive);
    QVERIFY(Scan());

    QStringList expected{"Session 1", "Track 1", isoName.isEmpty() ? "ISO Volume" : isoName};
    if (rockRidge)
        expected << (isoName.isEmpty() ? "RockRidge Volume" : isoName);
    if (joliet)
        expected << (jolietName.isEmpty() ? "JOLIET Volume" : jolietName);
    if (info.contains("El Torito"))
        expected << "Bootable Disc";
    QCOMPARE(Captions().join("|"), expected.join("|"));
    const QList<DiscNode> nodes = DiscNodes();
    QCOMPARE(nodes[0].id, 2u);
    QCOMPARE(nodes[1].id, 101u);
    QCOMPARE(nodes[2].id, 201u);
    QCOMPARE(nodes[2].parentId, 101u);
    QCOMPARE(nodes[2].kind, quint8(OpticalIso9660));
    QCOMPARE(nodes[2].location, 16u);
    COMPARE_LISTINGS(ModelListingBelow(201), IsoinfoListing(Image(image), {}, false));
    quint32 next = 202;
    if (rockRidge) {
        QCOMPARE(nodes[3].kind, quint8(OpticalRockRidgeOrLostIso));
        QCOMPARE(nodes[3].location, 16u);
        QCOMPARE(nodes[3].parentId, 101u);
        COMPARE_LISTINGS(ModelListingBelow(next), IsoinfoListing(Image(image), {"-R"}, true));
        ++next;
    }
    if (joliet) {
        QCOMPARE(nodes[int(next) - 199].kind, quint8(OpticalJoliet));
        COMPARE_LISTINGS(ModelListingBelow(next), IsoinfoListing(Image(image), {"-J"}, false));
        // The Sleuth Kit reads the Joliet tree: the same folders.
        QStringList folders = ModelListingBelow(next, [](const FoundEntry &e) { return IsFolderEntry(e); }).keys();
        folders.sort();
        QCOMPARE(folders, FlsFolders(Image(image)));
    }
    const DiscSessionRecord *session = drive->Sessions;
    QCOMPARE(session->IsoRootExtent, session->PrimaryRootExtent);
    if (joliet)
        QCOMPARE(session->JolietRootExtent, session->SupplementaryRootExtent);
    QVERIFY(SawText(QStringLiteral("Searching critical information...")));
}

void TstOpticalDiscScan::elTorito_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("bootName");
    QTest::addColumn<quint64>("bootSize");
    QTest::newRow("genisoimage, no emulation") << "boot_geniso.iso" << "BootImage.img" << quint64(2048);
    QTest::newRow("xorriso, no emulation") << "boot_xorriso.iso" << "BootImage.img" << quint64(2048);
    QTest::newRow("blank volume identifier") << "boot_noname.iso" << "BootImage.img" << quint64(2048);
    QTest::newRow("1.44 MB diskette") << "boot_floppy.iso" << "BootImage.img" << quint64(1474560);
    QTest::newRow("ID string") << "boot_named.iso" << "MYBOOT.img" << quint64(2048);
}

// The boot record as isoinfo -d reads it: a "Bootable Disc" node at sector
// 17 after the volumes, with the catalog and the default image.
void TstOpticalDiscScan::elTorito()
{
    QFETCH(QString, image);
    QFETCH(QString, bootName);
    QFETCH(quint64, bootSize);
    const QString info = QString::fromLatin1(
        ToolOutput(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), Image(image)}));
    const auto catalog = QRegularExpression(QStringLiteral("boot catalog is in sector (\\d+)")).match(info);
    const auto load = QRegularExpression(QStringLiteral("Bootoff [0-9a-f]+ (\\d+)")).match(info);
    const auto id = QRegularExpression(QStringLiteral("ID '([^']*)'")).match(info);
    QVERIFY(catalog.hasMatch() && load.hasMatch() && id.hasMatch());
    QCOMPARE(id.captured(1).isEmpty(), bootName == QLatin1String("BootImage.img"));
    QVERIFY(Insert(image));
    QVERIFY(Scan());

    const QList<DiscNode> nodes = DiscNodes();
    const DiscNode &boot = nodes.last();
    QCOMPARE(boot.caption, QStringLiteral("Bootable Disc"));
    QCOMPARE(boot.kind, quint8(OpticalBoot));
    QCOMPARE(boot.location, 17u);
    QCOMPARE(boot.parentId, 101u);
    DiscListing expected;
    expected.insert(QStringLiteral("/BootCatalog.cat"), {catalog.captured(1).toUInt(), 2048});
    expected.insert(QLatin1Char('/') + bootName, {load.captured(1).toUInt(), bootSize});
    COMPARE_LISTINGS(ModelListingBelow(boot.id), expected);
}

void TstOpticalDiscScan::bootReadFailures_data()
{
    QTest::addColumn<int>("failure"); // 0 record unreadable, 1 catalog unreadable, 2 catalog past the disc
    QTest::newRow("boot record unreadable") << 0;
    QTest::newRow("catalog unreadable") << 1;
    QTest::newRow("catalog past the disc") << 2;
}

// A failed boot read is a "BVD " text; a node made before it stays, with
// nothing below it.
void TstOpticalDiscScan::bootReadFailures()
{
    QFETCH(int, failure);
    QString image = QStringLiteral("boot_geniso.iso");
    const QString info = QString::fromLatin1(
        ToolOutput(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), Image(image)}));
    quint32 catalog = QRegularExpression(QStringLiteral("boot catalog is in sector (\\d+)")).match(info).captured(1).toUInt();
    QVERIFY(catalog > 17);
    if (failure == 2) {
        const QString copy = QStringLiteral("boot_far.iso");
        QFile::remove(Image(copy));
        QVERIFY(QFile::copy(Image(image), Image(copy)));
        QFile file(Image(copy));
        QVERIFY(file.open(QIODevice::ReadWrite));
        catalog = 0x7FFFFFF0u;
        QVERIFY(file.seek(17 * 2048 + 71));
        const char far[4] = {char(0xF0), char(0xFF), char(0xFF), char(0x7F)};
        QCOMPARE(file.write(far, 4), qint64(4));
        file.close();
        image = copy;
    }
    QVERIFY(Insert(image));
    auto *device = static_cast<platform::DiscImageDevice *>(gApp.OpticalDriveHandle.get());
    if (failure == 0)
        device->Layout().unreadable.push_back({17, 17});
    else if (failure == 1)
        device->Layout().unreadable.push_back({catalog, catalog});
    QVERIFY(Scan());
    QVERIFY(SawText(QStringLiteral("BVD Disk Read Error on sector no %1").arg(failure == 0 ? 17 : catalog)));
    const QList<DiscNode> nodes = DiscNodes();
    QCOMPARE(nodes.last().caption, failure == 0 ? QStringLiteral("MYVOLUME") : QStringLiteral("Bootable Disc"));
    if (failure)
        QVERIFY(ModelListingBelow(nodes.last().id).isEmpty());
}

// The history chain of history.iso: the link from the pointer sector is
// followed, the entry to pass over is passed, and the embedded BACKUP
// descriptor becomes "BACKUP [Old]" (at the sector its entry began in)
// with the tree isoinfo lists of that earlier session.
void TstOpticalDiscScan::historyChain()
{
    QFile layoutFile(Image(QStringLiteral("history.chain")));
    QVERIFY(layoutFile.open(QIODevice::ReadOnly));
    QHash<QString, quint32> layout;
    for (const QByteArray &line : layoutFile.readAll().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() == 2)
            layout.insert(QString::fromLatin1(parts[0]), parts[1].toUInt());
    }
    // Sector 15 is read on rewritable media: history.layout tells a DVD+RW.
    OpticalDriveRecord *drive = Insert(QStringLiteral("history.iso"));
    QVERIFY(drive);
    QCOMPARE(drive->PointerMarkerFound, 1u);
    QCOMPARE(drive->PointerLocation, layout.value(QStringLiteral("pointer")));
    QVERIFY(Scan());
    QCOMPARE(Captions().join("|"), (QStringList{"Session 1", "Track 1", "CURRENT", "CURRENT", "BACKUP [Old]"}).join("|"));
    const DiscNode old = DiscNodes().last();
    QCOMPARE(old.kind, quint8(OpticalIso9660));
    QCOMPARE(old.location, layout.value(QStringLiteral("link")));
    const DiscListing backup = IsoinfoListing(Image(QStringLiteral("hist_old.part")),
                                              {"-N", QString::number(layout.value(QStringLiteral("old")))}, false);
    QVERIFY(backup.contains(QStringLiteral("/OLDDIR/INNER.TXT")));
    COMPARE_LISTINGS(ModelListingBelow(old.id), backup);
    QCOMPARE(gApp.CdReader->HistoryEntries.size(), size_t(3));
    // The session keeps its own root, not BACKUP's.
    QCOMPARE(drive->Sessions->IsoRootExtent, drive->Sessions->PrimaryRootExtent);
}

void TstOpticalDiscScan::videoCd_data()
{
    QTest::addColumn<QString>("cue");
    QTest::addColumn<int>("movieTracks");
    QTest::newRow("one movie track") << "vcd.cue" << 1;
    QTest::newRow("Mode 2 Form 2 tracks 2 and 3") << "vcd3.cue" << 2;
    // Audio and data: from the Mode 2 Form 2 track on, a data disc (the
    // audio tracks after it are passed over).
    QTest::newRow("video CD and audio tracks") << "mixed.cue" << 1;
}

// Track 1 (Mode 2 Form 1) holds the ISO 9660 volume, equal to cd-info's;
// each Mode 2 Form 2 track is one entry of its whole length.
void TstOpticalDiscScan::videoCd()
{
    QFETCH(QString, cue);
    QFETCH(int, movieTracks);
    OpticalDriveRecord *drive = Insert(cue, [](platform::DiscImageLayout &l) { l.profile = 0x08; });
    QVERIFY(drive);
    QVERIFY(Scan());
    QCOMPARE(Captions().join("|"), (QStringList{"Session 1", "Track 1", "VIDEOCD" + QString(cue == "vcd3.cue" ? "3" : "")}).join("|"));
    const quint32 volume = DiscNodes().last().id;
    COMPARE_LISTINGS(ModelListingBelow(volume), CdInfoListing(Image(cue)));

    QList<const FoundEntry *> whole;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->attributes == 0x80)
            whole.append(e);
    QCOMPARE(whole.size(), movieTracks);
    const DiscTrackRecord *track = drive->Sessions->Tracks->Next;
    for (int i = 0; i < movieTracks; ++i, track = track->Next) {
        QVERIFY(track);
        QCOMPARE(EntryName(whole[i]), QStringLiteral("Track %1").arg(i + 2));
        QCOMPARE(whole[i]->parentId, 2u);
        QCOMPARE(whole[i]->location, quint64(track->TrackStart));
        QCOMPARE(whole[i]->size, quint64(track->TrackSize) * 2048);
        QCOMPARE(whole[i]->rawDetail, quint8(kTrackMode2Form2));
    }
    QCOMPARE(int(drive->DiskType), 2);
}

void TstOpticalDiscScan::damagedDiscs_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<bool>("fromPathTable");
    QTest::addColumn<bool>("listed");
    QTest::newRow("descriptors zeroed: roots found") << "deep_nodesc.iso" << false << true;
    QTest::newRow("roots zeroed too: the path tables") << "deep_noroot.iso" << true << true;
    QTest::newRow("type-M tables zeroed too: nothing") << "deep_onetable.iso" << true << false;
}

// Copies of the genisoimage disc damaged by dd: the volumes are rebuilt
// from the roots or path tables the search finds, and listed as the intact
// disc's (from a path table: the top-level folders of 2048 bytes and
// everything below them).
void TstOpticalDiscScan::damagedDiscs()
{
    QFETCH(QString, image);
    QFETCH(bool, fromPathTable);
    QFETCH(bool, listed);
    QVERIFY(Insert(image));
    QVERIFY(Scan());
    if (!listed) {
        QCOMPARE(Captions().join("|"), (QStringList{"Session 1", "Track 1"}).join("|"));
        return;
    }
    QCOMPARE(Captions().join("|"), (QStringList{"Session 1", "Track 1", "ISO 9660", "JOLIET"}).join("|"));
    const QList<DiscNode> nodes = DiscNodes();
    QCOMPARE(nodes[2].location, 16u);
    QCOMPARE(nodes[3].location, 17u);
    QCOMPARE(nodes[3].kind, quint8(OpticalJoliet));
    const QString intact = Image(QStringLiteral("deep_geniso.iso"));
    for (const bool joliet : {false, true}) {
        DiscListing expected;
        const DiscListing full = IsoinfoListing(intact, joliet ? QStringList{"-J"} : QStringList{}, false);
        for (auto it = full.begin(); it != full.end(); ++it) {
            const bool top = it.key().count(QLatin1Char('/')) == 1;
            if (!fromPathTable)
                expected.insert(it.key(), it.value());
            else if (!top)
                expected.insert(it.key(), it.value());
            else if (it.key() != QLatin1String("/README.TXT"))
                expected.insert(it.key(), {it.value().first, 2048});
        }
        COMPARE_LISTINGS(ModelListingBelow(joliet ? 202 : 201), expected);
    }
}

// The drive listed the primary descriptor, which cannot be read when the
// scan comes to it: "PVD " and the error, then the search for 8-bit names
// finds the root and lists the whole tree below an "ISO 9660" node; it ends
// at the Joliet root, whose volume is read from its own descriptor.
void TstOpticalDiscScan::unreadablePrimaryDescriptor()
{
    const QString image = QStringLiteral("deep_geniso.iso");
    QVERIFY(Insert(image));
    static_cast<platform::DiscImageDevice *>(gApp.OpticalDriveHandle.get())->Layout().unreadable.push_back({16, 16});
    QVERIFY(Scan());
    QVERIFY(SawText(QStringLiteral("PVD Disk Read Error on sector no 16")));
    QCOMPARE(Captions().join("|"), (QStringList{"Session 1", "Track 1", "ISO 9660", "DEEPGEN"}).join("|"));
    COMPARE_LISTINGS(ModelListingBelow(201), IsoinfoListing(Image(image), {}, false));
    COMPARE_LISTINGS(ModelListingBelow(202), IsoinfoListing(Image(image), {"-J"}, false));
}

// The folder DATA cannot be read: its subfolder is found again by the
// broken-directory search below "ISO 9660 Lost Folder" as DIR_<sector>
// with its contents; the search for 8-bit names ends at the first Joliet
// directory, and the Joliet tree is whole.
void TstOpticalDiscScan::unreadableDirectory()
{
    const QString image = QStringLiteral("deep_geniso.iso");
    const DiscListing full = IsoinfoListing(Image(image), {}, false);
    const quint32 data = full.value(QStringLiteral("/DATA")).first;
    const quint32 sub = full.value(QStringLiteral("/DATA/SUB_ONE")).first;
    QVERIFY(data && sub);
    QVERIFY(Insert(image, [data](platform::DiscImageLayout &layout) { layout.unreadable.push_back({data, data}); }));
    QVERIFY(Scan());

    QCOMPARE(Captions().join("|"), (QStringList{"Session 1", "Track 1", "DEEPGEN", "ISO 9660 Lost Folder", "DEEPGEN"}).join("|"));
    const QList<DiscNode> nodes = DiscNodes();
    QCOMPARE(nodes[3].kind, quint8(OpticalRockRidgeOrLostIso));
    QVERIFY(SawText(QStringLiteral("Directory Disk Read Error on sector no %1").arg(data)));

    DiscListing expected;
    DiscListing lost;
    const QString dir = QStringLiteral("/DIR_%1").arg(sub);
    for (auto it = full.begin(); it != full.end(); ++it) {
        if (!it.key().startsWith(QLatin1String("/DATA/")))
            expected.insert(it.key(), it.value());
        else if (it.key() == QLatin1String("/DATA/SUB_ONE"))
            lost.insert(dir, it.value());
        else if (it.key().startsWith(QLatin1String("/DATA/SUB_ONE/")))
            lost.insert(dir + it.key().mid(13), it.value());
    }
    COMPARE_LISTINGS(ModelListingBelow(201), expected);
    COMPARE_LISTINGS(ModelListingBelow(202), lost);
    COMPARE_LISTINGS(ModelListingBelow(203), IsoinfoListing(Image(image), {"-J"}, false));
}

namespace {

// A chain entry: tag at bytes 5-7, length, value, then `body`.
QByteArray ChainEntry(const char *tag, quint32 length, quint32 value, const QByteArray &body = {})
{
    QByteArray e(16, '\0');
    std::memcpy(e.data() + 5, tag, 3);
    qToLittleEndian<quint32>(length, e.data() + 8);
    qToLittleEndian<quint32>(value, e.data() + 12);
    e += body;
    if (quint32(e.size()) < length && length < 4096)
        e += QByteArray(int(length) - e.size(), '\0');
    return e;
}

// `bytes` at sector `at` of a disc of `sectors` sectors.
void Place(QByteArray &disc, quint32 at, const QByteArray &bytes)
{
    if (disc.size() < int(at * 2048) + bytes.size())
        disc.resize(int(at * 2048) + bytes.size());
    disc.replace(int(at * 2048), bytes.size(), bytes);
}

QByteArray PrimaryDescriptor(const char *name)
{
    QByteArray d(2048, '\0');
    d[0] = 1;
    std::memcpy(d.data() + 1, "CD001", 5);
    QByteArray id = QByteArray(name).leftJustified(32, ' ');
    d.replace(40, 32, id);
    return d;
}

} // namespace

void TstOpticalDiscScan::historyChainBounds_data()
{
    QTest::addColumn<QByteArray>("disc");
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("volumes");
    QTest::addColumn<QString>("text");
    QByteArray disc(40 * 2048, '\0');
    QTest::newRow("entry of length 0") << disc << 0 << 0 << QString();
    disc = QByteArray(40 * 2048, '\0');
    Place(disc, 20, ChainEntry("LNK", 16, 20));
    QTest::newRow("chain pointing to itself") << disc << 1 << 0 << QString();
    disc = QByteArray(40 * 2048, '\0');
    Place(disc, 20, ChainEntry("LNK", 16, 21));
    Place(disc, 21, ChainEntry("LNK", 16, 20) + ChainEntry("LNK", 16, 21));
    QTest::newRow("two sectors naming each other") << disc << 3 << 0 << QString();
    disc = QByteArray();
    {
        QByteArray many;
        for (int i = 0; i < 10000; ++i)
            many += ChainEntry("PAD", 16, 0);
        Place(disc, 20, many);
        disc.resize((disc.size() / 2048 + 2) * 2048);
    }
    QTest::newRow("10,000 entries") << disc << 4096 << 0 << QString();
    disc = QByteArray(300 * 2048, '\0');
    for (quint32 s = 20; s < 299; ++s)
        Place(disc, s, ChainEntry("LNK", 16, s + 1));
    QTest::newRow("links 279 deep: 64 followed") << disc << 65 << 0 << QString();
    disc = QByteArray(40 * 2048, '\0');
    Place(disc, 20, ChainEntry("CES", 2064, 0, QByteArray(2048, 'x')) + ChainEntry("CES", 2064, 0, PrimaryDescriptor("LATER")));
    QTest::newRow("CES without a descriptor ends the walk") << disc << 1 << 0 << QString();
    disc = QByteArray(40 * 2048, '\0');
    Place(disc, 20, ChainEntry("CES", 16, 0));
    QTest::newRow("CES too short for a descriptor") << disc << 1 << 0 << QString();
    disc = QByteArray(40 * 2048, '\0');
    Place(disc, 20, ChainEntry("CES", 100, 15) + ChainEntry("CES", 2064, 0, PrimaryDescriptor("BACKUP"))
                        + ChainEntry("CES", 2064, 3, PrimaryDescriptor("OLDER")));
    QTest::newRow("pass over, then two old volumes") << disc << 3 << 2 << QString();
    disc = QByteArray(40 * 2048, '\0');
    {
        QByteArray svd = PrimaryDescriptor("OLDJOLIET");
        svd[0] = 2;
        Place(disc, 20, ChainEntry("CES", 2064, 0, svd));
    }
    QTest::newRow("supplementary sharing the primary root") << disc << 1 << 0 << QString();
    disc = QByteArray(21 * 2048, '\0');
    Place(disc, 20, QByteArray(2040, '\0') + ChainEntry("PAD", 100, 0).left(8));
    disc.replace(20 * 2048, 16, ChainEntry("PAD", 2040, 0));
    disc.resize(21 * 2048);
    QTest::newRow("entry running past the disc") << disc << 1 << 0 << QStringLiteral("Disk Read Error on sector no 21");
    disc = QByteArray(40 * 2048, '\0');
    Place(disc, 20, ChainEntry("PAD", 0xFFFFFFFFu, 0));
    QTest::newRow("entry longer than any") << disc << 0 << 0 << QString();
}

// Damaged or endless chains on a disc in memory end, bounded; each old
// volume is one node.
void TstOpticalDiscScan::historyChainBounds()
{
    QFETCH(QByteArray, disc);
    QFETCH(int, entries);
    QFETCH(int, volumes);
    QFETCH(QString, text);
    CDFilesys reader(nullptr);
    QStringList texts;
    reader.Info = [&texts](const QString &t) { texts << t; };
    reader.ReadBlocks = [&disc](quint32 first, quint32 count, QByteArray *out) {
        if ((quint64(first) + count) * 2048 > quint64(disc.size()))
            return false;
        *out = disc.mid(int(first * 2048), int(count * 2048));
        return true;
    };
    reader.ScanSessions.push_back(std::make_unique<ScanSessionRecord>());
    reader.CurrentScanSession = reader.ScanSessions.back().get();
    reader.ReadHistoryChain(20);
    QCOMPARE(int(reader.HistoryEntries.size()), entries);
    QCOMPARE(int(reader.DiscVolumeIdCounter - 201), volumes);
    if (!text.isEmpty())
        QVERIFY2(texts.contains(text), qPrintable(texts.join('|')));
}

namespace {

// cd-info's track list: track number -> LSN; the lead-out as track 170.
QMap<int, quint32> CdInfoTracks(const QString &cue)
{
    const QByteArray out = ToolOutput(QStringLiteral("cd-info"), {QStringLiteral("--no-header"),
                                                                 QStringLiteral("--no-device-info"),
                                                                 QStringLiteral("--cue-file"), cue});
    QMap<int, quint32> tracks;
    static const QRegularExpression line(QStringLiteral("^ *(\\d+): [\\d:]+ +(\\d+) "));
    for (const QByteArray &raw : out.split('\n')) {
        const auto m = line.match(QString::fromLatin1(raw));
        if (m.hasMatch())
            tracks.insert(m.captured(1).toInt(), m.captured(2).toUInt());
    }
    return tracks;
}

QList<const FoundEntry *> AudioEntries()
{
    QList<const FoundEntry *> list;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->attributes == kEntryAudioTrack)
            list.append(e);
    return list;
}

// A drive that answers READ TOC with fixed bytes and nothing else.
class TocDevice : public platform::OpticalDevice
{
public:
    explicit TocDevice(QByteArray toc) : m_toc(std::move(toc)) {}
    QString Name() const override { return QStringLiteral("sr9"); }
    bool Command(const quint8 *cdb, int, quint8 *data, quint32 length, quint32, int *error) override
    {
        if (cdb[0] != 0x43 || m_toc.isEmpty()) {
            if (error)
                *error = EIO;
            return false;
        }
        std::memset(data, 0, length);
        std::memcpy(data, m_toc.constData(), qMin<size_t>(length, size_t(m_toc.size())));
        return true;
    }
    int DiscSize(quint64 *bytes) override { *bytes = 0; return 0; }
    int DiscKind() override { return 1; }
    bool ReadAudio(quint32, quint32, quint8 *) override { return false; }
    qint64 ReadAt(quint64, quint8 *, quint32) override { return -1; }
    QString VolumeLabel() override { return {}; }

private:
    QByteArray m_toc;
};

// A READ TOC answer: first and last track, then (number, M, S, F) entries.
QByteArray Toc(int first, int last, const QList<QVector<int>> &entries, int dataLength = -1)
{
    QByteArray t(4, '\0');
    for (const QVector<int> &e : entries) {
        QByteArray d(8, '\0');
        d[1] = 0x10;
        d[2] = char(e[0]);
        d[5] = char(e[1]);
        d[6] = char(e[2]);
        d[7] = char(e[3]);
        t += d;
    }
    const int length = dataLength >= 0 ? dataLength : t.size() - 2;
    t[0] = char(length >> 8);
    t[1] = char(length);
    t[2] = char(first);
    t[3] = char(last);
    return t;
}

} // namespace

// An audio CD: the root, "Session 1" and one entry per track at cd-info's
// LSN and of its length in raw sectors; saved, each is bchunk's WAV.
void TstOpticalDiscScan::audioCd()
{
    const QString cue = Image(QStringLiteral("audio.cue"));
    const QMap<int, quint32> toc = CdInfoTracks(cue);
    QCOMPARE(toc.keys(), (QList<int>{1, 2, 3, 170}));
    OpticalDriveRecord *drive = Insert(QStringLiteral("audio.cue"));
    QVERIFY(drive);
    QCOMPARE(int(drive->DiskType), 1);
    QVERIFY(Scan());
    QCOMPARE(Captions().join("|"), QStringLiteral("Session 1"));
    QVERIFY(SawText(QStringLiteral("Reading Audio Tracks...")));
    QVERIFY(SawText(QStringLiteral("4 Entries Found")));

    QTemporaryDir wavDir;
    QProcess bchunk;
    bchunk.setWorkingDirectory(wavDir.path());
    bchunk.start(QStringLiteral("bchunk"), {QStringLiteral("-w"), Image(QStringLiteral("audio.bin")), cue,
                                            QStringLiteral("t")});
    bchunk.closeWriteChannel();
    QVERIFY(bchunk.waitForFinished(60000));
    const QList<const FoundEntry *> tracks = AudioEntries();
    QCOMPARE(tracks.size(), 3);
    const QList<int> numbers = toc.keys();
    for (int i = 0; i < 3; ++i) {
        const FoundEntry *e = tracks[i];
        const quint32 start = toc.value(numbers[i]);
        const quint32 sectors = toc.value(numbers[i + 1]) - start;
        QCOMPARE(EntryName(e), QStringLiteral("Track %1").arg(i + 1));
        QCOMPARE(e->parentId, 2u);
        QCOMPARE(e->location, quint64(start));
        QCOMPARE(e->size, quint64(sectors) * 2352);
        QCOMPARE(e->rawDetail, drive->Sessions->SessionMode);

        QFile wav(wavDir.filePath(QStringLiteral("t%1.wav").arg(i + 1, 2, 10, QLatin1Char('0'))));
        QVERIFY(wav.open(QIODevice::ReadOnly));
        QByteArray ours(int(kWaveHeaderBytes + e->size), '\0');
        CDFilesys::InitWaveHeader(reinterpret_cast<quint8 *>(ours.data()), 44100, 16, 2, quint32(e->size));
        QCOMPARE(gApp.CdReader->ReadSectors(start, sectors, reinterpret_cast<quint8 *>(ours.data()) + kWaveHeaderBytes,
                                            0, e->attributes, 0),
                 quint32(e->size));
        QVERIFY(ours == wav.readAll());
    }
}

// Data track 1 and audio tracks 2-4 in one session: the ISO 9660 volume
// and its Rock Ridge view under track 1, the audio tracks under the
// session at cd-info's LSNs, the last running to the lead-out.
void TstOpticalDiscScan::dataAndAudioTracks()
{
    const QMap<int, quint32> toc = CdInfoTracks(Image(QStringLiteral("cdextra.cue")));
    OpticalDriveRecord *drive = Insert(QStringLiteral("cdextra.cue"), [](platform::DiscImageLayout &l) { l.profile = 0x08; });
    QVERIFY(drive);
    QCOMPARE(int(drive->DiskType), 3);
    QVERIFY(Scan());
    QCOMPARE(Captions().join("|"), (QStringList{"Session 1", "Track 1", "PLAINISO", "PLAINISO"}).join("|"));
    COMPARE_LISTINGS(ModelListingBelow(201), IsoinfoListing(Image(QStringLiteral("plain.iso")), {}, false));
    const QList<const FoundEntry *> tracks = AudioEntries();
    QCOMPARE(tracks.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(EntryName(tracks[i]), QStringLiteral("Track %1").arg(i + 2));
        QCOMPARE(tracks[i]->parentId, 2u);
        QCOMPARE(tracks[i]->location, quint64(toc.value(i + 2)));
        // Each tone is 150 sectors (cd-info's lead-out counts the data
        // track's 2048-byte sectors as raw ones).
        QCOMPARE(tracks[i]->size, quint64(150) * 2352);
    }
}

void TstOpticalDiscScan::tableOfContents_data()
{
    QTest::addColumn<QByteArray>("toc");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<quint64>>("starts");
    QTest::addColumn<QList<quint64>>("sizes");
    QTest::newRow("three tracks to the lead-out at 13:30:00")
        << Toc(1, 3, {{1, 0, 2, 0}, {2, 4, 12, 30}, {3, 9, 0, 0}, {0xAA, 13, 30, 0}})
        << QStringList{"Track 1", "Track 2", "Track 3"} << QList<quint64>{0, 18780, 40350}
        << QList<quint64>{44170560, 50732640, 47628000};
    QTest::newRow("first track 2, looked up by number")
        << Toc(2, 3, {{2, 0, 2, 0}, {3, 0, 4, 0}, {0xAA, 0, 6, 0}}) << QStringList{"Track 2", "Track 3"}
        << QList<quint64>{0, 150} << QList<quint64>{150 * 2352, 150 * 2352};
    QTest::newRow("last track 99, two listed")
        << Toc(1, 99, {{1, 0, 2, 0}, {2, 0, 4, 0}, {0xAA, 0, 6, 0}}) << QStringList{"Track 1", "Track 2"}
        << QList<quint64>{0, 150} << QList<quint64>{150 * 2352, 150 * 2352};
    QTest::newRow("data length past the answer")
        << Toc(1, 1, {{1, 0, 2, 0}, {0xAA, 0, 4, 0}}, 0xFFFF) << QStringList{"Track 1"} << QList<quint64>{0}
        << QList<quint64>{150 * 2352};
    QTest::newRow("lead-out before the track") << Toc(1, 1, {{1, 0, 4, 0}, {0xAA, 0, 2, 0}}) << QStringList{}
                                               << QList<quint64>{} << QList<quint64>{};
    QTest::newRow("no entries") << Toc(1, 3, {}) << QStringList{} << QList<quint64>{} << QList<quint64>{};
    QTest::newRow("table unreadable") << QByteArray() << QStringList{} << QList<quint64>{} << QList<quint64>{};
}

// The table of contents as a drive answers it: start = M*4500+S*75+F-150,
// length to the next entry; damaged tables list what they can.
void TstOpticalDiscScan::tableOfContents()
{
    QFETCH(QByteArray, toc);
    QFETCH(QStringList, names);
    QFETCH(QList<quint64>, starts);
    QFETCH(QList<quint64>, sizes);
    gApp.OpticalDriveHandle = std::make_unique<TocDevice>(toc);
    CDFilesys reader(nullptr);
    reader.Feed = &m_page;
    reader.ScanAudioTracks(false, 0, 0);
    QStringList gotNames;
    QList<quint64> gotStarts, gotSizes;
    for (const FoundEntry *e : AudioEntries()) {
        gotNames << EntryName(e);
        gotStarts << e->location;
        gotSizes << e->size;
    }
    QCOMPARE(gotNames, names);
    QCOMPARE(gotStarts, starts);
    QCOMPARE(gotSizes, sizes);
    QCOMPARE(Captions(), names.isEmpty() ? QStringList{} : QStringList{"Session 1"});
}

// Two sessions: a stop once the first session's tree is listed leaves it
// in place and ends with ShowRootChildItems(false); without the stop both
// sessions are listed.
void TstOpticalDiscScan::stopBetweenSessions()
{
    const QString image = QStringLiteral("multi.iso");
    const DiscListing first = IsoinfoListing(Image(image), {}, false);
    QVERIFY(first.size() > 3);
    const Adjust none;
    QVERIFY(Insert(image, none));
    QCOMPARE(int(m_info->DriveListHead->SessionCount), 2);
    // The stop comes with the text of the first session's last entry.
    const int entries = first.size();
    QVERIFY(!Scan([entries](const QString &text) {
        if (!text.endsWith(QLatin1String(" Entries Found")))
            return;
        QMutexLocker lock(&gApp.FoundModelMutex);
        int listed = 0;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            listed += e->id >= 501 && e->id < 2000000000u;
        if (listed == entries)
            gApp.ScanStopRequested = 1;
    }));
    QCOMPARE(Captions().join("|"), (QStringList{"Session 1", "Track 1", "FIRST"}).join("|"));
    COMPARE_LISTINGS(ModelListingBelow(201), first);

    init();
    QVERIFY(Insert(image, none));
    QVERIFY(Scan());
    QCOMPARE(Captions().join("|"),
             (QStringList{"Session 1", "Track 1", "FIRST", "FIRST", "Session 2", "Track 1", "SECOND", "SECOND"}).join("|"));
    const DiscListing second = ModelListingBelow(203);
    QVERIFY(second.contains(QStringLiteral("/LATER.TXT")));
    QCOMPARE(second.size(), first.size() + 1);
    // Each session's trees as isoinfo reads them (-T: the session at N).
    COMPARE_LISTINGS(ModelListingBelow(202), IsoinfoListing(Image(image), {"-R"}, true));
    const QString n = QString::number(m_info->DriveListHead->Sessions->Next->SessionStart);
    COMPARE_LISTINGS(second, IsoinfoListing(Image(image), {"-T", n}, false));
    COMPARE_LISTINGS(ModelListingBelow(204), IsoinfoListing(Image(image), {"-T", n, "-R"}, true));
}

// A disc whose information could not be read: the sweep reads it to the
// end, reports progress and lists nothing.
void TstOpticalDiscScan::unreadableDisc()
{
    OpticalDriveRecord *drive = Insert(QStringLiteral("plain.iso"));
    QVERIFY(drive);
    drive->NoMedia = 1;
    const quint64 sectors = drive->DiscSectors;
    QVERIFY(sectors > 2);
    QVERIFY(Scan());
    QCOMPARE(gApp.FoundListHead, nullptr);
    QCOMPARE(gApp.FoundEntryCount, 0u);
    const quint64 lastPair = (sectors - 1) & ~quint64(1);
    QVERIFY(SawText(QStringLiteral("Reading sector%1  of  %2").arg(lastPair).arg(sectors)));
}

// A UDF session is never searched for broken directories.
void TstOpticalDiscScan::udfSessionGetsNoSearch()
{
    CDFilesys reader(nullptr);
    QStringList texts;
    reader.Info = [&texts](const QString &text) { texts << text; };
    reader.ScanSessions.push_back(std::make_unique<ScanSessionRecord>());
    reader.CurrentScanSession = reader.ScanSessions.back().get();
    reader.CurrentScanSession->Session.UdfFound = 1;
    reader.CurrentScanSession->Session.SessionEnd = 100;
    QVERIFY(!reader.SearchBrokenDirectories(0));
    QVERIFY(texts.isEmpty());
    reader.CurrentScanSession->Session.UdfFound = 0;
    reader.ReadBlocks = [](quint32, quint32 count, QByteArray *out) {
        *out = QByteArray(int(count * 2048), '\0');
        return true;
    };
    QVERIFY(!reader.SearchBrokenDirectories(0));
    QCOMPARE(texts.first(), QStringLiteral("Searching broken directories..."));
}

QTEST_GUILESS_MAIN(TstOpticalDiscScan)
#include "tst_optical_disc_scan.moc"
