// Loading a saved scan: the checks before a load, the BitLocker credential
// rule, counting and progress of a load, records the loader refuses,
// damaged files (nothing taken from a damaged head, the entries before a cut
// kept), and real FAT, exFAT and NTFS scans saved and loaded again by
// bench/scan_image: the same tree, the same saved files, and a second
// generation equal to the first but for the date; the File Type view that a
// load of each reader's scan files again.
#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "disk/DriveRecords.h"
#include "fs/ext_btrfs/BTRFS.h"
#include "fs/ext_btrfs/LinuxFileSys.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/DosPartition.h"
#include "fs/hfs_apfs/MacFileSys.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "model/FileTypeTables.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "saving/ScanInfoFormat.h"
#include "saving/ThreadForSavingScanInfo.h"
#include "FixtureRun.h"
#include "HandFatReader.h"
#include "ScanInfoSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

namespace O = ScanInfoOffset;
using namespace scaninfotest;

struct LoadRun
{
    QStringList status;
    QStringList info;
    int ends = 0;
    QList<bool> rootChildren;
};

// One load through `thread`, which keeps the loaded drive while it lives.
LoadRun Load(const QString &path, ThreadForSavingScanInfo &thread)
{
    LoadRun run;
    QObject::connect(&thread, &ThreadForSavingScanInfo::ScanFileStatus, [&](const QString &s) { run.status << s; });
    QObject::connect(&thread, &ThreadForSavingScanInfo::ProcessInfo, [&](const QString &s) { run.info << s; });
    QObject::connect(&thread, &ThreadForSavingScanInfo::HideMacFileSysWidget, [&](const QString &) { ++run.ends; });
    QObject::connect(&thread, &ThreadForSavingScanInfo::ShowRootChildItems, [&](bool b) { run.rootChildren << b; });
    thread.SetLoadParams(reinterpret_cast<const char16_t *>(path.utf16()), 0, QString(), 0, 0);
    thread.wait();
    return run;
}

LoadRun Load(const QString &path)
{
    ThreadForSavingScanInfo thread;
    return Load(path, thread);
}

// Names of the loaded files (not folders) under their parent ids.
QStringList LoadedFiles()
{
    QStringList out;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (!IsFolderEntry(*e))
            out << QString::fromUtf16(e->name ? e->name : u"");
    out.sort();
    return out;
}

// Every loaded entry after the root in list order: its stored bytes (the
// pointer slots zero) and its name; and whether each lies in the model's pool.
// The File Type view's folders are made by the filing, not loaded: only
// the extension folders are counted (as entries found, like a scan's).
struct LoadedModel
{
    QList<QByteArray> records;
    QStringList names;
    int unpooled = 0;
    int extensionFolders = 0;
};

bool IsTypeViewFolder(const FoundEntry &e)
{
    return e.typeState == kTypeLevelCategory || e.typeState == kTypeLevelExtension;
}

LoadedModel Snapshot()
{
    LoadedModel m;
    for (const FoundEntry *e = gApp.FoundListHead ? gApp.FoundListHead->next : nullptr; e; e = e->next) {
        if (IsTypeViewFolder(*e)) {
            m.extensionFolders += e->typeState == kTypeLevelExtension ? 1 : 0;
            continue;
        }
        quint8 bytes[kFoundEntryBytes];
        EncodeFoundEntry(*e, bytes);
        m.records << QByteArray(reinterpret_cast<const char *>(bytes), kFoundEntryBytes);
        m.names << QString::fromUtf16(e->name ? e->name : u"");
        if (!gApp.FoundPool.Holds(e) || !gApp.FoundPool.Holds(e->name))
            ++m.unpooled;
    }
    return m;
}

// The model's three indexes walked whole, in their order: keys and values,
// records as their places in the found list.
QStringList IndexWalks()
{
    QHash<const FoundEntry *, int> place;
    int n = 0;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        place.insert(e, n++);
    QStringList out;
    const auto walk = [&](const char *what, const auto &index, const auto &text) {
        QStringList pairs;
        for (auto it = index.cbegin(); it != index.cend(); ++it)
            pairs << QString::number(it.key()) + QLatin1Char(':') + text(it.value());
        out << QLatin1String(what) + QLatin1Char(' ') + QString::number(index.size()) + QLatin1Char(' ')
                   + pairs.join(QLatin1Char(','));
    };
    const auto record = [&](const FoundEntry *e) { return QString::number(place.value(e, -1)); };
    const auto number = [](quint32 v) { return QString::number(v); };
    walk("id", gApp.FoundIdIndex, record);
    walk("children", gApp.FoundChildrenIndex, record);
    QStringList parents;
    gApp.FoundParentIndex.forEach([&](quint32 id, quint32 parentId) {
        parents << QString::number(id) + QLatin1Char(':') + number(parentId);
    });
    out << QStringLiteral("parent ") + QString::number(gApp.FoundParentIndex.size()) + QLatin1Char(' ')
               + parents.join(QLatin1Char(','));
    // The File Type view's lists, and where each filed file went.
    QStringList filed;
    gApp.TypeFiledFiles.forEachFiled([&](quint32 key, const FoundEntry *e) {
        filed << QString::number(key) + QLatin1Char(':') + record(e) + QLatin1Char('>')
                     + QString::number(e->typeParentId);
    });
    out << QStringLiteral("filed ") + QString::number(gApp.TypeFiledFileCount) + QLatin1Char(' ')
               + filed.join(QLatin1Char(','));
    return out;
}

