#include "signatures/finders/VideoContainerFinders.h"

#include "core/ByteOrder.h"
#include "core/TimeConverters.h"
#include "model/FoundEntry.h"
#include "signatures/engine/RawFileSys.h"
#include "signatures/engine/SizeFinderRegistry.h"
#include "signatures/engine/SourceWindow.h"
#include "signatures/finders/FinderOutputs.h"
#include "signatures/finders/MediaWindow.h"
#include "signatures/finders/WindowValues.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstring>
#include <limits>

namespace {

quint32 Be24At(const SourceWindow &w, quint64 at)
{
    return (quint32(ByteAt(w, at)) << 16) | (quint32(ByteAt(w, at + 1)) << 8) | ByteAt(w, at + 2);
}

// The big-endian value of the `bytes` bytes at `at` (at most 8).
quint64 BeAt(const SourceWindow &w, quint64 at, int bytes)
{
    quint64 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | ByteAt(w, at + quint64(i));
    return v;
}

void SetSize(FoundEntry *entry, quint64 size) { entry->size = size; }

// --- RIFF ------------------------------------------------------------------------------------

// A RIFF chunk's whole length: its 8-byte header, its data and the pad byte
// that follows data of odd length.
quint64 RiffChunkLength(const SourceWindow &w, quint64 at)
{
    const quint32 data = Le32At(w, at + 4);
    return 8 + quint64(data) + (data & 1);
}

// --- MPEG systems layer --------------------------------------------------------------------------

bool StartPrefixAt(const SourceWindow &w, quint64 at) { return BytesAt(w, at, "\0\0\1", 3); }
bool StartCodeAt(const SourceWindow &w, quint64 at, quint8 code)
{
    return StartPrefixAt(w, at) && ByteAt(w, at + 3) == code;
}
constexpr quint8 kPackStart = 0xBA;
constexpr quint8 kSystemHeader = 0xBB;
constexpr quint8 kProgramEnd = 0xB9;

constexpr quint64 kMpegWindow = 20971520;

// Form A: a program stream of packs, a system header and packets.
bool SizeProgramStream(SourceWindow &w, FoundEntry *entry, quint8 *skipFlag)
{
    quint64 ip = 0; // the byte the walk looks at
    quint64 e = 0;  // the file position the walk has sized
    bool mark = false;
    bool accepted = false;
    auto sofdecAt = [&](quint64 at) { return OffsetInWindow(w, at + 12) && TextIsAt(w, at, "SofdecStream"); };
    for (;;) {
        if (!OffsetInWindow(w, ip + 24)) {
            if (!w.LoadAt(e))
                return accepted;
            ip = e;
            if (!OffsetInWindow(w, ip + 24))
                break;
        }
        bool end = false;
        if (StartCodeAt(w, ip, kPackStart)) {
            if (sofdecAt(ip + 32)) {
                *skipFlag = 0;
                return false;
            }
            ip += 12;
            e += 12;
        } else if (StartCodeAt(w, ip + 20, kPackStart)) {
            if (sofdecAt(ip + 52)) {
                *skipFlag = 0;
                return false;
            }
            ip += 32;
            e += 32;
        } else if (StartCodeAt(w, ip, kSystemHeader)) {
            const quint64 step = 6 + quint64(Be16At(w, ip + 4));
            ip += step;
            e += step;
            mark = true;
        } else if (StartCodeAt(w, ip, kProgramEnd)) {
            ip += 4;
            e += 4;
            if (!OffsetInWindow(w, ip + 24))
                break;
            if (!StartCodeAt(w, ip, kPackStart) && !StartCodeAt(w, ip + 20, kPackStart)) {
                SetSize(entry, e);
                *skipFlag = 1;
                return true;
            }
        } else if (StartPrefixAt(w, ip)) {
            // A packet.
            const quint64 packet = ip;
            const quint64 before = e;
            quint64 length = Be16At(w, ip + 4);
            ip += 6 + length;
            e += 6 + length;
            if (OffsetInWindow(w, ip + 24)) {
                if (Be32At(w, ip) == 0 && Be32At(w, ip + 20) == 0) {
                    end = true;
                } else if (OffsetInWindow(w, ip + 23) && !StartPrefixAt(w, ip) && !StartPrefixAt(w, ip + 20)
                           && !StartCodeAt(w, ip + 20, kPackStart)) {
                    // No start code follows the packet: look for the stream
                    // to go on inside it.
                    const quint64 packetEnd = e;
                    ip = packet + 6;
                    e = before + 6;
                    quint64 slack = 2;
                    bool resumed = false;
                    if (!FinderStopped()) {
                        while (ip < packet + 6 + length + 4 && ip <= w.LoadLimit()) {
                            if (StartCodeAt(w, ip, kPackStart)) {
                                ip += 12;
                                e += 12;
                            }
                            if (StartCodeAt(w, ip, 0xE0) || StartCodeAt(w, ip, 0xC0)) {
                                const quint64 v = Be16At(w, ip + 4);
                                ip += 6 + v;
                                e += 6 + v + slack;
                                resumed = true;
                                break;
                            }
                            if (StartCodeAt(w, ip, kSystemHeader)) {
                                length = Be16At(w, ip + 4);
                                ip += 6 + length;
                                e += 6 + length;
                                mark = true;
                            }
                            ++ip;
                            ++slack;
                        }
                    }
                    if (!resumed) {
                        // Nothing of the stream inside: it ends with the
                        // packet (what follows is another file's bytes).
                        e = packetEnd;
                        end = true;
                    }
                }
            }
        } else if (StartPrefixAt(w, ip + 20)) {
            const quint64 step = 26 + quint64(Be16At(w, ip + 24));
            ip += step;
            e += step;
        } else {
            end = true;
        }
        if (mark) {
            accepted = true;
            *skipFlag = 1;
            if (FinderStopped())
                end = true;
        }
        if (end)
            break;
    }
    if (accepted)
        SetSize(entry, e);
    return accepted;
}

// Form B: an elementary video stream, up to its last sequence end code that
// is followed by nothing but a new sequence header.
bool SizeVideoStream(SourceWindow &w, FoundEntry *entry)
{
    quint64 last = 0;
    if (!FinderStopped()) {
        const quint64 limit = w.LoadLimit();
        quint64 from = 0;
        for (;;) {
            const qint64 at = w.FindAhead(from, limit, "\0\0\1\xB7", 4);
            if (at < 0)
                break;
            const quint64 end = quint64(at) + 4;
            last = end;
            if (end + 4 >= limit || !w.InBuffer(end, "\0\0\1\xB3", 4))
                break;
            from = end + 4;
        }
    }
    SetSize(entry, last);
    return true;
}

// --- Texts -----------------------------------------------------------------------------------------

// The calendar fields of a date text, read as the content-time step reads it.
SystemTime DateFields(const QByteArray &text)
{
    QString digits;
    for (int i = 0; i < text.size() && i < 32 && text[i] != 0; ++i) {
        const char c = text[i];
        if (c != ' ' && c != '-' && c != ':')
            digits += QLatin1Char(c);
    }
    SystemTime st;
    ParseDigitDateTime(st, digits);
    return st;
}

} // namespace

