#include "signatures/finders/AudioFinders.h"

#include "core/ByteOrder.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/MediaWindow.h"
#include "signatures/finders/WindowValues.h"

#include <QByteArray>
#include <QString>

#include <cstring>

namespace {

QByteArray BytesUpToNul(const SourceWindow &w, quint64 at, quint64 limit)
{
    if (!w.Holds(at, limit))
        return QByteArray();
    const char *p = reinterpret_cast<const char *>(w.At(at));
    return QByteArray(p, int(qstrnlen(p, uint(limit))));
}

// Reads the window at `position` unless it already begins at that
// position's sector (the window a fresh read there would give).
bool LoadFrom(SourceWindow &w, quint64 position)
{
    const quint64 sector = position - position % w.SectorBytes();
    return (w.Begin() == sector && w.End() > position) || w.LoadAt(position);
}

// A date text found in a file: appended to the detail text, whose ':' then
// become '-', stored as the content time; the detail text is finished.
void TakeDate(RawFileSys &raw, FoundEntry *entry, const QByteArray &date, qint64 startSector)
{
    QString detail = raw.RawFileDetailText + QString::fromLatin1(date);
    detail.replace(QLatin1Char(':'), QLatin1Char('-'));
    SetContentTime(*entry, ContentTimeOfDateText(date.constData(), size_t(date.size())));
    FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
}

void FinishDetail(RawFileSys &raw, qint64 startSector)
{
    QString detail = raw.RawFileDetailText;
    FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
}

// --- Ogg pages -------------------------------------------------------------------------------

enum class OggComments { Vorbis, Opus };

struct OggWalk
{
    quint64 windowSectors;
    OggComments comments;
    bool setsSkip;
    bool stopInComments;
};

// The pages from position 0 on; the size is the end of the last whole page.
// Vorbis: the title and the vendor's release date from a "Xiph" comment
// header; Opus: the date and title of a comment block written by "Lavc".
// False when not one page was walked.
bool WalkOggPages(RawFileSys &raw, SourceWindow &w, FoundEntry *entry, qint64 startSector, quint8 *skipFlag,
                  const OggWalk &form)
{
    quint64 p = 0;
    bool walked = false;
    QByteArray date;
    for (;;) {
        if (!LoadFrom(w, p) || !OffsetInWindow(w, p + 4) || !TextIsAt(w, p, "OggS") || !OffsetInWindow(w, p + 26))
            break;
        const quint32 segments = ByteAt(w, p + 26);
        quint64 length = 27 + quint64(segments);
        for (quint32 k = 0; k < segments && OffsetInWindow(w, p + 27 + k); ++k)
            length += ByteAt(w, p + 27 + k);
        bool last = false;
        if (form.comments == OggComments::Opus) {
            if (OffsetInWindow(w, p + 120) && TextIsAt(w, p + 116, "Lavc")) {
                if (!OffsetInWindow(w, p + 147))
                    break;
                auto digits = [&](quint64 at, int n) { return QByteArray(reinterpret_cast<const char *>(w.At(at)), n); };
                const bool time = TextIsAt(w, p + 142, "TIME=");
                if ((time || TextIsAt(w, p + 142, "TDAT=")) && !OffsetInWindow(w, p + 164))
                    break;
                if (time && TextIsAt(w, p + 159, "TDAT=") && w.Holds(p + 164, 10))
                    date = digits(p + 164, 4) + ':' + digits(p + 169, 2) + ':' + digits(p + 172, 2) + ' '
                           + digits(p + 147, 2) + ':' + digits(p + 150, 2) + ':' + digits(p + 153, 2);
                else if (!time && TextIsAt(w, p + 142, "TDAT=") && TextIsAt(w, p + 159, "TIME=") && w.Holds(p + 147, 26))
                    date = digits(p + 147, 4) + ':' + digits(p + 152, 2) + ':' + digits(p + 155, 2) + ' '
                           + digits(p + 164, 2) + ':' + digits(p + 167, 2) + ':' + digits(p + 170, 2);
                if (AnyTextIsAt(w, p + 142, {"title=", "Title=", "TITLE="})) {
                    // The value runs to the first zero byte; its last byte
                    // belongs to the next comment's length.
                    quint64 end = p + 148;
                    while (OffsetInWindow(w, end) && ByteAt(w, end) != 0 && end - (p + 148) < 128)
                        ++end;
                    const quint64 n = qMin<quint64>(end > p + 148 ? end - (p + 148) - 1 : 0, 127);
                    if (n > 0)
                        raw.RawFileDetailText = Latin1TextAt(w, p + 148, n);
                }
            }
        } else if (date.isEmpty()) {
            const quint64 q = p + 27 + segments - 1; // the page's last lacing value
            if (OffsetInWindow(w, q + 8) && TextIsAt(w, q + 2, "vorbis")) {
                if (!OffsetInWindow(w, q + 12) || !OffsetInWindow(w, q + 16)) {
                    last = true;
                } else if (TextIsAt(w, q + 12, "Xiph")) {
                    const quint64 vendor = Le32At(w, q + 8);
                    const quint64 release = q + 12 + vendor - 8;
                    if (vendor >= 8 && w.Holds(release, 8)) {
                        const QByteArray d(reinterpret_cast<const char *>(w.At(release)), 8);
                        date = d.left(4) + ':' + d.mid(4, 2) + ':' + d.mid(6, 2);
                    }
                    const quint32 count = Le32At(w, q + 12 + vendor);
                    quint64 c = q + 16 + vendor;
                    for (quint32 k = 0; k < count && w.Holds(c + 4, 5); ++k) {
                        if (form.stopInComments && FinderStopped())
                            break;
                        const quint32 comment = Le32At(w, c);
                        if (AnyTextIsAt(w, c + 4, {"title", "TITLE", "Title"})) {
                            const quint64 n = comment < 6 || comment > 134 ? 128 : comment - 6;
                            if (w.Holds(c + 10, n))
                                raw.RawFileDetailText = Latin1TextAt(w, c + 10, n);
                            break;
                        }
                        c += 4 + quint64(comment);
                    }
                }
            }
        }
        p += length;
        walked = true;
        if (form.setsSkip)
            *skipFlag = 1;
        if (last || FinderStopped())
            break;
    }
    if (!walked)
        return false;
    entry->size = p;
    if (!date.isEmpty())
        TakeDate(raw, entry, date, startSector);
    return true;
}

// --- MPEG audio -------------------------------------------------------------------------------

// The APE and ID3v1 tags after the last frame at `at`: each sets the detail
// text to its title; `at` moves past them.
void SkipTrailingTags(RawFileSys &raw, const SourceWindow &w, quint64 &at)
{
    while (!FinderStopped()) {
        if (TextIsAt(w, at, "APETAG")) {
            for (quint64 x = at + 6; x <= at + 485 && w.Holds(x, 5); ++x) {
                if (AnyTextIsAt(w, x, {"title", "TITLE", "Title"})) {
                    raw.RawFileDetailText = Latin1TextAt(w, x + 6, 128);
                    break;
                }
            }
            at += 486;
        } else if (TextIsAt(w, at, "TAG")) {
            raw.RawFileDetailText = Latin1TextAt(w, at + 3, 125);
            at += 128;
        } else {
            break;
        }
    }
}

using mpeg_audio::BitrateIndex;
using mpeg_audio::LayerBits;
using mpeg_audio::Mono;
using mpeg_audio::RateIndex;
using mpeg_audio::VersionBits;

// Whether an ID3v2 tag header ("ID3", a major version of 2 to 4, a minor one
// below 0xFF and a synchsafe size) starts at a window index in [from, to).
template<typename At>
bool Id3v2TagWithin(const At &at, quint64 from, quint64 to)
{
    for (quint64 x = from; x < to; ++x) {
        if (at(x) != 'I' || at(x + 1) != 'D' || at(x + 2) != '3')
            continue;
        const quint8 major = at(x + 3);
        if (major >= 2 && major <= 4 && at(x + 4) != 0xFF && at(x + 6) < 0x80 && at(x + 7) < 0x80 && at(x + 8) < 0x80
            && at(x + 9) < 0x80)
            return true;
    }
    return false;
}

} // namespace

