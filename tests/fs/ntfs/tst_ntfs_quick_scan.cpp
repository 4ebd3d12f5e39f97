// The NTFS reader's filing of what a scan met: the extension test of the
// category filter, held-back folders added top-down, files and folders whose
// parent is gone under "Lost Folders", and the Raw Data type folders.
#include "VolumeIds.h"
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"

#include "NtfsImage.h"
#include "tests/signatures/SignatureTestSupport.h"

#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

char16_t *Copy(const QString &text)
{
    auto *copy = new char16_t[size_t(text.size()) + 1];
    std::memcpy(copy, text.utf16(), size_t(text.size()) * 2);
    copy[text.size()] = 0;
    return copy;
}

// A folder node as the $MFT walk makes it, linked by the reader's rule.
NtfsFolderNode *Folder(NTFileSys &reader, quint32 record, quint32 parent, const QString &name, quint8 flags = 0)
{
    auto *node = new NtfsFolderNode;
    node->record = node->key = record;
    node->parent = parent;
    node->flags = flags;
    node->name = Copy(name);
    node->nameBytes = quint32(name.size()) * 2;
    if (reader.FolderTail)
        reader.FolderTail->next = node;
    else
        reader.FolderHead = node;
    reader.FolderTail = node;
    reader.LinkFolderNode(node);
    return node;
}

bool File(NTFileSys &reader, quint32 record, quint32 parent, const QString &name, quint64 size = 10)
{
    FoundEntry e{};
    e.attributes = kAttrFile;
    e.id = e.location = record;
    e.parentId = parent;
    e.size = size;
    e.fsKind = FsNtfs;
    return reader.AddFoundFile(e, reinterpret_cast<const char16_t *>(name.utf16()));
}

// The newest model entry of an id (folders first when asked).
FoundEntry *EntryOf(quint32 id, bool folder)
{
    for (FoundEntry *e : gApp.FoundIdIndex.values(id)) {
        if (IsFolderEntry(*e) == folder)
            return e;
    }
    return nullptr;
}

// "a/b/c" from the root, through the model's parent ids; "?" when broken.
QString PathOf(FoundEntry *e)
{
    QStringList parts;
    for (int guard = 0; e && e->id != 5 && guard < 64; ++guard) {
        parts.prepend(QString::fromUtf16(e->name));
        e = EntryOf(e->parentId, true);
    }
    return e ? parts.join(QLatin1Char('/')) : QStringLiteral("?");
}

// Every folder of the model, as paths, in the order they were added.
QStringList FolderPaths()
{
    QStringList out;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        // The File Type view's folders are another tree.
        if (IsFolderEntry(*e) && e != gApp.FoundListHead && e->typeState != kTypeLevelCategory
            && e->typeState != kTypeLevelExtension)
            out << PathOf(e);
    }
    return out;
}

void ChooseCategories(bool photosOnly)
{
    gApp.Product = ProductDataRecovery;
    gApp.RecoverCategoryChoice.fill(0);
    gApp.RecoverCategoryChoice[photosOnly ? RecoverPhotos : RecoverEverything] = 1;
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
}

} // namespace

class TstNtfsQuickScan : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void extensionSelected_data();
    void extensionSelected();
    void categoryFilterTakesEveryCategory();
    void heldBackChainAddedTopDown();
    void heldBackChainLinkedLate();
    void parentLoopEnds();
    void fileFields_data();
    void fileFields();
    void orphanChains_data();
    void orphanChains();
    void filesOfMissingParent();
    void rawDataFolders();
    void photoFirstSector_data();
    void photoFirstSector();
    void switchToDeepScan_data();
    void switchToDeepScan();

private:
    NTFileSys *reader = nullptr;
};

void TstNtfsQuickScan::init()
{
    ClearFoundModel();
    ChooseCategories(false);
    reader = new NTFileSys;
    reader->InitScanState();
    reader->VolumeSectors = 1000; // 512 000 bytes
    reader->SectorUnits = 1;
}

void TstNtfsQuickScan::cleanup()
{
    reader->ResetScanData();
    delete reader;
    reader = nullptr;
    ClearFoundModel();
    ChooseCategories(false);
}

