// Sector reads of optical discs over disc images of the real tools: payload
// by track mode (against the bytes of the .bin), one command up to 50
// sectors and one per sector above, the read through the device node when
// the system refuses a command, cleared buffers on failure, UDF data held in
// a file entry, sector lists and the WAVE header against bchunk's files.
#include "FakeOpticalDrives.h"
#include "FixtureRun.h"

#include "core/GlobalApp.h"
#include "disk/OpticalDriveInfo.h"
#include "fs/optical/CDFilesys.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

// Returns an empty array when the file can't be opened or the seek fails, and fewer bytes than
// asked near the end of the file. A comparison with expected disc data then fails on size.
QByteArray FileBytes(const QString &path, qint64 offset, qint64 length)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return QByteArray();
    return f.read(length);
}

// Command blocks hold the sector address with its most significant byte first, so the bytes are
// put together by hand. The caller must make sure that four bytes exist from `at` on.
quint32 Big32(const QByteArray &b, int at)
{
    const auto *p = reinterpret_cast<const quint8 *>(b.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

} // namespace

// The test functions share one fixture directory and one drive record. Each function inserts its
// own image or fills in the record itself, and cleanup() takes the drive away again after each
// data row, so rows don't depend on each other.
class TestOpticalSectorRead : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Handed to each CDFilesys by address. Its SelectedDrive can point at m_drive, so both have to
    // outlive the reader.
    CCDInfo m_info;
    OpticalDriveRecord m_drive;
    // Borrowed pointer for looking at recorded commands and changing the layout. The device itself
    // goes away with gApp.OpticalDriveHandle, so this is valid only until cleanup().
    platform::DiscImageDevice *m_device = nullptr;

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    // Puts `image` in the drive handle, the selected drive of media class `mediaClass`.
    void Insert(const QString &image, quint8 mediaClass)
    {
        QString error;
        m_device = fakes::InsertDiscImage(Image(image), mediaClass, m_info, m_drive, &error);
        QVERIFY2(m_device, qPrintable(error));
    }

    // The first Form 1 or Form 2 sector of the video CD past its volume
    // descriptors.
    quint32 FormSector(bool form2) const
    {
        // The length is just an upper bound that takes in the whole image.
        const QByteArray bin = FileBytes(Image(QStringLiteral("vcd.bin")), 0, 1 << 30);
        // A raw sector has 12 sync bytes, 3 address bytes and the mode at byte 15, then a
        // subheader whose submode is byte 18 with bit 0x20 marking Form 2. For sector 16, which
        // starts at 37632, these are bytes 37647 and 37650.
        for (int s = 16; (s + 1) * 2352 <= bin.size(); ++s)
            if (bin[s * 2352 + 15] == 2 && bool(bin[s * 2352 + 18] & 0x20) == form2)
                return quint32(s);
        // The search starts at 16, so 0 can't be a real hit and means that no such sector was
        // found. The caller checks for it.
        return 0;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole test case, so a machine without the fixture
        // tools reports a skip and not a row of failures.
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_optical_fixtures.sh"), {m_dir.path()}, 120000, &error))
            QSKIP(qPrintable(error));
    }
    void cleanup()
    {
        // The handle is global and would otherwise carry this row's disc, with its recorded
        // commands, into the next one. The two pointers are cleared with it so that neither refers
        // to a drive that is gone.
        gApp.OpticalDriveHandle.reset();
        m_info.SelectedDrive = nullptr;
        m_device = nullptr;
    }

    void payloadByTrackMode_data();
    void payloadByTrackMode();
    void commandsPerRead_data();
    void commandsPerRead();
    void failedReads_data();
    void failedReads();
    void embeddedData_data();
    void embeddedData();
    void sectorLists_data();
    void sectorLists();
    void waveFilesMatchBchunk();
};

void TestOpticalSectorRead::payloadByTrackMode_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<int>("mediaClass");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("sectorKind");
    QTest::addColumn<int>("payload");
    QTest::addColumn<int>("offset"); // in the raw sector of the bin, -1: 2048-byte image
    // The payload offset 24 is 12 sync bytes, 4 header bytes and 8 subheader bytes. A Form 2
    // sector carries 2324 bytes from there, a Form 1 sector 2048.
    QTest::newRow("form 2 read as form 2") << "vcd.bin" << 1 << 60 << "form2" << 2324 << 24;
    // The header decides, not the caller's mode.
    QTest::newRow("form 2 read as form 1") << "vcd.bin" << 1 << 2 << "form2" << 2324 << 24;
    QTest::newRow("form 1") << "vcd.bin" << 1 << 2 << "form1" << 2048 << 24;
    QTest::newRow("audio raw") << "audio.bin" << 1 << 0 << "first" << 2352 << 0;
    QTest::newRow("mode 1 on a CD") << "plain.iso" << 1 << 1 << "first" << 2048 << -1;
    // On a DVD every read is a 2048-byte one, whatever the entry's mode.
    QTest::newRow("DVD ignores the mode") << "plain.iso" << 2 << 60 << "first" << 2048 << -1;
}