// The File Type view a load filed again: folder text -> its files. What is
// wrong with it goes to `faults`: a file not filed, or under a folder that
// is not its extension's or does not list it once; a category or extension
// folder made twice or left empty; a filed count that is not the files'.
QMap<QString, int> RefiledView(QStringList &faults)
{
    QHash<quint32, QString> folderText;
    QSet<quint32> categories;
    QMap<QString, int> view;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        const QString name = QString::fromUtf16(e->name ? e->name : u"");
        if (e->typeState == kTypeLevelCategory && !categories.contains(e->id)) {
            categories.insert(e->id);
        } else if (e->typeState == kTypeLevelCategory) {
            faults << QStringLiteral("category %1 made twice").arg(e->id);
        } else if (e->typeState == kTypeLevelExtension && (view.contains(name) || folderText.contains(e->id))) {
            faults << QStringLiteral("folder %1 made twice").arg(name);
        } else if (e->typeState == kTypeLevelExtension) {
            folderText.insert(e->id, name);
            view.insert(name, 0);
        }
    }
    quint32 files = 0;
    QMutexLocker lock(&gApp.FoundModelMutex);
    for (FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (IsFolderEntry(*e))
            continue;
        ++files;
        const QString name = QString::fromUtf16(e->name ? e->name : u"").trimmed();
        const QString extension = FileTypeExtensionOf(name);
        const QString expected = extension.isEmpty() ? QStringLiteral("NO EXTENSION FILES") : extension;
        if (e->typeState != kTypeLevelFile || !folderText.contains(e->typeParentId))
            faults << QStringLiteral("%1 not filed").arg(name);
        else if (folderText.value(e->typeParentId) != expected)
            faults << QStringLiteral("%1 under %2").arg(name, folderText.value(e->typeParentId));
        else if (TypeFolderFiles(e->typeParentId).count(e) != 1)
            faults << QStringLiteral("%1 not listed once by its folder").arg(name);
        else
            ++view[expected];
    }
    for (auto it = view.cbegin(); it != view.cend(); ++it)
        if (it.value() == 0)
            faults << QStringLiteral("folder %1 without files").arg(it.key());
    if (gApp.TypeFiledFileCount != files)
        faults << QStringLiteral("%1 filings of %2 files").arg(gApp.TypeFiledFileCount).arg(files);
    return view;
}

// A reader of a ScanRootKind made and dropped apart from the program's.
void MakeAndDropOwnReader(quint8 kind)
{
    switch (kind) {
    case RootKindFat: CDosPartition(); break;
    case RootKindExFat: CexFAT(); break;
    case RootKindExt: LinuxFileSys(); break;
    case RootKindHfsPlus: MacFileSys(); break;
    case RootKindApfs: QAPFS(); break;
    case RootKindBtrfs: BTRFS(); break;
    default: break;
    }
}

void DeleteProgramReader(quint8 kind)
{
    switch (kind) {
    case RootKindFat: DeleteFatReader(); break;
    case RootKindExFat: DeleteExFatReader(); break;
    case RootKindExt: DeleteReader(gApp.ExtReader); break;
    case RootKindHfsPlus: DeleteHfsReader(); break;
    case RootKindApfs: DeleteApfsReader(); break;
    case RootKindBtrfs: DeleteBtrfsReader(); break;
    default: break;
    }
}

QStringList LoadedFolderIds()
{
    QStringList out;
    for (const FoundEntry *e = gApp.FoundListHead ? gApp.FoundListHead->next : nullptr; e; e = e->next)
        if (IsFolderEntry(*e) && !IsTypeViewFolder(*e))
            out << QString::number(e->id);
    out.sort();
    return out;
}

} // namespace

class TestScanInfoLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void checksBeforeLoad_data();
    void checksBeforeLoad();
    void credentialRule_data();
    void credentialRule();
    void loadCountsAndProgress();
    void refusedRecords();
    void damagedFiles_data();
    void damagedFiles();
    void hostileCounts_data();
    void hostileCounts();
    void roundTripOnImages_data();
    void roundTripOnImages();
    void movedImageStopsTheLoad();
    void loadFilesTheFileTypeView_data();
    void loadFilesTheFileTypeView();
    void readAheadEqualsInTurn_data();
    void readAheadEqualsInTurn();

private:
    // Saves the hand model into `path` (a FAT scan of m_source).
    void SaveHandFile(const QString &path, int files);
    // The folder of a fixture, made once; empty (with the reason) when it
    // cannot be made here.
    QString FixtureFolder(const QString &fixture, QString *why);
    QTemporaryDir m_dir;
    QString m_source;
    QString m_tool;
    QHash<QString, QString> m_images;
};

