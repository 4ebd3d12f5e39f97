// The forensic image reader against the disk it was made from
// (tests/fixtures/make_forensic_images.sh: ewfacquire's E01 and S01 formats,
// affconvert's AFF images, make_ex01.py's Ex01 sets, split and copied raw
// images of one 48 MiB disk): every sector read through the sector
// dispatcher, from the first, a middle or the last member, gives the disk's
// bytes (sha256). Raw fragment sets and damaged EWF, Ex01 and AFF copies are
// made here: a damaged part reads as zeros and a failed read, never as
// other bytes, and nothing hangs.
#include "core/GlobalApp.h"
#include "core/ZlibInflate.h"
#include "disk/SectorAccess.h"
#include "disk/SectorEngines.h"
#include "forensic/image/ForensicImageParser.h"
#include "tests/support/FixtureRun.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <atomic>
#include <functional>
#include <thread>
#include <tuple>
#include <vector>

namespace {

// That is 30720 bytes. Against a 64-sector chunk the start moves back by 4 sectors per chunk, so
// reads begin at changing places inside the chunks and many of them straddle two.
constexpr quint32 kRequest = 60 * 512; // crosses every chunk border sooner or later

// A file that can't be opened or sought gives an empty array, the same as an empty file, so
// callers notice a missing fixture only through a later size or content check. A negative count
// reads to the end.
QByteArray FileBytes(const QString &path, qint64 offset = 0, qint64 count = -1)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return count < 0 ? f.readAll() : f.read(count);
}

bool WriteAt(const QString &path, qint64 offset, const QByteArray &bytes)
{
    // ReadWrite keeps the bytes around the patch, which the damage rows depend on, and creates the
    // file when there is none, which affLayout depends on.
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.seek(offset) && f.write(bytes) == bytes.size();
}

QByteArray Le32(quint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}
QByteArray Le64(quint64 v)
{
    return Le32(quint32(v)) + Le32(quint32(v >> 32));
}
// The caller must make sure that at + 3 lies inside the array; nothing is checked here.
quint32 ReadLe32(const QByteArray &b, int at)
{
    // Starting from the highest byte lets each shift make room for the next one. The cast to
    // quint8 keeps bytes of 0x80 and above from being sign-extended into the result.
    quint32 v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | quint8(b.at(at + i));
    return v;
}

// The offsets of an EWF segment's sections of `type`, walked by their next fields.
QList<qint64> Sections(const QString &path, const char *type)
{
    const QByteArray file = FileBytes(path);
    QList<qint64> found;
    // The first section descriptor follows the 13-byte header of an EWF segment file.
    qint64 at = 13;
    // A descriptor takes 76 bytes, so the walk ends when a whole one no longer fits. The cap of
    // 10000 bounds it on a file with very many sections.
    for (int i = 0; i < 10000 && at + 76 <= file.size(); ++i) {
        const QByteArray name = file.mid(int(at), 16);
        // The type field is padded with NULs and the comparison stops at the first one, so "table"
        // matches only "table" and not "table2".
        if (qstrcmp(name.constData(), type) == 0)
            found << at;
        // The 64-bit offset of the next descriptor stands right after the 16-byte type, low half
        // first.
        const qint64 next = qint64(ReadLe32(file, int(at) + 16)) | qint64(ReadLe32(file, int(at) + 20)) << 32;
        // The last section of a segment points to itself, which ends the walk here. An offset
        // pointing back, or one that turns negative, ends it too, so the loop can't circle.
        if (next <= at)
            break;
        at = next;
    }
    return found;
}

QByteArray Be32(quint32 v)
{
    QByteArray b(4, 0);
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (24 - 8 * i));
    return b;
}

// An Ex01 sector table as make_ex01.py's layout.txt lists it.
struct Ex01Table {
    // `first` is the number of the table's first chunk within the whole image. `data` is where the
    // table's header begins in `file`, and `descriptor` is where its section descriptor begins;
    // both stay 0 when no table was found.
    QString file;
    quint64 first = 0, count = 0;
    qint64 data = 0, descriptor = 0;
};
QList<Ex01Table> Ex01Tables(const QString &folder)
{
    QList<Ex01Table> tables;
    QFile f(folder + QStringLiteral("/layout.txt"));
    if (!f.open(QIODevice::ReadOnly))
        return tables;
    for (const QByteArray &line : f.readAll().split('\n')) {
        const QList<QByteArray> p = line.split(' ');
        // Lines of another kind and the empty piece after the last newline fail this test and are
        // passed over. A missing layout.txt gives an empty list, not an error.
        if (p.size() == 6 && p[0] == "table")
            tables << Ex01Table{QString::fromLatin1(p[1]), p[2].toULongLong(), p[3].toULongLong(), p[4].toLongLong(),
                                p[5].toLongLong()};
    }
    return tables;
}
// The first chunk of `file` whose entry has `flags` (-1: none); its entry's offset in the file.
qint64 Ex01ChunkWithFlags(const QString &folder, const QString &file, quint32 flags, qint64 *entryAt = nullptr)
{
    // The file is read once as a whole, and the entries of all its tables are then looked up in
    // memory.
    const QByteArray bytes = FileBytes(folder + QLatin1Char('/') + file);
    for (const Ex01Table &t : Ex01Tables(folder)) {
        if (t.file != file)
            continue;
        for (quint64 i = 0; i < t.count; ++i) {
            // Entries of 16 bytes follow a 32-byte table header, so entry 3 begins at data + 32 +
            // 48 = data + 80. Within an entry the size is at 8 and the flags at 12.
            const int at = int(t.data + 32 + 16 * qint64(i));
            // The whole flags word must be equal: asking for 1 doesn't find an entry with flags 5.
            if (ReadLe32(bytes, at + 12) == flags) {
                if (entryAt)
                    *entryAt = at;
                // An entry's place counts within its own table; adding the table's first chunk
                // gives the number in the image, from which callers work out a sector.
                return qint64(t.first + i);
            }
        }
    }
    return -1;
}

// The offset of the AFF segment named `name` (-1: none), walked by the
// segments' lengths and trailers.
qint64 AffSegmentAt(const QString &path, const QByteArray &name)
{
    const QByteArray file = FileBytes(path);
    // Numbers in AFF headers are big-endian, unlike those of EWF and Ex01.
    auto be32 = [&](qint64 at) {
        quint32 v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | quint8(file.at(int(at) + i));
        return v;
    };
    // The 8-byte file signature is skipped. Each segment then starts with a 16-byte header: its
    // magic, the name's length, the data's length and an argument.
    for (qint64 at = 8; at + 16 <= file.size();) {
        const quint32 nameBytes = be32(at + 4), dataBytes = be32(at + 8);
        if (file.mid(int(at) + 16, int(nameBytes)) == name)
            return at;
        // The 8 bytes of a trailer are stepped over only when its magic is there. A segment
        // "page10" with 100 bytes of data takes 16 + 6 + 100 + 8 = 130 bytes.
        at += 16 + nameBytes + dataBytes + (file.mid(int(at + 16 + nameBytes + dataBytes), 4) == QByteArray("ATT\0", 4) ? 8 : 0);
    }
    return -1;
}

// An AFF file of the given segments (name, argument, data), each with its trailer.
QByteArray AffImage(const QList<std::tuple<QByteArray, quint32, QByteArray>> &segments)
{
    // The explicit lengths here and below keep the closing NUL, which is part of each magic and
    // would be lost if the literal were taken as a C string.
    QByteArray out("AFF10\r\n\0", 8);
    for (const auto &[name, argument, data] : segments) {
        out += QByteArray("AFF\0", 4) + Be32(quint32(name.size())) + Be32(quint32(data.size())) + Be32(argument) + name
               + data;
        // The trailer gives the length of the whole segment, itself included: "pagesize" without
        // data gives 16 + 8 + 0 + 8 = 32.
        out += QByteArray("ATT\0", 4) + Be32(quint32(16 + name.size() + data.size() + 8));
    }
    return out;
}

