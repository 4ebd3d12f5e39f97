// The preparation run in its thread, its boot files served by a local
// HTTPS server as sparse files at and one byte below their minimums (the
// boot image at the program's own minimum where the minimum is tested;
// elsewhere a small one, the run's minimum lowered to its size): the
// self-test, 404s, plain http, empty links, digests missing or differing, a
// file already in the media folder, a stop during a download, a system
// without what the run needs; and (root) on a loop device shown as a USB
// stick: files that cannot be verified leave it untouched, and the whole
// run writes it, with its seven progress steps and the files on the stick.
#include "bootable/ThreadDriveClone.h"
#include "platform/PrivateTempFolder.h"

#include "BootMediaFixtures.h"
#include "BootableTestSupport.h"

#include <QCryptographicHash>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

#include <memory>

// Each test writes the links and digests into the product key, runs the thread to its end, then
// compares the signals it recorded with the files left behind. The HTTPS server and the digests of
// its files are made once and shared by the tests, while init() gives every data row a fresh
// folder, stores, paths and thread. Links, minimum and target drive have to be set before Run(),
// which returns only when the thread has ended. The stop flag and the selected disk are globals,
// so they are reset around each row. The metatype declared here lets a QList<int> be a test data
// column.
Q_DECLARE_METATYPE(QList<int>)

namespace {

// The small boot image, and the run's minimum where it is served.
const QString kServedImage = QStringLiteral("boot.wim");
// 3 MiB, 3145728 bytes. The image is served at exactly this size and the minimum lowered to the
// same number, so even the small image sits right on its limit.
constexpr qint64 kSmallImageMinimum = qint64(3) << 20;
// The boot image at the program's minimum.
const QString kFullImage = QStringLiteral("full.wim");
const QString kServedManager = QStringLiteral("bootmgr.efi");

// An unreadable file and an empty one both give an empty array, so the result alone does not tell
// them apart.
QByteArray FileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The hash reads from the open file itself, so a large image is never held in memory whole. The
// result is 64 lower-case hex digits, or empty when the file cannot be opened or read.
QByteArray FileSha256(const QString &path)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
}

// What a run reported.
struct RunRecord
{
    // In the order reported, repeats kept: the whole run gives 60 twice.
    QList<int> progress;
    QStringList sentences;
    // Counts, not flags, so that a signal sent twice fails a test as well.
    int completions = 0;
    int incompletes = 0;
};

} // namespace

class TestPreparationRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test calls init() and cleanup() around every data row, not once per test function, so no
    // row sees another's media folder.
    void init();
    void cleanup();
    void downloads_data();
    void downloads();
    void fileInMediaFolder_data();
    void fileInMediaFolder();
    void stopDuringDownload();
    void notAvailableTouchesNothing();
    void unverifiedFileLeavesStick_data();
    void unverifiedFileLeavesStick();
    void wholeRunWritesStick();

private:
    // Runs the thread to its end and records its signals.
    RunRecord Run();
    // Stores the four strings as given: "@" has no meaning here, and empty or malformed values
    // reach the run unchanged.
    void SetLinks(const QString &image, const QString &manager, const QString &imageSha, const QString &managerSha);
    // The server's small boot image and its boot manager, with their
    // digests ("@": the served file's), and the run's minimum lowered to
    // the small image.
    void SetServedLinks(const QString &imageSha = QStringLiteral("@"), const QString &managerSha = QStringLiteral("@"));
    // The loop device, in the made-up sysfs, as the stick of the run.
    void UseLoopAsStick(fakes::FakeSysfs &sys, const QString &node);
    // 9 GiB, 9663676416 bytes. The image file is only resized to this, so it takes little real
    // space where the file system supports sparse files.
    static constexpr qint64 kStickBytes = qint64(9) << 30;

    // Outlives the single tests: cleanup() leaves it alone, so a test must not change the files it
    // serves.
    std::unique_ptr<bootmedia::HttpsServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<bootabletest::ScreenAndStores> m_stores;
    std::unique_ptr<fakes::FakePlatformPaths> m_paths;
    // Holds a plain pointer to m_paths, so it has to be destroyed before it.
    std::unique_ptr<platform::ScopedPaths> m_scopedPaths;
    std::unique_ptr<ThreadDriveClone> m_thread;
    QString m_imageSha; // of the served boot.wim, upper case as a product key may hold it
    QString m_fullImageSha; // of full.wim
    QString m_managerSha;
    QString m_media;
    // The thread is handed this through SetTargetDrive(); after a change here, call that again, as
    // UseLoopAsStick() does.
    UsbDrive m_drive;
};

