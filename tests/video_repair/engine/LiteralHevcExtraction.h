// The extraction of the HEVC route written out step by step in the most
// literal way, as the differential oracle of the engine's: the movie in
// memory (zeros past its end), each table read record by record at its own
// byte offset that carries over and restarts at 0 after the last record,
// every comparison a fresh look at the table, the ADTS header composed
// from its fields here. Slow and plain on purpose.
#pragma once

#include "video_repair/engine/AacFrameSyntax.h"
#include "video_repair/engine/AdtsHeader.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstring>

struct LiteralExtraction
{
    // Inputs.
    QByteArray movie;
    QByteArray videoTable;
    QByteArray audioTable;
    QByteArray indexing;
    bool withSound = false;
    quint32 average = 0;
    quint32 rateIndex = 3; // sampling-frequency index of the sound rate
    quint32 channels = 2;
    // Outputs: what follows the parameter sets in "/video.hevc", and "/audio.aac".
    QByteArray video;
    QByteArray audio;

    void Run()
    {
        E = quint64(movie.size());
        Scan();
        if (withSound && audio.isEmpty())
            audio = QByteArray(7, '\xFF');
    }

private:
    quint64 E = 0;
    quint64 P = 0;
    int vOff = 0;
    int aOff = 0;
    quint64 ps = 0; // pending unit
    quint32 pn = 0;
    qint64 nal = 0;
    qint64 runs = 0;
    bool noPending = false;
    quint64 fs = 0;         // start of the audio frame
    bool first = false;     // the next unit directly follows a written delimiter
    bool pAfter = false;    // the pending unit did

