// The optical drive backends: SgOpticalDevice's SG_IO requests, status
// handling, disc size, track kinds and CD-DA reads through a stand-in
// ioctl; the sr drives of a made-up sysfs; DiscImageDevice's cue sheets and
// layout files, damaged ones included; and, where a drive holds a disc, the
// table of contents beside cd-info's.
#include "platform/DiscImageDevice.h"
#include "platform/SgOpticalDevice.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <linux/cdrom.h>
#include <linux/fs.h>
#include <scsi/sg.h>

using platform::SgOpticalDevice;

// SgOpticalDevice takes the function that stands for ioctl as an argument. The tests pass lambdas
// that record the request and answer as a drive would, with -1 as the descriptor, so no hardware
// is needed until liveDrive.
class TestOpticalDevice : public QObject
{
    Q_OBJECT
private slots:
    void sgRequests_data();
    void sgRequests();
    void discSizeAndKind();
    void audioInFrames();
    void sysfsDrives();
    void cueSheets_data();
    void cueSheets();
    void layoutLines();
    void liveDrive();
};

void TestOpticalDevice::sgRequests_data()
{
    QTest::addColumn<int>("ioctlResult");
    QTest::addColumn<int>("ioctlErrno");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("hostStatus");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("error");
    QTest::newRow("good") << 0 << 0 << 0 << 0 << true << 0;
    // The ioctl itself succeeds here and the drive reports status 2, so success of the call is not
    // enough. The failure is reported as EIO.
    QTest::newRow("check condition") << 0 << 0 << 2 << 0 << false << EIO;
    // The drive's status is 0, yet the host status says that the command did not get through. Both
    // have to be zero for a success.
    QTest::newRow("transport lost it") << 0 << 0 << 0 << 7 << false << EIO;
    // The system refused to carry the command: not a medium error.
    QTest::newRow("refused") << -1 << EPERM << 0 << 0 << false << EPERM;
}

void TestOpticalDevice::sgRequests()
{
    QFETCH(int, ioctlResult);
    QFETCH(int, ioctlErrno);
    QFETCH(int, status);
    QFETCH(int, hostStatus);
    QFETCH(bool, success);
    QFETCH(int, error);
    sg_io_hdr_t seen;
    QByteArray cdb;
    SgOpticalDevice device(-1, QStringLiteral("sr0"), [&](int, unsigned long request, void *argument) {
        if (request != SG_IO)
            return -1;
        auto *io = static_cast<sg_io_hdr_t *>(argument);
        // The header is copied before the answer is filled in, so `seen` holds the request as it
        // was sent. The command bytes are copied one line later because the header merely points
        // to them.
        seen = *io;
        cdb = QByteArray(reinterpret_cast<const char *>(io->cmdp), io->cmd_len);
        std::memset(io->dxferp, 0xAB, io->dxfer_len);
        io->status = quint8(status);
        io->host_status = quint16(hostStatus);
        // errno is set last, so none of the calls above can overwrite it before the device reads
        // it. In the rows where ioctl returns 0 the code must come from the two status fields.
        errno = ioctlErrno;
        return ioctlResult;
    });
    // A READ CD command: bytes 2 to 5 hold the start sector, here 0x1234, and bytes 6 to 8 the
    // count, here 2. The buffer below matches it with two raw sectors of 2352 bytes.
    const quint8 command[12] = {0xBE, 0, 0, 0, 0x12, 0x34, 0, 0, 2, 0xF8, 0, 0};
    QByteArray data(2 * 2352, '\0');
    int got = -1;
    QCOMPARE(device.Command(command, 12, reinterpret_cast<quint8 *>(data.data()), quint32(data.size()),
                            platform::kOpticalReadTimeout, &got),
             success);
    QCOMPARE(got, error);
    // SG_IO demands the letter S as the interface id.
    QCOMPARE(seen.interface_id, int('S'));
    QCOMPARE(seen.dxfer_direction, SG_DXFER_FROM_DEV);
    QCOMPARE(int(seen.cmd_len), 12);
    QCOMPARE(seen.dxfer_len, quint32(2 * 2352));
    // The header counts milliseconds, so a limit of 18000 seconds must arrive as 18000000.
    QCOMPARE(seen.timeout, 18000u * 1000u);
    QCOMPARE(cdb.toHex(), QByteArray("be0000001234000002f80000"));
    // Without a sense buffer the drive's reason for a failed command would have nowhere to go.
    QVERIFY(seen.sbp && seen.mx_sb_len > 0);
}

