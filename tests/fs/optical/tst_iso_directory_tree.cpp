// The ISO 9660, Joliet and Rock Ridge directory trees of genisoimage and
// xorriso discs, read through the image device into the real model and
// checked against isoinfo's listings; unreadable roots, path tables and
// directories on those discs; names, times and damaged records on small
// hand-made directories.
#include "FakeOpticalDrives.h"
#include "FixtureRun.h"
#include "OpticalListings.h"

#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "model/OpticalDiscNodes.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <ctime>

namespace {

// A file that can't be opened gives an empty array, in which VolumeOf finds no descriptor, so the
// caller's QVERIFY fails there.
QByteArray ImageBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The primary (1) or Joliet (2) volume of an image.
bool VolumeOf(const QByteArray &image, quint8 kind, IsoVolumeBlock *volume)
{
    // Volume descriptors start at sector 16 and a type byte of 255 ends the set. The bound lets
    // only whole sectors be looked at, so an image of 16 sectors or fewer gives false.
    for (int s = 16; (s + 1) * 2048 <= image.size(); ++s) {
        const auto *d = reinterpret_cast<const quint8 *>(image.constData()) + s * 2048;
        if (d[0] == 255)
            break;
        if (d[0] == kind && volume->SetFromDescriptor(d, 2048)) {
            // Scan later picks the model's entries by this field, so it has to hold the descriptor
            // type that was asked for.
            volume->kind = kind;
            return true;
        }
    }
    return false;
}

// One directory record.
QByteArray Record(quint32 extent, quint32 size, bool folder, const QByteArray &name, const QByteArray &su = {})
{
    const int nameLength = name.size();
    // A record is 33 fixed bytes, the name, a pad byte when the name length is even, then the
    // system use bytes, rounded up to an even length. "DIR" gives 33 + 3 = 36 and "IN.TXT;1" gives
    // 33 + 8 + 1 = 42. The length is stored in one byte, so name and system use bytes together
    // must keep it at 255 or less.
    int length = 33 + nameLength + ((nameLength & 1) ? 0 : 1) + su.size();
    length += length & 1;
    quint8 p[256] = {};
    p[0] = quint8(length);
    // Both numbers are stored twice, little-endian and then big-endian: the extent in bytes 2-5
    // and 6-9, the size in bytes 10-13 and 14-17. The mirrored indexes put the lowest byte at 2
    // and 9, and at 10 and 17.
    for (int i = 0; i < 4; ++i) {
        p[2 + i] = quint8(extent >> (8 * i));
        p[9 - i] = quint8(extent >> (8 * i));
        p[10 + i] = quint8(size >> (8 * i));
        p[17 - i] = quint8(size >> (8 * i));
    }
    // Years count from 1900 and the last byte is the offset from UTC, so each hand-made record is
    // dated 15 January 2024, 12:00:00 UTC.
    const quint8 time[7] = {124, 1, 15, 12, 0, 0, 0};
    std::memcpy(p + 18, time, 7);
    p[25] = folder ? 2 : 0;
    p[32] = quint8(nameLength);
    std::memcpy(p + 33, name.constData(), size_t(nameLength));
    std::memcpy(p + 33 + nameLength + ((nameLength & 1) ? 0 : 1), su.constData(), size_t(su.size()));
    return QByteArray(reinterpret_cast<const char *>(p), length);
}

// The two records that open a directory: a name of one 0 byte stands for the directory itself, a 1
// byte for its parent. Each takes 34 bytes, so the first real record follows at offset 68. The
// parent's size is written as 2048 whatever it really is.
QByteArray Dots(quint32 own, quint32 ownSize, quint32 parent)
{
    return Record(own, ownSize, true, QByteArray(1, '\0')) + Record(parent, 2048, true, QByteArray(1, '\1'));
}

// One system use entry: two signature letters, a length that counts these four header bytes,
// version 1, then the body. A PX body of 32 bytes thus gets the length 36.
QByteArray Su(const char *sig, const QByteArray &body)
{
    QByteArray e(sig, 2);
    e.append(char(4 + body.size()));
    e.append(char(1));
    return e + body;
}

// The reader's sectors come from `disc` (kept by the caller).
void ServeDisc(CDFilesys &reader, const QByteArray &disc)
{
    // The disc is captured by reference, so the array must outlive every read made through this
    // reader. A request that reaches past the end fails as a whole instead of returning fewer
    // bytes: on a 50-sector disc, sector 49 alone can be read, but not two sectors from 49.
    reader.ReadBlocks = [&disc](quint32 first, quint32 count, QByteArray *out) {
        if (quint64(first + count) * 2048 > quint64(disc.size()))
            return false;
        *out = disc.mid(int(first * 2048), int(count * 2048));
        return true;
    };
}

} // namespace