bool GetAviSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0) || !TextIsAt(w, 0, "RIFF") || !TextIsAt(w, 8, "AVI "))
        return false;
    const quint32 width = Le32At(w, 64);
    const quint32 height = Le32At(w, 68);
    if (FinderStopped())
        return false;
    quint64 p = 12;
    int walked = 0;
    for (;;) {
        if (!w.Holds(p, 8) && !w.LoadAt(p))
            return walked > 0; // a failed read: no size
        if (!w.Holds(p, 8))
            break;
        if (AnyTextIsAt(w, p, {"LIST", "JUNK"}) && TextIsAt(w, p + 20, "PotEncoder"))
            return walked > 0;
        if (AnyTextIsAt(w, p, {"LIST", "JUNK", "idx1", "DISP", "_PMX", "ULSC", "PrmA", "JUNQ"})) {
            if (!AdvanceOffset(p, RiffChunkLength(w, p)))
                break;
        } else if (TextIsAt(w, p, "RIFF") && TextIsAt(w, p + 8, "AVIX")) {
            // An OpenDML extension continues the file: its chunks follow its
            // 12-byte header.
            p += 12;
        } else {
            break;
        }
        ++walked;
        if (FinderStopped())
            break;
    }
    if (walked == 0)
        return false;
    SetSize(entry, p);
    QString detail = raw.RawFileDetailText;
    AppendDimensionText(detail, height, width); // height first
    FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
    return true;
}