struct ReadOutcome {
    QByteArray sha256;
    // Counted in requests of up to kRequest bytes, not in sectors or chunks, which is why
    // damagedImages can compare it with the parser's own count.
    int failed = 0;
    // Stays 0 when ReadWhole is given no source to compare with.
    int wrong = 0; // reads that said success with other bytes, or failed without zeros
};

// All of `bytes` through the dispatcher in kRequest pieces, checked piece by
// piece against `source` when given.
ReadOutcome ReadWhole(qint64 bytes, const QByteArray &source = {})
{
    ReadOutcome outcome;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(int(kRequest), 0);
    for (qint64 at = 0; at < bytes; at += kRequest) {
        // The buffer is refilled before each read, so a read that leaves bytes untouched shows up
        // as A5 and can't pass with the bytes of the read before.
        buffer.fill('\xA5');
        // 48 MiB is 1638 whole requests and a last one of 12288 bytes.
        const quint32 want = quint32(qMin<qint64>(kRequest, bytes - at));
        const bool ok = ReadWriteSectors(1, 0x80, at / 512, buffer.data(), want) != 0;
        const QByteArray got = buffer.left(int(want));
        if (!ok)
            ++outcome.failed;
        if (!source.isEmpty()) {
            const QByteArray expected = source.mid(int(at), int(want));
            // A failed read has to hand back zeros for its whole length, even when only one of its
            // chunks is damaged.
            if (ok ? got != expected : got != QByteArray(int(want), 0))
                ++outcome.wrong;
        }
        // Failed pieces go into the sum as well, so it covers the whole range and equals the
        // disk's sum only if every byte came back right.
        hash.addData(got);
    }
    outcome.sha256 = hash.result().toHex();
    return outcome;
}

using Damage = std::function<bool(const QString &folder)>;

} // namespace

// QFETCH and addColumn carry values as QVariant, which needs the std::function type declared to
// the meta-type system. The macro has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Damage)

class TestForensicImage : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Lies inside m_dir, so the images are deleted together with the temporary folder when the
    // test object goes.
    QString m_fixture;
    // The whole raw disk is held in memory; the tests only read it, some of them from several
    // threads at once.
    QByteArray m_disk;
    QHash<qint64, QByteArray> m_diskSums; // of its first N bytes, each N summed once

    // The sum is kept from one data row to the next, since QtTest runs all rows on the same
    // object. The rows ask for 48 or 12 MiB, so two sums serve them all.
    QByteArray DiskSum(qint64 bytes)
    {
        if (!m_diskSums.contains(bytes))
            m_diskSums.insert(bytes, QCryptographicHash::hash(m_disk.left(int(bytes)), QCryptographicHash::Sha256).toHex());
        return m_diskSums.value(bytes);
    }

    QString Fixture(const QString &name) const { return m_fixture + QLatin1Char('/') + name; }

    // The image at `path` opened and named by gApp.ImageFilePath.
    bool Load(const QString &path)
    {
        // The path is set after the opening and whatever its result. Tests that expect a failed
        // opening still need the dispatcher to be asked for this image, to see that its reads
        // fail.
        const bool opened = OpenProgramImage(path);
        gApp.ImageFilePath = ProgramImageParser().ImagePath;
        return opened;
    }