class TstIsoDirectoryTree : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CCDInfo m_info;
    OpticalDriveRecord m_drive;
    FoundTreeFeed m_page;
    // A plain pointer to the inserted device, through which unreadableParts changes the layout
    // after insertion. cleanup clears it right after resetting the drive handle, so it isn't
    // carried into the next test.
    platform::DiscImageDevice *m_device = nullptr;
    QStringList m_infos;

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    void Insert(const QString &image)
    {
        QString error;
        m_device = fakes::InsertDiscImage(Image(image), 2, m_info, m_drive, &error);
        QVERIFY2(m_device, qPrintable(error));
    }

    // Reads `volume` of the inserted disc into the model below the disc
    // root and returns every entry by its path.
    DiscListing Scan(CDFilesys &reader, IsoVolumeBlock &volume, bool rockRidge)
    {
        CreateDiscRootItem(m_page);
        reader.Feed = &m_page;
        // No session, track or volume node is made here, so the id counter is set by hand before
        // the walk.
        reader.DiscVolumeIdCounter = 1;
        reader.Info = [this](const QString &s) { m_infos << s; };
        reader.ReadVolumeTree(volume, rockRidge);
        return ModelListing(volume.kind);
    }

    // The disc's entries of volume kind `kind` (not the File Type view's
    // folders).
    static DiscListing ModelListing(quint8 kind)
    {
        return ModelListingBelow(0, [kind](const FoundEntry &e) { return OpticalNodeKindOf(e) == kind; });
    }

private slots:
    void initTestCase()
    {
        // The rows of recordingTime expect Berlin local times. The zone has to be set, and tzset
        // called to make the C library take it up, before a time is converted.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QString error;
        // The script writes its images into m_dir and gets two minutes. When it fails, the skip
        // here covers the whole class, including the tests on hand-made directories that use no
        // image.
        if (!RunFixtureScript(QStringLiteral("make_optical_fixtures.sh"), {m_dir.path()}, 120000, &error))
            QSKIP(qPrintable(error));
    }
    void init()
    {
        ResetDiscModel(m_page);
        // The totals are global and add up over scans; sizePastTheDisc compares the byte total
        // with an absolute number, so each test has to start from zero.
        gApp.FoundEntryCount = gApp.FoundFileCount = gApp.FoundFolderCount = 0;
        gApp.FoundTotalBytes = 0;
        m_infos.clear();
    }
    void cleanup()
    {
        gApp.OpticalDriveHandle.reset();
        // m_info lives as long as the test object, so the selection made by one test has to be
        // dropped before the next.
        m_info.SelectedDrive = nullptr;
        m_device = nullptr;
        ClearFoundModel();
        ClearFileTypeView(m_page);
    }

    void treeMatchesIsoinfo_data();
    void treeMatchesIsoinfo();
    void secondViewReadsAgain_data();
    void secondViewReadsAgain();
    void stopEndsTheWalk();
    void unreadableParts_data();
    void unreadableParts();
    void damagedDirectories_data();
    void damagedDirectories();
    void sizePastTheDisc();
    void names_data();
    void names();
    void recordingTime_data();
    void recordingTime();
};

void TstIsoDirectoryTree::treeMatchesIsoinfo_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("rockRidge");
    for (const char *image : {"deep_geniso.iso", "deep_xorriso.iso"}) {
        QTest::addRow("%s ISO 9660", image) << image << 1 << false;
        QTest::addRow("%s Joliet", image) << image << 2 << false;
        // Rock Ridge is no volume of its own: the row reads the primary volume, kind 1, with the
        // names taken from the records' system use entries.
        QTest::addRow("%s Rock Ridge", image) << image << 1 << true;
    }
    QTest::newRow("plain xorriso disc") << "plain.iso" << 1 << false;
}

