/*
 * Plays an optical drive from an image file or a read callback, answering SCSI commands and
 * positioned reads out of a table of tracks. Open builds the table from a cue sheet or from the
 * file's size and then lets a layout file change it; OverVolume makes a single data track over a
 * callback. Reads of both sector sizes find their track with TrackOf, compute a byte position and
 * end in ReadBytes, the one place where file and callback part. The layout's flags and unreadable
 * ranges make chosen requests fail, and commands and positioned reads are logged while m_recording
 * is set.
 */
#include "platform/DiscImageDevice.h"

#include "platform/SgOpticalDevice.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <limits>

namespace platform {

namespace {

// A raw sector carries sync, header and check bytes around the 2048 bytes of user data that a
// cooked sector consists of.
constexpr quint32 kRawBytes = 2352;
constexpr quint32 kCookedBytes = 2048;
// Bounds of what a layout or cue may describe.
constexpr int kMaxTracks = 99;
// Limits the number of lines in a cue sheet and in a layout file alike.
constexpr int kMaxLineCount = 10000;

// SCSI fields are big-endian. Bits above the low 16 are dropped.
void PutBig16(quint8 *p, quint32 v)
{
    p[0] = quint8(v >> 8);
    p[1] = quint8(v);
}

void PutBig32(quint8 *p, quint32 v)
{
    p[0] = quint8(v >> 24);
    p[1] = quint8(v >> 16);
    p[2] = quint8(v >> 8);
    p[3] = quint8(v);
}

quint32 Big32(const quint8 *p)
{
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// The address as the drive gives it: an LBA, or minutes, seconds, frames
// counted from the 150-frame pregap.
void PutAddress(quint8 *p, quint32 lba, bool msf)
{
    if (!msf) {
        PutBig32(p, lba);
        return;
    }
    // LBA 16 becomes frame 166, written as 0, 0, 2, 16: minute 0, second 2, frame 16. A minute has
    // 4500 frames, a second 75.
    const quint32 frames = lba + 150;
    p[0] = 0;
    p[1] = quint8(frames / 4500);
    p[2] = quint8(frames / 75 % 60);
    p[3] = quint8(frames % 75);
}

// Packs two decimal digits into one byte: 59 becomes 0x59. Holds for values up to 99.
quint8 Bcd(quint32 v) { return quint8((v / 10) << 4 | (v % 10)); }

// Copies the answer into the caller's buffer, as much as it holds.
void Answer(const QByteArray &answer, quint8 *data, quint32 length)
{
    // Clearing first means that a buffer longer than the answer ends in zeros and not in old
    // bytes. A longer answer is cut, as a drive does with a small allocation length.
    std::memset(data, 0, length);
    std::memcpy(data, answer.constData(), qMin<size_t>(length, size_t(answer.size())));
}

bool ParseNumber(const QString &text, quint64 *value)
{
    // Only a lower-case "0x" selects hexadecimal. On failure *value is 0 and the result false.
    bool ok = false;
    *value = text.startsWith(QLatin1String("0x")) ? text.midRef(2).toULongLong(&ok, 16) : text.toULongLong(&ok, 10);
    return ok;
}

} // namespace

// Returns null with *error set on any failure. `error` is written without a check, so it must not
// be null.
std::unique_ptr<DiscImageDevice> DiscImageDevice::Open(const QString &path, QString *error, const QString &layoutPath)
{
    auto device = std::unique_ptr<DiscImageDevice>(new DiscImageDevice);
    device->m_name = QFileInfo(path).completeBaseName();
    if (path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive)) {
        QFile cue(path);
        // Files above 1 MiB are refused before any of their text is read.
        if (!cue.open(QIODevice::ReadOnly) || cue.size() > 1 << 20) {
            *error = QStringLiteral("The cue sheet cannot be read.");
            return nullptr;
        }
        const QByteArray text = cue.readAll();
        QString bin;
        std::vector<DiscImageTrack> probe;
        // The bin's name first, then its size for the last track.
        if (!ParseCue(text, 0, &probe, &bin, error))
            return nullptr;
        // The bin is looked for in the cue sheet's folder. The tracks of the first pass are thrown
        // away, as it ran with a bin size of 0 and so could not size the last track.
        device->m_path = QFileInfo(path).dir().filePath(bin);
        const quint64 binBytes = quint64(QFileInfo(device->m_path).size());
        if (!ParseCue(text, binBytes, &device->m_layout.tracks, &bin, error))
            return nullptr;
    } else {
        device->m_path = path;
        DiscImageTrack track;
        // An incomplete sector at the end is left out: 5000 bytes give 2 sectors.
        track.size = quint32(quint64(QFileInfo(path).size()) / kCookedBytes);
        device->m_layout.tracks.push_back(track);
    }
    device->m_file.setFileName(device->m_path);
    if (!device->m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = QStringLiteral("The disc image cannot be opened.");
        return nullptr;
    }
    // Without a given path, the last extension is exchanged: "disc.iso" looks for "disc.layout". A
    // layout file that does not exist is no error, also when layoutPath names it.
    const QString layout = layoutPath.isEmpty() ? path.section(QLatin1Char('.'), 0, -2) + QStringLiteral(".layout")
                                                : layoutPath;
    QFile file(layout);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly) || file.size() > 1 << 20) {
            *error = QStringLiteral("The layout file cannot be read.");
            return nullptr;
        }
        // The layout comes last, so its lines change the tracks found above or replace them.
        if (!ParseLayout(file.readAll(), &device->m_layout, error))
            return nullptr;
    }
    return device;
}

