// The saving run over an AFF4-L logical image's container built from real
// files (tests/fixtures/make_logical_image.py: members stored by Info-ZIP
// `zip -0`, chunks compressed by python3's lz4.block, chunks that do not
// shrink stored at exactly 32,768 bytes, a file over two fragments, an
// empty file): plain or in either archive form every file equals its
// source by sha256, and hash-only and hash-first runs store sha256sum's
// value. Damaged copies (an LZ4 block overwritten, stored lengths of 40,000
// and 0xFFFFFFFF, an index longer than the container, a header without
// the ZIP signature, a cut container, an entry the image's list does not
// hold) give their reason in the run summary and never more than the
// file's size. The container's sha256 never changes.
#include "SavingSupport.h"

#include "FixtureRun.h"
#include "HashOracle.h"
#include "LogicalImageItems.h"
#include "core/FileHashTable.h"
#include "core/FileHashing.h"
#include "fs/logical_image/LogicalImageFile.h"
#include "platform/FileBytesAt.h"

#include <QTemporaryDir>

using namespace savetest;

namespace {

bool Patch(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(at) && f.write(bytes) == bytes.size();
}

QByteArray Le32Bytes(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// The data start of the member whose ZIP local header is at `at`.
qint64 MemberData(const QString &path, qint64 at)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(at))
        return -1;
    const QByteArray h = f.read(30);
    if (h.size() != 30 || !h.startsWith("PK\x03\x04"))
        return -1;
    return at + 30 + (quint8(h[26]) | quint8(h[27]) << 8) + (quint8(h[28]) | quint8(h[29]) << 8);
}

} // namespace