void TestOpticalDevice::discSizeAndKind()
{
    // The lambda captures these variables by reference, so changing them between calls changes
    // what the same device object sees.
    quint64 size = 0;
    int discStatus = CDS_NO_DISC;
    int sizeErrno = 0;
    SgOpticalDevice device(-1, QStringLiteral("sr0"), [&](int, unsigned long request, void *argument) {
        if (request == BLKGETSIZE64) {
            if (sizeErrno) {
                errno = sizeErrno;
                return -1;
            }
            *static_cast<quint64 *>(argument) = size;
            return 0;
        }
        // This request answers through the return value of ioctl and not through the argument.
        if (request == CDROM_DISC_STATUS)
            return discStatus;
        return -1;
    });
    quint64 bytes = 1;
    QCOMPARE(device.DiscSize(&bytes), ENOMEDIUM); // a zero size is an empty tray
    // The second way to an empty tray: the ioctl fails, and its errno is passed on unchanged.
    sizeErrno = ENOMEDIUM;
    QCOMPARE(device.DiscSize(&bytes), ENOMEDIUM);
    sizeErrno = 0;
    // Larger than 4294967295, so a size squeezed into 32 bits on the way would not compare equal.
    size = 4700000000ull;
    QCOMPARE(device.DiscSize(&bytes), 0);
    QCOMPARE(bytes, size);
    // The kinds combine as bits: 1 for audio, 2 for data, and 3 for a mixed disc with both. An
    // empty drive and a failed request (-1) both give 0.
    const QList<QPair<int, int>> kinds = {{CDS_AUDIO, 1}, {CDS_DATA_1, 2}, {CDS_XA_2_2, 2},
                                          {CDS_MIXED, 3}, {CDS_NO_DISC, 0}, {-1, 0}};
    for (const auto &kind : kinds) {
        discStatus = kind.first;
        QCOMPARE(device.DiscKind(), kind.second);
    }
}

void TestOpticalDevice::audioInFrames()
{
    QList<QPair<int, int>> calls;
    QByteArray buffer(200 * 2352, '\0');
    SgOpticalDevice device(-1, QStringLiteral("sr0"), [&](int, unsigned long request, void *argument) {
        if (request != CDROMREADAUDIO)
            return -1;
        auto *r = static_cast<cdrom_read_audio *>(argument);
        // Refuses minute-second-frame addresses, so the read succeeds only with plain sector
        // numbers.
        if (r->addr_format != CDROM_LBA)
            return -1;
        calls.append({r->addr.lba, r->nframes});
        // Fills the frames of a call with the low byte of its start address, which shows later
        // where in the buffer that call wrote.
        std::memset(r->buf, r->addr.lba & 0xFF, size_t(r->nframes) * 2352);
        return 0;
    });
    QVERIFY(device.ReadAudio(1000, 200, reinterpret_cast<quint8 *>(buffer.data())));
    // The kernel takes at most 75 frames a call.
    QCOMPARE(calls, (QList<QPair<int, int>>{{1000, 75}, {1075, 75}, {1150, 50}}));
    // Frame 75 is the first one of the second call. Its byte must be 1075 & 0xFF = 51, and frame
    // 150 must hold 126. A call that did not advance the buffer pointer would fail here.
    QCOMPARE(quint8(buffer[75 * 2352]), quint8(1075 & 0xFF));
    QCOMPARE(quint8(buffer[150 * 2352]), quint8(1150 & 0xFF));
}

