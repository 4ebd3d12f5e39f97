// Found names kept: one name set ("_", "(", "&" and every other ordinary
// character, NFC and NFD Unicode, 255-byte names, trailing dots and
// spaces, and on the Linux volumes \ : * ? " < > | and device names),
// written by each file system's own tools (make_name_fixtures.sh) into FAT,
// exFAT, NTFS, ext4, BTRFS and a Rock Ridge / Joliet disc, is saved through
// the tool's road onto this system's folder under exactly the names
// tsk_recover -e writes (xorriso -extract for the disc, the fixture's own
// files for BTRFS, which The Sleuth Kit does not read), byte for byte. Onto
// a FAT-family destination (exfat-fuse, and vfat where the kernel mounts
// it) the names follow the FAT rule and nothing else changes.
#include "VolumeIds.h"
#include "SavingSupport.h"

#include "FixtureRun.h"
#include "platform/TargetFiles.h"

#include <QTemporaryDir>

#include <unistd.h>

using namespace savetest;

namespace {

// Relative path -> sha256 of every file below `root`, names exactly as stored.
QMap<QString, QByteArray> ExactTree(const QString &root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out.insert(QDir(root).relativeFilePath(path), Sha256(path));
    }
    return out;
}

QMap<QString, QByteArray> Below(const QMap<QString, QByteArray> &tree, const QString &prefix)
{
    QMap<QString, QByteArray> out;
    for (auto it = tree.begin(); it != tree.end(); ++it)
        if (it.key().startsWith(prefix))
            out.insert(it.key().mid(prefix.size()), it.value());
    return out;
}

bool Succeeds(const QString &program, const QStringList &args, QString *log = nullptr)
{
    int code = -1;
    const QString out = Run(program, args, &code);
    if (log)
        *log = out;
    return code == 0;
}

} // namespace

