// The FAT-remnant walk as a reader other than NTFS drives it: its own ids
// for "FAT Folders" and the root, its own entry flags and a root-entry size
// limit apart from the folder entries' limit. The host keeps what the walk
// hands it; the volume is bytes in memory. Also the note a cluster search
// makes of a folder cluster it met.
#include "fs/common/FatRemnantWalk.h"
#include "model/FoundEntry.h"

#include "FatEntries.h"

#include <QMap>
#include <QtTest>

#include <cstring>
#include <vector>

namespace {

constexpr quint32 kSector = 512;
constexpr qint64 kDataStart = 100; // sector of cluster 2, one sector a cluster
constexpr quint16 kDate = 0x5021;

struct Folder
{
    quint32 id, parent;
    QString name;
    quint8 flags;
};

struct File
{
    quint32 parent;
    quint8 flags;
    quint64 size, dataStart, location;
    quint8 spc;
};

class MemoryHost final : public FatRemnantHost
{
public:
    std::vector<quint8> volume = std::vector<quint8>(4096 * kSector, 0);
    QMap<quint32, Folder> folders; // by first cluster
    QMap<QString, File> files;

    void Put(qint64 sector, const QByteArray &bytes) { std::memcpy(volume.data() + sector * kSector, bytes.constData(), size_t(bytes.size())); }
    bool ReadSectors(quint64 sector, quint8 *buffer, quint32 bytes) override
    {
        if (sector * kSector + bytes > volume.size())
            return false;
        std::memcpy(buffer, volume.data() + sector * kSector, bytes);
        return true;
    }
    bool Stopped() override { return false; }
    void Progress(quint32) override {}
    bool FindFolder(quint32 firstCluster, quint32 *id) override
    {
        const auto it = folders.constFind(firstCluster);
        if (it != folders.constEnd())
            *id = it->id;
        return it != folders.constEnd();
    }
    bool AddFolder(quint32 id, quint32 parentId, quint32 firstCluster, std::u16string_view name, quint8 flags,
                   const FatRemnantTimes &) override
    {
        folders.insert(firstCluster, Folder{id, parentId, QString::fromStdU16String(std::u16string(name)), flags});
        return true;
    }
    void UpdateFolder(quint32 firstCluster, std::u16string_view name, const FatRemnantTimes &) override
    {
        folders[firstCluster].name = QString::fromStdU16String(std::u16string(name));
    }
    void AddFile(FoundEntry &e, const char16_t *name) override
    {
        files.insert(QString::fromUtf16(name), File{e.parentId, e.entryFlags, e.size, e.dataStart, e.location,
                                                    e.sectorsPerCluster});
    }
};

} // namespace

class TstFatRemnantWalk : public QObject
{
    Q_OBJECT
private slots:
    void anotherReadersValues();
    void notedFolderClusters();
};

void TstFatRemnantWalk::anotherReadersValues()
{
    MemoryHost host;
    auto folderStart = [](quint32 own, quint32 parent) {
        return ShortEntry(".", 0x10, own, 0) + ShortEntry("..", 0x10, parent, 0);
    };
    // The former root: a folder, a file within the root limit, one past it.
    host.Put(kDataStart, ShortEntry("DOCS", 0x10, 3, 0, 0, kDate) + ShortEntry("SMALL   TXT", 0x20, 20, 10, 0, kDate)
                             + ShortEntry("HUGE    BIN", 0x20, 21, 5000, 0, kDate));
    // DOCS (cluster 3) holds a file the root limit would refuse; cluster 4's
    // parent (cluster 7) is unknown.
    host.Put(kDataStart + 1, folderStart(3, 0) + ShortEntry("BIG     BIN", 0x20, 22, 5000, 0, kDate));
    host.Put(kDataStart + 2, folderStart(4, 7));
    FatFolderClusterNode second{nullptr, 7, kDataStart + 2, 0, 4, 1};
    FatFolderClusterNode first{&second, 0, kDataStart + 1, 0, 3, 1};

    quint32 nextId = 40;
    quint8 made = 0;
    FatRemnantValues v;
    v.folders = &first;
    v.clusterSectors = 1;
    v.volumeSectors = 4096;
    v.sizeLimit = 4096 * kSector;
    v.rootSizeLimit = 4096;
    v.fatFoldersId = 0xFFFFFC;
    v.rootId = 1;
    v.entryFlags = 0x01;
    v.nextId = &nextId;
    v.fatFoldersMade = &made;
    FatRemnantWalk(host, v).Run();

    QCOMPARE(int(made), 1);
    QCOMPARE(host.folders.value(0xFFFFFC).parent, 1u);
    QCOMPARE(host.folders.value(3).name, QStringLiteral("DOCS"));
    QCOMPARE(host.folders.value(3).parent, 0xFFFFFCu);
    QCOMPARE(host.folders.value(7).name, QStringLiteral("Folder 7"));
    QCOMPARE(host.folders.value(4).parent, host.folders.value(7).id);
    QCOMPARE(host.files.keys(), (QList<QString>{"BIG.BIN", "SMALL.TXT"}));
    const File small = host.files.value(QStringLiteral("SMALL.TXT"));
    QCOMPARE(small.parent, 0xFFFFFCu);
    QCOMPARE(int(small.flags), 0x01);
    QCOMPARE(small.dataStart + small.location * small.spc, quint64(kDataStart + 18));
    const File big = host.files.value(QStringLiteral("BIG.BIN"));
    QCOMPARE(big.parent, host.folders.value(3).id);
    QCOMPARE(int(big.flags), 0x01);
    QCOMPARE(big.size, 5000u);
    QVERIFY(nextId > 40);
}

void TstFatRemnantWalk::notedFolderClusters()
{
    // "." of cluster 0x12345 (high word 1), ".." of cluster 9.
    const QByteArray first = ShortEntry(".", 0x10, 0x12345, 0) + ShortEntry("..", 0x10, 9, 0);
    const QByteArray second = ShortEntry(".", 0x10, 9, 0) + ShortEntry("..", 0x10, 0, 0);
    FatFolderClusterNode *head = nullptr, *tail = nullptr;
    NoteFatFolderCluster(head, tail, reinterpret_cast<const quint8 *>(first.constData()), 700);
    NoteFatFolderCluster(head, tail, reinterpret_cast<const quint8 *>(second.constData()), 900);
    QVERIFY(head && tail && head->next == tail && !tail->next);
    QCOMPARE(head->ownCluster, 0x12345u);
    QCOMPARE(head->parentCluster, 9u);
    QCOMPARE(head->sector, qint64(700));
    QCOMPARE(int(head->firstEntry), 1);
    QCOMPARE(int(head->done), 0);
    QCOMPARE(tail->ownCluster, 9u);
    QCOMPARE(tail->parentCluster, 0u);
    QCOMPARE(tail->sector, qint64(900));
    delete head;
    delete tail;
}

QTEST_GUILESS_MAIN(TstFatRemnantWalk)
#include "tst_fat_remnant_walk.moc"
