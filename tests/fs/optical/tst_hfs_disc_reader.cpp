// The HFS and HFS Plus volumes of discs: hybrid discs of genisoimage and
// xorriso and a plain hformat volume, scanned through QCDDVDScanThread and
// checked against hls (hfsutils) and fls (the Sleuth Kit), every file's
// bytes read from its first sector and offset against the tree put in;
// copies whose catalog was damaged by optical_hfs_damage.py; and a
// synthetic HFS Plus volume for the records no tool writes (sizes of 4 GiB
// and more, long volume names) and for damaged nodes and headers.
#include "FakeOpticalDrives.h"
#include "FixtureRun.h"
#include "OpticalListings.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"
#include "fs/optical/HFSFileSys.h"
#include "fs/optical/QCDDVDScanThread.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "model/OpticalDiscNodes.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// An entry of a volume: its catalog id, size and kind.
struct HfsItem
{
    quint32 cnid = 0;
    quint64 size = 0;
    bool folder = false;
    bool operator==(const HfsItem &o) const { return cnid == o.cnid && size == o.size && folder == o.folder; }
};
using HfsListing = QMap<QString, HfsItem>;

QString Blanked(QString name)
{
    for (QChar &c : name)
        if (c.unicode() < 0x20)
            c = QLatin1Char(' ');
    return name;
}

// hls -alRi of the volume hmount mounted (`partition` 0: the whole image),
// names decoded as MacRoman.
HfsListing HlsListing(const QString &image, int partition, const QString &home)
{
    QProcess mount;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    mount.setProcessEnvironment(env);
    QStringList args{image};
    if (partition)
        args << QString::number(partition);
    mount.start(QStringLiteral("hmount"), args);
    mount.closeWriteChannel();
    if (!mount.waitForFinished(60000) || mount.exitCode() != 0)
        return {};
    QProcess hls;
    hls.setProcessEnvironment(env);
    hls.start(QStringLiteral("hls"), {QStringLiteral("-alRi")});
    hls.closeWriteChannel();
    hls.waitForFinished(60000);
    const QByteArray out = hls.readAllStandardOutput();
    QProcess unmount;
    unmount.setProcessEnvironment(env);
    unmount.start(QStringLiteral("humount"), QStringList{});
    unmount.closeWriteChannel();
    unmount.waitForFinished(60000);

    QTextCodec *roman = QTextCodec::codecForName("Apple Roman");
    static const QRegularExpression file(
        QStringLiteral("^\\s*(\\d+) f\\S*\\s+\\S+\\s+(\\d+)\\s+(\\d+) \\w{3} +\\d+ +[\\d:]+ (.*)$"));
    static const QRegularExpression folder(QStringLiteral("^\\s*(\\d+) d\\S*\\s+\\d+ items? +\\w{3} +\\d+ +[\\d:]+ (.*)$"));
    HfsListing listing;
    QString dir = QStringLiteral("/");
    for (const QByteArray &raw : out.split('\n')) {
        const QString l = roman->toUnicode(raw);
        if (l.startsWith(QLatin1Char(':')) && l.endsWith(QLatin1Char(':'))) {
            dir = l.mid(1, l.size() - 2).replace(QLatin1Char(':'), QLatin1Char('/'));
            dir = QLatin1Char('/') + dir + QLatin1Char('/');
            continue;
        }
        auto m = file.match(l);
        if (m.hasMatch()) {
            listing.insert(dir + Blanked(m.captured(4)), {m.captured(1).toUInt(), m.captured(3).toULongLong(), false});
            continue;
        }
        m = folder.match(l);
        if (m.hasMatch())
            listing.insert(dir + Blanked(m.captured(2)), {m.captured(1).toUInt(), 0, true});
    }
    return listing;
}

