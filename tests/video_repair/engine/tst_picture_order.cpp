// The timed movie made from a raw H.264 or HEVC stream: over streams that
// ffmpeg's encoders wrote (B-frames in pyramids, open and closed groups of
// pictures, picture order count types 0 and 2), its decoded frames, their
// time stamps and its frame rate are the original movie's; over streams
// cut as damage cuts them, what it keeps decodes without a complaint and
// is the original's; over any bytes it fails cleanly.
#include "MovieOracle.h"
#include "VideoOracles.h"
#include "core/ByteOrder.h"
#include "platform/TargetFiles.h"
#include "tests/support/FileBytes.h"
#include "video_repair/engine/PictureAssembler.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/TimedVideo.h"

#include <QBuffer>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

bool PictureUnit(const QByteArray &unit, VideoCodec codec);

const QByteArray kStartCode("\x00\x00\x01", 3);

// The units of an access unit or a stream, each from its start code (the
// zero of a 4-byte start code stays with the unit before).
QList<QByteArray> Units(const QByteArray &bytes)
{
    QList<QByteArray> units;
    for (int at = bytes.indexOf(kStartCode); at >= 0;) {
        const int next = bytes.indexOf(kStartCode, at + 3);
        units << bytes.mid(at, next < 0 ? -1 : next - at);
        at = next;
    }
    return units;
}

// The units of an Annex B stream grouped into access units: a delimiter
// (the encoders below write one in front of every picture) after a
// picture opens the next.
QList<QByteArray> AccessUnits(const QByteArray &stream, VideoCodec codec)
{
    QList<QByteArray> units;
    bool picture = false;
    for (const QByteArray &unit : Units(stream)) {
        const quint8 header = quint8(unit.at(3));
        const bool delimiter = codec == VideoCodec::Avc ? (header & 0x1F) == 9 : ((header >> 1) & 0x3F) == 35;
        if (units.isEmpty() || (delimiter && picture)) {
            units << unit;
            picture = false;
        } else {
            units.last() += unit;
        }
        picture = picture || PictureUnit(unit, codec);
    }
    return units;
}

bool PictureUnit(const QByteArray &unit, VideoCodec codec)
{
    const quint8 header = quint8(unit.at(3));
    return codec == VideoCodec::Avc ? (header & 0x1F) == 1 || (header & 0x1F) == 5 : ((header >> 1) & 0x3F) < 32;
}

// An access unit without its picture: the parameter sets it carries stay.
QByteArray WithoutPicture(const QByteArray &au, VideoCodec codec)
{
    QByteArray kept;
    for (const QByteArray &u : Units(au))
        if (!PictureUnit(u, codec))
            kept += u;
    return kept;
}

bool CraPicture(const QByteArray &au)
{
    for (const QByteArray &u : Units(au))
        if (((quint8(u.at(3)) >> 1) & 0x3F) == 21)
            return true;
    return false;
}

// The decoded frames' framemd5 lines (time stamps, duration, size, hash).
QStringList FrameLines(const QString &path)
{
    QStringList lines;
    for (const QString &line : RunProgram(QStringLiteral("ffmpeg"), {"-v", "error", "-i", path, "-map", "0:v:0", "-f", "framemd5", "-"})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('#')))
            lines << line.trimmed();
    return lines;
}

QStringList Hashes(const QStringList &lines)
{
    QStringList hashes;
    for (const QString &l : lines)
        hashes << l.section(QLatin1Char(','), -1).trimmed();
    return hashes;
}

struct Timed
{
    bool made = false;
    QString why;
    TimedVideoResult result;
    QString path;
};

Timed MakeTimed(const QString &folder, const QByteArray &stream, VideoCodec codec, const FrameTiming &timing,
                bool keepLostSlots = false, const PictureSlots &given = {})
{
    Timed t;
    t.path = folder + QStringLiteral("/timed.mp4");
    QFile::remove(t.path);
    RebuildOutput out(platform::TargetFolder::OpenPath(folder).CreateNew(QStringLiteral("timed.mp4")));
    QByteArray copy = stream;
    QBuffer in(&copy);
    in.open(QIODevice::ReadOnly);
    t.made = WriteTimedVideo(in, codec, timing, out, nullptr, &t.result, &t.why, keepLostSlots, given);
    return t;
}

} // namespace

