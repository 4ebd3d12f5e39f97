// Location scans of the exFAT reader over an image made by mkfs.exfat and
// filled through exfat-fuse, mounted read-only again through exfat-fuse:
// the chosen folder's tree (deleted entries included) below the chain of
// folders from the root equals what `fls -r -p -l` lists below it, files read
// back have icat's bytes, and a folder that is not on the volume scans
// nothing at all.
#include "ExFatOracle.h"
#include "TestPaths.h"

#include "core/GlobalApp.h"
#include "fs/fat/CexFAT.h"
#include "fs/fat/QExFatThread.h"
#include "platform/FolderLocation.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The special folders lie below `base`; with `onImage` set, every path
// `base/...` is the image's volume mounted at `base` (the by-name walk
// alone), otherwise the system's mounts say where a path lies. `extent`,
// when set, is what the kernel's extent map gives for every folder.
class TestLocator final : public platform::FolderLocator
{
public:
    QString base;
    QString documents, desktop; // below base
    QString onImage;            // the image file, or empty
    QString otherDevice;        // every path lies on this device instead
    qint64 extent = -1;

    QString SpecialFolder(int mode) const override
    {
        const QString below = mode == 1 ? documents : mode == 2 ? desktop : QString();
        return below.isNull() ? QString() : base + QLatin1Char('/') + below;
    }
    bool Locate(const QString &path, platform::MountedPath *out) const override
    {
        if (!otherDevice.isEmpty()) {
            *out = platform::MountedPath{QStringLiteral("/media/other"), otherDevice, QString(), QStringLiteral("x"),
                                         QStringLiteral("exfat"), 0};
            return true;
        }
        if (onImage.isEmpty())
            return platform::LinuxFolderLocator().Locate(path, out);
        if (path != base && !path.startsWith(base + QLatin1Char('/')))
            return false;
        *out = platform::MountedPath{base, onImage, QString(), path.mid(base.size() + 1), QStringLiteral("exfat"), 0};
        return true;
    }
    bool FirstExtentOffset(const QString &, quint64 *offset) const override
    {
        if (extent < 0)
            return false;
        *offset = quint64(extent);
        return true;
    }
};

// The byte offset of an inode's first sector as istat lists it.
qint64 FirstSectorOffset(const QString &image, const QString &inode)
{
    const QString text = RunProgram(QStringLiteral("istat"), {image, inode});
    const QString sectors = text.section(QStringLiteral("Sectors:\n"), 1);
    bool ok = false;
    const qint64 first = sectors.section(QLatin1Char(' '), 0, 0).trimmed().toLongLong(&ok);
    return ok ? first * 512 : -1;
}

// A copy of the image in which the in-use entry set of the folder `name`
// lost its stream extension (its type byte cleared).
bool DamageEntrySet(const QString &from, const QString &to, const QString &name)
{
    QFile::remove(to);
    if (!QFile::copy(from, to))
        return false;
    QFile f(to);
    if (!f.open(QIODevice::ReadWrite))
        return false;
    QByteArray bytes = f.readAll();
    int damaged = 0;
    for (int at = 32; at + 32 <= bytes.size(); at += 32) {
        const auto *e = reinterpret_cast<const uchar *>(bytes.constData() + at);
        if (e[0] != 0xC1 || quint8(bytes[at - 32]) != 0xC0)
            continue;
        QString text;
        for (int u = 0; u < 15; ++u)
            text += QChar(ushort(e[2 + 2 * u] | (e[3 + 2 * u] << 8)));
        if (text.section(QChar(0), 0, 0) == name) {
            bytes[at - 32] = 0;
            ++damaged;
        }
    }
    return damaged == 1 && f.seek(0) && f.write(bytes) == bytes.size();
}

} // namespace

class TstExFatLocation : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();
    void folderMatchesFls_data();
    void folderMatchesFls();
    void folderNotOnVolume_data();
    void folderNotOnVolume();
    void scanImageLocation();

private:
    void Scan(const QString &image, quint8 mode, const QString &path);
    QTemporaryDir m_dir;
    QString m_image, m_damaged, m_blank, m_mount, m_loop;
    Drive *m_drive = nullptr;
};

