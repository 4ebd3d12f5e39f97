// The FAT scan driver and the deep scan's cluster search against volumes
// made by mkfs.vfat, mtools, mkntfs and ntfs-3g, with The Sleuth Kit (fls,
// istat, icat) on the intact images as the oracle; and the search's edge
// cases on small crafted volumes.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/common/FreeClusterWalk.h"
#include "fs/common/SizingAhead.h"
#include "fs/fat/DosBatchAhead.h"
#include "fs/fat/DosPartition.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "../../signatures/SignatureTestSupport.h"
#include "FatListingOracle.h"
#include "FatTestVolume.h"
#include "FixtureRun.h"
#include "PhotoRecReport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QDir>
#include <QtTest>

#include <chrono>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

namespace {

constexpr quint16 kBmpType = 17;
// Byte 6 of a crafted picture header: the size finder leaves the skip flag clear.
constexpr quint8 kNoSkipMark = 0x5A;

QList<const FoundEntry *> SignatureFiles()
{
    QList<const FoundEntry *> out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e) && e->fsKind == FsFat && (e->entryFlags & kEntryRemnantOrSignature))
            out << e;
    return out;
}

// How many files of the found list have their data start at each of the
// volume sectors `starts`: files found by content at their location, files
// listed by name at their first cluster. The same file is listed once.
QHash<qint64, int> ListedAt(CDosPartition &fat, const QList<qint64> &starts)
{
    QHash<qint64, int> out;
    const qint64 sectorBytes = fat.SectorBytes();
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e) || e->fsKind != FsFat || e->size == 0)
            continue;
        const qint64 at = fat.FirstDataByte(*e);
        const qint64 sector = at / sectorBytes - fat.VolumeStartSector;
        if (at >= 0 && at % sectorBytes == 0 && starts.contains(sector))
            ++out[sector];
    }
    return out;
}

QByteArray Sha256Of(const QString &image, qint64 offset, qint64 size)
{
    QFile f(image);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return QCryptographicHash::hash(f.read(size), QCryptographicHash::Sha256).toHex();
}

// The picture finder of these tests: size at offset 2 of the header.
bool FindTestPictureSize(const SizeFinderCall &call)
{
    QByteArray sector(int(call.engine.SectorBytes()), 0);
    if (!call.engine.ReadSectors(call.drive, call.startSector, sector.data(), 1))
        return false;
    const auto *b = reinterpret_cast<const quint8 *>(sector.constData());
    const quint32 size = ReadLittleEndian32(b + 2);
    if (size < 14 || quint64(size) > quint64(call.maximumKb) * 1024)
        return false;
    call.entry->size = size;
    if (call.entry->extent) {
        call.entry->extent->values[0] = 0;
        call.entry->extent->values[1] = size;
    }
    *call.skipFlag = b[6] == kNoSkipMark ? 0 : 1;
    return true;
}

// Writes bytes into a file at an offset.
void Poke(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(offset));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

QByteArray PictureHeader(quint32 size, bool skip)
{
    QByteArray h(32, 0);
    h[0] = 'B';
    h[1] = 'M';
    WriteLittleEndian32(reinterpret_cast<quint8 *>(h.data()) + 2, size);
    h[6] = char(skip ? 0 : kNoSkipMark);
    h[10] = 54;
    return h;
}

enum EdgeCase {
    EdgeSkip,          // pictures on a flat volume: which headers are found
    EdgeFileRecords4k, // FILE records per 4096-byte sector
    EdgeSmallVolume,   // a 2000-sector volume
    EdgeFallBack,      // the quick scan's switch to a deep scan
    EdgePending,       // many pending folders
};

// A source of 512-byte clusters for the reading threads, each byte of
// cluster n being n & 0xFF: it records the read-ahead asked of it and the
// reads of clusters that were neither read ahead nor in the cache. A slow
// one takes a few milliseconds for each piece it reads ahead.
class ReadAheadRecorder : public DosBatchAhead::Host
{
public:
    static constexpr quint64 kClusterBytes = 512;

    ReadAheadRecorder(bool canReadAhead, std::set<quint64> cached, bool slow = false)
        : m_canReadAhead(canReadAhead), m_slow(slow), m_cached(std::move(cached))
    {
    }
    bool ReadClusters(quint64 first, quint64 count, quint8 *buffer) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            for (quint64 c = first; c < first + count; ++c)
                if (m_canReadAhead && !m_asked.count(c) && !m_cached.count(c))
                    m_unasked.insert(c);
        }
        for (quint64 c = 0; c < count; ++c)
            std::memset(buffer + c * kClusterBytes, int((first + c) & 0xFF), kClusterBytes);
        return true;
    }
    quint8 JudgeSector(const quint8 *) override { return 0; }
    qint64 FirstSectorOf(quint64) override { return -1; }
    bool ReadAhead(quint64 first, quint64 count) override
    {
        if (!m_canReadAhead)
            return false;
        if (m_slow)
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pieces.push_back({first, count});
        for (quint64 c = first; c < first + count; ++c)
            m_asked.insert(c);
        return true;
    }
    bool Cached(quint64 first, quint64 count) override
    {
        for (quint64 c = first; c < first + count; ++c)
            if (!m_cached.count(c))
                return false;
        return true;
    }

    QList<QPair<quint64, quint64>> Pieces()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_pieces;
    }
    std::set<quint64> Unasked()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_unasked;
    }

private:
    const bool m_canReadAhead;
    const bool m_slow;
    const std::set<quint64> m_cached;
    std::mutex m_mutex;
    std::set<quint64> m_asked;
    std::set<quint64> m_unasked;
    QList<QPair<quint64, quint64>> m_pieces; // first cluster, count
};

// Whether the batch taken holds clusters [first, first + count) of the
// recorder's source, the rest of its `perBatch` clusters zeros.
bool HoldsClusters(const DosBatchAhead::Batch &batch, quint64 first, quint64 count, quint64 perBatch)
{
    for (quint64 c = 0; c < perBatch; ++c) {
        const quint8 want = c < count ? quint8((first + c) & 0xFF) : 0;
        const quint8 *at = batch.data + c * ReadAheadRecorder::kClusterBytes;
        for (quint64 i = 0; i < ReadAheadRecorder::kClusterBytes; ++i)
            if (at[i] != want)
                return false;
    }
    return true;
}

} // namespace
Q_DECLARE_METATYPE(EdgeCase)