class TstSavingLogicalImage : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<ItemLine> m_items;

    QString Path(const QString &name) const { return m_dir.filePath(name); }

    // The image's files in the result model below root 2 (big.log in folder
    // 7); the image's file list from `list` (the same lines when empty).
    void Load(const QString &container, const QList<ItemLine> &items, const QList<ItemLine> &list = {})
    {
        ClearFoundModel();
        ImageDrive(container, 1, 11);
        SetCloudList(list.isEmpty() ? items : list);
        for (const ItemLine &i : items) {
            FoundEntry *e = AddEntry(i.id, i.parent, i.name);
            e->fsKind = FsLogicalImage;
            e->size = i.size;
        }
        FoundEntry *logs = AddEntry(7, 2, QStringLiteral("logs"), true);
        logs->fsKind = FsLogicalImage;
        // The run starts at the head of the list.
        FoundEntry *root = AddEntry(2, 0, QStringLiteral("image"), true);
        root->fsKind = FsLogicalImage;
    }

    static QString SavedPath(const ItemLine &i)
    {
        return (i.parent == 7 ? QStringLiteral("/logs/") : QStringLiteral("/")) + i.name;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
            QSKIP("Info-ZIP zip is needed");
        QProcess p;
        p.start(QStringLiteral("/usr/bin/python3"), {FixtureScript(QStringLiteral("make_logical_image.py")), m_dir.path()});
        QVERIFY(p.waitForFinished(120000));
        const QByteArray err = p.readAllStandardError();
        if (err.contains("No module named 'lz4'"))
            QSKIP("python3-lz4 is needed");
        QVERIFY2(p.exitCode() == 0, err.constData());
        m_items = ReadItems(Path(QStringLiteral("image.items")));
        QCOMPARE(m_items.size(), 5);
    }

    void init()
    {
        gApp.SavingStopRequested = 0;
        gApp.HashDuringSavingOn = 0;
        for (auto &a : gApp.FileExistAnswers)
            a = 0;
    }

    void cleanupTestCase()
    {
        FreeCloudFileList(gApp.CloudFileList);
        gApp.CloudFileList = nullptr;
        FileHashTable.Free();
        gApp.HashAlgorithmList.clear();
        ClearFoundModel();
        FreeGlobalDriveList();
    }

    void savesAsSource_data()
    {
        QTest::addColumn<QString>("zip");
        QTest::newRow("plain files") << QString();
        QTest::newRow("one archive") << "single";
        QTest::newRow("archive per file") << "per-file";
    }

    void savesAsSource()
    {
        QFETCH(QString, zip);
        const QString container = Path(QStringLiteral("image.zip"));
        const QByteArray before = ImageSum(container);
        Load(container, m_items);
        QSavingFilesThread t;
        Receiver answers(t);
        QTemporaryDir dest;
        const RunResult r = RunSave(t, dest.path(), !zip.isEmpty(), zip == QLatin1String("single"));
        QVERIFY(r.finished);
        QVERIFY2(r.failures.isEmpty(), qPrintable(r.failures.join(QLatin1Char('\n'))));
        QCOMPARE(ImageSum(container), before);
        const QMap<QString, QByteArray> saved = SavedTree(dest.path(), zip);
        for (const ItemLine &i : m_items)
            QVERIFY2(saved.value(SavedPath(i)) == i.sha256, qPrintable(SavedPath(i)));
        QCOMPARE(saved.size(), m_items.size());
    }

    void hashesEqualSha256sum_data()
    {
        QTest::addColumn<bool>("hashOnly");
        QTest::newRow("hash-only") << true;
        QTest::newRow("hash first while saving") << false;
    }

    void hashesEqualSha256sum()
    {
        QFETCH(bool, hashOnly);
        FileHashTable.Free();
        gApp.HashDuringSavingOn = 1;
        gApp.IgnoreSystemFilesHashOn = 0;
        gApp.ScanPaused = 0;
        gApp.HashAlgorithmList = {HashSha256};
        Load(Path(QStringLiteral("image.zip")), m_items);
        QSavingFilesThread t;
        QTemporaryDir dest;
        bool clean = false;
        const QStringList failures = HashingRun(t, hashOnly, dest.path(), &clean);
        QVERIFY(clean);
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        for (const ItemLine &i : m_items) {
            const StoredValues stored = StoredFor(i.id, i.parent);
            QVERIFY2(stored.size() == 1 && stored.first().size() == 1, qPrintable(i.name));
            QCOMPARE(stored.first().first().second, i.sha256.toUpper());
        }
    }

    // A damaged copy: the file named by the row is listed with the reason,
    // holds at most its size, and the other files are saved whole.
    void damagedContainer_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("written");
        QTest::newRow("LZ4 block overwritten") << "lz4" << "notes.txt" << "LZ4 decompression failed" << true;
        QTest::newRow("stored length 40000") << "len40000" << "notes.txt" << "stored length" << true;
        QTest::newRow("stored length 0xFFFFFFFF") << "lenmax" << "notes.txt" << "stored length" << true;
        QTest::newRow("index longer than the container") << "index" << "random.bin" << "index" << false;
        QTest::newRow("header without the ZIP signature") << "signature" << "random.bin" << "ZIP header" << false;
        QTest::newRow("container cut short") << "cut" << "big.log" << "image" << true;
        QTest::newRow("entry the list does not hold") << "noitem" << "onechunk.bin" << "does not hold" << false;
    }

    void damagedContainer()
    {
        QFETCH(QString, damage);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        QFETCH(bool, written);
        QTemporaryDir work;
        const QString container = work.filePath(QStringLiteral("image.zip"));
        QVERIFY(QFile::copy(Path(QStringLiteral("image.zip")), container));
        QList<ItemLine> items = m_items;
        ItemLine *target = nullptr;
        for (ItemLine &i : items)
            if (i.name == file)
                target = &i;
        QVERIFY(target);
        const qint64 notesIndex = MemberData(container, items[0].fragments[0].indexHeaderOffset);
        QVERIFY(notesIndex > 0);
        if (damage == QLatin1String("lz4")) {
            QFile at(Path(QStringLiteral("image.damaged")));
            QVERIFY(at.open(QIODevice::ReadOnly));
            QVERIFY(Patch(container, at.readAll().trimmed().toLongLong(), QByteArray(16, '\xff')));
        } else if (damage == QLatin1String("len40000")) {
            QVERIFY(Patch(container, notesIndex + 8, Le32Bytes(40000)));
        } else if (damage == QLatin1String("lenmax")) {
            QVERIFY(Patch(container, notesIndex + 12 + 8, Le32Bytes(0xFFFFFFFFu)));
        } else if (damage == QLatin1String("index")) {
            target->fragments[0].indexLength = 0x7FFFFFF0u;
        } else if (damage == QLatin1String("signature")) {
            target->fragments[0].dataHeaderOffset += 1;
        } else if (damage == QLatin1String("cut")) {
            QVERIFY(QFile::resize(container, target->fragments.last().dataHeaderOffset + 5000));
        }
        QList<ItemLine> list = items;
        if (damage == QLatin1String("noitem"))
            for (ItemLine &i : list)
                if (i.name == file)
                    i.id += 1000;
        Load(container, items, list);
        const QByteArray before = ImageSum(container);
        QSavingFilesThread t;
        Receiver answers(t);
        QTemporaryDir dest;
        const RunResult r = RunSave(t, dest.path());
        QVERIFY(r.finished);
        QCOMPARE(ImageSum(container), before);
        QStringList mine;
        for (const QString &f : r.failures)
            if (f.contains(file))
                mine << f;
        QVERIFY2(mine.size() == 1 && mine.first().contains(reason), qPrintable(r.failures.join(QLatin1Char('\n'))));
        const QFileInfo saved(dest.path() + QStringLiteral("/#Root") + SavedPath(*target));
        QCOMPARE(saved.exists(), written);
        if (written)
            QVERIFY(quint64(saved.size()) <= target->size);
        if (damage == QLatin1String("lz4") || damage == QLatin1String("len40000")) {
            // The chunk's place holds zeros; the rest of the file its bytes.
            const QByteArray bytes = ReadBytes(saved.filePath());
            const QByteArray source = ReadBytes(Path(QStringLiteral("src/notes.txt")));
            QCOMPARE(bytes.size(), source.size());
            const int chunk = damage == QLatin1String("lz4") ? 1 : 0;
            QVERIFY(bytes.mid(chunk * 32768, 32768) == QByteArray(32768, '\0'));
            QVERIFY(bytes.left(chunk * 32768) == source.left(chunk * 32768));
            QVERIFY(bytes.mid((chunk + 1) * 32768) == source.mid((chunk + 1) * 32768));
        }
        // Files the damage does not touch are saved whole.
        if (damage != QLatin1String("cut"))
            for (const ItemLine &i : items)
                if (i.name != file)
                    QCOMPARE(Sha256(dest.path() + QStringLiteral("/#Root") + SavedPath(i)), i.sha256);
    }

    // The positioned read: bytes read, 0 past the end, -1 for a missing
    // file; the buffer keeps what is not read.
    void readFileBytesAt()
    {
        const QString container = Path(QStringLiteral("image.zip"));
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        QCOMPARE(platform::ReadFileBytesAt(Path(QStringLiteral("missing.zip")), 0, buffer, 8), qint64(-1));
        QCOMPARE(QByteArray(buffer, 8), QByteArray(8, 'x'));
        const qint64 size = QFileInfo(container).size();
        QCOMPARE(platform::ReadFileBytesAt(container, quint64(size) + 10, buffer, 8), qint64(0));
        QCOMPARE(QByteArray(buffer, 8), QByteArray(8, 'x'));
        QCOMPARE(platform::ReadFileBytesAt(container, quint64(size) - 3, buffer, 8), qint64(3));
        QCOMPARE(QByteArray(buffer + 3, 5), QByteArray(5, 'x'));
        QCOMPARE(platform::ReadFileBytesAt(container, 0, buffer, 4), qint64(4));
        QCOMPARE(QByteArray(buffer, 4), QByteArray("PK\x03\x04"));
    }
};

QTEST_MAIN(TstSavingLogicalImage)
#include "tst_saving_logical_image.moc"
