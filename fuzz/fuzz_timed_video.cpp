// The timed movie over arbitrary bytes taken as a raw stream. First byte:
// bit 0 HEVC (else H.264); bit 1 the parameter sets of a small real stream
// go in front, so that the bytes after them reach the slice headers; bit 2
// pictures lost whole keep their slots.
// Nothing may crash or hang; a movie that is made ends with its movie box.
#include "core/ByteOrder.h"
#include "platform/TargetFiles.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/TimedVideo.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// x264 and x265 over 64x64 testsrc, 4:2:0.
const QByteArray kAvcSets = QByteArray::fromHex("000000016764000aacd94426c044000003000400000300c83c489658"
                                                "0000000168ebe3cb22c0");
const QByteArray kHevcSets = QByteArray::fromHex("0000000140010c01ffff01600000030090000003000003001e959809"
                                                 "0000000142010101600000030090000003000003001ea020810596566924caf0168080000003008000000c84"
                                                 "000000014401c172b42240");

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static QTemporaryDir scratch;
    const bool hevc = data[0] & 1;
    QByteArray stream = (data[0] & 2) ? (hevc ? kHevcSets : kAvcSets) : QByteArray();
    stream.append(reinterpret_cast<const char *>(data + 1), int(size - 1));
    QBuffer in(&stream);
    in.open(QIODevice::ReadOnly);
    const QString path = scratch.filePath(QStringLiteral("timed.mp4"));
    QFile::remove(path);
    RebuildOutput out(platform::TargetFolder::OpenPath(scratch.path()).CreateNew(QStringLiteral("timed.mp4")));
    TimedVideoResult result;
    QString why;
    const bool made = WriteTimedVideo(in, hevc ? VideoCodec::Hevc : VideoCodec::Avc, FrameTiming::FromRate(25, 1), out,
                                      nullptr, &result, &why, (data[0] & 4) != 0);
    if (made) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            std::abort();
        // File type box, media data box (64-bit size), movie box to the end.
        const QByteArray bytes = file.readAll();
        const auto *b = reinterpret_cast<const quint8 *>(bytes.constData());
        const quint64 size = quint64(bytes.size());
        const quint64 mdat = size >= 8 ? ReadBigEndian32(b) : size;
        if (mdat + 16 > size || std::memcmp(b + mdat + 4, "mdat", 4) != 0)
            std::abort();
        const quint64 moov = mdat + ReadBigEndian64(b + mdat + 8);
        if (moov + 8 > size || std::memcmp(b + moov + 4, "moov", 4) != 0 || ReadBigEndian32(b + moov) != size - moov
            || result.samples == 0)
            std::abort();
    } else if (why.isEmpty()) {
        std::abort();
    }
    return 0;
}
