// Every reader's files found by their content, saved from where its search
// found them: scan_image's deep scan and saving run over volumes formatted
// again over their files (ext4, ext2 of 1 KiB blocks, BTRFS, NTFS, exFAT;
// tests/fixtures/make_reformatted_volumes.sh) and over the HFS+ and APFS
// volumes whose free blocks the deep fixtures wrote files into. Each file
// written must be saved with its bytes, and no file saved from "Raw Data"
// may hold other bytes than one of them. (The FAT reader's own volumes are
// tst_fat_saved_whole's.)
#include "FixtureRun.h"
#include "ProgramOutput.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QByteArray FileSha256(const QString &path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    return f.open(QIODevice::ReadOnly) && h.addData(&f) ? h.result().toHex() : QByteArray();
}

// Tab-separated lines: the name in column `nameColumn`, the sha256 in `sumColumn`.
QHash<QByteArray, QString> Sums(const QString &path, int nameColumn, int sumColumn)
{
    QHash<QByteArray, QString> out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> c = line.split('\t');
        if (c.size() > qMax(nameColumn, sumColumn))
            out.insert(c[sumColumn].trimmed(), QString::fromUtf8(c[nameColumn]));
    }
    return out;
}

} // namespace

class TstSavingByContent : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        QVERIFY2(RunFixtureScript(QStringLiteral("make_reformatted_volumes.sh"), {m_dir.filePath(QStringLiteral("rf"))},
                                  180000, &error),
                 qPrintable(error));
        m_hfs = RunFixtureScript(QStringLiteral("make_hfs_deep.sh"), {m_dir.filePath(QStringLiteral("hfs"))}, 180000,
                                 &error);
        if (!m_hfs)
            qWarning("make_hfs_deep.sh: %s", qPrintable(error));
        m_apfs = RunFixtureScript(QStringLiteral("make_apfs_deep.sh"), {m_dir.filePath(QStringLiteral("apfs"))},
                                  180000, &error);
        if (!m_apfs)
            qWarning("make_apfs_deep.sh: %s", qPrintable(error));
    }

    void savedFromTheirPlace_data()
    {
        QTest::addColumn<QString>("fs");
        QTest::addColumn<QString>("image");
        QTest::addColumn<QString>("sums");  // the files written: "name<TAB>sha256" or src.sums
        // Whether some file is left to be found by its content alone: the
        // records of a quickly formatted NTFS name every file again, and a
        // file found by name is not listed a second time.
        QTest::addColumn<bool>("contentOnly");
        QTest::newRow("ext4, 4 KiB blocks") << "ext" << "rf/ext4.img" << "rf/src.sums" << true;
        QTest::newRow("ext2, 1 KiB blocks") << "ext" << "rf/ext2_1k.img" << "rf/src.sums" << true;
        QTest::newRow("BTRFS") << "btrfs" << "rf/btrfs.img" << "rf/src.sums" << true;
        QTest::newRow("NTFS") << "ntfs" << "rf/ntfs.img" << "rf/src.sums" << false;
        QTest::newRow("exFAT") << "exfat" << "rf/exfat.img" << "rf/src.sums" << true;
        QTest::newRow("HFS+") << "hfs" << "hfs/deep.raw" << "hfs/photo.sha256" << true;
        QTest::newRow("APFS") << "apfs" << "apfs/deep.img" << "apfs/places.tsv" << true;
    }

    void savedFromTheirPlace()
    {
        QFETCH(QString, fs);
        QFETCH(QString, image);
        QFETCH(QString, sums);
        QFETCH(bool, contentOnly);
        if (fs == QLatin1String("hfs") && !m_hfs)
            QSKIP("make_hfs_deep.sh could not make its volume here");
        if (fs == QLatin1String("apfs") && !m_apfs)
            QSKIP("make_apfs_deep.sh could not make its container here");
        if (fs == QLatin1String("exfat") && QFileInfo::exists(m_dir.filePath(QStringLiteral("rf/exfat.skipped"))))
            QSKIP("no exFAT volume here (rf/exfat.skipped)");
        QHash<QByteArray, QString> written;
        if (sums.endsWith(QLatin1String("places.tsv"))) {
            written = Sums(m_dir.filePath(sums), 0, 3);
        } else if (sums.endsWith(QLatin1String("photo.sha256"))) {
            QFile f(m_dir.filePath(sums));
            QVERIFY(f.open(QIODevice::ReadOnly));
            written.insert(f.readAll().simplified().split(' ').value(0), QStringLiteral("photo.jpg"));
        } else {
            written = Sums(m_dir.filePath(sums), 1, 0);
        }
        QVERIFY(!written.isEmpty());

        QTemporaryDir out;
        int code = -1;
        QString errors;
        const QString listing = RunProgram(qEnvironmentVariable("SX_SCAN_IMAGE"),
                                           {QStringLiteral("--fs"), fs, QStringLiteral("--mode"), QStringLiteral("deep"),
                                            QStringLiteral("--save"), out.path(), m_dir.filePath(image)},
                                           &code, &errors);
        QCOMPARE(code, 0);
        QSet<QByteArray> saved;
        int byContent = 0;
        QDirIterator it(out.path(), QDir::Files, QDirIterator::Subdirectories);
        if (fs == QLatin1String("ext") && image.contains(QLatin1String("ext2")))
            QEXPECT_FAIL("", "a block-mapped file's content find is sized and saved with its indirect block inside",
                         Abort);
        while (it.hasNext()) {
            const QString path = it.next();
            const QByteArray sum = FileSha256(path);
            saved.insert(sum);
            if (!path.contains(QLatin1String("/#Root/Raw Data/")))
                continue;
            ++byContent;
            QVERIFY2(written.contains(sum), qPrintable(path + QLatin1Char('\n') + listing));
        }
        QVERIFY2(byContent > 0 || !contentOnly, qPrintable(listing));
        for (auto w = written.cbegin(); w != written.cend(); ++w)
            QVERIFY2(saved.contains(w.key()), qPrintable(w.value() + QLatin1Char('\n') + listing));
        QVERIFY2(!errors.contains(QLatin1String("it was not read from where the file was found")), qPrintable(errors));
    }

private:
    QTemporaryDir m_dir;
    bool m_hfs = false;
    bool m_apfs = false;
};

QTEST_GUILESS_MAIN(TstSavingByContent)
#include "tst_saving_by_content.moc"
