// The embedded JPEG of a raw photo over an in-memory photo: a random
// extent block, sector size and walk. The pair taken is the first usable
// one; the file written is the photo's bytes from the picture's offset on
// (its start put right for the makers' quirks), never more than the
// picture's whole sectors and two more, never past the photo, and nothing
// is read outside the data (AddressSanitizer). A walk that ends early
// writes only what it gave. The embedded picture a scan recorded, read
// the same way from the pair chosen by its offset: refused above 1 GiB,
// else the read's bytes from the picture on, cut to the photo and to what
// the walk gave.
//
// Input: byte 0 sector size (512 << (b & 3)), byte 1 the walk's block
// (1 + b x 97 bytes), byte 2 the name's kind (nef, erf, mrw) and how much
// of the photo the walk gives, bytes 3-18 the four 32-bit values of the
// extent block (little-endian), the rest the photo.
#include "ui/preview/extract/PreviewExtract.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Require(bool ok)
{
    if (!ok)
        std::abort();
}

// The photo's first `given` bytes in blocks of `block`.
PreviewFeed WalkOf(const QByteArray &photo, int given, int block)
{
    return [photo, given, block](const ContentSink &sink) {
        ContentFeedResult r;
        for (int at = 0; at < given; at += block) {
            const int n = qMin(block, given - at);
            if (!r.Feed(sink, reinterpret_cast<const quint8 *>(photo.constData()) + at, quint32(n),
                        quint64(given - at - n)))
                break;
        }
        return r;
    };
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 19)
        return 0;
    const quint32 sectorBytes = 512u << (data[0] & 3);
    const int block = 1 + data[1] * 97;
    static const char *const kinds[] = {".nef", ".erf", ".mrw"};
    const char *kind = kinds[(data[2] & 0x0F) % 3];
    quint32 values[4];
    std::memcpy(values, data + 3, sizeof values);
    const QByteArray photo(reinterpret_cast<const char *>(data + 19), int(size - 19));
    // The walk gives the whole photo, or only part of it.
    const int given = (data[2] & 0x80) ? photo.size() * ((data[2] >> 4) & 7) / 8 : photo.size();

    {
        // The recorded picture: the first pair when its offset is set.
        const bool first = values[0] != 0;
        const quint64 pictureOffset = first ? values[0] : values[2];
        const quint64 pictureLength = first ? values[1] : values[3];
        const EmbeddedPictureRead read = EmbeddedPictureReadOf(pictureOffset, pictureLength, sectorBytes);
        Require(read.firstSector * sectorBytes + read.skip == pictureOffset && read.skip < sectorBytes);
        Require(read.readBytes % sectorBytes == 0 && read.readBytes >= pictureLength + sectorBytes);
        Require(read.allowed == (read.readBytes <= kEmbeddedPictureReadLimit));
        const QString picture = WriteEmbeddedPicture(WalkOf(photo, given, block), pictureOffset, pictureLength,
                                                     sectorBytes, quint64(photo.size()), 1);
        Require(picture.isNull() == !read.allowed);
        if (!picture.isNull()) {
            QFile f(picture);
            Require(f.open(QIODevice::ReadOnly));
            const QByteArray written = f.readAll();
            f.close();
            QFile::remove(picture);
            const quint64 held = quint64(given) > pictureOffset ? quint64(given) - pictureOffset : 0;
            Require(quint64(written.size()) == qMin<quint64>(read.readBytes - read.skip, held));
            Require(written.isEmpty()
                    || std::memcmp(written.constData(), photo.constData() + pictureOffset, size_t(written.size())) == 0);
        }
    }

    quint64 offset = 0, length = 0;
    const bool usable = FirstUsablePair(values, &offset, &length);
    Require(usable == ((values[0] && values[1]) || (values[2] && values[3])));
    if (!usable)
        return 0;
    Require(offset == (values[0] && values[1] ? values[0] : values[2]));

    const EmbeddedJpegSpan span = EmbeddedJpegSpanOf(offset, length, sectorBytes, quint64(photo.size()));
    if (span.bytes) {
        Require(span.first == offset);
        Require(span.first + span.bytes <= quint64(photo.size()));
        Require(span.bytes <= qMin<quint64>(length, quint64(photo.size()) - offset) + 2 * sectorBytes);
        Require(span.bytes >= qMin<quint64>(length, quint64(photo.size()) - offset));
    }

    static const QString folder = [] {
        const QString path = NewPreviewTempPath(QStringLiteral("x"), 0);
        return path.left(path.lastIndexOf(QLatin1Char('/')));
    }();
    Require(!folder.isEmpty());
    const QString path = folder + QStringLiteral("/fuzz") + QLatin1String(kind);
    const PreviewFeed feed = WalkOf(photo, given, block);
    const QString jpeg = WriteEmbeddedJpegPreview(feed, offset, length, sectorBytes, quint64(photo.size()), path);
    Require(!jpeg.isNull());
    const quint64 expected = span.bytes == 0 || quint64(given) <= offset
                                 ? 0
                                 : qMin<quint64>(span.bytes, quint64(given) - offset);
    if (expected == 0) {
        Require(jpeg.isEmpty());
        return 0;
    }
    Require(jpeg == folder + QStringLiteral("/fuzz.jpg"));
    QFile f(jpeg);
    Require(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    f.close();
    QFile::remove(jpeg);
    Require(quint64(written.size()) == expected);
    // The first two bytes may be put right; the rest is the photo's.
    const int from = 2;
    if (written.size() > from)
        Require(std::memcmp(written.constData() + from, photo.constData() + offset + from, size_t(written.size() - from))
                == 0);
    return 0;
}
