// The NTFS reader files what its scan finds in the File Type view: a quick
// scan of a real image (mkntfs, ntfs-3g, ffmpeg) gives per extension folder
// the number of regular files that fls lists with that extension; then the
// name rules of the filing and the filing of a loaded scan.
#include "core/FileHashTable.h"
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include "FileTypeOracle.h"
#include "NtfsImage.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

void ChooseCategories(RecoverCategory category)
{
    gApp.Product = ProductDataRecovery;
    gApp.RecoverCategoryChoice.fill(0);
    gApp.RecoverCategoryChoice[category] = 1;
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
}

// Folder text -> files filed under it, from the reader's own folders.
QMap<QString, int> FiledCounts(const ExtensionFolderList &folders)
{
    QMap<QString, int> counts;
    for (ExtensionFolderRecord *r = folders.Head(); r; r = r->next)
        counts.insert(QString::fromUtf16(r->name), TypeFolderFiles(r->extensionFolderId).size());
    return counts;
}

FoundEntry *AddFile(const QString &name, quint32 id)
{
    FoundEntry e{};
    e.id = id;
    e.parentId = 5;
    e.fsKind = FsNtfs;
    e.attributes = kAttrFile;
    return InsertFoundEntry(gApp.NtfsReader->TreeFeed(), e,
                            {reinterpret_cast<const char16_t *>(name.utf16()), size_t(name.size())}, RootKindNtfs);
}

} // namespace

class TstNtfsFiling : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void quickScanFilesAsFlsLists();
    void nameRules_data();
    void nameRules();
    void loadedScanIsFiledNotHashed();
};

void TstNtfsFiling::init()
{
    ClearFoundModel();
    ChooseCategories(RecoverEverything);
    EnsureNtfsReader()->InitScanState();
    QVERIFY(CreateRootEntryNamed(RootKindNtfs, QStringLiteral("Volume")));
}

void TstNtfsFiling::cleanup()
{
    gApp.ScanInfoLoadActive = 0;
    gApp.HashDuringScanningOn = 0;
    gApp.HashAlgorithmList.clear();
    gApp.NtfsReader->ResetScanData();
    DeleteNtfsReader();
    ClearFoundModel();
    ChooseCategories(RecoverEverything);
}

void TstNtfsFiling::quickScanFilesAsFlsLists()
{
    QTemporaryDir dir;
    const int code = MakeNtfsTypesImage(dir.path());
    if (code == 77)
        QSKIP("cannot build the NTFS image here (needs fls, mkntfs, ntfs-3g, ffmpeg, FUSE and root)");
    QCOMPARE(code, 0);
    const QString image = dir.filePath(QStringLiteral("types.img"));
    // The scan never lists the volume's own metafiles ("$MFT", ...).
    QStringList listing = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image})
                              .split(QLatin1Char('\n'));
    listing.erase(std::remove_if(listing.begin(), listing.end(),
                                 [](const QString &line) { return line.contains(QLatin1String("\t$")); }),
                  listing.end());
    const QMap<QString, int> expected = ExtensionCountsOfListing(listing.join(QLatin1Char('\n')));
    QVERIFY(expected.value(QStringLiteral("JPG")) == 2 && expected.contains(QStringLiteral("NO EXTENSION FILES")));

    ClearFoundModel();
    NTFileSys &reader = *gApp.NtfsReader;
    QVERIFY(OpenNtfsImage(reader, image));
    gApp.QuickScanFlag = 1;
    reader.QuickScan();
    gApp.QuickScanFlag = 0;
    QCOMPARE(FiledCounts(reader.TypeGroupList), expected);
    // Every file the scan listed is filed once.
    int filed = 0;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        filed += (!IsFolderEntry(*e) && e->typeState == kTypeLevelFile) ? 1 : 0;
    QCOMPARE(quint32(filed), gApp.FoundFileCount);
    QCOMPARE(int(gApp.TypeFiledFileCount), filed);
}

void TstNtfsFiling::nameRules_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("photosOnly");
    QTest::addColumn<QStringList>("folders"); // "TEXT=files", in order of creation
    QTest::newRow("trailing blank and upper case: one JPG folder")
        << QStringList{"a.jpg ", "b.JPG"} << false << QStringList{"JPG=2"};
    QTest::newRow("ending in a dot, no dot: no extension")
        << QStringList{"notes.", "README"} << false << QStringList{"NO EXTENSION FILES=2"};
    QTest::newRow("two of a new extension: one folder")
        << QStringList{"x.qqq", "y.qqq", "z.txt"} << false << QStringList{"QQQ=2", "TXT=1"};
    QTest::newRow("photos only: other names not filed")
        << QStringList{"a.png", "letter.doc", "README"} << true << QStringList{"PNG=1"};
}

void TstNtfsFiling::nameRules()
{
    QFETCH(QStringList, names);
    QFETCH(bool, photosOnly);
    QFETCH(QStringList, folders);
    if (photosOnly)
        ChooseCategories(RecoverPhotos);
    NTFileSys &reader = *gApp.NtfsReader;
    const quint32 foldersBefore = gApp.FoundFolderCount;
    quint32 id = 100;
    for (const QString &name : names) {
        FoundEntry *e = AddFile(name, id++);
        QVERIFY(e);
        reader.GroupNoExtensionFiles(e);
        QCOMPARE(e->typeParentId != 0, !photosOnly || name.endsWith(QLatin1String(".png")));
    }
    QStringList actual;
    for (ExtensionFolderRecord *r = reader.TypeGroupList.Head(); r; r = r->next)
        actual << QStringLiteral("%1=%2").arg(QString::fromUtf16(r->name)).arg(r->count + 1);
    QCOMPARE(actual, folders);
    // Each extension folder counts once among the folders.
    QCOMPARE(gApp.FoundFolderCount - foldersBefore, quint32(folders.size()));
}

void TstNtfsFiling::loadedScanIsFiledNotHashed()
{
    // A scan-information load inserts entries; the NTFS reader's slot files
    // them, and nothing is hashed while the load runs.
    gApp.HashDuringScanningOn = 1;
    gApp.HashAlgorithmList = {5};
    gApp.ScanInfoLoadActive = 1;
    FoundEntry *e = AddFile(QStringLiteral("loaded.pdf"), 200);
    QVERIFY(e);
    QVERIFY(e->typeParentId != 0);
    QCOMPARE(FiledCounts(gApp.NtfsReader->TypeGroupList).value(QStringLiteral("PDF")), 1);
    QVERIFY(!FileHashTable.head);
    // Without the reader the slot is empty again.
    DeleteNtfsReader();
    QVERIFY(!gApp.LoadFileTypeFilers[RootKindNtfs]);
    EnsureNtfsReader();
}

QTEST_GUILESS_MAIN(TstNtfsFiling)
#include "tst_ntfs_filing.moc"