void TestPreparationRun::initTestCase()
{
    m_server = std::make_unique<bootmedia::HttpsServer>();
    QVERIFY2(m_server->Port() > 0, "the local https server did not start");
    // Each minimum is served twice, at the exact size and one byte below, so a comparison that is
    // off by one fails in one of the two rows. The small boot.wim is the one for runs with a
    // lowered minimum.
    for (const auto &[name, bytes] : std::initializer_list<std::pair<QString, qint64>>{
             {kServedImage, kSmallImageMinimum},
             {kFullImage, ThreadDriveClone::kBootImageMinimum},
             {QStringLiteral("short.wim"), ThreadDriveClone::kBootImageMinimum - 1},
             {kServedManager, ThreadDriveClone::kBootManagerMinimum},
             {QStringLiteral("short.efi"), ThreadDriveClone::kBootManagerMinimum - 1}})
        QVERIFY(m_server->Serve(name, bytes));
    m_imageSha = QString::fromLatin1(FileSha256(m_server->Folder() + QLatin1Char('/') + kServedImage).toUpper());
    m_fullImageSha = QString::fromLatin1(FileSha256(m_server->Folder() + QLatin1Char('/') + kFullImage).toUpper());
    // Left in lower case while the image digests are made upper case, so the runs that pass show
    // that either case is accepted.
    m_managerSha = QString::fromLatin1(FileSha256(m_server->Folder() + QLatin1Char('/') + kServedManager));
    // 32 bytes of SHA-256 make 64 hex digits; a file that could not be read gives 0 here, and
    // stops the tests before they run with an empty digest.
    QCOMPARE(m_imageSha.size(), 64);
    QCOMPARE(m_fullImageSha.size(), 64);
    QCOMPARE(m_managerSha.size(), 64);
}

void TestPreparationRun::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_stores = std::make_unique<bootabletest::ScreenAndStores>();
    m_paths = std::make_unique<fakes::FakePlatformPaths>();
    // The paths must be in force before MediaFolder() is asked below, because its answer is built
    // from them.
    m_paths->applicationDir = m_dir->filePath(QStringLiteral("program"));
    m_paths->tempDir = m_dir->path();
    m_scopedPaths = std::make_unique<platform::ScopedPaths>(m_paths.get());
    m_media = ThreadDriveClone::MediaFolder();
    // Checked before anything is created, so a wrong path cannot lead the test into a media folder
    // outside its temporary one.
    QCOMPARE(m_media, m_dir->filePath(QStringLiteral("program/Resources/media")));
    // Enough of a media folder for the run to start; the stick writer's
    // own tests use a real loader.
    QVERIFY(QDir().mkpath(m_media + QStringLiteral("/EFI/BOOT")));
    QFile loader(m_media + QStringLiteral("/EFI/BOOT/BOOTX64.EFI"));
    QVERIFY(loader.open(QIODevice::WriteOnly) && loader.write("MZ loader") == 9);
    loader.close();

    // A writable node that is no USB disk: a run that gets past its
    // downloads is refused before anything is written.
    m_drive = UsbDrive();
    // The same number as gBootable.SelectedDiskIndex below; change both together.
    m_drive.diskIndex = 2;
    m_drive.node = m_dir->filePath(QStringLiteral("sdc"));
    m_drive.serial = QStringLiteral("AA00000000000001");
    m_drive.sizeBytes = qint64(16) << 30;
    QFile node(m_drive.node);
    // Opening creates the node as an empty file, so anything written to it later would show as
    // content.
    QVERIFY(node.open(QIODevice::WriteOnly));
    gBootable.SelectedDiskIndex = 2;
    gBootable.StopRequested = false;

    m_thread = std::make_unique<ThreadDriveClone>();
    m_thread->SetTargetDrive(m_drive);
    platform::UsbWriterEnvironment environment;
    // Only the loop device tests put a made-up sysfs at this path. Keep the folder name the same
    // in all three places, or the run will not find the stick.
    environment.sysRoot = m_dir->filePath(QStringLiteral("sys"));
    m_thread->SetWriterEnvironment(environment);
    platform::DownloadOptions options;
    // The local server's certificate is vouched for by its own authority, which the system does
    // not know; without this file the https downloads would fail.
    options.extraCaCertificatesFile = m_server->CaFile();
    m_thread->SetDownloadOptions(options);
}