bool GetDivxSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SourceWindow w(raw, drive, startSector, 16777216, SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0) || !TextIsAt(w, 0, "RIFF"))
        return false;
    quint64 p = AnyTextIsAt(w, 112, {"DIVX", "divx", "xvid"}) ? 12 : 0;
    if (FinderStopped())
        return false;
    int walked = 0;
    bool index = false;
    for (;;) {
        if (!w.Holds(p, 8) && !w.LoadAt(p))
            return walked > 0 || index;
        if (AnyTextIsAt(w, p, {"LIST", "JUNK", "MTDA"})) {
            if (!AdvanceOffset(p, RiffChunkLength(w, p)))
                break;
            ++walked;
            if (FinderStopped())
                break;
        } else {
            // The index chunk itself is not counted.
            index = TextIsAt(w, p, "idx1");
            break;
        }
    }
    if (walked == 0 && !index)
        return false;
    SetSize(entry, p);
    return true;
}

bool GetAsfSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 codecRule)
{
    static const char kHeader[] = "\x30\x26\xB2\x75\x8E\x66\xCF\x11";
    static const char kData[] = "\x36\x26\xB2\x75\x8E\x66\xCF\x11";
    static const char kFileProperties[] = "\xA1\xDC\xAB\x8C\x47\xA9\xCF\x11\x8E\xE4\x00\xC0\x0C\x20\x53\x65";
    static const char kCodecList[] = "\x40\x52\xD1\x86\x1D\x31\xD0\x11\xA3\xA4\x00\xA0\xC9\x03\x48\xF6";
    static const char kContentDescription[] = "\x33\x26\xB2\x75\x8E\x66\xCF\x11\xA6\xD9\x00\xAA\x00\x62\xCE\x6C";

    SourceWindow w(raw, drive, startSector, 512 * quint64(raw.SectorBytes()));
    if (!w.LoadAt(0) || !BytesAt(w, 0, kHeader, 8))
        return false;
    const quint64 header = Le32At(w, 16);
    if (!w.LoadAt(header))
        return false;
    quint64 dataEnd = header;
    if (BytesAt(w, header, kData, 8) && w.Holds(header + 16, 8))
        dataEnd = header + Le32At(w, header + 16);
    if (!w.LoadAt(0) || FinderStopped())
        return false;

    bool verdict = false;
    const quint8 *b = w.Data();
    // The objects looked for are those of the Header Object: bytes after it
    // (the media data, or another file beyond the end) decide nothing.
    const quint64 n = qMin(w.LoadLimit(), qMax<quint64>(header, 24));
    for (quint64 i = 8; i + 16 < n; ) {
        if (FinderStopped())
            return verdict;
        if (std::memcmp(b + i, kFileProperties, 16) == 0) {
            if (i + 44 >= n)
                break;
            SetSize(entry, qMax<quint64>(dataEnd, ReadLittleEndian32(b + i + 40)));
            verdict = true;
            i += 40;
        } else if (std::memcmp(b + i, kCodecList, 16) == 0) {
            if (i + 44 >= n)
                break;
            const quint32 codecs = ReadLittleEndian32(b + i + 40);
            verdict = codecRule == 1 ? codecs == 1 : codecs != 1;
            i += 40;
        } else if (std::memcmp(b + i, kContentDescription, 16) == 0) {
            if (i + 28 > n)
                break;
            quint32 length = ReadLittleEndian16(b + i + 24);
            if (length == 0)
                length = ReadLittleEndian16(b + i + 26);
            const quint32 take = qMin<quint32>(length, 128);
            if (length == 0 || i + 34 + take > n)
                break;
            // The low bytes of the UTF-16 text.
            QString text;
            for (quint32 k = 0; k < take; k += 2) {
                const char c = char(b[i + 34 + k]);
                if (c == 0)
                    break;
                text += QLatin1Char(c);
            }
            FinishDetailText(text, startSector);
            raw.RawFileDetailText = text;
            if (verdict)
                break;
            i += 34;
        } else {
            ++i;
        }
    }
    return verdict;
}