// Works in two steps: the lines give each track's number, kind and start, then a pass over the
// finished list derives sizes and byte offsets, since a track's size depends on where the next one
// starts.
bool DiscImageDevice::ParseCue(const QByteArray &text, quint64 binBytes, std::vector<DiscImageTrack> *tracks,
                               QString *binName, QString *error)
{
    tracks->clear();
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() > kMaxLineCount) {
        *error = QStringLiteral("The cue sheet is too long.");
        return false;
    }
    // Lines that match none of these patterns, such as REM or INDEX 00, are skipped without an
    // error. The file name must be quoted and hold no slash.
    static const QRegularExpression fileLine(QStringLiteral("^\\s*FILE\\s+\"([^\"/]+)\"\\s+BINARY\\s*$"));
    static const QRegularExpression trackLine(QStringLiteral("^\\s*TRACK\\s+(\\d+)\\s+(\\S+)\\s*$"));
    static const QRegularExpression indexLine(QStringLiteral("^\\s*INDEX\\s+01\\s+(\\d+):(\\d+):(\\d+)\\s*$"));
    int files = 0;
    // Sectors before the current track's INDEX 01 are measured in the bin's
    // own units, which differ by track: walk the bin by byte offset.
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromLatin1(raw).trimmed();
        QRegularExpressionMatch m;
        if ((m = fileLine.match(line)).hasMatch()) {
            if (++files > 1) {
                *error = QStringLiteral("Only one bin file is supported.");
                return false;
            }
            *binName = m.captured(1);
        } else if ((m = trackLine.match(line)).hasMatch()) {
            if (int(tracks->size()) >= kMaxTracks) {
                *error = QStringLiteral("Too many tracks.");
                return false;
            }
            DiscImageTrack t;
            t.number = quint8(m.captured(1).toUInt());
            const QString kind = m.captured(2);
            if (kind == QLatin1String("MODE1/2048"))
                t.kind = DiscImageTrack::Mode1Cooked;
            else if (kind == QLatin1String("MODE1/2352"))
                t.kind = DiscImageTrack::Mode1Raw;
            else if (kind == QLatin1String("MODE2/2352"))
                t.kind = DiscImageTrack::Mode2Raw;
            else if (kind == QLatin1String("AUDIO"))
                t.kind = DiscImageTrack::Audio;
            else {
                *error = QStringLiteral("Unknown track kind ") + kind + QLatin1Char('.');
                return false;
            }
            // Marks a track whose INDEX 01 has not been seen; the pass below refuses a track that
            // still has this value.
            t.start = quint32(-1);
            tracks->push_back(t);
        } else if ((m = indexLine.match(line)).hasMatch()) {
            if (tracks->empty()) {
                *error = QStringLiteral("An index before any track.");
                return false;
            }
            // 02:03:04 gives 2 * 4500 + 3 * 75 + 4 = 9229.
            const quint32 lba = m.captured(1).toUInt() * 4500 + m.captured(2).toUInt() * 75 + m.captured(3).toUInt();
            if (lba > 1000000) {
                *error = QStringLiteral("An index past the end of any disc.");
                return false;
            }
            tracks->back().start = lba;
        }
    }
    if (tracks->empty() || files != 1) {
        *error = QStringLiteral("The cue sheet names no tracks.");
        return false;
    }
    quint64 offset = 0;
    for (size_t i = 0; i < tracks->size(); ++i) {
        DiscImageTrack &t = (*tracks)[i];
        // Starts must not go backwards, or the unsigned differences below would wrap. Two equal
        // starts pass and give the earlier track a size of 0.
        if (t.start == quint32(-1) || (i && t.start < (*tracks)[i - 1].start)) {
            *error = QStringLiteral("A track without a proper index.");
            return false;
        }
        // A pregap (INDEX 00) lies before the start, in this track's units.
        if (i) {
            const DiscImageTrack &previous = (*tracks)[i - 1];
            // The stretch up to this start counts in the previous track's sector size. If track 1
            // is raw from 0 and track 2 starts at 1000, track 2 lies at byte 1000 * 2352 = 2352000
            // and track 1 has 1000 sectors.
            offset = previous.fileOffset + quint64(t.start - previous.start) * previous.SectorBytes();
            (*tracks)[i - 1].size = t.start - previous.start;
        } else {
            // A first track that starts after 0 has the sectors before it in the bin, so they are
            // stepped over.
            offset = quint64(t.start) * t.SectorBytes();
        }
        t.fileOffset = offset;
    }
    DiscImageTrack &last = tracks->back();
    // The last track takes what is left of the bin in whole sectors. A bin that ends before the
    // track begins, or a binBytes of 0, gives size 0 and not a wrapped difference.
    last.size = binBytes > last.fileOffset ? quint32((binBytes - last.fileOffset) / last.SectorBytes()) : 0;
    return true;
}

