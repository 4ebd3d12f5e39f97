// The rebuild from the index over random records and a random input. Byte
// 0 picks the sound kind (none, AAC, big-endian PCM) and whether a video
// description is known; byte 1 the number of records (at most 63); then 9
// bytes per record: its kind, and offset and size as 32-bit values of which
// the top bit stretches them to 2^64-1 - the rest. What follows is the
// damaged input. Whenever a file is written, its boxes must tile it
// exactly, down through the movie box.
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/ThreadVideoRepair.h"
#include "video_repair/engine/VideoRepairState.h"

#include "core/ByteOrder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// The boxes of [from, to) tile it; container boxes are walked inside.
bool Tiles(const QByteArray &f, qint64 from, qint64 to, int depth)
{
    static const char *containers[] = {"moov", "trak", "mdia", "minf", "stbl", "edts", "dinf"};
    qint64 at = from;
    while (at < to) {
        if (to - at < 8)
            return false;
        quint64 size = ReadBigEndian32(f.constData() + at);
        const char *type = f.constData() + at + 4;
        if (size == 1) {
            if (to - at < 16)
                return false;
            size = ReadBigEndian64(f.constData() + at + 8);
        }
        if (size < 8 || size > quint64(to - at))
            return false;
        for (const char *c : containers)
            if (std::memcmp(type, c, 4) == 0 && (depth > 8 || !Tiles(f, at + 8, at + qint64(size), depth + 1)))
                return false;
        at += qint64(size);
    }
    return true;
}

QByteArray Description(const char *entry, bool sound)
{
    QByteArray d(16 + (sound ? 36 : 86), '\0');
    WriteBigEndian32(d.data(), quint32(d.size()));
    std::memcpy(d.data() + 4, "stsd", 4);
    WriteBigEndian32(d.data() + 12, 1);
    WriteBigEndian32(d.data() + 16, quint32(d.size() - 16));
    std::memcpy(d.data() + 20, entry, 4);
    if (sound) {
        WriteBigEndian16(d.data() + 40, 2);  // channels
        WriteBigEndian16(d.data() + 42, 16); // bits
    }
    return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const auto previous = qInstallMessageHandler(Quiet);
    Q_UNUSED(previous);
    static QTemporaryDir base(QFileInfo(QStringLiteral("/dev/shm")).isDir() ? QStringLiteral("/dev/shm/rebuild-XXXXXX")
                                                                       : QDir::tempPath() + QStringLiteral("/rebuild-XXXXXX"));
    static ThreadVideoRepair job;
    if (size < 2)
        return 0;
    const int records = data[1] & 63;
    const size_t head = 2 + size_t(records) * 9;
    if (size < head)
        return 0;

    gVideoRepair.Reset();
    const QString inputPath = base.filePath(QStringLiteral("input.bin"));
    QFile input(inputPath);
    if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    input.write(reinterpret_cast<const char *>(data + head), qint64(size - head));
    input.close();

    QString problem;
    if (!job.EnterWorkFolder(base.path(), &problem))
        return 0;
    job.m_InputFile = platform::RawDevice::Open(inputPath);
    job.m_InputSize = quint64(size - head);
    job.m_InputFileName = QStringLiteral("out.mov");
    job.m_IndexKey = 7;
    job.m_Analysis = TrackAnalysis();
    if (!(data[0] & 4))
        job.m_Analysis.m_VideoSampleDesc = Description("avc1", false);
    job.m_Analysis.VideoTimeScale = 15360;
    job.m_Analysis.VideoSampleDelta = 512;
    job.m_Analysis.TimeScaleSound = 48000;
    if ((data[0] & 3) == 1)
        job.m_Analysis.m_SoundSampleDesc = Description("mp4a", true);
    if ((data[0] & 3) == 2) {
        job.m_Analysis.m_SoundSampleDesc = Description("twos", true);
        job.m_Analysis.m_TwosAudio = true;
    }
    job.m_Analysis.m_HasCompositionOffsets = data[0] & 8;
    job.m_Analysis.m_Composition2Offset = 1024;

    IndexLogWriter writer(job.m_LogFile, 7);
    for (int i = 0; i < records; ++i) {
        const uint8_t *r = data + 2 + i * 9;
        auto value = [](const uint8_t *p) {
            const quint32 v = ReadBigEndian32(p);
            return v & 0x80000000u ? ~quint64(0) - (v & 0x7FFFFFFFu) : quint64(v);
        };
        writer.WriteSample(r[0] & 1 ? SampleKind::Audio : SampleKind::Video, value(r + 1), value(r + 5));
    }

    gVideoRepair.RouteFailed = false;
    job.RebuildFromIndex(job.m_LogFilePath);
    QFile out(job.m_RepairedFolder + QStringLiteral("/out.mov"));
    if (gVideoRepair.RouteFailed) {
        if (out.exists())
            std::abort(); // a failed rebuild leaves nothing
    } else {
        if (!out.open(QIODevice::ReadOnly))
            std::abort();
        const QByteArray bytes = out.readAll();
        if (!Tiles(bytes, 0, bytes.size(), 0))
            std::abort();
        out.close();
        out.remove();
    }
    job.m_InputFile.Close();
    job.m_LogFile.Close();
    return 0;
}