void TestScanInfoLoad::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_tool = qEnvironmentVariable("SX_SCAN_IMAGE");
    m_source = m_dir.filePath(QStringLiteral("source.img"));
    QFile f(m_source);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(2048 * 512, '\0'));
}

void TestScanInfoLoad::init()
{
    gApp.Product = ProductDataRecovery;
    gApp.ScanStopRequested = 0;
    gApp.ScanInfoStored = 0;
    ClearFoundModel();
}

void TestScanInfoLoad::cleanup()
{
    ClearFoundModel();
    gApp.SelectedDrive = nullptr;
    FreeGlobalDriveList();
}

void TestScanInfoLoad::cleanupTestCase()
{
    DeleteFatReader();
}

void TestScanInfoLoad::SaveHandFile(const QString &path, int files)
{
    HandFatReader(m_source);
    Drive *d = SelectVolume(FileSysFat);
    d->SetImagePath(m_source);
    d->SetDisplayName(QStringLiteral("Volume"));
    HandModel model(files + 1);
    model.entries.front().id = 1; // the FAT root
    for (FoundEntry &e : model.entries)
        e.parentId = e.id == 1 ? 0 : 1;
    const SaveRun run = Save(path);
    QCOMPARE(run.status, QStringList());
    gApp.SelectedDrive = nullptr;
    FreeGlobalDriveList();
}

QString TestScanInfoLoad::FixtureFolder(const QString &fixture, QString *why)
{
    if (m_images.contains(fixture))
        return m_images.value(fixture);
    const QString folder = m_dir.filePath(fixture);
    QDir().mkpath(folder);
    bool made = false;
    const auto unpack = [&](const QString &packed, const QString &image) {
        QProcess xz;
        xz.setStandardOutputFile(folder + QLatin1Char('/') + image);
        xz.start(QStringLiteral("xz"), {QStringLiteral("-dc"), SourceDir() + QStringLiteral("/tests/fixtures/") + packed});
        *why = packed + QStringLiteral(" could not be unpacked");
        return xz.waitForFinished(-1) && xz.exitCode() == 0;
    };
    if (fixture == QLatin1String("fat")) {
        made = RunFixtureScript(QStringLiteral("make_fat.sh"), {folder}, 180000, why);
    } else if (fixture == QLatin1String("ntfs")) {
        made = RunFixtureScript(QStringLiteral("make_ntfs_fixture.sh"), {folder}, 180000, why);
    } else if (fixture == QLatin1String("ntfs-content")) {
        made = RunFixtureScript(QStringLiteral("make_ntfs_content.sh"), {folder}, 180000, why);
    } else if (fixture == QLatin1String("ntfs-fragmented")) {
        made = RunFixtureScript(QStringLiteral("make_ntfs_fragmented.sh"),
                                {folder, QStringLiteral("48"), QStringLiteral("4"), QStringLiteral("5000")}, 300000, why);
    } else if (fixture == QLatin1String("ext")) {
        made = RunFixtureScript(QStringLiteral("make_ext.sh"), {folder}, 300000, why);
    } else if (fixture == QLatin1String("btrfs")) {
        made = RunFixtureScript(QStringLiteral("make_btrfs.sh"), {folder}, 300000, why);
        if (made && !QFile::exists(folder + QStringLiteral("/syno.img"))) {
            *why = QStringLiteral("make_btrfs.sh made no syno.img (root and a loop device needed)");
            made = false;
        }
    } else if (fixture == QLatin1String("hfs")) {
        made = unpack(QStringLiteral("public/hfsplus.raw.xz"), QStringLiteral("hfs.raw"));
    } else if (fixture == QLatin1String("apfs")) {
        made = unpack(QStringLiteral("public/apfs.raw.xz"), QStringLiteral("apfs.raw"));
    } else {
        made = unpack(QStringLiteral("saving_exfat.img.xz"), QStringLiteral("exfat.img"));
    }
    if (!made)
        return QString();
    m_images.insert(fixture, folder);
    return folder;
}

