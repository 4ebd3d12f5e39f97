// The APFS reader's leaf records: the file-system tree root of the public
// macOS container (tests/fixtures/make_apfs.sh) against fls and istat, and
// small leaves built here for the orders in which one file's records arrive.
#include "FixtureRun.h"
#include "ProgramOutput.h"

#include "core/ByteOrder.h"
#include "core/GlobalApp.h"
#include "fs/common/FixedFolderIds.h"
#include "fs/hfs_apfs/QAPFS.h"
#include "model/FoundEntry.h"
#include "model/FoundModel.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <vector>

namespace {

// A non-root leaf of 4096 bytes, records appended in the order given.
class Leaf
{
public:
    Leaf() : m_block(4096, 0) {}

    void Add(const QByteArray &key, const QByteArray &value) { m_records.push_back({key, value}); }

    std::vector<quint8> Bytes()
    {
        const int n = int(m_records.size());
        const int toc = 8 * n;
        WriteLittleEndian16(&m_block[32], 2);
        WriteLittleEndian32(&m_block[36], quint32(n));
        WriteLittleEndian16(&m_block[42], quint16(toc));
        int keyAt = 0, valueEnd = 0;
        for (int i = 0; i < n; ++i) {
            const auto &[key, value] = m_records[size_t(i)];
            valueEnd += value.size();
            quint8 *slot = &m_block[size_t(56 + 8 * i)];
            WriteLittleEndian16(slot, quint16(keyAt));
            WriteLittleEndian16(slot + 2, quint16(key.size()));
            WriteLittleEndian16(slot + 4, quint16(valueEnd));
            WriteLittleEndian16(slot + 6, quint16(value.size()));
            std::copy(key.begin(), key.end(), m_block.begin() + 56 + toc + keyAt);
            std::copy(value.begin(), value.end(), m_block.end() - valueEnd);
            keyAt += key.size();
        }
        return m_block;
    }

private:
    std::vector<quint8> m_block;
    std::vector<std::pair<QByteArray, QByteArray>> m_records;
};

QByteArray U64(quint64 v)
{
    QByteArray b(8, 0);
    WriteLittleEndian64(b.data(), v);
    return b;
}

QByteArray Key(quint8 type, quint64 oid)
{
    return U64((quint64(type) << 56) | oid);
}

// An inode: name first, then a data stream of `size` when given.
QByteArray Inode(quint64 parent, quint64 privateId, quint16 mode, const QByteArray &name, qint64 size = -1,
                 quint32 children = 0, quint16 compression = 0, quint64 uncompressed = 0)
{
    QByteArray v(92, 0);
    WriteLittleEndian64(v.data(), parent);
    WriteLittleEndian64(v.data() + 8, privateId);
    WriteLittleEndian64(v.data() + 16, 1600000000ull * 1000000000ull);
    WriteLittleEndian64(v.data() + 24, 1600000100ull * 1000000000ull);
    WriteLittleEndian16(v.data() + 50, compression);
    WriteLittleEndian32(v.data() + 56, children);
    WriteLittleEndian16(v.data() + 80, mode);
    WriteLittleEndian64(v.data() + 84, uncompressed);
    const QByteArray stored = name + '\0';
    const int fields = size >= 0 ? 2 : 1;
    QByteArray x(4 + 4 * fields, 0);
    WriteLittleEndian16(x.data(), quint16(fields));
    x[4] = 4;
    WriteLittleEndian16(x.data() + 6, quint16(stored.size()));
    if (size >= 0) {
        x[8] = 8;
        WriteLittleEndian16(x.data() + 10, 40);
    }
    QByteArray data = stored;
    data.append(QByteArray((8 - stored.size() % 8) % 8, 0));
    if (size >= 0)
        data += U64(quint64(size)) + QByteArray(32, 0);
    WriteLittleEndian16(x.data() + 2, quint16(data.size()));
    return v + x + data;
}

QByteArray DirKey(quint64 parent, const QByteArray &name)
{
    QByteArray k = Key(0x90, parent);
    QByteArray len(4, 0);
    WriteLittleEndian32(len.data(), quint32(name.size() + 1));
    return k + len + name + '\0';
}

QByteArray DirValue(quint64 fileId, quint16 type)
{
    QByteArray v = U64(fileId) + U64(0) + QByteArray(2, 0);
    WriteLittleEndian16(v.data() + 16, type);
    return v;
}

QByteArray ExtentKey(quint64 oid, quint64 logical) { return Key(0x80, oid) + U64(logical); }
QByteArray ExtentValue(quint64 length, quint64 block) { return U64(length) + U64(block) + U64(0); }

QByteArray StreamXattr(quint64 stream)
{
    QByteArray v(4, 0);
    WriteLittleEndian16(v.data(), 1);
    WriteLittleEndian16(v.data() + 2, 48);
    return v + U64(stream) + QByteArray(40, 0);
}

constexpr quint16 kFileMode = 0x81A4, kFolderMode = 0x41ED, kLinkMode = 0xA1ED;

// One listed entry as a line: path (from the root), kind, size, mtime, crtime.
QStringList Listing()
{
    QHash<quint32, const FoundEntry *> byId;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next)
        if (e->fsKind == FsApfs && !((e->attributes & kAttrFolder) && e->typeState))
            byId.insert(e->id, e);
    QStringList lines;
    for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
        // The File Type view's folders are not part of the tree.
        if (e->fsKind != FsApfs || e->id == 2 || ((e->attributes & kAttrFolder) && e->typeState))
            continue;
        QString path = QString::fromUtf16(e->name);
        quint32 parent = e->parentId;
        for (int guard = 0; parent != 2 && guard < 64; ++guard) {
            const FoundEntry *p = byId.value(parent);
            if (!p) {
                path = QStringLiteral("?%1/").arg(parent) + path;
                break;
            }
            path = QString::fromUtf16(p->name) + '/' + path;
            parent = p->parentId;
        }
        const bool folder = e->attributes & kAttrFolder;
        lines << QStringLiteral("%1 %2 %3 %4 %5")
                     .arg(folder ? 'd' : 'r')
                     .arg(path)
                     .arg(e->size)
                     .arg(e->modifiedTimeLow)
                     .arg(e->createdTimeLow);
    }
    lines.sort();
    return lines;
}