class TestPictureOrder : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void frameTiming_data();
    void frameTiming();
    void displayOrder_data();
    void displayOrder();
    void damagedStreams_data();
    void damagedStreams();
    void lostPicturesKeepSlots_data();
    void lostPicturesKeepSlots();
    void givenSlots_data();
    void givenSlots();
    void sliceKeys_data();
    void sliceKeys();
    void unusableStreams_data();
    void unusableStreams();

private:
    struct Clip
    {
        QString movie;
        QByteArray stream; // Annex B
        VideoCodec codec;
        FrameTiming timing;
    };
    QMap<QString, Clip> m_clips;
    QTemporaryDir m_dir;
};

// Each clip as an MP4 and as its raw stream: 2 s of testsrc at 160x120.
void TestPictureOrder::initTestCase()
{
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("ffmpeg is not installed");
    struct Made
    {
        const char *name;
        const char *rate;
        VideoCodec codec;
        QStringList options;
    };
    const QStringList x264 = {"-c:v", "libx264", "-threads", "1", "-pix_fmt", "yuv420p"};
    const QStringList x265 = {"-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1", "-pix_fmt", "yuv420p", "-bsf:v",
                              "hevc_metadata=aud=insert"};
    const QList<Made> made = {
        // B-frames referenced by others (pyramid), an IDR picture every 10.
        {"avc_pyramid", "25", VideoCodec::Avc, x264 + QStringList{"-bf", "3", "-g", "10", "-x264-params", "aud=1:b-pyramid=normal"}},
        // No B-frames: x264 orders by frame numbers (type 2).
        {"avc_baseline", "30000/1001", VideoCodec::Avc, x264 + QStringList{"-profile:v", "baseline", "-g", "20", "-x264-params", "aud=1"}},
        // Open groups: CRA pictures with RASL pictures before them.
        {"hevc_open", "24", VideoCodec::Hevc,
         x265 + QStringList{"-x265-params", "log-level=error:pools=1:frame-threads=1:keyint=12:min-keyint=12:bframes=4"}},
        // Closed groups: IDR pictures that start the counts afresh.
        {"hevc_closed", "25", VideoCodec::Hevc,
         x265 + QStringList{"-x265-params", "log-level=error:pools=1:frame-threads=1:keyint=12:min-keyint=12:open-gop=0"}},
    };
    for (const Made &m : made) {
        Clip c;
        c.movie = m_dir.filePath(QLatin1String(m.name) + QStringLiteral(".mp4"));
        c.codec = m.codec;
        const QStringList rate = QString::fromLatin1(m.rate).split(QLatin1Char('/'));
        c.timing = FrameTiming::FromRate(rate[0].toUInt(), rate.value(1, QStringLiteral("1")).toUInt());
        int code = -1;
        QString errors;
        RunProgram(QStringLiteral("ffmpeg"),
                   QStringList{"-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", QStringLiteral("testsrc=size=160x120:rate=%1:duration=2").arg(m.rate)}
                       + m.options + QStringList{c.movie},
                   &code, &errors);
        QVERIFY2(code == 0, qPrintable(errors));
        c.stream = RunProgramBytes(QStringLiteral("ffmpeg"), {"-v", "error", "-i", c.movie, "-c:v", "copy", "-bsf:v",
                                                             m.codec == VideoCodec::Avc ? "h264_mp4toannexb" : "hevc_mp4toannexb",
                                                             "-f", m.codec == VideoCodec::Avc ? "h264" : "hevc", "-"});
        QVERIFY(!c.stream.isEmpty());
        m_clips.insert(QLatin1String(m.name), c);
    }
}