// Applies each line to `layout` as it is read. On failure the lines before the bad one have
// already taken effect, so the caller must discard the layout.
bool DiscImageDevice::ParseLayout(const QByteArray &text, DiscImageLayout *layout, QString *error)
{
    const QList<QByteArray> lines = text.split('\n');
    if (lines.size() > kMaxLineCount) {
        *error = QStringLiteral("The layout file is too long.");
        return false;
    }
    // The first "track" line throws away the tracks found in the image; the ones after it add to
    // the new list.
    bool tracksReplaced = false;
    for (const QByteArray &raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString &key = words[0];
        QVector<quint64> n;
        // Words that are no numbers are passed over and not counted. "track 1 x 0 500" yields
        // three numbers and fails the check for four.
        for (int i = 1; i < words.size(); ++i) {
            quint64 v = 0;
            if (ParseNumber(words[i], &v))
                n.append(v);
        }
        // Guards the indexes into n. The flag keys above the want(1) test take no number; every
        // key after it may use n[0].
        auto want = [&](int count) {
            if (n.size() >= count)
                return true;
            *error = QStringLiteral("Bad layout line: ") + line;
            return false;
        };
        if (key == QLatin1String("label")) {
            // Skips the key and the blank after it and takes the rest of the line, so a label may
            // contain blanks.
            layout->label = line.mid(6).trimmed();
            layout->labelGiven = true;
        } else if (key == QLatin1String("no-media")) {
            layout->noMedia = true;
        } else if (key == QLatin1String("no-configuration")) {
            layout->noConfiguration = true;
        } else if (key == QLatin1String("no-disc-information")) {
            layout->noDiscInformation = true;
        } else if (key == QLatin1String("no-toc")) {
            layout->noToc = true;
        } else if (key == QLatin1String("commands-refused")) {
            layout->commandsRefused = true;
        } else if (!want(1)) {
            return false;
        } else if (key == QLatin1String("profile")) {
            layout->profile = quint16(n[0]);
        } else if (key == QLatin1String("disc-status")) {
            // Two bits are kept, as this value and the session state share one byte in the READ
            // DISC INFORMATION answer.
            layout->discStatus = quint8(n[0] & 3);
        } else if (key == QLatin1String("last-session-state")) {
            layout->lastSessionState = quint8(n[0] & 3);
        } else if (key == QLatin1String("erasable")) {
            layout->erasable = n[0] != 0;
        } else if (key == QLatin1String("disk-type")) {
            layout->diskType = int(n[0] & 3);
        } else if (key == QLatin1String("geometry")) {
            // A size in bytes. DiscSize gives it in place of the size computed from the tracks.
            layout->geometry = qint64(n[0]);
        } else if (key == QLatin1String("open")) {
            // Marks only tracks already in the list, so an "open" line must stand after the
            // "track" lines it refers to. A number that matches no track changes nothing.
            for (DiscImageTrack &t : layout->tracks)
                if (t.number == n[0])
                    t.open = true;
        } else if (key == QLatin1String("unreadable")) {
            if (!want(2))
                return false;
            layout->unreadable.append({quint32(n[0]), quint32(n[1])});
        } else if (key == QLatin1String("track")) {
            // The bounds are checked on the 64-bit values, before the casts below could cut a
            // large number down to one that looks valid.
            if (!want(4) || n[0] == 0 || n[0] > kMaxTracks || n[1] == 0 || n[1] > kMaxTracks
                || n[2] > 0xFFFFFFFFull || n[3] > 0xFFFFFFFFull) {
                *error = QStringLiteral("Bad track line: ") + line;
                return false;
            }
            if (!tracksReplaced) {
                layout->tracks.clear();
                tracksReplaced = true;
            }
            DiscImageTrack t;
            t.number = quint8(n[0]);
            t.session = quint8(n[1]);
            t.start = quint32(n[2]);
            t.size = quint32(n[3]);
            // Tracks from a layout sit in the image at their disc address in cooked sectors: start
            // 1000 lies at byte 2048000, and gaps between tracks take up room in the file.
            t.fileOffset = quint64(t.start) * kCookedBytes;
            layout->tracks.push_back(t);
        } else {
            *error = QStringLiteral("Unknown layout line: ") + line;
            return false;
        }
    }
    return true;
}

