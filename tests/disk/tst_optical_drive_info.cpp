// The optical drive list over disc images made by genisoimage, xorriso,
// mkudffs, vcdimager and ffmpeg: media, sessions, tracks and volume
// structures against isoinfo, udfinfo, cd-info and mmls, then the drive
// states the images are made to report (empty tray, blank disc, profiles,
// a drive reporting one sector, a refused node) and damaged structures.
#include "FakeOpticalDrives.h"
#include "FixtureRun.h"

#include "disk/OpticalDriveInfo.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>

namespace {

using Adjust = std::function<void(platform::DiscImageLayout &)>;

// Runs a reference tool to its end and returns what it wrote to standard output. Input comes from
// the null device, so a tool that asks a question gets end of file rather than waiting. A tool
// that can't be started, or that takes more than 120 seconds, gives an empty string. The exit code
// and standard error are not looked at, so callers judge by the text alone.
QString Run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return QString();
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// Gives the first capture group of the first match, with ^ and $ working on each line of the tool
// output. No match gives an empty string, which toUInt() turns into 0, so a failed search shows up
// as a mismatch only where the expected value is neither empty nor 0.
QString Captured(const QString &text, const QString &pattern)
{
    return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text).captured(1).trimmed();
}

// Flattens the linked sessions into a list that can be counted and indexed. The pointers still
// belong to the drive's record and are good only as long as it is. The drive must not be null,
// which is why tests check it with QVERIFY first.
QList<const DiscSessionRecord *> Sessions(const OpticalDriveRecord *drive)
{
    QList<const DiscSessionRecord *> list;
    for (const DiscSessionRecord *s = drive->Sessions; s; s = s->Next)
        list.append(s);
    return list;
}

// The tracks of one session in list order, borrowed in the same way as the sessions above.
QList<const DiscTrackRecord *> Tracks(const DiscSessionRecord *session)
{
    QList<const DiscTrackRecord *> list;
    for (const DiscTrackRecord *t = session->Tracks; t; t = t->Next)
        list.append(t);
    return list;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once per row. The images are made once in m_dir and shared by the tests, so a test must not
// change them. The directory goes away with the object.
class TestOpticalDriveInfo : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Keeps the last enumeration alive, since Read returns a pointer into its list. The next Read
    // replaces it, so a drive, session or track pointer must not be kept across two calls.
    std::unique_ptr<CCDInfo> m_info;

    QString Image(const QString &name) const { return m_dir.filePath(name); }

    // Enumerates one drive holding `image`.
    const OpticalDriveRecord *Read(const QString &image, Adjust adjust = {})
    {
        // The fake drives exist only until Read returns, so enumeration has to happen in here, and
        // the checks afterwards work on the finished records. The result is null when nothing was
        // listed.
        fakes::FakeOpticalDrives drives;
        drives.Add(QStringLiteral("sr0"), Image(image), std::move(adjust));
        m_info = std::make_unique<CCDInfo>();
        m_info->EnumerateOpticalDrives();
        return m_info->DriveListHead;
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, including the tests that need no fixture,
        // such as profileTexts. A machine without the image tools therefore reports a skip with
        // the script's error, not a failure.
        QString error;
        if (!RunFixtureScript(QStringLiteral("make_optical_fixtures.sh"), {m_dir.path()}, 120000, &error))
            QSKIP(qPrintable(error));
    }

    void volumeStructures_data();
    void volumeStructures();
    void twoSessions();
    void cueDiscs_data();
    void cueDiscs();
    void driveStates_data();
    void driveStates();
    void refusedAndMissingDrives();
    void damagedStructures();
    void profileTexts();
    void informationCommands();
};

