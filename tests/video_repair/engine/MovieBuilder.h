// Small ISO BMFF movies built byte by byte for the tests of the ISO BMFF
// road: an "ftyp", a "moov" with its "mvhd" and one box tree per track in
// the order ffmpeg writes them, and a "mdat". Every field the analyses read
// can be set, so a row of a test table states its case in a line.
#pragma once

#include "core/ByteOrder.h"

#include <QByteArray>
#include <QList>
#include <QPair>

#include <vector>

namespace movie {

inline QByteArray U32(quint32 v)
{
    QByteArray b(4, '\0');
    WriteBigEndian32(b.data(), v);
    return b;
}

inline QByteArray U16(quint16 v)
{
    QByteArray b(2, '\0');
    WriteBigEndian16(b.data(), v);
    return b;
}

inline QByteArray Box(const char *type, const QByteArray &payload)
{
    return U32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

// A box whose payload starts with version and flags 0.
inline QByteArray Full(const char *type, const QByteArray &payload)
{
    return Box(type, U32(0) + payload);
}

struct Track
{
    bool video = true;
    QByteArray entry = "avc1";
    // Size field of the sample entry; 0: its real size. The bytes written
    // stay those of a plain entry.
    quint32 entrySizeField = 0;
    int descriptionPad = 0; // extra bytes inside the sample entry
    quint32 timeScale = 15360;
    quint32 delta = 512;
    quint32 width = 320;
    quint32 height = 240;
    quint32 soundRate = 48000;
    quint16 channels = 2;
    QList<QPair<quint32, quint32>> ctts; // (count, offset); none: no box
    bool cttsBeforeStts = false;
    std::vector<quint32> sizes{100, 200, 300};
};

inline QByteArray SampleEntry(const Track &t)
{
    QByteArray body = QByteArray(6, '\0') + U16(1); // reserved, data reference 1
    if (t.video) {
        body += QByteArray(16, '\0') + U16(quint16(t.width)) + U16(quint16(t.height)) + U32(0x00480000) + U32(0x00480000)
            + U32(0) + U16(1) + QByteArray(32, '\0') + U16(24) + U16(0xFFFF);
    } else {
        body += U16(0) + U16(0) + U32(0) + U16(t.channels) + U16(16) + U16(0) + U16(0) + U32(t.soundRate << 16);
    }
    body += QByteArray(t.descriptionPad, '\0');
    QByteArray entry = Box(t.entry.constData(), body);
    if (t.entrySizeField)
        WriteBigEndian32(entry.data(), t.entrySizeField);
    return entry;
}

// The track's "stsd" box with its one sample entry.
inline QByteArray SampleDescription(const Track &t)
{
    return Full("stsd", U32(1) + SampleEntry(t));
}

inline QByteArray TrackBox(const Track &t, quint32 id)
{
    QByteArray matrix = U32(0x10000) + U32(0) + U32(0) + U32(0) + U32(0x10000) + U32(0) + U32(0) + U32(0) + U32(0x40000000);
    const QByteArray tkhd = Box("tkhd", U32(0xF) + U32(0) + U32(0) + U32(id) + U32(0) + U32(0) + QByteArray(8, '\0')
                                            + U16(0) + U16(0) + U16(t.video ? 0 : 0x100) + U16(0) + matrix
                                            + U32(t.video ? t.width << 16 : 0) + U32(t.video ? t.height << 16 : 0));
    const quint32 count = quint32(t.sizes.size());
    const QByteArray mdhd = Full("mdhd", U32(0) + U32(0) + U32(t.timeScale) + U32(count * t.delta) + U16(0x55C4) + U16(0));
    const QByteArray hdlr = Full("hdlr", U32(0) + QByteArray(t.video ? "vide" : "soun") + QByteArray(12, '\0') + QByteArray(1, '\0'));
    const QByteArray header = t.video ? Full("vmhd", QByteArray(8, '\0')) : Full("smhd", U32(0));
    const QByteArray dinf = Box("dinf", Full("dref", U32(1) + Box("url ", U32(1))));
    const QByteArray stsd = SampleDescription(t);
    const QByteArray stts = Full("stts", U32(1) + U32(count) + U32(t.delta));
    QByteArray ctts;
    if (!t.ctts.isEmpty()) {
        QByteArray entries;
        for (const auto &e : t.ctts)
            entries += U32(e.first) + U32(e.second);
        ctts = Full("ctts", U32(quint32(t.ctts.size())) + entries);
    }
    const QByteArray stsc = Full("stsc", U32(1) + U32(1) + U32(count) + U32(1));
    QByteArray sizes;
    for (quint32 s : t.sizes)
        sizes += U32(s);
    const QByteArray stsz = Full("stsz", U32(0) + U32(count) + sizes);
    const QByteArray stco = Full("stco", U32(1) + U32(0));
    const QByteArray stbl = Box("stbl", stsd + (t.cttsBeforeStts ? ctts + stts : stts + ctts) + stsc + stsz + stco);
    const QByteArray minf = Box("minf", header + dinf + stbl);
    return Box("trak", tkhd + Box("mdia", mdhd + hdlr + minf));
}

inline QByteArray MovieBox(const QList<Track> &tracks)
{
    QByteArray mvhd = Full("mvhd", U32(0) + U32(0) + U32(1000) + U32(6000) + U32(0x10000) + U16(0x100) + QByteArray(10, '\0')
                                       + QByteArray(36, '\0') + QByteArray(24, '\0') + U32(quint32(tracks.size() + 1)));
    QByteArray body = mvhd;
    quint32 id = 1;
    for (const Track &t : tracks)
        body += TrackBox(t, id++);
    return Box("moov", body);
}

// "ftyp" (20 bytes), the movie box, then a "mdat" of `mediaBytes` bytes.
inline QByteArray File(const QList<Track> &tracks, int mediaBytes = 64)
{
    const QByteArray ftyp = Box("ftyp", QByteArray("isom") + U32(0x200) + QByteArray("isom"));
    return ftyp + MovieBox(tracks) + Box("mdat", QByteArray(mediaBytes, 'm'));
}

// The position of the n-th (from 1) occurrence of the 4-byte `type`.
inline qint64 Nth(const QByteArray &data, const char *type, int n)
{
    qint64 at = -1;
    for (int i = 0; i < n; ++i) {
        at = data.indexOf(QByteArray(type, 4), int(at + 1));
        if (at < 0)
            return -1;
    }
    return at;
}

} // namespace movie