void TestOpticalSectorRead::payloadByTrackMode()
{
    QFETCH(QString, image);
    QFETCH(int, mediaClass);
    QFETCH(int, mode);
    QFETCH(QString, sectorKind);
    QFETCH(int, payload);
    QFETCH(int, offset);
    // A raw image is inserted through its cue sheet, vcd.bin as vcd.cue, while an ISO image is
    // inserted directly. The expected bytes still come from the .bin.
    const QString cue = image.endsWith(QLatin1String(".bin")) ? image.left(image.size() - 4) + ".cue" : image;
    Insert(cue, quint8(mediaClass));
    const quint32 sector = sectorKind == QLatin1String("first") ? 16 : FormSector(sectorKind == QLatin1String("form2"));
    QVERIFY(sector);
    CDFilesys reader(&m_info);
    // The 0x55 fill makes bytes that the read never wrote differ from zeroed data.
    QByteArray buffer(2 * 2352, '\x55');
    auto *b = reinterpret_cast<quint8 *>(buffer.data());
    // Cleared first, so that the value checked below must come from this read and not from an
    // earlier row.
    gApp.CurrentPayloadSize = 0;
    QCOMPARE(reader.ReadSectors(sector, 1, b, 0, 0, quint8(mode)), quint32(payload));
    QCOMPARE(gApp.CurrentPayloadSize, quint32(payload));
    // Sector 16 of an ISO image starts at byte 32768. In a raw image the same sector starts at
    // 37632, and the row's offset then skips to the payload.
    const QByteArray expected = offset < 0 ? FileBytes(Image(image), qint64(sector) * 2048, payload)
                                           : FileBytes(Image(image), qint64(sector) * 2352 + offset, payload);
    QCOMPARE(buffer.left(payload), expected);
    const QByteArray cdb = m_device->Commands().last();
    // 0xBE is READ CD and 0x28 is READ(10). A CD uses READ CD except for mode 1, and a DVD uses
    // READ(10) even when the row asks for mode 60.
    QCOMPARE(quint8(cdb[0]), quint8(mediaClass == 1 && mode != 1 ? 0xBE : 0x28));
    QCOMPARE(Big32(cdb, 2), sector);
}

void TestOpticalSectorRead::commandsPerRead_data()
{
    QTest::addColumn<int>("mediaClass");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("commands");
    // The pairs sit on both sides of the limit: 50 sectors fit in one command, while 51 become 51
    // commands of one sector and not one of 50 plus one more.
    QTest::newRow("50 sectors, READ(10)") << 2 << 1 << 50 << 1;
    QTest::newRow("51 sectors, READ(10)") << 2 << 1 << 51 << 51;
    QTest::newRow("50 sectors, READ CD") << 1 << 2 << 50 << 1;
    QTest::newRow("51 sectors, READ CD") << 1 << 2 << 51 << 51;
}

void TestOpticalSectorRead::commandsPerRead()
{
    QFETCH(int, mediaClass);
    QFETCH(int, mode);
    QFETCH(int, count);
    QFETCH(int, commands);
    Insert(QStringLiteral("plain.iso"), quint8(mediaClass));
    CDFilesys reader(&m_info);
    // Room for raw sectors of 2352 bytes, although the result is packed at 2048 bytes a sector: 50
    // sectors return 102400.
    QByteArray buffer(count * 2352, '\0');
    auto *b = reinterpret_cast<quint8 *>(buffer.data());
    QCOMPARE(reader.ReadDeviceSectors(10, quint32(count), b, quint8(mode)), quint32(count * 2048));
    // Counts everything the device has recorded since it was inserted, so a command sent before
    // the read would break this check too.
    QCOMPARE(m_device->Commands().size(), commands);
    QCOMPARE(buffer.left(count * 2048), FileBytes(Image(QStringLiteral("plain.iso")), 10 * 2048, count * 2048));
    // Byte for byte: READ CD of any sector type with sync, headers, data,
    // EDC and ECC; READ(10) with FUA.
    const QByteArray first = m_device->Commands().first();
    // The sector count that the first command should carry: 50 for the single command, 1 when the
    // read is split.
    const quint32 inCommand = commands == 1 ? quint32(count) : 1;
    // Sector 10 is the 0a at byte 5 and the count is byte 8 in both commands. For 50 sectors READ
    // CD is be000000000a000032f80000, 12 bytes, and READ(10) is 28000000000a00003210, 10 bytes.
    const QByteArray expected
        = mediaClass == 1
              ? QByteArray::fromHex("be000000000a0000") + char(inCommand) + QByteArray::fromHex("f80000")
              : QByteArray::fromHex("28000000000a00") + QByteArray(1, '\0') + char(inCommand) + QByteArray::fromHex("10");
    QCOMPARE(first.toHex(), expected.toHex());
}