void TstNtfsQuickScan::extensionSelected_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("selected");
    QTest::newRow("upper") << "IMG_1.JPG" << true;
    QTest::newRow("lower") << "img_1.jpg" << true;
    QTest::newRow("last dot counts") << "scan.jpg.txt" << false;
    QTest::newRow("two dots") << "report.final.png" << true;
    QTest::newRow("no dot") << "IMG_0001" << false;
    QTest::newRow("dot only") << "photo." << false;
    QTest::newRow("other category") << "letter.doc" << false;
}

void TstNtfsQuickScan::extensionSelected()
{
    QFETCH(QString, name);
    QFETCH(bool, selected);
    ChooseCategories(true);
    QCOMPARE(NTFileSys::IsExtensionSelected(reinterpret_cast<const char16_t *>(name.utf16())), selected);
    QVERIFY(!NTFileSys::IsExtensionSelected(nullptr));
}

// Photos alone, e-mails alone: the filter is on as it is for documents.
void TstNtfsQuickScan::categoryFilterTakesEveryCategory()
{
    for (int c : {ScanDocuments, ScanEmails, ScanPhotos, ScanVideos, ScanAudio}) {
        gApp.ScanCategoryFlags.fill(0);
        gApp.ScanCategoryFlags[size_t(c)] = 1;
        QVERIFY2(NTFileSys::CategoryFilterOn(), qPrintable(QString::number(c)));
    }
    gApp.ScanCategoryFlags.fill(1);
    QVERIFY(!NTFileSys::CategoryFilterOn());
    gApp.ScanCategoryFlags.fill(0);
    QVERIFY(!NTFileSys::CategoryFilterOn());
}

// X/Y/Z held back; the first photo in Z adds X, Y and Z in that order, a
// second photo nothing more; a file of another kind is not listed and a
// folder without a photo never appears.
void TstNtfsQuickScan::heldBackChainAddedTopDown()
{
    ChooseCategories(true);
    Folder(*reader, 20, 5, "X");
    Folder(*reader, 21, 20, "Y");
    Folder(*reader, 22, 21, "Z");
    Folder(*reader, 23, 20, "Other");
    QVERIFY(FolderPaths().isEmpty());
    QVERIFY(!File(*reader, 30, 23, "notes.txt"));
    QVERIFY(File(*reader, 31, 22, "a.jpg"));
    QCOMPARE(FolderPaths(), (QStringList{"X", "X/Y", "X/Y/Z"}));
    QVERIFY(File(*reader, 32, 22, "b.png"));
    QCOMPARE(FolderPaths().size(), 3);
    reader->FinishScan(false);
    QCOMPARE(FolderPaths(), (QStringList{"X", "X/Y", "X/Y/Z"}));
    QCOMPARE(PathOf(EntryOf(31, false)), QStringLiteral("X/Y/Z/a.jpg"));
    QCOMPARE(gApp.FoundFileCount, 2u);
}

// Z and Y are linked when the photo arrives, but X comes later: the chain
// does not reach the root yet. The final phase marks it and the tree shows it.
void TstNtfsQuickScan::heldBackChainLinkedLate()
{
    ChooseCategories(true);
    Folder(*reader, 21, 20, "Y"); // X (20) not met yet: Y stays unlinked
    Folder(*reader, 22, 21, "Z");
    QVERIFY(File(*reader, 31, 22, "a.jpg"));
    QVERIFY(FolderPaths().isEmpty());
    Folder(*reader, 20, 5, "X");
    reader->FinishScan(false);
    QCOMPARE(FolderPaths(), (QStringList{"X", "X/Y", "X/Y/Z"}));
    QCOMPARE(PathOf(EntryOf(31, false)), QStringLiteral("X/Y/Z/a.jpg"));
}