void TstIsoDirectoryTree::treeMatchesIsoinfo()
{
    QFETCH(QString, image);
    QFETCH(int, kind);
    QFETCH(bool, rockRidge);
    Insert(image);
    IsoVolumeBlock volume;
    QVERIFY(VolumeOf(ImageBytes(Image(image)), quint8(kind), &volume));
    CDFilesys reader(&m_info);
    const DiscListing ours = Scan(reader, volume, rockRidge);

    QStringList args;
    if (kind == 2)
        args << "-J";
    if (rockRidge)
        args << "-R";
    const DiscListing expected = IsoinfoListing(Image(image), args, rockRidge);
    // Two empty listings would compare equal, so isoinfo must first be seen to have listed
    // something.
    QVERIFY(expected.size() > 3);
    QCOMPARE(ours, expected);
    QCOMPARE(reader.BrokenDirectoryCount, 0u);
    QVERIFY(m_infos.last().endsWith(QStringLiteral(" Entries Found")));
}

void TstIsoDirectoryTree::secondViewReadsAgain_data()
{
    QTest::addColumn<QString>("image");
    QTest::newRow("genisoimage") << "deep_geniso.iso";
    QTest::newRow("xorriso") << "deep_xorriso.iso";
}

// The Rock Ridge view of a volume after its ISO 9660 view in the same
// scan: the same directories are read again, and the tree is whole.
void TstIsoDirectoryTree::secondViewReadsAgain()
{
    QFETCH(QString, image);
    Insert(image);
    IsoVolumeBlock volume;
    QVERIFY(VolumeOf(ImageBytes(Image(image)), 1, &volume));
    CDFilesys reader(&m_info);
    const DiscListing plain = Scan(reader, volume, false);
    COMPARE_LISTINGS(plain, IsoinfoListing(Image(image), {}, false));
    const int visited = reader.VisitedSectors.size();
    // Only the model is emptied. The reader keeps its VisitedSectors from the first walk, and the
    // second must still list every directory in spite of them.
    ClearFoundModel();
    const DiscListing rockRidge = Scan(reader, volume, true);
    COMPARE_LISTINGS(rockRidge, IsoinfoListing(Image(image), {"-R"}, true));
    // Both views walk the same directory sectors, so the second walk adds none to the set.
    QCOMPARE(reader.VisitedSectors.size(), visited);
}

// A stop request during the walk: nothing is listed after it.
void TstIsoDirectoryTree::stopEndsTheWalk()
{
    const QString image = QStringLiteral("deep_xorriso.iso");
    Insert(image);
    IsoVolumeBlock volume;
    QVERIFY(VolumeOf(ImageBytes(Image(image)), 1, &volume));
    CDFilesys reader(&m_info);
    // The steps of Scan are repeated here because Scan installs its own Info, which would replace
    // the one that raises the stop.
    CreateDiscRootItem(m_page);
    reader.Feed = &m_page;
    reader.DiscVolumeIdCounter = 1;
    int found = 0;
    reader.Info = [&found](const QString &) {
        if (++found == 5)
            gApp.ScanStopRequested = 1;
    };
    reader.ReadVolumeTree(volume, false);
    QCOMPARE(found, 5);
    // The entry whose text raised the stop stays in the model: five texts, five entries.
    QCOMPARE(ModelListing(1).size(), 5);
}

void TstIsoDirectoryTree::unreadableParts_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("message");
    // An empty message means that no text is looked for. With both tables unreadable, the text has
    // to name the sector of the M table, the one tried after the L table.
    QTest::newRow("root, L table read") << "root" << "";
    QTest::newRow("root and L table, M table read") << "root L" << "";
    QTest::newRow("root and both tables") << "root L M" << "Path table Disk Read Error on sector no ";
    QTest::newRow("one directory") << "dir" << "Directory Disk Read Error on sector no ";
}

