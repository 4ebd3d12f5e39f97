// A hand-made movie of a camera that writes its media box apart from its
// header, in an image file, for the split-video tests of every reader.
#pragma once

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

#include <cstring>

// A movie of a camera that writes its media box apart: "ftyp" and a box of
// `leading` bytes at the file's first sector (block 4 of a 64-block image),
// the camera's field (little-endian, at the place of `cameraCode`) such that
// the box is expected `gap` blocks further on, the "mdat" box `mdatBack`
// blocks before that, and a "skip" box right after it.
struct CameraMovie
{
    QByteArray image;
    qint64 firstSector = 0;
    QByteArray expected; // leading boxes + mdat + skip
    QByteArray whole;    // `size` bytes from the first sector
    quint64 size = 0;
};

inline void PutBig32(QByteArray &b, int at, quint32 v)
{
    qToBigEndian(v, reinterpret_cast<uchar *>(b.data() + at));
}

inline CameraMovie MakeCameraMovie(quint32 sectorBytes, int gap, int mdatBack, quint32 mdatSize, quint32 skipSize,
                                   quint8 cameraCode = 1)
{
    static const int fieldAt[9] = {0, 1886, 1862, 1862, 3576, 4542, 1910, 1910, 1910};
    const int block = 4096;
    const int blockSectors = block / int(sectorBytes);
    const int firstSector = 4 * blockSectors; // the file begins at block 4
    CameraMovie m;
    m.firstSector = firstSector;
    m.image = QByteArray(64 * block, '\0');
    for (int i = 0; i < m.image.size(); ++i)
        m.image[i] = char((i * 7 + i / 4096) & 0xFF);
    const int start = firstSector * int(sectorBytes);
    // The box after "ftyp" and the camera's field put the box `gap` blocks
    // on: (leading >> 12) - (field >> 12) = gap; a negative gap before the file.
    const quint32 leading = (quint32(qMax(gap, 0) + 2) << 12) + 0x123;
    const quint32 field = quint32(2 - qMin(gap, 0)) << 12;
    std::memcpy(m.image.data() + start + 4, "ftyp", 4);
    PutBig32(m.image, start + 24, leading);
    qToLittleEndian(field, reinterpret_cast<uchar *>(m.image.data() + start + fieldAt[cameraCode % 9]));
    const int mdatAt = start + (qMax(gap, 2) - mdatBack) * block;
    PutBig32(m.image, mdatAt, mdatSize);
    std::memcpy(m.image.data() + mdatAt + 4, "mdat", 4);
    const int skipAt = mdatAt + int(mdatSize);
    if (skipSize) {
        PutBig32(m.image, skipAt, skipSize);
        std::memcpy(m.image.data() + skipAt + 4, "skip", 4);
    }
    m.expected = m.image.mid(start, int(leading) + 24) + m.image.mid(mdatAt, int(mdatSize) + int(skipSize));
    m.size = 20000;
    m.whole = m.image.mid(start, int(m.size));
    return m;
}