// Two folders naming each other as parent (a damaged volume): the chain
// test and the final phase end, and both land under "Lost Folders".
void TstNtfsQuickScan::parentLoopEnds()
{
    ChooseCategories(true);
    NtfsFolderNode *a = Folder(*reader, 40, 41, "A");
    Folder(*reader, 41, 40, "B");
    a->linked = 1; // as a late link would leave it
    reader->HeldBack.insert(40, a);
    QVERIFY(File(*reader, 50, 41, "loop.jpg"));
    reader->ChainComplete = 0;
    reader->IsHeldBackChainComplete(41, FsNtfs);
    QCOMPARE(int(reader->ChainComplete), 0);
    reader->FinishScan(false);
    const QStringList folders = FolderPaths();
    QVERIFY2(folders.contains(QStringLiteral("Lost Folders")), qPrintable(folders.join(',')));
    QVERIFY(EntryOf(50, false));
}

void TstNtfsQuickScan::fileFields_data()
{
    QTest::addColumn<quint32>("parent");
    QTest::addColumn<QString>("name");
    QTest::addColumn<quint64>("size");
    QTest::addColumn<QString>("path");
    QTest::addColumn<quint64>("listedSize");
    QTest::newRow("parent 0 is the root") << 0u << "a.txt" << quint64(5) << "a.txt" << quint64(5);
    QTest::newRow("parent 1 is the root") << 1u << "b.txt" << quint64(5) << "b.txt" << quint64(5);
    QTest::newRow("empty name: the id") << 5u << "" << quint64(5) << "77" << quint64(5);
    QTest::newRow("beyond the volume: 0") << 5u << "big.bin" << quint64(512001) << "big.bin" << quint64(0);
    QTest::newRow("whole volume kept") << 5u << "all.bin" << quint64(512000) << "all.bin" << quint64(512000);
}

void TstNtfsQuickScan::fileFields()
{
    QFETCH(quint32, parent);
    QFETCH(QString, name);
    QFETCH(quint64, size);
    QFETCH(QString, path);
    QFETCH(quint64, listedSize);
    QVERIFY(File(*reader, 77, parent, name, size));
    FoundEntry *e = EntryOf(77, false);
    QVERIFY(e);
    QCOMPARE(PathOf(e), path);
    QCOMPARE(e->size, listedSize);
    QCOMPARE(int(e->parentAttached), 1);
    QCOMPARE(gApp.FoundTotalBytes, listedSize);
}

// Orphaned folder chains under "Lost Folders": X's parent 900 is gone, Y
// below X, Z below Y. Met X first: "Folder 900/X/Y/Z". Met Y first: the
// placeholder for Y's parent is X itself, directly under "Lost Folders".
void TstNtfsQuickScan::orphanChains_data()
{
    QTest::addColumn<bool>("yFirst");
    QTest::addColumn<QStringList>("folders");
    QTest::newRow("X, Y, Z") << false
                             << QStringList{"Lost Folders", "Lost Folders/Folder 900", "Lost Folders/Folder 900/X",
                                            "Lost Folders/Folder 900/X/Y", "Lost Folders/Folder 900/X/Y/Z"};
    QTest::newRow("Y before X") << true
                                << QStringList{"Lost Folders", "Lost Folders/X", "Lost Folders/X/Y",
                                               "Lost Folders/X/Y/Z"};
}

void TstNtfsQuickScan::orphanChains()
{
    QFETCH(bool, yFirst);
    QFETCH(QStringList, folders);
    QVERIFY(File(*reader, 10, 5, "top.txt"));
    if (yFirst) {
        Folder(*reader, 61, 60, "Y");
        Folder(*reader, 60, 900, "X", 0x01);
    } else {
        Folder(*reader, 60, 900, "X", 0x01);
        Folder(*reader, 61, 60, "Y");
    }
    Folder(*reader, 62, 61, "Z");
    QVERIFY(File(*reader, 70, 62, "deep.txt"));
    reader->FinishScan(false);
    QCOMPARE(FolderPaths(), folders);
    QCOMPARE(PathOf(EntryOf(70, false)), folders.last() + QStringLiteral("/deep.txt"));
    if (!yFirst)
        QCOMPARE(int(EntryOf(60, true)->entryFlags & 1), 1); // X keeps its deleted mark
}