void TestPreparationRun::cleanup()
{
    // The thread goes first, while the paths, stores and folder it works with still exist; the
    // scoped paths go before the object they point to.
    m_thread.reset();
    m_scopedPaths.reset();
    m_paths.reset();
    m_stores.reset();
    m_dir.reset();
    gBootable.StopRequested = false;
    gBootable.SelectedDiskIndex = -1;
}

void TestPreparationRun::SetLinks(const QString &image, const QString &manager, const QString &imageSha,
                                  const QString &managerSha)
{
    // Taken by reference, so the inserts land in the store itself; an earlier value under the same
    // name is replaced.
    QVariantMap &key = m_stores->provider.stores[bootabletest::ProductKeyKey()];
    key.insert(QStringLiteral("DownloadbootwimFile_Link"), image);
    key.insert(QStringLiteral("Downloadbootmgr_Link"), manager);
    key.insert(QStringLiteral("DownloadbootwimFile_Sha256"), imageSha);
    key.insert(QStringLiteral("Downloadbootmgr_Sha256"), managerSha);
}

void TestPreparationRun::SetServedLinks(const QString &imageSha, const QString &managerSha)
{
    // "@" is the default because an empty digest is itself a case under test and has to pass
    // through as it is.
    SetLinks(m_server->Link(kServedImage), m_server->Link(kServedManager),
             imageSha == QLatin1String("@") ? m_imageSha : imageSha,
             managerSha == QLatin1String("@") ? m_managerSha : managerSha);
    // Without this the 3 MiB image would fall below the program's minimum and the run would end
    // with IncompleteFile.
    m_thread->SetBootImageMinimum(kSmallImageMinimum);
}

void TestPreparationRun::UseLoopAsStick(fakes::FakeSysfs &sys, const QString &node)
{
    bootmedia::AddLoopAsStick(sys, node, kStickBytes, m_drive.serial);
    m_drive.node = node;
    m_drive.sizeBytes = kStickBytes;
    // init() gave the thread the plain file as its drive; the loop device with its new size must
    // be handed over again. Serial and size match what was just put into the sysfs.
    m_thread->SetTargetDrive(m_drive);
}

RunRecord TestPreparationRun::Run()
{
    // The slots run directly in the emitting thread. Queued ones would need this thread's event
    // loop, which does not turn during wait(), and the record would stay empty. No lock is needed,
    // since the record is read only after wait().
    RunRecord record;
    // Direct: recorded in the run's thread, read once it has ended.
    connect(m_thread.get(), &ThreadDriveClone::SetProgressValue, this, [&record](int value) { record.progress << value; },
            Qt::DirectConnection);
    connect(m_thread.get(), &ThreadDriveClone::PrintRunningProcess, this,
            [&record](const QString &text) { record.sentences << text; }, Qt::DirectConnection);
    connect(m_thread.get(), &ThreadDriveClone::ProcessComplete, this, [&record] { ++record.completions; },
            Qt::DirectConnection);
    connect(m_thread.get(), &ThreadDriveClone::IncompleteFile, this, [&record] { ++record.incompletes; },
            Qt::DirectConnection);
    m_thread->start();
    m_thread->wait();
    // The slots hold a reference to the local record, so they must be gone before it is. This also
    // drops other connections to this object, such as the stop request of stopDuringDownload().
    m_thread->disconnect(this);
    return record;
}

