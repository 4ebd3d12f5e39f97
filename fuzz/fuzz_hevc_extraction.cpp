// The HEVC route's extraction over an arbitrary movie in memory with tiny
// tables, beside the literal step-by-step reading of the same scan: both
// must write the same video and sound streams. Layout: a flags byte (bit 0
// sound), the counts of video and audio records (0 to 7 each), the
// records, a 16-bit average frame size, then the movie.
#include "core/ByteOrder.h"
#include "platform/TargetFiles.h"
#include "tests/video_repair/engine/LiteralHevcExtraction.h"
#include "video_repair/engine/HevcExtraction.h"
#include "video_repair/engine/RebuildOutput.h"
#include "video_repair/engine/StartTable.h"
#include "video_repair/engine/WindowReader.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray ReadBack(const QTemporaryDir &dir, const char *name)
{
    QFile f(dir.filePath(QLatin1String(name)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir scratch;
    if (size < 3)
        return 0;
    const bool withSound = data[0] & 1;
    const int videoRecords = data[1] % 8;
    const int audioRecords = data[2] % 8;
    size_t at = 3;
    if (size < at + size_t(3 * (videoRecords + audioRecords)) + 2)
        return 0;
    const QByteArray videoTable(reinterpret_cast<const char *>(data + at), 3 * videoRecords);
    at += size_t(3 * videoRecords);
    const QByteArray audioTable(reinterpret_cast<const char *>(data + at), 3 * audioRecords);
    at += size_t(3 * audioRecords);
    const quint32 average = ReadBigEndian16(data + at);
    at += 2;
    const QByteArray movie(reinterpret_cast<const char *>(data + at), int(size - at));
    const QByteArray indexing("\x00\x00\x00\x01\x40\x01", 6);

    const platform::TargetFolder folder = platform::TargetFolder::OpenPath(scratch.path());
    {
        RebuildOutput video(folder.OpenForOverwrite(QStringLiteral("video.hevc")));
        RebuildOutput audio(folder.OpenForOverwrite(QStringLiteral("audio.aac")));
        WindowReader reader(movie.constData(), quint64(movie.size()));
        const StartTable v(videoTable), a(audioTable);
        HevcExtractionInput in;
        in.movie = &reader;
        in.videoTable = &v;
        in.audioTable = &a;
        in.indexing = indexing;
        in.videoOut = &video;
        in.audioOut = &audio;
        in.withSound = withSound;
        in.averageAudioFrameSize = average;
        in.soundSampleRate = 48000;
        ExtractHevcStreams(in);
    }
    LiteralExtraction literal;
    literal.movie = movie;
    literal.videoTable = videoTable;
    literal.audioTable = audioTable;
    literal.indexing = indexing;
    literal.withSound = withSound;
    literal.average = average;
    literal.Run();
    const QByteArray video = ReadBack(scratch, "video.hevc");
    const QByteArray audio = ReadBack(scratch, "audio.aac");
    if (video != literal.video || audio != literal.audio) {
        std::fprintf(stderr, "video %s\nliteral %s\naudio %s\nliteral %s\n", video.toHex().constData(),
                     literal.video.toHex().constData(), audio.toHex().constData(), literal.audio.toHex().constData());
        std::abort();
    }
    return 0;
}