// Two files whose parent record 1234 is gone, met apart: one folder
// "Folder 1234"; a file whose parent folder comes later is linked late.
void TstNtfsQuickScan::filesOfMissingParent()
{
    QVERIFY(File(*reader, 80, 1234, "one.txt"));
    QVERIFY(File(*reader, 81, 300, "later.txt"));
    QVERIFY(File(*reader, 82, 1234, "two.txt"));
    Folder(*reader, 300, 5, "Later");
    reader->FinishScan(false);
    QCOMPARE(FolderPaths(), (QStringList{"Later", "Lost Folders", "Lost Folders/Folder 1234"}));
    QCOMPARE(PathOf(EntryOf(80, false)), QStringLiteral("Lost Folders/Folder 1234/one.txt"));
    QCOMPARE(PathOf(EntryOf(82, false)), QStringLiteral("Lost Folders/Folder 1234/two.txt"));
    QCOMPARE(PathOf(EntryOf(81, false)), QStringLiteral("Later/later.txt"));
}

// 5,001 JPG files found by signature: JPG and JPG1 take 2500 each, JPG2 the
// last one; a file without a display name is called <cluster>.<type>.
void TstNtfsQuickScan::rawDataFolders()
{
    reader->NextId = 100000;
    RawFileItem item{};
    std::memcpy(item.extension, u"JPG", 8);
    item.size = 1000;
    for (int i = 0; i < 5001; ++i) {
        item.start = ClusterNumber(quint64(123456 + i));
        reader->BuildRawDataFolder(&item);
    }
    RawFileItem named{};
    std::memcpy(named.extension, u"PNG", 8);
    named.displayName = u"800x600.PNG";
    named.extent[1] = 7;
    reader->BuildRawDataFolder(&named);
    QCOMPARE(FolderPaths(), (QStringList{"Raw Data", "Raw Data/JPG", "Raw Data/JPG1", "Raw Data/JPG2",
                                         "Raw Data/PNG"}));
    QMap<QString, int> counts;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (!IsFolderEntry(*e))
            ++counts[PathOf(e).section(QLatin1Char('/'), 0, 1)];
    }
    QCOMPARE(counts.value("Raw Data/JPG"), 2500);
    QCOMPARE(counts.value("Raw Data/JPG1"), 2500);
    QCOMPARE(counts.value("Raw Data/JPG2"), 1);
    QCOMPARE(counts.value("Raw Data/PNG"), 1);
    QVERIFY(EntryOf(reader->RawDataFolderId, true));
    bool first = false;
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (!IsFolderEntry(*e) && e->location == 123456) {
            QCOMPARE(QString::fromUtf16(e->name), QStringLiteral("123456.JPG"));
            QCOMPARE(int(e->entryFlags), int(kEntryRemnantOrSignature));
            first = true;
        }
        if (!IsFolderEntry(*e) && QString::fromUtf16(e->name) == QLatin1String("800x600.PNG")) {
            QVERIFY(e->extent);
            QCOMPARE(e->extent->values[1], 7u);
        }
    }
    QVERIFY(first);
}

void TstNtfsQuickScan::photoFirstSector_data()
{
    QTest::addColumn<quint8>("fsKind");
    QTest::addColumn<bool>("deleted");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("identified");
    QTest::newRow("FAT remnant photo") << quint8(FsFat) << false << "DSC_0001.NEF" << true;
    QTest::newRow("live NTFS photo: not read") << quint8(FsNtfs) << false << "DSC_0002.nef" << false;
    QTest::newRow("deleted, record unreadable") << quint8(FsNtfs) << true << "DSC_0003.JPG" << false;
    QTest::newRow("not a photo") << quint8(FsFat) << false << "notes.txt" << false;
}