// fls -r -l -f hfs of the volume at block `offset`, without the special
// files (ids below 16).
HfsListing FlsListing(const QString &image, quint32 offset)
{
    const QByteArray out = ToolOutput(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-l"),
                                                             QStringLiteral("-f"), QStringLiteral("hfs"),
                                                             QStringLiteral("-o"), QString::number(offset), image});
    static const QRegularExpression head(QStringLiteral("^(\\+*) ?([rd])/[rd] (\\d+):$"));
    HfsListing listing;
    QStringList path;
    for (const QByteArray &raw : out.split('\n')) {
        const QStringList parts = QString::fromUtf8(raw).split(QLatin1Char('\t'));
        if (parts.size() < 7)
            continue;
        const auto m = head.match(parts[0]);
        if (!m.hasMatch())
            continue;
        const int depth = m.captured(1).size();
        path = path.mid(0, depth);
        const quint32 id = m.captured(3).toUInt();
        const bool folder = m.captured(2) == QLatin1String("d");
        if (id < 16)
            continue;
        listing.insert(QLatin1Char('/') + (path + QStringList{parts[1]}).join(QLatin1Char('/')),
                       {id, folder ? 0 : parts[6].toULongLong(), folder});
        if (folder)
            path << parts[1];
    }
    return listing;
}

// The first block of the Apple_HFS partition mmls -t mac finds; 0 without
// a partition map.
quint32 MmlsHfsStart(const QString &image)
{
    const QByteArray out = ToolOutput(QStringLiteral("mmls"), {QStringLiteral("-t"), QStringLiteral("mac"), image});
    static const QRegularExpression line(QStringLiteral("^\\d+:\\s+\\d+\\s+(\\d+)\\s+\\d+\\s+\\d+\\s+Apple_HFS"));
    for (const QByteArray &raw : out.split('\n')) {
        const auto m = line.match(QString::fromLatin1(raw));
        if (m.hasMatch())
            return m.captured(1).toUInt();
    }
    return 0;
}

// A record of the disc's tree (not a folder of the File Type view).
bool InDiscTree(const FoundEntry &e)
{
    return e.typeState != kTypeLevelCategory && e.typeState != kTypeLevelExtension;
}

// The model's entries below the node `top`, by their paths from it.
QMap<QString, const FoundEntry *> EntriesBelow(quint32 top)
{
    QHash<quint32, const FoundEntry *> byId;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        byId.insert(e->id, e);
    QMap<QString, const FoundEntry *> entries;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->id < 501 || !InDiscTree(*e))
            continue;
        QString path = EntryName(e);
        const FoundEntry *p = byId.value(e->parentId);
        for (int hops = 0; p && p->id >= 501 && hops < 64; p = byId.value(p->parentId), ++hops)
            path = EntryName(p) + QLatin1Char('/') + path;
        if (p && p->id == top)
            entries.insert(QLatin1Char('/') + path, e);
    }
    return entries;
}

// The same with `base` taken off the ids.
HfsListing ModelBelow(quint32 top, quint32 base)
{
    HfsListing listing;
    const QMap<QString, const FoundEntry *> entries = EntriesBelow(top);
    for (auto it = entries.begin(); it != entries.end(); ++it)
        listing.insert(it.key(), {it.value()->id - base, it.value()->size, IsFolderEntry(*it.value())});
    return listing;
}

// The entry id of catalog id 0: the next id the ISO 9660 volumes left.
quint32 HfsIdBase()
{
    quint32 last = 500;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->id >= 501 && InDiscTree(*e) && OpticalNodeKindOf(*e) != OpticalHfsOrLostJoliet)
            last = qMax(last, e->id);
    return last + 1;
}

QString Diff(const HfsListing &ours, const HfsListing &expected)
{
    QStringList lines;
    const auto show = [](const HfsItem &i) { return QStringLiteral("%1 %2 %3").arg(i.cnid).arg(i.size).arg(i.folder); };
    for (auto it = ours.begin(); it != ours.end(); ++it)
        if (!(expected.value(it.key()) == it.value()))
            lines << QStringLiteral("ours %1 %2").arg(it.key(), show(it.value()));
    for (auto it = expected.begin(); it != expected.end(); ++it)
        if (!(ours.value(it.key()) == it.value()))
            lines << QStringLiteral("expected %1 %2").arg(it.key(), show(it.value()));
    return lines.mid(0, 20).join(QLatin1Char('\n'));
}

// The nodes of the disc above the entries.
QList<const FoundEntry *> DiscNodeEntries()
{
    QList<const FoundEntry *> nodes;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->id > 1 && e->id < 500)
            nodes.append(e);
    return nodes;
}

QStringList Captions()
{
    QStringList list;
    for (const FoundEntry *e : DiscNodeEntries())
        list << EntryName(e);
    return list;
}

const FoundEntry *LastVolumeNode()
{
    const QList<const FoundEntry *> nodes = DiscNodeEntries();
    return nodes.isEmpty() || nodes.last()->id < 201 ? nullptr : nodes.last();
}