// Sectors of the genisoimage disc put in the device's unreadable list.
void TstIsoDirectoryTree::unreadableParts()
{
    QFETCH(QString, what);
    QFETCH(QString, message);
    const QString image = QStringLiteral("deep_geniso.iso");
    Insert(image);
    IsoVolumeBlock volume;
    QVERIFY(VolumeOf(ImageBytes(Image(image)), 1, &volume));
    const DiscListing full = IsoinfoListing(Image(image), {}, false);
    // The root's extent is taken from the low two bytes of its little-endian field, which is
    // enough for a root below sector 65536.
    const quint32 root = volume.rootRecord[2] | volume.rootRecord[3] << 8;
    const quint32 sub = full.value(QStringLiteral("/DATA/SUB_ONE")).first;
    // A path missing from isoinfo's listing gives extent 0, which would mark the wrong sector as
    // unreadable.
    QVERIFY(sub);
    auto &bad = m_device->Layout().unreadable;
    // The row's text is a set of switches. The match is case-sensitive, so "L" and "M" are found
    // only where a table is named, not in "root" or "dir". The ranges must be in the list before
    // Scan reads the disc.
    if (what.contains("root"))
        bad.push_back({root, root});
    if (what.contains("L"))
        bad.push_back({volume.pathTableL, volume.pathTableL});
    if (what.contains("M"))
        bad.push_back({volume.pathTableM, volume.pathTableM});
    if (what == "dir")
        bad.push_back({sub, sub});

    CDFilesys reader(&m_info);
    const DiscListing ours = Scan(reader, volume, false);
    DiscListing expected;
    for (auto it = full.begin(); it != full.end(); ++it) {
        const QString &path = it.key();
        // With "dir", SUB_ONE itself stays listed, since its record lies in the readable DATA;
        // only its contents go. With the root and both tables unreadable neither branch applies
        // and the expected listing stays empty. Path table records hold an extent but no size,
        // hence the 2048 for top-level folders, while deeper entries keep the sizes from their
        // directory records.
        if (what == "dir") {
            if (!path.startsWith(QLatin1String("/DATA/SUB_ONE/")))
                expected.insert(path, it.value());
        } else if (!what.contains("M")) {
            // From the path table: the top-level folders with 2048 bytes and
            // everything below them; the root's own files are lost.
            const bool top = path.count(QLatin1Char('/')) == 1;
            if (!top)
                expected.insert(path, it.value());
            else if (path != QLatin1String("/README.TXT"))
                expected.insert(path, {it.value().first, 2048});
        }
    }
    QCOMPARE(ours, expected);
    if (!message.isEmpty()) {
        const quint32 sector = what == "dir" ? sub : volume.pathTableM;
        QVERIFY2(m_infos.contains(message + QString::number(sector)), qPrintable(m_infos.join('|')));
    }
    // Only the unreadable subdirectory counts as broken; an unreadable root leaves the count at 0,
    // even when no table can be read.
    QCOMPARE(reader.BrokenDirectoryCount, what == "dir" ? 1u : 0u);
}

void TstIsoDirectoryTree::damagedDirectories_data()
{
    // Sectors of a small disc: the root at 20 (3 sectors), a folder at 30.
    QTest::addColumn<QByteArray>("rootData");
    QTest::addColumn<QByteArray>("folderData");
    QTest::addColumn<QStringList>("expected");

    const QByteArray folderOk = Dots(30, 2048, 20) + Record(40, 5, false, "IN.TXT;1");
    QByteArray continued = Dots(20, 3 * 2048, 20) + Record(30, 2048, true, "DIR");
    // Padding to 2048 starts the next record exactly at a sector boundary. The first sector holds
    // 68 bytes of dot records and 36 for DIR, then zeros, which the reader has to step over to
    // reach sectors 21 and 22.
    continued = continued.leftJustified(2048, '\0') + Record(41, 9, false, "SECOND.TXT;1");
    continued = continued.leftJustified(4096, '\0') + Record(42, 9, false, "THIRD.TXT;1");
    QTest::newRow("records go on in the second and third sectors")
        << continued << folderOk << QStringList{"/DIR", "/DIR/IN.TXT", "/SECOND.TXT", "/THIRD.TXT"};

    // A folder naming the root: its walk stops there.
    QTest::newRow("folder naming its ancestor")
        << Dots(20, 3 * 2048, 20) + Record(30, 2048, true, "DIR")
        << Dots(30, 2048, 20) + Record(20, 3 * 2048, true, "UP") + Record(30, 2048, true, "SELF")
        << QStringList{"/DIR", "/DIR/UP"};

    // A record whose name runs past its own length is passed over.
    QByteArray longName = Record(43, 3, false, "BAD.TXT;1");
    // Byte 32 is the name length. The record's own length byte stays 42, so the reader can still
    // step to GOOD.TXT after it.
    longName[32] = char(200);
    QTest::newRow("name longer than the record")
        << Dots(20, 3 * 2048, 20) + longName + Record(44, 3, false, "GOOD.TXT;1") << folderOk
        << QStringList{"/GOOD.TXT"};

    // A length byte of 0 in the middle of a sector: the rest of that sector
    // is padding.
    QByteArray gap = Dots(20, 3 * 2048, 20) + QByteArray(40, '\0') + Record(45, 3, false, "HIDDEN.TXT;1");
    gap = gap.leftJustified(2048, '\0') + Record(46, 3, false, "NEXT.TXT;1");
    QTest::newRow("length 0 mid-sector") << gap << folderOk << QStringList{"/NEXT.TXT"};

    // The folder's first sector fails the directory test.
    QTest::newRow("folder that is no directory")
        << Dots(20, 3 * 2048, 20) + Record(30, 2048, true, "DIR") << QByteArray(2048, 'x') << QStringList{"/DIR"};
}

