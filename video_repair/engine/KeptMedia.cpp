#include "video_repair/engine/KeptMedia.h"

#include "platform/RawDevice.h"

#include <QHash>
#include <QList>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 kBlock = 1 << 20;

quint32 Be32(const uchar *b)
{
    return qFromBigEndian<quint32>(b);
}

quint64 Be64(const uchar *b)
{
    return qFromBigEndian<quint64>(b);
}

// A box type as writers spell them: letters, digits, blanks, "©".
bool PlausibleType(const uchar *b)
{
    for (int i = 0; i < 4; ++i) {
        const uchar c = b[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == 0xA9))
            return false;
    }
    return true;
}

// [begin, end) of the file less its runs of kEmptyRun or more equal 00 or
// FF bytes. A run is counted across block edges. Words that hold no run
// are passed eight bytes at a time (a run that begins inside one is
// counted from the next word on: a few bytes off, never a run missed
// that is longer than kEmptyRun + 7).
quint64 BytesHoldingMedia(const platform::RawDevice &file, quint64 begin, quint64 end)
{
    std::vector<uchar> block(static_cast<size_t>(kBlock));
    quint64 removed = 0;
    quint64 run = 0;
    uchar runByte = 0;
    quint64 at = begin;
    while (at < end) {
        const qint64 want = qint64(qMin<quint64>(quint64(kBlock), end - at));
        const qint64 got = file.ReadAt(qint64(at), block.data(), want);
        if (got <= 0)
            break;
        const uchar *data = block.data();
        qint64 i = 0;
        while (i < got) {
            if (run == 0) {
                for (quint64 word = 0; i + 8 <= got; i += 8) {
                    std::memcpy(&word, data + i, 8);
                    if (word == 0 || word == ~quint64(0))
                        break;
                }
                if (i >= got)
                    break;
            } else if (i + 8 <= got) {
                quint64 word = 0;
                std::memcpy(&word, data + i, 8);
                if (word == (runByte ? ~quint64(0) : 0)) {
                    run += 8;
                    i += 8;
                    continue;
                }
            }
            const uchar c = data[i++];
            const bool filler = c == 0x00 || c == 0xFF;
            if (filler && (run == 0 || c == runByte)) {
                runByte = c;
                ++run;
                continue;
            }
            if (run >= quint64(kEmptyRun))
                removed += run;
            run = filler ? 1 : 0;
            runByte = c;
        }
        at += quint64(got);
    }
    if (run >= quint64(kEmptyRun))
        removed += run;
    const quint64 read = at - begin;
    return read > removed ? read - removed : 0;
}

// The movie box at or after `from`, found by its first child "mvhd" (its
// own header may be the damage): where it starts and how far its children
// reach, as far as the file holds them; size 0 when there is none.
void FindMovieBox(const platform::RawDevice &file, quint64 from, quint64 end, quint64 *at, quint64 *size)
{
    *size = 0;
    std::vector<uchar> block(static_cast<size_t>(kBlock) + 16);
    for (quint64 p = from; p < end;) {
        const qint64 want = qint64(qMin<quint64>(quint64(kBlock) + 16, end - p));
        const qint64 got = file.ReadAt(qint64(p), block.data(), want);
        if (got < 16)
            return;
        for (qint64 i = 12; i + 4 <= got; ++i) {
            if (std::memcmp(&block[size_t(i)], "mvhd", 4) != 0)
                continue;
            const quint64 child = p + quint64(i) - 4;
            if (child < from + 8)
                continue;
            const quint64 start = child - 8;
            // The children, one after the other, up to one that does not read.
            uchar head[8];
            quint64 q = child;
            while (q < end && end - q >= 8 && file.ReadAt(qint64(q), head, 8) == 8 && PlausibleType(head + 4)) {
                const quint64 childSize = Be32(head);
                if (childSize < 8 || childSize > end - q)
                    break;
                q += childSize;
            }
            if (q == child)
                continue;
            *at = start;
            *size = q - start;
            return;
        }
        p += quint64(got) - 16 + 1;
    }
}

// BytesHoldingMedia of [begin, end) less a movie box found in it.
quint64 BytesOutsideMovieBox(const platform::RawDevice &file, quint64 begin, quint64 end)
{
    quint64 moovAt = 0, moovSize = 0;
    FindMovieBox(file, begin, end, &moovAt, &moovSize);
    if (moovSize == 0)
        return BytesHoldingMedia(file, begin, end);
    return BytesHoldingMedia(file, begin, moovAt) + BytesHoldingMedia(file, moovAt + moovSize, end);
}