// "sha256  path" lines of a sha256sum run.
QHash<QString, QByteArray> Sums(const QString &path)
{
    QFile f(path);
    QHash<QString, QByteArray> sums;
    if (!f.open(QIODevice::ReadOnly))
        return sums;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.size() > 66)
            sums.insert(QLatin1Char('/') + QString::fromUtf8(line.mid(66)), line.left(64));
    return sums;
}

// The sha256 of `size` bytes at `sector` × 2048 + `offset` of the image.
QByteArray BytesHash(QFile &image, quint64 sector, quint32 offset, quint64 size)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!image.seek(qint64(sector * 2048 + offset)))
        return {};
    while (size) {
        const QByteArray chunk = image.read(qint64(qMin<quint64>(size, 1 << 20)));
        if (chunk.isEmpty())
            return {};
        hash.addData(chunk);
        size -= quint64(chunk.size());
    }
    return hash.result().toHex();
}

// --- A synthetic HFS Plus volume -------------------------------------------------------------

constexpr quint32 kBlock = 4096;
constexpr quint32 kNode = 4096;
constexpr quint32 kCatalogBlock = 2; // header node, leaf 1, leaf 2
constexpr quint32 kDataBlock = 8;
constexpr quint32 kVolumeBlocks = 16;

using Bytes = std::vector<quint8>;

Bytes PlusKey(quint32 parent, const QString &name)
{
    Bytes key(size_t(8 + 2 * name.size()));
    WriteBigEndian16(key.data(), quint16(6 + 2 * name.size()));
    WriteBigEndian32(key.data() + 2, parent);
    WriteBigEndian16(key.data() + 6, quint16(name.size()));
    for (int i = 0; i < name.size(); ++i)
        WriteBigEndian16(key.data() + 8 + 2 * i, name.at(i).unicode());
    return key;
}

Bytes Joined(Bytes a, const Bytes &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes PlusFolder(quint32 parent, const QString &name, quint32 id)
{
    Bytes data(88);
    WriteBigEndian16(data.data(), 1);
    WriteBigEndian32(data.data() + 8, id);
    WriteBigEndian32(data.data() + 12, 0xE0000000u);
    WriteBigEndian32(data.data() + 16, 0xE0000010u);
    return Joined(PlusKey(parent, name), data);
}

Bytes PlusFile(quint32 parent, const QString &name, quint32 id, quint64 size, quint32 start, quint32 count)
{
    Bytes data(248);
    WriteBigEndian16(data.data(), 2);
    WriteBigEndian32(data.data() + 8, id);
    WriteBigEndian32(data.data() + 12, 0xE0000000u);
    WriteBigEndian64(data.data() + 88, size);
    WriteBigEndian32(data.data() + 104, start);
    WriteBigEndian32(data.data() + 108, count);
    return Joined(PlusKey(parent, name), data);
}

struct SyntheticVolume
{
    Bytes disc;
    quint8 *At(size_t byte) { return disc.data() + byte; }
    static size_t NodeByte(quint32 node) { return size_t(kCatalogBlock) * kBlock + size_t(node) * kNode; }

    // Node `number` of `kind` holding `records`, its offsets stacked from
    // its end.
    void PutNode(quint32 number, qint8 kind, quint8 height, const std::vector<Bytes> &records, quint32 forward = 0,
                 quint32 backward = 0)
    {
        quint8 *n = At(NodeByte(number));
        std::memset(n, 0, kNode);
        WriteBigEndian32(n, forward);
        WriteBigEndian32(n + 4, backward);
        n[8] = quint8(kind);
        n[9] = height;
        WriteBigEndian16(n + 10, quint16(records.size()));
        size_t at = 14;
        for (size_t i = 0; i < records.size(); ++i) {
            std::memcpy(n + at, records[i].data(), records[i].size());
            WriteBigEndian16(n + kNode - 2 - 2 * i, quint16(at));
            at += records[i].size();
        }
        WriteBigEndian16(n + kNode - 2 - 2 * records.size(), quint16(at));
    }
};

// Root "Synthetic", a 5 GiB file, a folder with a file whose name holds
// control characters, all in leaves 1 and 2.
SyntheticVolume MakeSynthetic(const QString &rootName = QStringLiteral("Synthetic"))
{
    SyntheticVolume v;
    v.disc.assign(size_t(kVolumeBlocks) * kBlock, 0);
    quint8 *h = v.At(1024);
    h[0] = 'H';
    h[1] = '+';
    WriteBigEndian16(h + 2, 4);
    WriteBigEndian32(h + 40, kBlock);
    WriteBigEndian32(h + 44, kVolumeBlocks);
    // Extents file: block 1; catalog file: blocks 2-4.
    WriteBigEndian32(h + 192 + 12, 1);
    WriteBigEndian32(h + 192 + 16, 1);
    WriteBigEndian32(h + 192 + 20, 1);
    WriteBigEndian32(h + 272 + 12, 3);
    WriteBigEndian32(h + 272 + 16, kCatalogBlock);
    WriteBigEndian32(h + 272 + 20, 3);

    Bytes header(106);
    quint8 *r = header.data();
    WriteBigEndian16(r, 1);      // depth
    WriteBigEndian32(r + 2, 1);  // root
    WriteBigEndian32(r + 6, 4);  // leaf records
    WriteBigEndian32(r + 10, 1); // first leaf
    WriteBigEndian32(r + 14, 2); // last leaf
    WriteBigEndian16(r + 18, quint16(kNode));
    WriteBigEndian16(r + 20, 516);
    WriteBigEndian32(r + 22, 3); // total nodes
    v.PutNode(0, 1, 0, {header});
    v.PutNode(1, -1, 1,
              {PlusFolder(1, rootName, 2), PlusFile(2, QStringLiteral("big.bin"), 16, 5ull << 30, kDataBlock, 1),
               PlusFolder(2, QStringLiteral("folder"), 17)},
              2);
    v.PutNode(2, -1, 1, {PlusFile(17, QStringLiteral("a\001b\037c.txt"), 18, 100, kDataBlock + 1, 1)}, 0, 1);
    return v;
}

} // namespace