void TstIsoDirectoryTree::damagedDirectories()
{
    QFETCH(QByteArray, rootData);
    QFETCH(QByteArray, folderData);
    QFETCH(QStringList, expected);
    QByteArray disc(50 * 2048, '\0');
    disc.replace(20 * 2048, rootData.size(), rootData);
    disc.replace(30 * 2048, folderData.size(), folderData);

    CDFilesys reader(&m_info);
    ServeDisc(reader, disc);
    IsoVolumeBlock volume;
    // The root record of a volume descriptor has the same 34-byte form as a directory's record for
    // itself, so the first record of the root data serves as one.
    std::memcpy(volume.rootRecord, rootData.constData(), 34);
    const DiscListing ours = Scan(reader, volume, false);
    // Joined into one string, a mismatch shows both lists in full. The expected paths must stand
    // in the key order of DiscListing.
    QCOMPARE(QStringList(ours.keys()).join(QLatin1Char('|')), expected.join(QLatin1Char('|')));
    QCOMPARE(reader.BrokenDirectoryCount, folderData.startsWith('x') ? 1u : 0u);
}

// A 50-sector disc whose records give a file at sector 40 a size of 1 MiB
// and one at 45 its 3000 bytes: the first is listed as the 10 sectors to
// the disc's end and marked, the second as it is; a record past the end
// holds nothing.
void TstIsoDirectoryTree::sizePastTheDisc()
{
    const QByteArray root = Dots(20, 2048, 20) + Record(40, 1 << 20, false, "BIG.BIN;1")
                            + Record(45, 3000, false, "SMALL.TXT;1") + Record(60, 100, false, "AFTER.BIN;1");
    QByteArray disc(50 * 2048, '\0');
    disc.replace(20 * 2048, root.size(), root);
    // The hand-made disc reaches the reader only through ReadBlocks, so its length is given
    // separately, in the selected drive's record.
    m_drive.DiscSectors = 50;
    m_info.SelectedDrive = &m_drive;
    CDFilesys reader(&m_info);
    ServeDisc(reader, disc);
    IsoVolumeBlock volume;
    volume.logicalBlockSize = 2048;
    std::memcpy(volume.rootRecord, root.constData(), 34);
    const DiscListing ours = Scan(reader, volume, false);
    QCOMPARE(ours.value("/BIG.BIN").second, quint64(10 * 2048));
    QCOMPARE(ours.value("/SMALL.TXT").second, quint64(3000));
    QCOMPARE(ours.value("/AFTER.BIN").second, quint64(0));
    // The flag must be on BIG.BIN, cut to 20480 bytes, and on AFTER.BIN, cut to 0, but not on
    // SMALL.TXT, whose two sectors end at 47.
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->name && !IsFolderEntry(*e))
            QCOMPARE(bool(e->entryFlags & kEntrySizeBeyondData), QString::fromUtf16(e->name) != QLatin1String("SMALL.TXT"));
    // The total adds the sizes as cut, 20480 + 3000 + 0 = 23480, not those in the records.
    QCOMPARE(gApp.FoundTotalBytes, quint64(10 * 2048 + 3000));
}