void TstExFatLocation::initTestCase()
{
    for (const char *tool : {"fls", "icat", "istat"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            QSKIP("sleuthkit is needed as the oracle");
    }
    int code = 0;
    RunProgram(QStringLiteral("bash"), {FixtureScript(QStringLiteral("make_exfat_location.sh")), m_dir.path()}, &code);
    if (code == 77)
        QSKIP("root, a loop device, FUSE and exfat-fuse are needed for the exFAT image");
    QCOMPARE(code, 0);
    m_image = m_dir.filePath(QStringLiteral("exfat.img"));
    m_damaged = m_dir.filePath(QStringLiteral("damaged.img"));
    QVERIFY(DamageEntrySet(m_image, m_damaged, QStringLiteral("Archive2019")));
    m_blank = m_dir.filePath(QStringLiteral("blank.img"));
    QVERIFY(QFile::copy(m_image, m_blank));
    {
        QFile f(m_blank);
        QVERIFY(f.open(QIODevice::ReadWrite));
        for (const qint64 sector : {0, 12})
            QVERIFY(f.seek(sector * 512) && f.write(QByteArray(512, '\0')) == 512);
    }
    // Mounted read-only as a user would have it; without a mount the rows
    // run on the by-name walk through the test's locator alone.
    m_loop = RunProgram(QStringLiteral("losetup"), {QStringLiteral("--find"), QStringLiteral("--show"),
                                                    QStringLiteral("-r"), m_image}, &code)
                 .trimmed();
    if (code != 0)
        m_loop.clear();
    if (!m_loop.isEmpty()) {
        const QString mount = m_dir.filePath(QStringLiteral("mnt"));
        QDir().mkpath(mount);
        RunProgram(QStringLiteral("mount.exfat-fuse"), {QStringLiteral("-o"), QStringLiteral("ro"), m_loop, mount},
                   &code);
        if (code == 0)
            m_mount = mount;
    }
    EnsureExFatReader();
}

void TstExFatLocation::cleanupTestCase()
{
    if (!m_mount.isEmpty())
        RunProgram(QStringLiteral("umount"), {m_mount});
    if (!m_loop.isEmpty())
        RunProgram(QStringLiteral("losetup"), {QStringLiteral("-d"), m_loop});
}

void TstExFatLocation::cleanup()
{
    gApp.LocationScanKind = 0;
    gApp.LocationScanPath.clear();
    if (gApp.ExFatReader)
        gApp.ExFatReader->ResetScanData();
    ClearFoundModel();
    gApp.SelectedDrive = nullptr;
    if (m_drive)
        FreeDrive(m_drive);
    m_drive = nullptr;
}

void TstExFatLocation::Scan(const QString &image, quint8 mode, const QString &path)
{
    m_drive = VolumeImageDrive(image, 512);
    gApp.SelectedDrive = m_drive;
    gApp.ScanCategoryFlags.fill(0);
    gApp.ScanCategoryFlags[0] = 1;
    gApp.QuickScanFlag = 1;
    gApp.DeepScanFlag = 0;
    gApp.LocationScanKind = mode;
    gApp.LocationScanPath = path;
    QExFatThread thread;
    thread.StartScan(false);
    QVERIFY(thread.wait(120000));
}

void TstExFatLocation::folderMatchesFls_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed");   // the path below the mount as chosen
    QTest::addColumn<QString>("folder");  // the folder as fls names it
    QTest::addColumn<QString>("extentOf"); // inode whose first sector the extent map gives, or empty
    QTest::addColumn<bool>("damaged");
    // Its entries span two clusters of a FAT chain; a deleted file and a
    // deleted subfolder with a deleted folder inside.
    QTest::newRow("chosen folder") << 3 << "Projects/Archive2019" << "Projects/Archive2019" << "" << false;
    // exFAT compares names through its up-case table, non-ASCII letters too.
    QTest::newRow("typed in another case")
        << 3 << "PROJECTS/archive2019/äRGER" << "Projects/Archive2019/Ärger" << "" << false;
    QTest::newRow("Documents") << 1 << "Projects/Archive2019/sub" << "Projects/Archive2019/sub" << "" << false;
    QTest::newRow("Desktop") << 2 << "Projects" << "Projects" << "" << false;
    QTest::newRow("volume root") << 3 << "" << "" << "" << false;
    // Where the kernel gives the folder's extent it is taken even when the
    // entry set of a folder on the path is damaged.
    QTest::newRow("extent map past a damaged set")
        << 3 << "Projects/Archive2019/sub" << "Projects/Archive2019/sub" << "sub" << true;
}