// Opens no file: ReadBytes goes to `read`, which must stay callable as long as the device is used.
// With labelGiven set, VolumeLabel does not turn to the unopened m_file, even when the label is
// empty.
std::unique_ptr<DiscImageDevice> DiscImageDevice::OverVolume(const QString &name, quint64 bytes, VolumeRead read,
                                                             const QString &label)
{
    auto device = std::unique_ptr<DiscImageDevice>(new DiscImageDevice);
    device->m_name = name;
    device->m_read = std::move(read);
    device->m_recording = false;
    DiscImageTrack track;
    // Whole sectors only, held at the largest 32-bit count so that a huge volume does not wrap to
    // a small one.
    track.size = quint32(qMin<quint64>(bytes / kCookedBytes, std::numeric_limits<quint32>::max()));
    device->m_layout.tracks.push_back(track);
    device->m_layout.label = label;
    device->m_layout.labelGiven = true;
    return device;
}

bool DiscImageDevice::ReadBytes(quint64 at, quint8 *out, quint32 bytes)
{
    if (m_read)
        return m_read(at, out, bytes);
    // A short read counts as failure, so callers do not take a partly filled sector for a good
    // one.
    return m_file.seek(qint64(at)) && m_file.read(reinterpret_cast<char *>(out), bytes) == qint64(bytes);
}