void TestPreparationRun::downloads_data()
{
    QTest::addColumn<QString>("imageLink");   // "@" stands for the server's https address
    QTest::addColumn<QString>("managerLink");
    QTest::addColumn<QString>("imageSha");    // "@": the served file's
    QTest::addColumn<QString>("managerSha");
    // The boot image at the program's minimum (full.wim, short.wim) with
    // the run's own minimum; else the small one (boot.wim) with it lowered.
    QTest::addColumn<bool>("programMinimum");
    // As the rows show, 5 comes once the image's link and digest are present, 20 once the image is
    // in the media folder and the manager's link and digest are present, 35 once both files are
    // verified and moved.
    QTest::addColumn<QList<int>>("progress");
    QTest::addColumn<bool>("incomplete");
    QTest::addColumn<QString>("sentence");    // part of the run's last sentence; empty: none
    QTest::addColumn<bool>("imageMoved");
    QTest::addColumn<bool>("managerMoved");

    // The drive is refused only after both downloads, so this sentence marks a run that got
    // through them.
    const QString refused = QStringLiteral("is not a removable USB drive");
    // Well-formed as a digest, so it passes the check of its form and fails only in the comparison
    // with the file.
    const QString zeros(64, QLatin1Char('0'));
    QTest::newRow("both at their minimum") << "@/full.wim" << "@/bootmgr.efi" << "@" << "@" << true
                                           << QList<int>{5, 20, 35} << false << refused << true << true;
    // "@" becomes the digest of full.wim here, which short.wim does not match. The row still
    // expects IncompleteFile and no sentence, so the size has to be judged before the digest.
    QTest::newRow("boot image one byte short") << "@/short.wim" << "@/bootmgr.efi" << "@" << "@" << true
                                               << QList<int>{5} << true << "" << false << false;
    // The image was finished before the manager failed, and it stays in the media folder.
    QTest::newRow("boot manager one byte short") << "@/boot.wim" << "@/short.efi" << "@" << "@" << false
                                                 << QList<int>{5, 20} << true << "" << true << false;
    QTest::newRow("boot image 404")
        << "@/gone.wim" << "@/bootmgr.efi" << "@" << "@" << false << QList<int>{5} << false
        << "The boot image could not be downloaded: the server answered 404" << false << false;
    // Unlike an empty link, a link of the wrong scheme is noticed only after 20 has been reported,
    // when the download is tried.
    QTest::newRow("boot manager over http")
        << "@/boot.wim" << "http://127.0.0.1:1/bootmgr.efi" << "@" << "@" << false << QList<int>{5, 20} << false
        << "The boot manager could not be downloaded: the link is not an https address." << true << false;
    QTest::newRow("boot image link empty") << "" << "@/bootmgr.efi" << "@" << "@" << false << QList<int>{} << false
                                           << "The download link of the boot image is not set" << false << false;
    // Two spaces count as empty. The manager's link is looked at only after the image has been
    // moved, hence 5 and a moved image.
    QTest::newRow("boot manager link empty") << "@/boot.wim" << "  " << "@" << "@" << false << QList<int>{5} << false
                                             << "The download link of the boot manager is not set" << true << false;
    // Without a digest nothing is fetched.
    const QString noDigest = QStringLiteral("could not be verified: the product key holds no SHA-256 digest for it.");
    QTest::newRow("boot image without digest") << "@/boot.wim" << "@/bootmgr.efi" << "" << "@" << false << QList<int>{}
                                               << false << "The boot image " + noDigest << false << false;
    // A digest of one space counts as none.
    QTest::newRow("boot manager without digest") << "@/boot.wim" << "@/bootmgr.efi" << "@" << " " << false
                                                 << QList<int>{5} << false << "The boot manager " + noDigest << true
                                                 << false;
    // The right length but not hex digits: treated like a missing digest, so nothing is fetched
    // and no progress is reported.
    QTest::newRow("boot image digest not hexadecimal")
        << "@/boot.wim" << "@/bootmgr.efi" << QString(64, QLatin1Char('g')) << "@" << false << QList<int>{} << false
        << "The boot image " + noDigest << false << false;
    const QString differs = QStringLiteral("could not be verified: its SHA-256 digest differs from the expected one.");
    QTest::newRow("boot image digest differs") << "@/boot.wim" << "@/bootmgr.efi" << zeros << "@" << false
                                               << QList<int>{5} << false << "The downloaded boot image " + differs
                                               << false << false;
    QTest::newRow("boot manager digest differs") << "@/boot.wim" << "@/bootmgr.efi" << "@" << zeros << false
                                                 << QList<int>{5, 20} << false
                                                 << "The downloaded boot manager " + differs << true << false;
}