void TestScanInfoLoad::checksBeforeLoad_data()
{
    QTest::addColumn<int>("offset"); // -1: as written
    QTest::addColumn<quint32>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint8>("product");
    QTest::addColumn<bool>("productOk");
    QTest::addColumn<bool>("versionOk");
    QTest::addColumn<bool>("sourceOk");
    QTest::addColumn<quint32>("photoSlot"); // the version field of the photo edition
    QTest::newRow("as written") << -1 << 0u << 0 << quint8(ProductDataRecovery) << true << true << true << 0u;
    QTest::newRow("file of the other edition") << -1 << 0u << 0 << quint8(ProductPhotoRecovery) << false << false
                                               << true << 0u;
    QTest::newRow("version 12301") << O::DataVersion << 12301u << 4 << quint8(ProductDataRecovery) << true << false
                                   << true << 0u;
    QTest::newRow("version 0") << O::DataVersion << 0u << 4 << quint8(ProductDataRecovery) << true << false << true << 0u;
    QTest::newRow("version in the photo slot only") << O::DataVersion << 0u << 4 << quint8(ProductDataRecovery)
                                                    << true << false << true << kScanInfoBuildVersion;
    QTest::newRow("changed copyright") << O::Copyright << quint32('X') << 1 << quint8(ProductDataRecovery) << false
                                       << true << true << 0u;
    QTest::newRow("unknown kind") << 0 << 5u << 1 << quint8(ProductDataRecovery) << true << true << false << 0u;
    QTest::newRow("kind 8 (never written)") << 0 << 8u << 1 << quint8(ProductDataRecovery) << true << true << false << 0u;
    QTest::newRow("a FAT header under the ext kind") << 0 << 6u << 1 << quint8(ProductDataRecovery) << true << true << false << 0u;
    QTest::newRow("damaged reader field") << 26 << 3u << 1 << quint8(ProductDataRecovery) << true << true << false << 0u;
}

// Product, version and source in the resume page's order.
void TestScanInfoLoad::checksBeforeLoad()
{
    QFETCH(int, offset);
    QFETCH(quint32, value);
    QFETCH(int, width);
    QFETCH(quint8, product);
    QFETCH(quint32, photoSlot);
    const QString path = m_dir.filePath(QStringLiteral("checks.dat"));
    SaveHandFile(path, 3);
    QByteArray bytes = ReadAll(path);
    PatchU32(bytes, O::PhotoVersion, photoSlot);
    if (offset >= 0 && width == 4)
        PatchU32(bytes, offset, value);
    else if (offset >= 0)
        bytes[offset] = char(value);
    QVERIFY(WriteAll(path, bytes));
    gApp.Product = product;
    QTEST(ThreadForSavingScanInfo::CheckProductOf(path), "productOk");
    QTEST(ThreadForSavingScanInfo::CheckVersionOf(path), "versionOk");
    ThreadForSavingScanInfo thread;
    QTEST(thread.RestoreSourceFromHeader(path), "sourceOk");
}

void TestScanInfoLoad::credentialRule_data()
{
    QTest::addColumn<QString>("credential");
    QTest::addColumn<bool>("keyFile");
    QTest::addColumn<int>("kind");
    const int user = int(ThreadForSavingScanInfo::CredentialKind::UserPassword);
    const int recovery = int(ThreadForSavingScanInfo::CredentialKind::RecoveryPassword);
    const int key = int(ThreadForSavingScanInfo::CredentialKind::KeyFile);
    QTest::newRow("eight groups of six") << "111111-222222-333333-444444-555555-666666-777777-888888" << false
                                         << recovery;
    QTest::newRow("empty parts skipped") << "-111111--222222-333333-444444-555555-666666-777777-888888-" << false
                                         << recovery;
    QTest::newRow("seven groups") << "111111-222222-333333-444444-555555-666666-777777" << false << user;
    QTest::newRow("one group of five") << "111111-22222-333333-444444-555555-666666-777777-888888" << false << user;
    QTest::newRow("no dash") << "secret password" << false << user;
    QTest::newRow("key file") << "/media/key.bek" << true << key;
}

void TestScanInfoLoad::credentialRule()
{
    QFETCH(QString, credential);
    QFETCH(bool, keyFile);
    QTEST(int(ThreadForSavingScanInfo::ClassifyCredential(credential, keyFile)), "kind");
}

// A stored root and 250 files: counters, one progress text per 100
// entries and the end signals; the scan counts as kept in its file.
void TestScanInfoLoad::loadCountsAndProgress()
{
    const QString path = m_dir.filePath(QStringLiteral("counts.dat"));
    SaveHandFile(path, 250);
    ThreadForSavingScanInfo thread;
    const LoadRun run = Load(path, thread);
    QCOMPARE(run.status, QStringList());
    QCOMPARE(run.info, (QStringList{QStringLiteral("100 Entries Found"), QStringLiteral("200 Entries Found"),
                                    QString()}));
    QCOMPARE(run.ends, 1);
    QCOMPARE(run.rootChildren, QList<bool>{true});
    // The files, and the File Type view's top item and TXT folder, which
    // the filing counts as it does in a scan.
    QCOMPARE(gApp.FoundEntryCount, 252u);
    QCOMPARE(gApp.FoundFileCount, 250u);
    quint64 bytes = 0;
    for (int i = 1; i <= 250; ++i)
        bytes += quint64(i) * 10;
    QCOMPARE(gApp.FoundTotalBytes, bytes);
    QCOMPARE(LoadedFiles().size(), 250);
    QCOMPARE(gApp.TypeFiledFileCount, 250u);
    QCOMPARE(int(gApp.ScanInfoStored), 1);
    QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Kind == DriveKindVolumeImage);
    QCOMPARE(gApp.SelectedDrive->GetImagePath(), m_source);
    QVERIFY(gApp.DriveList && !gApp.DriveList->Next);
    QCOMPARE(gApp.DriveList->GetDisplayName(), QString());
}