QString Decimal(double value, int digits)
{
    QString text = QString::number(value, 'f', digits);
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace

MediaDataBytes IsoMediaDataBytes(const platform::RawDevice &file)
{
    MediaDataBytes media;
    const qint64 fileSize = file.Size();
    if (fileSize <= 0)
        return media;
    const quint64 end = quint64(fileSize);
    uchar head[16];
    for (quint64 at = 0; at < end;) {
        if (end - at < 8 || file.ReadAt(qint64(at), head, 16) < 8 || !PlausibleType(head + 4)) {
            // A head the walk cannot read behind the media data is the
            // movie box's or another box's: no media. In front of any, the
            // rest of the file holds the media, less the movie box that may
            // lie behind.
            if (media.found)
                return media;
            media.found = true;
            media.bytes += BytesOutsideMovieBox(file, at, end);
            return media;
        }
        quint64 size = Be32(head);
        quint64 headerSize = 8;
        const bool toTheEnd = size == 0; // as written, or a zeroed size field
        if (size == 1) {
            if (end - at < 16)
                break;
            size = Be64(head + 8);
            headerSize = 16;
        } else if (toTheEnd) {
            size = end - at;
        }
        if (size < headerSize) {
            at = end; // a size that would not move on ends the walk
            break;
        }
        if (std::memcmp(head + 4, "mdat", 4) == 0) {
            media.found = true;
            if (toTheEnd)
                media.bytes += BytesOutsideMovieBox(file, at + headerSize, end);
            else
                media.bytes += BytesHoldingMedia(file, at + headerSize, size > end - at ? end : at + size);
        }
        if (size > end - at)
            break;
        at += size;
    }
    return media;
}

PacketTotals ParseFramecrc(const QByteArray &listing)
{
    PacketTotals totals;
    QHash<int, double> timeBase;
    QHash<int, QByteArray> kind;
    QHash<int, QString> codec;
    for (const QByteArray &raw : listing.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith('#')) {
            // "#tb 0: 1/12800", "#media_type 0: video"
            const int colon = line.indexOf(':');
            const int blank = line.indexOf(' ');
            if (colon < 0 || blank < 0 || blank > colon)
                continue;
            bool ok = false;
            const int stream = line.mid(blank + 1, colon - blank - 1).trimmed().toInt(&ok);
            if (!ok)
                continue;
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (line.startsWith("#tb ")) {
                const QList<QByteArray> parts = value.split('/');
                const double num = parts.value(0).toDouble(), den = parts.value(1).toDouble();
                if (parts.size() == 2 && den > 0)
                    timeBase[stream] = num / den;
            } else if (line.startsWith("#media_type ")) {
                kind[stream] = value;
            } else if (line.startsWith("#codec_id ")) {
                codec[stream] = QString::fromLatin1(value);
            }
            continue;
        }
        const QList<QByteArray> fields = line.split(',');
        if (fields.size() < 5)
            continue;
        bool okStream = false, okDuration = false, okSize = false;
        const int stream = fields[0].trimmed().toInt(&okStream);
        const qint64 duration = fields[3].trimmed().toLongLong(&okDuration);
        const qint64 size = fields[4].trimmed().toLongLong(&okSize);
        if (!okStream || !okDuration || !okSize || size < 0)
            continue;
        totals.read = true;
        totals.bytes += quint64(size);
        const double seconds = duration > 0 ? double(duration) * timeBase.value(stream, 0) : 0;
        if (kind.value(stream) == "video") {
            ++totals.videoPackets;
            totals.videoSeconds += seconds;
        } else if (kind.value(stream) == "audio") {
            ++totals.soundPackets;
            totals.soundSeconds += seconds;
        }
    }
    for (auto it = kind.cbegin(); it != kind.cend(); ++it) {
        if (it.value() == "audio")
            totals.soundCodecs << codec.value(it.key());
    }
    totals.soundCodecs.sort();
    return totals;
}

bool SoundBytesCopied(const QByteArray &soundEntryType, const QStringList &soundCodecs)
{
    static const QList<QByteArray> kPcmEntries{"lpcm", "sowt", "twos", "in24", "in32", "fl32", "fl64", "raw ", "NONE"};
    const bool pcmEntry = kPcmEntries.contains(soundEntryType);
    const bool compressedEntry = !soundEntryType.isEmpty() && !pcmEntry;
    for (const QString &codec : soundCodecs) {
        const bool pcm = codec.startsWith(QLatin1String("pcm_"));
        if ((pcmEntry && !pcm) || (compressedEntry && pcm))
            return false;
    }
    return true;
}

QString SecondsText(double seconds)
{
    if (!(seconds >= 0))
        seconds = 0;
    if (seconds < 10)
        return Decimal(seconds, 1) + QStringLiteral(" s");
    const qint64 whole = qint64(std::llround(seconds));
    if (whole < 60)
        return QString::number(whole) + QStringLiteral(" s");
    const qint64 rest = whole % 60;
    return QString::number(whole / 60) + QStringLiteral(" min")
           + (rest ? QStringLiteral(" ") + QString::number(rest) + QStringLiteral(" s") : QString());
}

QString PartialRepairText(quint64 kept, quint64 media, double keptSeconds, bool soundLost)
{
    if (media == 0 || double(kept) >= kWholeShare * double(media))
        return QString();
    if (soundLost)
        return SecondsText(keptSeconds) + QStringLiteral(" of pictures without their sound");
    const double share = double(kept) / double(media);
    // Packets without durations give no rate to tell the whole length by.
    if (keptSeconds <= 0)
        return QStringLiteral("%1 % of its media data").arg(int(share * 100));
    return SecondsText(keptSeconds) + QStringLiteral(" of about ") + SecondsText(keptSeconds / share);
}