void TestPreparationRun::downloads()
{
    QFETCH(QString, imageLink);
    QFETCH(QString, managerLink);
    QFETCH(QString, imageSha);
    QFETCH(QString, managerSha);
    QFETCH(bool, programMinimum);
    QFETCH(QList<int>, progress);
    QFETCH(bool, incomplete);
    QFETCH(QString, sentence);
    QFETCH(bool, imageMoved);
    QFETCH(bool, managerMoved);
    const QString base = QStringLiteral("https://127.0.0.1:%1").arg(m_server->Port());
    imageLink.replace(QLatin1Char('@'), base);
    managerLink.replace(QLatin1Char('@'), base);
    // The digest has to belong to the image the row serves: full.wim with the program's minimum,
    // otherwise boot.wim.
    const QString servedImageSha = programMinimum ? m_fullImageSha : m_imageSha;
    SetLinks(imageLink, managerLink, imageSha == QLatin1String("@") ? servedImageSha : imageSha,
             managerSha == QLatin1String("@") ? m_managerSha : managerSha);
    if (!programMinimum)
        m_thread->SetBootImageMinimum(kSmallImageMinimum);

    const RunRecord record = Run();
    QCOMPARE(record.progress, progress);
    QCOMPARE(record.incompletes, incomplete ? 1 : 0);
    // No row completes: the furthest ones are refused at the drive check.
    QCOMPARE(record.completions, 0);
    if (sentence.isEmpty())
        QVERIFY2(record.sentences.isEmpty(), qPrintable(record.sentences.join(QLatin1Char('|'))));
    else
        QVERIFY2(record.sentences.size() == 1 && record.sentences[0].contains(sentence),
                 qPrintable(record.sentences.join(QLatin1Char('|'))));
    // The name in the media folder is fixed: full.wim from the server also arrives as boot.wim.
    const QFileInfo image(m_media + QStringLiteral("/sources/boot.wim"));
    QCOMPARE(image.exists(), imageMoved);
    if (imageMoved)
        QCOMPARE(image.size(), programMinimum ? ThreadDriveClone::kBootImageMinimum : kSmallImageMinimum);
    const QFileInfo manager(m_media + QStringLiteral("/bootmgr.efi"));
    QCOMPARE(manager.exists(), managerMoved);
    if (managerMoved)
        QVERIFY(FileBytes(manager.filePath()) == FileBytes(m_server->Folder() + QStringLiteral("/bootmgr.efi")));
    // The downloads lay in a private folder, gone with the run.
    QVERIFY(QDir(platform::PrivateTempFolder())
                .entryList({QStringLiteral("boot-files-*")}, QDir::AllEntries | QDir::Hidden)
                .isEmpty());
}

void TestPreparationRun::fileInMediaFolder_data()
{
    QTest::addColumn<bool>("same");
    QTest::newRow("the same file stays") << true;
    QTest::newRow("another file gives way") << false;
}

void TestPreparationRun::fileInMediaFolder()
{
    QFETCH(bool, same);
    QVERIFY(QDir().mkpath(m_media + QStringLiteral("/sources")));
    const QString target = m_media + QStringLiteral("/sources/boot.wim");
    const QString served = m_server->Folder() + QLatin1Char('/') + kServedImage;
    // A hard link shares the inode of the served file, which is how the end of the test tells a
    // kept file from a replaced one. It works only while both folders are on one file system.
    if (same) {
        // A second link to the served file: kept, the link is still there.
        QVERIFY(::link(QFile::encodeName(served).constData(), QFile::encodeName(target).constData()) == 0);
    } else {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old boot image") == 14);
    }
    SetServedLinks();

    const RunRecord record = Run();
    QCOMPARE(record.progress, (QList<int>{5, 20, 35}));
    QCOMPARE(record.sentences.size(), 1);
    QVERIFY2(record.sentences[0].contains(QStringLiteral("is not a removable USB drive")), qPrintable(record.sentences[0]));
    QCOMPARE(FileSha256(target).toUpper(), m_imageSha.toLatin1());
    // With the hard link, target and served file are one; a run that emptied or rewrote the target
    // in place would have damaged the served file too.
    QCOMPARE(QFileInfo(served).size(), kSmallImageMinimum);
    struct stat kept {}, original {};
    QVERIFY(::stat(QFile::encodeName(target).constData(), &kept) == 0);
    QVERIFY(::stat(QFile::encodeName(served).constData(), &original) == 0);
    // Equal inodes mean the file was left alone, different ones that the download took its place;
    // each row expects exactly one of these.
    QCOMPARE(kept.st_ino == original.st_ino, same);
    QVERIFY(QFileInfo::exists(m_media + QStringLiteral("/bootmgr.efi")));
}

