// The scan of an encrypted APFS volume on the software-encrypted copy of the
// public container (tests/fixtures/make_apfs_encrypted.sh), read as an image
// file and through a read-only loop device: the keybag's hint, and with each
// password the quick scan lists what it lists of the plain
// container, and every file's bytes through the decrypting reads are the
// plain container's (which icat gives); a wrong or empty password ends the
// thread's run as a failed scan. The copy is never written.
#include "ApfsImageReader.h"
#include "FixtureRun.h"
#include "SmartFixtures.h"

#include "core/GlobalApp.h"
#include "disk/SectorEngines.h"
#include "fs/hfs_apfs/AesXtsContext.h"
#include "fs/common/ContentFeed.h"
#include "fs/hfs_apfs/APFSThread.h"
#include "model/FoundEntry.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <memory>

namespace {

QByteArray Sha256Of(const QString &path)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        h.addData(&f);
    return h.result().toHex();
}

// Every listed file of the found model by its name, with its bytes through
// the reader.
std::map<QString, QByteArray> ListedFiles(QAPFS &reader)
{
    std::map<QString, QByteArray> files;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        if (e->fsKind != FsApfs || !e->name || (e->attributes & kAttrFolder))
            continue;
        QByteArray bytes;
        reader.FeedEntryContent(*e, [&bytes](const quint8 *data, quint32 n) {
            bytes.append(reinterpret_cast<const char *>(data), int(n));
            return true;
        });
        files[QString::fromUtf16(e->name)] = bytes;
    }
    return files;
}

} // namespace