// --- RIFF and IFF ---------------------------------------------------------------------------------

bool GetWavSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0) || !TextIsAt(w, 0, "RIFF") || !TextIsAt(w, 8, "WAVE") || !TextIsAt(w, 12, "fmt "))
        return false;
    quint64 p = 20 + quint64(Le32At(w, 16));
    if (!OffsetInWindow(w, p + 4))
        return false;
    const quint64 size = 8 + quint64(Le32At(w, 4));
    const quint32 rate = Le32At(w, 28);
    const QString duration = FormatDuration(rate ? quint32(qMin<quint64>(size / rate, 0xFFFFFFFFu)) : 0);
    if (!FinderStopped()) {
        while (p < size) {
            if (!LoadFrom(w, p) || !w.Holds(p, 8))
                break;
            const quint64 chunk = 8 + quint64(Le32At(w, p + 4));
            if (AnyTextIsAt(w, p, {"data", "smpl"})) {
                p += chunk;
            } else if (TextIsAt(w, p, "fact")) {
                return false; // a compressed wave file
            } else if (TextIsAt(w, p, "LIST")) {
                if (TextIsAt(w, p + 8, "INFO")) {
                    // The artist text, or the product text after it.
                    QString text;
                    if (TextIsAt(w, p + 12, "IART")) {
                        const quint64 l = Le32At(w, p + 16);
                        if (OffsetInWindow(w, p + l + 25)) {
                            if (TextIsAt(w, p + 21 + l, "IPRD"))
                                text = Latin1TextAt(w, p + 29 + l, qMin<quint64>(Le32At(w, p + 25 + l), 256));
                            else
                                text = Latin1TextAt(w, p + 20, qMin<quint64>(l, 256));
                        }
                    } else {
                        text = Latin1TextAt(w, p + 20, qMin<quint64>(Le32At(w, p + 16), 256));
                    }
                    raw.RawFileDetailText = text;
                    break;
                }
                p += chunk;
            } else {
                break;
            }
            if (FinderStopped())
                break;
        }
    }
    entry->size = size;
    QString detail = raw.RawFileDetailText;
    if (!duration.isEmpty())
        detail += QString(duration).replace(QLatin1Char(':'), QLatin1Char('-'));
    FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
    return true;
}