// hfsStart and hfsCount are in 512-byte blocks, not 2048-byte sectors: start 16 is byte 8192,
// which is sector 4. Zero means that no partition map entry is expected. The image name matters
// too, because volumeStructures picks the UDF checks for names that begin with "udf".
void TestOpticalDriveInfo::volumeStructures_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("fileSystem");
    QTest::addColumn<QString>("label");
    QTest::addColumn<quint32>("hfsStart");
    QTest::addColumn<quint32>("hfsCount");
    QTest::newRow("Joliet and El Torito") << "boot.iso" << "ISO 9660+Joliet" << "BOOTDISC" << 0u << 0u;
    QTest::newRow("xorriso plain") << "plain.iso" << "ISO 9660" << "PLAINISO" << 0u << 0u;
    QTest::newRow("ISO 9660:1999") << "iso1999.iso" << "ISO 9660:1999" << "NINETY" << 0u << 0u;
    QTest::newRow("UDF dvd") << "udf_dvd.iso" << "UDF" << "UDFDISC" << 0u << 0u;
    QTest::newRow("UDF cdr") << "udf_cdr.iso" << "UDF" << "UDFDISC" << 0u << 0u;
    QTest::newRow("UDF bdr") << "udf_bdr.iso" << "UDF" << "UDFDISC" << 0u << 0u;
    // HFS is expected here although both numbers are 0. The check on HfsFound recognises this row
    // by its label, which begins with "HFS".
    QTest::newRow("HFS master block") << "hfs.iso" << "HFS/ISO 9660" << "HFSDISC" << 0u << 0u;
    // The Apple_HFS entry is the map's second and third: found by walking it.
    QTest::newRow("HFS partition map") << "hfspart.iso" << "HFS/ISO 9660" << "HFS Disc" << 16u << 1748u;
    QTest::newRow("HFS Plus") << "hfsplus.iso" << "HFS/ISO 9660" << "HFS Disc" << 128u << 188u;
}

