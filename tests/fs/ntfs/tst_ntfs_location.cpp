// Location scans of the NTFS reader: the chosen folder of a mounted volume is
// found by name from the root through the folder indexes and walked depth
// first; the result equals the Sleuth Kit's listing below that folder. A
// folder on another source is refused with the page's text.
#include "core/GlobalApp.h"
#include "fs/ntfs/NTFileSys.h"
#include "model/FileTypeView.h"
#include "model/FoundModel.h"
#include "platform/FolderLocation.h"

#include "NtfsImage.h"
#include "NtfsScanRun.h"
#include "ProgramOutput.h"
#include "TestPaths.h"

#include <QDir>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives one prepared answer for whatever path is asked, so the refusal test needs neither root
// rights nor a second mounted volume.
class FakeLocator : public platform::FolderLocator
{
public:
    // Filled in by the test before the locator is installed; Locate copies it out unchanged.
    platform::MountedPath where;
    QString SpecialFolder(int) const override { return QStringLiteral("/nonexistent/Documents"); }
    bool Locate(const QString &, platform::MountedPath *out) const override
    {
        *out = where;
        return true;
    }
};

} // namespace

// One fixture image, mounted read-only by ntfs-3g on a loop device.
struct Mounted
{
    QString image;
    QString mount;
    // Non-empty only while a loop device is attached; cleanupTestCase detaches by this name.
    QString loop;
    // Empty when the fixture is usable, otherwise the reason shown by QSKIP.
    QString skip;
};

class TstNtfsLocation : public QObject
{
    Q_OBJECT
private slots:
    void cleanupTestCase();
    void init();
    void folderMatchesFls_data();
    void folderMatchesFls();
    void folderElsewhereRefused();
    void mountInfoLines_data();
    void mountInfoLines();

private:
    const Mounted &Fixture(const QStringList &script);
    QTemporaryDir dir;
    // One entry per script call, failed ones included. References into the map stay valid when
    // later fixtures are added, so Fixture can return them.
    QMap<QString, Mounted> fixtures;
};

// Builds, attaches and mounts the image on first use and returns the stored entry afterwards. Each
// early return leaves the reason in skip, so further rows with the same script are skipped without
// running it again.
const Mounted &TstNtfsLocation::Fixture(const QStringList &script)
{
    // The arguments belong to the key: the four plain rows share one image, while the two calls of
    // make_ntfs_fragmented.sh get one each.
    const QString key = script.join(QLatin1Char(' '));
    if (fixtures.contains(key))
        return fixtures[key];
    Mounted &m = fixtures[key];
    // The new entry is already counted here, so the first fixture goes into folder "1", the second
    // into "2".
    const QString folder = dir.filePath(QString::number(fixtures.size()));
    QDir().mkpath(folder);
    QProcess p;
    // The target folder is put between script and arguments, as in make_ntfs_fragmented.sh
    // <folder> 48 4 12000.
    p.start(QStringLiteral("bash"), QStringList{FixtureScript(script.first()), folder} + script.mid(1));
    // No time limit, since QProcess would otherwise stop waiting after 30 seconds.
    p.waitForFinished(-1);
    if (p.exitCode() != 0) {
        m.skip = p.exitCode() == 77 ? QStringLiteral("root, FUSE and ntfs-3g are needed for the NTFS fixture")
                                    : QStringLiteral("the fixture script failed");
        return m;
    }
    m.image = folder + QStringLiteral("/ntfs.img");
    if (QStandardPaths::findExecutable(QStringLiteral("fls")).isEmpty()) {
        m.skip = QStringLiteral("fls (package sleuthkit) is needed as the oracle");
        return m;
    }
    int code = 0;
    m.loop = RunProgram(QStringLiteral("losetup"),
                        {QStringLiteral("--find"), QStringLiteral("--show"), QStringLiteral("-r"), m.image}, &code)
                 .trimmed();
    // The name is cleared so that cleanup does not try to detach a device that was never attached.
    if (code != 0 || m.loop.isEmpty()) {
        m.loop.clear();
        m.skip = QStringLiteral("loop devices (root) are needed to mount the fixture");
        return m;
    }
    m.mount = folder + QStringLiteral("/mnt");
    QDir().mkpath(m.mount);
    RunProgram(QStringLiteral("ntfs-3g"), {QStringLiteral("-o"), QStringLiteral("ro"), m.loop, m.mount}, &code);
    // Only mount is cleared: the loop device is attached by now and still has to be released in
    // cleanup.
    if (code != 0) {
        m.mount.clear();
        m.skip = QStringLiteral("ntfs-3g cannot mount the loop device here");
    }
    return m;
}