bool GetAiffSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag)
{
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0) || !TextIsAt(w, 0, "FORM") || FinderStopped())
        return false;
    bool accepted = false;
    QByteArray date;
    for (quint64 l = 12; l < w.LoadLimit() && !FinderStopped(); l += 2) {
        if (AnyTextIsAt(w, l - 4, {"AIFF", "AIFC"})) {
            entry->size = 8 + quint64(Be32At(w, 4));
            accepted = true;
        } else if (TextIsAt(w, l - 4, "ANNO")) {
            // The annotation's text from its eleventh byte: a date.
            if (OffsetInWindow(w, l + 36))
                date = BytesUpToNul(w, l + 14, 20).replace('-', ':');
        } else if (TextIsAt(w, l - 4, "(c) ")) {
            // The copyright chunk's own text, at most 23 characters.
            raw.RawFileDetailText = Latin1TextAt(w, l + 4, qMin<quint64>(Be32At(w, l), 23));
        }
    }
    if (!accepted)
        return false;
    *skipFlag = 1;
    if (!date.isEmpty())
        TakeDate(raw, entry, date, startSector);
    return true;
}

bool GetAuSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    if (FinderStopped())
        return false;
    SourceWindow w(raw, drive, startSector, raw.SectorBytes());
    if (!w.LoadAt(0) || !TextIsAt(w, 0, ".snd"))
        return false;
    entry->size = quint32(Be32At(w, 4) + Be32At(w, 8)); // the 32-bit sum, as the header states it
    return true;
}

bool GetRpsSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SourceWindow w(raw, drive, startSector, raw.SectorBytes());
    if (!w.LoadAt(0) || !TextIsAt(w, 0, "FORM") || !TextIsAt(w, 8, "RPS2"))
        return false;
    entry->size = 8 + quint64(Be32At(w, 4));
    return true;
}

bool GetMidiSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag)
{
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0) || !TextIsAt(w, 0, "MThd") || FinderStopped())
        return false;
    quint64 p = 8 + quint64(Be32At(w, 4));
    bool walked = false;
    for (;;) {
        if (!LoadFrom(w, p) || !TextIsAt(w, p, "MTrk"))
            break;
        const quint64 length = Be32At(w, p + 4);
        walked = true;
        if (BytesAt(w, p + 8, "\0\xFF\x03", 3))
            raw.RawFileDetailText = Latin1TextAt(w, p + 12, qMin<quint64>(ByteAt(w, p + 11), 128));
        p += 8 + length;
        if (length == 0 || FinderStopped())
            break;
    }
    if (!walked)
        return false;
    entry->size = p;
    *skipFlag = 1;
    FinishDetail(raw, startSector);
    return true;
}