void TestPictureOrder::frameTiming_data()
{
    QTest::addColumn<quint32>("numerator");
    QTest::addColumn<quint32>("denominator");
    QTest::addColumn<quint32>("timeScale");
    QTest::addColumn<quint32>("delta");
    QTest::addColumn<QString>("text");
    QTest::newRow("25") << 25u << 1u << 12800u << 512u << "25/1";
    QTest::newRow("30000/1001") << 30000u << 1001u << 30000u << 1001u << "30000/1001";
    QTest::newRow("24000/1001") << 24000u << 1001u << 24000u << 1001u << "24000/1001";
    QTest::newRow("120") << 120u << 1u << 15360u << 128u << "120/1";
}

// The units an MP4 muxer would pick, and the rate as a reduced fraction.
void TestPictureOrder::frameTiming()
{
    QFETCH(quint32, numerator);
    QFETCH(quint32, denominator);
    const FrameTiming t = FrameTiming::FromRate(numerator, denominator);
    QTEST(t.timeScale, "timeScale");
    QTEST(t.sampleDelta, "delta");
    QTEST(t.Text(), "text");
    QVERIFY(t.Valid());
    QVERIFY(t.SameRate(FrameTiming{numerator, denominator}));
    QVERIFY(!t.SameRate(FrameTiming{numerator + 1, denominator}));
    QVERIFY(!FrameTiming({600, 0}).Valid());
    QVERIFY(!FrameTiming({1, 2}).Valid()); // half a frame per second
}

void TestPictureOrder::displayOrder_data()
{
    QTest::addColumn<QString>("clip");
    QTest::newRow("H.264 B-frame pyramid, IDR every 10") << "avc_pyramid";
    QTest::newRow("H.264 Baseline, 30000/1001") << "avc_baseline";
    QTest::newRow("HEVC open GOP, 24") << "hevc_open";
    QTest::newRow("HEVC closed GOP") << "hevc_closed";
}

// The whole stream: every frame of the original decodes from the timed
// movie with the original's time stamps, at the original's rate, and no
// picture is left out.
void TestPictureOrder::displayOrder()
{
    QFETCH(QString, clip);
    const Clip &c = m_clips[clip];
    const Timed t = MakeTimed(m_dir.path(), c.stream, c.codec, c.timing);
    QVERIFY2(t.made, qPrintable(t.why));
    const QStringList original = FrameLines(c.movie);
    QVERIFY(original.size() >= 48);
    QCOMPARE(FrameLines(t.path), original);
    QCOMPARE(int(t.result.samples), original.size());
    QCOMPARE(t.result.counts.damaged + t.result.counts.beforeStart + t.result.counts.missingRefs, quint64(0));
    QCOMPARE(oracle::Stream(t.path, QStringLiteral("v"), QStringLiteral("r_frame_rate")).value(QStringLiteral("r_frame_rate")),
             oracle::Stream(c.movie, QStringLiteral("v"), QStringLiteral("r_frame_rate")).value(QStringLiteral("r_frame_rate")));
    QVERIFY(DecodeErrors(t.path).isEmpty());
}

void TestPictureOrder::damagedStreams_data()
{
    QTest::addColumn<QString>("clip");
    // "cut N": access unit N ends in zeros; "drop N": its picture gone;
    // "lose N": access units N to N + 2 gone whole
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("allKnown");  // every frame kept decodes as in the original
    QTest::newRow("H.264: a non-reference picture cut inside") << "avc_pyramid" << "cut 13" << true;
    QTest::newRow("H.264: a reference picture cut inside") << "avc_pyramid" << "cutref 13" << true;
    QTest::newRow("H.264 Baseline: a picture cut inside") << "avc_baseline" << "cut 25" << true;
    QTest::newRow("H.264: the first IDR picture lost") << "avc_pyramid" << "drop 0" << true;
    // The pictures after it count from it, not on from the group before.
    QTest::newRow("H.264: an IDR picture lost whole") << "avc_pyramid" << "lose 10" << true;
    QTest::newRow("HEVC: a reference picture lost") << "hevc_closed" << "drop 1" << true;
    QTest::newRow("HEVC: a reference picture cut inside") << "hevc_open" << "cut 1" << true;
    QTest::newRow("HEVC: begins at a CRA picture") << "hevc_open" << "to CRA" << true;
}