// Checks each record twice, against the row and against what an independent tool reads from the
// same image. A missing tool gives empty text, so the comparisons with its output fail instead of
// passing unnoticed.
void TestOpticalDriveInfo::volumeStructures()
{
    QFETCH(QString, image);
    QFETCH(QString, fileSystem);
    QFETCH(QString, label);
    QFETCH(quint32, hfsStart);
    QFETCH(quint32, hfsCount);
    const OpticalDriveRecord *drive = Read(image);
    QVERIFY(drive);
    QCOMPARE(drive->MediaPresent, 1u);
    QCOMPARE(drive->NoMedia, 0u);
    QCOMPARE(drive->MediaProfileText, QString("DVD-ROM"));
    QCOMPARE(drive->MediaClass, quint8(2));
    QCOMPARE(drive->DeviceTypeText, QString("DVD"));
    QCOMPARE(drive->TrackModeText, QString("DVD Mode"));
    QCOMPARE(drive->DiscBytes, quint64(QFileInfo(Image(image)).size()));
    QCOMPARE(drive->SessionCount, quint8(1));
    QCOMPARE(m_info->DrivesWithMedia, quint8(1));
    const QList<const DiscSessionRecord *> sessions = Sessions(drive);
    QCOMPARE(sessions.size(), 1);
    const DiscSessionRecord *s = sessions[0];
    QCOMPARE(s->FileSystemText, fileSystem);
    QCOMPARE(s->VolumeLabel, label);
    QCOMPARE(s->BaseSector, 0u);
    QCOMPARE(s->HfsStartBlock, hfsStart);
    QCOMPARE(s->HfsBlockCount, hfsCount);

    // UDF images take their own path and return early, because the checks below need an ISO 9660
    // primary descriptor, and these discs have none.
    if (image.startsWith(QLatin1String("udf"))) {
        // udfinfo: the volume recognition sequence starts at sector 16.
        const QString info = Run(QStringLiteral("udfinfo"), {Image(image)});
        QCOMPARE(Captured(info, QStringLiteral("^vid=(.*)$")), label);
        QCOMPARE(s->UdfFound, 1u);
        QCOMPARE(s->IsoFound, 0u);
        QCOMPARE(s->BeaLocation, Captured(info, QStringLiteral("start=(\\d+), blocks=\\d+, type=VRS")).toUInt());
        // The three recognition descriptors take one sector each, in the order BEA, NSR, TEA. With
        // a start of 16 they lie at 16, 17 and 18.
        QCOMPARE(s->NsrLocation, s->BeaLocation + 1);
        QCOMPARE(s->TeaLocation, s->BeaLocation + 2);
        // Only the major digit of the revision is captured. Revision 2.01 gives 2, so NSR03 and
        // version 3 are expected, while 1.50 gives 1 and so NSR02 and version 2.
        QCOMPARE(s->NsrVersion, Captured(info, QStringLiteral("^udfrev=(\\d)")).toUInt() >= 2 ? quint8(3) : quint8(2));
        QCOMPARE(s->AnchorLocation, 0u);
        return;
    }
    // isoinfo: Joliet, the volume id and the boot catalogue.
    const QString info = Run(QStringLiteral("isoinfo"), {QStringLiteral("-d"), QStringLiteral("-i"), Image(image)});
    QCOMPARE(s->IsoFound, 1u);
    QCOMPARE(s->PrimaryCount, 1u);
    QCOMPARE(s->PrimaryLocations[0], 16u);
    // Joliet and ISO 9660:1999 both announce themselves through a supplementary descriptor, so
    // either line from isoinfo means that the count must be above zero.
    QCOMPARE(s->SupplementaryCount > 0, info.contains(QLatin1String("Joliet with UCS level"))
                                            || info.contains(QLatin1String("ISO 9660:1999")));
    QCOMPARE(s->TerminatorFound, 1u);
    // The primary descriptor is at 16 and every further descriptor takes one sector, so the
    // terminator moves back by one for each. For boot.iso, with one Joliet descriptor and one boot
    // record, that makes 17 + 1 + 1 = 19.
    QCOMPARE(s->TerminatorLocation, 17u + s->SupplementaryCount + s->BootRecordFound);
    // On an HFS disc the label need not be the ISO volume id, so there it is compared with the row
    // only.
    if (s->HfsFound == 0)
        QCOMPARE(s->VolumeLabel, Captured(info, QStringLiteral("^Volume id: (.*)$")));
    const bool elTorito = info.contains(QLatin1String("El Torito VD version"));
    QCOMPARE(drive->ElToritoFound, elTorito ? 1u : 0u);
    QCOMPARE(s->BootRecordFound, elTorito ? 1u : 0u);
    // The || binds tighter than the ?:, so either condition is enough: a partition start in the
    // row, or a label beginning with "HFS".
    QCOMPARE(s->HfsFound, hfsStart || label.startsWith(QLatin1String("HFS")) ? 1u : 0u);
    if (hfsStart) {
        // mmls: the Apple_HFS partition in 512-byte units.
        const QString map = Run(QStringLiteral("mmls"), {QStringLiteral("-t"), QStringLiteral("mac"), Image(image)});
        // The columns after the slot numbers are start, end and length, and the end is matched but
        // not captured. The numbers are padded with zeros, and toUInt() reads them as decimal, so
        // 0000000016 is 16.
        const QRegularExpressionMatch m
            = QRegularExpression(QStringLiteral("\\d+:\\s+\\d+\\s+(\\d+)\\s+\\d+\\s+(\\d+)\\s+Apple_HFS")).match(map);
        QVERIFY2(m.hasMatch(), qPrintable(map));
        QCOMPARE(hfsStart, m.captured(1).toUInt());
        QCOMPARE(hfsCount, m.captured(2).toUInt());
    }
}