class TstFatScan : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    CDosPartition *m_fat = nullptr;
    FoundTreeFeed m_feed;
    // readingThreadsListAsOneThread: the pictures written (start, size) and
    // the listing on the search's own thread.
    QMap<qint64, quint64> m_aheadStarts;
    QStringList m_aheadListing[2]; // intact, without boot sectors

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    void Open(const QString &path, quint32 units = 1)
    {
        QVERIFY(PrepareFatImageScan(*m_fat, m_feed, path, units));
    }

    // A volume of `sectors` zero sectors searched with the flat geometry
    // (cluster n = sector n) or with `spc` sectors per cluster from sector 0.
    QString CraftedVolume(const QString &name, qint64 bytes)
    {
        const QString path = Image(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || !f.resize(bytes))
            return {};
        return path;
    }

    void UseGeometry(quint8 spc, quint32 units = 1)
    {
        m_fat->SectorUnits = units;
        m_fat->SectorsPerCluster = spc;
        m_fat->FatSize = 1;
        m_fat->FatCount = 2;
        m_fat->ReservedSectors = spc == 1 ? 0 : 2 * spc - 2; // cluster 2 begins at sector 2 x spc
        m_fat->RootDirSectors = 0;
        m_fat->FatGeometrySource = FatNotTrusted;
        m_fat->SetClusterLimit();
        m_fat->UsedClusterMapBytes = m_fat->ClusterLimit + 1;
        m_fat->UsedClusterMap = new quint8[m_fat->UsedClusterMapBytes]();
    }

    QList<qint64> FoundStarts() const
    {
        QList<qint64> out;
        for (const FoundEntry *e : SignatureFiles())
            out << qint64(e->location);
        std::sort(out.begin(), out.end());
        return out;
    }

    // ahead32.img: scan32.img with pictures written into free clusters
    // (m_aheadStarts: their starts and sizes), and ahead32_noboot.img: the
    // same without its boot sectors. Made once.
    void WriteAheadImage()
    {
        if (!m_aheadStarts.isEmpty())
            return;
        const QString intact = Image(QStringLiteral("ahead32.img"));
        const qint64 batch = 16384 / 8; // clusters of a batch
        const qint64 part = 16;         // clusters of a part
        QFile::remove(intact);
        QVERIFY(QFile::copy(Image(QStringLiteral("scan32.img")), intact));
        QFile boot(intact);
        QVERIFY(boot.open(QIODevice::ReadOnly));
        const QByteArray b = boot.read(512);
        boot.close();
        const quint8 *u = reinterpret_cast<const quint8 *>(b.constData());
        QCOMPARE(qint64(u[13]), qint64(8));
        const qint64 dataStart = ReadLittleEndian16(u + 14) + qint64(u[16]) * ReadLittleEndian32(u + 36);
        auto sectorOf = [&](qint64 cluster) { return dataStart + (cluster - 2) * 8; };
        // Cluster, sector in it and size: across each batch end from
        // the third on (from the last cluster's first or a later
        // sector), across a part end inside each of those batches,
        // inside one cluster, and one of most of a batch.
        QList<QList<qint64>> pictures;
        QMap<qint64, quint64> starts;
        for (qint64 k = 3; k <= 12; ++k) {
            pictures.append({k * batch - 1, (k * 3) % 8, 9000 + 3000 * k});
            pictures.append({k * batch + part * (k + 5) - 1, 7, 4700});
            pictures.append({k * batch + 700, 2, 600});
        }
        pictures.append({13 * batch + 10, 0, 2000000});
        for (const QList<qint64> &p : pictures) {
            const qint64 start = sectorOf(p[0]) + p[1];
            QByteArray bytes(int(p[2]), 0);
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char(0x11 + (i * 7) % 200);
            bytes.replace(0, 32, PictureHeader(quint32(p[2]), true));
            Poke(intact, start * 512, bytes);
            starts.insert(start, quint64(p[2]));
        }
        // The boot sector and its backup zeroed.
        QFile::remove(Image(QStringLiteral("ahead32_noboot.img")));
        QVERIFY(QFile::copy(intact, Image(QStringLiteral("ahead32_noboot.img"))));
        Poke(Image(QStringLiteral("ahead32_noboot.img")), 0, QByteArray(512, 0));
        Poke(Image(QStringLiteral("ahead32_noboot.img")), 6 * 512, QByteArray(512, 0));
        if (!QTest::currentTestFailed())
            m_aheadStarts = starts;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_fat_images.sh"), {m_dir.path(), QStringLiteral("scan")}, 300000,
                                  &error),
                 qPrintable(error));
        m_fat = EnsureFatReader();
        EnsureNtfsReader();
        LoadSigList({SigRecord(kBmpType, "BM", 0, GroupPhotos, 2048, "BMP")});
        BuiltInFinders().Register(kBmpType, FindTestPictureSize);
    }

    void cleanupTestCase()
    {
        BuiltInFinders().Unregister(kBmpType);
        FreeGlobalDriveList();
        DeleteFatReader();
        DeleteNtfsReader();
        gApp.ImageFileMode = 0;
    }

    // Quick scan of intact volumes: every file and folder that fls lists,
    // live or deleted, with its path; five phases; no switch.
    void quickScanMatchesFls_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("FAT12") << "scan12.img";
        QTest::newRow("FAT16") << "scan16.img";
        QTest::newRow("FAT32") << "scan32.img";
    }

    void quickScanMatchesFls()
    {
        QFETCH(QString, image);
        Open(Image(image));
        QSignalSpy switched(m_fat, &CDosPartition::ShowSwitchToDeepScanMode);
        m_fat->QuickScan();
        QCOMPARE(switched.count(), 0);
        QCOMPARE(gApp.PhaseText, QStringLiteral("Phase 5 of 5"));
        QCOMPARE(gApp.ScanPhase.load(), 2u);

        const QHash<quint32, const FoundEntry *> folders = ModelFolders();
        QSet<QString> model;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (e->fsKind != FsFat || e->id <= 1 || (IsFolderEntry(*e) && e->typeState != 0))
                continue;
            const QString path = ModelPath(e, folders);
            const int slash = path.lastIndexOf(QLatin1Char('/'));
            model << path.left(slash + 1).toLower() + Comparable(path.mid(slash + 1), e->entryFlags & kEntryDeleted);
        }
        const QMap<QString, FlsItem> fls = FlsTree(Image(image));
        QVERIFY(fls.size() >= 14);
        for (auto it = fls.begin(); it != fls.end(); ++it) {
            const int slash = it.key().lastIndexOf(QLatin1Char('/'));
            const QString want = it.key().left(slash + 1).toLower() + Comparable(it.key().mid(slash + 1), it->deleted);
            QVERIFY2(model.contains(want), qPrintable(want));
        }
    }

    // Deep scans of damaged volumes: the geometry road taken, the tree where
    // a geometry was found, and every file found by its signature starts at
    // the original's first sector with the original's bytes.
    // Stop pressed while the deep scan still searches for the geometry: no
    // cluster map is made (on a large blank source the map's fill alone
    // went on for seconds after Stop).
    void deepScanStoppedInGeometrySearch()
    {
        Open(Image(QStringLiteral("scan16_noboot.img")));
        delete[] m_fat->UsedClusterMap;
        m_fat->UsedClusterMap = nullptr;
        m_fat->UsedClusterMapBytes = 0;
        gApp.ScanStopRequested = 1;
        m_fat->DeepScan();
        gApp.ScanStopRequested = 0;
        QVERIFY(!m_fat->UsedClusterMap);
    }

    void deepScanOfDamagedVolumes_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("intact");
        QTest::addColumn<bool>("flat");
        QTest::addColumn<int>("minimumPictures"); // listed, by signature or by name
        // The deleted pictures lie in clusters the FAT no longer holds.
        QTest::newRow("FAT12, no boot sector") << "scan12_noboot.img" << "scan12.img" << false << 1;
        QTest::newRow("FAT16, no boot sector") << "scan16_noboot.img" << "scan16.img" << false << 1;
        QTest::newRow("FAT32, no boot sectors") << "scan32_noboot.img" << "scan32.img" << false << 1;
        QTest::newRow("FAT12, no boot sector or FAT starts") << "scan12_flat.img" << "scan12.img" << false << 1;
        QTest::newRow("FAT16, no boot sector or FAT starts") << "scan16_flat.img" << "scan16.img" << false << 1;
        QTest::newRow("FAT32, no boot sectors or FAT starts") << "scan32_flat.img" << "scan32.img" << false << 0;
        // Nothing tells the geometry: every sector is a cluster.
        QTest::newRow("FAT16 without folders, no boot sector or FAT") << "flat16.img" << "flat16_intact.img" << true << 2;
    }

    void deepScanOfDamagedVolumes()
    {
        QFETCH(QString, image);
        QFETCH(QString, intact);
        QFETCH(bool, flat);
        QFETCH(int, minimumPictures);
        Open(Image(image));
        m_fat->DeepScan();
        QCOMPARE(gApp.PhaseText, QStringLiteral("Phase 7 of 7"));
        if (flat) {
            QCOMPARE(m_fat->SectorsPerCluster, quint8(1));
            QCOMPARE(m_fat->ReservedSectors, 0u);
            QCOMPARE(m_fat->FatGeometrySource, quint8(FatNotTrusted));
        } else {
            QFile boot(Image(intact));
            QVERIFY(boot.open(QIODevice::ReadOnly));
            QCOMPARE(m_fat->SectorsPerCluster, quint8(boot.read(512).at(13)));
        }

        // Start sectors and contents of the pictures by istat and icat.
        QMap<qint64, QByteArray> originals;
        const QMap<QString, FlsItem> fls = FlsTree(Image(intact));
        for (auto it = fls.begin(); it != fls.end(); ++it) {
            if (!it.key().endsWith(QLatin1String(".bmp")))
                continue;
            const QString stat = Run(QStringLiteral("istat"), {Image(intact), it->inode});
            const qint64 first = stat.section(QStringLiteral("Sectors:"), 1).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts).value(0).toLongLong();
            const QByteArray bytes = RunBytes(QStringLiteral("icat"), {Image(intact), it->inode});
            originals.insert(first, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
        }
        QCOMPARE(originals.size(), flat ? 2 : 3);
        const QList<const FoundEntry *> found = SignatureFiles();
        QSet<qint64> foundStarts;
        for (const FoundEntry *e : found) {
            QVERIFY2(originals.contains(qint64(e->location)), qPrintable(QString::number(e->location)));
            QCOMPARE(Sha256Of(Image(image), qint64(e->location) * 512, qint64(e->size)),
                     originals.value(qint64(e->location)));
            foundStarts << qint64(e->location);
        }
        // Each picture once: by its content, or by its entry (a deleted one
        // is not found again by its content).
        const QHash<qint64, int> listed = ListedAt(*m_fat, originals.keys());
        for (auto it = listed.cbegin(); it != listed.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(QStringLiteral("sector %1: %2 times").arg(it.key()).arg(it.value())));
        QVERIFY(listed.size() >= minimumPictures);
        if (flat) {
            QCOMPARE(foundStarts.size(), originals.size());
            return;
        }
        // The road with a geometry lists the files again: every file of
        // fls by its name (a deleted one without its first character), or
        // a picture by its content.
        // Files listed from a folder found by its cluster count as deleted,
        // live or not: names compare whole, and without the first character.
        QSet<QString> names;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            if (!IsFolderEntry(*e))
                names << Comparable(NameOf(e), false) << QLatin1Char('*') + Comparable(NameOf(e), true);
        for (auto it = fls.begin(); it != fls.end(); ++it) {
            if (it->folder)
                continue;
            const QString name = (it->deleted ? QStringLiteral("*") : QString())
                                 + Comparable(it.key().section(QLatin1Char('/'), -1), it->deleted);
            bool bySignature = false;
            if (it.key().endsWith(QLatin1String(".bmp"))) {
                const QString stat = Run(QStringLiteral("istat"), {Image(intact), it->inode});
                bySignature = foundStarts.contains(stat.section(QStringLiteral("Sectors:"), 1)
                                                       .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                                                       .value(0)
                                                       .toLongLong());
            }
            QVERIFY2(names.contains(name) || bySignature, qPrintable(it.key()));
        }
    }

    // PhotoRec as the peer: every deleted file it carves from the free space
    // (the formats both know) is found by the deep scan at the same place
    // with the same size, by its content or by its directory entry.
    void deletedFilesPhotoRecCarves_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("FAT16") << "scan16.img";
        QTest::newRow("FAT32") << "scan32.img";
    }

    void deletedFilesPhotoRecCarves()
    {
        QFETCH(QString, image);
        if (QStandardPaths::findExecutable(QStringLiteral("photorec")).isEmpty())
            QSKIP("photorec (package testdisk) is not installed");
        QTemporaryDir work;
        const QList<CarvedFile> carved
            = RunPhotoRec(Image(image), work.filePath(QStringLiteral("out")), QStringLiteral("freespace,search"));
        QVERIFY(!carved.isEmpty());

        Open(Image(image));
        m_fat->DeepScan();
        int compared = 0;
        for (const CarvedFile &c : carved) {
            if (!c.name.endsWith(QLatin1String(".bmp")))
                continue; // a format our list here does not hold
            ++compared;
            bool found = false;
            for (const FoundEntry *e = gApp.FoundListHead; e && !found; e = e->next) {
                if (IsFolderEntry(*e) || e->fsKind != FsFat || qint64(e->size) != c.size)
                    continue;
                const qint64 sector = (e->entryFlags & kEntryRemnantOrSignature)
                                          ? qint64(e->location)
                                          : m_fat->ClusterToSector(e->location);
                found = sector * 512 == c.offset;
            }
            QVERIFY2(found, qPrintable(c.name));
        }
        QCOMPARE(compared, 2); // pic3.bmp and d1/pic2.bmp
    }

    // A FAT16 volume over a former NTFS volume: the quick scan lists nothing
    // and switches to the deep scan, whose cluster search finds the MFT's
    // records: names, sizes, deleted marks and folders as fls saw them
    // before the reformat; 64 KiB clusters elected (128 sectors).
    void ntfsRemnants()
    {
        Open(Image(QStringLiteral("ntfs_remnant.img")));
        QSignalSpy shown(m_fat, &CDosPartition::ShowSwitchToDeepScanMode);
        QSignalSpy closed(m_fat, &CDosPartition::ShowSwitchToDeepScanModeClose);
        m_fat->QuickScan();
        QCOMPARE(shown.count(), 1);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(gApp.DeepScanFlag, quint8(1));
        QCOMPARE(gApp.QuickScanFlag, quint8(0));
        QCOMPARE(m_fat->NtfsRemnantClusterSectors, quint16(128));
        QVERIFY(!gApp.NtfsReader->RemnantRecords.isEmpty());
        QCOMPARE(gApp.NtfsReader->SectorUnits, 1u);
        QCOMPARE(gApp.NtfsReader->VolumeSectors, quint64(QFileInfo(Image(QStringLiteral("ntfs_remnant.img"))).size() / 512));

        const QHash<quint32, const FoundEntry *> folders = ModelFolders();
        QMap<QString, const FoundEntry *> model;
        QSet<quint32> ids;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (e->fsKind != FsNtfs || (IsFolderEntry(*e) && (e->typeState != 0 || e->id == kNtfsFoldersId)))
                continue;
            if (!IsFolderEntry(*e)) {
                QVERIFY2(!ids.contains(e->id), "file ids are unique");
                ids << e->id;
            }
            QString path = ModelPath(e, folders);
            // Files of the NTFS root hang under a folder for record 5.
            if (path.startsWith(QStringLiteral("Folder 5/")))
                path = path.mid(9);
            model.insert(path, e);
        }
        const QMap<QString, FlsItem> fls = FlsTree(Image(QStringLiteral("ntfs_before.img")));
        int compared = 0;
        for (auto it = fls.begin(); it != fls.end(); ++it) {
            if (it.key().contains(QLatin1Char('$')))
                continue;
            const FoundEntry *e = model.value(it.key());
            QVERIFY2(e, qPrintable(it.key()));
            QCOMPARE(bool(IsFolderEntry(*e)), it->folder);
            QCOMPARE(bool(e->entryFlags & kEntryDeleted), it->deleted);
            if (!it->folder)
                QCOMPARE(qint64(e->size), it->size);
            ++compared;
        }
        QVERIFY(compared >= 5);
    }

    // The edge cases of the cluster search and the driver, one row each.
    void edgeCases_data()
    {
        QTest::addColumn<EdgeCase>("edge");
        QTest::addColumn<quint8>("spc");
        QTest::addColumn<qint64>("bytes");    // volume size
        // (sector, size, skip) of crafted picture headers
        QTest::addColumn<QList<QList<qint64>>>("headers");
        QTest::addColumn<QList<qint64>>("expected"); // found start sectors, or a count

        using L = QList<qint64>;
        using LL = QList<L>;
        // 4 KiB clusters from sector 0 (cluster 2 = sectors 16..23).
        // 100 KB at the start of a cluster covers 25 clusters; a header
        // inside is passed over, but in the 25th, where the file ends: that
        // cluster is examined whole (a size a header gave may run on into
        // the next file), and the 26th after it.
        QTest::newRow("100 KB skipped at 4 KB clusters")
            << EdgeSkip << quint8(8) << qint64(16 << 20)
            << LL{{16, 102400, 1}, {16 + 8 * 10, 4000, 1}, {16 + 8 * 23, 4000, 1}, {16 + 8 * 24, 4000, 1},
                  {16 + 8 * 25, 4000, 1}}
            << L{16, 16 + 8 * 24, 16 + 8 * 25};
        // A file that ends inside a cluster: the next one may start after
        // it in the same cluster.
        QTest::newRow("a file starting in the cluster where the one before ends")
            << EdgeSkip << quint8(8) << qint64(16 << 20) << LL{{16, 100352, 1}, {16 + 196, 4000, 1}}
            << L{16, 16 + 196};
        QTest::newRow("100 KB without the skip flag")
            << EdgeSkip << quint8(8) << qint64(16 << 20)
            << LL{{16, 102400, 0}, {16 + 8 * 10, 4000, 1}, {16 + 8 * 25, 4000, 1}}
            << L{16, 16 + 8 * 10, 16 + 8 * 25};
        // 1.5 KB at sector 1 of an 8-sector cluster: the search goes on at sector 4.
        QTest::newRow("1.5 KB inside a cluster")
            << EdgeSkip << quint8(8) << qint64(16 << 20)
            << LL{{17, 1536, 1}, {18, 600, 1}, {19, 600, 1}, {20, 600, 1}}
            << L{17, 20};
        // A file from the end of the first 8 MiB batch into the second one:
        // its clusters in the second batch are passed over too.
        QTest::newRow("file across batches")
            << EdgeSkip << quint8(8) << qint64(24 << 20)
            << LL{{16 + 8 * 2045, 65536, 1}, {16 + 8 * 2050, 4000, 1}, {16 + 8 * 2061, 4000, 1}}
            << L{16 + 8 * 2045, 16 + 8 * 2061};
        QTest::newRow("flat geometry: every sector a cluster")
            << EdgeSkip << quint8(1) << qint64(4 << 20)
            << LL{{100, 2048, 1}, {102, 600, 1}, {104, 600, 1}}
            << L{100, 104};
        QTest::newRow("2000-sector volume, 4 sectors per cluster")
            << EdgeSmallVolume << quint8(4) << qint64(2000 * 512)
            << LL{{8 + 4 * 100, 6000, 1}, {8 + 4 * 101, 1000, 1}, {8 + 4 * 497, 1000, 1}}
            << L{8 + 4 * 100, 8 + 4 * 497};
        QTest::newRow("4096-byte sectors: four FILE records")
            << EdgeFileRecords4k << quint8(1) << qint64(1 << 20) << LL{} << L{4};
        // Fall-back decisions: (damage) -> switched (1) or not (0), and
        // told as a formatted volume (1) or not (0): only a sound volume
        // that lists nothing looks formatted.
        QTest::newRow("fall-back: 3 sectors per cluster, no backup")
            << EdgeFallBack << quint8(3) << qint64(0) << LL{} << L{1, 0};
        QTest::newRow("fall-back: files listed")
            << EdgeFallBack << quint8(0) << qint64(0) << LL{} << L{0, 0};
        QTest::newRow("fall-back: nothing listed")
            << EdgeFallBack << quint8(1) << qint64(0) << LL{} << L{1, 1};
        QTest::newRow("fall-back: stopped")
            << EdgeFallBack << quint8(2) << qint64(0) << LL{} << L{0, 0};
        // The first pending pass announces its phase at 0, 25000 and 50000.
        QTest::newRow("60000 pending folders")
            << EdgePending << quint8(0) << qint64(60000) << LL{} << L{3};
    }

    void edgeCases()
    {
        QFETCH(EdgeCase, edge);
        QFETCH(quint8, spc);
        QFETCH(qint64, bytes);
        QFETCH(QList<QList<qint64>>, headers);
        QFETCH(QList<qint64>, expected);

        switch (edge) {
        case EdgeSkip:
        case EdgeSmallVolume: {
            const QString path = CraftedVolume(QStringLiteral("crafted.img"), bytes);
            for (const QList<qint64> &h : headers)
                Poke(path, h[0] * 512, PictureHeader(quint32(h[1]), h[2] != 0));
            Open(path);
            UseGeometry(spc);
            gApp.ReadErrorCount = 0;
            m_fat->SearchAllClusters();
            // Held until the scan's folders have listed their files.
            QVERIFY(SignatureFiles().isEmpty());
            m_fat->FileHeldContentFinds();
            QCOMPARE(FoundStarts(), expected);
            QCOMPARE(gApp.ReadErrorCount.load(), 0u);
            break;
        }
        case EdgeFileRecords4k: {
            // One 4096-byte sector holds four 1024-byte records; the NTFS
            // records come from a real MFT.
            QFile ntfs(Image(QStringLiteral("ntfs_before.img")));
            QVERIFY(ntfs.open(QIODevice::ReadOnly));
            QVERIFY(ntfs.seek(128 * 1024 + 64 * 1024)); // records 64 to 67
            const QByteArray records = ntfs.read(4096);
            QVERIFY(records.startsWith("FILE0"));
            const QString path = CraftedVolume(QStringLiteral("crafted4k.img"), bytes);
            Poke(path, 40 * 4096, records);
            Open(path, 8);
            UseGeometry(1, 8);
            m_fat->SearchAllClusters();
            QCOMPARE(qint64(gApp.NtfsReader->RemnantRecords.size()), expected.value(0));
            QSet<quint16> offsets;
            for (const NtfsRecordLocation &r : gApp.NtfsReader->RemnantRecords) {
                QCOMPARE(r.sector, quint64(40));
                offsets << r.slotOffset;
            }
            QCOMPARE(offsets, QSet<quint16>({0, 1024, 2048, 3072}));
            break;
        }
        case EdgeFallBack: {
            QString path = Image(QStringLiteral("fallback.img"));
            QFile::remove(path);
            const bool empty = spc == 1 || spc == 2;
            QVERIFY(QFile::copy(Image(empty ? QStringLiteral("empty16.img") : QStringLiteral("scan16.img")), path));
            if (spc == 3)
                Poke(path, 13, QByteArray(1, 3));
            Open(path);
            if (spc == 2)
                gApp.ScanStopRequested = 1;
            QSignalSpy shown(m_fat, &CDosPartition::ShowSwitchToDeepScanMode);
            QSignalSpy loading(m_fat, &CDosPartition::ProcessInfo);
            m_fat->QuickScan();
            QCOMPARE(qint64(shown.count()), expected.value(0));
            QCOMPARE(gApp.DeepScanFlag, quint8(expected.value(0)));
            if (!shown.isEmpty())
                QCOMPARE(qint64(shown.first().at(1).toBool()), expected.value(1));
            if (spc == 3) {
                // Switched before any FAT was read: the deep scan's first
                // text is its critical-information search.
                QVERIFY(!loading.isEmpty());
                QCOMPARE(loading.first().first().toString(), QStringLiteral("Searching critical information..."));
            }
            gApp.ScanStopRequested = 0;
            break;
        }
        case EdgePending: {
            Open(Image(QStringLiteral("scan16.img")));
            QVERIFY(m_fat->LoadBootSectorGeometry());
            m_fat->SetClusterLimit();
            for (qint64 i = 0; i < bytes; ++i) {
                auto *r = new FatFolderRecord();
                r->id = quint32(m_fat->NextFolderId++);
                r->parentId = 1;
                r->firstCluster = m_fat->ClusterLimit + 10 + quint32(i); // nothing to list there
                r->flags = kEntryDeleted;
                r->name = new char16_t[2]{u'x', 0};
                r->nameBytes = 2;
                m_fat->IndexPendingFolder(r);
            }
            QSignalSpy resets(m_fat, &CDosPartition::ResetProgress);
            m_fat->ResolvePendingFolders(false);
            QCOMPARE(qint64(resets.count()), expected.value(0));
            QCOMPARE(m_fat->PendingFolderList, nullptr);
            QCOMPARE(qint64(m_fat->FolderById.size()), bytes);
            break;
        }
        }
    }

    // A location scan whose folder is not on this volume goes on with the
    // used-cluster map and the cluster search: the deleted pictures by their
    // content, the root's files by the re-read of the fixed root.
    void locationNotOnVolume_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("Documents") << 1;
        QTest::newRow("Desktop") << 2;
        QTest::newRow("chosen folder") << 3;
    }

    void locationNotOnVolume()
    {
        QFETCH(int, kind);
        const QString image = Image(QStringLiteral("scan16.img"));
        Open(image);
        gApp.LocationScanKind = quint8(kind);
        gApp.LocationScanPath = m_dir.path();
        QSignalSpy info(m_fat, &CDosPartition::ProcessInfo);
        m_fat->QuickScan();
        gApp.LocationScanKind = 0;
        gApp.LocationScanPath.clear();
        QCOMPARE(gApp.PhaseText, QStringLiteral("Phase 7 of 7"));
        QStringList texts;
        for (const QList<QVariant> &args : info)
            texts << args.first().toString();
        QVERIFY(texts.contains(QStringLiteral("Entries Found")));
        QVERIFY(texts.contains(QStringLiteral("Adding deleted files and folders")));

        QMap<qint64, QString> pictures; // first sector -> inode
        const QMap<QString, FlsItem> fls = FlsTree(image);
        for (auto it = fls.begin(); it != fls.end(); ++it)
            if (it->deleted && it.key().endsWith(QLatin1String(".bmp")))
                pictures.insert(Run(QStringLiteral("istat"), {image, it->inode})
                                    .section(QStringLiteral("Sectors:"), 1)
                                    .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                                    .value(0)
                                    .toLongLong(),
                                it->inode);
        // pic3.bmp lies in clusters nothing lists: found by its content, or
        // by its deleted entry in the root the search re-reads, once.
        // d1/pic2.bmp is listed from its folder, found by its directory start.
        const QHash<qint64, int> listed = ListedAt(*m_fat, pictures.keys());
        QCOMPARE(listed.size(), pictures.size());
        for (auto it = listed.cbegin(); it != listed.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(pictures.value(it.key())));
        for (const FoundEntry *e : SignatureFiles())
            QCOMPARE(Sha256Of(image, qint64(e->location) * 512, qint64(e->size)),
                     QCryptographicHash::hash(RunBytes(QStringLiteral("icat"), {image, pictures.value(qint64(e->location))}),
                                              QCryptographicHash::Sha256)
                         .toHex());
        QSet<QString> names;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            names << NameOf(e).toLower() << NameOf(e).toLower().mid(1);
        for (const char *name : {"small.bin", "mid.bin", "frag.bin", "pic1.bmp", "f1.bin", "f4.bin", "ic2.bmp"})
            QVERIFY2(names.contains(QLatin1String(name)), name);
    }

    // A lost partition: the geometry and the directory clusters come from
    // its record, never from its (zeroed) boot sector; the tree is listed
    // from the root and from the listed clusters.
    void lostPartitionQuickScan()
    {
        const QString intact = Image(QStringLiteral("scan16.img"));
        const QString image = Image(QStringLiteral("scan16_noboot.img"));
        QFile boot(intact);
        QVERIFY(boot.open(QIODevice::ReadOnly));
        const QByteArray b = boot.read(512);
        const auto *p = reinterpret_cast<const quint8 *>(b.constData());
        Open(image);
        Drive *drive = gApp.SelectedDrive;
        drive->Kind = 14;
        VolumeRecord *v = drive->Volume();
        v->ClusterSectors = p[13];
        v->ReservedSectors = ReadLittleEndian16(p + 14);
        v->FatSectors = ReadLittleEndian16(p + 22);
        v->RootEntries = quint16(ReadLittleEndian16(p + 17) * 32 / 512); // root-directory sectors here
        // The clusters of the four folders, as the lost-partition search lists them.
        const QMap<QString, FlsItem> fls = FlsTree(intact);
        QList<quint32> clusters;
        const qint64 dataStart = v->ReservedSectors + 2 * qint64(v->FatSectors) + v->RootEntries;
        for (auto it = fls.begin(); it != fls.end(); ++it) {
            if (!it->folder)
                continue;
            const qint64 sector = Run(QStringLiteral("istat"), {intact, it->inode})
                                      .section(QStringLiteral("Sectors:"), 1)
                                      .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                                      .value(0)
                                      .toLongLong();
            clusters << quint32((sector - dataStart) / v->ClusterSectors + 2);
        }
        QCOMPARE(clusters.size(), 4);
        quint32 *list = AllocateFatCopies(*v, quint32(clusters.size()));
        std::copy(clusters.begin(), clusters.end(), list);
        m_fat->ResetScanData();
        m_fat->InitScanState();
        QVERIFY(m_fat->ConnectRawFileSysSignals(true));
        QSignalSpy shown(m_fat, &CDosPartition::ShowSwitchToDeepScanMode);
        m_fat->QuickScan();
        QCOMPARE(shown.count(), 0);
        QCOMPARE(m_fat->SectorsPerCluster, p[13]);
        QSet<QString> names;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            names << Comparable(NameOf(e), false) << QLatin1Char('*') + Comparable(NameOf(e), true);
        for (auto it = fls.begin(); it != fls.end(); ++it)
            if (!it->folder)
                QVERIFY2(names.contains((it->deleted ? QStringLiteral("*") : QString())
                                        + Comparable(it.key().section(QLatin1Char('/'), -1), it->deleted)),
                         qPrintable(it.key()));
    }

    // The search of a walked tree reads only batches that hold a cluster
    // the map leaves unmarked (the image ends inside the first batch, so
    // every batch read fails and is counted).
    void unusedSearchReadsOnlyBatchesWithFreeClusters()
    {
        const QString path = CraftedVolume(QStringLiteral("short.img"), 1 << 20);
        Open(path);
        m_fat->VolumeSectorCount = (64 << 20) / 512;
        UseGeometry(8);
        std::fill(m_fat->UsedClusterMap, m_fat->UsedClusterMap + m_fat->UsedClusterMapBytes, quint8(1));
        m_fat->UsedClusterMap[100] = 0;            // batch 0
        m_fat->UsedClusterMap[3 * 2048 + 7] = 0;   // batch 3
        gApp.ReadErrorCount = 0;
        m_fat->SearchUnusedClusters();
        QCOMPARE(gApp.ReadErrorCount.load(), 2u);
        gApp.ReadErrorCount = 0;
        m_fat->SearchAllClusters();
        QCOMPARE(gApp.ReadErrorCount.load(), 8u);
    }

    // The election: most votes win, the smaller cluster on a tie, 1 without votes.
    void ntfsClusterElection_data()
    {
        QTest::addColumn<QList<quint32>>("votes"); // for 1, 2, 4 ... 256 sectors
        QTest::addColumn<quint16>("elected");
        QTest::newRow("no votes") << QList<quint32>{0, 0, 0, 0, 0, 0, 0, 0, 0} << quint16(1);
        QTest::newRow("eight") << QList<quint32>{0, 0, 0, 25, 0, 0, 0, 0, 0} << quint16(8);
        QTest::newRow("tie to the smaller") << QList<quint32>{0, 0, 0, 0, 4, 1, 0, 4, 0} << quint16(16);
        QTest::newRow("256") << QList<quint32>{1, 0, 0, 0, 0, 0, 0, 0, 3} << quint16(256);
    }

    void ntfsClusterElection()
    {
        QFETCH(QList<quint32>, votes);
        QFETCH(quint16, elected);
        std::copy(votes.begin(), votes.end(), m_fat->ClusterSizeVotes);
        m_fat->ElectNtfsClusterSize();
        QCOMPARE(m_fat->NtfsRemnantClusterSectors, elected);
    }

    // Failed batch reads raise the bad-sector question once per batch until
    // it is answered: abort ends the search, continue silences it.
    void badSectorQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("stopped");
        QTest::newRow("unanswered, then abort") << 1 << 2 << true;
        QTest::newRow("unanswered, then continue") << 2 << 2 << false;
    }

    void badSectorQuestion()
    {
        QFETCH(int, answer);
        QFETCH(int, questions);
        QFETCH(bool, stopped);
        // The volume claims 64 MiB; the image ends after 1 MiB.
        const QString path = CraftedVolume(QStringLiteral("short.img"), 1 << 20);
        Open(path);
        m_fat->VolumeSectorCount = (64 << 20) / 512;
        UseGeometry(8);
        gApp.BadSectorLimit = 1;
        gApp.ReadErrorCount = 0;
        int asked = 0;
        const auto connection = connect(m_fat, &CDosPartition::BadSectorAlert, this, [&](int *reply) {
            ++asked;
            if (asked >= questions)
                *reply = answer;
        });
        m_fat->SearchAllClusters();
        disconnect(connection);
        gApp.BadSectorLimit = 0;
        QCOMPARE(asked, questions);
        QCOMPARE(bool(gApp.ScanStopRequested), stopped);
        QCOMPARE(bool(gApp.BadSectorNoAsk), !stopped);
        // Continue: every batch is read; abort: the search ends at once.
        QCOMPARE(gApp.ReadErrorCount.load(), stopped ? 3u : 8u);
        gApp.ScanStopRequested = 0;
        gApp.BadSectorNoAsk = 0;
    }

    // Pending records: a walker's record names its parent folder by id, a
    // directory start's by the parent's first cluster; a parent cluster
    // that holds no folder gets a "Folder <cluster>" under "Lost Folders".
    void pendingRecordsByIdAndByCluster()
    {
        Open(Image(QStringLiteral("scan16.img")));
        QVERIFY(m_fat->LoadBootSectorGeometry());
        m_fat->SetClusterLimit();
        m_fat->WalkFixedRootDirectory();
        const quint32 d1 = m_fat->FindFolderIdByCluster(m_fat->FolderList->firstCluster, FatSourceEntry);
        const quint32 d1Cluster = m_fat->FolderList->firstCluster;
        QVERIFY(d1 > 1);
        auto pending = [&](quint32 parent, quint32 cluster, bool byCluster) {
            auto *r = new FatFolderRecord();
            r->id = quint32(m_fat->NextFolderId++);
            r->parentId = parent;
            r->firstCluster = cluster;
            r->parentIsCluster = byCluster ? 1 : 0;
            r->name = new char16_t[2]{u'p', 0};
            m_fat->IndexPendingFolder(r);
            return r->id;
        };
        // The same number as id and as cluster: the kind decides.
        const quint32 byId = pending(d1, 3000, false);
        const quint32 byCluster = pending(d1Cluster, 3001, true);
        const quint32 lost = pending(2999, 3002, true);
        m_fat->ResolvePendingFolders(true);
        QCOMPARE(m_fat->FolderById.value(byId)->parentId, d1);
        QCOMPARE(m_fat->FolderById.value(byCluster)->parentId, d1);
        const FatFolderRecord *holder = m_fat->FolderById.value(m_fat->FolderById.value(lost)->parentId);
        QVERIFY(holder);
        QCOMPARE(holder->parentId, kLostFoldersId);
        QCOMPARE(QString::fromUtf16(holder->name), QStringLiteral("Folder 2999"));
        QCOMPARE(holder->firstCluster, 2999u);
    }

    // The used-cluster map marks exactly the clusters the FAT holds (FAT12:
    // also the entry that straddles two FAT sectors).
    void usedClusterMapFollowsFat_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("FAT12") << "scan12.img";
        QTest::newRow("FAT16") << "scan16.img";
        QTest::newRow("FAT32") << "scan32.img";
    }

    void usedClusterMapFollowsFat()
    {
        QFETCH(QString, image);
        Open(Image(image));
        QVERIFY(m_fat->LoadBootSectorGeometry());
        m_fat->DeepScanActive = 1;
        m_fat->SetClusterLimit();
        if (m_fat->FatKind == FatKind12) {
            // Entry 341 begins in the last byte of FAT sector 0 (at 511).
            const quint32 straddle = 341;
            QVERIFY(straddle < m_fat->ClusterLimit);
            m_fat->FatImage[511] = quint8((m_fat->FatImage[511] & 0x0F) | 0x70);
            m_fat->FatImage[512] = 0x34;
        }
        quint8 *map = m_fat->BuildUsedClusterMap();
        QVERIFY(map);
        QCOMPARE(gApp.PhaseText, QStringLiteral("Phase 5 of 7"));
        quint32 differences = 0;
        for (quint32 n = 2; n < m_fat->ClusterLimit; ++n) {
            quint32 value = 0;
            QVERIFY(m_fat->FatEntryOf(n, &value));
            const bool used = value != 0 && value != (m_fat->FatKind == FatKind12 ? 0xFF7u : m_fat->FatKind == FatKind16 ? 0xFFF7u : 0x0FFFFFF7u);
            differences += used != (map[n] != 0);
        }
        QCOMPARE(differences, 0u);
        if (m_fat->FatKind == FatKind12)
            QCOMPARE(map[341], quint8(1));
        QCOMPARE(map[0], quint8(0));
        QCOMPARE(map[1], quint8(0));
        delete[] map;
    }

    // The cluster search with its batches read ahead, their sectors judged
    // and their pictures sized on 1 to 8 reading threads lists what it
    // lists on its own thread: the same entries in the same order. The
    // pictures are written into free clusters of the FAT32 volume across
    // the end of 8 MiB batches and of the reading threads' parts (made
    // 64 KiB here), at their starts, and the finds sized ahead are taken.
    // Without the boot sectors the critical-information search before it
    // reads its runs on the reading threads as well.
    void readingThreadsListAsOneThread_data()
    {
        QTest::addColumn<bool>("noBoot");
        QTest::addColumn<int>("threads");
        for (bool noBoot : {false, true})
            for (int threads : {0, 1, 2, 4, 8})
                QTest::addRow("%s, %d reading threads", noBoot ? "no boot sectors" : "intact", threads)
                    << noBoot << threads;
    }

    void readingThreadsListAsOneThread()
    {
        QFETCH(bool, noBoot);
        QFETCH(int, threads);
        const QString intact = Image(QStringLiteral("ahead32.img"));
        const QString path = noBoot ? Image(QStringLiteral("ahead32_noboot.img")) : intact;
        const qint64 part = 16;         // clusters of a part
        WriteAheadImage();
        if (QTest::currentTestFailed())
            return;
        BuiltInFinders().Register(kBmpType, FindTestPictureSize, true);
        DosBatchAhead::SetPartBytes(quint64(part) * 4096);
        struct Restore
        {
            ~Restore()
            {
                FreeClusterWalk::SetReaderThreads(-1);
                DosBatchAhead::SetPartBytes(0);
                BuiltInFinders().Register(kBmpType, FindTestPictureSize);
            }
        } restore;
        auto listing = [&](int readers, quint64 *taken) {
            FreeClusterWalk::SetReaderThreads(readers);
            Open(path);
            const quint64 before = SizingAhead::Taken();
            m_fat->DeepScan();
            *taken = SizingAhead::Taken() - before;
            QStringList out;
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
                out << QStringLiteral("%1 %2 %3 %4 %5")
                           .arg(NameOf(e))
                           .arg(e->location)
                           .arg(e->size)
                           .arg(e->parentId)
                           .arg(e->entryFlags);
            return out;
        };
        quint64 taken = 0;
        QStringList &reference = m_aheadListing[noBoot];
        if (reference.isEmpty()) {
            reference = listing(0, &taken);
            QVERIFY(!reference.isEmpty());
            QCOMPARE(taken, quint64(0));
            // Every picture at its start with its size, and the files fls
            // lists on the intact volume by their names.
            QMap<qint64, quint64> found;
            for (const FoundEntry *e : SignatureFiles())
                found.insert(qint64(e->location), e->size);
            for (auto it = m_aheadStarts.begin(); it != m_aheadStarts.end(); ++it)
                QVERIFY2(found.value(it.key()) == it.value(), qPrintable(QString::number(it.key())));
            QSet<QString> names;
            for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
                names << NameOf(e).toLower();
            const QMap<QString, FlsItem> fls = FlsTree(Image(QStringLiteral("scan32.img")));
            QVERIFY(fls.size() >= 14);
            for (auto it = fls.begin(); it != fls.end(); ++it)
                if (!it->deleted)
                    QVERIFY2(names.contains(it.key().section(QLatin1Char('/'), -1).toLower()), qPrintable(it.key()));
        }
        if (threads == 0)
            return;
        QCOMPARE(listing(threads, &taken), reference);
        QVERIFY2(taken >= quint64(m_aheadStarts.size()), qPrintable(QString::number(taken)));
    }

    // The reading threads read a part once the asking thread has read it
    // ahead or the cache holds it; the pieces are asked in ascending order,
    // those of a batch never asked for (one passed over) never, nor what
    // lies past the end. A source that cannot read ahead, or one the
    // cache holds part of, still gives every batch in full. Batches of 16
    // clusters in parts of 4, the end inside the last batch; the search
    // takes each batch from 0 on except 3 and 6 and asks for the next two
    // as the cluster search does (its first batch it never asked for).
    void readingFollowsTheReadAhead_data()
    {
        QTest::addColumn<bool>("canReadAhead");
        QTest::addColumn<QList<int>>("cachedBatches");
        QTest::newRow("read ahead") << true << QList<int>{};
        QTest::newRow("batches 1 and 4 cached") << true << QList<int>{1, 4};
        QTest::newRow("cannot read ahead") << false << QList<int>{};
    }

    void readingFollowsTheReadAhead()
    {
        QFETCH(bool, canReadAhead);
        QFETCH(QList<int>, cachedBatches);
        const quint64 perBatch = 16;
        const quint64 end = 8 * perBatch + 5;
        const QSet<quint64> passedOver{3 * perBatch, 6 * perBatch};
        std::set<quint64> cached;
        for (int b : cachedBatches)
            for (quint64 c = 0; c < perBatch; ++c)
                cached.insert(quint64(b) * perBatch + c);
        ReadAheadRecorder host(canReadAhead, cached, true);
        DosBatchAhead::SetPartBytes(4 * ReadAheadRecorder::kClusterBytes);
        {
            std::unique_ptr<DosBatchAhead> ahead =
                DosBatchAhead::Make(host, nullptr, perBatch, ReadAheadRecorder::kClusterBytes, 512, end, 4);
            DosBatchAhead::SetPartBytes(0);
            QVERIFY(ahead);
            auto examined = [&](quint64 b) {
                while (b < end && passedOver.contains(b))
                    b += perBatch;
                return b;
            };
            for (quint64 b = 0; b < end; b = examined(b + perBatch)) {
                DosBatchAhead::Batch batch;
                QVERIFY(ahead->Take(b, &batch));
                quint64 next = examined(b + perBatch);
                for (int k = 1; k < DosBatchAhead::kSlots && next < end; ++k, next = examined(next + perBatch))
                    ahead->Ahead(next, nullptr);
                QVERIFY2(HoldsClusters(batch, b, qMin(perBatch, end - b), perBatch), qPrintable(QString::number(b)));
            }
        }
        const std::set<quint64> unasked = host.Unasked();
        QVERIFY2(unasked.empty(), qPrintable(QString::number(unasked.empty() ? 0 : *unasked.begin())));
        const QList<QPair<quint64, quint64>> pieces = host.Pieces();
        QCOMPARE(pieces.isEmpty(), !canReadAhead);
        quint64 reached = 0;
        for (const auto &piece : pieces) {
            QVERIFY2(piece.first >= reached, qPrintable(QString::number(piece.first)));
            reached = piece.first + piece.second;
            QVERIFY(reached <= end);
            const quint64 batch = piece.first / perBatch * perBatch;
            QVERIFY2(!passedOver.contains(batch), qPrintable(QString::number(batch)));
            QVERIFY2(!cached.count(piece.first), qPrintable(QString::number(piece.first)));
        }
        if (canReadAhead)
            QCOMPARE(reached, end);
    }

    // Batches given back while the asking thread is on them (a Take past
    // them), the reader's end, and a stop with parts waiting for the
    // read-ahead: none waits forever, and what is taken holds its clusters.
    void readAheadGivenBackMidStream_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("take past the batches asked for") << QStringLiteral("drop");
        QTest::newRow("end while reading ahead") << QStringLiteral("end");
        QTest::newRow("stop while reading ahead") << QStringLiteral("stop");
    }

    void readAheadGivenBackMidStream()
    {
        QFETCH(QString, step);
        const quint64 perBatch = 64;
        const quint64 end = 40 * perBatch;
        ReadAheadRecorder host(true, {}, true);
        struct Restore
        {
            ~Restore() { gApp.ScanStopRequested = 0; }
        } restore;
        DosBatchAhead::SetPartBytes(4 * ReadAheadRecorder::kClusterBytes);
        std::unique_ptr<DosBatchAhead> ahead =
            DosBatchAhead::Make(host, nullptr, perBatch, ReadAheadRecorder::kClusterBytes, 512, end, 8);
        DosBatchAhead::SetPartBytes(0);
        QVERIFY(ahead);
        DosBatchAhead::Batch batch;
        QVERIFY(ahead->Take(0, &batch));
        ahead->Ahead(perBatch, nullptr);
        ahead->Ahead(2 * perBatch, nullptr);
        if (step == QLatin1String("end")) {
            ahead.reset();
            return;
        }
        if (step == QLatin1String("stop"))
            gApp.ScanStopRequested = 1;
        // Batches 1 and 2 are given back (a stop: read as they come).
        const quint64 at = step == QLatin1String("drop") ? 9 * perBatch : perBatch;
        QVERIFY(ahead->Take(at, &batch));
        QVERIFY(HoldsClusters(batch, at, perBatch, perBatch));
        ahead->Ahead(at + perBatch, nullptr);
        QVERIFY(ahead->Take(at + perBatch, &batch));
        QVERIFY(HoldsClusters(batch, at + perBatch, perBatch, perBatch));
        ahead.reset();
        if (step == QLatin1String("drop")) {
            // The asking thread left the batches given back (a piece of
            // them takes a few milliseconds, the Take came at once).
            int given = 0;
            for (const auto &piece : host.Pieces())
                given += piece.first >= perBatch && piece.first < 3 * perBatch;
            QVERIFY2(given < 16, qPrintable(QString::number(given)));
            QVERIFY(host.Pieces().last().first >= 9 * perBatch);
        }
    }

    // The cluster search does not read again the batches the
    // critical-information search before it found blank (an empty FAT16
    // volume: that search reads all of it and the boot sector gives the
    // geometry; its 8 MiB runs begin at the volume's first sector, the
    // cluster search's batches at cluster 0, so a batch straddles two
    // runs). A picture in a run next to a blank one, at a run's first or
    // last sector or at a batch's first sector, is found at its start with
    // its size. The last run is the last batch's only one: a picture
    // written there after the critical-information search is not seen when
    // that search found the run blank (the batch was not read again), and
    // is when a folder start alone made it not blank (the folder is found
    // too); one written then into a run in use is found either way.
    void blankRunsNotReadAgain_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("folderInLastRun");
        for (int threads : {0, 4})
            for (bool folder : {false, true})
                QTest::addRow("%d reading threads, last run %s", threads, folder ? "a folder start" : "blank")
                    << threads << folder;
    }

    void blankRunsNotReadAgain()
    {
        QFETCH(int, threads);
        QFETCH(bool, folderInLastRun);
        const QString path = Image(QStringLiteral("blank_runs.img"));
        QFile::remove(path);
        QVERIFY(QFile::copy(Image(QStringLiteral("empty16.img")), path));
        QFile boot(path);
        QVERIFY(boot.open(QIODevice::ReadOnly));
        const QByteArray b = boot.read(512);
        boot.close();
        const quint8 *u = reinterpret_cast<const quint8 *>(b.constData());
        const qint64 spc = u[13];
        const qint64 dataStart = ReadLittleEndian16(u + 14) + qint64(u[16]) * ReadLittleEndian16(u + 22)
                                 + ReadLittleEndian16(u + 17) * 32 / 512;
        const qint64 run = 16384;
        QCOMPARE(qint64(ReadLittleEndian32(u + 32)), 4 * run); // four runs
        const qint64 batchStart = dataStart - 2 * spc;          // the sector of cluster 0
        QVERIFY(batchStart % run != 0);
        QVERIFY(batchStart + 3 * run < 3 * run + 5000);         // the last batch lies in the last run
        auto picture = [](quint32 size) {
            QByteArray bytes(int(size), 0);
            for (int i = 0; i < bytes.size(); ++i)
                bytes[i] = char(0x11 + (i * 7) % 200);
            return bytes.replace(0, 32, PictureHeader(size, true));
        };
        // Run 1 stays blank, run 2 holds the pictures.
        const QMap<qint64, quint32> before{{2 * run, 1500},             // a run's first sector
                                           {batchStart + 2 * run, 700}, // a batch's first sector
                                           {3 * run - 1, 400}};         // a run's last sector
        for (auto it = before.begin(); it != before.end(); ++it)
            Poke(path, it.key() * 512, picture(it.value()));
        const qint64 late = 3 * run + 5000;
        const qint64 inUse = 2 * run + 4000;
        const quint32 folderCluster = quint32((3 * run + 9000 - batchStart) / spc);
        if (folderInLastRun) {
            // "." naming its own cluster, ".." the root.
            QByteArray start(64, 0);
            start.replace(0, 11, ".          ");
            start.replace(32, 11, "..         ");
            start[11] = start[43] = 0x10;
            start[24] = start[56] = 0x21; // 2000-01-01
            start[25] = start[57] = 0x28;
            WriteLittleEndian16(reinterpret_cast<quint8 *>(start.data()) + 26, quint16(folderCluster));
            Poke(path, (batchStart + qint64(folderCluster) * spc) * 512, start);
        }

        BuiltInFinders().Register(kBmpType, FindTestPictureSize, true);
        struct Restore
        {
            ~Restore()
            {
                FreeClusterWalk::SetReaderThreads(-1);
                BuiltInFinders().Register(kBmpType, FindTestPictureSize);
            }
        } restore;
        FreeClusterWalk::SetReaderThreads(threads);
        Open(path);
        bool written = false;
        const auto connection = connect(m_fat, &FileSystemReader::ProcessInfo, this, [&](const QString &text) {
            if (!written && text == QLatin1String("Entries Found")) {
                written = true;
                Poke(path, late * 512, picture(900));
                Poke(path, inUse * 512, picture(800));
            }
        });
        m_fat->DeepScan();
        disconnect(connection);
        QVERIFY(written);
        QCOMPARE(qint64(m_fat->SectorsPerCluster), spc);
        QMap<qint64, quint32> found;
        for (const FoundEntry *e : SignatureFiles())
            found.insert(qint64(e->location), quint32(e->size));
        QMap<qint64, quint32> want = before;
        want.insert(inUse, 800);
        if (folderInLastRun)
            want.insert(late, 900);
        QCOMPARE(found, want);
        bool folderFound = false;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
            folderFound |= IsFolderEntry(*e) && e->location == folderCluster
                           && NameOf(e) == QStringLiteral("Folder %1").arg(folderCluster);
        QCOMPARE(folderFound, folderInLastRun);
    }

    // A stop asked while the cluster search reads ahead on four threads
    // ends it where it is: the pictures of the batches after it are not
    // found, and the reading threads are gone when the scan returns.
    void readingThreadsStop()
    {
        WriteAheadImage();
        if (QTest::currentTestFailed())
            return;
        FreeClusterWalk::SetReaderThreads(4);
        Open(Image(QStringLiteral("ahead32.img")));
        const qint64 fourthBatch = 4 * 2048 * 8; // sectors
        bool asked = false;
        const auto connection = connect(m_fat, &FileSystemReader::ProcessInfo, this, [&](const QString &text) {
            if (text.startsWith(QLatin1String("Reading Cluster "))
                && text.section(QLatin1Char(' '), 2, 2).toLongLong() >= fourthBatch) {
                gApp.ScanStopRequested = 1;
                asked = true;
            }
        });
        m_fat->DeepScan();
        disconnect(connection);
        FreeClusterWalk::SetReaderThreads(-1);
        gApp.ScanStopRequested = 0;
        QVERIFY(asked);
        int found = 0;
        for (const FoundEntry *e : SignatureFiles())
            found += m_aheadStarts.contains(qint64(e->location)) ? 1 : 0;
        QVERIFY2(found > 0 && found < 10, qPrintable(QString::number(found)));
    }
};

QTEST_GUILESS_MAIN(TstFatScan)
#include "tst_fat_scan.moc"