class TstHfsDiscReader : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<CCDInfo> m_info;
    FoundTreeFeed m_page;
    QMutex m_textLock;
    QStringList m_texts;

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    OpticalDriveRecord *Insert(const QString &image)
    {
        {
            fakes::FakeOpticalDrives drives;
            drives.Add(QStringLiteral("sr0"), Image(image), {});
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
        gApp.OpticalDriveHandle = std::move(device);
        m_info->SelectedDrive = drive;
        gApp.OpticalDriveInfo = m_info.get();
        gApp.ScannedOpticalDrive = drive;
        return drive;
    }

    bool Scan()
    {
        delete gApp.CdReader;
        gApp.CdReader = new CDFilesys(m_info.get());
        gApp.CdReader->Feed = &m_page;
        gApp.CdReader->Info = [this](const QString &text) {
            QMutexLocker lock(&m_textLock);
            m_texts << text;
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

    // The oracle's listing of `image`: hls for classic HFS, fls for HFS
    // Plus (at the partition mmls finds).
    HfsListing Oracle(const QString &image, int partition, bool plus)
    {
        if (plus)
            return FlsListing(Image(image), MmlsHfsStart(Image(image)));
        const QString home = m_dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home);
        return HlsListing(Image(image), partition, home);
    }

    // Every file below `volume` read from its first sector and offset, as
    // sha256 against `sums`; the paths whose bytes differ.
    QStringList WrongFileBytes(const QString &image, const FoundEntry *volume, const QHash<QString, QByteArray> &sums)
    {
        QFile file(Image(image));
        if (!file.open(QIODevice::ReadOnly))
            return {QStringLiteral("cannot open the image")};
        const QMap<QString, const FoundEntry *> entries = EntriesBelow(volume->id);
        QStringList wrong;
        for (auto it = sums.begin(); it != sums.end(); ++it) {
            const FoundEntry *e = entries.value(it.key());
            if (!e || BytesHash(file, e->location, e->sectorOffset, e->size) != it.value())
                wrong << it.key();
        }
        return wrong;
    }

    // A reader run on `disc` as the session's one volume (session 1 at
    // sector 0, partition of `blocks` 512-byte blocks); returns the reader's
    // owner for its counters.
    std::unique_ptr<CDFilesys> RunOn(const Bytes &bytes, quint32 blocks,
                                     const std::function<void(HFSFileSys &)> &check = {})
    {
        const QByteArray disc(reinterpret_cast<const char *>(bytes.data()), int(bytes.size()));
        auto owner = std::make_unique<CDFilesys>(nullptr);
        owner->Feed = &m_page;
        owner->ReadBlocks = [disc](quint32 first, quint32 count, QByteArray *out) {
            if ((quint64(first) + count) * 2048 > quint64(disc.size()))
                return false;
            *out = disc.mid(int(first * 2048), int(count * 2048));
            return true;
        };
        owner->Info = [this](const QString &text) {
            QMutexLocker lock(&m_textLock);
            m_texts << text;
        };
        // The disc root, session 1 and track 1, as the disc scan makes them.
        CreateDiscRootItem(m_page);
        for (const quint8 kind : {kDiscNodeSession, kDiscNodeTrack}) {
            FoundEntry node{};
            node.attributes = kAttrFolder;
            node.fsKind = FsOpticalNode;
            AddDiscTrackItem(m_page, node, kind, 1, {});
        }
        owner->ScanSessions.push_back(std::make_unique<ScanSessionRecord>());
        owner->CurrentScanSession = owner->ScanSessions.back().get();
        DiscSessionRecord &session = owner->CurrentScanSession->Session;
        session.SessionNumber = 1;
        session.SessionMode = 1;
        session.SessionEnd = quint32(disc.size() / 2048);
        session.HfsBlockCount = blocks;
        HFSFileSys reader;
        reader.RunScan(owner.get());
        if (check)
            check(reader);
        reader.ResetScanData();
        return owner;
    }

private slots:
    void initTestCase()
    {
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_optical_hfs_fixtures.sh"), {m_dir.path()}, 120000, &error))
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

    void volumesMatchTheTools_data();
    void volumesMatchTheTools();
    void damagedCatalogs_data();
    void damagedCatalogs();
    void syntheticRecords();
    void badInput_data();
    void badInput();
    void stopEndsTheRun();
};

void TstHfsDiscReader::volumesMatchTheTools_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("captions");
    QTest::addColumn<int>("partition");       // hmount's partition number
    QTest::addColumn<bool>("plus");
    QTest::addColumn<quint8>("kind");
    QTest::addColumn<QString>("sums");
    QTest::addColumn<bool>("offsets"); // some file data start inside a sector

    QTest::newRow("hybrid classic HFS, no map")
        << "hfs.iso" << "Session 1|Track 1|HFSHYB|HFSHYB|HFSHYB|MACVOL" << 0 << false << quint8(2)
        << "hfs_tree.sha256" << false;
    QTest::newRow("classic HFS behind a partition map")
        << "hfs_part.iso" << "Session 1|Track 1|HFSPART|HFSPART|HFSPART|PARTVOL" << 1 << false << quint8(2)
        << "hfs_tree.sha256" << false;
    QTest::newRow("HFS Plus hybrid (xorriso)")
        << "hfsp.iso" << "Session 1|Track 1|HFSPLUS|HFSPLUS|HFSPLUS|HFSPLUS" << 0 << true << quint8(7)
        << "hfs_tree.sha256" << false;
    QTest::newRow("HFS Plus, several leaves and a 70 MiB file")
        << "hfsp_big.iso" << "Session 1|Track 1|HFSPLUS|HFSPLUS|HFSPLUS|HFSPLUS" << 0 << true << quint8(7)
        << "hfs_tree.sha256" << false;
    QTest::newRow("hformat, 512-byte blocks")
        << "small_hfs.iso" << "Session 1|Track 1|SMALL" << 0 << false << quint8(2) << "small_hfs.sha256" << true;
}

// The volume node (kind 5, after the ISO 9660 ones) named after the HFS
// volume; names, sizes and catalog ids equal to the tools'; every file's
// bytes at its first sector and offset those of the file put in.
void TstHfsDiscReader::volumesMatchTheTools()
{
    QFETCH(QString, image);
    QFETCH(QString, captions);
    QFETCH(int, partition);
    QFETCH(bool, plus);
    QFETCH(quint8, kind);
    QFETCH(QString, sums);
    QFETCH(bool, offsets);
    const HfsListing expected = Oracle(image, partition, plus);
    // The volume's first 2048-byte sector.
    const quint32 volumeStart = MmlsHfsStart(Image(image)) / 4;
    QVERIFY(expected.size() > 3);
    OpticalDriveRecord *drive = Insert(image);
    QVERIFY(drive);
    QCOMPARE(drive->Sessions->HfsFound, 1u);
    QVERIFY(Scan());

    QCOMPARE(Captions().join(QLatin1Char('|')), captions);
    const FoundEntry *volume = LastVolumeNode();
    QVERIFY(volume);
    QCOMPARE(OpticalNodeKindOf(*volume), quint8(OpticalHfsOrLostJoliet));
    QCOMPARE(volume->parentId, 101u);
    QCOMPARE(quint32(volume->location), volumeStart);
    QVERIFY(OpticalNodeIcon(*volume).isEmpty());

    quint32 maxCnid = 0;
    for (const HfsItem &i : expected)
        maxCnid = qMax(maxCnid, i.cnid);
    const quint32 base = HfsIdBase();
    const HfsListing ours = ModelBelow(volume->id, base);
    QVERIFY2(ours == expected, qPrintable(Diff(ours, expected)));
    QCOMPARE(gApp.CdReader->NextEntryId, base + maxCnid + 1);

    const QHash<QString, QByteArray> hashes = Sums(Image(sums));
    QVERIFY(hashes.size() >= 4);
    const QStringList wrong = WrongFileBytes(image, volume, hashes);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char(' '))));
    bool inside = false;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->id >= 501 && InDiscTree(*e) && !IsFolderEntry(*e) && e->sectorOffset)
            inside = true;
    QCOMPARE(inside, offsets);

    const DiscSessionRecord *session = drive->Sessions;
    QCOMPARE(session->HfsVolumeKind, kind);
    QCOMPARE(session->HfsVolumeStart, volumeStart);
    QCOMPARE(session->HfsNodeSize, kind == 2 ? 512u : session->HfsNodeSize);
    QVERIFY(session->HfsNodeSize >= 512);
    QVERIFY(session->HfsBlockSize >= 512 && session->HfsTotalBlocks > 0);
    QVERIFY(session->HfsCatalogStart > session->HfsVolumeStart);
}