void TestOpticalDriveInfo::twoSessions()
{
    const OpticalDriveRecord *drive = Read(QStringLiteral("multi.iso"));
    QVERIFY(drive);
    QCOMPARE(drive->MediaProfileText, QString("CD-R"));
    QCOMPARE(drive->MediaClass, quint8(1));
    QCOMPARE(drive->SessionCount, quint8(2));
    QCOMPARE(drive->TrackCount, quint8(2));
    const QList<const DiscSessionRecord *> sessions = Sessions(drive);
    QCOMPARE(sessions.size(), 2);
    // The second session is expected 150 sectors after the end of the first image. If s1.iso held
    // 300 sectors, the session would start at 450 and its primary descriptor would be at 466.
    const quint32 second = quint32(QFileInfo(Image(QStringLiteral("s1.iso"))).size() / 2048 + 150);
    QCOMPARE(sessions[0]->SessionNumber, quint8(1));
    QCOMPARE(sessions[0]->BaseSector, 0u);
    QCOMPARE(sessions[0]->VolumeLabel, QString("FIRST"));
    QCOMPARE(sessions[0]->SessionMode, kTrackMode1);
    QCOMPARE(sessions[1]->SessionNumber, quint8(2));
    QCOMPARE(sessions[1]->BaseSector, second);
    QCOMPARE(sessions[1]->SessionStart, second);
    QCOMPARE(sessions[1]->VolumeLabel, QString("SECOND"));
    // Descriptor locations count from the start of the disc, not of the session, hence second + 16
    // rather than 16.
    QCOMPARE(sessions[1]->PrimaryLocations[0], second + 16);
    for (const DiscSessionRecord *s : sessions) {
        QCOMPARE(s->FileSystemText, QString("ISO 9660"));
        QCOMPARE(s->TrackCount, quint8(1));
        QCOMPARE(Tracks(s).first()->Readable, quint8(1));
    }
    QCOMPARE(drive->TrackModeText, QString("Mode 1"));
}

// diskType is 1 for audio only, 2 for data only and 3 for both. trackModes holds the TrackMode
// numbers in track order, joined by spaces. Audio tracks read 15 on the mixed disc but 255 on the
// pure audio disc, where the first and last audio track also stay 0.
void TestOpticalDriveInfo::cueDiscs_data()
{
    QTest::addColumn<QString>("cue");
    QTest::addColumn<int>("diskType");
    QTest::addColumn<QString>("trackModes");
    QTest::addColumn<int>("firstAudio");
    QTest::addColumn<int>("lastAudio");
    QTest::newRow("audio") << "audio.cue" << 1 << "255 255 255" << 0 << 0;
    QTest::newRow("video CD") << "vcd.cue" << 2 << "2 60" << 0 << 0;
    QTest::newRow("mixed") << "mixed.cue" << 3 << "2 60 15 15 15" << 3 << 5;
}

