// The extraction of the HEVC route written out step by step in the most
// literal way, as the differential oracle of the engine's: the movie in
// memory (zeros past its end), each table read record by record at its own
// byte offset that carries over and restarts at 0 after the last record,
// every comparison a fresh look at the table, the ADTS header composed
// from its fields here. Slow and plain on purpose.
#pragma once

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
    bool delimiterMode = false; // a pass asked for the delimiter mode

    void Run()
    {
        E = quint64(movie.size());
        if (withSound)
            SoundBranch();
        else
            VideoOnlyBranch();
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
    bool Plausible(quint64 p) const
    {
        static const quint8 setA[] = {0x01, 0x02, 0x06, 0x21, 0x25, 0x26, 0x27, 0x28, 0x2A,
                                      0x40, 0x41, 0x42, 0x44, 0x46, 0x4E, 0x61, 0x65, 0x68};
        if (Is(p, "\x00\x00\x00\x02\x09", 5))
            return true;
        if (At(p) != 0)
            return false;
        if (At(p, 4) == 0x00 && At(p, 5) == 0x01)
            return true;
        for (quint8 h : setA)
            if (At(p, 4) == h)
                return true;
        return false;
    }
    void Unit(quint64 start, quint32 n)
    {
        video += QByteArray("\x00\x00\x00\x01", 4);
        video += Bytes(start, n);
    }
    void Frame(quint64 start, quint64 end)
    {
        if (end <= start)
            return;
        quint64 n = end - start;
        if (n > 8184) {
            if (average <= 8184) {
                n = average;
            } else {
                average = 2000;
                n = 2000;
            }
        }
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
    bool Delimiter() const { return vOff < videoTable.size() && quint8(videoTable[vOff]) == 0x09; }
    // Compares P with the records of `table` from `offset` on: true at the
    // first equal one (the offset stays on it); false when the table is
    // exhausted (the offset starts again at 0).
    bool Lookup(const QByteArray &table, int &offset) const
    {
        for (;;) {
            if (offset + 3 > table.size()) {
                offset = 0;
                return false;
            }
            if (Match(table, offset, *this, P))
                return true;
            offset += 3;
        }
    }

    void SoundBranch()
    {
    step1:
        if (P >= E)
            return;
        if (Delimiter()) {
            delimiterMode = true;
            return;
        }
        for (;;) {
            if (vOff + 3 > videoTable.size()) {
                vOff = 0;
                break;
            }
            if (Match(videoTable, vOff, *this, P)) {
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
            goto step1;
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
                goto step2search;
            }
        }
    step4:
        if (P >= E)
            return;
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
            if (Match(videoTable, vOff, *this, P)) {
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
        quint64 fs = P;
        P += 1;
    step5loop:
        if (P >= E)
            return;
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
            if (Is(P, "GP", 2)) {
                Frame(fs, P);
                P += 1;
                noPending = true;
                goto step4;
            }
            if (Match(videoTable, vOff, *this, P)) {
                if (At(P - 4) == 0) {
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
    }

    void VideoOnlyBranch()
    {
    main:
        if (P >= E)
            return;
        if (Delimiter()) {
            delimiterMode = true;
            return;
        }
        if (Lookup(videoTable, vOff))
            goto chain;
        P += 1;
        goto main;

    chain:
        if (P > E - 1)
            return;
        if (At(P - 4) != 0) {
            P += 1;
            goto main;
        }
        {
            const quint32 N = Be32(P - 4);
            if (N == 0) {
                P += 1;
                goto chain;
            }
            ps = P;
            pn = N;
            P += N;
            if (Plausible(P)) {
                Unit(ps, pn);
                P += 4;
                goto chain;
            }
            if (Is(P, "moov", 4)) {
                Unit(ps, pn);
                P += quint64(N) + 3;
                goto main;
            }
        }
    resync:
        if (P >= E)
            return;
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
    }
};