void TestOpticalSectorRead::failedReads_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("mode");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("positionedReads");
    // A medium error must not lead to a positioned read; only a refused READ(10) does, as the next
    // row shows.
    QTest::newRow("medium error, no second try") << "unreadable 20 20" << 1 << 20u << 1 << false << 0;
    QTest::newRow("refused command, read through the node") << "commands-refused" << 1 << 20u << 2 << true << 1;
    QTest::newRow("refused READ CD has no second road") << "commands-refused" << 2 << 20u << 1 << false << 0;
    // One bad sector among many: the read as a whole fails.
    QTest::newRow("bad sector in a long read") << "unreadable 70 70" << 1 << 20u << 60 << false << 0;
    // The split above 50 sectors holds for the node as well, hence 51 positioned reads, where the
    // two sectors of the earlier row took one.
    QTest::newRow("refused, one sector at a time") << "commands-refused" << 1 << 20u << 51 << true << 51;
    // The byte offset of a sector past 4 GiB is computed in 64 bits.
    QTest::newRow("4 GB DVD offset") << "commands-refused" << 1 << 1500000u << 1 << false << 1;
}

void TestOpticalSectorRead::failedReads()
{
    QFETCH(QString, layout);
    QFETCH(int, mode);
    QFETCH(quint32, first);
    QFETCH(int, count);
    QFETCH(bool, success);
    QFETCH(int, positionedReads);
    Insert(QStringLiteral("plain.iso"), 1);
    QString error;
    // Changes the layout of the device already in the drive, so it has to follow Insert() and come
    // before the read.
    QVERIFY(platform::DiscImageDevice::ParseLayout(layout.toUtf8(), &m_device->Layout(), &error));
    CDFilesys reader(&m_info);
    QByteArray buffer(count * 2352, '\x55');
    auto *b = reinterpret_cast<quint8 *>(buffer.data());
    const quint32 got = reader.ReadSectors(first, quint32(count), b, 0, 0, quint8(mode));
    QCOMPARE(got != 0, success);
    QCOMPARE(m_device->PositionedReads().size(), positionedReads);
    // The device records the byte offset of each positioned read, whether or not the read brings
    // data. Sector 20 gives 40960 and sector 1500000 gives 3072000000.
    if (positionedReads)
        QCOMPARE(m_device->PositionedReads().first().first, quint64(first) * 2048);
    if (success) {
        QCOMPARE(got, quint32(count * 2048));
        QCOMPARE(buffer.left(count * 2048),
                 FileBytes(Image(QStringLiteral("plain.iso")), qint64(first) * 2048, count * 2048));
    } else {
        // The buffer was filled with 0x55, so zeros here prove that it was cleared. In the row of
        // 60 sectors from 20, sector 70 is the 51st, and the 50 before it must not be left as a
        // partial result.
        QCOMPARE(buffer.left(8), QByteArray(8, '\0'));
    }
}

void TestOpticalSectorRead::embeddedData_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("fileType");
    QTest::addColumn<int>("attributes");
    QTest::addColumn<quint32>("allocation");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("moved");
    // The data begins after the fixed part of the entry and its extended attributes: 216 plus
    // their length for tag 266, 176 plus their length for tag 261. The next row therefore also
    // starts at 216, from 176 + 40.
    QTest::newRow("extended entry, EA 0, 300 bytes") << 266 << 5 << 0 << 300u << 216 << 300;
    QTest::newRow("file entry after its attributes") << 261 << 5 << 40 << 100u << 216 << 100;
    // Lengths from the disc stay inside the 2048-byte entry.
    QTest::newRow("allocation past the sector") << 261 << 5 << 0 << 0xFFFFFFF0u << 176 << 2048 - 176;
    // 216 + 5000 lies beyond the 2048-byte sector, so nothing is moved.
    QTest::newRow("attributes past the sector") << 266 << 5 << 5000 << 10u << 0 << 0;
    QTest::newRow("a directory keeps its entry") << 261 << 4 << 0 << 100u << 0 << 0;
    QTest::newRow("no file entry") << 257 << 5 << 0 << 100u << 0 << 0;
}