void TstHfsDiscReader::damagedCatalogs_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("intact");
    QTest::addColumn<bool>("plus");
    QTest::addColumn<QString>("volumeName");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("all");         // every entry of the intact disc is listed
    QTest::addColumn<quint32>("nodeSize"); // 0: any

    QTest::newRow("classic first leaf zeroed") << "hfs_leaf0.iso" << "hfs.iso" << false << "Lost HFS Disc"
                                               << "Leaf node Disk Read Error on sector no " << false << 512u;
    QTest::newRow("HFS Plus first leaf zeroed") << "hfsp_leaf0.iso" << "hfsp_many.iso" << true << "Lost HFS Disc"
                                                << "Leaf node Disk Read Error on sector no " << false << 0u;
    QTest::newRow("classic header node zeroed: the node size searched")
        << "hfs_header0.iso" << "hfs.iso" << false << "MACVOL" << "Reading nodes..." << true << 512u;
    QTest::newRow("HFS Plus header node zeroed: the node size searched")
        << "hfsp_header0.iso" << "hfsp_many.iso" << true << "HFSPLUS" << "Reading nodes..." << true << 0u;
    QTest::newRow("main volume header zeroed: the alternate one")
        << "hfsp_althead.iso" << "hfsp.iso" << true << "HFSPLUS" << "" << true << 0u;
    QTest::newRow("a leaf linked to itself") << "hfs_loop.iso" << "hfs.iso" << false << "MACVOL"
                                             << "Please wait for current process to complete.." << true << 512u;
}