private slots:
    // QtTest runs this once before all tests. A skip or a failure here keeps the test functions
    // from running at all.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_fixture = m_dir.filePath(QStringLiteral("images"));
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_forensic_images.sh"), {m_fixture}, 300000, &error)) {
            // A machine without the imaging tools skips the tests; any other error of the script
            // counts as a failure.
            if (error.contains(QLatin1String("command not found")) || error.contains(QLatin1String("No such file")))
                QSKIP(qPrintable(error));
            QFAIL(qPrintable(error));
        }
        m_disk = FileBytes(Fixture(QStringLiteral("disk.raw")));
        // The size is checked before the sum, so a disk that is missing or short is reported as
        // such and not as a wrong hash.
        QCOMPARE(m_disk.size(), 48 * 1024 * 1024);
        // Compares the disk as read here with the sum the script wrote; trimmed() drops the
        // newline at the end of that file.
        QCOMPARE(QCryptographicHash::hash(m_disk, QCryptographicHash::Sha256).toHex(),
                 FileBytes(Fixture(QStringLiteral("disk.sha256"))).trimmed());
        InstallProgramImageParser();
    }

    // QtTest calls this after each data row, also after a failed one. The parser and gApp are
    // shared by the whole process, so an image, a mode or a stop request left behind would reach
    // the next row.
    void cleanup()
    {
        gApp.ImageFilePath.clear();
        gApp.ImageFileMode = 0;
        gApp.ScanStopRequested = 0;
        ProgramImageParser().FreeReadTables();
        ProgramImageParser().Reset();
    }

    void cleanupTestCase() { SetForensicImageSource(nullptr); }

    void everySectorIsTheDisks_data()
    {
        QTest::addColumn<QString>("file");
        // The ImageType codes as the rows use them: 1 for E01 and S01, 2 for numbered raw files, 3
        // for AFF, 5 for .img, 6 for .bin and 7 for Ex01.
        QTest::addColumn<int>("type");
        // The number of files in the set, the same whichever of them is opened.
        QTest::addColumn<int>("members");
        // Images of 12 hold just the first 12 MiB of the disk and are compared with that much of
        // it.
        QTest::addColumn<int>("mebibytes");
        const struct {
            const char *file;
            int type, members, mebibytes;
        } rows[] = {
            {"enc5.E01", 1, 1, 48},      {"enc6.E01", 1, 1, 48},   {"enc7.E01", 1, 1, 48},
            {"ftk.E01", 1, 1, 48},       {"linen6.E01", 1, 1, 48}, {"ewf.e01", 1, 1, 48},
            {"ewfx.e01", 1, 1, 48},      {"smart.s01", 1, 1, 48},  {"b16.E01", 1, 1, 48},
            {"b128.E01", 1, 1, 48},      {"p4096.E01", 1, 1, 48},  {"set.E01", 1, 3, 48},
            {"set.E02", 1, 3, 48},       {"set.E03", 1, 3, 48},    {"smartset.s01", 1, 25, 48},
            {"smartset.s13", 1, 25, 48}, {"smartset.s25", 1, 25, 48}, {"plain.E01", 1, 7, 12},
            {"plain.E04", 1, 7, 12},     {"plain.E07", 1, 7, 12},  {"case.001", 2, 3, 48},
            {"case.002", 2, 3, 48},      {"case.003", 2, 3, 48},   {"odd.003", 2, 4, 48},
            {"disk.img", 5, 1, 48},      {"disk.bin", 6, 1, 48},
            // AFF by affconvert: zlib, -X9, LZMA, 1 MiB pages, stored; a
            // set of stored 1 MiB pages opened from its first, a middle
            // and its last file ("imagesize" only in the last).
            {"aff/zlib.aff", 3, 1, 48},  {"aff/best.aff", 3, 1, 48}, {"aff/lzma.aff", 3, 1, 48},
            {"aff/small.aff", 3, 1, 48}, {"aff/stored.aff", 3, 1, 12},
            {"aff/split.afd/file_000.aff", 3, 6, 12}, {"aff/split.afd/file_002.aff", 3, 6, 12},
            {"aff/split.afd/file_005.aff", 3, 6, 12},
            // Ex01 by make_ex01.py: one file; a set from each member (the
            // last one named without a number); a bzip2 set of 128-sector chunks.
            {"ex01/one.Ex01", 7, 1, 48}, {"ex01/set.Ex01", 7, 3, 48}, {"ex01/set.Ex02", 7, 3, 48},
            {"ex01/set.last", 7, 3, 48}, {"ex01/bz.Ex02", 7, 2, 48},
        };
        for (const auto &r : rows)
            QTest::newRow(r.file) << QString::fromLatin1(r.file) << r.type << r.members << r.mebibytes;
    }
    void everySectorIsTheDisks()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        QFETCH(int, members);
        QFETCH(int, mebibytes);
        QVERIFY(Load(Fixture(file)));
        ForensicImageParser &parser = ProgramImageParser();
        QCOMPARE(parser.ImageType, type);
        QCOMPARE(parser.Members().size(), members);
        // The count alone wouldn't show a gap: rawFragments expects a set with a missing fragment
        // to keep its full count.
        QVERIFY(!parser.Members().contains(QString()));
        const qint64 bytes = qint64(mebibytes) * 1024 * 1024;
        QCOMPARE(parser.MediaSize, bytes);
        QVERIFY(Engines().IsImageLoaded());
        const ReadOutcome read = ReadWhole(bytes);
        // Checked before the sum, so that a sum that differs afterwards means reads that reported
        // success with wrong bytes.
        QCOMPARE(read.failed, 0);
        QCOMPARE(read.sha256, DiskSum(bytes));
        QCOMPARE(parser.FailedReads(), quint64(0));
        // Past the end: zeros, and the read succeeds.
        QByteArray tail(4096, '\x5A');
        // Eight sectors from 4 before the end: for 48 MiB the image has 98304 sectors and the read
        // starts at 98300. Its first 2048 bytes are the disk's last. An image of 12 MiB must give
        // zeros behind them too, although the disk itself goes on there.
        QVERIFY(ReadWriteSectors(1, 0x80, bytes / 512 - 4, tail.data(), 4096));
        QCOMPARE(tail.left(2048), m_disk.mid(int(bytes) - 2048, 2048));
        QCOMPARE(tail.mid(2048), QByteArray(2048, 0));
    }

    // The geometry of the volume section, not 64 x 512: a chunk's worth
    // read at its borders.
    void chunkGeometryComesFromTheImage_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<quint32>("sectorsPerChunk");
        QTest::addColumn<quint32>("bytesPerSector");
        QTest::newRow("16 sectors") << "b16.E01" << 16u << 512u;
        QTest::newRow("128 sectors") << "b128.E01" << 128u << 512u;
        QTest::newRow("4096-byte sectors") << "p4096.E01" << 64u << 4096u;
        QTest::newRow("S01") << "smart.s01" << 64u << 512u;
    }
    void chunkGeometryComesFromTheImage()
    {
        QFETCH(QString, file);
        QFETCH(quint32, sectorsPerChunk);
        QFETCH(quint32, bytesPerSector);
        QVERIFY(Load(Fixture(file)));
        // Only the bytes per chunk are compared, not how they are divided: 64 sectors of 4096
        // bytes and 512 sectors of 512 bytes both make 262144.
        QCOMPARE(ProgramImageParser().Geometry().sectorsPerChunk * ProgramImageParser().Geometry().bytesPerSector,
                 sectorsPerChunk * bytesPerSector);
        QCOMPARE(ProgramImageParser().IsS01(), file.endsWith(QLatin1String("s01")));
        // 16 sectors from 4 before the 40 MiB border (random bytes after it).
        const qint64 lba = 40 * 2048 - 4;
        QByteArray got(16 * 512, 0);
        QVERIFY(ReadWriteSectors(1, 0x80, lba, got.data(), quint32(got.size())));
        QCOMPARE(got, m_disk.mid(int(lba * 512), got.size()));
    }

    // 16 sectors from 4 before the last chunk of a segment's tables: the
    // read goes on in the next segment's first table.
    void readAcrossSegmentEnds_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("E01 set") << "set.E01" << "set.E03";
        QTest::newRow("S01 set") << "smartset.s01" << "smartset.s02";
        QTest::newRow("stored chunks") << "plain.E01" << "plain.E01";
    }
    void readAcrossSegmentEnds()
    {
        QFETCH(QString, first);
        QFETCH(QString, chosen);
        const QString path = Fixture(first);
        // The counts of the first segment's tables add up to the number of its chunks, which is
        // also the number of the first chunk in the next segment.
        quint64 chunks = 0;
        for (const qint64 table : Sections(path, "table"))
            chunks += ReadLe32(FileBytes(path, table + 76, 4), 0);
        // A walk that found no table leaves 0 here and would give a negative sector below.
        QVERIFY(chunks > 1);
        QVERIFY(Load(Fixture(chosen)));
        // The geometry is known only once the image is open, so this has to follow Load.
        const quint64 sectorsPerChunk = ProgramImageParser().Geometry().sectorsPerChunk;
        // With 1000 chunks of 64 sectors this is 63996: the read takes 4 sectors of chunk 999 and
        // 12 of chunk 1000, which the next segment holds.
        const qint64 lba = qint64(chunks * sectorsPerChunk) - 4;
        QByteArray got(16 * 512, 0);
        QVERIFY(ReadWriteSectors(1, 0x80, lba, got.data(), quint32(got.size())));
        QCOMPARE(got, m_disk.mid(int(lba * 512), got.size()));
    }

    // The formats' own cases: each read gives the disk's bytes.
    void formatEdgeCases_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<qint64>("lba");
        QTest::addColumn<int>("sectors");
        const QString ex01 = Fixture(QStringLiteral("ex01"));
        // Turns the first chunk with these flags into its first sector. A -1 is passed on
        // unmultiplied, so that the test can tell that the fixture has no such chunk.
        auto chunkWith = [&](const char *file, quint32 flags, qint64 sectorsPerChunk) {
            const qint64 chunk = Ex01ChunkWithFlags(ex01, QLatin1String(file), flags);
            return chunk < 0 ? qint64(-1) : chunk * sectorsPerChunk;
        };
        QTest::newRow("Ex01 stored, its size counting the checksum (flags 2, 32772)")
            << "ex01/one.Ex01" << chunkWith("one.Ex01", 2, 64) << 64;
        // 32768 is the bare 64 x 512 bytes of a chunk, and the 32772 of the row above has the 4
        // bytes of the checksum added. The reader has to take both sizes for the same amount of
        // data.
        QTest::newRow("Ex01 stored, its size without the checksum (flags 2, 32768)")
            << "ex01/set.Ex01" << chunkWith("set.Ex01", 2, 64) << 64;
        QTest::newRow("Ex01 compressed (flags 1)") << "ex01/one.Ex01" << chunkWith("one.Ex01", 1, 64) << 64;
        QTest::newRow("Ex01 pattern (flags 5)") << "ex01/one.Ex01" << chunkWith("one.Ex01", 5, 64) << 64;
        QTest::newRow("Ex01 stored without a checksum (flags 0), 128 sectors")
            << "ex01/bz.Ex01" << chunkWith("bz.Ex01", 0, 128) << 128;
        // The chunk is looked up in bz.Ex01 while bz.Ex02 is the file opened, so the read also
        // needs the set's other member to be found.
        QTest::newRow("Ex01 bzip2, 128 sectors") << "ex01/bz.Ex02" << chunkWith("bz.Ex01", 1, 128) << 128;
        // Sector 12796: 4 sectors of chunk 199, then 12 of chunk 200.
        QTest::newRow("Ex01 second chunk the next table's first") << "ex01/one.Ex01" << qint64(200 * 64 - 4) << 16;
        QTest::newRow("Ex01 second chunk the next segment's first") << "ex01/set.last" << qint64(512 * 64 - 4) << 16;
        // 16 MiB are 32768 sectors, so this read starts exactly at page 1, where the offset within
        // the page is 0 again.
        QTest::newRow("AFF sector 32768 of 16 MiB pages: page 1 at 0") << "aff/zlib.aff" << qint64(32768) << 16;
        QTest::newRow("AFF compressed page, then a zero page") << "aff/zlib.aff" << qint64(32768 - 4) << 16;
        QTest::newRow("AFF LZMA page, then a zero page") << "aff/lzma.aff" << qint64(32768 - 4) << 16;
        // With pages of 1 MiB, or 2048 sectors, the read starts at 4092 and takes 4 sectors of
        // page 1 and 12 of page 2.
        QTest::newRow("AFF compressed page, then a stored one") << "aff/small.aff" << qint64(2 * 2048 - 4) << 16;
        QTest::newRow("AFF stored page, then a compressed one") << "aff/small.aff" << qint64(5 * 2048 - 4) << 16;
        // Starts in the last 4 sectors of page 3, which belongs to a file before the chosen one.
        QTest::newRow("AFF set chosen at a file whose first page is 4, across files")
            << "aff/split.afd/file_002.aff" << qint64(4 * 2048 - 4) << 16;
    }
    void formatEdgeCases()
    {
        QFETCH(QString, file);
        QFETCH(qint64, lba);
        QFETCH(int, sectors);
        // Without this check a -1 from the data function would be read as a sector number.
        QVERIFY2(lba >= 0, "the fixture holds no such chunk");
        QVERIFY(Load(Fixture(file)));
        QByteArray got(sectors * 512, '\x33');
        QVERIFY(ReadWriteSectors(1, 0x80, lba, got.data(), quint32(got.size())));
        QCOMPARE(got, m_disk.mid(int(lba * 512), got.size()));
    }

    // The MD5 an Ex01 set carries is the disk's (what the reader gives back is
    // checked against the disk itself above).
    void ex01DigestIsTheDisks()
    {
        // The last file of each set, since the digest is looked for from the end of the file
        // backwards.
        for (const char *last : {"ex01/one.Ex01", "ex01/set.last", "ex01/bz.Ex02"}) {
            const QByteArray file = FileBytes(Fixture(QLatin1String(last)));
            QByteArray md5;
            // Ex01 descriptors take 64 bytes and stand behind their data, so the file ends with
            // one. The walk goes back from there and stays behind the 32-byte file header.
            for (qint64 at = file.size() - 64; at >= 32 && md5.isEmpty();) {
                const qint64 size = qint64(ReadLe32(file, int(at) + 16));
                // Section type 8 holds the MD5. Its data ends where the descriptor begins, so the
                // digest is the first 16 bytes at at - size.
                if (ReadLe32(file, int(at)) == 8)
                    md5 = file.mid(int(at - size), 16);
                const qint64 previous = qint64(ReadLe32(file, int(at) + 8));
                // The first section has no previous one and gives 0. Requiring the offset to fall
                // each time keeps the walk from circling.
                if (previous == 0 || previous >= at)
                    break;
                at = previous;
            }
            // If no digest was found, md5 is still empty and the comparison fails.
            QCOMPARE(md5.toHex(), QCryptographicHash::hash(m_disk, QCryptographicHash::Md5).toHex());
        }
    }

    // A disk or a volume by the first page of an AFF file.
    void affLayout_data()
    {
        QTest::addColumn<QByteArray>("image"); // empty: the fixture's zlib.aff
        QTest::addColumn<int>("layout");
        // Builds the smallest image the layout check can work on: a page size, kept in the
        // segment's argument with no data, and page 0, stored (flags 0) or zlib-packed (flags 1).
        auto onePage = [](const QByteArray &page, quint32 flags = 0) {
            QByteArray data = page;
            if (flags == 1) {
                uLongf packed = compressBound(uLong(page.size()));
                // compress2 needs room for the worst case and then sets `packed` to the length it
                // used, to which the data is cut.
                data.resize(int(packed));
                compress2(reinterpret_cast<Bytef *>(data.data()), &packed,
                          reinterpret_cast<const Bytef *>(page.constData()), uLong(page.size()), 6);
                data.truncate(int(packed));
            }
            return AffImage({{"pagesize", 4096, {}}, {"page0", flags, data}});
        };
        // A page of zeros with the given bytes laid over it. Each part replaces as many bytes as
        // it has, so the page stays at 4096.
        auto sector = [](std::initializer_list<std::pair<int, QByteArray>> parts, bool signature) {
            QByteArray page(4096, 0);
            for (const auto &[at, bytes] : parts)
                page.replace(at, bytes.size(), bytes);
            // The 55 AA that closes a boot sector, at 510 and 511.
            if (signature)
                page.replace(510, 2, QByteArray("\x55\xAA", 2));
            return page;
        };
        QTest::newRow("the fixture's disk (MBR, FAT32 type 0C)") << QByteArray() << 6;
        // The partition table starts at 446 with entries of 16 bytes and the type at 4 in each, so
        // this sets the type of the second entry, at 466, and leaves the first one empty. The
        // result 6 stands for a disk, 7 for a volume.
        QTest::newRow("MBR with type 07, zlib page") << onePage(sector({{446 + 16 + 4, "\x07"}}, true), 1) << 6;
        QTest::newRow("NTFS boot sector") << onePage(sector({{3, "NTFS    "}}, true)) << 7;
        QTest::newRow("NXSB without 55 AA") << onePage(sector({{32, "NXSB"}}, false)) << 6;
        // The type byte written is 0, the same as the page's fill, so besides the 55 AA the "EFI
        // PART" at byte 512 is the only mark of a disk.
        QTest::newRow("GPT behind a protective MBR")
            << onePage(sector({{446 + 4, QByteArray("\x00", 1)}, {512, "EFI PART"}}, true)) << 6;
        // A page with flags 51 carries no bytes of its own, just its length of 4096 as a
        // big-endian number. With nothing in it that marks a disk, the answer is 7.
        QTest::newRow("a zero page") << AffImage({{"pagesize", 4096, {}}, {"page0", 51, Be32(4096)}}) << 7;
        QTest::newRow("no page") << AffImage({{"pagesize", 4096, {}}}) << 7;
        // The page comes without a "pagesize" segment before it, and the answer falls back to 7
        // here as well.
        QTest::newRow("no page size before the page") << AffImage({{"page0", 0, QByteArray(4096, 0)}}) << 7;
    }
    void affLayout()
    {
        QFETCH(QByteArray, image);
        QFETCH(int, layout);
        QTemporaryDir folder;
        QString path = Fixture(QStringLiteral("aff/zlib.aff"));
        if (!image.isEmpty()) {
            path = folder.filePath(QStringLiteral("x.aff"));
            QVERIFY(WriteAt(path, 0, image));
        }
        // A static call on a path: no image is opened and the program's parser isn't touched.
        QCOMPARE(ForensicImageParser::DetectAffImageLayout(path), layout);
    }

    // Numbers 1 to 99 are two digits; letters go on from 100 with 26 x 26 = 676 names for each
    // first letter. EZZ is 100 + 675 = 775 and FAA is 776. For E the first letter runs through 22
    // letters up to Z, so ZZZ is 99 + 22 x 676 = 14971; for S it is 8 letters and 99 + 8 x 676 =
    // 5507. 0 means that the name isn't a segment of the series.
    void segmentNumbers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<char>("series");
        QTest::addColumn<quint32>("number");
        const struct {
            const char *name;
            char series;
            quint32 number;
        } rows[] = {{"x.E01", 'E', 1},    {"x.e99", 'E', 99},   {"x.EAA", 'E', 100},  {"x.EBA", 'E', 126},
                    {"x.EZZ", 'E', 775},  {"x.FAA", 'E', 776},  {"x.ZZZ", 'E', 14971}, {"x.E100", 'E', 100},
                    {"x.S01", 'S', 1},    {"x.saa", 'S', 100},  {"x.ZZZ", 'S', 5507}, {"x.S100", 'S', 100},
                    {"x.E00", 'E', 0},    {"x.E1", 'E', 0},     {"x.DAA", 'E', 0},    {"x.Ex01", 'E', 0},
                    {"x.S01", 'E', 0},    {"noextension", 'E', 0}};
        for (const auto &r : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(r.name)).arg(QLatin1Char(r.series))))
                << QString::fromLatin1(r.name) << r.series << r.number;
    }
    void segmentNumbers()
    {
        QFETCH(QString, name);
        QFETCH(char, series);
        QFETCH(quint32, number);
        QCOMPARE(ForensicImageParser::SegmentNumberFromExtension(QStringLiteral("/some/folder/") + name, series),
                 number);
    }

    // Raw fragments made here: four of 1000 sectors whose every sector
    // holds its own number.
    void rawFragments_data()
    {
        QTest::addColumn<QStringList>("names");   // the fragments, in order
        QTest::addColumn<QStringList>("strays");  // files of the folder that are no fragments
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("fragmentBytes"); // of the first; the rest 1000 sectors
        // Counted from 1, so that 0 can mean that none is missing.
        QTest::addColumn<int>("missing");       // fragment left out, 0 none
        const QStringList four{"case.001", "case.002", "case.003", "case.004"};
        QTest::newRow("case.001 to .004") << four << QStringList{"case.001.bak", "case.bak"} << "case.002" << 2
                                          << 512000 << 0;
        QTest::newRow("names of either case") << QStringList{"CASE.001", "case.002", "Case.003"} << QStringList{}
                                              << "case.002" << 2 << 512000 << 0;
        QTest::newRow("a missing middle fragment") << four << QStringList{} << "case.001" << 2 << 512000 << 3;
        // With a first file of 100 bytes, sector 0 already lies in two files.
        QTest::newRow("a first fragment under a sector") << four << QStringList{} << "case.004" << 2 << 100 << 0;
        // 500100 bytes are 976 sectors and 388 bytes, so sector 976 has 388 bytes in the first
        // file and 124 in the second.
        QTest::newRow("split by bytes, not sectors") << four << QStringList{} << "case.001" << 2 << 500100 << 0;
        // The fragments are listed in the order of their contents: the bytes of disk.IMG2 come
        // before those of disk.img, although disk.img is the file opened.
        QTest::newRow("img and IMG2") << QStringList{"disk.IMG2", "disk.img"} << QStringList{"disk.bin"}
                                      << "disk.img" << 5 << 512000 << 0;
        QTest::newRow("one bin") << QStringList{"disk.bin"} << QStringList{"disk.img"} << "disk.bin" << 6 << 512000
                                 << 0;
    }
    void rawFragments()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, strays);
        QFETCH(QString, chosen);
        QFETCH(int, type);
        QFETCH(int, fragmentBytes);
        QFETCH(int, missing);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QByteArray image;
        for (int n = 0; n < 4000; ++n) {
            // The low byte of the number fills the sector and the full number stands in its first
            // 4 bytes, so a sector from a wrong place or a read shifted by some bytes can't match.
            QByteArray sector(512, char(n & 0xFF));
            sector.replace(0, 4, Le32(quint32(n)));
            image += sector;
        }
        // Fragment sizes: the first as the row says, the others 1000 sectors.
        QList<int> starts{0};
        for (int i = 0; i < names.size(); ++i)
            starts << starts.last() + (i == 0 ? fragmentBytes : 512000);
        image.truncate(starts.last());
        for (int i = 0; i < names.size(); ++i) {
            // The file isn't written but keeps its range in `starts`, so the fragments after it
            // stay at their places in the image.
            if (i + 1 == missing)
                continue;
            QFile f(folder.filePath(names.at(i)));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(image.mid(starts.at(i), starts.at(i + 1) - starts.at(i)));
        }
        for (const QString &stray : strays) {
            QFile f(folder.filePath(stray));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        }
        QVERIFY(Load(folder.filePath(chosen)));
        QCOMPARE(ProgramImageParser().ImageType, type);
        // A missing fragment counts as a member and, in the next line, with its full size.
        QCOMPARE(ProgramImageParser().Members().size(), names.size());
        QCOMPARE(ProgramImageParser().MediaSize, qint64(image.size()));
        // Reads cross fragment ends; a missing fragment gives zeros and a failure.
        QByteArray expected = image;
        if (missing)
            expected.replace(starts.at(missing - 1), starts.at(missing) - starts.at(missing - 1),
                             QByteArray(starts.at(missing) - starts.at(missing - 1), 0));
        // The reads take 8 sectors: at the start, over the ends at sectors 1000 and 2000 of evenly
        // split sets, inside the third fragment and near sector 4000. For the shorter images the
        // later ones run past the end.
        for (const qint64 lba : {qint64(0), qint64(996), qint64(1996), qint64(2500), qint64(3990)}) {
            QByteArray got(8 * 512, '\x77');
            const bool ok = ReadWriteSectors(1, 0x80, lba, got.data(), quint32(got.size())) != 0;
            const qint64 from = lba * 512;
            QByteArray want = expected.mid(int(from), got.size());
            // Where the image ends inside the read, or before it, the rest has to be zeros; mid()
            // gives nothing from a start past the end.
            want += QByteArray(got.size() - want.size(), 0);
            // The two ranges overlap when each starts before the other ends. With fragment 3
            // missing, sectors 2000 to 2999 are gone, so the reads at 1996 and 2500 are the ones
            // that fail.
            const bool touchesMissing = missing && from < starts.at(missing) && from + got.size() > starts.at(missing - 1);
            QCOMPARE(ok, !touchesMissing);
            // The dispatcher zeroes a failed read; the reader itself keeps
            // the bytes it had.
            QCOMPARE(got, ok ? want : QByteArray(got.size(), 0));
            // The same read past the dispatcher. With fragment 3 missing, the read at 1996 fails,
            // yet the reader delivers the 4 sectors of fragment 2 and zeros after them, where the
            // dispatcher gave zeros throughout.
            QCOMPARE(ProgramImageParser().ReadSectors(gApp.ImageFilePath, quint64(lba), got.data(), quint32(got.size())),
                     ok);
            QCOMPARE(got, want);
        }
    }

    void zlibStreams()
    {
        // 100000 bytes of a short pattern pack into about 200 bytes.
        QByteArray plain;
        while (plain.size() < 100000)
            plain += "forensic ";
        plain.truncate(100000);
        uLongf packedSize = compressBound(uLong(plain.size()));
        QByteArray packed(int(packedSize), 0);
        QCOMPARE(compress2(reinterpret_cast<Bytef *>(packed.data()), &packedSize,
                           reinterpret_cast<const Bytef *>(plain.constData()), uLong(plain.size()), 9),
                 Z_OK);
        packed.truncate(int(packedSize));
        // Makes sure that the output is at least 250 times the input, so the calls below can't
        // succeed with a buffer sized by the packed length.
        QVERIFY(packed.size() < 400);
        QByteArray out;
        QCOMPARE(ZlibDecompress(packed.constData(), size_t(packed.size()), 1 << 20, out), ZlibOutcome::Complete);
        QCOMPARE(out, plain);
        // Running into the limit isn't an error: the outcome is Full and the output is exactly the
        // first 4096 bytes. It also shows that each call replaces what `out` held.
        QCOMPARE(ZlibDecompress(packed.constData(), size_t(packed.size()), 4096, out), ZlibOutcome::Full);
        QCOMPARE(out, plain.left(4096));
        // A zlib stream ends with a 4-byte checksum, so taking 10 bytes off also cuts into the
        // packed data.
        QCOMPARE(ZlibDecompress(packed.constData(), size_t(packed.size() - 10), 1 << 20, out), ZlibOutcome::CutShort);
        QVERIFY(out.size() < plain.size());
        QByteArray damaged = packed;
        // The first byte names the compression method; 0 is none that zlib knows, so the stream is
        // refused before it gives any output.
        damaged[0] = '\0';
        QCOMPARE(ZlibDecompress(damaged.constData(), size_t(damaged.size()), 1 << 20, out), ZlibOutcome::Damaged);
        QVERIFY(out.isEmpty());
    }

    // Scan, preview and saving threads read at once: each gets its own bytes.
    void readsFromManyThreads_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("E01 set") << "set.E02";
        QTest::newRow("Ex01 set") << "ex01/set.Ex02";
        QTest::newRow("AFF, 1 MiB pages") << "aff/small.aff";
        QTest::newRow("split DD") << "odd.001";
    }
    void readsFromManyThreads()
    {
        QFETCH(QString, file);
        QVERIFY(Load(Fixture(file)));
        // The threads only count their mismatches; the check itself is made once, on the test's
        // own thread, after all of them have ended.
        std::atomic<int> wrong{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([this, t, &wrong] {
                // Each thread has its own buffer; the loaded image and m_disk, which is only read,
                // are what they share.
                QByteArray got(7 * 512, 0);
                // Interleaved strides, so that the threads meet in the same chunks.
                for (qint64 lba = t * 7; lba + 7 <= m_disk.size() / 512; lba += 4 * 7 * 13) {
                    if (!ReadWriteSectors(1, 0x80, lba, got.data(), quint32(got.size()))
                        || got != m_disk.mid(int(lba * 512), got.size()))
                        ++wrong;
                }
            });
        }
        // The join has to come before the count is read, and before `wrong`, which the threads
        // hold by reference, goes out of scope.
        for (std::thread &thread : threads)
            thread.join();
        QCOMPARE(wrong.load(), 0);
    }

    // Opening a set reports its progress: a maximum of 100, then the share
    // of the image's chunks whose tables are read, up to all of them.
    // An AFF set counts its pages instead: a maximum of all of them, then
    // the pages recorded.
    void openingReportsProgress_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("type");
        // The least number of progress signals expected, not the exact one.
        QTest::addColumn<int>("steps");
        QTest::addColumn<qulonglong>("maximum");
        QTest::newRow("E01 set") << "set.E02" << 1 << 3 << 100ull;
        QTest::newRow("Ex01 set") << "ex01/set.Ex02" << 7 << 9 << 100ull;
        QTest::newRow("AFF set") << "aff/split.afd/file_001.aff" << 3 << 12 << 12ull;
    }
    void openingReportsProgress()
    {
        QFETCH(QString, file);
        QFETCH(int, type);
        QFETCH(int, steps);
        QFETCH(qulonglong, maximum);
        // A parser of its own, so neither gApp nor the program's parser takes part.
        ForensicImageParser parser;
        // The spies must be connected before OpenImage, which sends its signals while it runs.
        QSignalSpy maximumSpy(&parser, &ForensicImageParser::SetMaxProgress);
        QSignalSpy progress(&parser, &ForensicImageParser::SetProgress);
        parser.SetImage(type, Fixture(file));
        parser.OpenImage();
        QCOMPARE(maximumSpy.count(), 1);
        QCOMPARE(maximumSpy.first().first().toULongLong(), maximum);
        QVERIFY(progress.count() >= steps); // a table or page at a time
        // The last signal has to reach the maximum, or a progress bar would stop short of its end.
        QCOMPARE(progress.last().first().toULongLong(), maximum);
        // Equal values in a row are allowed, since several tables can fall within the same
        // percent.
        for (int i = 1; i < progress.count(); ++i)
            QVERIFY(progress.at(i).first().toULongLong() >= progress.at(i - 1).first().toULongLong());
    }

    // Kinds read elsewhere or not at all: no image, no reads.
    void kindsWithoutSectorReads_data()
    {
        QTest::addColumn<int>("type");
        // Tells whether the type is one read by sectors, not whether this file can be read as it:
        // 3 and 7 are such types and their reads fail here all the same.
        QTest::addColumn<bool>("sectorImage");
        QTest::newRow("none") << 0 << false;
        QTest::newRow("AFF") << 3 << true;
        QTest::newRow("unreadable") << 4 << false;
        QTest::newRow("Ex01") << 7 << true;
        QTest::newRow("logical") << 8 << false;
    }
    void kindsWithoutSectorReads()
    {
        QFETCH(int, type);
        QFETCH(bool, sectorImage);
        ForensicImageParser parser;
        // An E01 file is handed over under each of the other types, so the AFF and Ex01 readers
        // meet a file that isn't theirs.
        parser.SetImage(type, Fixture(QStringLiteral("enc6.E01")));
        parser.OpenImage();
        QCOMPARE(parser.IsSectorImageType(), sectorImage);
        QByteArray got(512, '\x11');
        QVERIFY(!parser.ReadSectors(parser.ImagePath, 0, got.data(), 512));
        // The buffer is zeroed by the parser itself here, without the dispatcher in between.
        QCOMPARE(got, QByteArray(512, 0));
    }

    // A stop asked before opening leaves the image without tables: reads
    // fail with zeros.
    void stopBeforeOpening_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("E01") << "enc6.E01";
        QTest::newRow("Ex01 set") << "ex01/set.Ex01";
        QTest::newRow("AFF") << "aff/zlib.aff";
        QTest::newRow("AFF set") << "aff/split.afd/file_000.aff";
    }
    void stopBeforeOpening()
    {
        QFETCH(QString, file);
        // The request has to be set before Load, since opening is what reads the tables.
        gApp.ScanStopRequested = 1;
        Load(Fixture(file));
        // Taken back before the read, so that the failure comes from the missing tables and not
        // from a stop still in force.
        gApp.ScanStopRequested = 0;
        QByteArray got(4096, '\x11');
        QVERIFY(!ReadWriteSectors(1, 0x80, 0, got.data(), 4096));
        QCOMPARE(got, QByteArray(4096, 0));
    }

    // A loaded image takes only reads for its own files: another image file
    // chosen afterwards is read as itself.
    void readsGoToTheImageTheyName()
    {
        QVERIFY(Load(Fixture(QStringLiteral("enc6.E01"))));
        // Only the path changes; enc6.E01 stays open in the parser and must not answer for the new
        // file.
        gApp.ImageFilePath = Fixture(QStringLiteral("case.002"));
        gApp.ImageFileMode = 1;
        QVERIFY(!Engines().IsImageLoaded());
        QByteArray got(4096, 0);
        QVERIFY(ReadWriteSectors(1, 0x80, 0, got.data(), 4096));
        // case.002 read on its own starts with the disk's bytes from 16 MiB on. Read as part of
        // its set, or answered by the loaded E01, sector 0 would give the start of the disk.
        QCOMPARE(got, m_disk.mid(16 * 1024 * 1024, 4096));
    }

    // Damaged copies of the fixture's images: every read that succeeds gives
    // the disk's bytes, every one that fails gives zeros, and the whole
    // image is read to its end.
    void damagedImages_data()
    {
        // The fixtures to copy, with their subfolder. The copies all land in one folder under
        // their bare names, which `chosen` and the damage functions use.
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("chosen");
        // Changes the copies in the given folder and returns false when it didn't find what it was
        // to change.
        QTest::addColumn<Damage>("damage");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("readsFail");
        const QStringList set{"set.E01", "set.E02", "set.E03"};
        const QStringList one{"enc6.E01"};
        auto at = [](const QString &folder, const QString &name) { return folder + QLatin1Char('/') + name; };
        QTest::newRow("a truncated middle segment")
            << set << "set.E01"
            << Damage([at](const QString &d) { return QFile::resize(at(d, "set.E02"), 1000000); }) << true << true;
        QTest::newRow("a missing middle segment")
            << set << "set.E03" << Damage([at](const QString &d) { return QFile::remove(at(d, "set.E02")); }) << true
            << true;
        QTest::newRow("a next offset pointing back")
            << one << "enc6.E01" << Damage([at](const QString &d) {
                   // The next offset stands 16 bytes into the descriptor. 13 is where the first
                   // section begins, so following it would lead round in a circle.
                   const QList<qint64> s = Sections(at(d, "enc6.E01"), "sectors");
                   return s.size() == 1 && WriteAt(at(d, "enc6.E01"), s.first() + 16, Le64(13));
               })
            << true << true;
        QTest::newRow("a next offset onto itself")
            << one << "enc6.E01" << Damage([at](const QString &d) {
                   const QList<qint64> s = Sections(at(d, "enc6.E01"), "sectors");
                   return s.size() == 1 && WriteAt(at(d, "enc6.E01"), s.first() + 16, Le64(quint64(s.first())));
               })
            << true << true;
        // The last column is false: in spite of the count, every read has to succeed with the
        // disk's bytes.
        QTest::newRow("a table count of 2^31")
            << one << "enc6.E01" << Damage([at](const QString &d) {
                   const QList<qint64> s = Sections(at(d, "enc6.E01"), "table");
                   return !s.isEmpty() && WriteAt(at(d, "enc6.E01"), s.first() + 76, Le32(0x80000000u));
               })
            << true << false;
        QTest::newRow("an oversize compressed length")
            << one << "enc6.E01" << Damage([at](const QString &d) {
                   // Entry 600 (random bytes of the FAT file) moved 40000 bytes on.
                   const QString path = at(d, "enc6.E01");
                   const QList<qint64> s = Sections(path, "table");
                   if (s.isEmpty())
                       return false;
                   // The entries begin 100 bytes after the section's start, behind the 76-byte
                   // descriptor and a 24-byte table header, and take 4 bytes each, so entry 600 is
                   // at 2500.
                   const qint64 entry = s.first() + 100 + 600 * 4;
                   // An entry holds just where its chunk starts, so moving entry 600 also moves
                   // the end of the chunk before it, which then appears 40000 bytes longer.
                   const quint32 value = ReadLe32(FileBytes(path, entry, 4), 0);
                   return WriteAt(path, entry, Le32(value + 40000));
               })
            << true << true;
        QTest::newRow("chunks inflating past their size")
            << QStringList{"b16.E01"} << "b16.E01" << Damage([at](const QString &d) {
                   // 16-sector chunks declared as 32-sector ones.
                   const QList<qint64> s = Sections(at(d, "b16.E01"), "volume");
                   return !s.isEmpty() && WriteAt(at(d, "b16.E01"), s.first() + 76 + 8, Le32(32));
               })
            << true << true;
        QTest::newRow("chunks of more than 128 MiB")
            << QStringList{"b16.E01"} << "b16.E01" << Damage([at](const QString &d) {
                   const QList<qint64> s = Sections(at(d, "b16.E01"), "volume");
                   // 65536 sectors of 4096 bytes make chunks of 256 MiB. The sectors per chunk are
                   // at 8 in the volume section's data and the bytes per sector at 12. Such an
                   // image must be refused on opening.
                   return !s.isEmpty() && WriteAt(at(d, "b16.E01"), s.first() + 76 + 8, Le32(65536))
                          && WriteAt(at(d, "b16.E01"), s.first() + 76 + 12, Le32(4096));
               })
            << false << true;
        // Layouts of other writers, not damage: a table without a base of
        // its own whose entries count from its "sectors" section, from that
        // section's descriptor (a first entry of 76) or from its data (0).
        auto unbased = [at](const QString &d, quint32 shift) {
            const QString path = at(d, "enc6.E01");
            const QList<qint64> s = Sections(path, "table");
            // The table's 8-byte base offset stands at 8 in its data, hence 76 + 8 = 84. With 0
            // there, the reader has to find the starting point by itself.
            if (s.isEmpty() || !WriteAt(path, s.first() + 84, Le64(0)))
                return false;
            const quint32 count = ReadLe32(FileBytes(path, s.first() + 76, 4), 0);
            QByteArray entries = FileBytes(path, s.first() + 100, qint64(count) * 4);
            for (quint32 i = 0; i < count; ++i) {
                const quint32 v = ReadLe32(entries, int(i * 4));
                // The top bit marks a compressed chunk and has to survive; only the lower 31 bits
                // are the offset. With a shift of 76 the entry 0x8000004C becomes 0x80000000.
                entries.replace(int(i * 4), 4, Le32((v & 0x80000000u) | ((v & 0x7FFFFFFFu) - shift)));
            }
            return WriteAt(path, s.first() + 100, entries);
        };
        QTest::newRow("entries from the sectors descriptor")
            << one << "enc6.E01" << Damage([unbased](const QString &d) { return unbased(d, 0); }) << true << false;
        QTest::newRow("entries from the sectors data")
            << one << "enc6.E01" << Damage([unbased](const QString &d) { return unbased(d, 76); }) << true << false;
        QTest::newRow("a truncated single file")
            << one << "enc6.E01" << Damage([at](const QString &d) { return QFile::resize(at(d, "enc6.E01"), 3000000); })
            << false << true;

        // Ex01 (make_ex01.py's tables in layout.txt; the copies keep its names).
        const QString ex01 = Fixture(QStringLiteral("ex01"));
        // Taken from the fixture itself: the copies are the same until they are damaged, so its
        // offsets hold for them too.
        const QList<Ex01Table> tables = Ex01Tables(ex01);
        // The last table listed for one.Ex01. If there is none, its descriptor stays 0 and the
        // damage functions return false, which fails the row.
        const Ex01Table last = tables.isEmpty() ? Ex01Table() : [&] {
            Ex01Table t;
            for (const Ex01Table &x : tables)
                if (x.file == QLatin1String("one.Ex01"))
                    t = x;
            return t;
        }();
        const QStringList oneEx01{"ex01/one.Ex01"};
        QTest::newRow("Ex01 previous offset onto itself")
            << oneEx01 << "one.Ex01" << Damage([at, last](const QString &d) {
                   // Ex01 sections are chained backwards, with the previous offset at 8 in the
                   // descriptor, so damage in the last table's descriptor cuts off the sections
                   // before it.
                   return last.descriptor > 0 && WriteAt(at(d, "one.Ex01"), last.descriptor + 8, Le64(quint64(last.descriptor)));
               })
            << true << true;
        QTest::newRow("Ex01 previous offset forward")
            << oneEx01 << "one.Ex01" << Damage([at, last](const QString &d) {
                   return last.descriptor > 0
                          && WriteAt(at(d, "one.Ex01"), last.descriptor + 8, Le64(quint64(last.descriptor) + 128));
               })
            << true << true;
        QTest::newRow("Ex01 table count of 2^31")
            << oneEx01 << "one.Ex01" << Damage([at, tables](const QString &d) {
                   return !tables.isEmpty() && WriteAt(at(d, "one.Ex01"), tables.first().data + 8, Le32(0x80000000u));
               })
            << true << false;
        // A field of the first entry with `flags` in one.Ex01 (8: its size, 12: its flags).
        auto entryField = [at, ex01](quint32 flags, int field, quint32 value) {
            // Captured by value, because the damage runs in the test function, after this data
            // function and its locals are gone.
            return Damage([=](const QString &d) {
                qint64 entry = -1;
                // The entry is looked up in the undamaged fixture and the write goes to the same
                // offset in the copy.
                return Ex01ChunkWithFlags(ex01, QStringLiteral("one.Ex01"), flags, &entry) >= 0
                       && WriteAt(at(d, "one.Ex01"), entry + field, Le32(value));
            });
        };
        // A chunk of one.Ex01 holds 64 x 512 = 32768 bytes, so a packed size of 40000 is more than
        // a chunk can need.
        QTest::newRow("Ex01 compressed size past the bound (40000)")
            << oneEx01 << "one.Ex01" << entryField(1, 8, 40000) << true << true;
        QTest::newRow("Ex01 stored size past the bound")
            << oneEx01 << "one.Ex01" << entryField(2, 8, 0x7FFFFFFFu) << true << true;
        QTest::newRow("Ex01 flags of an unknown kind (encrypted)")
            << oneEx01 << "one.Ex01" << entryField(2, 12, 3) << true << true;
        QTest::newRow("Ex01 a missing middle segment")
            << QStringList{"ex01/set.Ex01", "ex01/set.Ex02", "ex01/set.last"} << "set.last"
            << Damage([at](const QString &d) { return QFile::remove(at(d, "set.Ex02")); }) << true << true;
        // A last segment numbered 4,000,000,000: the gap is not walked to it.
        QTest::newRow("Ex01 a segment numbered far past the others")
            << QStringList{"ex01/set.Ex01", "ex01/set.Ex02", "ex01/set.last"} << "set.Ex01"
            << Damage([at](const QString &d) { return WriteAt(at(d, "set.last"), 12, Le32(4000000000u)); }) << true
            << true;
        // Another set's second segment (bz: bzip2, 128 sectors a chunk) in
        // its place: refused by its set identifier, its chunks not read.
        QTest::newRow("Ex01 a segment of another set")
            << QStringList{"ex01/set.Ex01", "ex01/bz.Ex02", "ex01/set.last"} << "set.Ex01"
            << Damage([at](const QString &d) { return QFile::rename(at(d, "bz.Ex02"), at(d, "set.Ex02")); }) << true
            << true;

        // AFF (small.aff: 48 pages of 1 MiB; lzma.aff: 3 of 16 MiB).
        const QStringList small{"aff/small.aff"};
        auto segment = [](const QString &path, const char *name) { return AffSegmentAt(path, name); };
        QTest::newRow("AFF trailer of length 0")
            << small << "small.aff" << Damage([at, segment](const QString &d) {
                   // The trailer after the segment's 16-byte header, 6-letter name and data.
                   const QString path = at(d, "small.aff");
                   // The data's length is read from the segment's header to find the trailer
                   // behind it; the trailer's own length stands 4 bytes in, after its magic.
                   const qint64 s = segment(path, "page10");
                   const QByteArray length = FileBytes(path, s + 8, 4);
                   const quint32 data = quint32(quint8(length[0])) << 24 | quint32(quint8(length[1])) << 16
                                        | quint32(quint8(length[2])) << 8 | quint32(quint8(length[3]));
                   return s > 0 && WriteAt(path, s + 16 + 6 + data + 4, Be32(0));
               })
            << true << true;
        QTest::newRow("AFF a page number twice")
            << small << "small.aff" << Damage([at, segment](const QString &d) {
                   const qint64 s = segment(at(d, "small.aff"), "page11");
                   // Both names have 6 letters, so all lengths still hold and only the number is
                   // wrong: page 10 is there twice and page 11 not at all.
                   return s > 0 && WriteAt(at(d, "small.aff"), s + 16, "page10");
               })
            << true << true;
        QTest::newRow("AFF data length past the end")
            << small << "small.aff" << Damage([at, segment](const QString &d) {
                   const qint64 s = segment(at(d, "small.aff"), "page20");
                   // The length of the data stands at 8 in the segment's header, as a big-endian
                   // number.
                   return s > 0 && WriteAt(at(d, "small.aff"), s + 8, Be32(0x7FFFFFF0u));
               })
            << true << true;
        QTest::newRow("AFF LZMA garbage")
            << QStringList{"aff/lzma.aff"} << "lzma.aff" << Damage([at, segment](const QString &d) {
                   const qint64 s = segment(at(d, "lzma.aff"), "page2");
                   // Skips the 16-byte segment header, the 5 letters of "page2" and the 13-byte
                   // LZMA header, so the header still reads well and decoding fails inside the
                   // stream.
                   return s > 0 && WriteAt(at(d, "lzma.aff"), s + 16 + 5 + 13, QByteArray(4096, '\x5A'));
               })
            << true << true;
        QTest::newRow("AFF a page of an unknown algorithm (bzip2)")
            << small << "small.aff" << Damage([at, segment](const QString &d) {
                   const qint64 s = segment(at(d, "small.aff"), "page1");
                   // The segment's argument, at 12, tells how its page is packed.
                   return s > 0 && WriteAt(at(d, "small.aff"), s + 12, Be32(0x11));
               })
            << true << true;
    }
    void damagedImages()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, chosen);
        QFETCH(Damage, damage);
        QFETCH(bool, opens);
        QFETCH(bool, readsFail);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        for (const QString &file : files)
            QVERIFY(QFile::copy(Fixture(file), folder.filePath(QFileInfo(file).fileName())));
        // A damage function that didn't find its place fails the row here; otherwise an undamaged
        // copy would be tested.
        QVERIFY(damage(folder.path()));
        QCOMPARE(Load(folder.filePath(chosen)), opens);
        if (!opens) {
            QByteArray got(4096, '\x11');
            QVERIFY(!ReadWriteSectors(1, 0x80, 0, got.data(), 4096));
            return;
        }
        // An image that lost its size to the damage may be shorter; reads
        // past it fail.
        QVERIFY(ProgramImageParser().MediaSize <= qint64(m_disk.size()));
        // Damage may cost part of the image, but a parser that gives up nearly all of it doesn't
        // pass.
        QVERIFY(ProgramImageParser().MediaSize >= qint64(m_disk.size()) / 3);
        // Reads to the end of the original disk, not of MediaSize, so a range lost from the
        // image's end is counted among the failed reads.
        const ReadOutcome read = ReadWhole(m_disk.size(), m_disk);
        QCOMPARE(read.wrong, 0);
        QCOMPARE(read.failed > 0, readsFail);
        // The parser has to count one failure for each failed request, however many damaged chunks
        // the request touches.
        QCOMPARE(ProgramImageParser().FailedReads(), quint64(read.failed));
    }
};

// Makes a main() with a QCoreApplication, so the tests run without a display. The .moc include
// below is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestForensicImage)
#include "tst_forensic_image.moc"