bool GetMkvSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    const quint32 s = raw.SectorBytes();
    SourceWindow w(raw, drive, startSector, 2 * s);
    if (!w.LoadAt(0) || !TextIsAt(w, 0, "\x1A\x45\xDF\xA3") || w.Capacity() <= 52)
        return false;
    quint64 segment;
    if (TextIsAt(w, 40, "\x18\x53\x80\x67"))
        segment = 40;
    else if (TextIsAt(w, 24, "\x18\x53\x80\x67"))
        segment = 24;
    else
        return false;
    // The Segment's size, an EBML number of 1 to 8 bytes after its ID (with
    // 8 bytes, as writers leave it, the low four bytes are at segment + 8).
    const quint8 first = ByteAt(w, segment + 4);
    int length = 1;
    while (length <= 8 && !(first & (0x80 >> (length - 1))))
        ++length;
    if (length > 8)
        return false;
    const quint64 value = BeAt(w, segment + 4, length) & (length == 8 ? 0x00FFFFFFFFFFFFFFull
                                                                       : (quint64(1) << (7 * length)) - 1);
    quint64 size = segment + 4 + quint64(length);
    if (!AdvanceOffset(size, value))
        return false;
    SetSize(entry, size);

    const quint64 k = segment + 8;
    if (TextIsAt(w, k + 15, "\x15\x49\xA9\x66")) {
        quint64 info = k + 15;
        const quint64 l = Be16At(w, k + 22);
        if (!OffsetInWindow(w, k + l + 18)) {
            if (!w.LoadAt(k + l + 18))
                return true;
            info = w.Begin() + (k + l + 4) % s;
        }
        if (TextIsAt(w, info, "\x15\x49\xA9\x66")) {
            const quint64 last = info + ByteAt(w, info + 5);
            for (quint64 x = info; x <= last && w.Holds(x, 2); ++x) {
                if (TextIsAt(w, x, "\x44\x89")) {
                    if (x >= w.Begin() + 20)
                        raw.RawFileDetailText = Latin1TextAt(w, x - 20, 20);
                    if (FinderStopped())
                        break;
                } else if (TextIsAt(w, x, "\x7B\xA9")) {
                    x += 3;
                }
            }
        }
    }
    return true;
}

bool GetFlvSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    if (FinderStopped())
        return false;
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0) || !TextIsAt(w, 0, "FLV"))
        return false;
    quint64 p = 9;
    quint64 size = p;
    for (;;) {
        if (FinderStopped()) {
            size = p;
            break;
        }
        if (!w.Holds(p, 8) && !w.LoadAt(p))
            return true; // a failed read: no size
        if (!OffsetInWindow(w, p + 6)) {
            size = p;
            break;
        }
        const quint8 type = ByteAt(w, p + 4);
        if (type != 8 && type != 9 && type != 18) {
            size = p + 4;
            break;
        }
        p += 15 + quint64(Be24At(w, p + 5));
    }
    SetSize(entry, size);
    return true;
}

bool GetMpegSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag)
{
    SourceWindow w(raw, drive, startSector, kMpegWindow, SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0))
        return false;
    if (StartCodeAt(w, 0, kPackStart)) {
        if (FinderStopped())
            return false;
        return SizeProgramStream(w, entry, skipFlag);
    }
    if (StartCodeAt(w, 0, 0xB3)
        && (StartCodeAt(w, 12, 0xB8) || StartCodeAt(w, 12, 0xB2) || StartCodeAt(w, 76, 0xB2)))
        return SizeVideoStream(w, entry);
    return false;
}