void TstIsoDirectoryTree::names_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("rockRidge");
    QTest::addColumn<QString>("name");
    QTest::newRow("version cut") << Record(30, 1, false, "README.TXT;1") << 1 << false << "README.TXT";
    QTest::newRow("folder kept") << Record(30, 1, true, "DATA") << 1 << false << "DATA";
    // Byte 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so this row
    // tells the two apart.
    QTest::newRow("8-bit as Windows-1252") << Record(30, 1, false, "K\xe4se\x80;1") << 1 << false
                                           << QString::fromUtf8("Käse€");
    // Joliet names are big-endian 16-bit units: 0x0416 is the Cyrillic letter, and the version is
    // cut here too. The literal is split before the "1" because the digit would otherwise be read
    // as part of the hex escape.
    QTest::newRow("Joliet beyond Latin-1")
        << Record(30, 1, false, QByteArray("\x04\x16\x00.\x00t\x00;\x00" "1", 10)) << 2 << false
        << QString::fromUtf8("Ж.t");
    const QByteArray px = Su("PX", QByteArray(32, '\0'));
    // The first body byte of an NM entry holds flags: 1 says that the name goes on in the next NM
    // entry, 0 that it ends here. In the split name below, the two parts are joined before the
    // version-free result is compared.
    const QByteArray tf = Su("TF", QByteArray(8, '\0'));
    QTest::newRow("Rock Ridge RR NM PX") << Record(30, 1, false, "A.;1", Su("RR", "\x89") + Su("NM", QByteArray(1, '\0') + "long name") + px)
                                         << 1 << true << "long name";
    // The order xorriso writes, and a name split over two entries.
    QTest::newRow("Rock Ridge PX TF NM, UTF-8")
        << Record(30, 1, false, "A.;1", px + tf + Su("NM", QByteArray(1, '\1') + "Gr\xc3\xb6") + Su("NM", QByteArray(1, '\0') + "\xc3\x9f" "e"))
        << 1 << true << QString::fromUtf8("Größe");
    // Without an NM entry the Rock Ridge name is empty; the record's own "A." is not put in its
    // place.
    QTest::newRow("Rock Ridge without NM") << Record(30, 1, false, "A.;1", px) << 1 << true << "";
    // The entry claims 0x60 = 96 bytes where only 8 are present, so it must be rejected and not
    // read past the record.
    QTest::newRow("Rock Ridge entry past the record")
        << Record(30, 1, false, "A.;1", QByteArray("NM\x60\x01\x00xyz", 8)) << 1 << true << "";
}

void TstIsoDirectoryTree::names()
{
    QFETCH(QByteArray, record);
    QFETCH(int, kind);
    QFETCH(bool, rockRidge);
    QFETCH(QString, name);
    CDFilesys reader(&m_info);
    // Every sector read fails, so the name has to come from the bytes of the record alone.
    reader.ReadBlocks = [](quint32, quint32, QByteArray *) { return false; };
    const std::u16string got = reader.RecordName(reinterpret_cast<const quint8 *>(record.constData()),
                                                 quint32(record.size()), quint8(kind), rockRidge);
    QCOMPARE(QString::fromStdU16String(got), name);
}

void TstIsoDirectoryTree::recordingTime_data()
{
    QTest::addColumn<QByteArray>("time");
    // Times and dates are packed as decimal digits and lose a leading zero: 90000 is 09:00:00 and
    // 1012024 is 1 January 2024.
    QTest::addColumn<quint32>("hhmmss");
    QTest::addColumn<quint32>("ddmmyyyy");
    QTest::addColumn<bool>("valid");
    // Berlin is UTC+1 in winter and UTC+2 in summer.
    QTest::newRow("+8 on a winter date") << QByteArray("\x7b\x01\x0f\x0a\x00\x00\x08", 7) << 90000u << 15012023u << true;
    QTest::newRow("summer date") << QByteArray("\x7b\x07\x0f\x0a\x00\x00\x00", 7) << 120000u << 15072023u << true;
    // 23:59:07 at +4 is 22:59:07 UTC and again 23:59:07 in Berlin, so the date stays 31 December.
    QTest::newRow("into the next year") << QByteArray("\x7b\x0c\x1f\x17\x3b\x07\x04", 7) << 235907u << 31122023u << true;
    // 0xec is -20 as a signed byte, five hours behind UTC: 23:00 on 31 December becomes 04:00 UTC
    // and 05:00 in Berlin on 1 January.
    QTest::newRow("west of Greenwich")
        << QByteArray("\x7b\x0c\x1f\x17\x00\x00\xec", 7) << 50000u << 1012024u << true;
    QTest::newRow("month 13") << QByteArray("\x7b\x0d\x01\x00\x00\x00\x00", 7) << 0u << 0u << false;
}

void TstIsoDirectoryTree::recordingTime()
{
    QFETCH(QByteArray, time);
    QFETCH(quint32, hhmmss);
    QFETCH(quint32, ddmmyyyy);
    QFETCH(bool, valid);
    // Both start at 0, so the row with month 13 passes whether the converter writes zeros or
    // leaves them untouched.
    quint32 t = 0, d = 0;
    QCOMPARE(CDFilesys::ConvertRecordingTime(reinterpret_cast<const quint8 *>(time.constData()), &t, &d), valid);
    QCOMPARE(t, hhmmss);
    QCOMPARE(d, ddmmyyyy);
}

QTEST_GUILESS_MAIN(TstIsoDirectoryTree)
#include "tst_iso_directory_tree.moc"