void TestOpticalDriveInfo::cueDiscs()
{
    QFETCH(QString, cue);
    QFETCH(int, diskType);
    QFETCH(QString, trackModes);
    QFETCH(int, firstAudio);
    QFETCH(int, lastAudio);
    // The profile is set by hand so that the drive reports a CD-ROM, code 0x08 in profileTexts.
    const OpticalDriveRecord *drive = Read(cue, [](platform::DiscImageLayout &l) { l.profile = 0x08; });
    QVERIFY(drive);
    QCOMPARE(int(drive->DiskType), diskType);
    QCOMPARE(drive->MediaProfileText, QString("CD-ROM"));

    // cd-info: the start of every track (LSN) and the lead-out.
    const QString info = Run(QStringLiteral("cd-info"), {QStringLiteral("--no-header"), QStringLiteral("--no-device-info"),
                                                         QStringLiteral("--cue-file"), Image(cue)});
    QList<quint32> starts;
    quint32 leadOut = 0;
    // Matches the rows of cd-info's track list: number, time, sector and type. The time is
    // skipped, and the sector is what gets compared with the records.
    QRegularExpressionMatchIterator it
        = QRegularExpression(QStringLiteral("^\\s*(\\d+): \\d\\d:\\d\\d:\\d\\d\\s+(\\d+)\\s+(\\S+)"),
                             QRegularExpression::MultilineOption)
              .globalMatch(info);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The lead-out is listed as track 170, which is 0xAA, its number in a table of contents.
        // It must stay out of starts, or the track count would be one too high.
        if (m.captured(1) == QLatin1String("170"))
            leadOut = m.captured(2).toUInt();
        else
            starts.append(m.captured(2).toUInt());
    }
    // Stops here and prints the output when cd-info gave no usable list, so the comparisons below
    // never run on empty data.
    QVERIFY2(!starts.isEmpty() && leadOut, qPrintable(info));
    QCOMPARE(info.contains(QLatin1String("CD-DA")) || info.contains(QLatin1String("audio")), diskType != 2);

    QList<const DiscTrackRecord *> tracks;
    const QList<const DiscSessionRecord *> sessions = Sessions(drive);
    QCOMPARE(sessions.size(), 1);
    const DiscSessionRecord *s = sessions[0];
    tracks = Tracks(s);
    // This check has to come before the loop, which uses the same index for tracks and starts.
    QCOMPARE(tracks.size(), starts.size());
    QStringList modes;
    for (int i = 0; i < tracks.size(); ++i) {
        QCOMPARE(tracks[i]->TrackNumber, quint8(i + 1));
        QCOMPARE(tracks[i]->TrackStart, starts[i]);
        // A track's end is the first sector after it: the start of the next track, or the lead-out
        // for the last one.
        QCOMPARE(tracks[i]->TrackEnd, i + 1 < starts.size() ? starts[i + 1] : leadOut);
        modes.append(QString::number(tracks[i]->TrackMode));
    }
    QCOMPARE(modes.join(QLatin1Char(' ')), trackModes);
    QCOMPARE(s->SessionEnd, leadOut);
    QCOMPARE(int(s->FirstAudioTrack), firstAudio);
    QCOMPARE(int(s->LastAudioTrack), lastAudio);
    if (diskType == 1) {
        QCOMPARE(s->FileSystemText, QString("CDDA"));
        QCOMPARE(s->VolumeLabel, QString("Audio CD"));
        QCOMPARE(s->SessionMode, kTrackModeMixedUnknown);
        QCOMPARE(s->SessionLength, leadOut + 1);
        QCOMPARE(drive->TrackModeText, QString("Audio Mode"));
    } else {
        // vcdimager's ISO 9660 volume in Mode 2 Form 1 sectors.
        QCOMPARE(s->SessionMode, kTrackMode2Form1);
        QCOMPARE(drive->TrackModeText, QString("Mode 2 Form1"));
        QCOMPARE(s->FileSystemText, QString("ISO 9660"));
        QCOMPARE(s->VolumeLabel, Captured(info, QStringLiteral("^Volume\\s*: (.*)$")));
    }
}