void TstExFatLocation::folderMatchesFls()
{
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(QString, folder);
    QFETCH(QString, extentOf);
    QFETCH(bool, damaged);
    const bool readFiles = QByteArray(QTest::currentDataTag()) == "chosen folder";
    const QMap<QString, Listed> all = FlsTree(m_image);
    TestLocator locator;
    const bool mounted = !m_mount.isEmpty() && !damaged;
    locator.base = mounted ? m_mount : QStringLiteral("/media/card");
    locator.onImage = mounted ? QString() : (damaged ? m_damaged : m_image);
    locator.documents = locator.desktop = typed;
    if (!extentOf.isEmpty())
        locator.extent = FirstSectorOffset(m_image, all.value(folder).inode);
    platform::ScopedLocations scoped(&locator);
    const QString path = typed.isEmpty() ? locator.base : locator.base + QLatin1Char('/') + typed;
    Scan(locator.onImage.isEmpty() ? m_image : locator.onImage, quint8(mode), mode == 3 ? path : QString());
    CexFAT *reader = gApp.ExFatReader;
    QVERIFY2(reader->LocationError.isEmpty(), qPrintable(reader->LocationError));
    QCOMPARE(int(gApp.DeepScanFlag), 0);

    // Below the folder everything fls lists, and the folders up to the root.
    QMap<QString, Listed> expected;
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        if (folder.isEmpty() || it.key().startsWith(folder + QLatin1Char('/')))
            expected.insert(it.key(), *it);
    }
    for (QString up = folder; !up.isEmpty(); up = up.section(QLatin1Char('/'), 0, -2))
        expected.insert(up, all.value(up));
    QMap<QString, Listed> ours;
    QVERIFY(gApp.FoundListHead);
    Collect(gApp.FoundListHead->id, QString(), ours, 0);
    QCOMPARE(QStringList(ours.keys()), QStringList(expected.keys()));
    bool sawDeleted = false;
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        const Listed &l = ours.value(it.key());
        QVERIFY2(l.folder == it->folder && l.deleted == it->deleted, qPrintable(it.key()));
        QVERIFY2(l.folder || l.size == it->size, qPrintable(it.key()));
        sawDeleted |= it->deleted;
        // The files are read back once; the other rows differ in how the
        // folder is found, not in how its files are read.
        if (it->folder || it->deleted || !readFiles)
            continue;
        const FoundEntry *e = l.entry;
        const QByteArray data = reader->ReadFileData(quint32(e->location), e->size, !(e->entryFlags & kExFatFatChain));
        QVERIFY2(QCryptographicHash::hash(data, QCryptographicHash::Sha256)
                     == QCryptographicHash::hash(RunProgramBytes(QStringLiteral("icat"), {m_image, it->inode}),
                                                 QCryptographicHash::Sha256),
                 qPrintable(it.key()));
    }
    if (readFiles)
        QVERIFY(sawDeleted && expected.contains(QStringLiteral("Projects/Archive2019/old/older/older.txt")));
}

void TstExFatLocation::folderNotOnVolume_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("otherDevice");
    QTest::addColumn<QString>("variant"); // the image: plain, damaged (an entry set), blank (boot sectors)
    QTest::addColumn<qint64>("extent");
    QTest::newRow("another volume") << 3 << "Projects" << "/dev/sdz9" << "plain" << qint64(-1);
    QTest::newRow("missing folder") << 3 << "Projects/Nowhere" << "" << "plain" << qint64(-1);
    QTest::newRow("a file of that name") << 3 << "Projects/misc.txt" << "" << "plain" << qint64(-1);
    // A name that begins the folder's name is not the folder.
    QTest::newRow("Documents missing") << 1 << "Projects/Archive20" << "" << "plain" << qint64(-1);
    QTest::newRow("damaged entry set on the path") << 3 << "Projects/Archive2019/sub" << "" << "damaged" << qint64(-1);
    QTest::newRow("extent past the volume") << 2 << "Projects" << "" << "plain" << (qint64(1) << 40);
    // No boot sector: no deep scan of the whole volume instead.
    QTest::newRow("boot sectors zeroed") << 3 << "Projects" << "" << "blank" << qint64(-1);
}