// --- Ogg --------------------------------------------------------------------------------------

bool GetOggSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag)
{
    SourceWindow w(raw, drive, startSector, 50 * quint64(raw.SectorBytes()));
    if (!w.LoadAt(0) || !AnyTextIsAt(w, 29, {"vorbis", "peex"}))
        return false;
    if (TextIsAt(w, 29, "vorbis") && TextIsAt(w, 87, "theora"))
        return false; // a Theora video
    if (FinderStopped())
        return true; // no size: not taken
    return WalkOggPages(raw, w, entry, startSector, skipFlag, OggWalk{50, OggComments::Vorbis, true, false});
}

bool GetOgmSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0))
        return false;
    const bool video = TextIsAt(w, 29, "theora") || (TextIsAt(w, 29, "vide") && ByteAt(w, 33) == 'o') || TextIsAt(w, 28, "fish")
                       || Le32At(w, 14) == 0x46A6AE60;
    if (!video || FinderStopped())
        return false;
    quint8 unused = 0;
    return WalkOggPages(raw, w, entry, startSector, &unused, OggWalk{2, OggComments::Vorbis, false, true});
}

bool GetOpusSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag)
{
    SourceWindow w(raw, drive, startSector, 50 * quint64(raw.SectorBytes()));
    // An Opus identification header in the first page: whichever muxer
    // wrote the stream.
    if (!w.LoadAt(0) || !TextIsAt(w, 28, "OpusHead"))
        return false;
    if (FinderStopped())
        return true; // no size: not taken
    return WalkOggPages(raw, w, entry, startSector, skipFlag, OggWalk{50, OggComments::Opus, true, false});
}

// --- MPEG audio ---------------------------------------------------------------------------------