void TestOpticalDevice::sysfsDrives()
{
    QTemporaryDir dir;
    // sr10 and sr2 tell numeric order from text order, which would put sr10 first. srx has no
    // number and sda is no optical drive, so both are left out.
    for (const char *name : {"sr10", "sr2", "sr0", "sda", "srx"})
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("class/block/%1").arg(QLatin1String(name)))));
    QCOMPARE(platform::OpticalDriveNames(dir.path()), (QStringList{"sr0", "sr2", "sr10"}));
    // A sysfs root that does not exist gives an empty list, the same as a computer without drives.
    QVERIFY(platform::OpticalDriveNames(dir.filePath(QStringLiteral("none"))).isEmpty());
    int error = 0;
    QVERIFY(!SgOpticalDevice::Open(dir.filePath(QStringLiteral("missing")), &error));
    QCOMPARE(error, ENOENT);
}

void TestOpticalDevice::cueSheets_data()
{
    QTest::addColumn<QByteArray>("cue");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("tracks"); // number:kind:start:size:offset
    // There are 75 sectors to a second, so INDEX 01 at 00:03:00 is sector 225, at byte 225 * 2352
    // = 529200. The pregap from INDEX 00 stays with track 1, which therefore has 225 sectors and
    // not 75. Track 2 gets the remaining 75 of 300.
    QTest::newRow("audio and pregap")
        << QByteArray("FILE \"a.bin\" BINARY\n TRACK 01 MODE1/2352\n  INDEX 01 00:00:00\n TRACK 02 AUDIO\n"
                      "  INDEX 00 00:01:00\n  INDEX 01 00:03:00\n")
        << true << "1:1:0:225:0 2:3:225:75:529200";
    // The start 00:00:10 is sector 10, at byte 10 * 2048 = 20480. The file has 705600 bytes; the
    // 685120 behind the start hold 334 whole sectors of 2048, and the rest is dropped.
    QTest::newRow("cooked track") << QByteArray("FILE \"a.bin\" BINARY\nTRACK 1 MODE1/2048\nINDEX 01 00:00:10\n")
                                  << true << "1:0:10:334:20480";
    QTest::newRow("no track") << QByteArray("FILE \"a.bin\" BINARY\n") << false << "";
    QTest::newRow("two files") << QByteArray("FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n"
                                             "FILE \"b.bin\" BINARY\n")
                               << false << "";
    // The bin name must be a plain file name; a path could lead out of the folder of the cue
    // sheet.
    QTest::newRow("path in the name") << QByteArray("FILE \"../a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:00:00\n")
                                      << false << "";
    QTest::newRow("unknown kind") << QByteArray("FILE \"a.bin\" BINARY\nTRACK 01 CDG\nINDEX 01 00:00:00\n") << false
                                  << "";
    // Track 2 would start at sector 75, before track 1 at sector 150, and leave track 1 with a
    // negative size.
    QTest::newRow("index going back")
        << QByteArray("FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 00:02:00\nTRACK 02 AUDIO\nINDEX 01 00:01:00\n")
        << false << "";
    // 999 minutes are 4495500 sectors, far beyond the 300 in the file.
    QTest::newRow("index far away") << QByteArray("FILE \"a.bin\" BINARY\nTRACK 01 AUDIO\nINDEX 01 999:00:00\n")
                                    << false << "";
}

void TestOpticalDevice::cueSheets()
{
    QFETCH(QByteArray, cue);
    QFETCH(bool, valid);
    QFETCH(QString, tracks);
    std::vector<platform::DiscImageTrack> list;
    QString bin, error;
    // 300 raw sectors in the bin.
    QCOMPARE(platform::DiscImageDevice::ParseCue(cue, 300 * 2352, &list, &bin, &error), valid);
    // A refused sheet must say why. The track list is not looked at in that case.
    if (!valid) {
        QVERIFY(!error.isEmpty());
        return;
    }
    QStringList got;
    for (const auto &t : list)
        got.append(QStringLiteral("%1:%2:%3:%4:%5").arg(t.number).arg(int(t.kind)).arg(t.start).arg(t.size).arg(t.fileOffset));
    QCOMPARE(got.join(QLatin1Char(' ')), tracks);
}