bool GetVobSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag)
{
    SourceWindow w(raw, drive, startSector, 4096 * quint64(raw.SectorBytes()), SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0) || !StartCodeAt(w, 0, kPackStart) || FinderStopped())
        return false;
    quint64 p = 14;
    quint64 count = 0;
    bool verdict = false;
    bool stop = false;
    for (;;) {
        if (!OffsetInWindow(w, p + 4)) {
            if (!w.LoadAt(p))
                return verdict; // a failed read: no size
            stop = FinderStopped();
        }
        if (StartCodeAt(w, p, kPackStart)) {
            count = 14; // the MPEG-2 pack header, without its stuffing
        } else if (StartPrefixAt(w, p)) {
            if (OffsetInWindow(w, p + 5))
                count = 6 + quint64(Be16At(w, p + 4));
            verdict = true;
        } else {
            break;
        }
        if (count == 0)
            break; // a first packet whose length lies past the source's end
        p += count;
        if (stop)
            break;
    }
    if (!verdict)
        return false;
    SetSize(entry, p);
    *skipFlag = 1;
    return true;
}

bool GetSfdSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag)
{
    const quint32 s = raw.SectorBytes();
    {
        SourceWindow head(raw, drive, startSector, s);
        if (!head.LoadAt(0) || !BytesAt(head, 0, "\0\0\1\xBA\x21\0\1\0", 8) || Be16At(head, 12) != 0
            || ByteAt(head, 14) != 1)
            return false;
    }
    SourceWindow w(raw, drive, startSector, 4096 * quint64(s), SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0) || FinderStopped())
        return false;
    quint64 q = 0;
    bool verdict = false;
    bool stop = false;
    for (;;) {
        if (w.LoadLimit() < q || w.LoadLimit() - q < 5 * quint64(s)) {
            if (!w.LoadAt(q))
                break;
            stop = FinderStopped();
        }
        if (!OffsetInWindow(w, q + 6))
            break;
        if (!BytesAt(w, q, "\0\0\1\xBA\x21\0\1", 7)) {
            if (StartCodeAt(w, q, kProgramEnd))
                q += 2048;
            break;
        }
        if (!OffsetInWindow(w, q + 43))
            break;
        if (TextIsAt(w, q + 32, "SofdecStream"))
            verdict = true;
        q += 2048;
        if (stop)
            break;
    }
    if (!verdict)
        return false;
    SetSize(entry, q);
    *skipFlag = 1;
    return true;
}

// A transport packet's sync byte with the error flag clear and an
// adaptation-field code other than the reserved 0.
bool TransportPacketAt(const SourceWindow &w, quint64 at)
{
    return ByteAt(w, at) == 0x47 && !(ByteAt(w, at + 1) & 0x80) && (ByteAt(w, at + 3) & 0x30) != 0;
}

// MPEG transport streams: 192-byte packets (a 4-byte arrival time stamp,
// then the 188-byte transport packet), as camcorders and Blu-ray write them,
// or plain 188-byte packets. The stream ends at the first packet without
// its sync byte. (The time stamps count a 27 MHz clock in 30 bits and wrap
// every 40 seconds: running backwards does not mark another recording.)
bool GetMtsSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag)
{
    const quint32 units = raw.UnitsPerSector;
    SourceWindow w(raw, drive, startSector, quint64(8000 / units) * units * raw.UnitBytes,
                   SourceWindow::Fill::InSteps);
    if (!w.LoadAt(0) || !w.Holds(0, 3 * 192))
        return false;
    const bool stamped = TransportPacketAt(w, 4) && TransportPacketAt(w, 196) && TransportPacketAt(w, 388);
    if (!stamped && !(TransportPacketAt(w, 0) && TransportPacketAt(w, 188) && TransportPacketAt(w, 376)))
        return false;
    *skipFlag = 1;
    if (FinderStopped()) {
        SetSize(entry, 4);
        return true;
    }
    const quint64 stride = stamped ? 192 : 188;
    quint64 p = stamped ? 4 : 0; // the sync byte of the packet the walk is at
    for (;;) {
        if (!w.Holds(p - (stamped ? 4 : 0), stride + 4) && !w.LoadAt(p - (stamped ? 4 : 0)))
            return true; // a failed read: no size
        if (!TransportPacketAt(w, p))
            break;
        p += stride;
        if (FinderStopped())
            break;
    }
    SetSize(entry, stamped ? p - 4 : p);
    QString detail = raw.RawFileDetailText;
    FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
    return true;
}