// Folders that are their own parent, repeat an id or close a parent cycle
// (through parents filed after an earlier folder's walk too) are refused; a
// file without attributes is dropped; an empty name loads.
void TestScanInfoLoad::refusedRecords()
{
    const QString path = m_dir.filePath(QStringLiteral("hostile.dat"));
    SaveHandFile(path, 0);
    QByteArray bytes = ReadAll(path);
    auto entry = [](quint32 id, quint32 parent, quint8 attributes, const char16_t *name) {
        FoundEntry e{};
        e.id = id;
        e.parentId = parent;
        e.attributes = attributes;
        e.fsKind = FsFat;
        QByteArray out;
        AppendFoundEntryRecord(out, e, name);
        return out;
    };
    bytes += entry(10, 1, kAttrFolder, u"A");
    bytes += entry(11, 12, kAttrFolder, u"B");  // B under C,
    bytes += entry(12, 11, kAttrFolder, u"C");  // C under B: refused
    bytes += entry(13, 13, kAttrFolder, u"Self");
    bytes += entry(10, 1, kAttrFolder, u"Again");
    bytes += entry(20, 10, 0, u"dropped.txt");
    bytes += entry(21, 10, kAttrFile, u"");
    // A file of id 10 under 40 makes 40 the newest parent of 10: folder 40
    // under 10 then closes a cycle, although the chain walked for folder 30
    // just before went from 10 straight to the top.
    bytes += entry(30, 10, kAttrFolder, u"D");
    bytes += entry(10, 40, kAttrFile, u"moved.txt");
    bytes += entry(40, 10, kAttrFolder, u"E");
    QVERIFY(WriteAll(path, bytes));
    const LoadRun run = Load(path);
    QCOMPARE(run.status, QStringList());
    QCOMPARE(LoadedFolderIds(), (QStringList{QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("30")}));
    // An empty name shows its id.
    QCOMPARE(LoadedFiles(), (QStringList{QStringLiteral("21"), QStringLiteral("moved.txt")}));
    QCOMPARE(gApp.FoundFileCount, 2u);
}

void TestScanInfoLoad::damagedFiles_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<QString>("status"); // "" no signal at all
    QTest::addColumn<int>("files");
    const int head = kScanInfoHeaderBytes;
    QTest::newRow("empty") << 0 << QString() << 0;
    QTest::newRow("inside the header") << 100 << QString() << 0;
    QTest::newRow("last header byte missing") << head - 1 << "Error in Scan File" << 0;
    QTest::newRow("header only") << head << "Error in Scan File" << 0;
    QTest::newRow("source block cut") << head + kScanInfoSourceBlockBytes - 1 << "Error in Scan File" << 0;
    QTest::newRow("inside the drive list") << head + kScanInfoSourceBlockBytes + 300 << "Error in Scan File" << 0;
    QTest::newRow("inside the last entry") << -3 << "incomplete" << 9;
}

void TestScanInfoLoad::damagedFiles()
{
    QFETCH(int, cut);
    QFETCH(QString, status);
    QFETCH(int, files);
    const QString path = m_dir.filePath(QStringLiteral("cut.dat"));
    SaveHandFile(path, 10);
    QByteArray bytes = ReadAll(path);
    bytes.truncate(cut >= 0 ? cut : bytes.size() + cut);
    QVERIFY(WriteAll(path, bytes));
    const LoadRun run = Load(path);
    if (status.isEmpty()) {
        QCOMPARE(run.status, QStringList());
        QCOMPARE(run.ends, 0);
    } else {
        QCOMPARE(run.status.size(), 1);
        QVERIFY2(run.status.front().contains(status), qPrintable(run.status.front()));
        QCOMPARE(run.ends, 1);
    }
    QCOMPARE(LoadedFiles().size(), files);
}

void TestScanInfoLoad::hostileCounts_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("width");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QString>("status"); // "" no signal at all: the header is refused
    QTest::newRow("remnant records 0xFFFFFFFF") << O::RemnantCount << 4 << 0xFFFFFFFFu << "Error in Scan File";
    QTest::newRow("movie records 0xFFFFFFFF") << O::VideoCount << 4 << 0xFFFFFFFFu << "Error in Scan File";
    QTest::newRow("drives 0xFFFF") << O::DriveCount << 2 << 0xFFFFu << "Error in Scan File";
    QTest::newRow("sector units 0") << int(ScanInfoSourceOffset::SectorUnits) << 4 << 0u << QString();
    QTest::newRow("sector units 65536") << int(ScanInfoSourceOffset::SectorUnits) << 4 << 65536u << QString();
    QTest::newRow("cluster table 0xFFFFFFFF") << 12 << 4 << 0xFFFFFFFFu << QString();
}