// layout is text for ParseLayout, one setting per line, applied on top of what the image itself
// gives. Settings a row does not name keep their values, which is why even the blank disc still
// shows the ISO 9660 session of plain.iso.
void TestOpticalDriveInfo::driveStates_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<quint32>("mediaPresent");
    QTest::addColumn<quint32>("noMedia");
    QTest::addColumn<int>("discStatus");
    QTest::addColumn<QString>("profileText");
    QTest::addColumn<int>("mediaClass");
    QTest::addColumn<int>("sessions");
    QTest::newRow("empty tray") << "plain.iso" << "no-media" << 0u << 1u << 0 << "" << 0 << 0;
    QTest::newRow("blank disc") << "plain.iso" << "disc-status 0\nlast-session-state 0\nprofile 0x11"
                                << 1u << 0u << 0 << "DVD-R" << 2 << 1;
    QTest::newRow("BD-ROM") << "plain.iso" << "profile 0x40" << 1u << 0u << 2 << "BD-R" << 3 << 1;
    QTest::newRow("DVD RW") << "plain.iso" << "profile 0x14" << 1u << 0u << 2 << "DVD RW" << 2 << 1;
    QTest::newRow("HD DVD") << "plain.iso" << "profile 0x50" << 1u << 0u << 2 << "HD DVD-ROM" << 0 << 1;
    QTest::newRow("erasable CD") << "plain.iso" << "profile 0x09\nerasable 1" << 1u << 0u << 2 << "CD-RW" << 1
                                 << 1;
    // With no configuration answer there is no profile to go by, and the image that is a DVD-ROM
    // in other rows is expected as a CD-R of class 1.
    QTest::newRow("no configuration") << "plain.iso" << "no-configuration" << 1u << 0u << 2 << "CD-R" << 1 << 1;
    // MediaPresent and NoMedia are separate flags and both are 1 here: the disc is counted and its
    // size is known, but no session is listed.
    QTest::newRow("no table of contents") << "plain.iso" << "no-toc" << 1u << 1u << 2 << "DVD-ROM" << 2 << 0;
    // A drive reporting one sector: the size comes from the track
    // information (the open track's next writable address).
    QTest::newRow("one-sector disc") << "plain.iso" << "geometry 2048\nno-toc\nopen 1\ndisc-status 1\nlast-session-state 1"
                                     << 1u << 0u << 1 << "DVD-ROM" << 2 << 1;
    // The same past 4 GiB: the byte count does not wrap.
    QTest::newRow("one-sector disc, 6 GB") << "plain.iso"
                                           << "track 1 1 0 3000000\ngeometry 2048\nno-toc\nopen 1\ndisc-status 1\n"
                                              "last-session-state 1"
                                           << 1u << 0u << 1 << "DVD-ROM" << 2 << 1;
}

void TestOpticalDriveInfo::driveStates()
{
    QFETCH(QString, image);
    QFETCH(QString, layout);
    QFETCH(quint32, mediaPresent);
    QFETCH(quint32, noMedia);
    QFETCH(int, discStatus);
    QFETCH(QString, profileText);
    QFETCH(int, mediaClass);
    QFETCH(int, sessions);
    // The expected size depends on the row: 0 without media, the size from the track line for the
    // 6 GB row, otherwise the size of the image file. The 6 GB row is found by the text 3000000,
    // and the cast comes before the multiplication because the product does not fit an int.
    const quint64 discBytes = !mediaPresent                                  ? 0
                              : layout.contains(QLatin1String("3000000")) ? quint64(3000000) * 2048
                                                                          : quint64(QFileInfo(Image(image)).size());
    // QVERIFY returns from the lambda only. A layout that does not parse marks the test as failed,
    // but the enumeration still goes on.
    const OpticalDriveRecord *drive = Read(image, [layout](platform::DiscImageLayout &l) {
        QString error;
        QVERIFY(platform::DiscImageDevice::ParseLayout(layout.toUtf8(), &l, &error));
    });
    QVERIFY(drive);
    QCOMPARE(drive->MediaPresent, mediaPresent);
    QCOMPARE(drive->NoMedia, noMedia);
    QCOMPARE(m_info->DrivesWithMedia, quint8(mediaPresent));
    QCOMPARE(int(drive->DiscStatus), discStatus);
    QCOMPARE(drive->MediaProfileText, profileText);
    QCOMPARE(int(drive->MediaClass), mediaClass);
    QCOMPARE(drive->DiscBytes, discBytes);
    // Rounds up to whole sectors: 2049 bytes would be 2 sectors, and 0 bytes stay 0.
    QCOMPARE(drive->DiscSectors, (discBytes + 2047) / 2048);
    QCOMPARE(Sessions(drive).size(), sessions);
    // The size is taken from the track information only where the drive reports a capacity of one
    // sector. The no-toc row without that geometry must leave the flag at 0.
    QCOMPARE(m_info->SizeFromTrackInfo, layout.contains(QLatin1String("geometry 2048")) ? 1u : 0u);
    // The empty tray and no-toc rows have no session, so indexing the list there would be out of
    // range.
    if (sessions)
        QCOMPARE(Sessions(drive)[0]->FileSystemText, QString("ISO 9660"));
}