class TestApfsEncrypted : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    bool m_made = false;
    QString m_makeError;
    QStringList m_passwords;
    ApfsDrivePtr m_drive;
    std::map<QString, QByteArray> m_plain;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The encrypted copy's volume selected as the scan thread finds it;
    // `device` reads the copy through that path instead (a loop device).
    QAPFS &Select(const QString &image, const QString &device = QString())
    {
        ClearFoundModel();
        APFSVol &probe = *InstallApfsVolumeProber();
        probe.Reset(1, 0);
        m_drive.reset();
        const QString path = device.isEmpty() ? Path(image) : device;
        const qint64 sectors = QFileInfo(Path(image)).size() / 512;
        if (probe.ProbeContainer(0, 0, path, 1)) {
            for (const ApfsVolumeRecord *r = probe.VolumeList; r && !m_drive; r = r->next)
                m_drive.reset(NewApfsImageVolume(path, *r, probe, 0, sectors - 1, 1));
            probe.FreeVolumeList();
        }
        gApp.SelectedDrive = m_drive.get();
        gApp.ImageFileMode = 1;
        gApp.ImageFilePath = path;
        QAPFS &r = *EnsureApfsReader();
        r.SwitchNoticeMs = 0;
        r.InitScanState();
        return r;
    }

    QString PasswordOf(const QString &row) const
    {
        return row == QLatin1String("1") || row == QLatin1String("2") ? m_passwords.value(row.toInt() - 1) : row;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_made = RunFixtureScript(QStringLiteral("make_apfs_encrypted.sh"), {m_dir.path()}, 60000, &m_makeError);
        if (!m_made)
            return;
        QFile f(Path(QStringLiteral("passwords.txt")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        m_passwords = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
        gApp.ScanCategoryFlags = {};
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
        QAPFS &plain = PrepareApfsImageReader(Path(QStringLiteral("apfs.raw")), m_drive);
        QCOMPARE(plain.RunQuickScan(), 1);
        m_plain = ListedFiles(plain);
        plain.ResetScanData();
    }

    void init()
    {
        if (!m_made)
            QSKIP(qPrintable(m_makeError));
        gApp.QuickScanFlag = 1;
        gApp.DeepScanFlag = 0;
    }

    void cleanup()
    {
        if (QAPFS *r = gApp.ApfsReader)
            r->ResetScanData();
        ClearFoundModel();
        gApp.SelectedDrive = nullptr;
        m_drive.reset();
        gApp.ImageFileMode = 0;
        gApp.ImageFilePath.clear();
        gApp.ScanStopRequested = 0;
        gApp.ScanWasStopped = 0;
    }

    void plainListingMatchesIcat()
    {
        QVERIFY(m_plain.size() >= 5);
        QVERIFY(m_plain.count(QStringLiteral("passwords.txt")));
        // passwords.txt is inode 18 (fls.txt of the fixture).
        QProcess icat;
        icat.start(QStringLiteral("icat"), {QStringLiteral("-P"), QStringLiteral("apfs"), QStringLiteral("-B"),
                                            QStringLiteral("107"), Path(QStringLiteral("apfs.raw")),
                                            QStringLiteral("18")});
        icat.closeWriteChannel();
        QVERIFY(icat.waitForFinished(60000));
        QCOMPARE(m_plain[QStringLiteral("passwords.txt")], icat.readAllStandardOutput());
    }

    void quickScanWithPassword_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("loop");
        QTest::newRow("first password") << QStringLiteral("1") << false;
        QTest::newRow("second password") << QStringLiteral("2") << false;
        QTest::newRow("first password, read-only loop device") << QStringLiteral("1") << true;
        QTest::newRow("second password, read-only loop device") << QStringLiteral("2") << true;
    }
    void quickScanWithPassword()
    {
        QFETCH(QString, password);
        QFETCH(bool, loop);
        const QByteArray before = Sha256Of(Path(QStringLiteral("encrypted.raw")));
        std::unique_ptr<LoopDevice> device;
        if (loop) {
            device = std::make_unique<LoopDevice>(Path(QStringLiteral("encrypted.raw")));
            if (device->Node().isEmpty())
                QSKIP("no loop device here (root needed)");
        }
        QAPFS &r = Select(QStringLiteral("encrypted.raw"), device ? device->Node() : QString());
        QVERIFY(gApp.SelectedDrive && gApp.SelectedDrive->Volume()->EncryptedApfs);
        // The question shows the keybag's hint; looking it up leaves the
        // reader's unlock as it is.
        const bool unlocked = r.Crypto->Unlocked();
        QString hint;
        QVERIFY(QAPFS::PasswordHintOf(gApp.SelectedDrive, hint));
        QCOMPARE(hint, m_passwords.value(2));
        QCOMPARE(r.Crypto->Unlocked(), unlocked);
        r.SetVolumePassword(PasswordOf(password));
        r.PasswordGiven = true;
        QVERIFY(r.ConnectRawFileSysSignals(true));
        QVERIFY(r.Password.isEmpty()); // wiped by the unlock
        QCOMPARE(r.RunQuickScan(), 1);
        const std::map<QString, QByteArray> files = ListedFiles(r);
        QCOMPARE(files.size(), m_plain.size());
        for (const auto &[name, bytes] : m_plain) {
            QVERIFY2(files.count(name), qPrintable(name));
            QCOMPARE(files.at(name).toHex(), bytes.toHex());
        }
        // Preparing the source again (the switch to the deep scan) keeps
        // the unlock without the password.
        QVERIFY(r.ConnectRawFileSysSignals(true));
        QCOMPARE(Sha256Of(Path(QStringLiteral("encrypted.raw"))), before);
    }

    // The plain container's volume has no hint to show.
    void noHintOfPlainVolume()
    {
        Select(QStringLiteral("apfs.raw"));
        QVERIFY(gApp.SelectedDrive);
        QString hint = QStringLiteral("stale");
        QVERIFY(!QAPFS::PasswordHintOf(gApp.SelectedDrive, hint));
        QVERIFY(hint.isEmpty());
        QVERIFY(!QAPFS::PasswordHintOf(nullptr, hint));
    }

    // The check the password question runs before a scan: its own context,
    // the reader's unlock untouched, the image unchanged; a keybag that
    // cannot be read is told apart from a wrong password.
    void passwordCheck_data()
    {
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("outcome");
        using C = QAPFS::PasswordCheck;
        QTest::newRow("first password") << "encrypted.raw" << "1" << int(C::Opens);
        QTest::newRow("second password") << "encrypted.raw" << "2" << int(C::Opens);
        QTest::newRow("wrong password") << "encrypted.raw" << "not the password" << int(C::Wrong);
        QTest::newRow("empty password") << "encrypted.raw" << "" << int(C::Wrong);
        QTest::newRow("container keybag's checksum broken") << "bad_checksum.raw" << "1" << int(C::Unreadable);
        QTest::newRow("plain volume") << "apfs.raw" << "anything" << int(C::Opens);
    }
    void passwordCheck()
    {
        QFETCH(QString, image);
        QFETCH(QString, password);
        QFETCH(int, outcome);
        const QByteArray before = Sha256Of(Path(image));
        QAPFS &r = Select(image);
        QVERIFY(gApp.SelectedDrive);
        const bool unlocked = r.Crypto->Unlocked();
        QCOMPARE(int(QAPFS::CheckVolumePassword(gApp.SelectedDrive, PasswordOf(password))), outcome);
        QCOMPARE(r.Crypto->Unlocked(), unlocked);
        QCOMPARE(int(QAPFS::CheckVolumePassword(nullptr, PasswordOf(password))), int(QAPFS::PasswordCheck::Unreadable));
        QCOMPARE(Sha256Of(Path(image)), before);
    }

    void failedUnlockEndsAsFailedScan_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("wrong password") << QStringLiteral("not the password");
        QTest::newRow("empty password") << QString();
    }
    void failedUnlockEndsAsFailedScan()
    {
        QFETCH(QString, password);
        // A volume unlocked before must not stay unlocked for this attempt.
        QAPFS &r = Select(QStringLiteral("encrypted.raw"));
        r.SetVolumePassword(m_passwords[0]);
        r.PasswordGiven = true;
        QVERIFY(r.ConnectRawFileSysSignals(true));
        ClearFoundModel();

        QStringList lines;
        static QStringList *collect = nullptr;
        collect = &lines;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { collect->append(text); });
        APFSThread thread;
        QSignalSpy failed(&thread, &APFSThread::OnFailedToScan);
        QSignalSpy rootShown(&thread, &ReaderThread::ShowRootChildItems);
        QSignalSpy closing(&thread, &ReaderThread::HideMacFileSysWidget);
        thread.StartEncryptedScan(password, false);
        // The spies count in the scan's thread as the signals go out.
        QTRY_COMPARE_WITH_TIMEOUT(rootShown.count(), 1, 60000);
        QVERIFY(thread.wait(60000));
        qInstallMessageHandler(previous);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(rootShown.at(0).at(0).toBool(), true);
        QCOMPARE(closing.count(), 1);
        QCOMPARE(closing.at(0).at(0).toString(), GlobalApp::FormatTotalFoundText(0, 0, 0));
        QCOMPARE(gApp.FoundFileCount, 0u);
        QVERIFY(!r.Crypto->Unlocked());
        QVERIFY(lines.contains(QStringLiteral("Wrong password!")));
        if (password.isEmpty())
            QVERIFY(lines.contains(QStringLiteral("Hint: ") + m_passwords[2]));
        // Nothing decrypts any more.
        QByteArray unit(512, 'x');
        Engines().ApfsDecryptSectors(unit.data(), 512, 0);
        QCOMPARE(unit, QByteArray(512, 'x'));
    }
};

QTEST_GUILESS_MAIN(TestApfsEncrypted)
#include "tst_apfs_encrypted.moc"