const DiscImageTrack *DiscImageDevice::TrackOf(quint32 sector) const
{
    // The end is summed in 64 bits so that a track reaching the top of the address range does not
    // wrap. Where tracks overlap the first in the list wins; a sector in a gap gives null.
    for (const DiscImageTrack &t : m_layout.tracks)
        if (sector >= t.start && quint64(sector) < quint64(t.start) + t.size)
            return &t;
    return nullptr;
}

bool DiscImageDevice::Unreadable(quint32 sector) const
{
    // Both ends belong to the range: "unreadable 100 101" makes two sectors fail.
    for (const auto &range : m_layout.unreadable)
        if (sector >= range.first && sector <= range.second)
            return true;
    return false;
}

quint32 DiscImageDevice::DiscEnd() const
{
    // Takes the highest end of all tracks and not the last track's, as a layout may list them in
    // any order.
    quint32 end = 0;
    for (const DiscImageTrack &t : m_layout.tracks)
        end = qMax<quint32>(end, t.start + t.size);
    return end;
}

// `out` must hold 2352 bytes. Raw and audio tracks are copied from the image as they are; a cooked
// track gets its sync and header built here.
bool DiscImageDevice::RawSector(quint32 sector, quint8 *out)
{
    const DiscImageTrack *t = TrackOf(sector);
    if (!t || Unreadable(sector) || m_layout.noMedia)
        return false;
    // In a sector built from cooked data, the bytes from 2064 on keep these zeros: 16 bytes of
    // sync and header and 2048 of data come before them.
    std::memset(out, 0, kRawBytes);
    const quint64 at = t->fileOffset + quint64(sector - t->start) * t->SectorBytes();
    if (t->kind != DiscImageTrack::Mode1Cooked) {
        if (!ReadBytes(at, out, kRawBytes))
            return false;
        return true;
    }
    // Sync, header (address and mode 1), then the data.
    out[0] = 0;
    std::memset(out + 1, 0xFF, 10);
    out[11] = 0;
    // The header gives the address in BCD with the pregap counted in, so sector 16 reads 00 02 16.
    const quint32 frames = sector + 150;
    out[12] = Bcd(frames / 4500);
    out[13] = Bcd(frames / 75 % 60);
    out[14] = Bcd(frames % 75);
    out[15] = 1;
    return ReadBytes(at, out + 16, kCookedBytes);
}

// `out` must hold 2048 bytes. Audio sectors have no user data to cut out and fail, as does an
// address outside the tracks.
bool DiscImageDevice::CookedSector(quint32 sector, quint8 *out)
{
    const DiscImageTrack *t = TrackOf(sector);
    if (!t || t->kind == DiscImageTrack::Audio)
        return false;
    // This branch reads the image without RawSector, so it has to repeat the tests for unreadable
    // sectors and missing medium that the other branch gets from there.
    if (t->kind == DiscImageTrack::Mode1Cooked) {
        if (Unreadable(sector) || m_layout.noMedia)
            return false;
        const quint64 at = t->fileOffset + quint64(sector - t->start) * kCookedBytes;
        return ReadBytes(at, out, kCookedBytes);
    }
    quint8 raw[kRawBytes];
    if (!RawSector(sector, raw))
        return false;
    // Mode 1 data follows 12 sync and 4 header bytes. A mode 2 sector has 8 bytes of subheader in
    // between, so its data begins at 24.
    std::memcpy(out, raw + (t->kind == DiscImageTrack::Mode1Raw ? 16 : 24), kCookedBytes);
    return true;
}