// Copies of the discs with a damaged catalog: what can be read is listed,
// each entry once and as on the intact disc; entries whose folder was lost
// hang under the volume node.
void TstHfsDiscReader::damagedCatalogs()
{
    QFETCH(QString, image);
    QFETCH(QString, intact);
    QFETCH(bool, plus);
    QFETCH(QString, volumeName);
    QFETCH(QString, text);
    QFETCH(bool, all);
    QFETCH(quint32, nodeSize);
    const HfsListing expected = Oracle(intact, 0, plus);
    QVERIFY(expected.size() > 3);
    OpticalDriveRecord *drive = Insert(image);
    QVERIFY(drive);
    QVERIFY(Scan());
    const FoundEntry *volume = LastVolumeNode();
    QVERIFY(volume);
    QCOMPARE(EntryName(volume), volumeName);
    QVERIFY2(text.isEmpty() || SawText(text) || std::any_of(m_texts.begin(), m_texts.end(),
                                          [&](const QString &t) { return t.startsWith(text); }),
             qPrintable(m_texts.mid(0, 10).join(QLatin1Char('\n'))));
    if (nodeSize)
        QCOMPARE(drive->Sessions->HfsNodeSize, nodeSize);

    // Every entry listed as on the intact disc (by catalog id), each once,
    // under a folder of the volume or under the volume node itself.
    QHash<quint32, HfsItem> byCnid;
    for (const HfsItem &i : expected)
        byCnid.insert(i.cnid, i);
    const quint32 base = HfsIdBase();
    QSet<quint32> seen;
    quint32 highest = 0;
    int listed = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->id < 501 || !InDiscTree(*e) || OpticalNodeKindOf(*e) != OpticalHfsOrLostJoliet)
            continue;
        const quint32 cnid = e->id - base;
        QVERIFY2(byCnid.contains(cnid), qPrintable(EntryName(e)));
        QCOMPARE(e->size, byCnid.value(cnid).size);
        QCOMPARE(IsFolderEntry(*e), byCnid.value(cnid).folder);
        QVERIFY2(!seen.contains(cnid), qPrintable(EntryName(e)));
        seen.insert(cnid);
        QVERIFY(e->parentId == volume->id || gApp.FoundIdIndex.contains(e->parentId));
        highest = qMax(highest, e->id);
        ++listed;
    }
    QCOMPARE(gApp.CdReader->NextEntryId, highest + 1);
    if (all)
        QCOMPARE(listed, expected.size());
    else
        QVERIFY2(listed > 0 && listed < expected.size(), qPrintable(QStringLiteral("%1 of %2").arg(listed).arg(expected.size())));
}