bool GetMoiSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0) || !TextIsAt(w, 0, "V6") || w.Capacity() <= 232 || Be16At(w, 218) != Be16At(w, 230))
        return false;
    SetSize(entry, 2 + quint64(Be32At(w, 2)));
    const QByteArray date = QStringLiteral("%1-%2-%3%4:%5:%6")
                                .arg(Be16At(w, 6))
                                .arg(ByteAt(w, 8), 2, 10, QLatin1Char('0'))
                                .arg(ByteAt(w, 9), 2, 10, QLatin1Char('0'))
                                .arg(ByteAt(w, 10), 2, 10, QLatin1Char('0'))
                                .arg(ByteAt(w, 11), 2, 10, QLatin1Char('0'))
                                .arg(Be16At(w, 12) / 1000)
                                .toLatin1();
    QString detail = raw.RawFileDetailText + QString::fromLatin1(date);
    detail.replace(QLatin1Char(':'), QLatin1Char('-'));
    SetContentTime(*entry, ContentTimeOfDateText(date.constData(), size_t(date.size())));
    FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
    return true;
}

bool GetMxfSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector, quint8 *skipFlag)
{
    SourceWindow w(raw, drive, startSector, 4 * quint64(raw.SectorBytes()));
    if (!w.LoadAt(0) || !BytesAt(w, 0, "\x06\x0E\x2B\x34\x02\x05\x01\x01", 8))
        return false;
    // An item's whole length from the BER length after its 16-byte key: a
    // short form (below 80) or 81 to 88 followed by that many bytes of
    // length; 0 for any other.
    auto itemLength = [&](quint64 at) -> quint64 {
        const quint8 ber = ByteAt(w, at + 16);
        if (ber < 0x80)
            return 17 + quint64(ber);
        const int bytes = ber - 0x80;
        if (bytes < 1 || bytes > 8)
            return 0;
        const quint64 length = BeAt(w, at + 17, bytes);
        const quint64 header = 17 + quint64(bytes);
        return length > std::numeric_limits<quint64>::max() - header ? 0 : header + length;
    };
    quint64 d = itemLength(0);
    if (FinderStopped())
        return false;
    int items = 0;
    while (d != 0) {
        if (!w.LoadAt(d))
            return false;
        if (!w.Holds(d, 17)
            || !(BytesAt(w, d, "\x06\x0E\x2B\x34", 4) || BytesAt(w, d, "\x80\x53\x08\x00", 4)
                 || BytesAt(w, d, "\x96\x13\xB3\x8A", 4)))
            break;
        const quint64 length = itemLength(d);
        if (length == 0 || !AdvanceOffset(d, length))
            break;
        ++items;
        if (FinderStopped())
            break;
    }
    if (items == 0 || d == 0)
        return false;
    SetSize(entry, d);
    *skipFlag = 1;
    return true;
}