bool DiscImageDevice::Command(const quint8 *cdb, int cdbLength, quint8 *data, quint32 length, quint32, int *error)
{
    // Logged ahead of every check, so refused and unknown commands appear in the list too.
    if (m_recording)
        m_commands.append(QByteArray(reinterpret_cast<const char *>(cdb), cdbLength));
    auto fail = [error](int code) {
        if (error)
            *error = code;
        return false;
    };
    if (error)
        *error = 0;
    if (m_layout.commandsRefused)
        return fail(EPERM);
    // Bytes 7 and 8 are read right below, so a shorter command block would be read past its end.
    if (cdbLength < 10)
        return fail(EINVAL);
    const quint8 opcode = cdb[0];
    // Holds the allocation length for the information commands. READ CD and READ(10) keep their
    // sector count in these bytes and decode it themselves.
    const quint32 allocation = quint32(cdb[7]) << 8 | cdb[8];
    QByteArray answer;
    // Gives a zeroed answer of this size and a pointer into it; fields a case does not set are
    // therefore sent as 0. The pointer is good until `answer` is changed again.
    auto bytes = [&answer](int size) {
        answer = QByteArray(size, '\0');
        return reinterpret_cast<quint8 *>(answer.data());
    };
    switch (opcode) {
    case 0x46: { // GET CONFIGURATION
        if (m_layout.noConfiguration)
            return fail(EIO);
        const int profiles = m_layout.driveProfiles.size();
        // An 8-byte header, a 4-byte feature header and 4 bytes for each profile: two profiles
        // make 20 bytes, and the length field then says 16 because it leaves itself out.
        quint8 *a = bytes(8 + 4 + 4 * profiles);
        PutBig32(a, quint32(answer.size() - 4));
        // Without a medium the current profile is 0, while the list of profiles the drive supports
        // is still given.
        PutBig16(a + 6, m_layout.noMedia ? 0 : m_layout.profile);
        a[8 + 2] = 0x03; // persistent, current
        a[8 + 3] = quint8(4 * profiles);
        for (int i = 0; i < profiles; ++i) {
            PutBig16(a + 12 + 4 * i, m_layout.driveProfiles[i]);
            a[12 + 4 * i + 2] = m_layout.driveProfiles[i] == m_layout.profile ? 1 : 0;
        }
        Answer(answer, data, qMin(length, allocation));
        return true;
    }
    case 0x51: { // READ DISC INFORMATION
        if (m_layout.noMedia || m_layout.noDiscInformation)
            return fail(EIO);
        quint8 *a = bytes(34);
        // The length field does not count its own two bytes: 34 - 2.
        PutBig16(a, 32);
        // An erasable disc with session state 3 and disc status 2 gives 0x10 | 0x0C | 0x02 = 0x1E.
        a[2] = quint8((m_layout.erasable ? 0x10 : 0) | m_layout.lastSessionState << 2 | m_layout.discStatus);
        a[3] = 1;
        quint8 sessions = 0, firstOfLast = 0, lastOfLast = 0;
        // The highest session number serves as the count of sessions. The loop after it takes the
        // first and last track of that session in list order.
        for (const DiscImageTrack &t : m_layout.tracks)
            sessions = qMax(sessions, t.session);
        for (const DiscImageTrack &t : m_layout.tracks)
            if (t.session == sessions) {
                if (!firstOfLast)
                    firstOfLast = t.number;
                lastOfLast = t.number;
            }
        a[4] = sessions;
        a[5] = firstOfLast;
        a[6] = lastOfLast;
        Answer(answer, data, qMin(length, allocation));
        return true;
    }
    case 0x52: { // READ TRACK INFORMATION
        if (m_layout.noMedia)
            return fail(EIO);
        // Type 1 looks up a track by its number, type 2 the first listed track of a session. Other
        // types match no track and end in EIO.
        const quint8 type = cdb[1] & 3;
        const quint32 number = Big32(cdb + 2);
        const DiscImageTrack *found = nullptr;
        for (const DiscImageTrack &t : m_layout.tracks)
            if ((type == 1 && t.number == number) || (type == 2 && t.session == number)) {
                found = &t;
                break;
            }
        if (!found)
            return fail(EIO);
        quint8 *a = bytes(48);
        PutBig16(a, 46);
        a[2] = found->number;
        a[3] = found->session;
        // Byte 5 marks a data track with 4. The low half of byte 6 is the data mode, 0x0F for
        // audio, which has none.
        a[5] = found->kind == DiscImageTrack::Audio ? 0x00 : 0x04;
        a[6] = found->kind == DiscImageTrack::Audio ? 0x0F : found->kind == DiscImageTrack::Mode2Raw ? 0x02 : 0x01;
        PutBig32(a + 8, found->start);
        if (found->open) {
            // An open track reports its reserved size; the written part ends
            // at the last recorded address.
            a[6] |= 0x40;
            // Both bits say that an address field is valid: the next writable address at byte 12
            // and the last recorded one at byte 28. Closed tracks leave the bits and the fields 0.
            a[7] = 0x03;
            PutBig32(a + 12, found->start + found->size);
            PutBig32(a + 24, found->size + 100000);
            PutBig32(a + 28, found->start + found->size);
        } else {
            PutBig32(a + 24, found->size);
        }
        Answer(answer, data, qMin(length, allocation));
        return true;
    }
    case 0x43: { // READ TOC
        if (m_layout.noMedia || m_layout.noToc)
            return fail(EIO);
        const bool msf = cdb[1] & 0x02;
        const quint8 format = cdb[2] & 0x0F;
        // front() and back() below need at least one track. The list is filled by Open or
        // OverVolume, and ParseLayout clears it only right before adding a track.
        const auto &tracks = m_layout.tracks;
        if (format == 0) {
            // One descriptor more than there are tracks, for the lead-out. Two tracks give 4 + 8 *
            // 3 = 28 bytes and a length field of 26.
            quint8 *a = bytes(4 + 8 * int(tracks.size() + 1));
            PutBig16(a, quint32(answer.size() - 2));
            a[2] = tracks.front().number;
            a[3] = tracks.back().number;
            for (size_t i = 0; i <= tracks.size(); ++i) {
                quint8 *d = a + 4 + 8 * i;
                const bool leadOut = i == tracks.size();
                // Bit 0x04 marks data; the lead-out is reported as data whatever the tracks are.
                // Its track number is 0xAA and its address the end of the disc.
                d[1] = quint8(0x10 | (leadOut || tracks[i].kind != DiscImageTrack::Audio ? 0x04 : 0x00));
                d[2] = leadOut ? 0xAA : tracks[i].number;
                PutAddress(d + 4, leadOut ? DiscEnd() : tracks[i].start, msf);
            }
        } else if (format == 1) {
            quint8 *a = bytes(12);
            PutBig16(a, 10);
            // Format 1 tells where the last session begins: the first listed track with the
            // session number of the last one.
            const DiscImageTrack *first = &tracks.back();
            for (const DiscImageTrack &t : tracks)
                if (t.session == tracks.back().session) {
                    first = &t;
                    break;
                }
            a[2] = 1;
            a[3] = tracks.back().session;
            a[5] = 0x14;
            a[6] = first->number;
            PutAddress(a + 8, first->start, msf);
        } else {
            return fail(EINVAL);
        }
        Answer(answer, data, qMin(length, allocation));
        return true;
    }
    case 0xBE: { // READ CD
        if (cdbLength < 12)
            return fail(EINVAL);
        const quint32 first = Big32(cdb + 2);
        // The count has 24 bits here, so it is multiplied in 64 bits before it is held against the
        // buffer length.
        const quint32 count = quint32(cdb[6]) << 16 | quint32(cdb[7]) << 8 | cdb[8];
        if (quint64(count) * kRawBytes > length)
            return fail(EINVAL);
        // Stops at the first sector that fails. Sectors before it are already in `data`, but the
        // command as a whole reports EIO.
        for (quint32 i = 0; i < count; ++i)
            if (!RawSector(first + i, data + size_t(i) * kRawBytes))
                return fail(EIO);
        return true;
    }
    case 0x28: { // READ(10)
        const quint32 first = Big32(cdb + 2);
        // The count has 16 bits here, unlike in READ CD. A count of 0 reads nothing and succeeds.
        const quint32 count = quint32(cdb[7]) << 8 | cdb[8];
        if (quint64(count) * kCookedBytes > length)
            return fail(EINVAL);
        for (quint32 i = 0; i < count; ++i)
            if (!CookedSector(first + i, data + size_t(i) * kCookedBytes))
                return fail(EIO);
        return true;
    }
    default:
        return fail(EINVAL);
    }
}