void TestPreparationRun::stopDuringDownload()
{
    // A listener that never answers: the download waits for ever.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost));
    const QString link = QStringLiteral("https://127.0.0.1:%1/").arg(silent.serverPort());
    // An https link and well-formed digests, so that nothing ends the run before it waits for the
    // server.
    SetLinks(link + kServedImage, link + kServedManager, m_imageSha, m_managerSha);
    // Asked for once the run waits for the boot image.
    connect(m_thread.get(), &ThreadDriveClone::SetProgressValue, this, [](int) { gBootable.StopRequested = true; },
            Qt::DirectConnection);

    const RunRecord record = Run();
    // The flag is set in the run's own thread while it reports 5, so the stop is already pending
    // when the download begins; 20 would mean that it was missed.
    QCOMPARE(record.progress, QList<int>{5});
    QCOMPARE(record.sentences, QStringList{QStringLiteral("Stopped. The USB drive was not changed.")});
    QCOMPARE(record.incompletes, 0);
    QVERIFY(!QFileInfo::exists(m_media + QStringLiteral("/sources/boot.wim")));
}

void TestPreparationRun::notAvailableTouchesNothing()
{
    // Everything else is in order, links and digests included, so the missing loader alone has to
    // stop the run.
    QVERIFY(QFile::remove(m_media + QStringLiteral("/EFI/BOOT/BOOTX64.EFI")));
    SetServedLinks();

    const RunRecord record = Run();
    // No progress at all: the check comes before the first download.
    QVERIFY(record.progress.isEmpty());
    QCOMPARE(record.sentences.size(), 1);
    QVERIFY2(record.sentences[0].startsWith(
                 QStringLiteral("Creating a recovery drive is not available on this system: the media folder ")),
             qPrintable(record.sentences[0]));
    QVERIFY(record.sentences[0].endsWith(QStringLiteral("has no UEFI loader EFI/BOOT/BOOTX64.EFI.")));
    QVERIFY(!QFileInfo::exists(m_media + QStringLiteral("/sources/boot.wim")));
    // The node is as empty as init() made it.
    QCOMPARE(FileBytes(m_drive.node), QByteArray());
}

void TestPreparationRun::unverifiedFileLeavesStick_data()
{
    QTest::addColumn<QString>("imageSha"); // "@": the served file's
    QTest::addColumn<QString>("managerSha");
    QTest::addColumn<QString>("sentence");
    const QString zeros(64, QLatin1Char('0'));
    QTest::newRow("boot image without digest")
        << "" << "@" << "The boot image could not be verified: the product key holds no SHA-256 digest for it.";
    QTest::newRow("boot manager without digest")
        << "@" << "" << "The boot manager could not be verified: the product key holds no SHA-256 digest for it.";
    QTest::newRow("boot manager digest differs")
        << "@" << zeros << "The downloaded boot manager could not be verified: its SHA-256 digest differs";
}