bool GetRealMediaSize(RawFileSys &raw, FoundEntry *entry, quint8 drive, qint64 startSector)
{
    SourceWindow w(raw, drive, startSector, 2 * raw.SectorBytes());
    if (!w.LoadAt(0))
        return false;
    quint64 p = 0;
    quint64 size = 0;
    bool accepted = false;
    bool sized = false;
    QString duration;
    QByteArray date;
    while (!FinderStopped()) {
        if (!w.Holds(p, 8) && !w.LoadAt(p))
            break;
        if (!w.Holds(p, 4))
            break;
        const quint32 length = Be32At(w, p + 4);
        if (AnyTextIsAt(w, p, {"INDX", "RMMD"})) {
            accepted = true;
            const quint64 next = Be32At(w, p + 16);
            if (next > p) {
                p = next;
                continue;
            }
            if (next == p)
                break; // an index that names itself: the walk ends where it is
            if (next != 0) {
                // An index header before this one: the file ends that far
                // after this one.
                size = p + next;
            } else {
                const quint32 records = Be32At(w, p + 10);
                size = p + 20 + 14 * quint64(records);
            }
            sized = true;
            break;
        }
        if (length == 0)
            break;
        if (TextIsAt(w, p, "PROP")) {
            duration = FormatDuration(Be32At(w, p + 30) / 1000);
        } else if (TextIsAt(w, p, "MDPR")) {
            for (quint64 x = p + 4; x < p + length && w.Holds(x, 17); ++x) {
                quint64 value = 0;
                if (TextIsAt(w, x, "Creation Date"))
                    value = x + 17;
                else if (TextIsAt(w, x, "Modification Date"))
                    value = x + 21;
                if (value == 0 || !w.Holds(value, 2))
                    continue;
                const quint64 take = qMin<quint64>(Be16At(w, value), 127);
                if (w.Holds(value + 2, take))
                    date = QByteArray(reinterpret_cast<const char *>(w.At(value + 2)), int(take));
            }
        } else if (!AnyTextIsAt(w, p, {".RMF", "CONT", "DATA"})) {
            break;
        }
        if (!AdvanceOffset(p, length))
            break;
    }
    if (!accepted)
        return false;
    SetSize(entry, sized ? size : p);

    QString detail = raw.RawFileDetailText;
    if (!duration.isEmpty())
        detail = duration.replace(QLatin1Char(':'), QLatin1Char('-'));
    if (!date.isEmpty()) {
        SetContentTime(*entry, ContentTimeOfDateText(date.constData(), size_t(date.size())));
        const SystemTime st = DateFields(date);
        const QString fields = QString::asprintf("%.2d%.2d%d %.2d%.2d%.2d", st.month, st.day, st.year, st.hour,
                                                 st.minute, st.second);
        const QString shown = QDateTime::fromString(fields, QStringLiteral("MMddyyyy' 'hhmmss"))
                                  .toString(QStringLiteral("MMM dd, yyyy hh:mm AP"));
        if (!shown.isEmpty()) {
            if (!detail.isEmpty())
                detail += QLatin1Char('-');
            detail += shown;
            detail.replace(QLatin1Char(':'), QLatin1Char('-'));
        }
    }
    FinishDetailText(detail, startSector);
    raw.RawFileDetailText = detail;
    return true;
}

void RegisterVideoContainerFinders(SizeFinderRegistry &registry)
{
    registry.Register(47, [](const SizeFinderCall &c) {
        return GetAviSize(c.engine, c.entry, c.drive, c.startSector);
    });
    registry.Register(64, [](const SizeFinderCall &c) {
        return GetDivxSize(c.engine, c.entry, c.drive, c.startSector);
    });
    for (const auto &[id, rule] : {std::pair<quint16, quint8>{36, 1}, {48, 0}})
        registry.Register(id, [rule = rule](const SizeFinderCall &c) {
            return GetAsfSize(c.engine, c.entry, c.drive, c.startSector, rule);
        });
    registry.Register(62, [](const SizeFinderCall &c) {
        return GetMkvSize(c.engine, c.entry, c.drive, c.startSector);
    });
    registry.Register(84, [](const SizeFinderCall &c) {
        return GetFlvSize(c.engine, c.entry, c.drive, c.startSector);
    });
    for (quint16 id : {68, 69})
        registry.Register(id, [](const SizeFinderCall &c) {
            return GetMpegSize(c.engine, c.entry, c.drive, c.startSector, c.skipFlag);
        });
    for (quint16 id : {67, 253, 254, 255})
        registry.Register(id, [](const SizeFinderCall &c) {
            return GetVobSize(c.engine, c.entry, c.drive, c.startSector, c.skipFlag);
        });
    for (quint16 id : {241, 252})
        registry.Register(id, [](const SizeFinderCall &c) {
            return GetSfdSize(c.engine, c.entry, c.drive, c.startSector, c.skipFlag);
        });
    for (quint16 id : {63, 271})
        registry.Register(id, [](const SizeFinderCall &c) {
            return GetMtsSize(c.engine, c.entry, c.drive, c.startSector, c.skipFlag);
        });
    registry.Register(66, [](const SizeFinderCall &c) {
        return GetMoiSize(c.engine, c.entry, c.drive, c.startSector);
    });
    registry.Register(61, [](const SizeFinderCall &c) {
        return GetMxfSize(c.engine, c.entry, c.drive, c.startSector, c.skipFlag);
    });
    registry.Register(42, [](const SizeFinderCall &c) {
        return GetRealMediaSize(c.engine, c.entry, c.drive, c.startSector);
    });
}