// Counts far beyond the file: refused before anything is allocated for
// them, and nothing is loaded.
void TestScanInfoLoad::hostileCounts()
{
    QFETCH(int, offset);
    QFETCH(int, width);
    QFETCH(quint32, value);
    QFETCH(QString, status);
    const QString path = m_dir.filePath(QStringLiteral("hostile-count.dat"));
    SaveHandFile(path, 10);
    QByteArray bytes = ReadAll(path);
    if (width == 4)
        PatchU32(bytes, offset, value);
    else
        PatchU16(bytes, offset, quint16(value));
    QVERIFY(WriteAll(path, bytes));
    const LoadRun run = Load(path);
    QCOMPARE(run.status, status.isEmpty() ? QStringList() : QStringList{status});
    QCOMPARE(run.ends, status.isEmpty() ? 0 : 1);
    QCOMPARE(LoadedFiles().size(), 0);
}

void TestScanInfoLoad::roundTripOnImages_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("fs");
    QTest::addColumn<QString>("mode");
    QTest::newRow("FAT12 quick") << "fat" << "save12.img" << "fat" << "quick";
    QTest::newRow("FAT16 quick") << "fat" << "save16.img" << "fat" << "quick";
    QTest::newRow("FAT32 deep") << "fat" << "save32.img" << "fat" << "deep";
    QTest::newRow("exFAT quick") << "exfat" << "exfat.img" << "exfat" << "quick";
    QTest::newRow("NTFS quick") << "ntfs" << "ntfs.img" << "ntfs" << "quick";
    QTest::newRow("NTFS deep") << "ntfs" << "ntfs.img" << "ntfs" << "deep";
    // Compressed, sparse and resident data, alternate streams, deleted files;
    // then a file of over a hundred runs kept in extension records.
    QTest::newRow("NTFS quick, every kind of data") << "ntfs-content" << "ntfs.img" << "ntfs" << "quick";
    QTest::newRow("NTFS deep, fragmented") << "ntfs-fragmented" << "ntfs.img" << "ntfs" << "deep";
}

// Scan and save; load in a fresh process: the same tree line for line, the
// same saved files; load that file again: the third file equals the second
// except for the date text.
void TestScanInfoLoad::roundTripOnImages()
{
    QFETCH(QString, fixture);
    QFETCH(QString, image);
    QFETCH(QString, fs);
    QFETCH(QString, mode);
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    QString error;
    const QString folder = FixtureFolder(fixture, &error);
    if (folder.isEmpty())
        QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + error));
    const QString img = folder + QLatin1Char('/') + image;
    const QString tag = fixture + image + mode;
    const QString first = m_dir.filePath(tag + QStringLiteral("-1.dat"));
    const QString second = m_dir.filePath(tag + QStringLiteral("-2.dat"));
    const QString third = m_dir.filePath(tag + QStringLiteral("-3.dat"));
    const QString scanned = m_dir.filePath(tag + QStringLiteral("-scanned"));
    const QString loaded = m_dir.filePath(tag + QStringLiteral("-loaded"));
    int exitCode = -1;
    const QString scan = RunProgram(m_tool, {QStringLiteral("--fs"), fs, QStringLiteral("--mode"), mode,
                                             QStringLiteral("--save-info"), first, QStringLiteral("--save"), scanned,
                                             img},
                                    &exitCode);
    QCOMPARE(exitCode, 0);
    const QString load = RunProgram(m_tool, {QStringLiteral("--load-info"), first, QStringLiteral("--save-info"),
                                             second, QStringLiteral("--save"), loaded},
                                    &exitCode);
    QCOMPARE(exitCode, 0);
    const QStringList tree = PrintedTree(scan);
    QVERIFY(tree.size() > 5);
    QCOMPARE(PrintedTree(load), tree);
    const QMap<QString, QByteArray> savedAfterScan = TreeHashes(scanned);
    QVERIFY(!savedAfterScan.isEmpty());
    QCOMPARE(TreeHashes(loaded), savedAfterScan);

    RunProgram(m_tool, {QStringLiteral("--load-info"), second, QStringLiteral("--save-info"), third}, &exitCode);
    QCOMPARE(exitCode, 0);
    QByteArray b = ReadAll(second);
    QByteArray c = ReadAll(third);
    const int date = kScanInfoHeaderBytes + ScanInfoSourceBlockOffset::DateText;
    b.replace(date, 64, QByteArray(64, '\0'));
    c.replace(date, 64, QByteArray(64, '\0'));
    QCOMPARE(b.size(), c.size());
    QVERIFY(b == c);
}