    // Bytes outside the movie, before its start too (P - 4 near the start
    // wraps to a huge position), read as zeros.
    quint8 At(quint64 p) const { return p < E ? quint8(movie[int(p)]) : 0; }
    quint8 At(quint64 p, quint64 i) const { return p > ~quint64(0) - i ? 0 : At(p + i); }
    quint32 Be32(quint64 p) const
    {
        return (quint32(At(p)) << 24) | (quint32(At(p, 1)) << 16) | (quint32(At(p, 2)) << 8) | At(p, 3);
    }
    // n bytes from p, zeros past the end.
    QByteArray Bytes(quint64 p, quint64 n) const
    {
        QByteArray out = p < E ? movie.mid(int(p), int(std::min<quint64>(n, E - p))) : QByteArray();
        return out + QByteArray(int(n - quint64(out.size())), '\0');
    }
    bool Is(quint64 p, const char *text, int n) const
    {
        for (int i = 0; i < n; ++i)
            if (At(p, quint64(i)) != quint8(text[i]))
                return false;
        return true;
    }
    static bool Match(const QByteArray &table, int offset, const LiteralExtraction &self, quint64 p)
    {
        if (p < self.E && self.E - p >= 3)
            return std::memcmp(self.movie.constData() + p, table.constData() + offset, 3) == 0;
        return self.At(p) == quint8(table[offset]) && self.At(p, 1) == quint8(table[offset + 1])
            && self.At(p, 2) == quint8(table[offset + 2]);
    }
    bool Filler(quint64 p, int n) const
    {
        const quint8 first = At(p);
        if (first != 0x00 && first != 0xFF)
            return false;
        for (int i = 1; i < n; ++i)
            if (At(p, quint64(i)) != first)
                return false;
        return true;
    }
    bool Plausible(quint64 p, bool setB = false) const
    {
        static const QByteArray setA("\x01\x02\x06\x21\x25\x26\x27\x28\x2A\x40\x41\x42\x44\x46\x4E\x61\x65\x68");
        static const QByteArray setBBytes("\x01\x02\x06\x21\x25\x26\x27\x28\x2A\x41\x46\x4E\x61\x65\x67\x68");
        if (Is(p, "\x00\x00\x00\x02\x09", 5))
            return true;
        if (At(p) != 0)
            return false;
        if (At(p, 4) == 0x00 && At(p, 5) == 0x01)
            return true;
        return (setB ? setBBytes : setA).contains(char(At(p, 4)));
    }
    void Unit(quint64 start, quint64 n)
    {
        video += QByteArray("\x00\x00\x00\x01", 4);
        video += Bytes(start, n);
    }
    // The end met while resynchronising: the pending unit, when one waits
    // and lies whole in the movie, is its last sample.
    void LastUnit()
    {
        if (!noPending && ps + pn <= E)
            Unit(ps, pn);
    }
    void Frame(quint64 start, quint64 end)
    {
        if (end <= start)
            return;
        // A span no frame can fill is left out, and so is one that is no
        // whole frame (the engine's reading of the frame, tested on its own).
        const quint64 n = end - start;
        if (n > 8184 || !WholeAacFrame(reinterpret_cast<const quint8 *>(Bytes(start, n).constData()), qint64(n), Rate(), channels))
            return;
        const quint64 length = n + 7;
        quint8 h[7];
        h[0] = 0xFF;
        h[1] = 0xF1;
        h[2] = quint8((1 << 6) | (rateIndex << 2) | (channels >> 2));
        h[3] = quint8(((channels & 3) << 6) | (length >> 11));
        h[4] = quint8((length >> 3) & 0xFF);
        h[5] = quint8(((length & 7) << 5) | 0x1F);
        h[6] = 0xFC;
        audio += QByteArray(reinterpret_cast<const char *>(h), 7);
        audio += Bytes(start, n);
    }
    // The movie ends inside the frame from fs: it is written up to its
    // last non-zero byte among its first 8184 when at least 64 zeros of
    // those 8184 follow that byte.
    void LastFrame()
    {
        quint64 last = fs + std::min<quint64>(E - fs, 8184);
        const quint64 limit = last;
        while (last > fs && At(last - 1) == 0)
            last -= 1;
        if (last > fs && limit - last >= 64)
            Frame(fs, last);
    }
    // An AAC frame of the sound's kind may begin at p (the engine's check
    // of the frame's first elements, tested on its own).
    // (and the engine's reading of its syntax does not refuse it).
    // Behind a unit, the first elements alone count (a frame the end cuts
    // still shows the unit whole).
    bool AacStart(quint64 p, bool whole = true) const
    {
        if (!PlausibleAacFrameStart(reinterpret_cast<const quint8 *>(Bytes(p, kAacStartBytes).constData()), Rate(), channels))
            return false;
        const QByteArray frame = Bytes(p, std::min<quint64>(8184, p < E ? E - p : 0));
        return !whole || AacFrameLength(reinterpret_cast<const quint8 *>(frame.constData()), frame.size(), Rate(), channels) != 0;
    }
    quint32 Rate() const
    {
        static const quint32 rates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
        return rates[rateIndex];
    }
    // "GP" and two capital letters or digits at P.
    bool CameraData() const
    {
        auto tag = [](quint8 c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); };
        return Is(P, "GP", 2) && tag(At(P, 2)) && tag(At(P, 3));
    }
    // The unit whose length stands at P - 4 is not empty, ends inside the
    // movie, and a unit, a delimiter, an AAC frame, "moov", 8 bytes of
    // filler or the end (fewer than 8 bytes) follow it.
    bool WholeUnit() const
    {
        const quint32 N = Be32(P - 4);
        if (N == 0 || N > E - P)
            return false;
        const quint64 next = P + N;
        if (E - next < 8)
            return true;
        return Filler(next, 8) || Plausible(next) || Is(next + 4, "moov", 4) || AacStart(next, false);
    }
    // Whether any record of `table` equals the 3 bytes at p.
    bool AnyRecord(const QByteArray &table, quint64 p) const
    {
        for (int offset = 0; offset + 3 <= table.size(); offset += 3)
            if (Match(table, offset, *this, p))
                return true;
        return false;
    }
    // P lies in the length field of a unit: a video record stands 3 or 4
    // bytes on with a 0 byte 4 before it (at P or before), and the unit P
    // would begin (its length at P - 4) is none or is followed by none.
    bool InLengthField() const
    {
        bool header = false;
        for (quint64 d = 3; d <= 4; ++d)
            if (At(P + d - 4) == 0 && AnyRecord(videoTable, P + d))
                header = true;
        if (!header)
            return false;
        const quint32 N = Be32(P - 4);
        if (At(P - 4) != 0 || N == 0)
            return true;
        return !Plausible(P + N);
    }
    // The video record at `offset` equals the bytes at P, which lie in no
    // length field.
    bool VideoMatch(int offset) const { return Match(videoTable, offset, *this, P) && !InLengthField(); }
    bool Delimiter() const { return vOff < videoTable.size() && quint8(videoTable[vOff]) == 0x09; }
    // Compares P with the records of `table` from `offset` on: true at the
    // first equal one (the offset stays on it); false when the table is
    // exhausted (the offset starts again at 0). Video records are compared
    // by VideoMatch.
    bool Lookup(const QByteArray &table, int &offset) const
    {
        for (;;) {
            if (offset + 3 > table.size()) {
                offset = 0;
                return false;
            }
            if (&table == &videoTable ? VideoMatch(offset) : Match(table, offset, *this, P) && AacStart(P))
                return true;
            offset += 3;
        }
    }

    void Scan()
    {
        if (!withSound)
            goto main;
    step1:
        if (P >= E)
            return;
        if (Delimiter())
            goto d1;
        for (;;) {
            if (vOff + 3 > videoTable.size()) {
                vOff = 0;
                break;
            }
            if (VideoMatch(vOff)) {
                nal = 0;
                goto step2;
            }
            if (Filler(P, 512)) {
                P += 512;
                goto step1;
            }
            vOff += 3;
        }
        if (Lookup(audioTable, aOff)) {
            runs = -1;
            goto step5;
        }
        P += 1;
        goto step1;

    step2:
        if (nal != 0 || (runs != -1 && runs != 0))
            video += indexing;
    step2search:
        if (P >= E)
            return;
        if (Lookup(videoTable, vOff))
            goto step3;
        P += 1;
        goto step2search;

    step3:
        if (P > E - 1)
            return;
        if (At(P - 4) != 0) {
            P += 1;
            goto mainSearch;
        }
        {
            const quint32 N = Be32(P - 4);
            if (N == 0) {
                P += 1;
                goto step3;
            }
            ps = P;
            pn = N;
            P = P + N;
            if (Plausible(P)) {
                nal += 1;
                Unit(ps, pn);
                P += 4;
                goto step3;
            }
            if (Is(P, "moov", 4)) {
                Unit(ps, pn);
                P += quint64(N) + 3;
                if (withSound)
                    goto step2search;
                goto main;
            }
        }
        if (!withSound)
            goto resync;
    step4:
        if (P >= E) {
            LastUnit();
            return;
        }
        if (Lookup(audioTable, aOff)) {
            if (noPending)
                noPending = false;
            else
                Unit(ps, pn);
            goto step5;
        }
        for (;;) {
            if (vOff + 3 > videoTable.size()) {
                vOff = 0;
                break;
            }
            if (VideoMatch(vOff)) {
                if (noPending) {
                    noPending = false;
                    goto step2;
                }
                if (At(P - 4) != 0) {
                    P += 1;
                    goto step4;
                }
                Unit(ps, pn);
                goto step2;
            }
            if (Filler(P, 128)) {
                P += 128;
                goto step4;
            }
            if (Is(P + 4, "moov", 4) && Be32(P) >= 8) {
                P += Be32(P);
                goto step4;
            }
            if (Is(P, "\x00\x8B\xD0\x14\x9F\x01\x6B\x46", 8))
                return;
            vOff += 3;
        }
        P += 1;
        goto step4;

    step5 : {
        fs = P;
        P += 1;
    step5loop:
        if (P >= E) {
            LastFrame();
            return;
        }
        if (Lookup(audioTable, aOff)) {
            Frame(fs, P);
            fs = P;
            P += 1;
            goto step5loop;
        }
        for (;;) {
            if (vOff + 3 > videoTable.size()) {
                vOff = 0;
                break;
            }
            if (CameraData()) {
                Frame(fs, P);
                P += 1;
                noPending = true;
                goto step4;
            }
            if (At(P) == 0 && Is(P + 4, "moov", 4) && Be32(P) >= 8) {
                Frame(fs, P);
                P += Be32(P);
                noPending = true;
                goto step4;
            }
            if (VideoMatch(vOff)) {
                if (At(P - 4) == 0 && WholeUnit()) {
                    Frame(fs, P - 4);
                    runs += 1;
                    goto step2;
                }
                P += 1;
                goto step5loop;
            }
            vOff += 3;
        }
        P += 1;
        goto step5loop;
    }

    main:
        if (P >= E)
            return;
        if (Delimiter())
            goto d1;
        if (Lookup(videoTable, vOff))
            goto step3;
        P += 1;
        goto main;

    resync:
        if (P >= E) {
            LastUnit();
            return;
        }
        if (Filler(P, 512)) {
            P += 512;
            goto resync;
        }
        if (Lookup(videoTable, vOff)) {
            if (At(P - 4) == 0) {
                Unit(ps, pn);
                goto main;
            }
        }
        P += 1;
        goto resync;

        // Delimiter mode: a pass of the main search.
    d1:
        if (Lookup(videoTable, vOff))
            goto d2;
        if (withSound && Lookup(audioTable, aOff))
            goto d5;
        P += 1;
    mainSearch:
        if (withSound)
            goto step1;
        goto main;

        // A video start: a delimiter in front of it is written, the chain
        // starts behind it.
    d2:
        first = false;
        if (Is(P - 4, "\x00\x00\x00\x02\x09", 5)) {
            video += QByteArray("\x00\x00\x00\x01", 4) + Bytes(P, 2);
            P += 6;
            first = true;
        }
    d3:
        if (P > E - 1)
            return;
        if (At(P - 4) != 0) {
            P += 1;
            goto mainSearch;
        }
        {
            const quint32 N = Be32(P - 4);
            if (N == 0) {
                P += 1;
                goto d3;
            }
            ps = P;
            pn = N;
            pAfter = first;
            first = false;
            P += N;
            if (Plausible(P, true)) {
                if (N != 2)
                    Unit(ps, pn);
                P += 4;
                goto d3;
            }
            if (Is(P, "moov", 4)) {
                Unit(ps, pn);
                P += quint64(N) + 4;
                if (withSound)
                    goto d2search;
                goto mainSearch;
            }
        }
    d4:
        if (P >= E) {
            LastUnit();
            return;
        }
        if (withSound && Lookup(audioTable, aOff)) {
            Unit(ps, pn + 3);
            goto d5;
        }
        for (;;) {
            if (vOff + 3 > videoTable.size()) {
                vOff = 0;
                break;
            }
            if (VideoMatch(vOff)) {
                Unit(ps, pn + 3);
                goto dskip;
            }
            if (!pAfter && At(P) == 0xFF && Filler(P, 128)) {
                P += 128;
                goto d4;
            }
            if (Is(P + 4, "moov", 4) && Be32(P) >= 8) {
                P += Be32(P);
                goto d4;
            }
            if (Is(P, "\x00\x8B\xD0\x14\x9F\x01\x6B\x46", 8))
                return;
            vOff += 3;
        }
        P += 1;
        goto d4;
    dskip:
        while (P < E && !Is(P, "\x00\x00\x00\x02\x09", 5))
            P += 1;
        if (P >= E)
            return;
        P += 4;
        goto d2;
    d2search:
        if (P >= E)
            return;
        if (Lookup(videoTable, vOff))
            goto d2;
        P += 1;
        goto d2search;
    d5:
        fs = P;
        P += 1;
    d5loop:
        if (P >= E) {
            LastFrame();
            return;
        }
        if (Lookup(audioTable, aOff)) {
            Frame(fs, P);
            fs = P;
            P += 1;
            goto d5loop;
        }
        if (Lookup(videoTable, vOff)) {
            Frame(fs, P - 4);
            goto d2;
        }
        P += 1;
        goto d5loop;
    }
};
