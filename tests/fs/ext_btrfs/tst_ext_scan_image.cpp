// scan_image's ext road against fls on volumes written by e2fsprogs
// (tests/fixtures/make_ext.sh): the quick scan's files and folders, sizes and
// times equal fls's regular files and folders. Its deep scan of a volume
// damaged with debugfs (tests/fixtures/make_ext_deep.sh) lists the killed
// folders and the removed files. On volumes whose files debugfs or the
// kernel removed (tests/fixtures/make_ext_deleted.sh) the quick scan lists
// every name fls lists, the removed ones as deleted, and saves at least as
// many files byte for byte as tsk_recover -e.
#include "FileBytes.h"
#include "FixtureRun.h"
#include "ListingOracle.h"
#include "ProgramOutput.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TstExtScanImage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QScopedPointer<QTemporaryDir> m_deleted; // make_ext_deleted.sh's volumes, made by the first row

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("fls")).isEmpty())
            QSKIP("fls (package sleuthkit) is needed as the oracle");
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_ext.sh"), {m_dir.path()}, 300000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
    }

    void quickScanMatchesFls_data()
    {
        QTest::addColumn<QString>("image");
        QTest::newRow("ext4 4 KiB, inline data, hashed folders") << "ext4_inline";
        QTest::newRow("ext4 1 KiB blocks") << "ext4_1k";
        QTest::newRow("ext2, 128-byte inodes") << "ext2";
        QTest::newRow("ext3 4 KiB block maps") << "ext3_4k";
        QTest::newRow("ext4 512-byte inodes") << "ext4_512";
        QTest::newRow("ext4 64 KiB blocks") << "ext4_64k";
    }

    void quickScanMatchesFls()
    {
        QFETCH(QString, image);
        const QString path = m_dir.filePath(image + QStringLiteral(".img"));
        int code = -1;
        const QString body = RunProgram(QStringLiteral("fls"), {QStringLiteral("-r"), QStringLiteral("-p"),
                                                                QStringLiteral("-m"), QStringLiteral("/"), path},
                                        &code);
        QCOMPARE(code, 0);
        // Regular files and folders (fls's mode column starts "r/r" or
        // "d/d"), with the change time as the second stamp.
        QString kept;
        for (const QString &line : body.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            QStringList f = line.split(QLatin1Char('|'));
            if (f.size() < 11 || !(f[3].startsWith(QLatin1String("r/r")) || f[3].startsWith(QLatin1String("d/d"))))
                continue;
            f[10] = f[9];
            kept += f.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
        const Listing expected = FlsBodyListing(kept, true);
        QVERIFY(expected.contains(QStringLiteral("café.txt")));
        QVERIFY(expected.contains(QStringLiteral("many/file399.txt")));
        QString error;
        const QString out = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                       {QStringLiteral("--fs"), QStringLiteral("ext"), QStringLiteral("--mode"),
                                        QStringLiteral("quick"), QStringLiteral("--times"), path},
                                       &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        QCOMPARE(ScanImageListing(out, true), expected);
    }

    void deepScanOfDamagedVolume()
    {
        QTemporaryDir dir;
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_ext_deep.sh"), {dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        QMap<QString, QString> inodes;
        QFile list(dir.filePath(QStringLiteral("deep_4k.inodes")));
        QVERIFY(list.open(QIODevice::ReadOnly));
        for (const QByteArray &line : list.readAll().split('\n')) {
            const QList<QByteArray> cols = line.split('\t');
            if (cols.size() == 2)
                inodes.insert(QString::fromUtf8(cols[1]), QString::fromUtf8(cols[0]));
        }
        int code = -1;
        const QString out = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                       {QStringLiteral("--fs"), QStringLiteral("ext"), QStringLiteral("--mode"),
                                        QStringLiteral("deep"), dir.filePath(QStringLiteral("deep_4k.img"))},
                                       &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        const Listing found = ScanImageListing(out, false);
        // The removed folder a (its block zeroed) keeps its name from its
        // root entry; its folders come back from the block scan by number.
        const QString folder = QStringLiteral("a/");
        QMap<QString, QString> expected{
            {QStringLiteral("keep.txt"), QStringLiteral("0\t500")},
            {QStringLiteral("a"), QStringLiteral("1\t-")},
            {QStringLiteral("docs/deep/a.txt"), QStringLiteral("1\t450")},
            {QStringLiteral("docs/deep/b.txt"), QStringLiteral("1\t6300")},
            {folder + inodes.value(QStringLiteral("a/b1")) + QStringLiteral("/x.txt"), QStringLiteral("0\t210")},
            {folder + inodes.value(QStringLiteral("a/b2")) + QStringLiteral("/y.txt"), QStringLiteral("0\t280")},
        };
        // The files debugfs removed are listed by name too.
        for (const QString &name : {QStringLiteral("photo.jpg"), QStringLiteral("doc.pdf"), QStringLiteral("tone.wav")})
            expected.insert(name, QStringLiteral("1\t%1").arg(QFileInfo(dir.filePath(QStringLiteral("src/") + name)).size()));
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QVERIFY2(found.value(it.key()) == it.value(), qPrintable(it.key() + QLatin1String(" in\n") + out));
        // Their data lies in free blocks, where the block scan meets their
        // content again: each is listed once, by its name.
        QStringList raw;
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            if (it.key().startsWith(QLatin1String("Raw Data/")) && !it.value().endsWith(QLatin1String("\t-")))
                raw << it.key();
        QVERIFY2(raw.isEmpty(), qPrintable(raw.join(QLatin1Char('\n'))));
    }

    void removedFilesAgainstSleuthKit_data()
    {
        QTest::addColumn<QString>("image");
        // Whether every file the fixture wrote comes back by name and byte
        // for byte (the journal keeps what the kernel cleared).
        QTest::addColumn<bool>("everyFile");
        QTest::newRow("ext2 1 KiB, debugfs") << "ext2_dbg" << false;
        QTest::newRow("ext3 4 KiB, debugfs") << "ext3_dbg" << false;
        QTest::newRow("ext4 4 KiB, debugfs") << "ext4_dbg" << false;
        QTest::newRow("ext2 1 KiB, kernel (entries wiped, no journal)") << "ext2_krn" << false;
        QTest::newRow("ext3 4 KiB, kernel") << "ext3_krn" << true;
        QTest::newRow("ext4 4 KiB, kernel") << "ext4_krn" << true;
    }

    void removedFilesAgainstSleuthKit()
    {
        QFETCH(QString, image);
        QFETCH(bool, everyFile);
        if (m_deleted.isNull()) {
            m_deleted.reset(new QTemporaryDir);
            QString error;
            if (!RunFixtureScript(QStringLiteral("make_ext_deleted.sh"), {m_deleted->path()}, 120000, &error)) {
                if (error.contains(QLatin1String("missing")))
                    QSKIP(qPrintable(error));
                QFAIL(qPrintable(error));
            }
        }
        const QString path = m_deleted->filePath(image + QStringLiteral(".img"));
        if (!QFileInfo::exists(path))
            QSKIP("the kernel's volumes need root and a loop device");
        const auto lines = [&](const QString &suffix) {
            QFile f(path + suffix);
            return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                               : QStringList();
        };
        QTemporaryDir out;
        int code = -1;
        QString error;
        const QString listing = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                           {QStringLiteral("--fs"), QStringLiteral("ext"), QStringLiteral("--mode"),
                                            QStringLiteral("quick"), QStringLiteral("--save"), out.path(), path},
                                           &code, &error);
        QVERIFY2(code == 0, qPrintable(error));
        const Listing found = ScanImageListing(listing, false);
        // fls's names (its orphan list left out): those of fls -d deleted
        // here too, the others live. fls may list a name twice (an older
        // copy of a moved entry): it is counted once.
        QSet<QString> flsDeleted;
        for (const QString &suffix : {QStringLiteral(".fls_d"), QStringLiteral(".fls")}) {
            for (const QString &line : lines(suffix)) {
                const int tab = line.indexOf(QLatin1Char('\t'));
                const QString name = line.mid(tab + 1);
                if (tab < 0 || name.startsWith(QLatin1Char('$'))
                    || !(line.startsWith(QLatin1String("r/r")) || line.startsWith(QLatin1String("d/d"))))
                    continue;
                const bool deleted = suffix == QLatin1String(".fls_d");
                if (deleted)
                    flsDeleted.insert(name);
                else if (line.contains(QLatin1String(" * ")))
                    continue; // a deleted name, taken from fls -d
                QVERIFY2(found.contains(name) && found.value(name).startsWith(deleted ? QLatin1Char('1') : QLatin1Char('0')),
                         qPrintable(name + QLatin1String(" in\n") + listing));
            }
        }
        int deletedHere = 0;
        for (const QString &value : found)
            deletedHere += value.startsWith(QLatin1Char('1'));
        QVERIFY2(deletedHere >= flsDeleted.size(), qPrintable(listing));
        // Saved byte for byte, against the files the fixture wrote.
        QMap<QString, QString> written;
        for (const QString &line : lines(QStringLiteral(".written"))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            if (f.size() == 3)
                written.insert(f[1], f[0]);
        }
        QVERIFY(!written.isEmpty());
        int tskExact = 0;
        for (const QString &line : lines(QStringLiteral(".tsk"))) {
            const QStringList f = line.split(QLatin1Char('\t'));
            tskExact += f.size() == 2 && written.value(f[1]) == f[0];
        }
        const QString root = out.filePath(QStringLiteral("#Root"));
        int exact = 0;
        QStringList wrong;
        for (QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next();
            const QString name = file.mid(root.size() + 1);
            if (written.value(name) == QString::fromLatin1(FileSha256Hex(file)))
                ++exact;
            else
                wrong << name;
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1String(", "))));
        QVERIFY2(exact >= tskExact, qPrintable(QStringLiteral("%1 exact, tsk_recover %2\n%3")
                                                   .arg(exact).arg(tskExact).arg(error)));
        if (everyFile) {
            QCOMPARE(exact, written.size());
            for (const QString &line : lines(QStringLiteral(".written"))) {
                const QStringList f = line.split(QLatin1Char('\t'));
                QVERIFY(f.size() == 3);
                QVERIFY2(found.value(f[1]).startsWith(f[2] == QLatin1String("deleted") ? QLatin1Char('1') : QLatin1Char('0')),
                         qPrintable(f[1]));
            }
        }
        // A removed file no inode maps any more is listed with its size and
        // saved as nothing, with the reason.
        if (image.endsWith(QLatin1String("_dbg"))) {
            QCOMPARE(found.value(QStringLiteral("docs/cleared.txt")), QStringLiteral("1\t900"));
            QVERIFY(!QFileInfo::exists(root + QStringLiteral("/docs/cleared.txt")));
            QVERIFY2(error.contains(QLatin1String("docs/cleared.txt: the deleted file's inode no longer maps its data")),
                     qPrintable(error));
        }
    }
};

QTEST_GUILESS_MAIN(TstExtScanImage)
#include "tst_ext_scan_image.moc"