void TestOpticalDevice::layoutLines()
{
    platform::DiscImageLayout layout;
    QString error;
    QVERIFY(platform::DiscImageDevice::ParseLayout("profile 0x14\ntrack 1 1 0 100\ntrack 2 2 250 50\nopen 2\n"
                                                   "unreadable 5 9\n# note\nlabel MY DISC\n",
                                                   &layout, &error));
    QCOMPARE(layout.profile, quint16(0x14));
    QCOMPARE(layout.tracks.size(), size_t(2));
    QCOMPARE(layout.tracks[1].start, 250u);
    // Sectors of 2048 bytes are laid out by disc position: track 2 starts at 250 * 2048 = 512000,
    // so the gap from sector 100 to 249 takes up room in the file too.
    QCOMPARE(layout.tracks[1].fileOffset, quint64(250) * 2048);
    // "open 2" names the track by its number, which is index 1 in the list.
    QVERIFY(layout.tracks[1].open);
    QCOMPARE(layout.unreadable.first(), qMakePair(5u, 9u));
    QCOMPARE(layout.label, QString("MY DISC"));
    // In order: track number 0, a track without its size, an unknown word, a profile without a
    // value, and a start too large for 32 bits.
    for (const char *bad : {"track 0 1 0 10", "track 1 1 0", "mystery 3", "profile", "track 1 1 99999999999 1"}) {
        platform::DiscImageLayout other;
        QVERIFY2(!platform::DiscImageDevice::ParseLayout(bad, &other, &error), bad);
    }
}

void TestOpticalDevice::liveDrive()
{
    if (!QFileInfo::exists(QStringLiteral("/dev/sr0")))
        QSKIP("No optical drive on this computer.");
    if (QStandardPaths::findExecutable(QStringLiteral("cd-info")).isEmpty())
        QSKIP("cd-info missing.");
    int error = 0;
    auto device = SgOpticalDevice::Open(QStringLiteral("sr0"), &error);
    if (!device)
        QSKIP(qPrintable(QStringLiteral("/dev/sr0 cannot be opened: %1").arg(QString::fromLocal8Bit(strerror(error)))));
    quint64 size = 0;
    if (device->DiscSize(&size) != 0)
        QSKIP("The drive holds no disc.");
    QProcess info;
    // With the null device as standard input, cd-info cannot sit waiting for the terminal.
    info.setStandardInputFile(QProcess::nullDevice());
    info.start(QStringLiteral("cd-info"), {QStringLiteral("--no-header"), QStringLiteral("--no-device-info"),
                                           QStringLiteral("-C"), QStringLiteral("/dev/sr0")});
    QVERIFY(info.waitForFinished(120000));
    const QString text = QString::fromLocal8Bit(info.readAllStandardOutput());
    // Finds the line of track 1 and captures the number after its mm:ss:ff time, which is the
    // start as a plain sector number.
    const QRegularExpressionMatch first
        = QRegularExpression(QStringLiteral("^\\s*1: \\d\\d:\\d\\d:\\d\\d\\s+(\\d+)"), QRegularExpression::MultilineOption)
              .match(text);
    if (!first.hasMatch())
        QSKIP("cd-info lists no tracks for this disc.");
    // READ TOC, with 0x0324 = 804 bytes as the allocation length: a header of 4 and room for 100
    // entries of 8. Byte 1 is zero, which asks for sector numbers, the unit that cd-info's
    // captured column uses.
    const quint8 cdb[10] = {0x43, 0, 0, 0, 0, 0, 0, 0x03, 0x24, 0};
    quint8 toc[804] = {};
    QVERIFY(device->Command(cdb, 10, toc, sizeof toc, platform::kOpticalInfoTimeout, &error));
    // The first entry follows the header at byte 4 and keeps its address in its last four bytes, 8
    // to 11, highest byte first. The casts keep the shift by 24 out of the sign bit of an int.
    const quint32 start = quint32(toc[8]) << 24 | quint32(toc[9]) << 16 | quint32(toc[10]) << 8 | toc[11];
    QCOMPARE(start, first.captured(1).toUInt());
}

QTEST_GUILESS_MAIN(TestOpticalDevice)
#include "tst_optical_device.moc"