// Damage as a carved stream shows it: a picture whose unit holds a run of
// zeros is left out, as are the pictures before the first a decoder can
// start from and those whose references are gone. What stays decodes
// without a complaint, in the original's order and, where the pictures
// left out were read, at the original's times.
void TestPictureOrder::damagedStreams()
{
    QFETCH(QString, clip);
    QFETCH(QString, damage);
    QFETCH(bool, allKnown);
    const Clip &c = m_clips[clip];
    QList<QByteArray> units = AccessUnits(c.stream, c.codec);
    const QString kind = damage.section(QLatin1Char(' '), 0, 0);
    int n = damage.section(QLatin1Char(' '), 1).toInt();
    if (kind == QLatin1String("cutref")) {
        // The first reference picture from there on (nal_ref_idc set).
        auto reference = [](const QByteArray &au) {
            const QList<QByteArray> parts = Units(au);
            return std::any_of(parts.begin(), parts.end(), [](const QByteArray &u) {
                return (quint8(u.at(3)) & 0x1F) == 1 && (quint8(u.at(3)) & 0x60) != 0;
            });
        };
        while (!reference(units[n]))
            ++n;
    }
    if (kind.startsWith(QLatin1String("cut"))) {
        // Zeros over the last quarter of the picture's last unit, its
        // header left alone.
        QByteArray &au = units[n];
        const int last = au.lastIndexOf(kStartCode);
        const int at = last + 7 + (au.size() - last - 7) * 3 / 4;
        au.replace(at, au.size() - at, QByteArray(au.size() - at, '\0'));
    } else if (kind == QLatin1String("drop")) {
        units[n] = WithoutPicture(units[n], c.codec);
    } else if (kind == QLatin1String("lose")) {
        units.erase(units.begin() + n, units.begin() + n + 3);
    } else {
        // Every picture before the first CRA picture gone.
        for (int i = 0; !CraPicture(units[i]); ++i)
            units[i] = WithoutPicture(units[i], c.codec);
    }
    const Timed t = MakeTimed(m_dir.path(), units.join(), c.codec, c.timing);
    QVERIFY2(t.made, qPrintable(t.why));
    const QStringList errors = DecodeErrors(t.path);
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    const QStringList original = Hashes(FrameLines(c.movie));
    const QStringList frames = Hashes(FrameLines(t.path));
    const AssemblyCounts &left = t.result.counts;
    qInfo("%d of %d frames; left out: %llu damaged, %llu before the start, %llu without references", int(frames.size()),
          int(original.size()), left.damaged, left.beforeStart, left.missingRefs);
    QCOMPARE(int(t.result.samples), frames.size());
    QVERIFY(frames.size() < original.size() && frames.size() >= original.size() / 2);
    if (kind.startsWith(QLatin1String("cut")))
        QCOMPARE(left.damaged, quint64(1));
    // A lost reference takes the pictures up to the next IDR picture with
    // it, a lost non-reference picture only itself.
    if (kind == QLatin1String("cutref") || c.codec == VideoCodec::Hevc)
        QVERIFY(left.missingRefs > 0 || kind == QLatin1String("to"));
    if (damage == QLatin1String("cut 13"))
        QCOMPARE(left.missingRefs, quint64(0));
    if (kind == QLatin1String("drop") && c.codec == VideoCodec::Avc)
        QVERIFY(left.beforeStart > 0 && frames == original.mid(original.size() - frames.size()));
    if (allKnown)
        QCOMPARE(CountKnown(frames, original), frames.size());
    // The group in front of the pictures lost whole keeps its times.
    if (kind == QLatin1String("lose")) {
        const QStringList was = FrameLines(c.movie), is = FrameLines(t.path);
        for (int i = 0; i < n; ++i)
            QCOMPARE(is.value(i).section(QLatin1Char(','), 2), was.value(i).section(QLatin1Char(','), 2));
    }
    // A picture whose headers are still there keeps its place: the frames
    // around it keep their times, and the video its length.
    if (kind.startsWith(QLatin1String("cut"))) {
        auto timeAndHash = [](const QStringList &lines) {
            QStringList out;
            for (const QString &l : lines)
                out << l.section(QLatin1Char(','), 2, 2).trimmed() + QLatin1Char(' ') + l.section(QLatin1Char(','), -1).trimmed();
            return out;
        };
        const QStringList was = timeAndHash(FrameLines(c.movie));
        for (const QString &frame : timeAndHash(FrameLines(t.path)))
            QVERIFY2(was.contains(frame), qPrintable(frame));
        const double length = oracle::Stream(t.path, QStringLiteral("v"), QStringLiteral("duration")).value(QStringLiteral("duration")).toString().toDouble();
        const double wasLength = oracle::Stream(c.movie, QStringLiteral("v"), QStringLiteral("duration")).value(QStringLiteral("duration")).toString().toDouble();
        QVERIFY2(qAbs(length - wasLength) < 1e-3, qPrintable(QStringLiteral("%1 against %2 s").arg(length).arg(wasLength)));
    }
}