// A refused node, a drive whose image does not exist and a working drive stand side by side. The
// first two must keep their place in the list and their index, and must not stop the third from
// being read.
void TestOpticalDriveInfo::refusedAndMissingDrives()
{
    fakes::FakeOpticalDrives drives;
    drives.Deny(QStringLiteral("sr0"));
    drives.Add(QStringLiteral("sr1"), Image(QStringLiteral("missing.iso")));
    drives.Add(QStringLiteral("sr2"), Image(QStringLiteral("plain.iso")));
    CCDInfo info;
    info.EnumerateOpticalDrives();
    QList<const OpticalDriveRecord *> list;
    for (const OpticalDriveRecord *d = info.DriveListHead; d; d = d->Next)
        list.append(d);
    QCOMPARE(list.size(), 3);
    // After an enumeration the cursor rests on the last record, not on the head.
    QCOMPARE(info.DriveCursor, list.last());
    QCOMPARE(list[0]->DeviceName, QString("sr0"));
    QCOMPARE(list[0]->AccessDenied, 1u);
    QCOMPARE(list[1]->AccessDenied, 0u);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(list[i]->DriveIndex, quint8(i));
        QCOMPARE(list[i]->MediaPresent, 0u);
        QCOMPARE(list[i]->NoMedia, 0u);
    }
    QCOMPARE(list[2]->DriveIndex, quint8(2));
    QCOMPARE(list[2]->MediaPresent, 1u);
    QCOMPARE(info.DrivesWithMedia, quint8(1));
    QCOMPARE(info.DrivesWithTiles(), 2);
    // Freeing must also clear both pointers. The pointers in list are dead from here on.
    info.FreeDriveList();
    QVERIFY(!info.DriveListHead);
    QVERIFY(!info.DriveCursor);
}