bool GetMp3Size(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag)
{
    constexpr quint64 W = 8388608;
    const quint32 s = raw.SectorBytes();
    SourceWindow w(raw, drive, startSector, W + 8 * quint64(s), SourceWindow::Fill::InSteps);
    w.LoadAt(0); // a failed read leaves zeros, which hold no frame
    const quint64 capacity = w.Capacity();
    // Bytes by window index (zeros past what was read), the window read on
    // as far as they are asked for.
    auto at = [&](quint64 g) -> quint8 { return g < capacity ? ByteAt(w, w.Begin() + g) : 0; };

    const bool tagged = at(0) == 'I' && at(1) == 'D' && at(2) == '3';
    quint64 p = 0;
    if (tagged)
        p = 10 + ((quint64(at(6) & 0x7F) << 21) | (quint64(at(7) & 0x7F) << 14) | (quint64(at(8) & 0x7F) << 7)
                  | quint64(at(9) & 0x7F));
    int m = -1; // the bitrate index headers must carry
    if (p < W && at(p) == 0xFF && (at(p + 1) == 0xFA || at(p + 1) == 0xFB))
        m = at(p + 2) >> 4;

    quint64 g = p;      // window index
    quint64 a = p;      // file position
    quint64 skipped = 0;
    quint64 t = 0;      // window index where the next frame was expected
    quint32 frames = 0;
    quint64 correction = 0;
    quint32 previous = 0; // the previous frame's header
    quint32 bitrate = 0;
    quint64 frameLength = 0;
    quint64 loadedAt = 0; // file position of the last load
    for (;;) {
        if (FinderStopped())
            break;
        if (g > W - 1) {
            // A walk that found no frame since the last load would read the
            // same bytes again.
            if (t == 0 && a == loadedAt)
                break;
            if (!w.LoadAt(a))
                break;
            loadedAt = a;
            g = a % s;
            t = t ? g : 0;
        }
        // The first header names the bitrate index the others must carry
        // (MPEG-2 frames with or without CRC, MPEG-1 frames).
        if (m < 0 && at(g) == 0xFF
            && (at(g + 1) == 0xF2 || at(g + 1) == 0xF3 || at(g + 1) == 0xFA || at(g + 1) == 0xFB))
            m = at(g + 2) >> 4;
        if (g + 3 >= W)
            break;
        auto header = [&](quint64 x, quint8 second) {
            return at(x) == 0xFF && at(x + 1) == second && int(at(x + 2) >> 4) == m;
        };
        // Where the previous frame ends, a frame of the same version, layer
        // and sample rate follows whatever its bitrate (variable-rate
        // streams; the encoder's tag frame at a rate of its own).
        auto sameFormatHere = [&] {
            if (frames == 0 || g != t || at(g) != 0xFF)
                return false;
            const quint8 second = at(g + 1);
            if (second != 0xF2 && second != 0xF3 && second != 0xFA && second != 0xFB)
                return false;
            const quint32 h = (quint32(at(g)) << 24) | (quint32(second) << 16) | (quint32(at(g + 2)) << 8);
            return VersionBits(h) == VersionBits(previous) && LayerBits(h) == LayerBits(previous)
                && RateIndex(h) == RateIndex(previous);
        };
        bool found = true;
        if (header(g, 0xFB)) {
        } else if (header(g + 1, 0xFB)) {
            ++g, ++skipped;
        } else if (header(g, 0xFA)) {
        } else if (header(g + 1, 0xFA)) {
            ++g, ++skipped;
        } else if (!header(g, 0xF2) && !header(g, 0xF3) && !sameFormatHere()) {
            found = false;
        }
        if (!found) {
            if (t != 0 && g > t + (t % s) + s)
                break;
            // On to the byte before the next 0xFF (a header starts at g or
            // g + 1), no further than the walk's bounds would let it go.
            quint64 next = g + 1;
            if (next + 1 < capacity && at(next) != 0xFF && at(next + 1) != 0xFF) {
                const qint64 ff = w.FindInBuffer(w.Begin() + next + 1, w.LoadLimit(), "\xFF", 1);
                next = ff >= 0 ? quint64(ff) - w.Begin() - 1 : capacity;
                if (t != 0)
                    next = qMin(next, t + (t % s) + s + 1);
                next = qMin(next, W);
            }
            // An ID3v2 tag between frames opens the next file: the stream
            // ends with the last frame, however near that file's frames lie.
            if (t != 0 && Id3v2TagWithin(at, g, next))
                break;
            skipped += next - g;
            g = next;
            continue;
        }
        const quint32 h = (quint32(at(g)) << 24) | (quint32(at(g + 1)) << 16) | (quint32(at(g + 2)) << 8) | at(g + 3);
        m = int(BitrateIndex(h));
        if (VersionBits(h) == 1 || BitrateIndex(h) == 0 || BitrateIndex(h) == 15 || RateIndex(h) == 3
            || LayerBits(h) != 1)
            break;
        if (frames == 0) {
            frames = 1;
        } else if (VersionBits(h) == VersionBits(previous) && LayerBits(h) == LayerBits(previous)
                   && RateIndex(h) == RateIndex(previous) && Mono(h) == Mono(previous)) {
            ++frames;
            correction = 0;
        } else {
            correction = 1;
        }
        bitrate = GetMpegAudioBitrate(h);
        const quint64 xing = g + (Mono(h) ? 21 : 36);
        if (VersionBits(h) == 3 && at(xing) == 'X' && at(xing + 1) == 'i' && at(xing + 2) == 'n' && at(xing + 3) == 'g') {
            // A VBR stream: its byte count stands in the Xing header.
            const quint64 bytes = (quint64(at(xing + 12)) << 24) | (quint64(at(xing + 13)) << 16)
                                  | (quint64(at(xing + 14)) << 8) | at(xing + 15);
            a += skipped + bytes;
            SkipTrailingTags(raw, w, a);
            ++frames;
            *skipFlag = 0;
            break;
        }
        // The frame's length by the standard's arithmetic (MPEG-2 and 2.5
        // Layer III frames hold half the samples of MPEG-1 ones).
        if (const quint32 length = GetMpegAudioFrameLength(h))
            frameLength = length;
        const quint64 k = frameLength;
        if (k == 0)
            break;
        a += skipped + k;
        g += k;
        skipped = 0;
        t = g;
        *skipFlag = 1;
        const quint64 before = a;
        SkipTrailingTags(raw, w, a);
        if (a != before)
            break;
        previous = h;
    }
    if (frames == 0)
        return false;
    if (!tagged && a <= 524288) {
        // A short run of bare frames is no file of its own.
        *skipFlag = 0;
        return true;
    }
    const quint64 size = a - correction;
    entry->size = size;
    QString detail = raw.RawFileDetailText;
    if (size != 0 && bitrate != 0) {
        QString duration = FormatDuration(quint32(qMin<quint64>(size * 8 / (quint64(bitrate) * 1000), 0xFFFFFFFFu)));
        duration.replace(QLatin1Char(':'), QLatin1Char('-'));
        if (!detail.isEmpty() && !duration.isEmpty())
            detail += QLatin1Char('-');
        detail += duration;
    }
    raw.RawFileDetailText = DetailOrSector(detail, startSector);
    return true;
}