// A photo's first data sector goes to the signature engine, and the extent
// block it fills reaches the model entry; live NTFS files are never read.
void TstNtfsQuickScan::photoFirstSector()
{
    QFETCH(quint8, fsKind);
    QFETCH(bool, deleted);
    QFETCH(QString, name);
    QFETCH(bool, identified);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.img"));
    // A user-defined picture type: its header at sector 16 (cluster 3 with
    // 2 sectors a cluster, data area at sector 10) and again three sectors
    // later, where the forward walk ends the file.
    LoadSigList({SigRecord(300, QByteArray::fromHex("FFD8FFE0"), 0, GroupPhotos, 64, "UPIC")});
    QByteArray bytes(64 * 512, '\0');
    for (int at : {16, 19})
        bytes.replace(at * 512, 4, QByteArray::fromHex("FFD8FFE0"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();
    const std::u16string source(reinterpret_cast<const char16_t *>(path.utf16()), size_t(path.size()));
    reader->SetReadContext(0, 1, source.c_str(), 1);
    reader->SectorsPerCluster = 1;
    FoundEntry e{};
    e.attributes = kAttrFile;
    e.id = 90;
    e.location = 3;
    e.sectorsPerCluster = 2;
    e.dataStart = 10;
    e.parentId = 5;
    e.fsKind = fsKind;
    e.entryFlags = deleted ? kEntryDeleted : 0;
    reader->AddFoundFile(e, reinterpret_cast<const char16_t *>(name.utf16()));
    gApp.LoadFileHeaderRecordsFromBytes({});
    FoundEntry *added = EntryOf(90, false);
    QVERIFY(added);
    QCOMPARE(added->extent != nullptr, identified);
    if (identified) {
        QCOMPARE(added->extent->values[1], 3u * 512u);
        QCOMPARE(int(added->extentKind), int(kExtentKindBlock));
    }
}

void TstNtfsQuickScan::switchToDeepScan_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("switched");
    // A volume without a single user file: nothing found, so the deep scan.
    QTest::newRow("empty volume") << QString() << true;
    // Both boot sectors gone: not NTFS any more.
    QTest::newRow("boot sectors zeroed") << QStringLiteral("boot") << true;
    // A stop by the user: the final phase runs on what was found, no deep scan.
    QTest::newRow("stopped by the user") << QStringLiteral("stop") << false;
}

void TstNtfsQuickScan::switchToDeepScan()
{
    QFETCH(QString, damage);
    QFETCH(bool, switched);
    if (QStandardPaths::findExecutable(QStringLiteral("mkntfs")).isEmpty()
        && !QFile::exists(QStringLiteral("/sbin/mkntfs")))
        QSKIP("mkntfs (package ntfs-3g) is needed for the empty volume");
    QTemporaryDir dir;
    const QString image = dir.filePath(QStringLiteral("empty.img"));
    {
        QFile f(image);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(8 << 20));
    }
    QProcess mk;
    mk.start(QStringLiteral("mkntfs"), {QStringLiteral("-F"), QStringLiteral("-Q"), QStringLiteral("-c"),
                                        QStringLiteral("4096"), image});
    QVERIFY(mk.waitForFinished(-1) && mk.exitCode() == 0);
    mk.start(QStringLiteral("ntfslabel"), NtfsSerialArgs(QStringLiteral("tst_ntfs_quick_scan"), image));
    QVERIFY(mk.waitForFinished(-1) && mk.exitCode() == 0);
    QVERIFY(OpenNtfsImage(*reader, image));
    if (damage == QLatin1String("boot")) {
        QFile f(image);
        QVERIFY(f.open(QIODevice::ReadWrite));
        const QByteArray zero(512, '\0');
        QVERIFY(f.write(zero) == 512 && f.seek(f.size() - 512) && f.write(zero) == 512);
        f.close();
        reader->SectorsPerCluster = 0; // as an unknown volume record leaves it
    }
    gApp.QuickScanFlag = 1;
    gApp.DeepScanFlag = 0;
    gApp.ScanStopRequested = damage == QLatin1String("stop") ? 1 : 0;
    QSignalSpy spy(reader, &NTFileSys::SwitchingToDeepScan);
    reader->QuickScan();
    QCOMPARE(spy.count(), switched ? 1 : 0);
    QCOMPARE(int(gApp.DeepScanFlag), switched ? 1 : 0);
    QCOMPARE(int(gApp.QuickScanFlag), switched ? 0 : 1);
    if (!switched)
        QCOMPARE(int(gApp.ScanInterrupted), 1);
    gApp.ScanStopRequested = 0;
    gApp.QuickScanFlag = 0;
    gApp.DeepScanFlag = 0;
}

QTEST_GUILESS_MAIN(TstNtfsQuickScan)
#include "tst_ntfs_quick_scan.moc"