// The image has moved: the load stops at the source, its old path is the
// hint, nothing is loaded.
void TestScanInfoLoad::movedImageStopsTheLoad()
{
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    const QString folder = m_dir.filePath(QStringLiteral("moved"));
    QString error;
    if (!RunFixtureScript(QStringLiteral("make_fat.sh"), {folder}, 180000, &error))
        QSKIP(qPrintable(QStringLiteral("make_fat.sh: ") + error));
    const QString img = folder + QStringLiteral("/save16.img");
    const QString dat = m_dir.filePath(QStringLiteral("moved.dat"));
    int exitCode = -1;
    RunProgram(m_tool, {QStringLiteral("--fs"), QStringLiteral("fat"), QStringLiteral("--mode"), QStringLiteral("quick"),
                        QStringLiteral("--save-info"), dat, img},
               &exitCode);
    QCOMPARE(exitCode, 0);
    QVERIFY(QFile::rename(img, img + QStringLiteral(".moved")));
    QProcess p;
    p.start(m_tool, {QStringLiteral("--load-info"), dat});
    QVERIFY(p.waitForFinished(-1));
    QCOMPARE(p.exitCode(), 1);
    QVERIFY(PrintedTree(QString::fromUtf8(p.readAllStandardOutput())).isEmpty());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.contains(img), qPrintable(err));
}

void TestScanInfoLoad::loadFilesTheFileTypeView_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("fs");
    QTest::addColumn<quint8>("kind");
    QTest::newRow("FAT16") << "fat" << "save16.img" << "fat" << quint8(RootKindFat);
    QTest::newRow("exFAT") << "exfat" << "exfat.img" << "exfat" << quint8(RootKindExFat);
    QTest::newRow("ext4") << "ext" << "ext4_1k.img" << "ext" << quint8(RootKindExt);
    QTest::newRow("HFS+") << "hfs" << "hfs.raw" << "hfs" << quint8(RootKindHfsPlus);
    QTest::newRow("APFS") << "apfs" << "apfs.raw" << "apfs" << quint8(RootKindApfs);
    QTest::newRow("BTRFS") << "btrfs" << "syno.img" << "btrfs" << quint8(RootKindBtrfs);
}

// The File Type view's folders are not kept in the file: a load files every
// loaded file again through its reader, once, under the folder of its
// extension, each folder made once beside the root items the load makes
// itself. A second load after the model is cleared builds the same view
// (the reader's folders of the first are gone with it). The reader's slot
// stays while a reader of its own comes and goes, and is emptied with the
// program's reader.
void TestScanInfoLoad::loadFilesTheFileTypeView()
{
    QFETCH(QString, fixture);
    QFETCH(QString, image);
    QFETCH(QString, fs);
    QFETCH(quint8, kind);
    if (m_tool.isEmpty())
        QSKIP("scan_image is not built");
    QString why;
    const QString folder = FixtureFolder(fixture, &why);
    if (folder.isEmpty())
        QSKIP(qPrintable(QStringLiteral("fixture not buildable here: ") + why));
    QStringList extra;
    if (fixture == QLatin1String("btrfs"))
        extra << QStringLiteral("--nas-kind") << QStringLiteral("1") << QStringLiteral("--tree-root")
              << QString::fromLatin1(ReadAll(folder + QStringLiteral("/syno.root")).trimmed());
    const QString dat = m_dir.filePath(fixture + QStringLiteral("-types.dat"));
    int exitCode = -1;
    RunProgram(m_tool, QStringList{QStringLiteral("--fs"), fs, QStringLiteral("--mode"), QStringLiteral("quick"),
                                   QStringLiteral("--save-info"), dat}
                           + extra + QStringList{folder + QLatin1Char('/') + image},
               &exitCode);
    QCOMPARE(exitCode, 0);

    QMap<QString, int> first;
    for (int load = 0; load < 2; ++load) {
        ClearFoundModel();
        ThreadForSavingScanInfo thread;
        const LoadRun run = Load(dat, thread);
        QCOMPARE(run.status, QStringList());
        QVERIFY(gApp.LoadFileTypeFilers[kind]);
        QStringList faults;
        const QMap<QString, int> view = RefiledView(faults);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("; "))));
        QVERIFY2(view.size() >= 2 && gApp.TypeFiledFileCount >= 5, qPrintable(QStringList(view.keys()).join(' ')));
        if (load == 0)
            first = view;
        else
            QCOMPARE(view, first);
    }

    MakeAndDropOwnReader(kind);
    QVERIFY(gApp.LoadFileTypeFilers[kind]);
    DeleteProgramReader(kind);
    QVERIFY(!gApp.LoadFileTypeFilers[kind]);
    // A reader of its own alone: its slot files nothing while it lives and
    // is emptied when it goes.
    MakeAndDropOwnReader(kind);
    QVERIFY(!gApp.LoadFileTypeFilers[kind]);
}

QTEST_GUILESS_MAIN(TestScanInfoLoad)
#include "tst_scan_info_load.moc"

// A load reads its entries on a thread of its own or in turn (as on one
// core): the same model either way (records, names, every index walked
// whole), over many read blocks, with names the reading thread leaves to
// the model (empty, cut at a zero unit) beside whole ones, ids out of
// order (parents met after their children, a folder id met twice, a
// folder its own parent), a file cut inside a record (the entries before
// the cut, the same report), and a load stopped part way.
void TestScanInfoLoad::readAheadEqualsInTurn_data()
{
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("shuffled");
    QTest::addColumn<int>("cut");
    QTest::newRow("whole file") << false << false << 0;
    QTest::newRow("stopped at 100 entries") << true << false << 0;
    QTest::newRow("ids out of order") << false << true << 0;
    QTest::newRow("cut inside a record") << false << true << 77;
}