// Most sectors that begin like a frame header begin no stream: the frames
// are first followed through the first eight sectors, and when their chain
// breaks there before three frames, it breaks the same in the big window,
// which is then not read. False when the first sectors do not decide.
namespace {

bool MpegAudioChainBreaksEarly(RawFileSys &raw, quint8 drive, qint64 startSector)
{
    SourceWindow head(raw, drive, startSector, 8 * quint64(raw.SectorBytes()));
    if (!head.LoadAt(0))
        return true;
    quint64 p = 0;
    quint64 length = 0;
    for (quint32 frames = 0; frames < 3; ++frames) {
        if (!head.Holds(p, 4))
            return false;
        const quint32 h = ReadBigEndian32(head.At(p));
        if (!IsMpegAudioHeaderValid(h))
            return true;
        if (const quint32 l = GetMpegAudioFrameLength(h))
            length = l;
        if (length == 0)
            return true;
        p += length;
    }
    return false;
}

} // namespace

bool GetMpegAudioSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag)
{
    if (MpegAudioChainBreaksEarly(raw, drive, startSector))
        return false;
    const quint64 window = 8192 * quint64(raw.SectorBytes());
    // Each read takes 8 sectors more, so that a header near the end is whole.
    SourceWindow w(raw, drive, startSector, window + 8 * quint64(raw.SectorBytes()), SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0))
        return false;
    quint64 p = 0;
    quint32 frames = 0;
    quint64 length = 0;
    for (;;) {
        if (p >= w.Begin() + window && !w.LoadAt(p))
            return frames >= 3; // a failed read: no size
        const quint32 h = Be32At(w, p);
        if (!IsMpegAudioHeaderValid(h))
            break;
        if (const quint32 l = GetMpegAudioFrameLength(h))
            length = l;
        if (length == 0)
            break;
        p += length;
        ++frames;
    }
    if (frames < 3)
        return false;
    SkipTrailingTags(raw, w, p);
    entry->size = p;
    *skipFlag = 1;
    FinishDetail(raw, startSector);
    return true;
}

// An ADTS frame header: the sync word, layer 0, a sampling index that
// exists, and a frame length that holds at least the header itself.
bool IsAdtsHeader(const quint8 *h)
{
    return h[0] == 0xFF && (h[1] & 0xF6) == 0xF0 && ((h[2] >> 2) & 0x0F) < 13;
}

quint32 AdtsFrameLength(const quint8 *h)
{
    return (quint32(h[3] & 0x03) << 11) | (quint32(h[4]) << 3) | (h[5] >> 5);
}

// AAC in ADTS form: frames one after another, each header giving the
// frame's length; the stream ends where no frame of the same profile,
// sampling rate and channels follows (an ID3v1 tag there is the file's).
bool GetAacSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag,
                quint32 maximumKb)
{
    if (FinderStopped())
        return false;
    SourceWindow w(raw, drive, startSector, 1024 * 1024, SourceWindow::Fill::InSteps);
    if (!w.Need(0, 7) || !IsAdtsHeader(w.At(0)))
        return false;
    // Profile, sampling index and channel configuration of the first frame.
    const quint8 kind[2] = {quint8(w.At(0)[2] & 0xFD), quint8(w.At(0)[3] & 0xC0)};
    const quint64 limit = quint64(maximumKb) * 1024;
    quint64 p = 0;
    int frames = 0;
    while (p < limit && w.Need(p, 7)) {
        const quint8 *h = w.At(p);
        const quint32 length = AdtsFrameLength(h);
        if (!IsAdtsHeader(h) || (h[2] & 0xFD) != kind[0] || (h[3] & 0xC0) != kind[1] || length < 7)
            break;
        p += length;
        ++frames;
        if (FinderStopped())
            return false;
    }
    if (frames < 2)
        return false;
    if (w.Equals(p, "TAG", 3))
        p += 128;
    entry->size = p;
    *skipFlag = 1;
    return true;
}

bool GetRealAudioSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0) || !TextIsAt(w, 0, ".ra\xFD"))
        return false;
    quint64 p = 8;
    quint64 base = 0;
    if (TextIsAt(w, 8, ".ra4")) {
        p = 16 + quint64(Be32At(w, 12));
        base = p;
    }
    if (!LoadFrom(w, p) || !TextIsAt(w, p, "RaTC"))
        return false;
    entry->size = base + 8 + Be32At(w, p + 4);
    return true;
}

