// The rebuild of an MP4/MOV video from its index file: a new file in
// QuickTime form under the video's name in the work folder, holding a file
// type box, one 64-bit media data box with the indexed samples copied in
// index order, and the movie box the track writers build.
#include "video_repair/engine/ThreadVideoRepair.h"

#include "core/ByteOrder.h"
#include "video_repair/engine/IndexLog.h"
#include "video_repair/engine/MovTrackWriters.h"
#include "video_repair/engine/VideoRepairState.h"

#include <QDebug>

#include <cstring>
#include <limits>
#include <vector>

namespace {

constexpr quint64 kMiB = quint64(1) << 20;
// Above this input size the progress bar's range is 500000.
constexpr quint64 kLargeInput = 150 * kMiB;

// The file type box written when the input has no usable one of its own:
// "qt  ", minor version 0x20050300, "qt  " and three empty brand slots.
QByteArray DefaultFileType()
{
    QByteArray box(32, '\0');
    WriteBigEndian32(box.data(), 32);
    std::memcpy(box.data() + 4, "ftypqt  ", 8);
    WriteBigEndian32(box.data() + 12, 0x20050300);
    std::memcpy(box.data() + 16, "qt  ", 4);
    return box;
}

} // namespace

void ThreadVideoRepair::RebuildFromIndex(const QString &indexPath)
{
    const QString output = m_RepairedFolder + QLatin1Char('/') + m_InputFileName;
    if (gVideoRepair.RouteWroteOutput) {
        // A route that failed wrote nothing to record.
        if (!gVideoRepair.RouteFailed)
            gVideoRepair.RepairedOutputList.Append(output);
        return;
    }
    m_VideoRuns.clear();
    m_SoundRuns.clear();
    m_MediaDataSize = 0;
    m_FirstSoundOffset = ~quint64(0);
    m_VideoSampleCount = 0;
    m_SoundSampleCount = 0;

    int error = 0;
    platform::TargetFile file = m_RepairedDir.OpenForOverwrite(m_InputFileName, &error);
    if (!file.IsOpen()) {
        // Whatever stands under that name (a folder, a link) stays.
        m_RouteDetail = QStringLiteral("the repaired file cannot be created: ") + QString::fromLocal8Bit(std::strerror(error));
        gVideoRepair.RouteFailed = true;
        return;
    }
    auto fail = [&](const QString &why) {
        file.Close();
        m_RepairedDir.RemoveFile(m_InputFileName);
        m_RouteDetail = why;
        gVideoRepair.RouteFailed = true;
    };
    const QString writeFailed = QStringLiteral("the repaired file cannot be written");

    // The input's own file type box when it is a whole box of at most 49
    // bytes, else the default one.
    quint8 head[8] = {};
    m_InputFile.ReadAt(0, head, 8);
    const quint32 typeSize = ReadBigEndian32(head);
    QByteArray fileType;
    if (std::memcmp(head + 4, "ftyp", 4) == 0 && typeSize >= 8 && typeSize <= 49) {
        fileType.resize(int(typeSize));
        if (m_InputFile.ReadAt(0, fileType.data(), typeSize) != qint64(typeSize))
            fileType.clear();
    }
    if (fileType.isEmpty())
        fileType = DefaultFileType();
    m_FileTypeBoxSize = quint32(fileType.size());
    QByteArray mediaHeader(16, '\0');
    WriteBigEndian32(mediaHeader.data(), 1);
    std::memcpy(mediaHeader.data() + 4, "mdat", 4);
    if (!file.WriteAll(fileType.constData(), fileType.size()) || !file.WriteAll(mediaHeader.constData(), 16)) {
        fail(writeFailed);
        return;
    }

    // The samples, in index order. A record whose bytes run past the end
    // of the input is neither copied nor counted, so the chunk offsets of
    // the records after it stay right; one that ends exactly at the end
    // (the last sample of a file cut after its media data) is copied.
    IndexLogReader index(m_LogFile, indexPath, m_IndexKey);
    if (m_InputSize > kLargeInput)
        emit SetProgressBarRange(500000);
    std::vector<CopiedSample> samples;
    std::vector<char> buffer(kMiB);
    quint64 nextProgress = 0;
    IndexSample record;
    // The sowt index gives each unit a record of its own. Where the movie
    // opens its pictures with access unit delimiters, a video record that
    // follows the previous one in the input joins its sample, unless it is
    // a delimiter and that sample already holds a slice: one sample per
    // picture, as the camera wrote them.
    const bool unitRecords = m_Analysis.m_SowtAudio;
    bool sampleHasSlice = false;
    bool delimiterSeen = false; // only a movie with delimiters has its pictures joined
    bool picturesJoined = false; // some picture's units were joined into one sample
    quint64 sampleEnd = 0;
    auto unitsOf = [this](quint64 offset, quint64 size, bool *delimiter, bool *slice) {
        *delimiter = *slice = false;
        for (quint64 at = 0, units = 0; at + 5 <= size && units < 64; ++units) {
            quint8 unit[5] = {};
            if (m_InputFile.ReadAt(qint64(offset + at), unit, 5) != 5)
                return;
            const quint32 length = ReadBigEndian32(unit);
            const quint8 type = unit[4] & 0x1F;
            *delimiter = *delimiter || (at == 0 && length == 2 && type == 9);
            *slice = *slice || type == 1 || type == 5;
            at += 4 + quint64(length);
        }
    };
    while (!gVideoRepair.RepairStopRequested && index.NextSample(&record)) {
        if (record.size > std::numeric_limits<quint32>::max() || record.size > m_InputSize
            || record.offset > m_InputSize - record.size)
            continue;
        if (record.kind == SampleKind::Audio && m_FirstSoundOffset == ~quint64(0))
            m_FirstSoundOffset = record.offset;
        bool samePicture = false;
        if (unitRecords && record.kind == SampleKind::Video) {
            bool delimiter = false, slice = false;
            unitsOf(record.offset, record.size, &delimiter, &slice);
            delimiterSeen = delimiterSeen || delimiter;
            samePicture = delimiterSeen && record.offset == sampleEnd && !samples.empty() && !samples.back().sound && !(delimiter && sampleHasSlice)
                       && quint64(samples.back().size) + record.size <= std::numeric_limits<quint32>::max();
            sampleHasSlice = (samePicture && sampleHasSlice) || slice;
            sampleEnd = record.offset + record.size;
        }
        for (quint64 done = 0; done < record.size;) {
            const qint64 n = qint64(std::min<quint64>(kMiB, record.size - done));
            if (m_InputFile.ReadAt(qint64(record.offset + done), buffer.data(), n) != n) {
                fail(QStringLiteral("the video cannot be read"));
                return;
            }
            if (!file.WriteAll(buffer.data(), n, &error)) {
                fail(writeFailed + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
                return;
            }
            done += quint64(n);
        }
        picturesJoined = picturesJoined || samePicture;
        if (samePicture)
            samples.back().size += quint32(record.size);
        else
            samples.push_back({record.kind == SampleKind::Audio, quint32(record.size)});
        m_MediaDataSize += record.size;
        // The copied byte count, once per MiB.
        if (m_MediaDataSize >= nextProgress) {
            emit setProgressvalue(quint32(m_MediaDataSize));
            nextProgress = m_MediaDataSize + kMiB;
        }
    }
    char size64[8];
    WriteBigEndian64(size64, 16 + m_MediaDataSize);
    if (!file.WriteAllAt(qint64(m_FileTypeBoxSize) + 8, size64, 8)) {
        fail(writeFailed);
        return;
    }

    RebuiltMovie movie;
    QString why;
    const quint64 firstChunk = m_FileTypeBoxSize + 16;
    if (!BuildMovieBox(m_Analysis, samples, firstChunk, &movie, &why)) {
        fail(why);
        return;
    }
    const SampleRuns runs = CountSampleRuns(samples, firstChunk);
    m_VideoRuns = runs.videoRuns;
    m_SoundRuns = runs.soundRuns;
    m_VideoSampleCount = runs.videoCount;
    m_SoundSampleCount = runs.soundCount;
    m_MovieBoxOffset = firstChunk + m_MediaDataSize + 4; // its type
    if (!file.WriteAll(movie.movieBox.constData(), movie.movieBox.size(), &error) || !file.Close(&error)) {
        fail(writeFailed + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
        return;
    }
    gVideoRepair.RepairedOutputList.Append(output);
    qDebug().noquote() << "rebuilt" << output << "samples" << samples.size() << "bytes" << m_MediaDataSize;

    if (movie.soundTrack) {
        if (m_Analysis.m_LpcmAudio)
            RemoveStreamWorkFiles();
        if (m_Analysis.m_SowtAudio) {
            if (picturesJoined)
                TimeSowtPictures();
            FixPlaybackSpeed();
        }
    }
}