void TstNtfsLocation::cleanupTestCase()
{
    // Unmounting comes first because the mount holds the loop device open. Both must be done
    // before dir is destroyed, which removes the folder containing image and mount point.
    for (const Mounted &m : qAsConst(fixtures)) {
        if (!m.mount.isEmpty())
            RunProgram(QStringLiteral("umount"), {m.mount});
        if (!m.loop.isEmpty())
            RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), m.loop});
    }
}

// gApp is shared by all tests, so each row starts with an empty model and with everything
// selected; a category filter would drop files that fls lists.
void TstNtfsLocation::init()
{
    ClearFoundModel();
    gApp.RecoverCategoryChoice.fill(0);
    gApp.RecoverCategoryChoice[RecoverEverything] = 1;
    gApp.Product = ProductDataRecovery;
    gApp.ResetScanCategoryFlags();
    gApp.BuildSelectedExtensionList();
}

void TstNtfsLocation::folderMatchesFls_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("folder");
    const QStringList plain{QStringLiteral("make_ntfs_fixture.sh")};
    QTest::newRow("nested folder") << plain << QStringLiteral("Documents");
    QTest::newRow("deeper, non-ASCII") << plain << QStringLiteral("Größe");
    QTest::newRow("two levels down") << plain << QStringLiteral("Photos/Trip");
    // The root's index lies in INDX buffers; the volume's own files ($...)
    // are left out on both sides.
    QTest::newRow("volume root") << plain << QString();
    // Thousands of entries in many INDX records; the folder's attributes
    // spread over extension records.
    QTest::newRow("large folder") << QStringList{QStringLiteral("make_ntfs_fragmented.sh"), QStringLiteral("48"),
                                                 QStringLiteral("4"), QStringLiteral("12000")}
                                  << QStringLiteral("fill");
    // Index records of four clusters each, their runs scattered.
    QTest::newRow("large folder, 1 KiB clusters")
        << QStringList{QStringLiteral("make_ntfs_fragmented.sh"), QStringLiteral("24"), QStringLiteral("1"),
                       QStringLiteral("100"), QStringLiteral("1024")}
        << QStringLiteral("fill");
}

// Everything fls lists below the folder, with the chain of folders up to the
// root: the live entries of the folders' indexes and the deleted files whose
// MFT records still name a folder below it.
void TstNtfsLocation::folderMatchesFls()
{
    QFETCH(QStringList, script);
    QFETCH(QString, folder);
    const Mounted &m = Fixture(script);
    if (!m.skip.isEmpty())
        QSKIP(qPrintable(m.skip));
    const QString image = m.image;
    QMap<QString, bool> expected;
    for (const QString &line :
         RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"), image})
             .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // The path is everything after the first tab; the part before it holds the type, such as
        // r/r or d/d, a star for deleted entries, and the record address.
        const QString path = line.section(QLatin1Char('\t'), 1);
        const QString head = line.section(QLatin1Char('\t'), 0, 0);
        const bool deleted = head.contains(QLatin1Char('*'));
        // A named stream, a deleted folder and what it held (its index is
        // gone with it), or a deleted file beside a live one of its name.
        const QString parent = path.section(QLatin1Char('/'), 0, -2);
        // A deleted file directly in the scanned folder needs the last test: for "Photos/Trip"
        // that folder enters expected only after this loop, so its absence there must not drop the
        // file.
        if (path.contains(QLatin1Char(':'))
            || (deleted && (head.section(QLatin1Char(' '), 0, 0).endsWith(QLatin1String("/d")) || expected.contains(path)
                            || (!parent.isEmpty() && !expected.contains(parent) && parent != folder))))
            continue;
        // The added slash keeps a neighbour such as "Photos/Trip2" from passing as content of
        // "Photos/Trip".
        if (folder.isEmpty() ? !path.contains(QLatin1Char('$')) : path.startsWith(folder + QLatin1Char('/')))
            expected.insert(path, deleted);
    }
    // For "Photos/Trip" this adds "Photos/Trip" and then "Photos"; for the volume root it adds
    // nothing.
    for (QString up = folder; !up.isEmpty(); up = up.section(QLatin1Char('/'), 0, -2))
        expected.insert(up, false);
    // Guards against a comparison of next to nothing, for example when fls printed no lines.
    // "Photos/Trip" alone brings two entries through its chain, so at least one must come from
    // below it.
    QVERIFY(expected.size() > 2);

    NTFileSys reader;
    reader.InitScanState();
    QVERIFY(OpenNtfsImage(reader, image));
    gApp.LocationScanKind = 3;
    gApp.LocationScanPath = folder.isEmpty() ? m.mount : m.mount + QLatin1Char('/') + folder;
    reader.QuickScanLocation();
    // Reset before the first check that can leave the function, so a failure does not pass the
    // location mode on to later tests.
    gApp.LocationScanKind = 0;
    QVERIFY2(reader.LocationError.isEmpty(), qPrintable(reader.LocationError));
    QMap<QString, bool> listed;
    ModelListing([&listed](FoundEntry *e, const QString &path) { listed.insert(path, IsDeletedEntry(*e)); });
    for (auto it = listed.begin(); it != listed.end();)
        it = it.key().contains(QLatin1Char('$')) ? listed.erase(it) : it + 1;
    // Differences are collected first so that a failure names up to five paths of each kind.
    QStringList extra, missing;
    for (auto it = listed.constBegin(); it != listed.constEnd(); ++it)
        if (!expected.contains(it.key()))
            extra << it.key();
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it)
        if (!listed.contains(it.key()))
            missing << it.key();
    QVERIFY2(extra.isEmpty() && missing.isEmpty(),
             qPrintable(QStringLiteral("extra: %1; missing: %2").arg(extra.mid(0, 5).join(','), missing.mid(0, 5).join(','))));
    // The paths agree by now; this also compares the deleted mark of each.
    QCOMPARE(listed, expected);
    reader.ResetScanData();
    ClearFoundModel();
}