bool GetPtfSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    constexpr quint64 kLimit = 524288;
    SourceWindow w(raw, drive, startSector, 10 * quint64(raw.SectorBytes()));
    if (!w.LoadAt(0) || !TextIsAt(w, 0, "\x03" "001"))
        return false;
    quint64 unit;
    if (ByteAt(w, 17) == 0 && ByteAt(w, 18) == 1)
        unit = 256;
    else if (ByteAt(w, 17) == 1 && ByteAt(w, 18) == 1)
        unit = 512;
    else
        return true; // no size: not taken
    // The marker words at both block starts, as stored: the first block's
    // length in units, and the second's count of units.
    const quint16 mark1 = Be16At(w, unit);
    const quint64 first = unit * mark1;
    if (first >= kLimit)
        return false;
    const quint64 second = unit + first;
    if (!w.LoadAt(second))
        return true; // no size: not taken
    const quint16 mark2 = Be16At(w, second);
    const quint64 blocks = mark2;
    if (blocks == 0)
        return false;
    quint64 p = second + blocks * unit;
    if (!OffsetInWindow(w, second + 2)) {
        entry->size = qMin(p, kLimit);
        return true;
    }
    while (!FinderStopped()) {
        if (!w.LoadAt(p))
            break;
        const quint16 word = Be16At(w, p);
        quint64 next;
        if (word == mark1 && first != 0) {
            next = p + first;
        } else if (word == mark2) {
            next = p + blocks * unit;
        } else {
            next = 0;
            for (quint64 x = p + 16; w.Holds(x, 2); x += 16) {
                const quint16 v = Be16At(w, x);
                if (v == mark1 || v == mark2) {
                    next = x;
                    break;
                }
            }
            if (next == 0)
                break;
        }
        if (next >= kLimit)
            return false;
        p = next;
    }
    entry->size = qMin(p, kLimit);
    return true;
}

void RegisterAudioFinders(SizeFinderRegistry &registry)
{
    registry.Register(29, [](const SizeFinderCall &c) { return GetWavSize(c.engine, c.entry, c.drive, c.startSector); });
    for (quint16 id : {30, 170})
        registry.Register(id, [](const SizeFinderCall &c) {
            return GetAiffSize(c.engine, c.entry, c.drive, c.startSector, c.skipFlag);
        });
    registry.Register(34, [](const SizeFinderCall &c) { return GetAuSize(c.engine, c.entry, c.drive, c.startSector); });
    registry.Register(31, [](const SizeFinderCall &c) { return GetRpsSize(c.engine, c.entry, c.drive, c.startSector); });
    registry.Register(32, [](const SizeFinderCall &c) {
        return GetMidiSize(c.engine, c.entry, c.drive, c.startSector, c.skipFlag);
    });
    registry.Register(35, [](const SizeFinderCall &c) {
        return GetOggSize(c.engine, c.entry, c.drive, c.startSector, c.skipFlag);
    });
    registry.Register(65, [](const SizeFinderCall &c) { return GetOgmSize(c.engine, c.entry, c.drive, c.startSector); });
    registry.Register(246, [](const SizeFinderCall &c) {
        return GetOpusSize(c.engine, c.entry, c.drive, c.startSector, c.skipFlag);
    });
    for (quint16 id : {43, 44, 171, 172, 173})
        registry.Register(id, [](const SizeFinderCall &c) {
            return GetMp3Size(c.engine, c.entry, c.drive, c.startSector, c.skipFlag);
        });
    for (quint16 id : {45, 46})
        registry.Register(id, [](const SizeFinderCall &c) {
            return GetMpegAudioSize(c.engine, c.entry, c.drive, c.startSector, c.skipFlag);
        });
    registry.Register(37, [](const SizeFinderCall &c) {
        return GetAacSize(c.engine, c.entry, c.drive, c.startSector, c.skipFlag, c.maximumKb);
    });
    registry.Register(41, [](const SizeFinderCall &c) {
        return GetRealAudioSize(c.engine, c.entry, c.drive, c.startSector);
    });
    registry.Register(167, [](const SizeFinderCall &c) { return GetPtfSize(c.engine, c.entry, c.drive, c.startSector); });
}