void TestOpticalSectorRead::embeddedData()
{
    QFETCH(int, tag);
    QFETCH(int, fileType);
    QFETCH(int, attributes);
    QFETCH(quint32, allocation);
    QFETCH(int, from);
    QFETCH(int, moved);
    QByteArray sector(2048, '\0');
    // Seven is odd, so any 256 neighbouring bytes all differ, and data moved from a slightly wrong
    // place shows up.
    for (int i = 0; i < sector.size(); ++i)
        sector[i] = char(i * 7 + 3);
    auto *s = reinterpret_cast<quint8 *>(sector.data());
    s[0] = quint8(tag);
    s[1] = quint8(tag >> 8);
    s[27] = quint8(fileType);
    // Where the attribute length and the allocation length sit depends on the tag: 208 and 212 for
    // an extended file entry, 168 and 172 for a file entry.
    const int eaAt = tag == 266 ? 208 : 168;
    const int lengthAt = tag == 266 ? 212 : 172;
    qToLittleEndian<quint32>(quint32(attributes), s + eaAt);
    qToLittleEndian<quint32>(allocation, s + lengthAt);
    // Kept apart because the direct call at the end changes `sector` in place.
    const QByteArray before = sector;

    // Through a read of that sector, as the saving path reads an entry.
    QTemporaryDir dir;
    QFile image(dir.filePath(QStringLiteral("entry.iso")));
    QVERIFY(image.open(QIODevice::WriteOnly));
    // A blank sector goes first, so the entry is sector 1 and a read of the wrong address returns
    // zeros.
    image.write(QByteArray(2048, '\0') + sector);
    image.close();
    QString error;
    auto device = platform::DiscImageDevice::Open(image.fileName(), &error);
    QVERIFY(device);
    gApp.OpticalDriveHandle = std::move(device);
    m_drive = OpticalDriveRecord();
    m_drive.MediaClass = 2;
    m_info.SelectedDrive = &m_drive;
    CDFilesys reader(&m_info);
    QByteArray buffer(2352, '\0');
    // The fourth argument carries the flag 0x10 with which the read moves the embedded data to the
    // front. The result stays 2048, however few bytes were moved.
    QCOMPARE(reader.ReadSectors(1, 1, reinterpret_cast<quint8 *>(buffer.data()), 0x10, 0, 1), 2048u);
    QCOMPARE(buffer.left(moved), before.mid(from, moved));
    // Only the first `moved` bytes are overwritten; after 100 bytes the entry continues unchanged
    // from byte 100.
    QCOMPARE(buffer.mid(moved, 2048 - moved), before.mid(moved, 2048 - moved));
    QCOMPARE(CDFilesys::MoveEmbeddedData(s, 2048), quint32(moved));
}

void TestOpticalSectorRead::sectorLists_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("fragmented");
    QTest::addColumn<int>("flags");
    QTest::addColumn<quint32>("first");
    QTest::addColumn<QString>("sectors");
    QTest::newRow("three sectors") << qint64(5000) << false << 0 << 100u << "100 101 102";
    QTest::newRow("whole sectors") << qint64(4096) << false << 0 << 7u << "7 8";
    QTest::newRow("empty file") << qint64(0) << false << 0 << 100u << "";
    QTest::newRow("negative size") << qint64(-5) << false << 0 << 100u << "";
    // The flag 0x40 makes the divisor 2352, so 7056 bytes are three sectors. Divided by 2048 they
    // would need four.
    QTest::newRow("audio in raw sectors") << qint64(3 * 2352) << false << 0x40 << 0u << "0 1 2";
    // Each extent is rounded up by itself: 3000 bytes take two sectors, giving 500 and 501, then
    // 900 and 901.
    QTest::newRow("extents in order") << qint64(3 * 2048 + 10) << true << 0 << 500u << "500 501 900 901";
    // The extent node is found by its key, 500, so a file starting at 501 has none and gets an
    // empty list.
    QTest::newRow("no node for the sector") << qint64(4096) << true << 0 << 501u << "";
    // A size from a damaged entry is held to the disc.
    QTest::newRow("size past the disc") << qint64(1) << false << 0 << 0xFFFFFFFEu << "4294967294";
    // The number of sectors is held to the 1000 of the disc, not the last address, so a list from
    // 10 runs to 1009.
    QTest::newRow("huge size") << (qint64(1) << 62) << false << 0 << 10u << "disc";
}