void TestPictureOrder::lostPicturesKeepSlots_data()
{
    QTest::addColumn<bool>("keep");
    QTest::addColumn<int>("slotsLost");
    QTest::newRow("kept") << true << 0;
    QTest::newRow("closed up") << false << 3;
}

// Three pictures of the first group lost whole (no unit of theirs left):
// with their slots kept, every picture shown keeps the original's time
// and the video its length; closed up, the video is three pictures
// shorter. (The pictures after them lose their reference and hold their
// slots either way.)
void TestPictureOrder::lostPicturesKeepSlots()
{
    QFETCH(bool, keep);
    QFETCH(int, slotsLost);
    const Clip &c = m_clips[QStringLiteral("avc_baseline")];
    QList<QByteArray> units = AccessUnits(c.stream, c.codec);
    units.erase(units.begin() + 5, units.begin() + 8);
    const Timed t = MakeTimed(m_dir.path(), units.join(), c.codec, c.timing, keep);
    QVERIFY2(t.made, qPrintable(t.why));
    QCOMPARE(DecodeErrors(t.path), QStringList());
    auto timeAndHash = [](const QStringList &lines) {
        QStringList out;
        for (const QString &l : lines)
            out << l.section(QLatin1Char(','), 2, 2).trimmed() + QLatin1Char(' ') + l.section(QLatin1Char(','), -1).trimmed();
        return out;
    };
    const QStringList was = timeAndHash(FrameLines(c.movie));
    const QStringList is = timeAndHash(FrameLines(t.path));
    QCOMPARE(is.size(), was.size() - 15); // 5 to 19 of the first group of 20
    if (keep)
        for (const QString &frame : is)
            QVERIFY2(was.contains(frame), qPrintable(frame));
    auto length = [](const QString &path) {
        return oracle::Stream(path, QStringLiteral("v"), QStringLiteral("duration")).value(QStringLiteral("duration")).toString().toDouble();
    };
    const double frame = double(c.timing.sampleDelta) / c.timing.timeScale;
    QVERIFY2(qAbs(length(t.path) - (length(c.movie) - slotsLost * frame)) < 1e-3, qPrintable(QString::number(length(t.path))));
}

void TestPictureOrder::givenSlots_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("head"); // the first group lost instead
    QTest::newRow("each picture's own") << "own" << true << false;
    QTest::newRow("two pictures in one slot") << "shared" << false << false;
    QTest::newRow("a picture without one") << "missing" << false << false;
    QTest::newRow("past the count") << "beyond" << false << false;
    QTest::newRow("the first group lost") << "own" << true << true;
}