// Records no tool writes: a 5 GiB file keeps its 64-bit size, control
// characters are shown as blanks, a root name of 70 units names the volume
// with its first 63, dates as stored.
void TstHfsDiscReader::syntheticRecords()
{
    SyntheticVolume v = MakeSynthetic(QString(70, QLatin1Char('R')));
    const auto owner = RunOn(v.disc, kVolumeBlocks * 8, [](HFSFileSys &reader) {
        QCOMPARE(reader.VolumeKind, quint8(7));
        QCOMPARE(reader.NodeSize, quint16(kNode));
        QCOMPARE(reader.CatalogHeader.firstLeaf, 1u);
        QCOMPARE(reader.WalkedLinks, (std::vector<quint32>{2, 0}));
    });
    const FoundEntry *volume = LastVolumeNode();
    QVERIFY(volume);
    QCOMPARE(EntryName(volume), QString(63, QLatin1Char('R')));
    QCOMPARE(owner->CurrentScanSession->Session.VolumeLabel.size(), 63);
    QCOMPARE(owner->NextEntryId, 501u + 18 + 1);
    const HfsListing ours = ModelBelow(volume->id, 501);
    const HfsListing expected{{"/big.bin", {16, 5ull << 30, false}},
                              {"/folder", {17, 0, true}},
                              {"/folder/a b c.txt", {18, 100, false}}};
    QVERIFY2(ours == expected, qPrintable(Diff(ours, expected)));
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->id == 501 + 16) {
            QCOMPARE(e->location, quint64(kDataBlock * kBlock / 2048));
            QCOMPARE(e->modifiedTimeLow, 0xE0000000u); // no content date: the creation date
            QCOMPARE(e->attributes, quint8(kAttrFile));
        }
        if (e->id == 501 + 17) {
            QCOMPARE(e->modifiedTimeLow, 0xE0000010u);
            QCOMPARE(e->location, quint64(v.NodeByte(1) / 2048));
            QCOMPARE(e->attributes, quint8(kAttrFolder));
        }
    }
    QCOMPARE(gApp.FoundTotalBytes, (5ull << 30) + 100);
}