class TstSavingNames : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_tool;
    QString m_skipped; // the images the fixture could not make, and why

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    // The tool's road: every file of `image` saved into `dest`.
    bool Save(const QString &fs, const QString &image, const QString &dest)
    {
        bool ok = false;
        const QByteArray out = ScanImageSave(m_tool, fs, QStringLiteral("quick"), image, dest, QString(), &ok);
        if (!out.contains(QByteArray(" failed=0 ")))
            qWarning("%s", out.right(300).constData());
        return ok && out.contains(QByteArray(" failed=0 "));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_tool = qEnvironmentVariable("SX_SCAN_IMAGE");
        if (m_tool.isEmpty())
            QSKIP("scan_image is not built");
        for (const char *tool : {"tsk_recover", "mkfs.vfat", "mcopy", "mkfs.ext4"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()
                && QStandardPaths::findExecutable(QString::fromLatin1(tool), {"/usr/sbin", "/sbin"}).isEmpty())
                QSKIP("sleuthkit, dosfstools, mtools and e2fsprogs are needed");
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_name_fixtures.sh"), {m_dir.path()}, 300000, &error),
                 qPrintable(error));
        QFile skipped(Image(QStringLiteral("skipped")));
        if (skipped.open(QIODevice::ReadOnly))
            m_skipped = QString::fromUtf8(skipped.readAll());
    }

    void saveEqualsOracle_data()
    {
        QTest::addColumn<QString>("fs");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("source"); // the name set the image holds
        QTest::newRow("FAT16, mcopy") << "fat" << "names_fat.img" << "win";
        QTest::newRow("exFAT, exfat-fuse") << "exfat" << "names_exfat.img" << "win";
        QTest::newRow("NTFS, ntfs-3g") << "ntfs" << "names_ntfs.img" << "posix";
        QTest::newRow("ext4, mkfs.ext4 -d") << "ext" << "names_ext4.img" << "posix";
        QTest::newRow("BTRFS, mkfs.btrfs --rootdir") << "btrfs" << "names_btrfs.img" << "posix";
        QTest::newRow("ISO 9660, Rock Ridge and Joliet") << "optical" << "names.iso" << "posix";
    }

    void saveEqualsOracle()
    {
        QFETCH(QString, fs);
        QFETCH(QString, image);
        QFETCH(QString, source);
        if (!QFileInfo::exists(Image(image)))
            QSKIP(qPrintable(image + QStringLiteral(" not made: ") + m_skipped));
        const QMap<QString, QByteArray> written =
            Below(ExactTree(m_dir.filePath(QStringLiteral("src/") + source)), QStringLiteral("Names/"));
        QVERIFY(written.size() >= 12);
        QMap<QString, QByteArray> expected;
        QTemporaryDir oracle;
        if (fs == QLatin1String("btrfs")) {
            expected = written;
        } else if (fs == QLatin1String("optical")) {
            // The Rock Ridge names, as xorriso extracts them.
            QString log;
            QVERIFY2(Succeeds(QStringLiteral("xorriso"), {"-osirrox", "on", "-indev", Image(image), "-extract", "/",
                                                          oracle.filePath(QStringLiteral("x"))},
                              &log),
                     qPrintable(log));
            expected = Below(ExactTree(oracle.filePath(QStringLiteral("x"))), QStringLiteral("Names/"));
        } else {
            QString log;
            QVERIFY2(Succeeds(QStringLiteral("tsk_recover"), {"-e", Image(image), oracle.filePath("t")}, &log),
                     qPrintable(log));
            const QMap<QString, QByteArray> tsk = Below(ExactTree(oracle.filePath("t")), QStringLiteral("Names/"));
            for (auto it = tsk.begin(); it != tsk.end(); ++it) {
                // The Sleuth Kit cuts a FAT name of 255 characters short (to
                // 247); the file the fixture wrote has the whole name.
                const QString whole = written.key(it.value());
                if (!written.contains(it.key()) && it.key().size() >= 240 && whole.startsWith(it.key())) {
                    qWarning("tsk_recover gives \"%s\" for \"%s\"", qPrintable(it.key()), qPrintable(whole));
                    expected.insert(whole, it.value());
                } else {
                    expected.insert(it.key(), it.value());
                }
            }
        }
        QCOMPARE(expected.size(), written.size());
        const QByteArray before = ImageSum(Image(image));
        QTemporaryDir dest;
        QVERIFY(Save(fs, Image(image), dest.path()));
        QCOMPARE(ImageSum(Image(image)), before);
        const QString names = fs == QLatin1String("optical") ? QStringLiteral("#Root/Session 1/Track 1/ISOIMAGE/Names/")
                                                              : QStringLiteral("#Root/Names/");
        const QMap<QString, QByteArray> saved = Below(ExactTree(dest.path()), names);
        if (fs != QLatin1String("optical")) {
            QCOMPARE(saved, expected);
            // Nothing was renamed, so no list of changed names was written.
            QVERIFY(!QFileInfo::exists(dest.filePath(QStringLiteral("Changed names.txt"))));
            return;
        }
        // The disc's Joliet view lands in the same folder beside the Rock
        // Ridge one (its names numbered "Copy1_" where they are alike).
        for (auto it = expected.begin(); it != expected.end(); ++it)
            QVERIFY2(saved.value(it.key()) == it.value(), qPrintable(it.key()));
    }

    // Onto a FAT-family destination only \ : * ? " < > |, a trailing dot or
    // space and a device name change; every file arrives with its bytes.
    void fatFamilyDestination_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("exFAT through exfat-fuse (fuseblk)") << "exfat-fuse";
        QTest::newRow("vfat, kernel") << "vfat";
    }

    void fatFamilyDestination()
    {
        QFETCH(QString, kind);
        if (::geteuid() != 0)
            QSKIP("needs root for a loop device and a mount");
        const QString image = Image(QStringLiteral("names_ext4.img"));
        const QString volume = Image(QStringLiteral("dest-") + kind + QStringLiteral(".img"));
        const QString mnt = Image(QStringLiteral("mnt-") + kind);
        QVERIFY(QDir().mkpath(mnt));
        QFile::remove(volume);
        QVERIFY(Succeeds(QStringLiteral("truncate"), {"-s", "32M", volume}));
        QString log;
        QString loop;
        if (kind == QLatin1String("vfat")) {
            QVERIFY(Succeeds(QStringLiteral("mkfs.vfat"),
                             QStringList{"-n", "SXNAMESFAT"} + FatVolumeId(QStringLiteral("tst_saving_names vfat ") + volume) + QStringList{volume},
                             &log));
            if (!Succeeds(QStringLiteral("mount"), {"-t", "vfat", "-o", "loop,utf8", volume, mnt}, &log))
                QSKIP(qPrintable(QStringLiteral("the kernel cannot mount vfat here: ") + log));
        } else {
            if (QStandardPaths::findExecutable(QStringLiteral("mount.exfat-fuse"), {"/usr/sbin", "/sbin"}).isEmpty()
                || !QFileInfo::exists(QStringLiteral("/dev/fuse")))
                QSKIP("exfat-fuse or FUSE is missing");
            if (!Succeeds(QStringLiteral("losetup"), {"--find", "--show", volume}, &loop))
                QSKIP(qPrintable(QStringLiteral("no loop device: ") + loop));
            loop = loop.trimmed();
            QVERIFY2(Succeeds(QStringLiteral("mkfs.exfat"), {"-L", "SXNAMESEX", loop}, &log), qPrintable(log));
            QVERIFY2(Succeeds(QStringLiteral("tune.exfat"), ExfatSerialArgs(QStringLiteral("tst_saving_names exfat"), loop), &log),
                     qPrintable(log));
            if (!Succeeds(QStringLiteral("mount.exfat-fuse"), {loop, mnt}, &log)) {
                Run(QStringLiteral("losetup"), {"-d", loop});
                QSKIP(qPrintable(QStringLiteral("exfat-fuse cannot mount here: ") + log));
            }
        }
        // The rule every saver (the repair programs' too) takes for this folder.
        const NameRule rule = NameRuleOfFolder(platform::TargetFolder::OpenPath(mnt).Descriptor());
        const bool saved = Save(QStringLiteral("ext"), image, mnt);
        const QMap<QString, QByteArray> tree = Below(ExactTree(mnt), QStringLiteral("#Root/Names/"));
        QFile list(mnt + QStringLiteral("/Changed names.txt"));
        const QString listed = list.open(QIODevice::ReadOnly) ? QString::fromUtf8(list.readAll()) : QString();
        list.close();
        Run(QStringLiteral("umount"), {mnt});
        if (!loop.isEmpty())
            Run(QStringLiteral("losetup"), {"-d", loop});
        QVERIFY(rule == NameRule::Windows);
        QVERIFY(NameRuleOfFolder(platform::TargetFolder::OpenPath(m_dir.path()).Descriptor()) == NameRule::Posix);
        QVERIFY(saved);
        // The names, written out by hand; the rest as found.
        const QHash<QString, QString> changed = {
            {QStringLiteral("win \\:*?\"<>|.txt"), QStringLiteral("win ________.txt")},
            {QStringLiteral("CON.txt"), QStringLiteral("CON_.txt")},
            {QStringLiteral("nul"), QStringLiteral("nul_")},
            {QStringLiteral("dot end."), QStringLiteral("dot end_")},
            {QStringLiteral("space end "), QStringLiteral("space end_")},
            {QStringLiteral("two dots.."), QStringLiteral("two dots._")},
        };
        QMap<QString, QByteArray> expected;
        const QMap<QString, QByteArray> written =
            Below(ExactTree(m_dir.filePath(QStringLiteral("src/posix"))), QStringLiteral("Names/"));
        for (auto it = written.begin(); it != written.end(); ++it)
            expected.insert(changed.value(it.key(), it.key()), it.value());
        QCOMPARE(tree, expected);
        // Each changed name beside the one found, and no other.
        QCOMPARE(listed.count(QLatin1Char('\n')), changed.size() + 1);
        for (auto it = changed.begin(); it != changed.end(); ++it) {
            const QString line = mnt + QStringLiteral("/#Root/Names/") + it.value() + QLatin1Char('\t') + it.key();
            QVERIFY2(listed.contains(line + QLatin1Char('\n')), qPrintable(listed));
        }
    }
};

QTEST_GUILESS_MAIN(TstSavingNames)
#include "tst_saving_names.moc"