// Files of the right size over https, on a stick the run would write: a
// file that cannot be verified ends the run before the stick is touched.
void TestPreparationRun::unverifiedFileLeavesStick()
{
    QFETCH(QString, imageSha);
    QFETCH(QString, managerSha);
    QFETCH(QString, sentence);
    if (!bootmedia::RunningAsRoot())
        QSKIP("loop devices need root");
    const QString image = m_dir->filePath(QStringLiteral("stick.img"));
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(kStickBytes));
    // A mark 4.5 GiB in, so the digest covers data far from the start of the stick and not just an
    // empty image.
    QVERIFY(file.seek(kStickBytes / 2) && file.write("stick data") == 10);
    file.close();
    // Taken before the loop device is attached, and compared again only after it is detached.
    const QByteArray before = bootmedia::SparseDigest(image);
    QVERIFY(!before.isEmpty());
    bootmedia::WritableLoop loop(image);
    QVERIFY(!loop.Node().isEmpty());
    fakes::FakeSysfs sys(m_dir->filePath(QStringLiteral("sys")));
    UseLoopAsStick(sys, loop.Node());
    SetServedLinks(imageSha, managerSha);

    const RunRecord record = Run();
    QCOMPARE(record.sentences.size(), 1);
    QVERIFY2(record.sentences[0].startsWith(sentence), qPrintable(record.sentences[0]));
    QVERIFY(record.sentences[0].endsWith(QStringLiteral("The USB drive was not changed.")));
    QCOMPARE(record.completions, 0);
    // 35 would mean that both files had been accepted.
    QVERIFY(!record.progress.contains(35));
    QVERIFY(!m_thread->WroteDisk());
    loop.Detach();
    QCOMPARE(bootmedia::SparseDigest(image), before);
}

void TestPreparationRun::wholeRunWritesStick()
{
    if (!bootmedia::RunningAsRoot())
        QSKIP("writing to loop devices needs root");
    QString why;
    bool notHere = false;
    QVERIFY(QDir(m_media).removeRecursively());
    // An empty result is a failure; notHere separates a machine that cannot build the folder,
    // where the test is skipped, from a real error.
    if (bootmedia::MakeMediaFolder(m_media, &why, &notHere).isEmpty()) {
        if (notHere)
            QSKIP(qPrintable(why));
        QFAIL(qPrintable(why));
    }
    const QString image = m_dir->filePath(QStringLiteral("stick.img"));
    QFile file(image);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(kStickBytes));
    file.close();
    bootmedia::WritableLoop loop(image);
    QVERIFY(!loop.Node().isEmpty());
    fakes::FakeSysfs sys(m_dir->filePath(QStringLiteral("sys")));
    UseLoopAsStick(sys, loop.Node());
    SetServedLinks();

    const RunRecord record = Run();
    QVERIFY2(record.sentences.isEmpty(), qPrintable(record.sentences.join(QLatin1Char('|'))));
    // 5, 20 and 35 belong to the downloads, the last four to writing the stick. The second 60 is a
    // step of its own, so do not drop repeats.
    QCOMPARE(record.progress, (QList<int>{5, 20, 35, 45, 60, 60, 100}));
    QCOMPARE(record.completions, 1);
    QCOMPARE(record.incompletes, 0);
    QVERIFY(!m_thread->IsWriting());
    QVERIFY(m_thread->WroteDisk());

    const QString copied = m_dir->filePath(QStringLiteral("copied.wim"));
    int code = -1;
    QString errors;
    // mcopy reads the FAT file system straight from the image file, without mounting it; "@@1M"
    // starts it 1048576 bytes in, where the partition begins, and -n overwrites without asking.
    RunProgram(QStringLiteral("mcopy"), {QStringLiteral("-n"), QStringLiteral("-i"), image + QStringLiteral("@@1M"),
                                         QStringLiteral("::/sources/boot.wim"), copied},
               &code, &errors);
    QVERIFY2(code == 0, qPrintable(errors));
    // cmp ends with 0 only when the files are the same, byte for byte.
    RunProgram(QStringLiteral("cmp"), {copied, m_server->Folder() + QStringLiteral("/boot.wim")}, &code, &errors);
    QVERIFY2(code == 0, qPrintable(errors));
    // The target "-" sends the file to standard output, so the manager is compared in memory.
    const QByteArray manager = RunProgramBytes(
        QStringLiteral("mcopy"), {QStringLiteral("-i"), image + QStringLiteral("@@1M"), QStringLiteral("::/bootmgr.efi"),
                                  QStringLiteral("-")});
    QVERIFY(manager == FileBytes(m_server->Folder() + QStringLiteral("/bootmgr.efi")));
}

QTEST_MAIN(TestPreparationRun)
#include "tst_preparation_run.moc"