void TstNtfsLocation::folderElsewhereRefused()
{
    FakeLocator fake;
    fake.where.device = QStringLiteral("/dev/sdz9");
    fake.where.mountPoint = QStringLiteral("/media/other");
    fake.where.relative = QStringLiteral("docs");
    // Declared after fake and therefore destroyed before it, so the locator outlives its
    // installation.
    platform::ScopedLocations scoped(&fake);
    NTFileSys reader;
    reader.InitScanState();
    const std::u16string source(u"/work/source.img");
    reader.SetReadContext(0, 1, source.c_str(), 1);
    // The path passed in exists, but the locator places it on /dev/sdz9, which is not the source;
    // every mode must refuse it and leave the model empty.
    for (int mode : {1, 2, 3}) {
        QCOMPARE(reader.ScanLocationFolder(mode, QDir::tempPath()), 0u);
        QCOMPARE(reader.LocationError, QStringLiteral("This folder is not on the selected drive."));
    }
    QCOMPARE(gApp.FoundEntryCount, 0u);
    QVERIFY(!gApp.FoundListHead);
}

void TstNtfsLocation::mountInfoLines_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("relative");
    QTest::newRow("below the FUSE mount") << "/mnt/my disk/docs/a" << "/dev/loop7" << "docs/a";
    QTest::newRow("the mount point itself") << "/mnt/my disk" << "/dev/loop7" << "";
    // "/mnt/my disk" is a prefix of this path but does not end at a slash, so only the root mount
    // contains it and the whole path remains as the relative part.
    QTest::newRow("prefix is not a parent") << "/mnt/my diskette/x" << "/dev/vda1" << "mnt/my diskette/x";
    QTest::newRow("nested mount wins") << "/mnt/my disk/inner/y" << "/dev/sdb1" << "y";
}

void TstNtfsLocation::mountInfoLines()
{
    QFETCH(QString, path);
    QFETCH(QString, device);
    QFETCH(QString, relative);
    // The text has the form of /proc/self/mountinfo, where \040 stands for a space. The third line
    // lacks the optional "shared" field, so the device's position must be counted from the lone
    // dash. The last line must be passed over without failing the lookup.
    const QString info = QStringLiteral(
        "22 1 254:1 / / rw,relatime shared:1 - ext4 /dev/vda1 rw\n"
        "40 22 0:45 / /mnt/my\\040disk rw,relatime shared:2 - fuseblk /dev/loop7 rw,user_id=0\n"
        "41 40 8:17 / /mnt/my\\040disk/inner rw - vfat /dev/sdb1 rw\n"
        "broken line\n");
    platform::MountedPath where;
    QVERIFY(platform::LinuxFolderLocator::LocateIn(info, path, &where));
    QCOMPARE(where.device, device);
    QCOMPARE(where.relative, relative);
}

QTEST_GUILESS_MAIN(TstNtfsLocation)
#include "tst_ntfs_location.moc"