void TestOpticalDriveInfo::damagedStructures()
{
    // A disc whose descriptors point at themselves and at each other, with
    // more primary descriptors than are kept, and a partition map claiming
    // more entries than the sector holds.
    QTemporaryDir dir;
    // 300 zeroed sectors, enough to reach sector 256, where the second anchor location is probed.
    // The pointers that sector() hands out stay good because the array is not resized afterwards.
    QByteArray disc(300 * 2048, '\0');
    auto sector = [&disc](int n) { return reinterpret_cast<quint8 *>(disc.data()) + n * 2048; };
    // Twelve primary descriptors, in sectors 16 to 27, with no terminator after them. Each is
    // filled with its own letter, A to L, as the volume id.
    for (int n = 16; n < 28; ++n) {
        quint8 *d = sector(n);
        d[0] = 1;
        std::memcpy(d + 1, "CD001", 5);
        std::memset(d + 40, 'A' + n - 16, 32);
    }
    quint8 *anchor = sector(0);
    anchor[0] = 2;
    anchor[20] = 0; // main sequence at sector 0: the anchor itself
    // Partition map entries are 512 bytes apart and begin with "PM". Byte 7 is the low byte of the
    // big-endian entry count, so this map claims 200 entries, while a 2048-byte sector has room
    // for three after its first block.
    std::memcpy(anchor + 512, "PM", 2);
    anchor[512 + 7] = 200;
    std::memcpy(anchor + 1024, "PM", 2);
    // The location in bytes 20 to 23 is little-endian, so 00 01 reads as 0x0100, which is 256.
    quint8 *far = sector(256);
    far[20] = 0x00;
    far[21] = 0x01; // names sector 256 again
    QFile file(dir.filePath(QStringLiteral("loops.iso")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(disc);
    file.close();
    fakes::FakeOpticalDrives drives;
    drives.Add(QStringLiteral("sr0"), file.fileName());
    CCDInfo info;
    info.EnumerateOpticalDrives();
    const DiscSessionRecord *s = info.DriveListHead->Sessions;
    QVERIFY(s);
    // The count covers all twelve descriptors. The eighth location, index 7, is 16 + 7 = 23.
    QCOMPARE(s->PrimaryCount, 12u);
    QCOMPARE(s->PrimaryLocations[7], 23u);
    QCOMPARE(s->VolumeLabel, QString("HFS Disc"));
    // The anchor at the base names itself as its main sequence: probed once more, not again.
    QCOMPARE(s->AnchorLocation, 0u);
    QCOMPARE(s->HfsFound, 0u);
    QCOMPARE(s->FileSystemText, QString("ISO 9660"));
}

void TestOpticalDriveInfo::profileTexts()
{
    // Codes without a text, here 0x44 and 0x00, give an empty string, as the empty tray row in
    // driveStates also expects.
    const QList<QPair<int, QString>> rows = {{0x08, "CD-ROM"},     {0x0A, "CD-RW"},        {0x12, "DVD-RAM"},
                                             {0x14, "DVD RW"},     {0x2B, "DVD+R DL"},     {0x41, "BD-R"},
                                             {0x43, "BD-RE"},      {0x5A, "HD DVD-RW DL"}, {0x44, ""},
                                             {0x00, ""}};
    for (const auto &row : rows)
        QCOMPARE(MediaProfileText(quint8(row.first)), row.second);
}

void TestOpticalDriveInfo::informationCommands()
{
    // The commands a drive gets, byte for byte, in the order they go.
    QString error;
    auto device = platform::DiscImageDevice::Open(Image(QStringLiteral("plain.iso")), &error);
    QVERIFY(device);
    CCDInfo info;
    // ReadMediaInfo takes only the device, so the record is linked in beforehand as both head and
    // cursor, the state of a list with one drive.
    auto *record = new OpticalDriveRecord;
    info.DriveListHead = info.DriveCursor = record;
    info.ReadMediaInfo(*device);
    QStringList sent;
    for (const QByteArray &cdb : device->Commands())
        sent.append(QString::fromLatin1(cdb.toHex()));
    // The order counts as much as the bytes. Bytes 7 and 8 of READ TOC hold the reply size: first
    // 2 for the length field, then 12 for the 4-byte header and one 8-byte session entry. The
    // track list asks for 0x0324 = 804 bytes, a header and 100 entries.
    const QStringList expected = {
        "46000000000000080000",   // GET CONFIGURATION, all features, 2048 bytes
        "43020100000000000200",   // READ TOC sessions in MSF: the length first
        "43020100000000000c00",   // then the whole answer
        "51000000000000002300",   // READ DISC INFORMATION
        "52020000000100004400",   // READ TRACK INFORMATION of session 1
        "28000000000000000110",   // mode probe of its first sector (DVD: READ(10))
        "43000000000000032400",   // READ TOC, tracks in LBA
        "52010000000100004400",   // READ TRACK INFORMATION of track 1
    };
    QCOMPARE(sent.mid(0, expected.size()), expected);
    // Then the base and the volume probes: 0, 16 to 31, 0, 256, 0.
    QStringList probes;
    // Leaves out the one command right after the expected ones. In READ(10) the sector is in bytes
    // 2 to 5, big-endian, which is characters 4 to 11 of the hex text: 00000010 becomes 16.
    for (const QString &cdb : sent.mid(expected.size() + 1))
        probes.append(QString::number(cdb.mid(4, 8).toUInt(nullptr, 16)));
    // The descriptor scan runs through to sector 31 even on this small disc. Adding, dropping or
    // moving a probe changes this string.
    QCOMPARE(probes.join(QLatin1Char(' ')), QString("0 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30 31 0 256 0"));
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestOpticalDriveInfo)
#include "tst_optical_drive_info.moc"