void TestScanInfoLoad::readAheadEqualsInTurn()
{
    QFETCH(bool, stop);
    QFETCH(bool, shuffled);
    QFETCH(int, cut);
    const QString path = m_dir.filePath(QStringLiteral("ahead.dat"));
    SaveHandFile(path, 0);
    QByteArray bytes = ReadAll(path);
    constexpr int kRecords = 3000;
    // Shuffled: ids a permutation of the records' places (every tenth a
    // folder), parents anywhere among the folders.
    const auto idOf = [shuffled](int i) { return quint32(100 + (shuffled ? (i * 1237) % kRecords : i)); };
    for (int i = 0; i < kRecords; ++i) {
        FoundEntry e{};
        const bool folder = i % 10 == 0;
        e.id = idOf(i);
        if (!shuffled)
            e.parentId = folder ? 1 : quint32(100 + i / 10 * 10);
        else if (folder)
            e.parentId = i % 70 == 0 ? 1 : idOf((i * 31 + 10) % kRecords / 10 * 10);
        else
            e.parentId = idOf((i * 17) % kRecords / 10 * 10);
        if (shuffled && i == 500)
            e.id = idOf(490); // a folder id met before
        if (shuffled && i == 600)
            e.parentId = e.id; // its own parent
        e.attributes = folder ? kAttrFolder : kAttrFile;
        e.fsKind = FsFat;
        e.size = quint64(i) * 7;
        e.location = shuffled ? quint64(i % 50) * 4096 : quint64(i) * 8;
        // Extensions that differ in case and white space, and a name's
        // white space, as the File Type view files them.
        static const char *const kExtensions[] = {"DAT", "txt", "Jpg ", "tar.gz", "TXT", " jpg"};
        QString name = QStringLiteral("ENTRY%1.%2").arg(i).arg(QLatin1String(kExtensions[i % 6]));
        if (i % 7 == 1)
            name = QLatin1Char(' ') + name;
        if (i % 97 == 5)
            name.clear();
        else if (i % 89 == 3)
            name = QStringLiteral("AB") + QChar(0) + QStringLiteral("CD");
        else if (i % 101 == 7)
            name = QString(255, QLatin1Char('N'));
        // By hand: the record writer cuts a name at its first zero unit.
        bytes.append(char(name.size()));
        quint8 fields[kFoundEntryBytes];
        EncodeFoundEntry(e, fields);
        bytes.append(reinterpret_cast<const char *>(fields), kFoundEntryBytes);
        for (const QChar c : name) {
            bytes.append(char(c.unicode() & 0xFF));
            bytes.append(char(c.unicode() >> 8));
        }
        if (!folder)
            bytes.append(QByteArray(16, '\0')); // a FAT file's extent block
    }
    if (cut)
        bytes.chop(cut);
    QVERIFY(WriteAll(path, bytes));

    LoadedModel models[2];
    QStringList indexes[2];
    QStringList statuses[2];
    for (int w = 0; w < 2; ++w) {
        ThreadForSavingScanInfo::ReadEntriesAhead = w == 0;
        ThreadForSavingScanInfo thread;
        QObject::connect(&thread, &ThreadForSavingScanInfo::ProcessInfo, [stop](const QString &s) {
            if (stop && s.startsWith(QLatin1String("100 ")))
                gApp.ScanStopRequested = 1;
        });
        const LoadRun run = Load(path, thread);
        ThreadForSavingScanInfo::ReadEntriesAhead = true;
        gApp.ScanStopRequested = 0;
        statuses[w] = run.status;
        models[w] = Snapshot();
        indexes[w] = IndexWalks();
        QCOMPARE(models[w].unpooled, 0);
        ClearFoundModel();
        QVERIFY(gApp.FoundPool.IsEmpty());
        gApp.SelectedDrive = nullptr;
        FreeGlobalDriveList();
    }
    if (cut)
        QVERIFY(!statuses[0].isEmpty());
    else
        QCOMPARE(statuses[0], QStringList());
    if (stop)
        QCOMPARE(models[0].records.size() + models[0].extensionFolders, 100);
    else if (!shuffled)
        QCOMPARE(models[0].records.size(), kRecords);
    else
        QVERIFY(models[0].records.size() > kRecords / 2);
    QCOMPARE(statuses[1], statuses[0]);
    QCOMPARE(models[1].names, models[0].names);
    QCOMPARE(models[1].records, models[0].records);
    QCOMPARE(indexes[1], indexes[0]);
    if (!stop && !shuffled) {
        QCOMPARE(models[0].names.at(5), QStringLiteral("105"));
        QCOMPARE(models[0].names.at(3), QStringLiteral("AB"));
        QCOMPARE(models[0].names.at(7), QString(255, QLatin1Char('N')));
    }
}