void TestOpticalSectorRead::sectorLists()
{
    QFETCH(qint64, size);
    QFETCH(bool, fragmented);
    QFETCH(int, flags);
    QFETCH(quint32, first);
    QFETCH(QString, sectors);
    m_drive = OpticalDriveRecord();
    m_drive.DiscSectors = 1000;
    m_info.SelectedDrive = &m_drive;
    // A file of two extents: 3000 bytes at 500, 3000 at 900.
    auto *node = new DiscExtentNode;
    node->FileKey = 500;
    node->ExtentCount = 2;
    node->ExtentLengths = new quint32[2]{3000, 3000};
    node->ExtentSectors = new quint32[2]{500, 900};
    node->TotalLength = 6000;
    m_info.ExtentListHead = m_info.ExtentListTail = node;
    CDFilesys reader(&m_info);
    const std::vector<quint32> list = reader.BuildSectorList(first, size, fragmented, quint8(flags));
    if (sectors == QLatin1String("disc")) {
        QCOMPARE(list.size(), size_t(1000));
        QCOMPARE(list.back(), 1009u);
    } else {
        QStringList got;
        for (quint32 s : list)
            got.append(QString::number(s));
        QCOMPARE(got.join(QLatin1Char(' ')), sectors);
    }
    m_info.FreeDriveList();
    QVERIFY(!m_info.ExtentListHead);
}

void TestOpticalSectorRead::waveFilesMatchBchunk()
{
    if (QStandardPaths::findExecutable(QStringLiteral("bchunk")).isEmpty())
        QSKIP("bchunk missing");
    QProcess bchunk;
    bchunk.setWorkingDirectory(m_dir.path());
    // With an empty standard input bchunk can't sit waiting for a key.
    bchunk.setStandardInputFile(QProcess::nullDevice());
    bchunk.start(QStringLiteral("bchunk"), {QStringLiteral("-w"), QStringLiteral("audio.bin"),
                                            QStringLiteral("audio.cue"), QStringLiteral("wave_")});
    QVERIFY(bchunk.waitForFinished(60000));
    QCOMPARE(bchunk.exitCode(), 0);

    Insert(QStringLiteral("audio.cue"), 1);
    CDFilesys reader(&m_info);
    for (int track = 0; track < 3; ++track) {
        // The three tracks lie back to back with 150 sectors each, so they start at 0, 150 and
        // 300.
        const quint32 first = quint32(track * 150);
        const std::vector<quint32> list = reader.BuildSectorList(first, 150 * 2352, false, kEntryAudioTrack);
        QCOMPARE(list.size(), size_t(150));
        QByteArray wave(kWaveHeaderBytes, '\0');
        // The data length is 150 * 2352 = 352800 bytes. The header comes first and the sectors are
        // appended to it, building the complete file in memory.
        CDFilesys::InitWaveHeader(reinterpret_cast<quint8 *>(wave.data()), 44100, 16, 2, quint32(list.size()) * 2352);
        // The saving path's own payload size is left alone by raw audio reads.
        gApp.CurrentPayloadSize = 1234;
        QByteArray sector(2352, '\0');
        for (quint32 s : list) {
            // Here the audio flag is passed, unlike the raw audio row of payloadByTrackMode(),
            // where the flags are 0 and the read does set CurrentPayloadSize.
            QCOMPARE(reader.ReadSectors(s, 1, reinterpret_cast<quint8 *>(sector.data()), 0, kEntryAudioTrack, 0), 2352u);
            wave += sector;
        }
        QCOMPARE(gApp.CurrentPayloadSize, 1234u);
        // The track number is padded to two digits, so the first file is wave_01.wav.
        QFile made(m_dir.filePath(QStringLiteral("wave_%1.wav").arg(track + 1, 2, 10, QLatin1Char('0'))));
        QVERIFY(made.open(QIODevice::ReadOnly));
        QVERIFY(made.readAll() == wave);
    }
    // Ten sectors: RIFF size 23556, byte rate 176400, block alignment 4.
    quint8 header[kWaveHeaderBytes];
    CDFilesys::InitWaveHeader(header, 44100, 16, 2, 10 * 2352);
    // 23520 data bytes plus the 36 header bytes that follow the size field.
    QCOMPARE(qFromLittleEndian<quint32>(header + 4), 23556u);
    // 44100 samples a second times 4 bytes, for two channels of 16 bits.
    QCOMPARE(qFromLittleEndian<quint32>(header + 28), 176400u);
    QCOMPARE(qFromLittleEndian<quint16>(header + 32), quint16(4));
    QCOMPARE(qFromLittleEndian<quint32>(header + 40), 23520u);
}

QTEST_GUILESS_MAIN(TestOpticalSectorRead)
#include "tst_optical_sector_read.moc"