// Three pictures of the first group lost whole, and the table of the
// movie gives every picture's slot: the pictures shown keep the original's
// times and the video its length. A table that does not place every
// picture shown, once each below its count, is not taken: the slots come
// from the order counts (closed up without kept slots). With the first
// group lost the movie starts with the first picture shown, at its slot.
void TestPictureOrder::givenSlots()
{
    QFETCH(QString, table);
    QFETCH(bool, taken);
    QFETCH(bool, head);
    const Clip &c = m_clips[QStringLiteral("avc_baseline")];
    const QList<QByteArray> whole = AccessUnits(c.stream, c.codec);
    QList<QByteArray> units = whole;
    if (head)
        units.erase(units.begin(), units.begin() + 20);
    else
        units.erase(units.begin() + 5, units.begin() + 8);
    // Baseline: decoding order is display order, so a picture's slot is
    // the rank of the access unit that holds its last unit.
    int calls = 0;
    PictureSlots given;
    given.count = quint64(whole.size());
    given.slotOf = [&](const QByteArray &sample) -> qint64 {
        ++calls;
        qint64 at = 0, last = -1;
        while (sample.size() - at >= 4) {
            const qint64 length = qint64(ReadBigEndian32(reinterpret_cast<const quint8 *>(sample.constData() + at)));
            last = at + 4;
            at += 4 + length;
        }
        const QByteArray unit = sample.mid(int(last), int(at - last));
        qint64 slot = -1;
        for (int i = 0; i < whole.size() && slot < 0; ++i)
            if (whole[i].contains(unit))
                slot = i;
        if (table == QLatin1String("shared") && slot == 2)
            return 1;
        if (table == QLatin1String("missing") && slot == 3)
            return -1;
        if (table == QLatin1String("beyond") && slot == whole.size() - 1)
            return whole.size();
        return slot;
    };
    const Timed t = MakeTimed(m_dir.path(), units.join(), c.codec, c.timing, false, given);
    QVERIFY2(t.made, qPrintable(t.why));
    QVERIFY(calls > 0);
    QCOMPARE(t.result.slotsGiven, taken);
    QCOMPARE(t.result.firstSlot, quint64(head ? 20 : 0));
    QCOMPARE(DecodeErrors(t.path), QStringList());
    const QStringList was = FrameLines(c.movie), is = FrameLines(t.path);
    QCOMPARE(is.size(), was.size() - (head ? 20 : 15)); // 5 to 19 of the first group of 20
    auto time = [](const QString &l) { return l.section(QLatin1Char(','), 2, 2).trimmed(); };
    const double frame = double(c.timing.sampleDelta) / c.timing.timeScale;
    auto hash = [](const QString &l) { return l.section(QLatin1Char(','), -1).trimmed(); };
    for (const QString &frame : is) {
        int r = 0;
        while (r < was.size() && hash(was[r]) != hash(frame))
            ++r;
        QVERIFY(r < was.size());
        if (taken) // in the lines' time base; decoding order is display order
            QCOMPARE(time(frame).toLongLong(), time(was[r]).toLongLong() - (head ? time(was[20]).toLongLong() - time(was[0]).toLongLong() : 0));
    }
    auto length = [](const QString &path) {
        return oracle::Stream(path, QStringLiteral("v"), QStringLiteral("duration")).value(QStringLiteral("duration")).toString().toDouble();
    };
    const double expected = length(c.movie) - (head ? 20 : taken ? 0 : 3) * frame;
    QVERIFY2(qAbs(length(t.path) - expected) < 1e-3, qPrintable(QString::number(length(t.path))));
}

void TestPictureOrder::sliceKeys_data()
{
    QTest::addColumn<QString>("clip");
    QTest::newRow("H.264, B-frames") << "avc_pyramid";
    QTest::newRow("HEVC, open groups") << "hevc_open";
}