quint32 IstatTime(const QString &text, const QString &label)
{
    const QRegularExpression re(label + QStringLiteral(":\\s+(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"));
    QDateTime t = QDateTime::fromString(re.match(text).captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    t.setTimeSpec(Qt::UTC);
    return quint32(t.toSecsSinceEpoch());
}

} // namespace

class TestApfsRecords : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::vector<quint8> m_leaf;

    QAPFS &Reader()
    {
        QAPFS &r = *EnsureApfsReader();
        return r;
    }

    void Fresh(quint64 blockCount = 1014)
    {
        ClearFoundModel();
        QAPFS &r = Reader();
        r.InitScanState();
        r.BlockCount = blockCount;
        gApp.FoundEntryCount = gApp.FoundFileCount = gApp.FoundFolderCount = 0;
        gApp.FoundTotalBytes = 0;
    }

    void Parse(const std::vector<quint8> &leaf, bool reversed = false)
    {
        std::vector<ApfsTocEntry> toc = BuildApfsLeafToc(leaf.data(), leaf.size());
        if (reversed)
            std::reverse(toc.begin(), toc.end());
        Reader().ParseLeafRecords(leaf.data(), quint32(leaf.size()), toc);
    }

    void Finish()
    {
        Reader().ShareClonedExtents();
        Reader().ListRecords();
    }

    // The oracle's listing of apfs.raw: fls for the tree, istat for sizes and times.
    QStringList OracleListing()
    {
        QFile fls(m_dir.filePath(QStringLiteral("fls.txt")));
        if (!fls.open(QIODevice::ReadOnly))
            return {};
        QStringList lines;
        const QRegularExpression row(QStringLiteral("^(\\w)/\\w (\\d+):\\t(.*)$"));
        for (const QString &line : QString::fromUtf8(fls.readAll()).split('\n')) {
            const QRegularExpressionMatch m = row.match(line);
            if (!m.hasMatch() || m.captured(1) == QLatin1String("l"))
                continue;
            const QString stat = RunProgram(QStringLiteral("istat"),
                                            {QStringLiteral("-P"), QStringLiteral("apfs"), QStringLiteral("-B"),
                                             QStringLiteral("107"), m_dir.filePath(QStringLiteral("apfs.raw")),
                                             m.captured(2)});
            const bool folder = m.captured(1) == QLatin1String("d");
            const quint64 size = folder ? 0 : QRegularExpression(QStringLiteral("\\nSize:\\s+(\\d+)")).match(stat).captured(1).toULongLong();
            if (!folder && size == 0)
                continue; // empty files are not listed
            lines << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(folder ? 'd' : 'r')
                         .arg(m.captured(3))
                         .arg(size)
                         .arg(IstatTime(stat, QStringLiteral("Content Modified")))
                         .arg(IstatTime(stat, QStringLiteral("Created")));
        }
        lines.sort();
        return lines;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_apfs.sh"), {m_dir.path()}, 60000, &error)) {
            if (error.contains(QLatin1String("missing")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        QFile leafBlock(m_dir.filePath(QStringLiteral("leaf.txt")));
        QVERIFY(leafBlock.open(QIODevice::ReadOnly));
        const quint64 block = leafBlock.readAll().trimmed().toULongLong();
        QFile raw(m_dir.filePath(QStringLiteral("apfs.raw")));
        QVERIFY(raw.open(QIODevice::ReadOnly) && raw.seek(qint64(block) * 4096));
        const QByteArray bytes = raw.read(4096);
        QCOMPARE(bytes.size(), 4096);
        m_leaf.assign(bytes.begin(), bytes.end());
    }

    void cleanup()
    {
        gApp.ScanCategoryFlags = {};
        if (gApp.ApfsReader)
            gApp.ApfsReader->ResetScanData();
        ClearFoundModel();
    }

    void cleanupTestCase() { DeleteApfsReader(); }

    void rootLeafMatchesFls_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<bool>("reversed");
        QTest::newRow("once") << 1 << false;
        QTest::newRow("twice") << 2 << false;
        QTest::newRow("records in reverse order") << 1 << true;
    }

    void rootLeafMatchesFls()
    {
        QFETCH(int, passes);
        QFETCH(bool, reversed);
        const QStringList expected = OracleListing();
        QVERIFY(!expected.isEmpty());
        Fresh();
        for (int i = 0; i < passes; ++i)
            Parse(m_leaf, reversed);
        Finish();
        QCOMPARE(Listing(), expected);
        // The symbolic link is neither a folder nor a listed file.
        for (const ApfsRecord *r = Reader().RecordList; r; r = r->next) {
            if (QString::fromUtf16(r->name, r->nameLength) == QLatin1String("a_link"))
                QCOMPARE(r->kind, quint16(10));
            QVERIFY(r->index >= 3);
        }
        QCOMPARE(gApp.FoundFileCount, quint32(expected.filter(QRegularExpression(QStringLiteral("^r "))).size()));
    }

    // Small leaves: the expected listing, and the extents of file 20 as
    // "block+length@logical" in order.
    void joinedRecords_data()
    {
        QTest::addColumn<QList<QByteArray>>("leafKeys");
        QTest::addColumn<QList<QByteArray>>("leafValues");
        QTest::addColumn<bool>("limited");
        QTest::addColumn<QStringList>("listing");
        QTest::addColumn<QString>("extents");

        const qint64 mtime = 1600000100, crtime = 1600000000;
        const QString file = QStringLiteral("r %1 %2 ") + QString::number(mtime) + ' ' + QString::number(crtime);
        const QString folder = QStringLiteral("d %1 0 ") + QString::number(mtime) + ' ' + QString::number(crtime);

        const auto I = [](quint64 oid) { return Key(0x30, oid); };
        QTest::newRow("extent before its inode")
            << QList<QByteArray>{ExtentKey(20, 0), I(20)}
            << QList<QByteArray>{ExtentValue(8192, 100), Inode(2, 20, kFileMode, "a.txt", 5000)} << false
            << QStringList{file.arg("a.txt").arg(5000)} << "100+8192@0";
        QTest::newRow("extent before its directory record, inode after")
            << QList<QByteArray>{ExtentKey(20, 0), DirKey(2, "b.txt"), I(20)}
            << QList<QByteArray>{ExtentValue(4096, 50), DirValue(20, 8), Inode(2, 20, kFileMode, "b.txt", 10)} << false
            << QStringList{file.arg("b.txt").arg(10)} << "50+4096@0";
        QTest::newRow("extents met twice, one empty copy")
            << QList<QByteArray>{I(20), ExtentKey(20, 4096), ExtentKey(20, 0), ExtentKey(20, 4096), ExtentKey(20, 4096)}
            << QList<QByteArray>{Inode(2, 20, kFileMode, "c.bin", 9000), ExtentValue(4096, 11), ExtentValue(4096, 10),
                                 ExtentValue(4096, 11), ExtentValue(4096, 0)}
            << false << QStringList{file.arg("c.bin").arg(9000)} << "10+4096@0 11+4096@4096";
        QTest::newRow("clone takes its private id's extents and size")
            << QList<QByteArray>{I(30), ExtentKey(30, 0), I(20)}
            << QList<QByteArray>{Inode(2, 30, kFileMode, "orig", 700), ExtentValue(4096, 77),
                                 Inode(2, 30, kFileMode, "copy")}
            << false << QStringList{file.arg("copy").arg(700), file.arg("orig").arg(700)} << "77+4096@0 77+4096@0";
        QTest::newRow("compressed file: uncompressed size, resource-fork extents")
            << QList<QByteArray>{I(20), Key(0x40, 20) + QByteArray(4, 0), ExtentKey(20, 0), ExtentKey(99, 0)}
            << QList<QByteArray>{Inode(2, 20, kFileMode, "z.doc", 3, 0, 4, 12345), StreamXattr(99),
                                 ExtentValue(4096, 5), ExtentValue(8192, 6)}
            << false << QStringList{file.arg("z.doc").arg(12345)} << "6+8192@0";
        QTest::newRow("root and private directory dropped, empty name by index")
            << QList<QByteArray>{I(2), I(3), I(20), I(21)}
            << QList<QByteArray>{Inode(1, 2, kFolderMode, "root"), Inode(1, 3, kFolderMode, "private-dir"),
                                 Inode(2, 20, kFileMode, "", 42), Inode(2, 21, kLinkMode, "link", 9)}
            << false << QStringList{file.arg("3").arg(42)} << "";
        QTest::newRow("category filter keeps the path to a deep file")
            << QList<QByteArray>{DirKey(2, "a"), DirKey(2, "other"), I(10), DirKey(10, "b"), I(11), DirKey(11, "c"),
                                 I(12), I(20), I(21)}
            << QList<QByteArray>{DirValue(10, 4), DirValue(13, 4), Inode(2, 10, kFolderMode, "a", -1, 1),
                                 DirValue(11, 4), Inode(10, 11, kFolderMode, "b", -1, 1), DirValue(12, 4),
                                 Inode(11, 12, kFolderMode, "c", -1, 1), Inode(12, 20, kFileMode, "deep.docx", 64),
                                 Inode(2, 21, kFileMode, "skip.bin", 64)}
            << true
            << QStringList{folder.arg("a"), folder.arg("a/b"), folder.arg("a/b/c"),
                           file.arg("a/b/c/deep.docx").arg(64)}
            << "";
    }

    void joinedRecords()
    {
        QFETCH(QList<QByteArray>, leafKeys);
        QFETCH(QList<QByteArray>, leafValues);
        QFETCH(bool, limited);
        QFETCH(QStringList, listing);
        QFETCH(QString, extents);
        Fresh(1u << 20);
        if (limited) {
            gApp.ScanCategoryFlags = {0, 1, 0, 0, 0, 0, 0, 0};
            gApp.SelectedExtList.clear();
            gApp.SelectedExtList.append(QByteArrayLiteral("DOCX"));
        }
        Leaf leaf;
        for (int i = 0; i < leafKeys.size(); ++i)
            leaf.Add(leafKeys[i], leafValues[i]);
        Parse(leaf.Bytes());
        Finish();
        QCOMPARE(Listing(), listing);

        QStringList parts;
        for (const ApfsRecord *r = Reader().RecordList; r; r = r->next) {
            if (!r->IsFile() || r->size <= 0 || !r->listed)
                continue;
            if (const ApfsExtentSet *set = Reader().ApfsExtentIndex.value(quint32(r->index)))
                for (const ApfsExtent *x = set->extents; x; x = x->next)
                    parts << QStringLiteral("%1+%2@%3").arg(x->physBlock).arg(x->length()).arg(x->logical);
        }
        QCOMPARE(parts.join(' '), extents);
    }

    // A file whose parent folder was never met keeps the parent's object id
    // and the lost-folder passes give it a numbered folder.
    void unresolvedParentGoesToLostFolders()
    {
        Fresh(1u << 20);
        Leaf leaf;
        leaf.Add(Key(0x30, 20), Inode(50, 20, kFileMode, "lost.txt", 10));
        leaf.Add(Key(0x30, 21), Inode(2, 21, kFileMode, "kept.txt", 10));
        Parse(leaf.Bytes());
        Finish();
        Reader().Roles.FinalizeDataList();
        const FoundEntry *lost = nullptr, *folder = nullptr;
        for (const FoundEntry *e = gApp.FoundListHead; e; e = e->next) {
            if (e->name && QString::fromUtf16(e->name) == QLatin1String("lost.txt"))
                lost = e;
            if (e->id == 50 && (e->attributes & kAttrFolder) && !e->typeState)
                folder = e;
        }
        QVERIFY(lost && folder);
        QCOMPARE(lost->parentId, 50u);
        QCOMPARE(QString::fromUtf16(folder->name), QStringLiteral("Folder 50"));
        QCOMPARE(folder->parentId, quint32(kLostFoldersId));
    }

    void resetTwiceAfterAStop()
    {
        Fresh();
        gApp.ScanStopRequested = 1;
        Parse(m_leaf);
        QCOMPARE(gApp.ScanStopRequested, quint8(0));
        QVERIFY(gApp.ScanWasStopped);
        Parse(m_leaf);
        Reader().ResetScanData();
        Reader().ResetScanData();
        QVERIFY(!Reader().RecordList && !Reader().ApfsExtentSets && Reader().RecordsByOid.isEmpty()
                && Reader().ApfsExtentIndex.isEmpty());
        gApp.ScanWasStopped = 0;
    }

    void damagedLeavesReadNothingOutside()
    {
        // Every table slot pointing past the block, and a key count far beyond it.
        std::vector<quint8> leaf = m_leaf;
        WriteLittleEndian32(&leaf[36], 0xFFFFFFFF);
        for (size_t i = 56; i + 8 <= 56 + 8 * 41; i += 8)
            WriteLittleEndian16(&leaf[i], 0xFFF0);
        Fresh();
        Parse(leaf);
        Finish();
        QVERIFY(Listing().size() < OracleListing().size());
    }
};

QTEST_GUILESS_MAIN(TestApfsRecords)
#include "tst_apfs_records.moc"
