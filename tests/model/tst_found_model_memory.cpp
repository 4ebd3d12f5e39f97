// The memory the result model holds per found entry. A million entries (a
// tree of folders of files with names of realistic lengths, NTFS kind, every
// file filed in the File Type view) are added as a quick scan adds them (the
// files inserted, as a signature scan or a load adds them, or filed as a
// reader files its own, with or without an HFS+ forks block); the
// bytes are counted from what the model holds: the chunks of its pool (the
// records with their names and forks blocks), every record, name and forks
// block the allocator hands out beside it, and every index's nodes and
// buckets. The
// count does not depend on the machine or its load, and the bound sits a
// little above today's figure, so that a change that makes an entry much
// larger fails here.
#include "core/GlobalApp.h"
#include "model/ExtensionFolders.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include "FakePlatform.h"
#include "SyntheticEntryTree.h"

#include <QtTest>

#include <malloc.h>

Q_DECLARE_METATYPE(SyntheticFiling)

namespace {

// Heap block the allocator holds for `p` (its header included).
size_t BlockBytes(void *p)
{
    return p ? malloc_usable_size(p) + sizeof(size_t) : 0;
}

} // namespace

class TstFoundModelMemory : public QObject
{
    Q_OBJECT
private slots:
    void millionEntriesStayWithinTheBound_data();
    void millionEntriesStayWithinTheBound();

private:
    fakes::MemorySettingsProvider m_settings;
};

void TstFoundModelMemory::millionEntriesStayWithinTheBound_data()
{
    QTest::addColumn<SyntheticFiling>("filing");
    QTest::addColumn<double>("bound");
    // Both come to 234.0 bytes an entry here (the pooled records and names
    // 176.2, the indexes 57.9); with a forks block on each file 246.6 (a
    // pooled piece of 16 bytes a file).
    QTest::newRow("inserted") << SyntheticFiling::Inserted << 250.0;
    QTest::newRow("filed by a reader") << SyntheticFiling::FiledByReader << 250.0;
    QTest::newRow("filed with forks blocks") << SyntheticFiling::FiledWithForks << 255.0;
}

void TstFoundModelMemory::millionEntriesStayWithinTheBound()
{
    QFETCH(SyntheticFiling, filing);
    QFETCH(double, bound);
    platform::ScopedSettings settings(&m_settings);
    ClearFoundModel();
    gApp.Product = ProductDataRecovery;
    gApp.ScanInfoLoadActive = 0;
    gApp.LocationScanActive = 0;
    gApp.ScanStopRequested = 0;
    FoundTreeFeed feed;
    ExtensionFolderList typeFolders;
    constexpr quint32 kEntries = 1000000;
    constexpr quint32 kFilesPerFolder = 24;
    QVERIFY(AddSyntheticEntryTree(
        feed, kEntries, kFilesPerFolder,
        [&](FoundEntry *e) { return FileEntryByType(feed, typeFolders, e, RootKindNtfs); },
        [&] { feed.TakeAll(); }, filing));

    const size_t pooled = gApp.FoundPool.ChunkBytes();
    size_t records = 0, names = 0, forks = 0, listed = 0;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        ++listed;
        if (!gApp.FoundPool.Holds(e))
            records += BlockBytes(e);
        if (!gApp.FoundPool.Holds(e->name))
            names += BlockBytes(e->name);
        if (!gApp.FoundPool.Holds(e->forks))
            forks += BlockBytes(e->forks);
    }
    const size_t indexes = gApp.FoundIdIndex.memoryBytes() + gApp.FoundChildrenIndex.memoryBytes()
                           + gApp.TypeFiledFiles.memoryBytes() + gApp.FoundParentIndex.memoryBytes()
                           + gApp.FoundRawKeyIndex.memoryBytes();
    // The File Type view's folders are entries of the list as well.
    QVERIFY(listed >= kEntries);
    QCOMPARE(gApp.FoundIdIndex.size(), int(listed));
    QVERIFY(gApp.TypeFiledFileCount >= kEntries - kEntries / (kFilesPerFolder + 1) - 1);

    const double perEntry = double(pooled + records + names + forks + indexes) / double(kEntries);
    qInfo("bytes per entry: %.1f (pooled records, names and forks %.1f, heap records %.1f, heap names %.1f, "
          "heap forks %.1f, indexes %.1f)",
          perEntry, double(pooled) / kEntries, double(records) / kEntries, double(names) / kEntries,
          double(forks) / kEntries, double(indexes) / kEntries);
    QVERIFY2(perEntry < bound, qPrintable(QStringLiteral("%1 bytes per entry").arg(perEntry, 0, 'f', 1)));
    ClearFoundModel();
}

QTEST_GUILESS_MAIN(TstFoundModelMemory)
#include "tst_found_model_memory.moc"