// Returns 0 or an errno value, not a bool. *bytes is left alone when there is no medium.
int DiscImageDevice::DiscSize(quint64 *bytes)
{
    if (m_layout.noMedia)
        return ENOMEDIUM;
    *bytes = m_layout.geometry >= 0 ? quint64(m_layout.geometry) : quint64(DiscEnd()) * kCookedBytes;
    return 0;
}

int DiscImageDevice::DiscKind()
{
    // A type set by the layout goes first. Otherwise the tracks decide: 3 for audio and data
    // together, 1 for audio alone, 2 for the rest, an empty list included.
    if (m_layout.diskType >= 0)
        return m_layout.diskType;
    bool audio = false, dataTracks = false;
    for (const DiscImageTrack &t : m_layout.tracks)
        (t.kind == DiscImageTrack::Audio ? audio : dataTracks) = true;
    return audio && dataTracks ? 3 : audio ? 1 : 2;
}

bool DiscImageDevice::ReadAudio(quint32 lba, quint32 count, quint8 *buffer)
{
    for (quint32 i = 0; i < count; ++i) {
        const DiscImageTrack *t = TrackOf(lba + i);
        // One sector that is not audio fails the whole request, and `buffer` may then be partly
        // filled. It must hold count * 2352 bytes.
        if (!t || t->kind != DiscImageTrack::Audio || !RawSector(lba + i, buffer + size_t(i) * kRawBytes))
            return false;
    }
    return true;
}

qint64 DiscImageDevice::ReadAt(quint64 offset, quint8 *buffer, quint32 bytes)
{
    if (m_recording)
        m_positioned.append({offset, bytes});
    // Position and length must be whole cooked sectors, as on a real drive: offset 32768 is sector
    // 16, offset 32769 fails with EINVAL.
    if (offset % kCookedBytes || bytes % kCookedBytes) {
        errno = EINVAL;
        return -1;
    }
    for (quint32 done = 0; done < bytes; done += kCookedBytes)
        if (!CookedSector(quint32((offset + done) / kCookedBytes), buffer + done)) {
            // Set after the failed read, so that the caller sees EIO and not an errno left over
            // from the file access.
            errno = EIO;
            return -1;
        }
    return bytes;
}

QString DiscImageDevice::VolumeLabel()
{
    // A label from the layout or from OverVolume wins, also when it is empty. Otherwise a bin
    // gives no label, and for other images DiscLabel reads it through the open file's descriptor.
    if (m_layout.labelGiven)
        return m_layout.label;
    return m_path.endsWith(QLatin1String(".bin"), Qt::CaseInsensitive) ? QString() : DiscLabel(m_file.handle());
}

} // namespace platform