void TstExFatLocation::folderNotOnVolume()
{
    QFETCH(int, mode);
    QFETCH(QString, typed);
    QFETCH(QString, otherDevice);
    QFETCH(QString, variant);
    QFETCH(qint64, extent);
    TestLocator locator;
    locator.base = QStringLiteral("/media/card");
    locator.onImage = variant == QLatin1String("damaged") ? m_damaged
                      : variant == QLatin1String("blank") ? m_blank
                                                          : m_image;
    locator.otherDevice = otherDevice;
    locator.documents = locator.desktop = typed;
    locator.extent = extent;
    platform::ScopedLocations scoped(&locator);
    Scan(locator.onImage, quint8(mode), locator.base + QLatin1Char('/') + typed);
    // The page's text, and nothing scanned instead: no tree, no deep scan.
    QCOMPARE(gApp.ExFatReader->LocationError, QStringLiteral("This folder is not on the selected drive."));
    QCOMPARE(gApp.FoundEntryCount, 0u);
    QVERIFY(!gApp.FoundListHead);
    QCOMPARE(int(gApp.DeepScanFlag), 0);
}

// scan_image --location: a path inside the unmounted image and the same
// folder through the mount print one tree; saving writes icat's bytes of
// every file below the folder; the kept scan information loads back into
// the same tree and the same saved files; a missing folder prints its
// reason and fails.
void TstExFatLocation::scanImageLocation()
{
    const QString tool = qEnvironmentVariable("SX_SCAN_IMAGE");
    if (tool.isEmpty())
        QSKIP("scan_image is not built");
    auto treeLines = [](const QString &out) {
        QStringList lines;
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line.count(QLatin1Char('\t')) == 3)
                lines << line;
        return lines;
    };
    // sha256 of every file below a folder, counted (names are the saver's).
    auto savedSums = [](const QString &folder) {
        QMap<QByteArray, int> sums;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                ++sums[QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256)];
        }
        return sums;
    };
    const QString folder = QStringLiteral("Projects/Archive2019");
    const QString info = m_dir.filePath(QStringLiteral("location.dat"));
    const QString saved = m_dir.filePath(QStringLiteral("saved"));
    const QString reloaded = m_dir.filePath(QStringLiteral("reloaded"));
    int code = -1;
    const QStringList tree = treeLines(RunProgram(tool, {"--fs", "exfat", "--mode", "quick", "--location",
                                                         QLatin1Char('/') + folder, "--save-info", info, "--save",
                                                         saved, m_image},
                                                  &code));
    QCOMPARE(code, 0);
    QMap<QByteArray, int> expected;
    int below = 0;
    const QMap<QString, Listed> all = FlsTree(m_image);
    for (auto it = all.constBegin(); it != all.constEnd(); ++it) {
        if (!it.key().startsWith(folder + QLatin1Char('/')))
            continue;
        ++below;
        if (!it->folder)
            ++expected[QCryptographicHash::hash(RunProgramBytes(QStringLiteral("icat"), {m_image, it->inode}),
                                                QCryptographicHash::Sha256)];
    }
    QCOMPARE(tree.size(), below + 2); // and the two folders of the path
    QVERIFY(tree.contains(QStringLiteral("1\tf\t6\tProjects/Archive2019/old/older/older.txt")));
    QCOMPARE(savedSums(saved), expected);

    if (!m_mount.isEmpty()) {
        const QStringList mounted = treeLines(RunProgram(
            tool, {"--fs", "exfat", "--mode", "quick", "--location", m_mount + QLatin1Char('/') + folder, m_image},
            &code));
        QCOMPARE(code, 0);
        QCOMPARE(mounted, tree);
    }
    QCOMPARE(treeLines(RunProgram(tool, {"--load-info", info, "--save", reloaded}, &code)), tree);
    QCOMPARE(code, 0);
    QCOMPARE(savedSums(reloaded), expected);

    QString errors;
    const QString missing = RunProgram(
        tool, {"--fs", "exfat", "--mode", "quick", "--location", "/Projects/Nowhere", m_image}, &code, &errors);
    QCOMPARE(code, 1);
    QVERIFY(treeLines(missing).isEmpty());
    QVERIFY2(errors.contains(QLatin1String("# This folder is not on the selected drive.")), qPrintable(errors));
}

QTEST_GUILESS_MAIN(TstExFatLocation)
#include "tst_exfat_location.moc"