void TstHfsDiscReader::badInput_data()
{
    QTest::addColumn<int>("damage");
    QTest::addColumn<QStringList>("listed"); // what is still listed below the volume
    QTest::addColumn<QString>("volumeName"); // empty: no volume found
    const QStringList all{"/big.bin", "/folder", "/folder/a b c.txt"};
    QTest::newRow("record offset past the node") << 0 << QStringList{"/folder", "/folder/a b c.txt"} << "Synthetic";
    QTest::newRow("key length past the node") << 1 << QStringList{"/folder", "/folder/a b c.txt"} << "Synthetic";
    QTest::newRow("name length 300") << 2 << QStringList{"/folder", "/folder/a b c.txt"} << "Synthetic";
    QTest::newRow("record count past the offsets") << 3 << all << "Synthetic";
    QTest::newRow("header node size 0: searched") << 4 << all << "Synthetic";
    QTest::newRow("header node size 65535: searched") << 5 << all << "Synthetic";
    QTest::newRow("leaf linked to itself") << 6 << all << "Synthetic";
    QTest::newRow("two leaves linked to each other") << 7 << all << "Synthetic";
    QTest::newRow("main header gone, the alternate one") << 8 << all << "Synthetic";
    QTest::newRow("main header gone, partition past the disc end") << 9 << QStringList{} << "";
    QTest::newRow("first leaf past the disc end") << 10 << all << "Synthetic";
    QTest::newRow("catalog past the disc end") << 11 << QStringList{} << "";
    QTest::newRow("extent start past 32-bit sectors") << 12 << all << "Synthetic";
    // Its records lost, the first leaf names no volume; the file of the
    // lost folder hangs under the volume node.
    QTest::newRow("first leaf with empty record slots") << 13 << QStringList{"/a b c.txt"} << "Lost HFS Disc";
}

// Damaged nodes and headers: bounded, partial results, no crash (ASan
// runs these too).
void TstHfsDiscReader::badInput()
{
    QFETCH(int, damage);
    QFETCH(QStringList, listed);
    QFETCH(QString, volumeName);
    SyntheticVolume v = MakeSynthetic();
    quint32 blocks = kVolumeBlocks * 8;
    quint8 *leaf = v.At(v.NodeByte(1));
    quint8 *header = v.At(v.NodeByte(0));
    // Record 1 of leaf 1 is the big file.
    const quint32 second = ReadBigEndian16(leaf + kNode - 4);
    switch (damage) {
    case 0: WriteBigEndian16(leaf + kNode - 4, 0xFFF0); break;
    case 1: WriteBigEndian16(leaf + second, 0xFFF0); break;
    case 2: WriteBigEndian16(leaf + second + 6, 300); break;
    case 3: WriteBigEndian16(leaf + 10, 0xFFFF); break;
    case 4: WriteBigEndian16(header + 14 + 18, 0); break;
    case 5: WriteBigEndian16(header + 14 + 18, 0xFFFF); break;
    case 6: WriteBigEndian32(v.At(v.NodeByte(2)), 2); break;
    case 7: WriteBigEndian32(v.At(v.NodeByte(2)), 1); break;
    case 8:
        // The alternate header 1,024 bytes before the partition's end.
        std::memcpy(v.At(v.disc.size() - 1024), v.At(1024), 512);
        std::memset(v.At(1024), 0, 512);
        break;
    case 9:
        std::memset(v.At(1024), 0, 512);
        blocks = 0xFFFFFFF0u;
        break;
    case 10: WriteBigEndian32(header + 14 + 10, 0x7FFFFFF0u); break;
    case 11: WriteBigEndian32(v.At(1024 + 272 + 16), 0x7FFFFFF0u); break;
    case 12: {
        // The big file's extent far past any sector number: kept, its place
        // is the tool's business.
        quint8 *rec = leaf + second;
        const quint32 keyLength = ReadBigEndian16(rec);
        WriteBigEndian32(rec + 2 + keyLength + 104, 0xFFFFFFF0u);
        break;
    }
    case 13: std::memset(leaf + kNode - 8, 0, 8); break;
    }
    RunOn(v.disc, blocks);
    const FoundEntry *volume = LastVolumeNode();
    if (volumeName.isEmpty()) {
        QVERIFY(!volume);
        return;
    }
    QVERIFY(volume);
    QCOMPARE(EntryName(volume), volumeName);
    QStringList ours = ModelBelow(volume->id, 501).keys();
    ours.sort();
    QCOMPARE(ours, listed);
}

// A stop before the run: nothing is read past the header, the run ends.
void TstHfsDiscReader::stopEndsTheRun()
{
    SyntheticVolume v = MakeSynthetic();
    gApp.ScanStopRequested = 1;
    RunOn(v.disc, kVolumeBlocks * 8);
    gApp.ScanStopRequested = 0;
    const FoundEntry *volume = LastVolumeNode();
    QVERIFY(!volume || ModelBelow(volume->id, 501).isEmpty());
}

QTEST_GUILESS_MAIN(TstHfsDiscReader)
#include "tst_hfs_disc_reader.moc"