// A picture's key is that of its last slice: the parameter sets written in
// front of it, a delimiter or supplemental information around it, and
// bytes taken for a unit behind it (a movie box after the media data) leave
// it; two pictures never share one; units without a slice, a length that
// runs past the sample and an empty sample give none.
void TestPictureOrder::sliceKeys()
{
    QFETCH(QString, clip);
    const Clip &c = m_clips[clip];
    auto sample = [](const QList<QByteArray> &units) {
        QByteArray out;
        for (QByteArray u : units) {
            u = u.mid(3);
            while (u.endsWith('\0'))
                u.chop(1);
            char field[4];
            qToBigEndian<quint32>(quint32(u.size()), field);
            out += QByteArray(field, 4) + u;
        }
        return out;
    };
    const bool avc = c.codec == VideoCodec::Avc;
    // Supplemental information of one byte past its header, and the head
    // of a movie box read as a unit (type 13 for H.264, 54 for HEVC).
    const QByteArray sei = sample({avc ? QByteArray("\0\0\1\x06\x05", 5) : QByteArray("\0\0\1\x4E\x01\x05", 6)});
    const QByteArray moov = sample({QByteArray("\0\0\1moov\0\0\0\x6Cmvhd", 15)});
    const QList<QByteArray> aus = AccessUnits(c.stream, c.codec);
    QByteArray parameterSets;
    for (const QByteArray &u : Units(aus.first()))
        if (!PictureUnit(u, c.codec))
            parameterSets += sample({u});
    QSet<QByteArray> keys;
    for (const QByteArray &au : aus) {
        const QList<QByteArray> units = Units(au);
        const QByteArray whole = sample(units);
        const QByteArray key = LastSliceKey(c.codec, whole);
        QVERIFY(!key.isEmpty());
        QVERIFY(!keys.contains(key));
        keys.insert(key);
        QCOMPARE(LastSliceKey(c.codec, parameterSets + whole + sei + moov), key);
        // A slice whose length runs past the sample's end.
        QByteArray overrun = whole + sample({QByteArray(avc ? "\0\0\1\x01" : "\0\0\1\x02\x01") + QByteArray(300, 'x')});
        overrun.chop(100);
        QCOMPARE(LastSliceKey(c.codec, overrun), key);
        QCOMPARE(LastSliceKey(c.codec, sample(Units(WithoutPicture(au, c.codec)))), QByteArray());
    }
    QCOMPARE(LastSliceKey(c.codec, QByteArray()), QByteArray());
    QCOMPARE(LastSliceKey(c.codec, parameterSets + sei), QByteArray());
}

void TestPictureOrder::unusableStreams_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<int>("codec");
    QByteArray random(100000, '\0');
    quint32 x = 99;
    for (int i = 0; i < random.size(); ++i) {
        x = x * 1103515245u + 12345u;
        // Start codes now and then, so the bytes fall into units.
        random[i] = i % 997 < 3 ? char(i % 997 == 2) : char(x >> 24);
    }
    QTest::newRow("random, H.264") << random << int(VideoCodec::Avc);
    QTest::newRow("random, HEVC") << random << int(VideoCodec::Hevc);
    QTest::newRow("empty") << QByteArray() << int(VideoCodec::Avc);
    QTest::newRow("parameter sets only") << QByteArray("\x00\x00\x00\x01\x67\x42\xC0\x0A\xDA\x0F\x0A\x68\x40\x00\x00\x00\x01\x68\xCE\x3C\x80", 21)
                                         << int(VideoCodec::Avc);
}

// Bytes that hold no decodable picture: no movie, and a reason.
void TestPictureOrder::unusableStreams()
{
    QFETCH(QByteArray, stream);
    QFETCH(int, codec);
    QTemporaryDir folder;
    const Timed t = MakeTimed(folder.path(), stream, VideoCodec(codec), FrameTiming::FromRate(25, 1));
    QVERIFY(!t.made);
    QVERIFY(!t.why.isEmpty());
}

QTEST_GUILESS_MAIN(TestPictureOrder)
#include "tst_picture_order.moc"
